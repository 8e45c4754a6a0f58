// The toolkit's test harness: a recording 2D module (one line per call), a
// recording window that logs its handlers, scripted input frames fed the way
// the engine feeds them, the layout dump and text goldens kept in testdata/
// (Q_UPDATE_GOLDENS=1 rewrites them). Never linked into the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

// Drives the window manager with scripted input and turns what happens into text that a test can
// compare. qCUiTest owns the manager, one desktop and one qSUiLog. Run feeds a qSUiFrame to the
// manager, and the qCRecordingWindow handlers it triggers add lines; Draw renders the desktop, and
// qCRecording2dModule adds the calls it receives to the same log, so input and drawing stay in one
// sequence. Windows read the fixture's frame counter by reference, which puts the current frame
// number on their lines. Dump writes the window tree as text, and ExpectGolden compares such text
// with a stored one.
inline std::string qUiFormat(char const* a_szFormat, ...) __attribute__((format(printf, 1, 2)));
inline std::string qUiFormat(char const* a_szFormat, ...)
{
    // The result holds at most 511 characters: vsnprintf cuts what is longer and still writes the
    // terminating zero. Text that may be long is better appended to the result, as _Log does.
    char ac[512];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(ac, sizeof(ac), a_szFormat, args);
    va_end(args);
    return ac;
}

// Two decimals keep the lines stable against small rounding differences: a channel of 128/255
// prints as 0.50.
inline std::string qUiColor(qCColor const& a_ro)
{
    return qUiFormat("(%.2f %.2f %.2f %.2f)", a_ro.m_fR, a_ro.m_fG, a_ro.m_fB, a_ro.m_fA);
}

// The one log every recorder of a test writes to, line by line.
struct qSUiLog
{
    // Entries are stored without a line break; Text adds it. A test may clear the vector between
    // steps to look at one step alone.
    std::vector<std::string> m_vLines;
    void Add(std::string const& a_s) { m_vLines.push_back(a_s); }
    // The last line gets its line break too, so lines a and b give two ended lines, and an empty
    // log gives an empty string.
    std::string Text() const
    {
        std::string s;
        for (std::string const& r : m_vLines)
            s += r + "\n";
        return s;
    }
};

class qCRecording2dModule : public qI2dRenderModule
{
public:
    // The log is kept by reference and must outlive the module.
    explicit qCRecording2dModule(qSUiLog& a_roLog) : m_roLog(a_roLog) {}
    char const* GetName() const override { return "Recording2dModule"; }

