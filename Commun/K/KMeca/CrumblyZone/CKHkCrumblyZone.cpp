// The crumbly zone's record, hit decision, break and rebuilds, shake,
// path-finding boxes, messages, accessors and life cycle; the animated zone's
// second set; the emitter component.
#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Hook/KMecaAnim.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Hook/KMecaRecords.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
constexpr int c_iCrumblyNodeList = 3;  // the shared 16-byte slots
constexpr uint8_t c_u8MaxHeroIndex = 8;  // the hero masks are one byte
static_assert(sizeof(CKHkCrumblyZone::SGroundNode) == 16, "a list node fills a 16-byte slot");

// Each node is unlinked before it goes back to the shared pool, so the list head never points at
// freed memory. The head ends null, which makes a second call harmless; the meshes the nodes name
// are left alone.
void CrumblyFreeList(CKHkCrumblyZone::SGroundNode*& a_rpList)
{
    while (CKHkCrumblyZone::SGroundNode* p = a_rpList)
    {
        a_rpList = p->m_pNext;
        g_aKFreeLists[c_iCrumblyNodeList].Free(p);
    }
}

// Gives one state to the single mesh and to each mesh of the list, so the order of the list has no
// effect here.
void CrumblySwitch(CKMecaOutlet* a_pOutlet, ICollisionMesh* a_pMesh, CKHkCrumblyZone::SGroundNode const* a_pList,
                   bool a_bOn)
{
    a_pOutlet->SwitchMesh(a_pMesh, a_bOn);
    for (CKHkCrumblyZone::SGroundNode const* p = a_pList; p; p = p->m_pNext)
    {
        a_pOutlet->SwitchMesh(p->m_pMesh, a_bOn);
    }
}

// Looks only at the node's first geometry. The result is null when the leaf is not a CNode or has
// no geometry, and StartShake and Shake then leave the shine alone.
CMaterial* CrumblyMaterial(CSGLeaf* a_pLeaf)
{
    CNode* const pNode = KReferenceOfKind<CNode>(a_pLeaf, CNode::c_uIdent);
    return pNode && pNode->m_pFirstGeometry ? pNode->m_pFirstGeometry->m_pMaterial : nullptr;
}

// Unit direction from the first point to the second with the height dropped: from (1, 5, 1) to (4,
// 0, 5) the difference (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). Points one above the other
// give a zero vector instead of a division by zero.
CVector3 CrumblyHorizontal(CVector3 const& a_vFrom, CVector3 const& a_vTo)
{
    CVector3 v(a_vTo.x - a_vFrom.x, 0.0f, a_vTo.z - a_vFrom.z);
    float const fLength = std::sqrt(v.x * v.x + v.z * v.z);
    return fLength != 0.0f ? CVector3(v.x / fLength, 0.0f, v.z / fLength) : v;
}

float CrumblyR()
{
    return float(KRandSignedWide(KRandK()));
}
}  // namespace

// ---- The emitter component -----------------------------------------------------------

void CKCrumblyZoneCpnt::Free()
{
    // Only the array belongs to the component; the particle nodes it points at are not deleted.
    // The count is zeroed with it, so ImpulseEmitter refuses every index until the next load.
    delete[] m_aEmitters;
    m_aEmitters = nullptr;
    m_uEmitterCount = 0;
}

int CKCrumblyZoneCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKMecaCpnt::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Dropping the old array first keeps a second load from leaking it, and leaves the component
    // empty if any read below fails.
    Free();
    uint32_t u32Count = 0;
    // The count comes from the file, so it must pass KReferencesFit before it sizes an allocation.
    if (!kmeca::ReadValue(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    SEmitter* const pEmitters = u32Count ? new (std::nothrow) SEmitter[u32Count] : nullptr;
    if (u32Count && !pEmitters)
    {
        return 0;
    }
    // The array stays local until each reference has been read. A failure deletes it here and the
    // component never holds a half-filled array.
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, pEmitters[i].m_pNode, CParticlesNodeFx::c_uIdent))
        {
            delete[] pEmitters;
            return 0;
        }
    }
    m_aEmitters = pEmitters;
    m_uEmitterCount = u32Count;
    return 1;
}

// Writes the count and then the references, the order in which Load reads them back. Other
// serialization types write nothing and succeed.
int CKCrumblyZoneCpnt::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = kmeca::WriteValue(a_pFile, m_uEmitterCount);
    for (uint32_t i = 0; bOk && i < m_uEmitterCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_aEmitters[i].m_pNode);
    }
    return bOk ? 1 : 0;
}

int CKCrumblyZoneCpnt::RecursiveRegistration(ESerializationType a_eType)
{
    // The type is part of the loop condition, so for anything but a level the loop body never runs
    // and the call still reports success.
    for (uint32_t i = 0; a_eType == eSerializationLevel && i < m_uEmitterCount; ++i)
    {
        IKLife::RecursiveRegisterObject(a_eType, m_aEmitters[i].m_pNode);
    }
    return 1;
}

// Moves the chosen emitter if a position is given, then flags it for an impulse and activates it.
// The third argument is ignored. A null position leaves the node where it last was.
void CKCrumblyZoneCpnt::ImpulseEmitter(int a_iIndex, CVector3 const* a_pPosition, CVector3 const*)
{
    // The data keeps the index below the count; one that is not bursts nothing.
    if (a_iIndex < 0 || uint32_t(a_iIndex) >= m_uEmitterCount || !m_aEmitters[a_iIndex].m_pNode)
    {
        return;
    }
    SEmitter& rEmitter = m_aEmitters[a_iIndex];
    if (a_pPosition)
    {
        KMecaSetLocalPosition(rEmitter.m_pNode, *a_pPosition);
    }
    rEmitter.m_pNode->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    rEmitter.m_pNode->ActivateEmitter(true);
    CKGraphic const* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
    // Remembers the frame of the last burst, or 0 when there is no graphic module to ask.
    rEmitter.m_u32LastFrame = pGraphic ? pGraphic->GetFrameNumber() : 0;
}

// ---- The zone: record --------------------------------------------------------------------

CKHkCrumblyZone::CKHkCrumblyZone() : m_pOutlet(CKMecaOutlet::Services()) {}

// The list nodes come from the shared free list rather than from new, so they must be handed back
// there by hand; the meshes are not owned.
CKHkCrumblyZone::~CKHkCrumblyZone()
{
    CrumblyFreeList(m_lIntactGrounds);
    CrumblyFreeList(m_lBrokenGrounds);
}

