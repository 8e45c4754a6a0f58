// A mesh: one mesh buffer drawn with one material, and a name. Geometries
// hold their meshes and read them in place.
#pragma once

#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"

class qCImRenderer;
class qCDebugDrawInfo;

class qCMesh : public qIResource
{
    qDECLARE_CLASS(qCMesh, qIResource, 5824)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMesh() = default;
    qCMesh(qCMesh const&) = delete;
    ~qCMesh() override = default;

    // Minor version 2: the material (embedded when dynamic, else its
    // reference; 1.0 always embedded), the buffer in place, from 1.2 the name.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Unlock() override;                 // an installed mesh installs again
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const override;
    // The buffer, then the material, each when not installed; then the module's.
    bool Install() override;
    bool Uninstall() override;              // the buffer and the module's; materials are shared
    void LoadDefault() override;            // the default buffer, no material
    void Unload() override;                 // the material, buffer and name stay

    static qCTResourcePtr<qCMesh> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCMesh> RequestDynamic(qCRscRequest const& a_roRequest);
    bool LoadFromCollada(qCTResourcePtr<qCMeshBuffer> const& a_rpBuffer, qCTResourcePtr<qCMaterial> const& a_rpMaterial,
                         qCTStr<char> const&, qCTStr<char> const&);

    // The buffer, when there is one, through the renderer's mesh-buffer drawing at the matrix.
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;

    qCMaterial* UiGetMaterial() const { return m_pMaterial.Get(); }
    qCMeshBuffer* UiGetMeshBuffer() const { return m_pMeshBuffer.Get(); }

    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCMeshBuffer> m_pMeshBuffer;
    qCTString<char> m_sName;
};

extern qCTLibrary<qCMesh> g_oMeshLibrary;
