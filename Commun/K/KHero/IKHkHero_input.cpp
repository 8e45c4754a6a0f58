// The leader's reading of the player's controls: the group's input
// dictionary into the input states, the hero stick into stick values, a
// camera-relative direction, a speed mode and the wanted speed. The stick is
// read only here; followers keep what they were given.
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"

namespace
{
// A stick axis in -255..255, the sign turned as the hero reads it; a value
// that is not a number reads as the stick at rest.
int16_t StickAxis(float a_f)
{
    if (!(a_f == a_f))
    {
        return 0;
    }
    float const f = a_f < -1.0f ? -1.0f : a_f > 1.0f ? 1.0f : a_f;
    return int16_t(-int(std::trunc(f * 255.0f)));
}
}  // namespace

uint8_t IKHkHero::ReadInputAction(CKInputDico const* a_pDico, unsigned a_uIndex)
{
    if (!a_pDico || a_uIndex >= unsigned(a_pDico->m_u8ActionCount) + a_pDico->m_u8ComboCount)
    {
        return 0;
    }
    return a_pDico->GetAction(uint8_t(a_uIndex));
}

void IKHkHero::ScanPad()
{
    if (!m_pHeroGroup || !m_pu8InputStates)
    {
        return;
    }
    CKInputDico const* pDico = m_pHeroGroup->m_pInputDico;
    // Wide: with several players the products pass 255.
    unsigned const n = m_pHeroGroup->GetChildNumberOfInputActions();
    unsigned const m = m_pHeroGroup->GetChildNumberOfInputCombos();
    unsigned const uPlayers = m_pHeroGroup->GetChildNumberOfPlayers();
    unsigned const uPlayer = m_u8PlayerIndex;
    for (unsigned i = 0; i < n && i < m_u8InputCount; ++i)
    {
        m_pu8InputStates[i] = ReadInputAction(pDico, n * uPlayer + i);
    }
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    m_fActionHoldTime = pSticks && pSticks->GetPressed(IKVirtualSticks::eKeyPunchHeld)
                            ? pSticks->GetHeldTime(IKVirtualSticks::eKeyPunchHeld)
                            : 0.0f;
    for (unsigned j = 0; j < m && n + j < m_u8InputCount; ++j)
    {
        m_pu8InputStates[n + j] = ReadInputAction(pDico, n * uPlayers + m * uPlayer + j);
    }
}

void IKHkHero::TransformPadActions()
{
    // 1, 2. The stick: its values, intensity and unit direction.
    CVector2 const vStick = KGetVirtualStickPosition(IKVirtualSticks::c_uHeroStick);
    m_i16StickX = StickAxis(vStick.x);
    m_i16StickY = StickAxis(vStick.y);
    m_vStickDirection = CVector3(float(m_i16StickX), 0.0f, float(m_i16StickY));
    m_u8StickIntensity = 0;
    if (m_i16StickX != 0 || m_i16StickY != 0)
    {
        float const fLength = std::sqrt(m_vStickDirection.x * m_vStickDirection.x +
                                        m_vStickDirection.z * m_vStickDirection.z);
        m_u8StickIntensity = fLength > 254.0f ? 255 : uint8_t(std::trunc(fLength));
        m_vStickDirection = CVector3(m_vStickDirection.x / fLength, 0.0f, m_vStickDirection.z / fLength);
    }
    // 3. The highest usable row the intensity reaches.
    m_u8StickSpeedMode = 0;
    for (uint8_t i = 0; m_pSpeedModes && i < m_u8SpeedModeCount; ++i)
    {
        SHeroSpeedMode const& mode = m_pSpeedModes[i];
        if (mode.m_u8Enabled && !mode.m_u8Locked && mode.m_u8StickThreshold <= m_u8StickIntensity)
        {
            m_u8StickSpeedMode = i;
        }
    }
    bool const bIAHandedOut = (m_u32ControlFlags & eCtrlIAHandedOut) != 0;
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    // 4.
    if (!bIAHandedOut)
    {
        float fEntry = 0.0f;
        if (m_pSpeedModes && m_u8StickSpeedMode < m_u8SpeedModeCount)
        {
            uint32_t const u32Slope = m_u32SlopeModifier < 3 ? m_u32SlopeModifier : 0;
            fEntry = m_pSpeedModes[m_u8StickSpeedMode].m_afEntrySpeeds[u32Slope];
        }
        m_fWantedSpeed = fEntry * (pSticks ? pSticks->Debug_GetHeroSpeedMultiplier() : 1.0f);
    }
    // 5. Forward on the stick is the camera's forward.
    bool const bStickNull = m_vStickDirection.x == 0.0f && m_vStickDirection.z == 0.0f;
    if (!bStickNull)
    {
        if (CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
        {
            CVector3 vAxis = pCamera->m_vCurrentAt;
            TurnDirectionXZ(vAxis, GetMinYAngleBetweenVectors(CVector3(0.0f, 0.0f, 1.0f), m_vStickDirection));
            m_vStickDirection = vAxis;
        }
    }
    // 6. At rest the wanted direction stays.
    if (!bIAHandedOut)
    {
        if (!bStickNull)
        {
            m_vWantedDirection = m_vStickDirection;
        }
        else if (m_vWantedDirection.x == 0.0f && m_vWantedDirection.y == 0.0f && m_vWantedDirection.z == 0.0f)
        {
            m_vWantedDirection = m_vDirection;
        }
    }
    // 7.
    bool const bJump = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeyJump);
    bool const bAction = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeyPunchHeld);
    m_u32ControlFlags = (m_u32ControlFlags & ~(eCtrlStickJump | eCtrlStickAction)) | (bJump ? eCtrlStickJump : 0u) |
                        (bAction ? eCtrlStickAction : 0u);
    // 8.
    ChildTransformPadActions();
}
