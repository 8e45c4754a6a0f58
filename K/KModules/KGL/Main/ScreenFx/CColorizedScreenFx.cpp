// The colorized screen effect: its parameters, its fade and its reports.
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"

#include <cmath>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/IAccumulator.h"

// Fades a tint between two colours and tells the host about it. A caller passes a parameter record
// or loose values to SetColorizeParameters, which packs mode and priority into the rendering
// flags, derives the speeds and resets the fade, then activates the effect itself. While active,
// UpdateAndExtract puts the effect in the accumulator its priority selects and, in the two fading
// modes, advances the colour through Step. When the fade ends, the effect deactivates itself and
// reports transparent white, so the host drops the tint.
K_REGISTER_CLASS(CColorizedScreenData, 12, 68, 1);
K_REGISTER_CLASS(CColorizedScreenFx, 13, 51, 1);

// Without a renderer nothing can be suspended, so the effect may update.
bool IScreenFx::CanBeUpdated()
{
    return !g_pRenderer || !(g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended);
}

// Fields go out in the order Load reads them, 19 bytes in all: four of 4 bytes, then three of 1.
// Changing one side alone breaks saved records.
int CColorizedScreenData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return a_pFile->Write(&m_StartColor, 4) == 4 && a_pFile->Write(&m_EndColor, 4) == 4 &&
                   a_pFile->Write(&m_fFadeDuration, 4) == 4 && a_pFile->Write(&m_fReturnDuration, 4) == 4 &&
                   a_pFile->Write(&m_u8BlendMode, 1) == 1 && a_pFile->Write(&m_u8ColorBlendMode, 1) == 1 &&
                   a_pFile->Write(&m_u8Flags, 1) == 1
               ? 1
               : 0;
}

// Reading stops at the first short field, and the fields before it already hold their new values
// when 0 is returned.
int CColorizedScreenData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_StartColor, 4) && KFileReadExact(a_pFile, &m_EndColor, 4) &&
                   KFileReadExact(a_pFile, &m_fFadeDuration, 4) && KFileReadExact(a_pFile, &m_fReturnDuration, 4) &&
                   KFileReadExact(a_pFile, &m_u8BlendMode, 1) && KFileReadExact(a_pFile, &m_u8ColorBlendMode, 1) &&
                   KFileReadExact(a_pFile, &m_u8Flags, 1)
               ? 1
               : 0;
}

// Bit 1 is stored inverted, so a zero flags byte means priority 2; flags 1, 2 and 3 give
// priorities 0, 3 and 1.
unsigned CColorizedScreenData::GetPriority() const
{
    return ((m_u8Flags & c_u8FlagNotPriorityBit1) ? 0u : 2u) | ((m_u8Flags & c_u8FlagPriorityBit0) ? 1u : 0u);
}

// Tests register doubles under this ident: the kind test decides, not the
// dynamic type.
__attribute__((no_sanitize("vptr"))) CColorizedScreenFx* CColorizedScreenFx::Find()
{
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    IKSerializable* pInstance = pCore ? pCore->GetUniqueInstance(c_uIdent) : nullptr;
    return pInstance && pInstance->IsKindOfClass(c_uIdent) ? static_cast<CColorizedScreenFx*>(pInstance) : nullptr;
}

void CColorizedScreenFx::Report(CColor const& a_Color) const
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->UpdateScreenColorization(a_Color);
    }
}

int CColorizedScreenFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        SetActive(false);
        Report(c_TransparentWhite);
    }
    m_pParameters = nullptr;
    return 1;
}

// Replaces the base test, so a suspended 3D pass does not stop this effect; priorities 0 and 1 can
// update at all times.
bool CColorizedScreenFx::CanBeUpdated()
{
    return GetPriority() < ePriority2 || !g_pRenderer || !(g_pRenderer->m_ui32Flags & CRenderer::eFlag2DSuspended);
}

// With order 1, priorities 0 and 2 get 1.0 and the others 0.0. As larger coefficients come first,
// priority 0 precedes priority 1 in the list they share.
void CColorizedScreenFx::ComputeSortingCoef(ESortingOrder a_eOrder)
{
    uint32_t const u32Priority = GetPriority();
    int const iWanted = (u32Priority == ePriority0 || u32Priority == ePriority2) ? 1 : 2;
    m_fSortingCoef = int(a_eOrder) == iWanted ? 1.0f : 0.0f;
}

