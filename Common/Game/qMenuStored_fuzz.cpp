// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as a navigable, zone or game-button description, a game-button
// style, each UI style object and game credits. A load must answer, never
// crash or leak; a loaded description must build into windows that lay out,
// tick, take mouse traffic and draw with finite quads; every loaded object
// must save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Game/qGameCredits.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Game/qUIStyleGo.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// Draws nothing; every quad must be finite.
class qCMenuFuzz2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "MenuFuzz2dModule"; }
    // Stands in for a renderer: it only checks the rectangle's edges and the u and v of two of its
    // corners, and reports a bad one by aborting, which the fuzzer records as a crash.
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool) override
    {
        // f == f is false only for NaN. The two bounds catch infinities and runaway values too: an
        // infinite right edge is above 1e30 and aborts.
        for (unsigned int u = 0; u < a_uCount; ++u)
            for (float f : {a_pRects[u].m_fLeft, a_pRects[u].m_fTop, a_pRects[u].m_fRight, a_pRects[u].m_fBottom,
                            a_pRects[u].m_av2Uvs[0].m_fX, a_pRects[u].m_av2Uvs[2].m_fY})
                if (!(f == f) || f > 1e30f || f < -1e30f)
                    std::abort();
    }
};

template <class T>
void MenuFuzzSaveAgain(T& a_ro, bool a_bText)
{
    if ((a_bText ? SaveText(a_ro) : SaveBinary(a_ro)).empty())
        std::abort();
}

// Runs one loaded description through the whole life of its windows. Manager and desktop are
// shared by later inputs, so the function has to leave the desktop empty.
void MenuFuzzBuild(qC2dElementDesc& a_roDesc, bool a_bText)
{
    // Made once and never freed; the static pointers keep both reachable, so a leak check does not
    // count them.
    static qCUIWindowMgr* const s_pMgr = new qCUIWindowMgr();
    static qCUIDesktop* const s_pDesktop = s_pMgr->_AddDesktop(nullptr);
    static qCMenuFuzz2dModule s_o2d;
    qCIntRect const oRoot(0, 0, 1920, 1080);
    s_pDesktop->SetSize(1920, 1080, true);
    (void)a_roDesc.AutoComputeWidth(oRoot, 100);
    (void)a_roDesc.AutoComputeHeight(oRoot, 100);
    (void)a_roDesc.GetDefaultAspectRatio();
    a_roDesc.Build(*s_pDesktop);
    a_roDesc.UpdateWindowsRectRec(oRoot);
    // Build has to set m_pWindow for the description's own window, as the zone check below reads
    // through it.
    if (!a_roDesc.m_pWindow)
        std::abort();
    qSTime oTime;
    // The last step is negative and larger than the 1.016 s before it, so windows also have to
    // bear a clock that runs backwards.
    for (float fDelta : {0.016f, 1.0f, -3.0f})
    {
        oTime.Increment(fDelta);
        s_pMgr->CallWindowUpdates(oTime);
    }
    // Three reports at the middle of the desktop: hovering with no button, then pressed, then
    // released. The fresh button status before the third clears down and pressed, leaving released
    // alone.
    qCUIMouseBtnStatus oStatus;
    s_pMgr->_InjectMouseInformation(*s_pDesktop, qCInt2(960, 540), oStatus);
    oStatus.m_Left.m_bDown = oStatus.m_Left.m_bPressed = true;
    s_pMgr->_InjectMouseInformation(*s_pDesktop, qCInt2(960, 540), oStatus);
    oStatus.m_Left = qCUISingleMouseBtnStatus();
    oStatus.m_Left.m_bReleased = true;
    s_pMgr->_InjectMouseInformation(*s_pDesktop, qCInt2(960, 540), oStatus);
    // The cast below holds only for a zone window, so the class is asked first; other windows skip
    // the navigation.
    if (a_roDesc.m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUINavigableZone>::MetaClass()))
    {
        qCUINavigableZone& r = *static_cast<qCUINavigableZone*>(a_roDesc.m_pWindow);
        r.InitNavigables(true, nullptr);
        r.NavigateDown();
        r.NavigateRight();
        // Moves come before and after the grid setup, so both the neighbours as loaded and those
        // of the new grid are used.
        r.SetupAsGrid(2);
        r.NavigateUp();
        r.NavigateLeft();
    }
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = oRoot;
    s_pDesktop->DrawWithChildren(oDrawer);
    s_o2d.Flush2DTextureBuffer();
    a_roDesc.Destroy(false);
    // A window left here would outlive its description, which is a local of the caller, and would
    // still hang on the desktop for the next input.
    if (s_pDesktop->GetFirstChild())
        std::abort();
    // Saved only now, so building and destroying the windows must leave the description fit for
    // saving.
    MenuFuzzSaveAgain(a_roDesc, a_bText);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    // The static's initialiser runs the two start-up calls once per process, before the first
    // load; the comma operator makes its value true.
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    // The size is tested before the bytes are read. Empty input or a single "/" therefore goes to
    // the binary loader.
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';

    // The same bytes are offered to each type in turn, each time with a fresh object. A refused
    // load is a normal answer and only skips the follow-up.
    qCUINavigableDesc oNavigable;
    if (qUiLoadObject(sFile, oNavigable, !bText))
        MenuFuzzBuild(oNavigable, bText);
    qCUINavigableZoneDesc oZone;
    if (qUiLoadObject(sFile, oZone, !bText))
        MenuFuzzBuild(oZone, bText);
    qCUIGameButtonDesc oButton;
    if (qUiLoadObject(sFile, oButton, !bText))
        MenuFuzzBuild(oButton, bText);
    qCUIGameButtonStyle oStyle;
    if (qUiLoadObject(sFile, oStyle, !bText))
        MenuFuzzSaveAgain(oStyle, bText);
    qCUITextStyleGo oTextGo;
    if (qUiLoadObject(sFile, oTextGo, !bText))
        MenuFuzzSaveAgain(oTextGo, bText);
    qCUISplitPictureStyleGo oSplitGo;
    if (qUiLoadObject(sFile, oSplitGo, !bText))
        MenuFuzzSaveAgain(oSplitGo, bText);
    qCUISplitScrollBarStyleGo oBarGo;
    if (qUiLoadObject(sFile, oBarGo, !bText))
        MenuFuzzSaveAgain(oBarGo, bText);
    qCUIGameButtonStyleGo oButtonGo;
    if (qUiLoadObject(sFile, oButtonGo, !bText))
        MenuFuzzSaveAgain(oButtonGo, bText);
    qCGameCredits oCredits;
    if (qUiLoadObject(sFile, oCredits, !bText))
        MenuFuzzSaveAgain(oCredits, bText);
    return 0;
}
