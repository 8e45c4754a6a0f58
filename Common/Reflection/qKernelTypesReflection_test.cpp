/*
 * Checks that the kernel's value types and both string types are registered under their fixed ids,
 * and that their members resolve to the right bytes. One table compares each meta-class with the
 * lister's answer, a second finds members by id and reads them from live objects. The class
 * pointers come straight from the registration templates, so registration must be finished before
 * the test body runs.
 */
#include "Common/Reflection/qKernelTypesReflection.h"

#include "Common/Reflection/qReflection_testutil.h"

TEST(qKernelTypesReflection, ClassesAndMembers)
{
    // Ids are written as numbers rather than taken from qTClassId, so an accidental change of an
    // id in the header fails here.
    struct Case
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
        unsigned long m_uSize;
    } const aCases[] = {
        {qCTRegisterClass<qCHashId>::ms_pMetaClass, 272726144, "qCHashId", "HashId", sizeof(qCHashId)},
        {qCTRegisterClass<qCColor>::ms_pMetaClass, 17615398, "qCColor", "Color", sizeof(qCColor)},
        {qCTRegisterClass<qCUniqueId>::ms_pMetaClass, 17615402, "qCUniqueId", "Unique identifier", sizeof(qCUniqueId)},
        {qCTRegisterClass<qCTString<char>>::ms_pMetaClass, 17615498, "qCTString<qCharA>", "ASCII string",
         sizeof(qCTString<char>)},
        {qCTRegisterClass<qCTString<wchar_t>>::ms_pMetaClass, 17615499, "qCTString<qCharW>", "Wide string",
         sizeof(qCTString<wchar_t>)},
    };
    for (Case const& c : aCases)
    {
        // An assertion, because the following lines dereference the pointer.
        ASSERT_NE(c.m_pClass, nullptr) << c.m_szName;
        // Compares addresses: lister and registration must hold the very same object, not two
        // alike.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(c.m_uId), c.m_pClass) << c.m_szName;
        EXPECT_TRUE(c.m_pClass->GetName().Equals(c.m_szName)) << c.m_szName;
        EXPECT_TRUE(c.m_pClass->GetLabel().Equals(c.m_szLabel)) << c.m_szName;
        EXPECT_EQ(c.m_pClass->GetObjectSizeAndAlign().m_uSize, c.m_uSize) << c.m_szName;
    }
    // Colours are created opaque white through their meta-class.
    qCColor* const pColor = static_cast<qCColor*>(qCTRegisterClass<qCColor>::ms_pMetaClass->CreateObject());
    // The value comes from the default construction function stored in the meta-class. An object
    // from CreateObject goes back through DestroyObject.
    EXPECT_EQ(pColor->m_fG, 1.0f);
    qCTRegisterClass<qCColor>::ms_pMetaClass->DestroyObject(pColor);

    // Colour components and unique-id words by member id and offset.
    qCColor oColor(0.1f, 0.2f, 0.3f, 0.4f);
    qCUniqueId oId;
    oId.m_u32Val3 = 33;
    struct Member
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uMemberId;
        char const* m_szName;
        void* m_pObject;
        void const* m_pValue;
        bool m_bReadOnly;
    } const aMembers[] = {
        {qCTRegisterClass<qCColor>::ms_pMetaClass, 17842, "m_fR", &oColor, &oColor.m_fR, false},
        {qCTRegisterClass<qCColor>::ms_pMetaClass, 17845, "m_fA", &oColor, &oColor.m_fA, false},
        {qCTRegisterClass<qCUniqueId>::ms_pMetaClass, 17852, "m_u32Val1", &oId, &oId.m_u32Val1, true},
        {qCTRegisterClass<qCUniqueId>::ms_pMetaClass, 17854, "m_u32Val3", &oId, &oId.m_u32Val3, true},
    };
    for (Member const& m : aMembers)
    {
        qIMetaAttribute const* const pAttribute = m.m_pClass->FindAttribute(m.m_uMemberId, false);
        ASSERT_NE(pAttribute, nullptr) << m.m_szName;
        EXPECT_TRUE(pAttribute->GetName().Equals(m.m_szName));
        EXPECT_EQ(pAttribute->HasFlag(qIMetaField::c_uFlagReadOnly), m.m_bReadOnly) << m.m_szName;
        qCVariant oValue;
        pAttribute->_GetValue(m.m_pObject, oValue, 0xFFFFFFFFu, 0);
        // Equal addresses prove that the read views the member in place; a copy with the same
        // value would fail.
        EXPECT_EQ(oValue.GetValuePtr(), m.m_pValue) << m.m_szName;
    }
    // The global must be the attribute the class itself finds, not a second one for the same word.
    EXPECT_EQ(g_pUniqueIdVal3MetaField, qCTRegisterClass<qCUniqueId>::ms_pMetaClass->FindAttribute(17854, false));
    EXPECT_TRUE(g_pUniqueIdVal3MetaField->GetLabel().Equals(" "));
    // 17843 is m_fG, a component the table above leaves out.
    EXPECT_FALSE(qCTRegisterClass<qCColor>::ms_pMetaClass->FindAttribute(17843, false)->HasFlag(qIMetaItem::c_uFlagOption1));
}
