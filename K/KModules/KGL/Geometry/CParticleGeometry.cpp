// The particle geometry's file form (a tank made from the file and filled
// with its arrays and constants), its blend set-up on the tank or on the
// emitter's tank, its drawing with culling off and its particle bounds.
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "Common/Kernel/qMutex.h"
#include "K/KCore/KThread.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/world/LpGeometry.h"

// Reads particle data from a file into a particle tank, keeps its blending in step with the
// geometry's blend mode, and draws and bounds it. The atomic held in m_pAtomic is either a tank
// itself or a particle emitter that links to a tank, and the methods branch on which one it is.
// Loading goes from the base class to the data flags, then to the tank's arrays, constants and
// texture, or to an emitter update that creates its tank. The world-sphere flag set in
// UpdateProperties decides later whether the bounds come from the tank or from the base class.
K_REGISTER_CLASS(CParticleGeometry, 10, 1, 1);

// While this is false, Load reports success without reading a byte or touching the atomic.
bool g_bLoadParticleGeometry = false;

namespace particlegeometry
{
// The renderer's mutex, when a renderer made it (tests and tools may load without one).
class CUpdateLock
{
public:
    // The answer is kept in m_bHeld rather than asked again at the end, so the destructor unlocks
    // exactly when the constructor locked, even if the mutex is set up in between.
    CUpdateLock() : m_bHeld(CRenderer::m_kUpdateAndExtractMutex.IsInitialized())
    {
        if (m_bHeld)
        {
            KLockMutex(CRenderer::m_kUpdateAndExtractMutex);
        }
    }
    ~CUpdateLock()
    {
        if (m_bHeld)
        {
            KUnlockMutex(CRenderer::m_kUpdateAndExtractMutex);
        }
    }
    // A copy would release the same mutex a second time.
    CUpdateLock(CUpdateLock const&) = delete;
    CUpdateLock& operator=(CUpdateLock const&) = delete;

private:
    bool m_bHeld;
};

// The per-particle arrays of data bits 0-8 as the file stores them, and the
// tank kind each fills. The file's two-coordinate entry is 32 bytes where the
// tank keeps 16: only the first 16 go in.
struct SParticleArray
{
    LwUInt32 m_uKind;
    // Distance between entries in the file, while m_uTankSize is how many bytes of each entry are
    // copied.
    unsigned m_uFileSize;
    unsigned m_uTankSize;
};
// Row i belongs to data bit i, and the rows stand in the order the arrays have in the file.
// LoadTankData also compares creation flags with data bits directly, so the row order must match
// the bits of the tank kinds.
constexpr SParticleArray c_aArrays[9] = {
    {lpPTANKDFLAGPOSITION, 12, 12},      {lpPTANKDFLAGPRTCOLOR, 4, 4},         {lpPTANKDFLAGSIZE, 8, 8},
    {lpPTANKDFLAGMATRIX, 64, 64},        {lpPTANKDFLAGPRTNORMAL, 12, 12},      {lpPTANKDFLAG2DROTATE, 4, 4},
    {lpPTANKDFLAGVTXCOLOR, 16, 16},      {lpPTANKDFLAGVTX2TEXCOORDS, 32, 16},  {lpPTANKDFLAGVTX4TEXCOORDS, 32, 32},
};
// The constants of data bits 9-15, bytes once each.
constexpr unsigned c_auConstantSizes[7] = {8, 4, 64, 4, 16, 16, 32};

// The link block lies inside the emitter at an offset that depends on its class, so it is looked
// up in the class's property table. A negative offset means the class has no such block. The
// result points into the emitter and lives only as long as it does.
LpPrtStdEmitterPTank* EmitterTankBlock(LpPrtStdEmitter* a_pEmitter)
{
    if (!a_pEmitter || !a_pEmitter->eClass || !a_pEmitter->eClass->table)
    {
        return nullptr;
    }
    LwInt32 const iOffset = LpPrtStdPropTabGetPropOffset(a_pEmitter->eClass->table, PropEmitterTankLink);
    return iOffset < 0 ? nullptr
                       : reinterpret_cast<LpPrtStdEmitterPTank*>(reinterpret_cast<LwUInt8*>(a_pEmitter) + iOffset);
}

// Null stands both for no atomic and for an atomic that is itself a tank, so callers must test for
// those cases separately.
LpPrtStdEmitter* Emitter(LpAtomic* a_pAtomic)
{
    return a_pAtomic && !LpAtomicIsPTank(a_pAtomic) ? LpPrtStdAtomicGetEmitter(a_pAtomic) : nullptr;
}

// Bytes the data block asks of the file for a tank of a_u64Count particles.
uint64_t DataBlockSize(uint32_t a_u32Flags, uint64_t a_u64Count)
{
    uint64_t u64Bytes = 0;
    for (unsigned i = 0; i < 9; ++i)
    {
        if (a_u32Flags & (1u << i))
        {
            u64Bytes += a_u64Count * c_aArrays[i].m_uFileSize;
        }
    }
    for (unsigned i = 0; i < 7; ++i)
    {
        if (a_u32Flags & (1u << (9 + i)))
        {
            u64Bytes += c_auConstantSizes[i];
        }
    }
    return u64Bytes;
}
}  // namespace particlegeometry

