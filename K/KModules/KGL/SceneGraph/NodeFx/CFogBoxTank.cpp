// Fog boxes: the particle-tank fog's initial placements, rotations and
// texture animation.
#include <cmath>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
constexpr float c_fFogTankPi = 3.14159265358979f;

// Maps the low 16 bits of one draw to -1 to 1, both ends included: 0 gives 1, 65535 gives -1. Each
// call uses up one draw, so the order of calls decides which value gets which number.
float FogTankSigned()
{
    return 1.0f - 2.0f * float(KRand() & 0xFFFFu) / 65535.0f;
}

// Null without a geometry, without an atomic, or when the atomic is no particle tank. The callers
// go on with null and still fill their own tables.
LpAtomic* FogTank(CGeometry* a_pGeometry)
{
    LpAtomic* pAtomic = a_pGeometry ? a_pGeometry->m_pAtomic : nullptr;
    return pAtomic && LpAtomicIsPTank(pAtomic) ? pAtomic : nullptr;
}

// One kind of the tank locked for writing, with its sprite count; empty
// without a tank.
struct SFogTankPiece
{
    SFogTankPiece(LpAtomic* a_pTank, LwUInt32 a_uKind) : m_pTank(a_pTank)
    {
        // The count stays 0 unless the lock gives data, so At then answers null for each index and
        // the writing loops need no check of their own.
        if (m_pTank && LpPTankAtomicLock(m_pTank, &m_Piece, a_uKind, lpPTANKLOCKFORWRITE) && m_Piece.data)
        {
            m_uCount = uint32_t(LpPTankAtomicGetMaximumParticlesCount(m_pTank));
        }
    }
    ~SFogTankPiece()
    {
        if (m_pTank)
        {
            LpPTankAtomicUnlock(m_pTank);
        }
    }
    template <class T>
    T* At(uint32_t a_uIndex)
    {
        // Records of one kind lie a stride apart, which need not be the size of T. The caller must
        // pass the T that matches the kind locked.
        return a_uIndex < m_uCount
                   ? reinterpret_cast<T*>(static_cast<uint8_t*>(m_Piece.data) + size_t(m_Piece.stride) * a_uIndex)
                   : nullptr;
    }
    LpAtomic* m_pTank;
    LpPTankPiece m_Piece = {};
    uint32_t m_uCount = 0;
};

// Spreads the cells evenly from -half to +half: 3 cells with half 4 give -4, 0 and 4. A single
// cell sits in the middle, which also avoids dividing by 0.
float FogGridStep(uint32_t a_uCell, uint8_t a_u8Count, float a_fHalf)
{
    return a_u8Count > 1 ? -a_fHalf + float(a_uCell) * 2.0f * a_fHalf / float(a_u8Count - 1) : 0.0f;
}
}  // namespace

void CFogBoxNodeFx::PositionInitialize()
{
    SFogTankPiece positions(FogTank(m_pGeometry), lpPTANKDFLAGPOSITION);
    for (uint32_t i = 0; i < m_ui32ParticleCount; ++i)
    {
        float const fX = FogTankSigned() * m_vHalfExtents.x;
        float const fY = FogTankSigned() * m_vHalfExtents.y;
        float const fZ = FogTankSigned() * m_vHalfExtents.z;
        // Four draws are made per particle even when neither table has room for it, so the
        // sequence does not depend on their sizes.
        float const fSpeed = m_afDistance[0] + m_afDistance[1] * FogTankSigned();
        if (i < m_Particles.size())
        {
            // Start and current begin equal. The speed is held at 0 or above: base 1 with spread 2
            // would otherwise reach -1.
            m_Particles[i] = {{fX, fY, fZ}, {fX, fY, fZ}, fSpeed > 0.0f ? fSpeed : 0.0f};
        }
        if (LwV3d* pPosition = positions.At<LwV3d>(i))
        {
            *pPosition = {fX, fY, fZ};
        }
    }
}

void CFogBoxNodeFx::WindPositionInitialize()
{
    if (m_pGeometry)
    {
        PositionInitialize();
    }
}

