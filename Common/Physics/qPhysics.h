// The physics library's link anchor: a reference to it keeps the library,
// and so its interfaces' registrations, in the program.
#pragma once

void* _qForceLoadPhysics();                     // null; does nothing else