using namespace particlegeometry;

void CParticleGeometry::Destroy()
{
    CUpdateLock lock;
    CGeometry::Destroy();
}

int CParticleGeometry::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!g_bLoadParticleGeometry)
    {
        return 1;
    }
    CUpdateLock lock;
    int iResult = CGeometry::Load(a_pFile, a_eType);
    // The particle block is read only for level serialization; other types end with the base
    // class's result.
    if (iResult != 1 || a_eType != eSerializationLevel)
    {
        return iResult;
    }
    if (LoadParticleBlock(a_pFile) == 1)
    {
        return 1;
    }
    if (m_pAtomic)  // bad data leaves no tank behind
    {
        LpAtomicDestroy(m_pAtomic);
        // The other methods test this pointer before use, so it must not keep the destroyed
        // atomic's address.
        m_pAtomic = nullptr;
    }
    return 0;
}

// Returns 1 on success and 0 on failure, and leaves the clean-up of a half-filled tank to Load.
// The flags come first because LoadTankData needs them to know which arrays and constants follow.
int CParticleGeometry::LoadParticleBlock(IKFile* a_pFile)
{
    if (!KFileReadExact(a_pFile, &m_ui32ParticleDataFlags, 4))
    {
        return 0;
    }
    // Without this flag the atomic comes from the base class and no tank data is read here. The
    // geometry found is ignored, so an emitter that gets no tank does not fail the load.
    if (!(m_ui32RenderingFlags & eFlagNoAtomic))
    {
        (void)FindLpGeometry();  // an emitter gets its tank now
    }
    else if (!LoadTankData(a_pFile))
    {
        return 0;
    }
    if (m_pAtomic && LpAtomicIsPTank(m_pAtomic))
    {
        LpPTankAtomicSetVertexAlpha(m_pAtomic, GetBlendMode() != CMaterial::eBlendOpaque);
        SetTankBlendFunctions(m_pAtomic);
    }
    return 1;
}

