// The picture window's draw, and the window factories of the simple widgets.
#include "Common/Ui/qUIPicture.h"

#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Draws one textured quad per picture and supplies the factories that create simple child widgets.
// Draw works out the client rectangle and passes it to DrawInRect, which picks the 2D or the 3D
// path by whether a material is set. The picture factories that take a texture, a reference or a
// path all end in the same overload, which sets the texture and then sizes the window to it.
qIMPLEMENT_CLASS(qCUIPicture);

qCUIPicture::qCUIPicture()
{
    m_InnerMargin.Set(0);
}

void qCUIPicture::Draw(qCUiDrawer& a_roDrawer)
{
    // Only the far corner needs the margins, since the origin is already that of the client area.
    // With a width of 100 and side margins of 4 each, the right edge lies 92 pixels from the
    // origin.
    qCInt2 const& i2Origin = a_roDrawer.m_i2ClientOrigin;
    DrawInRect(a_roDrawer, i2Origin,
               qCInt2(i2Origin.m_iX + GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight,
                      i2Origin.m_iY + GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom),
               true);
}

void qCUIPicture::DrawInRect(qCUiDrawer& a_roDrawer, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                             bool a_bBlend) const
{
    qCTexture const* const pTexture = m_rTexture.Get();
    if (!pTexture || pTexture->GetResourceState() != qIResource::Loaded || pTexture->m_uInstallState != 1)
        return;
    qC2dUvRect oQuad;
    for (unsigned int i = 0; i < 4; ++i)
        oQuad.m_av2Uvs[i] = m_Uvs.m_av[i];
    oQuad.m_fLeft = static_cast<float>(a_roTopLeft.m_iX);
    oQuad.m_fTop = static_cast<float>(a_roTopLeft.m_iY);
    oQuad.m_fRight = static_cast<float>(a_roBottomRight.m_iX);
    oQuad.m_fBottom = static_cast<float>(a_roBottomRight.m_iY);
    oQuad.m_cColor = m_cTint;
    // The alphas multiply: a tint of 0.5 on a window at 0.5 inside a parent at 0.5 gives 0.125.
    oQuad.m_cColor.m_fA = m_cTint.m_fA * GetAlphaRecursive();
    qCMaterial* const pMaterial = m_rMaterial.Get();
    if (!pMaterial)
    {
        // Without a material the pixel rectangle is passed on unchanged. a_bBlend matters only on
        // this path.
        a_roDrawer.Draw2DTexures(pTexture, &oQuad, 1, a_bBlend);
        return;
    }
    qCUIDesktop const* const pDesktop = m_pDesktop;
    float const fWidth = pDesktop ? static_cast<float>(pDesktop->GetWidth()) : 0.0f;
    float const fHeight = pDesktop ? static_cast<float>(pDesktop->GetHeight()) : 0.0f;
    if (!(fWidth > 0.0f) || !(fHeight > 0.0f))
        return;                                            // no desktop to be a fraction of
    // Maps pixels to the range -1 to 1. On an 800 x 600 desktop x = 200 becomes -0.5 and y = 450
    // becomes -0.5; y is flipped because pixels count downwards and device coordinates upwards.
    oQuad.m_fLeft = oQuad.m_fLeft / fWidth * 2.0f - 1.0f;
    oQuad.m_fRight = oQuad.m_fRight / fWidth * 2.0f - 1.0f;
    oQuad.m_fTop = 1.0f - oQuad.m_fTop / fHeight * 2.0f;
    oQuad.m_fBottom = 1.0f - oQuad.m_fBottom / fHeight * 2.0f;
    a_roDrawer.Draw2DTexuresIn3d(pTexture, &oQuad, 1, *pMaterial);
}

qCUILabel* qCUIWindow::AddLabel(qCTStr<char> const& a_rsText, bool a_bDrawBackground)
{
    qCUILabel* const p = new qCUILabel();
    p->m_bDrawBackground = a_bDrawBackground;
    p->SetTitle(a_rsText);
    AddChild(*p);
    return p;
}

qCUIButton* qCUIWindow::AddButton(qCTStr<char> const& a_rsTitle)
{
    qCUIButton* const p = new qCUIButton();
    p->SetTitle(a_rsTitle);
    AddChild(*p);
    return p;
}

qCUIPicture* qCUIWindow::AddPicture()
{
    qCUIPicture* const p = new qCUIPicture();
    AddChild(*p);
    return p;
}

qCUIPicture* qCUIWindow::AddPicture(qCTResourcePtr<qCTexture> const& a_roTexture)
{
    qCUIPicture* const p = AddPicture();
    p->SetTexture(a_roTexture.Get());
    // A texture that is not loaded yet leaves the new picture's size as it was.
    p->_SizeToTexture(a_roTexture.Get());
    return p;
}

void qCUIWindow::_SizeToTexture(qCTexture const* a_pTexture)
{
    if (!a_pTexture || a_pTexture->GetResourceState() != qIResource::Loaded || !a_pTexture->HasSize())
        return;
    qCInt2 const i2Size(static_cast<int>(a_pTexture->GetWidth()), static_cast<int>(a_pTexture->GetHeight()));
    SetSize(i2Size.m_iX, i2Size.m_iY, true);
    // The minimum is written directly to the field, so OnMinSizeChanged has to be called by hand.
    // It keeps the window from being laid out smaller than its texture.
    m_i2MinSize = i2Size;
    OnMinSizeChanged();
}

qCUIPicture* qCUIWindow::AddPicture(qCResourceRef const& a_roRef)
{
    return AddPicture(qCTexture::Request(a_roRef, qCTexture::RqUi));
}

qCUIPicture* qCUIWindow::AddPictureFromPath(qCTStr<char> const& a_rsPath)
{
    return AddPicture(qCTexture::RequestFromFilePath(a_rsPath, qCTexture::RqUi));
}
