// The collision mesh's library, stored form, bounds and module install.
#include "Common/Physics/qCollisionMesh.h"

#include <cmath>
#include <cstdio>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Resource/qResourceImporter.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCCollisionMesh);

qCTLibrary<qCCollisionMesh> g_oCollisionMeshLibrary;

namespace
{
// The largest finite float. Bounds start with it as minimum and its negative as maximum, so the
// first real point replaces both corners.
constexpr float c_fBig = 3.4028235e38f;
// The least a stored shape takes: its type id and the sixteen words of its
// matrix, one byte each at the very least in any form.
constexpr unsigned long long c_uLeastShapeBytes = 17;
} // namespace

void qCCollisionMesh::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Collision mesh"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_colmesh.png"_qs);
}

qCTResourcePtr<qCCollisionMesh> qCCollisionMesh::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCCollisionMesh> p;
    g_oCollisionMeshLibrary.RequestResource(a_roRef, a_roRequest, p, nullptr);
    return p;
}

void qCCollisionMesh::LoadDefault()
{
    m_bDefaultLoaded = true;
    // Shapes from an earlier load go first, so the default box is the only shape left.
    Clear();
    m_oShapes.AddBox(qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
}

bool qCCollisionMesh::LoadFromEntry()
{
    qCResourceImportParams oParams;
    oParams.m_oRef = qCResourceRef(GetArchiveId(), GetStreamId(), qCTRegisterClass<qCCollisionMesh>::MetaClass());
    // Only a real import counts as loaded: with no importer the library falls
    // back to the default box instead of keeping an empty mesh.
    return qIResourceImporter::_TryImport(oParams, qCTRegisterClass<qCCollisionMesh>::MetaClass(), *this);
}

void qCCollisionMesh::Unload()
{
    // The base call also resets m_bDefaultLoaded, which Clear does not touch.
    qIResource::Unload();
    Clear();
}

void qCCollisionMesh::Clear()
{
    // These boxes count in ComputeBounding, so they have to go together with the shapes.
    m_vOBoxes.Clear();
    m_oShapes.Clear();
}

bool qCCollisionMesh::Install()
{
    if (m_oRequest.Has(c_uRequestSingleBox))
    {
        // The bounds are taken before the list is cleared, since they are computed from it. The
        // box replaces the mesh's own shapes for good: Uninstall does not bring them back. It
        // needs no matrix, as the bounds already include the matrices of the shapes.
        qCBox3 oBox;
        ComputeBounding(oBox);
        m_oShapes.Clear();
        m_oShapes.AddBox(oBox);
    }
    // Stays null when there is no module; the install still answers true.
    qPhysicMeshHandle h = nullptr;
    if (qIPhysicModule* const p = qIPhysicModule::Get())
        p->InstallCollisionMesh(m_oShapes, h);
    m_pApi = h;
    return true;
}

bool qCCollisionMesh::Uninstall()
{
    // The handle is copied out because the member is nulled before the module is called.
    qPhysicMeshHandle const h = m_pApi;
    m_pApi = nullptr;
    if (qIPhysicModule* const p = qIPhysicModule::Get())
        p->UninstallCollisionMesh(h);
    return true;
}

void qCCollisionMesh::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    // The type id is tested before the cast, as only triangle meshes add to the base class's
    // figure. A mesh of 4 vertices and 2 triangles adds 4 * 48 + 2 * 12 = 216 bytes.
    for (qI3dShape const* p = m_oShapes.GetFirst(); !qC3dShapeList::IsEnd(p); p = p->GetNext())
        if (p->m_uShapeType == qCMesh3dShape::c_uShapeType)
        {
            qSTriangleMesh const& r = static_cast<qCMesh3dShape const*>(p)->m_oMesh;
            a_ruRam += 48u * r.GetNbVertices() + 12u * r.GetNbTriangles();
        }
}

void qCCollisionMesh::DumpInfo(qCTString<char>& a_rsOut) const
{
    // Room enough: a 32-bit count has at most ten digits, and the text with its end mark takes
    // eight more.
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%u Shapes", m_oShapes.GetLength());
    a_rsOut = ac;
}

