// The bumper's record, messages, scale curves and four states.
#include "Commun/K/KMeca/Bumper/CKHkBumper.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace
{
// Throws a hero along a path when he jumps on an inflated bumper. A table of four states runs it:
// flat, inflating, inflated and deflating, changed by messages or by the end of an animation. A
// jump of the served hero on the jump volume leads to an offer to him; the take-control message
// then stores him in m_pHero, and each update moves him along the path until Land releases him.
// From the landing to the end of the flight m_bAsked refuses deflation. The component supplies the
// scale curves, sounds, effect and steering values.
constexpr float c_fUpHeight = 0.3f;
constexpr float c_fDownHeight = 0.8f;
constexpr float c_fDeflatingRadius = 0.5f;
// For a bumper set flat at once. The deflating animation uses the smaller c_fDeflatingRadius.
constexpr float c_fDeflatedRadius = 0.7f;
constexpr uint8_t c_u8BumperOfferPriority = 2;
constexpr uint8_t c_u8LandingVibration = 150;
constexpr float c_fLandingVibrationTime = 0.3f;
// The most contacts looked at in one update, which is the size of the array on the stack.
constexpr unsigned c_uBumperContacts = 16;

// Copies raw bytes from the file into the value, so T must be a plain type whose size is exactly
// that of the field in the record. Returns false when the file is too short.
template <class T>
bool BumperGet(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

// A vector of no length gives a default vector instead of a division by zero. MoveOnPath relies on
// this when the path runs straight up or down.
CVector3 Normalised(CVector3 const& a_v)
{
    float const f = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
    return f > 0.0f ? CVector3(a_v.x / f, a_v.y / f, a_v.z / f) : CVector3();
}

CVector3 Cross(CVector3 const& a_a, CVector3 const& a_b)
{
    return CVector3(a_a.y * a_b.z - a_a.z * a_b.y, a_a.z * a_b.x - a_a.x * a_b.z, a_a.x * a_b.y - a_a.y * a_b.x);
}

// Indexed by the state number, so the order here must follow the state enum. A new state needs its
// entry at the same position.
constexpr TStateTable<CKHkBumper>::FState c_aBumperStates[CKHkBumper::eStateCount] = {
    &CKHkBumper::UpdateStateOff, &CKHkBumper::UpdateStateGonflage, &CKHkBumper::UpdateStateOn,
    &CKHkBumper::UpdateStateDegonflage};
}  // namespace

// ---- Component ----

void CKBumperCpnt::Destroy()
{
    // The counts are cleared with the pointers, so GetScaleValue refuses the curves afterwards and
    // does not read freed keys. A second call finds null pointers and does nothing.
    for (unsigned u = 0; u < eCurveCount; ++u)
    {
        delete[] m_apCurves[u];
        m_apCurves[u] = nullptr;
        m_au32CurveCounts[u] = 0;
    }
}

// Reads two forms of record. A level record has the sounds and the curve keys, while a later one
// has only the key counts in their place. Both end with the same steering fields. Returns 0 at the
// first failed read, and curves replaced before that stay replaced.
int CKBumperCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bLevel = a_eType == eSerializationLevel;
    // The sound reference is read for level records alone. Reading it in the other form would
    // shift every field after it.
    if (!KReadTypedReference(a_pFile, m_pBounceFx, CParticlesNodeFx::c_uIdent) ||
        (bLevel && !KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent)))
    {
        return 0;
    }
    for (unsigned u = 0; u < eCurveCount; ++u)
    {
        uint32_t u32Count = 0;
        if (!BumperGet(a_pFile, u32Count))
        {
            return 0;
        }
        if (!bLevel)
        {
            // A later record repeats the count without the keys: the curve stays as loaded.
            continue;
        }
        // Checked before anything is allocated, so a broken count cannot ask for a huge block. The
        // product is taken in 64 bits because a 32-bit one could wrap round to a small size and
        // pass.
        if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(SKey)))
        {
            return 0;
        }
        // An empty curve is valid and keeps a null pointer, so only a wanted but failed allocation
        // counts as an error on the next line.
        SKey* pKeys = u32Count ? new (std::nothrow) SKey[u32Count] : nullptr;
        if (u32Count && (!pKeys || !KFileReadExact(a_pFile, pKeys, unsigned(u32Count * sizeof(SKey)))))
        {
            delete[] pKeys;
            return 0;
        }
        // The old curve is freed only once the new keys are fully read, so a short file leaves the
        // old keys and their count matching.
        delete[] m_apCurves[u];
        m_apCurves[u] = pKeys;
        m_au32CurveCounts[u] = u32Count;
    }
    return BumperGet(a_pFile, m_bUseLeader) && BumperGet(a_pFile, m_uiHeroIndex) && BumperGet(a_pFile, m_fSteerFactor) &&
                   BumperGet(a_pFile, m_fSteerSpeed) && BumperGet(a_pFile, m_fReserved)
               ? 1
               : 0;
}

