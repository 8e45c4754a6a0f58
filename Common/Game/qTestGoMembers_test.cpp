// The editor members of the avoidance, finder and steering test objects:
// their order, labels and categories, ids taken dynamically, and the agent's
// "Target" handle reading and writing its target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Game/qGpnSteeringTestGo.h"
#include "Common/Game/qRVOTestGo.h"
#include "Common/Math/qEditorAccess3d.h"
#include "Common/Math/qMetaAspects.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Reflection/qVariant.h"

// Checks through reflection what an editor would see of five test object classes, and how the
// agent's target handle behaves. The first test compares each class's registered fields, one by
// one and in order, with a table of names, categories and one label. The second finds an aspect by
// its label and drives its getter and setter on a live agent. The tests share no state and create
// no scene.
TEST(qTestGoMembers, InOrderWithTheirLabelsCategoriesAndDynamicIds)
{
    struct Case
    {
        qIMetaClass const* m_pClass;
        std::vector<std::string> m_vNames;
        std::vector<std::string> m_vCategories;     // empty: none; else one per member
        char const* m_szFirstLabel;                 // null: the one built from the name
    };
    std::string const a = "Agent Settings";
    // One row per class. The order of the names counts, since field u is compared with name u; the
    // category list must be empty or as long as the names, as it is indexed by the same u.
    Case const aCases[] = {
        {qCTRegisterClass<qCRVOTestSceneGo>::ms_pMetaClass,
         {"m_oRVOSettings", "m_fRadius", "m_fVelocityMax", "m_oTargetSteering", "m_fMinSteeringToMove", "m_fMinSpeedToMove",
          "m_fMaxSteeringToStop", "m_fMaxSpeedToStop"},
         {"", a, a, a, a, a, a, a},
         nullptr},
        {qCTRegisterClass<qCRVOTestAgentGo>::ms_pMetaClass, {"m_v3Target"}, {}, nullptr},
        {qCTRegisterClass<qCRVOTestGo>::ms_pMetaClass,
         {"m_fGpnRadius", "m_uGpnCount", "m_fGpnSpawnRadius", "m_fGpnSpeed", "m_fTestMaxSpeed", "m_fTestTargetSpeed", "m_fTestCurSpeed",
          "m_oRVOSettings"},
         {},
         nullptr},
        {qCTRegisterClass<qCGpnTestGo>::ms_pMetaClass,
         {"m_iGpnTestId", "m_fGpnRadius", "m_uGpnCount", "m_fGpnSpawnRadius", "m_bIgnoreGpnRadius", "m_fAroundRadiusMin",
          "m_fAroundRadiusMax", "m_fConeAngle", "m_fLineLength"},
         {},
         "Test Type"},
        {qCTRegisterClass<qCSteeringTestGo>::ms_pMetaClass, {"m_oSteeringAngleSettings"}, {}, nullptr},
    };
    for (Case const& c : aCases)
    {
        ASSERT_NE(c.m_pClass, nullptr);
        SCOPED_TRACE(c.m_pClass->GetName().m_sz);
        qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
        c.m_pClass->GetFields(vpFields, false);
        // Must stop here on a mismatch: the loop indexes the expected names by the field number
        // and would run past their end.
        ASSERT_EQ(vpFields.GetLength(), c.m_vNames.size());
        for (unsigned int u = 0; u < vpFields.GetLength(); ++u)
        {
            qIMetaField const& ro = *vpFields[u];
            EXPECT_EQ(std::string(ro.GetName().m_sz), c.m_vNames[u]);
            // No fixed ids: the dynamic range counts down from the top.
            EXPECT_GT(ro.GetId(), 0xF0000000u) << c.m_vNames[u];
            // Getting the same field object back by its id shows that no other field of the class
            // is found first under that id.
            EXPECT_EQ(c.m_pClass->FindField(ro.GetId(), false), &ro) << c.m_vNames[u];
            // A field without a category can have a null pointer, from which a std::string must
            // not be built.
            std::string const sCategory = ro.GetCategory().m_sz ? ro.GetCategory().m_sz : "";
            EXPECT_EQ(sCategory, c.m_vCategories.empty() ? "" : c.m_vCategories[u]) << c.m_vNames[u];
        }
        if (c.m_szFirstLabel)
        {
            EXPECT_STREQ(vpFields[0]->GetLabel().m_sz, c.m_szFirstLabel);
        }
    }
}

TEST(qTestGoMembers, TheAgentsTargetHandleMovesItsTarget)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCRVOTestAgentGo>::ms_pMetaClass;
    qCPosRotMetaAspect const* pHandle = nullptr;
    for (qIMetaAspect* p : roClass.GetAspects())
        if (std::string(p->GetLabel().m_sz) == "Target")
            pHandle = dynamic_cast<qCPosRotMetaAspect const*>(p);
    ASSERT_NE(pHandle, nullptr);
    EXPECT_NE(roClass.FindAdapter(*qCTRegisterClass<qIMove3dAccess>::ms_pMetaClass, *pHandle, false), nullptr);
    qCRVOTestAgentGo oAgent;
    oAgent.m_v3Target = qCVec3(1.0f, 2.0f, 3.0f);
    qCVariant oValue;
    oValue.Construct(&oAgent, roClass, false);
    qCSubject const oSubject(oValue, pHandle, 0);
    EXPECT_EQ(pHandle->m_oPositionGetter.GetValue(oSubject), qCVec3(1.0f, 2.0f, 3.0f));
    pHandle->m_oPositionSetter.SetValue(oSubject, qCVec3(4.0f, 0.0f, -4.0f));
    // The agent itself has changed, so the variant refers to oAgent rather than holding a copy.
    EXPECT_EQ(oAgent.m_v3Target, qCVec3(4.0f, 0.0f, -4.0f));
}
