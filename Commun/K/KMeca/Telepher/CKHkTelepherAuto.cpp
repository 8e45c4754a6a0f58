// The automatic cable car: its record, the flip and the balance of the
// upside-down cabin, the level test that knocks the rider out, the warning
// sign and the tilt gauge.
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace ktelepherauto
{
namespace
{
// World up and world down are the two rest poses of the cabin: Roll snaps to one of them when it
// ends, and Tilt starts each update from the second.
CVector3 const c_vWorldUp(0.0f, 1.0f, 0.0f);
CVector3 const c_vWorldDown(0.0f, -1.0f, 0.0f);
constexpr uint8_t c_u8BlendOpaque = 200;  // blink values from here on show the sign

bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// Zero counts as positive, so the result is never 0 and can be used as a direction factor.
float Sign(float a_f) { return a_f < 0.0f ? -1.0f : 1.0f; }

// Null is accepted because the gauge, its needle and the warning sign may be absent. Other flag
// bits are left as they were.
void SetHidden(CSGLeaf* a_pLeaf, bool a_bHidden)
{
    if (a_pLeaf)
    {
        a_pLeaf->m_ui32Flags = a_bHidden ? a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden
                                         : a_pLeaf->m_ui32Flags & ~CSGLeaf::eFlagHidden;
    }
}

// A node without a parent has its local position as its world position, so no world matrix is
// needed for it.
CVector3 NodePosition(CSGLeaf const* a_pLeaf)
{
    return CVector3(a_pLeaf->m_pParent ? a_pLeaf->WorldMatrix().pos : a_pLeaf->LocalMatrix().pos);
}

// A node facing the camera at a_vPosition, its axes given.
void Place(CSGLeaf* a_pLeaf, CVector3 const& a_vRight, CVector3 const& a_vUp, CVector3 const& a_vAt,
           CVector3 const& a_vPosition)
{
    // The whole local matrix is replaced, so a rotation applied after an earlier placement does
    // not add up from frame to frame.
    CMatrix34 m;
    m.right = a_vRight;
    m.up = a_vUp;
    m.at = a_vAt;
    m.pos = a_vPosition;
    a_pLeaf->SetLocalMatrix(&m);
}

CKSrvCamera const* Camera() { return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr; }
}  // namespace
}  // namespace ktelepherauto

// ---- Record ---------------------------------------------------------------------------

void CKHkTelepherAuto::Destroy()
{
    // The count is cleared together with the curve, because UpdateWarningNode uses the count to
    // decide whether there is a curve to read.
    CKHkTelepher::Destroy();
    delete[] m_aWarningBlink;
    m_aWarningBlink = nullptr;
    m_uWarningBlinkCount = 0;
}

// Reads in file order: the base record, the context action, eleven floats, the blink count with
// its curve for a level record, then four references. A short read or a non-finite float gives 0,
// and members read before that point keep their new values.
int CKHkTelepherAuto::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    using ktelepherauto::ReadFinite;
    if (!CKHkTelepher::Load(a_pFile, a_eType) || !KFileReadExact(a_pFile, &m_uContextAction, 4))
    {
        return 0;
    }
    // The order of this array is the order of the floats in the file; moving an entry shifts the
    // values between members.
    float* const apfFloats[] = {&m_fRollSpeed,   &m_fTiltInputMax,    &m_fTiltInputRate,  &m_fTiltFall,
                                &m_fTiltMax,     &m_fHitRadius,       &m_fHitHeightOffset, &m_fEndMargin,
                                &m_fWarningOffset1, &m_fWarningOffset2, &m_fWarningDuration};
    for (float* pf : apfFloats)
    {
        if (!ReadFinite(a_pFile, *pf))
        {
            return 0;
        }
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // Later records carry the count without its curve: the level's curve stays.
    if (a_eType == eSerializationLevel)
    {
        // The previous curve is released first, so loading a level record again does not leak it,
        // and a count of 0 leaves the car without a curve.
        delete[] m_aWarningBlink;
        m_aWarningBlink = nullptr;
        m_uWarningBlinkCount = 0;
        if (u32Count != 0)
        {
            // Each entry takes 8 bytes, two floats. The size is checked before allocating, so a
            // bad count cannot ask for a huge array, and the product is 64-bit: a count of
            // 0x20000000 would wrap to 0 in 32 bits.
            if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * 8))
            {
                return 0;
            }
            // Entries are stored as pairs: the time of entry i at index 2i, its value at 2i + 1.
            m_aWarningBlink = new float[size_t(u32Count) * 2];
            m_uWarningBlinkCount = u32Count;
            for (uint32_t i = 0; i < u32Count * 2; ++i)
            {
                if (!ReadFinite(a_pFile, m_aWarningBlink[i]))
                {
                    return 0;
                }
            }
        }
    }
    // The chain keeps the file order and stops at the first reference that fails to read.
    return KReadReferenceOfKind(a_pFile, m_pGauge, CSGLeaf::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pGaugeNeedle, CSGLeaf::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pWarningNode, CSGLeaf::c_uIdent, false) &&
                   KReadReferenceOfKind(a_pFile, m_pAutoSounds, CKSoundDictionaryID::c_uIdent, false)
               ? 1
               : 0;
}

