// The game button's stored side: state animations, the style and the
// descriptor that builds and lays out the button.
#include "Common/Game/qUIGameButton.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Render/qFont.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Ui/q2dElementAnim.h"

#include <cmath>

// Reads and writes a button's style and descriptor, and turns them into a live qCUIGameButton.
// Loading or registering requests the textures; Create2dElement then copies the looks of the
// current style into a new button, and UpdateWindowsRect fills in the pixel sizes that depend on
// the screen. The button keeps pointers to the style's sounds, so the style, embedded or shared,
// has to outlive it. DebugDrawSelf draws the Standard look from the same data without needing a
// button.
qIMPLEMENT_CLASS(qCUIGameButtonStateAnim);
qIMPLEMENT_CLASS(qCUIGameButtonStyle);
qIMPLEMENT_CLASS(qCUIGameButtonDesc);

namespace qUIGameButtonDescLoad
{
// A reference that would leave the resource tree loads nothing.
void Load(qCResourceRef const& a_rr, qCTResourcePtr<qCTexture>& a_rp)
{
    // An empty reference clears the pointer too, so a texture from an earlier load does not
    // linger.
    if (a_rr.IsEmpty() || !a_rr.HasSafePath())
        a_rp._Set(nullptr);
    else
        a_rp = qCTexture::Request(a_rr, qCTexture::RqUi);
}

// Stored numbers come from data and may be out of range; 3 or more becomes Left.
qEGfxAlign::Type Align(uint32_t a_u) { return a_u < 3 ? static_cast<qEGfxAlign::Type>(a_u) : qEGfxAlign::Left; }
} // namespace qUIGameButtonDescLoad

// Only the descriptors are changed. Create2dElement hands the pointer to the button, so this has
// to run before the buttons are built; existing ones keep the pointer they were given.
void qUIGameButtonSetSceneTime(qC2dElementDesc& a_roRoot, qSTime const* a_pTime)
{
    // The class test has to come before the cast, as the tree mixes element types. Children of
    // other types are still walked, since buttons may sit below them.
    if (a_roRoot.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButtonDesc>::MetaClass()))
        static_cast<qCUIGameButtonDesc&>(a_roRoot).m_pSceneTime = a_pTime;
    for (qC2dElementDesc* p : a_roRoot.m_vpChildren)
        qUIGameButtonSetSceneTime(*p, a_pTime);
}

// ---------------------------------------------------------------- state animation

void qCUIGameButtonStateAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Game Button State Anim"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dButton.png"_qs);
    // The minor version has to match the one Serialize assumes when saving; raise both together
    // when a field is added.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCUIGameButtonStateAnim::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Saving writes the newest layout. Loading goes by the version found in the data, where minor
    // 0 ends before the element animation name.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The order of these calls is the stored format, so a new field goes at the end behind a
    // version test.
    if (!s.Serialize(m_bSheetAnimated, nullptr) || !s.Serialize(m_uColumns, nullptr) ||
        !s.Serialize(m_uRows, nullptr) || !s.Serialize(m_uLoopFrame, nullptr) ||
        !s.Serialize(m_fFramesPerSecond, nullptr))
        return false;
    // For minor 0 data the name keeps the value it had before loading, which is empty in a fresh
    // object.
    return uMinor < 1 || s.Serialize(m_sElementAnim, nullptr);
}

// ---------------------------------------------------------------- style

void qCUIGameButtonStyle::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UI Game Button Style"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dButton.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCUIGameButtonStyle::qCUIGameButtonStyle()
{
    // Gives each reference the texture class before anything is loaded into it.
    for (qCResourceRef& r : m_arTextures)
        r = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
    for (unsigned int u = 0; u < 5; ++u)
        m_aoBackgroundColors[u] = m_aoTextColors[u] = qColors::White;
}

qCUIGameButtonStyle::~qCUIGameButtonStyle() = default;

