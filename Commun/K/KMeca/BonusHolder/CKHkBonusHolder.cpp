// The bonus holder's hook, its component and its group, and the bonus
// spitter: records, waking on a beacon, hits with their fan of bonuses, the
// squash under a leader, the refills and the path-finding squares.
#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KMeca/Hook/KMecaAnim.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Hook/KMecaRecords.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

// A hitter answers the count in the damage byte of the hit description.
static_assert(offsetof(SHitProperties, m_u8Damage) == 24, "the count is the byte at offset 24 of the query");

namespace
{
// Runs breakable holders whose remaining bonus count lives in 8 bits of their beacon, and a hook
// that spits bonuses on a message. The group fills those bits from the beacon records; a hook
// waking on a beacon takes its placement from the record and its settings from the group's
// component. Each update reads the count again, hides an empty holder, and otherwise looks for an
// attacking contact. A hit lowers the count, throws that many bonuses and bursts the holder at
// zero. Sounds, effects, collision switches and path-finding squares go through the outlet.
constexpr float c_fHolderSquare = 1.4142135f;  // side of the obstacle square, in holder radii
constexpr float c_fDegToRad = 3.14159265f / 180.0f;
constexpr float c_fYawToRad = 3.14159265f / 128.0f;

// The record's position (tenths), yaw and initial content; false without the beacon.
bool HolderRecord(uint8_t const* a_pRecord, CVector3& a_rvPosition, int8_t& a_ri8Yaw, uint8_t& a_ru8Content)
{
    if (!a_pRecord)
    {
        return false;
    }
    // The coordinates are copied out bytewise because the record is a plain byte pointer with no
    // promised alignment. A stored 125 becomes 12.5.
    int16_t ai16[3];
    std::memcpy(ai16, a_pRecord, sizeof ai16);
    a_rvPosition = CVector3(float(ai16[0]) * 0.1f, float(ai16[1]) * 0.1f, float(ai16[2]) * 0.1f);
    std::memcpy(&a_ri8Yaw, a_pRecord + 6, 1);
    a_ru8Content = a_pRecord[7];
    return true;
}

CAnimatedNode* AnimatedNodeOf(IKSerializable* a_pLeaf)
{
    return KReferenceOfKind<CAnimatedNode>(a_pLeaf, CAnimatedNode::c_uIdent);
}

// Half the side is radius * 1.414 * 0.5, so the square's corners lie on the holder's circle:
// radius 1 gives 0.707 each way in x and z. Setting and clearing both come through here, which
// keeps the two extents equal.
void HolderSquare(CKMecaOutlet* a_pOutlet, CVector3 const& a_vAt, float a_fRadius, bool a_bOn)
{
    float const w = a_fRadius * c_fHolderSquare * 0.5f;
    a_pOutlet->ApplyObstacle(a_vAt, CVector3(a_vAt.x - w, a_vAt.y, a_vAt.z - w),
                             CVector3(a_vAt.x + w, a_vAt.y, a_vAt.z + w), a_bOn, false);
}
}  // namespace

// ---- The component ----------------------------------------------------------------

CKBonusHolderCpnt::CKBonusHolderCpnt() : m_pOutlet(CKMecaOutlet::Services()) {}

int CKBonusHolderCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    using kmeca::ReadValue;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The && chain fixes the order of the fields in the file. When a read fails, the fields
    // already read keep their new values and the rest keep their old ones.
    return ReadValue(a_pFile, m_fHolderRadius) && ReadValue(a_pFile, m_fBonusUpSpeed) &&
                   ReadValue(a_pFile, m_fBonusSpeed) && ReadValue(a_pFile, m_fBonusFan) &&
                   ReadValue(a_pFile, m_iHolderBonusKind) && ReadValue(a_pFile, m_fFxHeight) &&
                   KReadTypedReference(a_pFile, m_pSparkleFx, CParticlesNodeFx::c_uIdent) &&
                   m_oBreakFx.Load(a_pFile, eSerializationLevel) == 1
               ? 1
               : 0;
}

int CKBonusHolderCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        IKLife::RecursiveRegisterObject(a_eType, m_pSparkleFx);
    }
    return 1;
}

void CKBonusHolderCpnt::PlayFX(CVector3 a_vPosition, bool a_bImpulse)
{
    // The position was passed by value, so raising it leaves the caller's vector alone.
    a_vPosition.y += m_fFxHeight;
    m_pOutlet->BurstParticles(m_pSparkleFx, a_vPosition, nullptr, a_bImpulse);
}

// ---- The hook --------------------------------------------------------------------

int CKHkBonusHolder::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkSpawnableMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // These reads must stay in this order, since each one takes the next reference from the file.
    return KReadTypedReference(a_pFile, m_pHolderMesh, ICollisionMesh::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pHolderVolume, IKBoundingVolume::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pBonusHotSpot, CSGHotSpot::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pVolumeHotSpot, CSGHotSpot::c_uIdent) &&
                   KReadReference(a_pFile, m_pExtraRef) &&
                   KReadTypedReference(a_pFile, m_pHolderLeaf, CSGLeaf::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pHolderAnims, CAnimationDictionary::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pHolderSounds, CKSoundDictionaryID::c_uIdent)
               ? 1
               : 0;
}

CKMecaOutlet* CKHkBonusHolder::Outlet() const
{
    // The component is bound in LifeAwaked, so a call made before that, or for a group with no
    // component, uses the global services.
    return m_pHolderCpnt ? m_pHolderCpnt->m_pOutlet : CKMecaOutlet::Services();
}

bool CKHkBonusHolder::GetContent(uint32_t& a_ru32Content) const
{
    // Callers set the output to 0 beforehand. LifeAwaked ignores the result and relies on that 0
    // to treat a beacon without content as an empty holder.
    return kbeacon::GetBits(g_pSrvBeacon, m_oBeaconAccessor, 0, 8, a_ru32Content);
}

void CKHkBonusHolder::SetContent(uint32_t a_u32Content) const
{
    // Only 8 bits are written, so the value has to stay within 0 to 255. Hit keeps to this by only
    // lowering a value read from the same bits.
    kbeacon::SetBits(g_pSrvBeacon, m_oBeaconAccessor, 0, 8, a_u32Content);
}

// The leaf and the mesh switch together, so a holder that can't be seen doesn't keep its mesh on.
// The hit volume isn't touched here; callers wake it or put it to sleep themselves.
void CKHkBonusHolder::Show(bool a_bShown)
{
    KMecaSetHidden(GetSceneLeaf(), !a_bShown);
    Outlet()->SwitchMesh(m_pHolderMesh, a_bShown);
}

void CKHkBonusHolder::Start()
{
    IKHkSpawnableMeca::Start();
    kmeca::PlayEntry(AnimatedNodeOf(GetSceneLeafObject()), m_pHolderAnims, eAnimIdle, 0.0f);
    // The mesh stays off until LifeAwaked or Update finds content and shows the holder.
    Outlet()->SwitchMesh(m_pHolderMesh, false);
}

void CKHkBonusHolder::Restart()
{
    IKHkMeca::Restart();
    kmeca::PlayEntry(AnimatedNodeOf(GetSceneLeafObject()), m_pHolderAnims, eAnimIdle, 0.0f);
}