// Replaces the list with the one in the file and returns 1, or 0 on failure. After a failure the
// nodes read so far stay linked, so the destructor or the next ReadList still returns them to the
// pool.
unsigned CKHkCrumblyZone::ReadList(IKFile* a_pFile, SGroundNode*& a_rpList)
{
    CrumblyFreeList(a_rpList);
    uint32_t u32Count = 0;
    if (!kmeca::ReadValue(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        ICollisionMesh* pMesh = nullptr;
        if (!KReadTypedReference(a_pFile, pMesh, ICollisionMesh::c_uIdent))
        {
            return 0;
        }
        auto* const pNode = static_cast<SGroundNode*>(g_aKFreeLists[c_iCrumblyNodeList].Allocate());
        if (!pNode)
        {
            return 0;
        }
        // At the front: the list ends up in reverse file order.
        pNode->m_pMesh = pMesh;
        pNode->m_pNext = a_rpList;
        a_rpList = pNode;
    }
    return 1;
}

int CKHkCrumblyZone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    using kmeca::ReadValue;
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Cleared before the type test, so a load that is not a level load leaves no hero able to
    // break or crack the zone once Start copies these masks.
    m_uInitBrakeHeroMask = 0;
    m_uInitCrackHeroMask = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The && chain fixes the order of the reads and stops at the first failure. Save writes the
    // same fields in the same order, so a field added to one must be added at the same place in
    // the other.
    bool bOk = KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pIntactGround, ICollisionMesh::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pIntactLeaf, CSGLeaf::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pBrokenLeaf, CSGLeaf::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pHitVolume, IKBoundingVolume::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pDebrisType, IKProjectileType::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pBrakeFx, CParticlesNodeFx::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pShakeFx, CParticlesNodeFx::c_uIdent) &&
               ReadValue(a_pFile, m_fDebrisSpeed) && ReadValue(a_pFile, m_vDebrisExtent) &&
               ReadValue(a_pFile, m_vDebrisOrigin) && ReadValue(a_pFile, m_uObstacleId) &&
               m_oTriggerBrake.Load(a_pFile, a_eType) == 1 && m_oTriggerShake.Load(a_pFile, a_eType) == 1 &&
               ReadValue(a_pFile, m_fShakeAmplitude) && ReadValue(a_pFile, m_fShakeDuration) &&
               ReadValue(a_pFile, m_fShakeSpeed) && ReadValue(a_pFile, m_uZoneFlags) &&
               ReadValue(a_pFile, m_uInitBrakeHeroMask) && ReadValue(a_pFile, m_uInitCrackHeroMask);
    if (!bOk)
    {
        return 0;
    }
    // The flags word just read also carries the current structure, as it was when saved. It is
    // replaced by the initial one here; done before the read, this would be overwritten.
    SetStructure(GetInitialStructure());
    bOk = KReadTypedReference(a_pFile, m_pBrokenGround, ICollisionMesh::c_uIdent) &&
          ReadValue(a_pFile, m_fBrakeFxSpeed) && ReadValue(a_pFile, m_afHitImpulse) &&
          ReadValue(a_pFile, m_uHitDamage) && ReadList(a_pFile, m_lIntactGrounds) &&
          ReadList(a_pFile, m_lBrokenGrounds) &&
          KReadTypedReference(a_pFile, m_pCrumblyCpnt, CKCrumblyZoneCpnt::c_uIdent) &&
          ReadValue(a_pFile, m_iBrakeEmitter) && ReadValue(a_pFile, m_iShakeEmitter) &&
          ReadValue(a_pFile, m_oBrakeVibration.m_u8Motor) && ReadValue(a_pFile, m_oBrakeVibration.m_u8Strength) &&
          ReadValue(a_pFile, m_oBrakeVibration.m_fSeconds) && ReadValue(a_pFile, m_oShakeVibration.m_u8Motor) &&
          ReadValue(a_pFile, m_oShakeVibration.m_u8Strength) && ReadValue(a_pFile, m_oShakeVibration.m_fSeconds) &&
          KReadTypedReference(a_pFile, m_pAnimations, CAnimationDictionary::c_uIdent) &&
          ReadValue(a_pFile, m_fAnimSpeed) && ReadValue(a_pFile, m_fObstacleScaleX) &&
          ReadValue(a_pFile, m_fObstacleScaleZ);
    return bOk ? 1 : 0;
}

int CKHkCrumblyZone::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    using kmeca::WriteValue;
    if (!IKHkMeca::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Two walks, because the count has to precede the references. They are written in list order,
    // which is the reverse of the order they were loaded in; this does not matter, since a list is
    // only switched as a whole.
    auto const writeList = [a_pFile](SGroundNode const* a_pList) {
        uint32_t u32Count = 0;
        for (SGroundNode const* p = a_pList; p; p = p->m_pNext)
        {
            ++u32Count;
        }
        bool bOk = WriteValue(a_pFile, u32Count);
        for (SGroundNode const* p = a_pList; bOk && p; p = p->m_pNext)
        {
            bOk = KWriteReference(a_pFile, p->m_pMesh);
        }
        return bOk;
    };
    bool const bOk =
        KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pIntactGround) &&
        KWriteReference(a_pFile, m_pIntactLeaf) && KWriteReference(a_pFile, m_pBrokenLeaf) &&
        KWriteReference(a_pFile, m_pHitVolume) && KWriteReference(a_pFile, m_pDebrisType) &&
        KWriteReference(a_pFile, m_pBrakeFx) && KWriteReference(a_pFile, m_pShakeFx) &&
        WriteValue(a_pFile, m_fDebrisSpeed) && WriteValue(a_pFile, m_vDebrisExtent) &&
        WriteValue(a_pFile, m_vDebrisOrigin) && WriteValue(a_pFile, m_uObstacleId) &&
        m_oTriggerBrake.Save(a_pFile) == 1 && m_oTriggerShake.Save(a_pFile) == 1 &&
        WriteValue(a_pFile, m_fShakeAmplitude) && WriteValue(a_pFile, m_fShakeDuration) &&
        WriteValue(a_pFile, m_fShakeSpeed) && WriteValue(a_pFile, m_uZoneFlags) &&
        WriteValue(a_pFile, m_uInitBrakeHeroMask) && WriteValue(a_pFile, m_uInitCrackHeroMask) &&
        KWriteReference(a_pFile, m_pBrokenGround) && WriteValue(a_pFile, m_fBrakeFxSpeed) &&
        WriteValue(a_pFile, m_afHitImpulse) && WriteValue(a_pFile, m_uHitDamage) && writeList(m_lIntactGrounds) &&
        writeList(m_lBrokenGrounds) && KWriteReference(a_pFile, m_pCrumblyCpnt) &&
        WriteValue(a_pFile, m_iBrakeEmitter) && WriteValue(a_pFile, m_iShakeEmitter) &&
        WriteValue(a_pFile, m_oBrakeVibration.m_u8Motor) && WriteValue(a_pFile, m_oBrakeVibration.m_u8Strength) &&
        WriteValue(a_pFile, m_oBrakeVibration.m_fSeconds) && WriteValue(a_pFile, m_oShakeVibration.m_u8Motor) &&
        WriteValue(a_pFile, m_oShakeVibration.m_u8Strength) && WriteValue(a_pFile, m_oShakeVibration.m_fSeconds) &&
        KWriteReference(a_pFile, m_pAnimations) && WriteValue(a_pFile, m_fAnimSpeed) &&
        WriteValue(a_pFile, m_fObstacleScaleX) && WriteValue(a_pFile, m_fObstacleScaleZ);
    return bOk ? 1 : 0;
}

