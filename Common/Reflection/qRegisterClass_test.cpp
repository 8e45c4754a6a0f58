/*
 * Registers a family of test classes and two enums with the reflection system, then checks the
 * meta-classes that result. Static initialisation only records initializers; a global test
 * environment then invokes the start-up phases one priority at a time, from 7000 down to 3700, and
 * stores what it sees after them in g_oTestStartUp. The StaticConstructor and
 * qEnumStaticConstructor functions fill in attributes, properties, a method and enum values on the
 * way. The tests read either those snapshots or the live lister, so they rely on the environment
 * having run before them, and its TearDown dismantles the shared state after the last one.
 */
#include "Common/Reflection/qRegisterClass.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qReflection_testutil.h"
#include "Common/Reflection/qTypedPtr.h"

// The leaf first: its initializer runs before its super classes' and must
// still build them first.
qIMPLEMENT_CLASS(qCTestLeaf);
qIMPLEMENT_CLASS(qCTestMiddle);
qIMPLEMENT_CLASS(qCTestRoot);
qIMPLEMENT_CLASS(qCTestOther);
qIMPLEMENT_CLASS(qITestAbstract);
qIMPLEMENT_CLASS(qCTestKind);
qIMPLEMENT_CLASS(qCTestFromKind);
qIMPLEMENT_CLASS(qCTestLayoutChild);
qIMPLEMENT_CLASS(qCTestLayoutRoot);
qIMPLEMENT_ENUM(ETestColour, c_uTestColourId);
qIMPLEMENT_ENUM(ETestSmall, c_uTestSmallId);

// Filled by qCReflectionStartUp::SetUp and read by StartUpPhasesRunInPriorityOrder. Intermediate
// states vanish as later phases run, so they have to be kept here.
qSTestStartUp g_oTestStartUp;

namespace
{
// Gives the byte distance from the start of the object to one of its members. The pointer must
// point into that same object. For m_fSpeedMean of qCTestRoot the result is 12, which
// MemberRegistrationNamesArgumentsAndCategories expects.
template <class T>
unsigned long _qOffset(T const& a_rtObject, void const* a_pMember)
{
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_rtObject));
}

// The attribute is created on the heap and not deleted here; the caller gets a reference to the
// registered object. The category is whatever g_sCurrentCategory holds at the moment of the call,
// so the order of calls in a StaticConstructor matters.
qIMetaAttribute& _qAddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                                qIMetaType const* a_pType, unsigned long a_uOffset)
{
    qIMetaAttribute* const pAttribute = new qIMetaAttribute();
    pAttribute->SetType(a_pType);
    __qRegisterAttribute(0, a_roMetaClass, *pAttribute, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory,
                         a_uOffset);
    return *pAttribute;
}

// Takes the category from g_sCurrentCategory like _qAddAttribute. The name may be a lone getter or
// a "getter/setter" pair, and a_bSetter is passed separately, so the two can disagree.
void _qAddProperty(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName, bool a_bSetter)
{
    qCTestProperty* const pProperty = new qCTestProperty(a_bSetter);
    __qRegisterProperty(0, a_roMetaClass, *pProperty, a_uId, qCTStr<char>(a_szName, true, true), g_sCurrentCategory);
}

// A template-like meta-class: its display name needs the other classes.
class qCTestNamedMetaClass : public qCMetaClass
{
public:
    // Replaces the provisional name "qCTestTemplate" given at registration. The snapshots expect
    // the old name to survive phase 3800 and the new one to be there after 3700.
    void BuildFinalName() override { m_sName = "qCTestTemplate<qFloat>"_qs; }
};

// Builds the meta-class at most once for as long as its id stays registered. SetUp runs the
// initializers a second time, and without the id lookup that run would create a second meta-class
// with the same id.
void _qInitializeTestNamedMetaClass()
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (roLister.TryFindMetaClass(c_uTestNamedId))
        return;
    qCTestNamedMetaClass* const pMetaClass = new qCTestNamedMetaClass();
    pMetaClass->SetId(c_uTestNamedId);
    pMetaClass->SetName("qCTestTemplate"_qs);
    roLister.RegisterMetaClass(*pMetaClass, nullptr);
}
// The constructor runs during static initialisation and hands over only a function pointer.
// Building the meta-class there would break the expectation that no class exists before start-up.
struct qCTestNamedRegistration
{
    qCTestNamedRegistration() { qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&_qInitializeTestNamedMetaClass); }
} s_oTestNamedRegistration;

