// The property UI handlers' registration point for external values: its hooks run at start-up and
// shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qExternalValuesUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qExternalValuesUiHandlers_GlobFunc(&_qExternalValuesUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
