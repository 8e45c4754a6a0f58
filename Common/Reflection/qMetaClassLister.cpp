// The class list, its start-up phases and the member registration calls.
#include "Common/Reflection/qMetaClassLister.h"

#include <new>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qSz.h"

qCTStr<char> g_sCurrentCategory;

namespace
{
typedef qCTVector<qCMetaClassLister::tInitFunction, qCBasicAllocator, 0> tInitFunctions;
typedef qCTVector<qCMetaClassLister::tStaticConstructor, qCBasicAllocator, 0> tStaticConstructors;
typedef qCMetaClassLister::tMetaClasses tMetaClasses;

// Constant-initialised, so static initialisers of any file may register first.
bool s_bBuilt = false;
// Null until GrabInstance makes the list and again after termination. The meta-classes it points
// to are owned here too: TerminateRegisteredMetaClasses deletes them.
tMetaClasses* s_pvMetaClasses = nullptr;
// Also becomes null once the static constructors ran; registration and GetInitFunctionsCount read
// that null as "phase over".
tInitFunctions* s_pvInitFunctions = nullptr;
tStaticConstructors* s_pvStaticConstructors = nullptr;  // parallel to the meta-classes until phase 4000
typedef qCTVector<qCTStr<char>, qCBasicAllocator, 0> tNames;
// Unlike the two lists above, this one survives the static constructors and is freed only at
// termination.
tNames* s_pvSharedIdNames = nullptr;
// Has no data members: the state is in the statics above. Its destructor frees at exit what was
// not terminated before.
qCMetaClassLister s_oLister;

// Pairs with _qDelete: both go through qCBasicAllocator, so a list made here must not be released
// with a plain delete.
template <class T>
T* _qNew()
{
    return new (qCBasicAllocator::Allocate(sizeof(T), alignof(T))) T();
}

// Takes the pointer by reference and nulls it, so a repeated call does nothing and the null can
// serve as a "freed" mark.
template <class T>
void _qDelete(T*& a_rp)
{
    if (!a_rp)
        return;
    a_rp->~T();
    qCBasicAllocator::Deallocate(a_rp, sizeof(T), alignof(T));
    a_rp = nullptr;
}

// Going through GrabInstance first means that a lookup before the first registration, or after
// termination, walks an empty list instead of following a null pointer.
tMetaClasses const& _qGrabMetaClasses()
{
    qCMetaClassLister::GrabInstance();
    return *s_pvMetaClasses;
}

void _qCMetaClassListerInitializeRegisteredMetaClasses(bool a_bInit)
{
    if (a_bInit)
        qCMetaClassLister::GrabInstance().InitializeRegisteredMetaClasses();
    else
        qCMetaClassLister::GrabInstance().TerminateRegisteredMetaClasses();
}
qCGlobalFunction _qCMetaClassListerInitializeRegisteredMetaClasses_GlobFunc(
    &_qCMetaClassListerInitializeRegisteredMetaClasses, qSGlobalFunctionPriority::ReflectionClasses, nullptr);

// There is nothing to undo on false: the classes are destroyed by the function above, which
// handles both directions.
void _qCMetaClassListerInvokeStaticConstructors(bool a_bInit)
{
    if (a_bInit)
        qCMetaClassLister::GrabInstance().InvokeStaticConstructors();
}
qCGlobalFunction _qCMetaClassListerInvokeStaticConstructors_GlobFunc(
    &_qCMetaClassListerInvokeStaticConstructors, qSGlobalFunctionPriority::ReflectionStaticConstructors, nullptr);

qCGlobalFunction _qGenerateDummyLabels_GlobFunc(&_qGenerateDummyLabels, qSGlobalFunctionPriority::ReflectionDummyLabels,
                                                nullptr);
qCGlobalFunction _qBuildFinalNames_GlobFunc(&_qBuildFinalNames, 3700, nullptr);

bool _qIsUpperAscii(char a_c)
{
    return a_c >= 'A' && a_c <= 'Z';
}

// "m_fSpeed" hands "Speed" to BuildDummyLabel. A name without a capital, such as "m_x", gets no
// label at all.
void _qLabelAttribute(qIMetaAttribute& a_roAttribute)
{
    // The member prefix ("m_f", "m_u", ...) runs up to the first capital.
    qCTStr<char> const& rsName = a_roAttribute.GetName();
    for (unsigned int i = 0; i < rsName.GetLength(); ++i)
    {
        if (_qIsUpperAscii(rsName[i]))
        {
            qIMetaItem::BuildDummyLabel(rsName + i, a_roAttribute.GrabLabel());
            return;
        }
    }
}

// Reduces the name to its bare subject before labelling it. With both accessors,
// "GetSpeed/SetSpeed" is cut after the slash to "SetSpeed"; if GetCleanName leaves that as it is,
// the prefix loop makes it "Speed".
void _qLabelProperty(qIMetaProperty& a_roProperty)
{
    qCTStr<char> sName(a_roProperty.GetName());
    if (a_roProperty.HasGetter() && a_roProperty.HasSetter())
    {
        unsigned int const uSlash = sName.FindFirstIndex('/');
        // 0xFFFFFFFF is the "not found" answer; the name is then kept whole.
        if (uSlash != 0xFFFFFFFFu)
            sName = sName + (uSlash + 1);
    }
    sName = qIMetaItem::GetCleanName(sName);
    static qCTStr<char> const c_asPrefixes[] = {"Is"_qs, "Get"_qs, "Set"_qs};
    // The loop goes on after a match, so prefixes can come off one after another, but only in this
    // order: "IsGetReady" ends as "Ready", while "GetIsReady" stops at "IsReady" because "Is" was
    // already tried.
    for (qCTStr<char> const& rsPrefix : c_asPrefixes)
    {
        unsigned int const uPrefix = rsPrefix.GetLength();
        // The name must be longer than the prefix, which keeps both the comparison and the read of
        // the next character inside it. The capital test leaves words that merely start alike
        // untouched, such as "Settings" or "Island".
        if (sName.GetLength() > uPrefix && std::memcmp(sName.m_sz, rsPrefix.m_sz, uPrefix) == 0 &&
            _qIsUpperAscii(sName[uPrefix]))
            sName = sName + uPrefix;
    }
    qIMetaItem::BuildDummyLabel(sName, a_roProperty.GrabLabel());
}

// Names as many arguments as the smallest of three limits allows: the given count, the four name
// slots and the arguments the call really has. A count of 3 on a call with 2 arguments names 2.
void _qNameArguments(qIMetaCall& a_roCall, qCTStr<char> const* const a_apsNames[4], unsigned int a_uCount)
{
    unsigned int uCount = a_uCount < 4 ? a_uCount : 4;
    if (uCount > a_roCall.GetArgumentsCount())
        uCount = a_roCall.GetArgumentsCount();
    // Counts down with the test before the decrement, so the unsigned index stops at 0 and a count
    // of 0 skips the loop.
    for (unsigned int i = uCount; i-- > 0;)
        a_roCall.GrabArgument(i).SetName(*a_apsNames[i]);
}
} // namespace

