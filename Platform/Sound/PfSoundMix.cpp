// The block mix: every playing channel's gains (volumes, groups, 3D distance
// and pan), its source through the interpolating kernels, loop and end
// handling, then the master DSP chain. Runs under the system lock on the
// mixing thread: no allocation, no decoding, no callback; channel ends are
// queued for update and a stream running low wakes the stream thread.
#include "Platform/Sound/PfSoundMix.h"
#include "Platform/Sound/PfSound_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Resamples by linear interpolation and adds to the interleaved stereo output. Positions and
    // steps are 32.32 fixed point: whole frames in the upper half, the fraction in the lower. Each
    // output frame reads source frames i and i + 1, so the caller must make sure the one after the
    // last position is readable.
    template <uint32_t t_uChannels, bool t_bRing>
    void _pfSoundMixKernel(const float* a_pSource, uint64_t a_uBase, uint64_t a_uMask, uint64_t& a_ruPos,
                           uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains, float* a_pOut)
    {
        uint64_t uPos = a_ruPos;
        // Mono uses A for left and B for right. Stereo uses a 2 by 2 matrix: A and B weigh the
        // source's left and right into the left output, C and D into the right output.
        const float fGainA = a_pfGains[0], fGainB = a_pfGains[1];
        const float fGainC = t_uChannels == 2 ? a_pfGains[2] : 0.0f, fGainD = t_uChannels == 2 ? a_pfGains[3] : 0.0f;
        for (uint32_t k = 0; k < a_uCount; ++k, uPos += a_uStep)
        {
            // A position of 2.5 frames gives i = 2 and f = 0.5, so samples of 0.2 and 0.4 there
            // mix as 0.3.
            const uint64_t i = uPos >> 32;
            const float f = float(uint32_t(uPos)) * (1.0f / 4294967296.0f);
            // Masking wraps the index only when the ring's size is a power of two. Base and
            // neighbour are masked separately, since frame i may be the last slot and i + 1 the
            // first.
            const uint64_t i0 = t_bRing ? (a_uBase + i) & a_uMask : i;
            const uint64_t i1 = t_bRing ? (a_uBase + i + 1) & a_uMask : i + 1;
            if constexpr (t_uChannels == 1)
            {
                const float s = a_pSource[i0] + f * (a_pSource[i1] - a_pSource[i0]);
                a_pOut[2 * k] += s * fGainA;
                a_pOut[2 * k + 1] += s * fGainB;
            }
            else
            {
                const float l = a_pSource[2 * i0] + f * (a_pSource[2 * i1] - a_pSource[2 * i0]);
                const float r = a_pSource[2 * i0 + 1] + f * (a_pSource[2 * i1 + 1] - a_pSource[2 * i0 + 1]);
                a_pOut[2 * k] += l * fGainA + r * fGainB;
                a_pOut[2 * k + 1] += l * fGainC + r * fGainD;
            }
        }
        a_ruPos = uPos;
    }

    float _pfSoundMixDot(const PfVector& a, const PfVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    PfVector _pfSoundMixCross(const PfVector& a, const PfVector& b)
    {
        return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    }

    // Left and right gains of a 3D channel: distance roll-off, then a constant
    // power pan by the source's direction along the listener's right, blended
    // with the centre by the pan level.
    void _pfSoundMix3DGains(const PfSoundSystemImpl& a_rSystem, const PfChannelSlot& a_rSlot, float& a_rfLeft,
                            float& a_rfRight)
    {
        const PfVector& oListener = a_rSystem.m_oListenerPosition;
        const PfVector oDelta { a_rSlot.m_oPosition.x - oListener.x, a_rSlot.m_oPosition.y - oListener.y,
                                a_rSlot.m_oPosition.z - oListener.z };
        const float fDistance = std::sqrt(_pfSoundMixDot(oDelta, oDelta));
        const float fMin = a_rSlot.m_fMinDistance, fMax = a_rSlot.m_fMaxDistance;
        // Full gain up to the minimum distance. With a minimum of 1 and a maximum of 10, linear
        // roll-off gives 0.5 at distance 5.5 and 0 from 10 on, while the inverse law gives 0.25 at
        // 4 and stays at 0.1 beyond 10. The linear tests also prevent a division by zero when both
        // distances are equal.
        float fGain = 1.0f;
        if (a_rSlot.m_bLinearRolloff)
            fGain = fDistance <= fMin ? 1.0f : fDistance >= fMax ? 0.0f : (fMax - fDistance) / (fMax - fMin);
        else if (fDistance > fMin)
            fGain = fMin / std::min(fDistance, fMax);
        // The operands swap with the handedness so that the result points to the listener's right
        // in both systems: up (0,1,0) and forward (0,0,1) give (1,0,0) in the left-handed case.
        PfVector oRight = a_rSystem.m_bRightHanded
                              ? _pfSoundMixCross(a_rSystem.m_oListenerForward, a_rSystem.m_oListenerUp)
                              : _pfSoundMixCross(a_rSystem.m_oListenerUp, a_rSystem.m_oListenerForward);
        const float fRightLength = std::sqrt(_pfSoundMixDot(oRight, oRight));
        float fPan = 0.0f;
        // A source at the listener's position, or forward and up vectors that are parallel, has no
        // usable direction and stays centred. The clamp removes rounding beyond 1.
        if (fDistance > 1e-6f && fRightLength > 1e-6f)
            fPan = std::clamp(_pfSoundMixDot(oDelta, oRight) / (fDistance * fRightLength), -1.0f, 1.0f);
        // Maps the pan from -1..1 to an angle of 0 to 90 degrees. The centre is 45 degrees, where
        // sine and cosine are both about 0.707 and the summed power equals that of a hard pan.
        const float fAngle = (fPan + 1.0f) * 0.785398163f;
        const float fLevel = a_rSlot.m_fPanLevel;
        // A pan level of 0 gives 1 on both sides and a level of 1 the full pan; a centred source
        // at level 0.5 gets about 0.854 on each side.
        a_rfLeft = fGain * (1.0f - fLevel + fLevel * std::cos(fAngle));
        a_rfRight = fGain * (1.0f - fLevel + fLevel * std::sin(fAngle));
    }

    void _pfSoundMixSource(const PfSoundImpl& a_rSound, const float* a_pSource, uint64_t a_uBase, bool a_bRing,
                           uint64_t& a_ruPos, uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains,
                           float* a_pOut)
    {
        if (a_rSound.m_uChannels == 1)
        {
            if (a_bRing)
                PfSoundMixMonoRing(a_pSource, a_uBase, PfStreamRing::c_uMask, a_ruPos, a_uStep, a_uCount, a_pfGains,
                                   a_pOut);
            else
                PfSoundMixMono(a_pSource, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
        }
        else if (a_bRing)
            PfSoundMixStereoRing(a_pSource, a_uBase, PfStreamRing::c_uMask, a_ruPos, a_uStep, a_uCount, a_pfGains,
                                 a_pOut);
        else
            PfSoundMixStereo(a_pSource, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
    }

    // A sample in memory: loops wrap the position, the end frees the channel.
    void _pfSoundMixSample(PfSoundSystemImpl& a_rSystem, PfChannelSlot& a_rSlot, const float* a_pfGains,
                           float* a_pOut, uint32_t a_uFrames)
    {
        const PfSoundImpl& rSound = *a_rSlot.m_pSound;
        // The sample's length in the same 32.32 format as the position, so the two compare
        // directly.
        const uint64_t uLimit = rSound.m_uFrames << 32;
        uint32_t uDone = 0;
        for (;;)
        {
            // Checked before the test for a full block, so a sample that finishes exactly at the
            // block's end is wrapped or ended now and not one block later. It is a loop because a
            // large step can overshoot a short sample by more than one length.
            while (a_rSlot.m_uPos >= uLimit)
            {
                // A positive count is used up by one per wrap, zero ends the channel and a
                // negative count loops without end. A count of 2 therefore plays the sample three
                // times.
                if (!a_rSlot.m_bLoop || a_rSlot.m_iLoopsLeft == 0)
                {
                    a_rSystem.EndChannelLocked(a_rSlot);
                    return;
                }
                // Subtracting keeps the overshoot: in a sample of 100 frames, position 100.25
                // continues at 0.25 and the loop stays in step.
                a_rSlot.m_uPos -= uLimit;
                if (a_rSlot.m_iLoopsLeft > 0)
                    --a_rSlot.m_iLoopsLeft;
            }
            if (uDone == a_uFrames)
                return;
            // Splits the block where the sample ends, so that the next pass can wrap the position
            // and fill the rest.
            const uint32_t uCount = uint32_t(std::min<uint64_t>(a_uFrames - uDone,
                                                                PfSoundMixFramesBefore(a_rSlot.m_uPos, uLimit, a_rSlot.m_uStep)));
            _pfSoundMixSource(rSound, rSound.m_vFrames.data(), 0, false, a_rSlot.m_uPos, a_rSlot.m_uStep, uCount,
                              a_pfGains, a_pOut + 2 * uDone);
            uDone += uCount;
        }
    }

    // A stream: reads what the ring holds; an empty ring mixes silence and
    // holds the position; the ring's end after its last frame ends the channel.
    void _pfSoundMixStream(PfSoundSystemImpl& a_rSystem, PfChannelSlot& a_rSlot, const float* a_pfGains,
                           float* a_pOut, uint32_t a_uFrames)
    {
        const PfSoundImpl& rSound = *a_rSlot.m_pSound;
        PfStreamRing& rRing = rSound.m_pStream->m_oRing;
        uint64_t uRead = rRing.m_uRead.load(std::memory_order_relaxed);
        uint64_t uWritten = rRing.m_uWritten.load(std::memory_order_acquire);
        uint32_t uDone = 0;
        while (uDone < a_uFrames)
        {
            const uint64_t uAvailable = uWritten - uRead;
            // Interpolation needs the current frame and its successor. With 5 frames available the
            // position may start anywhere below 4, which is also the limit passed on as uAvailable
            // - 1.
            if (uAvailable >= 2 && (a_rSlot.m_uPos >> 32) + 1 < uAvailable)
            {
                const uint32_t uCount = uint32_t(std::min<uint64_t>(
                    a_uFrames - uDone, PfSoundMixFramesBefore(a_rSlot.m_uPos, (uAvailable - 1) << 32, a_rSlot.m_uStep)));
                _pfSoundMixSource(rSound, rRing.m_pFrames.get(), uRead, true, a_rSlot.m_uPos, a_rSlot.m_uStep, uCount,
                                  a_pfGains, a_pOut + 2 * uDone);
                uDone += uCount;
                // Whole frames move from the position to the read counter and only the fraction
                // stays: position 7.25 with uRead at 100 becomes 0.25 with uRead at 107.
                const uint64_t uConsumed = a_rSlot.m_uPos >> 32;
                uRead += uConsumed;
                a_rSlot.m_uStreamFrames += uConsumed;
                a_rSlot.m_uPos &= 0xffffffffu;
                continue;
            }
            // The end flag must be read before the counter is read again. In the opposite order,
            // frames written between the two reads could be missed and the stream cut short.
            const bool bEnd = rRing.m_bEnd.load(std::memory_order_acquire);
            const uint64_t uNow = rRing.m_uWritten.load(std::memory_order_acquire);
            if (uNow != uWritten)
            {
                uWritten = uNow;
                continue;
            }
            if (bEnd)
            {
                rRing.m_uRead.store(uRead, std::memory_order_release);
                a_rSystem.EndChannelLocked(a_rSlot);
                return;
            }
            break;                                  // starved: silence until the stream thread catches up
        }
        // Handing the counter back tells the writer which frames it may overwrite, so it is stored
        // only after they have been mixed.
        rRing.m_uRead.store(uRead, std::memory_order_release);
        // Asks for more once less than half the ring is filled. The exchange comes last so that
        // the flag is set only when a wake is really wanted, and it returns true while an earlier
        // request is pending, which avoids repeated signals.
        if (uWritten - uRead < PfStreamRing::c_uFrames / 2 && !rRing.m_bEnd.load(std::memory_order_relaxed) &&
            !rRing.m_bWakeAsked.exchange(true, std::memory_order_acq_rel))
            Pf::SemaphoreSignal(a_rSystem.m_pStreamWake, 1);
    }

    // A peak compressor with a fixed 4:1 ratio above the threshold.
    void _pfSoundMixCompress(PfDspImpl& a_rDsp, float* a_pOut, uint32_t a_uFrames)
    {
        const float fRate = float(c_uPfSoundMixRate);
        // Turns a time in milliseconds into a per-frame smoothing factor: 10 ms at 48000 frames
        // per second is 480 frames, giving about 0.998. A longer time brings the factor nearer to
        // 1 and slows the envelope.
        const float fAttack = std::exp(-1.0f / (a_rDsp.m_afParams[PfCompressor::Attack] * 0.001f * fRate));
        const float fRelease = std::exp(-1.0f / (a_rDsp.m_afParams[PfCompressor::Release] * 0.001f * fRate));
        const float fThreshold = a_rDsp.m_afParams[PfCompressor::Threshold];
        const float fMakeup = a_rDsp.m_afParams[PfCompressor::GainMakeup];
        // Carried over from the previous block; starting afresh each time would make the gain jump
        // at block borders.
        float fEnvelope = a_rDsp.m_fEnvelope;
        for (uint32_t k = 0; k < a_uFrames; ++k)
        {
            // One peak drives both sides, so they get the same gain and the stereo image does not
            // shift.
            const float fPeak = std::max(std::fabs(a_pOut[2 * k]), std::fabs(a_pOut[2 * k + 1]));
            const float fCoef = fPeak > fEnvelope ? fAttack : fRelease;
            fEnvelope = fCoef * fEnvelope + (1.0f - fCoef) * fPeak;
            // The floor stands for -180 dB and keeps the logarithm finite in silence.
            const float fOver = 20.0f * std::log10(std::max(fEnvelope, 1e-9f)) - fThreshold;
            // Taking off three quarters of the excess leaves a quarter: 8 dB over is reduced by 6
            // and comes out 2 over. The factor 0.05 is the division by 20 that turns decibels into
            // an amplitude.
            const float fGain = std::pow(10.0f, ((fOver > 0.0f ? -0.75f * fOver : 0.0f) + fMakeup) * 0.05f);
            a_pOut[2 * k] *= fGain;
            a_pOut[2 * k + 1] *= fGain;
        }
        a_rDsp.m_fEnvelope = fEnvelope;
    }
}

void PfSoundMixMono(const float* a_pSource, uint64_t& a_ruPos, uint64_t a_uStep, uint32_t a_uCount,
                    const float* a_pfGains, float* a_pOut)
{
    _pfSoundMixKernel<1, false>(a_pSource, 0, 0, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
}

void PfSoundMixStereo(const float* a_pSource, uint64_t& a_ruPos, uint64_t a_uStep, uint32_t a_uCount,
                      const float* a_pfGains, float* a_pOut)
{
    _pfSoundMixKernel<2, false>(a_pSource, 0, 0, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
}

// a_uBase is the running read counter and need not be wrapped beforehand; a_uMask must be the
// ring's frame count minus one.
void PfSoundMixMonoRing(const float* a_pRing, uint64_t a_uBase, uint64_t a_uMask, uint64_t& a_ruPos,
                        uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains, float* a_pOut)
{
    _pfSoundMixKernel<1, true>(a_pRing, a_uBase, a_uMask, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
}

void PfSoundMixStereoRing(const float* a_pRing, uint64_t a_uBase, uint64_t a_uMask, uint64_t& a_ruPos,
                          uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains, float* a_pOut)
{
    _pfSoundMixKernel<2, true>(a_pRing, a_uBase, a_uMask, a_ruPos, a_uStep, a_uCount, a_pfGains, a_pOut);
}

// Takes the lock and hands on. Code that already holds m_oLock has to call MixLocked instead, as a
// std::mutex cannot be locked twice by one thread.
void PfSoundSystemImpl::Mix(float* a_pOut, uint32_t a_uFrames)
{
    std::lock_guard<std::mutex> oLock(m_oLock);
    MixLocked(a_pOut, a_uFrames);
}

void PfSoundSystemImpl::MixLocked(float* a_pOut, uint32_t a_uFrames)
{
    // The kernels add to the buffer, so it must start at zero; with no active channel the block is
    // plain silence.
    std::memset(a_pOut, 0, sizeof(float) * 2 * a_uFrames);
    for (PfChannelSlot& rSlot : m_vSlots)
    {
        // A paused channel is skipped entirely, so its position stands still and it resumes where
        // it stopped.
        if (!rSlot.m_bActive || rSlot.m_bPaused || (rSlot.m_pGroup && rSlot.m_pGroup->m_bPaused))
            continue;
        const PfSoundImpl& rSound = *rSlot.m_pSound;
        // The channel's group and the sound's group both count: a volume of 0.5 with groups at 0.8
        // and 0.5 gives 0.2.
        float fGain = rSlot.m_fVolume;
        if (rSlot.m_pGroup)
            fGain *= rSlot.m_pGroup->m_fVolume;
        if (rSound.m_pGroup)
            fGain *= rSound.m_pGroup->m_fVolume;
        float fLeft = fGain, fRight = fGain;
        if (rSlot.m_b3D)
        {
            _pfSoundMix3DGains(*this, rSlot, fLeft, fRight);
            fLeft *= fGain;
            fRight *= fGain;
        }
        // A 2D stereo source keeps its sides; a 3D one is heard from one point.
        float afGains[4] = { fLeft, fRight, 0.0f, 0.0f };
        if (rSound.m_uChannels == 2)
        {
            if (rSlot.m_b3D)
            {
                // Each output gets the average of both source sides, so a source with equal sides
                // is as loud as a mono one and not twice as loud.
                afGains[0] = afGains[1] = 0.5f * fLeft;
                afGains[2] = afGains[3] = 0.5f * fRight;
            }
            else
            {
                afGains[0] = fGain;
                afGains[1] = afGains[2] = 0.0f;
                afGains[3] = fGain;
            }
        }
        if (rSound.IsStream())
            _pfSoundMixStream(*this, rSlot, afGains, a_pOut, a_uFrames);
        else
            _pfSoundMixSample(*this, rSlot, afGains, a_pOut, a_uFrames);
    }
    // Runs after all channels are summed, on the whole mix in place, so each active unit works on
    // the output of the one before it in the chain.
    for (PfDspImpl* pDsp : m_vChain)
        if (pDsp->m_bActive && !pDsp->m_bBypass)
            _pfSoundMixCompress(*pDsp, a_pOut, a_uFrames);
}
