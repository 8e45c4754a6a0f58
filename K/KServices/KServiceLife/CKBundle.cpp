// Bundles: the two life lists, their walks and their file form.
#include "K/KServices/KServiceLife/CKBundle.h"

#include <initializer_list>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKFile.h"

// Keeps a group's lives in an awake and an asleep list and passes updates and life-cycle events on
// to them. Both lists use the one link inside each life, so a life can be in one of them at a
// time. The eLifeAsleep flag tells which list to search, so flag and list have to agree whenever a
// life is attached or detached. Events walk the group and both lists through one iterator, updates
// walk the group and the awake list through another. Loading restores the list heads, and PostLoad
// then checks the chains.
K_REGISTER_CLASS(CKBundle, CKBundle::c_uClassType, CKBundle::c_uClassID, 1);

namespace
{
constexpr uint32_t c_u32GroupSkipFiltered = eLifeAsleep | eLifeLocked | eLifeSectorNotLoaded;
// Used for the group alone: an unfiltered walk tests no flags on the lives in the list.
constexpr uint32_t c_u32GroupSkipAll = eLifeAsleep | eLifeLocked;

IKLife* NextLife(IKLife* a_pLife)
{
    return a_pLife->m_pNextUpdatableLife;
}

// Unlinks a life from one list; false when it is not there.
bool CKBundleUnlink(IKLife*& a_rpHead, IKLife* a_pLife)
{
    // Walks the links rather than the lives, so removing the head needs no case of its own.
    for (IKLife** ppLink = &a_rpHead; *ppLink; ppLink = &(*ppLink)->m_pNextUpdatableLife)
    {
        if (*ppLink == a_pLife)
        {
            *ppLink = a_pLife->m_pNextUpdatableLife;
            a_pLife->m_pNextUpdatableLife = nullptr;
            return true;
        }
    }
    return false;
}

// Before the first life whose priority, compared unsigned, is not greater:
// equal priorities keep the newest first.
void CKBundleInsertByPriority(IKLife*& a_rpHead, IKLife* a_pLife)
{
    IKLife** ppLink = &a_rpHead;
    // With priorities 9, 5, 5 in the list, a new 5 stops at the first 5 and gives 9, new 5, 5, 5.
    // A priority of -1 compares as 4294967295 and goes ahead of them all.
    while (*ppLink && static_cast<uint32_t>((*ppLink)->m_i32Priority) > static_cast<uint32_t>(a_pLife->m_i32Priority))
    {
        ppLink = &(*ppLink)->m_pNextUpdatableLife;
    }
    a_pLife->m_pNextUpdatableLife = *ppLink;
    *ppLink = a_pLife;
}

void CKBundlePushFront(IKLife*& a_rpHead, IKLife* a_pLife)
{
    a_pLife->m_pNextUpdatableLife = a_rpHead;
    a_rpHead = a_pLife;
}

// Where each iterator stands: 0 at the group, 1 in the awake list, 2 in the asleep list.
int s_iForAllPhase = 0;
// Takes only 0 and 1, as the updatable walk does not enter the asleep list.
int s_iUpdatablePhase = 0;
}  // namespace

void CKBundle::Destroy()
{
    m_pFirstAwake = nullptr;
    m_pFirstAsleep = nullptr;
}

int CKBundle::InitializeData(IKBaseGroup* a_pGroup)
{
    a_pGroup->m_apRefs[2] = this;
    m_pGroup = a_pGroup;
    // A copy taken at this moment; the bundle does not follow a later change of the group's
    // priority by itself.
    m_i32Priority = a_pGroup->m_i32Priority;
    return 1;
}

// The life must not be in a list yet, because inserting overwrites its only link and would cut the
// list it was in.
void CKBundle::AttachLife(IKLife* a_pLife)
{
    if (a_pLife->m_u32Flags & eLifeAsleep)
    {
        CKBundlePushFront(m_pFirstAsleep, a_pLife);
    }
    else
    {
        CKBundleInsertByPriority(m_pFirstAwake, a_pLife);
    }
}

// Searches only the list the flag names; a life that is not there is left as it is.
void CKBundle::DetachLife(IKLife* a_pLife)
{
    CKBundleUnlink((a_pLife->m_u32Flags & eLifeAsleep) ? m_pFirstAsleep : m_pFirstAwake, a_pLife);
}

