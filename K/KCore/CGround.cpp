// Collision meshes: their data blocks, level records, activation and the
// ground messages. Writers mirror the readers field for field, so a loaded
// mesh saves back to the bytes it came from.
#include "K/KCore/CGround.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Loads, saves and queries collision geometry kept in one allocation per mesh: vertices, then
// faces, then, for grounds, two kinds of edges. LoadCommon checks sizes and indices and builds
// that block; each class's Load clears the old state first and then reads its own tail, edges for
// a ground or two matrices for a wall. The Save methods rebuild the block size from the counts. At
// run time, messages switch a ground's flag bits, and AppendEdges collects the edges near a query
// box into an array the caller supplies.
K_REGISTER_CLASS(CCollisionMesh, CCollisionMesh::c_uClassType, CCollisionMesh::c_uClassID, 1);
K_REGISTER_CLASS(CGround, CGround::c_uClassType, CGround::c_uClassID, 1);
K_REGISTER_CLASS(CWall, CWall::c_uClassType, CWall::c_uClassID, 1);

namespace
{
constexpr uint64_t Round4(uint64_t a_u64)
{
    // Three faces take 18 bytes and are padded to 20; a multiple of 4 stays as it is.
    return (a_u64 + 3) & ~uint64_t(3);
}

// Every index below the vertex count.
bool IndicesBelow(uint16_t const* a_pIndices, size_t a_uStride, size_t a_uCount, size_t a_uPerRecord,
                  uint16_t a_u16Limit)
{
    // The stride counts 16-bit values, not bytes, so a record can be longer than the indices
    // checked in it. With a count of 0 the pointer is not touched and may be null.
    for (size_t i = 0; i < a_uCount; ++i)
    {
        for (size_t k = 0; k < a_uPerRecord; ++k)
        {
            if (a_pIndices[i * a_uStride + k] >= a_u16Limit)
            {
                return false;
            }
        }
    }
    return true;
}

bool ReadBlockSize(IKFile* a_pFile, uint32_t& a_rSize)
{
    return KFileReadExact(a_pFile, &a_rSize, 4);
}
}  // namespace

// ---- ICollisionMesh -------------------------------------------------------------------

ICollisionMesh::~ICollisionMesh()
{
    // Derived members are already gone at this point, so only the shared block is released.
    ICollisionMesh::MyDestroy();
}

