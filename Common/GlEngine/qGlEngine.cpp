// The OpenGL engine: its windows and modules, its graphics start and stop, and
// the frame that pumps, steps and presents.
#include "Common/GlEngine/qGlEngine.h"

#include <new>

#include "Common/Engine/qGame.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlRenderWindow.h"
#include "Common/GlEngine/qGl2dRenderModule.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qMac.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Ui/qUICheckBox.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUiDrawer.h"

qIMPLEMENT_CLASS(qGlEngine);

unsigned int g_uImrCount = 0;
unsigned int g_uImrCullCount = 0;
GLUquadric* qCGlGlobal::pSphereQuadric = nullptr;
GLUquadric* qCGlGlobal::pCylinderQuadric = nullptr;

// Pairs with _DeleteRenderWindow: the block comes from qCBasicAllocator, so a plain delete must
// not be used on the window.
qCGlRenderWindow* qGlEngine::_NewRenderWindow()
{
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCGlRenderWindow), alignof(qCGlRenderWindow));
    return new (pBlock) qCGlRenderWindow();
}

// Undoes _NewRenderWindow in reverse, destructor first and then the block. The size handed back is
// that of qCGlRenderWindow itself, so an override that makes a larger window has to override this
// one too.
void qGlEngine::_DeleteRenderWindow(qCGlRenderWindow* a_pWindow)
{
    a_pWindow->~qCGlRenderWindow();
    qCBasicAllocator::Deallocate(a_pWindow, sizeof(qCGlRenderWindow), alignof(qCGlRenderWindow));
}

qIRenderWindow* qGlEngine::AddRenderWindow(qCUIWindowMgr& a_roUIWindowMgr, qCUInt2 const& a_roSize,
                                           bool a_bFullScreen, qCTStr<char> const& a_rsScreenName, bool a_bResizable,
                                           bool a_bOther)
{
    qCGlRenderWindow* const pWindow = _NewRenderWindow();
    if (!pWindow->Create(a_roUIWindowMgr, a_roSize, a_bFullScreen, a_rsScreenName, a_bResizable, a_bOther))
    {
        // The window is not in the list yet, so freeing it is all the clean-up needed.
        _DeleteRenderWindow(pWindow);
        return nullptr;
    }
    m_vpRenderWindows.AddParam(pWindow);
    if (qCUIDesktop* const pDesktop = pWindow->GetDesktop())
        pDesktop->SetFlag(qCUIWindow::c_uFlagReceiveMouse, true);
    return pWindow;
}

// The cast holds because AddRenderWindow makes only OpenGL windows. The window list and
// m_pMainRenderWindow are not touched here, and a pointer to this window is dead once the call
// returns.
void qGlEngine::_RemoveRenderWindow(qIRenderWindow& a_roWindow)
{
    qCGlRenderWindow& roWindow = static_cast<qCGlRenderWindow&>(a_roWindow);
    roWindow.Close();
    _DeleteRenderWindow(&roWindow);
}

void qGlEngine::SetDebugUiActive(bool a_bActive)
{
    m_bDebugUi = a_bActive;
    // A check box holds a copy of its flag's value, so it has to be refreshed after a flag
    // changes.
    UpdateDbgCheckboxes();
}

void qGlEngine::SetDebugImRenderActive(bool a_bActive)
{
    m_bDebugImRender = a_bActive;
    UpdateDbgCheckboxes();
}

void qGlEngine::UpdateDbgCheckboxes()
{
    // Stops at the shorter list, so a box without a flag, or the reverse, is passed over, as is a
    // null in either.
    for (unsigned int i = 0; i < m_vpDbgCheckboxes.GetLength() && i < m_vpDbgFlags.GetLength(); ++i)
        if (m_vpDbgCheckboxes[i] && m_vpDbgFlags[i])
            m_vpDbgCheckboxes[i]->SetChecked(*m_vpDbgFlags[i]);
}

void qGlEngine::OnDebugCheckBoxPressed(qCUIEvent& a_roEvent)
{
    // The box's place in its list is the index of its flag.
    for (unsigned int i = 0; i < m_vpDbgCheckboxes.GetLength() && i < m_vpDbgFlags.GetLength(); ++i)
        if (m_vpDbgCheckboxes[i] == a_roEvent.m_pWindow && m_vpDbgFlags[i])
        {
            *m_vpDbgFlags[i] = !*m_vpDbgFlags[i];
            break;
        }
    // Refreshes all the boxes, not just the pressed one, so two boxes on the same flag stay equal.
    // It also runs when no box matched.
    UpdateDbgCheckboxes();
}

