// Test helpers of the particles sequencer's hook: the writer of its level
// record and sequences made in place on a component. Tests, the ".KWN"
// harness and the sample content.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestHookRecord.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"

namespace kseqhook
{
struct SSequencerData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pCpnt = nullptr;
    std::vector<IKSerializable*> m_Triggers;  // the end trigger's references
    int32_t m_i32Default = -1;
};

// The hook's own fields, after the hook basics.
inline bool WriteParticlesSequencerFields(IKFile* a_pFile, SSequencerData const& d)
{
    uint32_t const u32Count = uint32_t(d.m_Triggers.size());
    bool bOk = KWriteReference(a_pFile, d.m_pCpnt) && a_pFile->Write(&u32Count, 4) == 4;
    for (IKSerializable* p : d.m_Triggers)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && a_pFile->Write(&d.m_i32Default, 4) == 4;
}

inline bool WriteParticlesSequencer(IKFile* a_pFile, SSequencerData const& d)
{
    return ktesthook::WriteHookBasics(a_pFile, d.m_pLeaf) && WriteParticlesSequencerFields(a_pFile, d);
}

// Sequences of no track on the component, each of its duration and loop
// byte, with one step at 0: what the hook sees of their timing.
inline void GiveSequences(CKParticlesSequencerCpnt& a_rCpnt, std::vector<float> const& a_Durations,
                          std::vector<uint8_t> const& a_Loops)
{
    a_rCpnt.Destroy();
    a_rCpnt.m_pSequences = new CKParticlesSequencerCpnt::CSequence[a_Durations.size()];
    a_rCpnt.m_u16SequenceCount = uint16_t(a_Durations.size());
    for (size_t i = 0; i < a_Durations.size(); ++i)
    {
        CKParticlesSequencerCpnt::CSequence& s = a_rCpnt.m_pSequences[i];
        s.m_fDuration = a_Durations[i];
        s.m_u8Loop = i < a_Loops.size() ? a_Loops[i] : 0;
        s.m_u16StepCount = 1;
        s.m_pTimes = new float[1]{0.0f};
    }
}
}  // namespace kseqhook