void CKHkBonusHolder::LifeAwaked()
{
    IKHkSpawnableMeca::LifeAwaked();
    // The hook may have served another beacon before, whose hit or squash must not carry over to
    // this one.
    m_u32Flags &= ~(c_u32FlagHit | c_u32FlagStoodOn);
    auto* pGroup = KReferenceOfKind<IKGrpBonusHolder>(m_pSpawnGroup, IKGrpBonusHolder::c_uIdent);
    // Taken afresh at each waking from the current group. A group of another kind, or none, leaves
    // it null, and the uses below allow for that.
    m_pHolderCpnt = pGroup ? pGroup->m_pGroupCpnt : nullptr;
    CSGLeaf* const pNode = GetSceneLeaf();
    CVector3 vPosition;
    int8_t i8Yaw = 0;
    uint8_t u8Initial = 0;
    if (pNode && HolderRecord(kbeacon::Record(g_pSrvBeacon, m_oBeaconAccessor), vPosition, i8Yaw, u8Initial))
    {
        // A yaw of 128 units is half a turn: 0 faces +z, 64 gives pi/2 and faces +x, and -64 faces
        // -x.
        float const a = float(i8Yaw) * c_fYawToRad;
        pNode->SetLocalAtWithRespectToUp(CVector3(std::sin(a), 0.0f, std::cos(a)), CVector3(0.0f, 1.0f, 0.0f));
        KMecaSetLocalPosition(pNode, vPosition);
    }
    uint32_t u32Content = 0;
    GetContent(u32Content);
    if (u32Content > 0)
    {
        Show(true);
        if (m_pHolderVolume)
        {
            // The component's radius replaces the volume's own, so the holders of one group share
            // a hit size. Without a component the volume keeps the radius it has.
            m_pHolderVolume->m_fRadius = m_pHolderCpnt ? m_pHolderCpnt->m_fHolderRadius : m_pHolderVolume->m_fRadius;
        }
        Outlet()->WakeVolume(m_pHolderVolume, true);
        kmeca::PlayEntry(AnimatedNodeOf(pNode), m_pHolderAnims, eAnimIdle, 0.0f);
    }
    else
    {
        Show(false);
    }
}

void CKHkBonusHolder::LifeAsleeped()
{
    IKHkSpawnableMeca::LifeAsleeped();
    Show(false);
    // Show leaves the volume alone, so it has to be put to sleep separately or the sleeping holder
    // could still report contacts.
    Outlet()->WakeVolume(m_pHolderVolume, false);
}

void CKHkBonusHolder::KGLObjectAttached(CSGLeaf*)
{
    CSGLeaf* const pNode = GetSceneLeaf();
    if (m_pHolderLeaf)
    {
        // The leaf is taken off its present parent before it is hung again, under the hot spot if
        // that is valid and otherwise directly under the scene leaf. The volume below gets the
        // same treatment with its own hot spot.
        KMecaDetach(m_pHolderLeaf);
        if (m_pBonusHotSpot && m_pBonusHotSpot->IsValid())
        {
            m_pBonusHotSpot->AttachToHotSpot(m_pHolderLeaf);
        }
        else
        {
            KMecaHangUnder(m_pHolderLeaf, pNode);
        }
    }
    // The kind check is what makes the static_cast valid; a mesh of another kind is left unbound.
    if (m_pHolderMesh && m_pHolderMesh->IsKindOfClass(CDynamicGround::c_uIdent))
    {
        kmeca::BindGround(static_cast<CDynamicGround*>(m_pHolderMesh), m_pHolderLeaf);
    }
    if (m_pHolderVolume)
    {
        KMecaDetach(m_pHolderVolume);
        if (m_pVolumeHotSpot && m_pVolumeHotSpot->IsValid())
        {
            m_pVolumeHotSpot->AttachToHotSpot(m_pHolderVolume);
        }
        else
        {
            KMecaHangUnder(m_pHolderVolume, pNode);
        }
    }
    // Sound 0 is the hit and sound 1 the squash, as Hit and UpdateStoodOn play them.
    for (unsigned i = 0; i < 2; ++i)
    {
        if (CKSound* pSound = m_pHolderSounds && pNode ? m_pHolderSounds->GetKSound(i) : nullptr)
        {
            pSound->AttachToObject(pNode);
        }
    }
}

