// The 3D graphic object component: an entity's visible model, hung at an
// attachment point (the entity's node, or a locator or bone of another
// model), scaled, coloured and shown from entity values, and posed from an
// anim-node component. Also the attachment-point description that other
// components share. Main thread only.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qWorldLocator.h"

class qCEntityCpnt3dGraphicObject;
class qCGraphic3dObject;
class qCVec4ShaderParam;
class qIEntityCpntAnimNode;

class qC3dGraphicObjectCpntLocator : public qISerializable
{
    qDECLARE_CLASS(qC3dGraphicObjectCpntLocator, qISerializable, 262619165)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qC3dGraphicObjectCpntLocator() = default;
    qC3dGraphicObjectCpntLocator(qC3dGraphicObjectCpntLocator const& a_ro);
    qC3dGraphicObjectCpntLocator& operator=(qC3dGraphicObjectCpntLocator const& a_ro);

    bool Serialize(qISerializer& a_roSerializer) override;     // picker, name, offset
    // Data stored under the older name "qCAnimaticMeshLocator" reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    void SetOwner(qIEntityCpntSettings* a_pOwner);
    // On the picked component's model; a component without one counts as unpicked,
    // which binds the locator, empty, to the entity's node.
    void SetupLocator(qCEntity& a_roEntity, qCWorldLocator& a_roOut) const;
    void SetupLocator(qCEntity& a_roEntity, qCEntityCpnt3dGraphicObject* a_pCpnt, qCWorldLocator& a_roOut) const;

    qCEntityCpntPicker m_oGraphicObject;
    qCTString<char> m_sLocatorName;
    qCMatrix4 m_m4Offset;
};

class qCEntityCpnt3dGraphicObjectSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpnt3dGraphicObjectSettings, qIEntityCpntSettings, 262619161)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpnt3dGraphicObjectSettings();
    ~qCEntityCpnt3dGraphicObjectSettings() override { Unload(); }

    // Base, geometry, material, extra material, base scale, no-low-perf-shadow,
    // locator, scale value, then colour (minor >= 2), visible (>= 3), anim node (>= 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 1100; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;     // loads the resources
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    void Load();
    void Unload();

    qCTResourceRef<qCGeometry> m_rrGeometry;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    float m_fBaseScale = 1.0f;
    qCEntityCpntValuePicker m_oColorValue;
    qCEntityCpntValuePicker m_oScaleValue;
    qCEntityCpntValuePicker m_oVisibleValue;
    qCTResourceRef<qCMaterial> m_rrExtraMaterial;
    bool m_bNoLowPerfShadow = false;
    qC3dGraphicObjectCpntLocator m_oLocator;
    qCEntityCpntPicker m_oAnimNode;
};

class qCEntityCpnt3dGraphicObject : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpnt3dGraphicObject, qIEntityCpnt, 262619173)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostUpdatePriority = 100;
    static inline bool m_bLowPerfShadowEnable = false;          // no writer in this system

    explicit qCEntityCpnt3dGraphicObject(qCEntityCpnt3dGraphicObjectSettings const& a_roSettings);
    ~qCEntityCpnt3dGraphicObject() override;

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    void PostUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void SetVisible(bool a_b) { m_oRootNode.SetVisible(a_b); }
    bool IsVisible() const { return m_oRootNode.IsVisible(); }
    void AttachTo(qI3dGraphNode& a_roNode);
    void AttachToWorld();
    void Detach() { m_oRootNode.DetachFromParent(); }
    void SetColor(qCColor const& a_c);
    void MultiplyBaseScale(float a_f);                          // max(0.001, f x base)
    void SetAnimSpeedMultiplier(float a_f) { m_fAnimSpeedMultiplier = a_f; }
    qCTResourcePtr<qCSkeleton> GetSkeleton() const;             // empty unless skinned
    void ManualRootMotion(qCMatrix4 const& a_m) { m_oRootMotionSignal.Call(a_m); }
    void SetDefaultMaterialOverride();
    void UpdateShadowSettings();
    // The geometry's box scaled by the base scale (kept when unloaded), moved by the root's position.
    void GetLocalGraphicObjectOBox(qCBox3& a_roBox) const;
    // The two halves of the frame's posing: the anim node advanced by the
    // scaled delta and evaluated into the local pose; the world pose lent to
    // the model (cleared for an empty local pose), its root motion signalled
    // when it is not bit for bit the identity.
    void UpdateLocalAnimPose(qSTime const& a_roTime);
    void UpdateWorldAnimPose();

    qCEntityCpnt3dGraphicObjectSettings const& GetGraphicSettings() const { return m_roGraphicSettings; }
    qCGraphic3dObject* GetGraphic3dObject() const { return m_pGraphic3dObject; }
    bool IsSkinned() const { return m_bSkinned; }
    bool IsPostUpdateJoined() const { return m_bPostUpdateJoined; }

    qCBasic3dGraphNode m_oRootNode;
    qCBasic3dGraphNode m_oScaleNode;
    bool m_bSkinned = false;
    qCGraphic3dObject* m_pGraphic3dObject = nullptr;            // owned
    qCMaterialOverride m_oMaterialOverride;
    qCMaterialOverride m_oExtraMaterialOverride;
    qCVec4ShaderParam* m_pColorParam = nullptr;                 // in the main override's set
    qIEntityCpntAnimNode* m_pAnimNode = nullptr;
    float m_fAnimSpeedMultiplier = 1.0f;
    qCLocalAnimPose m_oLocalPose;
    qCWorldAnimPose m_oWorldPose;                               // lent to the model while posed
    qCWorldLocator m_oWorldLocator;
    qCEntityCpntValueListener m_oScaleListener;
    qCEntityCpntValueListener m_oColorListener;
    qCEntityCpntValueListener m_oVisibleListener;
    qCTCallSignal1<qCLocalAnimPose&> m_oLocalPoseSignal;
    qCTCallSignal1<qCWorldAnimPose&> m_oWorldPoseSignal;
    qCTCallSignal1<qCMatrix4 const&> m_oRootMotionSignal;

private:
    void _OnScaleValueChange(qCEntityValueUnion const& a_ro) { MultiplyBaseScale(a_ro.m_fValue); }
    void _OnColorValueChange(qCEntityValueUnion const& a_ro) { SetColor(a_ro.m_cValue); }
    void _OnVisibilityValueChange(qCEntityValueUnion const& a_ro);
    bool _IsPosed() const { return m_bSkinned && m_pAnimNode; }
    bool _FollowsPoint() const { return m_oWorldLocator.m_iBoneIndex != -1 || m_oWorldLocator.m_pLocator; }
    void _PlaceRoot();                                          // from the locator's local matrix

    qCEntityCpnt3dGraphicObjectSettings const& m_roGraphicSettings;
    bool m_bPostUpdateJoined = false;
};