// Null until qCTestRoot::StaticConstructor has registered attribute 101, which is why SetUp tests
// the pointer before asking for the label.
qIMetaAttribute const* _qRootSpeedMean()
{
    return qTTestMetaClass<qCTestRoot>().FindAttribute(101, false);
}

// Runs the reflection start-up phase by phase, as the application does,
// noting what each phase left behind; shuts down after the last test.
class qCReflectionStartUp : public testing::Environment
{
public:
    // Passing the same number as both bounds limits InvokeAll to a single priority, which leaves
    // room to record the state between phases. The calls must stay in descending order, and each
    // snapshot must stay between the two phases it separates.
    void SetUp() override
    {
        qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
        qSTestStartUp& ro = g_oTestStartUp;
        qCGlobalFunction::Sort();
        ro.m_uClassesBeforeStartUp = roLister.GetMetaClasses().GetLength();
        // A class that is registered but not built is marked by a pointer with all bits set, which
        // differs from null. It is only compared here, never dereferenced, and must be read before
        // phase 7000 builds the classes.
        ro.m_bColorPlaceholderBeforeStartUp =
            qCTRegisterClass<qCColor>::MetaClass() == reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));

        qCGlobalFunction::InvokeAll(true, 7000, 7000);
        ro.m_uClassesAfter7000 = roLister.GetMetaClasses().GetLength();
        // Taken only now because the lister holds no classes before phase 7000. The reference is
        // reused for the snapshots after 4000.
        qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
        ro.m_bRootInitializedAfter7000 = roRoot.HasFlag(qIMetaItem::c_uFlagInitialized);
        ro.m_bRootHasDefaultAspectAfter7000 = roRoot.GetDefaultAspect() != nullptr;
        ro.m_uRootAttributesAfter7000 = roRoot.GetAttributes().GetLength();
        // A deliberate second run: each initializer has to notice that its class already exists,
        // so the class count must not move.
        roLister.InitializeRegisteredMetaClasses();
        ro.m_uClassesAfterSecondInit = roLister.GetMetaClasses().GetLength();
        // The baseline for phase 6000: the count is expected to go from 0 here to 1 after it.
        ro.m_uFloatAdaptersAfter7000 = qTGetNativeMetaClass<float>()->GetAdapters().GetLength();

        qCGlobalFunction::InvokeAll(true, 6000, 6000);
        ro.m_uFloatAdaptersAfter6000 = qTGetNativeMetaClass<float>()->GetAdapters().GetLength();

        qCGlobalFunction::InvokeAll(true, 4000, 4000);
        ro.m_uRootAttributesAfter4000 = roRoot.GetAttributes().GetLength();
        ro.m_uInitFunctionsAfter4000 = roLister.GetInitFunctionsCount();
        ro.m_bLabelledAfter4000 = _qRootSpeedMean() && _qRootSpeedMean()->HasLabel();

        // The property with id 14683 is looked up on either side of phase 3900, to show that this
        // phase adds it and not the static constructors at 4000.
        qIMetaClass const* const pFloatBuffer = qCTRegisterClass<qCTBuffer<float>>::ms_pMetaClass;
        ro.m_bBufferObjectsAfter4000 = pFloatBuffer->FindProperty(14683, false) != nullptr;
        qCGlobalFunction::InvokeAll(true, 3900, 3900);
        ro.m_bBufferObjectsAfter3900 = pFloatBuffer->FindProperty(14683, false) != nullptr;
        qCGlobalFunction::InvokeAll(true, 3800, 3800);
        ro.m_bLabelledAfter3800 = _qRootSpeedMean() && _qRootSpeedMean()->HasLabel();
        // The pointer is fetched once and used again after 3700, because the final name is written
        // into the same meta-class object.
        qIMetaClass* const pNamed = roLister.TryFindMetaClass(c_uTestNamedId);
        ro.m_bNamedAfter3800 = pNamed && pNamed->GetName().Equals("qCTestTemplate<qFloat>");
        qCGlobalFunction::InvokeAll(true, 3700, 3700);
        ro.m_bNamedAfter3700 = pNamed && pNamed->GetName().Equals("qCTestTemplate<qFloat>");
    }

    // Undoes the phases in the opposite order, names at 3700 before classes at 7000. Between the
    // two, qCTestRoot can no longer be found by name but still by its id 900001; afterwards the
    // lister is empty.
    void TearDown() override
    {
        qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
        qCGlobalFunction::InvokeAll(false, 3700, 3700);
        EXPECT_EQ(roLister.TryFindMetaClassByName("qCTestRoot", true), nullptr) << "final names are cleaned at 3700";
        EXPECT_NE(roLister.TryFindMetaClass(900001), nullptr) << "the classes live until 7000";
        qCGlobalFunction::InvokeAll(false, 7000, 7000);
        EXPECT_EQ(roLister.GetMetaClasses().GetLength(), 0u);
        EXPECT_EQ(roLister.TryFindMetaClass(900001), nullptr);
    }
};
// googletest takes ownership of the environment and deletes it. Adding it from a static
// initializer puts it in place before the tests run, without a main function of its own.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCReflectionStartUp);
} // namespace

