// One table of the classes of readers, script parameters, the script
// component and context, global scripts, external values and the service
// test objects: id, reflected
// super class, label, version, and the members each registers.
#include <gtest/gtest.h>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGoReader.h"
#include "Common/Game/qExternalValuesGo.h"
#include "Common/Game/qGeometryTestGo.h"
#include "Common/Game/qRampLineTestGo.h"
#include "Common/Game/qRVOTestGo.h"
#include "Common/Game/qGpnSteeringTestGo.h"
#include "Common/Game/qScriptParameter.h"
#include "Common/Game/qServiceTestGo.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/ScriptGame/qGlobalScriptGo.h"
#include "Common/ScriptGame/qScriptGameTest_testutil.h"

// Looks each class up by id in the lister and compares it with its row, then checks single labels,
// method arguments and signals. The ids also stand in saved files, as in qCGlobalScriptCall[8237],
// so a changed id is a change of format and not just of this table.
TEST(ScriptGameRegistration, EveryClassAndItsMembers)
{
    // What a row leaves out is not checked: a null super class, a major version of 0 and an empty
    // member list each skip their comparison. The member list works one way only: a listed id must
    // exist, but a member registered beyond the list goes unnoticed.
    struct Row
    {
        unsigned int uId;
        qIMetaClass const* pSuper;          // null: a root class
        char const* szLabel;                // null: the name
        unsigned short uMajor, uMinor;
        std::vector<unsigned int> vMembers;
    };
    // Answers null for an unknown id. The later checks dereference the result directly, which they
    // can do because each class they ask for has a row in the table.
    auto const Class = [](unsigned int a_uId) { return qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uId); };
    qIMetaClass const* const pParameter = qCTRegisterClass<qIScriptParameter>::ms_pMetaClass;
    qIMetaClass const* const pSerializable = qCTRegisterClass<qISerializable>::ms_pMetaClass;
    Row const aRows[] = {
        {8339, nullptr, "Reader", 0, 0, {}},
        {67898052, pSerializable, "Script parameter", 0, 0, {67898093, 67955044}},
        {67898246, pParameter, nullptr, 0, 0, {67898240}},
        {67898263, pParameter, nullptr, 0, 0, {67898274}},
        {67899993, pParameter, nullptr, 0, 0, {67898287}},
        {67902416, pParameter, nullptr, 0, 0, {67902467}},
        {22016539, qCTRegisterClass<qCGoComponent>::ms_pMetaClass, "Script component", 1, 3, {43170637, 41446129}},
        {5905, pSerializable, nullptr, 0, 0, {}},
        {38854940, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Global script", 1, 0,
         {43170574, 43170617, 43626423, 43626424}},
        {8338, nullptr, "Global script delegate", 0, 0, {8360, 8361}},
        {8237, qCTRegisterClass<qIGameCall>::ms_pMetaClass, "Invoke script function", 0, 0, {8263}},
        {140872333, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "External values", 1, 1,
         {140872334, 140872335, 140872336, 140872337, 140872338, 140872339}},
        {9954, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Input test", 1, 1, {1454, 1449, 1450, 1451, 1452, 1453}},
        {951, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "Audio listener test", 0, 0, {}},
        {85395921, qCTRegisterClass<qCGameObject>::ms_pMetaClass, "Localization test", 1, 1, {85395922}},
        {9955, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, nullptr, 0, 0, {9956}},
        {952, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "3D line test", 1, 0, {239196723}},
        {954, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Color ramp test", 1, 0, {955, 956}},
        {957, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Float ramp test", 1, 0, {958, 959}},
        {941, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Geometry intersections test", 1, 1, {942, 943, 944, 945, 946}},
        {947, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, "Frustum test", 1, 0, {948, 949, 950, 951, 952, 953}},
        {213634110, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "RVO Test Scene", 1, 3, {}},
        {213634106, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "RVO Test Agent", 1, 5, {}},
        {213439129, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "RVO Test", 1, 2, {}},
        {212918515, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "Gpn Finder Test", 0, 0, {}},
        {212918475, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "Steering Test", 0, 0, {}},
        {205236916, pSerializable, "Steering Angle settings", 0, 0, {}},
    };
    // The order of rows matters only on failure: a missing class ends the whole test, so the rows
    // after it and the label checks below do not run.
    for (Row const& r : aRows)
    {
        qIMetaClass const* const pClass = Class(r.uId);
        ASSERT_NE(pClass, nullptr) << r.uId;
        // Adds the class name to any failure in this pass. It reads the name through pClass, so it
        // must stay behind the null check.
        SCOPED_TRACE(pClass->GetName().m_sz);
        if (r.pSuper)
        {
            // Compares the direct super class by pointer, so a class put in between is a failure
            // even if the old super class is still an ancestor.
            EXPECT_EQ(pClass->GetSuperClass(), r.pSuper);
        }
        // A null label expects the class name as the label: 67898246 must be labelled with its own
        // name, while 8339 must be labelled "Reader".
        EXPECT_STREQ(pClass->GetLabel().m_sz, r.szLabel ? r.szLabel : pClass->GetName().m_sz);
        if (r.uMajor)
        {
            // The script component's row expects 1.3. The seed tool searches its saved text for
            // that same "(1.3)", so raising the minor means changing both places.
            EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(r.uMajor, r.uMinor));
        }
        // One list serves methods and fields alike. Ids are looked up within their class, so the
        // same number can serve twice: 951 is the audio listener test's class id and also a member
        // of the frustum test.
        for (unsigned int uMember : r.vMembers)
            EXPECT_TRUE(pClass->FindMethod(uMember, false) || pClass->FindField(uMember, false)) << uMember;
    }
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(*Class(38854940)) == qGameObjectMetaClassCategory::Code());
    EXPECT_STREQ(Class(38854940)->FindMethod(43170574, false)->GetLabel().m_sz, "Enable or disable script");
    EXPECT_STREQ(Class(22016539)->FindField(43170637, false)->GetLabel().m_sz, "Initially enabled");
    EXPECT_STREQ(Class(8338)->FindField(8360, false)->GetLabel().m_sz, "Global script");
    EXPECT_STREQ(Class(8338)->FindField(8361, false)->GetLabel().m_sz, "Function");
    // Script method arguments: names and the labels an editor shows (null: the name's own).
    struct Argument
    {
        // uIndex is the argument's position in the method, counted from 0; 43626423 has two rows,
        // for its name at 0 and its value at 1.
        unsigned int uClass, uMethod, uIndex;
        char const* szName;
        char const* szLabel;
    } const aArguments[] = {
        {22016539, 41446129, 0, "name", nullptr},
        {38854940, 43170574, 0, "Enabled", nullptr},
        {38854940, 43626423, 0, "VariableName", "Name of the integer value"},
        {38854940, 43626423, 1, "Value", nullptr},
        {38854940, 43626424, 0, "VariableName", "Name of the integer value"},
    };
    for (Argument const& a : aArguments)
    {
        qIMetaMethod const* const pMethod = Class(a.uClass)->FindMethod(a.uMethod, false);
        ASSERT_NE(pMethod, nullptr) << a.uMethod;
        // Guards the index used next: argument 1 needs a count of at least 2. Further arguments
        // beyond those listed do not fail.
        ASSERT_LT(a.uIndex, pMethod->GetArgumentsCount()) << a.uMethod;
        qCMetaArgument const& ro = *pMethod->m_vpArguments[a.uIndex];
        EXPECT_STREQ(ro.m_sName.m_sz, a.szName) << a.uMethod;
        // With a null label only the argument's name is compared.
        if (a.szLabel)
        {
            EXPECT_STREQ(ro.GetLabel().m_sz, a.szLabel) << a.uMethod;
        }
    }
    EXPECT_STREQ(Class(941)->FindField(945, false)->GetLabel().m_sz, "Display bounding box");
    EXPECT_STREQ(Class(941)->FindField(946, false)->GetLabel().m_sz, "Display bounding sphere");

    // The input test's signals: labelled after the first four pad buttons, under "Key strikes".
    char const* const aszSignalLabels[4] = {"ButtonQuadDown", "ButtonQuadRight", "ButtonQuadLeft", "ButtonQuadUp"};
    for (unsigned int u = 0; u < 4; ++u)
    {
        // The four signals have consecutive ids in the order of the labels: u = 1 looks up 1451
        // and expects "ButtonQuadRight". Renumbering or reordering them breaks this sum.
        qIMetaField const* const pSignal = Class(9954)->FindField(1450 + u, false);
        ASSERT_NE(pSignal, nullptr) << u;
        EXPECT_STREQ(pSignal->GetLabel().m_sz, aszSignalLabels[u]);
        EXPECT_STREQ(pSignal->GetCategory().m_sz, "Key strikes");
    }
}
