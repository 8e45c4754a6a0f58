// The boss trap's record, messages, five states, impact and wobble curve,
// and the class factory's rows of the trap and the food baskets' group.
#include "Corlan2/K/KR5Meca/CKHkR5BossTrap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Hook/KMecaRecords.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Runs a weight through a small state machine: messages and Impact pick a state from outside,
// while each frame's Update lets the current handler return the state to go on with. The normal
// round is rest, optional arming, descent, hold at the bottom, rise and rest again; an impact
// during the descent puts the wobble before the rise. The descent and the rise share one motion
// object, which each refills on entry from the weight's current position. Load supplies the
// speeds, times and curve, and PostLoad builds the handler table before play starts.
K_REGISTER_CLASS(CKHkR5BossTrap, CKHkR5BossTrap::c_uClassType, CKHkR5BossTrap::c_uClassID, 1);
K_REGISTER_CLASS(CKGrpR5FoodBasket, CKGrpR5FoodBasket::c_uClassType, CKGrpR5FoodBasket::c_uClassID, 1);

// The outlet is used without a null check throughout, so whatever replaces it must not be null.
CKHkR5BossTrap::CKHkR5BossTrap() : m_pOutlet(CKMecaOutlet::Services()) {}

// Nulling the pointer and count makes a second call harmless, which matters because both Destroy
// and the destructor call it.
void CKHkR5BossTrap::FreeCurve()
{
    delete[] m_pCurve;
    m_pCurve = nullptr;
    m_u32KeyCount = 0;
}

void CKHkR5BossTrap::Destroy()
{
    IKHkMeca::Destroy();
    m_oExplosion.Destroy();
    FreeCurve();
}

int CKHkR5BossTrap::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    using kmeca::ReadValue;
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Keys = 0;
    // The && chain is the record's field order, so reordering terms changes what each field
    // receives. It stops at the first failure, and the key count is checked against the bytes left
    // before anything is allocated: 3 keys of two floats need 24 bytes. The 64-bit product keeps a
    // huge count from wrapping to a small size.
    bool const bOk = KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pWeight, CSGLeaf::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pVolume, IKBoundingVolume::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pHotSpot, CSGHotSpot::c_uIdent) &&
                     m_oExplosion.Load(a_pFile, eSerializationLevel) == 1 && ReadValue(a_pFile, m_vRest) &&
                     ReadValue(a_pFile, m_fDownAcceleration) && ReadValue(a_pFile, m_fDownMaxSpeed) &&
                     ReadValue(a_pFile, m_fUpAcceleration) && ReadValue(a_pFile, m_fUpMaxSpeed) &&
                     ReadValue(a_pFile, m_fHitUpAcceleration) && ReadValue(a_pFile, m_fHitUpMaxSpeed) &&
                     ReadValue(a_pFile, m_fDropDepth) && ReadValue(a_pFile, m_fDownHoldTime) &&
                     ReadValue(a_pFile, m_fOscillationDuration) && ReadValue(a_pFile, u32Keys) &&
                     KFileHasBytesLeft(a_pFile, uint64_t(u32Keys) * sizeof(SKey));
    // A value that is not a number would hold the weight in its descent for
    // good, at no place (a target of NaN is never reached).
    float const afValues[] = {m_vRest.x,           m_vRest.y,         m_vRest.z,           m_fDownAcceleration,
                              m_fDownMaxSpeed,     m_fUpAcceleration, m_fUpMaxSpeed,       m_fHitUpAcceleration,
                              m_fHitUpMaxSpeed,    m_fDropDepth,      m_fDownHoldTime,     m_fOscillationDuration};
    if (!bOk || !std::all_of(std::begin(afValues), std::end(afValues), [](float f) { return std::isfinite(f); }))
    {
        return 0;
    }
    // Keys go into a temporary array so that a failed read or a non-finite key leaves the previous
    // curve in place; the scalar fields above have already been overwritten by then. A count of
    // zero gives a null curve, which GetOscillationValue reads as no offset.
    SKey* const pKeys = u32Keys ? new (std::nothrow) SKey[u32Keys] : nullptr;
    if (u32Keys && (!pKeys || !KFileReadExact(a_pFile, pKeys, unsigned(u32Keys * sizeof(SKey))) ||
                    !std::all_of(pKeys, pKeys + u32Keys, [](SKey const& k) {
                        return std::isfinite(k.m_fTime) && std::isfinite(k.m_fValue);
                    })))
    {
        delete[] pKeys;
        return 0;
    }
    // The old curve is released only once the new one has passed every check, so loading twice
    // does not leak.
    FreeCurve();
    m_pCurve = pKeys;
    m_u32KeyCount = u32Keys;
    return 1;
}

