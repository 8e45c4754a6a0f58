// A scene's black bands and screen fades: how the bands come and go in each
// of the four modes, the colour the service's quads move towards, and the
// player's skip, which hides the world behind a fade to the band colour
// while it is rearranged. The quads belong to the service; the scene only
// places and colours them and tells the service to show or hide them.
#include <cmath>

#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

namespace
{
// Fetched afresh on each call and null when there are no yellow pages, so the code below tests the
// result before it touches a quad or a colour.
CKSrvCinematic* BandService()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
}

// Colours are kept as four bytes: red, green, blue, alpha.
uint32_t WithAlpha(uint32_t a_u32Colour, uint8_t a_u8Alpha)
{
    // Alpha is the top byte and its old value is dropped: 0x40102030 with alpha 255 becomes
    // 0xFF102030.
    return (a_u32Colour & 0x00FFFFFFu) | (uint32_t(a_u8Alpha) << 24);
}

uint8_t Channel(uint32_t a_u32Colour, unsigned a_uIndex)
{
    return uint8_t(a_u32Colour >> (8 * a_uIndex));
}

CColor AsColor(uint32_t a_u32Colour)
{
    return CColor{Channel(a_u32Colour, 0), Channel(a_u32Colour, 1), Channel(a_u32Colour, 2), Channel(a_u32Colour, 3)};
}

// The service's current colour becomes c, its components too.
void SetCurrent(CKSrvCinematic* a_pService, uint32_t a_u32Colour)
{
    // The packed colour and the float components are set together because StepColour compares the
    // first with the target but measures and moves from the second.
    a_pService->m_u32CurrentColour = a_u32Colour;
    for (unsigned i = 0; i < 4; ++i)
    {
        a_pService->m_afColour[i] = float(Channel(a_u32Colour, i));
    }
}

// A time of the level data as a divisor: one that is not a positive number
// becomes a thousandth of a second, so that no speed is infinite or NaN.
float DivisorTime(float a_fSeconds)
{
    // NaN fails the first test and infinity the second, so both end up as 0.001 along with zero
    // and negative times.
    return a_fSeconds > 0.0f && std::isfinite(a_fSeconds) ? a_fSeconds : 0.001f;
}

// A null time or a delta that is negative, infinite or NaN counts as 0, so fades and slides stand
// still for that frame.
float FrameDelta(IKTime* a_pTime)
{
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    return std::isfinite(fDelta) && fDelta > 0.0f ? fDelta : 0.0f;
}
}  // namespace

float CKCinematicScene::BandHeight() const
{
    return std::isfinite(m_fBandHeight) ? m_fBandHeight : 0.0f;
}

// Each band sits half its height in from its edge: with h = 0.2, A goes to y = 0.1 and B to y =
// 0.9. Nothing moves unless both quads exist.
void CKCinematicScene::PlaceBands() const
{
    CKSrvCinematic* pService = BandService();
    float const h = BandHeight();
    if (pService && pService->m_pBandA && pService->m_pBandB)
    {
        pService->m_pBandA->SetPos(CVector2{0.5f, h / 2.0f});
        pService->m_pBandB->SetPos(CVector2{0.5f, 1.0f - h / 2.0f});
        pService->m_pBandA->SetBillboardSize(CVector2{1.5f, h});
        pService->m_pBandB->SetBillboardSize(CVector2{1.5f, h});
    }
}

// An offset of 0 is the resting place and an offset of h puts the bands just outside the 0 to 1
// range: with h = 0.2 and offset 0.2, A is at y = 1.1 and B at y = -0.1. A and B have traded
// places compared with PlaceBands, which does not show because both get the same size and colour.
void CKCinematicScene::SlideBands(float a_fOffset) const
{
    CKSrvCinematic* pService = BandService();
    float const h = BandHeight();
    if (pService && pService->m_pBandA && pService->m_pBandB)
    {
        pService->m_pBandA->SetPos(CVector2{0.5f, 1.0f - h / 2.0f + a_fOffset});
        pService->m_pBandB->SetPos(CVector2{0.5f, h / 2.0f - a_fOffset});
        pService->m_pBandA->SetBillboardSize(CVector2{1.5f, h});
        pService->m_pBandB->SetBillboardSize(CVector2{1.5f, h});
    }
}

