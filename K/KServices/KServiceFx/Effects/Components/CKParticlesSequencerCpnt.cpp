// The particles sequencer component: its record, its play state and the
// placement of its emitters.
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"

#include <cstring>
#include <limits>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KError.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

// Runs timed on, off and burst commands on particle emitters. Load fills the emitter list and the
// sequences from the level pass and resets the play state; PlaySequence then selects a sequence
// and places its emitters, and UpdateSequence runs the steps its clock has reached. Attaching,
// detaching, orienting and StopSequence reach the emitters through Current(), so they must do
// their work while m_i32Current still names the sequence. The flags tell whether play was stopped
// and whether the emitters hang under a node or follow a caller's matrix. Destroy frees the tables
// that point to the emitters, not the emitters.
K_REGISTER_CLASS(CKParticlesSequencerCpnt, CKParticlesSequencerCpnt::c_uClassType,
                 CKParticlesSequencerCpnt::c_uClassID, 1);

namespace
{
constexpr uint64_t c_u64MatrixSize = 64;
// Packed layout in the file: loop byte at offset 0, duration at 1, step count at 5, track count at
// 7, so 9 bytes. The fields are copied out one by one because the struct in memory has padding.
constexpr uint64_t c_u64SequenceHeader = 1 + 4 + 2 + 2;

CMatrix34* SeqLoadMatrix(IKFile* a_pFile)
{
    // Null means a failed allocation as well as a failed read, so callers need one test. On
    // success the caller owns the matrix, and CSequence::Free deletes it.
    CMatrix34* pMatrix = new (std::nothrow) CMatrix34();
    if (pMatrix && pMatrix->LoadMatrix(a_pFile) != 1)
    {
        delete pMatrix;
        return nullptr;
    }
    return pMatrix;
}

// The track matrix, then a_pBy applied after it when given.
void SeqPlace(CParticlesNodeFx* a_pEmitter, CMatrix34 const* a_pTrack, CMatrix34 const* a_pBy)
{
    // Works on a copy: the track matrix must stay as loaded, since the same track is placed again
    // on every play, attach or orientation.
    CMatrix34 m = *a_pTrack;
    if (a_pBy)
    {
        m.Transform(*a_pBy);
    }
    a_pEmitter->SetLocalMatrix(&m);
}

// On false, a_rSeq keeps whatever was already allocated; Load answers by calling Destroy, which
// frees it.
bool SeqLoadSequence(IKFile* a_pFile, CKParticlesSequencerCpnt::CSequence& a_rSeq)
{
    uint8_t au8Header[c_u64SequenceHeader];
    if (!KFileReadExact(a_pFile, au8Header, sizeof au8Header))
    {
        return false;
    }
    a_rSeq.m_u8Loop = au8Header[0];
    std::memcpy(&a_rSeq.m_fDuration, au8Header + 1, 4);
    std::memcpy(&a_rSeq.m_u16StepCount, au8Header + 5, 2);
    std::memcpy(&a_rSeq.m_u16TrackCount, au8Header + 7, 2);
    // A loop needs a positive duration; without one it would never wrap forward.
    if (!(a_rSeq.m_fDuration > 0.0f))
    {
        // The negated comparison also catches a NaN duration, which a test for <= 0 would let
        // through.
        a_rSeq.m_u8Loop = 0;
    }
    uint64_t const u64Steps = a_rSeq.m_u16StepCount;
    uint64_t const u64Tracks = a_rSeq.m_u16TrackCount;
    // Summed in 64 bits because two 16-bit counts times 4 can pass 32 bits. With 3 steps and 2
    // tracks: 12 + 2 * (12 + 64) + 64 = 228 bytes, and the check below adds 4 per track for the
    // emitter reference, giving 236. Checking first keeps a bad count from causing a large
    // allocation.
    uint64_t const u64Fixed = u64Steps * 4 + u64Tracks * (u64Steps * 4 + c_u64MatrixSize) + c_u64MatrixSize;
    if (!KFileHasBytesLeft(a_pFile, u64Fixed) || !KFileHasBytesLeft(a_pFile, u64Fixed + u64Tracks * 4))
    {
        return false;
    }
    if (u64Steps)
    {
        a_rSeq.m_pTimes = new (std::nothrow) float[u64Steps];
        if (!a_rSeq.m_pTimes || !KFileReadExact(a_pFile, a_rSeq.m_pTimes, unsigned(u64Steps * 4)))
        {
            return false;
        }
        // Starting at minus infinity lets the first time be any number. Equal neighbours pass, so
        // 0, 0.5, 0.5 is accepted and 0, 0.5, 0.25 is refused.
        float fPrevious = -std::numeric_limits<float>::infinity();
        for (uint64_t i = 0; i < u64Steps; ++i)
        {
            if (!(a_rSeq.m_pTimes[i] >= fPrevious))  // also refuses NaN
            {
                return false;
            }
            fPrevious = a_rSeq.m_pTimes[i];
        }
    }
    if (u64Tracks)
    {
        // The member initializers leave the pointers of every track null, so Free can run even if
        // loading stops halfway through the tracks.
        a_rSeq.m_pTracks = new (std::nothrow) CKParticlesSequencerCpnt::CTrack[u64Tracks];
        if (!a_rSeq.m_pTracks)
        {
            return false;
        }
    }
    for (uint64_t t = 0; t < u64Tracks; ++t)
    {
        CKParticlesSequencerCpnt::CTrack& rTrack = a_rSeq.m_pTracks[t];
        if (!KReadTypedReference(a_pFile, rTrack.m_pEmitter, CParticlesNodeFx::c_uIdent))
        {
            return false;
        }
        if (u64Steps)
        {
            rTrack.m_pCommands = new (std::nothrow) uint32_t[u64Steps];
            if (!rTrack.m_pCommands || !KFileReadExact(a_pFile, rTrack.m_pCommands, unsigned(u64Steps * 4)))
            {
                return false;
            }
        }
        rTrack.m_pMatrix = SeqLoadMatrix(a_pFile);
        if (!rTrack.m_pMatrix)
        {
            return false;
        }
    }
    a_rSeq.m_pOrigin = SeqLoadMatrix(a_pFile);
    return a_rSeq.m_pOrigin != nullptr;
}
}  // namespace

