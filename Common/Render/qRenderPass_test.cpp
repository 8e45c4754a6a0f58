/*
 * Checks the render passes against a recording render module, which writes the calls it receives
 * into a text log instead of drawing. The fixture builds a view layer with its four default
 * passes, and materials over two working shaders and one that fails. A test feeds primitives to a
 * pass, calls _Render and then compares the log, or looks at the pass's batches directly. The
 * whole fixture shares one log, so tests clear it between steps whose output they compare exactly.
 */
#include "Common/Render/qRenderPass.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// Logs the states it is asked to apply; variants of one shader fail to build.
class qCPassRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // Only depth test, depth write and blend mode reach the log, as in States(1,0,1) for the
    // transparent pass; polygon offsets have to be checked on the pass itself.
    void ApplyRenderStates(qCRenderStates const& a_roStates) override
    {
        m_roLog.Add("States(" + std::to_string(a_roStates.m_uDepthTest) + "," +
                    std::to_string(int(a_roStates.m_bDepthWrite)) + "," + std::to_string(a_roStates.m_uBlendMode) +
                    ")");
    }
    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override
    {
        // Until SetUp names the failing shader the pointer is null and nothing is refused.
        // Returning false here is what sends AddObject to the error material.
        if (m_pFailing && a_roVariant.m_pShader == m_pFailing)
            return false;
        return qCRecordingRenderModule::InstallShaderVariant(a_roVariant);
    }
    qCShader* m_pFailing = nullptr;
};