// ------------------------------------------------------------------- lister

qCMetaClassLister::~qCMetaClassLister()
{
    // After an explicit termination the flag is false and nothing is left to do here.
    if (s_bBuilt)
        TerminateRegisteredMetaClasses();
}

// The flag, not the pointers, decides whether lists are made, because two of the pointers are null
// again after the static constructors ran. After termination the next call starts over with empty
// lists. There is no lock.
qCMetaClassLister& qCMetaClassLister::GrabInstance()
{
    if (!s_bBuilt)
    {
        s_bBuilt = true;
        s_pvMetaClasses = _qNew<tMetaClasses>();
        s_pvInitFunctions = _qNew<tInitFunctions>();
        s_pvStaticConstructors = _qNew<tStaticConstructors>();
        s_pvSharedIdNames = _qNew<tNames>();
    }
    return s_oLister;
}

void qCMetaClassLister::RegisterMetaClassInit(tInitFunction a_pfInit)
{
    // Makes the lists first, so that a null list below can only mean that the static constructors
    // ran.
    GrabInstance();
    // Once the static constructors ran, nothing would call it any more.
    if (s_pvInitFunctions)
        s_pvInitFunctions->AddParam(a_pfInit);
}

// The lister takes over the meta-class and deletes it at termination, so it must come from new, be
// registered once and not be deleted elsewhere. A null static constructor is stored as well:
// leaving it out would shift the later entries against their classes.
void qCMetaClassLister::RegisterMetaClass(qIMetaClass& a_roMetaClass, tStaticConstructor a_pfStaticConstructor)
{
    GrabInstance();
    s_pvMetaClasses->AddParam(&a_roMetaClass);
    // A class registered after the static constructors ran gets none.
    if (s_pvStaticConstructors)
        s_pvStaticConstructors->AddParam(a_pfStaticConstructor);
}

