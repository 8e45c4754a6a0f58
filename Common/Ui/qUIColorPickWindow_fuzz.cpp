// Feeds any bytes to a colour picker as its user would: texts of any bytes
// typed into the hexadecimal field, the eight channel fields and the
// multiplier field, presses, drags and releases anywhere on the field and
// both sliders, palette clicks and new initial colours. After every step the
// edited colour must hold four channels in [0, 1], the multiplier must be a
// number, and the fields must show what the colour holds: eight hexadecimal
// digits, and channels of 0 to 255 or of 0 to 1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUIColorZoneWindow.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUISpinner.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
struct qSColorPickFuzz
{
    qCColorPickWindow* m_pPicker = nullptr;
    qCUIEdit* m_apFields[10] = {};                         // hexadecimal, eight channels, multiplier
    qCUIWindow* m_apSwatches[64] = {};
    unsigned int m_uSwatches = 0;
    void OnResult(qCUIValueEvent&) {}
};

bool qColorPickFuzzIn01(float a_f)
{
    return a_f >= 0.0f && a_f <= 1.0f;
}

void qColorPickFuzzCheck(qSColorPickFuzz const& a_ro)
{
    qCColorPickWindow const& ro = *a_ro.m_pPicker;
    qCColor const& c = ro.m_cCurrent;
    if (!qColorPickFuzzIn01(c.m_fR) || !qColorPickFuzzIn01(c.m_fG) || !qColorPickFuzzIn01(c.m_fB) ||
        !qColorPickFuzzIn01(c.m_fA) || std::isnan(ro.m_fMultiplier))
        std::abort();
    char const* const szHex = ro.m_pHexEdit->m_sTitle.m_sz;
    if (std::strlen(szHex) != 8 || std::strspn(szHex, "0123456789abcdef") != 8)
        std::abort();
    for (unsigned int u = 1; u < 9; ++u)
    {
        qCUIEdit const& roField = *a_ro.m_apFields[u];
        bool bOk = false;
        float const f = qStrToFloat(roField.m_sTitle.m_sz, bOk);
        bool const bInteger = static_cast<qCUISpinner const&>(roField).m_bIntegerMode;
        if (!bOk || f < 0.0f || f > (bInteger ? 255.0f : 1.0f))
            std::abort();
    }
}

uint32_t qColorPickFuzzArg(uint8_t const* a_p, size_t a_sLeft, unsigned int a_uBytes)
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
    s_pMgr->GetSkin()->SetFont(&s_oFont);
    s_pDesktop->SetSize(640, 480, true);

    // One picker for every input (building one costs more than a whole run),
    // brought back to a fresh one's state first.
    static qSColorPickFuzz s_o;
    qSColorPickFuzz& o = s_o;
    if (!o.m_pPicker)
    {
        o.m_pPicker = new qCColorPickWindow();
        s_pDesktop->AddChild(*o.m_pPicker);
        o.m_pPicker->m_OnResult = qCTCall1<qCUIValueEvent&>(&o, &qSColorPickFuzz::OnResult);
        o.m_apFields[0] = o.m_pPicker->m_pHexEdit;
        o.m_apFields[9] = o.m_pPicker->m_pMultiplierSpinner;
        unsigned int uChannels = 1;
        for (qCUIWindow* p = o.m_pPicker->GetFirstChild(); p; p = p->GetNextSibling())
        {
            if (p->m_sIdentifier == "ColorSpinner" && uChannels < 9)
                o.m_apFields[uChannels++] = static_cast<qCUIEdit*>(p);
            else if (p != o.m_pPicker->m_pWhiteSwatch && p != o.m_pPicker->m_pCurrentSwatch && o.m_uSwatches < 64 &&
                     p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIColorZoneWindow>::MetaClass()))
                o.m_apSwatches[o.m_uSwatches++] = p;
        }
        if (uChannels != 9 || o.m_uSwatches != 49)
            std::abort();
    }
    o.m_pPicker->m_bFieldDrag = o.m_pPicker->m_bMainDrag = o.m_pPicker->m_bAlphaDrag = false;
    o.m_pPicker->SetInitialColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));

    for (size_t i = 0; i < a_sSize;)
    {
        uint8_t const uOp = a_pData[i++];
        size_t const sLeft = a_sSize - i;
        uint8_t const* const pArg = a_pData + i;
        switch (uOp % 4)
        {
        case 0:
        {
            // A text of up to 15 bytes of any value, then the field's validation.
            unsigned int const uLength = qColorPickFuzzArg(pArg, sLeft, 1) % 16u;
            char acText[16] = {};
            for (unsigned int u = 0; u < uLength && 1 + u < sLeft; ++u)
                acText[u] = static_cast<char>(pArg[1 + u]);
            qCUIEdit& roField = *o.m_apFields[(uOp >> 2) % 10u];
            roField.SetTitle(qCTStr<char>(acText));
            roField._ContentModifiedValidated();
            i += 1 + uLength;
            break;
        }
        case 1:
        {
            // The mouse on the field or a slider, at any position, with any buttons.
            qCUIPicture* const apPictures[3] = {o.m_pPicker->m_pField, o.m_pPicker->m_pMainSlider,
                                                o.m_pPicker->m_pAlphaSlider};
            qCUIPicture& roPicture = *apPictures[(uOp >> 2) % 3u];
            qCUIEvent oEvent(roPicture);
            oEvent.m_i2MousePos = qCInt2(static_cast<int8_t>(qColorPickFuzzArg(pArg, sLeft, 1)) * 4,
                                         static_cast<int8_t>(qColorPickFuzzArg(pArg + 1, sLeft > 0 ? sLeft - 1 : 0, 1)) * 4);
            oEvent.m_MouseBtnStatus.m_Left.m_bPressed = (uOp & 0x20) != 0;
            oEvent.m_MouseBtnStatus.m_Left.m_bDown = (uOp & 0x40) != 0;
            oEvent.m_MouseBtnStatus.m_Left.m_bReleased = (uOp & 0x80) != 0;
            roPicture.m_OnMouseEvent(oEvent);
            i += 2;
            break;
        }
        case 2:
        {
            qCUIEvent oEvent(*o.m_apSwatches[qColorPickFuzzArg(pArg, sLeft, 1) % o.m_uSwatches]);
            oEvent.m_MouseBtnStatus.m_Left.m_bPressed = true;
            oEvent.m_pWindow->m_OnMouseEvent(oEvent);
            i += 1;
            break;
        }
        case 3:
        {
            // An owner's colour up to four times brighter than white.
            uint32_t const u = qColorPickFuzzArg(pArg, sLeft, 4);
            o.m_pPicker->SetInitialColor(qCColor((u >> 24 & 0xFF) / 63.75f, (u >> 16 & 0xFF) / 63.75f,
                                                 (u >> 8 & 0xFF) / 63.75f, (u & 0xFF) / 255.0f));
            i += 4;
            break;
        }
        }
        qColorPickFuzzCheck(o);
    }
    qCUIWindow::UnStealMouse();
    return 0;
}
