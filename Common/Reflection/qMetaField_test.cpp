/*
 * Checks how fields read and write values, and how adapters and aspects lead from a value to an
 * interface. Values travel as variants that view the test's own variables, so comparing addresses
 * shows whether something was copied. One float attribute is shared by several tests and must keep
 * its type, its offset and its lack of constraints; tests that need constraints or adapters build
 * their own field. The later tests wrap values in subjects, which add an aspect and an index, and
 * in subject records, which add a field, an element index and tree links.
 */
#include "Common/Reflection/qMetaMember.h"

#include "Common/Reflection/qAccess.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qReflection_testutil.h"

namespace
{
// Eight floats take 32 bytes, so from byte 16 the attribute can be indexed up to 3, the last
// element at byte 28. Index 4 would lie outside the object.
struct qSTestFloats
{
    float m_afValues[8] = {};
};

// A float attribute at byte 16 of a block of eight floats.
qIMetaAttribute& _qFloatAttribute()
{
    // The lambda runs once, at the first call, so the native float class is not asked for before
    // some code needs the attribute.
    static qIMetaAttribute* s_pAttribute = [] {
        qIMetaAttribute* p = new qIMetaAttribute();
        p->SetType(qTGetNativeMetaClass<float>());
        p->SetAttributeOffset(16);
        return p;
    }();
    return *s_pAttribute;
}
struct qCTestFloatAttributeOwner
{
    // Runs at exit. The static pointer is not reset, so nothing may use the attribute after this.
    ~qCTestFloatAttributeOwner() { delete &_qFloatAttribute(); }
} s_oFloatAttributeOwner;

// The false leaves the float with the caller: the variant only points at it, so the variable must
// outlive the variant. The non-const reference keeps temporaries out.
qCVariant _qView(float& a_rfValue)
{
    qCVariant oVariant;
    oVariant.Construct(&a_rfValue, *qTGetNativeMetaClass<float>(), false);
    return oVariant;
}
} // namespace

TEST(qIMetaAttribute, IndexedOffsets)
{
    qIMetaAttribute& roAttribute = _qFloatAttribute();
    // Index 0 and the all-ones index both mean the attribute's own offset; others add one float
    // each, so index 3 gives 16 + 3 * 4 = 28.
    struct Case
    {
        unsigned int m_uIndex;
        unsigned long m_uOffset;
    } const aCases[] = {{0, 16}, {0xFFFFFFFFu, 16}, {1, 20}, {3, 28}};
    qSTestFloats oObject;
    // Each element holds its own position, so the value read must be the offset divided by 4: byte
    // 28 reads 7.
    for (unsigned int i = 0; i < 8; ++i)
        oObject.m_afValues[i] = static_cast<float>(i);
    for (Case const& c : aCases)
    {
        EXPECT_EQ(roAttribute.GetAttributeOffset(c.m_uIndex), c.m_uOffset) << c.m_uIndex;
        qCVariant oValue;
        roAttribute._GetValue(&oObject, oValue, c.m_uIndex, 0);
        // Reading yields a view into the object, not a copy: the address matches the member, and
        // the variant does not own it.
        EXPECT_FALSE(oValue.IsOwned());
        EXPECT_EQ(oValue.GetValuePtr(), reinterpret_cast<char*>(&oObject) + c.m_uOffset) << c.m_uIndex;
        EXPECT_EQ(oValue.GetValue<float>(), static_cast<float>(c.m_uOffset / 4)) << c.m_uIndex;
    }
}

