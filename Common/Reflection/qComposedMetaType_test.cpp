/*
 * Checks pointer, reference and plain meta-types over small test classes, then native classes,
 * enumeration classes and the typed pointer. Most composed types are built directly on the stack,
 * which keeps each case apart from the shared objects that qCTRegisterType makes on first use. The
 * test classes and enumerations are reached through their registered meta-classes, so registration
 * has to be complete before a test body runs. Expected ids and texts are written out as literals,
 * and a change to the id layout or the naming shows up here.
 */
#include "Common/Reflection/qComposedMetaType.h"

#include <cmath>

#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qTypedPtr.h"

TEST(qCPointerMetaType, KindOfFollowsThePointees)
{
    qCPointerMetaType const oToRoot(qTTestMetaClass<qCTestRoot>(), false);
    qCPointerMetaType const oToLeaf(qTTestMetaClass<qCTestLeaf>(), false);
    qCPointerMetaType const oToOther(qTTestMetaClass<qCTestOther>(), false);
    // This one comes from the registry, because its pointee must be the very object that IsKindOf
    // compares by address.
    qCPointerMetaType const& roToVoid = qCTRegisterType<void*>::MetaType();
    EXPECT_EQ(&roToVoid.GetPointee(), qTGetNativeMetaClass<void>());
    EXPECT_TRUE(oToLeaf.IsKindOf(oToRoot));
    EXPECT_FALSE(oToRoot.IsKindOf(oToLeaf));
    EXPECT_FALSE(oToLeaf.IsKindOf(oToOther));
    for (qCPointerMetaType const* p : {&oToRoot, &oToLeaf, &oToOther})
    {
        EXPECT_TRUE(p->IsKindOf(*qTGetNativeMetaClass<void*>())) << "every pointer is a qPtr";
        EXPECT_TRUE(p->IsKindOf(roToVoid)) << "and a pointer to void";
        EXPECT_FALSE(p->IsKindOf(qTTestMetaClass<qCTestRoot>())) << "a class is not a pointer";
    }
    // The temporaries are different objects over the same class, so equality must come from
    // pointee and constness, not from identity.
    EXPECT_TRUE(oToRoot.Equals(qCPointerMetaType(qTTestMetaClass<qCTestRoot>(), false)));
    EXPECT_FALSE(oToRoot.Equals(qCPointerMetaType(qTTestMetaClass<qCTestRoot>(), true)));
    EXPECT_EQ(&qCTRegisterType<qCTestRoot*>::MetaType(), &qCTRegisterType<qCTestRoot*>::MetaType()) << "made once";
}

TEST(qCPointerMetaType, FinalNameIsBuiltOnlyFromThePlaceholder)
{
    qCPointerMetaType oConst(qTTestMetaClass<qCTestRoot>(), true);
    EXPECT_TRUE(oConst.GetName().Equals("qCPointerMetaType"));
    EXPECT_TRUE(oConst.GetLabel().Equals("Pointer meta type"));
    oConst.BuildFinalName();
    EXPECT_TRUE(oConst.GetName().Equals("qCTestRoot const*")) << oConst.GetName().m_sz;
    EXPECT_TRUE(oConst.GetLabel().Equals("Pointer to constant Test root")) << oConst.GetLabel().m_sz;
    // Once the name differs from the placeholder, a further BuildFinalName must not overwrite it.
    oConst.SetName("Renamed"_qs);
    oConst.BuildFinalName();
    EXPECT_TRUE(oConst.GetName().Equals("Renamed"));

    qCPointerMetaType oPlain(qTTestMetaClass<qCTestLeaf>(), false);
    oPlain.BuildFinalName();
    EXPECT_TRUE(oPlain.GetName().Equals("qCTestLeaf*"));
    EXPECT_TRUE(oPlain.GetLabel().Equals("Pointer to qCTestLeaf"));
    qCTString<char> sName;
    // The const belongs to the outer pointer's pointee, hence its place between the two stars.
    qCPointerMetaType(oPlain, true).AppendName(sName);
    EXPECT_STREQ(sName.m_sz, "qCTestLeaf* const*");
}

