// The crate hook: its stack on a beacon (filling from the pool, falling and
// landing, the stack's ground), its breaks with the bonuses they release,
// and the crate group that forwards its start and update to the component.
#include "Commun/K/KMeca/Crate/CKHkCrate.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Hook/KMecaRecords.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
constexpr float c_fCrateTwoPi = 6.2831855f;
constexpr float c_fCrateHalfDiagonal = 1.4142135f * 0.5f;  // the box cleared under a beacon's last crate

// Starts from 0, so a read that stores nothing comes back as an empty field: no crates left, no
// bonuses, not attached.
uint32_t CrateField(uint32_t a_u32Accessor, uint32_t a_u32From, uint32_t a_u32Count)
{
    uint32_t u32 = 0;
    kbeacon::GetBits(g_pSrvBeacon, a_u32Accessor, a_u32From, a_u32Count, u32);
    return u32;
}

// Reads the whole seven-bit field only for the success result; the bits themselves are dropped.
// Brake and BrakeAllCrates ask this before they change a beacon.
bool CrateTables(uint32_t a_u32Accessor)
{
    uint32_t u32 = 0;
    return kbeacon::GetBits(g_pSrvBeacon, a_u32Accessor, 0, kcrate::c_u32FieldBits, u32);
}

// The record's position (tenths) and crate word; false when the beacon is not there.
bool CrateRecord(uint32_t a_u32Accessor, CVector3& a_rvPosition, uint16_t& a_ru16Word)
{
    // The record opens with three signed 16-bit coordinates, with the crate word right after them
    // at byte 6. They are copied out with memcpy, so the record needs no alignment. A stored 125
    // becomes 12.5. When there is no record, both outputs keep what the caller put in them.
    uint8_t const* const p = kbeacon::Record(g_pSrvBeacon, a_u32Accessor);
    if (!p)
    {
        return false;
    }
    int16_t ai16[3];
    std::memcpy(ai16, p, sizeof ai16);
    std::memcpy(&a_ru16Word, p + 6, 2);
    a_rvPosition = CVector3(float(ai16[0]) * 0.1f, float(ai16[1]) * 0.1f, float(ai16[2]) * 0.1f);
    return true;
}

CVector3 CrateWorldPosition(CSGLeaf const* a_pLeaf)
{
    return KMecaWorldPosition(a_pLeaf);
}
}  // namespace

// ---- The hook --------------------------------------------------------------------

CSGBranch* CKHkCrate::Node() const
{
    IKSerializable* const pLeaf = GetSceneLeafObject();
    // The kind is checked before the cast, so a scene object that is not a branch gives null, just
    // like a missing one.
    return pLeaf && pLeaf->IsKindOfClass(CSGBranch::c_uIdent) ? static_cast<CSGBranch*>(pLeaf) : nullptr;
}

int CKHkCrate::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // These two references exist only in level data and must be read in the order Save writes
    // them: the ground, then the component.
    if (a_eType == eSerializationLevel &&
        (!KReadTypedReference(a_pFile, m_pStackGround, CDynamicGround::c_uIdent) ||
         !KReadTypedReference(a_pFile, m_pCrateCpnt, CKCrateCpnt::c_uIdent)))
    {
        return 0;
    }
    for (CSGLeaf*& rpCrate : m_apCrates)
    {
        rpCrate = nullptr;
    }
    // The count and the chain flag share m_u32Flags with other bits, so only bits 4 to 7 are
    // cleared. The count has to drop to 0 together with the slots, because the other methods use
    // the slots below the count without further search.
    m_u32Flags &= ~(c_u32CountMask | c_u32FlagChain);
    return 1;
}

int CKHkCrate::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Save(a_pFile, a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel ||
                   (KWriteReference(a_pFile, m_pStackGround) && KWriteReference(a_pFile, m_pCrateCpnt))
               ? 1
               : 0;
}

int CKHkCrate::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMeca::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        kmeca::RegisterForSaving(this);
    }
    return 1;
}

