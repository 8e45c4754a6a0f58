// The property UI handlers' registration point for the root classes' defaults: its hooks run at start-
// up and shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qCreateRootClassDefaultUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qCreateRootClassDefaultUiHandlers_GlobFunc(&_qCreateRootClassDefaultUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionDefaultAccess);
