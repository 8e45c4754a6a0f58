/*
 * Checks which calls a qCDrawPrimitiveBatch makes, and in what order, by comparing a text log with
 * an expected string. The fixture joins a call log, a recording render module and a shader; each
 * test queues primitives through _Add, calls Render, then compares the log and checks that the
 * list is empty again. Material parameters carry distinct names so that the log tells which
 * material was applied. The last test needs no module, as it looks only at default values and at
 * the order of stored primitives.
 */
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A batch over a dynamic shader's variant, which the recording module
// installs; the materials carry one parameter each, named after them, and
// have no shader, so the 3D module sends no per-primitive values.
class qCDrawPrimitiveBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pVariant = m_oShader.m_oEffect.m_pVariant;
        // A fatal assertion here makes gtest skip the test body, so the tests can use m_pVariant
        // without checking it again.
        ASSERT_NE(m_pVariant, nullptr);
        m_oM1.m_oParams.AddParamFloat("m1");
        m_oM2.m_oParams.AddParamFloat("m2");
        m_oOverride.m_oPxParams.AddParamVec4("tint");
        m_oVertexOverride.m_oVxParams.AddParamFloat("bend");
        // These parameters are static and outlive the fixture, hence the Clear in TearDown;
        // without it the next test would add a second "g".
        qCMaterial::ms_oGlobalParams.AddParamFloat("g");
        // Drops whatever construction logged; the unbound variant test compares with an empty log
        // and relies on this.
        m_oLog.m_s.clear();
    }
    void TearDown() override { qCMaterial::ms_oGlobalParams.Clear(); }

    // Reads m_pVariant at the time of the call, so a test that changes it affects only the
    // primitives added afterwards.
    void _Add(qCMaterial& a_roMaterial, qCMaterialOverride* a_pOverride = nullptr)
    {
        qCDrawPrimitiveEx o;
        o.m_pMaterial = &a_roMaterial;
        o.m_pMaterialOverride = a_pOverride;
        o.m_pShaderVariant = m_pVariant;
        m_oBatch.Add(o);
    }
    // Members are constructed in this order: the log has to exist before the module that is handed
    // it.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCShaderVariant* m_pVariant = nullptr;
    qCMaterial m_oM1;
    qCMaterial m_oM2;
    qCMaterialOverride m_oOverride;         // pixel values: the material is sent again after it
    qCMaterialOverride m_oVertexOverride;
    qCRenderContext m_oContext{qCMatrix4::Identity, qCMatrix4::Identity};
    qCDrawPrimitiveBatch m_oBatch;
};

std::string const c_sDraw = "ApplyPrimitiveParams DrawPrimitive UnApplyPrimitiveParams ";
// The K in these strings is a placeholder; the expected text goes through WithKey before it is
// compared.
std::string const c_sM1 = "ApplyMaterial(m1) Apply(K,m1,{2,true}) Apply(K,g,{2,false}) ";
std::string const c_sM2 = "ApplyMaterial(m2) Apply(K,m2,{2,true}) Apply(K,g,{2,false}) ";
} // namespace

TEST_F(qCDrawPrimitiveBatchTest, AMaterialIsAppliedWhenItChangesAndAfterAPixelOverrideSentPerPrimitive)
{
    struct
    {
        char const* m_szCase;
        bool m_bPerPrimitive;
        bool m_bPixelOverride;
        bool m_bVertexOverride;
        bool m_bReapplied;
    } const aCases[] = {
        {"no override", true, false, false, false},
        {"pixel override per primitive", true, true, false, true},
        {"pixel override, context without per-primitive values", false, true, false, false},
        {"vertex override only", true, false, true, false},
    };
    for (auto const& c : aCases)
    {
        qCMaterialOverride* const pFirst =
            c.m_bPixelOverride ? &m_oOverride : c.m_bVertexOverride ? &m_oVertexOverride : nullptr;
        // Only the first of the two m1 primitives has an override, so the second draw shows
        // whether the material's own values were sent again.
        _Add(m_oM1, pFirst);
        _Add(m_oM1);
        _Add(m_oM2);
        m_oContext.m_bApplyPrimitiveParams = c.m_bPerPrimitive;
        // The cases share one log and one batch: the log is emptied here, the batch by the Render
        // of the previous case.
        m_oLog.m_s.clear();

        m_oBatch.Render(m_oContext);

        // For "pixel override per primitive" m1 is applied, drawn, applied again and drawn, with
        // no UnApplyMaterial(m1) in between; that call comes once, before m2. In the other cases
        // the second draw follows the first directly.
        std::string const sExpected = "Bind(K) " + c_sM1 + c_sDraw + (c.m_bReapplied ? c_sM1 : "") + c_sDraw +
                                      "UnApplyMaterial(m1) " + c_sM2 + c_sDraw + "UnApplyMaterial(m2) UnBind(K) ";
        EXPECT_EQ(m_oLog.m_s, m_oShader.WithKey(sExpected)) << c.m_szCase;
        EXPECT_EQ(m_oBatch.GetLength(), 0u) << c.m_szCase;
    }
}

TEST_F(qCDrawPrimitiveBatchTest, AnUnboundVariantDrawsNothingAndStillEmptiesTheList)
{
    m_pVariant->m_pPlatformData = nullptr;  // not installed by the back end
    _Add(m_oM1);
    _Add(m_oM2);
    m_oBatch.Render(m_oContext);
    EXPECT_EQ(m_oLog.m_s, "");
    EXPECT_EQ(m_oBatch.GetLength(), 0u);

    // Differs from the step above: there the variant exists without platform data, here the
    // primitive holds a null variant pointer.
    m_pVariant = nullptr;                   // no variant was chosen
    _Add(m_oM1);
    m_oBatch.Render(m_oContext);
    EXPECT_EQ(m_oLog.m_s, "");
    EXPECT_EQ(m_oBatch.GetLength(), 0u);

    m_oBatch.Render(m_oContext);            // an empty batch
    EXPECT_EQ(m_oLog.m_s, "");
}

TEST(qCDrawPrimitive, StartsEmptyAndKeepsInsertionOrderInABatch)
{
    qCDrawPrimitiveEx const o;
    EXPECT_EQ(o.m_pMeshData, nullptr);
    EXPECT_EQ(o.m_pMaterial, nullptr);
    EXPECT_EQ(o.m_pMaterialOverride, nullptr);
    EXPECT_EQ(o.m_pWorldMatrix, nullptr);
    EXPECT_EQ(o.m_pShaderVariant, nullptr);
    EXPECT_EQ(o.m_uInstanceCount, 0u);
    EXPECT_FALSE(o.m_bUnlit || o.m_bReceiveShadows);
    EXPECT_EQ(o.m_oLightsParams.m_uState, 0u);

    qCDrawPrimitiveBatch oBatch;
    qCMaterial aMaterials[3];
    for (qCMaterial& ro : aMaterials)
    {
        qCDrawPrimitiveEx oPrimitive;
        oPrimitive.m_pMaterial = &ro;
        oBatch.Add(oPrimitive);
    }
    // Counts the comparisons made, so the check against 3 also fails if the batch is too short and
    // the loop ends early.
    unsigned int u = 0;
    for (unsigned int uAt = 0; uAt < oBatch.GetLength(); ++uAt)
        EXPECT_EQ(oBatch.Get(uAt).m_pMaterial, &aMaterials[u++]);
    EXPECT_EQ(u, 3u);
    oBatch.ClearPrimitives();
    EXPECT_EQ(oBatch.GetLength(), 0u);
}
