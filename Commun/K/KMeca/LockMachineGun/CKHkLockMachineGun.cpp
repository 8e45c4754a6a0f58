// The lock machine gun's record, messages, hero hand-over and lifecycle.
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKLockableEntityCpnt.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "SceneLib/src/LwTexture.h"

namespace kgunmain
{
namespace
{
using FGunState = uint8_t (CKHkLockMachineGun::*)(IKTime*, STATE_EVENT, uint8_t);
// Indexed by EState, so the entries must keep the enum's order: Off 0, Enter 1, Leave 2, On 3. A
// state added to the enum without an entry here would leave a null function pointer at its index.
FGunState const c_apStates[CKHkLockMachineGun::eGunStateCount] = {
    &CKHkLockMachineGun::UpdateStateOff,
    &CKHkLockMachineGun::UpdateStateEnter,
    &CKHkLockMachineGun::UpdateStateLeave,
    &CKHkLockMachineGun::UpdateStateOn,
};

// Copies the raw bytes of T, so T must be a plain value type. The member's own type sets how many
// bytes are taken: changing a uint8_t field to uint32_t would shift everything read after it.
template <class T>
bool Read(IKFile* a_pFile, T& a_rOut)
{
    return KFileReadExact(a_pFile, &a_rOut, sizeof(T));
}

template <class T>
bool Write(IKFile* a_pFile, T const& a_Value)
{
    // A short write counts as a failure, not only a write of nothing.
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

// Fills the floats in list order and stops at the first that is missing, infinite or not a number.
// Those already read keep their new values, so after false the caller must treat the whole record
// as bad.
bool ReadFloats(IKFile* a_pFile, std::initializer_list<float*> a_Floats)
{
    for (float* p : a_Floats)
    {
        if (!Read(a_pFile, *p) || !std::isfinite(*p))
        {
            return false;
        }
    }
    return true;
}

bool WriteFloats(IKFile* a_pFile, std::initializer_list<float> a_Floats)
{
    for (float f : a_Floats)
    {
        if (!Write(a_pFile, f))
        {
            return false;
        }
    }
    return true;
}

// An array of a_u8Count references of one kind; null when the count is 0.
template <class T>
bool ReadTypedArray(IKFile* a_pFile, T**& a_rpArray, uint8_t a_u8Count, unsigned a_uIdent)
{
    a_rpArray = nullptr;
    if (!a_u8Count)
    {
        return true;
    }
    if (!KReferencesFit(a_pFile, a_u8Count))
    {
        return false;
    }
    // The trailing parentheses set every entry to null, so a read that stops halfway leaves null
    // in the entries it never reached. The array is not freed here on failure: it stays in
    // a_rpArray, and Load drops it through FreeArrays.
    a_rpArray = new (std::nothrow) T*[a_u8Count]();
    bool bOk = a_rpArray != nullptr;
    for (unsigned i = 0; bOk && i < a_u8Count; ++i)
    {
        bOk = KReadTypedReference(a_pFile, a_rpArray[i], a_uIdent);
    }
    return bOk;
}

// A null array still writes a_u8Count null references. With 3 slots and no array, three go out, so
// the record keeps the length that its count byte announces.
template <class T>
bool WriteArray(IKFile* a_pFile, T* const* a_ppArray, uint8_t a_u8Count)
{
    bool bOk = true;
    for (unsigned i = 0; bOk && i < a_u8Count; ++i)
    {
        bOk = KWriteReference(a_pFile, a_ppArray ? a_ppArray[i] : nullptr);
    }
    return bOk;
}

// Through the loading interface a texture is at least its name's length:
// nothing read is a file that ended. Without one there is no texture.
bool ReadTexture(IKFile* a_pFile, CTexture*& a_rpTexture)
{
    a_rpTexture = nullptr;
    if (!a_pFile->m_pLoadingInterface)
    {
        return true;
    }
    return a_pFile->ReadTexture(a_rpTexture, true) != 0 && !a_pFile->HasReadError();
}

// The counterpart of ReadTexture: without a saving interface nothing is written and that is a
// success, just as reading without a loading interface takes nothing from the file.
bool WriteTexture(IKFile* a_pFile, CTexture* a_pTexture)
{
    IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
    return !pSaving || pSaving->WriteTexture(a_pFile, a_pTexture) != 0;
}
}  // namespace
}  // namespace kgunmain

CKHkLockMachineGun::CKHkLockMachineGun() = default;

// The host is given this object's address while the pause call is registered, so it must be
// withdrawn before the memory goes. If Destroy has already done so, the call returns at once.
CKHkLockMachineGun::~CKHkLockMachineGun()
{
    RegisterPauseCall(false);
    FreeArrays();
}

// Called from both PostLoad and Start. It hands over the state table only and selects no state
// itself.
void CKHkLockMachineGun::Initialize()
{
    m_States.Initialize(kgunmain::c_apStates, eGunStateCount);
}

// m_uMoveSpeedCount must be set first. The old array is freed, so no pointer into it may be kept
// across the call. Only the flag is written here, the two 50s being SMoveSpeed's defaults: a count
// of 3 gives flags 0, 1 and 2.
void CKHkLockMachineGun::CreateMoveSpeed()
{
    delete[] m_aMoveSpeeds;
    m_aMoveSpeeds = m_uMoveSpeedCount ? new (std::nothrow) SMoveSpeed[m_uMoveSpeedCount] : nullptr;
    for (unsigned i = 0; m_aMoveSpeeds && i < m_uMoveSpeedCount; ++i)
    {
        m_aMoveSpeeds[i].m_u32Flag = i;
    }
}

// Frees the arrays but not the marks, heroes, animations or hot spots they point to, which the gun
// only refers to. Each pointer is nulled so that Load, ReleaseMemory and the destructor may all
// call this in turn. The counts keep their values, so code that walks an array must test its
// pointer as well as the count.
void CKHkLockMachineGun::FreeArrays()
{
    delete[] m_aMoveSpeeds;
    m_aMoveSpeeds = nullptr;
    delete[] m_apLockMarks;
    m_apLockMarks = nullptr;
    delete[] m_apShootMarks;
    m_apShootMarks = nullptr;
    delete[] m_apLockTargets;
    m_apLockTargets = nullptr;
    delete[] m_apShootTargets;
    m_apShootTargets = nullptr;
    delete[] m_apSlotHeroes;
    m_apSlotHeroes = nullptr;
    delete[] m_apHeroAnims;
    m_apHeroAnims = nullptr;
    delete[] m_apHeroHotSpots;
    m_apHeroHotSpots = nullptr;
}

void CKHkLockMachineGun::ReleaseMemory()
{
    FreeArrays();
}

void CKHkLockMachineGun::Destroy()
{
    // A gun that goes is no longer called by the host.
    RegisterPauseCall(false);
    IKHkMeca::Destroy();
    // The textures are the gun's own, unlike the objects behind its references. Nulling each one
    // lets Destroy run twice without destroying a texture again. The arrays are left to
    // ReleaseMemory or the destructor.
    for (CTexture*& rpTexture : m_apTextures)
    {
        if (rpTexture)
        {
            LwTextureDestroy(rpTexture);
            rpTexture = nullptr;
        }
    }
    m_oQuake.Destroy();
}

int CKHkLockMachineGun::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The arrays of a record read before go first: every count is read anew.
    FreeArrays();
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    using kgunmain::Read;
    using kgunmain::ReadFloats;
    // The sequence is the file's, not the header's: m_fTurnSpeed comes after the pitch limits here
    // although it is declared before m_fYawLimit. Save must follow any change made here. The chain
    // stops at the first failure, so nothing further is taken from the file.
    bool bOk = Read(a_pFile, m_uDamage) &&
               ReadFloats(a_pFile, {&m_fSightSpeed, &m_fSightAcceleration, &m_fMarginX, &m_fMarginY, &m_fYawLimit,
                                    &m_fPitchMax, &m_fPitchMin, &m_fTurnSpeed}) &&
               Read(a_pFile, m_uGunFlags) &&
               ReadFloats(a_pFile, {&m_fLockRadius, &m_fMarkWidth, &m_fMarkHeight, &m_fProjectileSpeed}) &&
               Read(a_pFile, m_uLockSlots) && ReadFloats(a_pFile, {&m_fLockDistance, &m_fReserved}) &&
               Read(a_pFile, m_uContextActionFree) && Read(a_pFile, m_uContextActionInUse) &&
               ReadFloats(a_pFile, {&m_fOverheatTime, &m_fOverheatWarnTime, &m_fOverheatShake, &m_fWarnShake,
                                    &m_fHitSleepTime, &m_fFireRepeatDelay}) &&
               Read(a_pFile, m_uMoveSpeedCount);
    // Both mark arrays take their length from m_uLockSlots, which the block above has already
    // read. m_pAmmoCounter is the one reference here read without a kind to check it against.
    bOk = bOk && KReadTypedReference(a_pFile, m_pCanonAnims, CAnimationDictionary::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pBaseAnims, CAnimationDictionary::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pCanon, CAnimatedNode::c_uIdent) &&
          KReadTypedReference(a_pFile, m_apCollisionMeshes[0], ICollisionMesh::c_uIdent) &&
          KReadTypedReference(a_pFile, m_apCollisionMeshes[1], ICollisionMesh::c_uIdent) &&
          KReadReference(a_pFile, m_pAmmoCounter) && KReadTypedReference(a_pFile, m_pInterface, IKNode2d::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pSight, CBillboard2d::c_uIdent) &&
          kgunmain::ReadTypedArray(a_pFile, m_apLockMarks, m_uLockSlots, CBillboard2d::c_uIdent) &&
          kgunmain::ReadTypedArray(a_pFile, m_apShootMarks, m_uLockSlots, CBillboard2d::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pCameraSectorOn, CKCameraSector::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pCameraSectorUse, CKCameraSector::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pCameraTarget, CSGMovable::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pVolume, IKBoundingVolume::c_uIdent) &&
          m_oQuake.Load(a_pFile, eSerializationLevel) == 1;
    // After an earlier failure the loop still runs, but bOk keeps it from touching the file.
    for (CTexture*& rpTexture : m_apTextures)
    {
        bOk = bOk && kgunmain::ReadTexture(a_pFile, rpTexture);
    }
    // m_uHeroSlots has to be read before the three hero arrays, which all take their length from
    // it. Asking for IKHkHero's identifier on m_apSlotHeroes is what lets SlotHero cast its
    // entries without a test.
    bOk = bOk && KReadTypedReference(a_pFile, m_pProjectile, CKProjectileTypeTargetLock::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pCanonHotSpot, CSGHotSpot::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pMuzzleHotSpot, CSGHotSpot::c_uIdent) && Read(a_pFile, m_uHeroSlots) &&
          kgunmain::ReadTypedArray(a_pFile, m_apSlotHeroes, m_uHeroSlots, IKHkHero::c_uIdent) &&
          kgunmain::ReadTypedArray(a_pFile, m_apHeroAnims, m_uHeroSlots, CAnimationDictionary::c_uIdent) &&
          kgunmain::ReadTypedArray(a_pFile, m_apHeroHotSpots, m_uHeroSlots, CSGHotSpot::c_uIdent);
    if (bOk && m_uMoveSpeedCount)
    {
        // Twelve bytes an entry: a count past the bytes left makes no array.
        bOk = a_pFile->BytesInPlace() == 0 || a_pFile->BytesInPlace() >= 12u * m_uMoveSpeedCount;
        // An entry is two floats and a 32-bit flag, so 5 entries need 60 bytes. When BytesInPlace
        // gives 0 the size test is passed over, and a file that is too short is caught by the
        // reads in the loop instead.
        m_aMoveSpeeds = bOk ? new (std::nothrow) SMoveSpeed[m_uMoveSpeedCount] : nullptr;
        bOk = m_aMoveSpeeds != nullptr;
        for (unsigned i = 0; bOk && i < m_uMoveSpeedCount; ++i)
        {
            SMoveSpeed& r = m_aMoveSpeeds[i];
            bOk = Read(a_pFile, r.m_fTarget) && Read(a_pFile, r.m_fRate) && Read(a_pFile, r.m_u32Flag) &&
                  std::isfinite(r.m_fTarget) && std::isfinite(r.m_fRate);
        }
    }
    bOk = bOk && m_oTriggerUse.Load(a_pFile, a_eType) && m_oTriggerLeave.Load(a_pFile, a_eType);
    if (!bOk)
    {
        // Drops whatever was built before the failure, half-filled arrays included. The plain
        // fields and the counts keep what was read.
        FreeArrays();
        return 0;
    }
    return 1;
}