qCMetaClassLister::tMetaClasses const& qCMetaClassLister::GetMetaClasses() const
{
    return _qGrabMetaClasses();
}

bool qCMetaClassLister::HasMetaClass(qIMetaClass const& a_roMetaClass) const
{
    for (qIMetaClass const* p : _qGrabMetaClasses())
        if (p == &a_roMetaClass)
            return true;
    return false;
}

qIMetaClass* qCMetaClassLister::TryFindMetaClass(unsigned int a_uId) const
{
    for (qIMetaClass* p : _qGrabMetaClasses())
        if (p->GetId() == a_uId)
            return p;
    return nullptr;
}

qIMetaClass* qCMetaClassLister::TryFindMetaClassByName(char const* a_szName, bool a_bCaseSensitive) const
{
    for (qIMetaClass* p : _qGrabMetaClasses())
    {
        qCTSz<char> const sName(p->GetName().m_sz);
        if (a_bCaseSensitive ? sName.Equals(a_szName) : sName.EqualsInsensitive(a_szName))
            return p;
    }
    return nullptr;
}

// Linear, and the full id is computed anew for each class visited, so repeated lookups are better
// kept by the caller.
qIMetaClass* qCMetaClassLister::TryFindMetaClassByFullId(qCMetaTypeFullId const& a_roId) const
{
    for (qIMetaClass* p : _qGrabMetaClasses())
        if (p->ComputeFullId() == a_roId)
            return p;
    return nullptr;
}

// Appends to a_rvOut without clearing it; results of several calls can be gathered in one vector.
void qCMetaClassLister::ComputeInheritedClasses(qIMetaClass const& a_roBase, tConstMetaClasses& a_rvOut) const
{
    for (qIMetaClass const* p : _qGrabMetaClasses())
        if (p->GetSuperClass() == &a_roBase)
            a_rvOut.AddParam(p);
}

// Stops at the first answer other than qIteration::Continue. The live list is being walked, so the
// call must not register classes.
void qCMetaClassLister::IterateInheritedClasses(qIMetaClass const& a_roBase,
                                                qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall) const
{
    for (qIMetaClass const* p : _qGrabMetaClasses())
        if (p->GetSuperClass() == &a_roBase && a_roCall.Call(*p) != qIteration::Continue)
            return;
}

// Relies on IsKindOf to follow the whole super class chain; the address test keeps a_roBase itself
// out.
void qCMetaClassLister::ComputeAllInheritedClasses(qIMetaClass const& a_roBase, tConstMetaClasses& a_rvOut) const
{
    for (qIMetaClass const* p : _qGrabMetaClasses())
        if (p != &a_roBase && p->IsKindOf(a_roBase))
            a_rvOut.AddParam(p);
}

void qCMetaClassLister::IterateAllInheritedClasses(qIMetaClass const& a_roBase,
                                                   qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall) const
{
    for (qIMetaClass const* p : _qGrabMetaClasses())
        if (p != &a_roBase && p->IsKindOf(a_roBase) && a_roCall.Call(*p) != qIteration::Continue)
            return;
}

// The marks are dropped before the comparison, so "qUInt*" becomes "qUInt" and then "int". What
// remains must match entirely: "qFloat const&" ends as "qFloat const" and is not renamed.
void qCMetaClassLister::SimplifyTypeName(qCTString<char>& a_rsText)
{
    a_rsText.RemoveAny('&');
    a_rsText.RemoveAny('*');
    struct Rename
    {
        char const* m_szFrom;
        qCTStr<char> m_sTo;
    };
    static Rename const c_aRenames[] = {
        {"qSz", "string"_qs}, {"qInt", "int"_qs}, {"qUInt", "int"_qs}, {"qFloat", "float"_qs}, {"qBool", "bool"_qs},
    };
    for (Rename const& roRename : c_aRenames)
    {
        if (a_rsText.Equals(roRename.m_szFrom))
        {
            a_rsText = roRename.m_sTo;
            return;
        }
    }
}

