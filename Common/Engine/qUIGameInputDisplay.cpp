// Input displays: the key layout for one to four keys, pictures or labels on
// blank keys, the "+" between keys, and the description's stored form.
#include "Common/Engine/qUIGameInputDisplay.h"

#include "Common/Engine/qGameInputDef.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qTexture.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiDrawer.h"

#include <algorithm>
#include <cmath>

// Draws the keys bound to an input id inside a rectangle, and builds such displays from stored
// descriptions. Create2dElement copies a description's settings into a new window; Draw passes
// that window's rectangle, alpha and settings to StaticDraw, which looks up the definition, picks
// an atlas and a combo, places the keys and then draws a picture or a labelled blank key for each
// filled place. The definition list is read afresh at each draw, so a rebinding shows without
// touching the window.
qIMPLEMENT_CLASS(qCUIGameInputDisplay);
qIMPLEMENT_CLASS(qCUIGameInputDisplayDesc);

namespace
{
// A stored alignment past the three is drawn as the first.
qEGfxAlign::Type InputDisplayAlign(uint32_t a_u) { return a_u < 3 ? static_cast<qEGfxAlign::Type>(a_u) : qEGfxAlign::Left; }

// Cuts toward zero, so 15.84 gives 15 and -2.7 gives -2. The value must be finite and fit an int,
// since C++ leaves the conversion undefined otherwise.
int Trunc(float a_f) { return static_cast<int>(a_f); }
qCInt2 Scaled(qCInt2 const& a_i, float a_f) { return qCInt2(Trunc(static_cast<float>(a_i.m_iX) * a_f), Trunc(static_cast<float>(a_i.m_iY) * a_f)); }

// Multiplies the alpha instead of replacing it: a colour at 0.5 drawn at 0.5 ends at 0.25. The
// caller's colour stays as it was.
qCColor WithAlpha(qCColor a_c, float a_fAlpha)
{
    a_c.m_fA *= a_fAlpha;
    return a_c;
}

struct qSInputDisplayKey
{
    uint32_t m_uKey = qSInputKey::KEY_Count;   // 143: an empty place
    qCInt2 m_i2Pos, m_i2Size;
};

// Without a texture both factors are zero, so the four corners collapse to (0, 0), yet the quad
// still goes to the drawer.
void DrawPicture(qCUiDrawer& a_roDrawer, qCTexture const* a_pTexture, qC2dQuadUv const& a_roUv, qCInt2 const& a_roPos,
                 qCInt2 const& a_roSize, qCColor const& a_roColor)
{
    // The drawer takes texture pixels: the atlas's fractions times the size.
    float const fW = a_pTexture ? static_cast<float>(a_pTexture->GetWidth()) : 0.0f;
    float const fH = a_pTexture ? static_cast<float>(a_pTexture->GetHeight()) : 0.0f;
    qCVec2 av[4];
    for (unsigned int u = 0; u < 4; ++u)
        av[u] = qCVec2(a_roUv.m_av[u].m_fX * fW, a_roUv.m_av[u].m_fY * fH);
    a_roDrawer.Draw2DTexure(a_pTexture, av[0], av[1], av[2], av[3], a_roPos,
                            qCInt2(a_roPos.m_iX + a_roSize.m_iX, a_roPos.m_iY + a_roSize.m_iY), a_roColor, true);
}

void DrawPlus(qCUiDrawer& a_roDrawer, qCInt2 const& a_roPos, qCInt2 const& a_roSize, qEGfxAlign::Type a_eHAlign,
              qCColor const& a_roColor, qCFont const* a_pFont)
{
    float const fLine = a_pFont ? a_pFont->GetLineHeightF() : 0.0f;
    // Written as a negated test so that a missing font, a zero line height and a NaN all leave
    // here, before the division below.
    if (!(fLine > 0.0f))
        return;
    // The scale makes one text line as tall as the rectangle: height 24 over line height 16 gives
    // 1.5.
    a_roDrawer.Draw2DTextInRect("+"_qs, qCVec2(a_roPos), qCVec2(a_roSize), a_eHAlign, qEGfxAlign::Left, a_roColor,
                                a_pFont, static_cast<float>(a_roSize.m_iY) / fLine, false);
}
} // namespace