// Supplies the members that the start-up snapshots and
// MemberRegistrationNamesArgumentsAndCategories look for. Ids, names and the order of calls are
// all part of those expectations.
void qCTestRoot::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Exists only so that member addresses can be turned into offsets; its values are not used.
    static qCTestRoot const s_oSample;
    a_roMetaClass.SetLabel("Test root"_qs);
    _qAddAttribute(a_roMetaClass, 100, "m_uCount", qTGetNativeMetaClass<unsigned int>(),
                   _qOffset(s_oSample, &s_oSample.m_uCount));
    // Applies to the attributes and properties added after it in this function. Attribute 100
    // comes before it and therefore keeps an empty category, while 101 gets "Motion".
    g_sCurrentCategory = "Motion"_qs;
    _qAddAttribute(a_roMetaClass, 101, "m_fSpeedMean", qTGetNativeMetaClass<float>(),
                   _qOffset(s_oSample, &s_oSample.m_fSpeedMean));
    _qAddAttribute(a_roMetaClass, 102, "m_b", qTGetNativeMetaClass<bool>(), _qOffset(s_oSample, &s_oSample.m_b));
    // The four names differ in form: 103 is a pair with a setter, 104 a lone getter, 105 begins
    // with the letters "Is" without having them as a separate prefix, and 106 is a pair whose
    // setter flag is false.
    _qAddProperty(a_roMetaClass, 103, "GetSpeedMean/UiSetSpeedMean", true);
    _qAddProperty(a_roMetaClass, 104, "IsVisible", false);
    _qAddProperty(a_roMetaClass, 105, "Isolate", false);
    _qAddProperty(a_roMetaClass, 106, "IsVisible/SetVisible", false);
    // Two arguments are added before registration so that there is something to name. They become
    // "first" and "second"; "third" and "fourth" have no argument to go to.
    qIMetaMethod* const pMethod = new qIMetaMethod();
    pMethod->AddArgument();
    pMethod->AddArgument();
    __qRegisterMethod(0, *pMethod, 107, "Sc_DoThing"_qs, "first"_qs, "second"_qs, "third"_qs, "fourth"_qs, 2);
    // Unlike the attribute and property helpers, __qRegisterMethod is not given the class, so the
    // method is attached in a step of its own.
    a_roMetaClass.RegisterMethod(*pMethod);
}

void qCTestMiddle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    static qCTestMiddle const s_oSample;
    // The offset is measured from the start of a whole qCTestMiddle, so an inherited part in front
    // of m_iLevel is counted in it.
    _qAddAttribute(a_roMetaClass, 200, "m_iLevel", qTGetNativeMetaClass<int>(), _qOffset(s_oSample, &s_oSample.m_iLevel));
}

// Registers only the member this class adds; the attributes of its super classes come from their
// own static constructors.
void qCTestLeaf::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    static qCTestLeaf const s_oSample;
    _qAddAttribute(a_roMetaClass, 300, "m_dWeight", qTGetNativeMetaClass<double>(),
                   _qOffset(s_oSample, &s_oSample.m_dWeight));
}

void qCTestLayoutRoot::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    static qCTestLayoutRoot const s_oSample;
    _qAddAttribute(a_roMetaClass, 500, "m_uA", qTGetNativeMetaClass<unsigned int>(), _qOffset(s_oSample, &s_oSample.m_uA));
    _qAddAttribute(a_roMetaClass, 501, "m_b", qTGetNativeMetaClass<bool>(), _qOffset(s_oSample, &s_oSample.m_b));
}

