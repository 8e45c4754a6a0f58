// The physical game objects' link anchor: a reference to it keeps this
// library and the physics one below it, and so their classes'
// registrations, in the program.
#pragma once

void* _qForceLoadPhysicsGame();                 // null; does nothing else