// Materials named by their one parameter over two working shaders and a
// failing one; the module's error material draws with the second shader.
class qCRenderPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oModule.m_pFailing = m_oFailing.m_pShader.Get();
        _Material(m_oNear, "near", qCMaterial::AlphaMode::Blend, m_oS1);
        _Material(m_oFar, "far", qCMaterial::AlphaMode::Blend, m_oS1);
        _Material(m_oOther, "other", qCMaterial::AlphaMode::Blend, m_oS2);
        _Material(m_oOpaque, "opaque", qCMaterial::AlphaMode::Opaque, m_oS1);
        _Material(m_oBroken, "broken", qCMaterial::AlphaMode::Opaque, m_oFailing);
        m_pError = qCMaterial::Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass()), qCRscRequest::Default);
        ASSERT_NE(m_pError.Get(), nullptr);
        _Material(*m_pError, "error", qCMaterial::AlphaMode::Opaque, m_oS2);
        // This must be the slot that GetErrorMaterial reads, or the failing shader's primitive
        // would find no replacement.
        m_oModule.m_apBuiltInMaterials[4] = m_pError;
        m_oLayer.SetName("scene"_qs);
        // The order of these four calls fixes the pass indices 0 to 3, on which a later lookup by
        // index relies.
        m_pOpaque = m_oLayer.AddDefaultOpaquePass();
        m_pTransparent = m_oLayer.AddDefaultTransparentPass();
        m_pAdditive = m_oLayer.AddDefaultAdditivePass();
        m_pDebug = m_oLayer.AddDefaultImRenderOpaquePass();
        // Creating the debug pass has already logged a CreateNewRenderer call, which would spoil
        // the exact comparisons.
        m_oLog.m_s.clear();
    }
    void TearDown() override
    {
        // The table and the fixture both hold the error material, so both let go of it before the
        // library is flushed.
        m_oModule.m_apBuiltInMaterials[4]._Set(nullptr);
        m_pError._Set(nullptr);
        g_oMaterialLibrary.FlushPendingResources();
    }
    static void _Material(qCMaterial& a_ro, char const* a_szName, unsigned int a_uMode, qSRecordingShader& a_roShader)
    {
        a_ro.m_oParams.AddParamFloat(qCGfxId(qCTStr<char>(a_szName)));
        a_ro.m_uAlphaMode = a_uMode;
        a_ro.m_pShader = a_roShader.m_pShader;
    }
    // A primitive whose box is centred at distance a_fZ from the eye (the origin).
    qCDrawPrimitive _Primitive(qCMaterial& a_roMaterial, float a_fZ)
    {
        // A primitive keeps only a pointer to its box, so the boxes live in the fixture. They are
        // reused in turn: a ninth call overwrites the first box, so no more than eight primitives
        // may be waiting at once.
        qCBox3& rBox = m_aoBoxes[m_uBoxes++ % 8];
        // The box is one unit deep around a_fZ: 5 gives a depth range of 4.5 to 5.5.
        rBox = qCBox3(qCVec3(-1.0f, -1.0f, a_fZ - 0.5f), qCVec3(1.0f, 1.0f, a_fZ + 0.5f));
        qCDrawPrimitive o;
        o.m_pMaterial = &a_roMaterial;
        o.m_pWorldBox = &rBox;
        return o;
    }
    // The materials drawn, in order.
    std::string _Drawn() const
    {
        std::string s;
        // The leading space lets the first entry match the same pattern as the others, which
        // begins with a space so that a longer call name ending in the same word is not taken.
        std::string const sLog = " " + m_oLog.m_s;
        // The pattern is 15 characters long, so the name starts at u + 15. For "
        // ApplyMaterial(far)" at u = 0 the bracket is at 18, and 18 - 0 - 15 gives the three
        // letters of "far".
        for (size_t u = sLog.find(" ApplyMaterial("); u != std::string::npos; u = sLog.find(" ApplyMaterial(", u + 1))
            s += sLog.substr(u + 15, sLog.find(')', u) - u - 15) + " ";
        return s;
    }
    // The states are applied before the pass's first bind.
    bool _StatesBeforeDraws(char const* a_szStates) const
    {
        // If nothing was bound, the second search gives npos, the largest size_t, and the check
        // then only asks that the states were logged.
        size_t const uStates = m_oLog.m_s.find(a_szStates);
        return uStates != std::string::npos && uStates < m_oLog.m_s.find("Bind(");
    }

    // Members are destroyed in reverse order, so the layer and its passes go first, while the
    // materials, shaders, module and log they refer to still exist. The log comes before the
    // module, which is built on it.
    qSRenderCallLog m_oLog;
    qCPassRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oS1, m_oS2, m_oFailing;
    qCMaterial m_oNear, m_oFar, m_oOther, m_oOpaque, m_oBroken;
    qCTResourcePtr<qCMaterial> m_pError;
    qCBox3 m_aoBoxes[8];
    unsigned int m_uBoxes = 0;
    qCViewRenderLayer m_oLayer;
    // These four belong to m_oLayer and are not deleted here.
    qCAutoMaterialRenderPass* m_pOpaque = nullptr;
    qCAutoMaterialRenderPass* m_pTransparent = nullptr;
    qCAutoMaterialRenderPass* m_pAdditive = nullptr;
    qCImRenderPassOpaque* m_pDebug = nullptr;
};
} // namespace

TEST_F(qCRenderPassTest, TheDefaultPassesTakePrimitivesByTheirMaterialsAlphaMode)
{
    // Mode 3 lies inside the table of five but none of the default passes has its flag set, while
    // 5 is the first value outside it.
    struct
    {
        unsigned int m_uMode;
        char const* m_szTakenBy;
    } const aCases[] = {
        {qCMaterial::AlphaMode::Opaque, "Opaque "},
        {qCMaterial::AlphaMode::Binary, "Opaque "},
        {qCMaterial::AlphaMode::Blend, "Transparent "},
        {qCMaterial::AlphaMode::Additive, "Additive "},
        {3, ""},
        {5, ""},                            // past the table: nobody, and no read past it
        {0xFFFFFFFFu, ""},
    };
    for (auto const& c : aCases)
    {
        qCMaterial oMaterial;
        oMaterial.m_uAlphaMode = c.m_uMode;
        qCDrawPrimitive const o = _Primitive(oMaterial, 1.0f);
        std::string sTaken;
        // The names of all the passes that accept are joined, so a primitive taken by two passes
        // would fail the comparison too.
        for (qCRenderPass* p : {static_cast<qCRenderPass*>(m_pOpaque), static_cast<qCRenderPass*>(m_pTransparent),
                                static_cast<qCRenderPass*>(m_pAdditive), static_cast<qCRenderPass*>(m_pDebug)})
            if (p->CanAddObject(o))
                sTaken += std::string(p->GetName().m_sz) + " ";
        EXPECT_EQ(sTaken, c.m_szTakenBy) << c.m_uMode;
    }
    // A default primitive has no material, which CanAddObject must refuse before it reads an alpha
    // mode.
    qCDrawPrimitive oNoMaterial;
    EXPECT_FALSE(m_pOpaque->CanAddObject(oNoMaterial));
}

