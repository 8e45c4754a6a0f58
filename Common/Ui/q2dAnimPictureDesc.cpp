// The anim picture element: its stored form with the frame rules restored on
// load, its editor setters, and the animated picture it builds.
#include "Common/Ui/q2dAnimPictureDesc.h"

#include "Common/Math/qImRenderer.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIAnimPicture.h"
#include "Common/Ui/qUILayouter.h"

#include <algorithm>

// Turns a picture reference, a grid and a few frame numbers into a flip-book element that can be
// stored, edited, previewed and built. m_rrPic names the picture and m_pPic holds the texture
// requested for it by _LoadPicture, which loading, editing, preview, aspect ratio, building and
// registration share. Frame limits run in one direction: the grid bounds the end, the end bounds
// the start, and both bound the loop start, so a change to the grid or end must pass through
// _LimitStartAndLoop. Create2dElement hands the values to the new window once, at build time.
qIMPLEMENT_CLASS(qC2dAnimPictureDesc);

void qC2dAnimPictureDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("2D anim picture"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dAnimPicture.png"_qs);
    // Minor 2 must match the number Serialize assumes when saving; a new stored field needs both
    // raised and a check on the loaded minor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

bool qC2dAnimPictureDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qC2dElementDesc::Serialize(a_roSerializer))
        return false;
    qISerializer& s = a_roSerializer;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 2 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qCColor& c = m_cColor;
    // The order of these calls is the stored format, so fields cannot be moved without breaking
    // existing data.
    if (!m_rrPic.Serialize(s, nullptr) || !s.Serialize(m_u2GridSize.m_uX, nullptr) ||
        !s.Serialize(m_u2GridSize.m_uY, nullptr) || !s.Serialize(c.m_fR, nullptr) || !s.Serialize(c.m_fG, nullptr) ||
        !s.Serialize(c.m_fB, nullptr) || !s.Serialize(c.m_fA, nullptr) || !s.Serialize(m_bReceiveMouseEvents, nullptr))
        return false;
    // Data of minor 0 or 1 has no debug frame; the member then keeps its value and is still
    // checked against the end below.
    if ((bSaving || uMinor >= 2) && !s.Serialize(m_uDebugFrame, nullptr))
        return false;
    if (!s.Serialize(m_uStartFrame, nullptr))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_uLoopStartFrame, nullptr))
        return false;
    // Needs the start already read: minor 0 data with start 2 and end 6 loops over 2 to 6.
    if (uMinor < 1)
        m_uLoopStartFrame = m_uStartFrame;
    if (!s.Serialize(m_uEndFrame, nullptr) || !s.Serialize(m_fFps, nullptr))
        return false;
    // Saving ends here, so it neither changes the frames nor requests a texture.
    if (bSaving)
        return true;
    // Frames from data may break the editor's rules (an end before the start
    // plays no cell and divides by zero, a loop start past the end wraps every
    // frame): the setters' rules are applied.
    Ui_SetGridSize(m_u2GridSize);
    // Comes after the grid call because it needs the limited end and loop start: stored debug 9,
    // loop start 9 and end 6 give a loop start of 6, then a debug frame of 6.
    if (m_uDebugFrame > m_uEndFrame)
        m_uDebugFrame = m_uLoopStartFrame;
    if (!m_rrPic.IsEmpty())
        _LoadPicture(qCTexture::RqUi);
    return true;
}

// Const because m_pPic is mutable, which lets the preview and the aspect ratio request the picture
// on demand.
void qC2dAnimPictureDesc::_LoadPicture(qCRscRequest const& a_roRequest) const
{
    // A reference that would leave the resource tree is refused like an empty one.
    if (m_rrPic.IsEmpty() || !m_rrPic.HasSafePath())
        m_pPic._Set(nullptr);
    else
        m_pPic = qCTexture::Request(m_rrPic, a_roRequest);
}

void qC2dAnimPictureDesc::_LimitStartAndLoop()
{
    // The start goes first, since the loop start is compared with the limited value: start 5, loop
    // start 5, end 4 become 4, 4, 4.
    m_uStartFrame = std::min(m_uStartFrame, m_uEndFrame);
    m_uLoopStartFrame = m_uStartFrame >= m_uLoopStartFrame ? m_uStartFrame : std::min(m_uLoopStartFrame, m_uEndFrame);
}

void qC2dAnimPictureDesc::Ui_SetPic(qCResourceRef const& a_roRef)
{
    m_rrPic = a_roRef;
    _LoadPicture(qCTexture::RqUiStretch);
    Ui_OnModified();
}

void qC2dAnimPictureDesc::Ui_SetGridSize(qCUInt2 const& a_roGrid)
{
    m_u2GridSize = qCUInt2(a_roGrid.m_uX ? a_roGrid.m_uX : 1u, a_roGrid.m_uY ? a_roGrid.m_uY : 1u);
    // Multiplied in 64 bits: 65536 x 65536 cells would wrap to 0 in 32 bits, while the last index,
    // 4294967295, still fits the end frame.
    uint64_t const uCells = uint64_t(m_u2GridSize.m_uX) * m_u2GridSize.m_uY;
    // Only ever lowers the end; a larger grid does not extend the sequence.
    m_uEndFrame = static_cast<uint32_t>(std::min<uint64_t>(m_uEndFrame, uCells - 1));
    _LimitStartAndLoop();
}

void qC2dAnimPictureDesc::Ui_SetEndFrame(uint32_t a_u)
{
    uint64_t const uCells = uint64_t(m_u2GridSize.m_uX) * m_u2GridSize.m_uY;
    // m_u2GridSize is public and can hold a 0 set directly, where subtracting 1 would wrap to a
    // huge end.
    m_uEndFrame = static_cast<uint32_t>(std::min<uint64_t>(a_u, uCells ? uCells - 1 : 0));
    _LimitStartAndLoop();
}

