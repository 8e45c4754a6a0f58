// Collision meshes: their data blocks, level records, activation and the
// ground messages. Writers mirror the readers field for field, so a loaded
// mesh saves back to the bytes it came from.
#include "K/KCore/CGround.h"

#include <cstdlib>
#include <cstring>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

K_REGISTER_CLASS(CCollisionMesh, CCollisionMesh::c_uClassType, CCollisionMesh::c_uClassID, 1);
K_REGISTER_CLASS(CGround, CGround::c_uClassType, CGround::c_uClassID, 1);
K_REGISTER_CLASS(CWall, CWall::c_uClassType, CWall::c_uClassID, 1);

namespace
{
constexpr uint64_t Round4(uint64_t a_u64)
{
    return (a_u64 + 3) & ~uint64_t(3);
}

// Every index below the vertex count.
bool IndicesBelow(uint16_t const* a_pIndices, size_t a_uStride, size_t a_uCount, size_t a_uPerRecord,
                  uint16_t a_u16Limit)
{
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
    ICollisionMesh::MyDestroy();
}

int ICollisionMesh::RecursiveRegistration(ESerializationType a_eType)
{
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

bool ICollisionMesh::FindLineIntersection(CLine const&, CLineCollisionDatas&, bool) const
{
    return false;
}

void ICollisionMesh::MyDestroy()
{
    std::free(m_pVertices);
    m_pVertices = nullptr;
    m_pFaces = nullptr;
    m_ui16NbVertices = 0;
    m_ui16NbFaces = 0;
}

void ICollisionMesh::SetActive(bool a_bActive)
{
    m_ui16Flags = static_cast<uint16_t>(a_bActive ? (m_ui16Flags | c_ui16FlagActive) : (m_ui16Flags & ~c_ui16FlagActive));
    if (CKLevel* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr)
    {
        pLevel->m_ui8ChangeFlags |= 1;
    }
}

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
    return static_cast<uint32_t>(uint64_t(m_ui16NbVertices) * 12 + Round4(uint64_t(m_ui16NbFaces) * 6));
}

bool ICollisionMesh::LoadCommon(IKFile* a_pFile, uint32_t a_u32BlockSize, bool a_bExact)
{
    uint16_t au16Counts[2] = {0, 0};  // faces, vertices
    if (!KFileReadExact(a_pFile, au16Counts, sizeof au16Counts))
    {
        return false;
    }
    uint64_t const u64FaceBytes = uint64_t(au16Counts[0]) * 6;
    uint64_t const u64VertexBytes = uint64_t(au16Counts[1]) * 12;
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
        m_pVertices = static_cast<CVector3*>(std::calloc(1, a_u32BlockSize));
        if (!m_pVertices)
        {
            return false;
        }
        m_pFaces = reinterpret_cast<SCollisionFace*>(reinterpret_cast<uint8_t*>(m_pVertices) + u64VertexBytes);
    }
    m_ui16NbFaces = au16Counts[0];
    m_ui16NbVertices = au16Counts[1];
    float afBox[6];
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
    m_oBBox.m_vMax = CVector3(afBox[0], afBox[1], afBox[2]);
    m_oBBox.m_vMin = CVector3(afBox[3], afBox[4], afBox[5]);
    m_ui16RayId = 0;
    return true;
}

bool ICollisionMesh::SaveCommon(IKFile* a_pFile) const
{
    uint16_t const au16Counts[2] = {m_ui16NbFaces, m_ui16NbVertices};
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
    MyDestroy();
    uint32_t u32BlockSize = 0;
    return ReadBlockSize(a_pFile, u32BlockSize) && LoadCommon(a_pFile, u32BlockSize, true) ? 1 : 0;
}

int CCollisionMesh::Save(IKFile* a_pFile, ESerializationType)
{
    uint32_t const u32BlockSize = CommonBlockSize();
    return a_pFile->Write(&u32BlockSize, 4) == 4 && SaveCommon(a_pFile) ? 1 : 0;
}