void CKHkTelepherAuto::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    CKHkTelepher::KGLObjectAttached(a_pLeaf);
    CSGLeaf* pNode = GetSceneLeaf();
    for (uint8_t i : {eAutoSoundFlip, eAutoSoundTilt})
    {
        if (CKSound* pSound = AutoSound(i); pSound && pNode)
        {
            pSound->AttachToObject(pNode);
        }
    }
}

// ---- Messages -------------------------------------------------------------------------

unsigned CKHkTelepherAuto::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base car sees the message first, and its answers 2 and 3 are passed on unchanged. The
    // three messages of this class are then served while the car is activated and its sector
    // loaded; otherwise the base answer is reduced to 0 or 1.
    unsigned const uBase = CKHkTelepher::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool const bOwn = a_usMessage == c_usWarning || a_usMessage == c_usContextAction || a_usMessage == c_usHeroHit;
    if (!bOwn || !IsActivated() || (m_u32Flags & eLifeSectorNotLoaded))
    {
        return uBase == 0 ? 0 : 1;
    }
    if (!a_pData)
    {
        return 0;
    }
    switch (a_usMessage)
    {
        case c_usWarning:
            // A new warning replaces a running one: its time restarts and both kind bits are
            // cleared before one is set, so at most one is on. A data byte of 0 means above, any
            // other value below.
            m_fWarningTime = 0.0f;
            m_u32Flags = (m_u32Flags & ~(c_u32FlagWarningAbove | c_u32FlagWarningBelow)) |
                         (*static_cast<uint8_t const*>(a_pData) == 0 ? c_u32FlagWarningAbove : c_u32FlagWarningBelow);
            break;
        case c_usContextAction:
            // The sender's buffer receives the answer, so it must have room for a 32-bit value.
            static_cast<uint32_t*>(a_pData)[0] = m_uContextAction;
            break;
        default:
        {
            // The sender's structure is filled in place. Its m_vHitPosition receives the vector
            // from the obstacle to the rider that CheckNewPos stored before calling ReleaseHero.
            SHeroHitProperties& rHit = *static_cast<SHeroHitProperties*>(a_pData);
            std::copy(std::begin(c_afHitValues), std::end(c_afHitValues), rHit.m_afValues);
            rHit.m_vHitPosition = m_vHitDir;
            rHit.m_u8Byte0 = 0;
            rHit.m_u8Byte1 = 1;
            break;
        }
    }
    return 0;
}

// ---- Lifecycle --------------------------------------------------------------------------

