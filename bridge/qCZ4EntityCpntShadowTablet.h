// A blob shadow: a flat geometry laid on the ground under the entity each
// post-update, grown and faded with the entity's height above the ground.
// The ground comes from the game engine's collision service; the node hangs
// under the entity scene's 3D root, hidden until the component is active.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qMaterial.h"
#include "bridge/qCZ4EntityCpnt.h"

class CAnimatedNode;
class qCGraphic3dObject;
class qCVec4ShaderParam;
class qCZ4EntityCpntShadowTabletSettings;

class qCZ4EntityCpntShadowTablet : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntShadowTablet, qIEntityCpnt, 264936313)

public:
    static constexpr float c_fFirstTolerance = 0.5f;
    static constexpr float c_fSecondTolerance = 1.2f;
    static constexpr unsigned int c_uIncludeMask = 1;
    static constexpr unsigned int c_uExcludeMask = 8;

    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntShadowTablet(qCZ4EntityCpntShadowTabletSettings const& a_roSettings);
    ~qCZ4EntityCpntShadowTablet() override;

    // The base's; the graphic object when the settings name a geometry, the
    // material override, the colour parameter; the node hidden.
    void Init(qCEntity& a_roEntity) override;
    // The base's; the node under the scene's 3D root, at rest and hidden.
    void Link() override;
    // The node detached from its parent, then the base's.
    void Destroy() override;
    // The ground under the entity asked for; none: hidden at the origin.
    void PostUpdate(qSTime const& a_rt) override;
    // With the ground's projection found (general-engine coordinates): the
    // node shown, placed, turned and scaled, each only when it changes.
    void PlaceOnGround(qCVec3 const& a_vGround);
    // Identity, or with a bone whose at axis is not nearly vertical, the turn
    // of that axis laid flat, taken into the world by the bone node.
    qCQuaternion ComputeRotation() const;

    qCBasic3dGraphNode const& GetNode() const { return m_oNode; }
    CAnimatedNode* GetBoneNode() const { return m_pBoneNode; }
    unsigned int GetBoneIndex() const { return m_uBoneIndex; }
    qCGraphic3dObject* GetGraphic() const { return m_pGraphic; }
    qCMaterialOverride const& GetOverride() const { return m_oOverride; }
    qCVec4ShaderParam* GetColorParam() const { return m_pColorParam; }
    float GetHeight() const { return m_fHeight; }
    float GetScaleFactor() const { return m_fScaleFactor; }
    float GetOpacityFactor() const { return m_fOpacityFactor; }
    qCColor const& GetSentColor() const { return m_cColorSent; }
    qCVec3 const& GetShadowPosition() const { return m_vShadowPosition; }
    // The state the ground query answered last (4: no ground, also before any).
    int GetGroundState() const { return m_iGroundState; }
    // How many times the node's transform was marked changed.
    unsigned int GetTransformChanges() const { return m_uTransformChanges; }

protected:
    void InternActivate() override;     // shown, the post-update joined
    void InternDeactivate() override;   // the post-update left, hidden

private:
    void _SetTranslation(qCVec3 const& a_v);

    qCZ4EntityCpntShadowTabletSettings const& m_roShadowSettings;
    qCBasic3dGraphNode m_oNode;
    qCGraphic3dObject* m_pGraphic = nullptr;      // owned by the node once attached
    qCMaterialOverride m_oOverride;
    qCVec4ShaderParam* m_pColorParam = nullptr;   // in the override's set; null for no name
    float m_fHeight = 0.0f;
    float m_fScaleFactor = 1.0f;
    float m_fOpacityFactor = 1.0f;
    qCColor m_cColorSent;
    qCVec3 m_vShadowPosition = qCVec3(0.0f, 0.0f, 0.0f);
    CAnimatedNode* m_pBoneNode = nullptr;   // of the mirrored object; null without a matching bone
    unsigned int m_uBoneIndex = 0xFFFFFFFFu;
    unsigned int m_uTransformChanges = 0;
    int m_iGroundState = 4;
};
