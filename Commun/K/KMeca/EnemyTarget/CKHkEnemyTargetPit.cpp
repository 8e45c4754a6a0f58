// The enemy pit: its record and curves, the lid's states and rotations, the
// hinge that follows the leader, enemies announced, hitting and falling in,
// the counter it drives and its lock queries.
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KBonus/CKBonusSpitterCpnt.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kenemypit
{
namespace
{
constexpr float c_fRadiansPerDegree = 0.01745329f;
constexpr float c_fLockScale = 1.7f;
constexpr float c_fLockRise = 2.5f;
// The aim query's record: the vector filled first, the enemy at the third 8-byte word.
constexpr size_t c_uAimEnemyOffset = 16;

// A short read, a NaN or an infinity all give false, which makes Load drop the whole record.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// A block of references, each null or of the kind.
template <class T, unsigned N>
bool ReadTypedBlock(IKFile* a_pFile, T* (&a_apOut)[N], unsigned a_uIdent)
{
    // The references are read as one block before their kinds are checked. A null one passes and
    // stays null; one of another kind fails the block, with the entries before it already written
    // to the output.
    IKSerializable* apRead[N] = {};
    if (!KReadReferences(a_pFile, apRead, N))
    {
        return false;
    }
    for (unsigned i = 0; i < N; ++i)
    {
        a_apOut[i] = KReferenceOfKind<T>(apRead[i], a_uIdent);
        if (apRead[i] && !a_apOut[i])
        {
            return false;
        }
    }
    return true;
}

CVector3 Horizontal(CVector3 const& a_v)
{
    // Height is dropped before normalising, so two points at different heights but the same
    // bearing give the same direction.
    return KVec::Normalized(CVector3(a_v.x, 0.0f, a_v.z));
}

IKHkHero* Leader()
{
    // The leader is null when there are no yellow pages, no game manager or a manager of another
    // kind, so callers test the result before using it.
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)->GetFirstLeader()
               : nullptr;
}

CVector3 HotSpotPosition(CSGHotSpot const* a_pHotSpot)
{
    // Without a hot spot the result is the world origin, not an error.
    CVector3 v(0.0f, 0.0f, 0.0f);
    if (a_pHotSpot)
    {
        a_pHotSpot->ComputeHotSpotWorldPosition(v);
    }
    return v;
}
}  // namespace
}  // namespace kenemypit

// ---- Record ---------------------------------------------------------------------------

int CKHkEnemyTargetPit::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMecaZonable::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Curves from an earlier load are freed first, so loading the same object twice leaks nothing.
    ReleaseMemory();
    // The two state grounds come as one block in the file but live in two separate fields, so they
    // pass through this array: entry 0 is the open ground, entry 1 the closed one.
    ICollisionMesh* apStates[2] = {};
    uint8_t u8OpensOnEntry = 0;
    // The order of these calls is the order of the fields in the file, and the && chain stops at
    // the first failure. Moving a line shifts what all later reads receive.
    bool bOk =
        KReadTypedReference(a_pFile, m_pPitVolume, IKBoundingVolume::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pBonusSpitter, CKBonusSpitterCpnt::c_uIdent) &&
        kenemypit::ReadTypedBlock(a_pFile, m_apNodes, CSGLeaf::c_uIdent) &&
        kenemypit::ReadTypedBlock(a_pFile, m_apRimGrounds, ICollisionMesh::c_uIdent) &&
        kenemypit::ReadTypedBlock(a_pFile, apStates, ICollisionMesh::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pHotSpot, CSGHotSpot::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pCounter, CKHkCounter::c_uIdent) && KFileReadExact(a_pFile, &m_vSpare, 12) &&
        kenemypit::ReadFinite(a_pFile, m_fHingeSpeed) && kenemypit::ReadFinite(a_pFile, m_fLockAngle);
    for (float& fDuration : m_afLidDuration)
    {
        bOk = bOk && kenemypit::ReadFinite(a_pFile, fDuration);
    }
    // The three curve counts are read here, well before the points themselves, which come last in
    // the record after the opens-on-entry byte.
    bOk = bOk && KFileReadExact(a_pFile, m_auLidCurveCounts, sizeof m_auLidCurveCounts) &&
          KFileReadExact(a_pFile, &m_uEnemiesNeeded, 1) && m_oTriggerHit.Load(a_pFile, eSerializationLevel) &&
          m_oTriggerFull.Load(a_pFile, eSerializationLevel) &&
          KReadTypedReference(a_pFile, m_pTargetCpnt, CKTargetCpnt::c_uIdent) &&
          KFileReadExact(a_pFile, &u8OpensOnEntry, 1);
    m_pOpenGround = apStates[0];
    m_pClosedGround = apStates[1];
    // Points are read in rotation order: open, wobble, close. A count of 0 takes no bytes from the
    // file and leaves a null curve, which GetRotationValue reads as angle 0.
    for (int i = 0; i < 3 && bOk; ++i)
    {
        uint32_t const u32Count = m_auLidCurveCounts[i];
        if (u32Count == 0)
        {
            continue;
        }
        // Counts beyond the bytes left make no array.
        bOk = KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * sizeof(SCurvePoint)) &&
              (m_apLidCurves[i] = new (std::nothrow) SCurvePoint[u32Count]) != nullptr &&
              KFileReadExact(a_pFile, m_apLidCurves[i], unsigned(u32Count * sizeof(SCurvePoint)));
    }
    // ReleaseMemory also zeroes the counts, so a failed load never leaves a count without its
    // array. The other fields keep whatever was read before the failure.
    if (!bOk)
    {
        ReleaseMemory();
        return 0;
    }
    // Any non-zero byte sets the flag, and a zero byte clears one left by an earlier load.
    m_u32Flags = u8OpensOnEntry ? m_u32Flags | c_u32FlagOpensOnEntry : m_u32Flags & ~c_u32FlagOpensOnEntry;
    return 1;
}