// Writes field for field in the order Load reads. The counts are written as they stand even when
// their arrays are gone, and the array writers fill the gap with nulls.
int CKHkLockMachineGun::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    using kgunmain::Write;
    using kgunmain::WriteFloats;
    bool bOk = IKHkMeca::Save(a_pFile, a_eType) && Write(a_pFile, m_uDamage) &&
               WriteFloats(a_pFile, {m_fSightSpeed, m_fSightAcceleration, m_fMarginX, m_fMarginY, m_fYawLimit,
                                     m_fPitchMax, m_fPitchMin, m_fTurnSpeed}) &&
               Write(a_pFile, m_uGunFlags) &&
               WriteFloats(a_pFile, {m_fLockRadius, m_fMarkWidth, m_fMarkHeight, m_fProjectileSpeed}) &&
               Write(a_pFile, m_uLockSlots) && WriteFloats(a_pFile, {m_fLockDistance, m_fReserved}) &&
               Write(a_pFile, m_uContextActionFree) && Write(a_pFile, m_uContextActionInUse) &&
               WriteFloats(a_pFile, {m_fOverheatTime, m_fOverheatWarnTime, m_fOverheatShake, m_fWarnShake,
                                     m_fHitSleepTime, m_fFireRepeatDelay}) &&
               Write(a_pFile, m_uMoveSpeedCount);
    bOk = bOk && KWriteReference(a_pFile, m_pCanonAnims) && KWriteReference(a_pFile, m_pBaseAnims) &&
          KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pCanon) &&
          KWriteReference(a_pFile, m_apCollisionMeshes[0]) && KWriteReference(a_pFile, m_apCollisionMeshes[1]) &&
          KWriteReference(a_pFile, m_pAmmoCounter) && KWriteReference(a_pFile, m_pInterface) &&
          KWriteReference(a_pFile, m_pSight) && kgunmain::WriteArray(a_pFile, m_apLockMarks, m_uLockSlots) &&
          kgunmain::WriteArray(a_pFile, m_apShootMarks, m_uLockSlots) && KWriteReference(a_pFile, m_pCameraSectorOn) &&
          KWriteReference(a_pFile, m_pCameraSectorUse) && KWriteReference(a_pFile, m_pCameraTarget) &&
          KWriteReference(a_pFile, m_pVolume) && m_oQuake.Save(a_pFile, eSerializationLevel) == 1;
    for (CTexture* pTexture : m_apTextures)
    {
        bOk = bOk && kgunmain::WriteTexture(a_pFile, pTexture);
    }
    bOk = bOk && KWriteReference(a_pFile, m_pProjectile) && KWriteReference(a_pFile, m_pPath) &&
          KWriteReference(a_pFile, m_pCanonHotSpot) && KWriteReference(a_pFile, m_pMuzzleHotSpot) &&
          Write(a_pFile, m_uHeroSlots) && kgunmain::WriteArray(a_pFile, m_apSlotHeroes, m_uHeroSlots) &&
          kgunmain::WriteArray(a_pFile, m_apHeroAnims, m_uHeroSlots) &&
          kgunmain::WriteArray(a_pFile, m_apHeroHotSpots, m_uHeroSlots);
    for (unsigned i = 0; bOk && i < m_uMoveSpeedCount; ++i)
    {
        // Without the array, default entries of 50, 50 and flag 0 are written, so the record still
        // holds as many entries as m_uMoveSpeedCount says.
        SMoveSpeed const r = m_aMoveSpeeds ? m_aMoveSpeeds[i] : SMoveSpeed{};
        bOk = Write(a_pFile, r.m_fTarget) && Write(a_pFile, r.m_fRate) && Write(a_pFile, r.m_u32Flag);
    }
    // The conditional applies to the whole chain of conditions, giving 1 only when everything was
    // written.
    return bOk && m_oTriggerUse.Save(a_pFile) && m_oTriggerLeave.Save(a_pFile) ? 1 : 0;
}

