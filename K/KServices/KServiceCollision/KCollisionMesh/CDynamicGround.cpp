// The moving ground and wall: their records after the static ones, the
// recomputation from the node at each new parity, and the ground query on
// the point taken into the ground's frame.
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

// Makes a ground and a wall follow a scene node. Load reads the static base's record, then a local
// box, the node and one matrix. Update, once per parity, and MarkMoved, at once after a mover,
// both end in ComputeFromNode, which derives the matrices and the world box from the node. Bit 5
// of the flags links the two: MarkMoved sets it and skips when it is set, and an Update with a new
// parity clears it. The ground's queries take their input into the mesh's frame with the inverted
// matrix, so they see the node as of the last recomputation.
K_REGISTER_CLASS(CDynamicGround, CDynamicGround::c_uClassType, CDynamicGround::c_uClassID, 1);
K_REGISTER_CLASS(CDynamicWall, CDynamicWall::c_uClassType, CDynamicWall::c_uClassID, 1);

namespace
{
bool ReadBox(IKFile* a_pFile, CBBox& a_rBox)
{
    float afBox[6];
    // A short read leaves the caller's box as it was, because the corners are assigned after the
    // whole read succeeded.
    if (!KFileReadExact(a_pFile, afBox, sizeof afBox))
    {
        return false;
    }
    a_rBox.m_vMax = CVector3(afBox[0], afBox[1], afBox[2]);
    a_rBox.m_vMin = CVector3(afBox[3], afBox[4], afBox[5]);
    return true;
}

bool WriteBox(IKFile* a_pFile, CBBox const& a_Box)
{
    // The max corner goes first, matching ReadBox; changing one order without the other would swap
    // the corners.
    float const afBox[6] = {a_Box.m_vMax.x, a_Box.m_vMax.y, a_Box.m_vMax.z,
                            a_Box.m_vMin.x, a_Box.m_vMin.y, a_Box.m_vMin.z};
    return a_pFile->Write(afBox, sizeof afBox) == sizeof afBox;
}

// The local box, the node (required: a moving mesh follows it) and one owned matrix.
bool ReadMovingPart(IKFile* a_pFile, CBBox& a_rBox, CSGMovable*& a_rpNode, CMatrix34*& a_rpMatrix)
{
    if (!ReadBox(a_pFile, a_rBox) || !KReadReferenceOfKind(a_pFile, a_rpNode, CSGMovable::c_uIdent, true))
    {
        return false;
    }
    // The new matrix goes straight into the caller's member, so if reading it fails, MyDestroy in
    // the caller's Load still frees it.
    a_rpMatrix = CMatrix34::CreateMatrix();
    return a_rpMatrix && a_rpMatrix->LoadMatrix(a_pFile) == 1;
}

bool WriteMovingPart(IKFile* a_pFile, CBBox const& a_Box, CSGMovable* a_pNode, CMatrix34* a_pMatrix)
{
    // The chain fixes the order in the file: box, node, matrix. Without a matrix it stops before
    // writing any of them.
    return a_pMatrix && WriteBox(a_pFile, a_Box) && KWriteReference(a_pFile, a_pNode) &&
           a_pMatrix->SaveMatrix(a_pFile) == 1;
}
}  // namespace

// ---- CDynamicGround -------------------------------------------------------------------

int CDynamicGround::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Drops what an earlier load left, so loading into a used mesh does not lose the matrix it
    // owns.
    MyDestroy();
    if (CGround::Load(a_pFile, a_eType) != 1 ||
        !ReadMovingPart(a_pFile, m_oLocalBBox, m_pNode, m_pInvertedWorldMatrix))
    {
        // The base part may have loaded well before the moving part failed; it is released too, so
        // a failed mesh is left empty.
        MyDestroy();
        return 0;
    }
    m_ui8Parity = c_ui8ParityAfterLoad;
    return 1;
}

