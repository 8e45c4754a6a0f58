// The program's concrete engine on OpenGL: it makes the OpenGL render windows
// and the GLSL render module, pumps the window system's events at the start of
// every frame, sets the swap interval, and after the engine's own step draws
// and presents every render window. Main thread only.
#pragma once

#include "Common/Engine/qEngine.h"
#include "Common/Render/qGfxView.h"

class qCGlRenderWindow;
class qCGl2dRenderModule;
class qCUICheckBox;
class qCUIEvent;
class qCGlslRenderModule;
struct GLUquadric;

// Immediate-mode draws and culled draws of the frame; zeroed as it starts.
extern unsigned int g_uImrCount;
extern unsigned int g_uImrCullCount;

// The debug renderer's sphere and cylinder, drawn as lines; they live from
// the graphics start to the graphics shut-down.
class qCGlGlobal
{
public:
    static GLUquadric* pSphereQuadric;
    static GLUquadric* pCylinderQuadric;
};

// GLU's quadric objects, in a file of their own: GLU's header brings the
// compatibility profile's declarations, which clash with the dispatch table's.
GLUquadric* qGlNewLineQuadric();            // draw style lines; null when GLU has no memory
void qGlDeleteQuadric(GLUquadric* a_pQuadric);   // null is ignored

class qGlEngine : public qIEngine
{
    qDECLARE_CLASS(qGlEngine, qIEngine, 6004)

public:
    qGlEngine() = default;
    ~qGlEngine() override = default;
    qGlEngine(qGlEngine const&) = delete;
    qGlEngine& operator=(qGlEngine const&) = delete;

    // A new OpenGL window appended to the windows, its desktop taking part in
    // mouse hit tests; null (the window system's refusal already told) when
    // it cannot be made.
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr& a_roUIWindowMgr, qCUInt2 const& a_roSize, bool a_bFullScreen,
                                    qCTStr<char> const& a_rsScreenName, bool a_bResizable, bool a_bOther) override;
    void _RemoveRenderWindow(qIRenderWindow& a_roWindow) override;   // closed, destroyed, freed

    void SetDebugUiActive(bool a_bActive) override;
    bool GetDebugUiActive() const override { return m_bDebugUi; }
    void SetDebugImRenderActive(bool a_bActive) override;
    bool GetDebugImRenderActive() const override { return m_bDebugImRender; }
    void* GetGameWindowHandle() const override;

    void RegisterPlatformSpecificModules() override;    // the 2D module, then the GLSL module, registered last
    void UnregisterPlatformSpecificModules() override;
    void OnInitializeMain() override;                   // change listener, focus query
    void OnShutDownMain() override;
    // The main window (a window system's refusal stops the engine), the
    // modules that need a context, the main view on the window's framebuffer,
    // the shader archive and the quadrics.
    void OnInitializeGraphics() override;
    void OnShutDownGraphics() override;
    // Pump, stop when shutting down or the main game is not started, swap
    // interval, the engine's step, then every window drawn and presented.
    bool MainStepImplementation(qSTime const& a_rt) override;
    // The window's UI desktop over its view, once the fonts are loaded, while
    // the desktop shows and a 2D module draws.
    void Draw(qIRenderWindow& a_roWindow);

    void _OnConfigFileModifiedGl(qCConfigFile const&) {}
    static bool _qGlGameWindowHasFocus();   // any render window focused

    // Debug tools: check box i shows the flag of pointer i (a debug tool fills
    // both lists; the shut-down empties them).
    void UpdateDbgCheckboxes() override;
    void OnDebugCheckBoxPressed(qCUIEvent& a_roEvent);    // inverts the pressed box's flag
    void OnTakeScreenShotAndUploadClicked(qCUIEvent&) { m_bScreenShotRequested = true; }
    void Tmp_InvalidateAllWnd(qIRenderWindow& a_roWindow);   // every window, the given one included
    void PreloadALLShaders();               // the ".px.ot" resources of the archive "shaders"
    qCTVector<qCUICheckBox*> m_vpDbgCheckboxes;
    qCTVector<bool*> m_vpDbgFlags;

    bool MainWindowFailed() const { return m_bMainWindowFailed; }   // the program could not show anything

    qCTResourcePtr<qCGfxView> m_pMainView;
    qCGlslRenderModule* m_pGlslModule = nullptr;
    qCGl2dRenderModule* m_pGl2dModule = nullptr;
    bool m_bMainWindowFailed = false;

protected:
    // Where windows come from and go: tests make windows that log.
    virtual qCGlRenderWindow* _NewRenderWindow();
    virtual void _DeleteRenderWindow(qCGlRenderWindow* a_pWindow);
};
