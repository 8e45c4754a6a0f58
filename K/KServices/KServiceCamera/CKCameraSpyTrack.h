// The spy track (7, 8): stays in place, follows the target with braked
// smoothing, and lets the player slide and zoom it through the "Camera"
// input dictionary. Without a dictionary every action reads 0: it follows.
#pragma once

#include "K/KBasic/CSmoothedValue.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraSpyTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 8;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 519

    // The dictionary's actions.
    enum EAction : uint8_t
    {
        eActionBack = 0,      // -z
        eActionForward = 1,   // +z
        eActionLeft = 2,      // -x
        eActionRight = 3,     // +x
        eActionFollow = 4,
        eActionSecondHeight = 5,
        eActionFirstHeight = 6,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut or not finite

    void Start(CVector3 const*) override;
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;

    // The camera over t at height h, turned by the elevation about x.
    CVector3 Elevated(CVector3 const& a_vTarget, float a_fHeight) const;

    float m_fFirstHeight = 0.0f;
    float m_fSecondHeight = 0.0f;
    float m_fTargetFollowSpeed = 0.0f;
    float m_fCameraSpeed = 0.0f;  // also the player's slides
    float m_fBrakingPercentage = 0.0f;
    float m_fElevation = 0.0f;  // degrees

    CSmoothedFloat32Linear m_Height;
    CSmoothedCVector3AcceleratedLinear m_SmoothedTarget;
    CSmoothedCVector3AcceleratedLinear m_SmoothedPosition;
    float m_fTargetBraking = 0.0f;
    float m_fPositionBraking = 0.0f;
    CVector3 m_vLastLeafPosition;
    CVector3 m_vLastPositionGoal;

private:
    // False, nothing moved, when the smoother is stopped or on its goal.
    static bool StepSmoother(CSmoothedCVector3AcceleratedLinear& a_rSmoother, CVector3 const& a_vGoal,
                             float a_fBraking, float a_fSpeed, float a_fDt);
};
