// The class list and the reflection start-up function.
#include "Common/Reflection/qMetaClassLister.h"

#include <new>

#include "Common/Kernel/qGlobalFunction.h"

namespace
{
typedef qCTVector<qCMetaClassLister::tInitFunction, qCBasicAllocator, 0> tInitFunctions;

// Constant-initialised, so static initialisers of any file may register first.
tInitFunctions* s_pvInitFunctions = nullptr;
qCMetaClassLister s_oLister;

tInitFunctions& _qGrabInitFunctions()
{
    if (!s_pvInitFunctions)
        s_pvInitFunctions = new (qCBasicAllocator::Allocate(sizeof(tInitFunctions), alignof(tInitFunctions)))
            tInitFunctions();
    return *s_pvInitFunctions;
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
} // namespace

qCMetaClassLister& qCMetaClassLister::GrabInstance()
{
    _qGrabInitFunctions();
    return s_oLister;
}

void qCMetaClassLister::RegisterMetaClassInit(tInitFunction a_pfInit)
{
    _qGrabInitFunctions().AddParam(a_pfInit);
}

void qCMetaClassLister::InitializeRegisteredMetaClasses()
{
    // By index: an initializer may register others, which then run too.
    tInitFunctions& rvInits = _qGrabInitFunctions();
    for (unsigned int u = 0; u < rvInits.GetLength(); ++u)
        rvInits[u]();
}

void qCMetaClassLister::TerminateRegisteredMetaClasses()
{
    if (!s_pvInitFunctions)
        return;
    s_pvInitFunctions->~tInitFunctions();
    qCBasicAllocator::Deallocate(s_pvInitFunctions, sizeof(tInitFunctions), alignof(tInitFunctions));
    s_pvInitFunctions = nullptr;
}

unsigned int qCMetaClassLister::GetInitFunctionsCount() const
{
    return s_pvInitFunctions ? s_pvInitFunctions->GetLength() : 0;
}