int CKHkCrumblyZone::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMeca::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        // The casts bring pointers of different classes to one base type, so that a single loop
        // can register them.
        for (IKSerializable* p : {static_cast<IKSerializable*>(m_pSounds), static_cast<IKSerializable*>(m_pIntactGround),
                                  static_cast<IKSerializable*>(m_pBrokenGround), static_cast<IKSerializable*>(m_pIntactLeaf),
                                  static_cast<IKSerializable*>(m_pBrokenLeaf), static_cast<IKSerializable*>(m_pBrakeFx),
                                  static_cast<IKSerializable*>(m_pShakeFx), static_cast<IKSerializable*>(m_pAnimations),
                                  static_cast<IKSerializable*>(m_pDebrisType)})
        {
            IKLife::RecursiveRegisterObject(a_eType, p);
        }
        for (SGroundNode const* p : {m_lIntactGrounds, m_lBrokenGrounds})
        {
            for (; p; p = p->m_pNext)
            {
                IKLife::RecursiveRegisterObject(a_eType, p->m_pMesh);
            }
        }
        if (m_pHitVolume)
        {
            m_pHitVolume->RecursiveRegistration(a_eType);
        }
    }
    // Called for every serialization type, unlike the block above; the component tests the type
    // itself.
    if (m_pCrumblyCpnt)
    {
        m_pCrumblyCpnt->RecursiveRegistration(a_eType);
    }
    return m_oTriggerBrake.RecursiveRegistration(a_eType) && m_oTriggerShake.RecursiveRegistration(a_eType) ? 1 : 0;
}

// ---- States ------------------------------------------------------------------------------

void CKHkCrumblyZone::TakeImpact(unsigned a_uStructure)
{
    SetStructure(a_uStructure);
    StartShake();
}

void CKHkCrumblyZone::SetStructure(unsigned a_uStructure)
{
    // Clears the five structure bits and puts the new value in, leaving the zone's other flags as
    // they were. The mask keeps a large value from spilling into its neighbours: 33 is stored as
    // 1.
    m_uZoneFlags = (m_uZoneFlags & ~(31u << eZoneStructureShift)) | (a_uStructure & 31u) << eZoneStructureShift;
}

void CKHkCrumblyZone::SetDefaultState(bool)
{
    // Only the structure bits change. The leaves, grounds and path-finding boxes follow when
    // ApplyLook next runs, from Restart or SectorNowValid.
    SetStructure(GetInitialStructure());
}

int CKHkCrumblyZone::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateBroken)
    {
        return 0;
    }
    // A value other than zero means broken, which is structure 0; zero brings back the initial
    // structure. As in SetDefaultState, the look is not updated here. A null state or another kind
    // has already returned 0 with nothing changed.
    SetStructure(a_pState->m_u32Value != 0 ? 0 : GetInitialStructure());
    return 1;
}

int CKHkCrumblyZone::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    // A result of 1 means that the request is still unanswered, so only then are the zone's own
    // accessors tried. They return 0 once one has been offered.
    if (iBase != 1)
    {
        return iBase;
    }
    CKAccessorPointerInfoData* const pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo)
    {
        return 1;
    }
    switch (pInfo->m_u32AccessorId)
    {
    case c_u32AccessorIntact: pInfo->Offer<&CKHkCrumblyZone::IsCurrentStateIntact>(); return 0;
    case c_u32AccessorBroken: pInfo->Offer<&CKHkCrumblyZone::IsCurrentStateBroken>(); return 0;
    case c_u32AccessorStructure: pInfo->Offer<&CKHkCrumblyZone::GetCurrentStructure>(); return 0;
    default: return 1;
    }
}

// Null when the scene leaf is not an animated node, so a zone with a plain leaf can share the
// animation code.
CAnimatedNode* CKHkCrumblyZone::AnimatedNode() const
{
    return KReferenceOfKind<CAnimatedNode>(GetSceneLeafObject(), CAnimatedNode::c_uIdent);
}

void CKHkCrumblyZone::Start()
{
    m_u32Flags &= ~(eLifeLatchPrevious | eLifeLatchCurrent);
    // The hit volume sleeps until ApplyLook finds the zone intact and wakes it.
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, false);
    // Makes one bit of a word follow another: the target is set if the source is set and cleared
    // otherwise. Messages 0x996 to 0x999 change the zone's working bits during play, so each start
    // takes them again from their Init counterparts.
    auto const copy = [](uint32_t& a_rWord, uint32_t a_uFrom, uint32_t a_uTo) {
        a_rWord = (a_rWord & a_uFrom) ? a_rWord | a_uTo : a_rWord & ~a_uTo;
    };
    copy(m_uZoneFlags, eZoneKind1BreaksInit, eZoneKind1Breaks);
    copy(m_uZoneFlags, eZoneKind1CracksInit, eZoneKind1Cracks);
    copy(m_uZoneFlags, eZoneKind2BreaksInit, eZoneKind2Breaks);
    copy(m_uZoneFlags, eZoneKind2CracksInit, eZoneKind2Cracks);
    copy(m_u32Flags, eLifeKind5BreaksInit, eLifeKind5Breaks);
    copy(m_u32Flags, eLifeKind5CracksInit, eLifeKind5Cracks);
    // The working masks are edited by messages 0x99A to 0x99D; the loaded ones stay untouched, so
    // that a new start can return to them.
    m_uBrakeHeroMask = m_uInitBrakeHeroMask;
    m_uCrackHeroMask = m_uInitCrackHeroMask;
    m_uZoneFlags &= ~uint32_t(eZoneShaking);
    IKHkMeca::Start();
}

