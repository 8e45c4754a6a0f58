// The screen filter and its data.
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFxCommon.h"

// Tints the screen with a billboard whose colour moves from a start colour to a target colour. The
// data object owns the texture and holds both colours and the speed; StartFx copies the colours
// and speed into the node's m_Color, and UpdateFx steps that and hands the result to the board.
// Reaching the target does not end the effect, so the filter stays until StopFx is called.
K_REGISTER_CLASS(CKFilterNode2dFx, 12, CKFilterNode2dFx::c_uClassID, 1);

void CKFilterFxData::Destroy()
{
    FxReleaseTexture(m_pTexture);
}

int CKFilterFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Drops the texture of an earlier load before the read below can replace the pointer.
    FxReleaseTexture(m_pTexture);
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_fColorSpeed, 4) ||
        !KFileReadExact(a_pFile, &m_TargetColor, 4) || !KFileReadExact(a_pFile, &m_StartColor, 4) ||
        !FxReadTexture(a_pFile, m_pTexture) || !KFileReadExact(a_pFile, &m_u8Flag, 1) ||
        !KFileReadExact(a_pFile, &m_u8Byte, 1))
    {
        // The texture is read before the last two bytes, so it may already be held when one of
        // them fails. Plain fields read up to then keep their new values.
        FxReleaseTexture(m_pTexture);
        return 0;
    }
    return 1;
}

int CKFilterFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(&m_fColorSpeed, 4) == 4 &&
                   a_pFile->Write(&m_TargetColor, 4) == 4 && a_pFile->Write(&m_StartColor, 4) == 4 &&
                   FxWriteTexture(a_pFile, m_pTexture) && a_pFile->Write(&m_u8Flag, 1) == 1 &&
                   a_pFile->Write(&m_u8Byte, 1) == 1
               ? 1
               : 0;
}

CBillboard2d* CKFilterNode2dFx::GetBillboard() const
{
    return KReferenceOfKind<CBillboard2d>(m_pNode, CBillboard2d::c_uIdent);
}

void CKFilterNode2dFx::StartFx()
{
    IKNode2dFx::StartFx();
    // Without data the base start has run, but the node is not shown from here.
    if (!m_pData)
    {
        return;
    }
    CBillboard2d* pBoard = GetBillboard();
    if (m_pData->m_pTexture && pBoard)
    {
        pBoard->SetTexture(m_pData->m_pTexture);
        pBoard->SetColor(m_pData->m_StartColor);
        FxMarkBuilt(pBoard);
    }
    m_Color.m_Target = m_pData->m_TargetColor;
    m_Color.SetCurrentColor(m_pData->m_StartColor);
    m_Color.m_fRate = m_pData->m_fColorSpeed;
    if (pBoard)
    {
        pBoard->SetPos(CVector2{0.5f, 0.5f});
        pBoard->SetBillboardSize(CVector2{1.0f, 1.0f});
        pBoard->SetColor(g_opacWhite);  // until the first update
        FxMarkBuilt(pBoard);
    }
    Show();
}

void CKFilterNode2dFx::UpdateFx(IKTime* a_pTime)
{
    CBillboard2d* pBoard = GetBillboard();
    if (m_Color.m_Current != m_Color.m_Target)
    {
        // A speed of 0.5 and a frame of 0.1 s give a step of 0.5 * 0.1 * 255 = 12.75.
        m_Color.Step(a_pTime->GetDelta(IKTime::eGame) * m_Color.m_fRate * 255.0f);
    }
    // The board shows white until its first update, whether or not the colour moves.
    if (pBoard)
    {
        pBoard->SetColor(m_Color.m_Current);
    }
}

void CKFilterNode2dFx::StopFx()
{
    IKNode2dFx::StopFx();
    Hide();
}
