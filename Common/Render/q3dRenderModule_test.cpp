/*
 * Checks a render module from loading to freeing, and what it computes and sends to a shader
 * before a draw. The fixture pairs a recording module with a recording shader: a call to
 * ApplyPrimitiveParams leaves a text log of what was applied, while the parameter sets keep the
 * values and modified flags it wrote. One table of cases fixes the log, the flags and the fog
 * values. Two further tests run ordered sequences of draws on one module and compare the result
 * with a fresh computation, since what they check is state carried from one draw to the next.
 * LoadModuleResources has to run before a draw, because it makes the parameters the draw writes.
 */
#include "Common/Basis/qCamera.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qLightsParams.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qShadowSurface.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Copies by pointer and length, so the comparison does not depend on a terminating zero.
std::string _Str(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// The built-in materials load their shader by name, so the archive and
// library managers run on an empty root; the effect binds a dynamic shader's
// variant, which the recording module installs.
// Running for as long as the resources made under them.
struct qSResourceManagers
{
    explicit qSResourceManagers(qCTestResourceTree const& a_roTree)
    {
        // The archive manager comes first because the library manager is handed its address; the
        // destructor shuts them down in the opposite order for the same reason.
        g_oArchiveManager.Init(qCTStr<char>(a_roTree.Path().c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    ~qSResourceManagers()
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
};

// The order of the members matters. They are built from top to bottom and destroyed from bottom to
// top, so the tree exists before the managers take its path, the log before the module that writes
// to it, and the managers are still running when the shader and the module go.
class qI3dRenderModuleTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test draws with an effect
    // that has no variant.
    void SetUp() override { ASSERT_NE(m_oShader.m_oEffect.m_pVariant, nullptr); }
    // Runs before any member is destroyed, and also when an ASSERT has left a test early. The
    // loading test has already freed the module by then, so freeing has to bear a second call.
    void TearDown() override { m_oModule.FreeModuleResources(); }

    qCTestResourceTree m_oTree;
    qSResourceManagers m_oManagers{m_oTree};
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
};
} // namespace

// A plain TEST that needs no module. Its suite name differs from the fixture's because gtest does
// not let TEST and TEST_F share one suite.
TEST(qI3dRenderModule, TheModuleClassesAreRegisteredUnderTheirIdsAndParents)
{
    // A parent id of 0 stands for a class without a super class; the check below turns a null
    // super class into 0 to match.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uParentId;
    } const aCases[] = {
        {27170017u, "qIRenderModule", 0u},
        {27170018u, "qI3dRenderModule", 27170017u},
        {27251343u, "qI2dRenderModule", 0u},
    };
    for (auto const& c : aCases)
    {
        qIMetaClass* const p = qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId);
        // Fatal, because the lines after it dereference the pointer.
        ASSERT_NE(p, nullptr) << c.m_szName;
        EXPECT_EQ(_Str(p->GetName()), c.m_szName);
        EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagAbstract)) << c.m_szName;
        qIMetaClass* const pParent = p->GetSuperClass();
        EXPECT_EQ(pParent ? pParent->GetId() : 0u, c.m_uParentId) << c.m_szName;
    }
}

