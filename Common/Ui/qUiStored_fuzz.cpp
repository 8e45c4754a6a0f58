// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as an object file holding a description tree (a plain, label,
// picture, split-picture, circular-gauge, button, anim-picture, gauge,
// scroll-bar or scroll-panel root), an element animation, then edition
// parameters, then a text style, a split-picture style or a scroll-bar style; each load must answer, never
// crash or leak, and a loaded object must save again. Every node of a loaded
// tree must lay out to a finite rectangle; the tree must build into windows
// (joining the drawing layer it names) whose laid-out rectangles are as
// bounded and which draw a bounded number of quads, before and after a few
// frames of the desktop's clock (flip-books play); a built button is pressed;
// an animation must transform. A dock layout must save again and restore
// into a docked dock: unknown classes, ids naming nothing and floating docks
// without a render window are skipped, and a tab's state is read only by a
// window that offers the access (which reads it as an object file). A
// circular gauge's colour ramp is drawn by the three ramp editors as stored,
// whatever floats its keys hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/q2dAnimPictureDesc.h"
#include "Common/Ui/q2dButtonDesc.h"
#include "Common/Ui/q2dCircularGaugeDesc.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dScrollBarDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUIDeferredRenderWindow.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUIRamp.h"
#include "Common/Ui/qUISplitPicture.h"
#include "Common/Reflection/qEditorAccess.h"
#include "Common/Reflection/qMetaAdapter.h"
#include "Common/Ui/qUIDockTabWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUIWindowMgr.h"

// The tool window a layout's tab may name: its state is a dock layout file.
class qCUiStoredFuzzWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUiStoredFuzzWindow, qCUIWindow, 951080101)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
};

namespace
{
class qCUiStoredFuzzState : public qISaveRestoreAccess
{
public:
    bool SaveRestore(qCRecSubject const&, qISerializer& a_roSerializer) const override
    {
        qCUiDockLayout oInner;
        bool const bRead = a_roSerializer.ProcessObjectAndPointers(oInner, "Object");
        if (bRead && SaveText(oInner).empty())
            std::abort();
        return bRead;
    }
};
} // namespace

void qCUiStoredFuzzWindow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.AddMetaAdapter(*new qCTMetaAdapterImpl<qISaveRestoreAccess, qCUiStoredFuzzState>(), nullptr,
                                 951080102, "State"_qs);
}
qIMPLEMENT_CLASS(qCUiStoredFuzzWindow);

namespace
{
constexpr int c_iLimit = 1073741824;

qCUIWindowMgr& _TheMgr()
{
    static qCUIWindowMgr* const s_pMgr = new qCUIWindowMgr();
    return *s_pMgr;
}

void _LayOut(qC2dElementDesc const& a_roDesc, qCIntRect const& a_roRoot, qCIntRect const& a_roParent, unsigned int a_uDepth)
{
    if (a_uDepth > 64)
        std::abort();   // a loop got through
    qCIntRect oLocal(0, 0, 5, 5);
    a_roDesc.ComputeLocalRect(a_roRoot, a_roParent, oLocal);
    for (int i : {oLocal.m_i2TopLeft.m_iX, oLocal.m_i2TopLeft.m_iY, oLocal.m_i2Size.m_iX, oLocal.m_i2Size.m_iY})
        if (i < -c_iLimit || i > c_iLimit)
            std::abort();
    for (unsigned int u = 0; u < a_roDesc.m_vpChildren.GetLength(); ++u)
    {
        if (a_roDesc.m_vpChildren[u]->m_pParent != &a_roDesc)
            std::abort();
        _LayOut(*a_roDesc.m_vpChildren[u], a_roRoot, qCIntRect(0, 0, 1920, 1080), a_uDepth + 1);
    }
}

void _CheckWindows(qCUIWindow const& a_roWindow)
{
    qCIntRect const& r = a_roWindow.m_Rect;
    for (int i : {r.m_i2TopLeft.m_iX, r.m_i2TopLeft.m_iY, r.m_i2Size.m_iX, r.m_i2Size.m_iY})
        if (i < -c_iLimit || i > c_iLimit)
            std::abort();
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
        _CheckWindows(*p);
}
// Draws nothing: the walk's arithmetic is what is checked, and the quads
// counted, every one finite.
class qCSilent2dModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "Silent2dModule"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const* a_pRects, unsigned int a_uCount, bool) override
    {
        m_uQuads += a_uCount;
        for (unsigned int u = 0; u < a_uCount; ++u)
            for (float f : {a_pRects[u].m_fLeft, a_pRects[u].m_fTop, a_pRects[u].m_fRight, a_pRects[u].m_fBottom})
                if (!(f == f) || f > 1e30f || f < -1e30f)
                    std::abort();
    }
    unsigned long long m_uQuads = 0;
};

