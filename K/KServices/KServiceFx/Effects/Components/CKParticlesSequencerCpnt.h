// The particles sequencer component (6, 50): timed scripts of the level's
// particle emitters. Each sequence holds ascending step times and tracks; at
// each step every track switches its emitter on, off, or bursts it once. The
// emitters are placed by per-track matrices relative to the sequence origin,
// or hung under a node. Read from the level pass only; nothing is saved.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKModule.h"

class CParticlesNodeFx;
class CSGBranch;
class IKTime;

class CKParticlesSequencerCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 50;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    // A looping sequence whose clock runs far ahead wraps at most this many
    // times in one update; the rest waits for the next ones.
    static constexpr unsigned c_uMaxWrapsPerUpdate = 1000;

    enum EFlag : uint8_t
    {
        eFlagStopped = 1,
        eFlagAttached = 2,
        eFlagCustomOrientation = 4,
    };
    enum ECommand : uint32_t
    {
        eCommandNothing = 0,
        eCommandOn = 1,
        eCommandOff = 2,
        eCommandBurst = 3,
    };

    struct CTrack
    {
        CParticlesNodeFx* m_pEmitter = nullptr;
        uint32_t* m_pCommands = nullptr;  // one per step
        CMatrix34* m_pMatrix = nullptr;
    };

    class CSequence
    {
    public:
        void UpdateParticles(unsigned a_uStep) const;  // stops at the first track without emitter
        void Free();

        uint8_t m_u8Loop = 0;
        float m_fDuration = 0.0f;
        uint16_t m_u16StepCount = 0;
        uint16_t m_u16TrackCount = 0;
        float* m_pTimes = nullptr;
        CTrack* m_pTracks = nullptr;
        CMatrix34* m_pOrigin = nullptr;
    };

    CKParticlesSequencerCpnt() = default;
    ~CKParticlesSequencerCpnt() override { Destroy(); }
    CKParticlesSequencerCpnt(CKParticlesSequencerCpnt const&) = delete;
    CKParticlesSequencerCpnt& operator=(CKParticlesSequencerCpnt const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Destroy() override;  // every sequence's times, tracks, commands and matrices
    int RecursiveRegistration(ESerializationType a_eType) override;  // every emitter's
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: emitters and sequences. Step times must ascend and
    // emitters be particle nodes (or null); counts must fit the bytes left.
    // A failure keeps nothing it read. Whatever the pass, the flags end 0 and
    // no sequence is current.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void PlaySequence(int a_iIndex, CMatrix34 const* a_pUnused);
    void UpdateSequence(IKTime* a_pTime);
    void StopSequence();
    void StopSequencer();
    void AttachParticlesToNode(CSGBranch* a_pNode);
    void DetachParticlesFromNode();
    void SetParticlesOrientation(CMatrix34 const* a_pMatrix);
    void RestoreDefaultOrientation() { m_u8Flags &= uint8_t(~eFlagCustomOrientation); }
    void SectorLoaded(int) {}
    void SectorUnload(int a_iSector);
    void InitializeDatas();

    uint16_t m_u16EmitterCount = 0;
    CParticlesNodeFx** m_ppEmitters = nullptr;
    uint16_t m_u16SequenceCount = 0;
    CSequence* m_pSequences = nullptr;
    float m_fClock = 0.0f;
    int32_t m_i32Current = -1;
    int32_t m_i32LastStep = -1;
    int32_t m_i32Previous = -1;
    uint8_t m_u8Flags = 0;

private:
    CSequence* Current() const;
    void ReleaseOrientation();  // detach when attached, else clear the custom orientation
    static void StopEmitter(CParticlesNodeFx* a_pEmitter);
};
