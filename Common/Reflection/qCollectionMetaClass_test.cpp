/*
 * Checks the collection meta-classes through the global lister: their composed names, full ids and
 * super classes, then reading and writing elements through the "Objects" property, the access
 * adapters and the array attributes. The tests dereference ms_pMetaClass, which Register first
 * sets to an all-ones marker, so the queued initializers and the later naming and "Objects" passes
 * must have run before a test body starts. Most checks work on non-owning variants that view local
 * objects, so those locals have to outlive the variants. The last tests need no registered
 * collection: they call the initializers on local meta-classes and try the binary search and the
 * qsort comparator on plain arrays.
 */
#include "Common/Reflection/qCollectionMetaClass.h"

#include <cstdlib>

#include "Common/Containers/qDichotomicSearch.h"
#include "Common/Reflection/qReflection_testutil.h"

// An element class for fixed arrays.
class qCTestElem
{
    // The id 900120 comes back as the last part of the array's full id, {17615501, 4, 900120}.
    qDECLARE_CLASS(qCTestElem, qCNullClass, 900120)
    int m_i = 0;
};

qIMPLEMENT_CLASS(qCTestElem);
// Register only queues InitializeMetaClass. The array meta-class initialises its element's class
// in its own constructor, so it does not depend on the element having been initialised earlier.
qIMPLEMENT_COLLECTION(qCTArrayBase<qCTestElem, 4>);
// The buffer of the same element needs no line of its own, because the vector meta-class's
// constructor calls InitializeMetaClass for qCTBuffer<qCTestRoot*>.
qIMPLEMENT_COLLECTION(qCTVector<qCTestRoot*, qCBasicAllocator, 0>);

namespace
{
// The typedefs register nothing by themselves; the tests need both types to have a real meta-class
// in ms_pMetaClass.
typedef qCTVector<float, qCBasicAllocator, 0> tFloats;
typedef qCTVector<qCTString<char>, qCBasicAllocator, 0> tStrings;

// Appends the ids in list order with the same second argument as the AppendIdT methods, so the
// result compares equal to what a meta-class writes. For a vector of float that is the kind
// 17615500, the allocator 8456 and the element's native id 15.
qCMetaTypeFullId _qFullId(std::initializer_list<unsigned int> a_uIds)
{
    qCMetaTypeFullId oId;
    for (unsigned int uId : a_uIds)
        oId.Append(uId, false);
    return oId;
}

// The final false makes the variant a view: it does not own a_rtValue, which must stay alive as
// long as the variant is used. T must already have its real meta-class, since the pointer is
// dereferenced here.
template <class T>
qCVariant _qView(T& a_rtValue)
{
    qCVariant oVariant;
    oVariant.Construct(&a_rtValue, *qCTRegisterClass<T>::ms_pMetaClass, false);
    return oVariant;
}

// The static_cast is valid because the lookup asks for the adapter of exactly this interface. The
// result can be null and is tested before use.
qICollectionAccess const* _qAccess(qIMetaClass const& a_roClass)
{
    qIMetaClass const& roApi = *qCTRegisterClass<qICollectionAccess>::ms_pMetaClass;
    return static_cast<qICollectionAccess const*>(
        a_roClass.FindAdaptedApi(roApi, *a_roClass.GetDefaultAspect(), true));
}
} // namespace

