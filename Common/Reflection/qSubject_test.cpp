// Record subjects over a small owner (a vector read through a getter, floats
// with units, a read-only word), the editor accesses they find, change
// notification up the tree and the reflection clipboard.
#include <gtest/gtest.h>

#include <cstdint>

#include "Common/Reflection/qEditorAccess.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qReflectionClipboard.h"
#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qVariant_testutil.h"

namespace
{
// What the notification callbacks saw, in order: 'F' field, 'T' type, with the level's label.
qCTString<char> g_sNotified;

// Entries are appended, each closed by a space, so one string comparison checks both which
// callbacks ran and in what order. The tests clear g_sNotified before each notification they look
// at.
void _qOnFieldSet(qCRecSubject const& a_roLevel, qCRecSubject const&, qSMemberNotificationCause::EType)
{
    g_sNotified += "F:";
    g_sNotified._AddStr(a_roLevel.GetLabel());
    g_sNotified += " ";
}

// Logs the changed subject beside the level, because the two differ when a change below the owner
// is reported: Plain seen at Owner gives "T:Owner<Plain ".
void _qOnOwnerSet(qCRecSubject const& a_roLevel, qCRecSubject const& a_roChanged, qSMemberNotificationCause::EType)
{
    g_sNotified += "T:";
    g_sNotified._AddStr(a_roLevel.GetLabel());
    g_sNotified += "<";
    g_sNotified._AddStr(a_roChanged.GetLabel());
    g_sNotified += " ";
}

// The tests only compare this pointer with the one from _qFieldHandler; the two differ in value,
// which tells the adapters apart.
qIValuesUiHandler* _qTypeHandler(qCSubject const&)
{
    return reinterpret_cast<qIValuesUiHandler*>(std::uintptr_t(0x10));
}

qIValuesUiHandler* _qFieldHandler(qCSubject const&)
{
    return reinterpret_cast<qIValuesUiHandler*>(std::uintptr_t(0x20));
}

typedef qCTMetaAdapterImpl<qIValuesUiAccess, qCFuncValuesUiAccess> tValuesUiAdapter;
} // namespace

// A value class seen by copy through its owner's getter.
struct qCSubjTestVec
{
    qDECLARE_CLASS(qCSubjTestVec, qCNullClass, 900401)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    float m_fX = 0.0f;
    float m_fY = 0.0f;
};

class qCSubjTestOwner
{
    qDECLARE_CLASS(qCSubjTestOwner, qCNullClass, 900410)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    // Returning by value makes a subject on this property own a copy, so a write to a component
    // has to come back through SetVec.
    qCSubjTestVec GetVec() const { return m_oVec; }
    void SetVec(qCSubjTestVec a_oVec)
    {
        m_oVec = a_oVec;
        // The count separates a write-back from a refused write that leaves the same contents
        // behind.
        ++m_uVecWrites;
    }
    int Twice(int a_i) { return 2 * a_i; }

    qCSubjTestVec m_oVec;
    unsigned int m_uVecWrites = 0;
    float m_fCentimeters = 0.0f;
    float m_fMeters = 0.0f;
    float m_fSeconds = 0.0f;
    float m_fPlain = 0.0f;
    // A refused write is recognised by this 7 still being there.
    unsigned int m_uFixed = 7;
};
qIMPLEMENT_CLASS(qCSubjTestVec);
qIMPLEMENT_CLASS(qCSubjTestOwner);

namespace
{
// Returns the attribute so that the caller can chain SetUnit or attach a callback. The offset must
// belong to a float, since the attribute is registered as float whatever the member is.
qIMetaAttribute& _qAddFloat(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, unsigned long a_uOffset,
                            char const* a_szLabel)
{
    qIMetaAttribute& ro = qTRegisterAttribute<float>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), a_uOffset);
    ro.SetLabel(qCTStr<char>(a_szLabel, true, true));
    return ro;
}
} // namespace

void qCSubjTestVec::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Vector"_qs);
    _qAddFloat(a_roMetaClass, 900402, "m_fX", offsetof(qCSubjTestVec, m_fX), "X");
    _qAddFloat(a_roMetaClass, 900403, "m_fY", offsetof(qCSubjTestVec, m_fY), "Y");
    tValuesUiAdapter* const pAdapter = new tValuesUiAdapter();
    // The fallback handler: qCRecSubject::FindApi gets to it only when the subject has no field or
    // its field offers no adapter.
    pAdapter->m_pfFunction = &_qTypeHandler;
    a_roMetaClass.AddMetaAdapter(*pAdapter, nullptr, 900404, "TypeUi"_qs);
}

