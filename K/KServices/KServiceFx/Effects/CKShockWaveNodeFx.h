// The shock wave: a ring model that grows in radius and height along curves
// of its data, fades along a third, scrolls its texture and grows a
// collision sphere from the projectile pool, from its launch by the owner
// until its duration has passed.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CKShockWaveFxData : public TKFxData<196, KMakeIdent(12, 195)>
{
public:
    static constexpr uint8_t c_u8FlagHeightMultiplier = 0x02;
    static constexpr uint8_t c_u8FlagRadiusMultiplier = 0x04;

    void Destroy() override;  // the three curves
    // Level pass after the header: duration, u speed, the radius, height and
    // alpha curves (each at least one key), flags, largest sphere radius,
    // sphere growth rate. 0, keeping no key, when a curve has no key or the
    // file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // radius multiplier 1

    // At a_fElapsed seconds into the run; the multipliers only with their flags.
    float GetScaleRay(float a_fElapsed) const;
    float GetScaleHeight(float a_fElapsed) const;
    float GetScaleAlpha(float a_fElapsed) const;

    float m_fDuration = 0.0f;  // seconds: the curves' time unit
    float m_fUSpeed = 0.0f;    // texture units per second
    CKFxCurve m_Radius;
    CKFxCurve m_Height;
    CKFxCurve m_Alpha;  // 0-255
    uint8_t m_u8Flags = 0;
    float m_fLargestSphereRadius = 0.0f;
    float m_fSphereGrowthRate = 0.0f;  // per second
    float m_fHeightMultiplier = 0.0f;  // set by owners
    float m_fRadiusMultiplier = 0.0f;
};

class CKShockWaveNodeFx : public TKFx<IKNodeFx, 195, CKShockWaveFxData>
{
public:
    static constexpr uint8_t eLaunched = 4;

    void Destroy() override;  // the volume and the node forgotten
    // The node only; the radius override off, its value 1. Save is the base's.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // render flags 0x2F on the first geometry

    void StartFx() override;  // shown only at launch
    void StopFx() override;   // the volume returned; hidden; the reservation kept
    void UpdateFx(IKTime* a_pTime) override;  // only once launched

    // Setters of the reserving owner (a_pOwner); anyone else changes nothing.
    void SetStartPoint(CVector3 const& a_vPoint, IKSerializable* a_pOwner);  // the node's frame
    void SetBoundingOwner(IKSerializable* a_pObject, IKSerializable* a_pOwner);
    void SetBoundingOwnerType(uint8_t a_u8Category, IKSerializable* a_pOwner);
    void SetBoundingPropertiesFlags(uint16_t a_u16OwnerValue, IKSerializable* a_pOwner);
    void LaunchShockWave(IKSerializable* a_pOwner);

    float m_fElapsed = 0.0f;
    float m_fSphereRadius = 0.0f;
    bool m_bRadiusOverride = false;  // set by no data: owners' code
    float m_fRadiusOverride = 1.0f;
    CKFxPoolSphere m_Sphere;
};