void CKCinematicScene::ColourBands(uint32_t a_u32Colour) const
{
    CKSrvCinematic* pService = BandService();
    // The quads are taken one by one, so a missing one does not keep the other from being
    // coloured.
    for (CBillboard2d* p : {pService ? pService->m_pBandA : nullptr, pService ? pService->m_pBandB : nullptr})
    {
        if (p)
        {
            p->SetColor(AsColor(a_u32Colour));
        }
    }
}

void CKCinematicScene::ColourFadeBand(uint32_t a_u32Colour) const
{
    CKSrvCinematic* pService = BandService();
    if (pService && pService->m_pFadeBand)
    {
        pService->m_pFadeBand->SetColor(AsColor(a_u32Colour));
    }
}

// Moves the current colour in a straight line through the four channels, by a fixed distance per
// second, so that all channels arrive together. m_fColourSpeed is in full 255 ranges per second:
// at speed 2 and a delta of 0.1 s the step is 51, which takes an alpha from 0 to 51 when only
// alpha differs.
void CKCinematicScene::StepColour(float a_fDelta) const
{
    CKSrvCinematic* pService = BandService();
    if (!pService || pService->m_u32CurrentColour == pService->m_u32TargetColour)
    {
        return;
    }
    float const fStep = a_fDelta * pService->m_fColourSpeed * 255.0f;
    if (!(fStep > 0.0f))
    {
        return;  // no time passed: the colour stays
    }
    float afD[4];
    float fLength2 = 0.0f;
    for (unsigned i = 0; i < 4; ++i)
    {
        afD[i] = float(Channel(pService->m_u32TargetColour, i)) - pService->m_afColour[i];
        fLength2 += afD[i] * afD[i];
    }
    // Squared lengths are compared to spare a root. A distance of zero is also caught here, since
    // the step is above zero, so the division below has a non-zero divisor.
    if (fStep * fStep > fLength2)
    {
        // The components keep their last step: only the colour snaps.
        pService->m_u32CurrentColour = pService->m_u32TargetColour;
        return;
    }
    float const fScale = fStep / std::sqrt(fLength2);
    uint32_t u32Colour = 0;
    for (unsigned i = 0; i < 4; ++i)
    {
        pService->m_afColour[i] += afD[i] * fScale;
        float const f = pService->m_afColour[i];
        // Clamped to a byte and truncated, while m_afColour keeps the fraction. Slow fades depend
        // on that: steps of 0.4 give components 0.4, 0.8, 1.2 and bytes 0, 0, 1.
        int const iByte = f >= 255.0f ? 255 : f > 0.0f ? int(f) : 0;
        u32Colour |= uint32_t(iByte) << (8 * i);
    }
    pService->m_u32CurrentColour = u32Colour;
}