// Must follow a successful Load, since FreeArrays dropped the target arrays and m_uLockSlots gives
// their new size.
int CKHkLockMachineGun::PostLoad(ESerializationType a_eType)
{
    if (!IKHkMeca::PostLoad(a_eType) || !m_oTriggerUse.PostLoad(a_eType) || !m_oTriggerLeave.PostLoad(a_eType))
    {
        return 0;
    }
    Initialize();
    // Frees the arrays of an earlier PostLoad, so running it again leaks nothing. The new ones
    // start with every slot null, meaning no target.
    delete[] m_apLockTargets;
    delete[] m_apShootTargets;
    m_apLockTargets = m_uLockSlots ? new (std::nothrow) IKHook*[m_uLockSlots]() : nullptr;
    m_apShootTargets = m_uLockSlots ? new (std::nothrow) IKHook*[m_uLockSlots]() : nullptr;
    // A gun with no lock slots succeeds with both arrays null. With slots, both allocations must
    // have worked.
    return !m_uLockSlots || (m_apLockTargets && m_apShootTargets) ? 1 : 0;
}

// ---- Heroes ----

IKHkHero* CKHkLockMachineGun::SlotHero(unsigned a_uSlot) const
{
    return m_apSlotHeroes && a_uSlot < m_uHeroSlots ? static_cast<IKHkHero*>(m_apSlotHeroes[a_uSlot]) : nullptr;
}