// Breaks the crates of this hook that a projectile list touches. The base sees each message too,
// and its answers 2 and 3 win over ours; otherwise a contact list received while attached answers
// 0, even if no pair in it concerned this hook.
unsigned CKHkCrate::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    bool bHandled = false;
    if (a_usMessage == c_usProjectileContacts && IsAttachedToBeacon())
    {
        for (ICollision* p = static_cast<ICollision*>(a_pData); p; p = p->m_pNext)
        {
            IKBoundingVolume* const pA = p->GetBoundingVolume1();
            IKBoundingVolume* const pB = p->GetBoundingVolume2();
            // Fill makes the hook the owner of each crate volume it takes, which is how a pair is
            // matched to its stack. The component may still refuse the hit.
            if (pA && pB && pB->m_pOwner == this && m_pCrateCpnt && m_pCrateCpnt->OnCollision(pA, pB))
            {
                ComputeCollision(pA, pB);
            }
        }
        bHandled = true;
    }
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    return bHandled ? 0 : uBase;
}

void CKHkCrate::Start()
{
    IKHkMeca::Start();
    SwitchGround(false);
}

void CKHkCrate::SetStackCount(unsigned a_uCount)
{
    // The count lives in bits 4 to 6: 3 crates are stored as 0x30, and the maximum of 7 as 0x70. A
    // larger count would lose its high bits, so 8 would read back as 0; Fill stops at
    // c_uMaxCrates.
    m_u32Flags = (m_u32Flags & ~c_u32CountMask) | ((a_uCount << c_u32CountShift) & c_u32CountMask);
}

void CKHkCrate::SwitchGround(bool a_bOn)
{
    if (m_pStackGround)
    {
        m_pStackGround->SetActive(a_bOn);
    }
}

void CKHkCrate::BindGround(CSGLeaf* a_pNode)
{
    kmeca::BindGround(m_pStackGround, a_pNode);
}

void CKHkCrate::RaiseGround(float a_fHeight)
{
    if (!m_pStackGround)
    {
        return;
    }
    // Both ends of each edge get the same height, which keeps the ground level. A ground without
    // edges skips the loop.
    for (uint16_t i = 0; m_pStackGround->m_pEdgesWithHeights && i < m_pStackGround->m_ui16NbEdgesWithHeights; ++i)
    {
        m_pStackGround->m_pEdgesWithHeights[i].m_fStartHeight = -a_fHeight;
        m_pStackGround->m_pEdgesWithHeights[i].m_fEndHeight = -a_fHeight;
    }
    // The lower offset only ever goes down here: with an offset of -2, a height of 3 makes it -3,
    // and a later height of 1 leaves it at -3.
    m_pStackGround->m_fLowerOffset = std::fmin(-a_fHeight, m_pStackGround->m_fLowerOffset);
}

// Ties the hook to a beacon and places its node, but takes no crates: Fill does that in the next
// Update, from the beacon's count. The chain flag is cleared so that a chain from the previous
// beacon does not go on here.
void CKHkCrate::AttachToBeacon(uint32_t a_u32Accessor)
{
    m_oBeaconAccessor = a_u32Accessor;
    kbeacon::SetBits(g_pSrvBeacon, a_u32Accessor, kcrate::c_u32FieldAttached, 1, 1);
    CVector3 vPosition;
    uint16_t u16Word = 0;
    CrateRecord(a_u32Accessor, vPosition, u16Word);
    float const fHeight = m_pCrateCpnt ? m_pCrateCpnt->m_fCrateHeight : 0.0f;
    CSGBranch* const pNode = Node();
    // The node stands half a crate above the record's point. With a crate height of 2 and a record
    // at y 10, the node is at 11 and the crates of a full stack at 11, 13, 15 and so on.
    KMecaSetLocalPosition(pNode, CVector3(vPosition.x, fHeight * 0.5f + vPosition.y, vPosition.z));
    KMecaSetHidden(pNode, false);
    SwitchGround(false);
    m_u32Flags &= ~c_u32FlagChain;
}

void CKHkCrate::DetachFromBeacon()
{
    // The bit must be cleared while the accessor still names the beacon. Crates are not given back
    // here, so callers empty the stack first.
    kbeacon::SetBits(g_pSrvBeacon, m_oBeaconAccessor, kcrate::c_u32FieldAttached, 1, 0);
    m_oBeaconAccessor = kcrate::c_u32NoBeacon;
    KMecaSetHidden(Node(), true);
}