TEST_F(qCRenderPassTest, TheDefaultPassesHaveTheirStatesSortAndNames)
{
    // The last three rows create their passes while the table is being filled. Braced initialisers
    // run in order, so these passes follow the fixture's four and get indices 4, 5 and 6.
    struct
    {
        qCRenderPass* m_pPass;
        unsigned int m_uDepthTest;
        bool m_bDepthWrite;
        unsigned int m_uBlend;
        float m_fOffset;
    } const aCases[] = {
        {m_pOpaque, 1, true, 0, 0.0f},
        {m_pTransparent, 1, false, 1, 0.0f},
        {m_pAdditive, 1, false, 2, 0.0f},
        {m_pDebug, 1, true, 0, -1.0f},
        {m_oLayer.AddManualOpaquePass("OpaqueShadow"_qs), 1, true, 0, 0.0f},
        {m_oLayer.AddManualTransparentPass("PreLightTransparent"_qs), 1, false, 1, 0.0f},
        {m_oLayer.AddManualAdditivePass("PreLightAdditive"_qs), 1, false, 2, 0.0f},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_pPass->GetName().m_sz);
        EXPECT_EQ(c.m_pPass->m_oStates.m_uDepthTest, c.m_uDepthTest);
        EXPECT_EQ(c.m_pPass->m_oStates.m_bDepthWrite, c.m_bDepthWrite);
        EXPECT_EQ(c.m_pPass->m_oStates.m_uBlendMode, c.m_uBlend);
        EXPECT_EQ(c.m_pPass->m_oStates.m_fPolygonOffsetFactor, c.m_fOffset);
        EXPECT_EQ(c.m_pPass->m_oStates.m_fPolygonOffsetUnits, c.m_fOffset);
        EXPECT_EQ(c.m_pPass->m_pOwner, &m_oLayer);
    }
    EXPECT_EQ(m_pTransparent->m_uSortType, unsigned(qERenderSortType::BackToFront));
    EXPECT_EQ(m_pOpaque->m_uSortType, 0u);
    EXPECT_EQ(m_oLayer.FindPassByName("~DebugDraw"_qs), m_pDebug);
    EXPECT_EQ(m_oLayer.FindPassByName("PreLightAdditive"_qs), m_oLayer.GetPass(6));
    // Only the opaque, transparent and additive default passes are offered primitives
    // automatically; the debug pass and the three manual ones are not in this list.
    EXPECT_EQ(m_oLayer.m_vpAutoPasses.GetLength(), 3u);
    qCTVector<qCTString<char>> vNames;
    m_oLayer.ListPassNames(vNames);
    std::string sNames;
    for (unsigned int u = 0; u < vNames.GetLength(); ++u)
        sNames += std::string(vNames[u].m_sz) + " ";
    // The debug pass can be found by name, as checked above, yet it is missing from this listing.
    EXPECT_EQ(sNames, "scene.Opaque scene.Transparent scene.Additive scene.OpaqueShadow scene.PreLightTransparent "
                      "scene.PreLightAdditive ");
}

