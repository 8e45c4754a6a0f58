// The power ball: a glowing ball that grows along its scale curves, then
// pulses between two radii, with a spinning part, a ring sweeping in and out,
// scrolling textures, one particle burst at its birth and particles that keep
// gathering towards it. Data + pooled node; an owner places a node only while
// it holds it. The update allocates nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;

class CKPowerBallFxData : public TKFxData<242, KMakeIdent(12, 243)>
{
public:
    static constexpr uint8_t c_u8OneCurveForAllAxes = 0x1;
    static constexpr uint8_t c_u8StopWhenGrown = 0x2;

    void Destroy() override;  // the three key arrays
    // Level pass after the header: the fields in file order. 0 on a short
    // record or a key count past the bytes left, keeping no keys. A curve
    // without keys is worth 0. Whatever the pass, the time scale is 1 after.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields

    // The curves at a time in seconds, stretched by the time scale.
    float GetScaleScaleCoef(float a_fTime) const { return m_Scale.ValueAt(a_fTime / m_fTimeScale); }
    float GetScaleYScaleCoef(float a_fTime) const { return m_YScale.ValueAt(a_fTime / m_fTimeScale); }
    float GetScaleZScaleCoef(float a_fTime) const { return m_ZScale.ValueAt(a_fTime / m_fTimeScale); }

    float m_fRadius = 0.0f;                  // R: the curves and the pulse are relative to it
    float m_fGatheringRadiusFactor = 0.0f;  // gathering points start at R x this from the centre
    float m_fGatheringPeriod = 0.0f;        // seconds between two placements
    float m_afFirstPassScroll[2] = {};      // u, v per second
    float m_afSecondPassScroll[2] = {};
    float m_fPulseAmplitude = 0.0f;
    float m_fPulseSpeed = 0.0f;  // radius change per second
    float m_fGrowthTime = 0.0f;  // seconds
    CKFxCurve m_Scale;           // the x axis, or every axis with c_u8OneCurveForAllAxes
    float m_fRingCentreSpeed = 0.0f;
    float m_fRingRimSpeed = 0.0f;
    float m_fSpinSpeed = 0.0f;  // radians per second about the vertical
    CKFxCurve m_ZScale;
    CKFxCurve m_YScale;
    uint8_t m_u8Options = 0;
    float m_fAlphaGrowthShare = 0.0f;  // of the growth time, for the alpha to rise to full
    float m_fTimeScale = 1.0f;         // not in the file: an owner stretches a run with it
};

// The effect's node is the ball; its geometries fade in and scroll.
class CKPowerBallNodeFx : public TKFx<IKNodeFx, 243, CKPowerBallFxData>
{
public:
    // Level pass after the node: gathering emitter, ring, burst emitter,
    // spinning part (null or of their kinds, else 0).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The node part only (the handles are the model's, rebuilt from it).
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return IKNodeFx::Save(a_pFile, a_eType); }
    // Itself for saving, its node; in the level pass its parts as well.
    int RecursiveRegistration(ESerializationType a_eType) override;
    void Destroy() override;

    // For the holder only.
    void SetPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner);
    void SetHotSpot(CSGHotSpot* a_pHotSpot, IKSerializable* a_pOwner);  // null: back to the position

    void StartFx() override;
    // Nothing while stopped. Without a ball or data it stops.
    void UpdateFx(IKTime* a_pTime) override;
    void StopFx() override;

    CSGLeaf* m_pSpinningPart = nullptr;
    CSGLeaf* m_pRing = nullptr;  // its scale is the ring's radius
    float m_fRingSweep = 0.0f;   // y, swept between -s and s
    CVector3 m_vPosition;        // the ball's place without hot spot
    CSGHotSpot* m_pHotSpot = nullptr;
    CSmoothedFloat32Linear m_Pulse;
    CParticlesNodeFx* m_pGatheringEmitter = nullptr;
    CParticlesNodeFx* m_pBurstEmitter = nullptr;
    float m_fGatheringTimer = 0.0f;  // seconds since the last placement
    float m_fElapsed = 0.0f;         // seconds since the start
    uint8_t m_u8FullAlpha = 255;     // the first geometry's alpha at the start

private:
    // The ball's (or the ring's) place this frame: on the hot spot's frame
    // when there is one that answers, else at the stored position.
    void PowerBallPlace(CSGLeaf* a_pLeaf, bool a_bOnHotSpot, CMatrix34 const& a_mHotSpot);
    void PowerBallScale(CSGLeaf* a_pLeaf, bool a_bOnHotSpot, float a_fX, float a_fY, float a_fZ);
    void PowerBallGather();
};