// Puts the quads and the service's colours in their first state for the start mode; the movement
// itself is done by UpdateBlackBands, which runs while eBandStartAnimation is set and clears it at
// the end.
void CKCinematicScene::StartBlackBand()
{
    CKSrvCinematic* pService = BandService();
    switch (StartMode())
    {
    case 0:
        PlaceBands();
        m_u32BandColour = WithAlpha(m_u32BandColour, 255);
        if (pService)
        {
            SetCurrent(pService, m_u32BandColour);  // the target is left as it was
        }
        ColourBands(m_u32BandColour);
        if (pService)
        {
            pService->ShowBlackBands();
        }
        break;
    case 1:
        m_u32BandColour = WithAlpha(m_u32BandColour, 0);
        m_u8FadeAlpha = 0;
        PlaceBands();
        ColourBands(m_u32BandColour);
        // Alpha units per second: a fade-in of 0.5 s gives 510. The service gets this divided by
        // 255, here 2, because StepColour multiplies by 255 again.
        m_fBandSpeed = 255.0f / DivisorTime(m_fBandFadeIn);
        if (pService)
        {
            pService->ShowBlackBands();
            // Target and current differ in alpha alone, so the fade keeps the band's hue.
            pService->m_u32TargetColour = WithAlpha(m_u32BandColour, 255);
            SetCurrent(pService, m_u32BandColour);
            pService->m_fColourSpeed = m_fBandSpeed / 255.0f;
        }
        break;
    case 2:
        m_u32BandColour = WithAlpha(m_u32BandColour, 255);
        // The slide begins with the bands a full height off their resting place, and the speed
        // below covers that height in m_fSlideIn seconds: 0.2 in 0.5 s is 0.4 per second.
        m_fSlideOffset = BandHeight();
        SlideBands(m_fSlideOffset);
        ColourBands(m_u32BandColour);
        m_fBandSpeed = BandHeight() / DivisorTime(m_fSlideIn);
        if (pService)
        {
            pService->ShowBlackBands();
            // Target and current are made equal so that StepColour has nothing to do; this mode
            // ends by its offset, not by its colour.
            pService->m_u32TargetColour = m_u32BandColour;
            SetCurrent(pService, m_u32BandColour);
        }
        break;
    default:
        // The bands are put in place at once behind an opaque fade band, which then clears to
        // alpha 0 and uncovers the picture.
        PlaceBands();
        m_u32BandColour = WithAlpha(m_u32BandColour, 255);
        ColourBands(m_u32BandColour);
        m_u8FadeAlpha = 255;
        ColourFadeBand(m_u32BandColour);
        // 510 is twice 255, so one pass between clear and opaque takes half of m_fFadeBandTime:
        // with 1 s, half a second.
        m_fBandSpeed = 510.0f / DivisorTime(m_fFadeBandTime);
        if (pService)
        {
            SetCurrent(pService, m_u32BandColour);
            pService->m_u32TargetColour = WithAlpha(m_u32BandColour, 0);
            pService->m_fColourSpeed = m_fBandSpeed / 255.0f;
            pService->ShowFadeBand();
            pService->ShowBlackBands();
        }
        break;
    }
    m_u8BandFlags |= eBandStartAnimation;
}

// Prepares the way out for the stop mode. Modes 0 to 2 fire the end triggers here, while the scene
// still counts as playing; UpdateBlackBands later ends it through EndByBands, which must therefore
// not fire them again.
void CKCinematicScene::StopBlackBand()
{
    CKSrvCinematic* pService = BandService();
    switch (StopMode())
    {
    case 0:
        PlaceBands();
        ColourBands(m_u32BandColour);
        m_EndTriggers.Activate();
        break;
    case 1:
        m_u32BandColour = WithAlpha(m_u32BandColour, 255);
        m_u8FadeAlpha = 255;
        PlaceBands();
        ColourBands(m_u32BandColour);
        m_fBandSpeed = 255.0f / DivisorTime(m_fBandFadeOut);
        if (pService)
        {
            SetCurrent(pService, m_u32BandColour);
            pService->m_fColourSpeed = m_fBandSpeed / 255.0f;
            pService->m_u32TargetColour = WithAlpha(m_u32BandColour, 0);
        }
        m_EndTriggers.Activate();
        break;
    case 2:
        m_u32BandColour = WithAlpha(m_u32BandColour, 255);
        m_fSlideOffset = 0.0f;
        SlideBands(0.0f);
        ColourBands(m_u32BandColour);
        m_fBandSpeed = BandHeight() / DivisorTime(m_fSlideOut);
        m_EndTriggers.Activate();
        break;
    default:
        // The triggers wait for the screen to be covered.
        m_u32BandColour = WithAlpha(m_u32BandColour, 0);
        m_u8FadeAlpha = 0;
        ColourFadeBand(m_u32BandColour);
        m_fBandSpeed = 510.0f / DivisorTime(m_fFadeBandTime);
        if (pService)
        {
            SetCurrent(pService, m_u32BandColour);
            pService->m_fColourSpeed = m_fBandSpeed / 255.0f;
            pService->m_u32TargetColour = WithAlpha(m_u32BandColour, 255);
            pService->ShowFadeBand();
        }
        break;
    }
    m_u8BandFlags |= eBandStopAnimation;
}