TEST(qIVectorMetaClass, NamesIdsAndSuperClasses)
{
    qIMetaClass& roVector = *qCTRegisterClass<tFloats>::ms_pMetaClass;
    qIMetaClass const* const pBuffer = roVector.GetSuperClass();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(pBuffer, qCTRegisterClass<qCTBuffer<float>>::ms_pMetaClass);
    qIMetaClass const* const pBase = pBuffer->GetSuperClass();
    ASSERT_NE(pBase, nullptr);
    EXPECT_EQ(pBase->GetSuperClass(), nullptr);
    // A null label skips the label check. The pointer case shows the two-part element id: the
    // pointer meta-type's 8185867, then the pointed-to class's 900001.
    struct Case
    {
        qIMetaClass const* m_pClass;
        char const* m_szName;
        char const* m_szLabel;
        qCMetaTypeFullId m_oId;
    } const aCases[] = {
        {&roVector, "qCTVector<qFloat>", "Vector of qFloat", _qFullId({17615500, 8456, 15})},
        {pBuffer, "qCTBuffer<qFloat>", "Buffer of qFloat", _qFullId({17615495, 15})},
        {pBase, "qICollectionBase", "Collection", _qFullId({17615494})},
        {qCTRegisterClass<tStrings>::ms_pMetaClass, "qCTVector<qCTString<qCharA>>", "Vector of ASCII string",
         _qFullId({17615500, 8456, 17615498})},
        {qCTRegisterClass<qCTVector<qCTestRoot*, qCBasicAllocator, 0>>::ms_pMetaClass, "qCTVector<qCTestRoot*>", nullptr,
         _qFullId({17615500, 8456, 8185867, 900001})},
    };
    for (Case const& c : aCases)
    {
        EXPECT_TRUE(c.m_pClass->GetName().Equals(c.m_szName)) << c.m_pClass->GetName().m_sz;
        if (c.m_szLabel)
        {
            EXPECT_TRUE(c.m_pClass->GetLabel().Equals(c.m_szLabel)) << c.m_pClass->GetLabel().m_sz;
        }
        EXPECT_TRUE(c.m_pClass->ComputeFullId() == c.m_oId) << c.m_szName;
        // Finding the same instance by full id is what lets several units share one meta-class:
        // _qTInitializeCollectionMetaClass creates a new one only when this lookup fails.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(c.m_oId), c.m_pClass) << c.m_szName;
    }
    // A vector is created and copied through its meta-class; a second registration shares it.
    tFloats vSource;
    vSource.AddParam(1.0f);
    vSource.AddParam(2.0f);
    // The copy belongs to the caller and goes back through DestroyObject of the same meta-class,
    // which knows the destructor set in the vector meta-class's constructor.
    tFloats* const pCopy = static_cast<tFloats*>(roVector.CopyCreateObject(&vSource));
    EXPECT_EQ(pCopy->GetLength(), 2u);
    EXPECT_EQ((*pCopy)[1], 2.0f);
    roVector.DestroyObject(pCopy);
    // Counted before the second InitializeMetaClass, which should find the full id and return
    // before it allocates or registers anything.
    unsigned int const uClasses = qCMetaClassLister::GrabInstance().GetMetaClasses().GetLength();
    qCTRegisterClass<tFloats>::InitializeMetaClass();
    EXPECT_EQ(qCTRegisterClass<tFloats>::ms_pMetaClass, &roVector);
    EXPECT_EQ(qCMetaClassLister::GrabInstance().GetMetaClasses().GetLength(), uClasses);
}

// "Objects" exists on buffer meta-classes only; vectors reach it through their super class.
TEST(qIBufferMetaClass, ObjectsOnBuffersOnly)
{
    for (qIMetaClass const* pClass : qCMetaClassLister::GrabInstance().GetMetaClasses())
    {
        bool const bBuffer = pClass->GetId() == qIBufferMetaClass::c_uClassId;
        // With false the search stays on the class itself, so a vector finds nothing here; with
        // true, as further down, it goes on to the super class and reaches the buffer's property.
        qIMetaProperty const* const pObjects = pClass->FindProperty(qIBufferObjectMetaProperty::c_uMemberId, false);
        EXPECT_EQ(pObjects != nullptr, bBuffer) << pClass->GetName().m_sz;
        if (!bBuffer)
            continue;
        // The kind id checked above is what makes this downcast valid; other meta-classes in the
        // list have other types.
        qIBufferMetaClass const& roBuffer = *static_cast<qIBufferMetaClass const*>(pClass);
        EXPECT_EQ(pObjects, roBuffer.GetObjectField());
        EXPECT_TRUE(pObjects->GetName().Equals("Objects"));
        EXPECT_EQ(pObjects->GetType(), roBuffer.GetObjectType());
    }
    qIVectorMetaClass const& roVector = *static_cast<qIVectorMetaClass const*>(qCTRegisterClass<tFloats>::ms_pMetaClass);
    EXPECT_NE(roVector.GetObjectField(), nullptr);
    EXPECT_EQ(roVector.FindProperty(qIBufferObjectMetaProperty::c_uMemberId, true), roVector.GetObjectField());
    EXPECT_EQ(roVector.GetObjectType(), qTGetNativeMetaClass<float>());
}