TEST_F(qCRenderPassTest, OneVariantsPrimitivesAreDrawnFarthestFirstAndVariantsInBatchOrder)
{
    // Near and far share a shader and an alpha mode, so they get the same key and one batch; the
    // third material's shader gives it a second batch.
    m_pTransparent->AddObject(_Primitive(m_oNear, 1.0f), nullptr);
    m_pTransparent->AddObject(_Primitive(m_oFar, 5.0f), nullptr);
    m_pTransparent->AddObject(_Primitive(m_oOther, 0.5f), nullptr);
    ASSERT_EQ(m_pTransparent->m_vBatches.GetLength(), 2u);
    m_pTransparent->_Render();
    // The batches go by variant address: the order of the two shaders' draws
    // is theirs, whatever the distances.
    bool const bS1First = m_pTransparent->m_vBatches[0].m_Key->m_pShader == m_oS1.m_pShader.Get();
    // Sorting works within a batch: far at 5 precedes near at 1, but the primitive at 0.5 may
    // still be drawn before both.
    EXPECT_EQ(_Drawn(), bS1First ? "far near other " : "other far near ");
    EXPECT_TRUE(_StatesBeforeDraws("States(1,0,1)")) << m_oLog.m_s;

    // The opaque pass does not sort: insertion order.
    m_oLog.m_s.clear();
    m_pOpaque->AddObject(_Primitive(m_oOpaque, 1.0f), nullptr);
    // AddObject does not ask CanAddObject, so the opaque pass takes a blend material. It shares
    // the first primitive's shader and variant, hence its batch, which makes the expected order
    // certain.
    m_pOpaque->AddObject(_Primitive(m_oOpaque, 5.0f), &m_oFar);   // an override material replaces it
    m_pOpaque->_Render();
    EXPECT_EQ(_Drawn(), "opaque far ");
}

TEST_F(qCRenderPassTest, StatesAreAppliedOnlyOnceAPassWasFedAndThenEveryFrame)
{
    // Opaque and debug passes have the same three logged states, so it is the single entry that
    // shows the unfed opaque pass applied none.
    m_pOpaque->_Render();
    m_pDebug->_Render();                    // it only applies its states
    EXPECT_EQ(m_oLog.m_s, "States(1,1,0) ");
    m_oLog.m_s.clear();
    m_pTransparent->_Render();
    EXPECT_EQ(m_oLog.m_s, "");
    m_pTransparent->AddObject(_Primitive(m_oNear, 1.0f), nullptr);
    m_pTransparent->_Render();
    EXPECT_TRUE(_StatesBeforeDraws("States(1,0,1)")) << m_oLog.m_s;
    m_oLog.m_s.clear();
    // The previous render emptied the batch without removing it, so the pass still counts as fed
    // but has nothing to draw.
    m_pTransparent->_Render();              // empty batches: the states still
    EXPECT_EQ(m_oLog.m_s, "States(1,0,1) ");
    EXPECT_EQ(m_pDebug->AddObject(_Primitive(m_oOpaque, 1.0f), nullptr), nullptr);
    EXPECT_FALSE(m_pDebug->CanAddObject(_Primitive(m_oOpaque, 1.0f)));
}

TEST_F(qCRenderPassTest, APrimitiveWhoseShaderFailsIsDrawnWithTheErrorMaterial)
{
    // The first choice fails on the shader, and the second, made with the error material, gives a
    // variant of m_oS2; the stored copy must hold both the new material and the new variant.
    qCDrawPrimitiveEx* const pStored = m_pOpaque->AddObject(_Primitive(m_oBroken, 1.0f), nullptr);
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(pStored->m_pMaterial, m_pError.Get());
    EXPECT_FALSE(qCDrawPrimitiveEx::IsVariantFailed(pStored->m_pShaderVariant));
    EXPECT_EQ(pStored->m_pShaderVariant->m_pShader, m_oS2.m_pShader.Get());
    m_pOpaque->_Render();
    EXPECT_EQ(_Drawn(), "error ");
}