    void Draw2DLine(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fWidth, qCColor const& a_roColor) override
    {
        m_roLog.Add(qUiFormat("line %.2f %.2f %.2f %.2f w %.2f ", a_vFrom.m_fX, a_vFrom.m_fY, a_vTo.m_fX, a_vTo.m_fY,
                              a_fWidth) + qUiColor(a_roColor));
    }
    // A strip as its count, first and middle points (a circle's opposite ends).
    void Draw2DLineStrip(qCVec2 const* a_pv, unsigned int a_uCount, float a_fWidth, qCColor const& a_roColor) override
    {
        // With no points a_pv is not read and default points are logged. For a closed circle of 33
        // points, where the last repeats the first, index 33 / 2 = 16 is the point opposite index
        // 0.
        qCVec2 const vFirst = a_uCount ? a_pv[0] : qCVec2(), vMiddle = a_uCount ? a_pv[a_uCount / 2] : qCVec2();
        m_roLog.Add(qUiFormat("strip %u %.2f %.2f %.2f %.2f w %.2f ", a_uCount, vFirst.m_fX, vFirst.m_fY,
                              vMiddle.m_fX, vMiddle.m_fY, a_fWidth) + qUiColor(a_roColor));
    }
    void Draw2DArrow(qCVec2 const& a_vFrom, qCVec2 const& a_vTo, float a_fHead, float a_fWidth,
                     qCColor const& a_roColor) override
    {
        m_roLog.Add(qUiFormat("arrow %.2f %.2f %.2f %.2f head %.2f w %.2f ", a_vFrom.m_fX, a_vFrom.m_fY, a_vTo.m_fX,
                              a_vTo.m_fY, a_fHead, a_fWidth) + qUiColor(a_roColor));
    }
    // Both flush first, as the module's own do, so logged quads stay in order.
    void Enable2dClipping(qCGfxView const*, qCInt2 const& a_roPos, qCInt2 const& a_roSize) override
    {
        Flush2DTextureBuffer();
        m_roLog.Add(qUiFormat("clip %d %d %d %d", a_roPos.m_iX, a_roPos.m_iY, a_roSize.m_iX, a_roSize.m_iY));
    }
    void Disable2dClipping() override
    {
        Flush2DTextureBuffer();
        m_roLog.Add("unclip");
    }
    void SetMatrix(qCMatrix2 const& a_ro) override
    {
        // The base call comes first, so any quads it flushes are logged ahead of the transform
        // line, under the matrix they were drawn with.
        qI2dRenderModule::SetMatrix(a_ro);
        m_roLog.Add(qUiFormat("transform %.2f %.2f %.2f %.2f %.2f %.2f", a_ro.m_fA00, a_ro.m_fA01, a_ro.m_fA10,
                              a_ro.m_fA11, a_ro.m_fTx, a_ro.m_fTy));
    }
    void Draw2DRect(qCVec2 const& a_vPos, qCVec2 const& a_vSize, qCColor const& a_roColor) override
    {
        // The last two numbers are a size, unlike the quad lines, which print right and bottom
        // edges.
        m_roLog.Add(qUiFormat("rect %.2f %.2f %.2f %.2f ", a_vPos.m_fX, a_vPos.m_fY, a_vSize.m_fX, a_vSize.m_fY) +
                    qUiColor(a_roColor));
    }
    void Draw2DSplitStretchBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b,
                                  qCInt2 const& a_c, qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f,
                                  qCColor const& a_roColor) override
    {
        // The texture is logged only as set or null, since an address would differ from run to
        // run. The base is not called, so this line stands alone, while Draw2DSplitBitmap also
        // lets the base draw.
        m_roLog.Add(qUiFormat("split %s tex %d %d %d %d %d %d %d %d to %d %d %d %d ", a_pTexture ? "texture" : "null",
                              a_a.m_iX, a_a.m_iY, a_b.m_iX, a_b.m_iY, a_c.m_iX, a_c.m_iY, a_d.m_iX, a_d.m_iY,
                              a_e.m_iX, a_e.m_iY, a_f.m_iX, a_f.m_iY) +
                    qUiColor(a_roColor));
    }
    void Draw2DText(qCTStr<char> const& a_rsText, qCVec2 const& a_vPos, qCColor const& a_roColor, qCFont const*,
                    float a_fScale, qITextDrawRectModifier*) override
    {
        // This replaces the base's text drawing, so a call made here leaves one text line and no
        // glyph quads. The font is not part of the line.
        m_roLog.Add(qUiFormat("text \"%s\" %.2f %.2f scale %.2f ", a_rsText.m_sz, a_vPos.m_fX, a_vPos.m_fY, a_fScale) +
                    qUiColor(a_roColor));
    }

    // Textured quads, one line each, when asked (text arrives as glyph quads
    // here, batched, so the lines follow the module's flushes).
    void InternalDraw2DTextures(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                bool) override
    {
        // The quads end here whether logged or not; the base is not called.
        if (!m_bLogQuads)
            return;
        for (unsigned int i = 0; i < a_uCount; ++i)
        {
            qC2dUvRect const& r = a_pRects[i];
            // The null check comes first because m_pNamedTexture is null by default, and a null
            // texture would otherwise be logged under the chosen name. Of the four-number uv part,
            // the first pair is entry 0 and the second is entry 2.
            m_roLog.Add(qUiFormat("quad %s %.2f %.2f %.2f %.2f uv %.3f %.3f %.3f %.3f ",
                                  a_pTexture && a_pTexture == m_pNamedTexture ? m_szTextureName : (a_pTexture ? "other" : "null"),
                                  r.m_fLeft, r.m_fTop, r.m_fRight, r.m_fBottom, r.m_av2Uvs[0].m_fX, r.m_av2Uvs[0].m_fY,
                                  r.m_av2Uvs[2].m_fX, r.m_av2Uvs[2].m_fY) +
                        qUiColor(r.m_cColor));
        }
    }
    void Draw2DSplitBitmap(qCTexture const* a_pTexture, qCInt2 const& a_a, qCInt2 const& a_b, qCInt2 const& a_c,
                           qCInt2 const& a_d, qCInt2 const& a_e, qCInt2 const& a_f, qCInt2 const& a_g,
                           qCInt2 const& a_h, qCUInt2 const& a_roRepeat, qCColor const& a_roColor) override
    {
        // Without quad logging the call goes to the base unchanged and leaves no line of its own.
        // With it, the split9 line is written before the base call, so it precedes any quad lines
        // the base produces.
        if (!m_bLogQuads)
            return qI2dRenderModule::Draw2DSplitBitmap(a_pTexture, a_a, a_b, a_c, a_d, a_e, a_f, a_g, a_h, a_roRepeat,
                                                       a_roColor);
        m_roLog.Add(qUiFormat("split9 %s tex %d %d %d %d %d %d %d %d scr %d %d %d %d %d %d %d %d rep %u %u ",
                              a_pTexture ? "texture" : "null", a_a.m_iX, a_a.m_iY, a_b.m_iX, a_b.m_iY, a_c.m_iX,
                              a_c.m_iY, a_d.m_iX, a_d.m_iY, a_e.m_iX, a_e.m_iY, a_f.m_iX, a_f.m_iY, a_g.m_iX, a_g.m_iY,
                              a_h.m_iX, a_h.m_iY, a_roRepeat.m_uX, a_roRepeat.m_uY) +
                    qUiColor(a_roColor));
        qI2dRenderModule::Draw2DSplitBitmap(a_pTexture, a_a, a_b, a_c, a_d, a_e, a_f, a_g, a_h, a_roRepeat,
                                            a_roColor);
    }

    qSUiLog& m_roLog;
    // Switches both the quad lines and the split9 lines. Set it before the drawing that is to be
    // logged.
    bool m_bLogQuads = false;
    // Compared by address only, so that one texture can be told from the others in the log.
    qCTexture const* m_pNamedTexture = nullptr;
    char const* m_szTextureName = "named";
};

