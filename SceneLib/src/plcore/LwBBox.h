// Axis-aligned bounding boxes of the scene library.
#pragma once

#include "SceneLib/src/plcore/LwVector.h"

// A bounding sphere: centre, then radius (16 bytes, streamed in this order).
struct LwSphere
{
    LwV3d center;
    float radius;
};

struct LwBBox
{
    LwV3d sup;   // maximum corner
    LwV3d inf;   // minimum corner
};

LwBBox* LwBBoxInitialize(LwBBox* box, const LwV3d* point);
LwBBox* LwBBoxAddPoint(LwBBox* box, const LwV3d* point);
LwBBox* LwBBoxCalculate(LwBBox* box, const LwV3d* points, LwInt32 count);   // count 0 leaves the box untouched
LwInt32 LwBBoxContainsPoint(const LwBBox* box, const LwV3d* point);         // both ends included
