// qC2dUvRect: one textured 2D quad as the 2D module queues it, the unit every
// 2D drawing becomes: four texture corners, the screen rectangle and the
// colour that multiplies the texture.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"

class qC2dUvRect
{
public:
    // Corners top-left, top-right, bottom-right, bottom-left.
    qCVec2 m_av2Uvs[4] = {qCVec2(0.0f, 0.0f), qCVec2(1.0f, 0.0f), qCVec2(1.0f, 1.0f), qCVec2(0.0f, 1.0f)};
    float m_fLeft = 0.0f;
    float m_fTop = 0.0f;
    float m_fRight = 0.0f;
    float m_fBottom = 0.0f;
    qCColor m_cColor;                       // opaque white
};
