// The animation's extended data and key-frame counting.
#include "K/KModules/KGL/Animation/CAnimation.h"

#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

// Reads and writes the 16 bytes of engine data kept at the tail of an animation's custom data, and
// counts how many of a bone's keys a given time has reached. The animation's own Load reads into a
// local copy and stores it only after a full read, so a short file leaves the animation as it was.
// Key counting relies on the first keys standing in front, one per bone, and on the later keys'
// prevFrame links.
bool CAnimation::CKExtendedAnimationData::Load(IKFile* a_pFile)
{
    return KFileReadExact(a_pFile, &m_fRadius, 4) && KFileReadExact(a_pFile, &m_vCenter, 12);
}

bool CAnimation::CKExtendedAnimationData::Save(IKFile* a_pFile) const
{
    return a_pFile->Write(&m_fRadius, 4) == 4 && a_pFile->Write(&m_vCenter, 12) == 12;
}

// Counts back from the end, so what the scheme keeps in front is left alone: with 40 bytes of
// custom data the result is at offset 24.
CAnimation::CKExtendedAnimationData* CAnimation::GetExtendedData()
{
    if (!schemeData || !schemeInfo || schemeInfo->schemeDataSize < LwInt32(sizeof(CKExtendedAnimationData)))
    {
        return nullptr;
    }
    return reinterpret_cast<CKExtendedAnimationData*>(static_cast<uint8_t*>(schemeData) + schemeInfo->schemeDataSize -
                                                      sizeof(CKExtendedAnimationData));
}

bool CAnimation::Load(IKFile* a_pFile)
{
    CKExtendedAnimationData data;
    if (!data.Load(a_pFile))
    {
        return false;
    }
    CKExtendedAnimationData* pData = GetExtendedData();
    if (!pData)
    {
        return false;
    }
    pData->CopyParams(&data);
    return true;
}

bool CAnimation::IsAnimationCompatible(CAnimatedNode const* a_pNode) const
{
    return a_pNode && IsAnimationCompatible(a_pNode->GetNbBones());
}

unsigned CAnimation::GetNbPlayedKeyFrames(float a_fTime, unsigned a_uBone) const
{
    if (a_uBone >= unsigned(keyFrameCount > 0 ? keyFrameCount : 0))
    {
        return 0;
    }
    // The negated test also catches a NaN time, which answers 1 like a negative one.
    if (!(a_fTime >= 0.0f))
    {
        return 1;
    }
    // The reader leaves a bone's first key without a previous link: its chain
    // is walked forward, each key followed by the later one that links to it.
    unsigned uPlayed = 1;
    // With two bones, bone 0 may own keys 0, 2 and 4 at times 0, 0.5 and 1: at time 0.6 key 2
    // counts and key 4 does not, which gives 2.
    int iCurrent = int(a_uBone);
    for (int iSteps = 0; iSteps < keyFrameCount; ++iSteps)
    {
        auto const* pCurrent = static_cast<LtAnimKeyFrameBase const*>(_ltAnimKeyFrame(this, iCurrent));
        int iNext = -1;
        for (int i = iCurrent + 1; i < keyFrameCount; ++i)
        {
            if (static_cast<LtAnimKeyFrameBase const*>(_ltAnimKeyFrame(this, i))->prevFrame == pCurrent)
            {
                iNext = i;
                break;
            }
        }
        if (iNext < 0)
        {
            break;
        }
        if (static_cast<LtAnimKeyFrameBase const*>(_ltAnimKeyFrame(this, iNext))->time <= a_fTime)
        {
            ++uPlayed;
        }
        iCurrent = iNext;
    }
    return uPlayed;
}
