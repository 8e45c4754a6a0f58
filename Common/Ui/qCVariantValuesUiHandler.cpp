// The property UI handlers' registration point for variants: its hooks run at start-up and shut-down
// and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qCreateVariantUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qCreateVariantUiHandlers_GlobFunc(&_qCreateVariantUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionSpecificAccess);