void CKHkBonusHolder::Update(IKTime* a_pTime)
{
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    uint32_t u32Content = 0;
    // 1.
    if (!GetContent(u32Content) || u32Content == 0)
    {
        // The content is read again on each update, so a holder emptied by a hit ends here from
        // the next update on, with no sparkle, contacts or animation.
        Show(false);
        return;
    }
    // 2.
    Show(true);
    CSGLeaf* const pNode = GetSceneLeaf();
    if (m_pHolderCpnt)
    {
        m_pHolderCpnt->PlayFX(KMecaWorldPosition(pNode), true);
    }
    // 3. The hit animation ended: hits are taken again.
    CAnimatedNode* const pAnimated = AnimatedNodeOf(pNode);
    // The flag matches the volume that Hit put to sleep: both are restored together, so one swing
    // that stays in contact can't empty the holder hit after hit.
    if (m_pHolderAnims && (m_u32Flags & c_u32FlagHit) && kmeca::IsAnimationEnding(pAnimated, fDt))
    {
        m_u32Flags &= ~c_u32FlagHit;
        Outlet()->WakeVolume(m_pHolderVolume, true);
        kmeca::PlayEntry(pAnimated, m_pHolderAnims, eAnimIdle, 0.0f);
    }
    // 4.
    SMecaContact aContacts[8];
    unsigned const uContacts = Outlet()->Contacts(m_pHolderVolume, aContacts, 8);
    for (unsigned i = 0; i < uContacts; ++i)
    {
        // A contact counts only if its volume carries the attacking bit and it has an owner, since
        // the owner is the one asked how many bonuses to knock out.
        if (aContacts[i].m_pVolume && (aContacts[i].m_pVolume->m_ui16BVProperties & c_u16Attacking) &&
            aContacts[i].m_pOwner)
        {
            Hit(aContacts[i].m_pOwner, u32Content);
            // One hit per update: u32Content is out of date once Hit has stored the new count, and
            // a second hit would subtract from the old one. Leaving here also keeps UpdateStoodOn
            // from replacing the hit animation just started.
            return;
        }
    }
    // 6.
    UpdateStoodOn(fDt);
}

void CKHkBonusHolder::Hit(IKSerializable* a_pHitter, uint32_t a_u32Content)
{
    m_u32Flags |= c_u32FlagHit;
    CKMecaOutlet* const pOutlet = Outlet();
    pOutlet->WakeVolume(m_pHolderVolume, false);
    // A hitter that does not answer leaves the count at 0: no bonus, the content kept.
    SHitProperties query;
    query.m_pHook = this;
    query.m_pVolume = m_pHolderVolume;
    query.m_u8Damage = 0;
    // The hitter writes its answer into the query during this call, and the count is read straight
    // back from the damage byte.
    a_pHitter->MessageProc(c_usHitQuery, &query);
    unsigned c = query.m_u8Damage;
    uint32_t v = a_u32Content;
    // With a content of 5, an answer of 2 throws 2 and keeps 3; an answer of 7 or 255 is cut to 5
    // and empties the holder. The cut keeps a hit from throwing more than the holder has.
    if (c == c_u8AllOfIt || c >= v)
    {
        c = v;
        HideBonusHolder();
        v = 0;
    }
    else
    {
        v -= c;
    }
    SetContent(v);
    if (m_pHolderAnims)
    {
        kmeca::PlayEntry(AnimatedNodeOf(GetSceneLeafObject()), m_pHolderAnims, eAnimHit, 0.0f);
    }
    pOutlet->PlaySound(m_pHolderSounds, 0, false);
    ThrowBonuses(c);
}