void qCUIGameInputDisplay::SetTextColor(qCColor const& a_roColor)
{
    qCUIWindow::SetTextColor(a_roColor);
    // A caller that wants pictures in another colour than the labels has to set m_cPictureColor
    // after this call.
    m_cPictureColor = a_roColor;
}

void qCUIGameInputDisplay::Draw(qCUiDrawer& a_roDrawer)
{
    if (!m_sInputId.GetLength())
        return;
    qCInt2 const i2TopLeft = a_roDrawer.m_i2WindowOrigin;
    StaticDraw(a_roDrawer, i2TopLeft, qCInt2(i2TopLeft.m_iX + GetWidth(), i2TopLeft.m_iY + GetHeight()), m_sInputId,
               GetAlphaRecursive(), *this);
}

void qCUIGameInputDisplay::StaticDraw(qCUiDrawer& a_roDrawer, qCInt2 const& a_roTopLeft, qCInt2 const& a_roBottomRight,
                                      qCTStr<char> const& a_rsInputId, float a_fAlpha,
                                      qCUIGameInputDisplay const& a_roSettings)
{
    qCGameInputDefList const* const pList = qCGameInputDefList::GetSingle();
    qCGameInputDef const* const pDef = pList ? pList->FindInputDef(a_rsInputId) : nullptr;
    if (!pDef)
        return;
    qCUIGameInputDisplay const& s = a_roSettings;
    // pList is not null here, as pDef came from it. Atlas and combo follow the same flag so that
    // the pictures match the device whose keys are shown.
    qCGameInputAtlas const* const pAtlas = s.m_bForceKeyboard ? pList->GetKeyboardAtlas() : pList->GetCurrentAtlas();
    qCGameInputCombo const& roCombo = s.m_bForceKeyboard ? pDef->m_oKeyboard : pDef->GetCurrentPlatformKey();

    // Keys from 143 on (the marker, or damaged data) are empty places.
    qSInputDisplayKey aKeys[qCGameInputCombo::c_uKeys];
    unsigned int n = 0;
    for (unsigned int u = 0; u < qCGameInputCombo::c_uKeys; ++u)
    {
        // The unsigned cast turns a negative value into a large one, so one comparison catches
        // both ends.
        uint32_t const uKey = static_cast<uint32_t>(roCombo.m_aeKeys[u]);
        aKeys[u].m_uKey = uKey < qSInputKey::KEY_Count ? uKey : qSInputKey::KEY_Count;
        // n is the last filled place plus one, not the number of filled keys: a combo of 94,
        // empty, 96 gives 3 and keeps the three-key layout.
        if (aKeys[u].m_uKey != qSInputKey::KEY_Count)
            n = u + 1;
    }
    if (n == 0)
        return;

    qCFont const* const pFont = s.GetFont();
    qCColor const cLabel = WithAlpha(s.m_cTextColor, a_fAlpha);
    qCInt2 const P = a_roTopLeft;
    qCInt2 const S(a_roBottomRight.m_iX - a_roTopLeft.m_iX, a_roBottomRight.m_iY - a_roTopLeft.m_iY);
    switch (n)
    {
    case 1:
    {
        aKeys[0].m_i2Size = Scaled(S, s.m_fOneKeyScale);
        aKeys[0].m_i2Pos = qCInt2(P.m_iX + Trunc(static_cast<float>(S.m_iX) * (1.0f - s.m_fOneKeyScale) * 0.5f),
                                  P.m_iY + Trunc(static_cast<float>(S.m_iY) * (1.0f - s.m_fOneKeyScale) * 0.5f));
        break;
    }
    case 2:
    {
        // The keys take opposite corners. At scale 0.5 in a 64 by 48 box both are 32 by 24, and
        // the second starts 32 right and 24 down.
        qCInt2 const K = Scaled(S, s.m_fTwoKeysScale);
        aKeys[0].m_i2Pos = P;
        aKeys[1].m_i2Pos = qCInt2(P.m_iX + Trunc(static_cast<float>(S.m_iX) * (1.0f - s.m_fTwoKeysScale)),
                                  P.m_iY + Trunc(static_cast<float>(S.m_iY) * (1.0f - s.m_fTwoKeysScale)));
        aKeys[0].m_i2Size = aKeys[1].m_i2Size = K;
        // The "+" ends where the second key begins, from the client area's left edge.
        if (aKeys[1].m_uKey != qSInputKey::KEY_Count)
            DrawPlus(a_roDrawer, qCInt2(a_roDrawer.m_i2ClientOrigin.m_iX, aKeys[1].m_i2Pos.m_iY),
                     qCInt2(S.m_iX - K.m_iX, S.m_iY - K.m_iY), qEGfxAlign::Right, cLabel, pFont);
        break;
    }
    case 3:
    {
        // Keys are sized by T but step sideways by the smaller F cell. A 64 by 48 box at the
        // default scales gives 25 by 19 keys at x 0, 21, 42 and y 6, 14, 23; each term is cut
        // separately, so merging them could shift a key.
        float const T = s.m_fThreeKeysScale, F = s.m_fFourKeysScale;
        qCInt2 const K = Scaled(S, T);
        qCInt2 const E = Scaled(S, F);
        for (unsigned int i = 0; i < 3; ++i)
        {
            float const fi = static_cast<float>(i);
            float const fEy = static_cast<float>(E.m_iY);
            aKeys[i].m_i2Pos = qCInt2(P.m_iX + static_cast<int>(i) * E.m_iX,
                                      P.m_iY + Trunc(T * fEy) + Trunc(T * fEy * fi) + Trunc(fi * (0.5f - F) * fEy));
            aKeys[i].m_i2Size = K;
            // The first place has no "+" before it and an empty one gets none, so 94, empty, 96
            // shows one.
            if (i > 0 && aKeys[i].m_uKey != qSInputKey::KEY_Count)
                DrawPlus(a_roDrawer,
                         qCInt2(aKeys[i].m_i2Pos.m_iX - Trunc((1.0f - F) * static_cast<float>(K.m_iX)),
                                aKeys[i].m_i2Pos.m_iY - Trunc((0.5f - F) * static_cast<float>(K.m_iY))),
                         K, qEGfxAlign::Left, cLabel, pFont);
        }
        break;
    }
    default:
    {
        // One key above a row of three, without "+" signs. In a 64 by 48 box at scale 0.33 the
        // cells are 21 by 15: the first key lands at (21, 7), the others at y 22.
        qCInt2 const E = Scaled(S, s.m_fFourKeysScale);
        aKeys[0].m_i2Pos = qCInt2(P.m_iX + E.m_iX, P.m_iY + Trunc(0.5f * static_cast<float>(E.m_iY)));
        for (unsigned int i = 1; i < 4; ++i)
            aKeys[i].m_i2Pos = qCInt2(P.m_iX + static_cast<int>(i - 1) * E.m_iX,
                                      P.m_iY + Trunc(1.5f * static_cast<float>(E.m_iY)));
        for (qSInputDisplayKey& ro : aKeys)
            ro.m_i2Size = E;
        break;
    }
    }

    qCTexture const* const pTexture = pAtlas ? pAtlas->GetTexture() : nullptr;
    for (unsigned int i = 0; i < n; ++i)
    {
        qSInputDisplayKey const& k = aKeys[i];
        if (k.m_uKey == qSInputKey::KEY_Count)
            continue;
        if (qC2dQuadUv const* const pUv = pAtlas ? pAtlas->GetKeyUv(k.m_uKey) : nullptr)
        {
            DrawPicture(a_roDrawer, pTexture, *pUv, k.m_i2Pos, k.m_i2Size, WithAlpha(s.m_cPictureColor, a_fAlpha));
            continue;
        }
        qCTStr<char> const sLabel(qSInputKey::GetShortLabel(k.m_uKey));
        // A key with neither picture nor label draws nothing, not even the blank key.
        if (!sLabel.GetLength())
            continue;
        if (qC2dQuadUv const* const pBackground = pAtlas ? pAtlas->GetBackgroundUv() : nullptr)
            DrawPicture(a_roDrawer, pTexture, *pBackground, k.m_i2Pos, k.m_i2Size, cLabel);
        float fScale = s.m_fTextScale;
        // Zero asks for a fit, where the tighter axis decides: text of 20 by 16 on a 64 by 48 key
        // gives 0.6 * min(3.2, 3) = 1.8. With no font or no measurable text the scale is 1, which
        // avoids a division by zero.
        if (fScale == 0.0f)
        {
            qCVec2 const vText = pFont ? pFont->GetTextDimensionsF(sLabel, 1.0f, 0xFFFFFFFFu) : qCVec2(0.0f, 0.0f);
            fScale = vText.m_fX > 0.0f && vText.m_fY > 0.0f
                         ? 0.6f * std::min(static_cast<float>(k.m_i2Size.m_iX) / vText.m_fX,
                                           static_cast<float>(k.m_i2Size.m_iY) / vText.m_fY)
                         : 1.0f;
        }
        a_roDrawer.Draw2DTextInRect(sLabel, qCVec2(k.m_i2Pos), qCVec2(k.m_i2Size), s.m_eTextHAlign, s.m_eTextVAlign,
                                    cLabel, pFont, fScale, false);
    }
}

