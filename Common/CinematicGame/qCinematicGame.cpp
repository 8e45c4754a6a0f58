// The game bloc library's link anchor.
#include "Common/CinematicGame/qCinematicGame.h"

void* _qForceLoadCinematicGame()
{
    return nullptr;
}