void qGlEngine::Tmp_InvalidateAllWnd(qIRenderWindow&)
{
    for (unsigned int i = 0; i < m_vpRenderWindows.GetLength(); ++i)
        static_cast<qCGlRenderWindow*>(m_vpRenderWindows[i])->Invalidate();   // every window here is a GL one
}

void qGlEngine::PreloadALLShaders()
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive("shaders"_qs, true);
    if (!pArchive)
        return;
    // The library keeps each loaded shader: the pointer is dropped at once.
    for (auto it = pArchive->GetResourcesList().GetFirst(); !it.IsEnd(); it.Next())
        if (it->GetName().EndsWith(".px.ot"_qs))
            qCShader::Request(qCResourceRef(pArchive->GetArchiveId(), it->GetName(), nullptr),
                              g_oShaderLibrary.GetDefaultRscRequest());
}

void* qGlEngine::GetGameWindowHandle() const
{
    // Null before the graphics start and after the main window could not be made.
    return m_pMainRenderWindow ? m_pMainRenderWindow->GetSystemHandle() : nullptr;
}

void qGlEngine::RegisterPlatformSpecificModules()
{
    m_pGl2dModule = new qCGl2dRenderModule();
    m_pGlslModule = new qCGlslRenderModule();
}

void qGlEngine::UnregisterPlatformSpecificModules()
{
    // Deleted in the reverse order of creation. The pointers are nulled, so a second call deletes
    // nothing.
    delete m_pGlslModule;
    m_pGlslModule = nullptr;
    delete m_pGl2dModule;
    m_pGl2dModule = nullptr;
}

// Static because it is handed over as a plain function, so it finds the engine through the global
// pointer. Without an engine the answer is no focus.
bool qGlEngine::_qGlGameWindowHasFocus()
{
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    if (!pEngine)
        return false;
    for (unsigned int i = 0; i < pEngine->m_vpRenderWindows.GetLength(); ++i)
        if (pEngine->m_vpRenderWindows[i]->IsFocused())
            return true;
    return false;
}

void qGlEngine::OnInitializeMain()
{
    m_oConfigFileModified.Add(this, &qGlEngine::_OnConfigFileModifiedGl);
    qPlatform::SetHasFocusFunction(&_qGlGameWindowHasFocus);
}

void qGlEngine::OnShutDownMain()
{
    m_pMainView = qCTResourcePtr<qCGfxView>();
    // Names the same object and method as the Add in OnInitializeMain, which is how the listener
    // is found again.
    m_oConfigFileModified.Remove(qCTCall1<qCConfigFile const&>(this, &qGlEngine::_OnConfigFileModifiedGl));
    qPlatform::SetHasFocusFunction(nullptr);
    // Both lists hold plain pointers to things owned elsewhere: they are emptied and nothing is
    // deleted.
    m_vpDbgCheckboxes.Clear();
    m_vpDbgFlags.Clear();
}

// The order matters: the window brings the context, and the late modules, the framebuffer call and
// the quadrics come after it. If the window fails, none of these steps run and the quadrics stay
// null.
void qGlEngine::OnInitializeGraphics()
{
    (void)qIRenderModule::Get();
    m_pMainRenderWindow = AddRenderWindow(*m_pUIWindowMgr, m_u2StartSize, m_bStartFullScreen, m_sStartScreenName,
                                          m_bStartResizable, false);
    if (!m_pMainRenderWindow)
    {
        // Nothing can be drawn: the window system's refusal is already told.
        m_bMainWindowFailed = true;
        ForceShutDownOnBruteExit(false);
        return;
    }
    m_pMainRenderWindow->SetTitle(m_sTitle);
    // The modules that need a current context (the window made it current).
    for (unsigned int i = 0; i < m_vModules.GetLength(); ++i)
        if (m_vModules[i]->_HackLoadAfter())
            m_vModules[i]->InitializeModule();
    // The main game's pipeline on the main view, ordered once.
    if (qIGame const* const pGame = GetMainGame())
    {
        qCTResourcePtr<qCGfxView> pView;
        pView._Set(&m_pMainRenderWindow->GetGfxView());
        pGame->SetupRenderPipeline(pView, qSGameRenderPipelineMode::Game);
        // The game may have set no pipeline on the view, so null is allowed here.
        if (qCRenderPipeline* const pPipeline = pView->GetPipeline())
            pPipeline->_ComputeLayersOrdering();
    }
    glHasAnisotropic();

    // The main view draws into the window's own framebuffer.
    qCGfxView& roView = m_pMainRenderWindow->GetGfxView();
    m_pMainView._Set(&roView);
    roView.m_bWindowView = true;
    // The view's platform data, when present, is an int32_t framebuffer name. A name of 3 is
    // deleted in OpenGL and becomes 0, the window's own framebuffer; a negative value is just set
    // to 0, with nothing to delete.
    if (int32_t* const piFramebuffer = static_cast<int32_t*>(roView.m_pPlatformData))
    {
        if (*piFramebuffer > 0)
        {
            GLuint const uFramebuffer = static_cast<GLuint>(*piFramebuffer);
            g_oGl.DeleteFramebuffers(1, &uFramebuffer);
        }
        *piFramebuffer = 0;
    }

    g_oArchiveManager.FindArchive("shaders"_qs, true);
    qCGlGlobal::pSphereQuadric = qGlNewLineQuadric();
    qCGlGlobal::pCylinderQuadric = qGlNewLineQuadric();
}

