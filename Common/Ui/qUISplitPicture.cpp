// The split-picture style's stored form and resources, the description's
// build and layout, and the nine-piece draw.
#include "Common/Ui/qUISplitPicture.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Ui/qUiDrawer.h"

#include <algorithm>
#include <cmath>

// Draws a texture as a three by three split whose corners have a size of their own while the
// middle can be repeated. The style holds texture, cuts, corner size, repeat and colour, and the
// description either uses its own style or names a shared one. Create2dElement copies the current
// style's texture data into a new window, and UpdateWindowsRect gives that window its corner size
// on screen, so both come before Draw. Serialize in both classes still reads the layouts of lower
// minor versions.
qIMPLEMENT_CLASS(qCUISplitPictureStyle);
qIMPLEMENT_CLASS(qCUISplitPicture);
qIMPLEMENT_CLASS(qCUISplitPictureDesc);

// ---------------------------------------------------------------- qCUISplitPictureStyle

void qCUISplitPictureStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2d Split Texture Style"_qs);
    // The minor has to equal the 3 that Serialize assumes when saving; a new stored field raises
    // both.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

qCUISplitPictureStyle::qCUISplitPictureStyle() : m_rrTexture(qCTRegisterClass<qCTexture>::MetaClass())
{
}

bool qCUISplitPictureStyle::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    // The order of the fields is the stored layout, so a new one goes at the end behind a higher
    // minor. Data of minor 1 stops after the corner size, and repeat and colour keep the values
    // the object already had.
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
    // Drops the pointer but keeps m_rrTexture, so a later OnGameRegister can request the texture
    // again.
    m_pTexture._Set(nullptr);
}

// ---------------------------------------------------------------- qCUISplitPicture

// How many middle pieces to draw along one axis. A stored count draws that
// many, and 0 as many as keep the middle at the corners' scale (the nearest
// integer, at least 1). Every piece is a quad, so the count stops at the
// middle's pixels and at c_uMaxSplitRepeat: more would be invisible and would
// only spend memory and time on a hostile count.
static constexpr unsigned int c_uMaxSplitRepeat = 256;

unsigned int qUISplitPictureRepeat(unsigned int a_uStored, int a_iCorner, int a_iSize, int a_iTexelStart,
                                   int a_iTexelEnd)
{
    unsigned int uCount = a_uStored;
    if (uCount == 0)
    {
        // Both ratios measure the middle in corners, on screen and in the texture. Corner 10 and
        // size 200 give 18, cuts at 16 and 48 give 2, and 18 / 2 makes 9 pieces. A zero corner on
        // screen gives 0, which ends as 1 piece.
        double const dScreen = a_iCorner != 0 ? (double(a_iSize) - 2.0 * a_iCorner) / a_iCorner : 0.0;
        double const dTexel =
            a_iTexelStart != 0 ? (double(a_iTexelEnd) - double(a_iTexelStart)) / a_iTexelStart : 0.0;
        double const dCount = dTexel != 0.0 ? std::round(dScreen / dTexel) : 1.0;
        // The range is tested in double before the cast, because converting a value that does not
        // fit the integer type is undefined.
        uCount = dCount >= 1.0 && dCount < double(c_uMaxSplitRepeat) ? static_cast<unsigned int>(dCount)
                 : dCount >= 1.0                                       ? c_uMaxSplitRepeat
                                                                       : 1u;
    }
    // Worked out in 64 bits so that twice a large corner cannot overflow. A stored 1000 at size
    // 100 with corner 10 is cut to the middle's 80 pixels; an empty or negative middle still gives
    // 1.
    long long const lMiddle = static_cast<long long>(a_iSize) - 2ll * a_iCorner;
    unsigned int const uMax =
        lMiddle < 1 ? 1u : (lMiddle < c_uMaxSplitRepeat ? static_cast<unsigned int>(lMiddle) : c_uMaxSplitRepeat);
    return uCount < uMax ? uCount : uMax;
}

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
    qCUInt2 const u2Repeat(qUISplitPictureRepeat(m_u2Repeat.m_uX, c.m_iX, iWidth, m_i2TexelStart.m_iX, m_i2TexelEnd.m_iX),
                           qUISplitPictureRepeat(m_u2Repeat.m_uY, c.m_iY, iHeight, m_i2TexelStart.m_iY, m_i2TexelEnd.m_iY));
    // A copy, so the inherited alpha applies once per draw and does not build up in m_cColor.
    qCColor oColor = m_cColor;
    oColor.m_fA *= fAlpha;
    qCInt2 const& o = a_roDrawer.m_i2WindowOrigin;
    // The texture cuts are in texels, c and i2Inner are pixels from the window's own corner, and
    // the two positions after them are in the drawer's coordinates.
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
    // From minor 3 on the style is stored as an object of its own, followed by its name. The float
    // only holds its place in the layout: it is written as 0 and dropped on load.
    if (uMinor >= 3)
        return s.Serialize(static_cast<qISerializable&>(m_oStyle), nullptr) && s.Serialize(m_sStyleName, nullptr) &&
               s.Serialize(fUnused, nullptr);
    // Lower minors hold the style's fields one by one, minor 0 without the texture and minor 1
    // without the corner. The style's own Serialize does not run here, so the texture is not
    // requested until OnGameRegister.
    if (uMinor >= 1 && !m_oStyle.m_rrTexture.Serialize(s, nullptr))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_oStyle.m_i2Corner.m_iX, nullptr) || !s.Serialize(m_oStyle.m_i2Corner.m_iY, nullptr)))
        return false;
    if (!s.Serialize(fUnused, nullptr) || !m_oStyle.m_oCornerSize.Serialize(s, nullptr))
        return false;
    // This layout has no style name, and one left from before could hide the style just loaded.
    m_sStyleName.Clear();
    return true;
}