// Writes refuse a value of another type (except through a field without a
// type), apply the constraints to a copy and write nothing a constraint refuses.
TEST(qIMetaField, SetValueChecksTypeAndConstraints)
{
    qIMetaAttribute& roAttribute = _qFloatAttribute();
    qSTestFloats oObject;
    float fValue = 7.0f;
    EXPECT_TRUE(roAttribute.SetValue(&oObject, _qView(fValue), 3, 0));
    EXPECT_EQ(oObject.m_afValues[7], 7.0f) << "index 3 of the attribute at byte 16 is byte 28";

    int iValue = 9;
    qCVariant oInt;
    oInt.Construct(&iValue, *qTGetNativeMetaClass<int>(), false);
    EXPECT_FALSE(roAttribute.SetValue(&oObject, oInt, 3, 0)) << "an int is not a float";
    EXPECT_FALSE(roAttribute.SetValue(&oObject, qCVariant(), 3, 0)) << "nothing to write";
    EXPECT_EQ(oObject.m_afValues[7], 7.0f) << "index 3 of the attribute at byte 16 is byte 28";

    // The clamp works on a copy: the caller's value stays as it was.
    qIMetaAttribute oClamped;
    // No offset is set on this field, so index 0 writes the first float of the object.
    oClamped.SetType(qTGetNativeMetaClass<float>());
    // Allocated with new because the field owns its constraints.
    oClamped.AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 1.0f));
    float fBig = 5.0f;
    EXPECT_TRUE(oClamped.SetValue(&oObject, _qView(fBig), 0, 0));
    EXPECT_EQ(oObject.m_afValues[0], 1.0f);
    EXPECT_EQ(fBig, 5.0f);

    // CanApply agrees and Apply refuses, so the refusal comes from Apply alone.
    class qCRefuse : public qIMetaConstraint
    {
    public:
        bool CanApply(qCVariant const&) const override { return true; }
        bool Apply(qCVariant const&) const override { return false; }
        void AppendText(qCTString<char>&) const override {}
    };
    oClamped.AddConstraint(*new qCRefuse());
    // 0.5 is inside the clamp range, so only the new constraint can refuse it. It also differs
    // from the 1.0 stored before, so a stray write would show.
    float fSmall = 0.5f;
    EXPECT_FALSE(oClamped.ApplyConstraints(_qView(fSmall)));
    EXPECT_FALSE(oClamped.SetValue(&oObject, _qView(fSmall), 0, 0));
    EXPECT_EQ(oObject.m_afValues[0], 1.0f) << "nothing written after a refusal";

    // A field without a value type takes any value.
    qCTestProperty oAny(true);
    int iObject = 0;
    // The same int variant was refused by the float attribute above.
    EXPECT_TRUE(oAny.SetValue(&iObject, oInt, 0, 0));
    EXPECT_EQ(iObject, 9);
}

TEST(qIMetaField, AdaptersUnderTheKeyOfTheirApi)
{
    qIMetaClass const& roApi = qTTestMetaClass<qCTestOther>();
    qIMetaAttribute oField;
    oField.SetType(qTGetNativeMetaClass<float>());
    qCTestAdapter* const pDefault = new qCTestAdapter(roApi);
    oField.AddAdapter(*pDefault, nullptr);
    // The null aspect became the default aspect of the field's type, which is why the type is set
    // before the adapter is added.
    EXPECT_EQ(pDefault->m_pAspect, qTGetNativeMetaClass<float>()->GetDefaultAspect());
    EXPECT_EQ(oField.FindAdapter(900004), pDefault);
    EXPECT_EQ(oField.FindAdaptedApi(900004), pDefault->GetApiPtr());
    EXPECT_EQ(oField.FindAdapter(900005), nullptr);

    qIMetaAttribute oOther;
    qCBasicMetaAspect oAspect;
    qCTestAdapter* const pAspected = new qCTestAdapter(roApi);
    // This field has no type; the aspect is passed explicitly, and the lookup then needs that same
    // aspect.
    oOther.AddAdapter(*pAspected, &oAspect);
    EXPECT_EQ(oOther.FindAdapter(900004), nullptr) << "only an adapter under a default aspect";
    EXPECT_EQ(oOther.FindAdapter(900004, oAspect), pAspected);
    EXPECT_EQ(oOther.FindAdaptedApi(900004, oAspect), pAspected->GetApiPtr());

    // The copy drops the aspect and the list link, since no field knows of it.
    qCTestAdapter const oCopy(*pAspected);
    EXPECT_EQ(oCopy.m_pAspect, nullptr) << "a copy is attached to nothing";
    EXPECT_FALSE(oCopy.IsLinked());
}