void CKHkBonusHolder::ThrowBonuses(unsigned a_uCount)
{
    // A negative kind, which is the component's default, throws nothing, though Hit has already
    // stored the lower content. Refusing a count of 0 also protects the division by the count
    // below.
    if (!m_pHolderCpnt || m_pHolderCpnt->m_iHolderBonusKind < 0 || a_uCount == 0)
    {
        return;
    }
    CKBonusHolderCpnt const& h = *m_pHolderCpnt;
    CKMecaOutlet* const pOutlet = Outlet();
    CVector3 p;
    if (!m_pBonusHotSpot || !m_pBonusHotSpot->ComputeHotSpotWorldPosition(p))
    {
        p = KMecaWorldPosition(GetSceneLeaf());
    }
    double dx = KRandSignedWide(KRandK());
    double dz = KRandSignedWide(KRandK());
    // A zero vector has no direction and would divide by zero when normalised, so it is replaced
    // by +z.
    if (dx == 0.0 && dz == 0.0)
    {
        dz = 1.0;
    }
    double const fLength = std::sqrt(dx * dx + dz * dz);
    dx /= fLength;
    dz /= fLength;
    // Degrees between neighbours. A fan of 90 with three bonuses gives 90 / 3 - 1 = 29.
    float const fStep = h.m_fBonusFan / float(a_uCount) - 1.0f;
    for (unsigned n = a_uCount; n-- > 0;)
    {
        IKHkBonus* const pBonus = pOutlet->SpawnBonus(uint32_t(h.m_iHolderBonusKind), p);
        if (!pBonus)
        {
            // The other bonuses keep their own angles, so a failed spawn leaves a gap in the fan.
            continue;
        }
        // The turns are centred on the random direction: three bonuses get 1, 0 and -1 steps, two
        // get half a step to either side, and a single one isn't turned.
        float const fTurn = ((float(a_uCount) - 1.0f) * -0.5f + float(n)) * fStep * c_fDegToRad;
        double const c = std::cos(fTurn);
        double const s = std::sin(fTurn);
        double x = dx * c + dz * s;  // about the vertical axis, from z towards x
        double z = dz * c - dx * s;
        // A rotation keeps the length at 1, so this division only takes out rounding error before
        // the speed is applied.
        double const fTurned = std::sqrt(x * x + z * z);
        x /= fTurned;
        z /= fTurned;
        // The horizontal speed is drawn anew for each bonus, while the upward speed is the same
        // for the whole fan.
        double const fSpeed = double(h.m_fBonusSpeed) + KRandSignedWide(KRandK());
        pOutlet->LaunchBonus(pBonus, CVector3(float(x * fSpeed), h.m_fBonusUpSpeed, float(z * fSpeed)));
    }
}

// Drives the animation time by hand through three states: held while a leader stands on the
// holder, running back once the leader has left, and plain playback otherwise. The flag records
// the first state; the second is recognised by the squash entry still playing with the flag clear.
void CKHkBonusHolder::UpdateStoodOn(float a_fDt)
{
    CKMecaOutlet* const pOutlet = Outlet();
    bool const bStood = pOutlet->HeroesOnGround(m_pHolderMesh, true) > 0;
    CAnimatedNode* const pAnimated = AnimatedNodeOf(GetSceneLeafObject());
    if (m_u32Flags & c_u32FlagStoodOn)
    {
        if (!bStood)
        {
            // Only the flag changes in this update. The animation stays where it is, and the next
            // call finds the squash entry and starts to run it back.
            m_u32Flags &= ~c_u32FlagStoodOn;
        }
        else if (m_pHolderAnims && pAnimated)
        {
            // Held at its end.
            pAnimated->m_fTime = std::fmin(pAnimated->m_fTime + a_fDt, pAnimated->GetCurrentAnimDuration());
        }
        return;
    }
    if (bStood)
    {
        m_u32Flags |= c_u32FlagStoodOn;
        kmeca::PlayEntry(pAnimated, m_pHolderAnims, eAnimStoodOn, 0.0f);
        pOutlet->PlaySound(m_pHolderSounds, 1, false);
        return;
    }
    if (!pAnimated || !m_pHolderAnims)
    {
        return;
    }
    if (kmeca::IsPlayingEntry(pAnimated, m_pHolderAnims, eAnimStoodOn))
    {
        // The squash runs back; once it is undone the idle loop starts again.
        pAnimated->m_fTime -= a_fDt;
        // A squash held at 0.5 s with steps of 0.2 s goes through 0.3 and 0.1 to -0.1, and there
        // the idle entry takes over.
        if (pAnimated->m_fTime <= 0.0f)
        {
            kmeca::PlayEntry(pAnimated, m_pHolderAnims, eAnimIdle, 0.0f);
        }
        return;
    }
    // This also moves the hit animation forward, and Update waits for its end before it takes hits
    // again.
    pAnimated->m_fTime += a_fDt;
}

