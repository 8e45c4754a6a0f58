/*
 * Checks that accessor, free-function and variant-value properties read and write objects through
 * the common field interface, and that names and labels are guessed from accessor names. The test
 * classes supply accessors whose signatures pick the branches of qCTMetaProperty, and the object
 * is handed to each call as a plain pointer. Reads come back in a qCVariant whose type and
 * ownership are compared with the expected ones; writes go through SetValue, whose answer tells
 * whether the value was taken. Some properties are looked up by member id on a meta-class, so
 * their registration must have run before those tests.
 */
#include "Common/Reflection/qMetaProperty.h"

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qVariant_testutil.h"

// A value class whose objects tell their most derived class.
class qCTestShape
{
    qDECLARE_VIRTUAL_CLASS(qCTestShape, qCNullClass, 900101)
    virtual ~qCTestShape() = default;
    bool operator==(qCTestShape const&) const = default;

    int m_iSides = 0;
};

// Gives a getter typed as qCTestShape a more derived object to return. The radius is missing from
// the base, so a copy that still has it was made from the whole circle.
class qCTestCircle : public qCTestShape
{
    qDECLARE_CLASS(qCTestCircle, qCTestShape, 900102)
    float m_fRadius = 0.0f;
};

// Accessors of a base class, bound on the derived owner below.
class qCTestPropertyBase
{
public:
    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float a_f) { m_fSpeed = a_f; }

    float m_fSpeed = 1.5f;
};

// The accessors differ in how they return and take values, since the templates choose between view
// and copy from the signatures alone. Changing a return type or a parameter here moves its row in
// the table below to another branch.
class qCTestPropertyOwner : public qCTestPropertyBase
{
    // The parent named here is qCNullClass although the C++ base is qCTestPropertyBase. That base
    // has no meta-class declaration, and its accessors are reached through C++ inheritance.
    qDECLARE_CLASS(qCTestPropertyOwner, qCNullClass, 900103)

    qCTestShape const& GetShape() const { return m_oCircle; }
    // Takes over the sides alone, so the circle's radius survives a write of any shape.
    void SetShape(qCTestShape const& a_ro) { m_oCircle.m_iSides = a_ro.m_iSides; }
    qCTVector<float, qCBasicAllocator, 0> const& GetList() const { return m_vfList; }
    void SetList(qCTVector<float, qCBasicAllocator, 0> a_v) { m_vfList = a_v; }
    qCColor GetColor() const { return m_oColor; }
    void SetColor(qCColor const& a_ro) { m_oColor = a_ro; }
    qCTString<char> GetText() const { return m_sText; }
    void SetText(qCTString<char> a_s) { m_sText = a_s; }
    bool IsOn() const { return m_bOn; }
    void SetOn(bool a_b) { m_bOn = a_b; }
    qCTestShape* GetTarget() const { return m_pTarget; }
    void SetTarget(qCTestShape* a_p) { m_pTarget = a_p; }
    unsigned int GetCount() const { return 7; }
    char const* GetTitle() const { return "title"; }
    ETestColour GetColour() const { return TestBlue; }
    // Returns the same string as GetText but by const reference, which together with a null setter
    // yields a view instead of a copy.
    qCTString<char> const& GetOwnText() const { return m_sText; }

    qCTestCircle m_oCircle;
    qCTVector<float, qCBasicAllocator, 0> m_vfList;
    qCColor m_oColor;
    qCTString<char> m_sText;
    bool m_bOn = false;
    qCTestShape* m_pTarget = nullptr;
};

qIMPLEMENT_CLASS(qCTestShape);
qIMPLEMENT_CLASS(qCTestCircle);
qIMPLEMENT_CLASS(qCTestPropertyOwner);

namespace
{
// The type of this pointer, not a null value, makes a property read-only: its class and parameter
// are the pair that qSTSetterTraits::c_bNull looks for.
constexpr tNullSetter c_pNull = &qCNullClass::NullSetter;

// Deduces both accessor types so that the table can list properties of different template classes
// through one base pointer. The caller must delete the result.
template <class G, class S>
qIMetaProperty* _qNewProperty(G a_pGetter, S a_pSetter)
{
    return new qCTMetaProperty<qCTestPropertyOwner, G, S>(a_pGetter, a_pSetter);
}

} // namespace

