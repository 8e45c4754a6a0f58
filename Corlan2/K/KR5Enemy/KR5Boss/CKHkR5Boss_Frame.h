// What the boss's own sources share inside one frame: the frame's delta,
// its nodes taken as animated nodes, the two-bit fields of its phase and
// request words and the played-through tests of a node's clip, forwards
// and backwards. Only the boss's sources include this.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace r5boss
{
// Where the two-bit fields lie in the phase and request words.
constexpr unsigned c_uTrailShift = 9;
constexpr unsigned c_uIrisShift = 11;
constexpr unsigned c_uLeverShift = 13;
constexpr unsigned c_uHitPointShift = 17;
constexpr unsigned c_uLeverEffectShift = 19;
constexpr unsigned c_uRayShift = 21;

inline float FrameDelta(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

inline uint32_t Field(uint32_t a_u32Word, unsigned a_uShift)
{
    return (a_u32Word >> a_uShift) & 3u;
}
inline void SetField(uint32_t& a_ru32Word, unsigned a_uShift, uint32_t a_u32Value)
{
    a_ru32Word = (a_ru32Word & ~(3u << a_uShift)) | ((a_u32Value & 3u) << a_uShift);
}

template <class TNode>
CAnimatedNode* AnimatedOf(TNode* a_pNode)
{
    return a_pNode && a_pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(a_pNode)
                                                                       : nullptr;
}

// A dictionary's animation; null for a number beyond it.
inline CAnimation* AnimationOf(CAnimationDictionary const* a_pAnims, uint32_t a_u32Anim)
{
    bool const bKnown = a_pAnims && a_pAnims->m_ppAnimations && a_u32Anim < a_pAnims->m_u32Count;
    return bKnown ? a_pAnims->m_ppAnimations[a_u32Anim] : nullptr;
}

// That animation of the dictionary from its start; nothing when either is missing.
inline void PlayOn(CAnimatedNode* a_pNode, CAnimationDictionary const* a_pAnims, uint32_t a_u32Anim)
{
    CAnimation* pAnimation = AnimationOf(a_pAnims, a_u32Anim);
    if (a_pNode && pAnimation)
    {
        a_pNode->SetNextAnimation(pAnimation, 0.0f);
    }
}

// Played backwards, the clip is through once t − trunc(t / d) × d − dt < 0;
// a clip without length is through at once.
inline bool IsRewound(CAnimatedNode const& a_rNode, float a_fDt)
{
    float const fDuration = a_rNode.GetCurrentAnimDuration();
    if (!(fDuration > 0.0f))
    {
        return true;
    }
    float const fTime = a_rNode.m_fTime;
    return fTime - std::trunc(fTime / fDuration) * fDuration - a_fDt < 0.0f;
}
// A fixed bound on the angle acos(c) between two unit vectors, told from the
// cosine c alone wherever it lies clear of the bound: 1e-4 rad either side is
// thousands of times acos's own rounding, so only cosines in that narrow band
// still need acos to give its exact answer.
struct SAngleBound
{
    float m_fSureWithin;  // cosines at or above: the angle is surely under the bound
    float m_fSureBeyond;  // cosines below: surely over it
};

inline SAngleBound AngleBound(double a_f64Radians)
{
    constexpr double c_f64Band = 1e-4;
    return {float(std::cos(std::max(0.0, a_f64Radians - c_f64Band))), float(std::cos(a_f64Radians + c_f64Band))};
}

// a_Exact() is the comparison by acos itself, asked only inside the band (and
// of a NaN cosine, which neither side holds).
template <class TExact>
bool IsWithinAngle(float a_fCos, SAngleBound const& a_rBound, TExact&& a_Exact)
{
    if (a_fCos >= a_rBound.m_fSureWithin)
    {
        return true;
    }
    if (a_fCos < a_rBound.m_fSureBeyond)
    {
        return false;
    }
    return a_Exact();
}
}  // namespace r5boss
