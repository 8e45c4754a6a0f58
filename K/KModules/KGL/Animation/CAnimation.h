// The game engine's skeletal animation: the scene library's animation under
// the engine's name (same layout, no data of its own), whose custom data
// ends with 16 bytes of the engine's: the bounding sphere the animated
// model covers while it plays. Read by the animation manager; never written
// by the game engine.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "SceneLib/tool/anim/LtAnim.h"

class CAnimatedNode;
class IKFile;

class CAnimation : public LtAnimAnimation
{
public:
    // 16 bytes: radius, then centre.
    struct CKExtendedAnimationData
    {
        bool Load(IKFile* a_pFile);  // false when the file ends first
        bool Save(IKFile* a_pFile) const;
        void CopyParams(CKExtendedAnimationData const* a_pOther) { *this = *a_pOther; }

        float m_fRadius = 0.0f;
        CVector3 m_vCenter;
    };
    static_assert(sizeof(CKExtendedAnimationData) == 16, "the extended data is 16 bytes");

    static CAnimation* Of(LtAnimAnimation* a_pAnimation) { return static_cast<CAnimation*>(a_pAnimation); }

    // The extended data that follows the animation's chunk, into the last 16
    // bytes of its custom data; false when the file ends or the custom data
    // has no room for it.
    bool Load(IKFile* a_pFile);
    CKExtendedAnimationData* GetExtendedData();  // null without room
    // At least two keys per bone of a skeleton of that many bones.
    bool IsAnimationCompatible(unsigned a_uBones) const
    {
        return keyFrameCount >= 0 && uint64_t(keyFrameCount) >= 2 * uint64_t(a_uBones);
    }
    bool IsAnimationCompatible(CAnimatedNode const* a_pNode) const;  // of the node's skeleton
    // 1 plus the bone's later keys whose time is at most a_fTime (1 for a
    // negative time); 0 for a bone outside the keys.
    unsigned GetNbPlayedKeyFrames(float a_fTime, unsigned a_uBone) const;
};
static_assert(sizeof(CAnimation) == sizeof(LtAnimAnimation), "the engine's animation adds no data");