void CKHkCrate::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (m_pStackGround)
    {
        m_pStackGround->m_ui16Flags |= 0x4;
    }
    if (!IsAttachedToBeacon() || !m_pCrateCpnt)
    {
        return;
    }
    Fill();
    // Read after Fill, which may have just changed it. With no crate in the stack there is nothing
    // to let fall or to break.
    unsigned const n = StackCount();
    if (n == 0)
    {
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    Fall(fDt);
    if (!IsChainRunning())
    {
        return;
    }
    if (m_fChainTimer <= 0.0f)
    {
        // Each time the timer runs out, one crate breaks and a new random delay is drawn, scaled
        // by m_fChainMaxDelay.
        m_fChainTimer = KRandUnit(KRandK()) * m_pCrateCpnt->m_fChainMaxDelay;
        // The product shifted by 16 picks a slot in proportion to the draw: with 3 crates, a draw
        // of 40000 gives 120000 >> 16, slot 1. No impact is passed, since nothing hit the crate.
        BrakeCrate((StackCount() * KRandK()) >> 16, nullptr);
    }
    else
    {
        m_fChainTimer -= fDt;
    }
}

// Tops the stack up to the beacon's count of crates left. Brake lowers both counts together, so a
// broken crate is not replaced. If the pool runs dry, the stack stays short and later updates try
// again.
void CKHkCrate::Fill()
{
    unsigned n = StackCount();
    unsigned const uLeft = CrateField(m_oBeaconAccessor, kcrate::c_u32FieldLeft, 3);
    if (n >= uLeft)
    {
        return;
    }
    CVector3 vPosition;
    uint16_t u16Word = 0;
    CrateRecord(m_oBeaconAccessor, vPosition, u16Word);
    unsigned const uLayout = kcrate::WordLayout(u16Word);
    CKCrateCpnt& c = *m_pCrateCpnt;
    CSGBranch* const pNode = Node();
    while (n < uLeft && n < kcrate::c_uMaxCrates)
    {
        CSGLeaf* const pLeaf = c.TakeLeaf();
        if (!pLeaf)
        {
            break;
        }
        KMecaSetHidden(pLeaf, false);
        if (pNode)
        {
            pNode->AttachChild(pLeaf);
        }
        m_apCrates[n] = pLeaf;
        CMatrix34 m;
        m.SetOrientationUniAxis(EMatrix34Axis(1), c.m_aLayoutAngles[uLayout][n]);
        // The layout gives x, z and the angle for each slot, and the slot number gives the height:
        // slot 2 with a crate height of 2 stands at y 4, measured from the node.
        m.pos = LwV3d{c.m_aLayoutPositions[uLayout][n][0], float(n) * c.m_fCrateHeight, c.m_aLayoutPositions[uLayout][n][1]};
        pLeaf->SetLocalMatrix(&m);
        KMecaMarkMoved(pLeaf);
        if (IKBoundingVolume* pVolume = c.LeafVolume(pLeaf))
        {
            // MessageProc recognises its own crates by this owner, so it must be set before
            // contacts with the volume can count.
            pVolume->m_pOwner = this;
            c.m_pOutlet->WakeVolumeForAll(pVolume, true);
        }
        m_afFallSpeeds[n] = 0.0f;
        ++n;
    }
    if (n == 0)
    {
        // The pool gave nothing and the stack is empty, so the ground goes back to the node and is
        // switched off rather than staying active with no crate under it.
        BindGround(pNode);
        SwitchGround(false);
        SetStackCount(0);
        return;
    }
    CSGLeaf* const pTop = m_apCrates[n - 1];
    BindGround(pTop);
    // The ground height is the top of the highest crate: three crates of height 2 have their top
    // leaf at y 4, which gives 6.
    RaiseGround(c.m_fCrateHeight + pTop->LocalMatrix().pos.y);
    SwitchGround(true);
    SetStackCount(n);
}

