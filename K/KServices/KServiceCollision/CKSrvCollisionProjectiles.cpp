// The collision service's projectile pool and projectile pass: the pool's
// in-use entries stay contiguous, released ones are swapped behind them, and
// each frame the in-use projectiles are tested against the target groups.
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

#include "SceneLib/src/LwFrame.h"

namespace
{
// Marks a group that the pass has to leave out: it has no volumes, or its first volume's kind lies
// outside the test table.
constexpr uint8_t c_uNoKind = 0xFF;
}  // namespace

IKBoundingVolume* CKSrvCollision::GetProjectile()
{
    // Entries 0 to m_ui8ProjectilesInUse - 1 are in use, so the entry at that index is the next
    // free one. The result is null when the pool is exhausted or the entry has no volume.
    if (m_ui8ProjectilesInUse >= c_uPoolSize || !m_aProjectiles[m_ui8ProjectilesInUse].m_pVolume)
    {
        return nullptr;
    }
    // The pool holds projectile spheres only: its own, or the level's checked at load.
    auto* pVolume = static_cast<CKDynBSphereProjectile*>(m_aProjectiles[m_ui8ProjectilesInUse].m_pVolume);
    CVector3 const v3World = pVolume->m_pFrame ? CVector3(pVolume->m_pFrame->worldMatrix.pos) : CVector3();
    pVolume->m_v3Displacement = CVector3();
    // Previous and current position both start at the present world position, so no movement is
    // left over from the last use.
    pVolume->m_v3PreviousPosition = v3World;
    pVolume->m_v3CurrentPosition = v3World;
    pVolume->m_ui8BVType = 0;
    pVolume->m_ui16BVProperties = 0;
    uint8_t const u8Kept = c_u8FlagAwakeForPairs | c_u8FlagUnused | c_u8FlagOwnList;
    uint8_t const u8Set = c_u8FlagProjectileInUse | c_u8FlagTemporary | c_u8FlagTracks | c_u8FlagDynamic;
    // Flags in neither mask are cleared, among them the one for projectile tests, so the caller
    // has to set it before the pass will look at the volume. For example 0x45 keeps 0x41, gains
    // 0x3A and becomes 0x7B.
    pVolume->m_ui8BVFlags = uint8_t((pVolume->m_ui8BVFlags & u8Kept) | u8Set);
    ++m_ui8ProjectilesInUse;
    return pVolume;
}

void CKSrvCollision::FreeProjectile(IKBoundingVolume* a_pVolume)
{
    if (a_pVolume)
    {
        // Only the flag changes. The entry keeps its place, its owner and its records until the
        // next FindProjectilesCollisions releases it, so indices in this frame's records stay
        // valid.
        a_pVolume->m_ui8BVFlags &= uint8_t(~c_u8FlagProjectileInUse);
    }
}

// One side of a projectile contact: on the volume's own list (flag 128), else
// on the group's list when the volume has an owner to tell, else nowhere.
void CKSrvCollision::ReportProjectileSide(IKBoundingVolume* a_pVolume, ICollision*& a_rpList, unsigned a_uCounter,
                                          CProjectileCollision const& a_Record)
{
    bool const bOwnList = (a_pVolume->m_ui8BVFlags & c_u8FlagOwnList) != 0;
    // When the records have run out, the side is dropped without notice, and the contact itself
    // still counts for the caller.
    if ((!bOwnList && !a_pVolume->m_pOwner) || m_ui32ProjectileCollisionsUsed >= c_uRecords)
    {
        return;
    }
    // Each side needs a record of its own, because a record has one m_pNext and can be in one list
    // only. The link is not copied; it is set when the record joins its list.
    CProjectileCollision& record = m_aProjectileCollisions[m_ui32ProjectileCollisionsUsed++];
    record.m_ui8ContactSet = a_Record.m_ui8ContactSet;
    record.m_ui8Projectile = a_Record.m_ui8Projectile;
    record.m_ui16Target = a_Record.m_ui16Target;
    record.m_ui8Volume = a_Record.m_ui8Volume;
    if (bOwnList)
    {
        LinkCollisionResOnBoundingVolume(a_pVolume, &record);
        return;
    }
    // The first record of a list raises the matching counter, 0 for target groups and otherwise
    // for projectiles. The counters let the clearing and message loops stop early, so they must
    // match the number of non-empty lists.
    if (!a_rpList)
    {
        if (a_uCounter == 0)
        {
            ++m_ui16TargetsWithList;
        }
        else
        {
            ++m_ui8ProjectilesWithList;
        }
    }
    record.m_pNext = a_rpList;
    a_rpList = &record;
}