CSGHotSpot* CKHkLockMachineGun::HeroHotSpot(IKHkHero const* a_pHero) const
{
    // The hero arrays are indexed by hero index but sized by the slot count:
    // a hero beyond them cannot man the gun.
    unsigned const uIndex = a_pHero ? a_pHero->ExtGetIndex() : 0xFFu;
    // The 0xFF used for a null hero is past any possible slot count as well: the count is a byte,
    // and even at 255 the test 255 < 255 fails.
    return a_pHero && m_apHeroHotSpots && uIndex < m_uHeroSlots ? m_apHeroHotSpots[uIndex] : nullptr;
}

// Sets the control flags, then moves the hero's node to its place at the gun. A hero without a hot
// spot or a node is still put under control but stays where it hangs in the scene.
void CKHkLockMachineGun::TakeControl(IKHkHero* a_pHero)
{
    if (!a_pHero)
    {
        return;
    }
    a_pHero->ExtSetAnimControl(true);
    a_pHero->ExtSetDynamicControl(true);
    a_pHero->ExtDisableShadow(true);
    a_pHero->ExtSetImmortality(true);
    if (!a_pHero->ExtIsLeader())
    {
        a_pHero->ExtSetIAControl(true);
    }
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    if (CSGHotSpot* pHotSpot = HeroHotSpot(a_pHero); pHotSpot && pNode)
    {
        // The node leaves its present parent before it is attached to the hot spot.
        KMecaDetach(pNode);
        pHotSpot->AttachToHotSpot(pNode);
    }
}

