// The collision meshes that follow a scene node: a moving ground and a
// moving wall. Their vertices stay in the node's frame; each kluster update
// with a new parity recomputes the inverted matrix and the world box from
// the node's world matrix, so the queries move points into the mesh.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KCore/CGround.h"

class CSGMovable;

class CDynamicGround : public CGround
{
public:
    static constexpr unsigned c_uClassID = 19;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1228
    static constexpr uint16_t c_ui16FlagRecomputed = 0x20;  // cleared by each recomputation

    ~CDynamicGround() override { CDynamicGround::MyDestroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CGround::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 1; }
    int PostLoad(ESerializationType a_eType) override
    {
        CGround::PostLoad(a_eType);
        return 1;
    }
    // The ground's record, then local box, scene node and inverted matrix; parity 100.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // what Load reads; parity 100
    void MyDestroy() override;                                       // and the inverted matrix
    CMatrix34* GetWorldMatrix() const override;                      // the node's
    CMatrix34* GetInvertedWorldMatrix() const override { return m_pInvertedWorldMatrix; }
    // Once per parity: bit 5 cleared, then for an active ground the matrix and box.
    void Update(unsigned char a_ucParity) override;
    // A mover that moved the node this frame: unless bit 5 already says so,
    // bit 5 set and, while active, the node's world matrix, its inverse and
    // the world box brought up to date at once rather than at the next update.
    void MarkMoved();
    // The world box, then the segment in the ground's frame against its local box and faces.
    bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const override;

    // The point taken into the ground's frame; out of the local box in x-z or
    // too far below it, no contact. Results stay local.
    bool GetGroundContactOnFace(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                CVector3 const& a_vPoint) const override;  // a deep record stays deep
    bool GetGroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                          CVector3 const& a_vPoint) const override;

    CSGMovable* m_pNode = nullptr;
    CMatrix34* m_pInvertedWorldMatrix = nullptr;  // owned
    CBBox m_oLocalBBox;
    uint8_t m_ui8Parity = c_ui8ParityAfterLoad;

private:
    void ComputeFromNode();  // the inverse and the world box, from the node's world matrix
};

class CDynamicWall : public CWall
{
public:
    static constexpr unsigned c_uClassID = 21;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1356

    ~CDynamicWall() override { CDynamicWall::MyDestroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CWall::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 1; }
    // The wall's record, then local box, scene node and offset matrix; parity 100.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // what Load reads
    void MyDestroy() override;                                       // and the offset matrix
    // Once per parity: bit 5 cleared (a mover's mark lasts one frame), then,
    // active or not, world = offset x node world, its inverse and the world box.
    void Update(unsigned char a_ucParity) override;
    // As the moving ground's: unless bit 5 already says so, bit 5 set and,
    // while active, the node's world matrix and the wall's matrices and world
    // box brought up to date at once.
    void MarkMoved();

    CSGMovable* m_pNode = nullptr;
    CMatrix34* m_pOffsetMatrix = nullptr;  // owned
    CBBox m_oLocalBBox;
    uint8_t m_ui8Parity = c_ui8ParityAfterLoad;

private:
    void ComputeFromNode();  // world, inverse and world box, from the offset and the node's world matrix
};
