// The property UI handlers' registration point for collections: its hooks run at start-up and shut-
// down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qCreateCollectionUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qCreateCollectionUiHandlers_GlobFunc(&_qCreateCollectionUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionSpecificAccess);
