// The scroll-bar style's stored form and pictures, and the scroll panel
// element that builds, sizes and skins a scroll panel from it.
#include "Common/Ui/q2dScrollPanelDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Ui/qUIScrollPanel.h"
#include "Common/Ui/qUISplitPicture.h"

// Reads and writes a scroll bar's look and the element that carries one, and applies that look to
// a live panel. Stored values have no names to go by, so the loaded minor decides which are
// present, and the panel's older forms are folded into its nested style. Creation hands over the
// settings that do not depend on size; each layout pass then works out the bar's sizes and passes
// on the pictures that are loaded. Creation, layout and preview all ask
// GetCurrentSplitScrollBarStyle for the look, so a registered style replaces the carried one in
// all three.
qIMPLEMENT_CLASS(qCUISplitScrollBarStyle);
qIMPLEMENT_CLASS(qCUIScrollPanelDesc);

namespace qScrollPanelDescIo
{
// Taking the array by reference keeps its length in the type, so an array of another size does not
// compile here.
template <class T>
bool Array3(qISerializer& a_roSerializer, T (&a_ra)[qSScrollBarTexture::Count])
{
    return qSTSerialize<T[qSScrollBarTexture::Count]>::Serialize(a_roSerializer, a_ra, nullptr);
}

// The direction is unsigned in memory but stored as a signed 32-bit value. Reading into a local
// also leaves the member as it was when the read fails.
bool Direction(qISerializer& a_roSerializer, uint32_t& a_ruDirection)
{
    int32_t i = static_cast<int32_t>(a_ruDirection);
    if (!a_roSerializer.Serialize(i, nullptr))
        return false;
    a_ruDirection = static_cast<uint32_t>(i);
    return true;
}
} // namespace qScrollPanelDescIo

// ---------------------------------------------------------------- qCUISplitScrollBarStyle

void qCUISplitScrollBarStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Scrollbar Style"_qs);
    // The minor must stay equal to the 3 that Serialize uses when saving; otherwise the header
    // would announce a different set of values from the one written.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

qCUISplitScrollBarStyle::qCUISplitScrollBarStyle()
{
    // Both fractions start at 1, so a bar size that is never set takes the whole reference length.
    m_oBarSize.m_fPosX = m_oBarSize.m_fPosY = 1.0f;
    for (qCResourceRef& rr : m_arrTextures)
        rr = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
}

bool qCUISplitScrollBarStyle::Serialize(qISerializer& a_roSerializer)
{
    using namespace qScrollPanelDescIo;
    qISerializer& s = a_roSerializer;
    if (!qI2dElementStyle::Serialize(s))
        return false;
    // Saving writes the newest form; only a load has a stored minor to ask for.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor == 0)
    {
        // The first form's values mean nothing now: read past them.
        qCResourceRef rr(qCTRegisterClass<qCTexture>::MetaClass());
        qCInt2 i2;
        qC2dElemCoord o1, o2;
        float f = 0.0f;
        qCUInt2 u2;
        qCColor c;
        int32_t i = 0;
        bool b = false;
        // The chain stops at the first failure and its order is the stored order. Everything lands
        // in locals, so the members keep the values they had, and no pictures are requested on
        // this path.
        return rr.Serialize(s, nullptr) && i2.Serialize(s, nullptr) && o1.Serialize(s, nullptr) &&
               o2.Serialize(s, nullptr) && s.Serialize(f, nullptr) && u2.Serialize(s, nullptr) &&
               qSTSerialize<qCColor>::Serialize(s, c, nullptr) && s.Serialize(i, nullptr) && s.Serialize(b, nullptr);
    }
    // The order of these calls is the file format, so a new value belongs at the end behind its
    // own minor test. A test such as uMinor < 2 counts as success without reading: minor 1 leaves
    // m_bSplit and m_fScrollFactor untouched, minor 2 only the factor.
    bool const bRead =
        Direction(s, m_uDirection) && m_oBarSize.Serialize(s, nullptr) && s.Serialize(m_bFixedCursorSize, nullptr) &&
        s.Serialize(m_bCursorSizeFlag, nullptr) && s.Serialize(m_fCursorSize, nullptr) && Array3(s, m_arrTextures) &&
        Array3(s, m_acColors) && Array3(s, m_ai2Corner) && Array3(s, m_aoCornerSize) && Array3(s, m_aoCoord2) &&
        Array3(s, m_afValue) && Array3(s, m_au2Repeat) && Array3(s, m_abFlag) && s.Serialize(m_bScrollAtEnd, nullptr) &&
        s.Serialize(m_bHideBar, nullptr) && (uMinor < 2 || s.Serialize(m_bSplit, nullptr)) &&
        (uMinor < 3 || s.Serialize(m_fScrollFactor, nullptr));
    // Pictures are requested only once every value has been read, and not on a save.
    if (bRead && !s.IsSaving())
        _LoadTextures();
    return bRead;
}

