// The one render-settings record.
#include "Common/Render/qRenderSettings.h"

namespace
{
constinit qCRenderSettings s_oRenderSettings;
}

qCRenderSettings const& qCRenderSettings::Get()
{
    return s_oRenderSettings;
}

qCRenderSettings& qCRenderSettings::Grab()
{
    return s_oRenderSettings;
}
