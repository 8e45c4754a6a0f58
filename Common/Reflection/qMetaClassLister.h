// The process-wide class list: every reflected class hands its meta-class
// initializer to the lister during static initialisation, and the reflection
// start-up (init/term functions at priorities 7000, 4000, 3800 and 3700)
// builds, initialises, fills, labels and names every meta-class. Afterwards
// the lister answers lookups by id, full id and name (null when nothing
// matches, without a report). Registration works whatever the order of static
// initialisation: the lists are made on the first GrabInstance. Main thread
// only; after start-up it is only read.
#pragma once

#include "Common/Reflection/qMetaClass.h"

class qCMetaClassLister
{
public:
    typedef void (*tInitFunction)();
    typedef void (*tStaticConstructor)(qIMetaClass& a_roMetaClass);
    typedef qCTVector<qIMetaClass*, qCBasicAllocator, 0> tMetaClasses;
    typedef qCTVector<qIMetaClass const*, qCBasicAllocator, 0> tConstMetaClasses;

    ~qCMetaClassLister();                                   // terminates what is still registered

    static qCMetaClassLister& GrabInstance();               // makes the lists on the first call

    void RegisterMetaClassInit(tInitFunction a_pfInit);     // appended; no duplicate test
    // Appended with its static constructor (null for none); no duplicate test
    // of id or name: lookups answer the first registered class.
    void RegisterMetaClass(qIMetaClass& a_roMetaClass, tStaticConstructor a_pfStaticConstructor);

    tMetaClasses const& GetMetaClasses() const;
    bool HasMetaClass(qIMetaClass const& a_roMetaClass) const;
    qIMetaClass* TryFindMetaClass(unsigned int a_uId) const;
    qIMetaClass* FindMetaClass(unsigned int a_uId) const { return TryFindMetaClass(a_uId); }
    // Exact comparison, or ignoring ASCII case when a_bCaseSensitive is false.
    qIMetaClass* TryFindMetaClassByName(char const* a_szName, bool a_bCaseSensitive) const;
    qIMetaClass* FindMetaClassByName(char const* a_szName) const { return TryFindMetaClassByName(a_szName, true); }
    qIMetaClass* TryFindMetaClassByFullId(qCMetaTypeFullId const& a_roId) const;
    qIMetaClass* FindMetaClassByFullId(qCMetaTypeFullId const& a_roId) const { return TryFindMetaClassByFullId(a_roId); }

    // Direct children of a_roBase in registration order.
    void ComputeInheritedClasses(qIMetaClass const& a_roBase, tConstMetaClasses& a_rvOut) const;
    void IterateInheritedClasses(qIMetaClass const& a_roBase,
                                 qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall) const;
    // Every descendant, never the class itself.
    void ComputeAllInheritedClasses(qIMetaClass const& a_roBase, tConstMetaClasses& a_rvOut) const;
    void IterateAllInheritedClasses(qIMetaClass const& a_roBase,
                                    qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall) const;

    // Drops '&' and '*', then "qSz" -> "string", "qInt"/"qUInt" -> "int",
    // "qFloat" -> "float", "qBool" -> "bool" (whole text only).
    static void SimplifyTypeName(qCTString<char>& a_rsText);

    // The phases. Initializers run in registration order and build super
    // classes first; static constructors run once, after which the
    // initializer and static constructor lists are freed.
    void InitializeRegisteredMetaClasses();
    void InvokeStaticConstructors();
    void TerminateRegisteredMetaClasses();                  // destroys every registered meta-class

    unsigned int GetInitFunctionsCount() const;             // 0 once the static constructors ran

    // A registration that found its id taken by a class of another name
    // shares that class's meta-class (the first wins); the names of such
    // registrations are kept so that a test can insist on unique ids.
    void _NoteSharedId(qIMetaClass const& a_roFound, qCTStr<char> const& a_rsName);
    qCTVector<qCTStr<char>, qCBasicAllocator, 0> const& GetSharedIdNames() const;

    // The class that stands for no class; never registered.
    static qCMetaClass& _GrabNullMetaClass();
};

// The category the static constructor being run puts its members in.
extern qCTStr<char> g_sCurrentCategory;

// Member registration of the static constructors; the first word is not used.
void __qRegisterMember(unsigned long, qIMetaMember& a_roMember, unsigned int a_uId, qCTStr<char> const& a_rsName);
void __qRegisterField(unsigned long, qIMetaField& a_roField, unsigned int a_uId, qCTStr<char> const& a_rsName,
                      qCTStr<char> const& a_rsCategory);
void __qRegisterAttribute(unsigned long, qCMetaClass& a_roMetaClass, qIMetaAttribute& a_roAttribute,
                          unsigned int a_uId, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory,
                          unsigned long a_uByteOffset);
void __qRegisterProperty(unsigned long, qCMetaClass& a_roMetaClass, qIMetaProperty& a_roProperty, unsigned int a_uId,
                         qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsCategory);
// Names the call and its first arguments (at most four); does not add it to a class.
void __qRegisterMethod(unsigned long, qIMetaMethod& a_roMethod, unsigned int a_uId, qCTStr<char> const& a_rsName,
                       qCTStr<char> const& a_rsArg0, qCTStr<char> const& a_rsArg1, qCTStr<char> const& a_rsArg2,
                       qCTStr<char> const& a_rsArg3, unsigned int a_uArgumentsCount);
void __qRegisterFunction(unsigned long, qIMetaFunction& a_roFunction, unsigned int a_uId, qCTStr<char> const& a_rsName,
                         qCTStr<char> const& a_rsArg0, qCTStr<char> const& a_rsArg1, qCTStr<char> const& a_rsArg2,
                         qCTStr<char> const& a_rsArg3, unsigned int a_uArgumentsCount);

// Labels the members that have none (the 3800 phase with true).
void _qGenerateDummyLabels(bool a_bInit);
// Builds (true) or cleans (false) the final names of every meta-class (3700).
void _qBuildFinalNames(bool a_bInit);