void qCUISplitScrollBarStyle::_LoadTextures()
{
    for (unsigned int u = 0; u < N; ++u)
    {
        // A reference that would leave the resource tree is refused like an empty one.
        if (!m_arrTextures[u].IsEmpty() && m_arrTextures[u].HasSafePath())
            m_apTextures[u] = qCTexture::Request(m_arrTextures[u], qCTexture::RqUi);
    }
}

void qCUISplitScrollBarStyle::OnGameRegister()
{
    _LoadTextures();
}

void qCUISplitScrollBarStyle::OnGameUnregister()
{
    // The references stay, so a later OnGameRegister can request the same pictures again.
    for (qCTResourcePtr<qCTexture>& p : m_apTextures)
        p._Set(nullptr);
}

// ---------------------------------------------------------------- qCUIScrollPanelDesc

void qCUIScrollPanelDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Scroll Panel"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
}

bool qCUIScrollPanelDesc::Serialize(qISerializer& a_roSerializer)
{
    using namespace qScrollPanelDescIo;
    qISerializer& s = a_roSerializer;
    if (!qC2dElementDesc::Serialize(s))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 5 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // From minor 5 on, the nested style and the name are all that the description adds to its base
    // class.
    if (uMinor >= 5)
        return s.Serialize(static_cast<qISerializable&>(m_oStyle), nullptr) && s.Serialize(m_sStyleName, nullptr);
    // The older forms kept the bar's values in the description itself; they
    // win over a nested style stored after them.
    qCUISplitScrollBarStyle oRead;
    // These two only take up values that no longer have a member, so that the reads after them
    // stay in step.
    bool bDropped = false;
    float fDropped = 0.0f;
    if (!Array3(s, oRead.m_arrTextures) || !Direction(s, oRead.m_uDirection) || !oRead.m_oBarSize.Serialize(s, nullptr) ||
        !s.Serialize(oRead.m_bScrollAtEnd, nullptr) || !s.Serialize(oRead.m_bHideBar, nullptr))
        return false;
    if (uMinor >= 1 && (!s.Serialize(bDropped, nullptr) || !s.Serialize(fDropped, nullptr)))
        return false;
    if (uMinor >= 2 && !s.Serialize(bDropped, nullptr))
        return false;
    if (uMinor >= 3 && !s.Serialize(bDropped, nullptr))
        return false;
    // This read goes straight into m_oStyle, which is why the older values wait in oRead: read
    // into the same style, they would be overwritten here.
    if (uMinor >= 3 && !s.Serialize(static_cast<qISerializable&>(m_oStyle), nullptr))
        return false;
    if (uMinor == 4 && !s.Serialize(m_sStyleName, nullptr))
        return false;
    // With direction 1 in the description and 0 in the nested style, the result is 1. Values the
    // older part does not hold, such as the scroll factor, stay as the nested style gave them.
    for (unsigned int u = 0; u < qCUISplitScrollBarStyle::N; ++u)
        m_oStyle.m_arrTextures[u] = oRead.m_arrTextures[u];
    m_oStyle.m_uDirection = oRead.m_uDirection;
    m_oStyle.m_oBarSize = oRead.m_oBarSize;
    m_oStyle.m_bScrollAtEnd = oRead.m_bScrollAtEnd;
    m_oStyle.m_bHideBar = oRead.m_bHideBar;
    return true;
}

qCUISplitScrollBarStyle const& qCUIScrollPanelDesc::GetCurrentSplitScrollBarStyle() const
{
    // The name is looked up on every call and the result is not kept, so a style registered later
    // is picked up by the next layout pass. A name that is not found is no error.
    if (m_sStyleName.GetLength() != 0)
        if (qCUISplitScrollBarStyle const* const p =
                GrabStyleManager().FindStyleT<qCUISplitScrollBarStyle>(m_sStyleName))
            return *p;
    return m_oStyle;
}

void qCUIScrollPanelDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    m_oStyle.OnGameRegister();
}

void qCUIScrollPanelDesc::OnGameUnregister()
{
    m_oStyle.OnGameUnregister();
    qC2dElementDesc::OnGameUnregister();
}

qCUIWindow* qCUIScrollPanelDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIScrollPanel* const pPanel = new qCUIScrollPanel();
    a_roParent.AddChild(*pPanel);
    qCUISplitScrollBarStyle const& o = GetCurrentSplitScrollBarStyle();
    // These settings are passed once, at creation. UpdateWindowsRect refreshes only the sizes and
    // the pictures.
    pPanel->InitScrollPanel(o.m_uDirection, o.m_fScrollFactor, o.m_bScrollAtEnd, o.m_bHideBar);
    pPanel->InitCursorSettings(o.m_bFixedCursorSize, o.m_bCursorSizeFlag, o.m_fCursorSize);
    return pPanel;
}

