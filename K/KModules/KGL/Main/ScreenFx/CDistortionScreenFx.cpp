// The distortion screen effect and its record.
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Holds the data of a screen warp and switches the warp on and off. A record gets its values from
// InitializeData or Load and owns its keys and grid as malloc'd arrays; Load drops the old grid,
// and GetGrid builds the new one on first use. GetAmplitude gives a strength for a time and
// ComputeDistortion moves one point by a given strength, and it is the caller who joins the two.
// The effect only points at a record and never frees it, so the record must stay alive until
// StopDistortion or PostLoad lets go of it.
K_REGISTER_CLASS(CDistortionScreenData, 13, 50, 1);
K_REGISTER_CLASS(CDistortionScreenFx, 13, 49, 1);

int CDistortionScreenData::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

// Null pointers and a zero count go together: GetGrid takes a null m_pIndices to mean that the
// grid is still to be built. Calling this twice does no harm, since free accepts null.
void CDistortionScreenData::FreeGrid()
{
    std::free(m_pVertices);
    std::free(m_pIndices);
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_ui32NbIndices = 0;
}

void CDistortionScreenData::KUDestroy()
{
    FreeGrid();
    std::free(m_pKeys);
    m_pKeys = nullptr;
    m_ui32NbKeys = 0;
}

// Frees what is held first, so it can also reset a record already in use. If the keys cannot be
// allocated the count stays 0 and GetAmplitude returns 0.
void CDistortionScreenData::InitializeData()
{
    KUDestroy();
    m_ui8GridSize = 10;
    m_Color = g_opacWhite;
    m_fFirstParameter = 2.0f;
    m_vOffset = CVector3();
    m_fAlphaScale = 0.02f;
    m_fDecay = 0.002f;
    m_pKeys = static_cast<SKey*>(std::malloc(2 * sizeof(SKey)));
    if (m_pKeys)
    {
        m_pKeys[0] = {0.0f, 0.0f};
        m_pKeys[1] = {1.0f, 0.0f};
        m_ui32NbKeys = 2;
    }
    BuildGrid();
}

bool CDistortionScreenData::BuildGrid()
{
    FreeGrid();
    uint32_t const n = m_ui8GridSize;
    if (n < 2)
    {
        return false;
    }
    // Each of the n - 1 rows takes 1 + 2n + 2 indices and the last takes one less. For n = 10 that
    // is 9 * 23 - 1 = 206. This must match the loop below, which writes without checking the size.
    uint32_t const u32Indices = (n - 1) * (2 * n + 3) - 1;
    m_pVertices = static_cast<CVector2*>(std::malloc(n * n * sizeof(CVector2)));
    m_pIndices = static_cast<uint16_t*>(std::malloc(u32Indices * sizeof(uint16_t)));
    // One failed allocation frees the other array too, so a grid is either whole or absent.
    if (!m_pVertices || !m_pIndices)
    {
        FreeGrid();
        return false;
    }
    for (uint32_t r = 0; r < n; ++r)
    {
        for (uint32_t c = 0; c < n; ++c)
        {
            // Coordinates run from 0 to 1 with both ends included. The divisor is at least 1
            // because n below 2 has already returned.
            m_pVertices[r * n + c] = CVector2{float(c) / float(n - 1), float(r) / float(n - 1)};
        }
    }
    // Each row: its first index once more, its strip, its last index twice;
    // the last row gives one repeat less.
    uint32_t k = 0;
    for (uint32_t r = 0; r + 1 < n; ++r)
    {
        // The repeats make triangles without area, which let one strip pass from row to row. For n
        // = 3 the indices are 0 0 3 1 4 2 5 5 5, then 3 3 6 4 7 5 8 8: 17 in all.
        m_pIndices[k++] = uint16_t(r * n);
        for (uint32_t c = 0; c < n; ++c)
        {
            m_pIndices[k++] = uint16_t(r * n + c);
            m_pIndices[k++] = uint16_t((r + 1) * n + c);
        }
        // The grid size is one byte, so the largest index is 255 * 255 - 1 = 65024, which still
        // fits 16 bits.
        uint16_t const u16Last = uint16_t((r + 1) * n + n - 1);
        m_pIndices[k++] = u16Last;
        if (r + 2 < n)
        {
            m_pIndices[k++] = u16Last;
        }
    }
    m_ui32NbIndices = k;
    return true;
}

