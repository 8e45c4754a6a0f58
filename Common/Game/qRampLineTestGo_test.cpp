// The line and ramp test objects: their defaults, the ramp seen alike through
// the attribute and the property, and their stored forms.
#include "Common/Game/qRampLineTestGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Checks the line and ramp objects from their constructors through reflection to storage. The line
// object is changed and sent through the binary form; the ramp objects share one template that
// writes by property, reads by attribute and then goes through the text form. The last test
// compares the registered metaclasses with a table, so an id changed in a StaticConstructor has to
// be changed here too.
TEST(qCLine3dTestGo, HoldsAnOpenUnitCircleOfTenPointsAndStoresIt)
{
    qCLine3dTestGo oTest;
    ASSERT_EQ(oTest.m_oWorldLine.m_vPoints.GetLength(), 10u);
    for (unsigned int u = 0; u < 10; ++u)
    {
        qCVec3 const& v = oTest.m_oWorldLine.m_vPoints[u];
        EXPECT_NEAR(std::sqrt(v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ), 1.0f, 1e-5f) << u;
    }
    // Open: the last point does not come back to the first.
    qCVec3 const vGap = oTest.m_oWorldLine.m_vPoints[9] - oTest.m_oWorldLine.m_vPoints[0];
    // Ten points spread evenly over a unit circle lie 36 degrees apart, a chord of about 0.62,
    // well above the limit; a repeated first point would give about 0.
    EXPECT_GT(vGap.GetNorm(), 0.1f);
    // The eleventh point and the position differ from a new object's state, so the checks after
    // loading cannot pass on defaults. The position belongs to the base part and the point to the
    // line, which covers both halves of Serialize.
    oTest.m_oWorldLine.AddPoint(qCVec3(5.0f, 0.0f, 0.0f));
    oTest.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oTest);
    qCLine3dTestGo oLoaded;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oLoaded));
    EXPECT_EQ(oLoaded.m_oWorldLine.m_vPoints.GetLength(), 11u);
    EXPECT_EQ(oLoaded.m_oWorldLine.m_vPoints[10].m_fX, 5.0f);
    EXPECT_EQ(oLoaded.GetInitialPos().m_fZ, 3.0f);
}

namespace
{
// C is the object class and T the value type of its ramp. The ids must be those C registers, and
// a_tNew should differ from both end values.
template <class C, class T>
void RampTestThroughBothMembers(unsigned int a_uAttribute, unsigned int a_uProperty, T const& a_tAt0, T const& a_tAt1,
                                T const& a_tNew)
{
    C oTest;
    ASSERT_EQ(oTest.m_oRamp.GetKeysCount(), 2u);
    EXPECT_TRUE(oTest.m_oRamp.GetValueAtKey(0.0f) == a_tAt0);
    EXPECT_TRUE(oTest.m_oRamp.GetValueAtKey(1.0f) == a_tAt1);
    qIMetaClass const* const pClass = oTest.GetMetaClass();
    qIMetaField const* const pAttribute = pClass->FindField(a_uAttribute, false);
    qIMetaField const* const pProperty = pClass->FindField(a_uProperty, false);
    ASSERT_NE(pAttribute, nullptr);
    ASSERT_NE(pProperty, nullptr);
    EXPECT_STREQ(pAttribute->GetLabel().m_sz, "Attribute");
    EXPECT_STREQ(pProperty->GetLabel().m_sz, "Property");
    // Written through the property, read through the attribute.
    auto oRamp = oTest.m_oRamp;
    // There is no key at 0.5 yet, so this inserts one and the count goes from 2 to 3.
    oRamp.SetOrInsertAt(0.5f, a_tNew);
    qCVariant oValue;
    oValue.Construct(&oRamp, *pProperty->GetType(), false);
    // A dynamic_cast to void* gives the address of the most derived object, the untyped start that
    // the field calls take.
    void* const pObject = dynamic_cast<void*>(&oTest);
    ASSERT_TRUE(pProperty->SetValue(pObject, oValue, 0xFFFFFFFFu, 0));
    qCVariant oRead;
    pAttribute->_GetValue(pObject, oRead, 0xFFFFFFFFu, 0);
    ASSERT_FALSE(oRead.IsEmpty());
    auto const& roRead = oRead.template GetValue<decltype(oRamp)>();
    EXPECT_EQ(roRead.GetKeysCount(), 3u);
    EXPECT_TRUE(roRead.GetValueAtKey(0.5f) == a_tNew);
    // And stored.
    std::string const sText = qTestSaveText(oTest);
    // A new object has two keys, so the count of three below must come from the stored text.
    C oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    EXPECT_EQ(oLoaded.m_oRamp.GetKeysCount(), 3u);
}
} // namespace

TEST(qCFloatRampTestGo, KeysThroughAttributeAndPropertyAlike)
{
    // Halfway between 0.2 and 0.9 is 0.55, so 0.4 at the middle cannot be mistaken for a blend of
    // the end keys.
    RampTestThroughBothMembers<qCFloatRampTestGo, float>(958, 959, 0.2f, 0.9f, 0.4f);
}

TEST(qCColorRampTestGo, KeysThroughAttributeAndPropertyAlike)
{
    RampTestThroughBothMembers<qCColorRampTestGo, qCColor>(955, 956, qCColor(0.0f, 0.0f, 0.5f, 1.0f),
                                                          qCColor(1.0f, 0.6f, 0.0f, 1.0f), qCColor(0.1f, 0.2f, 0.3f, 0.4f));
}

// The three classes as level files know them: ids, super classes, labels,
// versions and their members' ids.
TEST(qRampLineTestGo, RegistrationTable)
{
    struct Case
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        qIMetaClass const* m_pSuper;
        char const* m_szLabel;
        std::vector<unsigned int> m_vMembers;       // in registration order
    } const aCases[] = {
        {qCTRegisterClass<qCLine3dTestGo>::ms_pMetaClass, 952, qCTRegisterClass<qCPosRotGo>::ms_pMetaClass,
         "3D line test", {239196723}},
        {qCTRegisterClass<qCColorRampTestGo>::ms_pMetaClass, 954, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass,
         "Color ramp test", {955, 956}},
        {qCTRegisterClass<qCFloatRampTestGo>::ms_pMetaClass, 957, qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass,
         "Float ramp test", {958, 959}},
    };
    for (Case const& c : aCases)
    {
        ASSERT_NE(c.m_pClass, nullptr);
        SCOPED_TRACE(c.m_szLabel);
        EXPECT_EQ(c.m_pClass->GetId(), c.m_uId);
        // For the ramp classes this is qIImmaterialGo, as named in qDECLARE_CLASS, and not the C++
        // template base that lies between.
        EXPECT_EQ(c.m_pClass->GetSuperClass(), c.m_pSuper);
        EXPECT_STREQ(c.m_pClass->GetLabel().m_sz, c.m_szLabel);
        EXPECT_EQ(qGetClassInfo(*c.m_pClass), qSClassInfo(1, 0));
        qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
        c.m_pClass->GetFields(vpFields, false);
        // The lengths must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(vpFields.GetLength(), c.m_vMembers.size());
        for (unsigned int u = 0; u < vpFields.GetLength(); ++u)
            EXPECT_EQ(vpFields[u]->GetId(), c.m_vMembers[u]) << u;
    }
}
