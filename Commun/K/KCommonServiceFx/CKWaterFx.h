// The water effects the heroes play: the splash (two growing water columns
// and particle bursts, one-shot, started by Impulse where a hero enters the
// water) and the wave (ripple bursts at a moving position, more often the
// faster it moves, until its emission stops). Data + pooled node each; an
// owner steers a node only while it holds it.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CParticlesNodeFx;
class CSGLeaf;

class CKWaterSplashFxData : public TKFxData<240, KMakeIdent(12, 241)>
{
public:
    void Destroy() override;  // the four key arrays
    // Level pass after the header: duration, then the outer radius, outer
    // height, inner height and alpha curves. 0 on a short record or a key
    // count past the bytes left, keeping no keys.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields

    float GetScaleExtRay(float a_fTime) const { return m_OuterRadius.ValueAt(a_fTime); }
    float GetScaleExtHeight(float a_fTime) const { return m_OuterHeight.ValueAt(a_fTime); }
    float GetScaleIntHeight(float a_fTime) const { return m_InnerHeight.ValueAt(a_fTime); }
    float GetAlpha(float a_fTime) const { return m_Alpha.ValueAt(a_fTime); }

    float m_fDuration = 0.0f;  // seconds
    CKFxCurve m_OuterRadius;
    CKFxCurve m_OuterHeight;
    CKFxCurve m_InnerHeight;
    CKFxCurve m_Alpha;
};

class CKWaterWaveFxData : public TKFxData<238, KMakeIdent(12, 239)>
{
public:
    // Level pass after the header: base interval, maximum speed.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // What Load reads, so that a saved wave (a hero's) loads back.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    // Seconds between bursts at a speed: the base interval nearly still, 0
    // past the maximum speed, in between base + speed x slope.
    float GetImpulseTimer(float a_fSpeed) const;

    float m_fBaseInterval = 0.0f;  // seconds
    float m_fMaxSpeed = 0.0f;
    // Seconds per unit of speed. No data sets it: 0 keeps the interval
    // constant up to the maximum speed.
    float m_fIntervalSlope = 0.0f;
};

// What both water nodes share: the state bits past the effect's own, and the
// option read from the file's state byte. The option lives apart from the
// effect's state, which the service frees to exactly "stopped" at load.
struct SKWaterFxBits
{
    static constexpr uint8_t c_u8Playing = 0x4;          // splash playing, wave emitting
    static constexpr uint8_t c_u8UseServiceEmitters = 0x8;  // bursts by the service's emitter ids
};

// The inner column is the effect's node.
class CKWaterSplashNodeFx : public TKFx<IKNodeFx, 241, CKWaterSplashFxData>
{
public:
    // Level pass after the node: emitter A, emitter B, the outer column (null
    // or of their kinds, else 0), their two service ids and the state byte.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the node and the outer column hidden
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving, then its node
    void Destroy() override;

    // For the holder only: starts, shows and places both columns at the
    // point and bursts the emitters (or the service's, by id) there.
    void Impulse(CVector3 const& a_vPosition, IKSerializable* a_pOwner);
    void StartFx() override;
    // While playing: columns scaled and faded from the data's curves; stops
    // itself once the duration has passed.
    void UpdateFx(IKTime* a_pTime) override;
    void StopFx() override;

    CSGLeaf* m_pOuterColumn = nullptr;
    CParticlesNodeFx* m_pEmitterA = nullptr;
    CParticlesNodeFx* m_pEmitterB = nullptr;
    uint32_t m_u32EmitterAId = 0;
    uint32_t m_u32EmitterBId = 0;
    uint8_t m_u8Options = 0;  // SKWaterFxBits::c_u8UseServiceEmitters
    float m_fElapsed = 0.0f;  // seconds since the impulse
};

class CKWaterWaveNodeFx : public TKFx<IKNodeFx, 239, CKWaterWaveFxData>
{
public:
    // Level pass after the node: the emitter (null or a particle node, else
    // 0), its service id and the state byte.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving, then its node
    void Destroy() override;

    void StartFx() override;  // emitting from the origin, timer 0
    // For the holder only.
    void SetPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner);
    void StopEmission(IKSerializable* a_pOwner);
    // Emitting: a burst whenever the timer passes the data's interval for the
    // speed since the last position. Not emitting: stops once the emitter's
    // particles are gone (at once with the service's emitters).
    void UpdateFx(IKTime* a_pTime) override;
    void StopFx() override;

    CParticlesNodeFx* m_pEmitter = nullptr;
    uint32_t m_u32EmitterId = 0;
    uint8_t m_u8Options = 0;  // SKWaterFxBits::c_u8UseServiceEmitters
    float m_fTimer = 0.0f;  // seconds since the last burst
    CVector3 m_vPosition;
    CVector3 m_vPreviousPosition;
};
