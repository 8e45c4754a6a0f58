// The application of a game built on the engine. Kind 2. Its run is the
// engine's: with no engine to run it keeps the base's answers (nothing to run,
// so it must terminate at once).
#pragma once

#include "Common/Resource/qResourceApplication.h"

class qCEngineApplication : public qCResourceApplication
{
public:
    qCEngineApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder);

    bool IsKind(unsigned int a_uKind) const override;  // 2, else the resource application's answer
};