// ---- CGround --------------------------------------------------------------------------

unsigned CGround::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    if (a_u16Message < c_u16FirstMessage || a_u16Message > c_u16LastMessage || !a_pData)
    {
        return ICollisionMesh::MessageProc(a_u16Message, a_pData);
    }
    bool const bSet = *static_cast<uint8_t const*>(a_pData) != 0;
    if (a_u16Message >= c_u16FirstSecondMessage)
    {
        uint16_t const u16Bit = uint16_t(1u << (a_u16Message - c_u16FirstSecondMessage));
        m_ui16SecondFlags = uint16_t(bSet ? m_ui16SecondFlags | u16Bit : m_ui16SecondFlags & ~u16Bit);
    }
    else if (a_u16Message == c_u16FirstMessage)
    {
        SetActive(bSet);  // the kluster's active list follows
    }
    else
    {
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
        return 0;
    }
    // The edges fill the rest of the block exactly: plain ones from the first
    // multiple of 4 after the faces, then those with heights.
    uint64_t const u64Common = CommonBlockSize();
    uint8_t* pBlock = reinterpret_cast<uint8_t*>(m_pVertices);
    uint16_t u16Plain = 0, u16Heights = 0;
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
        bOk = IndicesBelow(reinterpret_cast<uint16_t const*>(m_pEdges), 2, u16Plain, 2, m_ui16NbVertices) &&
              IndicesBelow(reinterpret_cast<uint16_t const*>(m_pEdgesWithHeights), 6, u16Heights, 2,
                           m_ui16NbVertices) &&
              KFileReadExact(a_pFile, &m_fLowerOffset, 4) && KFileReadExact(a_pFile, &m_ui32Value, 4);
    }
    if (!bOk)
    {
        MyDestroy();
        return 0;
    }
    return 1;
}

int CGround::Save(IKFile* a_pFile, ESerializationType)
{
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
    ICollisionMesh::MyDestroy();
    m_pEdges = nullptr;
    m_pEdgesWithHeights = nullptr;
    m_ui16NbEdges = 0;
    m_ui16NbEdgesWithHeights = 0;
}

bool CGround::IsAccessRestricted() const
{
    return !m_pSector || !m_pSector->IsLoadedAccessor(0);
}

void CGround::FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos*, uint8_t&, CLine const&,
                                                   CBBox const&, bool) const
{
}

void CGround::FindAllPotentialEdgesForIntersection(SExtrapolated_Edge2D_Full_Infos*, uint8_t&, CLine const&,
                                                   CBBox const&, float, bool) const
{
}

// ---- CWall ----------------------------------------------------------------------------

int CWall::Load(IKFile* a_pFile, ESerializationType)
{
    MyDestroy();
    uint32_t u32BlockSize = 0;
    if (!ReadBlockSize(a_pFile, u32BlockSize) || !LoadCommon(a_pFile, u32BlockSize, true) || !LoadMatrices(a_pFile))
    {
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
    ICollisionMesh::MyDestroy();
    DestroyOwnedMatrix(m_pWorldMatrix);
    DestroyOwnedMatrix(m_pInvertedWorldMatrix);
}

bool CWall::LoadMatrices(IKFile* a_pFile)
{
    m_pWorldMatrix = CMatrix34::CreateMatrix();
    m_pInvertedWorldMatrix = CMatrix34::CreateMatrix();
    return m_pWorldMatrix && m_pInvertedWorldMatrix && m_pWorldMatrix->LoadMatrix(a_pFile) == 1 &&
           m_pInvertedWorldMatrix->LoadMatrix(a_pFile) == 1;
}

bool CWall::SaveMatrices(IKFile* a_pFile) const
{
    return m_pWorldMatrix && m_pInvertedWorldMatrix && m_pWorldMatrix->SaveMatrix(a_pFile) == 1 &&
           m_pInvertedWorldMatrix->SaveMatrix(a_pFile) == 1;
}
