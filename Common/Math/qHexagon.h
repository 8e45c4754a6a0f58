// The hexagonal grid's constants: its two axes in the XZ plane and the corners
// of the unit hexagon. Constant data only; no code of the engine reads them.
#pragma once

#include "Common/Math/qVec3.h"

extern qCVec3 const c_v3HexGridX;             // (1, 0, 0)
extern qCVec3 const c_v3HexGridY;             // (0, 0, sqrt(3) / 2)
extern qCVec3 const c_av3HexGridPoint[7];     // the six corners from (-1, 0, 0), the first repeated to close it