// The one 2D module of the run, made before the first draw of whichever
// input comes first (a description or a dock layout).
qCSilent2dModule& _The2d()
{
    static qCSilent2dModule s_o;
    return s_o;
}

// The layer the seeds' descriptions name, so built windows join it.
qCUIDeferredRenderWindow* _AddLayer(qCUIDesktop& a_roDesktop)
{
    qCUIDeferredRenderWindow* const pLayer = new qCUIDeferredRenderWindow();
    a_roDesktop.AddChild(*pLayer);
    pLayer->SetIdentifier("deferred"_qs);
    pLayer->SetSize(1920, 1080, true);
    return pLayer;
}

// Lays the tree out, builds it into windows on the one desktop the run has,
// checks and draws them, destroys them, then saves the description again.
void _BuildAndDraw(qC2dElementDesc& oDesc, bool bText)
{
    qCIntRect const oRoot(0, 0, 1920, 1080);
    _LayOut(oDesc, oRoot, oRoot, 0);
    // One manager, desktop, drawing layer and 2D module for the whole
    // run, as the game has.
    static qCUIDesktop* const s_pDesktop = _TheMgr()._AddDesktop(nullptr);
    static qCUIDeferredRenderWindow* const s_pLayer = _AddLayer(*s_pDesktop);
    qCSilent2dModule& ro2d = _The2d();
    s_pDesktop->SetSize(1920, 1080, true);
    oDesc.Build(*s_pDesktop);
    oDesc.UpdateWindowsRectRec(oRoot);
    if (!oDesc.m_pWindow)
        std::abort();
    _CheckWindows(*oDesc.m_pWindow);
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = oRoot;
    qSTime tClock;
    for (float fDelta : {0.0f, 0.1f, 10.0f})
    {
        tClock.Increment(fDelta);
        s_pDesktop->m_TimeSignal.Call(tClock);
        ro2d.m_uQuads = 0;
        s_pDesktop->DrawWithChildren(oDrawer);
        ro2d.Flush2DTextureBuffer();
        // A split picture draws at most 4 + 2 x 256 + 2 x 256 + 256 x 256 quads.
        if (ro2d.m_uQuads > 100000000ull)
            std::abort();
    }
    if (qCUIPictureButton* const pButton = oDesc.m_pWindow->FindChildByTypeRecT<qCUIPictureButton>())
        pButton->ForcePress();
    else if (oDesc.m_pWindow->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIPictureButton>::MetaClass()))
        static_cast<qCUIPictureButton*>(oDesc.m_pWindow)->ForcePress();
    oDesc.Destroy(false);
    if (s_pDesktop->GetFirstChild() != s_pLayer || s_pLayer->GetNextSibling() ||
        s_pLayer->m_vpDeferredWindows.GetLength() != 0)
        std::abort();
    if ((bText ? SaveText(oDesc) : SaveBinary(oDesc)).empty())
        std::abort();
}
template <class W, class R>
void _DrawRamp(R const& a_roRamp)
{
    static qCUIDesktop* const s_pDesktop = _TheMgr()._AddDesktop(nullptr);
    W* const pWindow = new W();
    s_pDesktop->AddChild(*pWindow);
    pWindow->SetSize(210, 60, true);
    pWindow->SetDisplayed(a_roRamp);
    _The2d();
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, 1920, 1080);
    s_pDesktop->DrawWithChildren(oDrawer);
    _The2d().Flush2DTextureBuffer();
    pWindow->DestroyAndDelete();
}

// The stored keys in the three windows: as colours, their red channel as
// floats, red and alpha as 2D vectors.
void _DrawRamps(qCColorRamp const& a_roRamp)
{
    qCFloatRamp oFloat;
    qCVec2Ramp oVec2;
    auto const& rvKeys = a_roRamp.GetData();
    for (unsigned int u = 0; u < rvKeys.GetLength(); ++u)
    {
        oFloat.SetOrInsertAt(rvKeys[u].m_Key, rvKeys[u].m_Value.m_fR);
        oVec2.SetOrInsertAt(rvKeys[u].m_Key, qCVec2(rvKeys[u].m_Value.m_fR, rvKeys[u].m_Value.m_fA));
    }
    _DrawRamp<qCUIColorRamp>(a_roRamp);
    _DrawRamp<qCUIFloatRamp>(oFloat);
    _DrawRamp<qCUIVec2Ramp>(oVec2);
}

qCUIDockTabWindow* _AddMainDock(qCUIDesktop& a_roDesktop)
{
    qCUIDockTabWindow* const pDock = new qCUIDockTabWindow();
    pDock->SetIdentifier("Main"_qs);
    a_roDesktop.AddChild(*pDock);
    pDock->SetSize(640, 480, true);
    qCUIDockTabWindowMgr::Get()->RegisterWindowType("State"_qs, ""_qs,
                                                    qCTRegisterClass<qCUiStoredFuzzWindow>::MetaClass(), ""_qs);
    return pDock;
}