void CKSrvCollision::FindProjectilesCollisions()
{
    // Release what was freed: its owner goes, its entry moves behind the in-use range.
    for (unsigned i = m_ui8ProjectilesInUse; i-- > 0;)
    {
        // The walk runs downwards, so the entry swapped in from the end of the range has been
        // checked already. With three in use and entry 0 freed, the count drops to 2 and entries 0
        // and 2 change places.
        CProjectileEntry& entry = m_aProjectiles[i];
        if (entry.m_pVolume->m_ui8BVFlags & c_u8FlagProjectileInUse)
        {
            continue;
        }
        entry.m_pVolume->m_pOwner = nullptr;
        --m_ui8ProjectilesInUse;
        // The list goes together with the counter; otherwise the clearing loop below would look
        // for a list that lies outside the in-use range.
        if (entry.m_pCollisions)
        {
            entry.m_pCollisions = nullptr;
            if (m_ui8ProjectilesWithList)
            {
                --m_ui8ProjectilesWithList;
            }
        }
        // If the released entry is itself the last one in use, it is swapped with itself and
        // nothing moves.
        CProjectileEntry const released = entry;
        entry = m_aProjectiles[m_ui8ProjectilesInUse];
        m_aProjectiles[m_ui8ProjectilesInUse] = released;
    }
    // Last frame's lists are emptied before their records are reused. Both loops end as soon as
    // the counter reaches 0.
    for (unsigned i = 0; m_ui8ProjectilesWithList && i < m_ui8ProjectilesInUse; ++i)
    {
        if (m_aProjectiles[i].m_pCollisions)
        {
            m_aProjectiles[i].m_pCollisions = nullptr;
            --m_ui8ProjectilesWithList;
        }
    }
    for (unsigned t = 0; m_ui16TargetsWithList && t < m_ui16TargetCount; ++t)
    {
        if (m_pTargets[t].m_pCollisions)
        {
            m_pTargets[t].m_pCollisions = nullptr;
            --m_ui16TargetsWithList;
        }
    }
    m_ui8ProjectilesWithList = 0;
    m_ui16TargetsWithList = 0;

    m_ui32ProjectileCollisionsUsed = 0;
    // A volume's kind holds for the whole pass: each first volume's is asked
    // once, not once per projectile.
    bool bAnyAwake = false;
    // If no projectile is awake, the target groups are not read at all. The stored kinds are then
    // out of date, but the test loop skips these projectiles before it would use them.
    for (unsigned p = 0; p < m_ui8ProjectilesInUse && !bAnyAwake; ++p)
    {
        bAnyAwake = (m_aProjectiles[p].m_pVolume->m_ui8BVFlags & c_u8FlagAwakeForProjectiles) != 0;
    }
    for (unsigned t = 0; bAnyAwake && t < m_ui16TargetCount; ++t)
    {
        // The count first: a group without volumes has no first volume to read.
        unsigned const uKind =
            m_pTargets[t].m_ui8Count ? unsigned(m_pTargets[t].m_apVolumes[0]->GetBoundingType()) : c_uNoKind;
        m_pFirstVolumeKinds[t] = uint8_t(uKind < unsigned(c_iBoundingKindCount) ? uKind : c_uNoKind);
        if (m_pTargets[t].m_ui8Count)
        {
            IKBoundingVolume const* pFirst = m_pTargets[t].m_apVolumes[0];
            m_pFirstVolumeSpheres[t] = {GetBoundingVolumeCentre(pFirst), pFirst->m_fRadius};
        }
    }
    unsigned n = 0;
    // Projectile contacts use the sets behind those of the pair pass, so neither pass overwrites
    // the other's contacts.
    unsigned const uMaxContacts = c_uContactSets - c_uPairContactSets;
    for (unsigned p = 0; p < m_ui8ProjectilesInUse && n < uMaxContacts; ++p)
    {
        CProjectileEntry& entry = m_aProjectiles[p];
        IKBoundingVolume* pProjectile = entry.m_pVolume;
        unsigned const uKind = unsigned(pProjectile->GetBoundingType());
        if (!(pProjectile->m_ui8BVFlags & c_u8FlagAwakeForProjectiles) || uKind >= unsigned(c_iBoundingKindCount))
        {
            continue;
        }
        TIntersectionTest const* const pRow = m_aTests[uKind];
        CVector3 const vProjectile = GetBoundingVolumeCentre(pProjectile);
        for (unsigned t = 0; t < m_ui16TargetCount && n < uMaxContacts; ++t)
        {
            CProjectileTarget& target = m_pTargets[t];
            uint8_t const u8FirstKind = m_pFirstVolumeKinds[t];
            // The first volume decides for its whole group: if it is asleep for projectiles or has
            // no test with this kind, the other volumes are not tried either.
            if (u8FirstKind == c_uNoKind || !pRow[u8FirstKind] ||
                !(target.m_apVolumes[0]->m_ui8BVFlags & c_u8FlagAwakeForProjectiles))
            {
                continue;
            }
            // n moves on only with a reported contact, so the set written by a miss is overwritten
            // by the next test.
            CContactSet* const pSet = &m_aContactSets[c_uPairContactSets + n];
            // Two static spheres, the common case: the same test on the centres read above.
            bool const bHit = pRow[u8FirstKind] == &FindSphere_Sphere_StaticIntersection
                                  ? FindSphere_Sphere_StaticIntersectionAt(vProjectile, pProjectile->m_fRadius,
                                                                          m_pFirstVolumeSpheres[t].m_vCentre,
                                                                          m_pFirstVolumeSpheres[t].m_fRadius, pSet)
                                  : pRow[u8FirstKind](pProjectile, target.m_apVolumes[0], pSet);
            if (!bHit)
            {
                continue;
            }
            // In a group of several volumes the first is only a coarse test and is not reported;
            // the finer ones from index 1 on are. A single volume is its own contact. A group of
            // four with hits on its second and last volumes reports 1 and 3.
            unsigned const uFirst = target.m_ui8Count == 1 ? 0 : 1;
            for (unsigned k = uFirst; k < target.m_ui8Count && n < uMaxContacts; ++k)
            {
                IKBoundingVolume* pHit = target.m_apVolumes[k];
                // Volume 0 was tested just above and its contact is already in this set. For the
                // others the test overwrites the coarse result in the same set.
                if (k > 0 && (!(pHit->m_ui8BVFlags & c_u8FlagAwakeForProjectiles) ||
                              !Test(pProjectile, pHit, c_uPairContactSets + n)))
                {
                    continue;
                }
                CProjectileCollision report;
                report.m_ui8ContactSet = uint8_t(c_uPairContactSets + n);
                report.m_ui8Projectile = uint8_t(p);
                report.m_ui16Target = uint16_t(t);
                report.m_ui8Volume = uint8_t(k);
                ReportProjectileSide(pHit, target.m_pCollisions, 0, report);
                ReportProjectileSide(pProjectile, entry.m_pCollisions, 1, report);
                // The contact takes up its set even if neither side received a record.
                ++n;
            }
        }
    }

    // Each group's list to the owner of its first volume, then each projectile's to its owner.
    unsigned uLeft = m_ui16TargetsWithList;
    for (unsigned t = 0; uLeft && t < m_ui16TargetCount; ++t)
    {
        CProjectileTarget& target = m_pTargets[t];
        if (!target.m_pCollisions)
        {
            continue;
        }
        // Counts down a copy, because the next frame needs the member counter to clear these
        // lists. A list whose first volume has no owner is counted as well, though nobody is told.
        --uLeft;
        if (IKSerializable* pOwner = target.m_apVolumes[0]->m_pOwner)
        {
            pOwner->MessageProc(c_u16MsgProjectiles, target.m_pCollisions);
        }
    }
    uLeft = m_ui8ProjectilesWithList;
    // A handler may free projectiles during this loop: FreeProjectile only clears a flag, so no
    // entry moves under the walk.
    for (unsigned p = 0; uLeft && p < m_ui8ProjectilesInUse; ++p)
    {
        CProjectileEntry& entry = m_aProjectiles[p];
        if (!entry.m_pCollisions)
        {
            continue;
        }
        --uLeft;
        if (IKSerializable* pOwner = entry.m_pVolume->m_pOwner)
        {
            pOwner->MessageProc(c_u16MsgProjectiles, entry.m_pCollisions);
        }
    }
}