bool qCCollisionMesh::Serialize(qISerializer& s)
{
    if (!qIResource::Serialize(s))
        return false;
    // Saving writes this value and loading overwrites it, so one call serves both directions.
    unsigned int uCount = m_oShapes.GetLength();
    if (!s.Serialize(uCount, ""))
        return false;
    if (s.IsSaving())
    {
        for (qI3dShape* p = m_oShapes.GetFirst(); !qC3dShapeList::IsEnd(p); p = p->GetNext())
        {
            unsigned int uType = p->m_uShapeType;
            if (!s.Serialize(uType, "") || !p->m_m4Local.Serialize(s, ""))
                return false;
            // The branches must match those of the load loop below. A new kind of shape needs one
            // in both places, since whatever is not matched here is cast to a box shape.
            bool bOk;
            if (uType == qCCylinder::c_uClassId)
                bOk = static_cast<qCCylinder3dShape*>(p)->m_oCylinder.Serialize(s, "");
            else if (uType == qCSphere::c_uClassId)
                bOk = static_cast<qCSphere3dShape*>(p)->m_oSphere.Serialize(s, "");
            else if (uType == qCMesh3dShape::c_uShapeType)
                bOk = static_cast<qCMesh3dShape*>(p)->m_oMesh.Serialize(s);
            else
                bOk = static_cast<qCBox3dShape*>(p)->m_oBox.Serialize(s, "");
            if (!bOk)
                return false;
        }
        return true;
    }
    // Loading replaces the list and does not add to it.
    Clear();
    // A count the input cannot hold is refused before any shape is made.
    if (uCount > s.GetRemainingInput() / c_uLeastShapeBytes)
        return false;
    // The count check is only a lower bound, so the data can still run out in here. A count of 5
    // over four stored shapes gets past it and fails at the fifth.
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int uType = 0;
        // The matrix is stored ahead of the shape's data, so it waits here until the type id has
        // decided which shape to add.
        qCMatrix4 m;
        if (!s.Serialize(uType, "") || !m.Serialize(s, ""))
            return Clear(), false;
        qI3dShape* pShape;
        bool bOk;
        if (uType == qCCylinder::c_uClassId)
        {
            qCCylinder3dShape* const p = m_oShapes.AddCylinder();
            bOk = p->m_oCylinder.Serialize(s, "");
            pShape = p;
        }
        else if (uType == qCSphere::c_uClassId)
        {
            qCSphere3dShape* const p = m_oShapes.AddSphere();
            bOk = p->m_oSphere.Serialize(s, "");
            pShape = p;
        }
        else if (uType == qCMesh3dShape::c_uShapeType)
        {
            qCMesh3dShape* const p = m_oShapes.AddEmptyMesh();
            bOk = p->m_oMesh.Serialize(s);
            pShape = p;
        }
        else
        {
            // An unknown id ends up here and is read as a box. The new shape has the box's own
            // type id, so saving it again writes that id and not the one read.
            qCBox3dShape* const p = m_oShapes.AddBox();
            bOk = p->m_oBox.Serialize(s, "");
            pShape = p;
        }
        pShape->m_m4Local = m;
        // The list adds at the front; the stored order is kept.
        m_oShapes.MoveLast(*pShape);
        // The shape is in the list before its data is read, so a failure has to drop it along with
        // the ones before it.
        if (!bOk)
            return Clear(), false;
    }
    return true;
}

void qCCollisionMesh::ComputeBounding(qCBox3& a_roBox) const
{
    // If nothing extends this box, its minimum stays above its maximum, and that is how
    // ComputeBoundingCylinder recognises an empty mesh.
    a_roBox = qCBox3(qCVec3(c_fBig, c_fBig, c_fBig), qCVec3(-c_fBig, -c_fBig, -c_fBig));
    m_oShapes.ExtendBounding(a_roBox);
    for (unsigned int u = 0; u < m_vOBoxes.GetLength(); ++u)
        a_roBox.Extend(m_vOBoxes[u].GetWorldExtent());
}

void qCCollisionMesh::ComputeBoundingCylinder(qCCylinder& a_roCylinder) const
{
    qCBox3 oBox;
    ComputeBounding(oBox);
    qCVec3 const& a = oBox.m_v3Min;
    qCVec3 const& b = oBox.m_v3Max;
    // Written as negated comparisons so that a NaN also counts as empty. Bounds that are flat
    // along one axis, such as Y from 0 to 0, take this path too.
    if (!(a.m_fX < b.m_fX) || !(a.m_fY < b.m_fY) || !(a.m_fZ < b.m_fZ))
    {
        a_roCylinder.m_v3Center = qCVec3(0.0f, 0.0f, 0.0f);
        a_roCylinder.m_fRadius = -c_fBig;
        a_roCylinder.m_fTop = -c_fBig;
        a_roCylinder.m_fBottom = c_fBig;
        return;
    }
    qCVec3 const vHalf = oBox.GetExtent() * 0.5f;
    a_roCylinder.m_v3Center = oBox.GetCenter();
    // The axis runs along Y, and half the diagonal in X and Z reaches the box's corners: extents
    // of 6 and 8 give halves 3 and 4 and a radius of 5. Top and bottom are measured from the
    // centre.
    a_roCylinder.m_fRadius = std::sqrt(vHalf.m_fX * vHalf.m_fX + vHalf.m_fZ * vHalf.m_fZ);
    a_roCylinder.m_fTop = vHalf.m_fY;
    a_roCylinder.m_fBottom = -vHalf.m_fY;
}
