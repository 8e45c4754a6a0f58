/*
 * Checks that a render effect passes binds, unbinds and parameter sets on to the render module
 * only when it has a variant to send them to. A recording module writes each call as text into a
 * log, and the tests compare that text with the exact calls expected. The fixture supplies a
 * shader and an effect that already has a variant, and clears the log before each test body.
 */
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParamBloc.h"

#include <gtest/gtest.h>

namespace
{
class qCRenderEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can dereference the
        // variant without checking it.
        ASSERT_NE(m_pShader.Get(), nullptr);
        ASSERT_NE(m_oEffect.m_pVariant, nullptr);
        m_oLog.m_s.clear();
    }

    // Declaration order matters: the module takes a reference to the log, and the references below
    // bind to members of m_oShader, so each must come after what it refers to.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCTResourcePtr<qCShader>& m_pShader = m_oShader.m_pShader;
    qCRenderEffect& m_oEffect = m_oShader.m_oEffect;
    std::string const& m_sKey = m_oShader.m_sKey;
};
} // namespace

TEST_F(qCRenderEffectTest, OnlyAnInstalledVariantBinds)
{
    qCRenderEffect oNone;
    EXPECT_FALSE(oNone.Bind());
    qCShaderParamSet oSet;
    oSet.AddParamFloat("time");
    oNone.ApplyParams(oSet, {0, true});      // no variant: nothing to send to
    oNone.Unbind();
    m_oEffect.m_pVariant->m_pPlatformData = nullptr;      // not installed by the back end
    EXPECT_FALSE(m_oEffect.Bind());
    EXPECT_FALSE(m_oEffect.m_bBound);
    EXPECT_EQ(m_oLog.m_s, "");

    // Bind only tests this pointer for null, so the variant's own address is enough to count as
    // installed.
    m_oEffect.m_pVariant->m_pPlatformData = m_oEffect.m_pVariant;
    EXPECT_TRUE(m_oEffect.Bind());
    m_oEffect.Unbind();
    EXPECT_FALSE(m_oEffect.m_bBound);
    EXPECT_EQ(m_oLog.m_s, "Bind(" + m_sKey + ") UnBind(" + m_sKey + ") ");
}

TEST_F(qCRenderEffectTest, SetsReachTheVariantWithTheirHintAndEmptySetsNever)
{
    qCShaderParamSet oEmpty;
    qCShaderParamSet oWorld;
    oWorld.AddParamMatrix4("world");
    m_oEffect.ApplyParams(oEmpty, {1, true});
    m_oEffect.ApplyParams(oWorld, {1, true});
    EXPECT_EQ(m_oLog.m_s, "Apply(" + m_sKey + ",world,{1,true}) ");

    // Global parameters: {2, not only-modified}, the own set first, then each bloc in order.
    qCShaderParamBlocManager oManager;
    qCShaderParamBlocDef* const pLight = oManager.RegisterNewDef("Light"_qs, 77);
    pLight->m_oParams.AddParamVec3("lightDir");
    // Fog comes after Light but has the lower number and the earlier name, so sorting by either
    // would break the expected order.
    qCShaderParamBlocDef* const pFog = oManager.RegisterNewDef("Fog"_qs, 12);
    pFog->m_oParams.AddParamFloat("fogNear");
    qCShaderParamSetEx oGlobal;
    oGlobal.AddBloc(*pLight);
    oGlobal.AddBloc(*pFog);
    struct
    {
        bool m_bOwn;
        bool m_bOnlyModified;
        // K stands for the variant key, which WithKey fills in before the comparison.
        char const* m_szLog;
    } const aCases[] = {
        {false, true, "Apply(K,lightDir,{2,false}) Apply(K,fogNear,{2,false}) "},
        {true, true, "Apply(K,time,{2,false}) Apply(K,lightDir,{2,false}) Apply(K,fogNear,{2,false}) "},
        {true, false, "Apply(K,time,{2,true}) Apply(K,lightDir,{2,true}) Apply(K,fogNear,{2,true}) "},
    };
    for (auto const& c : aCases)
    {
        // The parameter stays in the set once added, so the case without it must run first, and
        // the third case reuses the one added by the second.
        if (c.m_bOwn && oGlobal.GetParamCount() == 0)
            oGlobal.AddParamFloat("time");
        m_oLog.m_s.clear();
        oGlobal.Apply(m_oEffect, c.m_bOnlyModified);
        EXPECT_EQ(m_oLog.m_s, m_oShader.WithKey(c.m_szLog));
    }
}

TEST_F(qCRenderEffectTest, AMaterialWithoutAShaderKeepsThePreviousVariant)
{
    qCShaderVariant* const pBefore = m_oEffect.m_pVariant;
    qCMaterial oNoShader;
    m_oEffect.SetVariant(oNoShader, qCShaderCompileParam::Default);
    EXPECT_EQ(m_oEffect.m_pVariant, pBefore);

    qCMaterial oMaterial;
    oMaterial.m_pShader = m_pShader;
    // Starts with a null variant, so a match below proves that SetVariant wrote it.
    qCRenderEffect oOther;
    oOther.SetVariant(oMaterial, qCShaderCompileParam::Default);
    EXPECT_EQ(oOther.m_pVariant, pBefore);     // the shader's variant for the key
    oMaterial.m_pShader._Set(nullptr);
}
