// The game engine's 3D segment: origin + t x direction, t in [0, 1].
#pragma once

#include "K/KBasic/CVector3.h"

struct CLine
{
    CVector3 m_vOrigin;
    CVector3 m_vDirection;
};
