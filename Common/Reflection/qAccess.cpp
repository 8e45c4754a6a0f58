// Access registrations and the native string-format adapters.
#include "Common/Reflection/qAccess.h"

#include "Common/Kernel/qGlobalFunction.h"

// Gives the native meta-classes of six value types an adapter that turns their values into text. A
// global function object hands the work to the start-up sequence. A type whose meta-class is not
// listed by then is passed over and gets no adapter.
qIMPLEMENT_CLASS(qIAccess);
qIMPLEMENT_CLASS(qIStringFormatAccess);

namespace
{
template <class T>
void _qAddStringFormatAdapter()
{
    qIMetaClass* const pBuilt = qTGetNativeMetaClass<T>();
    // Only once the classes are built (7000 runs first at start-up).
    if (!pBuilt || !qCMetaClassLister::GrabInstance().HasMetaClass(*pBuilt))
        return;
    qCMetaClass* const pClass = static_cast<qCMetaClass*>(pBuilt);
    pClass->AddMetaAdapter(*new qCTMetaAdapterImpl<qIStringFormatAccess, qCTStringFormatAccess<T>>(), nullptr, 0,
                           qCTStr<char>());
}

qCGlobalFunction _qCreateNativeStringFormatAccesses_GlobFunc(&_qCreateNativeStringFormatAccesses,
                                                             qSGlobalFunctionPriority::ReflectionSpecificAccess,
                                                             nullptr);
} // namespace

void _qCreateNativeStringFormatAccesses(bool a_bInit)
{
    if (!a_bInit)
        return;
    _qAddStringFormatAdapter<float>();
    _qAddStringFormatAdapter<unsigned int>();
    _qAddStringFormatAdapter<int>();
    _qAddStringFormatAdapter<bool>();
    // The access formats this one as void const*, so it uses the kernel formatter of that type.
    _qAddStringFormatAdapter<void*>();
    _qAddStringFormatAdapter<char const*>();
}