bool qCUIGameButtonStyle::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The chain stops at the first failure, leaving later members unread. Its order is the stored
    // format, the same for saving and loading.
    bool const bOk = qI2dElementStyle::Serialize(s) && qSTSerialize<qCResourceRef[5]>::Serialize(s, m_arTextures, nullptr) &&
                     qSTSerialize<qCUIGameButtonStateAnim[5]>::Serialize(s, m_aoStateAnims, nullptr) &&
                     qSTSerialize<qCColor[5]>::Serialize(s, m_aoBackgroundColors, nullptr) &&
                     qSTSerialize<qCColor[5]>::Serialize(s, m_aoTextColors, nullptr) &&
                     s.Serialize(static_cast<qISerializable&>(m_oActivateSound), nullptr) &&
                     s.Serialize(static_cast<qISerializable&>(m_oRefusedSound), nullptr) &&
                     s.Serialize(static_cast<qISerializable&>(m_oHoverSound), nullptr) &&
                     m_oPictureOffset.Serialize(s, nullptr) && m_oPictureSize.Serialize(s, nullptr) &&
                     m_oTextOffset.Serialize(s, nullptr) && m_oTextSize.Serialize(s, nullptr) &&
                     s.Serialize(static_cast<qISerializable&>(m_oTextStyle), nullptr);
    // Requested only after a complete load, so a broken style does not ask for textures.
    if (bOk && !s.IsSaving())
        _LoadTextures();
    return bOk;
}

// Called after loading and again on registering, because OnGameUnregister clears the pointers
// while the references stay. A style can thus be registered again without being reloaded.
void qCUIGameButtonStyle::_LoadTextures()
{
    for (unsigned int u = 0; u < 5; ++u)
        qUIGameButtonDescLoad::Load(m_arTextures[u], m_apTextures[u]);
}

void qCUIGameButtonStyle::OnGameRegister()
{
    _LoadTextures();
    m_oActivateSound.GameRegister();
    m_oRefusedSound.GameRegister();
    m_oHoverSound.GameRegister();
    m_oTextStyle.OnGameRegister();
}

void qCUIGameButtonStyle::OnGameUnregister()
{
    m_oActivateSound.GameUnregister();
    m_oRefusedSound.GameUnregister();
    m_oHoverSound.GameUnregister();
    // Only the run time pointers are cleared; m_arTextures still names what to request next time.
    for (qCTResourcePtr<qCTexture>& rp : m_apTextures)
        rp._Set(nullptr);
    m_oTextStyle.OnGameUnregister();
}

// ---------------------------------------------------------------- descriptor

void qCUIGameButtonDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("UI Game Button"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dButton.png"_qs);
    // Minor 10 is the number Serialize writes with and compares against; the two have to change
    // together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 10));
}

qCUIGameButtonDesc::qCUIGameButtonDesc()
{
    for (qCResourceRef& r : m_arPictures)
        r = qCResourceRef(qCTRegisterClass<qCTexture>::MetaClass());
    // White is also what remains when older data without picture colours is loaded into a new
    // descriptor.
    for (qCColor& c : m_aoPictureColors)
        c = qColors::White;
}

qCUIGameButtonDesc::~qCUIGameButtonDesc()
{
    // Covers a descriptor destroyed while still registered: the text's signal would otherwise call
    // into a dead object. Remove gets a call built from the same object and method as the one
    // added.
    if (m_pSubscribedText)
        m_pSubscribedText->m_oEventSignal.Remove(
            qCTCall1<qCRscEvent&>(this, &qCUIGameButtonDesc::_OnLanguageReloaded));
}

bool qCUIGameButtonDesc::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 10 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The mode travels as a plain int, so it is copied out before saving and back after loading.
    int iMode = m_eMode;
    if (!qCUINavigableDesc::Serialize(s) || !s.Serialize(iMode, nullptr))
        return false;
    // A number outside 0 to 2 is kept as it is and saved again unchanged; Create2dElement replaces
    // it by Push for the button.
    m_eMode = static_cast<qSUIGameButtonMode::EType>(iMode);
    if (!s.Serialize(static_cast<qISerializable&>(m_oStyle), nullptr) || !s.Serialize(m_sStyleName, nullptr) ||
        !m_oText.Serialize(s, nullptr) || !s.Serialize(m_sRawText, nullptr) ||
        !qSTSerialize<qCResourceRef[5]>::Serialize(s, m_arPictures, nullptr))
        return false;
    // Data before minor 10 ends here, and reading on would run past this object's fields.
    if ((bSaving || uMinor >= 10) && !qSTSerialize<qCColor[5]>::Serialize(s, m_aoPictureColors, nullptr))
        return false;
    if (!bSaving)
        _LoadPictures();
    return true;
}