void qCUIScrollPanelDesc::ComputeBarSizes(qCUISplitScrollBarStyle const& a_roStyle, qCIntRect const& a_roRoot,
                                          qCInt2 const& a_roPanelSize, unsigned int& a_ruThickness,
                                          unsigned int& a_ruStep)
{
    qC2dElemCoord const& o = a_roStyle.m_oBarSize;
    // An absolute size ignores the panel and the direction: 0.05 of a 1080 root is 54. A relative
    // one uses the width for a horizontal panel and the height for a vertical one, so 0.05 of a
    // 300 by 400 panel is 15 or 20.
    int const L = o.m_bAbsolute ? a_roRoot.m_i2Size.m_iY
                                : (a_roStyle.m_uDirection == qSScrollDir::Horizontal ? a_roPanelSize.m_iX
                                                                                     : a_roPanelSize.m_iY);
    int const iThickness = qUiRound(o.m_fPosX * static_cast<float>(L));
    int const iStep = qUiRound(o.m_fPosY * static_cast<float>(L));
    // The sign is tested before the conversion, because -20 turned into an unsigned value would be
    // 4294967276.
    a_ruThickness = iThickness > 0 ? static_cast<unsigned int>(iThickness) : 0u;
    a_ruStep = iStep > 0 ? static_cast<unsigned int>(iStep) : 0u;
}

void qCUIScrollPanelDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    // The base class goes first: it gives the window its new size, which GetSize() returns below
    // for the relative bar sizes.
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    qCUIScrollPanel* const pPanel = dynamic_cast<qCUIScrollPanel*>(m_pWindow);
    if (!pPanel)
        return;
    qCUISplitScrollBarStyle const& o = GetCurrentSplitScrollBarStyle();
    ComputeBarSizes(o, a_roRoot, pPanel->GetSize(), pPanel->m_uBarThickness, pPanel->m_uWheelStep);
    // Thickness and step were written straight into the panel's fields, so it has to lay itself
    // out again to use them.
    pPanel->UpdateScrollPanelSize();
    for (unsigned int u = 0; u < qCUISplitScrollBarStyle::N; ++u)
    {
        // The root stands in for the parent too, so relative corner sizes are fractions of the
        // root and not of the panel.
        qCInt2 const i2Corner = o.m_aoCornerSize[u].ComputeLocalCoord(a_roRoot, a_roRoot);
        qCTexture const* const pTexture = o.m_apTextures[u].Get();
        if (!pTexture)
            continue;                                      // the bar draws what it has
        int const W = static_cast<int>(pTexture->GetWidth()), H = static_cast<int>(pTexture->GetHeight());
        // The corner is first held inside the texture, so the remainder passed as the second cut
        // cannot go negative: (2, 3) in an 8 by 32 texture leaves (6, 29).
        qCInt2 const c = qUISplitCorner(o.m_ai2Corner[u], W, H);
        pPanel->InitScrollBarTexture(o.m_bSplit, u, o.m_apTextures[u], c, qCInt2(W - c.m_iX, H - c.m_iY), i2Corner,
                                     o.m_au2Repeat[u], o.m_acColors[u]);
    }
}

void qCUIScrollPanelDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                        qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    qCUISplitScrollBarStyle const& o = GetCurrentSplitScrollBarStyle();
    unsigned int uThickness = 0, uStep = 0;
    // The preview has no window to measure, so the computed rectangle supplies the panel size. The
    // step is not drawn.
    ComputeBarSizes(o, a_roRoot, oLocal.m_i2Size, uThickness, uStep);
    float const t = static_cast<float>(uThickness);
    // The local rectangle is relative to the parent, so the parent's corner is added to get root
    // pixels.
    float const fLeft = static_cast<float>(oLocal.m_i2TopLeft.m_iX + a_roParent.m_i2TopLeft.m_iX);
    float const fTop = static_cast<float>(oLocal.m_i2TopLeft.m_iY + a_roParent.m_i2TopLeft.m_iY);
    float const fRight = fLeft + static_cast<float>(oLocal.m_i2Size.m_iX);
    float const fBottom = fTop + static_cast<float>(oLocal.m_i2Size.m_iY);
    bool const bHorizontal = o.m_uDirection == qSScrollDir::Horizontal;
    // The strip lies along the bottom for a horizontal panel and along the right edge otherwise.
    // Drawn units are pixels times 0.02 with Y pointing up, so a right edge at 300 and a thickness
    // of 10 start it at 290, drawn at 5.8.
    qCVec2 const vA((bHorizontal ? fLeft : fRight - t) * 0.02f, -(bHorizontal ? fBottom - t : fTop) * 0.02f);
    qCVec2 const vB(fRight * 0.02f, -fBottom * 0.02f);
    a_roRenderer.Draw2dLineRect(vA, vB, 1.0f, qCImDrawOpt(qColors::Green));
}
