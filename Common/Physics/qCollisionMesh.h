// The collision-mesh resource: a list of placed boxes, spheres, cylinders and
// triangle meshes that a static object collides with, its cooked form and
// its install into the physics module (whose handle the shared shape lists
// are made from). Without a module the handle stays null. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qShapeList3d.h"
#include "Common/Physics/qPhysicWorld.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource.h"

class qCTexture;

class qCCollisionMesh : public qIResource
{
    qDECLARE_CLASS(qCCollisionMesh, qIResource, 3184747)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Collision mesh"
    unsigned int GetClassId() const override { return c_uClassId; }

    // Bit of the request word: install a single box of the mesh's bounds.
    static constexpr unsigned int c_uRequestSingleBox = 0x20;

    qCCollisionMesh() = default;
    qCCollisionMesh(qCCollisionMesh const&) = delete;
    ~qCCollisionMesh() override = default;

    static qCTResourcePtr<qCCollisionMesh> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCTexture> TakeCollisionMeshScreenShot(qCResourceRef const&, unsigned int) { return {}; }

    // The unit box about the origin.
    void LoadDefault() override;
    bool LoadFromEntry() override;              // the importers' answer
    bool UsesCooking() const override { return true; }
    void Unload() override;
    bool Install() override;
    bool Uninstall() override;
    // Plus 48 bytes per vertex and 12 per triangle of the triangle meshes.
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;   // "{0} Shapes"
    // The shape count, then per shape its type id, matrix and data. A failed
    // read (or a count the bytes left cannot hold) empties the list.
    bool Serialize(qISerializer& a_roSerializer) override;

    // Empty box when there is nothing; otherwise the shapes' bounds, then
    // each oriented box's world extent taken as a point.
    void ComputeBounding(qCBox3& a_roBox) const;
    // The empty cylinder (radius and heights at the float limits) for empty bounds.
    void ComputeBoundingCylinder(qCCylinder& a_roCylinder) const;
    void Clear();

    qPhysicMeshHandle GetInstalledHandle() const { return m_pApi; }

    qCTVector<qCOBox3> m_vOBoxes;               // nothing fills it; counted in the bounds
    qC3dShapeList m_oShapes;
};

extern qCTLibrary<qCCollisionMesh> g_oCollisionMeshLibrary;
