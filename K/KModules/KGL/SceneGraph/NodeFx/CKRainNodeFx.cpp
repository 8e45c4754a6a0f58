// Rain: its file form, the per-frame placement and texture scroll, and the
// row-by-row fade through the mesh's pre-light alpha.
#include "K/KModules/KGL/SceneGraph/NodeFx/CKRainNodeFx.h"

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/world/LpGeometry.h"

// Places the rain curtain each frame, scrolls its texture, fades it out, and reads and writes its
// fields. UpdateAndExtract returns at once unless the active flag is set. While the clock runs it
// moves the node, advances the scroll and, if the rain is disappearing, takes one fade step before
// drawing. The fade and the face switches reach the mesh by one path: LockedColors takes the lock,
// RowAlpha gives a clipped run of vertices, and the caller unlocks. PostLoad must run before the
// scroll has a material matrix to write to.
K_REGISTER_CLASS(CKRainNodeFx, 11, 31, 1);

int CKRainNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (CNode::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_fScrollSpeed, 4) ||
        !KFileReadExact(a_pFile, &m_fHeight, 4))
    {
        return 0;
    }
    // Through a loading interface the texture reference is the record's end: it must be there.
    if (a_pFile->ReadTexture(m_pTexture, false) == 0 && a_pFile->m_pLoadingInterface)
    {
        return 0;
    }
    // Neither field is in the file, so a loaded rain stays off until eRainActive is set again.
    m_ui32RainFlags = 0;
    m_pFollowPosition = nullptr;
    return 1;
}

int CKRainNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order must match Load: node part, scroll speed, height, then the texture reference.
    if (CNode::Save(a_pFile, a_eType) != 1 || a_pFile->Write(&m_fScrollSpeed, 4) != 4 ||
        a_pFile->Write(&m_fHeight, 4) != 4)
    {
        return 0;
    }
    if (IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface)
    {
        pSaving->WriteTexture(a_pFile, m_pTexture);
    }
    return 1;
}

int CKRainNodeFx::PostLoad(ESerializationType a_eType)
{
    int const iResult = CNode::PostLoad(a_eType);
    CMaterial* pMaterial = m_pFirstGeometry ? m_pFirstGeometry->m_pMaterial : nullptr;
    // The matrix is borrowed from the material. Without a geometry or material it is null, which
    // is no failure: the offset still advances but is written nowhere.
    m_pTextureMatrix = pMaterial ? pMaterial->GetFirstPassTransformMatrix() : nullptr;
    return iResult;
}

void CKRainNodeFx::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (!(m_ui32RainFlags & eRainActive))
    {
        return;
    }
    // With the clock paused, stopped or absent the curtain does not move, scroll or fade, but it
    // is still extracted below.
    if (a_pTime && a_pTime->GetState() == IKTime::eRunning)
    {
        LwMatrix& rLocal = LocalMatrix();
        if ((m_ui32RainFlags & eRainFollow) && m_pFollowPosition)
        {
            rLocal.pos = {m_pFollowPosition->x, m_pFollowPosition->y, m_pFollowPosition->z};
        }
        else
        {
            // The camera service writes its final position into the camera
            // movable's frame before the graphics update.
            m_vSavedPosition = CVector3(rLocal.pos);
            // Without a camera movable the curtain goes to (0, m_fHeight, 0).
            CVector3 const vCamera = g_spCameraMovable ? CVector3(g_spCameraMovable->LocalMatrix().pos) : CVector3();
            rLocal.pos = {vCamera.x, vCamera.y + m_fHeight, vCamera.z};
        }
        FrameUpdateObjects(m_pFrame);
        m_ui32StateWord = 0;
        // At speed 0.5 and a game delta of 0.1, an offset of 0.25 becomes 0.2.
        m_fVOffset -= m_fScrollSpeed * a_pTime->GetDelta(IKTime::eGame);
        // Written as a negated test so that a NaN offset (or speed) starts again at 0 instead of staying.
        if (!(m_fVOffset >= -1.0f && m_fVOffset <= 1.0f && m_fUOffset >= -1.0f && m_fUOffset <= 1.0f))
        {
            // U is tested as well but left alone, so a U of 1.5 holds V at 0 on each running
            // update.
            m_fVOffset = 0.0f;
        }
        if (m_pTextureMatrix)
        {
            m_pTextureMatrix->pos = {m_fUOffset, m_fVOffset, 0.0f};
            LwMatrixUpdate(m_pTextureMatrix);
        }
        if ((m_ui32RainFlags & eRainDisappearing) && !UpdateDisappear())
        {
            // RestoreAlpha has already run by now, so extracting here would show the full curtain
            // again for one frame.
            return;
        }
    }
    ExtractGeometries(a_ppAccumulators, a_pTime);
}