// ---- Sequences ----

void CKParticlesSequencerCpnt::CSequence::UpdateParticles(unsigned a_uStep) const
{
    for (unsigned t = 0; t < m_u16TrackCount; ++t)
    {
        CParticlesNodeFx* pEmitter = m_pTracks[t].m_pEmitter;
        if (!pEmitter)
        {
            // Later tracks are skipped for this step too, not just the empty one.
            return;
        }
        switch (m_pTracks[t].m_pCommands[a_uStep])
        {
            case eCommandOn:
                pEmitter->ActivateEmitter(true);
                break;
            case eCommandOff:
                pEmitter->ActivateEmitter(false);
                break;
            case eCommandBurst:
                // The flag goes in before the activation so that ActivateEmitter already sees it.
                // Nothing here clears it again, so a later On command finds it still set unless
                // the emitter has dropped it.
                pEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
                pEmitter->ActivateEmitter(true);
                break;
            default:
                break;
        }
    }
}

// Resetting to a fresh CSequence at the end nulls the pointers and zeroes the counts, so a second
// call does nothing. The null test on m_pTracks covers a load that set the track count but had no
// array yet.
void CKParticlesSequencerCpnt::CSequence::Free()
{
    for (unsigned t = 0; m_pTracks && t < m_u16TrackCount; ++t)
    {
        delete[] m_pTracks[t].m_pCommands;
        delete m_pTracks[t].m_pMatrix;
    }
    delete[] m_pTracks;
    delete[] m_pTimes;
    delete m_pOrigin;
    *this = CSequence();
}

// ---- Life ----

