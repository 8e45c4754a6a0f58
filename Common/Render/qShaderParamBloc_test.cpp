#include "Common/Render/qShaderParamBloc.h"
#include "Common/Render/qShaderParamHolder.h"

#include <gtest/gtest.h>

TEST(qCShaderParamBlocManager, RegisterIndicesAreNeverReused)
{
    qCShaderParamBlocManager oMgr;
    qCShaderParamBlocDef* const pA = oMgr.RegisterNewDef("A", 30);
    qCShaderParamBlocDef* const pB = oMgr.RegisterNewDef("B", 10);
    EXPECT_EQ(pA->GetRegisterIndex(), 0u);
    EXPECT_EQ(pB->GetRegisterIndex(), 1u);
    EXPECT_EQ(std::string(pA->m_sName.m_sz), "A");
    EXPECT_EQ(oMgr.FindByUid(30), pA);
    EXPECT_EQ(oMgr.FindByUid(10), pB);
    EXPECT_EQ(oMgr.FindByUid(20), nullptr);

    oMgr.UnregisterDef(*pB);
    EXPECT_EQ(oMgr.FindByUid(10), nullptr);
    delete pB;

    oMgr.ClearAndFreeAll();
    EXPECT_EQ(oMgr.FindByUid(30), nullptr);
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
    oSet.SetAllClear();
    oColor.SetValueColor(qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(oColor.GetParam()->m_bModified);
    EXPECT_EQ(oColor.GetParam()->m_tValue.m_fX, 1.0f);

    oFloat.Destroy(oSet);
    EXPECT_EQ(oSet._FindParam("f"), nullptr);
    EXPECT_NE(oSet._FindParam("c"), nullptr);
    EXPECT_EQ(oSet.GetParamCount(), 1u);
    oFloat.SetValue(5.0f);
    EXPECT_EQ(oFloat.GetValue(), 0.0f);
}