float CKBumperCpnt::GetScaleValue(uint8_t a_u8Curve, float a_fTime) const
{
    if (a_u8Curve >= eCurveCount || m_au32CurveCounts[a_u8Curve] < 2)
    {
        return -1.0f;
    }
    SKey const* pKeys = m_apCurves[a_u8Curve];
    uint32_t const u32Count = m_au32CurveCounts[a_u8Curve];
    for (uint32_t j = 0; j + 1 < u32Count; ++j)
    {
        SKey const& a = pKeys[j];
        SKey const& b = pKeys[j + 1];
        // Both comparisons are strict, so the two key times differ and the division below cannot
        // be by zero, even where two keys share a time.
        if (a.m_fTime < a_fTime && a_fTime < b.m_fTime)
        {
            return a.m_fValue + (b.m_fValue - a.m_fValue) * (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime);
        }
        if (a_fTime == a.m_fTime)
        {
            return a.m_fValue;
        }
    }
    // Times outside the keys are held at the nearest end. The exact time of the last key also ends
    // here, because the loop only tests the first key of each pair for equality.
    return a_fTime <= pKeys[0].m_fTime ? pKeys[0].m_fValue : pKeys[u32Count - 1].m_fValue;
}

void CKBumperCpnt::PlayBumperFX(CVector3 a_vPosition)
{
    if (!m_pBounceFx)
    {
        return;
    }
    m_pBounceFx->AddPointToList(&a_vPosition, nullptr);
    m_pBounceFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    m_pBounceFx->ActivateEmitter(true);
}

// When the component follows the leader, the index is looked up again on each call and stored, so
// the served hero changes with the player. Without an outlet or a player the last stored index is
// returned.
uint32_t CKBumperCpnt::GetUsedHeroNumber(CKMecaOutlet* a_pOutlet)
{
    if (m_bUseLeader && a_pOutlet)
    {
        if (IKHkHero const* pPlayer = a_pOutlet->PlayerHero())
        {
            m_uiHeroIndex = pPlayer->ExtGetIndex();
        }
    }
    return m_uiHeroIndex;
}

// ---- Bumper: record, messages, game state ----

CKHkBumper::CKHkBumper() : m_pOutlet(CKMecaOutlet::Services())
{
    m_States.Initialize(c_aBumperStates, eStateCount);
}

// Records other than the level's add nothing to the base record, so they stop early and the
// references from the level load stay in place.
int CKHkBumper::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    m_States.Initialize(c_aBumperStates, eStateCount);
    // Makes the next SectorNowValid take the shape from m_bInflated and not from the state just
    // reset.
    m_bInitialised = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order of the reads is the layout of the record. The chain stops at the first failure, so
    // the fields after it keep their former values.
    bool const bOk = KReadTypedReference(a_pFile, m_pMembraneNode, CSGMovable::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pBodyVolume, IKBoundingVolume::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pJumpVolume, IKBoundingVolume::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) &&
                     KReadReference(a_pFile, m_pReserved) &&
                     KReadTypedReference(a_pFile, m_pBumperCpnt, CKBumperCpnt::c_uIdent) &&
                     BumperGet(a_pFile, m_uiReserved1) && BumperGet(a_pFile, m_fBodyRadius) && BumperGet(a_pFile, m_uiReserved2) &&
                     BumperGet(a_pFile, m_bStartsInflated) &&
                     KReadTypedReference(a_pFile, m_pCameraSector, CKCameraSector::c_uIdent) &&
                     BumperGet(a_pFile, m_fMaxSpeed) && BumperGet(a_pFile, m_fMinSpeed) && BumperGet(a_pFile, m_fAcceleration) &&
                     BumperGet(a_pFile, m_fDeceleration) && m_oLandTrigger.Load(a_pFile, a_eType);
    // The level's starting shape is kept apart from the current one, so SetDefaultState can come
    // back to it.
    m_bInflated = m_bStartsInflated;
    return bOk ? 1 : 0;
}