void CKHkEnemyTargetPit::ReleaseMemory()
{
    // Pointers and counts are reset together, so a second call is harmless; Load and the
    // destructor both rely on this.
    for (int i = 0; i < 3; ++i)
    {
        delete[] m_apLidCurves[i];
        m_apLidCurves[i] = nullptr;
        m_auLidCurveCounts[i] = 0;
    }
}

int CKHkEnemyTargetPit::PostLoad(ESerializationType a_eType)
{
    if (!IKHkMecaZonable::PostLoad(a_eType))
    {
        return 0;
    }
    return m_oTriggerHit.PostLoad(a_eType) && m_oTriggerFull.PostLoad(a_eType) ? 1 : 0;
}

int CKHkEnemyTargetPit::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMecaZonable::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKLife::RecursiveRegisterObject(a_eType, m_pPitVolume);
    IKLife::RecursiveRegisterObject(a_eType, m_pSounds);
    IKLife::RecursiveRegisterObject(a_eType, m_pBonusSpitter);
    IKLife::RecursiveRegisterObject(a_eType, m_pHotSpot);
    IKLife::RecursiveRegisterObject(a_eType, m_pTargetCpnt);
    IKLife::RecursiveRegisterObject(a_eType, m_pCounter);
    return m_oTriggerHit.RecursiveRegistration(a_eType) && m_oTriggerFull.RecursiveRegistration(a_eType) ? 1 : 0;
}

// ---- Messages, accessors, game state ---------------------------------------------

unsigned CKHkEnemyTargetPit::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The activity is sampled before the base handles the message, since the base may change it;
    // the comparison below then tells a real switch from a repeated one.
    bool const bWasActive = IsActivated();
    unsigned const uBase = IKHkMecaZonable::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usActivation && a_pData && uBase == 0 && bWasActive != IsActivated())
    {
        if (IsActivated())
        {
            // A lid that is already open, opening or waiting to close is left as it is; activation
            // starts an opening from the closed state alone.
            if (GetLidState() == eLidClosed)
            {
                SetLidState(eLidOpening);
                PlaySound(0);
                CounterStandBy();
            }
        }
        else
        {
            // Deactivation shuts the lid at once instead of asking for a closing rotation, because
            // Update returns early for an inactive pit and would not play one.
            CloseCouvercle();
        }
        return 0;
    }
    if (a_usMessage == c_usAimQuery && a_pData)
    {
        // The aim position is written back for every aim query, even when the enemy it carries is
        // not remembered below.
        unsigned char* pQuery = static_cast<unsigned char*>(a_pData);
        CVector3 const vAim = kenemypit::HotSpotPosition(m_pHotSpot);
        std::memcpy(pQuery, &vAim, sizeof vAim);
        // One enemy is tracked at a time: while one is in flight, or a hit has not yet been
        // followed by a fall into the pit, a new query does not replace it.
        if (!(m_u32Flags & (c_u32FlagInFlight | c_u32FlagHitLatch)))
        {
            IKSerializable* pEnemy = nullptr;
            std::memcpy(&pEnemy, pQuery + kenemypit::c_uAimEnemyOffset, sizeof pEnemy);
            // Only an enemy is remembered: the level logic can aim this message with any data.
            IKHook* pHook = pEnemy && pEnemy->IsKindOfClass(c_uEnemyKey) ? KCastOfClass<IKHook>(pEnemy) : nullptr;
            if (pHook)
            {
                m_pLastEnemy = pHook;
                m_u32Flags |= c_u32FlagInFlight;
                // The flight timer starts from zero here; Update adds to it and forgets the enemy
                // at c_fFlightTimeout, so a throw that never arrives cannot hold the pit in flight
                // for good.
                m_fFlightTime = 0.0f;
            }
        }
        return 0;
    }
    if (a_usMessage == c_usEnemyArrived)
    {
        auto* pObject = static_cast<IKSerializable*>(a_pData);
        IKHook const* pHook = pObject && pObject->IsKindOfClass(c_uEnemyKey) ? KCastOfClass<IKHook>(pObject) : nullptr;
        // The remembered pointer is compared but not dereferenced, as the pit does not own it. The
        // arrival of some other enemy leaves the flight running.
        if (pHook && pHook == m_pLastEnemy)
        {
            m_pLastEnemy = nullptr;
            m_u32Flags &= ~c_u32FlagInFlight;
        }
        return 0;
    }
    return uBase;
}