// ------------------------------------------------------------- description

void qCUIGameInputDisplayDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // This minor and the 5 that Serialize uses when saving have to rise together, and a new field
    // needs its own uMinor test there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("InputDisplay"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
}

bool qCUIGameInputDisplayDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    unsigned int const uMinor = s.IsSaving() ? 5 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qCColor& c = m_cPictureColor;
    if (!s.Serialize(m_sInputId, nullptr))
        return false;
    // The stored order is not the order of the minors, so moving a line breaks old data: minor 3
    // reads the id, the one-key scale, four colour channels and then the style name from minor 1.
    if (uMinor >= 2 && !s.Serialize(m_fOneKeyScale, nullptr))
        return false;
    if (uMinor >= 4 && !s.Serialize(m_fTwoKeysScale, nullptr))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_bForceKeyboard, nullptr))
        return false;
    if (uMinor >= 3 && (!s.Serialize(c.m_fR, nullptr) || !s.Serialize(c.m_fG, nullptr) ||
                        !s.Serialize(c.m_fB, nullptr) || !s.Serialize(c.m_fA, nullptr)))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_sTextStyleName, nullptr))
        return false;
    // A scale that is not a number would place keys nowhere.
    if (!std::isfinite(m_fOneKeyScale))
        m_fOneKeyScale = 1.0f;
    if (!std::isfinite(m_fTwoKeysScale))
        m_fTwoKeysScale = 0.5f;
    return true;
}

qCUIWindow* qCUIGameInputDisplayDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIGameInputDisplay* const p = new qCUIGameInputDisplay();
    a_roParent.AddChild(*p);
    p->m_fAngle = m_fRotation;
    p->SetInputId(m_sInputId);
    p->m_fOneKeyScale = m_fOneKeyScale;
    p->m_fTwoKeysScale = m_fTwoKeysScale;
    p->m_bForceKeyboard = m_bForceKeyboard;
    p->m_cPictureColor = m_cPictureColor;
    // An empty or unknown style name leaves the new display's own font, text colour and centred
    // alignments.
    if (m_sTextStyleName.GetLength())
        if (qCTextStyle const* const pStyle =
                qC2dElementStyleMgr::GrabStyleManager().FindStyleT<qCTextStyle>(m_sTextStyleName))
        {
            p->SetFont(pStyle->_GetFont());
            p->SetTextColor(pStyle->m_cColor);
            p->m_eTextHAlign = InputDisplayAlign(pStyle->m_uHAlign);
            p->m_eTextVAlign = InputDisplayAlign(pStyle->m_uVAlign);
        }
    return p;
}

void qCUIGameInputDisplayDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                             qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qC2dElementDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
    DebugDrawSelfLine(a_roRoot, a_roParent, 0, qColors::Cyan, 1.0f, a_roRenderer, a_roInfo);
    qCVec2 vA, vB;
    qCImDrawOpt oOptions(qColors::Cyan);
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
    // No font given: the renderer's own.
    a_roRenderer.Draw3dTextInBox(m_sInputId, qCVec3(vA.m_fX, vA.m_fY, 0.0f), qCVec3(vB.m_fX, vB.m_fY, 0.0f),
                                 qEGfxAlign::Center, qEGfxAlign::Center, false, qCTResourcePtr<qCFont>(), 0.02f, false,
                                 oOptions);
}

// The element's own name comes first, then the input id, then whatever the base class builds.
void qCUIGameInputDisplayDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (m_sInputId.GetLength())
        a_rsOut = m_sInputId;
    else
        qC2dElementDesc::BuildShortName(a_rsOut);
}
