// A geometry: the model resource scene objects draw. Its meshes in drawing
// order, its locators, an optional skeleton and the box of its meshes; from
// cooked data or a ".qgeo" object file, meshes and buffers read in place.
#pragma once

#include "Common/Render/qLocator.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qSkeleton.h"

class qCGeometry : public qIResource
{
    qDECLARE_CLASS(qCGeometry, qIResource, 5816)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGeometry() = default;
    qCGeometry(qCGeometry const&) = delete;
    ~qCGeometry() override;

    // Minor version 1: locators, mesh count, has-skeleton (a skeleton with
    // bones), the meshes and the skeleton in place, from 1.1 the box.
    bool Serialize(qISerializer& a_roSerializer) override;
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;   // "2 Meshes"
    void GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const override;
    bool Install() override;                 // every mesh not installed, then the module's
    bool Uninstall() override;
    bool LoadFromEntry() override;           // through the importers (".qgeo": an object file)
    void LoadDefault() override;             // the default mesh when it is real content
    void Unload() override;                  // no mesh, locator or skeleton; the box all zero
    bool UsesCooking() const override { return true; }

    // Frees the geometries, meshes and skeletons no one holds any more, then
    // the buffers and materials they held: in that order, since each frees
    // its parts.
    static void FlushPendingLibraries();
    static qCTResourcePtr<qCGeometry> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    void _AddMesh(qCTResourcePtr<qCMesh> const& a_rpMesh);   // and the box again
    // One mesh: its buffer's box; several: their union; none: the empty box.
    void RecomputeBBox();
    // Exact, or ignoring case with the flag; null when none is named so.
    qCLocator const* FindLocatorByName(qCTStr<char> const& a_rsName, bool a_bIgnoreCase) const;
    float GetMaxDistanceBoneToVx() const;    // 0 without meshes
    bool ContainsBuffer(qCMeshBuffer const* a_pBuffer) const;
    void DebugDrawAt(qCMatrix4 const& a_m, qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;   // each mesh in order
    unsigned int GetMeshCount() const { return m_vpMeshes.GetLength(); }
    // Name i belongs to mesh i: the meshes reordered by their names, ascending
    // without regard to case (equal names in no set order). Nothing happens
    // with fewer than two names or a count other than the meshes'.
    void SortMeshesByName(qCTVector<qCTString<char>> const& a_rvNames);

    qCBox3 m_oBox = qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));   // empty
    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    qCTVector<qCTResourcePtr<qCMesh>> m_vpMeshes;
    qCTVector<qCLocator> m_vLocators;
};

extern qCTLibrary<qCGeometry> g_oGeometryLibrary;