TEST(qIBufferObjectMetaProperty, ReadsAndReplacesElementsInPlace)
{
    tFloats vFloats;
    for (float f : {1.0f, 2.0f, 3.0f})
        vFloats.AddParam(f);
    // The property belongs to the buffer meta-class but is given a vector's address below. That
    // works only while a vector begins with the count and data pointer laid out in _qSBufferHead.
    qIMetaProperty const& roObjects = *static_cast<qIVectorMetaClass const*>(qCTRegisterClass<tFloats>::ms_pMetaClass)
                                           ->GetObjectField();
    EXPECT_TRUE(roObjects._IsIndexed());
    EXPECT_EQ(roObjects._GetIndexMax(&vFloats), 3u);
    qCVariant oElement;
    roObjects._GetValue(&vFloats, oElement, 2, 0);
    EXPECT_FALSE(oElement.IsOwned());
    EXPECT_EQ(oElement.GetValuePtr(), vFloats.GetData() + 2);
    vFloats[2] = 7.0f;
    EXPECT_EQ(oElement.GetValue<float>(), 7.0f) << "the view sees the element";
    // Past the count the output is left as it was and writes are refused.
    roObjects._GetValue(&vFloats, oElement, 3, 0);
    // Index 3 equals the count, so it is already out of range, and the variant still points at
    // element 2 from the earlier read.
    EXPECT_EQ(oElement.GetValuePtr(), vFloats.GetData() + 2);
    float fNew = 9.0f;
    qCVariant oNew;
    oNew.Construct(&fNew, *qTGetNativeMetaClass<float>(), false);
    // SetValue reports the refusal, whereas _SetValue returns nothing and just leaves the elements
    // alone.
    EXPECT_FALSE(roObjects.SetValue(&vFloats, oNew, 3, 0));
    EXPECT_TRUE(roObjects.SetValue(&vFloats, oNew, 0, 0));
    EXPECT_EQ(vFloats[0], 9.0f);
    EXPECT_EQ(vFloats[1], 2.0f);
    EXPECT_EQ(vFloats.GetLength(), 3u);
    tFloats vEmpty;
    EXPECT_EQ(roObjects._GetIndexMax(&vEmpty), 0u);
    roObjects._GetValue(&vEmpty, oElement, 0, 0);
    // With a count of 0 even index 0 is past the end, so the variant keeps its pointer into
    // vFloats.
    EXPECT_EQ(oElement.GetValuePtr(), vFloats.GetData() + 2);

    // An element written from a view of itself is copied through a temporary.
    tStrings vTexts;
    vTexts.AddParam("a long text that owns its own block"_qs);
    // The test needs an element whose text lives in a block of its own. Writing destroys the
    // element before copy-constructing it, so without the temporary the source text would be gone
    // before it is copied.
    vTexts[0] = qCTString<char>("a long text that owns its own block");
    qIMetaProperty const& roTextObjects = *static_cast<qIVectorMetaClass const*>(
                                               qCTRegisterClass<tStrings>::ms_pMetaClass)->GetObjectField();
    qCVariant oSelf;
    roTextObjects._GetValue(&vTexts, oSelf, 0, 0);
    EXPECT_TRUE(roTextObjects.SetValue(&vTexts, oSelf, 0, 0));
    EXPECT_TRUE(vTexts[0].Equals("a long text that owns its own block"));
}