TEST_F(qI3dRenderModuleTest, LoadingMakesTheBuiltInMaterialsTimeAndTheParametersAndFreeingUndoesIt)
{
    m_oModule.LoadModuleResources();

    // Expected state of materials 0 to 5. Material 0 has no u_color parameter, so the colour in
    // its row is never compared. Only the last row is drawn as wireframe.
    struct
    {
        bool m_bColored;
        qCColor m_cColor;
        bool m_bWireframe;
    } const aCases[6] = {
        {false, qColors::White, false}, {true, qColors::White, false}, {true, qColors::Black, false},
        {true, qColors::White, false},  {true, qColors::Red, false},   {true, qColors::White, true},
    };
    for (unsigned int u = 0; u < 6; ++u)
    {
        qCMaterial const* const p = m_oModule.m_apBuiltInMaterials[u].Get();
        ASSERT_NE(p, nullptr) << u;
        EXPECT_EQ(_Str(p->m_oShaderRef.m_sStreamId), "u_EmissiveColor.px.ot") << u;
        EXPECT_NE(p->m_pShader.Get(), nullptr) << u;
        EXPECT_EQ(p->m_bWireframe, aCases[u].m_bWireframe) << u;
        ASSERT_EQ(p->m_oParams.GetParamCount(), aCases[u].m_bColored ? 1u : 0u) << u;
        if (!aCases[u].m_bColored)
            continue;
        // The cast gives null both when the parameter is missing and when it has another type, so
        // one check covers the two.
        auto* const pColor = dynamic_cast<qCVec4ShaderParam*>(p->m_oParams._FindParam("u_color"));
        ASSERT_NE(pColor, nullptr) << u;
        EXPECT_EQ(pColor->m_tValue, qCVec4(aCases[u].m_cColor)) << u;
    }
    // The seventh material is the odd one: it exists, but names no shader, holds none and has no
    // parameters.
    qCMaterial const* const pLast = m_oModule.m_apBuiltInMaterials[6].Get();
    ASSERT_NE(pLast, nullptr);
    EXPECT_TRUE(pLast->m_oShaderRef.IsEmpty());
    EXPECT_EQ(pLast->m_pShader.Get(), nullptr);
    EXPECT_EQ(pLast->m_oParams.GetParamCount(), 0u);

    // The seven cached pointers are the sets' parameters, in order.
    qIShaderParam* const apExpected[7] = {m_oModule.m_pWorld,   m_oModule.m_pNormalWorld,     m_oModule.m_pModelViewProj,
                                          m_oModule.m_pViewProj, m_oModule.m_pViewPos,        m_oModule.m_pFogNearInvRange,
                                          m_oModule.m_pFogColor};
    char const* const aszNames[7] = {"world",   "normalWorld",       "modelViewProj", "viewProj",
                                     "viewPos", "f2FogNearInvRange", "f4FogColor"};
    ASSERT_EQ(m_oModule.m_oWorldParams.GetParamCount(), 4u);
    ASSERT_EQ(m_oModule.m_oViewParams.GetParamCount(), 3u);
    // Indices 0 to 3 are the world set and 4 to 6 the view set. For u = 5 this takes view
    // parameter 1, which must be m_pFogNearInvRange under the name f2FogNearInvRange.
    for (unsigned int u = 0; u < 7; ++u)
    {
        qCShaderParamSet const& roSet = u < 4 ? m_oModule.m_oWorldParams : m_oModule.m_oViewParams;
        qIShaderParam* const p = roSet.GetParam(u < 4 ? u : u - 4);
        EXPECT_EQ(p, apExpected[u]) << aszNames[u];
        EXPECT_EQ(_Str(p->m_oId.m_sName), aszNames[u]);
        // The id must be the one built from the name, because lookups by qCGfxId compare against
        // it.
        EXPECT_EQ(p->m_oId.m_uId, qCGfxId::BuildId(qCTStr<char>(aszNames[u])));
    }
    EXPECT_EQ(m_oModule.m_oLightParams.GetParamCount(), 0u);

    // "time" follows the game time from the main scheduler, at priority 200.
    ASSERT_NE(m_oModule.m_pTimeParam, nullptr);
    EXPECT_EQ(qCMaterial::ms_oGlobalParams._FindParam(qTimeGfxId), m_oModule.m_pTimeParam);
    // The scheduler gives back the step part of the module, so the module is cast to that base
    // before the pointers are compared.
    EXPECT_EQ(g_oMainScheduler.FindFirstStepByPriorityAndId(200, m_oModule.GetId()),
              static_cast<qIScheduleStep*>(&m_oModule));
    // Cleared first, so that the flag found set after Run can only come from this step.
    m_oModule.m_pTimeParam->m_bModified = false;
    qSTime oTime;
    oTime.m_fDelta = 0.25f;
    oTime.m_fTime = 12.5f;
    g_oMainScheduler.Run(oTime);
    // The parameter takes the absolute time of 12.5, not the step of 0.25.
    EXPECT_EQ(m_oModule.m_pTimeParam->m_tValue, 12.5f);
    EXPECT_TRUE(m_oModule.m_pTimeParam->m_bModified);

    // Freeing also empties the global set with its blocs and every bloc definition.
    qCShaderParamBlocDef* const pDef = m_oModule.m_oBlocManager.RegisterNewDef("Light"_qs, 7);
    pDef->m_oParams.AddParamVec3("lightDir");
    qCMaterial::ms_oGlobalParams.AddBloc(*pDef);
    m_oModule.FreeModuleResources();
    EXPECT_EQ(qCMaterial::ms_oGlobalParams.GetParamCount(), 0u);
    EXPECT_EQ(qCMaterial::ms_oGlobalParams.GetBlocCount(), 0u);
    EXPECT_EQ(m_oModule.m_oBlocManager.m_vDefs.GetLength(), 0u);
    EXPECT_EQ(m_oModule.m_pTimeParam, nullptr);
    EXPECT_FALSE(static_cast<qIScheduleStep&>(m_oModule).IsLinked());
    for (auto const& rp : m_oModule.m_apBuiltInMaterials)
        EXPECT_EQ(rp.Get(), nullptr);
    // The counts are unsigned, so their sum is 0 only if both sets are empty.
    EXPECT_EQ(m_oModule.m_oWorldParams.GetParamCount() + m_oModule.m_oViewParams.GetParamCount(), 0u);
    EXPECT_EQ(m_oModule.m_pWorld, nullptr);
    EXPECT_EQ(m_oModule.m_pFogColor, nullptr);
    g_oMainScheduler.Run(oTime);                // nothing left to run
}