TEST(qCPointerMetaType, FullIdsOfComposedTypes)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCPointerMetaType const oPtr(roRoot, false), oConstPtr(roRoot, true);
    qCReferenceMetaType const oRef(roRoot);
    qCPlainMetaType const oPlain(roRoot, false), oConstPlain(roRoot, true);
    // Only the outermost id is flagged in these cases, so the expected flags are 0 or 1. Where a
    // type yields one id, the second slot must read 0.
    struct Case
    {
        qIMetaType const* m_pType;
        unsigned int m_uCount;
        unsigned int m_auIds[2];
        unsigned int m_uFlags;
    } const aCases[] = {
        {&oPtr, 2, {13, 900001}, 0x0},  {&oConstPtr, 2, {13, 900001}, 0x1}, {&oRef, 2, {20, 900001}, 0x1},
        {&oPlain, 1, {900001, 0}, 0x0}, {&oConstPlain, 1, {900001, 0}, 0x1}, {&roRoot, 1, {900001, 0}, 0x0},
    };
    for (Case const& c : aCases)
    {
        qCMetaTypeFullId const oId = c.m_pType->ComputeFullId();
        EXPECT_EQ(oId.GetCount(), c.m_uCount);
        EXPECT_EQ(oId.GetId(0), c.m_auIds[0]);
        EXPECT_EQ(oId.GetId(1), c.m_auIds[1]);
        EXPECT_EQ(oId.m_u16Flags, c.m_uFlags);
    }
    EXPECT_NE(oPtr.ComputeFullId(), oConstPtr.ComputeFullId());
    // A non-const plain type writes just the class id without a flag, so the lookup returns the
    // class itself.
    EXPECT_EQ(qCMetaClassLister::GrabInstance().FindMetaClassByFullId(oPlain.ComputeFullId()), &roRoot);
}

TEST(qCPlainMetaType, NamesKindsAndForwarding)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCPlainMetaType const oConstRoot(roRoot, true);
    qCPlainMetaType const oLeaf(qTTestMetaClass<qCTestLeaf>(), false);
    qCTString<char> sName, sLabel;
    oConstRoot.AppendName(sName);
    oConstRoot.AppendLabel(sLabel);
    EXPECT_STREQ(sName.m_sz, "qCTestRoot const");
    EXPECT_STREQ(sLabel.m_sz, "Test root const");
    // The target is const and the source is not, which shows that only the classes decide.
    EXPECT_TRUE(oLeaf.IsKindOf(oConstRoot));
    EXPECT_FALSE(oConstRoot.IsKindOf(oLeaf));
    EXPECT_TRUE(oConstRoot.Equals(qCPlainMetaType(roRoot, false))) << "const is not compared";
    EXPECT_EQ(oConstRoot.GetDefaultAspect(), roRoot.GetDefaultAspect());
    EXPECT_EQ(oConstRoot.GetSerializationVersion(), roRoot.GetVersion());
    void* const pObject = oLeaf.CreateObject();
    // The plain type forwards the question, so the result is the class and not the plain type that
    // made the object.
    EXPECT_EQ(oLeaf.GetObjectBestMetaType(pObject), &qTTestMetaClass<qCTestLeaf>());
    oLeaf.DestroyObject(pObject);

    qCReferenceMetaType const oRef(roRoot);
    // AppendName adds to the text already there, so the string is emptied before reuse.
    sName.Clear();
    oRef.AppendName(sName);
    EXPECT_STREQ(sName.m_sz, "qCTestRoot&");
    EXPECT_TRUE(qCReferenceMetaType(qTTestMetaClass<qCTestLeaf>()).IsKindOf(oRef));
    EXPECT_FALSE(oRef.IsKindOf(qCPointerMetaType(roRoot, false)));
}

TEST(qCTNativeMetaClass, ConstructionAndEquality)
{
    qIMetaClass const& roSz = *qTGetNativeMetaClass<char const*>();
    // Two separate arrays guarantee two addresses for the same text; two equal literals could
    // share one.
    char const aszA[] = "same", aszB[] = "same";
    char const* pszA = aszA;
    char const* pszB = aszB;
    // The objects compared are the char pointers themselves, so their addresses are passed, not
    // the texts.
    EXPECT_FALSE(roSz.TestObjectsEquality(&pszA, &pszB)) << "texts compare by address";
    EXPECT_TRUE(roSz.TestObjectsEquality(&pszA, &pszA));
    float const fNaN = std::nanf("");
    // NaN differs from itself, so even one object compared with itself is unequal: floats are
    // compared by value and not byte by byte.
    EXPECT_FALSE(qTGetNativeMetaClass<float>()->TestObjectsEquality(&fNaN, &fNaN));
    int iValue = 5, iCopy = 0;
    qTGetNativeMetaClass<int>()->CopyConstructObject(&iCopy, &iValue);
    EXPECT_EQ(iCopy, 5);
    // iCopy holds 5 from the copy above, so reading 0 afterwards proves that default construction
    // writes a zero.
    qTGetNativeMetaClass<int>()->DefaultConstructObject(&iCopy);
    EXPECT_EQ(iCopy, 0);
    qCNullClass oA, oB;
    EXPECT_TRUE(qTGetNativeMetaClass<qCNullClass>()->TestObjectsEquality(&oA, &oB));
    EXPECT_NE(qTGetNativeMetaClass<float>()->GetDefaultAspect(), nullptr) << "natives are roots with their own";
}