void CKHkCrumblyZone::ApplyLook()
{
    if (IsIntact())
    {
        SwitchKGLObject(m_pIntactLeaf);
        if (m_pHitVolume)
        {
            // SectorNowInvalid moves the volume under the common sector's root, so it has to be
            // hung back under the scene leaf before it is woken.
            KMecaHangUnder(m_pHitVolume, GetSceneLeaf());
        }
        m_pOutlet->WakeVolumeForAll(m_pHitVolume, true);
        SetSafeGroundActive(true);
    }
    else
    {
        SwitchKGLObject(m_pBrokenLeaf);
        SetSafeGroundActive(false);
    }
    // Comes last because the boxes are chosen by IsIntact and must agree with the grounds switched
    // above.
    SetPathFinding();
}

void CKHkCrumblyZone::SetRestPosition()
{
    // Only a shake moves the leaf away from m_vRestPos. When none is running the leaf is already
    // in place and is not touched.
    if (m_uZoneFlags & eZoneShaking)
    {
        KMecaSetLocalPosition(m_pIntactLeaf, m_vRestPos);
    }
}

void CKHkCrumblyZone::Restart()
{
    IKHkMeca::Restart();
    m_u32Flags &= ~(eLifeLatchPrevious | eLifeLatchCurrent);
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, false);
    // Without its sector the zone has nothing to show; SectorNowValid applies the look once the
    // sector is there.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        ApplyLook();
        SetRestPosition();
    }
    // Cleared only after SetRestPosition, which tests this flag. The other way round, a restart in
    // the middle of a shake would leave the leaf off its place.
    m_uZoneFlags &= ~uint32_t(eZoneShaking);
}

void CKHkCrumblyZone::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ApplyLook();
    if (m_pAnimations)
    {
        // Making both indices equal tells UpdateAnimation that entry 0 is already playing, so the
        // next update advances it instead of starting it again.
        m_uCurAnim = m_uWantedAnim = 0;
        kmeca::PlayEntry(AnimatedNode(), m_pAnimations, 0, 0.0f);
    }
    // Takes the heroes already standing here as the starting value, so that CheckShaker reacts
    // only to later changes and the zone does not shake merely because its sector loaded.
    m_uHeroesOnGround = uint8_t(IsAHeroOnGround());
    // The place each shake starts from, wanders around and returns to. It is read after ApplyLook,
    // while the leaf is not being moved by Shake.
    m_vRestPos = m_pIntactLeaf ? CVector3(m_pIntactLeaf->LocalMatrix().pos) : CVector3();
}

void CKHkCrumblyZone::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, false);
    if (m_pHitVolume)
    {
        CSGLeaf* const pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGLeaf>() : nullptr;
        // The volume must not stay attached to the leaf of a sector that is going away, so it
        // waits under the common sector's root until ApplyLook hangs it back.
        KMecaHangUnder(m_pHitVolume, pRoot);
    }
    for (CParticlesNodeFx* pFx : {m_pShakeFx, m_pBrakeFx})
    {
        if (pFx)
        {
            pFx->ActivateEmitter(false);
        }
    }
    SetPathFinding();
    // Puts a shaking leaf back in place, so that the next SectorNowValid does not take a shaken
    // position for the rest position.
    SetRestPosition();
}

// ---- Hits ---------------------------------------------------------------------------------

void CKHkCrumblyZone::ComputeCollision(IKBoundingVolume const* a_pVolume)
{
    // Volumes that can neither break nor crack are dropped, and so is everything after the first
    // accepted hit since the last update, because DecideHit sets the current latch.
    if (!a_pVolume || !(a_pVolume->m_ui16BVProperties & (c_u16Break | c_u16Crack)) ||
        (m_u32Flags & eLifeLatchCurrent))
    {
        return;
    }
    bool bBreaks = false;
    bool bCracks = false;
    // The volume's type selects which pair of permissions applies; DecideHit then matches them
    // with what the volume itself can do. Types without a case have no effect.
    switch (a_pVolume->m_ui8BVType)
    {
    case 1:
        bBreaks = m_uZoneFlags & eZoneKind1Breaks;
        bCracks = m_uZoneFlags & eZoneKind1Cracks;
        break;
    case 2:
        bBreaks = m_uZoneFlags & eZoneKind2Breaks;
        bCracks = m_uZoneFlags & eZoneKind2Cracks;
        break;
    case 3:
    {
        // Finds the index of the hero that owns the volume, which is also its bit in both masks.
        // With owner hero 2 the loop stops at n = 2, and a break mask of 0b0100 lets it break the
        // zone. The search also ends at the first empty hero slot.
        uint8_t n = 0;
        while (n < c_u8MaxHeroIndex && m_pOutlet->Hero(n) && m_pOutlet->Hero(n) != a_pVolume->m_pOwner)
        {
            ++n;
        }
        // A hero past the masks' eight bits (or none of the group) is ignored.
        if (n >= c_u8MaxHeroIndex || !m_pOutlet->Hero(n))
        {
            return;
        }
        bBreaks = m_uBrakeHeroMask >> n & 1u;
        bCracks = m_uCrackHeroMask >> n & 1u;
        break;
    }
    case 5:
        bBreaks = m_u32Flags & eLifeKind5Breaks;
        bCracks = m_u32Flags & eLifeKind5Cracks;
        break;
    default:
        return;
    }
    DecideHit(a_pVolume, bBreaks, bCracks);
}

// Breaking is tried before cracking. The two latches make a lasting contact count once: a hit sets
// the current one, Update turns it into the previous one, and while that is set further hits are
// noted but do nothing. An update without a hit clears it and the next hit counts again.
void CKHkCrumblyZone::DecideHit(IKBoundingVolume const* a_pVolume, bool a_bBreaks, bool a_bCracks)
{
    CVector3 const vHit = KMecaWorldPosition(a_pVolume);
    if (a_bBreaks && (a_pVolume->m_ui16BVProperties & c_u16Break))
    {
        // Set even when the hit is going to be ignored; otherwise a steady contact would be taken
        // as a new hit every second update.
        m_u32Flags |= eLifeLatchCurrent;
        if (!(m_u32Flags & eLifeLatchPrevious))
        {
            Brake(vHit);
        }
        return;
    }
    if (!a_bCracks || !(a_pVolume->m_ui16BVProperties & c_u16Crack))
    {
        return;
    }
    m_u32Flags |= eLifeLatchCurrent;
    if (m_u32Flags & eLifeLatchPrevious)
    {
        return;
    }
    // At structure 1 one more crack would reach 0, so the zone breaks with its full effects
    // instead. Starting from 3, the first two cracks leave 2 and 1 and shake the zone, and the
    // third breaks it. With eLifeCrackOnlyShakes the structure never drops and the zone just
    // shakes.
    if (!(m_u32Flags & eLifeCrackOnlyShakes) && GetStructure() == 1)
    {
        Brake(vHit);
    }
    else
    {
        TakeImpact(m_u32Flags & eLifeCrackOnlyShakes ? GetStructure() : GetStructure() - 1);
    }
}

