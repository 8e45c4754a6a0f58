// The basic animated mesh: a light skinned model that is no game object. An
// owner builds it from stored settings (geometry, material, animation
// dictionary, uniform scale), hangs it under a graph node of its choice and
// drives its animation and pose itself: Init, Attach, then each frame the
// local pose and the world pose, and Detach before Destroy. Main thread only.
#pragma once

#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Render/qAnimBlendNode.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

class qCBasic3dGraphNode;
class qCGameScene;
class qCGraphic3dObject;
class qCImRenderer;
class qI3dGraphNode;
struct qSTime;

class qCBasicAnimatedMesh;

class qCBasicAnimatedMeshSettings : public qISerializable
{
    qDECLARE_CLASS(qCBasicAnimatedMeshSettings, qISerializable, 205162755)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Basic Animated Mesh Settings", 1.0

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicAnimatedMeshSettings();                  // the dictionary holds one entry, "Static"
    qCBasicAnimatedMeshSettings(qCBasicAnimatedMeshSettings const&) = delete;
    qCBasicAnimatedMeshSettings& operator=(qCBasicAnimatedMeshSettings const&) = delete;
    ~qCBasicAnimatedMeshSettings() override = default;

    // Geometry, material, the dictionary as an object of its own, the scale.
    bool Serialize(qISerializer& a_roSerializer) override;
    // A new mesh built on these settings; the caller owns it.
    virtual qCBasicAnimatedMesh* NewObject();
    // The non-empty references, then the dictionary's animations.
    virtual void OnGameRegister();
    virtual void OnGameUnregister();

    void AddAnimEntry(qCTStr<char> const& a_rsName);        // none of that name yet
    void RemoveAnimEntry(qCTStr<char> const& a_rsName);     // when it exists

    qCTResourceRef<qCGeometry> m_rGeometryRef;
    qCTResourceRef<qCMaterial> m_rMaterialRef;
    qCAnimDictionnary m_oAnimDictionary;
    float m_fUniformScale = 1.0f;
};

class qCBasicAnimatedMesh
{
    qDECLARE_VIRTUAL_CLASS(qCBasicAnimatedMesh, qCNullClass, 205162758)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    virtual unsigned int GetClassId() const { return c_uClassId; }

    // The settings are not owned: they outlive the mesh, registered while it lives.
    explicit qCBasicAnimatedMesh(qCBasicAnimatedMeshSettings const& a_roSettings) : m_pSettings(&a_roSettings) {}
    qCBasicAnimatedMesh(qCBasicAnimatedMesh const&) = delete;
    qCBasicAnimatedMesh& operator=(qCBasicAnimatedMesh const&) = delete;
    virtual ~qCBasicAnimatedMesh();                 // what Destroy has not undone yet

    virtual void Init(qCGameScene& a_roScene);
    // Detaches first when still attached, so that nothing freed stays linked.
    virtual void Destroy();

    void Attach(qI3dGraphNode& a_roNode);
    void AttachToWorld();                           // under the scene graph's root
    void Detach();
    void SetVisible(bool a_bVisible);
    bool IsVisible() const;
    void SetDefaultMaterialOverride();

    void SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, bool a_bLoop);
    void BlendAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fBlendTime, bool a_bLoop, float a_fSpeed);
    void SetStaticAnimation();
    void BlendStaticAnimation(float a_fBlendTime);
    void SetAnimSpeedMultiplier(float a_fSpeed) { m_oBlendNode.SetAnimationSpeed(a_fSpeed); }
    void SetAnimTime(float a_fTime) { m_oBlendNode.SetAnimationTime(a_fTime); }
    qCAnimation const* GetCurAnimation() const { return m_oBlendNode.GetCurAnimation(); }
    bool IsCurAnimation(qCAnimation const* a_pAnimation) const { return GetCurAnimation() == a_pAnimation; }
    bool IsCurAnimationStatic() const { return GetCurAnimation() == m_pStaticAnimation.Get(); }
    bool IsAnimationFinished(float a_fMargin) const { return m_oBlendNode.IsCurAnimationFinished(a_fMargin); }
    bool IsCurAnimationAndFinished(qCAnimation const* a_pAnimation, float a_fMargin) const
    {
        return IsCurAnimation(a_pAnimation) && IsAnimationFinished(a_fMargin);
    }
    void UpdateLocalAnimPose(qSTime const& a_rt);
    void UpdateWorldAnimPose(qSTime const& a_rt);
    // Only when animated and playing: the blend state as text at the root node.
    void ImDrawAnimInfo(qCImRenderer const& a_roRenderer) const;
    // The text ImDrawAnimInfo draws; empty when it draws nothing.
    void BuildAnimInfoText(qCTString<char>& a_rsOut) const;

    qCGameScene* m_pScene = nullptr;
    qCBasicAnimatedMeshSettings const* m_pSettings = nullptr;
    qCBasic3dGraphNode* m_pRootNode = nullptr;
    qCBasic3dGraphNode* m_pMeshNode = nullptr;
    bool m_bAnimated = false;
    qCGraphic3dObject* m_p3dObject = nullptr;
    qCMaterialOverride m_oMaterialOverride;
    qCAnimBlendNode m_oBlendNode;
    qCLocalAnimPose m_oLocalPose;
    qCWorldAnimPose m_aoWorldPoses[2];
    qCTResourcePtr<qCAnimation> m_pStaticAnimation;
};
