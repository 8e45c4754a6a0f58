// Bounding-box growth and containment.
#include "SceneLib/src/plcore/LwBBox.h"

// Grows an axis-aligned box from points: the box is first collapsed onto one real point, so both
// corners start valid, and each further point can then only push a corner outward.
LwBBox* LwBBoxInitialize(LwBBox* box, const LwV3d* point)
{
    box->sup = *point;
    box->inf = *point;
    return box;
}

LwBBox* LwBBoxAddPoint(LwBBox* box, const LwV3d* p)
{
    // A NaN coordinate fails both comparisons, so it leaves that axis as it was.
    if (p->x < box->inf.x) box->inf.x = p->x;
    if (p->y < box->inf.y) box->inf.y = p->y;
    if (p->z < box->inf.z) box->inf.z = p->z;
    if (p->x > box->sup.x) box->sup.x = p->x;
    if (p->y > box->sup.y) box->sup.y = p->y;
    if (p->z > box->sup.z) box->sup.z = p->z;
    return box;
}

LwBBox* LwBBoxCalculate(LwBBox* box, const LwV3d* points, LwInt32 count)
{
    if (count <= 0)
        return box;
    LwBBoxInitialize(box, &points[0]);
    for (LwInt32 i = 1; i < count; ++i)
        LwBBoxAddPoint(box, &points[i]);
    return box;
}

LwInt32 LwBBoxContainsPoint(const LwBBox* box, const LwV3d* p)
{
    return box->inf.x <= p->x && p->x <= box->sup.x && box->inf.y <= p->y && p->y <= box->sup.y &&
           box->inf.z <= p->z && p->z <= box->sup.z;
}
