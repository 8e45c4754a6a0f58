// The follow-path component: a point advanced along a 3D line at a set speed
// every frame of its owner's scene, looping or going back and forth. It only
// holds the point; moving the owner with it is the owner's business.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Math/qLine3d.h"

class qCGoCptFollowPath : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptFollowPath, qCGoComponent, 3931749)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptFollowPath();

    // The component's part, the path, ping-pong, speed, loop. A speed that is
    // not a number fails the load; a finite one is clamped into 0..100.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                     // length measured, back at the start, forward
    void OnGameUnregister() override { qCGoComponent::OnGameUnregister(); }
    // Advances by the owner scene's frame delta; the argument is not used.
    void GameUpdate(qSTime const& a_rTime) override;
    bool IsGameUpdatable() const override { return true; }

    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float a_fSpeed) { m_fSpeed = a_fSpeed; }
    bool GetLoop() const { return m_bLoop; }
    void SetLoop(bool a_bLoop) { m_bLoop = a_bLoop; }
    bool GetPingPong() const { return m_bPingPong; }
    void SetPingPong(bool a_bPingPong) { m_bPingPong = a_bPingPong; }

    qCVec3 const& GetCurrentPoint() const { return m_v3CurrentPoint; }
    float GetPathLength() const { return m_fPathLength; }
    float GetDistance() const { return m_fDistance; }
    int GetDirection() const { return m_iDirection; }

    qCLine3d m_oPath;

private:
    bool m_bPingPong = true;
    bool m_bLoop = true;
    float m_fSpeed = 2.0f;                              // metres per second
    qCVec3 m_v3CurrentPoint;
    float m_fPathLength = 0.0f;                         // run-time values, set at registration
    float m_fDistance = 0.0f;
    int m_iDirection = 1;
};
