// The physics library's link anchor.
#include "Common/Physics/qPhysics.h"

void* _qForceLoadPhysics()
{
    return nullptr;
}