void qCUIGameButtonDesc::_LoadPictures()
{
    for (unsigned int u = 0; u < 5; ++u)
        qUIGameButtonDescLoad::Load(m_arPictures[u], m_apPictures[u]);
}

qCUIGameButtonStyle const& qCUIGameButtonDesc::GetCurrentButtonStyle() const
{
    // The style is looked up by name on each call, so the answer can change as shared styles come
    // and go. A name that is not found falls back to the embedded style.
    if (m_sStyleName.GetLength())
        if (qCUIGameButtonStyle const* const p =
                qC2dElementStyleMgr::GrabStyleManager().FindStyleT<qCUIGameButtonStyle>(m_sStyleName))
            return *p;
    return m_oStyle;
}

qCTStr<char> qCUIGameButtonDesc::GetText() const
{
    // Without a chosen sentence the raw text is shown, and it is not translated.
    if (m_oText.GetIndex() == qCLocalSentence::c_uNoIndex)
        return m_sRawText;
    return m_oText.GetSentence();
}

void qCUIGameButtonDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Tries the element's own name, then the sentence's short name or the raw text, then the
    // displayed text, and last the base class's name.
    if (m_sName.GetLength())
    {
        a_rsOut = m_sName;
        return;
    }
    if (m_oText.GetIndex() == qCLocalSentence::c_uNoIndex)
        a_rsOut = m_sRawText;
    else
        m_oText.BuildShortName(a_rsOut);
    // This helps only when a sentence is set but gives no short name; without one, GetText returns
    // the same empty raw text.
    if (a_rsOut.GetLength() == 0)
        a_rsOut = GetText();
    if (a_rsOut.GetLength() == 0)
        qC2dElementDesc::BuildShortName(a_rsOut);
}

float qCUIGameButtonDesc::GetDefaultAspectRatio() const
{
    qCTexture const* const p = GetCurrentButtonStyle().m_apTextures[qSUIGameButtonState::Standard].Get();
    // Until the texture is loaded and has a height, the ratio is 1, a square. The result is that
    // of the whole texture, not of one sheet cell; the two AutoCompute methods correct for the
    // grid.
    if (p && p->GetResourceState() == qIResource::Loaded && p->HasSize() && p->GetHeight() != 0)
        return p->GetDimensionsRatio();
    return 1.0f;
}

int qCUIGameButtonDesc::AutoComputeWidth(qCIntRect const& a_roRect, int a_iHeight) const
{
    qCUIGameButtonStateAnim const& r = GetCurrentButtonStyle().m_aoStateAnims[qSUIGameButtonState::Standard];
    // The base result is for the whole sheet, while the button shows one cell. If it gives 400 for
    // a sheet of 4 columns and 2 rows, the cell needs 400 * 2 / 4 = 200. The product is formed in
    // 64 bits and clamped before it returns to int.
    int64_t const i = static_cast<int64_t>(qC2dElementDesc::AutoComputeWidth(a_roRect, a_iHeight)) * r.GetRows() /
                      r.GetColumns();
    return static_cast<int>(std::clamp<int64_t>(i, -2147483647ll, 2147483647ll));
}

int qCUIGameButtonDesc::AutoComputeHeight(qCIntRect const& a_roRect, int a_iWidth) const
{
    qCUIGameButtonStateAnim const& r = GetCurrentButtonStyle().m_aoStateAnims[qSUIGameButtonState::Standard];
    // The inverse of the width correction: a base height of 100 on the same 4 by 2 sheet becomes
    // 100 * 4 / 2 = 200. GetRows never returns 0, so the division is defined.
    int64_t const i = static_cast<int64_t>(qC2dElementDesc::AutoComputeHeight(a_roRect, a_iWidth)) * r.GetColumns() /
                      r.GetRows();
    return static_cast<int>(std::clamp<int64_t>(i, -2147483647ll, 2147483647ll));
}