int CDistortionScreenData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    KUDestroy();
    uint32_t u32Keys = 0;
    // The chain stops at the first short read, and its order is the order of the file. The key
    // count is multiplied in 64 bits and compared with the bytes left, so a huge count can neither
    // wrap round nor reach malloc.
    if (!KFileReadExact(a_pFile, &m_ui8GridSize, 1) || !KFileReadExact(a_pFile, &m_fFirstParameter, 4) ||
        !KFileReadExact(a_pFile, &m_fDecay, 4) || !KFileReadExact(a_pFile, &m_fAlphaScale, 4) ||
        !KFileReadExact(a_pFile, &m_Color, 4) || !KFileReadExact(a_pFile, &u32Keys, 4) ||
        uint64_t(u32Keys) * sizeof(SKey) > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Keys)
    {
        m_pKeys = static_cast<SKey*>(std::malloc(u32Keys * sizeof(SKey)));
        if (!m_pKeys || !KFileReadExact(a_pFile, m_pKeys, unsigned(u32Keys * sizeof(SKey))))
        {
            KUDestroy();
            return 0;
        }
        // Set only once all keys are read, so the count never promises more keys than the array
        // holds.
        m_ui32NbKeys = u32Keys;
    }
    if (!KFileReadExact(a_pFile, &m_vOffset, 12))
    {
        KUDestroy();
        return 0;
    }
    // The grid waits for the drawing (GetGrid): its size is a byte of the
    // data, and only the drawing reads it.
    return 1;
}

bool CDistortionScreenData::GetGrid()
{
    return m_pIndices || BuildGrid();
}

float CDistortionScreenData::GetAmplitude(float a_fTime) const
{
    for (uint32_t i = 0; i + 1 < m_ui32NbKeys; ++i)
    {
        SKey const& a = m_pKeys[i];
        SKey const& b = m_pKeys[i + 1];
        // The start is excluded and the end included, so a time on a shared key belongs to the
        // earlier pair and the divisor below is above zero. Times up to the first key or past the
        // last give 0. Between {1, 2} and {2, -4}, time 1.5 gives 2 - 6 * 0.5 = -1.
        if (a_fTime > a.m_fTime && a_fTime <= b.m_fTime)
        {
            return a.m_fAmplitude + (b.m_fAmplitude - a.m_fAmplitude) * (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime);
        }
    }
    return 0.0f;
}

float CDistortionScreenData::GetMaxAmplitude() const
{
    float fMax = 0.0f;
    for (uint32_t i = 0; i < m_ui32NbKeys; ++i)
    {
        fMax = std::max(fMax, std::fabs(m_pKeys[i].m_fAmplitude));
    }
    return fMax;
}

void CDistortionScreenData::ComputeDistortion(unsigned char* a_pAlpha, CVector2& a_rPoint, CVector2 const& a_vCentre,
                                              CVector2 const& a_vAmplitude) const
{
    float const fDx = a_vCentre.x - a_rPoint.x, fDy = a_vCentre.y - a_rPoint.y;
    float const fD = std::sqrt(fDx * fDx + fDy * fDy);
    // The pull fades exponentially with distance and is capped at fD, so a point can reach the
    // centre but not pass it. A negative amplitude pushes the point away, and the cap does not
    // limit that.
    float const fE = std::min(std::exp(-m_fDecay * fD) * a_vAmplitude.x, fD);
    if (fD > 0.0f)
    {
        a_rPoint.x += fE * fDx / fD;
        a_rPoint.y += fE * fDy / fD;
    }
    a_rPoint.x = std::clamp(a_rPoint.x, 0.00001f, 1.0f);
    a_rPoint.y = std::clamp(a_rPoint.y, 0.00001f, 1.0f);
    if (a_pAlpha)
    {
        // Alpha is full once the pull reaches m_fAlphaScale: a pull of 0.05 at scale 0.2 gives
        // 0.25 * 255, cut to 63. A zero scale counts as full instead of dividing by it.
        float const fRatio = m_fAlphaScale != 0.0f ? std::fabs(fE) / m_fAlphaScale : 1.0f;
        *a_pAlpha = uint8_t(std::min(1.0f, fRatio) * 255.0f);
    }
}

int CDistortionScreenFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Clears bits 7 and 8, the active bit among them, and leaves the other rendering flags as
        // loaded.
        m_ui32RenderingFlags &= ~uint32_t(0x180);
        m_fElapsed = 0.0f;
        m_pCentre = nullptr;
        m_pData = nullptr;
    }
    return 1;
}

void CDistortionScreenFx::StartDistortion(CDistortionScreenData* a_pData)
{
    m_fElapsed = 0.0f;
    if (a_pData)
    {
        m_pData = a_pData;
    }
    // Null switches the effect off but leaves m_pData as it was; StopDistortion is the call that
    // also drops the record and the centre.
    SetActive(a_pData != nullptr);
}

void CDistortionScreenFx::StopDistortion()
{
    m_fElapsed = 0.0f;
    SetActive(false);
    m_pData = nullptr;
    m_pCentre = nullptr;
}