void qCSubjTestOwner::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Owner"_qs);
    // Registered through accessors rather than by offset like the floats below, which is why its
    // subject holds a copy.
    qIMetaProperty& roVec = _qRegisterAccessorProperty<qCSubjTestOwner>(a_roMetaClass, 900411, "GetVec/SetVec"_qs,
                                                                       &qCSubjTestOwner::GetVec, &qCSubjTestOwner::SetVec);
    roVec.SetLabel("Vec"_qs);
    // The class qCSubjTestVec adapts the same interface with another function, so both lookups
    // have a candidate and the test can see which one wins.
    tValuesUiAdapter* const pAdapter = new tValuesUiAdapter();
    pAdapter->m_pfFunction = &_qFieldHandler;
    roVec.AddAdapter(*pAdapter, nullptr);
    // Centimeters and meters share a quantity, seconds are another, and m_fPlain has no unit.
    // Together they give the paste test its conversion cases.
    _qAddFloat(a_roMetaClass, 900412, "m_fCentimeters", offsetof(qCSubjTestOwner, m_fCentimeters), "Centimeters")
        .SetUnit(qCUnit::CM);
    _qAddFloat(a_roMetaClass, 900413, "m_fMeters", offsetof(qCSubjTestOwner, m_fMeters), "Meters").SetUnit(qCUnit::M);
    _qAddFloat(a_roMetaClass, 900414, "m_fSeconds", offsetof(qCSubjTestOwner, m_fSeconds), "Seconds").SetUnit(qCUnit::S);
    // m_fPlain is the only field here with a callback of its own; m_fMeters serves as the
    // counterpart without one.
    qCreateMemberNotificationAdapter(
        _qAddFloat(a_roMetaClass, 900415, "m_fPlain", offsetof(qCSubjTestOwner, m_fPlain), "Plain"), &_qOnFieldSet);
    // TrySetValue tests this flag, so even a value of the right type is turned away.
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 900416, "m_uFixed"_qs, offsetof(qCSubjTestOwner, m_uFixed))
        .SetFlag(qIMetaField::c_uFlagReadOnly, true);
    qTRegisterMethod(a_roMetaClass, &qCSubjTestOwner::Twice, 900417, "Twice"_qs, "a_i"_qs);
    typedef qCTMetaAdapterImpl<qIMemberNotificationAccess, qCFuncMemberNotificationAccess> tNotification;
    tNotification* const pNotification = new tNotification();
    pNotification->m_pfFunction = &_qOnOwnerSet;
    // Attached to the class and not to a field, so it also hears of changes to fields that have no
    // callback.
    a_roMetaClass.AddMetaAdapter(*pNotification, nullptr, 900418, "OwnerChanged"_qs);
}

namespace
{
qCMetaClass& _qOwnerClass()
{
    return qTTestMetaClass<qCSubjTestOwner>();
}

// A root subject on the owner and one child per field id given.
struct qSOwnerTree
{
    // Declared before m_oRoot, which designates it, so the owner is constructed first and
    // destroyed last.
    qCSubjTestOwner m_oOwner;
    qCRecSubject m_oRoot;

    qSOwnerTree() { m_oRoot.Set(&m_oOwner, _qOwnerClass(), nullptr, 0, nullptr, 0xFFFFFFFFu); }
    // Children are declared after the tree, so they leave it first.
    void Build(qCRecSubject& a_roParent, qCRecSubject& a_roChild, unsigned int a_uFieldId)
    {
        // The parent must already hold a value of a class type, since its type is dereferenced and
        // cast without a check: Vec has to be built before Y.
        qIMetaType const& roType = *a_roParent.m_oValue.GetType();
        qIMetaField const* const pField = static_cast<qIMetaClass const&>(roType).FindField(a_uFieldId, false);
        // A failed assertion leaves Build only, not the calling test, and the child is then not
        // linked.
        ASSERT_NE(pField, nullptr) << a_uFieldId;
        // Set must come before BuildFieldChild, as it replaces the child's value with an empty
        // one. The read then supplies the value and the default aspect.
        a_roChild.Set(qCVariant(), nullptr, 0, pField, 0xFFFFFFFFu);
        a_roParent.BuildFieldChild(a_roChild);
    }
};
} // namespace