void CFogBoxNodeFx::RegularlyInitialize()
{
    SFogTankPiece positions(FogTank(m_pGeometry), lpPTANKDFLAGPOSITION);
    // The count in use may be larger than the pool, as a loaded file can say so before PostLoad.
    uint32_t const uInUse = m_ui32SubsInUse < m_ui32SubCount ? m_ui32SubsInUse : m_ui32SubCount;
    uint32_t uParticle = 0;
    for (uint32_t s = 0; s < uInUse; ++s)
    {
        for (uint32_t i = 0; i < m_au8Grid[0]; ++i)
        {
            for (uint32_t j = 0; j < m_au8Grid[1]; ++j)
            {
                // The particle number runs on across the subs and the last axis changes fastest.
                // With a 2 x 3 x 1 grid, sub 0 fills particles 0 to 5 and sub 1 fills 6 to 11 with
                // the same positions, since no sub matrix enters here.
                for (uint32_t k = 0; k < m_au8Grid[2]; ++k, ++uParticle)
                {
                    float const afAt[3] = {FogGridStep(i, m_au8Grid[0], m_vHalfExtents.x),
                                           FogGridStep(j, m_au8Grid[1], m_vHalfExtents.y),
                                           FogGridStep(k, m_au8Grid[2], m_vHalfExtents.z)};
                    if (uParticle < m_Particles.size())
                    {
                        m_Particles[uParticle] = {{afAt[0], afAt[1], afAt[2]}, {afAt[0], afAt[1], afAt[2]}, 0.0f};
                    }
                    if (LwV3d* pPosition = positions.At<LwV3d>(uParticle))
                    {
                        *pPosition = {afAt[0], afAt[1], afAt[2]};
                    }
                }
            }
        }
    }
}

void CFogBoxNodeFx::TrajectoryInitialize()
{
    for (uint32_t i = 0; i < m_ui32ParticleCount && i < m_Angles.size() && i < m_Radii.size(); ++i)
    {
        // One circle over all particles, not one per sub: with 8 of them the angles are pi/4
        // apart. The divisor can't be 0, because the loop would not have been entered.
        m_Angles[i] = float(i) * 2.0f * c_fFogTankPi / float(m_ui32ParticleCount);
        m_Radii[i] = m_afDistance[0] + m_afDistance[1] * FogTankSigned();
    }
}

void CFogBoxNodeFx::RotationInitialize()
{
    // Leaves before the tank is locked and before any draw.
    if (m_Rotations.empty())
    {
        return;
    }
    SFogTankPiece rotations(FogTank(m_pGeometry), lpPTANKDFLAG2DROTATE);
    // A particle needs both of its entries, so a table of odd length leaves its last float
    // untouched.
    for (uint32_t i = 0; i < m_ui32ParticleCount && 2 * size_t(i) + 1 < m_Rotations.size(); ++i)
    {
        float const fFirst = m_afFirstRotation[0] + m_afFirstRotation[1] * FogTankSigned();
        float const fSecond = m_afSecondRotation[0] + m_afSecondRotation[1] * FogTankSigned();
        m_Rotations[2 * size_t(i)] = fFirst;
        m_Rotations[2 * size_t(i) + 1] = fSecond;
        // The tank gets the first rotation only; the second is kept in the table.
        if (LwReal* pRotation = rotations.At<LwReal>(i))
        {
            *pRotation = fFirst;
        }
    }
}

void CFogBoxNodeFx::AdvanceAnimUV()
{
    // More frames than the table names wrap at the table's end.
    uint32_t uFrames = uint32_t(m_ui8AnimColumns) * m_ui8AnimRows;
    uFrames = uFrames < c_u32FrameCount ? uFrames : c_u32FrameCount;
    // With 4 x 2 = 8 frames, 6 goes to 7 and 7 back to 0; with no columns or rows the frame stays
    // 0. The step is taken even without a tank.
    m_ui8AnimFrame = uint8_t(uint32_t(m_ui8AnimFrame) + 1 >= uFrames ? 0 : m_ui8AnimFrame + 1);
    LpAtomic* pTank = FogTank(m_pGeometry);
    uint32_t const uEntry = m_au8FrameTable[m_ui8AnimFrame < c_u32FrameCount ? m_ui8AnimFrame : 0];
    // Two neighbouring pairs are read, so the entry may be 70 at most. The frame table can be
    // changed from outside, hence the check.
    if (!pTank || uEntry + 1 >= c_u32UvCount)
    {
        return;
    }
    // Frame 5 names entry 10 in the default table, so pairs 10 and 11 are used, which are floats
    // 20 to 23.
    LwTexCoords const aPair[2] = {{m_afUvs[2 * uEntry], m_afUvs[2 * uEntry + 1]},
                                  {m_afUvs[2 * uEntry + 2], m_afUvs[2 * uEntry + 3]}};
    LpPTankAtomicSetConstantVtx2TexCoords(pTank, aPair);
}
