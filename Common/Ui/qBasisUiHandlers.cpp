// The property UI handlers' registration point for game-object references, game-object states and
// render-settings groups: its hooks run at start-up and shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qGamePtrUiHandler(bool)
{
}

void _qGoStateUiHandler(bool)
{
}

void _qIRsSettingsGroupUiHandler(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qGamePtrUiHandler_GlobFunc(&_qGamePtrUiHandler,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qGoStateUiHandler_GlobFunc(&_qGoStateUiHandler,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qIRsSettingsGroupUiHandler_GlobFunc(&_qIRsSettingsGroupUiHandler,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
