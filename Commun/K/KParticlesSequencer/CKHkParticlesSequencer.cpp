// The particles sequencer's hook: its record, messages, game state,
// accessors and the end trigger of a watched sequence.
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"

#include <cstring>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceFx/Effects/Components/CKParticlesSequencerCpnt.h"

namespace kseqhook
{
namespace
{
// A sequence number (from 1, 0 none) as the component's index (-1 none). The
// level logic's number is any 32-bit value: the step wraps at the bottom of
// the range rather than overflowing.
int32_t IndexOfNumber(uint32_t a_u32Number)
{
    // The subtraction is done unsigned, where wrapping is defined: 3 gives 2, 0 gives 0xFFFFFFFF
    // and so -1, and 0x80000000 gives 0x7FFFFFFF.
    return int32_t(a_u32Number - 1u);
}
}  // namespace
}  // namespace kseqhook

int CKHkParticlesSequencer::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The other serialization types carry the base's record alone, so the component, the trigger
    // and the default keep their values.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order is the record's layout, and the first failed read skips the rest and gives 0. The
    // current sequence is not touched here: it takes the default in SetDefaultState or Stop.
    return KReadTypedReference(a_pFile, m_pCpnt, CKParticlesSequencerCpnt::c_uIdent) &&
                   m_oEndTrigger.Load(a_pFile, eSerializationLevel) &&
                   KFileReadExact(a_pFile, &m_i32DefaultSequence, 4)
               ? 1
               : 0;
}

int CKHkParticlesSequencer::PostLoad(ESerializationType a_eType)
{
    return IKHook::PostLoad(a_eType) && m_oEndTrigger.PostLoad(a_eType) ? 1 : 0;
}

void CKHkParticlesSequencer::Play(int32_t a_i32Number, bool a_bWatch)
{
    // Stored before the test below, so 0 records -1, and a number is remembered even when there is
    // no component to play it.
    m_i32CurrentSequence = kseqhook::IndexOfNumber(uint32_t(a_i32Number));
    if (a_i32Number != 0 && m_pCpnt)
    {
        m_pCpnt->PlaySequence(m_i32CurrentSequence, nullptr);
        // The only place that raises the watch. The stop message, Stop and the firing in Update
        // lower it.
        if (a_bWatch)
        {
            m_u8Watching = 1;
        }
    }
}

unsigned CKHkParticlesSequencer::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    switch (a_usMessage)
    {
        case c_usGameState:
        {
            int32_t ai32[2] = {};
            if (!a_pData)
            {
                return 1;
            }
            // Copied rather than cast, so the data needs no alignment. The pair is a kind and a
            // number: {100, 2} plays index 1.
            std::memcpy(ai32, a_pData, sizeof ai32);
            if (uint32_t(ai32[0]) != c_u32GameStateSequence)
            {
                return 1;
            }
            Play(ai32[1], false);
            return 0;
        }
        case c_usPlay:
        {
            uint16_t u16 = 0;
            // Without data the number stays 0, which starts nothing.
            if (a_pData)
            {
                std::memcpy(&u16, a_pData, sizeof u16);
            }
            Play(u16, true);
            return 0;
        }
        case c_usPlace:
        {
            if (!a_pData)
            {
                return 1;
            }
            SPlacement p;
            std::memcpy(&p, a_pData, sizeof p);
            CQuaternion const q(p.m_afQuaternion[0], p.m_afQuaternion[1], p.m_afQuaternion[2], p.m_afQuaternion[3]);
            CMatrix34 m;
            q.ConvertToMatrix(m);
            // Written after the conversion, so whatever that leaves in the position does not
            // matter.
            m.pos = LwV3d{p.m_afPosition[0], p.m_afPosition[1], p.m_afPosition[2]};
            if (m_pCpnt)
            {
                m_pCpnt->SetParticlesOrientation(&m);
            }
            return 0;
        }
        case c_usStop:
            if (m_pCpnt)
            {
                m_pCpnt->StopSequencer();
            }
            // Cleared along with the stop, because Update would otherwise take the idle component
            // for a sequence that has ended. With the index at -1 a later Restart stops the
            // sequencer instead of replaying.
            m_u8Watching = 0;
            m_i32CurrentSequence = -1;
            return 0;
        case c_usAttach:
        {
            // Only a node takes the particles: the level logic can aim this message with any data.
            auto* pObject = static_cast<IKSerializable*>(a_pData);
            CNode* pNode = pObject && pObject->IsKindOfClass(CNode::c_uIdent) ? KCastOfClass<CNode>(pObject) : nullptr;
            if (pNode && m_pCpnt)
            {
                m_pCpnt->AttachParticlesToNode(pNode);
            }
            return 0;
        }
        default:
            return 1;
    }
}

