// One table of every logic class and state record: id, reflected super
// class, label (the name when it has none), version, category, creatability and the state record its
// objects save; lookups of ids a class registers twice find the first.
#include <gtest/gtest.h>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qBasicSequenceGo.h"
#include "Common/Game/qBasicSignalGo.h"
#include "Common/Game/qConditionGo.h"
#include "Common/Game/qCounterGo.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Game/qGeometryTestGo.h"
#include "Common/Game/qScriptValueGo.h"
#include "Common/Game/qSettingsSourceGo.h"
#include "Common/Game/qTimerGo.h"
#include "Common/Game/qToggleGo.h"
#include "Common/Reflection/qMetaClassLister.h"

// Compares what the reflection system answers about the logic classes with two handwritten tables,
// so a changed id, name, label, version or member order fails by class. The first test checks each
// class as a whole and, for rows that name a state type, creates an object to ask which state it
// saves. The second walks the members by position and ends with the argument of one method. Both
// take the metaclasses straight from the class registrations and need no level or scene. A
// deliberate change to a registration has to be made in the matching row too.
TEST(LogicGoRegistration, EveryClassAndStateRecord)
{
    // One expected registration. The rows are checked one by one, so their order does not matter.
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        // Compared by address, so it must be the registered metaclass itself and not one of equal
        // name.
        qIMetaClass const* pSuper;
        // For a class registered without a label this repeats the name, as in the row of
        // qCGoStateBasicSignalGo.
        char const* szLabel;
        unsigned short uMajor, uMinor;
        bool bCode;                         // in the "Script & structure" category
        bool bCreatable;
        qIMetaClass const* pState;          // null: not a game object
    };
    qIMetaClass const* const pImmaterial = qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass;
    qIMetaClass const* const pGoState = qCTRegisterClass<qIGoState>::ms_pMetaClass;
    qIMetaClass const* const pValue = qCTRegisterClass<qIScriptValueGO>::ms_pMetaClass;
    qIMetaClass const* const pValueState = qCTRegisterClass<qCTScriptValueGOState>::ms_pMetaClass;
    // A game object that saves no state answers the metaclass of native void. Its row must hold
    // this and not null, because null ends the row's checks before an object is created.
    qIMetaClass const* const pVoid = qTGetNativeMetaClass<void>();
    // A game object and its state record have a row each, and the object's row points to the
    // record's metaclass. The timer, for example, has id 8110, version 2.0 and qCTimerGoState as
    // its state, which follows with id 142957673 and version 1.0.
    Row const aRows[] = {
        {qCTRegisterClass<qCTimerGo>::ms_pMetaClass, 8110, pImmaterial, "Timer", 2, 0, true, true,
         qCTRegisterClass<qCTimerGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCTimerGoState>::ms_pMetaClass, 142957673, pGoState, "Timer save state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCToggleGo>::ms_pMetaClass, 6110, pImmaterial, "Toggle", 1, 1, true, true,
         qCTRegisterClass<qCToggleGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCToggleGoState>::ms_pMetaClass, 124879848, pGoState, "Toggle state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCMultiToggleGo>::ms_pMetaClass, 137596765, pImmaterial, "Multi Toggle", 1, 0, true, true,
         qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass, 137596832, pGoState, "MultiToggle state", 1, 0, false,
         true, nullptr},
        {qCTRegisterClass<qCBasicSignalGo>::ms_pMetaClass, 8100, pImmaterial, "Basic signal", 1, 2, true, true,
         qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass},
        {qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass, 147613280, pGoState, "qCGoStateBasicSignalGo", 1, 0, false, true, nullptr},
        {pValue, 44127313, pImmaterial, "Script value", 1, 1, true, false, nullptr},
        {qCTRegisterClass<qCBoolScriptValueGO>::ms_pMetaClass, 5488624, pValue, "Boolean script value", 1, 0, true, true,
         qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass},
        {qCTRegisterClass<qCIntScriptValueGO>::ms_pMetaClass, 5488625, pValue, "Integer script value", 1, 0, true, true,
         qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass},
        {qCTRegisterClass<qCFloatScriptValueGO>::ms_pMetaClass, 5488626, pValue, "Float script value", 1, 0, true, true,
         qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass},
        {pValueState, 236447326, pGoState, "qCTScriptValueGOState", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass, 236448340, pValueState, "Boolean script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass, 236450181, pValueState, "Integer script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass, 236450232, pValueState, "Float script value state",
         1, 0, false, true, nullptr},
        {qCTRegisterClass<qCCounterGo>::ms_pMetaClass, 135538472, pValue, "Counter", 1, 0, true, true,
         qCTRegisterClass<qCCounterGoState>::ms_pMetaClass},
        {qCTRegisterClass<qCCounterGoState>::ms_pMetaClass, 135538471, pGoState, "Counter state", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCBasicSequenceGo>::ms_pMetaClass, 454668710, pImmaterial, "Basic sequence", 1, 0, true, true, pVoid},
        {qCTRegisterClass<qCBasicSequenceElement>::ms_pMetaClass, 454668711, qCTRegisterClass<qISerializable>::ms_pMetaClass,
         "Sequence Element", 1, 0, false, true, nullptr},
        {qCTRegisterClass<qCDetectorGo>::ms_pMetaClass, 8220, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass, "Detector", 1, 2,
         true, true, qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass},
        {qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass, 115760500, pGoState, "Detector state", 1, 0, false, true,
         nullptr},
        {qCTRegisterClass<qCConditionGo>::ms_pMetaClass, 8240, pImmaterial, "Condition", 1, 1, true, true, pVoid},
        {qCTRegisterClass<qCGeomtryIntersectTestGo>::ms_pMetaClass, 941, pImmaterial, "Geometry intersections test", 1, 1,
         false, true, pVoid},
        {qCTRegisterClass<qCFrustumTestGo>::ms_pMetaClass, 947, pImmaterial, "Frustum test", 1, 0, false, true, pVoid},
        {qCTRegisterClass<qCConfigFileEntryGo>::ms_pMetaClass, 140872323, pImmaterial, "Config file entry", 1, 0, false,
         true, pVoid},
        {qCTRegisterClass<qCCommandLineArgGo>::ms_pMetaClass, 140872316, pImmaterial, "Command line argument", 1, 0, false,
         true, pVoid},
    };
    for (Row const& r : aRows)
    {
        // Ends the whole test and not just this row, since the next line already reads the name
        // through the pointer.
        ASSERT_NE(r.pClass, nullptr);
        // Adds the class name to each failure in this pass; without it a message would show only
        // the values that differ.
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        // The reverse of the check above: the id must lead back to this same metaclass. If two
        // classes shared an id, the lookup could answer only one of them and the other's row would
        // fail here.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        // Major and minor are compared as one value, so the basic signal's 1 and 2 must both
        // match.
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(r.uMajor, r.uMinor));
        if (!r.pState)
            continue;
        // Both sides are bool, so a false in the row says only that the class is outside this
        // category, not which one it is in.
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.pClass) == qGameObjectMetaClassCategory::Code(), r.bCode);
        // Receives the reason for a refusal, which is printed if the answer differs from the row.
        qCTString<char> sReason;
        EXPECT_EQ(qIGameObject::CanMetaClassBeCreated(*r.pClass, &sReason), r.bCreatable) << sReason.m_sz;
        if (!r.bCreatable)
        {
            EXPECT_STREQ(sReason.m_sz, "Abstract");
            continue;
        }
        // The object is created through its metaclass and joins no level, so it must be able to
        // name its state type on its own.
        qCGameObject* const pObject = r.pClass->CreateObjectPtrT<qCGameObject>();
        ASSERT_NE(pObject, nullptr);
        // Compared by address: a timer must answer the metaclass of qCTimerGoState, a condition
        // that of native void.
        EXPECT_EQ(pObject->GetGoStateType(), r.pState);
        // Given back through the metaclass that created it, as no level has taken the object over.
        r.pClass->DestroyObject(pObject);
    }
}