// Puts the hero's node back under the common sector's root, so it no longer hangs from the gun,
// then gives up control. A null hero is ignored, which lets ReleaseAllHeroes pass m_pUser
// unchecked.
void CKHkLockMachineGun::ReleaseControl(IKHkHero* a_pHero)
{
    if (!a_pHero)
    {
        return;
    }
    if (CSGLeaf* pNode = a_pHero->ExtGetMovable(); pNode && pNode->m_pParent)
    {
        KMecaHangUnder(pNode, g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr);
    }
    // A hero now controlled by something else keeps that controller; only the gun's own hold is
    // released.
    if (a_pHero->ExtGetExternController() == this)
    {
        a_pHero->ExtReleaseControl();
    }
    if (a_pHero == m_pUser)
    {
        m_pUser = nullptr;
    }
}

// The user is skipped in the loop and released last, because ReleaseControl clears m_pUser: the
// heroes before it are released while the gun still has its user. The count-down suits an unsigned
// index: 3 slots give 2, 1, 0, and 0 slots give no pass.
void CKHkLockMachineGun::ReleaseAllHeroes()
{
    for (unsigned i = m_uHeroSlots; i-- > 0;)
    {
        IKHkHero* pHero = SlotHero(i);
        if (pHero && pHero != m_pUser)
        {
            ReleaseControl(pHero);
        }
    }
    ReleaseControl(m_pUser);
}