void qCTestLayoutChild::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    static qCTestLayoutChild const s_oSample;
    // m_uA and m_b are left to qCTestLayoutRoot's constructor and are not repeated for the child.
    _qAddAttribute(a_roMetaClass, 510, "m_dD", qTGetNativeMetaClass<double>(), _qOffset(s_oSample, &s_oSample.m_dD));
}

// The unnamed pointer carries no data. Its type alone selects the overload for this enum, since an
// enum cannot have a static member function.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, ETestColour*)
{
    a_roMetaClass.SetLabel("Test colour"_qs);
    a_roMetaClass.AddEnumValue(901, TestRed, "Red"_qs);
    // The only value here with a fourth argument. The ids 901 to 903 identify the entries and are
    // separate from the enum's numeric values.
    a_roMetaClass.AddEnumValue(902, TestGreen, "Green"_qs, "Green colour"_qs);
    a_roMetaClass.AddEnumValue(903, TestBlue, "Blue"_qs);
}

// Chosen over the ETestColour overload by the pointer type. The numeric values are given as plain
// 0 and 1.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, ETestSmall*)
{
    a_roMetaClass.AddEnumValue(911, 0, "Zero"_qs);
    a_roMetaClass.AddEnumValue(912, 1, "One"_qs);
}

// Reads snapshots only: by the time a test runs, the phases are over and the live lister would
// show just the final state.
TEST(qCMetaClassLister, StartUpPhasesRunInPriorityOrder)
{
    qSTestStartUp const& ro = g_oTestStartUp;
    EXPECT_EQ(ro.m_uClassesBeforeStartUp, 0u) << "static initialisation only records initializers";
    EXPECT_GT(ro.m_uClassesAfter7000, 0u);
    EXPECT_TRUE(ro.m_bRootInitializedAfter7000);
    EXPECT_TRUE(ro.m_bRootHasDefaultAspectAfter7000);
    EXPECT_EQ(ro.m_uRootAttributesAfter7000, 0u) << "static constructors wait for 4000";
    EXPECT_EQ(ro.m_uClassesAfterSecondInit, ro.m_uClassesAfter7000) << "initializers run twice build nothing new";
    EXPECT_EQ(ro.m_uFloatAdaptersAfter7000, 0u);
    EXPECT_EQ(ro.m_uFloatAdaptersAfter6000, 1u) << "the string-format adapter comes at 6000";
    // These are attributes 100, 101 and 102; the properties and the method are not counted among
    // them.
    EXPECT_EQ(ro.m_uRootAttributesAfter4000, 3u);
    EXPECT_EQ(ro.m_uInitFunctionsAfter4000, 0u) << "the initializer list is freed after the static constructors";
    EXPECT_FALSE(ro.m_bLabelledAfter4000);
    EXPECT_TRUE(ro.m_bLabelledAfter3800);
    // False could also mean that the class was not found. The next check uses the same pointer and
    // rules that out.
    EXPECT_FALSE(ro.m_bNamedAfter3800);
    EXPECT_TRUE(ro.m_bNamedAfter3700);
    EXPECT_TRUE(ro.m_bColorPlaceholderBeforeStartUp) << "registered, not built";
    EXPECT_FALSE(ro.m_bBufferObjectsAfter4000) << "\"Objects\" comes after every static constructor";
    EXPECT_TRUE(ro.m_bBufferObjectsAfter3900);
}

