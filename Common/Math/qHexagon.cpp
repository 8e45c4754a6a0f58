// The hexagonal grid's constants. Corner k for k = 1, 2 is X (k - 1.5) + Y,
// for k = 4, 5 is X (4.5 - k) - Y.
#include "Common/Math/qHexagon.h"

qCVec3 const c_v3HexGridX(1.0f, 0.0f, 0.0f);
qCVec3 const c_v3HexGridY(0.0f, 0.0f, 0.8660254f);
qCVec3 const c_av3HexGridPoint[7] = {{-1.0f, 0.0f, 0.0f},       {-0.5f, 0.0f, 0.8660254f}, {0.5f, 0.0f, 0.8660254f},
                                     {1.0f, 0.0f, 0.0f},        {0.5f, 0.0f, -0.8660254f}, {-0.5f, 0.0f, -0.8660254f},
                                     {-1.0f, 0.0f, 0.0f}};
