#include "K/KCore/qIZ4HudCallback.h"

namespace
{
// Only the default bodies: a concrete type for the null callback.
class qCZ4HudCallbackNull final : public qIZ4HudCallback
{
};

qCZ4HudCallbackNull g_oHudCallbackNull;
qIZ4HudCallback* g_pHudCallback = &g_oHudCallbackNull;
}  // namespace

void qCZ4HudBridge::SetHudCallback(qIZ4HudCallback* a_pCallback)
{
    g_pHudCallback = a_pCallback != nullptr ? a_pCallback : &g_oHudCallbackNull;
}

qIZ4HudCallback* qCZ4HudBridge::GetHudCallback()
{
    return g_pHudCallback;
}
