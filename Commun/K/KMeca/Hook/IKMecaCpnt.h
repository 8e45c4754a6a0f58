// The mechanism components: the base IKMecaCpnt (initialised at post-load,
// updated by the mechanism group), the activation effect, the per-hero push
// data and the animated lock marker drawn on a locked mechanism.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"

class CAnimation;
class CParticlesNodeFx;
class CSGMovable;
class IKHkMeca;
class IKTime;

// One point of a reappearance curve: a fraction of the curve's duration and
// the y scale there.
struct SMecaPopPoint
{
    float m_fTime;
    float m_fScale;
};
// The y scale at a_fTime of a curve of that duration: linear between the
// points whose segment [fraction x duration, next x duration) holds the
// time; the single point's value for one point; 0 past the duration, with
// no point, or where no segment holds the time. Not the keyed curves of the
// other machines, which hold their ends.
float KMecaPopScale(SMecaPopPoint const* a_pPoints, uint32_t a_u32Count, float a_fDuration, float a_fTime);
// One burst of a particle node at a point: the point added (no direction),
// the impulse flag set, the emitter started. No node: nothing.
void KMecaBurst(CParticlesNodeFx* a_pFx, CVector3 const& a_vPosition);

class IKMecaCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 40;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    int PostLoad(ESerializationType) override;  // Initialize, for every type

    virtual void Initialize() {}
    virtual void Update(IKTime*) {}
};

// The particle effect played where a mechanism is activated.
class CKMecaCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 43;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the effect reference
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // every type: null or a particle effect

    // One more emission point, a single burst when asked, and the emitter started.
    void PlayMecaActivationFX(CVector3 a_vPosition, bool a_bImpulse);

    CParticlesNodeFx* m_pActivationFx = nullptr;  // not owned
};

// Per-hero push data: values and the record of each hero's push animations.
class CKPushCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 49;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKPushCpnt() = default;
    ~CKPushCpnt() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // both arrays freed
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0: count, values, references (new arrays). Other types: count and
    // values into the arrays the level record made, when the counts agree;
    // otherwise the values are read past and nothing changes.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    bool HasHero(uint32_t a_u32Hero) const { return a_u32Hero < m_ucCount && m_puiValues; }
    // The hero's hold-off distance (its value's bits as a float); 0 beyond the entries.
    float GetHoldOff(uint32_t a_u32Hero) const;
    // The entry of the hero's animation dictionary; null beyond the entries,
    // without a dictionary or past its animations.
    CAnimation* GetAnimation(uint32_t a_u32Hero, uint32_t a_u32Entry) const;

    uint8_t m_ucCount = 0;
    uint32_t* m_puiValues = nullptr;          // owned
    IKSerializable** m_ppHeroAnims = nullptr;  // owned array; the records are not
};

// The lock marker: a node spun and pulsed on the mechanism a hero has locked,
// shown while the hero asks for it every frame.
class CKTargetCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Types 4 to 6: nothing. Type 0: the marker node (null or a movable),
    // spin, pulse period and amplitude; other types the three values only.
    // A value that is not a finite number fails.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Initialize() override;
    void Update(IKTime* a_pTime) override;

    // The locking hero's request of this frame: a new mechanism restarts the
    // spin and the pulse.
    void RequestShow(IKHkMeca* a_pLocked);

    CSGMovable* m_pMarkerNode = nullptr;  // not owned
    float m_fSpinSpeed = 0.0f;            // radians per second
    float m_fPulsePeriod = 0.0f;          // seconds; 0: no pulse
    float m_fPulseAmplitude = 0.0f;
    IKHkMeca* m_pTarget = nullptr;
    float m_fElapsed = 0.0f;
    uint8_t m_bShowRequested = 0;
};