// A window that logs its handlers, with the frame of the script running.
class qCRecordingWindow : public qCUIWindow
{
public:
    // Both references are kept, so the log and the counter must outlive the window. Reading the
    // counter at each event gives the line the number of the frame then running; before the first
    // Run it is 0.
    qCRecordingWindow(qSUiLog& a_roLog, char const* a_szName, unsigned int const& a_ruFrame)
        : m_roLog(a_roLog), m_ruFrame(a_ruFrame)
    {
        // Set before the window joins a parent, so that the lines logged while it is being added
        // already carry its name.
        m_sIdentifier = a_szName;
    }

    // The event text is appended and not passed as a format, so a percent sign in it stays as it
    // is.
    void _Log(std::string const& a_s) { m_roLog.Add(qUiFormat("%u %s ", m_ruFrame, m_sIdentifier.m_sz) + a_s); }  // "frame name event"
    void OnMouseEvent(qCUIEvent& a_ro) override
    {
        // Only the left button is logged, as the digits down, pressed and released. A press held
        // for two frames and then let go reads L110, L100, L001 while the mouse stays inside the
        // desktop.
        qCUISingleMouseBtnStatus const& l = a_ro.m_MouseBtnStatus.m_Left;
        _Log(qUiFormat("OnMouseEvent %d %d L%d%d%d", a_ro.m_i2MousePos.m_iX, a_ro.m_i2MousePos.m_iY, l.m_bDown,
                       l.m_bPressed, l.m_bReleased));
        qCUIWindow::OnMouseEvent(a_ro);
    }
    void OnMouseQuit() override
    {
        _Log("OnMouseQuit");
        qCUIWindow::OnMouseQuit();
    }
    void OnDragEvent(qCUIDragEvent& a_ro) override
    {
        _Log(qUiFormat("OnDragEvent %d %d begin %d drop %d", a_ro.m_i2Pos.m_iX, a_ro.m_i2Pos.m_iY, a_ro.m_bBegin,
                       a_ro.m_bDrop));
        // The window offers itself as the dragged item, and only in the event that begins the
        // drag; later events must not add it again.
        if (a_ro.m_bBegin && m_bStartsDrag)
            a_ro.m_rDragData.m_vItems.AddParam(qCTypedPtr(this, nullptr));
        // Written on each drag event, false included, and before the base call, so the base
        // handler sees the scripted answer.
        a_ro.m_bAccept = m_bAcceptsDrop;
        qCUIWindow::OnDragEvent(a_ro);
    }
    void OnKeyEvent(qCUIKeyEvent& a_ro) override
    {
        _Log(qUiFormat("OnKeyEvent key %u char %d cp %u up %d", static_cast<unsigned int>(a_ro.m_eKey), a_ro.m_cChar,
                       a_ro.m_uCodepoint, a_ro.m_bKeyUp));
        // The base handler is not called, so m_bHandlesKeys alone decides the answer.
        a_ro.m_bHandled = m_bHandlesKeys;
    }
    void OnFocus() override
    {
        _Log("OnFocus");
        qCUIWindow::OnFocus();
    }
    void OnFocusLost(qCUIWindow* a_pNew) override
    {
        _Log(std::string("OnFocusLost ") + (a_pNew ? a_pNew->m_sIdentifier.m_sz : "null"));
        qCUIWindow::OnFocusLost(a_pNew);
    }
    // Only logs: the base's calculation does not run, so a recording window keeps the minimum
    // client size it has.
    void RecalcMinClientSize() override { _Log("RecalcMinClientSize"); }
    void OnChildAdded(qCUIWindow& a_ro) override
    {
        _Log(std::string("OnChildAdded ") + a_ro.m_sIdentifier.m_sz);
        qCUIWindow::OnChildAdded(a_ro);
    }
    void OnParentChanged() override
    {
        // The parent is read at the time of the call, so the line shows the parent after the
        // change, or null once the window is detached.
        _Log(std::string("OnParentChanged ") + (m_pParent ? m_pParent->m_sIdentifier.m_sz : "null"));
        qCUIWindow::OnParentChanged();
    }
    void OnDesktopChanged(qCUIDesktop* a_pPrevious) override
    {
        _Log(qUiFormat("OnDesktopChanged %s", a_pPrevious ? "desktop" : "null"));
        qCUIWindow::OnDesktopChanged(a_pPrevious);
    }
    void OnSizeChanged(qCIntRect const& a_ro) override
    {
        _Log(qUiFormat("OnSizeChanged from %d %d", a_ro.m_i2Size.m_iX, a_ro.m_i2Size.m_iY));
        qCUIWindow::OnSizeChanged(a_ro);
    }