// Each case draws once with its own mix of pass, lights, override and fog, then checks which sets
// were applied, in what order, and which parameters were written.
TEST_F(qI3dRenderModuleTest, PrimitiveParametersFollowThePassTheLightsAndTheFog)
{
    m_oModule.LoadModuleResources();
    qCMaterial oMaterial;
    oMaterial.m_pShader = m_oShader.m_pShader;
    qCMaterial oNoShader;

    qCMatrix4 oWorld;
    // Row 3 holds the translation, as points are multiplied from the left of the matrix.
    oWorld.SetRow(3, qCVec3(1.0f, 0.0f, 0.0f));
    qCMatrix4 oProjection;
    for (unsigned int u = 0; u < 3; ++u)
        oProjection.m_af[u][u] = 2.0f;
    qCRenderContext oContext(qCMatrix4::Identity, oProjection);
    qCFogSettings oFog;
    qCMaterialOverride oOverride;
    // The log shows the entries of m_oVxParams with a 1, like the world set, and those of
    // m_oPxParams with a 0, like the light and view sets.
    oOverride.m_oVxParams.AddParamFloat("bend");
    oOverride.m_oPxParams.AddParamVec4("tint");
    qCDrawPrimitiveEx oPrimitive;
    oPrimitive.m_pWorldMatrix = &oWorld;
    // Added before any draw, so it is the first parameter of the light set. A set appears in the
    // log under its first parameter, just as "world" stands for all four world parameters.
    m_oModule.m_oLightParams.AddParamVec4("lightColor");

    // The world set goes out whenever there is a shader. The light set needs the colour pass and a
    // light count of at most 4, so states 5 and 7 send none. The view set needs the colour pass
    // alone. Override parameters need m_bApplyPrimitiveParams, and the m_oPxParams ones the colour
    // pass as well. Fog needs the colour pass, fog settings in the context, and both enabled
    // flags. Its value is the near plane and one over the range: 10 and 30 give 1 / 20 = 0.05,
    // while equal planes give 0 instead of a division by zero.
    struct
    {
        char const* m_szCase;
        bool m_bShader;
        bool m_bColorPass;
        bool m_bPerPrimitive;
        bool m_bOverride;
        unsigned int m_uLightState;
        bool m_bHasFog;
        float m_fNear, m_fFar;
        bool m_bFogEnabled;
        bool m_bSettingsFog;
        char const* m_szLog;
        bool m_bFogSent;
        qCVec2 m_vFog;
    } const aCases[] = {
        {"no shader", false, true, true, true, 3, true, 10, 30, true, true, "ApplyPrimitiveParams ", false, {}},
        {"3 lights, fog", true, true, false, false, 3 | qCLightsParams::c_uHasSpecular, true, 10, 30, true, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,lightColor,{0,true}) Apply(K,viewPos,{0,true}) ", true,
         {10.0f, 0.05f}},
        {"equal fog planes", true, true, false, false, 0, true, 10, 10, true, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,lightColor,{0,true}) Apply(K,viewPos,{0,true}) ", true,
         {10.0f, 0.0f}},
        {"5 lights, fog off", true, true, false, false, 5, true, 10, 30, false, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,viewPos,{0,true}) ", false, {}},
        {"no lights, settings' fog off", true, true, false, false, qCLightsParams::c_uModeNoLights, true, 10, 30, true,
         false, "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,viewPos,{0,true}) ", false, {}},
        {"default lights, no fog in the pass", true, true, false, false, qCLightsParams::c_uModeDefaultLights, false,
         10, 30, true, true, "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,viewPos,{0,true}) ", false, {}},
        {"override, colour pass", true, true, true, true, 7, false, 0, 0, false, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,viewPos,{0,true}) Apply(K,bend,{1,true}) "
         "Apply(K,tint,{0,true}) ",
         false, {}},
        {"override, depth pass", true, false, true, true, 3, true, 10, 30, true, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,bend,{1,true}) ", false, {}},
        {"override, not per primitive", true, true, false, true, 7, false, 0, 0, false, true,
         "ApplyPrimitiveParams Apply(K,world,{1,true}) Apply(K,viewPos,{0,true}) ", false, {}},
    };
    qCRenderSettings& roSettings = qCRenderSettings::Grab();
    // The settings object is shared by the whole process, so the value is kept here and put back
    // after the loop for the tests that follow.
    bool const bSettingsFog = roSettings.m_bFogEnabled;
    for (auto const& c : aCases)
    {
        oContext.m_bColorPass = c.m_bColorPass;
        oContext.m_bApplyPrimitiveParams = c.m_bPerPrimitive;
        oPrimitive.m_pMaterialOverride = c.m_bOverride ? &oOverride : nullptr;
        oPrimitive.m_oLightsParams.m_uState = c.m_uLightState;
        oFog.m_fNear = c.m_fNear;
        oFog.m_fFar = c.m_fFar;
        oFog.m_bEnabled = c.m_bFogEnabled;
        oContext.m_pFogSettings = c.m_bHasFog ? &oFog : nullptr;
        roSettings.m_bFogEnabled = c.m_bSettingsFog;
        // The starting flags are chosen so that the draw has to change them. Light and view flags
        // start set, so a set that is refilled shows by its unwritten parameters being cleared;
        // world flags start clear, so a write shows by their being set.
        m_oModule.m_oLightParams.SetAllModified();       // what the previous primitive left
        m_oModule.m_oViewParams.SetAllModified();
        m_oModule.m_oWorldParams.SetAllClear();
        m_oLog.m_s.clear();

        m_oModule.ApplyPrimitiveParams(c.m_bShader ? oMaterial : oNoShader, oPrimitive, oContext, m_oShader.m_oEffect);

        EXPECT_EQ(m_oLog.m_s, m_oShader.WithKey(c.m_szLog)) << c.m_szCase;
        if (!c.m_bShader)
        {
            // Without a shader the call is logged but returns before any parameter is touched, so
            // the world flag is still clear.
            EXPECT_FALSE(m_oModule.m_pWorld->m_bModified) << c.m_szCase;
            continue;
        }
        EXPECT_TRUE(m_oModule.m_pWorld->m_bModified && m_oModule.m_pNormalWorld->m_bModified &&
                    m_oModule.m_pModelViewProj->m_bModified && m_oModule.m_pViewProj->m_bModified)
            << c.m_szCase;
        // Repeats the module's rule for sending lights. ComputeParams does not write lightColor,
        // so its flag is cleared when the set is refilled and stays set from the top of the loop
        // when the lights are skipped.
        bool const bLightsSent = c.m_bColorPass && (c.m_uLightState & qCLightsParams::c_uCountMask) <= 4;
        EXPECT_EQ(m_oModule.m_oLightParams.GetParam(0)->m_bModified, !bLightsSent) << c.m_szCase;
        // A depth pass leaves the view set alone, so its flags are still those set before the draw
        // and say nothing about fog.
        if (!c.m_bColorPass)
            continue;
        EXPECT_EQ(m_oModule.m_pFogNearInvRange->m_bModified, c.m_bFogSent) << c.m_szCase;
        EXPECT_EQ(m_oModule.m_pFogColor->m_bModified, c.m_bFogSent) << c.m_szCase;
        if (c.m_bFogSent)
        {
            // The near plane is passed through and must match exactly; the inverse range comes
            // from a division, so it is compared with a tolerance of a few units in the last
            // place.
            EXPECT_EQ(m_oModule.m_pFogNearInvRange->m_tValue.m_fX, c.m_vFog.m_fX) << c.m_szCase;
            EXPECT_FLOAT_EQ(m_oModule.m_pFogNearInvRange->m_tValue.m_fY, c.m_vFog.m_fY) << c.m_szCase;
            EXPECT_EQ(m_oModule.m_pFogColor->m_tValue, qCVec4(oFog.m_cColor)) << c.m_szCase;
        }
    }
    roSettings.m_bFogEnabled = bSettingsFog;

    // World (1, 0, 0) under a view-projection that scales by 2: the origin lands on (2, 0, 0).
    qCVec3 const vOrigin = m_oModule.m_pModelViewProj->m_tValue.TransformPoint(qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(vOrigin.m_fX, 2.0f);
    EXPECT_EQ(vOrigin.m_fY, 0.0f);
    EXPECT_EQ(vOrigin.m_fZ, 0.0f);
    EXPECT_EQ(m_oModule.m_pWorld->m_tValue, oWorld);
    EXPECT_EQ(m_oModule.m_pViewProj->m_tValue, oContext.m_oViewProj);
    EXPECT_EQ(m_oModule.m_pNormalWorld->m_tValue, qCMatrix4::Identity);   // a translation turns no normal
    oMaterial.m_pShader._Set(nullptr);
}