int ICollisionMesh::RecursiveRegistration(ESerializationType a_eType)
{
    // These three kinds of save skip the mesh but still report success.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

// The base class reports no hit and leaves the collision data untouched.
bool ICollisionMesh::FindLineIntersection(CLine const&, CLineCollisionDatas&, bool) const
{
    return false;
}

void ICollisionMesh::MyDestroy()
{
    // The faces lie inside the vertex allocation, so this single free releases both. Freeing
    // m_pFaces as well would corrupt the heap.
    std::free(m_pVertices);
    m_pVertices = nullptr;
    m_pFaces = nullptr;
    m_ui16NbVertices = 0;
    m_ui16NbFaces = 0;
}

void ICollisionMesh::SetActive(bool a_bActive)
{
    m_ui16Flags = static_cast<uint16_t>(a_bActive ? (m_ui16Flags | c_ui16FlagActive) : (m_ui16Flags & ~c_ui16FlagActive));
    // The level's change bit is raised even if the flag already had this value. Without a current
    // level only the flag changes.
    if (CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr)
    {
        pLevel->m_ui8ChangeFlags |= 1;
    }
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void ICollisionMesh::DestroyOwnedMatrix(CMatrix34*& a_rpMatrix)
{
    if (a_rpMatrix)
    {
        CMatrix34::DestroyMatrix(a_rpMatrix);
        a_rpMatrix = nullptr;
    }
}

uint32_t ICollisionMesh::CommonBlockSize() const
{
    // Four vertices and three faces give 48 + 20 = 68. Even 65535 of each stay near 1.2 million
    // bytes, well within 32 bits.
    return static_cast<uint32_t>(uint64_t(m_ui16NbVertices) * 12 + Round4(uint64_t(m_ui16NbFaces) * 6));
}

// Reads the part common to all meshes. The file has faces before vertices, while memory has
// vertices first. With a_bExact the block must end after the padded faces; otherwise the surplus
// is left for the caller to fill, as CGround::Load does with its edges. On failure the block is
// freed and the counts are 0.
bool ICollisionMesh::LoadCommon(IKFile* a_pFile, uint32_t a_u32BlockSize, bool a_bExact)
{
    uint16_t au16Counts[2] = {0, 0};  // faces, vertices
    if (!KFileReadExact(a_pFile, au16Counts, sizeof au16Counts))
    {
        return false;
    }
    uint64_t const u64FaceBytes = uint64_t(au16Counts[0]) * 6;
    uint64_t const u64VertexBytes = uint64_t(au16Counts[1]) * 12;
    // Only the faces are padded, and only in memory, so the file check below uses the unpadded
    // sizes. Its 29 is the fixed tail: 24 bytes of box, two 2-byte flag fields and one byte. The
    // sector reference comes on top of that.
    uint64_t const u64Layout = u64VertexBytes + Round4(u64FaceBytes);
    // The block's content all comes from this record, followed by the box:
    // a block larger than the bytes left is no block of this file.
    if (u64Layout > a_u32BlockSize || (a_bExact && u64Layout != a_u32BlockSize) ||
        !KFileHasBytesLeft(a_pFile, a_u32BlockSize) || !KFileHasBytesLeft(a_pFile, u64FaceBytes + u64VertexBytes + 29))
    {
        return false;
    }
    if (a_u32BlockSize)
    {
        // calloc also zeroes the padding after the faces, which the file does not supply. A block
        // size of 0 allocates nothing and leaves both pointers null.
        m_pVertices = static_cast<CVector3*>(std::calloc(1, a_u32BlockSize));
        if (!m_pVertices)
        {
            return false;
        }
        // Vertices take 12 bytes each, so the faces start on a multiple of 4 within the block.
        m_pFaces = reinterpret_cast<SCollisionFace*>(reinterpret_cast<uint8_t*>(m_pVertices) + u64VertexBytes);
    }
    m_ui16NbFaces = au16Counts[0];
    m_ui16NbVertices = au16Counts[1];
    float afBox[6];
    // The chain follows the file's field order and stops at the first failure, so no term can be
    // moved. Face indices are checked right after the vertices are read, before any other code can
    // follow them out of the array.
    bool bOk = (!u64FaceBytes || KFileReadExact(a_pFile, m_pFaces, unsigned(u64FaceBytes))) &&
               (!u64VertexBytes || KFileReadExact(a_pFile, m_pVertices, unsigned(u64VertexBytes))) &&
               IndicesBelow(reinterpret_cast<uint16_t const*>(m_pFaces), 3, m_ui16NbFaces, 3, m_ui16NbVertices) &&
               KFileReadExact(a_pFile, afBox, sizeof afBox) && KFileReadExact(a_pFile, &m_ui16SecondFlags, 2) &&
               KFileReadExact(a_pFile, &m_ui16Flags, 2) && KFileReadExact(a_pFile, &m_ui8Byte, 1) &&
               KReadReferenceOfKind(a_pFile, m_pSector, CKSector::c_uIdent, false);
    if (!bOk)
    {
        ICollisionMesh::MyDestroy();
        return false;
    }
    // The file stores the maximum corner before the minimum one. The box is replaced only after
    // everything has been read.
    m_oBBox.m_vMax = CVector3(afBox[0], afBox[1], afBox[2]);
    m_oBBox.m_vMin = CVector3(afBox[3], afBox[4], afBox[5]);
    // The ray id is not part of the record, so a loaded mesh starts at 0.
    m_ui16RayId = 0;
    return true;
}

bool ICollisionMesh::SaveCommon(IKFile* a_pFile) const
{
    uint16_t const au16Counts[2] = {m_ui16NbFaces, m_ui16NbVertices};
    // These are the raw array sizes. The padding counted in the block size is not written.
    unsigned const uFaceBytes = unsigned(m_ui16NbFaces) * 6, uVertexBytes = unsigned(m_ui16NbVertices) * 12;
    float const afBox[6] = {m_oBBox.m_vMax.x, m_oBBox.m_vMax.y, m_oBBox.m_vMax.z,
                            m_oBBox.m_vMin.x, m_oBBox.m_vMin.y, m_oBBox.m_vMin.z};
    return a_pFile->Write(au16Counts, 4) == 4 && (!uFaceBytes || a_pFile->Write(m_pFaces, uFaceBytes) == uFaceBytes) &&
           (!uVertexBytes || a_pFile->Write(m_pVertices, uVertexBytes) == uVertexBytes) &&
           a_pFile->Write(afBox, sizeof afBox) == sizeof afBox && a_pFile->Write(&m_ui16SecondFlags, 2) == 2 &&
           a_pFile->Write(&m_ui16Flags, 2) == 2 && a_pFile->Write(&m_ui8Byte, 1) == 1 &&
           KWriteReference(a_pFile, m_pSector);
}

// ---- CCollisionMesh -------------------------------------------------------------------

int CCollisionMesh::Load(IKFile* a_pFile, ESerializationType)
{
    // LoadCommon overwrites the block pointer without freeing it, so a reload has to release the
    // old block here.
    MyDestroy();
    uint32_t u32BlockSize = 0;
    return ReadBlockSize(a_pFile, u32BlockSize) && LoadCommon(a_pFile, u32BlockSize, true) ? 1 : 0;
}

int CCollisionMesh::Save(IKFile* a_pFile, ESerializationType)
{
    // The size is computed afresh. It equals the loaded one, because Load accepts only an exact
    // match.
    uint32_t const u32BlockSize = CommonBlockSize();
    return a_pFile->Write(&u32BlockSize, 4) == 4 && SaveCommon(a_pFile) ? 1 : 0;
}

// ---- CGround --------------------------------------------------------------------------

unsigned CGround::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    // Messages outside the ground's range, or without data, go to the base class.
    if (a_u16Message < c_u16FirstMessage || a_u16Message > c_u16LastMessage || !a_pData)
    {
        return ICollisionMesh::MessageProc(a_u16Message, a_pData);
    }
    // Only the first byte of the data counts, and any nonzero value means set.
    bool const bSet = *static_cast<uint8_t const*>(a_pData) != 0;
    if (a_u16Message >= c_u16FirstSecondMessage)
    {
        // The distance from the first message of this range is the bit number: 3 past it gives 1
        // << 3 = 8.
        uint16_t const u16Bit = uint16_t(1u << (a_u16Message - c_u16FirstSecondMessage));
        m_ui16SecondFlags = uint16_t(bSet ? m_ui16SecondFlags | u16Bit : m_ui16SecondFlags & ~u16Bit);
    }
    else if (a_u16Message == c_u16FirstMessage)
    {
        // By the formula below this message would be bit 0, but it goes through SetActive so that
        // the level's change bit is raised too.
        SetActive(bSet);  // the kluster's active list follows
    }
    else
    {
        // Two past the first message gives bit value 4. Other bits keep their state.
        uint16_t const u16Bit = uint16_t(1u << (a_u16Message - c_u16FirstMessage));
        m_ui16Flags = uint16_t(bSet ? m_ui16Flags | u16Bit : m_ui16Flags & ~u16Bit);
    }
    return 0;
}

int CGround::Load(IKFile* a_pFile, ESerializationType)
{
    MyDestroy();
    uint32_t u32BlockSize = 0;
    if (!ReadBlockSize(a_pFile, u32BlockSize) || !LoadCommon(a_pFile, u32BlockSize, false))
    {
        // LoadCommon has already freed its block, and the edge fields were cleared at the start.
        return 0;
    }
    // The edges fill the rest of the block exactly: plain ones from the first
    // multiple of 4 after the faces, then those with heights.
    uint64_t const u64Common = CommonBlockSize();
    // This is null when the block size is 0. The size checks then force both edge counts to 0, so
    // nothing is read through it.
    uint8_t* pBlock = reinterpret_cast<uint8_t*>(m_pVertices);
    uint16_t u16Plain = 0, u16Heights = 0;
    // Each count is checked against the block before its edges are read into it, which keeps the
    // reads inside the allocation. For a block of 100 with 68 common bytes, 5 plain edges reach 88
    // and one edge with heights ends exactly at 100; any other total is refused.
    bool bOk = KFileReadExact(a_pFile, &u16Plain, 2) && u64Common + uint64_t(u16Plain) * 4 <= u32BlockSize &&
               (!u16Plain || KFileReadExact(a_pFile, pBlock + u64Common, unsigned(u16Plain) * 4)) &&
               KFileReadExact(a_pFile, &u16Heights, 2) &&
               u64Common + uint64_t(u16Plain) * 4 + uint64_t(u16Heights) * 12 == u32BlockSize &&
               (!u16Heights || KFileReadExact(a_pFile, pBlock + u64Common + unsigned(u16Plain) * 4,
                                              unsigned(u16Heights) * 12));
    if (bOk)
    {
        m_pEdges = u16Plain ? reinterpret_cast<SGroundEdge*>(pBlock + u64Common) : nullptr;
        m_pEdgesWithHeights =
            u16Heights ? reinterpret_cast<SGroundEdgeWithHeights*>(pBlock + u64Common + unsigned(u16Plain) * 4) : nullptr;
        m_ui16NbEdges = u16Plain;
        m_ui16NbEdgesWithHeights = u16Heights;
        // Plain edges are two indices each. Edges with heights span six 16-bit values, of which
        // only the first two are vertex indices; the rest hold the two float heights and are not
        // compared.
        bOk = IndicesBelow(reinterpret_cast<uint16_t const*>(m_pEdges), 2, u16Plain, 2, m_ui16NbVertices) &&
              IndicesBelow(reinterpret_cast<uint16_t const*>(m_pEdgesWithHeights), 6, u16Heights, 2,
                           m_ui16NbVertices) &&
              KFileReadExact(a_pFile, &m_fLowerOffset, 4) && KFileReadExact(a_pFile, &m_ui32Value, 4);
    }
    if (!bOk)
    {
        // Also clears the edge pointers and counts set above, which would otherwise point into
        // freed memory.
        MyDestroy();
        return 0;
    }
    return 1;
}

int CGround::Save(IKFile* a_pFile, ESerializationType)
{
    // This is the same sum that Load demands, face padding included, so a saved ground passes its
    // exact-fit test.
    uint32_t const u32BlockSize = CommonBlockSize() + uint32_t(m_ui16NbEdges) * 4 + uint32_t(m_ui16NbEdgesWithHeights) * 12;
    unsigned const uPlain = unsigned(m_ui16NbEdges) * 4, uHeights = unsigned(m_ui16NbEdgesWithHeights) * 12;
    bool const bOk = a_pFile->Write(&u32BlockSize, 4) == 4 && SaveCommon(a_pFile) &&
                     a_pFile->Write(&m_ui16NbEdges, 2) == 2 && (!uPlain || a_pFile->Write(m_pEdges, uPlain) == uPlain) &&
                     a_pFile->Write(&m_ui16NbEdgesWithHeights, 2) == 2 &&
                     (!uHeights || a_pFile->Write(m_pEdgesWithHeights, uHeights) == uHeights) &&
                     a_pFile->Write(&m_fLowerOffset, 4) == 4 && a_pFile->Write(&m_ui32Value, 4) == 4;
    return bOk ? 1 : 0;
}

void CGround::MyDestroy()
{
    // This frees the edges too, since they lie in the same block. Below, only their pointers and
    // counts need clearing.
    ICollisionMesh::MyDestroy();
    m_pEdges = nullptr;
    m_pEdgesWithHeights = nullptr;
    m_ui16NbEdges = 0;
    m_ui16NbEdgesWithHeights = 0;
}

bool CGround::IsAccessRestricted() const
{
    // A ground without a sector counts as restricted.
    return !m_pSector || !m_pSector->IsLoadedAccessor(0);
}

namespace
{
constexpr uint8_t c_u8MaxEdgeRecords = 100;  // the collection's share of the scratch pad
constexpr float c_fRadiusSlack = 0.1f;       // the radius form widens the x-z tests by this

// One edge's two vertices, in world coordinates for a moving ground.
inline void EdgeEnds(CVector3 const* a_pVertices, uint16_t a_u16Start, uint16_t a_u16End, CMatrix34 const* a_pWorld,
                     CVector3& a_rA, CVector3& a_rB)
{
    if (a_pWorld)
    {
        a_pWorld->TransformPoints(&a_rA, &a_pVertices[a_u16Start], 1);
        a_pWorld->TransformPoints(&a_rB, &a_pVertices[a_u16End], 1);
    }
    else
    {
        a_rA = a_pVertices[a_u16Start];
        a_rB = a_pVertices[a_u16End];
    }
}

// The query box's x-z limits, widened by the slack, and its y range,
// taken once for the whole edge walk.
struct SEdgeBox
{
    SEdgeBox(CBBox const& a_Box, float a_fSlack)
        : m_fMinX(a_Box.m_vMin.x - a_fSlack), m_fMaxX(a_Box.m_vMax.x + a_fSlack), m_fMinZ(a_Box.m_vMin.z - a_fSlack),
          m_fMaxZ(a_Box.m_vMax.z + a_fSlack), m_fMinY(a_Box.m_vMin.y), m_fMaxY(a_Box.m_vMax.y)
    {
    }
    bool OverlapsXZ(CVector3 const& a_vA, CVector3 const& a_vB) const
    {
        // Compares the edge's bounding rectangle with the box, so a diagonal edge may pass without
        // crossing it. Touching counts: an edge over x 2 to 5 passes a box starting at 5.
        return std::max(a_vA.x, a_vB.x) >= m_fMinX && std::min(a_vA.x, a_vB.x) <= m_fMaxX &&
               std::max(a_vA.z, a_vB.z) >= m_fMinZ && std::min(a_vA.z, a_vB.z) <= m_fMaxZ;
    }
    float m_fMinX, m_fMaxX, m_fMinZ, m_fMaxZ, m_fMinY, m_fMaxY;
};

// Appends the record unless the pad is full (false: stop) or one-sided drops it.
inline bool AppendEdge(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount, CLine const& a_Line,
                       bool a_bOneSided, bool a_bRadius, float a_fRadius, CVector3 const& a_vA, CVector3 const& a_vB,
                       float a_fStartWall, float a_fEndWall, uint8_t a_u8Kind)
{
    // Tested before the one-sided rule, so a full array stops the walk even at an edge that would
    // have been dropped.
    if (a_rCount >= c_u8MaxEdgeRecords)
    {
        return false;
    }
    // For an edge from (0, 0) to (0, 1) in x-z, dx is 0 and dz is 1, so the normal is (1, 0).
    // Motion along +x gives 1 and is dropped when one-sided; motion along -x gives -1 and is kept,
    // as is motion parallel to the edge, which gives 0.
    float const fDx = a_vB.x - a_vA.x, fDz = a_vB.z - a_vA.z;
    // Leaving through the outside: the motion runs along the normal (dz, -dx).
    if (a_bOneSided && fDz * a_Line.m_vDirection.x - fDx * a_Line.m_vDirection.z > 0.0f)
    {
        return true;
    }
    SExtrapolated_Edge2D_Full_Infos& r = a_pEdges[a_rCount++];
    r.m_fDx = fDx;
    r.m_fDz = fDz;
    r.m_fEndX = a_vB.x;
    r.m_fEndZ = a_vB.z;
    r.m_fStartX = a_vA.x;
    r.m_fStartZ = a_vA.z;
    r.m_fEndHeight = a_vB.y;
    r.m_fStartHeight = a_vA.y;
    r.m_fEndWallHeight = a_fEndWall;
    r.m_fStartWallHeight = a_fStartWall;
    r.m_ui8Kind = a_u8Kind;
    // Without a radius the normal keeps the edge's length; it is made a unit vector only below.
    r.m_fNormalX = fDz;
    r.m_fNormalZ = -fDx;
    r.m_fOriginX = a_vA.x;
    r.m_fOriginZ = a_vA.z;
    if (a_bRadius)
    {
        float const fLength = std::sqrt(fDx * fDx + fDz * fDz);
        // An edge with no x-z extent would divide by zero. Its normal stays (0, 0), so the shift
        // below leaves the origin in place.
        if (fLength > 0.0f)
        {
            r.m_fNormalX = fDz / fLength;
            r.m_fNormalZ = -fDx / fLength;
        }
        // Moves the edge line outward by the radius. With dx 0, dz 4 and radius 0.5 the normal
        // becomes (1, 0) and the origin moves 0.5 along x. The stored start and end points are not
        // shifted.
        r.m_fOriginX += r.m_fNormalX * a_fRadius;
        r.m_fOriginZ += r.m_fNormalZ * a_fRadius;
    }
    return true;
}

// Most edges fall outside the box: the walk keeps the box, the arrays and the
// count in locals and reads a still ground's vertices in place.
template <bool t_bMoving>
void WalkEdges(CVector3 const* a_pVertices, SGroundEdge const* a_pEdges, uint16_t a_u16Edges,
               SGroundEdgeWithHeights const* a_pWalls, uint16_t a_u16Walls, CMatrix34 const* a_pWorld,
               SExtrapolated_Edge2D_Full_Infos* a_pRecords, uint8_t& a_rCount, CLine const& a_Line,
               SEdgeBox const& a_Box, bool a_bRadius, float a_fRadius, bool a_bOneSided)
{
    // The local count has to be written back on each way out, or the caller would not see the
    // added records.
    uint8_t u8Count = a_rCount;
    CVector3 vA, vB;
    // For a moving ground both pointers refer to vA and vB, which the next call overwrites, so the
    // results hold for one edge only.
    auto Ends = [&](uint16_t a_u16Start, uint16_t a_u16End, CVector3 const*& a_rpA, CVector3 const*& a_rpB) {
        if constexpr (t_bMoving)
        {
            EdgeEnds(a_pVertices, a_u16Start, a_u16End, a_pWorld, vA, vB);
            a_rpA = &vA;
            a_rpB = &vB;
        }
        else
        {
            a_rpA = &a_pVertices[a_u16Start];
            a_rpB = &a_pVertices[a_u16End];
        }
    };
    CVector3 const* pA = nullptr;
    CVector3 const* pB = nullptr;
    for (uint16_t i = 0; i < a_u16Edges; ++i)
    {
        // A plain edge has no height of its own and is skipped in y only when both ends lie above
        // the box. One entirely below it is still recorded, with wall heights 0 and kind 0.
        Ends(a_pEdges[i].m_ui16Start, a_pEdges[i].m_ui16End, pA, pB);
        CVector3 const& a = *pA;
        CVector3 const& b = *pB;
        if (a_Box.OverlapsXZ(a, b) && std::min(a.y, b.y) <= a_Box.m_fMaxY &&
            !AppendEdge(a_pRecords, u8Count, a_Line, a_bOneSided, a_bRadius, a_fRadius, a, b, 0.0f, 0.0f, 0))
        {
            // The array is full, so the edges with heights are not walked either.
            a_rCount = u8Count;
            return;
        }
    }
    for (uint16_t i = 0; i < a_u16Walls; ++i)
    {
        SGroundEdgeWithHeights const& e = a_pWalls[i];
        Ends(e.m_ui16Start, e.m_ui16End, pA, pB);
        CVector3 const& a = *pA;
        CVector3 const& b = *pB;
        if (!a_Box.OverlapsXZ(a, b))
        {
            continue;
        }
        // Heights may be negative, so each end spans from its vertex up or down. At y 1, height 3
        // covers 1 to 4 and height -2 covers -1 to 1. The wall's range joins both ends.
        float const fTop = std::max(a.y + std::max(e.m_fStartHeight, 0.0f), b.y + std::max(e.m_fEndHeight, 0.0f));
        float const fBottom = std::min(a.y + std::min(e.m_fStartHeight, 0.0f), b.y + std::min(e.m_fEndHeight, 0.0f));
        if (fTop >= a_Box.m_fMinY && fBottom <= a_Box.m_fMaxY &&
            !AppendEdge(a_pRecords, u8Count, a_Line, a_bOneSided, a_bRadius, a_fRadius, a, b, e.m_fStartHeight,
                        e.m_fEndHeight, 1))
        {
            // Leaves the loop rather than the function, so the count below is still stored.
            break;
        }
    }
    a_rCount = u8Count;
}
}  // namespace

// Adds to the records already counted in a_rCount without resetting it, so calls on several
// grounds can fill one array. The caller sets the count before the first call and provides room
// for 100 records.
void CGround::AppendEdges(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount, CLine const& a_Line,
                          CBBox const& a_Box, bool a_bRadius, float a_fRadius, bool a_bOneSided) const
{
    // A null matrix means the vertices are used as stored; otherwise each edge end is transformed
    // before it is compared with the box.
    CMatrix34 const* pWorld = GetWorldMatrix();
    // The widening is a fixed 0.1, whatever the radius. a_fRadius itself only shifts the recorded
    // origins.
    SEdgeBox const box(a_Box, a_bRadius ? c_fRadiusSlack : 0.0f);
    if (pWorld)
    {
        WalkEdges<true>(m_pVertices, m_pEdges, m_ui16NbEdges, m_pEdgesWithHeights, m_ui16NbEdgesWithHeights, pWorld,
                        a_pEdges, a_rCount, a_Line, box, a_bRadius, a_fRadius, a_bOneSided);
    }
    else
    {
        WalkEdges<false>(m_pVertices, m_pEdges, m_ui16NbEdges, m_pEdgesWithHeights, m_ui16NbEdgesWithHeights, nullptr,
                         a_pEdges, a_rCount, a_Line, box, a_bRadius, a_fRadius, a_bOneSided);
    }
}

void CGround::FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount,
                                                   CLine const& a_Line, CBBox const& a_Box, bool a_bOneSided) const
{
    // In this form normals are not normalised and origins stay on the edge's start.
    AppendEdges(a_pEdges, a_rCount, a_Line, a_Box, false, 0.0f, a_bOneSided);
}