// The sizes in the table assume 8-byte pointers and a 4-byte qCharW, so they hold only on
// platforms with that layout. The test classes use sizeof, so they can grow without an edit here.
TEST(qCMetaClassLister, EveryClassRegistersBeforeMainWithoutAList)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    struct Case
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned long m_uSize;
        unsigned long m_uAlign;
    } const aCases[] = {
        {1, "qCNullClass", 1, 1},     {2, "void", 0, 0},           {3, "qUInt8", 1, 1},   {4, "qInt8", 1, 1},
        {5, "qUInt16", 2, 2},         {6, "qInt16", 2, 2},         {7, "qUInt", 4, 4},    {8, "qInt", 4, 4},
        {9, "qBool", 1, 1},           {10, "qChar", 1, 1},         {11, "qSz", 8, 8},     {12, "qSzW", 8, 8},
        {13, "qPtr", 8, 8},           {15, "qFloat", 4, 4},        {16, "qDouble", 8, 8}, {21, "qCharW", 4, 4},
        {22, "qUInt64", 8, 8},        {23, "qInt64", 8, 8},        {17, "qCTypedPtr", 16, 8},
        {1754, "qIEnumSuperType", 8, 8}, {900001, "qCTestRoot", sizeof(qCTestRoot), 8},
        {900002, "qCTestMiddle", sizeof(qCTestMiddle), 8}, {900003, "qCTestLeaf", sizeof(qCTestLeaf), 8},
        {900020, "qITestAbstract", 8, 8}, {1856083, "qIAccess", 8, 8}, {56093, "qIStringFormatAccess", 8, 8},
        {17615403, "qCVariant", sizeof(qCVariant), 8}, {c_uTestColourId, "ETestColour", 4, 4}, {c_uTestSmallId, "ETestSmall", 1, 1},
    };
    for (Case const& c : aCases)
    {
        qIMetaClass* const pClass = roLister.TryFindMetaClass(c.m_uId);
        // Must be an ASSERT, because the following lines dereference the pointer.
        ASSERT_NE(pClass, nullptr) << c.m_szName;
        EXPECT_TRUE(pClass->GetName().Equals(c.m_szName)) << c.m_szName;
        EXPECT_EQ(pClass->GetObjectSizeAndAlign().m_uSize, c.m_uSize) << c.m_szName;
        EXPECT_EQ(pClass->GetObjectSizeAndAlign().m_uAlign, c.m_uAlign) << c.m_szName;
    }
    // These ids are gaps in the numbering of the built-in types and have to stay unassigned.
    for (unsigned int uFree : {14u, 18u, 19u, 20u})
        EXPECT_EQ(roLister.TryFindMetaClass(uFree), nullptr) << uFree;
    // An exact total: 17 + 1 + 5 + 13 + 11 + 13 + 9 + 2 = 71. Registering one more class anywhere
    // in the test program changes it, so the number and its breakdown must be updated together.
    EXPECT_EQ(roLister.GetMetaClasses().GetLength(), 71u)
        << "17 natives, void, 5 engine classes, 13 test classes, 11 kernel types and collections, "
           "13 test classes and collections of the property, method, collection and attribute tests, "
           "9 editor accesses, 2 test classes of the subject tests";
}

TEST(qCMetaClassLister, NativeVoidAbstractAndTypedPtrFlags)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    unsigned int const c_uNoVTable = qIMetaItem::c_uFlagNoVTable, c_uAbstract = qIMetaItem::c_uFlagAbstract;
    unsigned int const c_uOption1 = qIMetaItem::c_uFlagOption1, c_uOption2 = qIMetaItem::c_uFlagOption2;
    // Bits outside these four are masked off, so other flags, such as the initialized one, do not
    // disturb the comparison. For example, id 7 must show Option1 and NoVTable, while qCTestRoot
    // must show Option1 alone.
    unsigned int const c_uMask = c_uOption1 | c_uOption2 | c_uNoVTable | c_uAbstract;
    struct Case
    {
        unsigned int m_uId;
        unsigned int m_uFlags;
    } const aCases[] = {
        {7, c_uOption1 | c_uNoVTable},        {2, c_uOption1 | c_uNoVTable},  {900001, c_uOption1},
        {900020, c_uOption1 | c_uAbstract},   {1754, c_uOption1 | c_uAbstract}, {17, c_uOption1 | c_uOption2},
        {c_uTestColourId, c_uOption1 | c_uNoVTable},
    };
    for (Case const& c : aCases)
        EXPECT_EQ(roLister.TryFindMetaClass(c.m_uId)->GetFlags() & c_uMask, c.m_uFlags) << c.m_uId;
    qIMetaClass* const pVoid = roLister.TryFindMetaClass(2);
    // typeid on a dereferenced polymorphic pointer gives the dynamic type, so a class derived from
    // qCMetaClass would fail here.
    EXPECT_EQ(typeid(*pVoid), typeid(qCMetaClass)) << "void is a plain meta-class";
    EXPECT_EQ(pVoid->GetVersion(), qCVersion::ReflectionVersion);
    EXPECT_EQ(qTGetNativeMetaClass<void>(), pVoid);
    EXPECT_TRUE(roLister.TryFindMetaClass(1754)->GetLabel().Equals("Enum super type"));
}