void CKHkTelepherAuto::SectorNowValid()
{
    CKHkTelepher::SectorNowValid();
    // The smoothed stick input goes back to zero, with the rate from the record as its speed.
    m_oTiltInput = {0.0f, m_fTiltInputRate, 0.0f};
    m_fTilt = 0.0f;
    for (CSGLeaf* pLeaf : {m_pGauge, m_pGaugeNeedle, m_pWarningNode})
    {
        ktelepherauto::SetHidden(pLeaf, true);
    }
    // A unit vector stands in until the first contact, so a hit request made earlier does not get
    // a zero direction.
    m_vHitDir = CVector3(0.0f, 0.0f, 1.0f);
}

void CKHkTelepherAuto::SectorNowInvalid()
{
    CKHkTelepher::SectorNowInvalid();
    for (CSGLeaf* pLeaf : {m_pGauge, m_pGaugeNeedle, m_pWarningNode})
    {
        ktelepherauto::SetHidden(pLeaf, true);
    }
}

// ---- States ---------------------------------------------------------------------------

uint8_t CKHkTelepherAuto::UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    // The base row runs first and decides the next state. This row, like the three after it, adds
    // the stopping of the looping tilt sound on entry, since that sound does not end by itself.
    uint8_t const u8Next = CKHkTelepher::UpdateStateOff(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        StopAutoSound(eAutoSoundTilt);
    }
    return u8Next;
}

uint8_t CKHkTelepherAuto::UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateEnterIntoCabin(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        StopAutoSound(eAutoSoundTilt);
    }
    return u8Next;
}

uint8_t CKHkTelepherAuto::UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateLeaveCabin(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        StopAutoSound(eAutoSoundTilt);
    }
    return u8Next;
}

uint8_t CKHkTelepherAuto::UpdateStateJumpFromNacelle(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    // This state is also entered straight from ReleaseHero when the level test knocks the rider
    // out.
    uint8_t const u8Next = CKHkTelepher::UpdateStateJumpFromNacelle(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        StopAutoSound(eAutoSoundTilt);
    }
    return u8Next;
}

uint8_t CKHkTelepherAuto::UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    uint8_t const u8Next = CKHkTelepher::UpdateStateMove(a_pTime, a_eEvent, a_u8State);
    if (a_eEvent == eStateEnter)
    {
        // Every ride starts upright, with no warning.
        m_fWarningTime = 0.0f;
        // ReleaseHero leaves these flags alone, so a ride cut short while upside down or rolling
        // could otherwise pass them to the next one.
        m_u32Flags &= ~(c_u32FlagUpsideDown | c_u32FlagWarningAbove | c_u32FlagWarningBelow | c_u32FlagRolling);
    }
    else if (a_eEvent == eStateLeave)
    {
        StopAutoSound(eAutoSoundTilt);
    }
    else if (m_pHero && m_pHero->ExtGetPlayer() >= 0)
    {
        // The action button flips the cabin: nothing else may take it during the ride.
        IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        // The kind is checked before the cast. The player number was tested above because a
        // negative one would turn into a large index in the uint8_t conversion.
        if (pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent))
        {
            static_cast<IKCommonGameManager*>(pManager)->ExtAddUsableObject(this, EHeroTakeControlPriority(1),
                                                                           uint8_t(m_pHero->ExtGetPlayer()));
        }
    }
    return u8Next;
}

// ---- Flip, balance and roll -----------------------------------------------------------

bool CKHkTelepherAuto::NearTheEnd() const { return m_fPathPos > PathLength() - m_fEndMargin; }