// Does nothing for a hero whose index is past the slots. An animation number past the dictionary's
// end is recorded but starts nothing.
void CKHkLockMachineGun::SetAnimation(IKHkHero* a_pHero, unsigned a_uAnimation, float a_fBlend)
{
    unsigned const uIndex = a_pHero ? a_pHero->ExtGetIndex() : 0xFFu;
    if (!a_pHero || !m_apHeroAnims || uIndex >= m_uHeroSlots)
    {
        return;
    }
    // m_auHeroAnim has room for three heroes, while m_uHeroSlots may be larger. A hero of index 3
    // or above still plays the animation, but its number is not recorded.
    if (uIndex < 3)
    {
        m_auHeroAnim[uIndex] = a_uAnimation;
    }
    CAnimationDictionary const* pAnims = m_apHeroAnims[uIndex];
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    if (pAnims && a_uAnimation < pAnims->m_u32Count && pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        auto* pAnimated = static_cast<CAnimatedNode*>(pNode);
        CAnimation* pAnimation = pAnims->m_ppAnimations[a_uAnimation];
        if (a_fBlend > 0.0f)
        {
            pAnimated->BlendNextAnimation(pAnimation, CAnimatedNode::eBlendFromFrozenPose, a_fBlend, 0.0f);
        }
        else
        {
            pAnimated->SetNextAnimation(pAnimation, 0.0f);
        }
    }
}

// ---- Messages ----

unsigned CKHkLockMachineGun::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    // The cast is only a view of the data until a case has settled what it is. For
    // c_usContextAction it is a buffer and not an object, so pObject must not be used before the
    // switch.
    auto* pObject = static_cast<IKSerializable*>(a_pData);
    switch (a_usMessage)
    {
    case c_usUse:
    {
        // Level logic may aim this message with any data: only a hero takes the gun.
        if (!pObject || !pObject->IsKindOfClass(IKHkHero::c_uIdent))
        {
            return uBase;
        }
        auto* pHero = static_cast<IKHkHero*>(pObject);
        // Only a leader arriving at a free gun becomes the user and calls the others. Any other
        // hero sending c_usUse skips this block and is just taken under control below.
        if (pHero->ExtIsLeader() && !m_pUser)
        {
            // Every other slot hero is asked before anything changes. One that cannot be taken
            // over ends the request with the gun still free and no offer sent.
            for (unsigned i = 0; i < m_uHeroSlots; ++i)
            {
                IKHkHero const* pSlot = SlotHero(i);
                if (pSlot && pSlot != pHero && !pSlot->ExtIsExternCanTakeControl(EHeroTakeControlPriority(1)))
                {
                    return uBase;
                }
            }
            // Set before the offers go out, so a message that comes back while they are being sent
            // finds the gun already taken.
            m_pUser = pHero;
            // The offer lives on the stack and is valid only during the MessageProc calls below.
            // Its priority of 1 is the same as in the check above and in ExtTakeControl.
            struct
            {
                IKSerializable* m_pObject;
                uint8_t m_u8Priority;
            } offer = {this, 1};
            for (unsigned i = m_uHeroSlots; i-- > 0;)
            {
                IKHkHero* pSlot = SlotHero(i);
                if (pSlot && pSlot != pHero)
                {
                    pSlot->MessageProc(c_usOffer, &offer);
                }
            }
        }
        pHero->ExtTakeControl(this, EHeroTakeControlPriority(1));
        CKMecaOutlet::Services()->SetManualSwitchDisabled(true);
        return 0;
    }
    case c_usGiveUp:
    {
        if (!pObject || !pObject->IsKindOfClass(IKHkHero::c_uIdent))
        {
            return uBase;
        }
        // Any hero's message empties the whole gun, not just that hero's place. The heroes are
        // released before the state goes to eGunOff.
        ReleaseAllHeroes();
        CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
        pOutlet->SetManualSwitchDisabled(false);
        EnableInterface(false);
        pOutlet->SetCameraSector(m_pCameraSectorOn, false);
        pOutlet->SetCameraSector(m_pCameraSectorUse, false);
        m_States.Change(this, nullptr, eGunOff);
        return 0;
    }
    case c_usContextAction:
        if (!a_pData)
        {
            return uBase;
        }
        // The sender's data is a buffer of at least 4 bytes that receives the context action: the
        // in-use one for entering, leaving and on, the free one only for off. Copying bytes asks
        // no alignment of it.
        std::memcpy(a_pData, GetState() != eGunOff ? &m_uContextActionInUse : &m_uContextActionFree, 4);
        return 0;
    case c_usTargetTouched:
    case c_usTargetLost:
        if (!pObject)
        {
            return uBase;
        }
        // The loop does not stop at the first match, since one target may fill several slots: if
        // it holds slots 0 and 2, both are emptied and their marks hidden. The lock targets are
        // left alone.
        for (unsigned i = 0; m_apShootTargets && i < m_uLockSlots; ++i)
        {
            if (m_apShootTargets[i] == pObject)
            {
                m_apShootTargets[i] = nullptr;
                if (m_apShootMarks && m_apShootMarks[i])
                {
                    m_apShootMarks[i]->Disable();
                }
            }
        }
        return 0;
    default:
        return uBase;
    }
}

