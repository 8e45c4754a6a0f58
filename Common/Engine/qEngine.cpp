// The engine object: construction, registration and the life cycle.
#include "Common/Engine/qEngine.h"

qIMPLEMENT_CLASS(qIEngine);

qIEngine::qIEngine() : qCTSingleton<qIEngine>(this)
{
}

qIEngine::~qIEngine()
{
    _qClearEngineSettings();
}