TEST(qCRecSubject, AWriteIntoACopyIsWrittenBackIntoTheOwner)
{
    qSOwnerTree oTree;
    // Set before Build, because the getter copies the vector at that moment. Set later, this 1
    // would be overwritten by the 0 in the older copy when Y is written back.
    oTree.m_oOwner.m_oVec.m_fX = 1.0f;
    qCRecSubject oVec;
    qCRecSubject oY;
    oTree.Build(oTree.m_oRoot, oVec, 900411);
    oTree.Build(oVec, oY, 900403);
    // The rest depends on this: for a value that is not owned, SetValue would skip the write-back
    // and the setter count would stay 0.
    ASSERT_TRUE(oVec.m_oValue.IsOwned()) << "the getter gives a copy";
    EXPECT_EQ(oY.GetParent(), &oVec);

    ASSERT_TRUE(oY.TrySetValue(qTOwnedVariant(5.0f)));
    EXPECT_EQ(oTree.m_oOwner.m_oVec.m_fY, 5.0f) << "the copy was stored back through the setter";
    EXPECT_EQ(oTree.m_oOwner.m_oVec.m_fX, 1.0f);
    // One setter call, because Vec is the one level above Y with both a parent and a field; the
    // root ends the walk.
    EXPECT_EQ(oTree.m_oOwner.m_uVecWrites, 1u);
    qCVariant oRead;
    oY.GetValue(oRead);
    EXPECT_EQ(oRead.GetValue<float>(), 5.0f);

    // Refusals write nothing: the root, a method, a read-only field, a value of another type.
    qCRecSubject oMethod;
    oMethod.SetAsMethod(*_qOwnerClass().FindMethod(900417, false));
    // Nothing is read for a method, but the link gives it the parent on whose object InvokeMethod
    // calls.
    oTree.m_oRoot.BuildFieldChild(oMethod);
    qCRecSubject oFixed;
    oTree.Build(oTree.m_oRoot, oFixed, 900416);
    EXPECT_FALSE(oTree.m_oRoot.TrySetValue(qTOwnedVariant(5.0f)));
    EXPECT_FALSE(oMethod.TrySetValue(qTOwnedVariant(5)));
    // The value is unsigned like the field, so the refusal comes from the read-only flag and not
    // from a type mismatch.
    EXPECT_FALSE(oFixed.TrySetValue(qTOwnedVariant(9u)));
    EXPECT_EQ(oTree.m_oOwner.m_uFixed, 7u);
    // An int offered to a float field is refused by the first write, so SetValue returns before
    // the write-back and the count stays at 1.
    EXPECT_FALSE(oY.TrySetValue(qTOwnedVariant(3)));
    EXPECT_EQ(oTree.m_oOwner.m_uVecWrites, 1u);

    // A method subject calls on its parent's object.
    EXPECT_EQ(oMethod.GetMethod(), _qOwnerClass().FindMethod(900417, false));
    qCVariant aArguments[] = {qTOwnedVariant(21)};
    qCVariant oResult;
    EXPECT_TRUE(oMethod.InvokeMethod(qCTBuffer<qCVariant>(aArguments, 1), &oResult));
    EXPECT_EQ(oResult.GetValue<int>(), 42);
}

TEST(qCRecSubject, LabelsFromTheRootDown)
{
    qSOwnerTree oTree;
    qCRecSubject oVec;
    qCRecSubject oY;
    oTree.Build(oTree.m_oRoot, oVec, 900411);
    oTree.Build(oVec, oY, 900403);

    qCTString<char> s;
    oY.FormatTo(s);
    EXPECT_STREQ(s.m_sz, "{Owner.Vec.Y}");
    qCTString<wchar_t> ws;
    oY.FormatTo(ws);
    EXPECT_STREQ(ws.m_sz, L"{Owner.Vec.Y}");
    // Formatting and label building append to the string, so it has to be emptied between the
    // checks.
    s.Clear();
    oY.ComputeLabelRec(s, " / "_qs);
    EXPECT_STREQ(s.m_sz, "Owner / Vec / Y");
    s.Clear();
    oTree.m_oRoot.FormatTo(s);
    EXPECT_STREQ(s.m_sz, "{Owner}");
    EXPECT_EQ(qCRecSubject().GetLabel().GetLength(), 0u) << "no member, no value";
}