void CColorizedScreenFx::SetColorizeParameters(CColor const& a_Start, CMaterial::EBlendMode a_eBlend,
                                               EColorRenderPriority a_ePriority, EColorBlendMode a_eMode,
                                               CColor const& a_End, float a_fFade, float a_fReturn)
{
    m_pParameters = nullptr;
    // Clears bits 8 to 11 and refills them, leaving the accumulator index and the other flags
    // alone. Mode 2 with priority 3 gives 0x200 | 0xC00 = 0xE00.
    m_ui32RenderingFlags = (m_ui32RenderingFlags & ~(0xFu << c_u32ModeShift)) | ((uint32_t(a_eMode) & 3) << c_u32ModeShift) |
                           ((uint32_t(a_ePriority) & 3) << c_u32PriorityShift);
    m_StartColor = a_Start;
    m_EndColor = a_End;
    m_eBlendMode = a_eBlend;
    m_CurrentColor = a_Start;
    m_afCurrent[0] = a_Start.r;
    m_afCurrent[1] = a_Start.g;
    m_afCurrent[2] = a_Start.b;
    m_afCurrent[3] = a_Start.a;
    // Reads the mode back from the flags, so they must be written first. A held tint targets its
    // own start colour.
    m_TargetColor = GetColorBlendMode() != eColorHold ? a_End : a_Start;
    m_bReturning = false;
    float const fR = float(a_End.r) - a_Start.r, fG = float(a_End.g) - a_Start.g, fB = float(a_End.b) - a_Start.b,
                fA = float(a_End.a) - a_Start.a;
    float const fDistance = std::sqrt(fR * fR + fG * fG + fB * fB + fA * fA);
    // Speeds are in full channel ranges per time unit: alpha 0 to 255 with the other channels
    // equal and a duration of 2 gives 255 / 2 / 255 = 0.5. A duration of 0 gives infinity, or no
    // number when the colours are equal; Step copes with both.
    m_fSpeed = fDistance / a_fFade / 255.0f;
    m_fReturnSpeed = fDistance / a_fReturn / 255.0f;
}

void CColorizedScreenFx::SetColorizeParameters(CColor const* a_pStart, CMaterial::EBlendMode a_eBlend,
                                               EColorRenderPriority a_ePriority, EColorBlendMode a_eMode,
                                               CColor const& a_End, float a_fFade, float a_fReturn)
{
    SetColorizeParameters(a_pStart ? *a_pStart : CColor{}, a_eBlend, a_ePriority, a_eMode, a_End, a_fFade, a_fReturn);
}

void CColorizedScreenFx::SetColorizeParameters(CColorizedScreenData* a_pData)
{
    if (!a_pData)
    {
        return;
    }
    SetColorizeParameters(a_pData->m_StartColor, CMaterial::EBlendMode(a_pData->m_u8BlendMode),
                          EColorRenderPriority(a_pData->GetPriority()), EColorBlendMode(a_pData->m_u8ColorBlendMode & 3),
                          a_pData->m_EndColor, a_pData->m_fFadeDuration, a_pData->m_fReturnDuration);
    // Set last, because the call above clears it.
    m_pParameters = a_pData;
}

// Moves in a straight line through the four channels, so they all arrive together. The position is
// kept in floats because bytes would lose small steps: rising from 10 by 0.4 a frame, a byte would
// stay at 10 forever.
bool CColorizedScreenFx::Step(float a_fDelta)
{
    if (m_CurrentColor == m_TargetColor)
    {
        return true;
    }
    float const afTarget[4] = {float(m_TargetColor.r), float(m_TargetColor.g), float(m_TargetColor.b),
                               float(m_TargetColor.a)};
    float afTo[4];
    float fSquared = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        afTo[i] = afTarget[i] - m_afCurrent[i];
        fSquared += afTo[i] * afTo[i];
    }
    // Also no number when an infinite speed meets a delta of 0; the negated test below catches
    // that too.
    float const fStep = a_fDelta * m_fSpeed * 255.0f;
    // A speed of no number or below zero (a duration of no number or below
    // zero) would never arrive and would push the channels out of 0..255:
    // it arrives at once, as a duration of 0 does.
    if (!(fStep >= 0.0f) || fStep * fStep > fSquared || fSquared == 0.0f)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_afCurrent[i] = afTarget[i];
        }
        m_CurrentColor = m_TargetColor;
        return true;
    }
    float const fScale = fStep / std::sqrt(fSquared);
    for (int i = 0; i < 4; ++i)
    {
        m_afCurrent[i] += afTo[i] * fScale;
    }
    // Truncation makes a falling channel match up to one unit early: 0.4 already counts as a
    // target of 0.
    m_CurrentColor = CColor{uint8_t(m_afCurrent[0]), uint8_t(m_afCurrent[1]), uint8_t(m_afCurrent[2]),
                            uint8_t(m_afCurrent[3])};
    return m_CurrentColor == m_TargetColor;
}

void CColorizedScreenFx::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (!IsActive())
    {
        return;
    }
    // Priorities 0 and 1 share list 15. Without accumulators, or with an empty slot, the fade
    // still advances.
    if (a_ppAccumulators)
    {
        uint32_t const u32Priority = GetPriority();
        uint32_t const u32Index = u32Priority == ePriority2 ? 17 : u32Priority == ePriority3 ? 20 : 15;
        if (a_ppAccumulators[u32Index])
        {
            a_ppAccumulators[u32Index]->AddRendableObject(this);
        }
    }
    uint32_t const u32Mode = GetColorBlendMode();
    // Other modes stay active at their start colour until a caller deactivates them.
    if (u32Mode != eColorFade && u32Mode != eColorFadeAndBack)
    {
        return;
    }
    bool const bReached = Step(a_pTime ? a_pTime->GetDelta(IKTime::ePlay) : 0.0f);
    if (u32Mode == eColorFadeAndBack)
    {
        Report(m_CurrentColor);
        // The first arrival only turns the fade round; the second, at the start colour, ends it.
        // Equal colours therefore take two updates to finish.
        if (bReached && !m_bReturning)
        {
            m_TargetColor = m_StartColor;
            m_fSpeed = m_fReturnSpeed;
            m_bReturning = true;
        }
        else if (bReached)
        {
            SetActive(false);
            Report(c_TransparentWhite);
        }
        return;
    }
    if (bReached)
    {
        SetActive(false);
        Report(c_TransparentWhite);
    }
}