// Hides and bursts the holder but leaves the content bits and the hit volume alone; Hit, which
// calls it, deals with both.
void CKHkBonusHolder::HideBonusHolder()
{
    Show(false);
    CKMecaOutlet* const pOutlet = Outlet();
    CVector3 vBurst;
    if (!m_pVolumeHotSpot || !m_pVolumeHotSpot->ComputeHotSpotWorldPosition(vBurst))
    {
        vBurst = KMecaWorldPosition(GetSceneLeaf());
    }
    if (m_pHolderCpnt)
    {
        pOutlet->Explode(&m_pHolderCpnt->m_oBreakFx, this, 0, 0, vBurst);
        CSGLeaf const* const pNode = GetSceneLeaf();
        // LifeAwaked set the leaf's local position from the record, so this centre is the one
        // UpdatePathfinding used, and the square cleared matches the square set.
        HolderSquare(pOutlet, pNode ? CVector3(pNode->LocalMatrix().pos) : CVector3(),
                     m_pHolderCpnt->m_fHolderRadius, false);
    }
    if (m_pSpawnGroup)
    {
        m_pSpawnGroup->m_u32Flags |= IKGrpSpawnableMeca::c_u32FlagRefreshBeacons;
    }
}

// ---- The group ---------------------------------------------------------------------

int IKGrpBonusHolder::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKGrpSpawnableMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // For other serialization types the first test is already true, so no component is read and
    // the result is 1.
    return a_eType != eSerializationLevel ||
                   KReadTypedReference(a_pFile, m_pGroupCpnt, CKBonusHolderCpnt::c_uIdent)
               ? 1
               : 0;
}

// Overwrites the current content of the beacons it covers, so holders emptied earlier are full
// again afterwards.
void IKGrpBonusHolder::InitBeaconPersitantValue(int a_iSector)
{
    CKSrvBeacon* const pService = g_pSrvBeacon;
    if (!pService)
    {
        return;
    }
    uint8_t const u8Kind = GetMecaBeaconID(m_uiBeaconKey);
    uint8_t const u8Slot = kbeacon::KindSlot(pService, u8Kind);
    CKBeaconSet* const pSets = a_iSector == 0 ? pService->GetBeaconKlusterIterator(u8Kind, 0)
                                              : pService->GetBeaconKlusterIteratorForSector(u8Kind, a_iSector);
    for (CKBeaconSet* pSet = pSets; pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32Bytes = 0;
        // Skips a set that has no records, whose stride is below the minimum, or whose persistent
        // bits can't be located. The last test also fills u32Bytes, which the loop needs.
        if (!pSet->m_pBeacons || pSet->m_u8BeaconSize < c_u32MinBeaconStride ||
            !kbeacon::LocateSet(pService, pSet, u8Slot, u32Bytes))
        {
            continue;
        }
        for (uint32_t k = 0; k < pSet->m_u32NbBeacons && k < c_u32MaxBeaconsPerSet; ++k)
        {
            // Byte 7 is the initial content, the same byte HolderRecord reads. For k = 2 and a
            // stride of 12 it lies at 2 * 12 + 7 = 31.
            uint8_t const u8Initial = pSet->m_pBeacons[uint64_t(k) * pSet->m_u8BeaconSize + 7];
            // The accessor word carries the beacon's index in its top 8 bits and the set's
            // location below: k = 3 with 0x40 gives 0x03000040. The index must therefore stay
            // below 256.
            kbeacon::SetBits(pService, k << 24 | u32Bytes, 0, 8, u8Initial);
        }
    }
}

void IKGrpBonusHolder::Restart()
{
    IKGrpSpawnableMeca::Restart();
    // A restart refills without looking at the refill flag, which matters only when a sector is
    // loaded.
    InitBeaconPersitantValue(0);
}

