// The split-picture style's stored form and resources, the description's
// build and layout, and the nine-piece draw.
#include "Common/Ui/qUISplitPicture.h"

#include "Common/Ui/qUiDrawer.h"

qIMPLEMENT_CLASS(qCUISplitPictureStyle);
qIMPLEMENT_CLASS(qCUISplitPicture);
qIMPLEMENT_CLASS(qCUISplitPictureDesc);

// ---------------------------------------------------------------- qCUISplitPictureStyle

void qCUISplitPictureStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2d Split Texture Style"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

qCUISplitPictureStyle::qCUISplitPictureStyle() : m_rrTexture(qCTRegisterClass<qCTexture>::MetaClass())
{
}

bool qCUISplitPictureStyle::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!m_rrTexture.Serialize(s, nullptr) || !s.Serialize(m_i2Corner.m_iX, nullptr) ||
        !s.Serialize(m_i2Corner.m_iY, nullptr) || !m_oCornerSize.Serialize(s, nullptr))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_u2Repeat.m_uX, nullptr) || !s.Serialize(m_u2Repeat.m_uY, nullptr)))
        return false;
    qCColor& c = m_cColor;
    if (uMinor >= 3 && (!s.Serialize(c.m_fR, nullptr) || !s.Serialize(c.m_fG, nullptr) ||
                        !s.Serialize(c.m_fB, nullptr) || !s.Serialize(c.m_fA, nullptr)))
        return false;
    if (!bSaving)
        OnGameRegister();
    return true;
}

void qCUISplitPictureStyle::OnGameRegister()
{
    // A reference that would leave the resource tree is refused like an empty one.
    if (!m_rrTexture.IsEmpty() && m_rrTexture.HasSafePath())
        m_pTexture = qCTexture::Request(m_rrTexture, qCTexture::RqUi);
}

void qCUISplitPictureStyle::OnGameUnregister()
{
    m_pTexture._Set(nullptr);
}

// ---------------------------------------------------------------- qCUISplitPicture

qCUISplitPicture::qCUISplitPicture()
{
    m_InnerMargin.Set(0);
}

void qCUISplitPicture::Draw(qCUiDrawer& a_roDrawer)
{
    float const fAlpha = GetAlphaRecursive();
    qCTexture const* const pTexture = m_pTexture.Get();
    if (!pTexture)
        return;
    int const W = pTexture->HasSize() ? static_cast<int>(pTexture->GetWidth()) : 0;
    int const H = pTexture->HasSize() ? static_cast<int>(pTexture->GetHeight()) : 0;
    int const iWidth = GetWidth(), iHeight = GetHeight();
    qCInt2 const& c = m_i2ScreenCorner;
    qCInt2 const i2Inner(iWidth - c.m_iX, iHeight - c.m_iY);   // the window is held within 2^28, the corner 2^30
    // A repeat count draws that many pieces: more than the middle's pixels
    // would only spend time, so stored counts stop there (at least one).
    auto const Bound = [](unsigned int a_uRepeat, long long a_lMiddle) {
        unsigned int const uMax = a_lMiddle > 1 ? static_cast<unsigned int>(a_lMiddle) : 1u;
        return a_uRepeat < uMax ? a_uRepeat : uMax;
    };
    long long const lMiddleX = static_cast<long long>(iWidth) - 2ll * c.m_iX;
    long long const lMiddleY = static_cast<long long>(iHeight) - 2ll * c.m_iY;
    qCUInt2 const u2Repeat(Bound(m_u2Repeat.m_uX, lMiddleX), Bound(m_u2Repeat.m_uY, lMiddleY));
    qCColor oColor = m_cColor;
    oColor.m_fA *= fAlpha;
    qCInt2 const& o = a_roDrawer.m_i2WindowOrigin;
    a_roDrawer.Draw2DSplitBitmap(pTexture, qCInt2(0, 0), m_i2TexelStart, m_i2TexelEnd, qCInt2(W, H), c, i2Inner, o,
                                 qCInt2(o.m_iX + iWidth, o.m_iY + iHeight), u2Repeat, oColor);
}

// ---------------------------------------------------------------- qCUISplitPictureDesc

void qCUISplitPictureDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2d Split Picture"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 4));
}

bool qCUISplitPictureDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 4 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    float fUnused = 0.0f;
    if (uMinor >= 3)
        return s.Serialize(static_cast<qISerializable&>(m_oStyle), nullptr) && s.Serialize(m_sStyleName, nullptr) &&
               s.Serialize(fUnused, nullptr);
    if (uMinor >= 1 && !m_oStyle.m_rrTexture.Serialize(s, nullptr))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_oStyle.m_i2Corner.m_iX, nullptr) || !s.Serialize(m_oStyle.m_i2Corner.m_iY, nullptr)))
        return false;
    if (!s.Serialize(fUnused, nullptr) || !m_oStyle.m_oCornerSize.Serialize(s, nullptr))
        return false;
    m_sStyleName.Clear();
    return true;
}

qCUISplitPictureStyle const& qCUISplitPictureDesc::GetCurrentSplitPictureStyle() const
{
    if (m_sStyleName.GetLength())
        if (qCUISplitPictureStyle const* const p =
                qC2dElementStyleMgr::GrabStyleManager().FindStyleT<qCUISplitPictureStyle>(m_sStyleName))
            return *p;
    return m_oStyle;
}

qCUIWindow* qCUISplitPictureDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUISplitPicture* const p = new qCUISplitPicture();
    a_roParent.AddChild(*p);
    p->SetFlag(qCUIWindow::c_uFlagReceiveMouse, false);
    qCUISplitPictureStyle const& roStyle = GetCurrentSplitPictureStyle();
    p->m_pTexture = roStyle.m_pTexture;
    qCTexture const* const pTexture = roStyle.m_pTexture.Get();
    if (pTexture && pTexture->HasSize())
    {
        p->m_i2TexelStart = roStyle.m_i2Corner;
        p->m_i2TexelEnd = qCInt2(static_cast<int>(pTexture->GetWidth()) - roStyle.m_i2Corner.m_iX,
                                 static_cast<int>(pTexture->GetHeight()) - roStyle.m_i2Corner.m_iY);
        p->m_u2Repeat = roStyle.m_u2Repeat;
        p->m_cColor = roStyle.m_cColor;
    }
    return p;
}

void qCUISplitPictureDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    if (!m_pWindow || !m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUISplitPicture>::MetaClass()))
        return;
    qCUISplitPicture& roWindow = *static_cast<qCUISplitPicture*>(m_pWindow);
    roWindow.m_i2ScreenCorner = GetCurrentSplitPictureStyle().m_oCornerSize.ComputeLocalCoord(a_roRoot, roWindow.m_Rect);
}

void qCUISplitPictureDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    m_oStyle.OnGameRegister();
}

void qCUISplitPictureDesc::OnGameUnregister()
{
    m_oStyle.OnGameUnregister();
    qC2dElementDesc::OnGameUnregister();
}
