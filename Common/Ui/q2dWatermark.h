// Watermarks: text blocks drawn over everything on every desktop, anchored to
// a screen corner: the internal-build notice, the version, the frame rate and
// the cheats state. Not windows: each active one joins the immediate-mode
// module's watermark draw list. The class keeps their shared font and the
// list that owns them. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qGfxAlign.h"
#include "Common/Math/qVec2.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qFontLayout.h"

class qI2dDrawer;

class qC2dWatermark
{
    qDECLARE_VIRTUAL_CLASS(qC2dWatermark, qCNullClass, 271873773)

public:
    qC2dWatermark();
    qC2dWatermark(qCTStr<char> const& a_rsText, qCVec2 const& a_vCorner0, qCVec2 const& a_vCorner1,
                  qEGfxAlign::Type a_eHAlign, qEGfxAlign::Type a_eVAlign);
    qC2dWatermark(qC2dWatermark const&) = delete;
    qC2dWatermark& operator=(qC2dWatermark const&) = delete;
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qC2dWatermark();                              // leaves the draw list
    virtual void Init();                                   // position, then the draw list
    virtual void Deinit();                                 // not activated, out of the draw list
    virtual void DebugDraw2d(qI2dDrawer& a_roDrawer);      // when activated

    static void InitFont();                                // the engine's default font
    static void ReleaseFont();
    static void AddWatermark(qC2dWatermark* a_pWatermark); // the list owns it
    static void InitAll();                                 // in list order
    static void DeinitAll();                               // last to first, each deleted

    // The top-left of the text block aligned in the box, measured with the
    // shared font; unchanged without one.
    void Recompute(qCVec2 const& a_vCorner0, qCVec2 const& a_vCorner1, qEGfxAlign::Type a_eHAlign,
                   qEGfxAlign::Type a_eVAlign);
    void SetIsActivated(bool a_b) { m_bActivated = a_b; }
    bool GetIsActivated() const { return m_bActivated; }

    qCFontDrawSettings m_oSettings;
    qCVec2 m_vCorner0, m_vCorner1;
    qEGfxAlign::Type m_eHAlign = qEGfxAlign::Center, m_eVAlign = qEGfxAlign::Center;
    qCTString<char> m_sText;
    qCVec2 m_vComputedPos;
    qCVec2 m_vDrawPos;
    bool m_bActivated = false;

    static qCTResourcePtr<qCFont> ms_pFont;
    static qCTVector<qC2dWatermark*> ms_vpWatermarks;

protected:
    void _Register();                                      // into the module's draw list, once
    void _Unregister();
    void _Draw(qI2dDrawer& a_roDrawer);                    // the text at the draw position

private:
    bool m_bRegistered = false;
};

// Three lines at the bottom right: application, version number, version name.
class qC2dVersion : public qC2dWatermark
{
    qDECLARE_CLASS(qC2dVersion, qC2dWatermark, 271873774)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Init() override;
    void Deinit() override;
    void SetVersionNumber(qCTStr<char> const& a_rsNumber);   // "v " + number
    void SetVersionName(qCTStr<char> const& a_rsName);       // tab + name

    qCTString<char> m_sNumberPrefix{"v "};
    qCTString<char> m_sNamePrefix{"\t"};
    qCTString<char> m_sVersionNumber{"v UNDEFINED"};
    qCTString<char> m_sVersionName{"\t"};
};

// The frame rate at the top right, its right edge held 8 pixels in.
class qC2dFps : public qC2dWatermark
{
    qDECLARE_CLASS(qC2dFps, qC2dWatermark, 271873775)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Init() override;                                  // the draw list only
    void Deinit() override;
    void DebugDraw2d(qI2dDrawer& a_roDrawer) override;     // re-measured every draw
    void SetLastFps(uint16_t a_uFps);

    qCTString<char> m_sPrefix;
    qCTString<char> m_sLastFps;
};

// Whether cheats are on, read from the input module every draw.
class qC2dCheats : public qC2dWatermark
{
    qDECLARE_CLASS(qC2dCheats, qC2dWatermark, 271873776)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Init() override;
    void Deinit() override;                                // leaves the draw list only
    void DebugDraw2d(qI2dDrawer& a_roDrawer) override;     // not re-measured for the longer text
};
