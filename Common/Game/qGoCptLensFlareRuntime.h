// The lens-flare runtime component: any game object's flare, drawn from the
// group of a settings object named by reference, shown while the owner keeps
// it visible. The owner installs the emission source in the pool. It neither
// draws nor updates per frame: the lens layer pulls the emission. Main thread only.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Game/qLensFlareRuntimeHelper.h"

class qCLensFlareSettingsGo;

class qCGoCptLensFlareRuntime : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptLensFlareRuntime, qCGoComponent, 876549)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Lens flare runtime", 1.5
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptLensFlareRuntime();
    qCGoCptLensFlareRuntime(qCGoCptLensFlareRuntime const&) = delete;
    qCGoCptLensFlareRuntime& operator=(qCGoCptLensFlareRuntime const&) = delete;
    ~qCGoCptLensFlareRuntime() override;

    // The component, the settings reference, then by minor: the stored flag
    // (1), a dropped bool (2 to 4), the occlusion test (3), the radius (4).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;                   // takes the resolved object's group
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType, qCGameReport&) const override {}   // a missing object is silent
    void GameStop() override;                             // outstanding queries cancelled first
    void GoPtrResolved(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr) override;
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr) override;

    void SetVisible(bool a_bVisible) { m_oHelper.SetVisible(a_bVisible); }
    bool IsVisible() const { return m_oHelper.IsVisible(); }
    void SetLensLayer(qCLensRenderLayer* a_pLayer) { m_oHelper.SetLensLayer(a_pLayer); }
    // Where the owner writes its emission source.
    qCTCall1<qSLensFlareEmissionParam&>& GrabEmissionSource() { return m_oHelper.m_oPool.m_oEmissionCall; }

    qCLensFlareRuntimeHelper m_oHelper;
    bool m_bStoredFlag = true;                            // stored only
    bool m_bStoredOcclusionTest = true;
    float m_fStoredOcclusionRadius = 0.1f;
    qCTGoPtr<qCLensFlareSettingsGo> m_oSettingsPtr;
};
