// Glow nodes: their file form and the tank content they compute each frame.
#include "K/KModules/KGL/SceneGraph/NodeFx/CGlowNodeFx.h"

#include <cmath>
#include <cstring>
#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

// Sprites of a particle tank are sized, coloured and turned by how squarely they face the camera,
// with optional random flicker. Load fills one block with the points and, depending on the node's
// flags, their normals. Each frame UpdateAndExtract places the points in the world if asked, then
// takes one path by the same flags. The per-point path writes the tank's locked arrays and leaves
// the unlock to UpdateAndExtract, while the single path sets constants that hold for the whole
// tank.
K_REGISTER_CLASS(CGlowNodeFx, 11, 11, 1);

namespace
{
constexpr float c_fGlowPi = 3.14159265358979f;

// Both ends are included, and flicker happens when this is at or above a threshold: a threshold of
// 0 flickers every time, one above 1 never.
float GlowUniform()
{
    return float(KRand() & 0xFFFFu) / 65535.0f;
}

float GlowSigned()
{
    return 1.0f - 2.0f * float(KRand() & 0xFFFFu) / 65535.0f;
}

uint8_t GlowFlickerAlpha(uint8_t a_u8Base, uint8_t a_u8Range)
{
    // With base 10 and range 200, q = 0 gives 210 and q = 65535 gives 10 + 200 - 399 = -189, which
    // becomes 0. The sum is made in int so that the clamp sees the true value.
    uint32_t const q = KRand() & 0xFFFFu;
    // Runs from base + range down to base - range: kept in the byte, so a
    // flicker towards transparent does not wrap to bright (nor above 255 to dark).
    int const iAlpha = int(a_u8Base) + int(a_u8Range) - int(a_u8Range) * int(q) / 32768;
    return uint8_t(iAlpha < 0 ? 0 : iAlpha > 255 ? 255 : iAlpha);
}

// Unit vector from the camera towards the point. When the two coincide the zero vector comes back
// undivided, so the facing is 0 and the point counts as turned away.
CVector3 GlowDirection(CVector3 const& a_vFrom, CVector3 const& a_vCamera)
{
    CVector3 v(a_vFrom.x - a_vCamera.x, a_vFrom.y - a_vCamera.y, a_vFrom.z - a_vCamera.z);
    float const fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return fLength > 0.0f ? CVector3(v.x / fLength, v.y / fLength, v.z / fLength) : v;
}

// The stride is the tank's own and may exceed the size of T. The caller checks that data is set
// and keeps the index below the sprite count.
template <class T>
T& GlowAt(LpPTankPiece const& a_Piece, uint32_t a_uIndex)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(a_Piece.data) + size_t(a_Piece.stride) * a_uIndex);
}
}  // namespace

CGlowNodeFx::~CGlowNodeFx()
{
    FreePoints();
}

void CGlowNodeFx::FreePoints()
{
    // Only m_pPositions owns memory; the two normal pointers point into the same block. Clearing
    // all three lets Destroy and the destructor both call this.
    delete[] m_pPositions;
    m_pPositions = m_pNormals = m_pWorldNormals = nullptr;
}

void CGlowNodeFx::Destroy()
{
    FreePoints();
    CNode::Destroy();
}

int CGlowNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // The old points go first and the count is set only at the very end, so a load that fails on
    // the way leaves a glow with no points.
    FreePoints();
    m_ui32PointCount = 0;
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KFileReadExact(a_pFile, &m_fSize, 4) ||
        !KFileReadExact(a_pFile, m_au8Color, 4))
    {
        return 0;
    }
    // The flags arrive with the node part, so they can be tested only after CNode::Load has
    // succeeded.
    bool const bPerPoint = (m_ui32Flags & eFlagPerPoint) != 0;
    bool const bWorldNormals = bPerPoint && (m_ui32Flags & eFlagWorldPlacement);
    // 12 bytes for a position and 12 more for a normal, multiplied in 64 bits: a count of
    // 0x20000000 would wrap in 32. The size is compared with what the file has left before memory
    // is asked for.
    uint64_t const u64Stored = uint64_t(u32Count) * (bPerPoint ? 24 : 12);
    if (uint64_t(KFileBytesLeft(a_pFile)) < u64Stored)
    {
        return 0;
    }
    // World normals get room in the block but are not in the file; UpdatePerPoint computes them.
    // Two points with all three arrays take 6 vectors, of which 4 are read.
    size_t const uArrays = 1 + (bPerPoint ? 1 : 0) + (bWorldNormals ? 1 : 0);
    if (u32Count)
    {
        m_pPositions = new (std::nothrow) CVector3[size_t(u32Count) * uArrays];
        if (!m_pPositions)
        {
            return 0;
        }
        m_pNormals = bPerPoint ? m_pPositions + u32Count : nullptr;
        m_pWorldNormals = bWorldNormals ? m_pPositions + 2 * size_t(u32Count) : nullptr;
    }
    // One read fills positions and normals together, because they lie back to back in the block in
    // file order.
    if (!KFileReadExact(a_pFile, m_pPositions, unsigned(u64Stored)))
    {
        FreePoints();
        return 0;
    }
    a_pFile->ReadTexture(m_pTexture, false);
    if (!KFileReadExact(a_pFile, &m_fSizeFlickerThreshold, 4) || !KFileReadExact(a_pFile, &m_fSizeFlickerAmplitude, 4) ||
        !KFileReadExact(a_pFile, &m_fAlphaFlickerThreshold, 4) || !KFileReadExact(a_pFile, &m_ui8AlphaFlickerBase, 1) ||
        !KFileReadExact(a_pFile, &m_ui8AlphaFlickerRange, 1))
    {
        FreePoints();
        return 0;
    }
    m_ui32PointCount = u32Count;
    return 1;
}

void CGlowNodeFx::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    NodeFxBasicUpdateAndExtract(a_ppAccumulators, a_pTime);
    // The base call stamps the frame when the node is extracted. Without that stamp, or with the
    // time missing or not running, the tank keeps its last content.
    if (m_ui16LastRenderFrame != g_ui16ThisRenderFrame || !a_pTime || a_pTime->GetState() != IKTime::eRunning)
    {
        return;
    }
    LpAtomic* pTank = m_pFirstGeometry ? m_pFirstGeometry->m_pAtomic : nullptr;
    if (!pTank || !LpAtomicIsPTank(pTank))
    {
        return;
    }
    // More points than sprites would write past the tank.
    uint32_t const uMax = uint32_t(LpPTankAtomicGetMaximumParticlesCount(pTank));
    uint32_t const uCount = m_ui32PointCount < uMax ? m_ui32PointCount : uMax;
    // Set once any array is locked; a single unlock at the end then covers the locks taken here
    // and in UpdatePerPoint.
    bool bLocked = false;
    LwMatrix const& mWorld = WorldMatrix();
    CMatrix34 const mWorld34(mWorld);
    // This must come before the facing is worked out, since UpdatePerPoint reads these world
    // positions back from the tank.
    if (m_ui32Flags & eFlagWorldPlacement)
    {
        LpPTankPiece piece = {};
        if (LpPTankAtomicLock(pTank, &piece, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE) && piece.data)
        {
            bLocked = true;
            for (uint32_t i = 0; i < uCount; ++i)
            {
                CVector3 v;
                mWorld34.TransformPoints(&v, &m_pPositions[i], 1);
                GlowAt<LwV3d>(piece, i) = v;
            }
        }
    }
    // Without a camera the facing is measured from the origin.
    LwCamera* pCamera = g_spLwCamera;
    CVector3 const vCamera = pCamera ? CVector3(LwFrameGetLTM(LwCameraGetFrame(pCamera))->pos) : CVector3();
    if ((m_ui32Flags & eFlagFacing) && (m_ui32Flags & eFlagPerPoint))
    {
        UpdatePerPoint(pTank, vCamera, uCount);
        bLocked = true;
    }
    else if (m_ui32Flags & eFlagFacing)
    {
        // UpdateSingle applies the flicker itself, so the flicker branch below serves only glows
        // that ignore the facing.
        UpdateSingle(pTank, vCamera);
    }
    else if (m_ui32Flags & eFlagFlicker)
    {
        FlickerSingle(pTank);
    }
    if (bLocked)
    {
        LpPTankAtomicUnlock(pTank);
    }
}