int CKHkEnemyTargetPit::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        switch (pInfo->m_u32AccessorId)
        {
            case c_u32AccessorAtInit:
                pInfo->Offer<&CKHkEnemyTargetPit::IsAtInitState>();
                return 0;
            case c_u32AccessorAtFinish:
                pInfo->Offer<&CKHkEnemyTargetPit::IsAtFinishState>();
                return 0;
            case c_u32AccessorEnemiesLeft:
                pInfo->Offer<&CKHkEnemyTargetPit::GetNbEnnemisLeft>();
                return 0;
            case c_u32AccessorCompleted:
                pInfo->Offer<&CKHkEnemyTargetPit::IsChallengeCompleted>();
                return 0;
            default:
                break;
        }
    }
    return IKHkMecaZonable::GetInfo(a_pInfo, a_eType);
}

int CKHkEnemyTargetPit::SetGameState(SApplyGameState const* a_pState)
{
    // The return value tells whether the state was taken: a null state or another kind gives 0 and
    // changes nothing.
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateCompleted)
    {
        return 0;
    }
    // Exactly 1 marks the pit completed; any other value clears the mark.
    m_u32Flags = a_pState->m_u32Value == 1 ? m_u32Flags | c_u32FlagCompleted : m_u32Flags & ~c_u32FlagCompleted;
    return 1;
}

void CKHkEnemyTargetPit::SetDefaultState(bool)
{
    m_uEnemiesIn = 0;
    m_pLastEnemy = nullptr;
    // The mask covers bits 4 to 10: the lid state, the flight, the hit latch and the three
    // rotations. Bits 12 to 14 survive, so a reset pit still knows that it was completed once.
    m_u32Flags &= ~(0x7Fu << 4);
    // This must follow the clearing above, because lid bits of zero mean open, not closed.
    SetLidState(eLidClosed);
    SetVolumeAwake(false);
}

IKComponent* CKHkEnemyTargetPit::GetComponent(unsigned a_uIdent)
{
    if (a_uIdent == c_uComponentSpitter)
    {
        return m_pBonusSpitter;
    }
    return a_uIdent == c_uComponentTarget ? m_pTargetCpnt : nullptr;
}

void CKHkEnemyTargetPit::KGLObjectAttached(CSGLeaf*)
{
    // The five sounds are used by index: 0 for the lid opening, 1 for a hit, 2 while the hinge
    // turns, 3 for an enemy falling in and 4 when the pit is full.
    for (uint8_t i = 0; i < 5 && m_pSounds && GetSceneLeaf(); ++i)
    {
        if (CKSound* pSound = m_pSounds->GetKSound(i))
        {
            pSound->AttachToObject(GetSceneLeaf());
        }
    }
}

// ---- Lifecycle ----------------------------------------------------------------------

void CKHkEnemyTargetPit::Restart()
{
    IKHkMecaZonable::Restart();
    // With the sector not loaded nothing is prepared here; SectorNowValid raises the same init
    // request later.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    // The initialisation itself is left to the next Update that finds the pit active, where the
    // detector is queried first.
    m_u32Flags |= c_u32FlagInitRequested;
    if (!m_pCounter)
    {
        return;
    }
    if (IsCompleted())
    {
        m_pCounter->ModuleInit_StateOFF();
    }
    else
    {
        m_pCounter->ModuleInit_StateON();
        m_pCounter->ExtCounterModeStandBy();
    }
}

