// Clouds: their file form, the preset calls of the weather, random clusters
// and the tank the cluster field is drawn into.
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

#include <cmath>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

// Keeps a field of clusters as random numbers of unit range and turns them into sprites around the
// camera. Load, SetPreset and ChangePreset fill the presets, ActivateClouds rolls the clusters
// from the base preset, and ParticlesUpdate scales the rolled numbers by m_Current and writes them
// into the tank. Spreads of particles, sizes and colours in m_Current therefore act at the next
// tank update, while particle counts and cluster centres stay as they were when the cluster was
// rolled.
K_REGISTER_CLASS(CCloudsNodeFx, 11, 33, 1);

namespace
{
// Maps the low 16 bits of one draw onto 1 down to -1: 0 gives 1, 65535 gives -1.
float CloudsSigned()
{
    return 1.0f - 2.0f * float(KRand() & 0xFFFFu) / 65535.0f;
}

// Bit 15 of one draw picks 0 or 0.5. Drawn for u and for v, this chooses one of four quarters of
// the texture.
float CloudsHalfStep()
{
    return (KRand() & 0x8000u) ? 0.5f : 0.0f;
}

// The stride counts bytes, so the index is applied to a byte pointer before the cast to T.
template <class T>
T& CloudsAt(LpPTankPiece const& a_Piece, uint32_t a_uIndex)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(a_Piece.data) + size_t(a_Piece.stride) * a_uIndex);
}

// Clamps before the cast, since a float outside the range of uint8_t has no defined conversion.
// Fractions are cut off: 223.25 becomes 223.
uint8_t CloudsChannel(float a_f)
{
    return a_f <= 0.0f ? 0 : a_f >= 255.0f ? 255 : uint8_t(a_f);
}
}  // namespace

CCloudsNodeFx::CCloudsNodeFx()
{
    // Zeroed counts make a cluster that was never rolled draw no particles.
    std::memset(m_aClusters, 0, sizeof m_aClusters);
}

uint32_t CCloudsNodeFx::ClusterParticleCount(uint32_t a_u32Base, uint32_t a_u32Spread, uint32_t a_u32Q)
{
    // Signed 64 bits keep a spread above the base negative instead of wrapping. Base 6, spread 3
    // and q 0x4000 give 6 - 3 + trunc(1.5) = 4.
    int64_t const i64Count = int64_t(a_u32Base) - int64_t(a_u32Spread) +
                             int64_t(2 * uint64_t(a_u32Q & 0xFFFFu) * a_u32Spread / 65536);
    return i64Count > int64_t(c_u32MaxParticles) ? c_u32MaxParticles : i64Count <= 0 ? 1 : uint32_t(i64Count);
}

int CCloudsNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_pParticleGeometry = nullptr;
    if (CNode::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    SCloudsWeatherPreset preset;
    // The preset comes in three runs, 32 + 12 + 8 = 52 bytes, so the member order of
    // SCloudsWeatherPreset is part of the file form.
    if (!KFileReadExact(a_pFile, &m_fHalfWidth, 4) || !KFileReadExact(a_pFile, &m_ui32SettingWord, 4) ||
        !KFileReadExact(a_pFile, &preset, 32) || !KFileReadExact(a_pFile, &preset.m_ui32Clusters, 12) ||
        !KFileReadExact(a_pFile, preset.m_au8ColorPlusX, 8))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel && !KReadTypedReference(a_pFile, m_pParticleGeometry, CGeometry::c_uIdent))
    {
        return 0;
    }
    // Reached only after the reads succeeded, so a failed load leaves the three presets as they
    // were.
    m_Base = m_Current = m_Target = preset;
    m_fBlend = 1.0f;
    m_fBlendSpeed = 0.0f;
    m_ui8Flags = 0;
    return 1;
}