unsigned CKHkBumper::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // The base class goes first. Its results 2 and 3 end the handling here, as does a bumper that
    // is not active, so the messages below reach active bumpers alone.
    if (uBase == 2 || uBase == 3 || !IsActivated())
    {
        return uBase;
    }
    uint8_t const u8State = m_States.GetCurrent();
    switch (a_usMessage)
    {
        case c_usTakeControl:
        {
            // The data is only compared, not read, until it proves to be the served hero, so a
            // pointer to something else does no harm here.
            IKHkHero* pHero = static_cast<IKHkHero*>(a_pData);
            uint32_t const u32Served = m_pBumperCpnt ? m_pBumperCpnt->GetUsedHeroNumber(m_pOutlet) : 0;
            // Only the served hero of the hero group is taken; any other pointer is ignored.
            if (pHero && pHero == m_pOutlet->Hero(u32Served))
            {
                TakeHeroControl(pHero);
                // In the inflated state this restarts the membrane's animation, which now uses the
                // eject curve because a hero is held.
                m_fStateTime = 0.0f;
            }
            return 0;
        }
        case c_usGiveControl:
            // Only answers whether this hero is the one held, 0 for yes. The hero is let go in
            // Land, not by this message.
            return a_pData && a_pData == m_pHero ? 0 : 1;
        case c_usInflate:
            // A bumper already inflating or inflated ignores the message, so repeated ones do not
            // start the animation and its sound again.
            if (u8State == eOff || u8State == eDegonflage)
            {
                m_States.Change(this, nullptr, eGonflage);
            }
            return 0;
        case c_usDeflate:
            // Refused from the moment a hero has landed until his flight is over, because the
            // deflating state neither moves a hero nor looks for one.
            if (!m_bAsked && (u8State == eGonflage || u8State == eOn))
            {
                m_States.Change(this, nullptr, eDegonflage);
            }
            return 0;
        default:
            return uBase;
    }
}

int CKHkBumper::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    // Offers the open test when that accessor is asked for. Other requests go to the base class.
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorOpen)
        {
            pInfo->Offer<&CKHkBumper::ACCES_IsOpen>();
            return 0;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

int CKHkBumper::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateInflated)
    {
        return 0;
    }
    // The value is inverted: 0 means inflated and anything else flat. Only the wish is stored, and
    // Restart or the first SectorNowValid after a reset turns it into a state.
    m_bInflated = a_pState->m_u32Value == 0 ? 1 : 0;
    return 1;
}

void CKHkBumper::SetDefaultState(bool)
{
    // Resets the flags without touching the state or the membrane. With m_bInitialised at 0, the
    // next SectorNowValid builds the shape from m_bInflated.
    m_bInitialised = 0;
    m_bOpen = 0;
    m_bInflated = m_bStartsInflated;
}

// ---- Life ----

void CKHkBumper::Start()
{
    IKHkMeca::Start();
    m_pHero = nullptr;
    m_States.Initialize(c_aBumperStates, eStateCount);
    float const fLength = m_pPath && m_pPath->m_pPath ? m_pPath->m_pPath->GetTotalLenght() : 0.0f;
    // The path's length is included here and divided out again in MoveOnPath, so the steering
    // range grows with the distance travelled: a component factor of 0.5 allows 0.5 x 0.1 x 10 =
    // 0.5 after 10 units. Without a path or component it is 0 and steering is off.
    m_fSteerFactor = fLength * (m_pBumperCpnt ? m_pBumperCpnt->m_fSteerFactor : 0.0f) * 0.1f;
}

void CKHkBumper::Restart()
{
    IKHkMeca::Restart();
    // With the sector not loaded, the shape is left to SectorNowValid, which runs when the sector
    // comes in.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        m_bInflated ? ModuleInit_StateGonfle() : ModuleInit_StateDegonfle();
    }
}

void CKHkBumper::Stop()
{
    IKHkMeca::Stop();
    m_bInitialised = 0;
}