void CKHkEnemyTargetPit::SectorNowValid()
{
    IKHkMecaZonable::SectorNowValid();
    SetGround(m_apRimGrounds[0], true);
    SetGround(m_apRimGrounds[1], true);
    // The X axis stands in as a valid direction when there is no leader or no hinge to measure
    // from.
    m_vHingeTarget = CVector3(1.0f, 0.0f, 0.0f);
    IKHkHero const* pLeader = kenemypit::Leader();
    if (pLeader && m_apNodes[c_iNodeHinge])
    {
        CVector3 const vLeader(pLeader->GetSceneLeaf() ? CVector3(pLeader->GetSceneLeaf()->LocalMatrix().pos)
                                                       : pLeader->ExtGetPos());
        m_vHingeTarget = KVec::Normalized(KVec::Sub(vLeader, KMecaWorldPosition(m_apNodes[c_iNodeHinge])));
    }
    // Direction and target start equal, so the hinge already faces the leader and does not swing
    // round or play its turning sound on the first update.
    m_vHingeDir = m_vHingeTarget;
    m_u32Flags |= c_u32FlagInitRequested;
    if (m_pPitVolume && m_pHotSpot)
    {
        KMecaHangUnder(m_pPitVolume, m_pHotSpot->m_pNode);
    }
    for (CSGLeaf* pNode : m_apNodes)
    {
        KMecaSetHidden(pNode, false);
    }
}

void CKHkEnemyTargetPit::SectorNowInvalid()
{
    IKHkMecaZonable::SectorNowInvalid();
    SetGround(m_apRimGrounds[0], false);
    SetGround(m_apRimGrounds[1], false);
    KMecaDetach(m_pPitVolume);
    if (m_pDetector)
    {
        m_pDetector->m_u32Flags &= ~CKDetectorBase::eFlagEvents;
    }
}

// ---- Lid and hinge ------------------------------------------------------------------

void CKHkEnemyTargetPit::SetLidState(uint8_t a_u8State)
{
    // The state is cut to two bits so it cannot spill into the flight flag next to it. Closed, 3,
    // becomes 0x30.
    m_u32Flags = (m_u32Flags & ~c_u32LidMask) | (uint32_t(a_u8State & 3) << c_u32LidShift);
}

float CKHkEnemyTargetPit::GetRotationValue(float a_fTime, uint8_t a_u8Rotation) const
{
    if (a_u8Rotation > eRotationClose)
    {
        return 0.0f;
    }
    float const fDuration = m_afLidDuration[a_u8Rotation];
    uint32_t const u32Count = m_auLidCurveCounts[a_u8Rotation];
    SCurvePoint const* pCurve = m_apLidCurves[a_u8Rotation];
    // The comparison is strict: a time equal to the duration is still on the curve and yields its
    // last angle, while anything later yields 0. RunLidRotations depends on this for its final
    // pose.
    if (a_fTime > fDuration || u32Count == 0 || !pCurve)
    {
        return 0.0f;
    }
    if (u32Count == 1)
    {
        return pCurve[0].m_fAngle;
    }
    // Point times are fractions, scaled here by the duration. With a duration of 2 and points (0,
    // 0), (0.5, 40) and (1, 90), time 1.5 lies between 1 and 2, so the ratio is 0.5 and the angle
    // 65.
    for (uint32_t i = 0; i + 1 < u32Count; ++i)
    {
        float const fFrom = fDuration * pCurve[i].m_fTime;
        float const fTo = fDuration * pCurve[i + 1].m_fTime;
        // The segment is closed at its start and open at its end, so two points with the same time
        // can never match, and the division below never has a zero divisor.
        if (a_fTime >= fFrom && a_fTime < fTo)
        {
            float const fRatio = (a_fTime - fFrom) / (fTo - fFrom);
            return pCurve[i].m_fAngle + (pCurve[i + 1].m_fAngle - pCurve[i].m_fAngle) * fRatio;
        }
    }
    // A time equal to the duration ends up here when the last point's fraction is 1, because no
    // half-open segment contains it.
    return pCurve[u32Count - 1].m_fAngle;
}

void CKHkEnemyTargetPit::StartOscillations(uint8_t a_u8Rotation, float a_fNow)
{
    if (a_u8Rotation > eRotationClose)
    {
        return;
    }
    m_afLidStart[a_u8Rotation] = a_fNow;
    // All three rotation bits are cleared before one is set, so a new rotation cancels the one in
    // progress and two never drive the lid together.
    m_u32Flags = (m_u32Flags & ~c_u32RotationMask) | (c_u32FlagRotation0 << a_u8Rotation);
}

