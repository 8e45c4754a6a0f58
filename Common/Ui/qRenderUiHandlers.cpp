// The property UI handlers' registration point for render values, visual-effect and particle settings:
// its hooks run at start-up and shut-down and register nothing yet.
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiHandlerHooks.h"

void _qRenderUiHandlers(bool)
{
}

void _qVisualEffectParticleUiHandler(bool)
{
}

void _qParticleSettingUiHandler(bool)
{
}

// Registered in this order: equal priorities keep it.
static qCGlobalFunction _qRenderUiHandlers_GlobFunc(&_qRenderUiHandlers,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qVisualEffectParticleUiHandler_GlobFunc(&_qVisualEffectParticleUiHandler,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
static qCGlobalFunction _qParticleSettingUiHandler_GlobFunc(&_qParticleSettingUiHandler,
                                      qSGlobalFunctionPriority::ReflectionAdditionalAccess);