// ---- Break and rebuilds ----------------------------------------------------------------------

CVector3 CKHkCrumblyZone::DebrisOrigin() const
{
    // Without an intact leaf there is no matrix to apply, and the stored origin is used as it is.
    if (!m_pIntactLeaf)
    {
        return m_vDebrisOrigin;
    }
    CVector3 o;
    CMatrix34(m_pIntactLeaf->LocalMatrix()).TransformPoints(&o, &m_vDebrisOrigin, 1);
    return o;
}

void CKHkCrumblyZone::ThrowDebris(CVector3 const* a_pHit)
{
    if (!m_pDebrisType)
    {
        return;
    }
    CVector3 const o = DebrisOrigin();
    LwMatrix const m = m_pIntactLeaf ? KMecaWorldMatrix(*m_pIntactLeaf) : LwMatrix{};
    // The number of pieces is packed into the life flags; zero throws nothing.
    unsigned const uCount = (m_u32Flags & eLifeDebrisMask) >> eLifeDebrisShift;
    for (unsigned i = 0; i < uCount; ++i)
    {
        // Drawn in separate statements so that the random numbers are used in a fixed order; C++
        // does not fix the order in which the arguments of one call are evaluated.
        float const r1 = CrumblyR();
        float const r2 = CrumblyR();
        float const r3 = CrumblyR();
        float const fR = m_vDebrisExtent.x * r1;
        float const fU = m_vDebrisExtent.y * r2;
        float const fA = m_vDebrisExtent.z * r3;
        // The random offsets run along the leaf's own right, up and at axes, so the region the
        // pieces start from turns with the leaf.
        CVector3 const p(o.x + m.right.x * fR + m.up.x * fU + m.at.x * fA, o.y + m.right.y * fR + m.up.y * fU + m.at.y * fA,
                         o.z + m.right.z * fR + m.up.z * fU + m.at.z * fA);
        CVector3 d(0.0f, 1.0f, 0.0f);
        if (a_pHit && (m_u32Flags & eLifeDebrisFromHit))
        {
            // The piece flies away from the hit, with some scatter. For a hit at (0, 0, 0) and a
            // piece at (3, 1, 4) the direction is (0.6, 1, 0.8) before the random parts are added
            // to x and z. Without a hit point only the random parts are left beside the upward 1.
            CVector3 const e = CrumblyHorizontal(*a_pHit, p);
            d.x = e.x + CrumblyR();
            d.z = e.z + CrumblyR();
        }
        else
        {
            d.x = CrumblyR();
            d.z = CrumblyR();
        }
        m_pOutlet->FireDebris(m_pDebrisType, p, d, m_fDebrisSpeed);
    }
}

void CKHkCrumblyZone::ImpulseParticles(unsigned a_uKind, CParticlesNodeFx* a_pNode, int32_t a_iEmitter)
{
    // Kind 1 bursts the zone's own particle node. Any other kind, or kind 1 without a node, goes
    // to the component's emitter, moved to the debris origin. Kind 0 would end up there too, so
    // the callers test for it first.
    if (a_uKind == 1 && a_pNode)
    {
        a_pNode->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        a_pNode->ActivateEmitter(true);
        return;
    }
    if (m_pCrumblyCpnt)
    {
        CVector3 const o = DebrisOrigin();
        m_pCrumblyCpnt->ImpulseEmitter(a_iEmitter, &o, nullptr);
    }
}

void CKHkCrumblyZone::ImpulseBrakeParticles()
{
    ImpulseParticles((m_u32Flags >> eLifeBreakKindShift) & 3u, m_pBrakeFx, m_iBrakeEmitter);
}

void CKHkCrumblyZone::ImpulseShakeParticles()
{
    ImpulseParticles((m_u32Flags >> eLifeShakeKindShift) & 3u, m_pShakeFx, m_iShakeEmitter);
}

// The full break: look, grounds and hit volume first, then debris, particles, sound and trigger,
// and last the structure and path finding. SetBroken reaches the same state without the effects.
void CKHkCrumblyZone::Brake(CVector3 const& a_vHit)
{
    // The null vector stands for a break without a hit point, as message 0x905 sends it. Debris is
    // then scattered evenly and the particles are not aimed.
    bool const bHit = !(a_vHit == g_nullVector);
    SwitchKGLObject(m_pBrokenLeaf);
    SetSafeGroundActive(false);
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, false);
    ThrowDebris(bHit ? &a_vHit : nullptr);
    unsigned const uBreakKind = (m_u32Flags >> eLifeBreakKindShift) & 3u;
    // Aiming has to come before the impulse below, so that the burst leaves in the new direction.
    // It applies only to the zone's own node, hence the test for kind 1.
    if ((m_u32Flags & eLifeAimParticles) && bHit && uBreakKind == 1 && m_pBrakeFx)
    {
        CVector3 const e = CrumblyHorizontal(a_vHit, KMecaWorldPosition(m_pBrakeFx));
        m_pOutlet->AimParticles(m_pBrakeFx, e, m_fBrakeFxSpeed);
    }
    if (uBreakKind != 0)
    {
        ImpulseBrakeParticles();
    }
    if (m_u32Flags & eLifeBreakSound)
    {
        CVector3 const vAt = m_pIntactLeaf ? CVector3(m_pIntactLeaf->LocalMatrix().pos) : CVector3();
        m_pOutlet->PlaySoundAt(m_pSounds, 0, vAt, 1.0f);
    }
    m_pOutlet->FireTrigger(m_oTriggerBrake);
    // The structure must be 0 before SetPathFinding, which asks IsIntact which of the two boxes to
    // put up.
    SetStructure(0);
    SetPathFinding();
}

// Breaks the zone silently: no debris, particles, sound or trigger. Message 0x99E uses it.
void CKHkCrumblyZone::SetBroken()
{
    SwitchKGLObject(m_pBrokenLeaf);
    SetSafeGroundActive(false);
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, false);
    SetStructure(0);
    SetPathFinding();
}