    qSUiLog& m_roLog;
    unsigned int const& m_ruFrame;
    // Scripted answers that the handlers read at each event, so a test can change them between two
    // frames. With all three off the window starts no drag, accepts no drop and leaves keys
    // unhandled.
    bool m_bStartsDrag = false;
    bool m_bAcceptsDrop = false;
    bool m_bHandlesKeys = false;
};

// One frame of scripted input.
struct qSUiFrame
{
    // The first five bits must keep the order of the pointer array in BuildStatus, which reads
    // them by shifting. The wheel bits lie above them and are read separately. Left and middle
    // together are 1 + 4 = 5.
    enum : unsigned int { L = 1, R = 2, M = 4, Back = 8, Fwd = 16, WheelUp = 32, WheelDown = 64 };
    // a_uHeld is the state during the frame, not a change: a click takes one frame with L and a
    // following frame without it.
    qSUiFrame(float a_fDt, qCInt2 a_i2Mouse = qCInt2(), unsigned int a_uHeld = 0, std::string a_sChars = "",
              std::vector<std::pair<qSInputKey::EType, bool>> a_vKeys = {})
        : m_fDt(a_fDt), m_i2Mouse(a_i2Mouse), m_uHeld(a_uHeld), m_vKeys(a_vKeys), m_sChars(a_sChars)
    {
    }
    float m_fDt;
    qCInt2 m_i2Mouse;
    unsigned int m_uHeld;
    std::vector<std::pair<qSInputKey::EType, bool>> m_vKeys;   // key, up
    std::string m_sChars;
};

