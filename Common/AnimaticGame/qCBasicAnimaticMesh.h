// The basic animatic mesh's settings: the stored description of a light,
// self-contained animated model (geometry, two materials, a base scale and a
// low-performance shadow switch), embedded in the objects that show one. The
// settings only hold references and the resources they load while registered.
#pragma once

#include "Common/Animatic/qAnimaticsPlayer.h"
#include "Common/Kernel/qCall.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

class qCBasicAnimaticMesh;
class qCGameLevel;
class qCGameNamedEvent;
class qCGameScene;
class qCGraphic3dObject;
class qCImRenderer;
class qCVec4ShaderParam;
class qI3dGraphNode;

class qCBasicAnimaticMeshSettings : public qISerializable
{
    qDECLARE_CLASS(qCBasicAnimaticMeshSettings, qISerializable, 207501310)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 3;
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicAnimaticMeshSettings() = default;
    // The references, the scale and the flag; never the resources they hold.
    qCBasicAnimaticMeshSettings(qCBasicAnimaticMeshSettings const& a_ro);
    qCBasicAnimaticMeshSettings& operator=(qCBasicAnimaticMeshSettings const& a_ro);
    ~qCBasicAnimaticMeshSettings() override = default;

    // Geometry, material, extra material (minor >= 2), scale, no-shadow flag
    // (>= 3); always written whole at the current minor.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A new mesh made from these settings (which must outlive it); the caller owns it.
    virtual qCBasicAnimaticMesh* NewObject() const;
    virtual void OnGameRegister();              // requests what the non-empty references name
    virtual void OnGameUnregister();            // extra material, material, geometry

    qCTResourceRef<qCGeometry> m_rrGeometry;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourceRef<qCMaterial> m_rrExtraMaterial;   // an extra render setting over the first
    float m_fBaseScale = 1.0f;
    bool m_bNoShadowInLowPerf = false;
};

// A light animated model made by code from settings, without a level object:
// a root node with a scaled model node carrying the 3D object, two material
// overrides, a colour and an animatics player of lent external groups.
class alignas(16) qCBasicAnimaticMesh
{
    qDECLARE_VIRTUAL_CLASS(qCBasicAnimaticMesh, qCNullClass, 207501313)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

    explicit qCBasicAnimaticMesh(qCBasicAnimaticMeshSettings const* a_pSettings = nullptr) : m_pSettings(a_pSettings) {}
    qCBasicAnimaticMesh(qCBasicAnimaticMesh const&) = delete;
    qCBasicAnimaticMesh& operator=(qCBasicAnimaticMesh const&) = delete;
    virtual ~qCBasicAnimaticMesh();

    // Nodes, 3D object (in its bind pose when animated), overrides, colour.
    virtual void Init(qCGameScene& a_roScene, qCGameLevel& a_roLevel);
    // Leaves no colour parameter, named-event callable, context nor object.
    virtual void Destroy();

    void AttachToWorld();
    void AttachTo(qI3dGraphNode& a_roParent);
    void Detach();
    void SetVisible(bool a_bVisible) { m_oRootNode.SetVisible(a_bVisible); }
    bool IsVisible() const { return m_oRootNode.IsVisible(); }
    void SetScale(float a_fScale);
    void MultiplyBaseScale(float a_fFactor);        // never below 0.001
    qCVec3 const& GetScale() const { return m_oModelNode.m_vScale; }
    void SetDefaultMaterialOverride();
    void SetColor(qCColor const& a_roColor);

    unsigned int AddAnimatic(qCExternalAnimaticsGroup& a_roGroup) { return m_oPlayer.AddExternalAnimaticGroup(a_roGroup); }
    void RemoveAnimatic(qCExternalAnimaticsGroup& a_roGroup) { m_oPlayer.RemoveExternalAnimaticGroup(a_roGroup); }
    void BlendAnimatic(qCExternalAnimaticsGroup& a_roGroup, qCAnimPlayParam const& a_roParam, float a_fBlendTime);
    void SetAnimaticSpeedMultiplier(float a_fSpeed) { m_oPlayer.m_oAnimaticNode.SetAnimationSpeed(a_fSpeed); }
    bool IsCurAnimatic(qCExternalAnimaticsGroup const& a_roGroup) const;
    bool IsCurAnimaticAndFinished(qCExternalAnimaticsGroup const& a_roGroup, float a_fLookAhead) const;
    // False on a mesh that is not animated (or destroyed).
    bool IsAnimaticFinished(float a_fLookAhead) const;
    qCAnimaticsGroup* GetCurAnimatic() const { return m_oPlayer.GetCurrentAnimaticsGroup(); }

    // Both do nothing on a mesh that is not animated (or destroyed).
    void UpdateLocalAnimPose(qSTime const& a_roTime);
    void UpdateWorldAnimPose(qSTime const& a_roTime);
    void UpdateShadowSettings();
    // One line over the root node: the fade (when one runs) and the current
    // animation with times; nothing on a mesh that is not animated.
    void ImDrawAnimInfo(qCImRenderer const& a_roRenderer) const;
    void OnAnimaticGroupNamedEvent(qCGameNamedEvent const& a_roEvent) { m_oNamedEventSignal.Call(a_roEvent); }

    qCGraphic3dObject* GetObject() const { return m_pObject; }
    bool IsAnimated() const { return m_bAnimated; }

    static bool m_bLowPerfShadowEnable;

    qCGameScene* m_pScene = nullptr;
    qCBasicAnimaticMeshSettings const* m_pSettings = nullptr;   // not owned
    qCBasic3dGraphNode m_oRootNode;
    qCBasic3dGraphNode m_oModelNode;
    bool m_bAnimated = false;
    qCGraphic3dObject* m_pObject = nullptr;          // owned
    qCMaterialOverride m_oMaterialOverride;
    qCMaterialOverride m_oExtraMaterialOverride;
    qCVec4ShaderParam* m_pColorParam = nullptr;     // owned by the override's pixel set
    qCAnimaticsPlayer m_oPlayer;
    qCLocalAnimPose m_oLocalPose;
    qCWorldAnimPose m_oWorldPose;
    qCTCallSignal1<qCGameNamedEvent const&> m_oNamedEventSignal;
    bool m_bUpdateAuxWorldPose = false;
    qCWorldAnimPose m_oAuxWorldPose;

private:
    qCSkeleton const* _GetSkeleton() const;          // of an animated object; null otherwise
};