// Rebuilds the zone, each effect depending on its own flag. It borrows the break's particles and
// sound entry 0, and the debris has no hit point to fly from. Restore does the same without
// effects.
void CKHkCrumblyZone::UnBrake()
{
    SwitchKGLObject(m_pIntactLeaf);
    SetSafeGroundActive(true);
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, true);
    if (m_u32Flags & eLifeRebuildDebris)
    {
        ThrowDebris(nullptr);
    }
    if ((m_u32Flags & eLifeRebuildParticles) && ((m_u32Flags >> eLifeBreakKindShift) & 3u) != 0)
    {
        ImpulseBrakeParticles();
    }
    if (m_u32Flags & eLifeRebuildSound)
    {
        CVector3 const vAt = m_pIntactLeaf ? CVector3(m_pIntactLeaf->LocalMatrix().pos) : CVector3();
        m_pOutlet->PlaySoundAt(m_pSounds, 0, vAt, 1.0f);
    }
    SetStructure(GetInitialStructure());
    SetPathFinding();
}

void CKHkCrumblyZone::Restore()
{
    SwitchKGLObject(m_pIntactLeaf);
    SetSafeGroundActive(true);
    m_pOutlet->WakeVolumeForAll(m_pHitVolume, true);
    SetStructure(GetInitialStructure());
    SetPathFinding();
}

void CKHkCrumblyZone::SwitchKGLObject(CSGLeaf* a_pLeaf)
{
    // Only the intact leaf selects the intact look; any other pointer, null included, shows the
    // broken one. The null test matters when the zone has no intact leaf, since two null pointers
    // would compare equal.
    if (a_pLeaf && a_pLeaf == m_pIntactLeaf)
    {
        KMecaSetHidden(m_pIntactLeaf, false);
        KMecaSetHidden(m_pBrokenLeaf, true);
        return;
    }
    KMecaSetHidden(m_pIntactLeaf, true);
    KMecaSetHidden(m_pBrokenLeaf, false);
    if (m_pBrokenLeaf && m_pIntactLeaf)
    {
        // The broken leaf appears exactly where the intact one stood, even if a shake had moved
        // it.
        KMecaSetLocalPosition(m_pBrokenLeaf, CVector3(m_pIntactLeaf->LocalMatrix().pos));
    }
}

void CKHkCrumblyZone::SetSafeGroundActive(bool a_bOn)
{
    // The two sets of grounds are always in opposite states, so heroes never stand on both the
    // intact and the broken meshes.
    CrumblySwitch(m_pOutlet, m_pIntactGround, m_lIntactGrounds, a_bOn);
    CrumblySwitch(m_pOutlet, m_pBrokenGround, m_lBrokenGrounds, !a_bOn);
}

void CKHkCrumblyZone::ObstacleOf(ICollisionMesh const* a_pMesh, bool a_bOn)
{
    // The mesh's box narrowed about its centre on x and z.
    CBBox const& b = a_pMesh->m_oBBox;
    // The box is rebuilt from its centre and its scaled half sizes. With x from 0 to 4 and a scale
    // of 0.5, the centre is 2 and the half size 1, giving 1 to 3. The height is kept whole.
    float const cx = (b.m_vMin.x + b.m_vMax.x) * 0.5f;
    float const cz = (b.m_vMin.z + b.m_vMax.z) * 0.5f;
    float const hx = (b.m_vMax.x - b.m_vMin.x) * 0.5f * m_fObstacleScaleX;
    float const hz = (b.m_vMax.z - b.m_vMin.z) * 0.5f * m_fObstacleScaleZ;
    m_pOutlet->SetObstacleWide(m_uObstacleId, CVector3(cx - hx, b.m_vMin.y, cz - hz), CVector3(cx + hx, b.m_vMax.y, cz + hz),
                               a_bOn);
}

void CKHkCrumblyZone::SetPathFinding()
{
    // A missing ground is replaced by the other one's mesh, so a zone with a single mesh still has
    // a box for both states. If pIntact is null, both are missing.
    ICollisionMesh const* const pIntact = m_pIntactGround ? m_pIntactGround : m_pBrokenGround;
    ICollisionMesh const* const pBroken = m_pBrokenGround ? m_pBrokenGround : m_pIntactGround;
    if (!pIntact)
    {
        return;
    }
    if (IsIntact())
    {
        // The other state's box is cleared before the current one is set. Both use the same
        // obstacle id and may even be the same mesh, so clearing last could undo the box just set.
        ObstacleOf(pBroken, false);
        ObstacleOf(pIntact, (m_uZoneFlags & eZoneIntactBlocks) != 0);
    }
    else
    {
        ObstacleOf(pIntact, false);
        ObstacleOf(pBroken, (m_uZoneFlags & eZoneBrokenBlocks) != 0);
    }
}

// ---- Shake ------------------------------------------------------------------------------

CVector3 CKHkCrumblyZone::RandomAround(CVector3 const& a_v) const
{
    // Three flag bits pick the axes that shake: index 1 gives 0b101, which is x and z, and index 7
    // gives none.
    static constexpr uint8_t c_au8Axes[8] = {0b011, 0b101, 0b110, 0b111, 0b001, 0b010, 0b100, 0};  // x 1, y 2, z 4
    uint8_t const u8Axes = c_au8Axes[(m_uZoneFlags >> eZoneAxesShift) & 7u];
    CVector3 v = a_v;
    // Centres the random value on zero, so the amplitude is the full width of the range: a
    // KRandUnit of 0.75 with an amplitude of 0.4 moves the axis by 0.1. An axis that is not
    // selected draws no random number.
    auto const offset = [this]() { return (KRandUnit(KRandK()) - 0.5f) * m_fShakeAmplitude; };
    v.x += (u8Axes & 1) ? offset() : 0.0f;
    v.y += (u8Axes & 2) ? offset() : 0.0f;
    v.z += (u8Axes & 4) ? offset() : 0.0f;
    return v;
}

