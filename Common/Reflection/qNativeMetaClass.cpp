// The native types' registrations: their names, the void meta-class and the
// object that registers every native type even when no code names it.
#include "Common/Reflection/qRegisterClass.h"

// Gives native types their names and queues their registration. The constructor of a static object
// calls Register for each type, which only hands an initialiser to the lister and marks the type's
// pointer; the meta-classes are built when those initialisers run. Void has its own builder, since
// the generic one needs a size and a constructor.
#define _qDEFINE_NATIVE_NAME(Type, Id, Name)                                                                     \
    template <>                                                                                                  \
    qCTStr<char> const& qCTRegisterClass<Type>::GetClassName()                                                   \
    {                                                                                                            \
        static qCTStr<char> const s_sName(Name, true, true);                                                     \
        return s_sName;                                                                                          \
    }
// Native types have no ClassName() for the generic GetClassName to call, so each gets a
// specialisation: the entry for int returns "qInt".
qFOR_EACH_NATIVE_TYPE(_qDEFINE_NATIVE_NAME)
_qDEFINE_NATIVE_NAME(void, 2, "void")
#undef _qDEFINE_NATIVE_NAME

qCMetaClass* _qInitializeVoidMetaClass()
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    // A class already registered as "void" is reused, so a repeated call creates no second one.
    // The cast relies on it being a qCMetaClass.
    if (qIMetaClass* const pFound = roLister.TryFindMetaClassByName("void", true))
        return static_cast<qCMetaClass*>(pFound);
    qCMetaClass* const pMetaClass = new qCMetaClass(2, true, false, true, false);
    pMetaClass->SetName(qCTRegisterClass<void>::GetClassName());
    pMetaClass->SetVersion(qCVersion::ReflectionVersion);
    pMetaClass->SetObjectSizeAndAlign(0, 0);
    roLister.RegisterMetaClass(*pMetaClass, nullptr);
    return pMetaClass;
}

namespace
{
// Registers every native type during static initialisation.
class qCNativeClassForceUse
{
public:
    qCNativeClassForceUse()
    {
#define _qFORCE_NATIVE(Type, Id, Name) qCTRegisterNativeClass<Type, Id>::Register();
        // The entry for float calls qCTRegisterNativeClass<float, 15>::Register(). A repeated call
        // finds the pointer set and queues nothing.
        qFOR_EACH_NATIVE_TYPE(_qFORCE_NATIVE)
#undef _qFORCE_NATIVE
        qCTRegisterNativeClass<void, 2>::Register();
    }
} s_oNativeClassForceUse;
} // namespace