TEST(qCRecSubject, FieldAdaptersWinOverTypeAdapters)
{
    qSOwnerTree oTree;
    qCRecSubject oVec;
    oTree.Build(oTree.m_oRoot, oVec, 900411);
    qIMetaClass const& roApi = *qCTRegisterClass<qIValuesUiAccess>::ms_pMetaClass;

    void* const pFieldApi = oVec.FindApi(roApi, true);
    ASSERT_NE(pFieldApi, nullptr);
    EXPECT_EQ(static_cast<qIValuesUiAccess*>(pFieldApi)->GetHandler(oVec), _qFieldHandler(oVec));
    // The same value without the field: the type's adapter.
    qCRecSubject oLoose(oVec.m_oValue, nullptr, 0, nullptr, 0xFFFFFFFFu);
    // oLoose has no field, so the search goes straight to the value type, using the default aspect
    // that the constructor filled in.
    void* const pTypeApi = oLoose.FindApi(roApi, true);
    ASSERT_NE(pTypeApi, nullptr);
    EXPECT_EQ(static_cast<qIValuesUiAccess*>(pTypeApi)->GetHandler(oLoose), _qTypeHandler(oLoose));
    // With an empty value the base FindApi returns before it would dereference a type.
    EXPECT_EQ(qCRecSubject().FindApi(roApi, true), nullptr) << "a subject on nothing";
}

TEST(qIMemberNotificationAccess, TheFieldThenTheTypeAtEachLevelUpTheTree)
{
    qSOwnerTree oTree;
    qCRecSubject oPlain;
    oTree.Build(oTree.m_oRoot, oPlain, 900415);
    g_sNotified.Clear();
    qIMemberNotificationAccess::NotifyHierarchy(oPlain, qSMemberNotificationCause::Edit);
    // The field callback comes first at Plain's level, then the class callback one level up, with
    // Plain still passed as the changed subject.
    EXPECT_STREQ(g_sNotified.m_sz, "F:Plain T:Owner<Plain ");

    qCRecSubject oMeters;                   // a field without its own callback
    oTree.Build(oTree.m_oRoot, oMeters, 900413);
    g_sNotified.Clear();
    qIMemberNotificationAccess::NotifyHierarchy(oMeters, qSMemberNotificationCause::Edit);
    // The missing field callback drops the "F:" entry but does not stop the report to the owner's
    // class.
    EXPECT_STREQ(g_sNotified.m_sz, "T:Owner<Meters ");
}

TEST(qCReflectionClipboard, FloatsConvertOnlyBetweenUnitsOfOneQuantity)
{
    qSOwnerTree oTree;
    qCRecSubject oCentimeters;
    qCRecSubject oMeters;
    qCRecSubject oSeconds;
    qCRecSubject oPlain;
    qCRecSubject oFixed;
    oTree.Build(oTree.m_oRoot, oCentimeters, 900412);
    oTree.Build(oTree.m_oRoot, oMeters, 900413);
    oTree.Build(oTree.m_oRoot, oSeconds, 900414);
    oTree.Build(oTree.m_oRoot, oPlain, 900415);
    oTree.Build(oTree.m_oRoot, oFixed, 900416);
    // Assigned after the subjects were built, so the 250 found in the clipboard is the field's
    // current content and not the 0 from Build.
    oTree.m_oOwner.m_fCentimeters = 250.0f;

    qCReflectionClipboard oClipboard;
    oClipboard.Copy(oCentimeters);
    EXPECT_STREQ(oClipboard.m_sLabel.m_sz, "Owner / Centimeters");
    EXPECT_TRUE(oClipboard.m_oValue.IsOwned());
    oTree.m_oOwner.m_fCentimeters = 1.0f;   // the clipboard kept its own copy
    EXPECT_EQ(oClipboard.m_oValue.GetValue<float>(), 250.0f);

    struct Case
    {
        qCRecSubject const* m_pTarget;
        float const* m_pField;
        float m_fExpected;
    } const aCases[] = {
        {&oMeters, &oTree.m_oOwner.m_fMeters, 2.5f},              // a unit 100 times larger: divided by 100
        {&oSeconds, &oTree.m_oOwner.m_fSeconds, 250.0f},          // another quantity: unchanged
        {&oCentimeters, &oTree.m_oOwner.m_fCentimeters, 250.0f},  // the same unit: unchanged
        {&oPlain, &oTree.m_oOwner.m_fPlain, 250.0f},              // no unit: unchanged
    };
    for (Case const& c : aCases)
    {
        // The same 250 cm is pasted each time, so a paste must leave the clipboard's value alone.
        // The centimeter field was lowered to 1 above, so its 250 shows a real write.
        oClipboard.Paste(*c.m_pTarget);
        EXPECT_FLOAT_EQ(*c.m_pField, c.m_fExpected) << c.m_pTarget->GetLabel().m_sz;
    }

    // Several subjects: the first one's units decide; a refusing subject is skipped.
    oTree.m_oOwner.m_fMeters = oTree.m_oOwner.m_fPlain = 0.0f;
    qCRecSubject const* const apTargets[] = {&oMeters, &oFixed, &oPlain};
    qCRecSubject aTargets[3];
    for (unsigned int u = 0; u < 3; ++u)
        aTargets[u].Copy(*apTargets[u]);
    // Copy does not take over tree links, so without this step the targets would have no parent
    // object to write into.
    for (unsigned int u = 0; u < 3; ++u)
        oTree.m_oRoot.AddChild(aTargets[u]);
    // Meters comes first, so 250 cm becomes 2.5 and that number goes to Plain too, which got 250
    // when pasted alone. The read-only target in the middle shows that a refusal does not end the
    // paste.
    oClipboard.Paste(aTargets, 3);
    EXPECT_FLOAT_EQ(oTree.m_oOwner.m_fMeters, 2.5f);
    EXPECT_FLOAT_EQ(oTree.m_oOwner.m_fPlain, 2.5f);
    EXPECT_EQ(oTree.m_oOwner.m_uFixed, 7u);

    // A copy given a unit by hand, and an emptied clipboard that pastes nothing.
    oClipboard.Copy("Length"_qs, qTOwnedVariant(3.0f), &qCUnit::M);
    oClipboard.Paste(oCentimeters);
    EXPECT_FLOAT_EQ(oTree.m_oOwner.m_fCentimeters, 300.0f);
    oClipboard.Clear();
    EXPECT_TRUE(oClipboard.m_oValue.IsEmpty());
    // The 300 from the previous paste must survive, which shows that nothing was written.
    oClipboard.Paste(oCentimeters);
    EXPECT_FLOAT_EQ(oTree.m_oOwner.m_fCentimeters, 300.0f);
}