void CKHkCrumblyZone::StartShake()
{
    m_uZoneFlags |= eZoneShaking;
    m_fShakeTime = 0.0f;
    m_vShakeTarget = RandomAround(m_vRestPos);
    // Each shake begins at the rest position, so one started during another does not drift from
    // it.
    m_vShakePos = m_vRestPos;
    if (m_u32Flags & eLifeShakeSound)
    {
        m_pOutlet->PlaySoundAt(m_pSounds, 1, m_vRestPos, 1.0f);
    }
    if (((m_u32Flags >> eLifeShakeKindShift) & 3u) != 0)
    {
        ImpulseShakeParticles();
    }
    if (m_uZoneFlags & eZoneShinePulse)
    {
        CMaterial const* const pMaterial = CrumblyMaterial(GetSceneLeaf());
        // Kept so that Shake can write it back when the time is up. Without a material the old
        // saved value stays.
        m_fSavedShininess = pMaterial ? pMaterial->GetSphericalEnvironmentMapShininess() : m_fSavedShininess;
    }
    m_pOutlet->FireTrigger(m_oTriggerShake);
    if (m_uZoneFlags & eZoneShakeToIdle)
    {
        // Only a request: UpdateAnimation starts entry 1, and Update asks for entry 0 again when
        // it ends.
        m_uWantedAnim = 1;
    }
}

void CKHkCrumblyZone::Shake(IKTime* a_pTime)
{
    if (!(m_uZoneFlags & eZoneShaking))
    {
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_fShakeTime += fDt;
    CMaterial* const pMaterial = m_uZoneFlags & eZoneShinePulse ? CrumblyMaterial(GetSceneLeaf()) : nullptr;
    // A duration that is not a number ends the shake at once rather than never.
    if (!(m_fShakeTime <= m_fShakeDuration))
    {
        m_uZoneFlags &= ~uint32_t(eZoneShaking);
        // The leaf is set exactly on its rest position, since the random walk could have stopped
        // anywhere within the amplitude.
        KMecaSetLocalPosition(m_pIntactLeaf, m_vRestPos);
        if (pMaterial)
        {
            pMaterial->SetSphericalEnvironmentMapShininess(m_fSavedShininess);
        }
        return;
    }
    // The comparison is exact: a new target is drawn only when the position equals the old one,
    // and until then the leaf keeps heading for it.
    if (m_vShakePos == m_vShakeTarget)
    {
        m_vShakeTarget = RandomAround(m_vRestPos);
    }
    // The same step drives the movement and, doubled, the shine, so a faster shake also pulses
    // faster.
    float const s = m_fShakeSpeed * fDt;
    KTurnVectorTowards(m_vShakePos, m_vShakeTarget, s);
    KMecaSetLocalPosition(m_pIntactLeaf, m_vShakePos);
    if (pMaterial)
    {
        // The whole units above 1 come off in one step: a unit taken at a time
        // never ends on a step too large for a unit to change.
        float fShine = pMaterial->GetSphericalEnvironmentMapShininess() + 2.0f * s;
        if (fShine > 1.0f)
        {
            // Brings the value back to at most 1: 1.25 loses 1 and becomes 0.25, 3.5 loses 3 and
            // becomes 0.5, and exactly 2 becomes 1. An infinite value gives a NaN here, which
            // std::max with 0 as its first argument turns into 0.
            fShine = std::max(0.0f, fShine - std::ceil(fShine - 1.0f));
        }
        // A value that is not a number passes the test above unchanged; it is not written, so the
        // material keeps its last shine.
        if (std::isfinite(fShine))
        {
            pMaterial->SetSphericalEnvironmentMapShininess(fShine);
        }
    }
}

unsigned CKHkCrumblyZone::IsAHeroOnGround() const
{
    return m_pIntactGround ? m_pOutlet->HeroesOnGround(m_pIntactGround, false) : 0;
}

void CKHkCrumblyZone::CheckShaker()
{
    unsigned const n = IsAHeroOnGround();
    // Any difference counts, so heroes leaving the ground shake it just as heroes arriving do. The
    // stored value is brought up to date at once, which gives one shake per change.
    if ((m_uZoneFlags & eZoneShakeOnHeroes) && n != m_uHeroesOnGround)
    {
        m_uHeroesOnGround = uint8_t(n);
        StartShake();
    }
}

void CKHkCrumblyZone::UpdateAnimation(float a_fStep)
{
    CAnimatedNode* const pNode = AnimatedNode();
    // While the wanted entry is already playing, the node's time moves on by the step. On a change
    // the new entry starts at time 0 and the step is not added in that update.
    if (m_uWantedAnim == m_uCurAnim)
    {
        if (pNode)
        {
            pNode->m_fTime += a_fStep;
        }
        return;
    }
    m_uCurAnim = m_uWantedAnim;
    kmeca::PlayEntry(pNode, m_pAnimations, m_uCurAnim, 0.0f);
}

bool CKHkCrumblyZone::IsCurrentAnimFinished(float a_fDt) const
{
    return kmeca::IsAnimationEnding(AnimatedNode(), a_fDt);
}

void CKHkCrumblyZone::Update(IKTime* a_pTime)
{
    // Passes this round's hit on to the previous latch and empties the current one for the
    // messages that follow. It runs before the test for a broken zone, so the latches also run out
    // while the zone is broken.
    m_u32Flags = (m_u32Flags & eLifeLatchCurrent) ? (m_u32Flags | eLifeLatchPrevious) : (m_u32Flags & ~eLifeLatchPrevious);
    m_u32Flags &= ~uint32_t(eLifeLatchCurrent);
    if (!IsIntact())
    {
        return;
    }
    CheckShaker();
    Shake(a_pTime);
    if (m_pAnimations)
    {
        float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
        UpdateAnimation(m_fAnimSpeed * fDt);
        if ((m_uZoneFlags & eZoneShakeToIdle) && m_uCurAnim == 1 && IsCurrentAnimFinished(fDt))
        {
            m_uWantedAnim = 0;
        }
    }
}

// ---- Messages -------------------------------------------------------------------------------

unsigned CKHkCrumblyZone::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // These two base results are final; any other lets the zone handle the message as well.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    // Several messages carry one byte, a switch or a hero index. Without data it reads as 0, which
    // means off or hero 0.
    uint8_t const u8 = a_pData ? *static_cast<uint8_t const*>(a_pData) : 0;
    auto const setZone = [this, u8](uint32_t a_uBit) {
        m_uZoneFlags = u8 ? m_uZoneFlags | a_uBit : m_uZoneFlags & ~a_uBit;
    };
    switch (a_usMessage)
    {
    case CKSrvCollision::c_u16MsgPairs:
        // The zone's state is tested once, before the walk. If a pair breaks the zone, the rest of
        // the list is still visited, but the current latch makes ComputeCollision ignore it.
        for (ICollision* p = IsIntact() ? static_cast<ICollision*>(a_pData) : nullptr; p; p = p->m_pNext)
        {
            IKBoundingVolume* const pFirst = p->GetBoundingVolume1();
            // The zone may be on either side of the pair; the volume passed on is the other
            // party's, as it is the one that hits.
            ComputeCollision(pFirst && pFirst->m_pOwner == this ? p->GetBoundingVolume2() : pFirst);
        }
        return 0;
    case CKSrvCollision::c_u16MsgProjectiles:
        for (ICollision* p = IsIntact() ? static_cast<ICollision*>(a_pData) : nullptr; p; p = p->m_pNext)
        {
            ComputeCollision(p->GetBoundingVolume1());
        }
        return 0;
    case 0x400:
        if (a_pData)
        {
            CVector3 o = m_vDebrisOrigin;
            if (m_pIntactLeaf)
            {
                CMatrix34(KMecaWorldMatrix(*m_pIntactLeaf)).TransformPoints(&o, &m_vDebrisOrigin, 1);
            }
            std::memcpy(a_pData, &o, sizeof o);
        }
        return 0;
    case 0x401:
        // When the sector is not loaded, the caller's pointer is left as it was.
        if (a_pData && !(m_u32Flags & eLifeSectorNotLoaded))
        {
            *static_cast<ICollisionMesh**>(a_pData) = m_pIntactGround;
        }
        return 0;
    case 0x402:
        return 0;
    case 0x904:
        UnBrake();
        return 0;
    case 0x905:
        // An already broken zone ignores the message, so debris, sound and trigger are not
        // repeated.
        if (IsIntact())
        {
            Brake(g_nullVector);  // a message never aims the particles
        }
        return 0;
    case 0x906:
        Restore();
        return 0;
    case 0x996: setZone(eZoneKind2Breaks); return 0;
    case 0x997: setZone(eZoneKind2Cracks); return 0;
    case 0x998: setZone(eZoneKind1Breaks); return 0;
    case 0x999: setZone(eZoneKind1Cracks); return 0;
    case 0x99A:
    case 0x99B:
    case 0x99C:
    case 0x99D:
    {
        // A hero index past the masks' eight bits changes nothing.
        if (u8 < c_u8MaxHeroIndex)
        {
            uint8_t& rMask = (a_usMessage == 0x99A || a_usMessage == 0x99C) ? m_uBrakeHeroMask : m_uCrackHeroMask;
            // 0x99A and 0x99B set a hero's bit in the break and crack mask, 0x99C and 0x99D clear
            // it. With u8 = 2, message 0x99A turns a break mask of 0b0001 into 0b0101, and 0x99C
            // turns it back.
            rMask = a_usMessage <= 0x99B ? uint8_t(rMask | 1u << u8) : uint8_t(rMask & ~(1u << u8));
        }
        return 0;
    }
    case 0x99E:
        if (IsIntact())
        {
            SetBroken();
        }
        return 0;
    case 0xC32:
        if (a_pData)
        {
            auto* const pHit = static_cast<SHeroHitProperties*>(a_pData);
            std::memcpy(pHit->m_afValues, m_afHitImpulse, sizeof m_afHitImpulse);
            pHit->m_u8Byte0 = m_uHitDamage;
            if (pHit->m_pVolume)
            {
                // The hit position is filled only when the caller supplies a volume; otherwise its
                // old value stays.
                pHit->m_vHitPosition = KMecaWorldPosition(pHit->m_pVolume);
            }
        }
        return 0;
    default:
        // For a message not handled here, any other base result than 0 is reported as 1.
        return uBase != 0 ? 1 : 0;
    }
}