qCUIWindow* qCUIGameButtonDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIGameButton* const p = new qCUIGameButton;
    a_roParent.AddChild(*p);
    qCUIGameButtonStyle const& roStyle = GetCurrentButtonStyle();
    _GiveNamesTo(*p);
    for (unsigned int u = 0; u < 5; ++u)
    {
        p->m_arBackgroundTextures[u] = roStyle.m_apTextures[u];
        p->m_aoBackgroundColors[u] = roStyle.m_aoBackgroundColors[u];
        // The fields are copied one by one, so a field added to qCUIGameButtonStateAnim has to be
        // added here to reach the button.
        qCUIGameButtonStateAnim& rAnim = p->m_aoStateAnims[u];
        qCUIGameButtonStateAnim const& rFrom = roStyle.m_aoStateAnims[u];
        rAnim.m_sElementAnim = rFrom.m_sElementAnim;
        rAnim.m_bSheetAnimated = rFrom.m_bSheetAnimated;
        rAnim.m_uColumns = rFrom.m_uColumns;
        rAnim.m_uRows = rFrom.m_uRows;
        rAnim.m_uLoopFrame = rFrom.m_uLoopFrame;
        rAnim.m_fFramesPerSecond = rFrom.m_fFramesPerSecond;
        p->m_aoTextColors[u] = roStyle.m_aoTextColors[u];
        // Pictures and their colours belong to the descriptor, not to the style, so buttons
        // sharing a style can still show different icons.
        p->m_arPictures[u] = m_apPictures[u];
        p->m_aoPictureColors[u] = m_aoPictureColors[u];
    }
    // These are addresses inside the style, not copies.
    p->m_pActivateSound = &roStyle.m_oActivateSound;
    p->m_pRefusedSound = &roStyle.m_oRefusedSound;
    p->m_pHoverSound = &roStyle.m_oHoverSound;
    p->m_pSceneTime = m_pSceneTime;
    p->SetFont(roStyle.m_oTextStyle._GetFontPtr().Get());
    p->SetTitle(GetText());
    p->m_eMode = m_eMode >= 0 && m_eMode <= 2 ? m_eMode : qSUIGameButtonMode::Push;
    p->m_fAngle = m_fRotation;
    // Comes after the loop because it reads the Standard texture and animation copied there.
    // Starting at the end shows a new button with its last sheet cell, not its opening.
    p->SetButtonState(qSUIGameButtonState::Standard, true);
    return p;
}

void qCUIGameButtonDesc::UpdateWindowsRect(qCIntRect const& a_roRoot)
{
    // The base layout goes first, because the rectangles below are worked out from the window's
    // position and size.
    qC2dElementDesc::UpdateWindowsRect(a_roRoot);
    // Nothing to do before the window exists, and the class test guards the cast that follows.
    if (!m_pWindow || !m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIGameButton>::MetaClass()))
        return;
    qCUIGameButton& r = *static_cast<qCUIGameButton*>(m_pWindow);
    qCUIGameButtonStyle const& roStyle = GetCurrentButtonStyle();
    qCTextStyle const& roText = roStyle.m_oTextStyle;
    // The style's size is a fraction of the root's height: 1080 * 0.03 = 32.4 rounds to 32 pixels.
    r.m_iTextHeight = qUIGameButtonRoundHalfDown(static_cast<float>(a_roRoot.m_i2Size.m_iY) * roText.m_fSize);
    r.m_eTextHAlign = qUIGameButtonDescLoad::Align(roText.m_uHAlign);
    r.m_eTextVAlign = qUIGameButtonDescLoad::Align(roText.m_uVAlign);
    // Offsets and sizes may depend on the root and on the button, so they are recomputed with each
    // layout. A size that comes out as 0 by 0 makes the button use its whole area.
    qCIntRect const oButton(r.GetPos().m_iX, r.GetPos().m_iY, r.GetWidth(), r.GetHeight());
    r.m_v2TextOffset = roStyle.m_oTextOffset.ComputeLocalCoord(a_roRoot, oButton);
    r.m_v2TextSize = roStyle.m_oTextSize.ComputeLocalCoord(a_roRoot, oButton);
    r.m_v2PictureOffset = roStyle.m_oPictureOffset.ComputeLocalCoord(a_roRoot, oButton);
    r.m_v2PictureSize = roStyle.m_oPictureSize.ComputeLocalCoord(a_roRoot, oButton);
}