// The argument is ignored: the locks are dropped whether the pause menu's request passes true or
// false.
void CKHkLockMachineGun::ForceUnlockAllTarget(bool)
{
    UnlockAll();
}

void CKHkLockMachineGun::RegisterPauseCall(bool a_bOn)
{
    // Makes repeated calls harmless, so Destroy, the destructor and EnterDesactivateState can each
    // switch the call off without knowing whether another did.
    if (a_bOn == m_bPauseCallRegistered)
    {
        return;
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        if (a_bOn)
        {
            pHost->AddPauseMenuAskCall(this);
        }
        else
        {
            pHost->RemovePauseMenuAskCall(this);
        }
    }
    m_bPauseCallRegistered = a_bOn;
}

// ---- Lifecycle ----

void CKHkLockMachineGun::Start()
{
    Initialize();
    IKHkMeca::Start();
}

void CKHkLockMachineGun::Restart()
{
    IKHkMeca::Restart();
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr)
    {
        pInput->StopPadVibration(this, 0);
    }
}

void CKHkLockMachineGun::Pause()
{
    IKHkMeca::Pause();
    if (m_pInterface)
    {
        m_pInterface->Disable();
    }
}

void CKHkLockMachineGun::Resume()
{
    IKHkMeca::Resume();
    // Pause hides the interface in every state, but only a gun that is on gets it back.
    if (m_pInterface && GetState() == eGunOn)
    {
        m_pInterface->Enable();
    }
}

