// The mixer's kernels: one source read with linear interpolation at a 32.32
// fixed-point position and step, added into interleaved stereo float frames.
// They allocate nothing, lock nothing and call nothing; the block mix of the
// system (PfSoundSystemImpl::Mix) is built on them.
#pragma once

#include <cstdint>

// Output frames until the position's whole part reaches a_uLimit (32.32, past
// a_uPos), stepping a_uStep (> 0) each.
inline uint64_t PfSoundMixFramesBefore(uint64_t a_uPos, uint64_t a_uLimit, uint64_t a_uStep)
{
    return a_uPos >= a_uLimit ? 0 : (a_uLimit - a_uPos + a_uStep - 1) / a_uStep;
}

// Adds a_uCount frames of a mono (gains: left, right) or stereo (gains: left
// from left, left from right, right from left, right from right) source to
// a_pOut. Frames i and i + 1 of the whole part of the position are read; the
// position advances by a_uStep per frame.
void PfSoundMixMono(const float* a_pSource, uint64_t& a_ruPos, uint64_t a_uStep, uint32_t a_uCount,
                    const float* a_pfGains, float* a_pOut);
void PfSoundMixStereo(const float* a_pSource, uint64_t& a_ruPos, uint64_t a_uStep, uint32_t a_uCount,
                      const float* a_pfGains, float* a_pOut);
// The same from a ring of 2^n frames (a_uMask = 2^n - 1) whose frame 0 of the
// position is at index a_uBase.
void PfSoundMixMonoRing(const float* a_pRing, uint64_t a_uBase, uint64_t a_uMask, uint64_t& a_ruPos,
                        uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains, float* a_pOut);
void PfSoundMixStereoRing(const float* a_pRing, uint64_t a_uBase, uint64_t a_uMask, uint64_t& a_ruPos,
                          uint64_t a_uStep, uint32_t a_uCount, const float* a_pfGains, float* a_pOut);