// Each row is one of the shapes: how a read comes back (view or owned copy,
// of which type), what the property says of its accessors, and a write
// through the field interface, read back where there is a setter.
TEST(qCTMetaProperty, TheTenShapes)
{
    qCTestShape oTarget;
    qCTestPropertyOwner oOwner;
    // The starting values differ from the ones written later (3 sides against 0, one list entry
    // against none, "abc" against "xyz"), so a setter that did nothing would be noticed.
    oOwner.m_oCircle.m_iSides = 3;
    oOwner.m_vfList.AddParam(2.0f);
    oOwner.m_sText = "abc"_qs;
    struct Case
    {
        char const* m_szShape;
        qIMetaProperty* m_pProperty;
        bool m_bOwned;
        qIMetaType const* m_pReadType;
        qCVariant m_oWrite;              // empty for read-only rows
        // The list and string rows turn this off; their results are checked on the owner after the
        // loop.
        bool m_bCompareBack = true;      // byte-comparable values only
    };
    qCTString<char> const sNew("xyz");
    // The first row expects the circle's meta-class although its getter is typed as the shape,
    // because GetObjectBestMetaType looks at the object itself. By-copy getters must give owned
    // values, since their result is a local that dies when _GetValue returns. The last row alone
    // is not owned: it joins a const-reference getter with the null setter.
    Case aCases[] = {
        {"const ref, best type / const ref", _qNewProperty(&qCTestPropertyOwner::GetShape, &qCTestPropertyOwner::SetShape),
         true, qCTRegisterClass<qCTestCircle>::ms_pMetaClass, qTOwnedVariant(qCTestCircle())},
        {"const ref, best type / copy", _qNewProperty(&qCTestPropertyOwner::GetList, &qCTestPropertyOwner::SetList), true,
         qCTRegisterClass<qCTVector<float, qCBasicAllocator, 0>>::ms_pMetaClass,
         qTOwnedVariant(qCTVector<float, qCBasicAllocator, 0>()), false},
        {"copy / const ref", _qNewProperty(&qCTestPropertyOwner::GetColor, &qCTestPropertyOwner::SetColor), true,
         qCTRegisterClass<qCColor>::ms_pMetaClass, qTOwnedVariant(qCColor(0.5f, 0.25f, 0.0f, 1.0f))},
        {"copy / copy", _qNewProperty(&qCTestPropertyOwner::GetText, &qCTestPropertyOwner::SetText), true,
         qCTRegisterClass<qCTString<char>>::ms_pMetaClass, qTOwnedVariant(sNew), false},
        {"native / native", _qNewProperty(&qCTestPropertyOwner::IsOn, &qCTestPropertyOwner::SetOn), true,
         qTGetNativeMetaClass<bool>(), qTOwnedVariant(true)},
        {"pointer / pointer", _qNewProperty(&qCTestPropertyOwner::GetTarget, &qCTestPropertyOwner::SetTarget), true,
         &qCTRegisterType<qCTestShape*>::MetaType(), qTOwnedVariant(&oTarget)},
        {"native / read-only", _qNewProperty(&qCTestPropertyOwner::GetTitle, c_pNull), true,
         qTGetNativeMetaClass<char const*>(), qCVariant()},
        {"copy / read-only", _qNewProperty(&qCTestPropertyOwner::GetColour, c_pNull), true,
         qCTRegisterEnumClass<ETestColour, c_uTestColourId>::ms_pMetaClass, qCVariant()},
        {"pointer / read-only", _qNewProperty(&qCTestPropertyOwner::GetTarget, c_pNull), true,
         &qCTRegisterType<qCTestShape*>::MetaType(), qCVariant()},
        {"const ref, no copy / read-only", _qNewProperty(&qCTestPropertyOwner::GetOwnText, c_pNull), false,
         qCTRegisterClass<qCTString<char>>::ms_pMetaClass, qCVariant()},
    };
    for (Case& c : aCases)
    {
        qIMetaProperty& roProperty = *c.m_pProperty;
        // The empty write value doubles as the mark of a read-only row, so a writable row must
        // always supply one.
        bool const bReadOnly = c.m_oWrite.IsEmpty();
        EXPECT_EQ(roProperty.GetItemType(), qIMetaItem::c_uItemProperty) << c.m_szShape;
        EXPECT_FALSE(roProperty.HasFlag(qIMetaField::c_uFlagSerialized)) << c.m_szShape;
        EXPECT_TRUE(roProperty.HasGetter()) << c.m_szShape;
        EXPECT_EQ(roProperty.HasSetter(), !bReadOnly) << c.m_szShape;
        EXPECT_EQ(roProperty._CanSetValue(), !bReadOnly) << c.m_szShape;
        // Any index reads the same as none.
        for (unsigned int uIndex : {0xFFFFFFFFu, 5u})
        {
            // A new variant for each index starts empty, so a value found in it comes from this
            // very read.
            qCVariant oRead;
            roProperty._GetValue(&oOwner, oRead, uIndex, 3);
            ASSERT_FALSE(oRead.IsEmpty()) << c.m_szShape;
            EXPECT_EQ(oRead.IsOwned(), c.m_bOwned) << c.m_szShape;
            EXPECT_EQ(oRead.GetType(), c.m_pReadType) << c.m_szShape;
        }
        if (bReadOnly)
        {
            EXPECT_FALSE(roProperty.SetValue(&oOwner, qTOwnedVariant(1.0f), 0xFFFFFFFFu, 0)) << c.m_szShape;
            // The continue skips the delete at the end of the loop body, so this branch frees its
            // own property.
            delete c.m_pProperty;
            continue;
        }
        EXPECT_TRUE(roProperty.SetValue(&oOwner, c.m_oWrite, 0xFFFFFFFFu, 0)) << c.m_szShape;
        qCVariant oBack;
        roProperty._GetValue(&oOwner, oBack, 0xFFFFFFFFu, 0);
        if (c.m_bCompareBack)
        {
            // For the shape row the written circle has 0 sides and radius 0. The owner's circle
            // began with 3 sides and radius 0, so the two match only once SetShape has copied the
            // sides.
            EXPECT_TRUE(qTestVariantValuesEquality(*c.m_oWrite.GetType(), oBack.GetValuePtr(), c.m_oWrite.GetValuePtr()))
                << c.m_szShape;
        }
        // A value of another type never reaches the setter.
        EXPECT_FALSE(roProperty.SetValue(&oOwner, qTOwnedVariant(0.5f), 0xFFFFFFFFu, 0)) << c.m_szShape;
        delete c.m_pProperty;
    }
    // These values also show that the refused float at the end of each writable row changed none
    // of the three members.
    EXPECT_EQ(oOwner.m_pTarget, &oTarget);
    EXPECT_TRUE(oOwner.m_sText.Equals("xyz"));
    EXPECT_EQ(oOwner.m_vfList.GetLength(), 0u);
}