void CKHkBumper::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    CSGBranch* pNode = GetSceneLeaf<CSGBranch>();
    for (IKBoundingVolume* pVolume : {m_pBodyVolume, m_pJumpVolume})
    {
        // A volume already under the node is left alone. Otherwise it leaves its old parent first,
        // so it is not a child of two nodes.
        if (pVolume && pNode && pVolume->m_pParent != pNode)
        {
            if (pVolume->m_pParent)
            {
                pVolume->m_pParent->DetachChild(pVolume);
            }
            pNode->AttachChild(pVolume);
        }
    }
    m_pOutlet->WakeVolume(m_pBodyVolume, true);
    WakeJump(false);
    // The first time, the stored wish decides. Later the state does, and only a fully inflated
    // bumper counts as up, so one that was caught halfway comes back flat.
    bool const bUp = m_bInitialised ? m_States.GetCurrent() == eOn : m_bInflated != 0;
    if (bUp)
    {
        ModuleInit_StateGonfle();
        // Set here once more so that the jump volume matches the shape whatever the forced change
        // of state did to it.
        WakeJump(true);
    }
    else
    {
        ModuleInit_StateDegonfle();
        WakeJump(false);
    }
    m_bInitialised = 1;
    if (m_pPath)
    {
        CVector3 vPosition;
        CVector3 vTangent;
        m_pPath->ComputeResetPos(&vPosition, 0.0f, &vTangent);
    }
    // An offer still open when the sector went away must not block deflation for good.
    m_bAsked = 0;
    m_pOutlet->SetCameraSector(m_pCameraSector, false);
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

void CKHkBumper::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    for (IKBoundingVolume* pVolume : {m_pBodyVolume, m_pJumpVolume})
    {
        // The volumes are parked under the root node and put to sleep while the sector is out.
        // SectorNowValid brings them back under the bumper's node.
        if (pVolume)
        {
            KAttachToRootNode(pVolume);
        }
        m_pOutlet->WakeVolume(pVolume, false);
    }
}

void CKHkBumper::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    IKHkMeca::KGLObjectAttached(a_pLeaf);
    for (IKBoundingVolume* pVolume : {m_pBodyVolume, m_pJumpVolume})
    {
        // The same parking as in SectorNowInvalid, so the volumes wait under the root until the
        // sector becomes valid.
        if (pVolume)
        {
            KAttachToRootNode(pVolume);
        }
    }
}

void CKHkBumper::Force(uint8_t a_u8State)
{
    // Passes no time, so code that runs when a state is entered or left must not read the clock.
    m_States.Change(this, nullptr, a_u8State);
}

void CKHkBumper::ModuleInit_StateGonfle()
{
    // The state comes first: entering it sets the state time to the end of the animation, so no
    // membrane animation runs over the full scale set next.
    Force(eOn);
    ScaleMembrane(1.0f, false);
    SetBody(m_fBodyRadius, c_fUpHeight);
}

void CKHkBumper::ModuleInit_StateDegonfle()
{
    // Shows the flat shape at once, with no sound or animation, unlike the deflating state.
    Force(eOff);
    ScaleMembrane(c_fDeflatedScale, false);
    SetBody(c_fDeflatedRadius, c_fDownHeight);
}

// ---- Helpers ----

void CKHkBumper::SetBody(float a_fRadius, float a_fHeight)
{
    if (!m_pBodyVolume)
    {
        return;
    }
    m_pBodyVolume->m_fRadius = a_fRadius;
    m_pBodyVolume->LocalMatrix().pos.y = a_fHeight;
    // Brings the world matrix up to date at once, so the volume's new height counts without
    // waiting for the next pass over the scene.
    m_pBodyVolume->ForceWorldMatrixUpdate();
}

void CKHkBumper::ScaleMembrane(float a_fScale, bool a_bVertical)
{
    // Remembered even when there is no membrane node to scale.
    m_fMembraneScale = a_fScale;
    if (!m_pMembraneNode)
    {
        return;
    }
    // Bounces stretch the height alone, while inflating and deflating scale the whole membrane.
    if (a_bVertical)
    {
        m_pMembraneNode->SetLocalScale(1.0f, a_fScale, 1.0f);
    }
    else
    {
        m_pMembraneNode->SetLocalScale(a_fScale);
    }
}

void CKHkBumper::ResetOffsets()
{
    float const fSpeed = m_pBumperCpnt ? m_pBumperCpnt->m_fSteerSpeed : 0.0f;
    // Both offsets start at rest in the middle, with the component's steering speed as their rate.
    m_oSideOffset = {0.0f, fSpeed, 0.0f};
    m_oUpOffset = {0.0f, fSpeed, 0.0f};
}