// Turns the rider's stick into a signed sideways push, adds it to the pendulum force and starts a
// flip on the action button. NacelleDynamic skips this call during a roll and near the end, so a
// roll cannot be reversed by the button halfway.
float CKHkTelepherAuto::ScanPAD()
{
    if (!m_pHero)
    {
        return 0.0f;
    }
    CVector3 vDirection;
    uint8_t u8Intensity = 0;
    bool bAction = false;
    // The stick and the button come from one of two sources, the computed joy properties or the
    // pad, and are treated alike from here on.
    if (m_pHero->ExtGetIAControl())
    {
        SHeroExtJoyProperties oJoy{};
        m_pHero->ExtComputeJoyProperties(&oJoy);
        vDirection = oJoy.m_vDirection;
        u8Intensity = oJoy.m_u8Intensity;
        bAction = oJoy.m_u8Action != 0;
    }
    else
    {
        vDirection = m_pHero->ExtGetJoyDir();
        u8Intensity = m_pHero->ExtGetJoyIntensity();
        bAction = m_pHero->ExtGetJoyAction();
    }
    CKSrvCamera const* pCamera = ktelepherauto::Camera();
    // Only the part of the stick along the camera's right axis counts. Without a camera the push
    // is 0, yet the button still flips the cabin.
    float s = pCamera ? float(u8Intensity) * KVec::Dot(vDirection, pCamera->m_vCurrentRight) : 0.0f;
    if (m_u32Flags & c_u32FlagUpsideDown)
    {
        s = -s;
    }
    // Scales an intensity of 0 to 255 to about 0 to 1: a full push to the camera's right gives
    // 1.0, an intensity of 128 gives 0.5.
    s *= 0.003922f;
    if (CSGLeaf const* pNode = GetSceneLeaf())
    {
        m_vPendulumForce[0] += pNode->LocalMatrix().right.x * s;
        m_vPendulumForce[1] += pNode->LocalMatrix().right.z * s;
    }
    if (bAction)
    {
        // The upside-down bit holds the pose to reach, not the present one, so it is toggled at
        // the start of the roll. The rolling bit stays set until Roll reaches that pose.
        m_u32Flags = (m_u32Flags & c_u32FlagUpsideDown) ? (m_u32Flags & ~c_u32FlagUpsideDown) | c_u32FlagRolling
                                                         : m_u32Flags | c_u32FlagUpsideDown | c_u32FlagRolling;
        if (CKSound* pSound = AutoSound(eAutoSoundFlip))
        {
            pSound->Play(0.0f);
        }
        StopAutoSound(eAutoSoundTilt);
    }
    return s;
}

// Chooses one motion per update: the base pendulum when upright, Roll between the two poses, or
// Tilt when upside down. The flags carry that choice from frame to frame.
void CKHkTelepherAuto::NacelleDynamic(IKTime* a_pTime)
{
    // All three nodes are hidden at the start of each update; Tilt and UpdateWarningNode show
    // again what this frame needs, so nothing lingers after a change of motion.
    for (CSGLeaf* pLeaf : {m_pGauge, m_pGaugeNeedle, m_pWarningNode})
    {
        ktelepherauto::SetHidden(pLeaf, true);
    }
    bool const bNearEnd = NearTheEnd();
    // Outside the ride, or upright and at rest within the end margin, the base swing does
    // everything. A cabin still upside down or rolling near the end goes on below until it is
    // upright.
    if (GetState() != eStateMove || (!(m_u32Flags & (c_u32FlagUpsideDown | c_u32FlagRolling)) && bNearEnd))
    {
        StopAutoSound(eAutoSoundTilt);
        CKHkTelepher::NacelleDynamic(a_pTime);
        return;
    }
    float s = 0.0f;
    // With the test above, the cabin is upside down or rolling here. A roll that was heading down
    // turns into one heading upright; if its top still points above the horizon and is sinking,
    // Roll ends it upright in this same update.
    if (bNearEnd)
    {
        // No flipping near the end: the cabin arrives upright.
        m_u32Flags = (m_u32Flags & ~c_u32FlagUpsideDown) | c_u32FlagRolling;
    }
    else if (!(m_u32Flags & c_u32FlagRolling))
    {
        s = ScanPAD();
    }
    // The flag is tested again instead of in an else branch because ScanPAD may just have set it,
    // in which case the roll starts in this update.
    if (m_u32Flags & c_u32FlagRolling)
    {
        Roll(a_pTime, s);
    }
    else if (m_u32Flags & c_u32FlagUpsideDown)
    {
        Tilt(a_pTime, s);
    }
    else
    {
        CKHkTelepher::NacelleDynamic(a_pTime);
        StopAutoSound(eAutoSoundTilt);
    }
    UpdateWarningNode(a_pTime);
}

