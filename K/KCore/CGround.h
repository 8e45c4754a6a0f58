// The collision meshes a mesh kluster holds: grounds that characters stand
// on, walls, and plain meshes that only block lines, with their level
// records, activation and the mesh side of the ground query. Each mesh owns
// one data block (vertices, faces, a ground's edges) that loading checks
// against the record's counts, so the queries index it without checks. The
// moving kinds, which follow a scene node, live with the collision service.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CGround;
class CKSector;
struct CLine;
struct CMatrix34;

// Three vertex indices; a face wound so that the inside test can hold faces up.
struct SCollisionFace
{
    uint16_t m_aui16Vertices[3];
};
static_assert(sizeof(SCollisionFace) == 6, "a face is three u16 indices");

struct SGroundEdge
{
    uint16_t m_ui16Start;
    uint16_t m_ui16End;
};

// A vertical wall on the edge, from each vertex's height to that height plus the end's value.
struct SGroundEdgeWithHeights
{
    uint16_t m_ui16Start;
    uint16_t m_ui16End;
    float m_fStartHeight;
    float m_fEndHeight;
};
static_assert(sizeof(SGroundEdge) == 4 && sizeof(SGroundEdgeWithHeights) == 12, "edge records as in the block");

// ---- Query records ----------------------------------------------------------------

// The point over the directed edge's inner side in x-z; on the edge counts.
inline bool CollisionEdgeContainsXZ(CVector3 const& a_vP, CVector3 const& a_vA, CVector3 const& a_vB)
{
    return (a_vP.z - a_vA.z) * (a_vB.x - a_vA.x) - (a_vP.x - a_vA.x) * (a_vB.z - a_vA.z) <= 0.0f;
}

// The face under or over the point in x-z: the ground query, and a wall's in its own frame.
inline bool CollisionFaceContainsXZ(CVector3 const* a_pVertices, SCollisionFace const& a_Face, CVector3 const& a_vP)
{
    CVector3 const& a = a_pVertices[a_Face.m_aui16Vertices[0]];
    CVector3 const& b = a_pVertices[a_Face.m_aui16Vertices[1]];
    CVector3 const& c = a_pVertices[a_Face.m_aui16Vertices[2]];
    return CollisionEdgeContainsXZ(a_vP, a, b) && CollisionEdgeContainsXZ(a_vP, b, c) &&
           CollisionEdgeContainsXZ(a_vP, c, a);
}

struct CGroundContactDatasIn
{
    float m_fFirstDepthTolerance = 0.0f;   // deepest below the surface still state 1
    float m_fSecondDepthTolerance = 0.0f;  // deepest reported at all; also the reach below boxes
    uint32_t m_ui32IncludeMask = 0;        // a ground's flags must share a bit with this
    uint32_t m_ui32ExcludeMask = 0;        // and none with this
};

// Kept by the caller per point across frames. Normal and projection are in
// the mesh's coordinates (local for a moving ground).
struct CGroundContactDatasInOut
{
    enum EState : int32_t
    {
        eStateAbove = 0,       // on or above the surface
        eStateBelow = 1,       // below by at most the first tolerance
        eStateDeepBelow = 2,   // below by at most the second tolerance
        eStateNoGround = 4,
    };

    CGround* m_pMesh = nullptr;
    int32_t m_i32FaceIndex = -1;
    CVector3 m_v3Normal;
    int32_t m_i32State = eStateNoGround;
    CVector3 m_v3Projection;  // on the surface plus 0.001 in y
    float m_fDistance = 0.0f;
    uint8_t m_ui8Sector = 0;

    // Null for no face, no mesh, or an index beyond the mesh's faces.
    SCollisionFace const* GetGroundFace() const;
    // Both transform only for a moving ground (class id 19); they need a mesh.
    void ComputeWorldProjectionOnGround(CVector3& a_rOut) const;
    void ComputeWorldNormalOfGroundFace(CVector3& a_rOut) const;
};

struct CLineCollisionDatas
{
    float m_fFraction = 3.4028235e38f;  // of the segment, at the closest hit
    class ICollisionMesh* m_pMesh = nullptr;
    int32_t m_i32FaceIndex = -1;
    uint8_t m_ui8Sector = 0;
};

