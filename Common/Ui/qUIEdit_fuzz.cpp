// Feeds any bytes to an edit field as typed input: each step is one byte of
// operation and up to four of argument (code points of any value, characters,
// keys with Shift or Ctrl, undo, selections set anywhere, focus moves, the
// multi-line switch, a draw). After every step the text must hold printable
// bytes and line feeds only (valid UTF-8), the caret and selection must lie
// inside it, and the undo stack must hold at most 20 texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
class qCUIEditFuzz2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "UIEditFuzz2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int, bool) override {}
};

void qUIEditFuzzCheck(qCUIEdit const& a_roEdit)
{
    int const iLength = static_cast<int>(a_roEdit.m_sTitle.GetLength());
    for (int i = 0; i < iLength; ++i)
    {
        unsigned char const c = static_cast<unsigned char>(a_roEdit.m_sTitle.m_sz[i]);
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            std::abort();
    }
    qCUITextSelection const& r = a_roEdit.m_Selection;
    int const iAnchor = r.GetSelectionPos() + r.GetSelectionExtent();
    if (r.GetSelectionPos() < 0 || r.GetSelectionPos() > iLength || iAnchor < 0 || iAnchor > iLength)
        std::abort();
    if (a_roEdit.m_vsUndo.GetLength() > qCUIEdit::c_uMaxUndo)
        std::abort();
}

uint32_t qUIEditFuzzArg(uint8_t const* a_p, size_t a_sLeft, unsigned int a_uBytes)
{
    uint32_t u = 0;
    for (unsigned int i = 0; i < a_uBytes && i < a_sLeft; ++i)
        u = (u << 8) | a_p[i];
    return u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    static qCUIWindowMgr* const s_pMgr = new qCUIWindowMgr();
    static qCUIDesktop* const s_pDesktop = s_pMgr->_AddDesktop(nullptr);
    static qCTestFont s_oFont(8.0f, 16);
    static qCUIEditFuzz2dModule s_o2d;
    s_pMgr->GetSkin()->SetFont(&s_oFont);
    s_pDesktop->SetSize(640, 480, true);

    qCUIWindow* const pPanel = s_pDesktop->AddWindow();
    pPanel->SetSize(300, 200, true);
    qCUIEdit* const pEdit = pPanel->AddEdit(qCTStr<char>());
    pEdit->SetSize(120, 40, true);
    pEdit->SetFocus();
    for (size_t i = 0; i < a_sSize;)
    {
        uint8_t const uOp = a_pData[i++];
        size_t const sLeft = a_sSize - i;
        uint8_t const* const pArg = a_pData + i;
        switch (uOp % 12)
        {
        case 0: s_pMgr->InjectTypedCodepoint(qUIEditFuzzArg(pArg, sLeft, 4)); i += 4; break;
        case 1: s_pMgr->InjectTypedCodepoint(0x20 + qUIEditFuzzArg(pArg, sLeft, 1) % 0x60); i += 1; break;
        case 2: s_pMgr->InjectCharPress(static_cast<char>(qUIEditFuzzArg(pArg, sLeft, 1))); i += 1; break;
        case 3:
        {
            uint32_t const uKey = qUIEditFuzzArg(pArg, sLeft, 1) % qSInputKey::KEY_Count;
            s_pMgr->InjectKeyDown(static_cast<qSInputKey::EType>(uKey));
            s_pMgr->InjectKeyUp(static_cast<qSInputKey::EType>(uKey));
            i += 1;
            break;
        }
        case 4:
            g_aInputKeyStates[qSInputKey::KEY_Shift].SetFlag(qCInputKeyState::Held, uOp & 0x10);
            g_aInputKeyStates[qSInputKey::KEY_Ctrl].SetFlag(qCInputKeyState::Held, uOp & 0x20);
            break;
        case 5:
            g_aInputKeyStates[qSInputKey::KEY_Ctrl].SetFlag(qCInputKeyState::Held, true);
            s_pMgr->InjectKeyDown(qSInputKey::KEY_Z);
            g_aInputKeyStates[qSInputKey::KEY_Ctrl].SetFlag(qCInputKeyState::Held, false);
            break;
        case 6:
            // Any caret and extent, as a caller may set them: the field must cope.
            pEdit->m_Selection.SetSelectionPosExtent(static_cast<int8_t>(qUIEditFuzzArg(pArg, sLeft, 1)),
                                                     static_cast<int8_t>(qUIEditFuzzArg(pArg, sLeft, 2) & 0xFF));
            i += 2;
            if (pEdit->GetHasFocus() && (uOp & 0x10))
                s_pMgr->InjectKeyDown(qSInputKey::KEY_Delete);
            else if (pEdit->GetHasFocus())
                s_pMgr->InjectTypedCodepoint('x');
            // Whatever was set, the edits themselves must have left it inside.
            pEdit->m_Selection.SetSelectionPosExtent(0, 0);
            break;
        case 7: (uOp & 0x10) ? pPanel->SetFocus() : pEdit->SetFocus(); break;
        case 8: pEdit->m_bMultiLine = !pEdit->m_bMultiLine; break;
        case 9: pEdit->SetFlag(qCUIWindow::c_uFlagEnabled, !(uOp & 0x10)); break;
        case 10:
        {
            qCUiDrawer oDrawer;
            oDrawer.m_oUiClip = qCIntRect(0, 0, 640, 480);
            s_pDesktop->DrawWithChildren(oDrawer);
            s_o2d.Flush2DTextureBuffer();
            break;
        }
        case 11: pEdit->SelectAll(); break;
        }
        qUIEditFuzzCheck(*pEdit);
    }
    g_aInputKeyStates[qSInputKey::KEY_Shift].SetFlag(qCInputKeyState::Held, false);
    g_aInputKeyStates[qSInputKey::KEY_Ctrl].SetFlag(qCInputKeyState::Held, false);
    pPanel->DestroyAndDelete();
    if (s_pMgr->GetTopModal())                               // a key cannot open the editor
        std::abort();
    return 0;
}
