// The property UI handlers' registration point for maths types, event tracks and 3D lines: its hooks
// run at start-up and shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qCreateMathSpecificAccessUiHandlers(bool)
{
}

void _qCreateMathAdditionnalAccessUiHandlers(bool)
{
}

void _qCreateEventTrackUiHandlers(bool)
{
}

void _qCreateLine3dUiHandlers(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qCreateMathSpecificAccessUiHandlers_GlobFunc(&_qCreateMathSpecificAccessUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionSpecificAccess);
static qCGlobalFunction _qCreateMathAdditionnalAccessUiHandlers_GlobFunc(&_qCreateMathAdditionnalAccessUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qCreateEventTrackUiHandlers_GlobFunc(&_qCreateEventTrackUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qCreateLine3dUiHandlers_GlobFunc(&_qCreateLine3dUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