struct CWallContactDatasInOut
{
    class CWall* m_pMesh = nullptr;
    SCollisionFace const* m_pFace = nullptr;
    CVector3 m_v3Normal;
    int32_t m_i32State = 3;  // 0 normal side, 1 behind, 2 crossed, 3 nothing
    int32_t m_i32Flip = 0;
    CVector3 m_v3Projection;
    float m_fDistance = 0.0f;
    float m_fFraction = 0.0f;
};

// A ground edge in world x-z, as the edge collection gives it.
struct SExtrapolated_Edge2D_Full_Infos
{
    float m_fOriginX, m_fOriginZ;
    float m_fDx, m_fDz;
    float m_fEndX, m_fEndZ;
    float m_fStartX, m_fStartZ;
    float m_fEndHeight;
    float m_fStartHeight;
    float m_fEndWallHeight, m_fStartWallHeight;
    float m_fNormalX, m_fNormalZ;
    uint8_t m_ui8Kind;  // 0 plain, 1 with a wall
};

// ---- Meshes ---------------------------------------------------------------------------

class ICollisionMesh : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 13;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 844
    static constexpr uint16_t c_ui16FlagActive = 1;
    static constexpr uint8_t c_ui8ParityAfterLoad = 100;  // no kluster toggle equals it

    ~ICollisionMesh() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { MyDestroy(); }
    int RecursiveRegistration(ESerializationType a_eType) override;  // but types 4, 5 and 6, with no parent

    virtual CMatrix34* GetWorldMatrix() const { return nullptr; }  // null: already in world coordinates
    virtual CMatrix34* GetInvertedWorldMatrix() const { return nullptr; }
    virtual bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const;
    virtual void Update(unsigned char) {}  // the kluster's toggle
    virtual void MyDestroy();  // frees the block and zeroes the counts

    void SetActive(bool a_bActive);  // flags bit 0; the level's active-ground lists are rebuilt

    CVector3* m_pVertices = nullptr;  // the start of the data block
    SCollisionFace* m_pFaces = nullptr;
    CKSector* m_pSector = nullptr;
    CBBox m_oBBox;  // world coordinates
    uint16_t m_ui16NbVertices = 0;
    uint16_t m_ui16NbFaces = 0;
    uint16_t m_ui16RayId = 0;
    uint16_t m_ui16Flags = 0;        // bit 0 active; all bits are ground types
    uint16_t m_ui16SecondFlags = 0;  // kept for the level's logic
    uint8_t m_ui8Byte = 0;           // kept as loaded

protected:
    // The record after the block size: counts, faces, vertices, box, flags,
    // sector. The block is allocated only once the counts fit both the block
    // and the bytes left, and a_u32Tail more bytes than the vertices and
    // faces is what the block keeps for the subclass (exactly a_u32Tail when
    // a_bExact). False, nothing kept, on any mismatch.
    bool LoadCommon(IKFile* a_pFile, uint32_t a_u32BlockSize, bool a_bExact);
    bool SaveCommon(IKFile* a_pFile) const;
    uint32_t CommonBlockSize() const;  // vertices and faces, rounded to 4
    static void DestroyOwnedMatrix(CMatrix34*& a_rpMatrix);  // back to the pool, nulled
};

class CCollisionMesh : public ICollisionMesh
{
public:
    static constexpr unsigned c_uClassID = 14;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 908

    ~CCollisionMesh() override { CCollisionMesh::MyDestroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || ICollisionMesh::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 2; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // every pass: block size, common record
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // what Load reads
    // World coordinates; a triangle's borders and the segment's ends do not count.
    bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const override;
};

class CGround : public ICollisionMesh
{
public:
    static constexpr unsigned c_uClassID = 18;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1164
    static constexpr unsigned short c_u16FirstMessage = 0x0B00;  // 0x0B00 + n: flags bit n
    static constexpr unsigned short c_u16FirstSecondMessage = 0x0B10;  // 0x0B10 + n: second word bit n
    static constexpr unsigned short c_u16LastMessage = 0x0B1F;
    static constexpr float c_fProjectionOffset = 0.001f;