// Works from the bottom up, with fRest as the height at which the next crate comes to rest. With a
// crate height of 2, if the middle one of three breaks, the upper one is still at y 4 while its
// rest is 2, so it falls. Each crate is settled before the one above it, which then rests on its
// new position.
void CKHkCrate::Fall(float a_fDt)
{
    CKCrateCpnt const& c = *m_pCrateCpnt;
    unsigned const n = StackCount();
    float fRest = 0.0f;
    for (unsigned i = 0; i < n; ++i)
    {
        CSGLeaf* const pLeaf = m_apCrates[i];
        float y = pLeaf->LocalMatrix().pos.y;
        if (y <= fRest)
        {
            fRest += c.m_fCrateHeight;
            continue;
        }
        // A crate from Fill starts at speed 0 and falls at once when its support goes. One that
        // has landed before still carries the landing speed: at 3, with gravity taking 1 per
        // update, it goes 2, 1, 0 and starts down on the fourth update.
        float const v = m_afFallSpeeds[i] - c.m_fGravity * a_fDt;
        if (v >= 0.0f)
        {
            // A landing speed above 0 holds the crate until gravity has spent it.
            m_afFallSpeeds[i] = v;
            // The crate above rests on this one where it hangs now, not where it will land.
            fRest = y + c.m_fCrateHeight;
            continue;
        }
        float const yNext = y + v * a_fDt;
        if (yNext > fRest)
        {
            m_afFallSpeeds[i] = v;
            y = yNext;
        }
        else
        {
            m_afFallSpeeds[i] = c.m_fLandingSpeed;
            c.m_pOutlet->PlaySoundAt(c.m_pSounds, CKCrateCpnt::eSoundLanding, CrateWorldPosition(pLeaf), 1.0f);
            // Snapped to the rest height, so a long frame cannot push the crate into the one
            // below, and the next update finds it at rest.
            y = fRest;
        }
        pLeaf->LocalMatrix().pos.y = y;
        KMecaMarkMoved(pLeaf);
        fRest = y + c.m_fCrateHeight;
        // The ground follows the highest crate only, so the lower ones leave it alone.
        if (i + 1 == n)
        {
            RaiseGround(fRest);
        }
    }
}

void CKHkCrate::ComputeCollision(IKBoundingVolume const* a_pHitter, IKBoundingVolume const* a_pCrate)
{
    unsigned const n = StackCount();
    // Attachment is tested again although MessageProc did so, because an earlier pair in the same
    // contact list may have broken the last crate and detached the hook.
    if (!IsAttachedToBeacon() || n == 0 || !a_pHitter || !a_pCrate ||
        !CrateField(m_oBeaconAccessor, kcrate::c_u32FieldAttached, 1))
    {
        return;
    }
    CVector3 const vCrate = KMecaWorldPosition(a_pCrate);
    CVector3 const vHitter = KMecaWorldPosition(a_pHitter);
    // Points from the hitter towards the crate.
    CVector3 const vImpact(vCrate.x - vHitter.x, vCrate.y - vHitter.y, vCrate.z - vHitter.z);
    for (unsigned i = 0; i < n; ++i)
    {
        if (m_apCrates[i] && a_pCrate->m_pParent == m_apCrates[i])
        {
            CVector3 const vBroken = Brake(i, &vImpact);
            if (m_pCrateCpnt && (m_pCrateCpnt->m_usCrateFlags & CKCrateCpnt::eFlagChain))
            {
                m_pCrateCpnt->StartChainDestruction(vBroken);
            }
            // Brake has shifted the slots by now, so the loop must not go on with the old count.
            return;
        }
    }
}

void CKHkCrate::BrakeCrate(unsigned a_uSlot, CVector3 const* a_pImpact)
{
    Brake(a_uSlot, a_pImpact);
}