// The facing d is the dot product of the view direction and the normal, negative when the normal
// points at the camera. Size, alpha and rotation scale with k = d * d: at d = -0.5, k is 0.25, so
// size 8 becomes 2, alpha 200 becomes 50 and the rotation is pi / 4.
void CGlowNodeFx::UpdatePerPoint(LpAtomic* a_pTank, CVector3 const& a_vCamera, uint32_t a_uCount)
{
    // An array that is not locked keeps a null data pointer, and the loop below skips writing it.
    LpPTankPiece rotations = {}, sizes = {}, colors = {}, positions = {};
    if (m_ui32Flags & eFlagRotationFollows)
    {
        LpPTankAtomicLock(a_pTank, &rotations, lpPTANKDFLAG2DROTATE, lpPTANKLOCKFORWRITE);
    }
    if (m_ui32Flags & (eFlagSizeFollows | eFlagFlicker))
    {
        LpPTankAtomicLock(a_pTank, &sizes, lpPTANKDFLAGSIZE, lpPTANKLOCKFORWRITE);
    }
    if (m_ui32Flags & (eFlagAlphaFollows | eFlagFlicker))
    {
        LpPTankAtomicLock(a_pTank, &colors, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE);
    }
    bool const bWorld = (m_ui32Flags & eFlagWorldPlacement) != 0;
    if (bWorld)
    {
        LpPTankAtomicLock(a_pTank, &positions, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE);
    }
    CVector3 const* pNormals = m_pNormals;
    if (m_pWorldNormals)
    {
        LwMatrix const& m = WorldMatrix();
        for (uint32_t i = 0; i < a_uCount; ++i)
        {
            CVector3 const& n = m_pNormals[i];
            // Only the three axes are applied, as a direction must not pick up the node's
            // position. The result goes to its own array so the loaded normals stay unchanged for
            // the next frame.
            m_pWorldNormals[i] = CVector3(m.right.x * n.x + m.up.x * n.y + m.at.x * n.z,
                                          m.right.y * n.x + m.up.y * n.y + m.at.y * n.z,
                                          m.right.z * n.x + m.up.z * n.y + m.at.z * n.z);
        }
        pNormals = m_pWorldNormals;
    }
    // Without normals there is no facing, and the sprites are left as they are.
    for (uint32_t i = 0; i < a_uCount && pNormals; ++i)
    {
        CVector3 const p = bWorld && positions.data ? CVector3(GlowAt<LwV3d>(positions, i)) : m_pPositions[i];
        CVector3 const v = GlowDirection(p, a_vCamera);
        float const d = v.x * pNormals[i].x + v.y * pNormals[i].y + v.z * pNormals[i].z;
        // Points edge-on or turned away keep these zeros, which hide the sprite, and they take no
        // random draws.
        LwV2d vSize = {0.0f, 0.0f};
        uint8_t au8Color[4] = {m_au8Color[0], m_au8Color[1], m_au8Color[2], 0};
        float fRotation = 0.0f;
        if (d < 0.0f)
        {
            float const k = d * d;
            float const fSize = (m_ui32Flags & eFlagSizeFollows) ? m_fSize * k : m_fSize;
            vSize = {fSize, fSize};
            au8Color[3] = (m_ui32Flags & eFlagAlphaFollows) ? uint8_t(float(m_au8Color[3]) * k) : m_au8Color[3];
            fRotation = k * c_fGlowPi;
            if (m_ui32Flags & eFlagFlicker)
            {
                // The first candidate only decides whether the alpha changes; the value stored is
                // a second, separate draw. The number of draws per point therefore varies.
                if (GlowUniform() >= m_fAlphaFlickerThreshold &&
                    GlowFlickerAlpha(m_ui8AlphaFlickerBase, m_ui8AlphaFlickerRange) < au8Color[3])
                {
                    au8Color[3] = GlowFlickerAlpha(m_ui8AlphaFlickerBase, m_ui8AlphaFlickerRange);
                }
                if (GlowUniform() >= m_fSizeFlickerThreshold)
                {
                    // An amplitude of 0.5 scales a side by 0.5 to 1.5. With uniform flicker y
                    // reuses the factor of x and takes no draw of its own.
                    float const fX = 1.0f + m_fSizeFlickerAmplitude * GlowSigned();
                    float const fY = (m_ui32Flags & eFlagUniformFlicker) ? fX : 1.0f + m_fSizeFlickerAmplitude * GlowSigned();
                    vSize.x *= fX;
                    vSize.y *= fY;
                }
            }
        }
        if (sizes.data)
        {
            GlowAt<LwV2d>(sizes, i) = vSize;
        }
        if (colors.data)
        {
            // With the alpha following the facing only the alpha byte is ours.
            uint8_t* pColor = &GlowAt<uint8_t>(colors, i);
            if (m_ui32Flags & eFlagAlphaFollows)
            {
                pColor[3] = au8Color[3];
            }
            else
            {
                std::memcpy(pColor, au8Color, 4);
            }
        }
        if (rotations.data)
        {
            GlowAt<LwReal>(rotations, i) = fRotation;
        }
    }
}

