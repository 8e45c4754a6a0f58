// The light lens flare: an immaterial object showing a flare at a light
// object of its level, from a group of flare elements it keeps itself. Every
// registered one draws in one lens layer they share: the first registration
// makes it and adds it to the main render window's pipeline, the last
// unregistration takes it out and destroys it. The flare follows the light's
// position, rotation and diffuse intensity. Main thread only; the count and
// the shared layer are unguarded statics.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qLensFlare.h"
#include "Common/Game/qBaseLightGo.h"

class qCLensRenderLayer;

// The embedded flare: its pool is in its layer exactly while it is visible
// and has a layer; it never gets an occlusion query.
class qCGoCptLensFlare : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptLensFlare, qCGoComponent, 87546)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Lens flare component", 1.4, embedded only
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptLensFlare() = default;
    qCGoCptLensFlare(qCGoCptLensFlare const&) = delete;
    qCGoCptLensFlare& operator=(qCGoCptLensFlare const&) = delete;
    ~qCGoCptLensFlare() override;                       // out of its layer first

    // The component; by minor: the group (1), the stored flag (2), the depth
    // test (3), the radius (4). The pool follows a group read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;   // warns without a layer
    void GameStart() override;
    void GameStop() override;

    void SetVisible(bool a_bVisible);                   // an unchanged value does nothing
    bool IsVisible() const { return m_bVisible; }
    // The same layer does nothing; visible, the pool moves from the old layer
    // to the new one; in every case the layer is stored.
    void SetLayer(qCLensRenderLayer* a_pLayer);
    qCLensRenderLayer* GetLayer() const { return m_pLayer; }
    bool IsInLayer() const { return m_oPool.m_pLayer != nullptr; }
    // The owner's world position, and its rotation applied to +Z.
    void ComputePositionAndDirectionFromGo(qCVec3& a_rvPosition, qCVec3& a_rvDirection) const;
    void _UpdateVisibility();

    qCLensFlareRuntimePool m_oPool;
    qCLensRenderLayer* m_pLayer = nullptr;              // set by the owner; not owned
    bool m_bVisible = true;
    bool m_bStoredFlag = true;                          // stored only
    bool m_bDepthTest = false;
    float m_fStoredRadius = 0.1f;                       // stored only
    qCLensFlareSettingsGroup m_oSettingsGroup;

private:
    void _EnterLayer();
};

class qCLightLensFlareGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCLightLensFlareGo, qIImmaterialGo, 876545)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Light lens flare", Render, 1.0

    unsigned int GetClassId() const override { return c_uClassId; }

    qCLightLensFlareGo();
    qCLightLensFlareGo(qCLightLensFlareGo const&) = delete;
    qCLightLensFlareGo& operator=(qCLightLensFlareGo const&) = delete;
    ~qCLightLensFlareGo() override;

    // The game object, the light reference, the embedded component.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // then into the shared layer
    void OnPostGameRegister() override;
    void OnGameUnregister() override;                   // out of the shared layer first

    // The light's position, rotation·(+Z) and diffuse intensity (unclamped);
    // the record untouched while the light is unresolved.
    void _ComputeEmissionParam(qSLensFlareEmissionParam& a_roParam) const;

    static unsigned int GetRegisteredCount();
    static qCLensRenderLayer* GetSharedLayer();         // null while none is registered

    qCTGoPtr<qCBaseLightGo> m_oLightPtr;
    qCGoCptLensFlare m_oLensFlare;

private:
    void _RegisterToLayer();
    void _UnregisterFromLayer();
};
