// One table of the path, detect and virtual-stick components: id, base,
// label, version, reflected construction without copies; their members by id;
// the follow-path properties write through their accessors and clamp edited
// speeds into 0..100.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/Game/qGoCptDetect.h"
#include "Common/Game/qGoCptFollowPath.h"
#include "Common/Game/qGoCptVirtualStick.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaProperty.h"

// Checks the reflection data of three game components against literal tables, then drives one
// component through its reflected properties. The first test walks the class rows, creating and
// destroying an object for each, and then looks up members in the metaclasses those rows hold. The
// second finds fields by id, writes variants through them and compares the results with what the
// object's own getters return, so a changed id, label or clamp limit shows up as a failure.
TEST(GoCptRegistration, EveryComponentAndMember)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
    };
    Row const aRows[] = {
        {qCTRegisterClass<qCGoCptFollowPath>::ms_pMetaClass, 3931749, "Follow path component"},
        {qCTRegisterClass<qCGoCptDetect>::ms_pMetaClass, 18320, "Detect component"},
        {qCTRegisterClass<qCGoCptVirtualStick>::ms_pMetaClass, 23535661, "Virtual stick component"},
    };
    for (Row const& r : aRows)
    {
        // An ASSERT leaves the whole test, not just this row, so a null metaclass stops here
        // before the calls below dereference it; a failed EXPECT lets the remaining rows run.
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), qCTRegisterClass<qCGoComponent>::ms_pMetaClass);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, 0));
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.pClass)->m_pfCopyConstruct, nullptr) << "never copied";
        qCGoComponent* const p = r.pClass->CreateObjectPtrT<qCGoComponent>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetClassId(), r.uId);
        r.pClass->DestroyObject(p);
    }

    struct Member
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szName;
        char const* szLabel;                            // null: not checked
    };
    // Classes are taken from aRows by index, so a new order of the rows must be carried over here,
    // or ids would be looked up in the wrong class.
    Member const aMembers[] = {
        {aRows[0].pClass, 3948945, "m_oPath", nullptr},
        {aRows[0].pClass, 20174461, "GetSpeed/SetSpeed", "Speed"},
        {aRows[0].pClass, 20174466, "GetLoop/SetLoop", "Loop"},
        {aRows[0].pClass, 20174468, "GetPingPong/SetPingPong", "Ping-pong"},
        {aRows[1].pClass, 18322, "m_pTarget", "Detected target"},
        {aRows[1].pClass, 18321, "m_oExtent", "Extent"},
    };
    for (Member const& m : aMembers)
    {
        qIMetaMember const* const p = static_cast<qCMetaClass const*>(m.pClass)->FindMember(m.uId, false);
        ASSERT_NE(p, nullptr) << m.szName;
        EXPECT_STREQ(p->GetName().m_sz, m.szName);
        if (m.szLabel)
        {
            EXPECT_STREQ(p->m_sLabel.m_sz, m.szLabel);
        }
    }
}

TEST(GoCptRegistration, FollowPathPropertiesReachTheAccessors)
{
    qCMetaClass const& roClass = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCGoCptFollowPath>::ms_pMetaClass);
    qIMetaField const* const pSpeed = roClass.FindField(20174461, false);
    ASSERT_NE(pSpeed, nullptr);
    EXPECT_EQ(pSpeed->m_oUnit.m_pCompute, &qCUnit::M_S);
    qCGoCptFollowPath o;
    struct Case
    {
        // Two values lie outside the range and three within it, bounds included: -1 is stored as 0
        // and 250 as 100, while 3.5, 100 and 0 pass unchanged. Zero has to stay last, because the
        // read after the loop expects it.
        float fEdited, fStored;
    } const aCases[] = {{3.5f, 3.5f}, {-1.0f, 0.0f}, {250.0f, 100.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}};
    for (Case const& c : aCases)
    {
        float f = c.fEdited;
        qCVariant oValue;
        oValue.Construct(&f, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(pSpeed->SetValue(&o, oValue, 0xFFFFFFFF, 0)) << c.fEdited;
        EXPECT_EQ(o.GetSpeed(), c.fStored) << c.fEdited;
    }
    qCVariant oRead;
    pSpeed->_GetValue(&o, oRead, 0xFFFFFFFF, 0);
    EXPECT_EQ(oRead.GetValue<float>(), 0.0f);
    // Both flags take the same variant route as the speed, here with false, which the two getters
    // must then return.
    for (unsigned int uId : {20174466u, 20174468u})
    {
        qIMetaField const* const pFlag = roClass.FindField(uId, false);
        ASSERT_NE(pFlag, nullptr);
        bool b = false;
        qCVariant oValue;
        oValue.Construct(&b, *qTGetNativeMetaClass<bool>(), false);
        EXPECT_TRUE(pFlag->SetValue(&o, oValue, 0xFFFFFFFF, 0));
    }
    EXPECT_FALSE(o.GetLoop());
    EXPECT_FALSE(o.GetPingPong());
}