TEST(qCEnumMetaClass, ValuesAndWidths)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    // A failed lookup must end the test here, as the lines after the assertion dereference the
    // pointer.
    qCEnumMetaClass* const pColour = static_cast<qCEnumMetaClass*>(roLister.TryFindMetaClass(c_uTestColourId));
    ASSERT_NE(pColour, nullptr);
    EXPECT_TRUE(pColour->GetLabel().Equals("Test colour"));
    // The count is asserted rather than expected because indices 1 and 2 are read next.
    ASSERT_EQ(pColour->GetEnumValuesCount(), 3u);
    EXPECT_TRUE(pColour->GetEnumValue(1).GetLabel().Equals("Green colour"));
    EXPECT_TRUE(pColour->GetEnumValue(2).GetLabel().Equals("Blue"));
    // The search goes by enumeration value, not by index or id: value 7 leads to the entry whose
    // id is 903.
    EXPECT_EQ(pColour->FindEnumValue(7)->GetId(), 903u);
    EXPECT_EQ(pColour->FindEnumValue(3), nullptr);
    EXPECT_EQ(pColour->GetSuperClass(), roLister.TryFindMetaClass(1754));
    EXPECT_EQ(pColour->GetDefaultAspect(), roLister.TryFindMetaClass(1754)->GetDefaultAspect());
    EXPECT_TRUE(pColour->IsKindOf(*pColour));
    // The enumeration takes its default aspect from its superclass, yet it is not a kind of that
    // superclass.
    EXPECT_FALSE(pColour->IsKindOf(*roLister.TryFindMetaClass(1754)));

    // Each row gives an object size, the raw bytes and the signed value expected from them. With
    // size 2, bytes FE FF are read low byte first as 0xFFFE, which is -2. Size 3 has no integer of
    // its own and is treated as one byte: 0x80 gives -128 and the 0x7F after it is ignored.
    struct Case
    {
        unsigned long m_uSize;
        unsigned char m_aBytes[4];
        int m_iValue;
    } const aCases[] = {
        {1, {0xFF, 0, 0, 0}, -1}, {2, {0xFE, 0xFF, 0, 0}, -2}, {4, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {3, {0x80, 0x7F, 0, 0}, -128}, {4, {7, 0, 0, 0}, 7},
    };
    qCEnumMetaClass oEnum(910100);
    for (Case const& c : aCases)
    {
        // One class object is resized for every row, so each row must set its size before reading
        // or writing.
        oEnum.SetObjectSizeAndAlign(c.m_uSize, c.m_uSize);
        alignas(4) unsigned char aObject[4] = {};
        std::memcpy(aObject, c.m_aBytes, 4);
        EXPECT_EQ(oEnum.GetInt(aObject), c.m_iValue) << c.m_uSize;
        alignas(4) unsigned char aWritten[4] = {};
        oEnum.SetInt(aWritten, c.m_iValue);
        // Mirrors the width rule: 2 and 4 are kept, and other sizes become 1, so size 3 compares a
        // single byte.
        unsigned long const uWidth = c.m_uSize == 2 || c.m_uSize == 4 ? c.m_uSize : 1;
        EXPECT_EQ(std::memcmp(aWritten, aObject, uWidth), 0) << c.m_uSize;
        // Storing -1 with size 1 must leave FF 00 00 00; a wider write would put FF into the
        // neighbouring bytes.
        for (unsigned long u = uWidth; u < 4; ++u)
            EXPECT_EQ(aWritten[u], 0) << "nothing written past the width " << c.m_uSize;
    }
    qCEnumMetaClass* const pSmall = static_cast<qCEnumMetaClass*>(roLister.TryFindMetaClass(c_uTestSmallId));
    ETestSmall eSmall = ETestSmall::One;
    EXPECT_EQ(pSmall->GetObjectSizeAndAlign().m_uSize, 1u) << "read with the enumeration's own width";
    // eSmall occupies a single byte, so a read of four bytes would take in memory beyond it.
    EXPECT_EQ(pSmall->GetInt(&eSmall), 1);
}

TEST(qCTypedPtr, FieldsAndMetaClass)
{
    qCTypedPtr const oNull;
    EXPECT_EQ(oNull.m_pObject, nullptr);
    EXPECT_EQ(oNull.m_pMetaClass, nullptr);
    int i = 0;
    qCTypedPtr const oTyped(&i, qTGetNativeMetaClass<int>());
    qCMetaClass& roClass = qTTestMetaClass<qCTypedPtr>();
    qCTypedPtr* const pCopy = roClass.CreateObjectCopyPtrT(oTyped);
    // The copy holds the address of i itself, not a duplicate of the integer.
    EXPECT_EQ(pCopy->m_pObject, &i);
    // The best type is that of the typed pointer, not the int it refers to.
    EXPECT_EQ(roClass.GetObjectBestMetaType(pCopy), &roClass);
    roClass.DestroyObject(pCopy);
}
