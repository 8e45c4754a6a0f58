// Plays animatics on a skeleton: a cross-fade blend node plays the animation
// while the animatic's own timeline is kept in step with it ("progress":
// the animation time, or duration minus it for a reversed animatic), also
// across loops. The node points at animatics; their groups own them.
#pragma once

#include "Common/Animatic/qAnimatic.h"
#include "Common/Render/qAnimBlendNode.h"

// A request to play one animatic. The speed includes the animatic's own
// speed factor; the leading root offset starts at zero, as in any copy of
// the play parameters.
class qCAnimaticPlay : public qCAnimPlayParam
{
public:
    qCAnimaticPlay(qCAnimatic& a_roAnimatic, bool a_bLoop, qSRootMotion::EType a_eMode, float a_fStartTime,
                   float a_fSpeed, float a_fEventTime)
        : qCAnimPlayParam(a_bLoop, a_eMode, a_fStartTime, a_fSpeed * a_roAnimatic.m_fPlaySpeed, a_fEventTime),
          m_pAnimatic(&a_roAnimatic)
    {
    }
    qCAnimaticPlay(qCAnimatic& a_roAnimatic, qCAnimPlayParam const& a_roParam)
        : qCAnimPlayParam(a_roParam), m_pAnimatic(&a_roAnimatic)
    {
        m_fSpeed *= a_roAnimatic.m_fPlaySpeed;
    }
    qCAnimaticPlay(qCAnimaticPlay const& a_ro) : qCAnimPlayParam(a_ro), m_pAnimatic(a_ro.m_pAnimatic) {}

    qCAnimatic* m_pAnimatic;                        // not owned
};

class qCAnimaticBlendNode
{
public:
    qCAnimaticBlendNode() = default;
    qCAnimaticBlendNode(qCAnimaticBlendNode const&) = delete;
    qCAnimaticBlendNode& operator=(qCAnimaticBlendNode const&) = delete;

    // An immediate switch; the timeline restarts at 0. Not mirrored.
    void SetAnimatic(qCAnimaticPlay const& a_roPlay);
    // An immediate switch (mirrored when reversed); the timeline is placed at
    // the start time without playing.
    void SetAnimaticPose(qCAnimaticPlay const& a_roPlay);
    // Nothing when that animatic is current and the play loops; else a fade
    // (mirrored when reversed) and the timeline restarted at the start time.
    void BlendAnimatic(qCAnimaticPlay const& a_roPlay, float a_fBlendTime);
    // A fade from a frozen snapshot, which comes back for the caller to edit.
    // Not mirrored; the timeline restarts at 0.
    qCLocalAnimPose& BlendAnimaticFromCurrentPose(qCAnimaticPlay const& a_roPlay, float a_fBlendTime);
    void ClearAnimatics();
    void SetAnimationSpeed(float a_fSpeed) { m_oBlendNode.SetAnimationSpeed(a_fSpeed); }

    float GetCurrentAnimaticDuration() const;       // 0 without current animatic
    // The progress through the current animatic; 0 without one, and 0 for a
    // reversed one whose animation is not loaded.
    float GetCurrentAnimaticTime() const;
    bool IsCurrentAnimaticFinished(float a_fLookAhead) const;
    // Advances the blend node, then the current timeline up to the new
    // progress (to its end and from 0 again when the animation wrapped).
    // Nothing at all while the current animatic's animation is not loaded.
    void Update(qSTime const& a_roTime);

    qCAnimatic* GetCurrentAnimatic() const { return m_pCurAnimatic; }

    qCAnimatic* m_pPrevAnimatic = nullptr;          // not owned
    qCAnimatic* m_pCurAnimatic = nullptr;           // not owned
    qCAnimBlendNode m_oBlendNode;

private:
    void _StopCurrentCinematic();
    void _Switch(qCAnimatic* a_pAnimatic);          // previous := current := the new one
};
