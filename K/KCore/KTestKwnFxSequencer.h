// The ".KWN" malformed-input harness's rows for the particles sequencer: its
// level record with emitters (particle nodes and null), looping and plain
// sequences, and durations that are not positive under a set loop byte. A
// record that loads is played, then stopped.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <limits>

#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"

namespace kwnmalformed
{
// What the records name: two emitters and a node, which is no emitter.
struct SKwnFxSequencer
{
    SKwnFxSequencer() : m_Table({&m_aEmitters[0], &m_aEmitters[1], &m_Node}) {}
    ~SKwnFxSequencer() { m_Node.Destroy(); }
    CParticlesNodeFx m_aEmitters[2];
    CNode m_Node;
    CKwnObjectTable m_Table;
};

struct SKwnSeqTrack
{
    IKSerializable* m_pEmitter;
    uint32_t m_au32Commands[3];
};

struct SKwnSeqSequence
{
    uint8_t m_u8Loop;
    float m_fDuration;
    uint16_t m_u16Steps;  // at most 3
    float m_afTimes[3];
    uint16_t m_u16Tracks;  // at most 2
    SKwnSeqTrack m_aTracks[2];
};

// A running clock of 0.4 s frames.
class CKwnSeqClock : public IKTime
{
public:
    CKwnSeqClock()
    {
        m_i32State = eRunning;
        m_afDeltas[0] = m_afDeltas[1] = m_afDeltas[2] = 0.4f;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

inline CMatrix34 KwnSeqMatrix(float a_fX)
{
    CMatrix34 m;
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.pos.x = a_fX;
    return m;
}

inline bool KwnWriteSeqMatrix(IKFile* a_pFile, float a_fX)
{
    CMatrix34 const m = KwnSeqMatrix(a_fX);
    return a_pFile->Write(&m, 64) == 64;
}

inline bool KwnWriteSequencer(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Emitters,
                              std::vector<SKwnSeqSequence> const& a_Sequences)
{
    uint16_t const au16Counts[2] = {uint16_t(a_Emitters.size()), uint16_t(a_Sequences.size())};
    bool bOk = KwnFxPut(a_pFile, au16Counts, 4);
    for (IKSerializable* pEmitter : a_Emitters)
    {
        bOk = bOk && KWriteReference(a_pFile, pEmitter);
    }
    for (SKwnSeqSequence const& s : a_Sequences)
    {
        bOk = bOk && KwnFxPut(a_pFile, &s.m_u8Loop, 1) && KwnFxPut(a_pFile, &s.m_fDuration, 4) &&
              KwnFxPut(a_pFile, &s.m_u16Steps, 2) && KwnFxPut(a_pFile, &s.m_u16Tracks, 2) &&
              KwnFxPut(a_pFile, s.m_afTimes, 4u * s.m_u16Steps);
        for (unsigned t = 0; t < s.m_u16Tracks; ++t)
        {
            bOk = bOk && KWriteReference(a_pFile, s.m_aTracks[t].m_pEmitter) &&
                  KwnFxPut(a_pFile, s.m_aTracks[t].m_au32Commands, 4u * s.m_u16Steps) &&
                  KwnWriteSeqMatrix(a_pFile, float(t));
        }
        bOk = bOk && KwnWriteSeqMatrix(a_pFile, 10.0f);
    }
    return bOk;
}

inline std::vector<Bytes> FxSequencerSeeds(CKwnWorld&)
{
    SKwnFxSequencer o;
    IKSerializable* pA = &o.m_aEmitters[0];
    IKSerializable* pB = &o.m_aEmitters[1];
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    SKwnSeqSequence const looping = {1, 1.0f, 3, {0.0f, 0.5f, 0.5f}, 2, {{pA, {1, 2, 3}}, {pB, {2, 1, 0}}}};
    SKwnSeqSequence const plain = {0, 2.0f, 2, {0.0f, 1.5f, 0.0f}, 2, {{pB, {1, 3, 0}}, {nullptr, {1, 1, 0}}}};
    SKwnSeqSequence notANumber = looping;
    notANumber.m_fDuration = fNaN;
    SKwnSeqSequence negative = looping;
    negative.m_fDuration = -1.0f;
    struct SSeed
    {
        std::vector<IKSerializable*> m_Emitters;
        std::vector<SKwnSeqSequence> m_Sequences;
    };
    // Every seed reads; a handle plus one names the node (no emitter), and the
    // mutated times and counts give descending steps and counts past the end.
    SSeed const aSeeds[] = {
        {{pA, pB, nullptr}, {looping, plain}},
        {{pA}, {notANumber, negative}},
        {{}, {}},
    };
    std::vector<Bytes> seeds;
    for (SSeed const& s : aSeeds)
    {
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return KwnWriteSequencer(f, s.m_Emitters, s.m_Sequences); }));
    }
    return seeds;
}

inline int ReadFxSequencer(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnFxSequencer o;
    CKParticlesSequencerCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        CKwnSeqClock clock;
        CMatrix34 const mTurn = KwnSeqMatrix(1.0f);
        for (int q = 0; q < int(cpnt.m_u16SequenceCount) && q < 4; ++q)
        {
            cpnt.PlaySequence(q, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                cpnt.UpdateSequence(&clock);
            }
            cpnt.SetParticlesOrientation(&mTurn);
            cpnt.StopSequence();
        }
        cpnt.StopSequencer();
    }
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