// Turns the cabin around its forward axis at a fixed speed until it passes the pose wanted, then
// sets that pose exactly. The stick matters just in the first update of a roll, when the direction
// is chosen.
void CKHkTelepherAuto::Roll(IKTime* a_pTime, float a_fStick)
{
    ApplyPosition(a_pTime);
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    // The forward axis follows the cable while the present up axis guides the rest, so the part of
    // the roll already done is kept.
    pNode->SetLocalAtWithRespectToUp(m_vPathDir, CVector3(pNode->LocalMatrix().up));
    bool const bBackUpright = !(m_u32Flags & c_u32FlagUpsideDown);
    // m_fTilt doubles as a marker: c_fRollChosen means the direction is settled. Otherwise it is
    // chosen in this order: the side of a tilt at its limit, the stick, the side of the lean on
    // the way back up, and on the way down the sign of the right axis's height.
    if (m_fTilt != c_fRollChosen)
    {
        float fSign = 1.0f;
        // The exact comparison works because Tilt sets the angle to the limit itself when it is
        // reached or passed.
        if (std::fabs(m_fTilt) == m_fTiltMax)
        {
            fSign = ktelepherauto::Sign(m_fTilt);
        }
        else if (a_fStick != 0.0f)
        {
            fSign = ktelepherauto::Sign(a_fStick);
        }
        else if (bBackUpright)
        {
            fSign = ktelepherauto::Sign(m_fTilt);
        }
        else
        {
            fSign = pNode->LocalMatrix().right.y < 0.0f ? -1.0f : 1.0f;
        }
        // The record's roll speed keeps its size and takes a new sign; fabs removes the sign left
        // by the previous roll.
        m_fRollSpeed = std::fabs(m_fRollSpeed) * fSign;
        m_fTilt = c_fRollChosen;
    }
    float const fUpBefore = pNode->LocalMatrix().up.y;
    pNode->LocalRotate(CVector3(pNode->LocalMatrix().at), m_fRollSpeed * m_fStep);
    float const fUpAfter = pNode->LocalMatrix().up.y;
    CVector3 const vAt(pNode->LocalMatrix().at);
    // Upright is recognised when the height of the up axis starts to fall. Rolling from 8 degrees
    // before the top to 2 degrees before it raises it from 0.990 to 0.999, so the roll goes on;
    // reaching 8 degrees past it drops it to 0.990 and ends it. Requiring a positive height keeps
    // a roll that first passes the bottom from ending there.
    if (bBackUpright && fUpBefore > 0.0f && fUpAfter < fUpBefore)
    {
        // The top is passed: exactly upright, and the swing starts afresh.
        m_u32Flags &= ~c_u32FlagRolling;
        m_oTiltInput = {0.0f, m_fTiltInputRate, 0.0f};
        // Zero also removes the direction marker, so the next roll chooses afresh.
        m_fTilt = 0.0f;
        pNode->SetLocalUpWithRespectToAt(ktelepherauto::c_vWorldUp, vAt);
        InitDynamic();
    }
    else if (!bBackUpright && fUpBefore < 0.0f && fUpAfter > fUpBefore)
    {
        // The bottom is passed: exactly upside down, leaning the way it rolled.
        m_u32Flags &= ~c_u32FlagRolling;
        // A small lean replaces the marker and gives the fall its side. A plain zero would always
        // fall to the positive side, whichever way the cabin had rolled.
        m_fTilt = m_fRollSpeed < 0.0f ? -0.001f : 0.001f;
        m_oTiltInput = {0.0f, m_fTiltInputRate, 0.0f};
        pNode->SetLocalUpWithRespectToAt(ktelepherauto::c_vWorldDown, vAt);
    }
}

