// The one render-settings record.
#include "Common/Render/qRenderSettings.h"

constinit qCRenderSettings qCRenderSettings::s_oInstance;