TEST(qIMetaAspect, AdaptersPerValue)
{
    float fValue = 2.0f;
    qCVariant const oValue = _qView(fValue);
    qCBasicMetaAspect oBasic;
    qCCustomMetaAspect oFour;
    // The getter decides how many subjects one value yields: here four, with indices 0 to 3, all
    // viewing the same float.
    oFour.SetAdaptersCountGetter(&qCCustomMetaAspect::GetFourAdapters);
    qCTVector<qCSubject, qCBasicAllocator, 0> vBasic, vFour, vChildren;
    oBasic.GetAdapters(oValue, vBasic);
    oFour.GetAdapters(oValue, vFour);
    ASSERT_EQ(vBasic.GetLength(), 1u);
    EXPECT_EQ(vBasic[0].m_uIndex, 0u);
    EXPECT_EQ(vBasic[0].m_pAspect, &oBasic);
    ASSERT_EQ(vFour.GetLength(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vFour[i].m_uIndex, i);
        EXPECT_EQ(vFour[i].m_oValue.GetValuePtr(), &fValue);
    }
    oFour.GetAdapterChildren(vFour[0], vChildren);
    EXPECT_EQ(vChildren.GetLength(), 0u);
}

TEST(qIStringFormatAccess, SixNativeAdaptersAfterStartUp)
{
    // The order of the rows matters, because the loop also checks that the adapters were created
    // in this sequence.
    struct Case
    {
        qIMetaClass* m_pClass;
        char const* m_szName;
    } const aCases[] = {
        {qTGetNativeMetaClass<float>(), "qFloat"}, {qTGetNativeMetaClass<unsigned int>(), "qUInt"},
        {qTGetNativeMetaClass<int>(), "qInt"},     {qTGetNativeMetaClass<bool>(), "qBool"},
        {qTGetNativeMetaClass<void*>(), "qPtr"},   {qTGetNativeMetaClass<char const*>(), "qSz"},
    };
    qIMetaClass const& roApi = *qCTRegisterClass<qIStringFormatAccess>::ms_pMetaClass;
    unsigned int uPreviousId = 0;
    for (Case const& c : aCases)
    {
        EXPECT_TRUE(c.m_pClass->GetName().Equals(c.m_szName));
        qIMetaAspect const& roAspect = *c.m_pClass->GetDefaultAspect();
        qIMetaAdapter const* const pAdapter = c.m_pClass->FindAdapter(roApi, roAspect, false);
        ASSERT_NE(pAdapter, nullptr) << c.m_szName;
        EXPECT_TRUE(pAdapter->GetName().Equals("<unnamed meta adapter>"));
        // Made in the order of the table: dynamic ids count down.
        if (uPreviousId)
        {
            EXPECT_LT(pAdapter->GetId(), uPreviousId) << c.m_szName;
        }
        uPreviousId = pAdapter->GetId();
        qCBasicMetaAspect oOther;
        EXPECT_EQ(c.m_pClass->FindAdapter(roApi, oOther, false), nullptr) << "only under the default aspect";
    }
    // Double has no such adapter, not even when its ancestors are searched.
    EXPECT_EQ(qTGetNativeMetaClass<double>()->FindAdapter(roApi, *qTGetNativeMetaClass<double>()->GetDefaultAspect(),
                                                          true),
              nullptr);

    float fValue = 1.5f;
    qCSubject const oSubject(_qView(fValue), nullptr, 0);
    EXPECT_EQ(oSubject.m_pAspect, qTGetNativeMetaClass<float>()->GetDefaultAspect());
    // The cast is unchecked; it holds because roApi is the meta-class of qIStringFormatAccess.
    qIStringFormatAccess* const pAccess = static_cast<qIStringFormatAccess*>(oSubject.FindApi(roApi, false));
    ASSERT_NE(pAccess, nullptr);
    EXPECT_EQ(pAccess->GetClassId(), 56093u);
    qCTString<char> sOut, sExpected;
    pAccess->Format(oSubject, sOut, qCTTextTypeFormatParam<char>::GetEmpty());
    // The expected text comes from the formatter itself, so the test does not fix how a float is
    // spelled.
    qSTStringFormat<float>::Format(1.5f, sExpected, qCTTextTypeFormatParam<char>::GetEmpty());
    EXPECT_STREQ(sOut.m_sz, sExpected.m_sz);
}

