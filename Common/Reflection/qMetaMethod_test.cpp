#include "Common/Reflection/qMetaMethod.h"

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qReflection_testutil.h"

// A class whose methods data calls: counters record what reached them.
class qCTestCallee
{
    qDECLARE_VIRTUAL_CLASS(qCTestCallee, qCNullClass, 900110)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual ~qCTestCallee() = default;

    void Touch() { ++m_uTouches; }
    int GetCount() const { return static_cast<int>(m_uTouches); }
    float Scale(float a_f) { return a_f * 2.0f; }
    void Paint(qCColor const& a_roColor, unsigned int a_u)
    {
        m_pSeenColor = &a_roColor;
        m_uSeen = a_u;
    }
    qCColor const& GetColor() const { return m_oColor; }
    char const* GetTitle() const { return "title"; }
    bool IsReady() { return true; }
    qCTVector<float, qCBasicAllocator, 0> MakeList(int a_i) const
    {
        qCTVector<float, qCBasicAllocator, 0> v;
        v.AddParam(static_cast<float>(a_i));
        return v;
    }
    virtual unsigned int Which() const { return 1; }
    float GetX() const { return m_fX; }
    void SetX(float a_f) { m_fX = a_f; }

    unsigned int m_uTouches = 0;
    qCColor const* m_pSeenColor = nullptr;
    unsigned int m_uSeen = 0;
    qCColor m_oColor;
    float m_fX = 0.0f;
};

class qCTestCalleeChild : public qCTestCallee
{
    qDECLARE_CLASS(qCTestCalleeChild, qCTestCallee, 900111)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int Which() const override { return 2; }
};

qIMPLEMENT_CLASS(qCTestCallee);
qIMPLEMENT_CLASS(qCTestCalleeChild);

void qCTestCallee::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::Touch, 1, "Sc_Touch"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::GetCount, 2, "Sc_GetCount"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::Scale, 3, "Sc_Scale"_qs, "Value"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::Paint, 4, "Sc_Paint"_qs, "Color"_qs, "Count"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::GetColor, 5, "GetColor"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::GetTitle, 6, "Sc_GetTitle"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::IsReady, 7, "Sc_IsReady"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::MakeList, 8, "Sc_MakeList"_qs, "First"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::Which, 9, "Sc_Which"_qs);
    // Getter and setter under one member id: lookups answer the getter.
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::GetX, 10, "GetX"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTestCallee::SetX, 10, "SetX"_qs, "X"_qs);
}

namespace
{
qIMetaMethod const& _qMethod(unsigned int a_uId)
{
    qIMetaMethod const* const pMethod = qCTRegisterClass<qCTestCallee>::ms_pMetaClass->FindMethod(a_uId, false);
    EXPECT_NE(pMethod, nullptr) << a_uId;
    return *pMethod;
}

template <class T>
qCVariant _qViewMetaMethod(T& a_rtValue)
{
    qCVariant oVariant;
    oVariant.Construct(&a_rtValue, *qTGetMetaType<T>(), false);
    return oVariant;
}

qCTBuffer<qCVariant> _qArgs(qCVariant* a_pArgs, unsigned int a_uCount)
{
    return qCTBuffer<qCVariant>(a_pArgs, a_uCount);
}
} // namespace