// Covers three neighbours in one tree: the abstract interface qITestKind at the top, the concrete
// kind qCTestKind under it, and qCTestFromKind, an ordinary class with the same super class.
TEST(qCMetaClassLister, KindsHaveNoSizeNorConstructionButATree)
{
    qIMetaClass* const pKind = qCTRegisterClass<qCTestKind>::ms_pMetaClass;
    qIMetaClass* const pInterface = qCTRegisterClass<qITestKind>::ms_pMetaClass;
    ASSERT_EQ(typeid(*pKind), typeid(qCKindMetaClass));
    EXPECT_EQ(pKind->GetSuperClass(), pInterface);
    EXPECT_TRUE(pInterface->HasFlag(qIMetaItem::c_uFlagAbstract));
    EXPECT_FALSE(pKind->HasFlag(qIMetaItem::c_uFlagAbstract));
    EXPECT_TRUE(pKind->IsKindOf(*pInterface));
    qCTestKind const oObject;
    // The question is put to the interface's meta-class, yet the answer is the more derived class
    // that the object really has.
    EXPECT_EQ(static_cast<qCKindMetaClass*>(pInterface)->GetObjectBestMetaClass(&oObject), pKind);
    qIMetaClass* const pFromKind = qCTRegisterClass<qCTestFromKind>::ms_pMetaClass;
    EXPECT_EQ(typeid(*pFromKind), typeid(qCMetaClass)) << "a class declared as a class stays one under a kind";
    EXPECT_EQ(pFromKind->GetObjectSizeAndAlign().m_uSize, sizeof(qCTestFromKind));
    EXPECT_EQ(pFromKind->GetSuperClass(), pInterface);
}

TEST(qCMetaClassLister, LookupsAnswerTheFirstClassOrNullWithoutReport)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qIMetaClass* const pRoot = &qTTestMetaClass<qCTestRoot>();
    qCMetaTypeFullId oId;
    oId.Append(900001, false);
    // Same id but with the flag set. A full id compares both, so the lookup must miss even though
    // 900001 exists.
    qCMetaTypeFullId oFlagged;
    oFlagged.Append(900001, true);
    EXPECT_EQ(roLister.FindMetaClass(900001), pRoot);
    EXPECT_EQ(roLister.FindMetaClassByFullId(oId), pRoot);
    EXPECT_EQ(roLister.TryFindMetaClassByFullId(oFlagged), nullptr);
    EXPECT_EQ(roLister.FindMetaClass(123456789), nullptr);
    EXPECT_EQ(roLister.TryFindMetaClass(123456789), nullptr);
    EXPECT_EQ(roLister.FindMetaClassByName("qCTestRoot"), pRoot);
    // The second argument asks for an exact match of case: the lower-case name is found with false
    // and missed with true.
    EXPECT_EQ(roLister.TryFindMetaClassByName("qctestroot", false), pRoot);
    EXPECT_EQ(roLister.TryFindMetaClassByName("qctestroot", true), nullptr);
    EXPECT_EQ(roLister.TryFindMetaClassByName("qienumsupertype", false), roLister.TryFindMetaClass(1754));
    EXPECT_EQ(roLister.FindMetaClassByName("nothing"), nullptr);
    EXPECT_TRUE(roLister.HasMetaClass(*pRoot));
    // The null meta-class is an object of its own that is kept out of the list, so asking whether
    // it is registered answers false.
    EXPECT_FALSE(roLister.HasMetaClass(qCMetaClassLister::_GrabNullMetaClass()));
    EXPECT_TRUE(qCMetaClassLister::_GrabNullMetaClass().IsNullMetaClass());
    EXPECT_FALSE(pRoot->IsNullMetaClass());
}