TEST(qICollectionAccess, WalkingAVectorWithoutHooks)
{
    qIMetaClass const& roVector = *qCTRegisterClass<tFloats>::ms_pMetaClass;
    qICollectionAccess const* const pAccess = _qAccess(roVector);
    ASSERT_NE(pAccess, nullptr);
    EXPECT_NE(pAccess, _qAccess(*roVector.GetSuperClass())) << "a vector's own adapter comes before its buffer's";
    tFloats vFloats;
    for (float f : {1.0f, 2.0f, 3.0f})
        vFloats.AddParam(f);
    qCVariant const oVector = _qView(vFloats);
    EXPECT_EQ(pAccess->GetLength(oVector), 3u);
    EXPECT_EQ(pAccess->GetObjectType(), qTGetNativeMetaClass<float>());
    EXPECT_EQ(pAccess->GetObjectField(oVector), static_cast<qIVectorMetaClass const&>(roVector).GetObjectField());
    // An owning output is emptied first; the element is a view.
    qCVariant oOut;
    float fOwned = 5.0f;
    // CopyCreateObject returns a new object and true hands it to the variant, so GetObject has to
    // release it before turning the variant into a view.
    oOut.Construct(qTGetNativeMetaClass<float>()->CopyCreateObject(&fOwned), *qTGetNativeMetaClass<float>(), true);
    EXPECT_TRUE(pAccess->GetObject(oVector, 1, oOut));
    EXPECT_FALSE(oOut.IsOwned());
    EXPECT_EQ(oOut.GetValuePtr(), vFloats.GetData() + 1);
    EXPECT_FALSE(pAccess->GetObject(oVector, 3, oOut));
    EXPECT_EQ(oOut.GetValuePtr(), vFloats.GetData() + 1);

    // The answers are joined with "or", so a single true from one of them fails the check.
    EXPECT_FALSE(pAccess->CanSetLength(oVector) || pAccess->CanAddObject(oVector) ||
                 pAccess->CanRemoveIndexedObject(oVector) || pAccess->CanCloneIndexedObject(oVector) ||
                 pAccess->CanCopyIndexedObject(oVector) || pAccess->CanPasteObjectAsNew(oVector) ||
                 pAccess->CanSwapIndexedObjects(oVector));
    qCRecSubject const oSubject(oVector, nullptr, 0, nullptr, 0xFFFFFFFFu);
    qCTString<char> sText;
    pAccess->GetAddObjectLabel(oSubject, sText);
    EXPECT_TRUE(sText.Equals("Add new item to Vector of qFloat")) << sText.m_sz;
    struct Case
    {
        // Labels are not checked against the length: the vector has three elements, yet indices 3
        // and 12 still get one.
        unsigned int m_uIndex;
        char const* m_szLabel;
    } const aCases[] = {{3, "Item  3"}, {12, "Item  12"}, {0, "Item  0"}};
    for (Case const& c : aCases)
    {
        pAccess->GetObjectLabel(oSubject, c.m_uIndex, sText);
        EXPECT_TRUE(sText.Equals(c.m_szLabel)) << sText.m_sz;
    }
    // The text is filled beforehand to show that GetObjectFolder leaves its output untouched.
    sText = "kept"_qs;
    pAccess->GetObjectFolder(oSubject, 0, sText);
    EXPECT_TRUE(sText.Equals("kept"));
}

