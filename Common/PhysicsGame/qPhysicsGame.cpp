// The physical game objects' link anchor.
#include "Common/PhysicsGame/qPhysicsGame.h"

#include "Common/Physics/qPhysics.h"

void* _qForceLoadPhysicsGame()
{
    return _qForceLoadPhysics();
}
