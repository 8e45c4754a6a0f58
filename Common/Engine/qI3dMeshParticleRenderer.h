// The mesh particle renderer: a geometry drawn at every living particle, placed
// by the particle's position and turned by its velocity, its own axes or a
// rotation about a fixed axis. Colour, life and size may reach the shader per
// particle through material overrides; without them, a one-mesh geometry is
// drawn as one instanced primitive. Render runs on the main thread only.
#pragma once

#include "Common/Engine/qParticleEffect.h"
#include "Common/Kernel/qArray.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qMaterial.h"

class qCFloatShaderParam;
class qCVec4ShaderParam;

class qI3dMeshParticleRendererSettings : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qI3dMeshParticleRendererSettings, qI3dParticleRendererSetting, 79652064)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qI3dMeshParticleRendererSettings() = default;
    qI3dMeshParticleRendererSettings(qI3dMeshParticleRendererSettings const&) = delete;
    // Gated by the minor version; the user flags' count is read whole, any
    // flag past the fourth dropped. Geometry and material load after reading.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Data saved under the class's former name reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    qIMetaClass* GetRuntimeClass() const override;

    // Each UiSet stores, loads or sets the id where it has one, then tells the runtime.
    qCResourceRef const& UiGetGeoRef() const { return m_rrGeometry; }
    void UiSetGeoRef(qCResourceRef const& a_roRef);
    bool GetOrientWithSpeed() const { return m_bOrientWithSpeed; }
    void UiSetOrientWithSpeed(bool a_b);
    bool GetScaleWithSize() const { return m_bScaleWithSize; }
    void UiSetScaleWithSize(bool a_b);
    qCVec3 const& GetRotationAxis() const { return m_vRotationAxis; }
    void UiSetRotationAxis(qCVec3 const& a_v);
    qCResourceRef const& UiGetMatOverrideRef() const { return m_rrMaterial; }
    void UiSetMatOverrideRef(qCResourceRef const& a_roRef);
    qCTString<char> const& GetMapColorToShader() const { return m_oColorId.m_sName; }
    void UiSetMapColorToShader(qCTString<char> const& a_s);
    qCTString<char> const& GetMapLifeToShader() const { return m_oLifeId.m_sName; }
    void UiSetMapLifeToShader(qCTString<char> const& a_s);
    qCTString<char> const& GetMapSizeToShader() const { return m_oSizeId.m_sName; }
    void UiSetMapSizeToShader(qCTString<char> const& a_s);
    void UiSetShaderUserFlags(qCTArrayBase<qCTriBool, 4> const& a_ao);
    void _LoadResources();

    qCTResourceRef<qCGeometry> m_rrGeometry;
    qCTResourcePtr<qCGeometry> m_pGeometry;     // null until the reference loads
    bool m_bOrientWithSpeed = false;
    bool m_bScaleWithSize = false;
    qCVec3 m_vRotationAxis;                     // zero: no axis
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTResourcePtr<qCMaterial> m_pMaterial;     // the override, null until it loads
    // Name and id together; an empty name (id 0) switches the mapping off.
    qCGfxId m_oColorId;
    qCGfxId m_oLifeId;
    qCGfxId m_oSizeId;
    qCTArrayBase<qCTriBool, 4> m_aShaderUserFlag = {{qCTriBool(), qCTriBool(), qCTriBool(), qCTriBool()}};
};

class qI3dMeshParticleRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qI3dMeshParticleRenderer, qI3dParticleRenderer, 79652066)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qI3dMeshParticleRenderer() = default;
    ~qI3dMeshParticleRenderer() override;
    // The reflected copy: settings, switch and geometry; the per-particle
    // lists are rebuilt by the copy's first Render (overrides are owned).
    qI3dMeshParticleRenderer(qI3dMeshParticleRenderer const& a_ro);

    // Squared speed and squared horizontal speed below which a particle does
    // not turn with its velocity.
    static constexpr float c_fMinSquaredSpeed = 3e-6f;
    // Forces the instanced primitive not to cast shadows; nothing here sets it.
    static bool m_bDisableShadow;

    void OnSettingsChanged() override;      // the base switch, then the geometry again
    // True when at least one primitive was inserted.
    bool Render(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode,
                qCParticlesEmitter3dObject& a_roObject) override;
    void Stop(bool a_bImmediate) override;  // immediate: ClearAll
    void OnDeactivated() override { ClearAll(); }
    void ClearAll();                        // the overrides and their parameter lists
    void SetGeometry(qCTResourcePtr<qCGeometry> const& a_pGeometry) { m_pGeometry = a_pGeometry; }
    qI3dMeshParticleRendererSettings const* GetMeshSettings() const
    {
        return static_cast<qI3dMeshParticleRendererSettings const*>(m_pSettings);
    }
    // The transform of one particle (rows left, up, front, translation) under the base matrix.
    static void ComputeTransform(qCParticleTankSprite const& a_roParticle, qCMatrix4 const& a_roBase, bool a_bLocal,
                                 bool a_bOrientWithSpeed, qCVec3 const& a_vAxis, bool a_bScaleWithSize,
                                 qCMatrix4& a_rmOut);

    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTVector<qCMatrix4> m_vTransforms;
    qCTVector<qCColor> m_vColors;
    qCTVector<qCMaterialOverride*> m_vpOverrides;        // owned; only grown while in use
    qCTVector<qCVec4ShaderParam*> m_vpColorParams;       // in the overrides' sets
    qCTVector<qCFloatShaderParam*> m_vpLifeParams;
    qCTVector<qCFloatShaderParam*> m_vpSizeParams;
    qCTVector<qCBox3> m_vBoxes;                          // particle by particle, mesh by mesh
};

// Gives its geometry to every mesh renderer of a traversal.
class qC3dMeshParticleRendererGeomTraverser : public qIRsRuntimeTraverser
{
public:
    explicit qC3dMeshParticleRendererGeomTraverser(qCTResourcePtr<qCGeometry> const& a_pGeometry)
        : m_pGeometry(a_pGeometry)
    {
    }
    bool Traverse(qIRsRuntime& a_roRuntime) override;       // never stops the traversal

    qCTResourcePtr<qCGeometry> m_pGeometry;
};
