// The base of the light components: the parameters every light kind shares,
// the render light created in the scene's graph the first time the light is
// shown (the kind's embedded one, never allocated here), and the stack of
// shadow overrides other objects push. Nothing runs per frame: each setter
// reaches the render light at once, or waits in its field until it exists.
// Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/q3dLight.h"

class qISerializable;

class qCGoCptLightBase : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptLightBase, qCGoComponent, 22074866)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Base light component", 1.15, abstract
    unsigned int GetClassId() const override { return c_uClassId; }

    struct qSShadowOvr
    {
        qC3dLightBaseShadow m_oShadow;
        qISerializable* m_pOwner = nullptr;             // identifies the entry; not owned
    };

    qCGoCptLightBase() = default;
    qCGoCptLightBase(qCGoCptLightBase const&) = delete;
    qCGoCptLightBase& operator=(qCGoCptLightBase const&) = delete;
    ~qCGoCptLightBase() override;

    // The component, then the fields by the minor they came with; the shadow
    // bias base is never stored.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // registered, then shown by the visible-on-start flag
    void OnGameUnregister() override;                   // the render light removed first
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    virtual bool GetShadowCastAvailable() const { return true; }
    // The kind configures its embedded light at the owner's position and returns it.
    virtual qC3dLightBase& OnCreateLight() = 0;
    virtual void OnDestroyLight(qC3dLightBase& a_roLight) = 0;   // out of the graph already

    void SetColor(qCColor const& a_c);
    void SetAmbientIntensity(float a_f);
    void SetDiffuseIntensity(float a_f);
    void SetSpecExponent(float a_f);
    void SetSpecIntensity(float a_f);
    void SetIsDeferred(bool a_b);
    void SetShadowBiasBase(float a_f);
    void SetShadowBiasBoostRatio(float a_f);
    void SetShadowFaceCull(qCTriBool a_o);
    void SetShadowMapFactor(unsigned int a_u);
    void SetLightOutOfShadow(bool a_b);
    void SetForceRenderLayerName(qCTStr<char> const& a_rsName);   // an equal name does nothing
    void SetCastsShadow(bool a_b);
    void SetQualityLevelToEnableshadow(unsigned int a_u);
    // The render settings' shadow quality reaches the threshold (the cast flag not consulted).
    bool GetShadowEnabledByQualityLevel() const;

    void SetVisibleOnStart(bool a_b);                   // registered: also SetVisible
    void SetVisible(bool a_b) { a_b ? Show() : Hide(); }
    void Show();                                        // creates the render light the first time
    void Hide();                                        // without a render light: nothing
    bool GetVisible() const;                            // a render light exists and is visible
    void CreateInSceneGraph(bool a_bVisible);
    void DestroyInSceneGraph();                         // only with a render light

    void SetShadowOverride(qC3dLightBaseShadow const& a_roShadow, qISerializable* a_pOwner);
    void ClearShadowOverride(qISerializable* a_pOwner); // the owner's first entry; none: nothing
    bool GetTopShadowOverride(qC3dLightBaseShadow& a_roOut) const;
    void _ApplyOverrideToLight();

    qC3dLightBase* GetLight() const { return m_pLight; }
    bool IsGameRegisteredInScene() const { return IsGameRegistered() && m_pScene; }

    float m_fSpecExponent = 1.0f;
    float m_fSpecIntensity = 1.0f;
    float m_fAmbientIntensity = 0.0f;
    float m_fDiffuseIntensity = 1.0f;                   // also the flare's intensity
    bool m_bVisibleOnStart = true;
    bool m_bIsDeferred = false;
    bool m_bCastsShadow = false;
    unsigned int m_uQualityLevelToEnableShadow = 100;
    float m_fShadowBiasBase = 0.00001f;
    float m_fShadowBiasBoostRatio = 0.0f;
    qCTriBool m_oShadowFaceCull;
    bool m_bLightOutOfShadow = true;
    unsigned int m_uShadowMapFactor = 1;
    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qCTString<char> m_sForceRenderLayerName;
    qC3dLightBase* m_pLight = nullptr;                  // the kind's light while in the graph
    qCTVector<qSShadowOvr> m_vShadowOverrides;          // the last one is in force

protected:
    bool _ShadowDecision() const { return m_bCastsShadow && GetShadowEnabledByQualityLevel(); }
};