// Works in two passes: the initializers run first and may register classes, then each class not
// yet flagged as initialized is initialized. The flag keeps a class that was already done from
// being done twice.
void qCMetaClassLister::InitializeRegisteredMetaClasses()
{
    GrabInstance();
    // By index: an initializer may register others.
    if (s_pvInitFunctions)
        for (unsigned int i = 0; i < s_pvInitFunctions->GetLength(); ++i)
            (*s_pvInitFunctions)[i]();
    // The length is read again on each turn, so classes registered during Initialize are reached
    // too.
    for (unsigned int i = 0; i < s_pvMetaClasses->GetLength(); ++i)
    {
        qIMetaClass* const pMetaClass = (*s_pvMetaClasses)[i];
        if (!pMetaClass->HasFlag(qIMetaItem::c_uFlagInitialized))
            pMetaClass->Initialize();
    }
}

// Entry i of the static constructors belongs to meta-class i, since RegisterMetaClass appends to
// both lists. Runs once: the list is freed at the end, and a second call returns at the null test.
void qCMetaClassLister::InvokeStaticConstructors()
{
    GrabInstance();
    if (!s_pvStaticConstructors)
        return;
    // By index: a static constructor may register further classes.
    for (unsigned int i = 0; i < s_pvStaticConstructors->GetLength(); ++i)
    {
        // The pointer is copied out before the call, as the constructor may register a class and
        // so make the list grow. Null entries are skipped.
        if (tStaticConstructor const pf = (*s_pvStaticConstructors)[i])
        {
            // Cleared before each constructor, so a category set by one class cannot leak into the
            // members of the next.
            g_sCurrentCategory = qCTStr<char>();
            pf(*(*s_pvMetaClasses)[i]);
        }
    }
    g_sCurrentCategory = qCTStr<char>();
    // Done in a separate loop, after the last static constructor, so that what the constructors
    // added is in place. It starts only from classes without a super class.
    for (unsigned int i = 0; i < s_pvMetaClasses->GetLength(); ++i)
    {
        qIMetaClass* const pMetaClass = (*s_pvMetaClasses)[i];
        if (!pMetaClass->GetSuperClass())
            pMetaClass->PassToChildren();
    }
    // Freeing these also marks the phase as over: later registrations see the null pointers and
    // add nothing to them.
    _qDelete(s_pvInitFunctions);
    _qDelete(s_pvStaticConstructors);
}

// Pointers and references to meta-classes obtained from the lister dangle after this. A second
// call returns at once.
void qCMetaClassLister::TerminateRegisteredMetaClasses()
{
    if (!s_bBuilt)
        return;
    for (unsigned int i = 0; i < s_pvMetaClasses->GetLength(); ++i)
        delete (*s_pvMetaClasses)[i];
    _qDelete(s_pvMetaClasses);
    // These two are usually null already, which _qDelete accepts; they still exist if the static
    // constructors never ran.
    _qDelete(s_pvInitFunctions);
    _qDelete(s_pvStaticConstructors);
    _qDelete(s_pvSharedIdNames);
    // Cleared last: a GrabInstance during the deletions above still finds the lists built and does
    // not make new ones.
    s_bBuilt = false;
}

unsigned int qCMetaClassLister::GetInitFunctionsCount() const
{
    // Does not call GrabInstance, so asking for the count creates no lists; before the first
    // registration the answer is 0 as well.
    return s_pvInitFunctions ? s_pvInitFunctions->GetLength() : 0;
}

// A registration whose name equals that of the class found is not noted: it is the same class
// arriving again, not a clash of ids.
void qCMetaClassLister::_NoteSharedId(qIMetaClass const& a_roFound, qCTStr<char> const& a_rsName)
{
    GrabInstance();
    if (!a_roFound.GetName().Equals(a_rsName))
        s_pvSharedIdNames->AddParam(a_rsName);
}

qCTVector<qCTStr<char>, qCBasicAllocator, 0> const& qCMetaClassLister::GetSharedIdNames() const
{
    GrabInstance();
    return *s_pvSharedIdNames;
}

// Built on the first call and destroyed by the language at exit. It must stay out of the list,
// because termination would delete an object that did not come from new.
qCMetaClass& qCMetaClassLister::_GrabNullMetaClass()
{
    static qCMetaClass s_oNullMetaClass;
    return s_oNullMetaClass;
}

// ------------------------------------------------------- labels and names

