// The screen flash and its data.
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFxCommon.h"

// Flashes a billboard in two phases, first growing to its full size and then fading to
// transparent, after which it stops itself. The data object owns the texture and can ask the
// service to start the effect when it receives the start message. StartFx copies size, colour and
// fade speed into the node, and UpdateFx advances one phase at a time from those copies.
K_REGISTER_CLASS(CKFlashNode2dFx, 12, CKFlashNode2dFx::c_uClassID, 1);

void CKFlashFxData::Destroy()
{
    FxReleaseTexture(m_pTexture);
}

int CKFlashFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    FxReleaseTexture(m_pTexture);
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_fGrowthSpeed, 4) ||
        !KFileReadExact(a_pFile, &m_fFadeSpeed, 4) || !KFileReadExact(a_pFile, &m_vSize, 8) ||
        !FxReadTexture(a_pFile, m_pTexture) || !KFileReadExact(a_pFile, &m_Color, 4))
    {
        // The colour follows the texture in the file, so a failure there would otherwise leave a
        // texture from a failed load held.
        FxReleaseTexture(m_pTexture);
        return 0;
    }
    return 1;
}

int CKFlashFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(&m_fGrowthSpeed, 4) == 4 &&
                   a_pFile->Write(&m_fFadeSpeed, 4) == 4 && a_pFile->Write(&m_vSize, 8) == 8 &&
                   FxWriteTexture(a_pFile, m_pTexture) && a_pFile->Write(&m_Color, 4) == 4
               ? 1
               : 0;
}

unsigned CKFlashFxData::MessageProc(unsigned short a_u16Message, void*)
{
    // Returns 1 for a message it does not handle and 0 for the start message, even when there is
    // no service to start the effect.
    if (a_u16Message != eFxMsgStart)
    {
        return 1;
    }
    if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
    {
        pService->StartEffect(this, this);
    }
    return 0;
}

CBillboard2d* CKFlashNode2dFx::GetBillboard() const
{
    return KReferenceOfKind<CBillboard2d>(m_pNode, CBillboard2d::c_uIdent);
}

void CKFlashNode2dFx::StartFx()
{
    IKNode2dFx::StartFx();
    CBillboard2d* pBoard = GetBillboard();
    if (!m_pData)
    {
        return;
    }
    m_vSize = (m_pData->m_u8Options & CKFlashFxData::c_u8OptionGrowFromSmall) ? CVector2{0.01f, 0.01f}
                                                                             : m_pData->m_vSize;
    // Without a texture the colour keeps its own alpha, and the fade starts from that.
    CColor Color = m_pData->m_Color;
    if (m_pData->m_pTexture && pBoard)
    {
        pBoard->SetTexture(m_pData->m_pTexture);
        Color.a = 255;  // a textured flash starts opaque
        pBoard->SetColor(Color);
    }
    m_Color.SetCurrentColor(Color);
    // UpdateFx multiplies by 255 again, so the step is simply m_fFadeSpeed times the frame time:
    // 510 and 0.1 s give 51.
    m_Color.m_fRate = m_pData->m_fFadeSpeed / 255.0f;
    // Target and start share red, green and blue, so only the alpha has a distance to cover.
    m_Color.m_Target = CColor{Color.r, Color.g, Color.b, 0};
    if (pBoard)
    {
        pBoard->SetColor(m_Color.m_Current);
        pBoard->SetPos(CVector2{0.5f, 0.5f});
        pBoard->SetBillboardSize(m_vSize);
        FxMarkBuilt(pBoard);
    }
    Show();
}

void CKFlashNode2dFx::UpdateFx(IKTime* a_pTime)
{
    if (!m_pData)
    {
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    CBillboard2d* pBoard = GetBillboard();
    // Only the width decides. From 0.01 towards 1 with speed 2 and 0.1 s frames, five updates
    // reach 1.01 and the sixth starts the fade. A flash started at full size still grows once
    // because equality counts, and a growth speed of 0 would hold it in this phase.
    if (m_vSize.x <= m_pData->m_vSize.x)
    {
        m_vSize.x += m_pData->m_fGrowthSpeed * fDt;
        m_vSize.y += m_pData->m_fGrowthSpeed * fDt;
        if (pBoard)
        {
            pBoard->SetBillboardSize(m_vSize);
        }
        return;
    }
    if (m_Color.m_Current != m_Color.m_Target)
    {
        m_Color.Step(fDt * m_Color.m_fRate * 255.0f);
        if (pBoard)
        {
            pBoard->SetColor(m_Color.m_Current);
        }
    }
    // The target alpha is 0, so an untextured flash whose colour has alpha 0 ends at the first
    // update after the growth.
    if (m_Color.m_Current.a == m_Color.m_Target.a)
    {
        StopFx();
    }
}

void CKFlashNode2dFx::StopFx()
{
    IKNode2dFx::StopFx();
    if (CBillboard2d* pBoard = GetBillboard())
    {
        // Detaches the data's texture from the board; StartFx sets it again for the next flash.
        pBoard->RemoveTexture();
    }
    Hide();
}