int CKHkR5BossTrap::PostLoad(ESerializationType a_eType)
{
    int const iBase = IKHkMeca::PostLoad(a_eType);
    // The table is built even when the base reports failure, but the base's result is still what
    // the caller gets.
    return InitStateTable() ? iBase : 0;
}

bool CKHkR5BossTrap::InitStateTable()
{
    using FState = TStateTable<CKHkR5BossTrap>::FState;
    // The entries must follow the order of EState, because a state's number is its index here.
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkR5BossTrap::UpdateStateStatic, &CKHkR5BossTrap::UpdateStateActivate, &CKHkR5BossTrap::UpdateStatePutDown,
        &CKHkR5BossTrap::UpdateStatePutUp, &CKHkR5BossTrap::UpdateStateOscillation};
    return m_States.Initialize(c_apStates, eStateCount);
}

void CKHkR5BossTrap::ChangeState(uint8_t a_u8State)
{
    // Builds the table on demand, so a state change that comes before PostLoad still finds its
    // handlers.
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
    m_States.Change(this, nullptr, a_u8State);
}

int CKHkR5BossTrap::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMeca::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    IKLife::RecursiveRegisterObject(a_eType, m_pSounds);
    IKLife::RecursiveRegisterObject(a_eType, m_pWeight);
    IKLife::RecursiveRegisterObject(a_eType, m_pVolume);
    IKLife::RecursiveRegisterObject(a_eType, m_pHotSpot);
    // The explosion data is a member held by value, so its address is passed, unlike the
    // references above.
    IKLife::RecursiveRegisterObject(a_eType, &m_oExplosion);
    return 1;
}

unsigned CKHkR5BossTrap::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    // The base sees every message first, and its answers 2 and 3 end the handling here.
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool const bLive = IsActivated() && !(m_u32Flags & eLifeSectorNotLoaded);
    // This range test is what lets the switch's default case stand for the disarm message alone.
    if (!bLive || a_usMessage < c_u16Arm || a_usMessage > c_u16Disarm)
    {
        return uBase;
    }
    uint8_t const u8State = GetState();
    switch (a_usMessage)
    {
    case c_u16Arm:
        if (u8State != eStateActivate)
        {
            ChangeState(eStateActivate);
        }
        break;
    case c_u16PutDown:
        if (u8State == eStateStatic || u8State == eStateActivate)
        {
            ChangeState(eStatePutDown);
        }
        break;
    default:
        if (u8State == eStateActivate)
        {
            ChangeState(eStateStatic);
        }
        break;
    }
    // An arm, put-down or disarm message returns 0 even when the current state ignores it, such as
    // a put-down during the rise.
    return 0;
}

CVector3 CKHkR5BossTrap::WeightPosition() const
{
    return m_pWeight ? CVector3(m_pWeight->LocalMatrix().pos) : CVector3();
}

void CKHkR5BossTrap::PlaceWeight(CVector3 const& a_v)
{
    KMecaSetLocalPosition(m_pWeight, a_v);
}

float CKHkR5BossTrap::Now() const
{
    CTimeManager const* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime const* pTime = pManager ? pManager->GetTime() : nullptr;
    // Without a manager or time object, falls back on the clock kept by the last Update, so impact
    // times stay on the same game clock that the wobble is measured with.
    return pTime ? pTime->GetTotal(IKTime::eGame) : m_fClock;
}

