// The light object base: a game object owning one light component (the
// kind's, embedded in the kind) and a lens flare "Lens flare". It decides when
// the light shows: its own visibility and the camera switch, or a controller
// object when one resolves. It saves its visibility and camera switch as a go
// state. Lights are event driven: nothing here runs per frame. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qGoCptLensFlareRuntime.h"
#include "Common/Game/qGoCptLightBase.h"

class qCBaseLightGo;

// Takes the light's visibility decision over. No kind is implemented: levels
// and tests provide their own.
class qCLightControllerGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCLightControllerGo, qIImmaterialGo, 142081560)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // abstract, no label
    unsigned int GetClassId() const override { return c_uClassId; }

    virtual void UpdateLight(qCBaseLightGo& a_roLight) = 0;         // instead of the light's own rule
    virtual void OnLightStateLoaded(qCBaseLightGo& a_roLight) = 0;  // at the end of LoadGoState
    virtual void AddLight(qCBaseLightGo& a_roLight) = 0;            // at GameStart, before the base
    virtual void RemoveLight(qCBaseLightGo& a_roLight) = 0;         // at GameStop, after the base
};

class qCGoStateBaseLight : public qIGoState
{
    qDECLARE_CLASS(qCGoStateBaseLight, qIGoState, 112034394)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Base Light State", 1.1
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;    // the camera switch from minor 1

    bool m_bVisible = false;
    bool m_bCameraEnabled = true;
};

class qCBaseLightGo : public qCGameObject
{
    qDECLARE_CLASS(qCBaseLightGo, qCGameObject, 27108610)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Light base", Render, 1.6, abstract
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr bool c_bRegisterAbstract = true;

    explicit qCBaseLightGo(qCGoCptLightBase& a_roLightCpt);
    qCBaseLightGo(qCBaseLightGo const&) = delete;
    qCBaseLightGo& operator=(qCBaseLightGo const&) = delete;
    ~qCBaseLightGo() override;

    // The game object; the initial transform under the serializer's flag;
    // from minor 1 the flare, 2 its offset, 3 the offset flag, 4 the flare's
    // reference, 5 the controller, 6 the ignore-camera flag.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;                          // the controller's AddLight first
    void GameStop() override;                           // the controller's RemoveLight last
    void SetVisible(bool a_bVisible) override;          // an unchanged value does nothing
    bool IsImRVisibleWhenHidden() const override { return true; }
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // Axis-aligned at the initial position; half size grows with the camera distance.
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void SetVisibleOnStart(bool a_b) override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;
    qCVec3 GetInitialPos() const override { return m_v3InitialPos; }
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }

    // The camera switch; nothing while the light ignores cameras.
    void SetCameraEnabled(bool a_bEnabled);
    bool IsCameraEnabled() const { return m_bCameraEnabled; }
    void UpdateLightVisibility();
    qCVec3 ComputeLensFlarePosition() const;
    void ForceLensFlareWorldPosition(qCVec3 const& a_v);   // for good: nothing clears it
    void SetShadowOverride(qC3dLightBaseShadow const& a_roShadow, qISerializable* a_pOwner)
    {
        m_pLightCpt->SetShadowOverride(a_roShadow, a_pOwner);
    }
    void ClearShadowOverride(qISerializable* a_pOwner) { m_pLightCpt->ClearShadowOverride(a_pOwner); }
    void _ComputeLensFlareEmissionParam(qSLensFlareEmissionParam& a_roParam) const;

    qCGoCptLightBase& GetLightCpt() const { return *m_pLightCpt; }
    qCGoCptLensFlareRuntime& GrabLensFlare() { return m_oLensFlare; }
    qCGoCptLensFlareRuntime const& GetLensFlare() const { return m_oLensFlare; }

    // Script methods.
    bool Sc_IsLightVisible() const { return Sc_IsVisible(); }
    void Sc_SetLightVisible(bool a_b) { Sc_SetVisible(a_b); }
    void Sc_ToggleLightVisibility() { Sc_ToggleVisibility(); }
    void Sc_HideLight() { Sc_Hide(); }
    void Sc_ShowLight() { Sc_Show(); }
    void Sc_SetDiffuseIntensity(float a_f) { m_pLightCpt->SetDiffuseIntensity(a_f); }
    void Sc_SetAmbientIntensity(float a_f) { m_pLightCpt->SetAmbientIntensity(a_f); }
    void Sc_SetSpecularIntensity(float a_f) { m_pLightCpt->SetSpecIntensity(a_f); }
    void Sc_SetSpecularPower(float a_f) { m_pLightCpt->SetSpecExponent(a_f); }

    qCVec3 m_v3InitialPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
    qCGoCptLensFlareRuntime m_oLensFlare;
    qCVec3 m_v3LensFlareOffset{0.0f, 0.0f, 0.0f};
    qCTGoPtr<qCGameObject> m_oLensFlarePosGo;
    bool m_bUseLensFlareOffset = false;
    qCTGoPtr<qCLightControllerGo> m_oController;
    bool m_bIgnoreCamera = false;
    bool m_bCameraEnabled = true;                       // not stored in level data; kept in the go state
    bool m_bForceLensFlarePos = false;
    qCVec3 m_v3ForcedLensFlarePos{0.0f, 0.0f, 0.0f};
    qCGoCptLightBase* m_pLightCpt;                      // the kind's; not owned
};
