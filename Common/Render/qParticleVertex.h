// The interleaved particle vertex the render module builds (four per
// particle) and the entry of its distance sort list.
#pragma once

#include <cstddef>

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"

struct qCParticleTankSprite;

// 52 bytes: colour at 0, normal at 16, UV at 28, an unused float at 36 (always
// 0), position at 40.
struct qCParticlesInterlacedVertex
{
    qCColor m_cColor;
    qCVec3 m_v3Normal;
    qCVec2 m_v2Uv;
    float m_fUnused = 0.0f;
    qCVec3 m_v3Position;
};
static_assert(sizeof(qCParticlesInterlacedVertex) == 52 && offsetof(qCParticlesInterlacedVertex, m_v3Normal) == 16 &&
              offsetof(qCParticlesInterlacedVertex, m_v2Uv) == 28 &&
              offsetof(qCParticlesInterlacedVertex, m_v3Position) == 40);

struct qSPartSort
{
    qCParticleTankSprite const* m_pParticle = nullptr;
    float m_fSquareDistance = 0.0f;         // to the camera
};

// The corners' UVs in build order, then the table's other four pairs.
extern qCVec2 const c_av2ParticleUvs[8];