bool CKBundle::IsLifeInBundle(IKLife const* a_pLife) const
{
    for (IKLife* pHead : {m_pFirstAwake, m_pFirstAsleep})
    {
        for (IKLife* p = pHead; p; p = p->m_pNextUpdatableLife)
        {
            if (p == a_pLife)
            {
                return true;
            }
        }
    }
    return false;
}

IKGroupLife* CKBundle::GetGroupLife() const
{
    return m_pGroup ? m_pGroup->GetGroupLife() : nullptr;
}

// Reads the flag but does not change it. The caller must call this while the flag still has its
// old value and update it afterwards, as CKServiceLife::AwakeLife does.
void CKBundle::AwakeLife(IKLife* a_pLife, bool a_bAwake)
{
    if (!a_pLife->IsKindOfClass(eIdentIKHook))
    {
        return;  // groups stay where they are
    }
    bool bAsleep = (a_pLife->m_u32Flags & eLifeAsleep) != 0;
    // Unlinking is part of the condition, so a life that is not in this bundle's list is not
    // inserted into the other one.
    if (a_bAwake && bAsleep && CKBundleUnlink(m_pFirstAsleep, a_pLife))
    {
        CKBundleInsertByPriority(m_pFirstAwake, a_pLife);
    }
    else if (!a_bAwake && !bAsleep && CKBundleUnlink(m_pFirstAwake, a_pLife))
    {
        CKBundlePushFront(m_pFirstAsleep, a_pLife);
    }
}

IKLife* CKBundle::GetNextForAllIterator(IKLife* a_pLife)
{
    if (!a_pLife)
    {
        s_iForAllPhase = 0;
        if (m_pGroup)
        {
            return m_pGroup;
        }
    }
    // In phase 0 a_pLife is the group or null. The group's own link is no part of these lists and
    // must not be followed.
    IKLife* pNext = s_iForAllPhase == 0 ? nullptr : NextLife(a_pLife);
    if (s_iForAllPhase == 0)
    {
        s_iForAllPhase = 1;
        pNext = m_pFirstAwake;
    }
    // Reached at the end of the awake list and also when it is empty: with no awake life, the call
    // after the group returns the first asleep one directly.
    if (!pNext && s_iForAllPhase == 1)
    {
        s_iForAllPhase = 2;
        pNext = m_pFirstAsleep;
    }
    return pNext;
}

IKLife* CKBundle::GetNextUpdatableIterator(IKLife* a_pLife, bool a_bFiltered)
{
    IKLife* pNext = nullptr;
    if (!a_pLife)
    {
        // Set before the group is tested, so that if the group is skipped the next call follows
        // the life's link instead of starting the awake list again.
        s_iUpdatablePhase = 1;
        uint32_t u32Skip = a_bFiltered ? c_u32GroupSkipFiltered : c_u32GroupSkipAll;
        // An excluded group is left out alone; its awake hooks are still walked.
        if (m_pGroup && !(m_pGroup->m_u32Flags & u32Skip))
        {
            s_iUpdatablePhase = 0;
            return m_pGroup;
        }
        pNext = m_pFirstAwake;
    }
    else
    {
        pNext = s_iUpdatablePhase == 0 ? m_pFirstAwake : NextLife(a_pLife);
        s_iUpdatablePhase = 1;
    }
    // Steps over a run of skipped lives in one call, so null still means the end of the list.
    while (a_bFiltered && pNext && (pNext->m_u32Flags & c_u32GroupSkipFiltered))
    {
        pNext = NextLife(pNext);
    }
    return pNext;
}

template <class TCall>
void CKBundle::ForAll(TCall a_Call)
{
    // The next life is looked up after the call on the current one returns, so a_Call must leave
    // that life alive and linked, and must not start another walk of this kind.
    for (IKLife* pLife = GetNextForAllIterator(nullptr); pLife; pLife = GetNextForAllIterator(pLife))
    {
        a_Call(pLife);
    }
}

void CKBundle::Update(IKTime* a_pTime)
{
    for (IKLife* pLife = GetNextUpdatableIterator(nullptr, true); pLife;
         pLife = GetNextUpdatableIterator(pLife, true))
    {
        pLife->Update(a_pTime);
    }
}