void CKCinematicScene::EndByBands(bool a_bTriggers)
{
    // The playing bit goes first, so that whatever the triggers or listeners run already sees the
    // scene as ended.
    m_u16State &= uint16_t(~(ePlaying | eStopRequested));
    CKSrvCinematic* pService = BandService();
    if (pService && !(m_u16State & eKeepBands))
    {
        pService->HideBlackBands();
    }
    if (a_bTriggers)
    {
        m_EndTriggers.Activate();
    }
    Warn(1);
}

void CKCinematicScene::UpdateBlackBands(IKTime* a_pTime)
{
    float const fDelta = FrameDelta(a_pTime);
    // The colour is stepped before it is compared, so the frame that reaches the target is also
    // the one that ends the animation.
    StepColour(fDelta);
    CKSrvCinematic* pService = BandService();
    // Without a service there is no colour to wait for.
    bool const bReached = !pService || pService->m_u32CurrentColour == pService->m_u32TargetColour;
    uint32_t const u32Current = pService ? pService->m_u32CurrentColour : m_u32BandColour;
    // The start animation has precedence: while its bit is set the function returns before the
    // stop part, and a stop prepared meanwhile waits for a later update.
    if (m_u8BandFlags & eBandStartAnimation)
    {
        switch (StartMode())
        {
        case 1:
            if (bReached)
            {
                m_u8BandFlags &= uint8_t(~eBandStartAnimation);
            }
            ColourBands(u32Current);
            break;
        case 2:
            m_fSlideOffset -= m_fBandSpeed * fDelta;
            // Written as a negation so that a NaN offset ends the slide too. A band height of 0
            // ends it on the first update.
            if (!(m_fSlideOffset > 0.0f))
            {
                m_fSlideOffset = 0.0f;
                m_u8BandFlags &= uint8_t(~eBandStartAnimation);
            }
            SlideBands(m_fSlideOffset);
            break;
        case 3:
            if (bReached)
            {
                m_u8BandFlags &= uint8_t(~eBandStartAnimation);
            }
            ColourFadeBand(u32Current);
            break;
        default:
            // Mode 0 showed its bands in full at the start, so there is only the bit to clear.
            m_u8BandFlags &= uint8_t(~eBandStartAnimation);
            break;
        }
        return;
    }
    if (!(m_u8BandFlags & eBandStopAnimation))
    {
        return;
    }
    switch (StopMode())
    {
    case 1:
        if (bReached)
        {
            m_u8FadeAlpha = 255;
            EndByBands(false);
        }
        ColourBands(u32Current);
        break;
    case 2:
        m_fSlideOffset += m_fBandSpeed * fDelta;
        // The slide out is over once the offset has reached the band height; with a height of 0
        // that is at once.
        if (!(m_fSlideOffset < BandHeight()))
        {
            m_fSlideOffset = 0.0f;
            EndByBands(false);
        }
        SlideBands(m_fSlideOffset);
        break;
    case 3:
        // The fade band stays opaque over the picture after the end.
        if (bReached)
        {
            // Only this mode passes true, because StopBlackBand left its triggers unfired.
            EndByBands(true);
            m_u32BandColour = WithAlpha(m_u32BandColour, m_u8FadeAlpha);
        }
        // u32Current was read before EndByBands ran the triggers and listeners, so the covering
        // colour is painted even if they changed the service's colour.
        ColourFadeBand(u32Current);
        break;
    default:
        EndByBands(false);
        break;
    }
}

