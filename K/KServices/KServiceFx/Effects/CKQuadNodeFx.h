// The textured quad: one camera-facing quad, the single particle of its
// node's particle tank, following a point, turning and flickering in size.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CParticleGeometry;
class CTexture;
struct LpAtomic;

class CKQuadFxData : public TKFxData<95, KMakeIdent(12, 94)>
{
public:
    void Destroy() override;  // the texture reference
    // Level pass after the header: texture, width, height, turn speed, turn
    // factor, random-size flag, size jitter, colour.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    CTexture* m_pTexture = nullptr;  // one reference held
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fTurnSpeed = 0.0f;  // radians per second
    uint8_t m_u8TurnFactor = 0;  // 0 stops turning
    uint8_t m_u8RandomSize = 0;
    float m_fSizeJitter = 0.0f;  // relative
    CColor m_Color;
    CVector3 const* m_pFollowedPoint = nullptr;  // the owner's, set before the start
};

class CKQuadNodeFx : public TKFx<IKNodeFx, 94, CKQuadFxData>
{
public:
    static constexpr uint32_t c_u32TankConstantColor = 0x2000;
    static constexpr uint32_t c_u32TankConstantTexCoords = 0x80000;
    static constexpr uint32_t c_u32TankActiveCountChanged = 0x800000;

    int RecursiveRegistration(ESerializationType a_eType) override;  // the effect, not its node
    // The tank's sphere, colour and blending. A node without a particle
    // geometry, or one whose particle geometries were not loaded (no atomic,
    // no tank), skips what it lacks here, at the start and at every update.
    int PostLoad(ESerializationType a_eType) override;
    void StartFx() override;
    void StopFx() override;
    void UpdateFx(IKTime* a_pTime) override;

    CParticleGeometry* GetGeometry() const;
    LpAtomic* GetTank() const;  // the geometry's atomic when it is a tank

    float m_fAngle = 0.0f;
};