void CKHkEnemyTargetPit::SetCouvercleOrientation(float a_fDegrees)
{
    CSGLeaf* pLid = m_apNodes[c_iNodeLid];
    if (!pLid)
    {
        return;
    }
    // The right axis stays on X, so the lid turns about it. 90 degrees gives an up vector of (0,
    // 1, 0), the closed pose; 0 degrees gives (0, 0, 1). Curve angles are offsets from 90, hence
    // the + 90.0f at the callers.
    float const fRadians = a_fDegrees * kenemypit::c_fRadiansPerDegree;
    pLid->SetLocalUpWithRespectToRight(CVector3(0.0f, std::sin(fRadians), std::cos(fRadians)),
                                       CVector3(1.0f, 0.0f, 0.0f));
}

void CKHkEnemyTargetPit::SetGround(ICollisionMesh* a_pGround, bool a_bOn)
{
    // SetActive is called on a change alone, which lets Update ask for the same ground state on
    // every pass.
    if (a_pGround && ((a_pGround->m_ui16Flags & ICollisionMesh::c_ui16FlagActive) != 0) != a_bOn)
    {
        a_pGround->SetActive(a_bOn);
    }
}

void CKHkEnemyTargetPit::CloseCouvercle()
{
    // State, angle and grounds change together, with no rotation, so the closed ground replaces
    // the open one in the same call.
    SetLidState(eLidClosed);
    SetCouvercleOrientation(90.0f);
    SetGround(m_pOpenGround, false);
    SetGround(m_pClosedGround, true);
}

bool CKHkEnemyTargetPit::IsLeaderOnLimitAngle(CVector3 const& a_vPosition) const
{
    // True when the position lies on or outside the edge of the aiming cone. The lock angle is the
    // full width, so half is compared: with 90 degrees and a level hinge direction the limit is
    // cos 45, about 0.707. A leader 60 degrees off gives 0.5 and true; one 30 degrees off gives
    // 0.866 and false.
    float const fCos = std::cos(m_fLockAngle * 0.5f * kenemypit::c_fRadiansPerDegree);
    CVector3 const vTo = kenemypit::Horizontal(KVec::Sub(a_vPosition, kenemypit::HotSpotPosition(m_pHotSpot)));
    return fCos >= KVec::Dot(vTo, CVector3(m_vHingeDir.x, 0.0f, m_vHingeDir.z));
}

void CKHkEnemyTargetPit::UpdateGondOrientation()
{
    CSGLeaf* pHinge = m_apNodes[c_iNodeHinge];
    CSGLeaf const* pBase = m_apNodes[c_iNodeBase];
    if (!pHinge)
    {
        return;
    }
    CVector3 v = KVec::Normalized(m_vHingeDir);
    if (pBase)
    {
        // Into the base's frame: the components along its world axes.
        LwMatrix const& m = KMecaWorldMatrix(*pBase);
        v = CVector3(KVec::Dot(v, KVec::Normalized(CVector3(m.right))), KVec::Dot(v, KVec::Normalized(CVector3(m.up))),
                     KVec::Dot(v, KVec::Normalized(CVector3(m.at))));
        v = KVec::Normalized(v);
    }
    // A direction with no horizontal part is parallel to the up vector and defines no heading, so
    // the hinge keeps its last orientation.
    if (v.x != 0.0f || v.z != 0.0f)
    {
        pHinge->SetLocalUpWithRespectToAt(CVector3(0.0f, 1.0f, 0.0f), v);
    }
}

void CKHkEnemyTargetPit::RunLidRotations(float a_fNow)
{
    for (uint8_t r = 0; r < 3; ++r)
    {
        if (!(m_u32Flags & (c_u32FlagRotation0 << r)))
        {
            continue;
        }
        // Time is measured from the start stored by StartOscillations, on the same clock as
        // m_fNow.
        float const fTime = a_fNow - m_afLidStart[r];
        if (fTime <= m_afLidDuration[r])
        {
            SetCouvercleOrientation(GetRotationValue(fTime, r) + 90.0f);
            continue;
        }
        m_u32Flags &= ~(c_u32FlagRotation0 << r);
        // The curve is sampled at the duration itself, not at the overshot time, which would give
        // 0. The lid thus ends on the last angle however long the final frame was.
        SetCouvercleOrientation(GetRotationValue(m_afLidDuration[r], r) + 90.0f);
        // Finishing a close or open rotation is what turns a requested lid state into the reached
        // one. A wobble changes no state.
        if (r == eRotationClose)
        {
            SetLidState(eLidClosed);
        }
        else if (r == eRotationOpen)
        {
            SetLidState(eLidOpen);
        }
    }
}