TEST(qIMetaClass, AdaptersOfAncestorsOnlyWhenRecursive)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qCMetaClass& roLeaf = qTTestMetaClass<qCTestLeaf>();
    qIMetaClass const& roApi = qTTestMetaClass<qCTestOther>();
    qCTestAdapter* const pAdapter = new qCTestAdapter(roApi);
    roRoot.AddMetaAdapter(*pAdapter, nullptr, 0, qCTStr<char>());
    qIMetaAspect const& roAspect = *roLeaf.GetDefaultAspect();
    EXPECT_EQ(roLeaf.FindAdapter(roApi, roAspect, false), nullptr);
    EXPECT_EQ(roLeaf.FindAdapter(roApi, roAspect, true), pAdapter);
    // The root meta-class is shared with other tests, so the adapter must leave its list before it
    // is deleted; otherwise the list would keep a pointer to freed memory.
    roRoot.m_oAdapters.Remove(*pAdapter);
    delete pAdapter;
}

TEST(qCSubject, RecordsEqualityAndCopies)
{
    // Two variables with equal values, so only the address can tell their subjects apart.
    float fA = 1.0f, fB = 1.0f;
    qCSubject const oA(_qView(fA), nullptr, 2);
    qCSubject const oSameAddress(_qView(fA), nullptr, 2);
    qCSubject const oOtherAddress(_qView(fB), nullptr, 2);
    qCSubject const oOtherIndex(_qView(fA), nullptr, 3);
    EXPECT_EQ(oA, oSameAddress);
    EXPECT_NE(oA, oOtherAddress) << "equal values at different addresses";
    EXPECT_NE(oA, oOtherIndex);

    qCRecSubject oParent;
    qCRecSubject oRecord(oA, &_qFloatAttribute(), 3);
    oParent.m_oChildren.AddLast(oRecord);
    // AddLast and the parent pointer are two separate steps here, so both are undone by hand at
    // the end of the block.
    oRecord.m_pParent = &oParent;
    qCRecSubject const oCopy(oRecord);
    EXPECT_EQ(oCopy.m_pField, &_qFloatAttribute());
    EXPECT_EQ(oCopy.m_pMember, &_qFloatAttribute());
    EXPECT_EQ(oCopy.m_uElementIndex, 3u);
    EXPECT_EQ(oCopy.m_pParent, nullptr) << "tree links are not copied";
    oParent.m_oChildren.Remove(oRecord);
    oRecord.m_pParent = nullptr;

    qCTVector<qCRecSubject, qCBasicAllocator, 0> vChildren;
    qSTestFloats oObject;
    _qFloatAttribute().GetChildren(&oObject, vChildren);
    ASSERT_EQ(vChildren.GetLength(), 1u);
    // Byte 16 is element 4 of the floats. The all-ones index below says that the record stands for
    // the whole field, not for one element.
    EXPECT_EQ(vChildren[0].m_oValue.GetValuePtr(), &oObject.m_afValues[4]);
    EXPECT_EQ(vChildren[0].m_uElementIndex, 0xFFFFFFFFu);
}

TEST(qIMetaField, AreAllValuesEqualTo)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qIMetaField const& roSpeed = *roRoot.FindField(101, false);
    qCTestRoot aObjects[2];
    aObjects[0].m_fSpeedMean = aObjects[1].m_fSpeedMean = 2.0f;
    qCTVector<qCRecSubject, qCBasicAllocator, 0> vSubjects;
    for (qCTestRoot& roObject : aObjects)
    {
        qCVariant oObject;
        oObject.Construct(&roObject, roRoot, false);
        vSubjects.AddParam(qCSubject(oObject, nullptr, 0), nullptr, 0xFFFFFFFFu);
    }
    vSubjects.AddParam();   // designates nothing: skipped
    // The buffer takes the vector's data pointer and length, so nothing may be added to the vector
    // while it is in use.
    qCTBuffer<qCRecSubject> const aSubjects(vSubjects.GetData(), vSubjects.GetLength());
    float fTwo = 2.0f, fThree = 3.0f;
    EXPECT_TRUE(roSpeed.AreAllValuesEqualTo(aSubjects, _qView(fTwo)));
    EXPECT_FALSE(roSpeed.AreAllValuesEqualTo(aSubjects, _qView(fThree)));
    // One differing object is enough to make the answer false.
    aObjects[1].m_fSpeedMean = 3.0f;
    EXPECT_FALSE(roSpeed.AreAllValuesEqualTo(aSubjects, _qView(fTwo)));
    // With no subject there is nothing that differs, so the answer is true.
    EXPECT_TRUE(roSpeed.AreAllValuesEqualTo(qCTBuffer<qCRecSubject>(), _qView(fTwo))) << "an empty buffer";
}