// A named style wins if the manager finds it; an empty or unknown name falls back to the
// description's own. The result may belong to the manager, so callers fetch it anew for each use
// instead of keeping the reference.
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
    // The window gets copies, so a later change of the style shows only when the window is built
    // again. The corner size is the exception, as each layout reads it anew.
    p->m_pTexture = roStyle.m_pTexture;
    qCTexture const* const pTexture = roStyle.m_pTexture.Get();
    if (pTexture && pTexture->HasSize())
    {
        int const W = static_cast<int>(pTexture->GetWidth()), H = static_cast<int>(pTexture->GetHeight());
        qCInt2 const i2Corner = qUISplitCorner(roStyle.m_i2Corner, W, H);
        p->m_i2TexelStart = i2Corner;
        // With a 64 by 64 texture and a corner of 16 the cuts lie at 16 and 48.
        p->m_i2TexelEnd = qCInt2(W - i2Corner.m_iX, H - i2Corner.m_iY);
        p->m_u2Repeat = roStyle.m_u2Repeat;
        p->m_cColor = roStyle.m_cColor;
    }
    return p;
}

void qCUISplitPictureDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    // The base call goes first because the corner size is computed from the window's rectangle,
    // which has to be up to date by then.
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    // The class is checked because the static_cast below would accept any window.
    if (!m_pWindow || !m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUISplitPicture>::MetaClass()))
        return;
    qCUISplitPicture& roWindow = *static_cast<qCUISplitPicture*>(m_pWindow);
    roWindow.m_i2ScreenCorner = GetCurrentSplitPictureStyle().m_oCornerSize.ComputeLocalCoord(a_roRoot, roWindow.m_Rect);
}

void qCUISplitPictureDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                         qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCUISplitPictureStyle const& roStyle = GetCurrentSplitPictureStyle();
    qCTexture const* const pTexture = roStyle.m_pTexture.Get();
    if (!pTexture || !pTexture->HasSize())
        return;
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    // The cuts as the built window takes them, in texture coordinates.
    int const W = static_cast<int>(pTexture->GetWidth()), H = static_cast<int>(pTexture->GetHeight());
    qCInt2 const i2Cut = qUISplitCorner(roStyle.m_i2Corner, W, H);
    float const fCutU = static_cast<float>(i2Cut.m_iX) / static_cast<float>(W);
    float const fCutV = static_cast<float>(i2Cut.m_iY) / static_cast<float>(H);
    // A cut of 16 in a texture 64 wide gives 0, 0.25, 0.75 and 1.
    float const afU[4] = {0.0f, fCutU, 1.0f - fCutU, 1.0f};
    float const afV[4] = {0.0f, fCutV, 1.0f - fCutV, 1.0f};
    // World units: a pixel is 0.02, Y up.
    qCInt2 const i2Corner = roStyle.m_oCornerSize.ComputeLocalCoord(a_roRoot, oLocal);
    float const fLeft = static_cast<float>(oLocal.m_i2TopLeft.m_iX + a_roParent.m_i2TopLeft.m_iX) * 0.02f;
    float const fTop = -static_cast<float>(oLocal.m_i2TopLeft.m_iY + a_roParent.m_i2TopLeft.m_iY) * 0.02f;
    float const fWidth = static_cast<float>(oLocal.m_i2Size.m_iX) * 0.02f;
    float const fHeight = -static_cast<float>(oLocal.m_i2Size.m_iY) * 0.02f;
    float const fCornerX = static_cast<float>(i2Corner.m_iX) * 0.02f;
    float const fCornerY = -static_cast<float>(i2Corner.m_iY) * 0.02f;
    float const afX[4] = {fLeft, fLeft + fCornerX, fLeft + fWidth - fCornerX, fLeft + fWidth};
    // Height and corner are negative here, so the rows run downwards: top 100, height 50 and
    // corner 10 give -2, -2.2, -2.8 and -3.
    float const afY[4] = {fTop, fTop + fCornerY, fTop + fHeight - fCornerY, fTop + fHeight};
    qCImDrawOpt oOptions(roStyle.m_cColor);
    // The angle changes sign because Y points up here and down on screen; the second vector is the
    // picture's centre.
    oOptions.m_m4Transform.SetRotation(qCVec3(0.0f, 0.0f, -m_fRotation),
                                       qCVec3(fLeft + fWidth * 0.5f, fTop + fHeight * 0.5f, 0.0f));
    // Draws nine quads whatever the style's repeat, so a middle piece that repeats in the window
    // appears here once, stretched.
    for (unsigned int j = 0; j < 3; ++j)
        for (unsigned int i = 0; i < 3; ++i)
        {
            qCVec2 const av2Uvs[4] = {qCVec2(afU[i], afV[j]), qCVec2(afU[i + 1], afV[j]), qCVec2(afU[i + 1], afV[j + 1]),
                                      qCVec2(afU[i], afV[j + 1])};
            a_roRenderer.Draw2dPicture(qCVec2(afX[i], afY[j]), qCVec2(afX[i + 1], afY[j + 1]), roStyle.m_pTexture, av2Uvs,
                                       oOptions);
        }
}

void qCUISplitPictureDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    m_oStyle.OnGameRegister();
}

void qCUISplitPictureDesc::OnGameUnregister()
{
    // Undoes OnGameRegister in reverse order, the style before the base.
    m_oStyle.OnGameUnregister();
    qC2dElementDesc::OnGameUnregister();
}