bool CParticleGeometry::LoadTankData(IKFile* a_pFile)
{
    uint32_t au32Tank[3] = {};  // maximum count, active count, creation flags
    LwSphere sphere = {};
    if (!KFileReadExact(a_pFile, au32Tank, 12))
    {
        return false;
    }
    // The arrays follow for every particle the tank can hold: a count the
    // rest of the file cannot fill makes no tank. Past the largest count a
    // tank draws, none is made either. Every per-particle kind the tank keeps
    // (positions when it names neither positions nor matrices) must come
    // from the file: its storage is not cleared, and would be drawn as found.
    uint32_t const u32Data = m_ui32ParticleDataFlags & c_u32DataBits;
    // The 16 bytes are the bounding sphere in front of the arrays. For 100 particles with
    // positions and colours the need is 16 + 1200 + 400 = 1616 bytes; the texture at the end is
    // not counted.
    uint64_t const u64Need = 16 + DataBlockSize(u32Data, au32Tank[0]);
    uint32_t u32Kinds = au32Tank[2] & c_u32PerParticleBits;
    // A tank created with colours only is therefore treated as needing positions too, and a file
    // without the position bit is refused.
    u32Kinds |= (u32Kinds & (lpPTANKDFLAGPOSITION | lpPTANKDFLAGMATRIX)) ? 0u : uint32_t(lpPTANKDFLAGPOSITION);
    // The count is checked while still unsigned, before it is cast to a signed value and used to
    // allocate the tank.
    if (au32Tank[0] > uint32_t(lpPTANKGENMAXCOUNT) || u64Need > uint64_t(KFileBytesLeft(a_pFile)) ||
        (u32Kinds & ~u32Data) != 0)
    {
        return false;
    }
    // The member is set before the rest is read, so any later failure returns with the tank still
    // in place for Load to destroy.
    m_pAtomic = LpPTankAtomicCreate(LwInt32(au32Tank[0]), au32Tank[2], 0);
    if (!m_pAtomic)
    {
        return false;
    }
    // The active count is clamped to the tank's capacity; 50 active in a tank of 20 becomes 20.
    LpPTankAtomicSetActiveParticlesCount(m_pAtomic, LwInt32(std::min<uint32_t>(au32Tank[1], au32Tank[0])));
    if (!KFileReadExact(a_pFile, &sphere, 16))
    {
        return false;
    }
    // The file's sphere serves as both local and world sphere. Clearing the two dirty flags below
    // marks them as current, so they are not worked out again over these values.
    m_pAtomic->boundingSphere = m_pAtomic->worldSphere = sphere;
    m_pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
    m_pAtomic->object.object.internalFlags &= LwUInt8(~AtomicWorldSphereDirty);

    // The arrays cover the maximum count, not the active one, so that is what must be read.
    unsigned const uCount = au32Tank[0];
    std::vector<LwUInt8> buffer;
    for (unsigned i = 0; i < 9; ++i)
    {
        if (!(u32Data & (1u << i)))
        {
            continue;
        }
        SParticleArray const& a = c_aArrays[i];
        buffer.resize(size_t(uCount) * a.m_uFileSize);
        // The whole array is read even if the tank lacks this kind, because the next array starts
        // right after it. An empty array skips the read.
        if (!buffer.empty() && !KFileReadExact(a_pFile, buffer.data(), unsigned(buffer.size())))
        {
            return false;
        }
        // Written entry by entry at the tank's stride: its arrays may be
        // interleaved, and a kind the tank lacks takes nothing.
        LpPTankPiece piece;
        if (LpPTankAtomicLock(m_pAtomic, &piece, a.m_uKind, lpPTANKLOCKFORWRITE) && piece.data)
        {
            for (unsigned p = 0; p < uCount; ++p)
            {
                // Source and target advance by different steps: for two-coordinate entries,
                // particle 3 is read from byte 96 and 16 bytes go to three strides into the piece.
                std::memcpy(static_cast<LwUInt8*>(piece.data) + size_t(p) * piece.stride,
                            buffer.data() + size_t(p) * a.m_uFileSize, a.m_uTankSize);
            }
        }
        LpPTankAtomicUnlock(m_pAtomic);
    }
    // Sized for the largest constant, the 64-byte matrix.
    LwUInt8 au8Constant[64];
    for (unsigned i = 0; i < 7; ++i)
    {
        if (!(u32Data & (1u << (9 + i))))
        {
            continue;
        }
        if (!KFileReadExact(a_pFile, au8Constant, c_auConstantSizes[i]))
        {
            return false;
        }
        // The case number is the data bit less 9, in the same order as c_auConstantSizes; the
        // default case is bit 15.
        switch (i)
        {
            case 0: LpPTankAtomicSetConstantSize(m_pAtomic, reinterpret_cast<LwV2d const*>(au8Constant)); break;
            case 1: LpPTankAtomicSetConstantColor(m_pAtomic, reinterpret_cast<LwRGBA const*>(au8Constant)); break;
            case 2:
            {
                LwMatrix matrix;
                std::memcpy(&matrix, au8Constant, sizeof matrix);
                LpPTankAtomicSetConstantMatrix(m_pAtomic, &matrix);
                break;
            }
            case 3:
            {
                float fAngle;
                std::memcpy(&fAngle, au8Constant, 4);
                LpPTankAtomicSetConstantRotate(m_pAtomic, fAngle);
                break;
            }
            case 4: LpPTankAtomicSetConstantVtxColor(m_pAtomic, reinterpret_cast<LwRGBA const*>(au8Constant)); break;
            case 5:
                LpPTankAtomicSetConstantVtx2TexCoords(m_pAtomic, reinterpret_cast<LwTexCoords const*>(au8Constant));
                break;
            default:
                LpPTankAtomicSetConstantVtx4TexCoords(m_pAtomic, reinterpret_cast<LwTexCoords const*>(au8Constant));
                break;
        }
    }
    CTexture* pTexture = nullptr;
    if (a_pFile->ReadTexture(pTexture, false) == 0)
    {
        return false;
    }
    LpPTankAtomicSetTexture(m_pAtomic, pTexture);
    return true;
}