TEST_F(qCRenderPassTest, BatchesAreEmptiedAfterEveryRenderAndReusedWithoutAllocating)
{
    auto const Frame = [&] {
        m_pTransparent->AddObject(_Primitive(m_oNear, 1.0f), nullptr);
        m_pTransparent->AddObject(_Primitive(m_oOther, 2.0f), nullptr);
        m_pTransparent->AddObject(_Primitive(m_oFar, 3.0f), nullptr);
        m_pTransparent->_Render();
        // _Render has already called PostRender, so this second call shows that emptying twice
        // does no harm.
        m_pTransparent->PostRender();       // the layer's own post-render finds them empty
    };
    Frame();
    ASSERT_EQ(m_pTransparent->m_vBatches.GetLength(), 2u);
    qCDrawPrimitiveBatch* const apBatches[2] = {m_pTransparent->m_vBatches[0].m_Value,
                                                m_pTransparent->m_vBatches[1].m_Value};
    // The first frame creates both batches and their room, so the count is taken after it; an
    // identical second frame must add nothing.
    uint64_t const uBefore = g_sTotalAlloc.load();
    Frame();
    EXPECT_EQ(g_sTotalAlloc.load(), uBefore);
    ASSERT_EQ(m_pTransparent->m_vBatches.GetLength(), 2u);
    for (unsigned int u = 0; u < 2; ++u)
    {
        EXPECT_EQ(m_pTransparent->m_vBatches[u].m_Value, apBatches[u]);
        EXPECT_EQ(apBatches[u]->GetLength(), 0u);
    }
    // Clearing has to work on a batch that was filled but never rendered.
    m_pTransparent->AddObject(_Primitive(m_oNear, 1.0f), nullptr);
    m_pTransparent->ForceClearObjectLists();
    EXPECT_EQ(apBatches[0]->GetLength() + apBatches[1]->GetLength(), 0u);
}

TEST_F(qCRenderPassTest, AnOverridePassDrawsWithItsOwnMaterial)
{
    // This pass is in no layer, so its owner is null and AddObject has no light configuration to
    // fall back on.
    qCOverrideMaterialRenderPass oPass;
    EXPECT_EQ(oPass.GetName().Str(), "Auto-material"_qs);
    oPass.m_pOverrideMaterial = m_pError;
    oPass.Set(qCMaterial::AlphaMode::Opaque);
    // The override given by the caller is ignored in favour of the pass's own, so m_oFar must not
    // appear in the result.
    qCDrawPrimitiveEx* const p = oPass.AddObject(_Primitive(m_oOpaque, 1.0f), &m_oFar);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pMaterial, m_pError.Get());
    EXPECT_EQ(p->m_pLightConfig, nullptr);  // no owning layer: no light configuration
    // The same kind of primitive, also without lights of its own, takes the layer's configuration
    // once the pass has an owner.
    qCDrawPrimitiveEx* const pOwned = m_pOpaque->AddObject(_Primitive(m_oOpaque, 1.0f), nullptr);
    EXPECT_EQ(pOwned->m_pLightConfig, &m_oLayer.GetLightConfig());
    oPass.m_pOverrideMaterial._Set(nullptr);
    oPass.ForceClearObjectLists();
}

TEST_F(qCRenderPassTest, TheDebugDrawPassOwnsTheRendererTheModuleMadeForIt)
{
    // The fixture's pass asked the module at construction.
    EXPECT_NE(dynamic_cast<qCRecordingImRenderer*>(m_pDebug->GetRenderer()), nullptr);
    {
        // The inner scope ends the second layer's life within the test, so its pass and renderer
        // are destroyed while the module still exists.
        qCViewRenderLayer oLayer;
        qCImRenderPassOpaque* const pPass = oLayer.AddDefaultImRenderOpaquePass();
        // SetUp cleared the log, so this one entry is the new pass's request, and exactly one
        // renderer was made for it.
        EXPECT_EQ(m_oLog.m_s, "CreateNewRenderer ");
        ASSERT_NE(pPass->GetRenderer(), nullptr);
        EXPECT_NE(pPass->GetRenderer(), m_pDebug->GetRenderer());
    }   // the layer's passes go with it, their renderers too (the leak checker sees any left)
}