void CGround::FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount,
                                                   CLine const& a_Line, CBBox const& a_Box, float a_fRadius,
                                                   bool a_bOneSided) const
{
    AppendEdges(a_pEdges, a_rCount, a_Line, a_Box, true, a_fRadius, a_bOneSided);
}

// ---- CWall ----------------------------------------------------------------------------

int CWall::Load(IKFile* a_pFile, ESerializationType)
{
    MyDestroy();
    uint32_t u32BlockSize = 0;
    if (!ReadBlockSize(a_pFile, u32BlockSize) || !LoadCommon(a_pFile, u32BlockSize, true) || !LoadMatrices(a_pFile))
    {
        // A failure can come after the block and one or both matrices exist, so everything is
        // released together.
        MyDestroy();
        return 0;
    }
    return 1;
}

int CWall::Save(IKFile* a_pFile, ESerializationType)
{
    uint32_t const u32BlockSize = CommonBlockSize();
    return a_pFile->Write(&u32BlockSize, 4) == 4 && SaveCommon(a_pFile) && SaveMatrices(a_pFile) ? 1 : 0;
}

void CWall::MyDestroy()
{
    // Besides the shared block a wall owns two separately created matrices. Null ones are skipped,
    // so this also works after a partial load.
    ICollisionMesh::MyDestroy();
    DestroyOwnedMatrix(m_pWorldMatrix);
    DestroyOwnedMatrix(m_pInvertedWorldMatrix);
}

bool CWall::LoadMatrices(IKFile* a_pFile)
{
    // Both matrices are created before either is read. On failure they stay in the members for
    // Load to destroy.
    m_pWorldMatrix = CMatrix34::CreateMatrix();
    m_pInvertedWorldMatrix = CMatrix34::CreateMatrix();
    // The inverse is read from the file, not computed, and follows the world matrix.
    return m_pWorldMatrix && m_pInvertedWorldMatrix && m_pWorldMatrix->LoadMatrix(a_pFile) == 1 &&
           m_pInvertedWorldMatrix->LoadMatrix(a_pFile) == 1;
}

bool CWall::SaveMatrices(IKFile* a_pFile) const
{
    // A wall lacking either matrix cannot be saved, since Load requires both.
    return m_pWorldMatrix && m_pInvertedWorldMatrix && m_pWorldMatrix->SaveMatrix(a_pFile) == 1 &&
           m_pInvertedWorldMatrix->SaveMatrix(a_pFile) == 1;
}