// The normal matrix is kept from the last draw while the orientation (upper
// 3x3) stays bit for bit the same; every draw must still get exactly what a
// fresh inversion of its own world matrix gives.
TEST_F(qI3dRenderModuleTest, NormalMatrixEqualsAFreshInversionForEveryDrawOfASequence)
{
    m_oModule.LoadModuleResources();
    qCMaterial oMaterial;
    oMaterial.m_pShader = m_oShader.m_pShader;
    qCRenderContext oContext(qCMatrix4::Identity, qCMatrix4::Identity);
    // Outside the colour pass neither lights nor view parameters take part, which leaves the world
    // set as the only thing under test.
    oContext.m_bColorPass = false;
    qCDrawPrimitiveEx oPrimitive;

    // NaN is not equal to itself, so a kept orientation holding one matches only when its bits are
    // compared.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // The next float above 0.8660254. Even this smallest possible change has to count as a new
    // orientation.
    float const fNextTo = std::nextafter(0.8660254f, 1.0f);
    // The order of the rows is part of the test: each one is judged against what the row before
    // left behind. Some repeat an orientation with another translation, which may reuse the kept
    // matrix. Others change a single row by one step, or turn a 0 into -0, which compares equal as
    // a float but has other bits. The singular rows have no true inverse, yet must still give what
    // InvertTranspose3x3 gives for them. Column 3 lies outside the upper 3x3.
    struct
    {
        char const* m_szCase;
        float m_af[3][4];              // the upper three rows, column 3 included
        qCVec3 m_vTranslation;
        bool m_bNoWorld;
        bool m_bReloadFirst;
    } const aCases[] = {
        {"identity", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {}, false, false},
        {"identity moved", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {3, 4, 5}, false, false},
        {"turned about y", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {1, 0, 0}, false, false},
        {"same turn moved", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {-7, 2, 9}, false, false},
        {"row 0 one ulp off", {{fNextTo, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {}, false, false},
        {"row 1 scaled", {{fNextTo, 0, -0.5f, 0}, {0, 2, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {}, false, false},
        {"row 2 one ulp off", {{fNextTo, 0, -0.5f, 0}, {0, 2, 0, 0}, {0.5f, 0, fNextTo, 0}}, {}, false, false},
        {"column 3 set", {{fNextTo, 0, -0.5f, 9}, {0, 2, 0, -3}, {0.5f, 0, fNextTo, 1}}, {1, 1, 1}, false, false},
        {"scaled", {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}}, {}, false, false},
        {"scaled, -0 off the diagonal", {{2, -0.0f, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}}, {}, false, false},
        {"scaled, -0 below", {{2, -0.0f, 0, 0}, {0, 3, 0, 0}, {-0.0f, 0, 4, 0}}, {}, false, false},
        {"sheared", {{1, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {}, false, false},
        {"NaN", {{1, fNaN, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {}, false, false},
        {"NaN again", {{1, fNaN, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {2, 0, 0}, false, false},
        {"after NaN", {{1, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {}, false, false},
        {"flat (singular)", {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}}, {}, false, false},
        {"other flat", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}}, {}, false, false},
        {"tiny scale", {{1e-3f, 0, 0, 0}, {0, 1e-3f, 0, 0}, {0, 0, 1e-3f, 0}}, {}, false, false},
        {"turned again", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {}, false, false},
        {"no world matrix", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {}, true, false},
        {"turned", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}}, {}, false, false},
        {"same turn, parameters made again", {{0.8660254f, 0, -0.5f, 0}, {0, 1, 0, 0}, {0.5f, 0, 0.8660254f, 0}},
         {}, false, true},
    };
    for (auto const& c : aCases)
    {
        // Reloading makes a new normal matrix parameter that no draw has filled. The orientation
        // equals that of the previous row, so a match alone must not keep the module from writing
        // it.
        if (c.m_bReloadFirst)
        {
            m_oModule.FreeModuleResources();
            m_oModule.LoadModuleResources();
        }
        qCMatrix4 oWorld;
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 4; ++j)
                oWorld.m_af[i][j] = c.m_af[i][j];
        oWorld.SetRow(3, c.m_vTranslation);
        // A primitive without a world matrix is drawn as if it had the identity. The next row
        // returns to the turned matrix, so the identity must not be mistaken for it.
        oPrimitive.m_pWorldMatrix = c.m_bNoWorld ? nullptr : &oWorld;
        // Cleared so that the flag check below proves this draw marked the parameter, even when
        // the kept matrix was reused.
        m_oModule.m_oWorldParams.SetAllClear();

        m_oModule.ApplyPrimitiveParams(oMaterial, oPrimitive, oContext, m_oShader.m_oEffect);

        qCMatrix4 oExpected;
        oExpected.InvertTranspose3x3(c.m_bNoWorld ? qCMatrix4::Identity : oWorld);
        ASSERT_NE(m_oModule.m_pNormalWorld, nullptr);
        // Compared by bytes, because == would reject equal NaNs and accept -0 in place of 0.
        EXPECT_EQ(std::memcmp(m_oModule.m_pNormalWorld->m_tValue.m_af, oExpected.m_af, sizeof(oExpected.m_af)), 0)
            << c.m_szCase;
        EXPECT_TRUE(m_oModule.m_pNormalWorld->m_bModified) << c.m_szCase;
    }
}

// A draw whose light choice, material multipliers and light configuration
// are those of the draw before skips refilling the light set: at every step
// of a sequence the set must hold what refilling it every time gives, values,
// used counts and modified flags alike.
TEST_F(qI3dRenderModuleTest, LightValuesEqualARefillForEveryDrawOfASequence)
{
    m_oModule.LoadModuleResources();
    qCMaterial oMaterial;
    oMaterial.m_pShader = m_oShader.m_pShader;
    qCRenderContext oContext(qCMatrix4::Identity, qCMatrix4::Identity);
    qCMatrix4 oWorld;
    qCDrawPrimitiveEx oPrimitive;
    oPrimitive.m_pWorldMatrix = &oWorld;

    // Both surfaces share this one map, so only their shadow matrices tell them apart: 0.5 against
    // 1.5 in the first element of row 3. The unequal sides would expose a swapped width and
    // height.
    qCTResourcePtr<qCTexture> const pMap = qCTexture::RequestEmpty(qCUInt2(256, 128), qCRscRequest(1));
    ASSERT_NE(pMap.Get(), nullptr);
    qCShadowSurface aoSurfaces[2];
    for (unsigned int u = 0; u < 2; ++u)
    {
        aoSurfaces[u].m_pShadowTexture = pMap;
        aoSurfaces[u].m_mShadowMatrix.m_af[3][0] = float(u) + 0.5f;
    }
    // Two render lights whose values the sequence changes in place.
    qCRenderLightConfig oConfig(4);
    // Rebuilds both lights from one number and one surface. The number goes into the sun's red and
    // the lamp's x position, so a refill with a new number changes both lights.
    auto const Fill = [&](float a_fColour, unsigned int a_uSurface) {
        oConfig.Clear();
        qCRenderLight oSun;
        oSun.m_uType = qCRenderLight::Directional;
        oSun.m_cColor = qCColor(a_fColour, 0.5f, 0.25f, 1.0f);
        oSun.m_vDirection = qCVec3(0.0f, -1.0f, 0.0f);
        oSun.m_fSpecularExponent = 8.0f;
        oSun.m_bHasShadow = true;
        oSun.m_pShadowSurface = &aoSurfaces[a_uSurface];
        oConfig.AddDirectionalRenderLight(oSun);
        qCRenderLight oLamp;
        oLamp.m_vPosition = qCVec3(a_fColour, 2.0f, 0.0f);
        oConfig.AddDirectionalRenderLight(oLamp);
    };
    Fill(1.0f, 0);
    // The table holds these addresses across later calls of Fill, which therefore has to add the
    // sun first and the lamp second each time.
    qCRenderLight const* const pSun = &oConfig.m_pDirectionalLights[0];
    qCRenderLight const* const pLamp = &oConfig.m_pDirectionalLights[1];

    unsigned int const uShadows = qCLightsParams::c_uShadowsAllowed, uSpecular = qCLightsParams::c_uHasSpecular,
                       uDirections = qCLightsParams::c_uNeedsDirections;
    // A row named "again" repeats all inputs and may skip the refill. The other rows change the
    // choice of lights, the multiplier, the state or the configuration. The refilled rows keep the
    // same light pointers, so comparing pointers alone would miss the new values. The last row
    // repeats the colour 0.25 but goes from surface 1 to surface 0, so the shadow matrix element
    // drops from 1.5 to 0.5.
    struct
    {
        char const* m_szCase;
        qCRenderLight const* m_apLights[2];
        unsigned int m_uState;
        float m_fIntensityMul;
        float m_fRefillColour;              // 0: the configuration is left alone
        unsigned int m_uSurface;
    } const aCases[] = {
        {"the sun", {pSun, nullptr}, 1 | uShadows | uDirections, 1.0f, 0.0f, 0},
        {"the sun again", {pSun, nullptr}, 1 | uShadows | uDirections, 1.0f, 0.0f, 0},
        {"lamp and sun", {pLamp, pSun}, 2 | uShadows | uDirections | uSpecular, 1.0f, 0.0f, 0},
        {"lamp and sun again", {pLamp, pSun}, 2 | uShadows | uDirections | uSpecular, 1.0f, 0.0f, 0},
        {"another specular multiplier", {pLamp, pSun}, 2 | uShadows | uDirections | uSpecular, 3.0f, 0.0f, 0},
        {"the lights refilled in place", {pLamp, pSun}, 2 | uShadows | uDirections | uSpecular, 3.0f, 0.25f, 1},
        {"shadows no longer allowed", {pLamp, pSun}, 2 | uDirections | uSpecular, 3.0f, 0.0f, 0},
        {"no light", {nullptr, nullptr}, 0, 3.0f, 0.0f, 0},
        {"no light again", {nullptr, nullptr}, 0, 3.0f, 0.0f, 0},
        {"the sun after none", {pSun, nullptr}, 1 | uShadows | uDirections, 3.0f, 0.0f, 0},
        {"the sun, the same values refilled", {pSun, nullptr}, 1 | uShadows | uDirections, 3.0f, 0.25f, 1},
        {"the sun, its map moved", {pSun, nullptr}, 1 | uShadows | uDirections, 3.0f, 0.25f, 0},
    };
    // The reference set lives through the whole sequence as well. Entries a draw does not write
    // keep older values, and those agree only if both sets went through the same history.
    qCShaderParamSet oRefilled;
    qSLightParamSlots oRefilledSlots;
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        if (c.m_fRefillColour != 0.0f)
            Fill(c.m_fRefillColour, c.m_uSurface);
        oMaterial.UiSetSpecIntensityMul(c.m_fIntensityMul);
        qCLightsParams& rLights = oPrimitive.m_oLightsParams;
        rLights.m_apLights[0] = c.m_apLights[0];
        rLights.m_apLights[1] = c.m_apLights[1];
        rLights.m_uState = c.m_uState;

        m_oModule.ApplyPrimitiveParams(oMaterial, oPrimitive, oContext, m_oShader.m_oEffect);
        // The reference takes the long way at every step: clear all flags, then compute. The flags
        // then show what this draw wrote, which a skipped refill has to reproduce.
        oRefilled.SetAllClear();
        rLights.ComputeParams(oRefilledSlots, oRefilled, oMaterial);

        qSLightParamSlots const& rGot = m_oModule.m_oLightSlots;
        // Slots are pointers into the parameter sets, so both sides have to be resolved before
        // anything below reads through them.
        ASSERT_TRUE(rGot.IsResolved() && oRefilledSlots.IsResolved());
        // Generic because the arrays hold different value types.
        auto const Same = [](auto const* a_pGot, auto const* a_pWant, char const* a_szName) {
            EXPECT_EQ(a_pGot->m_bModified, a_pWant->m_bModified) << a_szName;
            EXPECT_EQ(a_pGot->GetUsedCount(), a_pWant->GetUsedCount()) << a_szName;
            // Goes through all four entries, not just the used ones, so a leftover value past the
            // used count has to match too.
            for (unsigned int u = 0; u < 4; ++u)
                EXPECT_EQ(a_pGot->m_vtValues[u], a_pWant->m_vtValues[u]) << a_szName << " " << u;
        };
        Same(rGot.m_pPos, oRefilledSlots.m_pPos, "positions");
        Same(rGot.m_pColor, oRefilledSlots.m_pColor, "colours");
        Same(rGot.m_pConfig, oRefilledSlots.m_pConfig, "configs");
        Same(rGot.m_pConfig2, oRefilledSlots.m_pConfig2, "configs 2");
        Same(rGot.m_pDir, oRefilledSlots.m_pDir, "directions");
        Same(rGot.m_pMapSize, oRefilledSlots.m_pMapSize, "map sizes");
        for (unsigned int u = 0; u < 4; ++u)
        {
            EXPECT_EQ(rGot.m_apMatrix[u]->m_bModified, oRefilledSlots.m_apMatrix[u]->m_bModified) << u;
            EXPECT_EQ(rGot.m_apMatrix[u]->GetValue(), oRefilledSlots.m_apMatrix[u]->GetValue()) << u;
            EXPECT_EQ(rGot.m_apTexture[u]->m_bModified, oRefilledSlots.m_apTexture[u]->m_bModified) << u;
            // Textures are compared by identity: both sides must refer to the same map, or both to
            // none.
            EXPECT_EQ(rGot.m_apTexture[u]->GetValue().Get(), oRefilledSlots.m_apTexture[u]->GetValue().Get()) << u;
        }
    }
    oMaterial.m_pShader._Set(nullptr);
}