// The read-only view is the object's own value; the best-type copy is a whole derived object.
TEST(qCTMetaProperty, ViewsAndDerivedCopies)
{
    qCTestPropertyOwner oOwner;
    oOwner.m_sText = "first"_qs;
    oOwner.m_oCircle.m_fRadius = 2.5f;
    // Naming tNullSetter as the setter type makes c_bReadOnly true, which selects the branch that
    // builds an unowned view.
    qCTMetaProperty<qCTestPropertyOwner, decltype(&qCTestPropertyOwner::GetOwnText), tNullSetter> oView(
        &qCTestPropertyOwner::GetOwnText, c_pNull);
    {
        // The inner scope destroys the variant before the string is checked again. Were the view
        // marked as owned, its end would take the owner's string with it.
        qCVariant oRead;
        oView._GetValue(&oOwner, oRead, 0xFFFFFFFFu, 0);
        // Equal addresses prove that nothing was copied.
        EXPECT_EQ(oRead.GetValuePtr(), &oOwner.m_sText);
    }
    EXPECT_TRUE(oOwner.m_sText.Equals("first")) << "emptying the view leaves the value";

    qCTMetaProperty<qCTestPropertyOwner, decltype(&qCTestPropertyOwner::GetShape),
                    decltype(&qCTestPropertyOwner::SetShape)>
        oShape(&qCTestPropertyOwner::GetShape, &qCTestPropertyOwner::SetShape);
    qCVariant oCopy;
    oShape._GetValue(&oOwner, oCopy, 0xFFFFFFFFu, 0);
    EXPECT_NE(oCopy.GetValuePtr(), &oOwner.m_oCircle);
    // The radius can be read because the variant holds a full qCTestCircle. A copy made with the
    // getter's declared type would have been a bare qCTestShape, without the 2.5.
    EXPECT_EQ(oCopy.GetValue<qCTestCircle>().m_fRadius, 2.5f);
}