namespace qUIGameButtonDescDebug
{
// A rectangle inside the element, in world units (0.02 a pixel, y up), from
// its offset and size in the element's local pixels.
void Rect(qCVec2 const& a_rvA, qCInt2 const& a_roOffset, qCInt2 const& a_roSize, qCVec2& a_rvOutA, qCVec2& a_rvOutB)
{
    // Pixel rows count downwards while world y points up, hence the subtraction. From corner (1,
    // 2), offset (10, 5) and size (40, 30) give corners (1.2, 1.9) and (2.0, 1.3).
    a_rvOutA = qCVec2(a_rvA.m_fX + static_cast<float>(a_roOffset.m_iX) * 0.02f,
                      a_rvA.m_fY - static_cast<float>(a_roOffset.m_iY) * 0.02f);
    a_rvOutB = qCVec2(a_rvOutA.m_fX + static_cast<float>(a_roSize.m_iX) * 0.02f,
                      a_rvOutA.m_fY - static_cast<float>(a_roSize.m_iY) * 0.02f);
}
} // namespace qUIGameButtonDescDebug

void qCUIGameButtonDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                       qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCUIGameButtonStyle const& roStyle = GetCurrentButtonStyle();
    qCVec2 vA, vB;
    qCImDrawOpt oOptions(qColors::White);
    ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
    // The picture and text coordinates are computed against this pixel rectangle, then converted
    // to world units relative to vA.
    qCIntRect oLocal(0, 0, 0, 0);
    ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    unsigned int const uStandard = qSUIGameButtonState::Standard;
    qCImDrawOpt oGreen(qColors::Green);
    // The outlines take the element's transform so that they stay on the picture and text they
    // frame.
    oGreen.m_m4Transform = oOptions.m_m4Transform;

    if (qCTexture const* const p = roStyle.m_apTextures[uStandard].Get();
        p && p->GetResourceState() == qIResource::Loaded)
    {
        qCUIGameButtonStateAnim const& r = roStyle.m_aoStateAnims[uStandard];
        float const fColumns = static_cast<float>(r.GetColumns()), fRows = static_cast<float>(r.GetRows());
        // The loop cell is found by column and row. In a sheet of 4 columns and 2 rows, cell 5 is
        // column 1, row 1, which gives u from 0.25 to 0.5 and v from 0.5 to 1.
        float const fX0 = static_cast<float>(r.m_uLoopFrame % r.GetColumns()) / fColumns;
        float const fY0 = static_cast<float>(r.m_uLoopFrame / r.GetColumns()) / fRows;
        float const fX1 = fX0 + 1.0f / fColumns, fY1 = fY0 + 1.0f / fRows;
        // The corners run around the cell: top left, top right, bottom right, bottom left.
        qCVec2 const av2Uvs[4] = {qCVec2(fX0, fY0), qCVec2(fX1, fY0), qCVec2(fX1, fY1), qCVec2(fX0, fY1)};
        a_roRenderer.Draw2dPicture(vA, vB, roStyle.m_apTextures[uStandard], av2Uvs, oOptions);
    }

    qCInt2 const i2PictureSize = roStyle.m_oPictureSize.ComputeLocalCoord(a_roRoot, oLocal);
    // The same rule as in the button's drawing: 0 by 0 means the whole element, and the offset is
    // not used.
    bool const bWholePicture = i2PictureSize.m_iX == 0 && i2PictureSize.m_iY == 0;
    qCVec2 vPicA = vA, vPicB = vB;
    if (!bWholePicture)
        qUIGameButtonDescDebug::Rect(vA, roStyle.m_oPictureOffset.ComputeLocalCoord(a_roRoot, oLocal), i2PictureSize,
                                     vPicA, vPicB);
    if (qCTexture const* const p = m_apPictures[uStandard].Get(); p && p->GetResourceState() == qIResource::Loaded)
    {
        qCImDrawOpt oPicture(m_aoPictureColors[uStandard]);
        oPicture.m_m4Transform = oOptions.m_m4Transform;
        a_roRenderer.Draw2dPicture(vPicA, vPicB, m_apPictures[uStandard], oPicture);
    }
    // Drawn whether or not a picture is loaded, so a partial area is visible while it is still
    // empty.
    if (!bWholePicture)
        a_roRenderer.Draw2dLineRect(vPicA, vPicB, oGreen.m_fSize, oGreen);

    qCTextStyle const& roText = roStyle.m_oTextStyle;
    qCInt2 const i2TextSize = roStyle.m_oTextSize.ComputeLocalCoord(a_roRoot, oLocal);
    bool const bWholeText = i2TextSize.m_iX == 0 && i2TextSize.m_iY == 0;
    qCVec2 vTextA = vA, vTextB = vB;
    if (!bWholeText)
        qUIGameButtonDescDebug::Rect(vA, roStyle.m_oTextOffset.ComputeLocalCoord(a_roRoot, oLocal), i2TextSize, vTextA,
                                     vTextB);
    qCTResourcePtr<qCFont> const pFont = roText._GetFontPtr();
    qCTStr<char> const sText = GetText();
    if (pFont.Get() && sText.GetLength() != 0)
    {
        // Rounded as in UpdateWindowsRect, so the editor shows the text at the pixel height the
        // button will use.
        float const fHeight =
            static_cast<float>(qUIGameButtonRoundHalfDown(static_cast<float>(a_roRoot.m_i2Size.m_iY) * roText.m_fSize));
        // A height of 32 over a line height of 40 is a scale of 0.8, or 0.016 in world units.
        float const fSize = fHeight / pFont->GetLineHeightF() * 0.02f;
        // A font without line height gives no size.
        if (std::isfinite(fSize))
        {
            qCImDrawOpt oText(roText.m_cColor);
            oText.m_m4Transform = oOptions.m_m4Transform;
            a_roRenderer.Draw3dTextInBox(sText, qCVec3(vTextA.m_fX, vTextA.m_fY, 0.0f),
                                         qCVec3(vTextB.m_fX, vTextB.m_fY, 0.0f), qUIGameButtonDescLoad::Align(roText.m_uHAlign),
                                         qUIGameButtonDescLoad::Align(roText.m_uVAlign), false, pFont, fSize, false, oText);
        }
    }
    if (!bWholeText)
        a_roRenderer.Draw2dLineRect(vTextA, vTextB, oGreen.m_fSize, oGreen);
    qCUINavigableDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
}