void IKGrpBonusHolder::SectorLoaded(int a_iSector)
{
    IKGrpSpawnableMeca::SectorLoaded(a_iSector);
    // Without the flag the persistent bits stand as they are, so a holder emptied before the
    // sector was loaded again stays empty.
    if (m_u32Flags & c_u32FlagRefillOnLoad)
    {
        InitBeaconPersitantValue(a_iSector);
    }
}

void IKGrpBonusHolder::UpdatePathfinding(CKBeaconAccessor const* a_pAccessor, void* a_pRecord)
{
    uint32_t u32Content = 0;
    CVector3 vPosition;
    int8_t i8Yaw = 0;
    uint8_t u8Initial = 0;
    // GetBits has to run before the test for 0, since it fills u32Content. An empty holder sets no
    // square, so paths may cross its place.
    if (!m_pGroupCpnt || !a_pAccessor ||
        !kbeacon::GetBits(g_pSrvBeacon, a_pAccessor->AsWord(), 0, 8, u32Content) || u32Content == 0 ||
        !HolderRecord(static_cast<uint8_t const*>(a_pRecord), vPosition, i8Yaw, u8Initial))
    {
        return;
    }
    HolderSquare(m_pGroupCpnt->m_pOutlet, vPosition, m_pGroupCpnt->m_fHolderRadius, true);
}

// ---- The spitter --------------------------------------------------------------------

CKHkBonusSpitter::CKHkBonusSpitter() : m_pOutlet(CKMecaOutlet::Services()) {}

int CKHkBonusSpitter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadTypedReference(a_pFile, m_pSpitCpnt, CKBonusSpitterCpnt::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSpitOrigin, CSGLeaf::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSpitSounds, CKSoundDictionaryID::c_uIdent) &&
                   kmeca::ReadValue(a_pFile, m_fPitchMin) && kmeca::ReadValue(a_pFile, m_fPitchMax)
               ? 1
               : 0;
}

unsigned CKHkBonusSpitter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // A base result of 2 or 3 ends the handling even for the spit message. Other messages return
    // the base's result, and a handled spit returns 0.
    if (uBase == 2 || uBase == 3 || a_usMessage != c_usSpit)
    {
        return uBase;
    }
    if (m_pSpitCpnt)
    {
        m_pSpitCpnt->StartTypicalSpit();
    }
    return 0;
}

void CKHkBonusSpitter::SetDefaultState(bool)
{
    if (m_pSpitCpnt)
    {
        m_pSpitCpnt->StopSpit();
    }
}

void CKHkBonusSpitter::Start()
{
    if (CKSound* pSound = m_pSpitSounds ? m_pSpitSounds->GetKSound(0) : nullptr)
    {
        pSound->SetPosition(CVector3());
    }
    IKHkMeca::Start();
}

void CKHkBonusSpitter::Update(IKTime* a_pTime)
{
    if (!m_pSpitCpnt)
    {
        return;
    }
    CVector3 const vOrigin = KMecaWorldPosition(m_pSpitOrigin);
    // The spawn position has to be set before the component updates, so that bonuses spat in this
    // update leave from where the origin is now.
    m_pSpitCpnt->m_vSpawnPosition = vOrigin;
    m_pSpitCpnt->Update(a_pTime);
    if (m_pSpitCpnt->HasSpat())
    {
        // A spit is heard once, whatever loop flag the sound's data carries.
        if (CKSound* pSound = m_pSpitSounds ? m_pSpitSounds->GetKSound(0) : nullptr)
        {
            pSound->SetLoop(false);
        }
        // Interpolates between the two limits: with 0.8 and 1.2, a draw of 0.5 gives 1.0. Equal
        // limits, as by default, give a constant pitch.
        float const fPitch = m_fPitchMin + (m_fPitchMax - m_fPitchMin) * KRandUnit(KRandK());
        m_pOutlet->PlaySoundAt(m_pSpitSounds, 0, vOrigin, fPitch);
    }
}
