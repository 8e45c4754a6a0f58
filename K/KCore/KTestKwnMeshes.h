// The ".KWN" malformed-input harness's rows for the collision meshes: the
// plain mesh, the ground, the wall and the moving ground and wall. An
// accepted record saves, loads back and saves the same bytes again, and a
// ground answers a ground query (a moving one after its update).
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include <type_traits>

#include "K/KCore/CGround.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace kwnmalformed
{
// What the mesh records name: a loaded sector and a scene node.
struct SKwnMeshObjects
{
    SKwnMeshObjects() : m_Table({&m_Sector, &m_Node})
    {
        m_Sector.m_ui16Number = 0;
        m_Sector.m_ui16Flags = CKSector::eFlagLoaded;
        LwMatrix& world = m_Node.WorldMatrix();
        world.pos = {1.0f, 0.5f, -2.0f};
    }
    CKSector m_Sector;
    CSGMovable m_Node;
    CKwnObjectTable m_Table;
};

// Two faces over [0, 4]^2 at height 1 and one more, so the faces need
// padding; a plain edge and an edge with heights.
inline kwn::SMeshData KwnMeshData(SKwnMeshObjects& a_Objects)
{
    kwn::SMeshData d;
    d.m_Vertices = {{0, 1, 0}, {0, 1, 4}, {4, 1, 4}, {4, 1, 0}, {6, 2, 0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}};
    d.m_vMin = {0, 1, 0};
    d.m_vMax = {6, 2, 4};
    d.m_u16Flags = 0x0021;
    d.m_u16SecondFlags = 0x0100;
    d.m_u8Byte = 3;
    d.m_pSector = &a_Objects.m_Sector;
    d.m_Edges = {{0, 1}};
    d.m_EdgesWithHeights = {{1, 2, 2.0f, -1.0f}};
    d.m_fLowerOffset = 0.5f;
    d.m_u32Value = 77;
    d.m_World.SetRotationFromAxisAngle(g_unitYVector, 30.0f);
    d.m_World.pos = {3, 0, 1};
    d.m_Inverted.GetInverseOfMatrix(d.m_World);
    d.m_Moving.SetRotationFromAxisAngle(g_unitYVector, -60.0f);
    d.m_vLocalMin = {0, 1, 0};
    d.m_vLocalMax = {6, 2, 4};
    d.m_pNode = &a_Objects.m_Node;
    return d;
}

template <kwn::Writer (*TWriter)(kwn::SMeshData)>
std::vector<Bytes> MeshSeeds(CKwnWorld&)
{
    SKwnMeshObjects o;
    kwn::SMeshData d = KwnMeshData(o);
    kwn::SMeshData bare = d;  // no edges, two faces: no padding
    bare.m_Edges.clear();
    bare.m_EdgesWithHeights.clear();
    bare.m_Faces.resize(2);
    return {KwnWrittenWithHandles(o.m_Table, TWriter(d)), KwnWrittenWithHandles(o.m_Table, TWriter(bare))};
}

// A ground query on the loaded ground, its cached face re-tested.
inline void KwnQueryGround(CGround& a_rGround)
{
    CGroundContactDatasIn in;
    in.m_fFirstDepthTolerance = 0.5f;
    in.m_fSecondDepthTolerance = 2.0f;
    in.m_ui32IncludeMask = 0xFFFFFFFF;
    for (CVector3 const& v : {CVector3{1, 1.5f, 3}, CVector3{5, 0, 1}, CVector3{-1, 0, -1}})
    {
        CGroundContactDatasInOut record;
        record.m_pMesh = &a_rGround;
        record.m_i32FaceIndex = 2;
        record.m_v3Normal = {0, 1, 0};
        if (!a_rGround.GetGroundContactOnFace(in, record, v) && a_rGround.GetGroundContact(in, record, v))
        {
            a_rGround.GetGroundContactOnFace(in, record, v);
            CVector3 vOut;
            record.ComputeWorldProjectionOnGround(vOut);
            record.ComputeWorldNormalOfGroundFace(vOut);
        }
    }
}

inline constexpr int c_iKwnMeshNotStable = -7;  // an accepted record did not save back stably

// Loaded, then saved, loaded again and saved again: both saves the same.
template <class T>
int ReadMesh(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeshObjects o;
    T mesh;
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return mesh.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult != 1)
    {
        return iResult;
    }
    mesh.Update(0);
    if constexpr (std::is_base_of_v<CGround, T>)
    {
        KwnQueryGround(mesh);
    }
    Bytes const first = KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return mesh.Save(f, eSerializationLevel) == 1; });
    T again;
    int iAgain = KwnReadWithStream(a_W, first, [&](IKFile* f) { return again.Load(f, eSerializationLevel); }, &o.m_Table);
    Bytes const second = KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return again.Save(f, eSerializationLevel) == 1; });
    return iAgain == 1 && first == second ? 1 : c_iKwnMeshNotStable;
}
}  // namespace kwnmalformed