// Starts the skip's fade from clear. Unlike the band modes it leaves the service's current and
// target colours alone: UpdateFadeInterrupt steps m_u8FadeAlpha itself, and clearing
// eInterruptOpaque makes it begin with the covering half.
void CKCinematicScene::MakeAnInterruptFade()
{
    m_u32BandColour = WithAlpha(m_u32BandColour, 0);
    m_u8FadeAlpha = 0;
    ColourFadeBand(m_u32BandColour);
    m_fBandSpeed = 510.0f / DivisorTime(m_fFadeBandTime);
    m_u16State &= uint16_t(~eInterruptOpaque);
    if (CKSrvCinematic* pService = BandService())
    {
        pService->ShowFadeBand();
    }
    m_u8BandFlags |= eBandInterruptFade;
}

void CKCinematicScene::UpdateFadeInterrupt(IKTime* a_pTime)
{
    // The step is capped, never wrapped: an 8-bit wrap could make it 0 and
    // leave the skip covering the screen for ever. With a fade-band time of
    // 0 (a thousandth of a second) the screen is covered in one frame and
    // uncovered in the next.
    float const fStep = m_fBandSpeed * FrameDelta(a_pTime);
    // The range is tested before the cast, since converting a float too large for the integer is
    // undefined. The fraction is dropped: 510 per second over 1/60 s is 8.5, so the step is 8 and
    // covering takes 32 frames.
    unsigned const uStep = !(fStep > 0.0f) ? 0u : fStep >= 255.0f ? 255u : unsigned(fStep);
    // The lives are released at the start of the update after the one that covered the screen, so
    // the actors stay locked for the rest of the frame that moved them.
    if (m_u8LivesReleasePending)
    {
        LockHookLife(false);
        LockGroupLife(false);
        m_u8LivesReleasePending = 0;
    }
    CKSrvCinematic* pService = BandService();
    if (!(m_u16State & eInterruptOpaque))
    {
        // The sum is an unsigned int and cannot wrap at 256; 254 is the last value that still
        // counts as not covered.
        if (m_u8FadeAlpha + uStep > 254)
        {
            // The screen is covered: the world is put where the scene would have left it.
            m_u8FadeAlpha = 255;
            // Set before the triggers and listeners run; it sends later updates to the uncovering
            // half, so this block runs once per fade.
            m_u16State |= eInterruptOpaque;
            if (pService)
            {
                pService->HideBlackBands();
            }
            for (uint32_t i = 0; i < m_u32ActorCount; ++i)
            {
                CKCinematicSceneData* pActor = m_ppActors[i];
                if (pActor && (pActor->m_u8Flags & CKCinematicSceneData::eTakesPart))
                {
                    PutLikeMarker(pActor);
                }
            }
            // Fired after the actors have been placed, so the triggers find them at their markers.
            // The scene keeps its playing bit until the screen is uncovered again.
            m_EndTriggers.Activate();
            Warn(1);
            m_u8LivesReleasePending = 1;
            RestoreCameraAndTargetIfNecessary();
        }
        else
        {
            m_u8FadeAlpha = uint8_t(m_u8FadeAlpha + uStep);
        }
    }
    else if (m_u8FadeAlpha <= uStep)
    {
        m_u8FadeAlpha = 0;
        // The mask clears all three run-time bits, so a band start or stop animation cut short by
        // the skip is dropped with the fade; the on bit and both mode fields stay.
        m_u8BandFlags &= c_u8BandFlagsMask;
        // No triggers or listeners here: they had their turn when the screen was covered.
        m_u16State &= uint16_t(~(ePlaying | eStopRequested));
        if (pService)
        {
            pService->HideFadeBand();
        }
    }
    else
    {
        // The alpha is greater than the step in this branch, so the subtraction cannot go below
        // zero.
        m_u8FadeAlpha = uint8_t(m_u8FadeAlpha - uStep);
    }
    m_u32BandColour = WithAlpha(m_u32BandColour, m_u8FadeAlpha);
    ColourFadeBand(m_u32BandColour);
}