TEST(qCTMetaProperty, BaseAccessorsOnADerivedOwnerAndNullSetters)
{
    qCTestPropertyOwner oOwner;
    // The accessor types name the base while Owner names the derived class. _GetValue and
    // _SetValue cast the void pointer to Owner first and let the language convert it to the base,
    // which stays correct even where the base does not lie at the start of the object.
    qCTMetaProperty<qCTestPropertyOwner, decltype(&qCTestPropertyBase::GetSpeed), decltype(&qCTestPropertyBase::SetSpeed)>
        oSpeed(&qCTestPropertyBase::GetSpeed, &qCTestPropertyBase::SetSpeed);
    qCVariant oRead;
    oSpeed._GetValue(&oOwner, oRead, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oRead.GetValue<float>(), 1.5f);
    EXPECT_TRUE(oSpeed.SetValue(&oOwner, qTOwnedVariant(4.0f), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_fSpeed, 4.0f);

    // A read-write property whose setter is null cannot be written, yet has a setter type.
    qCTMetaProperty<qCTestPropertyOwner, decltype(&qCTestPropertyBase::GetSpeed), decltype(&qCTestPropertyBase::SetSpeed)>
        oNoSetter(&qCTestPropertyBase::GetSpeed, nullptr);
    // HasSetter answers from the setter's type, which is a real one here, while _CanSetValue tests
    // the stored pointer, which is null. Callers that want to write must therefore ask
    // _CanSetValue.
    EXPECT_TRUE(oNoSetter.HasSetter());
    EXPECT_FALSE(oNoSetter._CanSetValue());
    EXPECT_FALSE(oNoSetter.SetValue(&oOwner, qTOwnedVariant(9.0f), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oOwner.m_fSpeed, 4.0f);
}

TEST(qIMetaProperty, GuessPropertyNameAndLabel)
{
    // In the fifth row "UI_UiGetDepth" loses "UI_", then "Ui", then "Get", and "Sc_SetDepth" loses
    // "Sc_" and "Set"; both leave "Depth". In the third row the leading underscore keeps every
    // prefix from matching, so "TilesCount" differs from "_UiSetTilesCount" and the label falls
    // back to the name. In the last row both texts end up empty, which counts as equal and gives
    // an empty label.
    struct Case
    {
        char const* m_szGetter;
        char const* m_szSetter;
        char const* m_szName;
        char const* m_szLabel;
    } const aCases[] = {
        {"GetSpeedMean", "UiSetSpeedMean", "UiSetSpeedMean", "Speed mean"},
        {"IsActive", "UiSetActive", "UiSetActive", "Active"},
        {"GetTilesCount", "_UiSetTilesCount", "_UiSetTilesCount", "_UiSetTilesCount"},
        {"UiGetMaterial", "", "UiGetMaterial", "UiGetMaterial"},
        {"UI_UiGetDepth", "Sc_SetDepth", "Sc_SetDepth", "Depth"},
        {"Ui_GetSize", "UI_SetSize", "UI_SetSize", "Size"},
        {"Get", "Set", "Set", ""},
    };
    for (Case const& c : aCases)
    {
        // Each row gets its own property, because the guessed label is built by appending to
        // m_sGuessedLabel and has to start empty.
        qCTestProperty oProperty(true);
        oProperty.GuessPropertyNameAndLabel(qCTStr<char>(c.m_szGetter), qCTStr<char>(c.m_szSetter));
        EXPECT_TRUE(oProperty.GetName().Equals(c.m_szName)) << c.m_szGetter << " " << oProperty.GetName().m_sz;
        EXPECT_TRUE(oProperty.m_sLabel.Equals(c.m_szLabel)) << c.m_szGetter << " " << oProperty.m_sLabel.m_sz;
    }
}

// The hash id's "Name" goes through its accessors, so writing it renames and re-hashes.
TEST(qCTMetaProperty, HashIdName)
{
    qIMetaClass const& roHashId = *qCTRegisterClass<qCHashId>::ms_pMetaClass;
    EXPECT_TRUE(roHashId.GetName().Equals("qCHashId"));
    EXPECT_TRUE(roHashId.GetLabel().Equals("HashId"));
    qIMetaProperty* const pName = roHashId.FindProperty(272726271, false);
    ASSERT_NE(pName, nullptr);
    // The name keeps both accessors joined by a slash, while the label carries the readable word;
    // the two must not be mixed up when searching by name.
    EXPECT_TRUE(pName->GetName().Equals("GetNameString/SetNameString"));
    EXPECT_TRUE(pName->GetLabel().Equals("Name"));
    qCHashId oId("first");
    EXPECT_TRUE(pName->SetValue(&oId, qTOwnedVariant(qCTString<char>("second")), 0xFFFFFFFFu, 0));
    EXPECT_TRUE(oId.m_sName.Equals("second"));
    // The id must match a hash built afresh from "second". A plain write to m_sName would have
    // left the id of "first" behind.
    EXPECT_EQ(oId.m_uId, qCHashId::BuildId("second"_qs, 0));
}

// A stand-in for the cinematic sound bloc: the one function property of the program.
class qCTestCineBloc
{
    qDECLARE_CLASS(qCTestCineBloc, qCNullClass, 900104)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    // The accessors are static functions that get the bloc as an argument, which is the plain
    // function pointer type that qCTFunctionsMetaProperty expects.
    struct _qThisUiType
    {
        static float GetInformativeDuration(qSFunctionsMetaPropertyInfo const& a_roInfo, qCTestCineBloc const& a_roBloc)
        {
            // The record is built for one call and gone afterwards, so its fields are saved here
            // for the test to look at. They go to statics because the bloc arrives as const.
            ms_uSeenMemberId = a_roInfo.m_uMemberId;
            ms_uSeenIndex = a_roInfo.m_uIndex;
            return a_roBloc.m_bHasEvent ? a_roBloc.m_fEventDuration : 0.0f;
        }
        // Does nothing, yet its address is not null, so the property still reports a setter and
        // _CanSetValue is true.
        static void SetInformativeDuration(qSFunctionsMetaPropertyInfo const&, qCTestCineBloc&, float) {}
    };

    bool m_bHasEvent = false;
    float m_fEventDuration = 0.0f;
    static inline unsigned int ms_uSeenMemberId = 0;
    static inline unsigned int ms_uSeenIndex = 0;
};

qIMPLEMENT_CLASS(qCTestCineBloc);

// The parameter is left unnamed because _qRegisterFunctionsProperty takes the meta-class from
// qCTRegisterClass, whose ms_pMetaClass must already be set when this runs.
void qCTestCineBloc::StaticConstructor(qCMetaClass&)
{
    qIMetaProperty& roProperty = _qRegisterFunctionsProperty(
        0, 115140827,
        "qThisType::_qThisUiType::GetInformativeDuration/qThisType::_qThisUiType::SetInformativeDuration"_qs,
        &_qThisUiType::GetInformativeDuration, &_qThisUiType::SetInformativeDuration, g_sCurrentCategory);
    roProperty.SetLabel("Informative duration"_qs);
    static_cast<qIMetaField&>(roProperty).SetUnit(qCUnit::S);
    // The flag is a mark beside the accessors: _CanSetValue looks at the setter pointer alone,
    // which is why the test can expect the flag and a writable answer together.
    roProperty.SetFlag(qIMetaField::c_uFlagReadOnly, true);
}

TEST(qCTFunctionsMetaProperty, ReadsThroughFreeFunctionsWithTheAccessRecord)
{
    qIMetaProperty const* const pDuration =
        qCTRegisterClass<qCTestCineBloc>::ms_pMetaClass->FindProperty(115140827, false);
    ASSERT_NE(pDuration, nullptr);
    EXPECT_TRUE(pDuration->GetLabel().Equals("Informative duration"));
    EXPECT_TRUE(pDuration->HasFlag(qIMetaField::c_uFlagReadOnly));
    EXPECT_EQ(pDuration->GetType(), qTGetNativeMetaClass<float>());
    EXPECT_TRUE(pDuration->HasGetter() && pDuration->HasSetter() && pDuration->_CanSetValue());
    EXPECT_FALSE(pDuration->_IsIndexed());
    qCTestCineBloc oBloc;
    qCVariant oRead;
    pDuration->_GetValue(&oBloc, oRead, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(oRead.IsOwned());
    EXPECT_EQ(oRead.GetValue<float>(), 0.0f) << "no event";
    oBloc.m_bHasEvent = true;
    oBloc.m_fEventDuration = 2.5f;
    // The variant still holds the first result; _GetValue destructs it before building the new
    // one. Index 4 is passed so that the record can be told apart from the default of 0xFFFFFFFF.
    pDuration->_GetValue(&oBloc, oRead, 4, 0);
    EXPECT_EQ(oRead.GetValue<float>(), 2.5f);
    EXPECT_EQ(qCTestCineBloc::ms_uSeenMemberId, 115140827u);
    EXPECT_EQ(qCTestCineBloc::ms_uSeenIndex, 4u);

    // Without functions: nothing to read or write.
    qCTFunctionsMetaProperty<qCTestCineBloc, float> oNone(nullptr, nullptr);
    EXPECT_FALSE(oNone.HasGetter() || oNone.HasSetter() || oNone._CanSetValue());
    // The variant holds 2.5 at this point, so finding it empty afterwards shows that the output is
    // cleared before the missing getter is noticed.
    oNone._GetValue(&oBloc, oRead, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(oRead.IsEmpty());
    EXPECT_FALSE(oNone.SetValue(&oBloc, oRead, 0xFFFFFFFFu, 0));
}

// "Value" of a variant: an owned copy out, an owned copy in, any type.
TEST(qCVariantValueMetaProperty, CopiesTheHeldValue)
{
    qIMetaClass const& roVariantClass = *qCTRegisterClass<qCVariant>::ms_pMetaClass;
    qIMetaProperty const* const pValue = roVariantClass.FindProperty(1810, false);
    ASSERT_NE(pValue, nullptr);
    EXPECT_TRUE(pValue->GetName().Equals("Value"));
    // The property sets no type, since a variant may hold anything; callers must take the type
    // from the value they read.
    EXPECT_EQ(pValue->GetType(), nullptr);
    qCColor oColor(0.25f, 0.5f, 0.75f, 1.0f);
    qCVariant oHolder;
    // The holder merely refers to the local colour (the last argument is false), so an owned
    // result at another address must be a copy made by the read.
    oHolder.Construct(&oColor, *qCTRegisterClass<qCColor>::ms_pMetaClass, false);
    qCVariant oRead;
    pValue->_GetValue(&oHolder, oRead, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(oRead.IsOwned());
    EXPECT_NE(oRead.GetValuePtr(), &oColor);
    EXPECT_EQ(oRead.GetType(), qCTRegisterClass<qCColor>::ms_pMetaClass);
    EXPECT_EQ(oRead.GetValue<qCColor>().m_fB, 0.75f);
    // Any type is written; the holder then owns a copy.
    EXPECT_TRUE(pValue->SetValue(&oHolder, qTOwnedVariant(3.5f), 0xFFFFFFFFu, 0));
    // The holder changes from an unowned colour to an owned float, so the write replaces the type
    // and the ownership along with the value.
    EXPECT_TRUE(oHolder.IsOwned());
    EXPECT_EQ(oHolder.GetType(), qTGetNativeMetaClass<float>());
    EXPECT_EQ(oHolder.GetValue<float>(), 3.5f);
    // An empty source is refused; an empty holder reads as nothing.
    EXPECT_FALSE(pValue->SetValue(&oHolder, qCVariant(), 0xFFFFFFFFu, 0));
    EXPECT_EQ(oHolder.GetValue<float>(), 3.5f);
    // The variant from the first read is reused on purpose: it still holds the colour, and an
    // empty holder must not clear it. A function property without a getter does the opposite and
    // empties its output, so callers cannot rely on one behaviour for both.
    qCVariant oEmpty;
    pValue->_GetValue(&oEmpty, oRead, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oRead.GetType(), qCTRegisterClass<qCColor>::ms_pMetaClass) << "left as it was";
}