// Balances the upside-down cabin: the lean feeds itself and grows towards the limit unless the
// stick pushes against it. At the limit the cabin rolls back upright.
void CKHkTelepherAuto::Tilt(IKTime* a_pTime, float a_fStick)
{
    ApplyPosition(a_pTime);
    CSGLeaf* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    // Each update starts from exactly upside down and applies the full angle below, so m_fTilt is
    // the whole lean and not a step added to the matrix.
    pNode->SetLocalUpWithRespectToAt(ktelepherauto::c_vWorldDown, m_vPathDir);
    // The speed follows the stick's strength. A centred stick picks the positive target below, but
    // has zero speed to move towards it.
    m_oTiltInput.m_fSpeed = std::fabs(a_fStick) * m_fTiltInputRate;
    m_oTiltInput.m_fTarget = a_fStick < 0.0f ? -m_fTiltInputMax : m_fTiltInputMax;
    float const h = m_oTiltInput.UpdateCurrentValue(m_fStep);
    float fRatio = 1.0f;
    float const M = m_fTiltMax;
    if (M > 0.0f)
    {
        // Per update, not per second: the fall grows with the tilt between 15% and 85% of the limit.
        float const fLean = std::min(0.85f * M, std::max(std::fabs(m_fTilt), 0.15f * M));
        // With a limit of 1, a tilt of 0.001 grows by 0.15 times m_fTiltFall, a tilt of 0.5 by
        // half of it and one of 0.95 by 0.85 times. The stick's share h is added on top, and holds
        // the cabin when it has the opposite sign and the same size.
        m_fTilt += h + ktelepherauto::Sign(m_fTilt) * fLean / M * m_fTiltFall;
        CVector3 vAxis(pNode->LocalMatrix().at);
        vAxis.y = 0.0f;
        // The axis is flattened to the horizontal; if the cable ran straight up nothing would be
        // left of it, and the test avoids dividing by zero.
        if (float const fLength = KVec::Length(vAxis); fLength > 0.0f)
        {
            pNode->LocalRotate(KVec::Scale(vAxis, 1.0f / fLength), m_fTilt);
        }
        // The roll begins in the next update, as NacelleDynamic has already chosen this one's
        // motion. Clamping to the exact limit tells Roll which side the cabin fell to: with a
        // limit of 1.2, a tilt of 1.25 becomes 1.2.
        if (std::fabs(m_fTilt) >= M)
        {
            m_u32Flags = (m_u32Flags & ~c_u32FlagUpsideDown) | c_u32FlagRolling;
            m_fTilt = ktelepherauto::Sign(m_fTilt) * M;
        }
        fRatio = std::fabs(m_fTilt / M);
    }
    else
    {
        // No limit to balance within: the cabin rolls back upright at once.
        m_u32Flags = (m_u32Flags & ~c_u32FlagUpsideDown) | c_u32FlagRolling;
    }
    ShowGauge();
    if (CKSound* pSound = AutoSound(eAutoSoundTilt))
    {
        pSound->SetLoop(true);
        // The pitch rises from 0.5 when balanced to 1.5 at the limit, and changes on the playing
        // sound, which is started only if it is not already running.
        pSound->SetPitch(0.5f + std::min(fRatio, 1.0f));
        if (!pSound->HasPlayingInstance())
        {
            pSound->Play(0.0f);
        }
    }
}

void CKHkTelepherAuto::ShowGauge()
{
    CSGLeaf const* pNode = GetSceneLeaf();
    CKSrvCamera const* pCamera = ktelepherauto::Camera();
    ktelepherauto::SetHidden(m_pGauge, false);
    ktelepherauto::SetHidden(m_pGaugeNeedle, false);
    if (!pNode || !pCamera)
    {
        return;
    }
    CVector3 const vPosition = ktelepherauto::NodePosition(pNode);
    // Negating both the right and the up axis turns the gauge half a turn in the screen plane
    // without mirroring it.
    CVector3 const vRight = KVec::Scale(pCamera->m_vCurrentRight, -1.0f);
    CVector3 const vUp = KVec::Scale(pCamera->m_vCurrentUp, -1.0f);
    for (CSGLeaf* pLeaf : {m_pGauge, m_pGaugeNeedle})
    {
        if (pLeaf)
        {
            ktelepherauto::Place(pLeaf, vRight, vUp, pCamera->m_vCurrentAt, vPosition);
        }
    }
    if (m_pGaugeNeedle)
    {
        // The needle turns after Place has reset its matrix, so it shows the tilt itself, not a
        // sum over frames.
        m_pGaugeNeedle->LocalRotate(pCamera->m_vCurrentAt, m_fTilt);
    }
}

