// The fight zone: its boxes, its squads woken and spawned as the leader
// comes in, put to sleep as it leaves, and its accessors.
#include <cmath>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KSquadUtil.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"

namespace
{
CKCoreManager* ZoneCore()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}

// False for a short file, a centre that is not finite, or a half-extent
// that is negative or not a number: such a box would hold a mirrored or no area.
bool ZoneReadBox(IKFile* a_pFile, CBBox& a_rBox)
{
    // Centre x, y, z come first, then the three half-extents, 24 bytes in all.
    float af[6];
    if (!KFileReadExact(a_pFile, af, sizeof af))
    {
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        // The negated comparison also refuses NaN, since every ordered comparison with NaN is
        // false; infinity passes it and is caught by the last test. A half-extent of 0 is
        // accepted.
        if (!std::isfinite(af[i]) || !(af[3 + i] >= 0.0f) || !std::isfinite(af[3 + i]))
        {
            return false;
        }
    }
    // The caller's box is written only once all six values have passed.
    a_rBox.SetCenterAndExtent(CVector3(af[0], af[1], af[2]), CVector3(af[3], af[4], af[5]));
    return true;
}

// Turns the stored corners back into the form ZoneReadBox takes: from -3 to 5 on an axis gives the
// centre 1 and the half-extent 4.
bool ZoneWriteBox(IKFile* a_pFile, CBBox const& a_Box)
{
    float const af[6] = {(a_Box.m_vMax.x + a_Box.m_vMin.x) / 2, (a_Box.m_vMax.y + a_Box.m_vMin.y) / 2,
                         (a_Box.m_vMax.z + a_Box.m_vMin.z) / 2, (a_Box.m_vMax.x - a_Box.m_vMin.x) / 2,
                         (a_Box.m_vMax.y - a_Box.m_vMin.y) / 2, (a_Box.m_vMax.z - a_Box.m_vMin.z) / 2};
    return a_pFile->Write(af, sizeof af) == sizeof af;
}

// Each child of the zone that is a squad, in list order; the list may not
// change meanwhile.
template <class TFn>
void ZoneForEachSquad(CKGrpFightZone const* a_pZone, TFn a_Fn)
{
    for (IKBaseGroup* p = a_pZone->m_pFirstChild; p; p = p->m_pNext)
    {
        if (auto* pSquad = KReferenceOfKind<CKGrpSquad>(p, CKGrpSquad::c_uIdent))
        {
            a_Fn(pSquad);
        }
    }
}
}  // namespace

CKGrpFightZone::CKGrpFightZone()
{
    // The same priority as the sector root gives itself.
    m_i32Priority = int32_t(CKGrpSquad::c_u32UpdatePriority);
}

void CKGrpFightZone::Destroy()
{
    IKGroup<IKHkEnemy>::Destroy();
}

int CKGrpFightZone::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHkEnemy>::RecursiveRegistration(a_eType);
    ksquad::RegisterForSaving(this, a_eType);
    return iResult;
}

int CKGrpFightZone::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkEnemy>::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Only the level pass carries data of the zone itself; the other passes end with what the base
    // group wrote.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Two boxes of 24 bytes and the word make 52 bytes, in the order Load expects. The first
    // failed write stops the rest and gives 0.
    return ZoneWriteBox(a_pFile, m_AreaBox) && ZoneWriteBox(a_pFile, m_ActivationBox) &&
                   a_pFile->Write(&m_u32ZoneWord, 4) == 4
               ? 1
               : 0;
}

int CKGrpFightZone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkEnemy>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into locals and stored together at the end, so a bad activation box does not leave the
    // zone with a new area box beside its old activation box.
    CBBox area;
    CBBox activation;
    uint32_t u32Word = 0;
    if (!ZoneReadBox(a_pFile, area) || !ZoneReadBox(a_pFile, activation) || !ksquad::Read(a_pFile, u32Word))
    {
        return 0;
    }
    m_AreaBox = area;
    m_ActivationBox = activation;
    m_u32ZoneWord = u32Word;
    return 1;
}

int CKGrpFightZone::PostLoad(ESerializationType a_eType)
{
    if (IKGroup<IKHkEnemy>::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        // The root wakes only zones that carry this flag, so a freshly loaded zone must have it
        // for the leader's first entry to count as a change and spawn the squads. Setting the bit
        // directly runs no sleep handling.
        m_u32Flags |= eLifeAsleep;
    }
    return 1;
}