void CKParticlesSequencerCpnt::Destroy()
{
    for (unsigned q = 0; m_pSequences && q < m_u16SequenceCount; ++q)
    {
        m_pSequences[q].Free();
    }
    delete[] m_pSequences;
    m_pSequences = nullptr;
    m_u16SequenceCount = 0;
    delete[] m_ppEmitters;
    m_ppEmitters = nullptr;
    m_u16EmitterCount = 0;
}

// Walks the emitter list, not the tracks, skips null entries and gives up with 0 at the first
// emitter that does not return 1.
int CKParticlesSequencerCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    for (unsigned e = 0; e < m_u16EmitterCount; ++e)
    {
        if (m_ppEmitters[e] && m_ppEmitters[e]->RecursiveRegistration(a_eType) != 1)
        {
            return 0;
        }
    }
    return 1;
}

int CKParticlesSequencerCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Comes before the pass test, so other passes also reset the flags and the current index while
    // leaving the loaded sequences in place.
    InitializeDatas();
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint16_t au16Counts[2];
    // Both counts are held against the bytes left before anything is allocated. A sequence without
    // steps or tracks still takes 9 + 64 = 73 bytes.
    if (!KFileReadExact(a_pFile, au16Counts, sizeof au16Counts) || !KReferencesFit(a_pFile, au16Counts[0]) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(au16Counts[1]) * (c_u64SequenceHeader + c_u64MatrixSize)))
    {
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    bool bOk = true;
    if (au16Counts[0])
    {
        // The trailing parentheses null the entries. The count is set only once the array exists,
        // so the two agree whenever Destroy runs.
        m_ppEmitters = new (std::nothrow) CParticlesNodeFx*[au16Counts[0]]();
        bOk = m_ppEmitters != nullptr;
        m_u16EmitterCount = bOk ? au16Counts[0] : 0;
    }
    for (unsigned e = 0; bOk && e < m_u16EmitterCount; ++e)
    {
        bOk = KReadTypedReference(a_pFile, m_ppEmitters[e], CParticlesNodeFx::c_uIdent);
    }
    if (bOk && au16Counts[1])
    {
        m_pSequences = new (std::nothrow) CSequence[au16Counts[1]];
        bOk = m_pSequences != nullptr;
        m_u16SequenceCount = bOk ? au16Counts[1] : 0;
    }
    for (unsigned q = 0; bOk && q < m_u16SequenceCount; ++q)
    {
        bOk = SeqLoadSequence(a_pFile, m_pSequences[q]);
    }
    if (!bOk)
    {
        Destroy();
        return K_Err(c_iKErrBadData, "K_Err: FILE_CORRUPTED");
    }
    return 1;
}

void CKParticlesSequencerCpnt::InitializeDatas()
{
    // The clock and last step are left alone because PlaySequence sets both before UpdateSequence
    // can use them.
    m_u8Flags = 0;
    m_i32Current = -1;
}

// ---- Play ----

CKParticlesSequencerCpnt::CSequence* CKParticlesSequencerCpnt::Current() const
{
    return m_i32Current >= 0 && m_i32Current < int32_t(m_u16SequenceCount) ? &m_pSequences[m_i32Current] : nullptr;
}

void CKParticlesSequencerCpnt::PlaySequence(int a_iIndex, CMatrix34 const*)
{
    if (a_iIndex < 0 || a_iIndex >= int(m_u16SequenceCount))
    {
        return;
    }
    // Replaying the running index also passes through here, so its emitters are stopped, detached
    // if attached, and then started afresh.
    if (Current() && !(m_u8Flags & eFlagStopped))
    {
        StopSequence();
    }
    m_i32Current = a_iIndex;
    CSequence const& rSeq = m_pSequences[a_iIndex];
    for (unsigned t = 0; t < rSeq.m_u16TrackCount; ++t)
    {
        if (CParticlesNodeFx* pEmitter = rSeq.m_pTracks[t].m_pEmitter)
        {
            // Undoes the hiding done by StopEmitter. The emitters then stay off until the first
            // step's commands run in UpdateSequence.
            pEmitter->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
            pEmitter->ActivateEmitter(false);
            SeqPlace(pEmitter, rSeq.m_pTracks[t].m_pMatrix, rSeq.m_pOrigin);
        }
    }
    m_fClock = 0.0f;
    m_i32LastStep = -1;
    m_u8Flags &= uint8_t(~eFlagStopped);
}