// The macros above name the leaf before the middle and the root, so a list in plain initializer
// order would put the leaf first. The positions must come out as root, middle, leaf.
TEST(qCMetaClassLister, SuperClassesAreBuiltFirstWhateverTheInitializerOrder)
{
    qCMetaClassLister::tMetaClasses const& rvClasses = qCMetaClassLister::GrabInstance().GetMetaClasses();
    unsigned int uRoot = 0, uMiddle = 0, uLeaf = 0;
    // Find writes the position through the pointer. ASSERT stops the test on a miss, since an
    // index left at 0 would make the comparisons meaningless.
    ASSERT_TRUE(rvClasses.Find(&qTTestMetaClass<qCTestRoot>(), &uRoot));
    ASSERT_TRUE(rvClasses.Find(&qTTestMetaClass<qCTestMiddle>(), &uMiddle));
    ASSERT_TRUE(rvClasses.Find(&qTTestMetaClass<qCTestLeaf>(), &uLeaf));
    EXPECT_LT(uRoot, uMiddle);
    EXPECT_LT(uMiddle, uLeaf);
    EXPECT_EQ(qTTestMetaClass<qCTestLeaf>().GetSuperClass(), &qTTestMetaClass<qCTestMiddle>());
    EXPECT_EQ(qTTestMetaClass<qCTestMiddle>().GetSuperClass(), &qTTestMetaClass<qCTestRoot>());
    EXPECT_EQ(qTTestMetaClass<qCTestRoot>().GetSuperClass(), nullptr) << "the null class is nobody's super class";
}

TEST(qCMetaClassLister, InheritedClassesDirectOrAll)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qIMetaClass const* const pRoot = &qTTestMetaClass<qCTestRoot>();
    qIMetaClass const* const pMiddle = &qTTestMetaClass<qCTestMiddle>();
    qIMetaClass const* const pLeaf = &qTTestMetaClass<qCTestLeaf>();
    qCMetaClassLister::tConstMetaClasses vDirect, vAll, vLeaf, vByClass;
    // From the root, the direct query gives only the middle class, while the full one gives the
    // middle and then the leaf.
    roLister.ComputeInheritedClasses(*pRoot, vDirect);
    roLister.ComputeAllInheritedClasses(*pRoot, vAll);
    roLister.ComputeAllInheritedClasses(*pLeaf, vLeaf);
    // With true the meta-class itself answers for the whole subtree, so the count matches the
    // lister's 2.
    pRoot->ComputeInheritedClasses(vByClass, true);
    ASSERT_EQ(vDirect.GetLength(), 1u);
    EXPECT_EQ(vDirect[0], pMiddle);
    ASSERT_EQ(vAll.GetLength(), 2u);
    EXPECT_EQ(vAll[0], pMiddle);
    EXPECT_EQ(vAll[1], pLeaf);
    EXPECT_EQ(vLeaf.GetLength(), 0u) << "never the class itself";
    EXPECT_EQ(vByClass.GetLength(), 2u);

    // The iteration stops at the first non-zero answer.
    struct qCCounter
    {
        unsigned int m_uCalls = 0;
        qIteration::EType m_eAnswer = qIteration::Continue;
        qIteration::EType Visit(qIMetaClass const&)
        {
            ++m_uCalls;
            return m_eAnswer;
        }
    } oAll, oStop;
    oStop.m_eAnswer = qIteration::Stop;
    // The callback pairs an object address with a member function, so the counter has to stay
    // alive during the iteration. Continue lets both descendants be visited; Stop ends the walk
    // after one call.
    roLister.IterateAllInheritedClasses(*pRoot, qCTCall1<qIMetaClass const&, qIteration::EType>(&oAll, &qCCounter::Visit));
    roLister.IterateAllInheritedClasses(*pRoot, qCTCall1<qIMetaClass const&, qIteration::EType>(&oStop, &qCCounter::Visit));
    EXPECT_EQ(oAll.m_uCalls, 2u);
    EXPECT_EQ(oStop.m_uCalls, 1u);
    // The child list of the tree agrees with the lister.
    EXPECT_EQ(pRoot->GetChildClasses().GetLength(), 1u);
    EXPECT_EQ(pRoot->GetChildClasses().GetFirst(), pMiddle);
}

// Two classes compiled with one id silently share the first one's meta-class;
// the program's own classes must never do that.
TEST(qCMetaClassLister, RegisteredClassIdsAreUnique)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    // The one name let through is added on purpose by ADuplicateIdSharesTheFirstMetaClass, so this
    // check passes whichever of the two tests runs first.
    for (qCTStr<char> const& rsName : roLister.GetSharedIdNames())
        EXPECT_TRUE(rsName.Equals("qCTestDuplicate")) << rsName.m_sz << " shares the id of another class";
    // The loops start j at i + 1, so each pair is compared once and no class is compared with
    // itself. With 71 classes that is 71 * 70 / 2 = 2485 comparisons.
    qCMetaClassLister::tMetaClasses const& rvClasses = roLister.GetMetaClasses();
    // Collection meta-classes share their kind's class id and differ by full id.
    for (unsigned int i = 0; i < rvClasses.GetLength(); ++i)
        for (unsigned int j = i + 1; j < rvClasses.GetLength(); ++j)
            EXPECT_NE(rvClasses[i]->ComputeFullId(), rvClasses[j]->ComputeFullId()) << rvClasses[i]->GetName().m_sz;
}

