// The fire ball: a textured model whose texture scrolls, carried by a leaf or
// a hot spot or turned along a moving direction, dragging a particle emitter
// (or firing one of the service's impulse emitters) and fading in and out.
// Projectiles and bosses start it reserved and steer it with the setters.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;

class CKFireBallFxData : public TKFxData<206, KMakeIdent(12, 207)>
{
public:
    // Level pass after the header: v speed, u speed, x-z scale, y scale,
    // fade-in speed, fade-out speed; 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fVSpeed = 0.0f;  // texture units per second
    float m_fUSpeed = 0.0f;
    float m_fXZScale = 0.0f;
    float m_fYScale = 0.0f;
    float m_fFadeInSpeed = 0.0f;  // alpha units per second
    float m_fFadeOutSpeed = 0.0f;
};

class CKFireBallNodeFx : public TKFx<IKNodeFx, 207, CKFireBallFxData>
{
public:
    // Options and phases kept in the state byte above the two service bits.
    static constexpr uint8_t eFadingIn = 4;
    static constexpr uint8_t eFadingOut = 8;
    static constexpr uint8_t eOnHotSpot = 16;
    static constexpr uint8_t eImpulseMode = 32;  // the service's impulse emitter replaces the particle emitter
    static constexpr uint8_t eFollow = 64;       // the particles follow the ball

    // Level pass after the node: the particle emitter (null or one), the
    // impulse emitter's index, the option byte. A reference of another kind fails.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // additive blending; no leaf

    void StartFx() override;  // nothing without a node
    void StopFx() override;
    void UpdateFx(IKTime* a_pTime) override;

    // Setters of the reserving owner (a_pOwner); anyone else changes nothing.
    void SetLeaf(CSGLeaf* a_pLeaf, IKSerializable* a_pOwner);  // hot-spot carrying ends
    void SetHotSpot(CSGHotSpot* a_pHotSpot, IKSerializable* a_pOwner);
    void StartFadeOff(IKSerializable* a_pOwner);
    // Kept negated; normalised unless its squared length is exactly 1 or it is 0.
    void SetMovingDirection(CVector3 const& a_vDirection, IKSerializable* a_pOwner);
    void SetNormalizedMovingDirection(CVector3 const& a_vDirection, IKSerializable* a_pOwner);

    CParticlesNodeFx* m_pEmitter = nullptr;
    uint32_t m_u32ImpulseIndex = 0;  // into the service's emitters, as ImpulseEmitter takes it
    CSGLeaf* m_pLeaf = nullptr;
    CVector3 m_vDirection;  // negated; the null vector when none
    CSGHotSpot* m_pHotSpot = nullptr;
    uint8_t m_u8Alpha = 0;

private:
    void FollowWith(CVector3 const& a_vPosition);
};
