// The mesh buffer: the vertex and triangle data of one mesh (triangle meshes
// placed by matrices), their bounding box, and what the device upload needs
// to know: the change bits of the last edit, the counts recorded at Lock and
// at the last install, the layers to upload. The device copy hangs on the
// resource's API slot and belongs to the render module. Main thread only.
#pragma once

#include "Common/Math/qTriangleMesh.h"
#include "Common/Resource/qLibrary.h"

class qCMeshBuffer : public qIResource
{
    qDECLARE_CLASS(qCMeshBuffer, qIResource, 5825)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Change bits users set for what they rebuilt; the upload reads the same
    // bits in the layer mask.
    static constexpr unsigned int c_uChangePositions = 0x1;
    static constexpr unsigned int c_uLayerIndices = 0x20;
    static constexpr unsigned int c_uLayerSkinning = 0x100;
    // Request bit: the RAM copy stays after an install whatever the settings say.
    static constexpr unsigned int c_uRqKeepRam = 4;

    qCMeshBuffer() = default;
    qCMeshBuffer(qCMeshBuffer const&) = delete;
    ~qCMeshBuffer() override = default;

    // Minor version 4: from 1.4 an instanced flag ahead of the instances or
    // the single mesh, from 1.1 the box, in 1.2 only one float skipped, from
    // 1.3 the bone distance.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Lock() override;                   // change bits 0; the counts recorded
    void InvalidateAllLockFlags() override; // every bit, recorded counts 0: the next upload redoes all
    // With a change bit: the box again (bit 0x1, unless kept); an installed
    // buffer uninstalls and installs again and records the new counts.
    void Unlock() override;
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;   // "16 Vx 12 Tri"
    bool ReinstallAfterHardwareContextRestored() override;
    // Flattens, then the module's install; on success the installed counts,
    // and the RAM copy freed unless the settings or the request keep it.
    bool Install() override;
    bool Uninstall() override;
    void FreeRamData() override { m_oInstances.Clear(); }
    void LoadDefault() override;            // the white unit box centred on the origin
    void Unload() override;

    static qCTResourcePtr<qCMeshBuffer> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCMeshBuffer> RequestDynamic(qCRscRequest const& a_roRequest);   // a new empty buffer

    unsigned int GetVertexCount() const { return m_oInstances.GetVertexCount(); }
    unsigned int GetTriangleCount() const { return m_oInstances.GetTriangleCount(); }
    void RecomputeBBox() { m_oInstances.ComputeBBox(m_oBox); }   // the empty box without vertices
    void FlattenTriMeshInstances() { m_oInstances.SelfFlatten(); }
    qSTriangleMesh* GrabSingle() { return m_oInstances.GrabSingle(); }
    qCBox3 const& GetBBox() const { return m_oBox; }

    qCTriangleMeshInstances m_oInstances;
    qCBox3 m_oBox;
    bool m_bKeepBox = false;                // Unlock leaves the box to its user
    unsigned int m_uChangeFlags = 0;
    unsigned int m_uLockedVertexCount = 0;
    unsigned int m_uLockedTriangleCount = 0;
    unsigned int m_uSkipUpload = 0;         // non-zero: the device install succeeds without uploading
    unsigned int m_uLayerMask = 0xFFFFFFFFu;
    float m_fMaxDistanceBoneToVx = 0.0f;
    unsigned int m_uInstalledVertexCount = 0;
    unsigned int m_uInstalledTriangleCount = 0;
};

extern qCTLibrary<qCMeshBuffer> g_oMeshBufferLibrary;
