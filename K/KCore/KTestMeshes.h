// Test writers of the collision meshes' level records, field by field in the
// order the loaders read them: the plain mesh, the ground, the wall and the
// moving ground and wall. A block size other than 0xFFFFFFFF replaces the
// one the counts give, for records a loader must refuse. Tests, benchmarks
// and the malformed-input harness only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestKwn.h"

namespace kwn
{
struct SMeshData
{
    std::vector<std::array<uint16_t, 3>> m_Faces;
    std::vector<CVector3> m_Vertices;
    CVector3 m_vMin;
    CVector3 m_vMax;
    uint16_t m_u16SecondFlags = 0;
    uint16_t m_u16Flags = 1;
    uint8_t m_u8Byte = 0;
    IKSerializable* m_pSector = nullptr;
    // Grounds.
    std::vector<std::array<uint16_t, 2>> m_Edges;
    std::vector<SGroundEdgeWithHeights> m_EdgesWithHeights;
    float m_fLowerOffset = 0.0f;
    uint32_t m_u32Value = 0;
    // Walls and moving meshes.
    CMatrix34 m_World;     // a wall's
    CMatrix34 m_Inverted;  // a wall's
    CMatrix34 m_Moving;    // a moving ground's inverted matrix, a moving wall's offset
    CVector3 m_vLocalMin;
    CVector3 m_vLocalMax;
    IKSerializable* m_pNode = nullptr;
    uint32_t m_u32BlockSize = 0xFFFFFFFF;
};

inline uint32_t MeshBlockSize(SMeshData const& a_Data, bool a_bGround)
{
    uint32_t u32 = uint32_t(a_Data.m_Vertices.size() * 12 + ((a_Data.m_Faces.size() * 6 + 3) & ~size_t(3)));
    return a_bGround ? u32 + uint32_t(a_Data.m_Edges.size() * 4 + a_Data.m_EdgesWithHeights.size() * 12) : u32;
}

inline bool WriteMeshBox(IKFile* a_pFile, CVector3 const& a_vMin, CVector3 const& a_vMax)
{
    float const af[6] = {a_vMax.x, a_vMax.y, a_vMax.z, a_vMin.x, a_vMin.y, a_vMin.z};
    return a_pFile->Write(af, 24) == 24;
}

// Block size and the record every mesh shares.
inline bool WriteMeshCommon(IKFile* a_pFile, SMeshData const& a_Data, bool a_bGround)
{
    uint32_t const u32Block = a_Data.m_u32BlockSize != 0xFFFFFFFF ? a_Data.m_u32BlockSize : MeshBlockSize(a_Data, a_bGround);
    uint16_t const au16Counts[2] = {uint16_t(a_Data.m_Faces.size()), uint16_t(a_Data.m_Vertices.size())};
    bool bOk = a_pFile->Write(&u32Block, 4) == 4 && a_pFile->Write(au16Counts, 4) == 4;
    for (auto const& face : a_Data.m_Faces)
    {
        bOk = bOk && a_pFile->Write(face.data(), 6) == 6;
    }
    for (CVector3 const& v : a_Data.m_Vertices)
    {
        bOk = bOk && a_pFile->Write(&v, 12) == 12;
    }
    return bOk && WriteMeshBox(a_pFile, a_Data.m_vMin, a_Data.m_vMax) && a_pFile->Write(&a_Data.m_u16SecondFlags, 2) == 2 &&
           a_pFile->Write(&a_Data.m_u16Flags, 2) == 2 && a_pFile->Write(&a_Data.m_u8Byte, 1) == 1 &&
           KWriteReference(a_pFile, a_Data.m_pSector);
}

inline bool WriteGroundTail(IKFile* a_pFile, SMeshData const& a_Data)
{
    uint16_t const u16Plain = uint16_t(a_Data.m_Edges.size()), u16Heights = uint16_t(a_Data.m_EdgesWithHeights.size());
    bool bOk = a_pFile->Write(&u16Plain, 2) == 2;
    for (auto const& edge : a_Data.m_Edges)
    {
        bOk = bOk && a_pFile->Write(edge.data(), 4) == 4;
    }
    bOk = bOk && a_pFile->Write(&u16Heights, 2) == 2;
    for (SGroundEdgeWithHeights const& edge : a_Data.m_EdgesWithHeights)
    {
        bOk = bOk && a_pFile->Write(&edge, 12) == 12;
    }
    return bOk && a_pFile->Write(&a_Data.m_fLowerOffset, 4) == 4 && a_pFile->Write(&a_Data.m_u32Value, 4) == 4;
}

// 64 bytes with the type the loaders' own saves recompute.
inline bool WriteMeshMatrix(IKFile* a_pFile, CMatrix34 a_Matrix)
{
    return a_Matrix.SaveMatrix(a_pFile) == 1;
}

inline bool WriteMovingTail(IKFile* a_pFile, SMeshData const& a_Data)
{
    return WriteMeshBox(a_pFile, a_Data.m_vLocalMin, a_Data.m_vLocalMax) && KWriteReference(a_pFile, a_Data.m_pNode) &&
           WriteMeshMatrix(a_pFile, a_Data.m_Moving);
}

inline Writer CollisionMeshData(SMeshData a_Data)
{
    return [a_Data](IKFile* a_pFile) { return WriteMeshCommon(a_pFile, a_Data, false); };
}

inline Writer GroundData(SMeshData a_Data)
{
    return [a_Data](IKFile* a_pFile) { return WriteMeshCommon(a_pFile, a_Data, true) && WriteGroundTail(a_pFile, a_Data); };
}

inline Writer WallData(SMeshData a_Data)
{
    return [a_Data](IKFile* a_pFile) {
        return WriteMeshCommon(a_pFile, a_Data, false) && WriteMeshMatrix(a_pFile, a_Data.m_World) &&
               WriteMeshMatrix(a_pFile, a_Data.m_Inverted);
    };
}

inline Writer DynamicGroundData(SMeshData a_Data)
{
    return [a_Data](IKFile* a_pFile) {
        return WriteMeshCommon(a_pFile, a_Data, true) && WriteGroundTail(a_pFile, a_Data) && WriteMovingTail(a_pFile, a_Data);
    };
}

inline Writer DynamicWallData(SMeshData a_Data)
{
    return [a_Data](IKFile* a_pFile) {
        return WriteMeshCommon(a_pFile, a_Data, false) && WriteMeshMatrix(a_pFile, a_Data.m_World) &&
               WriteMeshMatrix(a_pFile, a_Data.m_Inverted) && WriteMovingTail(a_pFile, a_Data);
    };
}
}  // namespace kwn
