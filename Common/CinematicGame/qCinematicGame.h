// The game bloc library's link anchor: a reference to it keeps the library,
// and so its bloc classes' registrations, in the program.
#pragma once

void* _qForceLoadCinematicGame();            // null; does nothing else