// The manager, one 640 by 480 desktop, the recording modules and the test
// font (8 pixels a byte, 16-pixel lines); feeds frames as the engine does.
class qCUiTest : public testing::Test
{
public:
    qCUiTest() : m_o2d(m_oLog), m_oRender(m_oRenderLog)
    {
        // The same font goes to the module and to the skin. Both get the address of a member,
        // which stays valid for the life of the fixture.
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pDesktop = m_oMgr._AddDesktop(nullptr);
        m_pDesktop->SetIdentifier("desktop");
        m_pDesktop->SetSize(640, 480, true);
        m_oMgr.GetSkin()->SetFont(&m_oFont);
    }
    ~qCUiTest() override
    {
        // The desktop is removed in the destructor body, while all members are still alive, so a
        // window that logs during the removal still finds the log and the frame counter.
        m_oMgr._RemoveDesktop(*m_pDesktop);
        m_oMgr.FreeModuleResources();
    }

    qCRecordingWindow* AddRecording(qCUIWindow& a_roParent, char const* a_szName, qCIntRect const& a_roRect)
    {
        // The window is added first and then placed and sized, so lines about its parent come
        // before lines about its size. A test that wants only the script's lines clears the log
        // after setting up its windows.
        qCRecordingWindow* const p = new qCRecordingWindow(m_oLog, a_szName, m_uFrame);
        a_roParent.AddChild(*p);
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        return p;
    }

    // Derives the pressed and released edges from two held masks. Going from 1 to 5 leaves left
    // down without an edge and makes middle down and pressed; going from 5 to 0 releases both.
    static qCUIMouseBtnStatus BuildStatus(unsigned int a_uHeld, unsigned int a_uPrevious)
    {
        qCUIMouseBtnStatus o;
        qCUISingleMouseBtnStatus* const ap[5] = {&o.m_Left, &o.m_Right, &o.m_Middle, &o.m_Back, &o.m_Forward};
        for (unsigned int i = 0; i < 5; ++i)
        {
            bool const bNow = (a_uHeld >> i) & 1u, bBefore = (a_uPrevious >> i) & 1u;
            ap[i]->m_bDown = bNow;
            ap[i]->m_bPressed = bNow && !bBefore;
            ap[i]->m_bReleased = !bNow && bBefore;
        }
        // The wheel has no edge: a wheel bit set in two frames in a row gives a step in each. With
        // both bits set, up wins.
        o.m_iWheel = (a_uHeld & qSUiFrame::WheelUp) ? 1 : (a_uHeld & qSUiFrame::WheelDown) ? -1 : 0;
        return o;
    }

