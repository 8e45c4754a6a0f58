// The property UI handlers' registration point for unique ids and the kernel's own values: its hooks
// run at start-up and shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qCreateUniqueIdFieldsUiHandlers(bool)
{
}

void _qCreateKernelUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qCreateUniqueIdFieldsUiHandlers_GlobFunc(&_qCreateUniqueIdFieldsUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qCreateKernelUiHandlers_GlobFunc(&_qCreateKernelUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionSpecificAccess);