// Returns 0 when an accessor was offered and 1 when the request is not one this zone answers, be
// it another kind of request or an unknown id.
int CKGrpFightZone::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case 1: pInfo->Offer<&CKGrpFightZone::IsActiveAccessor>(); return 0;
    case 2: pInfo->Offer<&CKGrpFightZone::IsLeaderInAreaAccessor>(); return 0;
    case 3: pInfo->Offer<&CKGrpFightZone::GetTotalNbOfEnemyAccessor>(); return 0;
    default: return 1;
    }
}

// Runs when the zone is woken. Each squad is woken before it spawns, and the core manager is
// tested inside the loop so that the squads spawn even without one.
void CKGrpFightZone::LifeAwaked()
{
    CKCoreManager* pCore = ZoneCore();
    ZoneForEachSquad(this, [pCore](CKGrpSquad* a_pSquad) {
        if (pCore)
        {
            pCore->KAwakeGroup(a_pSquad, true);
        }
        a_pSquad->Spawn();
    });
}

// Nothing is despawned here: putting a squad to sleep is what sends its members back to their
// pool. Without a core manager the squads are left as they are.
void CKGrpFightZone::LifeAsleeped()
{
    if (CKCoreManager* pCore = ZoneCore())
    {
        ZoneForEachSquad(this, [pCore](CKGrpSquad* a_pSquad) { pCore->KAwakeGroup(a_pSquad, false); });
    }
}

// The base group is locked first, then the life of each squad through the core manager; without
// one, only the zone itself is locked.
void CKGrpFightZone::Lock()
{
    IKGroup<IKHkEnemy>::Lock();
    if (CKCoreManager* pCore = ZoneCore())
    {
        ZoneForEachSquad(this, [pCore](CKGrpSquad* a_pSquad) { pCore->KLockLife(a_pSquad, true); });
    }
}

void CKGrpFightZone::Unlock()
{
    IKGroup<IKHkEnemy>::Unlock();
    if (CKCoreManager* pCore = ZoneCore())
    {
        ZoneForEachSquad(this, [pCore](CKGrpSquad* a_pSquad) { pCore->KLockLife(a_pSquad, false); });
    }
}

bool CKGrpFightZone::IsActiveAccessor(unsigned)
{
    return (m_u32Flags & eLifeAsleep) == 0;
}

// Tests the area box, not the activation box the root uses, and ignores whether the zone is awake.
// With half-extents of 10 and 5 around the origin, a leader at x = 8 is in the area although the
// zone may sleep.
bool CKGrpFightZone::IsLeaderInAreaAccessor(unsigned)
{
    IKHkHero* pLeader = CKGrpSquad::GetLeader();
    if (!pLeader)
    {
        return false;
    }
    CVector3 const p = pLeader->ExtGetPos();
    CBBox const& b = m_AreaBox;
    return p.x >= b.m_vMin.x && p.x <= b.m_vMax.x && p.z >= b.m_vMin.z && p.z <= b.m_vMax.z && p.y >= b.m_vMin.y &&
           p.y <= b.m_vMax.y;
}

// Asks each squad for its total and adds them up; a zone without squads gives 0.
int CKGrpFightZone::GetTotalNbOfEnemyAccessor(unsigned)
{
    int iSum = 0;
    ZoneForEachSquad(this, [&iSum](CKGrpSquad* a_pSquad) { iSum += a_pSquad->GetEnemyTotalNbAccessor(0); });
    return iSum;
}

// The walk cannot be stopped early, so the null test keeps the first squad in list order while the
// later ones are passed over. Null when the zone has no squad.
CKGrpSquad* CKGrpFightZone::FirstSquad() const
{
    CKGrpSquad* pFirst = nullptr;
    ZoneForEachSquad(this, [&pFirst](CKGrpSquad* a_pSquad) {
        if (!pFirst)
        {
            pFirst = a_pSquad;
        }
    });
    return pFirst;
}

K_REGISTER_CLASS(CKGrpFightZone, CKGrpFightZone::c_uClassType, CKGrpFightZone::c_uClassID, 1);
