#include "Common/Kernel/qColor.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Resource/qResource_testutil.h"

#include <gtest/gtest.h>

namespace
{
qCTResourcePtr<qCMaterial> _NewDynamicMaterial()
{
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    return qCMaterial::Request(oDynamic, g_oMaterialLibrary.GetDefaultRscRequest());
}

// Loads by type find their library once the library manager runs; the root
// is empty, so a shader asked for is the shader library's default.
class qCMaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCTestResourceTree m_oTree;
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
};
} // namespace

TEST(qCMaterial, DefaultsLabelsAndRegistration)
{
    qCMaterial const o;
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    EXPECT_EQ(o.m_pForceRenderPass, nullptr);
    EXPECT_EQ(o.m_fSpecExponentMul, 1.0f);
    EXPECT_EQ(o.m_fSpecIntensityMul, 1.0f);
    EXPECT_EQ(o.m_oDefinitionPair.m_uX, 1u);
    EXPECT_EQ(o.m_oDefinitionPair.m_uY, 1u);
    EXPECT_EQ(o.m_uFaceCulling, 2u);
    EXPECT_EQ(o.m_uAlphaMode, 0u);
    EXPECT_EQ(o.m_auTexCoordModes[0], 1u);
    EXPECT_EQ(o.m_auTexCoordModes[1] | o.m_auTexCoordModes[2] | o.m_auTexCoordModes[3], 0u);
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    EXPECT_EQ(o.m_oParams.GetParamCount(), 0u);
    EXPECT_FALSE(o.m_bSelfIlluminated || o.m_bWireframe || o.m_bUsesTbnInput);
    EXPECT_TRUE(o.m_bFogAllowed && o.m_bUsesVertexColor);
    EXPECT_EQ(o.m_oCastsShadows, qCTriBool::Default);
    EXPECT_EQ(o.m_oReceivesShadows, qCTriBool::Default);
    EXPECT_EQ(o.m_sForceRenderPassName.GetLength(), 0u);

    struct
    {
        unsigned int m_u;
        char const* m_szAlpha;
        char const* m_szTexCoord;
    } const aLabels[] = {{0, "Opaque", "None"}, {1, "Binary", "Mesh"}, {2, "Blend", "Screen"},
                         {3, "Opaque", "None"}, {4, "Additive", "None"}, {99, "Opaque", "None"}};
    for (auto const& c : aLabels)
    {
        EXPECT_STREQ(qCMaterial::GetAlphaModeLabel(c.m_u), c.m_szAlpha) << c.m_u;
        EXPECT_STREQ(qCMaterial::GetTexCoordModeLabel(c.m_u), c.m_szTexCoord) << c.m_u;
    }

    EXPECT_EQ(qCTRegisterClass<qCMaterial>::MetaClass()->GetLabel(), "Material"_qs);
    EXPECT_EQ(qCMaterial::c_uClassId, 5822u);
    EXPECT_EQ(qCTRegisterClass<qCMaterialOverride>::MetaClass()->GetLabel(), "Material Override"_qs);
    EXPECT_EQ(qCMaterialOverride::c_uClassId, 40143663u);
    EXPECT_EQ(g_oMaterialLibrary.GetDefaultRscRequest(), qCRscRequest::DefaultMaterial);
    ASSERT_NE(TryGetResourceFileExtensions(*qCTRegisterClass<qCMaterial>::MetaClass()), nullptr);
    EXPECT_EQ(*TryGetResourceFileExtensions(*qCTRegisterClass<qCMaterial>::MetaClass()), "*.mat.ot"_qs);
}

TEST(qCMaterial, SettersFlagOnlyAChangedValueUntilTheNextLock)
{
    qCMaterial o;
    struct
    {
        char const* m_szName;
        void (*m_pSet)(qCMaterial&);
        unsigned int m_uFlag;
    } const aCases[] = {
        {"alpha", [](qCMaterial& m) { m.SetAlphaMode(qCMaterial::AlphaMode::Blend); }, 0x40},
        {"culling", [](qCMaterial& m) { m.SetFaceCulling(qCMaterial::NoCulling); }, 0x20},
        {"texcoord", [](qCMaterial& m) { m.SetTexCoordMode(qCMaterial::TexCoordMode::Screen, 3); }, 0x100},
        {"casts", [](qCMaterial& m) { m.SetCastsShadows(qCTriBool::True); }, 0x02},
        {"receives", [](qCMaterial& m) { m.SetReceivesShadow(qCTriBool::False); }, 0x80},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        o.m_uChangeFlags = 0;
        c.m_pSet(o);
        EXPECT_EQ(o.m_uChangeFlags, c.m_uFlag);
        o.m_uChangeFlags = 0;
        c.m_pSet(o);                        // the same value again
        EXPECT_EQ(o.m_uChangeFlags, 0u);
    }
    o.SetTexCoordMode(qCMaterial::TexCoordMode::Screen, 4);    // no fifth mode
    o.SetAlphaMode(qCMaterial::AlphaMode::Opaque);              // unchanged: the default
    o.SetFaceCulling(qCMaterial::CullBack);
    o.m_uChangeFlags = 0;
    o.SetAlphaMode(qCMaterial::AlphaMode::Additive);
    EXPECT_EQ(o.m_uChangeFlags, 0x40u);
    o.InvalidateAllLockFlags();
    EXPECT_EQ(o.m_uChangeFlags, 0xFFFFFFFFu);
    o.Lock();
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    o.Unlock();
    EXPECT_FALSE(o.m_bLocked);
}

