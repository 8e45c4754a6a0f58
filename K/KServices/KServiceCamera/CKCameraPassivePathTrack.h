// The passive path track (7, 10): a camera riding a sampled spline of the
// level and looking at the target. No player input: a damped spring moves it
// along the path to keep its distance to the target inside a band, or to
// hold a lead ahead of or behind the target's projection. Never repairs.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKSpline4L;

class CKCameraPassivePathTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 10;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 647

    enum EFlag : uint8_t
    {
        eModeMask = 0x07,              // 0-2 keep a distance, 3 projected, 4 projected with spring, 5-7 still
        eFlagHeightInDistance = 0x08,  // the height difference counts in the distance
        eFlagSideOffset = 0x20,        // the look-at point follows the leader's motion sideways
        eFlagLoop = 0x40,
        eFlagLeadAhead = 0x80,         // run time: the projected modes lead the target along the path
    };
    static constexpr float c_fGapLimit = 100000.0f;
    static constexpr float c_fStillMove = 0.00001f;  // a move this small stops the spring
    static constexpr float c_fLoopSettleSpeed = 0.2f;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // and the path's
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 0 when cut, a value is not finite, a squared distance or a speed is
    // negative, or the path is not a sampled spline.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Start(CVector3 const*) override;  // the argument is not read
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    float GetRollAngle() const override { return m_fRollAngle; }

    // Raises (o >= 0) or lowers (o < 0) the camera by the height offset,
    // bounded by the targeted height plus the height bound.
    void ApplyCameraOffsetBoundedByHeightFromPath(CVector3& a_rvCamera, CVector3 const& a_vTargeted) const;
    // Shifts the look-at point sideways by the side offset, which follows the
    // leader's motion across the view when the target is the leader.
    void ModifyTargetPositionWithCurrentTargetOffsetLR(float a_fDt, CVector3 const& a_vCamera, CVector3& a_rvLookAt);

    // Level data.
    CKSpline4L* m_pPath = nullptr;
    float m_fLookAtHeight = 0.0f;
    float m_fHeightBound = 0.0f;
    float m_fMaxDistance2 = 0.0f;  // also: its root is the lead in the projected modes
    float m_fMinDistance2 = 0.0f;
    float m_fStiffness = 0.0f;
    float m_fDamping = 0.0f;
    float m_fMaxPathSpeed = 0.0f;  // path length per second
    float m_fCameraHeightOffset = 0.0f;
    float m_fSideOffsetFactor = 0.0f;
    float m_fSideOffsetSpeed = 0.0f;  // per second
    float m_fRollAngle = 0.0f;        // radians
    uint8_t m_u8Flags = 0;

    // Run time.
    float m_fParameter = 0.0f;  // length along the path
    float m_fRestGap = 0.0f;
    float m_fGap = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fLastDirection = 1.0f;
    float m_fSideOffset = 0.0f;

private:
    unsigned Mode() const { return m_u8Flags & eModeMask; }
    bool IsLooped() const { return (m_u8Flags & eFlagLoop) != 0; }
    CVector3 PathPoint(float a_fParameter, CVector3* a_pTangent = nullptr) const;
    // The projection of the point moved by the lead (ahead with the lead bit), wrapped on a loop.
    float LeadParameter(CVector3 const& a_vPoint) const;
    // One spring step on gap a_fGap in a_fDirection; limits the parameter
    // (telling whether it did); answers how far the parameter moved.
    float SpringStep(float a_fGap, float a_fDirection, float a_fDt, bool* a_pbLimited = nullptr);
    // The distance-keeping modes: a move toward the band, or the coast inside it.
    void KeepDistance(CVector3 const& a_vLookAt, float a_fDt);
    // After a chosen move: a small move or a reversal stops the spring.
    void EndMove(float a_fMoved, float a_fDirection);
    // The side offset applied to the look-at point and the camera, the camera kept on the path.
    void ApplySideOffset(float a_fDt, CVector3& a_rvCamera, CVector3& a_rvLookAt);
};