// Restores into the one docked dock, then empties it again.
void _Restore(qCUiDockLayout& a_roLayout, bool a_bText)
{
    if ((a_bText ? SaveText(a_roLayout) : SaveBinary(a_roLayout)).empty())
        std::abort();
    static qCUIDesktop* const s_pDesktop = _TheMgr()._AddDesktop(nullptr);
    static qCUIDockTabWindow* const s_pDock = _AddMainDock(*s_pDesktop);
    qCUIWindow* const pPlain = new qCUIWindow();
    pPlain->SetIdentifier("Plain"_qs);
    s_pDock->AddTab(*pPlain, true);
    qCUIDockTabWindowMgr::Get()->RestoreLayout(a_roLayout, _TheMgr());
    if (qCUIDockTabWindowMgr::Get()->m_vpDocks.GetLength() != 1)
        std::abort();   // no render window: no floating dock can open
    _The2d();
    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, 640, 480);
    s_pDesktop->DrawWithChildren(oDrawer);
    while (qCUIWindow* const p = s_pDock->GetFirstChild())
        p->DestroyAndDelete();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    std::string const sFile(reinterpret_cast<char const*>(a_pData), a_sSize);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';

    qC2dElementDesc oDesc;
    if (qUiLoadObject(sFile, oDesc, !bText))
        _BuildAndDraw(oDesc, bText);
    qC2dLabelDesc oLabel;
    if (qUiLoadObject(sFile, oLabel, !bText))
        _BuildAndDraw(oLabel, bText);
    qC2dPictureDesc oPicture;
    if (qUiLoadObject(sFile, oPicture, !bText))
        _BuildAndDraw(oPicture, bText);
    qCUISplitPictureDesc oSplit;
    if (qUiLoadObject(sFile, oSplit, !bText))
        _BuildAndDraw(oSplit, bText);
    qCUICircularGaugeDesc oGauge;
    if (qUiLoadObject(sFile, oGauge, !bText))
    {
        _DrawRamps(oGauge.m_oRamp);
        _BuildAndDraw(oGauge, bText);
    }
    qCUIGaugeDesc oBarGauge;
    if (qUiLoadObject(sFile, oBarGauge, !bText))
        _BuildAndDraw(oBarGauge, bText);
    qC2dScrollBarDesc oScrollBar;
    if (qUiLoadObject(sFile, oScrollBar, !bText))
        _BuildAndDraw(oScrollBar, bText);
    qCUIScrollPanelDesc oScrollPanel;
    if (qUiLoadObject(sFile, oScrollPanel, !bText))
        _BuildAndDraw(oScrollPanel, bText);

    qC2dButtonDesc oButton;
    if (qUiLoadObject(sFile, oButton, !bText))
        _BuildAndDraw(oButton, bText);
    qC2dAnimPictureDesc oAnimPicture;
    if (qUiLoadObject(sFile, oAnimPicture, !bText))
        _BuildAndDraw(oAnimPicture, bText);

    qC2dElementAnim oAnim;
    if (qUiLoadObject(sFile, oAnim, !bText))
    {
        qCMatrix2 m;
        for (float fProgress : {0.0f, 0.5f, 1.0f})
            oAnim.UpdateTransform(qCVec2(100.0f, 100.0f), qCVec2(1920.0f, 1080.0f), fProgress, m);
        if ((bText ? SaveText(oAnim) : SaveBinary(oAnim)).empty())
            std::abort();
    }
    qC2dElementEditionParam oParams;
    if (qUiLoadObject(sFile, oParams, !bText) && (bText ? SaveText(oParams) : SaveBinary(oParams)).empty())
        std::abort();
    qCTextStyle oStyle;
    if (qUiLoadObject(sFile, oStyle, !bText) && (bText ? SaveText(oStyle) : SaveBinary(oStyle)).empty())
        std::abort();
    qCUISplitPictureStyle oSplitStyle;
    if (qUiLoadObject(sFile, oSplitStyle, !bText) && (bText ? SaveText(oSplitStyle) : SaveBinary(oSplitStyle)).empty())
        std::abort();
    qCUiDockLayout oLayout;
    if (qUiLoadObject(sFile, oLayout, !bText))
        _Restore(oLayout, bText);
    qCUISplitScrollBarStyle oScrollStyle;
    if (qUiLoadObject(sFile, oScrollStyle, !bText) && (bText ? SaveText(oScrollStyle) : SaveBinary(oScrollStyle)).empty())
        std::abort();
    return 0;
}