void _qGenerateDummyLabels(bool a_bInit)
{
    if (!a_bInit)
        return;
    // Only members without a label are touched, so a label given explicitly during registration is
    // kept.
    for (qIMetaClass* pMetaClass : _qGrabMetaClasses())
    {
        for (qIMetaMethod* pMethod : pMetaClass->GetMethods())
            if (!pMethod->HasLabel())
                qIMetaItem::BuildDummyLabel(pMethod->GetCleanName(), pMethod->GrabLabel());
        for (qIMetaAttribute* pAttribute : pMetaClass->GetAttributes())
            if (!pAttribute->HasLabel())
                _qLabelAttribute(*pAttribute);
        for (qIMetaProperty* pProperty : pMetaClass->GetProperties())
            if (!pProperty->HasLabel())
                _qLabelProperty(*pProperty);
    }
}

// Cleaning has to happen while the meta-classes exist, before TerminateRegisteredMetaClasses;
// afterwards the list is empty and nothing would be cleaned.
void _qBuildFinalNames(bool a_bInit)
{
    for (qIMetaClass* pMetaClass : _qGrabMetaClasses())
    {
        if (a_bInit)
            pMetaClass->BuildFinalName();
        else
            pMetaClass->CleanFinalName();
    }
}

// ------------------------------------------------------ member registration

void __qRegisterMember(unsigned long, qIMetaMember& a_roMember, unsigned int a_uId, qCTStr<char> const& a_rsName)
{
    a_roMember.SetId(a_uId);
    a_roMember.SetName(a_rsName);
}

void __qRegisterField(unsigned long, qIMetaField& a_roField, unsigned int a_uId, qCTStr<char> const& a_rsName,
                      qCTStr<char> const& a_rsCategory)
{
    a_roField.SetId(a_uId);
    a_roField.SetName(a_rsName);
    // An empty category leaves the field's present one alone instead of erasing it.
    if (a_rsCategory.GetLength() != 0)
        a_roField.SetCategory(a_rsCategory);
}

// Id, name, category and offset are set before the class receives the attribute, so
// RegisterAttribute gets a complete one.
void __qRegisterAttribute(unsigned long, qCMetaClass& a_roMetaClass, qIMetaAttribute& a_roAttribute,
                          unsigned int a_uId, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                          unsigned long a_uByteOffset)
{
    __qRegisterField(0, a_roAttribute, a_uId, a_rsName, a_rsCategory);
    a_roAttribute.SetAttributeOffset(a_uByteOffset);
    a_roMetaClass.RegisterAttribute(a_roAttribute);
}

void __qRegisterProperty(unsigned long, qCMetaClass& a_roMetaClass, qIMetaProperty& a_roProperty, unsigned int a_uId,
                         qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory)
{
    __qRegisterField(0, a_roProperty, a_uId, a_rsName, a_rsCategory);
    a_roMetaClass.RegisterProperty(a_roProperty);
}

// The call must already have its arguments: they are only named here, not created. With a count of
// 2, a_rsArg0 and a_rsArg1 are used and the other two ignored.
void __qRegisterMethod(unsigned long, qIMetaMethod& a_roMethod, unsigned int a_uId, qCTStr<char> const& a_rsName,
                       qCTStr<char> const& a_rsArg0, qCTStr<char> const& a_rsArg1, qCTStr<char> const& a_rsArg2,
                       qCTStr<char> const& a_rsArg3, unsigned int a_uArgumentsCount)
{
    a_roMethod.SetId(a_uId);
    a_roMethod.SetName(a_rsName);
    qCTStr<char> const* const apsNames[4] = {&a_rsArg0, &a_rsArg1, &a_rsArg2, &a_rsArg3};
    _qNameArguments(a_roMethod, apsNames, a_uArgumentsCount);
}

void __qRegisterFunction(unsigned long, qIMetaFunction& a_roFunction, unsigned int a_uId, qCTStr<char> const& a_rsName,
                         qCTStr<char> const& a_rsArg0, qCTStr<char> const& a_rsArg1, qCTStr<char> const& a_rsArg2,
                         qCTStr<char> const& a_rsArg3, unsigned int a_uArgumentsCount)
{
    a_roFunction.SetId(a_uId);
    a_roFunction.SetName(a_rsName);
    // Pointers avoid copying the strings; they are used only during this call, while the
    // references are valid.
    qCTStr<char> const* const apsNames[4] = {&a_rsArg0, &a_rsArg1, &a_rsArg2, &a_rsArg3};
    _qNameArguments(a_roFunction, apsNames, a_uArgumentsCount);
}