void CKHkEnemyTargetPit::InitializeStateWithDetector()
{
    if (m_pDetector)
    {
        // Detection is refreshed first so that the entry test below sees the current situation.
        m_pDetector->Detect();
    }
    if (IsCompleted())
    {
        if (m_pCounter)
        {
            m_pCounter->ModuleInit_StateOFF();
        }
        // A pit completed earlier starts closed with its counter off, and Update then leaves it
        // alone while it stays that way.
        CloseCouvercle();
        return;
    }
    if (m_pCounter)
    {
        m_pCounter->ModuleInit_StateON();
    }
    // A pit without a detector initialises as one whose zone nobody entered.
    if (m_pDetector && m_pDetector->GetDetectionType(CKDetectorBase::eEntered))
    {
        if (m_u32Flags & c_u32FlagOpensOnEntry)
        {
            SetLidState(eLidOpening);
            PlaySound(0);
            CounterStandBy();
        }
        else
        {
            CloseCouvercle();
        }
    }
    else if (GetLidState() == eLidClosed)
    {
        // The state already says closed; the call brings the lid angle and the two grounds into
        // line with it.
        CloseCouvercle();
    }
}

bool CKHkEnemyTargetPit::IsOnPitGround(ICollisionMesh const* a_pGround) const
{
    // The closed ground is not counted, since standing on the shut lid is no reason to hold it
    // open. A null ground counts as off the pit.
    return a_pGround &&
           (a_pGround == m_apRimGrounds[0] || a_pGround == m_apRimGrounds[1] || a_pGround == m_pOpenGround);
}

// ---- Enemies --------------------------------------------------------------------------

void CKHkEnemyTargetPit::ExtEnemyTouched(IKHook const*)
{
    // The latch lets the first contact through and drops repeats until ExtEnemyInPit or
    // SetDefaultState clears it, so one enemy gives one sound, one wobble and one trigger.
    if (!(m_u32Flags & c_u32FlagHitLatch))
    {
        PlaySound(1);
        StartOscillations(eRotationWobble, m_fNow);
        m_oTriggerHit.Activate();
        // A hit ends the flight, which frees the hinge to follow the leader again and removes one
        // obstacle to closing.
        m_pLastEnemy = nullptr;
        m_u32Flags &= ~c_u32FlagInFlight;
    }
    m_u32Flags |= c_u32FlagHitLatch;
}

void CKHkEnemyTargetPit::ExtEnemyInPit()
{
    PlaySound(3);
    // The latch is released even when the pit is already full, so that the next enemy can register
    // a hit.
    m_u32Flags &= ~c_u32FlagHitLatch;
    if (m_uEnemiesIn >= m_uEnemiesNeeded)
    {
        return;
    }
    // With 3 enemies needed, the first two calls leave here with counts 1 and 2, and the third
    // goes on. Later calls stop at the test above, so the completion steps run once per filling.
    if (++m_uEnemiesIn != m_uEnemiesNeeded)
    {
        return;
    }
    m_oTriggerFull.Activate();
    // This asks for the closing without performing it: Update waits until no enemy is in flight,
    // the wobble has ended and the leader is off the pit.
    SetLidState(eLidToClose);
    if (m_pCounter)
    {
        m_pCounter->ExtCounterFinish();
    }
    PlaySound(4);
    // The first completion just sets the flag; bonuses come from a later one. The flag must be
    // tested before it is set, or the first filling would already spit.
    if (IsCompleted())
    {
        if (m_pBonusSpitter && m_apNodes[c_iNodeBase])
        {
            // The spawn position is set before the spit starts, so the bonuses come from the
            // base's current place.
            m_pBonusSpitter->m_vSpawnPosition = CVector3(m_apNodes[c_iNodeBase]->LocalMatrix().pos);
            m_pBonusSpitter->StartTypicalSpit();
        }
    }
    else
    {
        m_u32Flags |= c_u32FlagCompleted;
    }
}

// ---- Update -----------------------------------------------------------------------------