void qCUIGameButtonDesc::OnGameRegister()
{
    qCUINavigableDesc::OnGameRegister();
    m_oStyle.OnGameRegister();
    m_oText.OnGameRegister(qCRscRequest::Default);
    _LoadPictures();
    // Read after m_oText is registered, since the text resource comes from it. The second test
    // prevents a double subscription when registering runs twice.
    if (qCLocalText* const pText = m_oText.GetText().GetResource(); pText && !m_pSubscribedText)
    {
        pText->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(this, &qCUIGameButtonDesc::_OnLanguageReloaded));
        // The subscribed text is remembered because removal has to reach this very object,
        // whatever m_oText refers to by then.
        m_pSubscribedText = pText;
    }
}

void qCUIGameButtonDesc::OnGameUnregister()
{
    // Unsubscribed before m_oText is unregistered, while the text is still held. Clearing the
    // pointer lets a later registration subscribe again and keeps the destructor from removing the
    // call twice.
    if (m_pSubscribedText)
    {
        m_pSubscribedText->m_oEventSignal.Remove(
            qCTCall1<qCRscEvent&>(this, &qCUIGameButtonDesc::_OnLanguageReloaded));
        m_pSubscribedText = nullptr;
    }
    m_oText.OnGameUnregister();
    for (qCTResourcePtr<qCTexture>& rp : m_apPictures)
        rp._Set(nullptr);
    m_oStyle.OnGameUnregister();
    qCUINavigableDesc::OnGameUnregister();
}

void qCUIGameButtonDesc::_OnLanguageReloaded(qCRscEvent& a_roEvent)
{
    // Without a window there is nothing to update, since Create2dElement reads the text itself.
    // Other resource events leave the title alone.
    if (a_roEvent.m_uKind == qCRscEvent::Reloaded && m_pWindow)
        m_pWindow->SetTitle(GetText());
}