    ~CGround() override { CGround::MyDestroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || ICollisionMesh::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0 for the 32 ground messages
    unsigned GetSerializationFlags() const override { return 2; }
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    // Every pass: block size, common record, both edge lists, lower offset, value.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // what Load reads
    void MyDestroy() override;
    // World coordinates; hits just outside a triangle or the segment still count.
    bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const override;

    // Re-tests the record's face (bounds-checked) with the record's normal;
    // rewrites state, projection and distance only.
    virtual bool GetGroundContactOnFace(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                        CVector3 const& a_vPoint) const;
    // The first face over the point decides: too far below it, no contact.
    virtual bool GetGroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                  CVector3 const& a_vPoint) const;
    virtual void FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount,
                                                      CLine const& a_Line, CBBox const& a_Box, bool a_bOneSided) const;
    virtual void FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount,
                                                      CLine const& a_Line, CBBox const& a_Box, float a_fRadius,
                                                      bool a_bOneSided) const;

    bool IsAccessRestricted() const;  // the sector is not loaded

    float m_fLowerOffset = 0.0f;  // added to the box bottom by the edge collection
    uint32_t m_ui32Value = 0;     // kept as loaded
    SGroundEdge* m_pEdges = nullptr;
    SGroundEdgeWithHeights* m_pEdgesWithHeights = nullptr;
    uint16_t m_ui16NbEdges = 0;
    uint16_t m_ui16NbEdgesWithHeights = 0;

protected:
    // The static algorithms on a point in the mesh's coordinates. A deep
    // record keeps state 2 on the face re-test when a_bKeepDeep.
    // Both edge forms; a moving ground's vertices go through its world matrix first.
    void AppendEdges(SExtrapolated_Edge2D_Full_Infos* a_pEdges, uint8_t& a_rCount, CLine const& a_Line,
                     CBBox const& a_Box, bool a_bRadius, float a_fRadius, bool a_bOneSided) const;
    bool ContactAt(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut, CVector3 const& a_vPoint) const;
    bool ContactOnFaceAt(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                         CVector3 const& a_vPoint, bool a_bKeepDeep) const;
};

class CWall : public ICollisionMesh
{
public:
    static constexpr unsigned c_uClassID = 20;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1292

    ~CWall() override { CWall::MyDestroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || ICollisionMesh::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 2; }
    // Every pass: block size, common record, world and inverted matrices.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // what Load reads
    void MyDestroy() override;                                       // and both matrices
    CMatrix34* GetWorldMatrix() const override { return m_pWorldMatrix; }
    CMatrix34* GetInvertedWorldMatrix() const override { return m_pInvertedWorldMatrix; }
    // The world box, then every face in the wall's frame (its local box is not tested).
    bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const override;

    // The record's face only (it must be one of this wall's), with the
    // record's normal; rewrites state, projection and distance only.
    virtual bool GetWallContactOnFace(CWallContactDatasInOut& a_rInOut, CVector3 const& a_vPoint,
                                      float a_fTolerance) const;
    // The first face over the point in the wall's x-z decides: farther from
    // its plane than the tolerance, no contact.
    virtual bool GetWallContact(CWallContactDatasInOut& a_rInOut, CVector3 const& a_vPoint, float a_fTolerance) const;

    CMatrix34* m_pWorldMatrix = nullptr;  // owned
    CMatrix34* m_pInvertedWorldMatrix = nullptr;

protected:
    bool LoadMatrices(IKFile* a_pFile);  // both made and read, or none kept
    bool SaveMatrices(IKFile* a_pFile) const;
    // The point already in the wall's frame, on one face.
    bool ContactOnFace(CWallContactDatasInOut& a_rInOut, SCollisionFace const& a_Face, CVector3 const& a_vNormal,
                       CVector3 const& a_vLocal, float a_fTolerance) const;
};

// The segment against every face of a mesh in the mesh's coordinates; a_bLoose
// takes a ground's or wall's bounds (1e-5 beyond the triangle and the
// segment) instead of a plain mesh's (1e-5 within them). Improves the result's
// fraction and face index; true when some face did.
bool FindFacesLineIntersection(CVector3 const* a_pVertices, SCollisionFace const* a_pFaces, uint16_t a_ui16NbFaces,
                               CVector3 const& a_vOrigin, CVector3 const& a_vDirection, bool a_bOneSided, bool a_bLoose,
                               CLineCollisionDatas& a_rResult);