void CKHkEnemyTargetPit::Update(IKTime* a_pTime)
{
    IKHkMecaZonable::Update(a_pTime);
    // Without a time object the step is 0 and the clock keeps its last value, so nothing advances.
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_fNow = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : m_fNow;
    // The spitter is updated ahead of the activity test, so a spit in progress carries on when the
    // pit is deactivated or has closed after completion.
    if (m_pBonusSpitter)
    {
        m_pBonusSpitter->Update(a_pTime);
    }
    if (!IsActivated())
    {
        SetVolumeAwake(false);
        return;
    }
    if (m_u32Flags & c_u32FlagInitRequested)
    {
        InitializeStateWithDetector();
        UpdateGondOrientation();
        // The request is cleared after it is served, and an inactive pit does not get this far, so
        // it stays pending until activation.
        m_u32Flags &= ~c_u32FlagInitRequested;
    }
    if (IsCompleted() && GetLidState() == eLidClosed)
    {
        return;
    }
    // This is the lid state before the detector has its say. The tests down to the early return
    // use this copy, while the switch further on reads the state again and sees any change made in
    // between.
    uint8_t const u8Lid = GetLidState();
    if (m_pDetector)
    {
        m_pDetector->Detect();
        if (m_pDetector->GetDetectionType(CKDetectorBase::eEntered))
        {
            if (IsActivated() && (m_u32Flags & c_u32FlagOpensOnEntry))
            {
                CounterStandBy();
                if (u8Lid != eLidOpen)
                {
                    SetLidState(eLidOpening);
                    PlaySound(0);
                }
                else
                {
                    // Entering again with the lid open plays nothing; the lid is simply put back
                    // on the last angle of its opening curve.
                    SetCouvercleOrientation(
                        GetRotationValue(m_afLidDuration[eRotationOpen], eRotationOpen) + 90.0f);
                }
            }
            else
            {
                CloseCouvercle();
                CounterHideIfShown();
            }
        }
        else if (m_pDetector->GetDetectionType(CKDetectorBase::eLeft))
        {
            CounterHideIfShown();
            if (u8Lid != eLidClosed)
            {
                SetLidState(eLidToClose);
            }
            // The count is lost on leaving the zone, so the enemies needed must all fall in during
            // one visit.
            m_uEnemiesIn = 0;
            if (m_pCounter)
            {
                m_pCounter->ExtCounterHide();
            }
        }
        else if (m_pDetector->GetDetectionType(CKDetectorBase::eInside))
        {
            if (m_pCounter && m_pCounter->GetState() != CKHkCounter::eStateVisible)
            {
                m_pCounter->ExtCounterShow();
            }
            if (u8Lid != eLidClosed)
            {
                SetVolumeAwake(true);
            }
        }
        // A lid that was closed at the start of this pass stops here, even if entry has just set
        // it to opening; the grounds and the rotation then start on the next update.
        if (u8Lid == eLidClosed)
        {
            return;
        }
    }
    IKHkHero const* pLeader = kenemypit::Leader();
    // Without a leader neither the rotations nor the hinge advance on this pass.
    if (!pLeader)
    {
        return;
    }
    ICollisionMesh const* pGround = pLeader->ExtGetGround();
    bool bAim = false;
    switch (GetLidState())
    {
        case eLidOpening:
            SetGround(m_pOpenGround, true);
            SetGround(m_pClosedGround, false);
            // The opening state lasts for many updates, so the rotation is started once and then
            // left running; restarting it each time would hold the lid at the start of its curve.
            // RunLidRotations moves the state on to open.
            if (!(m_u32Flags & (c_u32FlagRotation0 << eRotationOpen)))
            {
                StartOscillations(eRotationOpen, m_fNow);
            }
            SetVolumeAwake(true);
            bAim = true;
            break;
        case eLidOpen:
            bAim = true;
            break;
        case eLidToClose:
            // The grounds are not swapped while an enemy is on its way, the lid is wobbling or the
            // leader still stands on the pit. Until then the request waits and is tested again on
            // every pass that gets here.
            if (!(m_u32Flags & c_u32FlagInFlight) && !(m_u32Flags & (c_u32FlagRotation0 << eRotationWobble)) &&
                !IsOnPitGround(pGround))
            {
                SetGround(m_pOpenGround, false);
                SetGround(m_pClosedGround, true);
                if (!(m_u32Flags & (c_u32FlagRotation0 << eRotationClose)))
                {
                    StartOscillations(eRotationClose, m_fNow);
                }
                SetVolumeAwake(false);
            }
            break;
        default:
            break;
    }
    if (bAim)
    {
        if (m_u32Flags & c_u32FlagInFlight)
        {
            // With steps of 0.5 and the timeout of 5, the tenth step reaches the limit and the
            // enemy is forgotten.
            m_fFlightTime += fStep;
            if (m_fFlightTime >= c_fFlightTimeout)
            {
                m_pLastEnemy = nullptr;
                m_u32Flags &= ~c_u32FlagInFlight;
            }
        }
        CVector3 const vLeader = pLeader->ExtGetPos();
        // The target stays fixed during a flight, so the pit does not turn away from an enemy
        // thrown at it. It also stays while the leader is on the pit or inside the cone: the hinge
        // corrects itself when he reaches the edge and does not track each small step.
        if (!(m_u32Flags & c_u32FlagInFlight) && !IsOnPitGround(pGround) && IsLeaderOnLimitAngle(vLeader) &&
            m_apNodes[c_iNodeHinge])
        {
            m_vHingeTarget = KVec::Normalized(KVec::Sub(vLeader, KMecaWorldPosition(m_apNodes[c_iNodeHinge])));
        }
        bool const bTurning = !(m_vHingeDir == m_vHingeTarget);
        // The turning sound is started when it is not already playing and stopped as soon as
        // direction and target match.
        if (bTurning && !IsSoundPlaying(2))
        {
            PlaySound(2);
        }
        else if (!bTurning)
        {
            StopSound(2);
        }
        UpdateGondOrientation();
    }
    RunLidRotations(m_fNow);
    // The turn is scaled by the step, so its speed does not depend on the frame rate. It comes
    // after UpdateGondOrientation, so the new direction shows on the next pass.
    KTurnVectorTowards(m_vHingeDir, m_vHingeTarget, m_fHingeSpeed * fStep);
}