// Argument and result meta-types by signature; the argument list is exactly the arity.
TEST(qCTMetaMethod, DescriptorsTypesAndArity)
{
    struct Case
    {
        unsigned int m_uId;
        unsigned int m_uArity;
        bool m_bConst;
        unsigned int m_uResultId;       // native id, or 0 for a composed type
    } const aCases[] = {
        {1, 0, false, 1}, {2, 0, true, 8}, {3, 1, false, 15}, {4, 2, false, 1}, {5, 0, true, 0},
        {6, 0, true, 11}, {7, 0, false, 9}, {9, 0, true, 7},
    };
    for (Case const& c : aCases)
    {
        qIMetaMethod const& roMethod = _qMethod(c.m_uId);
        EXPECT_EQ(roMethod.GetItemType(), qIMetaItem::c_uItemMethod);
        EXPECT_EQ(roMethod.m_vpArguments.GetLength(), c.m_uArity) << c.m_uId;
        EXPECT_EQ(roMethod.m_vpArguments.GetCapacity(), c.m_uArity) << c.m_uId;
        EXPECT_EQ(roMethod.IsConst(), c.m_bConst) << c.m_uId;
        if (c.m_uResultId)
        {
            EXPECT_EQ(roMethod.m_oReturn.m_pType->GetId(), c.m_uResultId) << c.m_uId;
        }
    }
    EXPECT_EQ(_qMethod(3).m_vpArguments[0]->m_pType, qTGetNativeMetaClass<float>());
    EXPECT_TRUE(_qMethod(3).m_vpArguments[0]->GetName().Equals("Value"));
    // T const& argument and T const& result: two reference meta-types over the same class.
    qIMetaType const* const pArgument = _qMethod(4).m_vpArguments[0]->m_pType;
    qIMetaType const* const pResult = _qMethod(5).m_oReturn.m_pType;
    ASSERT_EQ(pArgument->GetItemType(), qIMetaItem::c_uItemReference);
    ASSERT_EQ(pResult->GetItemType(), qIMetaItem::c_uItemReference);
    EXPECT_NE(pArgument, pResult);
    EXPECT_EQ(static_cast<qCReferenceMetaType const*>(pArgument)->m_pReferee, qCTRegisterClass<qCColor>::ms_pMetaClass);
    EXPECT_EQ(static_cast<qCReferenceMetaType const*>(pResult)->m_pReferee, qCTRegisterClass<qCColor>::ms_pMetaClass);
    EXPECT_EQ(_qMethod(7).m_oReturn.m_pType, qTGetNativeMetaClass<bool>());
    typedef qCTVector<float, qCBasicAllocator, 0> tFloats;
    EXPECT_EQ(_qMethod(8).m_oReturn.m_pType, qCTRegisterClass<tFloats>::ms_pMetaClass);
    // Shared member id: the getter, registered first.
    EXPECT_TRUE(_qMethod(10).GetName().Equals("GetX"));
    EXPECT_TRUE(_qMethod(10).IsConst());
}

TEST(qCTMetaMethod, InvokeResults)
{
    qCTestCallee oCallee;
    // A void method leaves a result variant as it was, empty or holding a value.
    qCVariant oResult;
    EXPECT_TRUE(_qMethod(1).Invoke(&oCallee, _qArgs(nullptr, 0), &oResult));
    EXPECT_TRUE(oResult.IsEmpty());
    float fHeld = 3.0f;
    oResult = _qViewMetaMethod(fHeld);
    EXPECT_TRUE(_qMethod(1).Invoke(&oCallee, _qArgs(nullptr, 0), &oResult));
    EXPECT_EQ(oResult.GetValuePtr(), &fHeld);
    // A null result: the method still runs, its value is dropped (a vector is destroyed).
    EXPECT_TRUE(_qMethod(1).Invoke(&oCallee, _qArgs(nullptr, 0), nullptr));
    EXPECT_EQ(oCallee.m_uTouches, 3u);
    int iFirst = 4;
    qCVariant oFirst = _qViewMetaMethod(iFirst);
    EXPECT_TRUE(_qMethod(8).Invoke(&oCallee, _qArgs(&oFirst, 1), nullptr));
    // An owned result is freed and replaced by an owned copy (the sanitizer sees the free).
    EXPECT_TRUE(_qMethod(8).Invoke(&oCallee, _qArgs(&oFirst, 1), &oResult));
    ASSERT_TRUE(oResult.IsOwned());
    typedef qCTVector<float, qCBasicAllocator, 0> tFloats;
    EXPECT_EQ(oResult.GetValue<tFloats>()[0], 4.0f);
    EXPECT_TRUE(_qMethod(2).Invoke(&oCallee, _qArgs(nullptr, 0), &oResult));
    EXPECT_TRUE(oResult.IsOwned());
    EXPECT_EQ(oResult.GetType(), qTGetNativeMetaClass<int>());
    EXPECT_EQ(oResult.GetValue<int>(), 3);
    // A text result is a cell holding the text's address.
    EXPECT_TRUE(_qMethod(6).Invoke(&oCallee, _qArgs(nullptr, 0), &oResult));
    EXPECT_STREQ(oResult.GetValue<char const*>(), "title");
    // A T const& result is an address cell on the object's own value.
    EXPECT_TRUE(_qMethod(5).Invoke(&oCallee, _qArgs(nullptr, 0), &oResult));
    EXPECT_TRUE(oResult.IsOwned());
    EXPECT_EQ(oResult.GetValue<qCColor const*>(), &oCallee.m_oColor);
}