TEST(qCTArrayMetaClass, FixedArraysAndNativeArrayAttributes)
{
    typedef qCTArrayBase<qCTestElem, 4> tArray;
    qIMetaClass const& roArray = *qCTRegisterClass<tArray>::ms_pMetaClass;
    EXPECT_TRUE(roArray.GetName().Equals("qCTArray<qCTestElem, 4>")) << roArray.GetName().m_sz;
    EXPECT_TRUE(roArray.GetLabel().Equals("Array of 4 qCTestElem")) << roArray.GetLabel().m_sz;
    EXPECT_TRUE(roArray.ComputeFullId() == _qFullId({17615501, 4, 900120}));
    EXPECT_EQ(roArray.GetObjectSizeAndAlign().m_uSize, sizeof(tArray));
    qIMetaAttribute const* const pBlock = roArray.FindAttribute(43521, false);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_TRUE(pBlock->GetName().Equals("m_atBlock"));
    EXPECT_TRUE(pBlock->GetLabel().Equals("Element"));
    EXPECT_TRUE(pBlock->_IsIndexed());
    // A null object is fine here because the count is stored in the attribute, not read from the
    // array.
    EXPECT_EQ(pBlock->_GetIndexMax(nullptr), 4u);
    tArray aElems;
    qCTVector<qCRecSubject, qCBasicAllocator, 0> vChildren;
    // The downcast holds because the array's StaticConstructor registers a
    // qCTNativeArrayMetaAttribute under this member id. The children view aElems in place.
    static_cast<qINativeArrayMetaAttribute const*>(pBlock)->GetChildren(&aElems, vChildren);
    ASSERT_EQ(vChildren.GetLength(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vChildren[i].m_oValue.GetValuePtr(), &aElems.m_at[i]);
        EXPECT_EQ(vChildren[i].m_uElementIndex, i);
        EXPECT_EQ(vChildren[i].m_pField, pBlock);
    }

    // A C array of eight bools: element 2 alone changes; index 8 is refused.
    struct qSFilter
    {
        bool m_abPlatformsFilter[8] = {};
    } oFilter;
    // This attribute is never registered on a class and gets no offset, so the array has to stay
    // the first member of qSFilter.
    qCTNativeArrayMetaAttribute<bool> oAttribute(8);
    oAttribute.SetType(qTGetNativeMetaClass<bool>());
    bool bTrue = true;
    qCVariant oTrue;
    oTrue.Construct(&bTrue, *qTGetNativeMetaClass<bool>(), false);
    EXPECT_EQ(oAttribute._GetIndexMax(&oFilter), 8u);
    EXPECT_TRUE(oAttribute.SetValue(&oFilter, oTrue, 2, 0));
    EXPECT_FALSE(oAttribute.SetValue(&oFilter, oTrue, 8, 0));
    // Calls the inner method directly to exercise its own bounds test; without that test, index 8
    // would write one element past the array.
    oAttribute._SetValue(&oFilter, oTrue, 8, 0);
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(oFilter.m_abPlatformsFilter[i], i == 2) << i;
    qCVariant oRead;
    oAttribute._GetValue(&oFilter, oRead, 9, 0);
    EXPECT_TRUE(oRead.IsEmpty());
}

