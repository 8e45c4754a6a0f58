// The bonus spitter: its level data, the queue and the shared node free list.
#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"

#include <new>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/KBonusUtil.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"

namespace
{
// The engine's shared list of the smallest slots that hold an entry.
CFreeList* SpitterNodeList()
{
    // Taking and giving back a node both search here, so a slot returns to the list it came from.
    for (CFreeList& rList : g_aKFreeLists)
    {
        if (rList.m_u32SlotSize >= sizeof(CKBonusSpitterCpnt::SEntry))
        {
            return &rList;
        }
    }
    return nullptr;
}

float SpitterSpread(float a_fSpread)
{
    // The 16 bits map onto the whole range: with a spread of 2, 0 gives 2 and 65535 gives -2.
    uint32_t const r = KRand() & 0xFFFF;
    return (1.0f - 2.0f * float(r) / 65535.0f) * a_fSpread;
}
}  // namespace

CKBonusSpitterCpnt::SEntry* CKBonusSpitterCpnt::TakeNode()
{
    CFreeList* pList = SpitterNodeList();
    void* pSlot = pList ? pList->Allocate() : nullptr;
    return pSlot ? new (pSlot) SEntry() : nullptr;
}

void CKBonusSpitterCpnt::GiveNode(SEntry* a_p)
{
    if (CFreeList* pList = a_p ? SpitterNodeList() : nullptr)
    {
        pList->Free(a_p);
    }
}

void CKBonusSpitterCpnt::GiveList(SEntry*& a_rpHead)
{
    while (SEntry* p = a_rpHead)
    {
        // The link is read before the node is given back, as its slot may then be reused.
        a_rpHead = p->m_pNext;
        GiveNode(p);
    }
}

CKBonusSpitterCpnt::~CKBonusSpitterCpnt()
{
    GiveList(m_pQueue);
    GiveList(m_pTypical);
}

int CKBonusSpitterCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The old list goes first, so a failed load leaves it empty while the other members keep their
    // values.
    GiveList(m_pTypical);
    float af[8] = {};
    uint8_t u8Aim = 0;
    uint32_t u32Count = 0;
    // The count is checked before any node is taken. The product is 64 bits wide because
    // 0x40000000 entries of 4 bytes would wrap to 0 in 32.
    if (!KFileReadExact(a_pFile, af, sizeof(af)) || !KFileReadExact(a_pFile, &u8Aim, 1) ||
        !KFileReadExact(a_pFile, &u32Count, 4) || !kbonus::Finite(af, 8) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * 4))
    {
        return 0;
    }
    SEntry** ppTail = &m_pTypical;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        uint16_t au16[2] = {};
        SEntry* p = KFileReadExact(a_pFile, au16, 4) ? TakeNode() : nullptr;
        if (!p)
        {
            GiveList(m_pTypical);
            return 0;
        }
        p->m_u16Type = au16[0];
        p->m_u16Count = au16[1];
        *ppTail = p;
        ppTail = &p->m_pNext;
    }
    m_vSpawnPosition = {af[0], af[1], af[2]};
    m_vThrow = {af[3], af[4], af[5]};
    m_fInterval = af[6];
    m_fSpread = af[7];
    m_u8AimAtLeader = u8Aim;
    return 1;
}

void CKBonusSpitterCpnt::Spit(uint16_t a_u16Type, uint16_t a_u16Count)
{
    SEntry* p = TakeNode();
    if (!p)
    {
        return;
    }
    p->m_u16Type = a_u16Type;
    p->m_u16Count = a_u16Count;
    // The newest request goes to the front and is served before those already waiting.
    p->m_pNext = m_pQueue;
    m_pQueue = p;
    // A full timer makes the first bonus due at the next update instead of one interval later.
    m_fTimer = m_fInterval;
}

void CKBonusSpitterCpnt::StartTypicalSpit()
{
    // The typical list is copied because Update counts entries down and frees them; the original
    // can then be started again. If nodes run out, the part copied so far is still queued, ahead
    // of older requests.
    SEntry* pCopy = nullptr;
    SEntry** ppTail = &pCopy;
    for (SEntry const* p = m_pTypical; p; p = p->m_pNext)
    {
        SEntry* pNode = TakeNode();
        if (!pNode)
        {
            break;
        }
        pNode->m_u16Type = p->m_u16Type;
        pNode->m_u16Count = p->m_u16Count;
        *ppTail = pNode;
        ppTail = &pNode->m_pNext;
    }
    *ppTail = m_pQueue;
    m_pQueue = pCopy;
    m_fTimer = m_fInterval;
}

void CKBonusSpitterCpnt::StopSpit()
{
    GiveList(m_pQueue);
    m_fTimer = 0.0f;
}

void CKBonusSpitterCpnt::Update(IKTime* a_pTime)
{
    // True only until the next update, even when the queue is empty.
    m_bSpat = false;
    if (!m_pQueue)
    {
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_fTimer += fDt;
    // An interval of 0 or less spits one bonus per update: the loop must end.
    bool bOnce = !(m_fInterval > 0.0f);
    // A long step can spit several times: an interval of 0.5 and a timer of 1.1 give two bonuses
    // and leave 0.1.
    while (m_fTimer >= m_fInterval)
    {
        m_fTimer -= m_fInterval;
        // Drops used-up entries and requests made with a count of 0, which would otherwise wrap to
        // 65535 when counted down.
        while (m_pQueue && m_pQueue->m_u16Count == 0)
        {
            SEntry* p = m_pQueue;
            m_pQueue = p->m_pNext;
            GiveNode(p);
        }
        if (!m_pQueue)
        {
            return;
        }
        CKGrpBonus* pGroup = CKGrpBonus::GetGameBonusGroup();
        IKHkBonus* pBonus = pGroup ? pGroup->SpawnBonus(m_pQueue->m_u16Type, m_vSpawnPosition) : nullptr;
        if (!pBonus)
        {
            m_fTimer -= fDt;
            return;
        }
        // Counted down only once a bonus exists, so a failed spawn leaves the request whole for a
        // later try.
        --m_pQueue->m_u16Count;
        if (auto* pBasic = KReferenceOfKind<CKHkBasicBonus>(pBonus, CKHkBasicBonus::c_uIdent))
        {
            // The spread goes into a copy, or it would add up in m_vThrow from throw to throw. The
            // upward speed is not varied.
            CVector3 vThrow = m_vThrow;
            vThrow.x += SpitterSpread(m_fSpread);
            vThrow.z += SpitterSpread(m_fSpread);
            IKHkHero* const* ppLeaders = CKGrpBonusPool::GetLeaders();
            // Without a leader, an aimed spitter falls back to the plain throw.
            if (m_u8AimAtLeader && ppLeaders && ppLeaders[0])
            {
                pBasic->InitSpeedAndTarget(vThrow, ppLeaders[0]);
            }
            else
            {
                pBasic->InitSpeedAndLanding(vThrow, nullptr);
            }
        }
        m_bSpat = true;
        if (bOnce)
        {
            return;
        }
    }
}

K_REGISTER_CLASS(CKBonusSpitterCpnt, CKBonusSpitterCpnt::c_uClassType, CKBonusSpitterCpnt::c_uClassID, 1);