int CDynamicGround::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Saving resets the parity as well, so the next Update recomputes even if its parity is the
    // one seen last.
    m_ui8Parity = c_ui8ParityAfterLoad;
    return CGround::Save(a_pFile, a_eType) == 1 &&
                   WriteMovingPart(a_pFile, m_oLocalBBox, m_pNode, m_pInvertedWorldMatrix)
               ? 1
               : 0;
}

void CDynamicGround::MyDestroy()
{
    CGround::MyDestroy();
    DestroyOwnedMatrix(m_pInvertedWorldMatrix);
    // The node is not owned: it is forgotten here, not destroyed.
    m_pNode = nullptr;
}

CMatrix34* CDynamicGround::GetWorldMatrix() const
{
    // The game engine's matrix is the library's record with operations only.
    return m_pNode ? reinterpret_cast<CMatrix34*>(&m_pNode->WorldMatrix()) : nullptr;
}

void CDynamicGround::Update(unsigned char a_ucParity)
{
    if (a_ucParity == m_ui8Parity)
    {
        return;
    }
    // The parity is taken even while inactive, so a ground activated later in the same parity is
    // not recomputed by another Update with it.
    m_ui8Parity = a_ucParity;
    m_ui16Flags = uint16_t(m_ui16Flags & ~c_ui16FlagRecomputed);
    ComputeFromNode();
}

void CDynamicGround::MarkMoved()
{
    if (m_ui16Flags & c_ui16FlagRecomputed)
    {
        return;
    }
    // The mark is set before the active test, so an inactive ground is marked as well and further
    // calls return early until an Update clears it.
    m_ui16Flags = uint16_t(m_ui16Flags | c_ui16FlagRecomputed);
    if ((m_ui16Flags & c_ui16FlagActive) && m_pNode)
    {
        // The node may have been moved without its world matrix following yet; ComputeFromNode
        // would then read the old place.
        m_pNode->ForceWorldMatrixUpdate();
    }
    ComputeFromNode();
}

void CDynamicGround::ComputeFromNode()
{
    if (!(m_ui16Flags & c_ui16FlagActive) || !m_pNode || !m_pInvertedWorldMatrix)
    {
        return;
    }
    CMatrix34 const mWorld(m_pNode->WorldMatrix());
    m_pInvertedWorldMatrix->GetInverseOfMatrix(mWorld);
    // Starts from the local box rather than the last world box, which would grow with repeated
    // turns.
    m_oBBox.ComputeAABBox(m_oLocalBBox, mWorld);
}

bool CDynamicGround::FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const
{
    // The world box is tested first, as it needs no transformation and turns away most lines that
    // pass far off.
    if (!m_pInvertedWorldMatrix || !m_oBBox.GetLineIntersection(a_Line))
    {
        return false;
    }
    CLine local;
    m_pInvertedWorldMatrix->TransformPoints(&local.m_vOrigin, &a_Line.m_vOrigin, 1);
    // The direction is turned but not moved. With the node at x = 10, unturned, origin (11, 5, 0)
    // becomes (1, 5, 0) and direction (0, -10, 0) stays as it is.
    m_pInvertedWorldMatrix->TransformVectors(&local.m_vDirection, &a_Line.m_vDirection, 1);
    // The local box fits closer than the world box around a turned mesh, so it can still save the
    // walk over the faces.
    if (!m_oLocalBBox.GetLineIntersection(local) ||
        !FindFacesLineIntersection(m_pVertices, m_pFaces, m_ui16NbFaces, local.m_vOrigin, local.m_vDirection,
                                   a_bOneSided, true, a_rResult))
    {
        return false;
    }
    a_rResult.m_pMesh = const_cast<CDynamicGround*>(this);
    return true;
}

bool CDynamicGround::GetGroundContactOnFace(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                            CVector3 const& a_vPoint) const
{
    if (!m_pInvertedWorldMatrix)
    {
        return false;
    }
    CVector3 vLocal;
    m_pInvertedWorldMatrix->TransformPoints(&vLocal, &a_vPoint, 1);
    return ContactOnFaceAt(a_In, a_rInOut, vLocal, true);
}

