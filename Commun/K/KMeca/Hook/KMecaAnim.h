// An animated node driven by its owner from a dictionary: the entry started
// at a time, the animation it plays, its time advanced or run back, and the
// end test (loop position plus the step reaching the duration). Each does
// nothing (or answers false) without a node, a dictionary or that entry.
#pragma once

#include "Commun/K/Tools/KTools.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace kmeca
{
inline CAnimation* Entry(CAnimationDictionary const* a_pAnims, unsigned a_uEntry)
{
    return a_pAnims && a_pAnims->m_ppAnimations && a_uEntry < a_pAnims->m_u32Count ? a_pAnims->m_ppAnimations[a_uEntry]
                                                                                  : nullptr;
}

inline void PlayEntry(CAnimatedNode* a_pNode, CAnimationDictionary const* a_pAnims, unsigned a_uEntry, float a_fTime)
{
    if (a_pNode && Entry(a_pAnims, a_uEntry))
    {
        a_pNode->SetNextAnimation(Entry(a_pAnims, a_uEntry), a_fTime);
    }
}

inline bool IsPlayingEntry(CAnimatedNode const* a_pNode, CAnimationDictionary const* a_pAnims, unsigned a_uEntry)
{
    return a_pNode && a_pNode->m_pNextAnimation && a_pNode->m_pNextAnimation == Entry(a_pAnims, a_uEntry);
}

inline bool IsAnimationEnding(CAnimatedNode const* a_pNode, float a_fStep)
{
    return a_pNode && a_pNode->m_pNextAnimation &&
           KIsAnimationEnding(a_pNode->m_fTime, a_pNode->GetCurrentAnimDuration(), a_fStep);
}
}  // namespace kmeca