LpGeometry* CKRainNodeFx::LockedColors()
{
    LpGeometry* pGeometry = m_pFirstGeometry ? m_pFirstGeometry->FindLpGeometry() : nullptr;
    // The lock is tried last, so a null result leaves nothing locked and callers unlock only after
    // a non-null one.
    if (!pGeometry || !LpGeometryGetPreLightColors(pGeometry) || !LpGeometryLock(pGeometry, GeometryLockPrelight))
    {
        return nullptr;
    }
    return pGeometry;
}

uint8_t* CKRainNodeFx::RowAlpha(LpGeometry* a_pGeometry, uint32_t a_uStart, uint32_t a_uRow, uint32_t& a_ruCount) const
{
    // The grid is game code's: a row past the mesh is cut at its last vertex.
    uint32_t const uVertices = uint32_t(LpGeometryGetNumVertices(a_pGeometry));
    uint32_t const uColumns = uint32_t(m_ui8LastColumn) + 1;
    // For a face starting at vertex 6 with two columns, row 2 begins at 6 + 2 * 2 = 10. The 64-bit
    // sum cannot wrap, so the comparison with the vertex count holds for large grids too.
    uint64_t const u64First = uint64_t(a_uStart) + uint64_t(a_uRow) * uColumns;
    a_ruCount = u64First >= uVertices ? 0 : uint32_t(uVertices - u64First < uColumns ? uVertices - u64First : uColumns);
    // An empty run points at the first colour, which keeps the pointer inside the array; callers
    // must go by the count.
    return reinterpret_cast<uint8_t*>(LpGeometryGetPreLightColors(a_pGeometry) + (a_ruCount ? u64First : 0));
}

// Each face fades from its last row towards row 0, and a row starts only when the rows after it
// are at 0. From 255 in steps of 5 a row takes 51 updates. The next row takes its first step in
// the update that empties the one before, so three rows take 51 + 50 + 50 = 151.
bool CKRainNodeFx::UpdateDisappear()
{
    if (m_i8LastRow < 0)
    {
        return true;
    }
    LpGeometry* pGeometry = LockedColors();
    if (!pGeometry)
    {
        return true;
    }
    // Rows past the six stored alphas are not faded.
    uint32_t const uLastRow = uint32_t(m_i8LastRow) < c_u32RowCount ? uint32_t(m_i8LastRow) : c_u32RowCount - 1;
    uint32_t const uBlock = uint32_t(LpGeometryGetNumVertices(pGeometry)) / 4;
    bool bLastFaceLit = false;
    for (uint32_t f = 0; f < 4; ++f)
    {
        for (int32_t r = int32_t(uLastRow); r >= 0; --r)
        {
            uint32_t uCount = 0;
            uint8_t* pColor = RowAlpha(pGeometry, f * uBlock, uint32_t(r), uCount);
            uint8_t u8Highest = 0;
            for (uint32_t v = 0; v < uCount; ++v)
            {
                uint8_t& rAlpha = pColor[4 * v + 3];
                rAlpha = rAlpha > c_u8FadeStep ? uint8_t(rAlpha - c_u8FadeStep) : 0;
                u8Highest = rAlpha > u8Highest ? rAlpha : u8Highest;
            }
            if (u8Highest > 0)
            {
                // Only face 3 keeps the fade going; the other faces do not delay its end.
                bLastFaceLit = f == 3;
                break;
            }
        }
    }
    // Unlock before RestoreAlpha, which takes its own lock.
    m_pFirstGeometry->UnlockGeometry();
    if (bLastFaceLit)
    {
        return true;
    }
    m_ui32RainFlags &= ~uint32_t(eRainActive | eRainDisappearing);
    m_ui32StateWord = 0;
    RestoreAlpha();
    return false;
}