bool CDynamicGround::GetGroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut& a_rInOut,
                                      CVector3 const& a_vPoint) const
{
    if (!m_pInvertedWorldMatrix)
    {
        return false;
    }
    CVector3 vLocal;
    m_pInvertedWorldMatrix->TransformPoints(&vLocal, &a_vPoint, 1);
    CBBox const& box = m_oLocalBBox;
    // There is no upper limit in y, so a point high above passes. With a box bottom of -1 and a
    // tolerance of 0.5, points down to -1.5 pass. Written as a negation, the test also rejects a
    // NaN coordinate.
    if (!(vLocal.x >= box.m_vMin.x && vLocal.x <= box.m_vMax.x && vLocal.z >= box.m_vMin.z &&
          vLocal.z <= box.m_vMax.z && vLocal.y >= box.m_vMin.y - a_In.m_fSecondDepthTolerance))
    {
        return false;
    }
    return ContactAt(a_In, a_rInOut, vLocal);
}

// ---- CDynamicWall ---------------------------------------------------------------------

int CDynamicWall::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    MyDestroy();
    if (CWall::Load(a_pFile, a_eType) != 1 || !ReadMovingPart(a_pFile, m_oLocalBBox, m_pNode, m_pOffsetMatrix))
    {
        MyDestroy();
        return 0;
    }
    m_ui8Parity = c_ui8ParityAfterLoad;
    return 1;
}

int CDynamicWall::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Unlike the ground's Save, this leaves the parity alone, so an Update repeating the last
    // parity is still skipped.
    return CWall::Save(a_pFile, a_eType) == 1 && WriteMovingPart(a_pFile, m_oLocalBBox, m_pNode, m_pOffsetMatrix) ? 1
                                                                                                                    : 0;
}

void CDynamicWall::MyDestroy()
{
    CWall::MyDestroy();
    DestroyOwnedMatrix(m_pOffsetMatrix);
    m_pNode = nullptr;
}

void CDynamicWall::Update(unsigned char a_ucParity)
{
    if (a_ucParity == m_ui8Parity)
    {
        return;
    }
    m_ui8Parity = a_ucParity;
    // Without this a mover's mark would stay set for good and the wall would
    // never be followed at once again.
    m_ui16Flags = uint16_t(m_ui16Flags & ~CDynamicGround::c_ui16FlagRecomputed);
    ComputeFromNode();
}

void CDynamicWall::MarkMoved()
{
    if (m_ui16Flags & CDynamicGround::c_ui16FlagRecomputed)
    {
        return;
    }
    m_ui16Flags = uint16_t(m_ui16Flags | CDynamicGround::c_ui16FlagRecomputed);
    // The active test stands here because the wall's ComputeFromNode has none: Update moves
    // inactive walls too.
    if (!(m_ui16Flags & c_ui16FlagActive) || !m_pNode)
    {
        return;
    }
    m_pNode->ForceWorldMatrixUpdate();
    ComputeFromNode();
}

void CDynamicWall::ComputeFromNode()
{
    if (!m_pNode || !m_pOffsetMatrix || !m_pWorldMatrix || !m_pInvertedWorldMatrix)
    {
        return;
    }
    CMatrix34 const mNode(m_pNode->WorldMatrix());
    m_pWorldMatrix->MultiplyMatrix(*m_pOffsetMatrix, mNode);  // the offset first
    // Must follow the multiplication, as it inverts the world matrix just written. Both matrices
    // are overwritten in place, replacing the loaded values.
    m_pInvertedWorldMatrix->GetInverseOfMatrix(*m_pWorldMatrix);
    m_oBBox.ComputeAABBox(m_oLocalBBox, *m_pWorldMatrix);
}