void CKBundle::Start()
{
    ForAll([](IKLife* a_p) { a_p->Start(); });
}

void CKBundle::Restart()
{
    ForAll([](IKLife* a_p) { a_p->Restart(); });
}

void CKBundle::Stop()
{
    ForAll([](IKLife* a_p) { a_p->Stop(); });
}

void CKBundle::Pause()
{
    ForAll([](IKLife* a_p) { a_p->Pause(); });
}

void CKBundle::Resume()
{
    ForAll([](IKLife* a_p) { a_p->Resume(); });
}

void CKBundle::SetDefaultState(bool a_bRestart)
{
    ForAll([a_bRestart](IKLife* a_p) { a_p->SetDefaultState(a_bRestart); });
}

void CKBundle::SectorLoaded(int a_iSector)
{
    ForAll([a_iSector](IKLife* a_p) { a_p->SectorLoaded(a_iSector); });
}

void CKBundle::SectorUnload(int a_iSector)
{
    ForAll([a_iSector](IKLife* a_p) { a_p->SectorUnload(a_iSector); });
}

void CKBundle::AwakeOnStart()
{
    ForAll([](IKLife* a_p) {
        // The walk also yields the group, which is in neither list, so the flag has to be tested
        // here.
        if (!(a_p->m_u32Flags & eLifeAsleep))
        {
            a_p->LifeAwaked();
        }
    });
}

void CKBundle::AsleepOnStop()
{
    ForAll([](IKLife* a_p) {
        if (!(a_p->m_u32Flags & eLifeAsleep))
        {
            a_p->LifeAsleeped();
        }
    });
}

int CKBundle::RecursiveRegistration(ESerializationType a_eType)
{
    // In these three passes the bundle does not register itself, but its lives are still asked to
    // register theirs.
    bool bCardPass = a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
                     a_eType == eSerializationOptions;
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (!bCardPass && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    // Walks the links directly, without the static phases, so it does not disturb a running
    // iterator. The group is not visited.
    for (IKLife* pHead : {m_pFirstAwake, m_pFirstAsleep})
    {
        for (IKLife* p = pHead; p; p = p->m_pNextUpdatableLife)
        {
            p->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKBundle::Save(IKFile* a_pFile, ESerializationType)
{
    IKSerializable* pGroup = m_pGroup;
    // Load reads the fields in this same order. Only the list heads are written here, not the
    // links between the lives, and the first failed write ends the chain.
    bool bSaved = KWriteReference(a_pFile, m_pNext) &&
                  a_pFile->Write(&m_i32Priority, sizeof m_i32Priority) == sizeof m_i32Priority &&
                  KWriteReference(a_pFile, pGroup) && KWriteReference(a_pFile, m_pFirstAwake) &&
                  KWriteReference(a_pFile, m_pFirstAsleep);
    return bSaved ? 1 : 0;
}

int CKBundle::Load(IKFile* a_pFile, ESerializationType)
{
    CKBundle* pNext = nullptr;
    int32_t i32Priority = 0;
    IKBaseGroup* pGroup = nullptr;
    IKLife* pAwake = nullptr;
    IKLife* pAsleep = nullptr;
    // Everything is read into locals first, so a failed load leaves the bundle's fields unchanged.
    if (!KReadReferenceOfKind(a_pFile, pNext, KMakeIdent(c_uClassType, c_uClassID), false) ||
        !KFileReadExact(a_pFile, &i32Priority, sizeof i32Priority) ||
        !KReadReferenceOfKind(a_pFile, pGroup, eIdentIKBaseGroup, false) ||
        !KReadReferenceOfKind(a_pFile, pAwake, eIdentIKLife, false) ||
        !KReadReferenceOfKind(a_pFile, pAsleep, eIdentIKLife, false))
    {
        return 0;
    }
    m_pNext = pNext;
    m_i32Priority = i32Priority;
    m_pGroup = pGroup;
    m_pFirstAwake = pAwake;
    m_pFirstAsleep = pAsleep;
    return 1;
}

int CKBundle::PostLoad(ESerializationType)
{
    // A looped list would keep the walks from ever ending. The links belong to the lives, so they
    // can be checked only once those are loaded.
    return KListLoops(m_pFirstAwake, NextLife) || KListLoops(m_pFirstAsleep, NextLife) ? 0 : 1;
}