void CParticleGeometry::SetTankBlendFunctions(LpAtomic* a_pTank)
{
    unsigned const uMode = unsigned(GetBlendMode());
    LpPTankAtomicSetBlendModes(a_pTank, CMaterial::m_saeSrcBlendFunction[uMode], CMaterial::m_saeDstBlendFunction[uMode]);
}

// For a tank this is the atomic's own geometry. For an emitter it is the geometry of the linked
// tank, which is created here on first need, so the call can change the emitter's link block. Null
// means no atomic, no link block or no tank made.
LpGeometry* CParticleGeometry::FindLpGeometry()
{
    if (!m_pAtomic)
    {
        return nullptr;
    }
    LpPrtStdEmitter* pEmitter = Emitter(m_pAtomic);
    if (!pEmitter)
    {
        return LpAtomicGetGeometry(m_pAtomic);
    }
    LpPrtStdEmitterPTank* pLink = EmitterTankBlock(pEmitter);
    if (!pLink)
    {
        return nullptr;
    }
    if (!pLink->atomic)
    {
        // One update that moves, emits and draws nothing makes the tank.
        LwUInt32 const uFlags = pEmitter->flags;
        pEmitter->flags = (uFlags & ~0x7Au) | EmitterFlagLive;
        LwFrame* pFrame = nullptr;
        // A temporary identity frame is lent only to an atomic that has none. pFrame stays null
        // otherwise, which keeps the clean-up below from removing a frame the atomic already had.
        if (!LpAtomicGetFrame(m_pAtomic) && (pFrame = LwFrameCreate()) != nullptr)
        {
            LwMatrixSetIdentity(LwFrameGetMatrix(pFrame));
            LpAtomicSetFrame(m_pAtomic, pFrame);
        }
        // A zero step lets the update run without any time passing for the particles.
        LwReal fStep = 0.0f;
        (void)LpPrtStdAtomicUpdate(m_pAtomic, &fStep);
        pEmitter->flags = uFlags;
        if (pFrame)
        {
            // Detached before it is destroyed, so the atomic never points to a freed frame.
            LpAtomicSetFrame(m_pAtomic, nullptr);
            LwFrameDestroy(pFrame);
        }
    }
    return pLink->atomic ? LpAtomicGetGeometry(pLink->atomic) : nullptr;
}

