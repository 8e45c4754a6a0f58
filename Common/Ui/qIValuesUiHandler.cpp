// The property UI handlers' registration point for the values clipboard: its hooks run at start-up and
// shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qClearValuesUiReflectionClipboard(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qClearValuesUiReflectionClipboard_GlobFunc(&_qClearValuesUiReflectionClipboard,
                                      qSGlobalFunctionPriority::Lowest);
