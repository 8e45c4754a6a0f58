// The global project signals.
#include "Common/AudioSoundLib/qSoundLibEventProject.h"

qCSoundLibEventProject::tProjectSignal& qCSoundLibEventProject::GrabProjectLoadedSignal()
{
    static tProjectSignal g_oSoundLibEventProjectLoadedSignal;
    return g_oSoundLibEventProjectLoadedSignal;
}

qCSoundLibEventProject::tProjectSignal& qCSoundLibEventProject::GrabProjectUnloadingSignal()
{
    static tProjectSignal g_oSoundLibEventProjectUnloadingSignal;
    return g_oSoundLibEventProjectUnloadingSignal;
}