// A tank is unlocked through the tank library, and other atomics go to the base class. Having no
// atomic counts as success, since nothing can be locked.
bool CParticleGeometry::UnlockGeometry()
{
    if (!m_pAtomic)
    {
        return true;
    }
    if (LpAtomicIsPTank(m_pAtomic))
    {
        LpPTankAtomicUnlock(m_pAtomic);
        return true;
    }
    return CGeometry::UnlockGeometry();
}

void CParticleGeometry::Render(IKTime*)
{
    if (!m_pAtomic)
    {
        return;
    }
    LwRenderStateSet(LwRenderState(20), reinterpret_cast<void*>(intptr_t(1)));  // cull mode: none
    if (LpAtomicCallBackRender fpRender = LpAtomicGetRenderCallBack(m_pAtomic))
    {
        fpRender(m_pAtomic);
    }
    // This sets a fixed value rather than the one found on entry, so whatever draws next starts
    // from it.
    LwRenderStateSet(LwRenderState(20), reinterpret_cast<void*>(intptr_t(2)));  // back faces culled again
}

// Must run again after the blend mode or conversion bits change, since it copies what follows from
// them into the rendering flags and the tank or emitter.
void CParticleGeometry::UpdateProperties()
{
    if (!m_pAtomic)
    {
        return;
    }
    unsigned const uMode = unsigned(GetBlendMode());
    uint32_t const u32Row = (m_ui32RenderingFlags & eFlagConversionMask) >> eFlagConversionShift;
    if (!(m_ui32RenderingFlags & eFlagAccumulatorFixed) && u32Row < 3)  // no row 3: the accumulator stays
    {
        // Only the accumulator bits are replaced; the other flags keep their values. Blend mode 2
        // takes column 7 of the table and the other modes take column 6.
        m_ui32RenderingFlags = (m_ui32RenderingFlags & ~c_u32AccumulatorMask) |
                               (CRenderer::m_saaui32AccumulatorConversion[u32Row][uMode == 2 ? 7 : 6] &
                                c_u32AccumulatorMask);
    }
    int const iSource = CMaterial::m_saeSrcBlendFunction[uMode], iDestination = CMaterial::m_saeDstBlendFunction[uMode];
    if (LpPrtStdEmitter* pEmitter = Emitter(m_pAtomic))
    {
        // An emitter's bounds come from the base class, so the flag that selects the tank's own
        // sphere is cleared.
        m_ui32RenderingFlags &= ~uint32_t(eFlagWorldSphere);
        if (LpPrtStdEmitterPTank* pLink = EmitterTankBlock(pEmitter))
        {
            // The modes are stored in the link block even when no tank exists yet, and are also
            // passed straight to a tank that does.
            pLink->sourceBlend = iSource;
            pLink->destinationBlend = iDestination;
            if (pLink->atomic)
            {
                LpPTankAtomicSetBlendModes(pLink->atomic, iSource, iDestination);
            }
        }
        return;
    }
    if (LpAtomicIsPTank(m_pAtomic))
    {
        LpPTankAtomicSetVertexAlpha(m_pAtomic, uMode != 0);
        // From here on GetWorldUpdatedBoundingSphere answers with the tank's own sphere.
        m_ui32RenderingFlags |= eFlagWorldSphere;
        LpPTankAtomicSetBlendModes(m_pAtomic, iSource, iDestination);
    }
}

// Only the blend mode varies. Particles are reported as translucent with full alpha and no alpha
// test, even when that mode is opaque.
void CParticleGeometry::GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                               CMaterial::EBlendMode& a_reBlendMode)
{
    a_rbTranslucent = true;
    a_rucAlpha = 255;
    a_rbAlphaTest = false;
    a_reBlendMode = GetBlendMode();
}