void CKParticlesSequencerCpnt::UpdateSequence(IKTime* a_pTime)
{
    CSequence const* pSeq = Current();
    if ((m_u8Flags & eFlagStopped) || !pSeq)
    {
        return;
    }
    // Tested before the steps, so steps still pending when the clock passes the duration are
    // dropped: with a duration of 2 and the clock at 2.25, an unplayed step at 1.5 does not run.
    if (!pSeq->m_u8Loop && m_fClock > pSeq->m_fDuration)
    {
        StopSequence();
        return;
    }
    unsigned uWraps = 0;
    int i = m_i32LastStep + 1;
    while (i < int(pSeq->m_u16StepCount) && m_fClock >= pSeq->m_pTimes[i])
    {
        pSeq->UpdateParticles(unsigned(i));
        m_i32LastStep = i;
        ++i;
        if (i == int(pSeq->m_u16StepCount) && pSeq->m_u8Loop)
        {
            // Subtracting keeps the overshoot: 1.25 with a duration of 1 goes on from 0.25. If the
            // last step came early the clock turns negative, 0.5 becoming -0.5, and step 0 waits
            // for the rest of the duration.
            m_fClock -= pSeq->m_fDuration;
            m_i32LastStep = -1;
            i = 0;
            // A very large clock may not change when a small duration is subtracted, and the loop
            // would then not end by itself.
            if (++uWraps >= c_uMaxWrapsPerUpdate)
            {
                break;
            }
        }
    }
    // Advanced last, so the steps of this call are judged by the time before the frame and a step
    // at 0 runs in the first update.
    m_fClock += a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

void CKParticlesSequencerCpnt::StopEmitter(CParticlesNodeFx* a_pEmitter)
{
    a_pEmitter->KillParticlesStillAlive();
    a_pEmitter->m_ui32Flags |= CSGLeaf::eFlagHidden;
    a_pEmitter->ActivateEmitter(false);
    if (a_pEmitter->m_ui32Flags & CParticlesNodeFx::eFlagPerFramePoints)
    {
        // The node's reset deactivates from its point count up: start it at
        // the saved count so the entities of points added since go too.
        a_pEmitter->m_ui8PointCount = a_pEmitter->GetSavedPointCount();
        a_pEmitter->PerFrameReset();
    }
}

void CKParticlesSequencerCpnt::ReleaseOrientation()
{
    // The two placement flags exclude each other: attaching clears the custom orientation, and
    // setting an orientation detaches first.
    if (m_u8Flags & eFlagAttached)
    {
        DetachParticlesFromNode();
    }
    else
    {
        m_u8Flags &= uint8_t(~eFlagCustomOrientation);
    }
}

void CKParticlesSequencerCpnt::StopSequence()
{
    // Must precede the reset of m_i32Current, because detaching finds the emitters through
    // Current().
    ReleaseOrientation();
    if (CSequence const* pSeq = Current())
    {
        for (unsigned t = 0; t < pSeq->m_u16TrackCount; ++t)
        {
            if (CParticlesNodeFx* pEmitter = pSeq->m_pTracks[t].m_pEmitter)
            {
                StopEmitter(pEmitter);
            }
        }
    }
    m_i32LastStep = -1;
    m_i32Previous = m_i32Current;
    m_i32Current = -1;
    m_u8Flags |= eFlagStopped;
}

void CKParticlesSequencerCpnt::StopSequencer()
{
    ReleaseOrientation();
    // Covers the whole emitter list, so emitters left over from other sequences are stopped too.
    for (unsigned e = 0; e < m_u16EmitterCount; ++e)
    {
        if (m_ppEmitters[e])
        {
            StopEmitter(m_ppEmitters[e]);
        }
    }
    m_fClock = 0.0f;
    m_i32Current = -1;
    m_i32LastStep = -1;
    m_i32Previous = -1;
    m_u8Flags &= uint8_t(~eFlagCustomOrientation);
}

// ---- Placement ----

void CKParticlesSequencerCpnt::DetachParticlesFromNode()
{
    CSequence const* pSeq = Current();
    if (!pSeq)
    {
        return;
    }
    // Without a root the emitters are still taken off their node but end up with no parent.
    CSGBranch* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr;
    for (unsigned t = 0; t < pSeq->m_u16TrackCount; ++t)
    {
        CParticlesNodeFx* pEmitter = pSeq->m_pTracks[t].m_pEmitter;
        if (!pEmitter)
        {
            continue;
        }
        if (pEmitter->m_pParent)
        {
            pEmitter->m_pParent->DetachChild(pEmitter);
        }
        if (pRoot)
        {
            pRoot->AttachChild(pEmitter);
        }
    }
    m_u8Flags &= uint8_t(~eFlagAttached);
}

void CKParticlesSequencerCpnt::AttachParticlesToNode(CSGBranch* a_pNode)
{
    CSequence const* pSeq = Current();
    if (!a_pNode || !pSeq)
    {
        return;
    }
    for (unsigned t = 0; t < pSeq->m_u16TrackCount; ++t)
    {
        CParticlesNodeFx* pEmitter = pSeq->m_pTracks[t].m_pEmitter;
        if (!pEmitter)
        {
            continue;
        }
        if (pEmitter->m_pParent)
        {
            pEmitter->m_pParent->DetachChild(pEmitter);
        }
        a_pNode->AttachChild(pEmitter);
        // The node takes the place of the sequence origin, so the track matrix is applied alone.
        SeqPlace(pEmitter, pSeq->m_pTracks[t].m_pMatrix, nullptr);
    }
    m_u8Flags = uint8_t((m_u8Flags | eFlagAttached) & ~eFlagCustomOrientation);
}

void CKParticlesSequencerCpnt::SetParticlesOrientation(CMatrix34 const* a_pMatrix)
{
    CSequence const* pSeq = Current();
    if (!pSeq || !a_pMatrix)
    {
        return;
    }
    if (m_u8Flags & eFlagAttached)
    {
        DetachParticlesFromNode();
    }
    m_u8Flags |= eFlagCustomOrientation;
    for (unsigned t = 0; t < pSeq->m_u16TrackCount; ++t)
    {
        if (CParticlesNodeFx* pEmitter = pSeq->m_pTracks[t].m_pEmitter)
        {
            // The caller's matrix replaces the origin: a track at (0, 2, 0) turned by a
            // translation of (0, 7, 0) lands at (0, 9, 0).
            SeqPlace(pEmitter, pSeq->m_pTracks[t].m_pMatrix, a_pMatrix);
        }
    }
}

void CKParticlesSequencerCpnt::SectorUnload(int a_iSector)
{
    CSequence const* pSeq = Current();
    if (!(m_u8Flags & eFlagAttached) || !pSeq)
    {
        return;
    }
    for (unsigned t = 0; t < pSeq->m_u16TrackCount; ++t)
    {
        CParticlesNodeFx* pEmitter = pSeq->m_pTracks[t].m_pEmitter;
        int const iSector = pEmitter && pEmitter->m_pParent ? pEmitter->m_pParent->GetSectorNumber() : 0;
        // 0 stands for a missing emitter or parent as well as for sector 0, so none of these stops
        // the sequence.
        if (iSector != 0 && iSector == a_iSector)
        {
            // Stopping moves the emitters to the common sector root, away from the sector being
            // unloaded. One match is enough, since it stops every track.
            StopSequence();
            return;
        }
    }
}