void CKHkR5BossTrap::Restart()
{
    IKHkMeca::Restart();
    // With the sector not loaded, the state and weight are left alone; SectorNowValid performs the
    // same reset when the sector arrives.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        ChangeState(eStateStatic);
        PlaceWeight(m_vRest);
    }
}

void CKHkR5BossTrap::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ChangeState(eStateStatic);
    PlaceWeight(m_vRest);
    m_pOutlet->WakeVolume(m_pVolume, false);
    KMecaSetHidden(GetSceneLeaf(), false);
}

void CKHkR5BossTrap::KGLObjectAttached(CSGLeaf*)
{
    CKSound* const pSound = m_pSounds ? m_pSounds->GetKSound(0) : nullptr;
    if (pSound && GetSceneLeaf())
    {
        // Ties sound 0, the one Impact plays, to the trap's own node.
        pSound->AttachToObject(GetSceneLeaf());
    }
}

void CKHkR5BossTrap::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    // The clock is stored before the states run, so a handler that falls back on Now gets this
    // frame's time. A null time keeps the last value.
    m_fClock = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : m_fClock;
    m_States.Update(this, a_pTime);
}

uint8_t CKHkR5BossTrap::GetBossTrapState() const
{
    uint8_t const u8State = GetState();
    // A value outside the enum, as before the first state change, is reported as static so the
    // boss sees only real states.
    return u8State < eStateCount ? u8State : uint8_t(eStateStatic);
}

CVector3 CKHkR5BossTrap::GetBossTrapPosition() const
{
    return KMecaWorldPosition(GetSceneLeaf());
}

// Works in any state, but only a descent turns into the wobble. The hit flag is set regardless and
// is read when a rise is entered, so a hit taken at rest speeds up the next rise, while one during
// a rise changes nothing in it and is cleared when it ends.
void CKHkR5BossTrap::Impact()
{
    CVector3 vAt;
    if (!m_pHotSpot || !m_pHotSpot->ComputeHotSpotWorldPosition(vAt))
    {
        vAt = KMecaWorldPosition(GetSceneLeaf());
    }
    m_pOutlet->Explode(&m_oExplosion, this, 0, 0, vAt);
    // Position and time are recorded before the state change because the wobble is computed
    // entirely from these two.
    m_vImpact = WeightPosition();
    m_fImpactTime = Now();
    if (GetState() == eStatePutDown)
    {
        ChangeState(eStateOscillation);
    }
    // A second impact while the sound is still playing does not start it again.
    if (!m_pOutlet->IsSoundPlaying(m_pSounds, 0))
    {
        m_pOutlet->PlaySound(m_pSounds, 0, false);
    }
    m_u8Hit = 1;
}

float CKHkR5BossTrap::GetOscillationValue(float a_fElapsed) const
{
    float const d = m_fOscillationDuration;
    if (a_fElapsed > d || m_u32KeyCount == 0 || !m_pCurve)
    {
        return 0.0f;
    }
    if (m_u32KeyCount == 1)
    {
        return m_pCurve[0].m_fValue;
    }
    for (uint32_t i = 0; i + 1 < m_u32KeyCount; ++i)
    {
        float const fA = m_pCurve[i].m_fTime * d;
        float const fB = m_pCurve[i + 1].m_fTime * d;
        // The interval is half open, so two keys at the same time never match and the division by
        // zero cannot occur. With a duration of 2 and keys (0, 0) and (0.5, -1), the times become
        // 0 and 1; at 0.5 s the result is 0 + (-1) * 0.5 / 1 = -0.5.
        if (fA <= a_fElapsed && a_fElapsed < fB)
        {
            float const fValue = m_pCurve[i].m_fValue;
            return fValue + (m_pCurve[i + 1].m_fValue - fValue) * (a_fElapsed - fA) / (fB - fA);
        }
    }
    // Nothing brackets the time (before the first key, or at the end): the last key holds.
    return m_pCurve[m_u32KeyCount - 1].m_fValue;
}

