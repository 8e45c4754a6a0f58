/*
 * Checks how bloc definitions, the values copied from them and the parameter holders share and
 * hand over ownership. Definitions are registered with a manager, filled with default parameters
 * and then copied into an extended set, whose values and sorted id list are inspected. The holder
 * test follows one parameter from Init through writes to Destroy inside a plain set. The last test
 * needs a live render module, because unlocking bloc values reads the view counter from it.
 */
#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderParamHolder.h"
#include "Common/Render/qRenderModule_testutil.h"

#include <gtest/gtest.h>

TEST(qCShaderParamBlocManager, RegisterIndicesAreNeverReused)
{
    qCShaderParamBlocManager oMgr;
    qCShaderParamBlocDef* const pA = oMgr.RegisterNewDef("A", 30);
    // The second uid is lower than the first, so a register index taken from the sorted order
    // instead of the order of registration would show.
    qCShaderParamBlocDef* const pB = oMgr.RegisterNewDef("B", 10);
    EXPECT_EQ(pA->GetRegisterIndex(), 0u);
    EXPECT_EQ(pB->GetRegisterIndex(), 1u);
    EXPECT_EQ(std::string(pA->m_sName.m_sz), "A");
    EXPECT_EQ(oMgr.FindByUid(30), pA);
    EXPECT_EQ(oMgr.FindByUid(10), pB);
    EXPECT_EQ(oMgr.FindByUid(20), nullptr);

    oMgr.UnregisterDef(*pB);
    EXPECT_EQ(oMgr.FindByUid(10), nullptr);
    // Unregistering hands the definition back to the test, so it is freed here, and only after the
    // manager has forgotten it.
    delete pB;

    oMgr.ClearAndFreeAll();
    EXPECT_EQ(oMgr.FindByUid(30), nullptr);
    // Indices 0 and 1 were handed out before; both definitions are gone, yet the next index is 2.
    EXPECT_EQ(oMgr.RegisterNewDef("C", 5)->GetRegisterIndex(), 2u);
}

TEST(qCShaderParamHolder, HoldersOwnOneParameterOfTheSet)
{
    qCShaderParamSet oSet;
    qCFloatShaderParamHolder oUnset;
    oUnset.SetValue(3.0f);                  // no parameter yet: ignored
    EXPECT_EQ(oUnset.GetValue(), 0.0f);
    EXPECT_EQ(oSet.GetParamCount(), 0u);

    qCFloatShaderParamHolder oFloat;
    qCVec4ShaderParamHolder oColor;
    oFloat.Init(oSet, "f", 2.0f);
    oColor.Init(oSet, "c", qCColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(oSet._FindParam("f"), oFloat.GetParam());
    EXPECT_TRUE(oFloat.GetParam()->m_bModified);
    EXPECT_EQ(oFloat.GetValue(), 2.0f);
    // Clears the marks left by Init, so the mark seen next can only come from SetValueColor.
    oSet.SetAllClear();
    oColor.SetValueColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(oColor.GetParam()->m_bModified);
    EXPECT_EQ(oColor.GetParam()->m_tValue.m_fX, 1.0f);

    oFloat.Destroy(oSet);
    EXPECT_EQ(oSet._FindParam("f"), nullptr);
    EXPECT_NE(oSet._FindParam("c"), nullptr);
    EXPECT_EQ(oSet.GetParamCount(), 1u);
    // Destroy leaves the holder without a parameter, so this write is dropped and the read gives
    // 0, as before Init.
    oFloat.SetValue(5.0f);
    EXPECT_EQ(oFloat.GetValue(), 0.0f);
}

TEST(qCShaderParamSetEx, BlocsCopyTheirDefinitionAndListEachParameterIdOnce)
{
    qCShaderParamBlocManager oManager;
    qCShaderParamBlocDef* const pLight = oManager.RegisterNewDef("Light"_qs, 77);
    pLight->m_oParams.AddParamVec3("lightDir")->SetValue(qCVec3(0.0f, 1.0f, 0.0f));
    pLight->m_oParams.AddParamVec4("lightColor");
    qCShaderParamBlocDef* const pFog = oManager.RegisterNewDef("Fog"_qs, 12);
    pFog->m_oParams.AddParamVec4("lightColor");   // shared with the light bloc
    pFog->m_oParams.AddParamFloat("fogNear");

    qCShaderParamSetEx oSet;
    oSet.AddParamFloat("own");
    qCShaderParamBlocValues* const pLightValues = oSet.AddBloc(*pLight);
    qCShaderParamBlocValues* const pFogValues = oSet.AddBloc(*pFog);
    ASSERT_EQ(oSet.GetBlocCount(), 2u);
    EXPECT_EQ(oSet.GetBloc(0), pLightValues);
    EXPECT_EQ(pLightValues->m_uUid, 77u);
    EXPECT_EQ(pLightValues->m_uRegisterIndex, pLight->GetRegisterIndex());
    EXPECT_EQ(pFogValues->m_uRegisterIndex, pFog->GetRegisterIndex());
    // Copies: writing the values leaves the definition's defaults alone.
    qIShaderParam* const pDir = pLightValues->m_oValues._FindParam("lightDir");
    ASSERT_NE(pDir, nullptr);
    EXPECT_NE(pDir, pLight->m_oParams._FindParam("lightDir"));
    // Writes through the locked set turn the copy to (1, 0, 0); the default must still have its Y
    // of 1.
    pLightValues->LockSet().SetParamVec3("lightDir", qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(static_cast<qCVec3ShaderParam*>(pLight->m_oParams._FindParam("lightDir"))->m_tValue.m_fY, 1.0f);

    // Three distinct ids, sorted, "lightColor" once.
    unsigned int const auIds[] = {qCGfxId::BuildId("lightDir"_qs), qCGfxId::BuildId("lightColor"_qs),
                                  qCGfxId::BuildId("fogNear"_qs)};
    // The two blocs hold four parameters, but "lightColor" counts once, which leaves three ids.
    ASSERT_EQ(oSet.m_vuBlocParamIds.GetLength(), 3u);
    for (unsigned int u : auIds)
        EXPECT_TRUE(oSet.m_vuBlocParamIds.Find(u, nullptr)) << u;
    EXPECT_LT(oSet.m_vuBlocParamIds[0], oSet.m_vuBlocParamIds[1]);
    EXPECT_LT(oSet.m_vuBlocParamIds[1], oSet.m_vuBlocParamIds[2]);

    oSet.ClearBlocs();
    EXPECT_EQ(oSet.GetBlocCount(), 0u);
    EXPECT_EQ(oSet.m_vuBlocParamIds.GetLength(), 0u);
    EXPECT_NE(oSet._FindParam("own"), nullptr);     // the set's own parameters stay
}

TEST(qCShaderParamBlocValues, UnlockingStoresTheViewCounter)
{
    qSRenderCallLog oLog;
    // Must exist before UnlockSet, which would otherwise find no module and leave the counter at
    // 0.
    qCRecordingRenderModule oModule(oLog);
    qCShaderParamBlocDef oDef;
    oDef.m_oParams.AddParamFloat("a");
    qCShaderParamBlocValues oValues;
    oValues._SetDef(oDef);
    oModule.BeginRenderingOnView(qUnreadArgument<qCGfxView>());
    oModule.BeginRenderingOnView(qUnreadArgument<qCGfxView>());
    oValues.LockSet().SetParamFloat("a", 2.0f);
    EXPECT_TRUE(oValues.m_bLocked);
    oValues.UnlockSet();
    EXPECT_FALSE(oValues.m_bLocked);
    EXPECT_EQ(oValues.m_uUnlockViewCounter, 3u);
}