TEST(qCTMetaMethod, InvokeArgumentsAndDispatch)
{
    qCTestCalleeChild oChild;
    qCVariant oResult;
    // A descriptor bound to the base calls the override of the object's class.
    EXPECT_TRUE(_qMethod(9).Invoke(&oChild, _qArgs(nullptr, 0), &oResult));
    EXPECT_EQ(oResult.GetValue<unsigned int>(), 2u);
    // A T const& argument reaches the method at the caller's address; by-value ones are copies.
    qCColor oColor(0.5f, 0.5f, 0.5f, 1.0f);
    unsigned int uCount = 6;
    qCVariant aArgs[3] = {_qViewMetaMethod(oColor), _qViewMetaMethod(uCount), qCVariant()};
    EXPECT_TRUE(_qMethod(4).Invoke(&oChild, _qArgs(aArgs, 3), &oResult)) << "extra arguments are ignored";
    EXPECT_EQ(oChild.m_pSeenColor, &oColor);
    EXPECT_EQ(oChild.m_uSeen, 6u);
    // The reference meta-type over the class is accepted for a T const& parameter.
    aArgs[0].Construct(&oColor, qCTRegisterType<qCColor const&>::MetaType(), false);
    EXPECT_TRUE(_qMethod(4).Invoke(&oChild, _qArgs(aArgs, 2), nullptr));
    EXPECT_EQ(oChild.m_pSeenColor, &oColor);
    float fValue = 1.25f;
    qCVariant oValue = _qViewMetaMethod(fValue);
    EXPECT_TRUE(_qMethod(3).Invoke(&oChild, _qArgs(&oValue, 1), &oResult));
    EXPECT_EQ(oResult.GetValue<float>(), 2.5f);
}

// Delegates name methods from data: a broken guarantee refuses the call and leaves the result.
TEST(qCTMetaMethod, InvokeRefusesWhatItCannotCall)
{
    qCTestCallee oCallee;
    float fValue = 1.0f;
    int iValue = 1;
    qCColor oColor;
    struct Case
    {
        char const* m_szWhat;
        unsigned int m_uMethod;
        void* m_pObject;
        qCVariant m_aArgs[2];
        unsigned int m_uArgs;
    } aCases[] = {
        {"no argument for an arity of one", 3, &oCallee, {}, 0},
        {"an int for a float", 3, &oCallee, {_qViewMetaMethod(iValue)}, 1},
        {"an empty argument", 3, &oCallee, {qCVariant()}, 1},
        {"a float for a colour reference", 4, &oCallee, {_qViewMetaMethod(fValue), _qViewMetaMethod(iValue)}, 2},
        {"one argument of two", 4, &oCallee, {_qViewMetaMethod(oColor)}, 1},
        {"a null object", 1, nullptr, {}, 0},
    };
    for (Case& c : aCases)
    {
        qCVariant oResult;
        float fHeld = 9.0f;
        oResult = _qViewMetaMethod(fHeld);
        EXPECT_FALSE(_qMethod(c.m_uMethod).Invoke(c.m_pObject, _qArgs(c.m_aArgs, c.m_uArgs), &oResult)) << c.m_szWhat;
        EXPECT_EQ(oResult.GetValuePtr(), &fHeld) << c.m_szWhat;
    }
    EXPECT_EQ(oCallee.m_uTouches, 0u);
    EXPECT_EQ(oCallee.m_pSeenColor, nullptr);
}