TEST_F(qCMaterialTest, ShaderNamesAndReferences)
{
    qCMaterial o;
    o.SetShaderName("u_Diffuse"_qs);
    EXPECT_EQ(o.m_oShaderRef.m_sArchiveId, "shaders"_qs);
    EXPECT_EQ(o.m_oShaderRef.m_sStreamId, "u_Diffuse.px.ot"_qs);
    EXPECT_EQ(o.m_uChangeFlags, 0x08u);
    ASSERT_NE(o.m_pShader.Get(), nullptr);  // no "shaders" archive here: the shader library's default

    qCResourceRef const oSame(c_sShadersArchive, "u_Diffuse.px.ot"_qs, qCTRegisterClass<qCShader>::MetaClass());
    qCShader* const pBefore = o.m_pShader.Get();
    o.SetShaderRef(oSame);                  // the same reference: kept
    EXPECT_EQ(o.m_pShader.Get(), pBefore);
    o.SetShaderRef(qCResourceRef(qCTRegisterClass<qCShader>::MetaClass()));   // empty: no shader left
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    o.SetShaderRef(oSame);
    EXPECT_NE(o.m_pShader.Get(), nullptr);

    o.m_oParams.AddParamFloat("u_gloss");
    o.Clear();
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    EXPECT_EQ(o.m_oParams.GetParamCount(), 0u);
}

TEST_F(qCMaterialTest, TheDefaultIsPurpleEmissiveWithoutShadowsAndUnlockingReinstalls)
{
    qSRenderCallLog& oLog = m_oLog;
    qCTResourcePtr<qCMaterial> const p = _NewDynamicMaterial();
    ASSERT_NE(p.Get(), nullptr);
    EXPECT_EQ(p->m_uInstallState, 1u);
    p->LoadDefault();
    EXPECT_TRUE(p->m_bDefaultLoaded);
    EXPECT_EQ(p->m_oShaderRef.m_sStreamId, "u_EmissiveColor.px.ot"_qs);
    EXPECT_NE(p->m_pShader.Get(), nullptr);
    auto* const pColor = dynamic_cast<qCVec4ShaderParam*>(p->m_oParams._FindParam("u_color"));
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->m_tValue, qCVec4(qColors::Purple));
    EXPECT_EQ(p->m_oCastsShadows, qCTriBool::False);
    EXPECT_EQ(p->m_oReceivesShadows, qCTriBool::False);

    oLog.m_s.clear();
    p->Lock();
    p->SetAlphaMode(qCMaterial::AlphaMode::Binary);
    EXPECT_EQ(p->m_uChangeFlags, 0x40u);    // the render module reads what changed while it installs
    p->Unlock();
    EXPECT_EQ(oLog.m_s, "InstallMaterial ");
    EXPECT_TRUE(p->UninstallResource(false));
    oLog.m_s.clear();
    p->Lock();
    p->Unlock();                            // not installed: nothing to redo
    EXPECT_EQ(oLog.m_s, "");

    p->Unload();
    EXPECT_TRUE(p->m_oShaderRef.IsEmpty());
    EXPECT_EQ(p->m_oParams.GetParamCount(), 0u);
    EXPECT_FALSE(p->m_bDefaultLoaded);
}

TEST(qCMaterialOverride, EmptyWhileBothSetsAreEmptyAndTheSecondPointerNull)
{
    qCMaterialOverride o;
    EXPECT_TRUE(o.IsEmpty());
    o.m_oPxParams.AddParamVec4("tint");
    EXPECT_TRUE(o.IsNotEmpty());
    o.Clear();
    EXPECT_TRUE(o.IsEmpty());
    o.m_oVxParams.AddParamFloat("bend");
    EXPECT_FALSE(o.IsEmpty());
    o.Clear();
    o.m_pFirst = &o;                        // the first pointer does not count
    EXPECT_TRUE(o.IsEmpty());
    o.m_pSecond = &o;
    EXPECT_FALSE(o.IsEmpty());
}