// Member ids name fields and methods in stored delegates, tests and readers:
// each class's fields and methods in registration order, with their ids,
// names and the labels an editor shows (empty: none given; the reflection
// then shows one made from the name).
TEST(LogicGoRegistration, EveryMemberInRegistrationOrder)
{
    // One expected field or method. Methods use the same record and leave the label empty.
    struct Member
    {
        unsigned int uId;
        char const* szName;
        // An empty label switches the label check off for that field; it does not demand that the
        // label be empty.
        char const* szLabel;                // fields only
    };
    struct Row
    {
        qIMetaClass const* pClass;
        // Both lists must be complete, since their lengths are compared as well. An empty list
        // states that the class registers no member of that kind.
        std::vector<Member> vFields, vMethods;
    };
    // The entries follow the order of registration and must not be sorted by id: the basic
    // signal's fields run 8101, 8102, 147613110, 117642605, 8103. A class has its members checked
    // here only if it has a row.
    Row const aRows[] = {
        {qCTRegisterClass<qCBasicSequenceGo>::ms_pMetaClass,
         {},
         {{42706001, "Sc_AddElement1", ""},
          {42706002, "Sc_AddElement2", ""},
          {42706003, "Sc_AddElement3", ""},
          {42706004, "Sc_AddElement4", ""},
          {42706005, "Sc_StartSequence", ""},
          {42706006, "Sc_AbortSequence", ""},
          {42706007, "Sc_IsSequenceStarted", ""}}},
        {qCTRegisterClass<qCBasicSequenceElement>::ms_pMetaClass,
         {{41702191, "m_sSequence", ""}, {41706192, "m_oSequenceValid", ""}},
         {}},
        {qCTRegisterClass<qCBasicSignalGo>::ms_pMetaClass,
         {{8101, "m_bActiveOnStart", ""},
          {8102, "m_bTriggerSignalOnStart", "Trigger on start"},
          {147613110, "m_bTriggerOnFirstUpdate", "Trigger on first update"},
          {117642605, "m_bTriggerEveryFrame", "Trigger on every update"},
          {8103, "m_oSignal", ""}},
         {{8107, "Sc_SetEnabled", ""}, {8104, "Sc_Enable", ""}, {8105, "Sc_Disable", ""}, {8106, "Sc_Trigger", ""}}},
        {qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass, {{147613274, "m_bActive", ""}}, {}},
        {qCTRegisterClass<qCDetectorGo>::ms_pMetaClass,
         {{8221, "m_bInitiallyActive", "Initially active"},
          {105295033, "m_bAutoDeactivate", "Auto deactivate on enter"},
          {8227, "m_oExtent", "Extent"},
          {8223, "m_pTarget", "Detected target"},
          {8224, "m_oTargetEnters", "Target enters"},
          {8225, "m_oTargetIsIn", "Target is in"},
          {8226, "m_oTargetLeaves", "Target leaves"}},
         {{105296033, "Sc_EnableDetection", ""},
          {105296035, "Sc_DisableDetection", ""},
          {105296036, "Sc_ContainsTarget", ""},
          {105296037, "Sc_GetTarget", ""}}},
        {qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass, {{115760512, "m_bActive", ""}}, {}},
        {qCTRegisterClass<qCConditionGo>::ms_pMetaClass,
         {{8241, "m_oCallTrue", "Signal if true"}, {8244, "m_oCallFalse", "Signal if false"}, {8242, "m_oProbe", "Probe"}},
         {{8243, "Sc_TriggerIn", ""}}},
        {qCTRegisterClass<qCGeomtryIntersectTestGo>::ms_pMetaClass,
         {{942, "m_oCone1", ""},
          {944, "m_bDisplayBoundingSphere1", "Display bounding sphere"},
          {945, "m_bDisplayBoundingAABox1", "Display bounding box"},
          {943, "m_oSphere2", ""},
          {946, "m_bDisplayBoundingSphere2", "Display bounding sphere"}},
         {}},
        {qCTRegisterClass<qCFrustumTestGo>::ms_pMetaClass,
         {{948, "m_v3EyePos", ""},
          {949, "m_v3QuadPos", ""},
          {950, "m_qQuadRot", ""},
          {951, "m_v2QuadSize", ""},
          {952, "m_v3InsideTestedPoint", ""},
          {953, "m_b3InsideTestedBox", ""}},
         {}},
    };
    for (Row const& r : aRows)
    {
        // The member lists are read through qCMetaClass. The cast is unchecked, so each row must
        // name a metaclass that really is one.
        qCMetaClass const& ro = static_cast<qCMetaClass const&>(*r.pClass);
        SCOPED_TRACE(ro.GetName().m_sz);
        qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
        ro.GetFields(vpFields, false);
        // Must come before the loop, which uses one index for both lists; with unequal lengths it
        // could read past the end of the expected ones. A mismatch ends the test, so later rows
        // are not reached.
        ASSERT_EQ(vpFields.GetLength(), r.vFields.size());
        for (unsigned int u = 0; u < vpFields.GetLength(); ++u)
        {
            // The position is printed with each failure. If the first two fields of the basic
            // signal changed places, the count would still match and the checks would fail at 0
            // and 1.
            EXPECT_EQ(vpFields[u]->GetId(), r.vFields[u].uId) << u;
            EXPECT_STREQ(vpFields[u]->GetName().m_sz, r.vFields[u].szName) << u;
            // Tests the first character, which is zero for an empty string. So "Trigger on every
            // update" is compared, while m_oSignal, with no label in its row, is checked by id and
            // name alone.
            if (*r.vFields[u].szLabel)
            {
                EXPECT_STREQ(vpFields[u]->GetLabel().m_sz, r.vFields[u].szLabel) << u;
            }
        }
        // The same guard for the methods, whose loop also runs one index over both lists.
        ASSERT_EQ(ro.GetMethods().GetLength(), r.vMethods.size());
        for (unsigned int u = 0; u < ro.GetMethods().GetLength(); ++u)
        {
            // Order counts here too: Sc_SetEnabled, 8107, comes before Sc_Enable, 8104.
            EXPECT_EQ(ro.GetMethods()[u]->GetId(), r.vMethods[u].uId) << u;
            EXPECT_STREQ(ro.GetMethods()[u]->GetName().m_sz, r.vMethods[u].szName) << u;
        }
    }
    // Looks the method up by its id, as a stored delegate would, rather than by its place in the
    // list.
    qIMetaMethod* const pSetEnabled = qCTRegisterClass<qCBasicSignalGo>::ms_pMetaClass->FindMethod(8107, false);
    ASSERT_NE(pSetEnabled, nullptr);
    // Checked before the argument is fetched, because index 0 exists only if there is one.
    ASSERT_EQ(pSetEnabled->GetArgumentsCount(), 1u);
    // Argument names are not part of the table; this is the one method whose argument is checked.
    EXPECT_STREQ(pSetEnabled->GrabArgument(0).GetName().m_sz, "Enabled");
}
