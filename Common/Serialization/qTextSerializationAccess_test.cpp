// Reflected fields and variants through the text serialization accesses, in
// both file kinds: which fields are written, stored fields the class no longer
// has, surplus indexed values, unknown stored types, variants.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"
#include "Common/Serialization/qSerialization_testutil.h"

namespace
{
// An owned variant value, allocated through its meta-type as variants free it.
template <class T>
void Hold(qCVariant& a_ro, qIMetaType const& a_roType, T const& a_rt)
{
    T* const p = static_cast<T*>(a_roType.CreateObject());
    *p = a_rt;
    a_ro.Construct(p, a_roType, true);
}

} // namespace

TEST(qReflectionSerialization, OnlySerializedFieldsAreWritten)
{
    qCSerTestFieldsHolder o;
    o.m_oA.m_iA = -9;
    o.m_oA.m_uB = 5;
    o.m_oA.m_fC = 1.5f;
    bool bOk = false;
    std::string const s = qTestSaveText(o, &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_NE(s.find("u|Fields count=1\nu|Field id=501\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("Field id=503"), std::string::npos);
    qCSerTestFieldsHolder oText;
    ASSERT_TRUE(qTestLoadText(s, oText));
    EXPECT_EQ(oText.m_oA.m_iA, -9);
    EXPECT_EQ(oText.m_oA.m_uB, 0u);
    std::vector<unsigned char> const v = qTestSaveBinary(o, &bOk);
    ASSERT_TRUE(bOk);
    qCSerTestFieldsHolder oBinary;
    ASSERT_TRUE(qTestLoadBinary(v, oBinary));
    EXPECT_EQ(oBinary.m_oA.m_iA, -9);
}

TEST(qReflectionSerialization, RemovedFieldsAndSurplusValuesAreReadAndDropped)
{
    qCSerTestFieldsHolder oOld;
    oOld.m_iWhich = 1;
    oOld.m_oB.m_iA = 42;
    oOld.m_oB.m_uGone = 7;
    for (int i = 0; i < 4; ++i)
        oOld.m_oB.m_afList[i] = 0.5f + static_cast<float>(i);
    oOld.m_oB.m_oColor = qCColor(0.1f, 0.2f, 0.3f, 0.4f);
    Hold(oOld.m_oVariant, *qTGetNativeMetaClass<float>(), 2.5f);
    bool bOk = false;
    std::string const sText = qTestSaveText(oOld, &bOk);
    ASSERT_TRUE(bOk);
    // Super class first, then registration order; the colour by its four components.
    size_t const uA = sText.find("Field id=501"), uGone = sText.find("Field id=506"), uList = sText.find("Field id=502");
    EXPECT_LT(uA, uGone);
    EXPECT_LT(uGone, uList);
    EXPECT_NE(sText.find("u|Field index max=4\n"), std::string::npos);
    for (char const* sz : {"u|Field id=17842\n", "u|Field id=17843\n", "u|Field id=17844\n", "u|Field id=17845\n"})
        EXPECT_NE(sText.find(sz), std::string::npos) << sz;
    std::vector<unsigned char> const vBytes = qTestSaveBinary(oOld, &bOk);
    ASSERT_TRUE(bOk);

    for (int iKind = 0; iKind < 2; ++iKind)
    {
        qCSerTestFieldsHolder oNew;
        oNew.m_iWhich = 2;
        ASSERT_TRUE(iKind == 0 ? qTestLoadText(sText, oNew) : qTestLoadBinary(vBytes, oNew)) << iKind;
        EXPECT_EQ(oNew.m_oC.m_iA, 42);
        EXPECT_EQ(oNew.m_oC.m_afList[0], 0.5f);
        EXPECT_EQ(oNew.m_oC.m_afList[1], 1.5f);
        EXPECT_EQ(oNew.m_oC.m_oColor.m_fB, 0.3f);
        ASSERT_FALSE(oNew.m_oVariant.IsEmpty());
        EXPECT_EQ(oNew.m_oVariant.GetType(), qTGetNativeMetaClass<float>());
        EXPECT_EQ(oNew.m_oVariant.GetValue<float>(), 2.5f);
        EXPECT_TRUE(oNew.m_oVariant.IsOwned());
    }
    // A stored type no one knows fails the load.
    std::string const sUnknown = qTestReplace(sText, "u|Field id=506\nu|Count=1\nu|Item=" + std::to_string(qTGetNativeMetaClass<unsigned int>()->GetId()),
                                         "u|Field id=506\nu|Count=1\nu|Item=99999");
    qCSerTestFieldsHolder oNew;
    oNew.m_iWhich = 2;
    EXPECT_FALSE(qTestLoadText(sUnknown, oNew));
}

TEST(qReflectionSerialization, VariantsWithAndWithoutValue)
{
    qCSerTestFieldsHolder oEmpty;
    bool bOk = false;
    std::string const s = qTestSaveText(oEmpty, &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_NE(s.find("u|Version=0\nb|HasValue=0\n}"), std::string::npos) << s;
    // Read with the flag false, a variant keeps what it held.
    qCSerTestFieldsHolder oHeld;
    Hold(oHeld.m_oVariant, *qTGetNativeMetaClass<int>(), 3);
    ASSERT_TRUE(qTestLoadText(s, oHeld));
    ASSERT_FALSE(oHeld.m_oVariant.IsEmpty());
    EXPECT_EQ(oHeld.m_oVariant.GetValue<int>(), 3);

    // A colour variant round-trips through the colour's fields.
    qCSerTestFieldsHolder oColor;
    Hold(oColor.m_oVariant, *qCTRegisterClass<qCColor>::ms_pMetaClass, qCColor(1.0f, 0.5f, 0.25f, 0.0f));
    std::vector<unsigned char> const v = qTestSaveBinary(oColor, &bOk);
    ASSERT_TRUE(bOk);
    qCSerTestFieldsHolder oLoaded;
    ASSERT_TRUE(qTestLoadBinary(v, oLoaded));
    ASSERT_EQ(oLoaded.m_oVariant.GetType(), qCTRegisterClass<qCColor>::ms_pMetaClass);
    EXPECT_EQ(oLoaded.m_oVariant.GetValue<qCColor>().m_fB, 0.25f);

    // A value of a type without an access cannot be saved.
    qCSerTestFieldsHolder oNoAccess;
    Hold(oNoAccess.m_oVariant, *qCTRegisterClass<qCSerTestRecordA>::ms_pMetaClass, qCSerTestRecordA());
    qTestSaveText(oNoAccess, &bOk);
    EXPECT_FALSE(bOk);
    qTestSaveBinary(oNoAccess, &bOk);
    EXPECT_FALSE(bOk);
}