// No instance of these kinds exists in the program; the initializers are checked on local meta-classes.
TEST(qICollectionMetaClass, InitializersOfTheOtherKinds)
{
    qIMetaType const& roInt = *qTGetNativeMetaClass<int>();
    qIMetaType const& roFloat = *qTGetNativeMetaClass<float>();
    qIMetaClass const* const pBase = qCTRegisterClass<qICollectionBase>::ms_pMetaClass;
    // Must outlive the map meta-class below, which takes its key and value types from it.
    qIPairMetaClass oPair(roInt, roFloat);
    EXPECT_TRUE(oPair.GetName().Equals("qCTPair<qInt, qFloat>")) << oPair.GetName().m_sz;
    EXPECT_TRUE(oPair.GetLabel().Equals("Pair of qInt and qFloat")) << oPair.GetLabel().m_sz;
    EXPECT_TRUE(oPair.ComputeFullId() == _qFullId({17615399, 8, 15}));
    struct Case
    {
        char const* m_szName;
        char const* m_szLabel;
        unsigned int m_uId;
        bool m_bUnderBase;
    } const aCases[] = {
        {"qCTMap<qInt, qFloat>", "Map of qInt to qFloat", 17615400, true},
        {"qCTNodeList<>", "Node list", 17615401, true},
        {"qCTTinyNodeList<qFloat, 3>", "Tiny node list of qFloat", 17615497, false},
    };
    // The index picks the initializer, so the rows of aCases must stay in the order of these
    // branches.
    for (unsigned int i = 0; i < 3; ++i)
    {
        Case const& c = aCases[i];
        // A fresh meta-class for each kind keeps names and super classes from carrying over; it is
        // never registered with the lister.
        qICollectionMetaClass oClass;
        if (i == 0)
            _qInitMapMetaClass(oClass, oPair);
        else if (i == 1)
            _qInitNodeListMetaClass(oClass, roFloat);
        else
            _qInitTinyNodeListMetaClass(oClass, roFloat, 3);
        EXPECT_TRUE(oClass.GetName().Equals(c.m_szName)) << oClass.GetName().m_sz;
        EXPECT_TRUE(oClass.GetLabel().Equals(c.m_szLabel)) << oClass.GetLabel().m_sz;
        EXPECT_EQ(oClass.GetId(), c.m_uId);
        // The tiny node list is expected to have no super class, unlike the map and the node list.
        EXPECT_EQ(oClass.GetSuperClass(), c.m_bUnderBase ? pBase : nullptr) << c.m_szName;
    }
}

namespace
{
struct qSTestPair
{
    unsigned int m_uKey;
    // The comparison must be strict. With "<=", two equal keys would each count as less and
    // Compare would return -1 instead of 0.
    static bool IsLess(qSTestPair const& a_ro1, qSTestPair const& a_ro2) { return a_ro1.m_uKey < a_ro2.m_uKey; }
};
typedef qSTDichotomicSearch<qSTestPair, &qSTestPair::IsLess> tSearch;
} // namespace

TEST(qSTDichotomicSearch, FindEqAndTheSortComparator)
{
    qSTestPair const aPairs[] = {{3}, {5}, {9}};
    struct Case
    {
        unsigned int m_uKey;
        unsigned int m_uFound;
    } const aCases[] = {{5, 1}, {4, 0xFFFFFFFFu}, {10, 0xFFFFFFFFu}, {3, 0}, {9, 2}, {1, 0xFFFFFFFFu}};
    // Both bounds are inclusive, so 0 to 2 covers all three pairs. Key 4 falls between 3 and 5 and
    // gives 0xFFFFFFFF, the same answer as for keys outside the range.
    for (Case const& c : aCases)
        EXPECT_EQ(tSearch::FindEq({c.m_uKey}, aPairs, 0, 2), c.m_uFound) << c.m_uKey;
    qSTestPair const aSame[] = {{5}, {5}, {5}};
    // Among equal keys the middle one is found, so a caller cannot take the result for the first
    // match.
    EXPECT_EQ(tSearch::FindEq({5}, aSame, 0, 2), 1u);
    EXPECT_EQ(tSearch::FindEq({9}, aPairs, 2, 2), 2u);

    typedef _qSTStdComparator<qSTestPair, &qSTestPair::IsLess> tComparator;
    qSTestPair const oThree{3}, oFive{5};
    EXPECT_EQ(tComparator::Compare(&oThree, &oFive), -1);
    EXPECT_EQ(tComparator::Compare(&oFive, &oThree), 1);
    EXPECT_EQ(tComparator::Compare(&oFive, &oFive), 0);
    // The repeated 3 makes the comparator's 0 result matter, and it is why neighbours are checked
    // with "less or equal": the sorted keys are 1, 3, 3, 7, 9.
    qSTestPair aSorted[] = {{9}, {3}, {7}, {3}, {1}};
    std::qsort(aSorted, 5, sizeof(qSTestPair), &tComparator::Compare);
    for (unsigned int i = 0; i + 1 < 5; ++i)
        EXPECT_LE(aSorted[i].m_uKey, aSorted[i + 1].m_uKey);
}