TEST(qCMetaClassLister, ADuplicateIdSharesTheFirstMetaClass)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    // Both counts are taken first so that the checks measure only the change made here, whatever
    // was registered earlier.
    unsigned int const uClasses = roLister.GetMetaClasses().GetLength();
    unsigned int const uShared = roLister.GetSharedIdNames().GetLength();
    // Called by hand because qCTestDuplicate has no implement macro in the list above.
    qCTRegisterClass<qCTestDuplicate>::InitializeMetaClass();
    EXPECT_EQ(qCTRegisterClass<qCTestDuplicate>::ms_pMetaClass, &qTTestMetaClass<qCTestRoot>());
    EXPECT_EQ(roLister.GetMetaClasses().GetLength(), uClasses);
    // The new name is expected at index uShared, so the length is asserted before that element is
    // read.
    ASSERT_EQ(roLister.GetSharedIdNames().GetLength(), uShared + 1);
    EXPECT_TRUE(roLister.GetSharedIdNames()[uShared].Equals("qCTestDuplicate"));
    // A native type registered again keeps its first meta-class.
    qIMetaClass* const pUInt = qTGetNativeMetaClass<unsigned int>();
    qCTRegisterNativeClass<unsigned int, 7>::InitializeMetaClass();
    EXPECT_EQ(qTGetNativeMetaClass<unsigned int>(), pUInt);
    EXPECT_EQ(roLister.GetMetaClasses().GetLength(), uClasses);
}

// Covers the rules of the shortening: a trailing * or & is dropped and a known name is then
// replaced, so "qUInt*" becomes "int". Only whole names count, which leaves "qIntX" and "qSzW"
// alone, and an empty string stays empty.
TEST(qCMetaClassLister, SimplifyTypeName)
{
    struct Case
    {
        char const* m_szIn;
        char const* m_szOut;
    } const aCases[] = {
        {"qSz*", "string"}, {"qCVec3&", "qCVec3"}, {"qInt", "int"}, {"qUInt*", "int"}, {"qFloat", "float"},
        {"qBool&", "bool"}, {"qSzW", "qSzW"}, {"qIntX", "qIntX"}, {"", ""},
    };
    for (Case const& c : aCases)
    {
        // The function changes the string in place, so each case works on a fresh string.
        qCTString<char> s(c.m_szIn);
        qCMetaClassLister::SimplifyTypeName(s);
        EXPECT_TRUE(s.Equals(c.m_szOut)) << c.m_szIn << " gave " << s.m_sz;
    }
}

TEST(qCMetaClassLister, MemberRegistrationNamesArgumentsAndCategories)
{
    qCMetaClass& roRoot = qTTestMetaClass<qCTestRoot>();
    qIMetaMethod* const pMethod = roRoot.FindMethod(107, false);
    ASSERT_NE(pMethod, nullptr);
    // The method was registered as "Sc_DoThing"; the clean name has lost the "Sc_" prefix.
    EXPECT_TRUE(pMethod->GetCleanName().Equals("DoThing"));
    EXPECT_TRUE(pMethod->GrabArgument(0).GetName().Equals("first"));
    EXPECT_TRUE(pMethod->GrabArgument(1).GetName().Equals("second"));
    EXPECT_EQ(pMethod->GetClass(), &roRoot);
    EXPECT_TRUE(roRoot.FindAttribute(100, false)->GetCategory().Equals("")) << "the category starts empty";
    EXPECT_TRUE(roRoot.FindAttribute(101, false)->GetCategory().Equals("Motion"));
    // The expected value depends on the layout of qCTestRoot: a change to what lies in front of
    // m_fSpeedMean can move it.
    EXPECT_EQ(roRoot.FindAttribute(101, false)->m_uOffset, 12u);
    // The attribute was added without naming an aspect, so it must end up with the default one,
    // which exists since phase 7000.
    EXPECT_EQ(roRoot.FindAttribute(101, false)->m_pAspect, roRoot.GetDefaultAspect());
}