void qGlEngine::OnShutDownGraphics()
{
    // Null is ignored, so this also works after a start that failed before the quadrics were made.
    qGlDeleteQuadric(qCGlGlobal::pSphereQuadric);
    qGlDeleteQuadric(qCGlGlobal::pCylinderQuadric);
    qCGlGlobal::pSphereQuadric = nullptr;
    qCGlGlobal::pCylinderQuadric = nullptr;
}

// Events come first, so a close or quit ends the frame before anything is drawn. The engine's step
// then runs on the main window's context, and each window is made current in turn to be drawn and
// presented.
bool qGlEngine::MainStepImplementation(qSTime const& a_rt)
{
    qMac::PeekTranslateDispatchMessage();
    // The pump may have asked for the end (a closed window, a quit).
    if (m_bShuttingDown)
        return false;
    // The events are already handled here, so the windows still respond while no game has started.
    if (!m_pMainGame || !m_pMainGame->IsStarted() || !m_pMainRenderWindow)
        return false;
    qCGlRenderWindow& roMain = static_cast<qCGlRenderWindow&>(*m_pMainRenderWindow);
    // Set on each frame, so a changed setting takes effect on the next one.
    roMain.SetVSync(qCRenderSettings::Get().m_bVSync ? 1 : 0);
    // Zeroed before the step, so the counts cover both the step and the drawing of one frame.
    g_uImrCount = 0;
    g_uImrCullCount = 0;
    roMain.SetCurrent();
    // The result is kept for the end: the windows are drawn and presented even when the step
    // answers false.
    bool const bResult = qIEngine::MainStepImplementation(a_rt);

    // The length is read again on each round, after the step, so windows added or removed by the
    // step are accounted for.
    for (unsigned int i = 0; i < m_vpRenderWindows.GetLength(); ++i)
    {
        qIRenderWindow& roWindow = *m_vpRenderWindows[i];
        roWindow.SetCurrent();
        Draw(roWindow);
        roWindow.Flush();
        roWindow.SwapBuffer();
    }
    // The UI update may have removed the main window.
    if (m_pMainRenderWindow)
        m_pMainRenderWindow->SetCurrent();
    return bResult;
}

// Draws the game first and the UI over it. The early returns come after the pipeline, so the
// game's picture appears even while the fonts are not loaded or the desktop is invisible.
void qGlEngine::Draw(qIRenderWindow& a_roWindow)
{
    // The main view's pipeline once per game, whether or not a UI is drawn over it.
    if (&a_roWindow == m_pMainRenderWindow)
    {
        qCGfxView& roMainView = a_roWindow.GetGfxView();
        if (qCRenderPipeline* const pPipeline = roMainView.GetPipeline())
            for (unsigned int u = 0; u < m_vGames.GetLength(); ++u)
                pPipeline->Render(roMainView);
    }
    qCUIDesktop* const pDesktop = a_roWindow.GetDesktop();
    // Written as "not greater than zero" so that an alpha that is not a number also skips the UI.
    if (!pDesktop || !m_pUIWindowMgr || !m_pUIWindowMgr->m_bFontsLoaded || !(pDesktop->m_fAlpha > 0.0f))
        return;
    // Without a 2D module there is nothing to draw the UI with.
    if (!qI2dRenderModule::Get() || !qIRenderModule::Get())
        return;
    qCGfxView& roView = a_roWindow.GetGfxView();
    qCUiDrawer::RenderDesktopToView(*pDesktop, &roView, &a_roWindow, roView.GetSize());
}