    void Run(qSUiFrame const& a_roFrame)
    {
        // Raised before anything is called, so the first frame is logged as 1.
        ++m_uFrame;
        m_tTime.Increment(a_roFrame.m_fDt);
        // Updates run before this frame's input, so they see the state that the previous frame
        // left.
        m_oMgr.CallWindowUpdates(m_tTime);
        qCInt2 const& m = a_roFrame.m_i2Mouse;
        // The mouse must lie strictly inside the desktop, 1 to 639 across and 1 to 479 down. A
        // frame with the mouse at 0, 0 therefore injects no mouse input at all, which suits frames
        // of keys or of time alone.
        if (m.m_iX > 0 && m.m_iX < m_pDesktop->GetWidth() && m.m_iY > 0 && m.m_iY < m_pDesktop->GetHeight())
            m_oMgr._InjectMouseInformation(*m_pDesktop, m, BuildStatus(a_roFrame.m_uHeld, m_uPreviousHeld));
        // Stored even when the mouse was outside. A button first held outside and carried in
        // arrives as down without pressed.
        m_uPreviousHeld = a_roFrame.m_uHeld;
        for (char c : a_roFrame.m_sChars)
            m_oMgr.InjectCharPress(c);
        // Keys follow all characters of the frame. A script that needs a key before a character
        // puts them in separate frames.
        for (auto const& roKey : a_roFrame.m_vKeys)
            roKey.second ? m_oMgr.InjectKeyUp(roKey.first) : m_oMgr.InjectKeyDown(roKey.first);
        qCUIWindow* const pFocus = m_oMgr.GetFocus();
        // Closes each frame, so a frame without events still leaves one line.
        m_oLog.Add(qUiFormat("%u focus %s", m_uFrame, pFocus ? pFocus->m_sIdentifier.m_sz : "none"));
    }

    // Run does not draw; a test calls this when it wants draw lines. The size must match the one
    // given to the desktop in the constructor.
    void Draw()
    {
        qCUiDrawer::RenderDesktopToView(*m_pDesktop, nullptr, m_pRenderWindow, qCUInt2(640, 480));
    }

    // Depth first: identifier, class id, rectangle, inner margins, flags, alpha.
    static void Dump(qCUIWindow const& a_ro, std::string& a_rs, unsigned int a_uDepth = 0)
    {
        // Appends to a_rs, so several trees can be gathered in one text. Each level is indented by
        // two spaces, and children follow in sibling order, which makes a change of order visible.
        qCIntRect const& r = a_ro.m_Rect;
        qCUIMargin const& m = a_ro.m_InnerMargin;
        a_rs += std::string(a_uDepth * 2, ' ') +
                qUiFormat("%s %u [%d %d %d %d] in [%d %d %d %d] flags %02X alpha %.2f\n", a_ro.m_sIdentifier.m_sz,
                          a_ro.GetClassId(), r.m_i2TopLeft.m_iX, r.m_i2TopLeft.m_iY, r.m_i2Size.m_iX, r.m_i2Size.m_iY,
                          m.m_iLeft, m.m_iTop, m.m_iRight, m.m_iBottom, a_ro.m_uFlags, a_ro.m_fAlpha);
        for (qCUIWindow* p = a_ro.GetFirstChild(); p; p = p->GetNextSibling())
            Dump(*p, a_rs, a_uDepth + 1);
    }

    // Compares with testdata/<name>.txt, or rewrites it under Q_UPDATE_GOLDENS=1.
    static void ExpectGolden(char const* a_szName, std::string const& a_sText)
    {
        std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".txt";
        // EXPECT lets the test go on after a difference, so one run reports, or under the update
        // switch rewrites, all goldens of a test.
        EXPECT_EQ(qReferenceText(sPath, a_sText), a_sText) << "golden " << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The logs and the font come before the modules that refer to them and so outlive
    // them.
    qSUiLog m_oLog;
    qSRenderCallLog m_oRenderLog;
    qCTestFont m_oFont{8.0f, 16};
    qCRecording2dModule m_o2d;
    qCRecordingRenderModule m_oRender;
    qCUIWindowMgr m_oMgr;
    qCUIDesktop* m_pDesktop = nullptr;
    qIRenderWindow* m_pRenderWindow = nullptr;
    unsigned int m_uFrame = 0;
    // The mask of the last frame, from which BuildStatus derives the edges of the next.
    unsigned int m_uPreviousHeld = 0;
    qSTime m_tTime;
};

// GoogleTest runs SetUp once before the first test and TearDown after the last, provided the test
// program adds this environment.
class qCUiReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Sorted before the calls, so that the registered functions run in their order. TearDown
        // must use the same range as SetUp, so that what was started is also ended.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