// Takes one crate out of the stack, then updates the beacon, releases bonuses and reports the
// break. A slot beyond the stack, an empty slot or a missing component changes nothing and returns
// a default vector.
CVector3 CKHkCrate::Brake(unsigned a_uSlot, CVector3 const* a_pImpact)
{
    unsigned const n = StackCount();
    if (a_uSlot >= n || !m_pCrateCpnt || !m_apCrates[a_uSlot])
    {
        return CVector3();
    }
    CKCrateCpnt& c = *m_pCrateCpnt;
    CSGLeaf* const pBroken = m_apCrates[a_uSlot];
    // Taken before the detach, because the leaf's world position depends on the node it hangs
    // from.
    CVector3 const vBroken = CrateWorldPosition(pBroken);
    CSGBranch* const pNode = Node();
    // 1-3.
    KMecaDetach(pBroken);
    unsigned const m = n - 1;
    if (a_uSlot == m)
    {
        if (a_uSlot > 0)
        {
            BindGround(m_apCrates[a_uSlot - 1]);
        }
        else
        {
            BindGround(pNode);
            SwitchGround(false);
        }
    }
    else
    {
        // The crates above now stand above their rest and fall in the next updates.
        for (unsigned i = a_uSlot; i < m; ++i)
        {
            // Leaves and speeds move down together. Breaking slot 1 of four moves 2 to 1 and 3 to
            // 2. Heights are left alone for Fall to close the gap, and the ground stays bound,
            // since the top leaf is still the same one.
            m_apCrates[i] = m_apCrates[i + 1];
            m_afFallSpeeds[i] = m_afFallSpeeds[i + 1];
        }
        m_apCrates[m] = pBroken;
    }
    c.GiveLeaf(pBroken);
    m_apCrates[m] = nullptr;
    SetStackCount(m);
    // 4.
    uint32_t const a = m_oBeaconAccessor;
    if (CrateTables(a))
    {
        unsigned const uLeft = CrateField(a, kcrate::c_u32FieldLeft, 3);
        // The beacon remembers the break, so a hook attached later builds a smaller stack. The
        // test for 0 keeps the subtraction from wrapping round. Below, uLeft is still the count
        // before this break, so 1 means the last crate.
        kbeacon::SetBits(g_pSrvBeacon, a, kcrate::c_u32FieldLeft, 3, uLeft ? uLeft - 1 : 0);
        unsigned const uBonuses = CrateField(a, kcrate::c_u32FieldBonuses, 3);
        CVector3 vRecord;
        uint16_t u16Word = 0;
        CrateRecord(a, vRecord, u16Word);
        int32_t const iKind = c.m_aiBonusKinds[kcrate::WordKind(u16Word)];
        if (uBonuses > 0 && iKind >= 0 && c.m_pOutlet->HasBonusGroup())
        {
            // The last crate gives out all the bonuses that remain; an earlier one gives a random
            // share, possibly none. With 5 bonuses and a draw of 32768, 163840 >> 16 releases 2
            // and leaves 3 in the beacon.
            unsigned const j = uLeft == 1 ? uBonuses : (uBonuses * KRandK()) >> 16;
            kbeacon::SetBits(g_pSrvBeacon, a, kcrate::c_u32FieldBonuses, 3, uBonuses - j);
            ReleaseBonuses(j, u16Word, vBroken);
        }
        if (uLeft == 1)
        {
            if (StackCount() > 0)
            {
                FreeAllCrates();
            }
            DetachFromBeacon();
            CVector3 const p = pNode ? CVector3(pNode->LocalMatrix().pos) : CVector3();
            // The cleared box is flat, with the same y on both sides, and reaches half a crate's
            // diagonal from the node: about 1.41 each way for a crate height of 2.
            float const w = c.m_fCrateHeight * c_fCrateHalfDiagonal;
            c.m_pOutlet->ApplyObstacle(p, CVector3(p.x - w, p.y, p.z - w), CVector3(p.x + w, p.y, p.z + w), false,
                                       false);
            c.m_usCrateFlags |= CKCrateCpnt::eFlagObstaclesDue;
        }
    }
    // 5.
    c.AddCrateBrake(&vBroken, a_pImpact);
    return vBroken;
}

// Throws the bonuses out level, evenly spaced on a circle that starts at a random angle. Four
// bonuses are a quarter turn apart, each at twice the crate height in speed. The early return for
// 0 also protects the division below.
void CKHkCrate::ReleaseBonuses(unsigned a_uCount, uint16_t a_u16Word, CVector3 const& a_vAt)
{
    if (a_uCount == 0 || !m_pCrateCpnt)
    {
        return;
    }
    CKCrateCpnt const& c = *m_pCrateCpnt;
    int32_t const iKind = c.m_aiBonusKinds[kcrate::WordKind(a_u16Word)];
    if (iKind < 0)
    {
        return;
    }
    float fTheta = KRandUnit(KRandK()) * c_fCrateTwoPi;
    float const fStep = c_fCrateTwoPi / float(a_uCount);
    float const fSpeed = 2.0f * c.m_fCrateHeight;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        // Only a bonus that came advances the ring: the next one takes its place.
        if (IKHkBonus* pBonus = c.m_pOutlet->SpawnBonus(uint32_t(iKind), a_vAt))
        {
            fTheta += fStep;
            c.m_pOutlet->LaunchBonus(pBonus, CVector3(std::cos(fTheta) * fSpeed, 0.0f, std::sin(fTheta) * fSpeed));
        }
    }
}

// Gives the leaves back to the pool without touching the beacon's bits, so the crates count as
// unbroken and the next hook there builds them again.
void CKHkCrate::FreeAllCrates()
{
    if (CSGBranch* pNode = Node())
    {
        // The leaves must leave the node first, because the pool chains them through the same
        // sibling links.
        pNode->DetachAllChilds();
    }
    for (unsigned i = StackCount(); i-- > 0;)
    {
        if (m_apCrates[i] && m_pCrateCpnt)
        {
            m_pCrateCpnt->GiveLeaf(m_apCrates[i]);
        }
        m_apCrates[i] = nullptr;
    }
    SetStackCount(0);
    BindGround(Node());
    SwitchGround(false);
}