void CCloudsNodeFx::ActivateClouds(bool a_bOn)
{
    // Switching on and switching off both start again from the base preset, with its clusters
    // rolled anew.
    m_Current = m_Base;
    m_fBlend = 1.0f;
    m_ui32WantedClusters = m_ui32ClusterCount = m_Current.m_ui32Clusters;
    for (uint32_t i = 0; i < m_ui32ClusterCount && i < c_u32MaxClusters; ++i)
    {
        CreateRandomCluster(i, false, true);
    }
    m_ui8Flags = uint8_t(a_bOn ? (m_ui8Flags | c_u8FlagOn) : (m_ui8Flags & ~c_u8FlagOn));
    m_ui32Flags = a_bOn ? (m_ui32Flags & ~uint32_t(eFlagHidden)) : (m_ui32Flags | eFlagHidden);
}

void CCloudsNodeFx::CreateRandomCluster(uint32_t a_uIndex, bool a_bAtEdge, bool a_bVisible)
{
    if (a_uIndex >= c_u32MaxClusters)
    {
        return;
    }
    SCluster& c = m_aClusters[a_uIndex];
    // The count is the first value drawn; the tests replay this order of draws, so a reordering
    // changes each cluster.
    c.m_ui32Count = ClusterParticleCount(m_Current.m_ui32PerCluster, m_Current.m_ui32PerClusterSpread, KRand());
    c.m_fAlpha = a_bVisible ? 1.0f : 0.0f;
    // At the edge no x is drawn, which moves the later values one draw forward.
    c.m_afCentre[0] = a_bAtEdge ? -m_fHalfWidth : CloudsSigned() * m_fHalfWidth;
    c.m_afCentre[1] = CloudsSigned() * m_Current.m_fCentreSpread;
    c.m_afCentre[2] = CloudsSigned() * m_fHalfWidth;
    for (uint32_t i = 0; i < c.m_ui32Count; ++i)
    {
        SParticle& p = c.m_aParticles[i];
        p.m_fSize = CloudsSigned();
        p.m_afOffset[0] = CloudsSigned();
        p.m_afOffset[1] = CloudsSigned();
        p.m_afOffset[2] = CloudsSigned();
        p.m_fU = CloudsHalfStep();
        p.m_fV = CloudsHalfStep();
    }
}

void CCloudsNodeFx::SetPreset(SCloudsWeatherPreset const* a_pPreset)
{
    // A null preset still ends the blend and leaves the presets alone.
    m_fBlend = 1.0f;
    if (a_pPreset)
    {
        m_Base = m_Current = *a_pPreset;
    }
}

void CCloudsNodeFx::ChangePreset(SCloudsWeatherPreset const* a_pPreset, float a_fDuration)
{
    // The blend is mirrored, not restarted: 0.3 becomes 0.7, and a blend above 1 gives 0.
    m_fBlend = 1.0f - m_fBlend > 0.0f ? 1.0f - m_fBlend : 0.0f;
    // The floor of 0.01 avoids a division by zero and limits the speed to 100.
    m_fBlendSpeed = 1.0f / (a_fDuration > 0.01f ? a_fDuration : 0.01f);
    if (a_pPreset)
    {
        // Words 2 and 3 (the particle size) keep the target's values.
        float const fSizeBase = m_Target.m_fSizeBase, fSizeSpread = m_Target.m_fSizeSpread;
        m_Target = *a_pPreset;
        m_Target.m_fSizeBase = fSizeBase;
        m_Target.m_fSizeSpread = fSizeSpread;
    }
}

void CCloudsNodeFx::AskRemoveLastClusters(uint32_t a_uCount)
{
    // Stops at 0 where the unsigned subtraction would wrap.
    m_ui32WantedClusters = a_uCount < m_ui32WantedClusters ? m_ui32WantedClusters - a_uCount : 0;
}

