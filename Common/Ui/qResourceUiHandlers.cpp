// The property UI handlers' registration point for localized sentences: its hooks run at start-up and
// shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qLocalSentenceUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qLocalSentenceUiHandlers_GlobFunc(&_qLocalSentenceUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
