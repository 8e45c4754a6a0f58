// The combos' outlet onto the live services: the HUD callback, the host, the
// running game's colorizer, the camera service and the input module; each
// call does nothing when what it needs is missing.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"

#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KIL/CKInput.h"

CKR5ComboOutlet* CKR5ComboOutlet::Services()
{
    static CKR5ComboOutlet s_Outlet;
    return &s_Outlet;
}

void CKR5ComboOutlet::SetCurrentCombo(uint8_t a_u8Combo)
{
    qCZ4HudBridge::GetHudCallback()->SetCurrentCombo(ER5Combos(a_u8Combo));
}

void CKR5ComboOutlet::UpdateComboGauge(float a_fRatio)
{
    qCZ4HudBridge::GetHudCallback()->UpdateComboGauge(a_fRatio);
}

void CKR5ComboOutlet::SpamPrompt(bool a_bShow)
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        if (a_bShow)
        {
            pHost->PlaySpamInputForPotionCombo();
        }
        else
        {
            pHost->StopSpamInputForPotionCombo();
        }
    }
}

void CKR5ComboOutlet::ColorizeScreen(CColor const& a_Color, uint8_t a_u8Blend)
{
    if (CColorizedScreenFx* pFx = CColorizedScreenFx::Find())
    {
        pFx->SetColorizeParameters(a_Color, CMaterial::EBlendMode(a_u8Blend), CColorizedScreenFx::ePriority0,
                                   CColorizedScreenFx::eColorHold, g_opacWhite, 1.0f, 1.0f);
        pFx->SetActive(true);
    }
}

void CKR5ComboOutlet::ClearScreenColorization()
{
    if (CColorizedScreenFx* pFx = CColorizedScreenFx::Find())
    {
        pFx->SetActive(false);
    }
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
    }
}

bool CKR5ComboOutlet::CameraAxes(CVector3& a_rvRight, CVector3& a_rvUp, CVector3& a_rvForward)
{
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        return false;
    }
    a_rvRight = pCamera->m_vCurrentRight;
    a_rvUp = pCamera->m_vCurrentUp;
    a_rvForward = pCamera->m_vCurrentAt;
    return true;
}

void CKR5ComboOutlet::StopFirstPadMotors()
{
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
    for (uint8_t u8Motor = 0; pInput && u8Motor < 2; ++u8Motor)
    {
        if (SKMotorState* pMotor = pInput->GetMotor(0, u8Motor))
        {
            pMotor->m_u8Requested = 0;
        }
    }
}
