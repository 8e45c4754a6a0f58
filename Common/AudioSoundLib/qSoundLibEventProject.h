// The sound-event project as far as the audio module needs it: the two global
// signals called after every project load attempt and before every unload.
// The project resource itself belongs to the sound-event layer.
#pragma once

#include "Common/Kernel/qCall.h"

class qCSoundLibEventProject
{
public:
    typedef qCTCallSafeSignal1<qCSoundLibEventProject&, void> tProjectSignal;

    // Made on first use; the module's initialisation makes sure both exist.
    static tProjectSignal& GrabProjectLoadedSignal();
    static tProjectSignal& GrabProjectUnloadingSignal();
};
