// The spot-light shadow mask: a box that narrows where a light object casts
// its shadow, to the cone from the light that just contains the box. It
// pushes its override onto the light while active and while the camera scene
// context shows its camera; it owns at most one entry on its light at a time.
// Its cinematic bloc activates a named mask while the play is inside it.
// Main thread only.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qCameraGameObject.h"
#include "Common/Game/qPositionedGo.h"

class qCCameraSceneContext;

class qCSpotLightShadowMaskGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCSpotLightShadowMaskGo, qCMatrixGo, 27108611)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Spot shadow mask", Render, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr float c_fMaxHalfAngle = 1.5607964f;        // π/2 − 0.01
    static constexpr float c_fNoLightHalfAngle = 0.7853982f;    // π/4

    qCSpotLightShadowMaskGo();
    qCSpotLightShadowMaskGo(qCSpotLightShadowMaskGo const&) = delete;
    qCSpotLightShadowMaskGo& operator=(qCSpotLightShadowMaskGo const&) = delete;
    ~qCSpotLightShadowMaskGo() override;

    // The matrix object, the light, active-on-start, the camera, the half extents.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // joins the camera-changed signal
    void OnPostGameRegister() override;
    void OnGameUnregister() override;                   // an applied override leaves with it
    void GameStart() override;
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void SetInitialPos(qCVec3 const& a_v) override;     // re-applies with a resolved light
    // A light reference letting its light go takes this mask's entry off it first.
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr) override;

    void Sc_Activate();                                 // nothing when already active
    void Sc_Deactivate();                               // nothing when inactive
    void Activate();
    void Deactivate();
    void Ui_SetHalfExtent(qCVec3 const& a_v);
    void Ui_SetLightPtr(qCTGoPtr<qCBaseLightGo> const& a_roPtr);
    void Ui_SetCamPtr(qCTGoPtr<qCCameraGameObject> const& a_roPtr);
    qCBaseLightGo* GetTargetLight() const { return m_oLightPtr.Get(); }
    qCCameraGameObject* GetCamera() const { return m_oCamPtr.Get(); }
    bool IsActive() const { return m_bActive; }
    bool IsApplied() const { return m_bApplied; }

    // The smallest half angle of a cone from the light containing the box;
    // π/4 without a light, never above c_fMaxHalfAngle, never NaN.
    float ComputeHalfAngle() const;
    float ComputeHalfSize() const;                      // the cone's radius at the mask
    void OnCameraChange(qCCameraGameObject* a_pCamera);

    // Replaces this mask's entry on the resolved light; nothing when the light
    // and the mask are 0.1 or less apart.
    void _ApplySettingsToLight();
    void _ClearFromLight();                             // only when applied

    qCVec3 m_v3HalfExtent{1.0f, 1.0f, 1.0f};
    qCTGoPtr<qCBaseLightGo> m_oLightPtr;
    qCTGoPtr<qCCameraGameObject> m_oCamPtr;
    bool m_bActiveOnStart = false;
    bool m_bActive = false;
    bool m_bApplied = false;
    qCCameraSceneContext* m_pCameraContext = nullptr;   // the scene's while registered; not owned

private:
    void _Reapply();
    bool _FarEnoughFromLight(qCVec3 const& a_vLight) const;
};

class qCSpotLightShadowMaskCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCSpotLightShadowMaskCineBloc, qIDurationCineBloc, 133890105)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Activate light shadow mask", 1.0

public:
    qCSpotLightShadowMaskCineBloc();
    qCSpotLightShadowMaskCineBloc(qCSpotLightShadowMaskCineBloc const&) = delete;
    ~qCSpotLightShadowMaskCineBloc() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;       // the duration bloc, then the mask
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_pShadowMask.GetTargetName(); }
    void LoadData() override;                                    // resolves the mask
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;              // activates the mask
    void Exiting(qSTime const& a_roTime) override;               // deactivates it

    qCTGoPtr<qCSpotLightShadowMaskGo> m_pShadowMask;
};