// ---- The states ------------------------------------------------------------------

uint8_t CKHkR5BossTrap::UpdateStateStatic(IKTime*, STATE_EVENT, unsigned char)
{
    // Returning its own state keeps the trap here; only ChangeState, called from outside, moves it
    // on.
    return eStateStatic;
}

uint8_t CKHkR5BossTrap::UpdateStateActivate(IKTime*, STATE_EVENT, unsigned char)
{
    return eStateActivate;
}

uint8_t CKHkR5BossTrap::UpdateStatePutDown(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        CVector3 const v = WeightPosition();
        m_Motion.m_fAcceleration = m_fDownAcceleration;
        m_Motion.m_fSpeed = 0.0f;
        m_Motion.m_fMaxSpeed = m_fDownMaxSpeed;
        m_Motion.m_vCurrent = v;
        // The drop is measured from where the weight is now, not from the rest position: a height
        // of 10 with a depth of 4 gives a target of 6.
        m_Motion.m_vTarget = CVector3(v.x, v.y - m_fDropDepth, v.z);
        m_fHoldTimer = 0.0f;
        // The volume is woken for the descent and stays awake through a wobble, until the rise
        // puts it to sleep.
        m_pOutlet->WakeVolume(m_pVolume, true);
        return eStatePutDown;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStatePutDown;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // The weight is placed before the motion advances, so it is shown at the target before the
    // hold begins. The exact comparison relies on the motion landing precisely on its target.
    PlaceWeight(m_Motion.m_vCurrent);
    if (m_Motion.m_vCurrent == m_Motion.m_vTarget)
    {
        // The timer is tested before it grows: with a hold of 0.5 s and frames of 0.25 s, the
        // third frame at the bottom starts the rise. A hold of zero rises on the first.
        if (m_fHoldTimer >= m_fDownHoldTime)
        {
            m_fHoldTimer = 0.0f;
            return eStatePutUp;
        }
        m_fHoldTimer += fDt;
        return eStatePutDown;
    }
    m_Motion.UpdateCurrentVector(fDt);
    return eStatePutDown;
}

uint8_t CKHkR5BossTrap::UpdateStatePutUp(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        // The hit flag is read once, on entry, so the speeds stay fixed for the whole rise.
        bool const bHit = m_u8Hit != 0;
        m_Motion.m_fSpeed = 0.0f;
        m_Motion.m_fAcceleration = bHit ? m_fHitUpAcceleration : m_fUpAcceleration;
        m_Motion.m_fMaxSpeed = bHit ? m_fHitUpMaxSpeed : m_fUpMaxSpeed;
        m_Motion.m_vCurrent = WeightPosition();
        m_Motion.m_vTarget = m_vRest;
        m_pOutlet->WakeVolume(m_pVolume, false);
        return eStatePutUp;
    }
    if (a_eEvent == eStateLeave)
    {
        // Cleared on leaving rather than on arrival, so a rise cut short by a restart also forgets
        // the hit.
        m_u8Hit = 0;
        return eStatePutUp;
    }
    PlaceWeight(m_Motion.m_vCurrent);
    if (m_Motion.m_vCurrent == m_Motion.m_vTarget)
    {
        return eStateStatic;
    }
    m_Motion.UpdateCurrentVector(a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f);
    return eStatePutUp;
}

uint8_t CKHkR5BossTrap::UpdateStateOscillation(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent != eStateUpdate)
    {
        return eStateOscillation;
    }
    float const fNow = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : Now();
    float const e = fNow - m_fImpactTime;
    // The strict test matches the one in GetOscillationValue: at exactly the full duration the
    // last key is still applied, and the rise then starts from wherever the weight was last
    // placed.
    if (e > m_fOscillationDuration)
    {
        return eStatePutUp;
    }
    // The offset is added to the height stored at impact, not to the current one, so offsets do
    // not build up from frame to frame.
    PlaceWeight(CVector3(m_vImpact.x, m_vImpact.y + GetOscillationValue(e), m_vImpact.z));
    return eStateOscillation;
}
