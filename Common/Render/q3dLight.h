// Light nodes: omni, spot and directional lights under a scene graph. Each
// kind links itself into its graph's list while its subtree is attached; view
// layers copy the ones they use into render lights every frame.
#pragma once

#include <cstdint>

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/q3dGraphNode.h"

class qIRenderLayer;
class qCRenderLightConfig;
class qCMaterial;
class qCDrawPrimitive;
class qCRenderLight;

// A shadow override as the objects that push one describe it: it restricts
// the light's shadow to a cone. The half angle is carried as given; the
// shadow layer clamps it where it uses it.
struct qC3dLightBaseShadow
{
    bool m_bEnabled = false;
    qCVec3 m_vDirection = qCVec3(0.0f, 0.0f, 1.0f);   // unit
    qCVec3 m_vPosition = qCVec3(0.0f, 0.0f, 0.0f);    // apex of the cone
    float m_fHalfAngle = 0.0f;                         // radians
};

class qC3dLightBase : public qCBasic3dGraphNode
{
    qDECLARE_CLASS(qC3dLightBase, qCBasic3dGraphNode, 22075330)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "Light base"
    unsigned int GetClassId() const override { return c_uClassId; }

    // Each kind keeps itself in its own list of the graph.
    void AddedToGraph() override = 0;
    void RemovingFromGraph() override = 0;

    // An empty layer name applies to every layer.
    bool IsActiveOnLayer(qIRenderLayer const& a_roLayer) const;
    bool IsLightOutOfShadow() const { return HasFlag(FlagLightOutOfShadow); }
    void SetLightOutOfShadow(bool a_bOn) { SetFlag(FlagLightOutOfShadow, a_bOn); }
    // The record into the four override fields, enabled flag included.
    void SetShadowOverride(qC3dLightBaseShadow const& a_roShadow)
    {
        m_bShadowOverrideActive = a_roShadow.m_bEnabled;
        m_vShadowOverrideDirection = a_roShadow.m_vDirection;
        m_vShadowOverridePosition = a_roShadow.m_vPosition;
        m_fShadowOverrideHalfAngle = a_roShadow.m_fHalfAngle;
    }

    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    float m_fAmbientIntensity = 0.0f;
    float m_fDiffuseIntensity = 1.0f;
    float m_fSpecularExponent = 1.0f;    // times the material's multiplier
    float m_fSpecularIntensity = 1.0f;   // times the material's multiplier; above 0 turns specular on
    float m_fShadowBiasBase = 0.00001f;
    float m_fShadowBiasBoostRatio = 0.0f;
    bool m_bDeferred = false;
    bool m_bCastShadows = false;
    qCTriBool m_oShadowFaceCull;          // True: front faces; Default: the render settings'
    int32_t m_iSpotShadowMode = 0;        // spot only: 0 normal, 1 shadow only, 2 shadow after all lights
    uint32_t m_uShadowMapFactor = 1;
    qCTString<char> m_sRenderLayerName;
    bool m_bShadowOverrideActive = false;
    qCVec3 m_vShadowOverrideDirection = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_vShadowOverridePosition = qCVec3(0.0f, 0.0f, 0.0f);
    float m_fShadowOverrideHalfAngle = 0.0f;   // radians; clamped where used
};

class qC3dOmniLight : public qC3dLightBase, public qCTNodeListNode<qC3dOmniLight, 0>
{
    qDECLARE_CLASS(qC3dOmniLight, qC3dLightBase, 5804)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "Omni light"
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dOmniLight() = default;
    // A light deleted while in a graph leaves its list here: the node's own
    // detach runs after this kind is gone.
    ~qC3dOmniLight() override;
    void AddedToGraph() override;
    void RemovingFromGraph() override;

    float m_fDistMin = 0.0f;    // metres: where the fall-off begins
    float m_fDistMax = 20.0f;   // metres: where the light ends
};

class qC3dSpotLight : public qC3dLightBase, public qCTNodeListNode<qC3dSpotLight, 0>
{
    qDECLARE_CLASS(qC3dSpotLight, qC3dLightBase, 22084100)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "Spot light"
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dSpotLight() = default;
    ~qC3dSpotLight() override;   // leaves its list, as the other kinds
    void AddedToGraph() override;
    void RemovingFromGraph() override;

    // Distance from the apex along the axis to the centre of the sphere that
    // bounds the cone, which is also its radius. Meaningless from a half angle
    // of π/2 on: use ComputeBoundingSphere.
    float ComputeCenterDist() const;
    // Centre distance along the axis and radius of a sphere holding the cone;
    // from a half angle of π/2 on (or a non-finite one), the sphere at the apex
    // with the maximum distance as radius.
    void ComputeBoundingSphere(float& a_rfCenterDist, float& a_rfRadius) const;
    // The same for any cone, as the light search asks of render lights.
    static void ComputeBoundingSphere(float a_fAngleMax, float a_fDistMax, float& a_rfCenterDist, float& a_rfRadius);

    float m_fDistMin = 0.0f;
    float m_fDistMax = 20.0f;
    float m_fAngleMax = 0.98174775f;   // half opening angle, radians
};

class qC3dDirectionalLight : public qC3dLightBase, public qCTNodeListNode<qC3dDirectionalLight, 0>
{
    qDECLARE_CLASS(qC3dDirectionalLight, qC3dLightBase, 23906768)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label "Directional light"
    unsigned int GetClassId() const override { return c_uClassId; }
    qC3dDirectionalLight() = default;
    // A light deleted while in a graph leaves its list here: the node's own
    // detach runs after this kind is gone.
    ~qC3dDirectionalLight() override;
    void AddedToGraph() override;
    void RemovingFromGraph() override;

    float m_fShadowExtent = 100.0f;   // width and height of the orthographic shadow volume
    float m_fShadowNear = 1.0f;
    float m_fShadowFar = 100.0f;
};

// References for matching lights and shadows to primitives.
class qCRenderLightMatchParam
{
public:
    qCRenderLightMatchParam(qCRenderLightConfig const& a_roConfig, qCMaterial const& a_roMaterial,
                            qCDrawPrimitive const& a_roPrimitive, qCRenderLight const& a_roLight)
        : m_roConfig(a_roConfig), m_roMaterial(a_roMaterial), m_roPrimitive(a_roPrimitive), m_roLight(a_roLight)
    {
    }
    qCRenderLightConfig const& m_roConfig;
    qCMaterial const& m_roMaterial;
    qCDrawPrimitive const& m_roPrimitive;
    qCRenderLight const& m_roLight;
};

class qCRenderShadowMatchParam
{
public:
    qCRenderShadowMatchParam(qCDrawPrimitive const& a_roPrimitive, qCRenderLight const& a_roLight)
        : m_roPrimitive(a_roPrimitive), m_roLight(a_roLight)
    {
    }
    qCDrawPrimitive const& m_roPrimitive;
    qCRenderLight const& m_roLight;
};
