// The static mesh: a level object showing one geometry at a fixed place
// through its embedded geometry component "Geometry", mirroring its position,
// rotation and scale onto it, with script methods for visibility,
// self-illumination and skeletal animation; its go state; and the lightmap
// object that only carries baking settings for the editor. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/qAnimCtrl.h"
#include "Common/Render/qLmLightmap.h"

class qCAnimGraphic3dObject;

class qCGoStateStaticMesh : public qIGoState
{
    qDECLARE_CLASS(qCGoStateStaticMesh, qIGoState, 112459609)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static Mesh State", 1.2
    unsigned int GetClassId() const override { return c_uClassId; }
    // Visibility; from minor 1 self-illumination; from minor 2 the run-time
    // position and orientation, each behind its flag.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTriBool m_bSelfIllumActivated;                    // Default: leave the component's flag alone
    bool m_bVisible = true;
    bool m_bSaveRuntimePosition = false;
    bool m_bSaveRuntimeOrientation = false;
    qCVec3 m_v3RuntimePosition{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qRuntimeOrientation = qCQuaternion::Identity;
};

class qCStaticMeshGO : public qCGameObject
{
    qDECLARE_CLASS(qCStaticMeshGO, qCGameObject, 5722)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static mesh", 1.12
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStaticMeshGO();
    qCStaticMeshGO(qCStaticMeshGO const&) = delete;
    ~qCStaticMeshGO() override;

    // Game object, an old geometry reference (written empty), initial
    // transform, the fields of older minors, then the component embedded
    // from minor 9; data older than that hands its values to the component.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the component's
    void OnGameRegister() override;                     // then the current transform from the initial one
    void OnGameUnregister() override { qCGameObject::OnGameUnregister(); }
    void GameStart() override { qCGameObject::GameStart(); }
    void GameStop() override { qCGameObject::GameStop(); }
    void SetVisible(bool a_bVisible) override;          // and the component's
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override
    {
        qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    }
    // The component's; without geometry a point box at the initial position.
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    qCVec3 GetInitialPos() const override { return m_v3InitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override;     // and the current one
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override { return m_v3Pos; }
    void SetPos(qCVec3 const& a_v) override;            // and the component's translation
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override;      // and the component's rotation
    virtual qCVec3 GetInitialScale() const { return m_oGeometry.m_vScale; }
    virtual void SetInitialScale(qCVec3 const& a_v) { SetScale(a_v); }
    virtual qCVec3 GetScaleMin() const;                 // no bound here; kinds below may raise it
    virtual void _SetScale(qCVec3 const& a_v);          // the component's SetScale

    qCVec3 GetScale() const { return m_oGeometry.m_vScale; }
    void SetScale(qCVec3 const& a_v);                   // an unchanged scale does nothing
    // Clamped to the minimum, made uniform under the component's constraint,
    // then handed to _SetScale.
    void _ScaleChanged(qCVec3 const& a_v);

    qCTVector<qCMesh*> UiGetMeshes() const;             // the loaded geometry's; empty without one
    qCGoCptGeometry& Ui_GetGeoCpt() { return m_oGeometry; }
    qCGoCptGeometry const& GetGeoCpt() const { return m_oGeometry; }

    // Plays through the component's animated 3D object; anything missing
    // (a path, the animation, the 3D object, a skeleton) plays nothing.
    void _PlayAnim(qCTStr<char> const& a_rsName, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    void _PlayAnim(qCResourceRef const& a_rRef, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    void _PlayAnim(qCAnimationPlay const& a_roPlay, float a_fBlendTime);
    void _ClearAnim();
    qCAnimGraphic3dObject* _GetAnimGraphic() const;     // null unless the component's 3D object is animated

    // Script methods.
    void Sc_PlayAnim(qCTString<char> a_sName, float a_fBlendTime, float a_fSpeed) { Sc_PlayAnimLoop(a_sName, a_fBlendTime, a_fSpeed); }
    void Sc_PlayAnimLoop(qCTString<char> a_sName, float a_fBlendTime, float a_fSpeed);
    void Sc_PlayAnimOnce(qCTString<char> a_sName, float a_fBlendTime, float a_fSpeed);
    bool Sc_IsMeshVisible() const { return Sc_IsVisible(); }
    void Sc_SetMeshVisible(bool a_b) { Sc_SetVisible(a_b); }
    void Sc_ShowMesh() { Sc_Show(); }
    void Sc_HideMesh() { Sc_Hide(); }
    void Sc_ActivateSelfIllum() { m_oGeometry.SetSelfIllum(true); }
    void Sc_DeactivateSelfIllum() { m_oGeometry.SetSelfIllum(false); }
    void Sc_ToggleSelfIllum() { m_oGeometry.SetSelfIllum(!m_oGeometry.m_bSelfIllum); }

    bool m_bSaveRuntimePosition = false;
    bool m_bSaveRuntimeOrientation = false;
    bool m_bReceivesDecals = false;
    qCTriBool m_bIgnoredByMerge;

protected:
    void _GeometryScaleChanged(qCGoCptGeometry& a_roComponent) { _ScaleChanged(a_roComponent.m_vScale); }

    qCVec3 m_v3Pos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qRot = qCQuaternion::Identity;
    qCGoCptGeometry m_oGeometry;
    qCVec3 m_v3InitialPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
};

// Baking settings the editor reads; nothing in the program does.
class qCLightmapGO : public qCGameObject
{
    qDECLARE_CLASS(qCLightmapGO, qCGameObject, 15722)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Lightmaps", 1.9
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLightmapGO() = default;
    qCLightmapGO(qCLightmapGO const&) = delete;

    void ComputeLightmap() {}                           // baking is the editor's: nothing here

    qCLmSettings m_oLightmapSettings;
};