void CKHkBumper::UpdateOffsets(float a_fDt)
{
    m_oSideOffset.UpdateCurrentValue(a_fDt);
    m_oUpOffset.UpdateCurrentValue(a_fDt);
}

void CKHkBumper::WakeJump(bool a_bAwake)
{
    m_pOutlet->WakeVolume(m_pJumpVolume, a_bAwake);
}

CVector3 CKHkBumper::Position() const
{
    CSGLeaf const* pLeaf = GetSceneLeaf();
    return pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : CVector3();
}

void CKHkBumper::PlaySound(unsigned a_uSound)
{
    // A pitch in [0.5, 1.5] so repeated bounces do not sound alike.
    float const fPitch = 1.5f - float(KRand() & 0xFFFF) / 65535.0f;
    m_pOutlet->PlaySoundAt(m_pBumperCpnt ? m_pBumperCpnt->m_pSounds : nullptr, a_uSound, Position(), fPitch);
}

// ---- Hero ----

void CKHkBumper::TakeHeroControl(IKHkHero* a_pHero)
{
    m_pHero = a_pHero;
    a_pHero->ExtTakeControl(this, EHeroTakeControlPriority(3));
    a_pHero->ExtSetDynamicControl(true);
    a_pHero->ExtSetIAControl(true);
    m_fDistanceOnPath = 0.0f;
    if (m_pPath)
    {
        CVector3 vTangent;
        // Besides placing the hero at the start of the path, this sets m_vHeroPos, which the first
        // MoveOnPath compares heights with. Without a path the hero stays where he is and the next
        // update lands him.
        m_pPath->ComputeResetPos(&m_vHeroPos, 0.0f, &vTangent);
        if (CSGLeaf* pLeaf = a_pHero->ExtGetMovable())
        {
            pLeaf->LocalMatrix().pos = m_vHeroPos;
            pLeaf->ForceWorldMatrixUpdate();
        }
    }
    // The player may not switch heroes during the flight. ReleaseHeroControl allows it again.
    m_pOutlet->SetManualSwitchDisabled(true);
    m_pOutlet->SetCameraSector(m_pCameraSector, true);
}

void CKHkBumper::ReleaseHeroControl()
{
    // Leaves m_pHero set, so Land has to clear it afterwards and not before.
    if (m_pHero)
    {
        m_pHero->ExtSetDontJumpUntilLand(true);
        m_pHero->ExtReleaseControl();
    }
    m_pOutlet->SetManualSwitchDisabled(false);
}

// Returns true only when the served hero comes down on the jump volume while jumping. Contacts by
// others before him in the list are played as impacts and the search goes on. If he touches it
// without jumping, the search ends with false.
bool CKHkBumper::UpdateCollisionForEntrance()
{
    uint32_t const u32Served = m_pBumperCpnt ? m_pBumperCpnt->GetUsedHeroNumber(m_pOutlet) : 0;
    IKHkHero* pServed = m_pOutlet->Hero(u32Served);
    SMecaContact aContacts[c_uBumperContacts];
    unsigned const uCount = m_pOutlet->Contacts(m_pJumpVolume, aContacts, c_uBumperContacts);
    for (unsigned u = 0; u < uCount; ++u)
    {
        if (!pServed || aContacts[u].m_pOwner != pServed)
        {
            PlaySound(eSoundImpact);
            // Starts the impact animation over in the inflated state, where the membrane moves
            // while this time is short of the animation's length.
            m_fStateTime = 0.0f;
            continue;
        }
        if (!pServed->ExtIsJumping())
        {
            return false;
        }
        PlaySound(eSoundBounce);
        if (m_pBumperCpnt)
        {
            m_pBumperCpnt->PlayBumperFX(aContacts[u].m_vPoint);
        }
        m_pOutlet->Vibrate(this, c_u8LandingVibration, c_fLandingVibrationTime);
        return true;
    }
    return false;
}