// ---- Warning sign -----------------------------------------------------------------------

void CKHkTelepherAuto::UpdateWarningNode(IKTime*)
{
    uint32_t const u32Kind = m_u32Flags & (c_u32FlagWarningAbove | c_u32FlagWarningBelow);
    if (!u32Kind)
    {
        return;
    }
    // Tested before the time is advanced, so a duration of 0 ends the warning at once and the
    // division further down never sees it.
    if (m_fWarningTime >= m_fWarningDuration)
    {
        m_fWarningTime = 0.0f;
        m_u32Flags &= ~u32Kind;
        return;
    }
    // The time runs even when the sign cannot be drawn, so the warning still expires.
    m_fWarningTime += m_fStep;
    CSGLeaf const* pNode = GetSceneLeaf();
    CKSrvCamera const* pCamera = ktelepherauto::Camera();
    if (!m_pWarningNode || !pNode || !pCamera)
    {
        return;
    }
    ktelepherauto::SetHidden(m_pWarningNode, false);
    bool const bUpsideDown = m_u32Flags & c_u32FlagUpsideDown;
    CVector3 vRight = pCamera->m_vCurrentRight;
    CVector3 vUp = pCamera->m_vCurrentUp;
    CVector3 vPosition = ktelepherauto::NodePosition(pNode);
    // The sign sits on the cabin itself when the pose already answers the warning's kind by this
    // table: above with an upright cabin, below with an upside-down one. In the other two cases it
    // is moved away by its offset.
    if (u32Kind == c_u32FlagWarningAbove)
    {
        if (bUpsideDown)
        {
            vPosition = KVec::AddScaled(vPosition, vUp, m_fWarningOffset1);
        }
    }
    else
    {
        // The sign for below is turned half a turn, and since vUp is reversed too, its offset goes
        // down the screen.
        vRight = KVec::Scale(vRight, -1.0f);
        vUp = KVec::Scale(vUp, -1.0f);
        if (!bUpsideDown)
        {
            vPosition = KVec::AddScaled(vPosition, vUp, m_fWarningOffset2);
        }
    }
    ktelepherauto::Place(m_pWarningNode, vRight, vUp, pCamera->m_vCurrentAt, vPosition);
    // The blink: the curve's value between the two entries around the warning's progress.
    if (m_uWarningBlinkCount < 2 || !m_aWarningBlink || !m_pWarningNode->IsKindOfClass(CNode::c_uIdent))
    {
        return;
    }
    float const fTau = m_fWarningTime / m_fWarningDuration;
    for (uint32_t i = 0; i + 1 < m_uWarningBlinkCount; ++i)
    {
        float const t0 = m_aWarningBlink[2 * i];
        float const t1 = m_aWarningBlink[2 * i + 2];
        // The strict comparisons skip entries with equal times, which would divide by zero. When
        // the progress falls in no interval, the alpha set earlier stays.
        if (t0 < fTau && fTau < t1)
        {
            float const v0 = m_aWarningBlink[2 * i + 1];
            // Between values 0 at time 0 and 255 at time 0.5, a progress of 0.25 gives 127.5 and
            // hides the sign, while 0.4 gives 204 and shows it fully. The sign is never half
            // transparent.
            float const v = v0 + (m_aWarningBlink[2 * i + 3] - v0) * (fTau - t0) / (t1 - t0);
            KSetNodeGeometriesAlpha(static_cast<CNode*>(m_pWarningNode),
                                    v >= ktelepherauto::c_u8BlendOpaque ? 0xFF : 0x00);
            return;
        }
    }
}

// ---- The level test ---------------------------------------------------------------------

