// The lightning object: an animated bolt model stretched and oriented
// between two points, or hanging from one point along the camera's up axis.
// Owners fill the data's run-time points and flags before a start; a stop
// clears them.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"
#include "SceneLib/src/plcore/LwColor.h"

class CAnimatedNode;
class CAnimation;
class CAnimationDictionary;

class CKLightningObjectFxData : public TKFxData<102, KMakeIdent(12, 101)>
{
public:
    enum EFlag : uint8_t
    {
        eFlagRandomPhase = 0x01,    // from the level data
        eFlagFollow = 0x02,         // run time: follow the points every frame
        eFlagRandomOffsets = 0x04,  // run time: offsets drawn along the offset direction
        eFlagPaint = 0x08,          // run time: the colour painted into the model
    };

    // Level pass after the header: duration, width scale, length, random-phase
    // flag, animation speed, colour; Save writes the same.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fDuration = 0.0f;
    float m_fWidthScale = 0.0f;
    float m_fLength = 0.0f;  // written back in follow mode
    float m_fAnimationSpeed = 0.0f;
    LwRGBA m_Color = {0, 0, 0, 0};
    uint8_t m_u8Flags = 0;
    // Filled by owners.
    CVector3 m_vStart;
    CVector3 m_vEnd;
    CVector3 m_vOffsetDirection;
    float m_fOffsetRange = 0.0f;
};

class CKLightningObjectNodeFx : public TKFx<IKNodeFx, 101, CKLightningObjectFxData>
{
public:
    void Destroy() override;  // the animation holder's too
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Level pass after the node (an animated node or none): the animation
    // holder, none or an animation dictionary.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Blend mode 2 on the first geometry; the animation from phase 0.
    int PostLoad(ESerializationType a_eType) override;
    void StartFx() override;                  // nothing without a node
    void StopFx() override;                   // white again when painted; run-time flags cleared; hidden
    void UpdateFx(IKTime* a_pTime) override;  // stops itself at its duration, or at once without a node

    CAnimatedNode* GetAnimatedNode() const;
    CAnimation* GetAnimation() const;  // the holder's first, once resolved
    void PaintPrelights(LwRGBA a_Color);

    CAnimationDictionary* m_pAnimations = nullptr;
    float m_fElapsed = 0.0f;
    CVector3 m_vStart;
    CVector3 m_vEnd;
    float m_fStartOffset = 0.0f;  // b, drawn at start
    float m_fEndOffset = 0.0f;    // c, drawn at start
};