void CKHkBumper::AfterLanding()
{
    uint32_t const u32Served = m_pBumperCpnt ? m_pBumperCpnt->GetUsedHeroNumber(m_pOutlet) : 0;
    IKHkHero* pPlayer = m_pOutlet->PlayerHero();
    // The offer goes out only when the player is driving the served hero.
    if (pPlayer && pPlayer->ExtGetIndex() == u32Served)
    {
        struct
        {
            IKSerializable* m_pObject;
            uint8_t m_u8Priority;
        } offer = {this, c_u8BumperOfferPriority};
        // The offer lives on the stack, so it is valid only during this call and the hero must not
        // keep its address.
        m_pOutlet->SendToHero(pPlayer, c_usOffer, &offer);
    }
    m_fSpeed = m_fMaxSpeed;
    // Set whether or not an offer was sent. Land or SectorNowValid clears it.
    m_bAsked = 1;
}

// Moves the hero one step and returns true once the end is reached. A missing path counts as
// reached, so the hero is released and not held for ever.
bool CKHkBumper::MoveOnPath(float a_fDt)
{
    if (!m_pPath || !m_pPath->m_pPath)
    {
        return true;
    }
    CVector3 const vStick = m_pOutlet->StickDirection(m_pHero);
    m_fDistanceOnPath += m_fSpeed * a_fDt;
    float const fLength = m_pPath->m_pPath->GetTotalLenght();
    CVector3 vPosition;
    CVector3 vDirection;
    m_pPath->ComputeNewPos(&vPosition, m_fDistanceOnPath, &vDirection);
    // Climbing slows the hero and falling speeds him up, within the two limits: at speed 10 with a
    // deceleration of 5, a step of 0.1 s gives 9.5. m_vHeroPos still holds the last position here,
    // steering included, so it must not be overwritten before this comparison.
    if (vPosition.y > m_vHeroPos.y)
    {
        m_fSpeed = std::max(m_fSpeed - m_fDeceleration * a_fDt, m_fMinSpeed);
    }
    else if (vPosition.y < m_vHeroPos.y)
    {
        m_fSpeed = std::min(m_fSpeed + m_fAcceleration * a_fDt, m_fMaxSpeed);
    }
    m_vHeroPos = vPosition;
    // A path of no length gives no steering (and no division by it).
    if (m_fSteerFactor > 0.0f && fLength > 0.0f)
    {
        float const f = m_fSteerFactor * m_fDistanceOnPath / fLength;
        // Only the targets are set. The current values follow in UpdateOffsets, which Throw calls
        // before the move, so a new stick direction shows from the next update on.
        m_oUpOffset.m_fTarget = vStick.x * f;
        m_oSideOffset.m_fTarget = vStick.z * f;
        // Two axes across the path. For a direction along z, a is (1, 0, 0) and b is (0, -1, 0).
        CVector3 const a = Normalised(Cross(CVector3(0.0f, 1.0f, 0.0f), vDirection));
        CVector3 const b = Normalised(Cross(a, vDirection));
        float const fSide = m_oSideOffset.m_fCurrent;
        float const fUp = m_oUpOffset.m_fCurrent;
        m_vHeroPos = CVector3(m_vHeroPos.x + a.x * fSide + b.x * fUp, m_vHeroPos.y + a.y * fSide + b.y * fUp,
                              m_vHeroPos.z + a.z * fSide + b.z * fUp);
    }
    CSGLeaf* pLeaf = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
    if (pLeaf)
    {
        pLeaf->LocalMatrix().pos = m_vHeroPos;
        float const fFlat = std::sqrt(vDirection.x * vDirection.x + vDirection.z * vDirection.z);
        // Turns the hero to the horizontal part of the direction and keeps him upright. Where the
        // path is vertical there is no such part, so he keeps his last facing.
        if (fFlat > 0.0f)
        {
            LwMatrix& rMatrix = pLeaf->LocalMatrix();
            float const fX = vDirection.x / fFlat;
            float const fZ = vDirection.z / fFlat;
            rMatrix.at = {fX, 0.0f, fZ};
            rMatrix.up = {0.0f, 1.0f, 0.0f};
            rMatrix.right = {fZ, 0.0f, -fX};
        }
        pLeaf->ForceWorldMatrixUpdate();
    }
    // Tested after the hero is placed, so he stands at his final position in the update that lands
    // him.
    if (m_fDistanceOnPath >= fLength)
    {
        m_fDistanceOnPath = fLength;
        return true;
    }
    return false;
}

