// Blocs that act on the world: particle emitters on and off, a lightning
// between two beacons, a sound of the scene, a camera made current, and a
// text sequence run with the streams lowered.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"

class CParticlesNodeFx;
class CSGLeaf;
class IKCamera;
class IKFx;

// The emitters are shared scene nodes; the bloc owns just the array of pointers to them.
class CKParticleCinematicBloc : public TKCinematicBloc<12>
{
public:
    // These bits share m_u32Flags with the base's own flags, and each class gives them its own
    // meaning: 0x80 is a burst here, but repeat, loop or timed in the classes below.
    static constexpr uint32_t c_u32Burst = 0x80;
    static constexpr uint32_t c_u32Timed = 0x100;
    static constexpr uint32_t c_u32LeaveRunning = 0x200;

    // Inside a destructor the call reaches this class's Destroy and no further override.
    ~CKParticleCinematicBloc() override { Destroy(); }
    void Destroy() override;  // the emitter array
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    // Hands out the bloc's own array, not a copy: it is valid until Destroy or the next level
    // load, entries may be null, and the caller must not delete it.
    CParticlesNodeFx** GetParticleArray(unsigned& a_ruCount) const
    {
        a_ruCount = m_u32EmitterCount;
        return m_ppEmitters;
    }

    CParticlesNodeFx** m_ppEmitters = nullptr;
    uint32_t m_u32EmitterCount = 0;
    float m_fDuration = 0.0f;
    // Game time of the first update after a start; -1 while the clock has not started.
    float m_fStartTime = -1.0f;

private:
    void SwitchEmitters(bool a_bOn) const;
};

// Holds at most one reserved effect at a time, in m_pRunning, and has to give it back through
// ReleaseRunning.
class CKLightningCinematicBloc : public TKCinematicBloc<27>
{
public:
    static constexpr uint32_t c_u32Repeat = 0x80;

    // Nothing is allocated by this class, so there is nothing to free.
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    // Serves as the saved settings and as the live input of the effect: StartElement writes both
    // ends and the low flag bits into it.
    CKLightningObjectFxData m_Data;
    IKFx* m_pRunning = nullptr;
    // Four bytes that name a beacon, read and written as one block; kbloc::Beacon turns them into
    // a position at each start.
    uint8_t m_au8Start[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t m_au8End[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    float m_fDuration = 0.0f;
    // Refilled from m_fDuration at each start and counted down only when c_u32Repeat is set.
    float m_fRemaining = 0.0f;

private:
    bool StartEffect();  // a free pooled instance taken and started; false when none
    void ReleaseRunning();
};

class CKPlaySoundCinematicBloc : public TKCinematicBloc<28>
{
public:
    static constexpr uint32_t c_u32Loop = 0x80;

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    class CKSound* Sound() const;  // null for -1 or an index the scene's dictionary lacks

    // An index into the scene's sound dictionary, not a pointer, with 0xFFFFFFFF for none.
    uint32_t m_u32Sound = 0xFFFFFFFF;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
};

class CKManageCameraCinematicBloc : public TKCinematicBloc<23>
{
public:
    // Without this bit the duration is ignored and the bloc stays active until it is interrupted
    // or stopped.
    static constexpr uint32_t c_u32Timed = 0x80;

    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    IKCamera* m_pCamera = nullptr;
    float m_fTransitionDuration = 0.0f;
    uint8_t m_u8TransitionKind = 0;
    // Used as the camera's target only when the actor yields no scene leaf.
    CSGLeaf* m_pTarget = nullptr;
    // False from StartElement until the first update has handed the camera over.
    bool m_bSetUp = false;
    float m_fDuration = 0.0f;
    float m_fRemaining = 0.0f;
};

class CKSekensorCinematicBloc : public TKCinematicBloc<20>
{
public:
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override { return IKCinematicBloc::PostLoad(a_eType); }
    void PreStart() override {}
    void StartElement() override;
    void EndElement() override;
    void UpdateElement(IKTime* a_pTime) override;
    void InterruptElement() override;
    void Stop() override;

    // The sequence this bloc begins and waits for, 0xFFFFFFFF for none; the base's
    // m_i32SekensIndex is a different one.
    uint32_t m_u32Sekens = 0xFFFFFFFF;
};