// ---- Lock queries -----------------------------------------------------------------------

int32_t CKHkEnemyTargetPit::ExtIsLockable(CVector3 const* a_pHeroPosition) const
{
    uint8_t const u8Lid = GetLidState();
    // A lid that is closed or waiting to close refuses the lock, though one still opening accepts
    // it.
    if (u8Lid == eLidToClose || u8Lid == eLidClosed || !a_pHeroPosition || !m_pHotSpot)
    {
        return 0;
    }
    float const fCos = std::cos(m_fLockAngle * 0.5f * kenemypit::c_fRadiansPerDegree);
    CVector3 const vTo = kenemypit::Horizontal(KVec::Sub(*a_pHeroPosition, kenemypit::HotSpotPosition(m_pHotSpot)));
    // This is the same cone as in IsLeaderOnLimitAngle with the opposite answer: a hero exactly on
    // the edge cannot lock. Change both tests together, or the hinge and the lock will disagree.
    if (KVec::Dot(vTo, CVector3(m_vHingeDir.x, 0.0f, m_vHingeDir.z)) <= fCos)
    {
        return 0;
    }
    // Inside the cone the result is 4 while enemies are still needed and 1 once the count is
    // reached.
    return m_uEnemiesIn >= m_uEnemiesNeeded ? 1 : 4;
}

bool CKHkEnemyTargetPit::ExtFillLockMatrix(CMatrix34* a_pMatrix) const
{
    CSGLeaf const* pHinge = m_apNodes[c_iNodeHinge];
    if (!pHinge || !a_pMatrix)
    {
        return false;
    }
    LwMatrix const& m = KMecaWorldMatrix(*pHinge);
    *a_pMatrix = CMatrix34(m);
    // The three axes are lengthened and the position is left out, so the matrix grows around the
    // hinge: an axis of length 1 becomes 1.7, and the origin is then raised by 2.5 along world Y.
    auto const Scale = [](LwV3d& a_rAxis) {
        a_rAxis.x *= kenemypit::c_fLockScale;
        a_rAxis.y *= kenemypit::c_fLockScale;
        a_rAxis.z *= kenemypit::c_fLockScale;
    };
    Scale(a_pMatrix->right);
    Scale(a_pMatrix->up);
    Scale(a_pMatrix->at);
    a_pMatrix->pos.y += kenemypit::c_fLockRise;
    return true;
}

// ---- Helpers -------------------------------------------------------------------------

void CKHkEnemyTargetPit::CounterStandBy()
{
    if (m_pCounter)
    {
        m_pCounter->ExtCounterModeStandBy();
    }
}

void CKHkEnemyTargetPit::CounterHideIfShown()
{
    // Hiding is asked of a visible counter alone, so one in another state, such as standing by, is
    // not disturbed.
    if (m_pCounter && m_pCounter->GetState() == CKHkCounter::eStateVisible)
    {
        m_pCounter->ExtCounterHide();
    }
}

void CKHkEnemyTargetPit::PlaySound(uint8_t a_u8Index)
{
    // A missing dictionary or sound is passed over in silence, so callers need not check for
    // either.
    if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

void CKHkEnemyTargetPit::StopSound(uint8_t a_u8Index)
{
    CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr;
    if (pSound && pSound->IsActive())
    {
        pSound->Stop();
    }
}

bool CKHkEnemyTargetPit::IsSoundPlaying(uint8_t a_u8Index) const
{
    CKSound const* pSound = m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr;
    return pSound && pSound->IsActive();
}

void CKHkEnemyTargetPit::SetVolumeAwake(bool a_bAwake)
{
    // The last request is remembered, so Update can ask for the same state on every pass and the
    // collision service hears of changes alone.
    if (!m_pPitVolume || m_bVolumeAwake == a_bAwake)
    {
        return;
    }
    m_bVolumeAwake = a_bAwake;
    if (CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr)
    {
        if (a_bAwake)
        {
            pCollision->AwakeForCoupleCollisions(m_pPitVolume);
        }
        else
        {
            pCollision->AsleepForCoupleCollisions(m_pPitVolume);
        }
    }
}