void CKHkBumper::Land()
{
    // Control is released while m_pHero is still known. The trigger is fired last, when the bumper
    // no longer holds a hero and can be deflated again.
    ReleaseHeroControl();
    m_pHero = nullptr;
    m_bLanded = 1;
    m_bAsked = 0;
    m_pOutlet->FireTrigger(m_oLandTrigger);
}

void CKHkBumper::Throw(float a_fDt)
{
    UpdateOffsets(a_fDt);
    if (MoveOnPath(a_fDt))
    {
        Land();
    }
}

void CKHkBumper::Update(IKTime* a_pTime)
{
    // Repeated on each update while the hero is under this bumper's control. It comes before the
    // states, so a landing in the same update can still allow switching again.
    if (m_pHero && m_pHero->ExtGetExternController() == this)
    {
        m_pOutlet->SetManualSwitchDisabled(true);
    }
    m_States.Update(this, a_pTime);
}

// ---- States ----

uint8_t CKHkBumper::UpdateStateOff(IKTime*, STATE_EVENT, uint8_t a_u8State)
{
    // Does nothing for any event. A flat bumper waits for the inflate message or a forced state.
    return a_u8State;
}

uint8_t CKHkBumper::UpdateStateGonflage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_fStateTime = 0.0f;
        PlaySound(eSoundInflate);
        SetBody(m_fBodyRadius, c_fUpHeight);
        ResetOffsets();
        // The jump volume is awake from the start of inflation, so a hero can land before the
        // bumper is full.
        WakeJump(true);
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_fStateTime += fDt;
    bool const bDone = m_fStateTime >= c_fAnimationTime;
    // The last step uses exactly 1.0, so the membrane ends at full size whatever the curve's last
    // key says.
    ScaleMembrane(bDone || !m_pBumperCpnt ? 1.0f : m_pBumperCpnt->GetScaleValue(CKBumperCpnt::eInflate, m_fStateTime),
                  false);
    if (m_pHero)
    {
        Throw(fDt);
    }
    else if (UpdateCollisionForEntrance())
    {
        AfterLanding();
    }
    // A hero in flight does not hold this back. The inflated state carries on with the same
    // m_pHero and path distance.
    return bDone ? uint8_t(eOn) : uint8_t(eGonflage);
}

uint8_t CKHkBumper::UpdateStateOn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_bOpen = 1;
        WakeJump(true);
        // Starts at the end of the animation, so the membrane rests until an impact or a taken
        // hero sets the time back to 0.
        m_fStateTime = c_fAnimationTime;
        ResetOffsets();
        m_bLanded = 0;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        WakeJump(false);
        return a_u8State;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    uint8_t const u8Curve = m_pHero ? CKBumperCpnt::eEject : CKBumperCpnt::eImpact;
    // Land sets the flag during one update and the camera sector is switched off in the next, once
    // no hero is held.
    if (!m_pHero && m_bLanded)
    {
        m_bLanded = 0;
        m_pOutlet->SetCameraSector(m_pCameraSector, false);
    }
    if (m_fStateTime < c_fAnimationTime)
    {
        m_fStateTime += fDt;
        ScaleMembrane(m_fStateTime >= c_fAnimationTime || !m_pBumperCpnt
                          ? 1.0f
                          : m_pBumperCpnt->GetScaleValue(u8Curve, m_fStateTime),
                      true);
    }
    // Comes after the membrane's step, so a contact found now shows its animation from the next
    // update on.
    if (m_pHero)
    {
        Throw(fDt);
    }
    else if (UpdateCollisionForEntrance())
    {
        AfterLanding();
    }
    return eOn;
}

uint8_t CKHkBumper::UpdateStateDegonflage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_fStateTime = 0.0f;
        PlaySound(eSoundDeflate);
        // The body drops to its low shape at once, while the membrane still shrinks over the
        // animation.
        SetBody(c_fDeflatingRadius, c_fDownHeight);
        m_bOpen = 0;
        WakeJump(false);
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    m_fStateTime += a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    bool const bDone = m_fStateTime >= c_fAnimationTime;
    // Ends at exactly the flat scale, the same one that ModuleInit_StateDegonfle sets, so both
    // ways of getting flat look alike.
    ScaleMembrane(bDone || !m_pBumperCpnt ? c_fDeflatedScale
                                          : m_pBumperCpnt->GetScaleValue(CKBumperCpnt::eDeflate, m_fStateTime),
                  false);
    return bDone ? uint8_t(eOff) : uint8_t(eDegonflage);
}