void qC2dAnimPictureDesc::Ui_SetStartFrame(uint32_t a_u)
{
    m_uStartFrame = std::min(a_u, m_uEndFrame);
    // Raises a loop start that the new start has overtaken.
    _LimitStartAndLoop();
}

void qC2dAnimPictureDesc::Ui_SetStartLoopFrame(uint32_t a_u)
{
    m_uLoopStartFrame = a_u > m_uStartFrame ? std::min(a_u, m_uEndFrame) : m_uStartFrame;
}

void qC2dAnimPictureDesc::Ui_SetDebugFrame(uint32_t a_u)
{
    m_uDebugFrame = a_u > m_uEndFrame ? m_uLoopStartFrame : a_u;
}

float qC2dAnimPictureDesc::GetDefaultAspectRatio() const
{
    if (!m_pPic.Get() && !m_rrPic.IsEmpty())
        _LoadPicture(qCTexture::RqUi);
    qCTexture const* const p = m_pPic.Get();
    // A texture without height has no ratio, an empty grid no cell.
    if (!p || p->GetResourceState() != qIResource::Loaded || !p->HasSize() || p->GetHeight() == 0 ||
        m_u2GridSize.m_uX == 0)
        return 1.0f;
    // A 64 x 32 texture in 2 columns and 4 rows gives 2 * 4 / 2 = 4, the ratio of a 32 x 8 cell.
    return p->GetDimensionsRatio() * static_cast<float>(m_u2GridSize.m_uY) / static_cast<float>(m_u2GridSize.m_uX);
}

void qC2dAnimPictureDesc::DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent,
                                        qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (!m_pPic.Get() && !m_rrPic.IsEmpty())
        _LoadPicture(qCTexture::RqUi);
    qCTexture const* const p = m_pPic.Get();
    unsigned int const uColumns = m_u2GridSize.m_uX, uRows = m_u2GridSize.m_uY;
    // The zero checks protect the modulo and divisions below.
    if (p && p->GetResourceState() == qIResource::Loaded && uColumns != 0 && uRows != 0)
    {
        // Cells count row by row: frame 5 with 2 columns and 4 rows is column 1, row 2, so u runs
        // 0.5 to 1 and v 0.5 to 0.75.
        float const fColumn = static_cast<float>(m_uDebugFrame % uColumns);
        float const fRow = static_cast<float>(m_uDebugFrame / uColumns);
        float const fX0 = fColumn / static_cast<float>(uColumns), fX1 = (fColumn + 1.0f) / static_cast<float>(uColumns);
        float const fY0 = fRow / static_cast<float>(uRows), fY1 = (fRow + 1.0f) / static_cast<float>(uRows);
        // Corners in the quad's order: top-left, top-right, bottom-right, bottom-left.
        qCVec2 const av2Uvs[4] = {qCVec2(fX0, fY0), qCVec2(fX1, fY0), qCVec2(fX1, fY1), qCVec2(fX0, fY1)};
        qCVec2 vA, vB;
        qCImDrawOpt oOptions(m_cColor);
        ComputeDebugDrawRect(a_roRoot, a_roParent, vA, vB, oOptions);
        a_roRenderer.Draw2dPicture(vA, vB, m_pPic, av2Uvs, oOptions);
    }
    // Runs even when no picture was drawn, and after it otherwise.
    qC2dElementDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
}

void qC2dAnimPictureDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sName.GetLength())
        a_rsOut = m_sName;
    else if (m_rrPic.GetFileName().GetLength())
        a_rsOut = m_rrPic.GetFileName();
    else
        qC2dElementDesc::BuildShortName(a_rsOut);
}

qCUIWindow* qC2dAnimPictureDesc::Create2dElement(qCUIWindow& a_roParent)
{
    qCUIAnimPicture* pAnim = nullptr;
    qCUIWindow* pWindow;
    if (m_rrPic.IsEmpty())
        pWindow = a_roParent.AddLayoutWindow(qIUILayouter::Null);
    else
    {
        _LoadPicture(qCTexture::RqUi);
        pAnim = new qCUIAnimPicture();
        a_roParent.AddChild(*pAnim);
        pAnim->m_cColor = m_cColor;
        pWindow = pAnim;
    }
    pWindow->m_fAngle = m_fRotation;
    pWindow->SetFlag(qCUIWindow::c_uFlagClip, false);
    pWindow->SetFlag(qCUIWindow::c_uFlagFocusOnClick, false);
    pWindow->SetFlag(qCUIWindow::c_uFlagReceiveMouse, m_bReceiveMouseEvents);
    if (pAnim)
    {
        pAnim->m_oInput.m_u2Grid = m_u2GridSize;
        pAnim->m_oInput.m_pTexture = m_pPic;
        qCUIAnimPictureSequence& s = pAnim->m_oSequence;
        s.m_uStartFrame = m_uStartFrame;
        s.m_uLoopStartFrame = m_uLoopStartFrame;
        s.m_uEndFrame = m_uEndFrame;
        s.m_fFps = m_fFps;
        s.m_bLoop = true;
        // Started last, once the window has its parent, grid, texture and frames.
        pAnim->StartAutoPlay();
    }
    return pWindow;
}

void qC2dAnimPictureDesc::OnGameRegister()
{
    qC2dElementDesc::OnGameRegister();
    if (!m_rrPic.IsEmpty())
        _LoadPicture(qCTexture::RqUi);
}

void qC2dAnimPictureDesc::OnGameUnregister()
{
    qC2dElementDesc::OnGameUnregister();
    // Drops only the texture; m_rrPic stays, so OnGameRegister can request it again.
    m_pPic._Set(nullptr);
}
