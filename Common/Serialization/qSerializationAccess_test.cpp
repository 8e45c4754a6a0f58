/*
 * Checks the two access interfaces that stand beside the text access, then how the inherited part
 * of a value travels through its parent class's access. The first test looks the interfaces up by
 * id and requires that reflection can neither create nor copy them. For the second, a base class
 * with a field-by-field text access and a derived class without one are wrapped in a carrier,
 * whose Serialize hands the child over to _qInvokeParentSerializationAccess. One carrier is saved
 * to text and another loaded from it, so the base field must arrive and the derived one must not.
 */
#include "Common/Serialization/qSerializationAccess.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerialization_testutil.h"
#include "Common/Serialization/qTextLoader.h"

TEST(qIBinarySerializationAccess, BothFurtherAccessesAreAbstractRootClasses)
{
    struct qSRow
    {
        unsigned int m_uId;
        char const* m_szName;
    } const aRows[] = {{1856088, "qIBinarySerializationAccess"}, {1856089, "qITreeSerializationAccess"}};
    for (qSRow const& r : aRows)
    {
        // Found by id alone, so the lookup works only if the registration of both classes is
        // linked into the program.
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId);
        ASSERT_NE(pClass, nullptr) << r.m_szName;
        EXPECT_TRUE(pClass->GetName().Equals(r.m_szName));
        EXPECT_TRUE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract)) << r.m_szName;
        EXPECT_EQ(pClass->GetSuperClass(), nullptr) << r.m_szName;
        // The construct function pointers are members of qCMetaClass and not reachable through
        // qIMetaClass, hence the cast.
        qCMetaClass const* const pConcrete = dynamic_cast<qCMetaClass const*>(pClass);
        ASSERT_NE(pConcrete, nullptr);
        EXPECT_EQ(pConcrete->m_pfDefaultConstruct, nullptr) << "never created through reflection";
        EXPECT_EQ(pConcrete->m_pfCopyConstruct, nullptr) << "never copied through reflection";
    }
}

// A base written field by field through its own access, and a class derived
// from it that has no access of its own.
class qCSerTestParentBase
{
    qDECLARE_CLASS(qCSerTestParentBase, qCNullClass, 910071)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        // The id 511 is what the test later searches for in the saved text.
        qTRegisterAttribute<int>(a_ro, 511, "m_iBase"_qs, 0);
        a_ro.AddMetaAdapter(*new qCTMetaAdapterImpl<qITextSerializationAccess, qCMetaFieldsTextSerializationAccess>(),
                            nullptr, 0, qCTStr<char>());
    }
    int m_iBase = 0;
};

class qCSerTestParentChild : public qCSerTestParentBase
{
    qDECLARE_CLASS(qCSerTestParentChild, qCSerTestParentBase, 910072)
    static void StaticConstructor(qCMetaClass& a_ro)
    {
        // Registered like the base field, under the id 512, but this class gets no adapter. The
        // test requires that 512 stays out of the text.
        qTRegisterAttribute<int>(a_ro, 512, "m_iChild"_qs, qSerTestOffsetOf(&qCSerTestParentChild::m_iChild));
    }
    int m_iChild = 0;
};

// Hands its member's inherited part to the parent's access.
class qCSerTestParentCarrier : public qISerializable
{
    qDECLARE_CLASS(qCSerTestParentCarrier, qISerializable, 910073)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        qCVariant oChild;
        // The variant names the child's own class, not the base: the parent is worked out from it
        // by the call below.
        oChild.Construct(&m_oChild, *qCTRegisterClass<qCSerTestParentChild>::ms_pMetaClass, false);
        return _qInvokeParentSerializationAccess(s, qCSubject(oChild, nullptr, 0), "Child");
    }
    qCSerTestParentChild m_oChild;
};

qIMPLEMENT_CLASS(qCSerTestParentBase);
qIMPLEMENT_CLASS(qCSerTestParentChild);
qIMPLEMENT_CLASS(qCSerTestParentCarrier);

TEST(qITextSerializationAccess, TheParentsAccessHandlesTheInheritedPart)
{
    qCSerTestParentCarrier oSaved;
    oSaved.m_oChild.m_iBase = 41;
    oSaved.m_oChild.m_iChild = 42;
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
    std::string const sText = oStream.m_sContent.m_sz;
    // One field is counted although the child object has two, since only the base's fields are
    // written.
    EXPECT_NE(sText.find("u|Fields count=1\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("=511\n"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("=512\n"), std::string::npos) << "the derived field is not the parent's";

    qCMemoryTextStream oInput;
    oInput.m_sContent = sText.c_str();
    qCTextLoader oLoader;
    qCSerTestParentCarrier oLoaded;
    ASSERT_TRUE(oLoader.Open(oInput) && oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
    EXPECT_EQ(oLoaded.m_oChild.m_iBase, 41);
    // 42 was not in the text, so the new object keeps its default of 0.
    EXPECT_EQ(oLoaded.m_oChild.m_iChild, 0);

    // A class without a super class, and a value that is not an object of a class.
    qCSerTestParentBase oBase;
    qCVariant oRoot;
    oRoot.Construct(&oBase, *qCTRegisterClass<qCSerTestParentBase>::ms_pMetaClass, false);
    // Each of these three has no parent class to turn to: a root class, a float and an empty
    // variant. The call must answer false.
    EXPECT_FALSE(_qInvokeParentSerializationAccess(oSaver, qCSubject(oRoot, nullptr, 0), "Root"));
    float fValue = 0.0f;
    qCVariant oFloat;
    oFloat.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
    EXPECT_FALSE(_qInvokeParentSerializationAccess(oSaver, qCSubject(oFloat, nullptr, 0), "Float"));
    EXPECT_FALSE(_qInvokeParentSerializationAccess(oSaver, qCSubject(qCVariant(), nullptr, 0), "Empty"));
}