// ---- The animated zone --------------------------------------------------------------------

void CKHkCrumblyZoneAnimated::Destroy()
{
    CKHkCrumblyZone::Destroy();
    m_pAnimations2 = nullptr;
}

int CKHkCrumblyZoneAnimated::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKHkCrumblyZone::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The second set follows the base record in the file, so it can be read only after the base
    // load has consumed its own fields.
    return a_eType != eSerializationLevel ||
                   (KReadTypedReference(a_pFile, m_pAnimations2, CAnimationDictionary::c_uIdent) &&
                    kmeca::ReadValue(a_pFile, m_fAnimSpeed2))
               ? 1
               : 0;
}

int CKHkCrumblyZoneAnimated::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKHkCrumblyZone::Save(a_pFile, a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel ||
                   (KWriteReference(a_pFile, m_pAnimations2) && kmeca::WriteValue(a_pFile, m_fAnimSpeed2))
               ? 1
               : 0;
}

void CKHkCrumblyZoneAnimated::Update(IKTime* a_pTime)
{
    // The base update comes first, with the latches, the shake and the first animation set. Both
    // sets play on the same node, so an entry started below replaces what the base has just
    // played.
    CKHkCrumblyZone::Update(a_pTime);
    CAnimatedNode* const pNode = AnimatedNode();
    if (!IsIntact() || !pNode || !m_pAnimations2)
    {
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (m_uWantedAnim2 == m_uCurAnim2)
    {
        pNode->m_fTime += m_fAnimSpeed2 * fDt;
    }
    else
    {
        m_uCurAnim2 = m_uWantedAnim2;
        kmeca::PlayEntry(pNode, m_pAnimations2, m_uCurAnim2, 0.0f);
    }
    // For the second set eZoneBit27 does what eZoneShakeToIdle does for the first: StartShake asks
    // for entry 1, and when that ends entry 0 is asked for again.
    if ((m_uZoneFlags & eZoneBit27) && m_uCurAnim2 == 1 && kmeca::IsAnimationEnding(pNode, fDt))
    {
        m_uWantedAnim2 = 0;
    }
}

void CKHkCrumblyZoneAnimated::SectorNowValid()
{
    CKHkCrumblyZone::SectorNowValid();
    if (IsIntact() && AnimatedNode())
    {
        m_uCurAnim2 = m_uWantedAnim2 = 0;
        // Played after the base has started its own entry 0, so the second set's entry is the one
        // that stays on the node.
        kmeca::PlayEntry(AnimatedNode(), m_pAnimations2, 0, 0.0f);
    }
}

void CKHkCrumblyZoneAnimated::StartShake()
{
    CKHkCrumblyZone::StartShake();
    if (m_uZoneFlags & eZoneBit27)
    {
        m_uWantedAnim2 = 1;
    }
}

SKMirrorEntitySettings const* CKHkCrumblyZoneAnimated::GetMirrorEntitySettings() const
{
    IKMirrorEntityHost* const pHost = IKMirrorEntityHost::Get();
    // Null when there is no host or the host has no bridge settings; the caller has to expect
    // that.
    return pHost && pHost->HasBridgeSettingsGo() ? pHost->GetLockableEntitySettings() : nullptr;
}