bool CKHkTelepherAuto::CheckNewPos(CVector3 const& a_vPosition, IKTime*)
{
    // The level test is off in the end margin, where NacelleDynamic also brings the cabin upright.
    if (NearTheEnd())
    {
        return true;
    }
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode || !m_pAuxHotSpot1)
    {
        return true;
    }
    // The riding mesh is off during the queries so that the car does not collide with itself. No
    // path returns before it is switched on again below.
    SetMesh(c_u8MeshRiding, false);
    CVector3 p;
    m_pAuxHotSpot1->ComputeHotSpotWorldPosition(p);
    CVector3 const vRider = m_pHero && m_pHero->ExtGetMovable() ? ktelepherauto::NodePosition(m_pHero->ExtGetMovable())
                                                                : ktelepherauto::NodePosition(pNode);
    bool bHit = false;
    CGroundContactDatasIn oIn;
    oIn.m_fFirstDepthTolerance = 2.0f;
    oIn.m_fSecondDepthTolerance = 2.0f;
    oIn.m_ui32IncludeMask = 1;
    oIn.m_ui32ExcludeMask = 0;
    CGroundContactDatasInOut oContact;
    CKSrvCollision::GetGroundContact(oIn, &oContact, &p, 1);
    // Ground contact at the hot spot is tried first; the sweep against ground edges runs only when
    // it finds nothing.
    if (oContact.m_pMesh && (oContact.m_i32State == 1 || oContact.m_i32State == 2))
    {
        CVector3 vContact;
        oContact.ComputeWorldProjectionOnGround(vContact);
        m_vHitDir = KVec::Sub(vRider, vContact);
        bHit = true;
    }
    else if (CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr)
    {
        // An upside-down cabin, recognised by its present up axis and not by the flag, is probed
        // lower by the height offset.
        if (pNode->LocalMatrix().up.y < 0.0f)
        {
            p.y -= m_fHitHeightOffset;
        }
        CLine oLine;
        oLine.m_vOrigin = p;
        // The sweep covers this frame's move, from the node's present position to the proposed
        // one, but starts at the hot spot.
        oLine.m_vDirection = KVec::Sub(a_vPosition, CVector3(pNode->LocalMatrix().pos));
        CSlideGroundEdgeDatasOut oSlide;
        int const iResult =
            pCollision->SlideOnGroundEdges(oLine, m_fHitRadius, m_fHitRadius, oSlide, nullptr, nullptr, true);
        if (iResult >= 1 && iResult <= 3)
        {
            // The contact point is taken as the end of the move plus the slide's correction, and
            // the hit points from there to the rider.
            CVector3 const vCrossing = KVec::Add(KVec::Add(p, oLine.m_vDirection), oSlide.m_vCorrection);
            m_vHitDir = KVec::Sub(vRider, vCrossing);
            bHit = true;
        }
    }
    SetMesh(c_u8MeshRiding, true);
    if (bHit)
    {
        ReleaseHero();
    }
    // False refuses the new position. That holds for an empty cabin too, for which ReleaseHero
    // does nothing.
    return !bHit;
}

void CKHkTelepherAuto::ReleaseHero()
{
    if (!m_pHero)
    {
        return;
    }
    // The order matters: the rider is moved and hit while m_pHero is still set, and GiveBackHero,
    // which ends with no rider, comes after. The state changes last.
    MoveRiderToWorld(nullptr);
    m_pHero->ExtForceHit(this);
    GiveBackHero();
    m_States.Change(this, nullptr, eStateJumpFromNacelle);
    PlaySound(eSoundEnd);
}

// ---- Helpers ----------------------------------------------------------------------------

CKSound* CKHkTelepherAuto::AutoSound(uint8_t a_u8Index) const
{
    // Without a dictionary there is no sound, so callers test the result for null before using it.
    return m_pAutoSounds ? m_pAutoSounds->GetKSound(a_u8Index) : nullptr;
}

void CKHkTelepherAuto::StopAutoSound(uint8_t a_u8Index)
{
    if (CKSound* pSound = AutoSound(a_u8Index))
    {
        pSound->Stop();
    }
}