void CKHkParticlesSequencer::SetDefaultState(bool)
{
    // Only recorded: the sequence begins with the next Start or Restart.
    m_i32CurrentSequence = m_i32DefaultSequence;
}

int CKHkParticlesSequencer::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateSequence)
    {
        return 0;
    }
    // Unlike the game state message, which plays at once, this only records the index for Start or
    // Restart.
    m_i32CurrentSequence = kseqhook::IndexOfNumber(a_pState->m_u32Value);
    return 1;
}

bool CKHkParticlesSequencer::IsNoSequencePlaying(unsigned) const
{
    return !m_pCpnt || m_pCpnt->m_i32Current < 0;
}

bool CKHkParticlesSequencer::IsSequencePlaying(unsigned a_uNumber) const
{
    // The test for 0 or more keeps number 0, index -1, from matching an idle component's -1.
    return m_pCpnt && m_pCpnt->m_i32Current >= 0 && m_pCpnt->m_i32Current == kseqhook::IndexOfNumber(a_uNumber);
}

bool CKHkParticlesSequencer::IsASequenceEnded(unsigned a_uNumber) const
{
    // The pointer is tested again because IsNoSequencePlaying is also true without a component.
    // Once sequence 1 has ended, m_i32Previous is 0, the index of number 1.
    return IsNoSequencePlaying(0) && m_pCpnt && m_pCpnt->m_i32Previous == kseqhook::IndexOfNumber(a_uNumber);
}

int CKHkParticlesSequencer::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        switch (pInfo->m_u32AccessorId)
        {
            case c_u32AccessorNonePlaying:
                pInfo->Offer<&CKHkParticlesSequencer::IsNoSequencePlaying>();
                return 0;
            case c_u32AccessorPlaying:
                pInfo->Offer<&CKHkParticlesSequencer::IsSequencePlaying>();
                return 0;
            case c_u32AccessorEnded:
                pInfo->Offer<&CKHkParticlesSequencer::IsASequenceEnded>();
                return 0;
            default:
                break;
        }
    }
    return 1;
}

void CKHkParticlesSequencer::PlayCurrent()
{
    if (!m_pCpnt)
    {
        return;
    }
    // An index of -1, or of 5 in a component of two sequences, takes the other branch and stops
    // what was playing.
    if (m_i32CurrentSequence >= 0 && m_i32CurrentSequence < int32_t(m_pCpnt->m_u16SequenceCount))
    {
        m_pCpnt->PlaySequence(m_i32CurrentSequence, nullptr);
    }
    else
    {
        m_pCpnt->StopSequencer();
    }
}

void CKHkParticlesSequencer::Start()
{
    IKHook::Start();
    // Plays past Play(), so a sequence begun here does not raise the watch.
    PlayCurrent();
}

void CKHkParticlesSequencer::Restart()
{
    PlayCurrent();
}

void CKHkParticlesSequencer::Stop()
{
    IKHook::Stop();
    if (m_pCpnt)
    {
        m_pCpnt->StopSequencer();
    }
    // A stop is not an end: with the watch down no trigger fires, and the next Start begins from
    // the default again.
    m_u8Watching = 0;
    m_i32CurrentSequence = m_i32DefaultSequence;
}

void CKHkParticlesSequencer::Update(IKTime* a_pTime)
{
    if (!m_pCpnt)
    {
        return;
    }
    // Advanced before the test, so a sequence that ends in this frame fires its trigger in this
    // frame. Clearing the watch afterwards is what makes it fire once.
    m_pCpnt->UpdateSequence(a_pTime);
    if (m_u8Watching && m_pCpnt->m_i32Current < 0)
    {
        m_oEndTrigger.Activate();
        m_u8Watching = 0;
    }
}

void CKHkParticlesSequencer::SectorLoaded(int a_iSector)
{
    IKHook::SectorLoaded(a_iSector);
}

void CKHkParticlesSequencer::SectorUnload(int a_iSector)
{
    IKHook::SectorUnload(a_iSector);
    if (m_pCpnt)
    {
        m_pCpnt->SectorUnload(a_iSector);
    }
}
