// The particles sequencer's hook: plays the numbered sequences of its
// component on messages and game states, places and attaches their
// particles, and fires its trigger once when a sequence it was asked to
// watch has ended. Sequence numbers in messages and states count from 1
// (0: none); the component's indices from 0.
#pragma once

#include <cstdint>

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKHook.h"

class CKParticlesSequencerCpnt;

class CKHkParticlesSequencer : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 251;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16066
    static constexpr unsigned short c_usGameState = 0x200;
    static constexpr unsigned short c_usPlay = 0x900;
    static constexpr unsigned short c_usPlace = 0x901;
    static constexpr unsigned short c_usStop = 0x902;
    static constexpr unsigned short c_usAttach = 0x903;
    static constexpr uint32_t c_u32GameStateSequence = 100;
    static constexpr uint32_t c_u32AccessorNonePlaying = 20;
    static constexpr uint32_t c_u32AccessorPlaying = 21;
    static constexpr uint32_t c_u32AccessorEnded = 22;

    // 0x901's data: a position and an orientation.
    struct SPlacement
    {
        float m_afPosition[3];
        float m_afQuaternion[4];  // x, y, z, w
    };
    static_assert(sizeof(SPlacement) == 28, "the placement record of the level logic");

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // Type 0, after the hook's record: the component (null or of its kind),
    // the end trigger, the default sequence. 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 100: 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessors 20 to 22
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    void SectorNowValid() override {}
    void SectorNowInvalid() override {}

    bool IsNoSequencePlaying(unsigned) const;
    bool IsSequencePlaying(unsigned a_uNumber) const;
    bool IsASequenceEnded(unsigned a_uNumber) const;

    CKParticlesSequencerCpnt* m_pCpnt = nullptr;  // not owned
    int32_t m_i32DefaultSequence = -1;
    int32_t m_i32CurrentSequence = -1;
    uint8_t m_u8Watching = 0;
    CTriggerStarter m_oEndTrigger;

private:
    void PlayCurrent();  // the current sequence when the component has it, else the sequencer stopped
    void Play(int32_t a_i32Number, bool a_bWatch);  // number from 1; 0 plays nothing
};