void CGlowNodeFx::UpdateSingle(LpAtomic* a_pTank, CVector3 const& a_vCamera)
{
    LwMatrix const& m = WorldMatrix();
    CVector3 const v = GlowDirection(CVector3(m.pos), a_vCamera);
    // A single glow has no stored normal; the node's world right axis stands in for it.
    float const d = v.x * m.right.x + v.y * m.right.y + v.z * m.right.z;
    // Turned away, the tank keeps the constants it had, and no flicker is applied.
    if (d >= 0.0f)
    {
        return;
    }
    float const k = d * d;
    if (m_ui32Flags & eFlagRotationFollows)
    {
        LpPTankAtomicSetConstantRotate(a_pTank, k * c_fGlowPi);
    }
    if (m_ui32Flags & eFlagSizeFollows)
    {
        LwV2d const vSize = {m_fSize * k, m_fSize * k};
        LpPTankAtomicSetConstantSize(a_pTank, &vSize);
    }
    if (m_ui32Flags & eFlagAlphaFollows)
    {
        LwRGBA color;
        std::memcpy(&color, m_au8Color, 4);
        color.alpha = uint8_t(float(m_au8Color[3]) * k);
        LpPTankAtomicSetConstantColor(a_pTank, &color);
    }
    if (m_ui32Flags & eFlagFlicker)
    {
        FlickerSingle(a_pTank);
    }
}

// Colour and size are set on every call, with the plain alpha and size when a draw stays below its
// threshold, so the last frame's flicker does not linger.
void CGlowNodeFx::FlickerSingle(LpAtomic* a_pTank)
{
    LwRGBA color;
    std::memcpy(&color, m_au8Color, 4);
    // The tank's present colour supplies red, green and blue if it has one; the alpha is replaced
    // below either way.
    if (LwRGBA const* pConstant = LpPTankAtomicGetConstantColor(a_pTank))
    {
        color = *pConstant;
    }
    color.alpha = GlowUniform() >= m_fAlphaFlickerThreshold
                      ? GlowFlickerAlpha(m_ui8AlphaFlickerBase, m_ui8AlphaFlickerRange)
                      : m_au8Color[3];
    LpPTankAtomicSetConstantColor(a_pTank, &color);
    LwV2d vSize = {m_fSize, m_fSize};
    if (GlowUniform() >= m_fSizeFlickerThreshold)
    {
        float const fX = 1.0f + m_fSizeFlickerAmplitude * GlowSigned();
        float const fY = (m_ui32Flags & eFlagUniformFlicker) ? fX : 1.0f + m_fSizeFlickerAmplitude * GlowSigned();
        vSize.x *= fX;
        vSize.y *= fY;
    }
    LpPTankAtomicSetConstantSize(a_pTank, &vSize);
}