// Brings the gun back to its starting condition: no user, state off, meshes and nodes shown, first
// animations, start of the path, cameras and volume off.
void CKHkLockMachineGun::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    m_pUser = nullptr;
    m_States.Change(this, nullptr, eGunOff);
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    pOutlet->SwitchMesh(m_apCollisionMeshes[0], true);
    pOutlet->SwitchMesh(m_apCollisionMeshes[1], true);
    KMecaSetHidden(GetSceneLeaf(), false);
    KMecaSetHidden(m_pCanon, false);
    SetCanonAnimation(0);
    SetBaseAnimation(0);
    // The path goes back to 0 before the gun is placed and the canon aligned, so neither runs with
    // the position left from an earlier visit.
    m_fPathPos = 0.0f;
    if (m_pPath)
    {
        CVector3 vPosition, vTangent;
        m_pPath->ComputeResetPos(&vPosition, 0.0f, &vTangent);
    }
    LockMachineGunPos();
    AlignCanonWithBase(false);
    pOutlet->SetCameraSector(m_pCameraSectorOn, false);
    pOutlet->SetCameraSector(m_pCameraSectorUse, false);
    m_pPrevCameraTarget = nullptr;
    pOutlet->WakeVolumeForAll(m_pVolume, false);
    m_bVolumeAwake = false;
    if (m_pVolume)
    {
        // The volume goes to the hot spot of hero index 0 when there is a valid one, and otherwise
        // under the canon.
        CSGHotSpot const* pFirst = m_apHeroHotSpots && m_uHeroSlots ? m_apHeroHotSpots[0] : nullptr;
        if (pFirst && pFirst->IsValid())
        {
            KMecaDetach(m_pVolume);
            pFirst->AttachToHotSpot(m_pVolume);
        }
        else
        {
            KMecaHangUnder(m_pVolume, m_pCanon);
        }
    }
}

void CKHkLockMachineGun::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    pOutlet->SwitchMesh(m_apCollisionMeshes[0], false);
    pOutlet->SwitchMesh(m_apCollisionMeshes[1], false);
    KMecaSetHidden(GetSceneLeaf(), true);
    KMecaSetHidden(m_pCanon, true);
    // Only a manned gun has heroes to give back and an interface to hide. The state is not changed
    // here; SectorNowValid sets it to off.
    if (m_pUser)
    {
        ReleaseAllHeroes();
        EnableInterface(false);
    }
    pOutlet->WakeVolumeForAll(m_pVolume, false);
    m_bVolumeAwake = false;
    // SectorNowValid hung the volume on a hot spot or the canon; here it goes back to the common
    // sector's root.
    KMecaHangUnder(m_pVolume, g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr);
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr)
    {
        pInput->StopPadVibration(this, 0);
    }
}

// Ties the gun's sounds to the canon, whichever leaf was attached. Sounds the dictionary lacks are
// skipped, and without a canon nothing is done.
void CKHkLockMachineGun::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    IKHkMeca::KGLObjectAttached(a_pLeaf);
    for (unsigned i = 0; i < c_uSounds && m_pCanon; ++i)
    {
        if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(i) : nullptr)
        {
            pSound->AttachToObject(m_pCanon);
        }
    }
}

// Restores what the current state needs, as the state itself survives deactivation: the use camera
// while entering or leaving, the other camera and the interface when on, and neither when off.
void CKHkLockMachineGun::EnterActivateState()
{
    qCZ4HudBridge::GetHudCallback()->OnKShowCanonAim();
    RegisterPauseCall(true);
    uint8_t const u8State = GetState();
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    if (u8State == eGunEnter || u8State == eGunLeave)
    {
        pOutlet->SetCameraSector(m_pCameraSectorUse, true);
    }
    else if (u8State == eGunOn)
    {
        pOutlet->SetCameraSector(m_pCameraSectorOn, true);
        EnableInterface(true);
        // The sight starts at full alpha. At c_fSightFade, 600 units a second, going through all
        // 255 would take 0.425 seconds.
        m_fSightAlpha = 255.0f;
    }
}

// Undoes EnterActivateState but leaves the state as it is, so that the next activation can pick it
// up.
void CKHkLockMachineGun::EnterDesactivateState()
{
    qCZ4HudBridge::GetHudCallback()->OnKHideCanonAim();
    RegisterPauseCall(false);
    uint8_t const u8State = GetState();
    // Relies on the enum's order: 1 to 3 are entering, leaving and on, so only off is passed over.
    // Both cameras are switched off because either may be in use, depending on the state.
    if (u8State >= eGunEnter && u8State <= eGunOn)
    {
        EnableInterface(false);
        CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
        pOutlet->SetCameraSector(m_pCameraSectorOn, false);
        pOutlet->SetCameraSector(m_pCameraSectorUse, false);
        for (unsigned i = 0; i < c_uSounds; ++i)
        {
            StopSound(i);
        }
    }
}