TEST(qIAccess, EditorAccessesRegisterUnderTheAccessRoot)
{
    qIMetaClass const& roAccess = *qCTRegisterClass<qIAccess>::ms_pMetaClass;
    struct Case
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        bool m_bConstructible;
    } const aCases[] = {
        {qCTRegisterClass<qIMemberNotificationAccess>::ms_pMetaClass, 218289110, false},
        {qCTRegisterClass<qIPopupMenuAccess>::ms_pMetaClass, 23040494, false},
        {qCTRegisterClass<qIConfirmDestroyAccess>::ms_pMetaClass, 57191, false},
        {qCTRegisterClass<qISaveRestoreAccess>::ms_pMetaClass, 263940145, false},
        {qCTRegisterClass<qIValuesUiAccess>::ms_pMetaClass, 56092, false},
        {qCTRegisterClass<qCFuncValuesUiAccess>::ms_pMetaClass, 56095, true},
        {qCTRegisterClass<qIDraw3dAccess>::ms_pMetaClass, 2118893, false},
        {qCTRegisterClass<qCFuncDraw3dAccess>::ms_pMetaClass, 2118894, false},
        {qCTRegisterClass<qISnap3dAccess>::ms_pMetaClass, 8422812, false},
    };
    for (Case const& c : aCases)
    {
        // Asserted and not merely expected, because the checks below dereference the class.
        ASSERT_NE(c.m_pClass, nullptr) << c.m_uId;
        EXPECT_EQ(c.m_pClass->GetId(), c.m_uId);
        EXPECT_TRUE(c.m_pClass->IsKindOf(roAccess)) << c.m_uId;
        // The construction functions are read as members of qCMetaClass, hence the cast from the
        // interface pointer.
        qCMetaClass const& roClass = static_cast<qCMetaClass const&>(*c.m_pClass);
        EXPECT_EQ(roClass.m_pfDefaultConstruct != nullptr, c.m_bConstructible) << c.m_uId;
        EXPECT_EQ(roClass.m_pfCopyConstruct != nullptr, c.m_bConstructible) << c.m_uId;
    }
    // The function forms call their pointer when it is set.
    qCFuncMemberNotificationAccess oNotification;
    // This function form reports the meta-class of its interface, whereas qCFuncValuesUiAccess has
    // an entry with its own id above.
    EXPECT_EQ(oNotification.GetMetaClass(), qCTRegisterClass<qIMemberNotificationAccess>::ms_pMetaClass);
    qCRecSubject const oSubject;
    // No function is set, so the call just has to return without doing harm.
    oNotification.FieldSet(oSubject, oSubject, qSMemberNotificationCause::Edit);
    qCFuncValuesUiAccess oValues;
    EXPECT_EQ(oValues.GetHandler(oSubject), nullptr);
    oValues.m_pfFunction = &_qFieldHandler;
    // The copy must carry the function pointer along, since GetHandler depends on it.
    qCFuncValuesUiAccess const oCopy(oValues);
    EXPECT_EQ(oCopy.GetHandler(oSubject), _qFieldHandler(oSubject));
}