// Breaks what is left of the stack in one go: the beacon's crates and bonuses go to 0, the bonuses
// come out at one point and a single break is reported. The hook stays attached; DetachHooks
// detaches it afterwards.
void CKHkCrate::BrakeAllCrates()
{
    uint32_t const a = m_oBeaconAccessor;
    unsigned uBonuses = 0;
    if (CrateTables(a))
    {
        // Read before the field is cleared, or there would be nothing to release.
        uBonuses = CrateField(a, kcrate::c_u32FieldBonuses, 3);
        kbeacon::SetBits(g_pSrvBeacon, a, kcrate::c_u32FieldBonuses, 3, 0);
        kbeacon::SetBits(g_pSrvBeacon, a, kcrate::c_u32FieldLeft, 3, 0);
    }
    // Taken before FreeAllCrates detaches the leaves. An empty stack uses the node's position
    // instead.
    CVector3 const vBottom = StackCount() > 0 ? CrateWorldPosition(m_apCrates[0]) : CrateWorldPosition(Node());
    if (m_pCrateCpnt)
    {
        CVector3 vRecord;
        uint16_t u16Word = 0;
        CrateRecord(a, vRecord, u16Word);
        if (m_pCrateCpnt->m_pOutlet->HasBonusGroup())
        {
            ReleaseBonuses(uBonuses, u16Word, vBottom);
        }
        m_pCrateCpnt->AddCrateBrake(&vBottom, nullptr);
    }
    FreeAllCrates();
}

// ---- The group -------------------------------------------------------------------

int CKGrpCrate::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKGroup<CKHkCrate>::Load(a_pFile, a_eType) &&
                   KReadTypedReference(a_pFile, m_pCrateCpnt, CKCrateCpnt::c_uIdent)
               ? 1
               : 0;
}

int CKGrpCrate::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKGroup<CKHkCrate>::Save(a_pFile, a_eType) && KWriteReference(a_pFile, m_pCrateCpnt) ? 1 : 0;
}

int CKGrpCrate::RecursiveRegistration(ESerializationType a_eType)
{
    // The group registers itself before its base and its component do, whereas the hook lets its
    // base go first. A group without a component still succeeds.
    if (a_eType == eSerializationLevel)
    {
        kmeca::RegisterForSaving(this);
    }
    if (!IKGroup<CKHkCrate>::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    return m_pCrateCpnt ? m_pCrateCpnt->RecursiveRegistration(a_eType) : 1;
}

void CKGrpCrate::Start()
{
    if (m_pCrateCpnt)
    {
        m_pCrateCpnt->OnStart();
    }
}

void CKGrpCrate::Update(IKTime* a_pTime)
{
    if (m_pCrateCpnt)
    {
        m_pCrateCpnt->OnUpdate(a_pTime);
    }
}

void CKGrpCrate::HookAdded(IKHook* a_pHook)
{
    if (CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr)
    {
        pCore->KAwakeHook(a_pHook, true, this);
    }
}

void CKGrpCrate::DetachAllHooksFromBeacon()
{
    DetachHooks(true, 0);
}

void CKGrpCrate::DetachAllHooksFromBeacon(unsigned char a_u8Sector)
{
    DetachHooks(false, a_u8Sector);
}

void CKGrpCrate::DetachHooks(bool a_bAll, unsigned char a_u8Sector)
{
    for (IKHook* p = m_pFirstHook; p; p = p->m_pNext)
    {
        auto* const pHook = KReferenceOfKind<CKHkCrate>(p, CKHkCrate::c_uIdent);
        // The low byte of the accessor is the sector: 0x00020305 belongs to sector 5. When all
        // hooks are asked for, the sector argument is ignored.
        if (!pHook || !pHook->IsAttachedToBeacon() || (!a_bAll && (pHook->m_oBeaconAccessor & 0xFF) != a_u8Sector))
        {
            continue;
        }
        if (pHook->StackCount() > 0)
        {
            // A running chain is finished at once, so its crates stay broken in the beacon.
            // Otherwise only the leaves go back, and the stack returns whole when a hook next
            // attaches there.
            if (pHook->IsChainRunning())
            {
                pHook->BrakeAllCrates();
            }
            else
            {
                pHook->FreeAllCrates();
            }
        }
        // Comes last, because BrakeAllCrates still needs the accessor to reach the beacon.
        pHook->DetachFromBeacon();
    }
}