void CKRainNodeFx::RestoreAlpha()
{
    if (m_i8LastRow < 0)
    {
        return;
    }
    LpGeometry* pGeometry = LockedColors();
    if (!pGeometry)
    {
        return;
    }
    // The clamp keeps r within the six entries of m_au8RowAlphas.
    uint32_t const uLastRow = uint32_t(m_i8LastRow) < c_u32RowCount ? uint32_t(m_i8LastRow) : c_u32RowCount - 1;
    uint32_t const uBlock = uint32_t(LpGeometryGetNumVertices(pGeometry)) / 4;
    for (uint32_t f = 0; f < 4; ++f)
    {
        for (uint32_t r = 0; r <= uLastRow; ++r)
        {
            uint32_t uCount = 0;
            uint8_t* pColor = RowAlpha(pGeometry, f * uBlock, r, uCount);
            for (uint32_t v = 0; v < uCount; ++v)
            {
                pColor[4 * v + 3] = m_au8RowAlphas[r];
            }
        }
    }
    m_pFirstGeometry->UnlockGeometry();
}

void CKRainNodeFx::SetFaceAlpha(uint32_t a_uStart, uint8_t a_u8Alpha)
{
    // A negative last row means no grid. Cast to unsigned, -1 would become the largest 32-bit
    // value and the row loop below would never end.
    if (m_i8LastRow < 0)
    {
        return;
    }
    LpGeometry* pGeometry = LockedColors();
    if (!pGeometry)
    {
        return;
    }
    // No clamp to six rows is needed, as the stored alphas are not read; rows past the mesh come
    // back with a count of 0.
    for (uint32_t r = 0; r <= uint32_t(m_i8LastRow); ++r)
    {
        uint32_t uCount = 0;
        uint8_t* pColor = RowAlpha(pGeometry, a_uStart, r, uCount);
        for (uint32_t v = 0; v < uCount; ++v)
        {
            pColor[4 * v + 3] = a_u8Alpha;
        }
    }
    m_pFirstGeometry->UnlockGeometry();
}

void CKRainNodeFx::SetFaceOn(EFace a_eFace)
{
    LpGeometry* pGeometry = m_pFirstGeometry ? m_pFirstGeometry->FindLpGeometry() : nullptr;
    uint32_t const uBlock = pGeometry ? uint32_t(LpGeometryGetNumVertices(pGeometry)) / 4 : 0;
    // Writes full alpha, not the stored row alphas. With 24 vertices eFace2 starts at 2 * 6 = 12;
    // a value past eFace3 falls back to vertex 0.
    SetFaceAlpha(a_eFace <= eFace3 ? uint32_t(a_eFace) * uBlock : 0, 255);
}

void CKRainNodeFx::SetFaceOff(EFace a_eFace)
{
    // Faces 1 and 2 start on each other's quarter.
    LpGeometry* pGeometry = m_pFirstGeometry ? m_pFirstGeometry->FindLpGeometry() : nullptr;
    uint32_t const uBlock = pGeometry ? uint32_t(LpGeometryGetNumVertices(pGeometry)) / 4 : 0;
    uint32_t const auQuarter[4] = {0, 2, 1, 3};
    SetFaceAlpha(a_eFace <= eFace3 ? auQuarter[a_eFace] * uBlock : 0, 0);
}
