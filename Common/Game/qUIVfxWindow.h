// A user-interface window that plays a scheduled visual effect in a scene
// graph of its own and draws the living particles of the effect's first
// particle runtime flat inside its client area, one rectangle or textured
// quad each; and the layout description that builds it from UI levels and
// gives it the effect of a settings object. The effect advances a fixed
// 0.01 s per drawn frame. Main thread only.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qVfxGo.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindow.h"

struct qCParticleTankSprite;
class qCTexture;

class qCUIVfxWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCUIVfxWindow, qCUIWindow, 263736416)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCUIVfxWindow();                                        // inner margins 0, children not clipped
    ~qCUIVfxWindow() override;

    // Positions and sizes are clamped to this before they become pixels.
    static constexpr int c_iPixelLimit = 1 << 30;

    void SetFxSettings(qCScheduledVfxSettings const* a_pSettings);   // the old effect stops at once
    void StopNow();                                         // stopped at once and detached, when started
    void StartIfNeeded();                                   // with a description and not started
    void OnDestroying() override;
    // The particles only: no background, no frame.
    void Draw(qCUiDrawer& a_roDrawer) override;

    qCScheduledVfxSettings const* GetFxSettings() const { return m_pSettings; }
    qCScheduledVfx& GrabInstance() { return m_oVfx; }
    qCSceneGraph& GrabSceneGraph() { return m_oSceneGraph; }

private:
    qCScheduledVfxSettings const* m_pSettings = nullptr;   // not owned
    qCScheduledVfx m_oVfx;
    qCSceneGraph m_oSceneGraph;
};

class qCUIVfxWindowDesc : public qC2dElementDesc, public qIGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCUIVfxWindowDesc, qC2dElementDesc, 263736480)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "VFX Window", 1.0

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCUIVfxWindowDesc();
    qCUIVfxWindowDesc(qCUIVfxWindowDesc const&) = delete;
    qCUIVfxWindowDesc& operator=(qCUIVfxWindowDesc const&) = delete;
    ~qCUIVfxWindowDesc() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // the description part, then the settings pointer
    // Its own name, else the settings object's name, else the base name.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;                            // then the settings pointer resolved
    void OnGameUnregister() override;                          // then unresolved
    void DebugDrawSelf(qCIntRect const& a_roRoot, qCIntRect const& a_roParent, qCImRenderer const& a_roRenderer,
                       qCDebugDrawInfo const& a_roInfo) const override
    {
        qC2dElementDesc::DebugDrawSelf(a_roRoot, a_roParent, a_roRenderer, a_roInfo);
    }
    // A window under the parent, given the settings object's effect when the
    // pointer resolves.
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override;
    qIGoPtrOwner* GetActualOwner() const override { return m_pGameOwner; }

    qCTGoPtr<qCVFxSettingsGo> m_pSettings;
};
