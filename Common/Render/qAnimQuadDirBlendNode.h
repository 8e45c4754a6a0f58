// Four-direction locomotion: a node that turns its shown angle toward a
// target at a limited speed and blends the animation of the angle's quadrant
// with its neighbour, both in phase; and a two-speed node that blends a slow
// and a fast four-direction node by a smoothed ratio, keeping their cycles
// in step. Neither owns its animations' resources beyond counted pointers.
#pragma once

#include "Common/Math/qTimeCurve.h"
#include "Common/Render/qAnimLerpNode.h"
#include "Common/Render/qAnimPlayNode.h"

class qCAnimQuadDirBlendNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimQuadDirBlendNode, qIAnimNode, 263057995)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    enum EAnim
    {
        Front,      // angle 0
        Back,       // angle +-pi
        Left,       // angle +pi/2
        Right,      // angle -pi/2
        Count
    };

    qCAnimQuadDirBlendNode();
    // Every field; the copy's lerp takes the copy's own play nodes.
    qCAnimQuadDirBlendNode(qCAnimQuadDirBlendNode const& a_ro);
    qCAnimQuadDirBlendNode& operator=(qCAnimQuadDirBlendNode const& a_ro);

    // Both play nodes get the skeleton and become the lerp's inputs (ratio 0).
    void SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void SetAnims(qCTResourcePtr<qCAnimation> const& a_pFront, qCTResourcePtr<qCAnimation> const& a_pBack,
                  qCTResourcePtr<qCAnimation> const& a_pLeft, qCTResourcePtr<qCAnimation> const& a_pRight);
    // Turns, picks the quadrant and its neighbour, then advances both.
    void Update(qSTime const& a_roTime) override;
    void Compute(qCLocalAnimPose& a_rPose) override { m_oLerp.Compute(a_rPose); }

    void SetSpeed(float a_fSpeed);                  // rate of both play nodes
    void SetCurTime(float a_fTime);                 // time of both play nodes
    void SetLoop(bool a_bLoop);
    void SetAngleSpeed(float a_fSpeed) { m_oAngleAlgo.m_fAngularSpeed = a_fSpeed; }
    float GetSpeed() const { return m_oPlay1.m_fSpeed; }
    float GetCurTime() const { return m_oPlay1.m_fTime; }
    bool GetLoop() const { return m_oPlay1.m_bLoop; }
    float GetDuration() const { return m_oPlay1.GetDuration(); }   // the current quadrant's animation
    float GetRatio() const { return m_oLerp.m_fRatio; }            // weight of the neighbour, at most 0.5

    float m_fTargetAngle = 0.0f;                    // radians
    float m_fCurAngle = 0.0f;
    qCSmoothAngleSpeedAlgo m_oAngleAlgo;            // 2 pi rad/s at construction
    qCTResourcePtr<qCAnimation> m_apAnims[Count];
    qCAnimLerpNode m_oLerp;                         // A = play node 1, B = play node 2
    qCAnimPlayNode m_oPlay1;                        // the quadrant's animation
    qCAnimPlayNode m_oPlay2;                        // the neighbour, at play node 1's time

private:
    void _Wire();
};

class qCAnimQuadDirTwoSpeedBlendNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimQuadDirTwoSpeedBlendNode, qIAnimNode, 263229485)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimQuadDirTwoSpeedBlendNode();
    qCAnimQuadDirTwoSpeedBlendNode(qCAnimQuadDirTwoSpeedBlendNode const& a_ro);
    qCAnimQuadDirTwoSpeedBlendNode& operator=(qCAnimQuadDirTwoSpeedBlendNode const& a_ro);

    void SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void SetLowSpeedAnims(qCTResourcePtr<qCAnimation> const& a_pFront, qCTResourcePtr<qCAnimation> const& a_pBack,
                          qCTResourcePtr<qCAnimation> const& a_pLeft, qCTResourcePtr<qCAnimation> const& a_pRight)
    {
        m_oSlow.SetAnims(a_pFront, a_pBack, a_pLeft, a_pRight);
    }
    void SetHighSpeedAnims(qCTResourcePtr<qCAnimation> const& a_pFront, qCTResourcePtr<qCAnimation> const& a_pBack,
                           qCTResourcePtr<qCAnimation> const& a_pLeft, qCTResourcePtr<qCAnimation> const& a_pRight)
    {
        m_oFast.SetAnims(a_pFront, a_pBack, a_pLeft, a_pRight);
    }
    // The other set's time in the same phase (left alone when a duration is 0).
    void SetLowSpeedCurTime(float a_fTime);
    void SetHighSpeedCurTime(float a_fTime);
    void SetLoop(bool a_bLoop);
    void SetAngleSpeed(float a_fSpeed);
    void SetAngle(float a_fAngle);                  // target of both sets
    void ForceAngle(float a_fAngle);                // target and current of both sets
    void SetSpeed(float a_fSpeed) { m_fSpeed = a_fSpeed; }
    void SetLerpSpeed(float a_fSpeed) { m_oRatio.m_fSpeed = a_fSpeed; }
    void SetLerpRatio(float a_fRatio) { m_oRatio.m_fTarget = a_fRatio; }
    void ForceLerpRatio(float a_fRatio) { m_oRatio.m_fTarget = m_oRatio.m_fCurrent = a_fRatio; }
    float GetSpeed() const { return m_fSpeed; }

    // Nothing at a speed not above 0. The dominant set leads the other's
    // phase and angle; both cycles last the ratio's mix of the two durations.
    void Update(qSTime const& a_roTime) override;
    void Compute(qCLocalAnimPose& a_rPose) override { m_oLerp.Compute(a_rPose); }

    float m_fSpeed = 1.0f;
    qCSmoothFloat m_oRatio;                         // {0, 0, 1}: 0 slow, 1 fast
    qCAnimLerpNode m_oLerp;                         // A = slow, B = fast
    qCAnimQuadDirBlendNode m_oSlow;
    qCAnimQuadDirBlendNode m_oFast;

private:
    void _Wire();
};
