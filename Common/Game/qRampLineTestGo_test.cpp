// The line and ramp test objects: their defaults, the ramp seen alike through
// the attribute and the property, and their stored forms.
#include "Common/Game/qRampLineTestGo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_testutil.h"

TEST(qCLine3dTestGo, HoldsAnOpenUnitCircleOfTenPointsAndStoresIt)
{
    qCLine3dTestGo oTest;
    ASSERT_EQ(oTest.m_oWorldLine.m_vPoints.GetLength(), 10u);
    for (unsigned int u = 0; u < 10; ++u)
    {
        qCVec3 const& v = oTest.m_oWorldLine.m_vPoints[u];
        EXPECT_NEAR(std::sqrt(v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ), 1.0f, 1e-5f) << u;
    }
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
    oRamp.SetOrInsertAt(0.5f, a_tNew);
    qCVariant oValue;
    oValue.Construct(&oRamp, *pProperty->GetType(), false);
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
    C oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    EXPECT_EQ(oLoaded.m_oRamp.GetKeysCount(), 3u);
}
} // namespace

TEST(qCFloatRampTestGo, KeysThroughAttributeAndPropertyAlike)
{
    RampTestThroughBothMembers<qCFloatRampTestGo, float>(958, 959, 0.2f, 0.9f, 0.4f);
}

TEST(qCColorRampTestGo, KeysThroughAttributeAndPropertyAlike)
{
    RampTestThroughBothMembers<qCColorRampTestGo, qCColor>(955, 956, qCColor(0.0f, 0.0f, 0.5f, 1.0f),
                                                          qCColor(1.0f, 0.6f, 0.0f, 1.0f), qCColor(0.1f, 0.2f, 0.3f, 0.4f));
}
