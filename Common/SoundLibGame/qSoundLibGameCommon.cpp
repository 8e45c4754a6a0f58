// The library's anchor: a program that calls it links every class of this folder.
#include "Common/SoundLibGame/qSoundLibGameCommon.h"

int _qForceLoadSoundLibGame()
{
    return 0;
}