// With the flag set, the bounding sphere is taken as world space as it stands: neither the node
// nor the atomic's frame is applied. The pointer returned leads into the atomic and is valid only
// while the atomic exists.
LwSphere const* CParticleGeometry::GetWorldUpdatedBoundingSphere(CNode const* a_pNode)
{
    if (!(m_ui32RenderingFlags & eFlagWorldSphere) || !m_pAtomic)
    {
        return CGeometry::GetWorldUpdatedBoundingSphere(a_pNode);
    }
    m_pAtomic->worldSphere = m_pAtomic->boundingSphere;
    m_pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
    m_pAtomic->object.object.internalFlags &= LwUInt8(~AtomicWorldSphereDirty);
    return &m_pAtomic->worldSphere;
}

void CParticleGeometry::ComputeBoundingSphereWithFlagMatrix()
{
    ComputeBoundingSphere(lpPTANKDFLAGMATRIX);
}

void CParticleGeometry::ComputeBoundingSphereWithFlagPosition()
{
    ComputeBoundingSphere(lpPTANKDFLAGPOSITION);
}

// Centres the sphere on the middle of the box around the active particles, then reaches to the
// farthest one. The kind says where positions are read from, either the position array or the
// matrices. Emitters are left alone.
void CParticleGeometry::ComputeBoundingSphere(uint32_t a_u32Kind)
{
    if (!m_pAtomic || !LpAtomicIsPTank(m_pAtomic))
    {
        return;
    }
    LpPTankPiece piece;
    LwInt32 const iCount = LpPTankAtomicGetActiveParticlesCount(m_pAtomic);
    bool const bPiece = LpPTankAtomicLock(m_pAtomic, &piece, a_u32Kind, 0) && piece.data;
    // A matrix entry holds its position at the matrix's translation.
    size_t const uAt = a_u32Kind == lpPTANKDFLAGMATRIX ? offsetof(LwMatrix, pos) : 0;
    // Steps by the piece's stride because the arrays may be interleaved. Call it only when bPiece
    // is true and the index is below the active count.
    auto Position = [&](LwInt32 a_i) {
        LwV3d v;
        std::memcpy(&v, static_cast<LwUInt8 const*>(piece.data) + size_t(a_i) * piece.stride + uAt, sizeof v);
        return v;
    };
    // Stays a zero sphere at the origin when there are no active particles or the array cannot be
    // had.
    LwSphere sphere = {{0.0f, 0.0f, 0.0f}, 0.0f};
    if (bPiece && iCount > 0)
    {
        LwV3d vMin = Position(0), vMax = vMin;
        for (LwInt32 i = 1; i < iCount; ++i)
        {
            LwV3d const v = Position(i);
            vMin = {std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z)};
            vMax = {std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z)};
        }
        sphere.center = {(vMin.x + vMax.x) * 0.5f, (vMin.y + vMax.y) * 0.5f, (vMin.z + vMax.z) * 0.5f};
        // Holds the largest squared distance, so one square root after the loop is enough.
        float fLargest = 0.0f;
        for (LwInt32 i = 0; i < iCount; ++i)
        {
            LwV3d const v = Position(i);
            float const fX = v.x - sphere.center.x, fY = v.y - sphere.center.y, fZ = v.z - sphere.center.z;
            fLargest = std::max(fLargest, fX * fX + fY * fY + fZ * fZ);
        }
        // The margin leaves room around the positions, which are only points. Particles at x = 0
        // and x = 10 give centre 5 and radius (5 + 1) * 1.1 = 6.6; a single particle gives 1.1.
        sphere.radius = (std::sqrt(fLargest) + 1.0f) * 1.1f;
    }
    // Only the local sphere is stored; the world sphere takes it over in
    // GetWorldUpdatedBoundingSphere.
    m_pAtomic->boundingSphere = sphere;
    m_pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
}