void CCloudsNodeFx::ParticlesUpdate()
{
    LpAtomic* pTank = m_pParticleGeometry ? m_pParticleGeometry->m_pAtomic : nullptr;
    if (!pTank || !LpAtomicIsPTank(pTank))
    {
        return;
    }
    // Zeroed pieces have null data, and each array is tested before it is written.
    LpPTankPiece positions = {}, sizes = {}, uvs = {}, colors = {};
    LpPTankAtomicLock(pTank, &positions, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE);
    LpPTankAtomicLock(pTank, &sizes, lpPTANKDFLAGSIZE, lpPTANKLOCKFORWRITE);
    LpPTankAtomicLock(pTank, &uvs, lpPTANKDFLAGVTX2TEXCOORDS, lpPTANKLOCKFORWRITE);
    LpPTankAtomicLock(pTank, &colors, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE);
    LwCamera* pCamera = g_spLwCamera;
    CVector3 const vCamera = pCamera ? CVector3(LwFrameGetLTM(LwCameraGetFrame(pCamera))->pos) : CVector3();
    SCloudsWeatherPreset const& w = m_Current;
    float const fSin = std::sin(w.m_fRotation), fCos = std::cos(w.m_fRotation);
    uint32_t const uMax = uint32_t(LpPTankAtomicGetMaximumParticlesCount(pTank));
    uint32_t const uClusters = m_ui32ClusterCount < c_u32MaxClusters ? m_ui32ClusterCount : c_u32MaxClusters;
    uint32_t uAt = 0;
    for (uint32_t i = 0; i < uClusters; ++i)
    {
        SCluster const& c = m_aClusters[i];
        // Runs from 0 at -m_fHalfWidth to 1 at +m_fHalfWidth. Half width 10 and centre x -5 give
        // 0.25, a quarter of the plus-x colour.
        float const m = m_fHalfWidth != 0.0f ? (m_fHalfWidth + c.m_afCentre[0]) / (2.0f * m_fHalfWidth) : 0.0f;
        uint8_t au8Color[4];
        for (int k = 0; k < 4; ++k)
        {
            au8Color[k] = CloudsChannel(float(w.m_au8ColorMinusX[k]) * (1.0f - m) + float(w.m_au8ColorPlusX[k]) * m);
        }
        au8Color[3] = CloudsChannel(float(au8Color[3]) * c.m_fAlpha);
        uint32_t const uCount = c.m_ui32Count < c_u32MaxParticles ? c.m_ui32Count : c_u32MaxParticles;
        // uAt runs on across the clusters, so sprites are packed without gaps until the tank is
        // full.
        for (uint32_t j = 0; j < uCount && uAt < uMax; ++j, ++uAt)
        {
            SParticle const& p = c.m_aParticles[j];
            if (positions.data)
            {
                // Only the centre is turned about y; the particle offsets stay along the world
                // axes. At rotation 0 the centre's z lands on world x and its x on world z.
                CloudsAt<LwV3d>(positions, uAt) = {
                    vCamera.x + c.m_afCentre[0] * fSin + c.m_afCentre[2] * fCos + p.m_afOffset[0] * w.m_fSpreadXZ,
                    vCamera.y + w.m_fHeight + c.m_afCentre[1] + p.m_afOffset[1] * w.m_fSpreadY,
                    vCamera.z + c.m_afCentre[0] * fCos - c.m_afCentre[2] * fSin + p.m_afOffset[2] * w.m_fSpreadXZ};
            }
            if (sizes.data)
            {
                float const fSize = w.m_fSizeBase + p.m_fSize * w.m_fSizeSpread;
                CloudsAt<LwV2d>(sizes, uAt) = {fSize, fSize};
            }
            if (uvs.data)
            {
                LwTexCoords* pPair = &CloudsAt<LwTexCoords>(uvs, uAt);
                pPair[0] = {p.m_fU, p.m_fV};
                pPair[1] = {p.m_fU + 0.5f, p.m_fV + 0.5f};
            }
            if (colors.data)
            {
                std::memcpy(&CloudsAt<uint8_t>(colors, uAt), au8Color, 4);
            }
        }
    }
    LpPTankAtomicUnlock(pTank);
}
