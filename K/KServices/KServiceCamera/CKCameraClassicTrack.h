// The classic follow camera (7, 3): it stands at a distance and height from
// the service's targeted position, turns round it with the camera stick,
// moves between a near, a default and a far pose, swings back behind the
// target on demand and can switch to a first-person view. After placing the
// camera it runs the base's occlusion and ground repairs and its own
// distance and pose corrections.
#pragma once

#include "K/KBasic/CSmoothedValue.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

class CKSrvCamera;
class CSGLeaf;

class CKCameraClassicTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 3;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 199

    // Bits of the base's flag word this track reads.
    enum ECameraFlag : uint32_t
    {
        eCameraStickTurns = 0x2,
        eCameraPoseByActions = 0x4,
        eCameraPoseByStick = 0x8,
        eCameraBackAlign = 0x10,        // input only: the ground-test answer stays the base's bit 12
        eCameraFrozen = 0x200,          // placement and alignment leave the position alone
        eCameraPlayerMoved = 0x10000,   // this frame; stops the final sight test from moving it
        eCameraAlignBySpring = 0x20000,
    };
    // The track's own flag word.
    enum ETrackFlag : uint32_t
    {
        eTrackKeepOffset = 0x2,     // at Start, keep the previous camera's offset
        eTrackTrailing = 0x4,
        eTrackSquareToUp = 0x8,
        eTrackBehindFacing = 0x10,
        eTrackBackAligning = 0x20,  // run time
        eTrackFirstPersonAllowed = 0x80,
        eTrackFirstPerson = 0x100,  // run time
    };
    // Actions of the "Camera" input dictionary.
    enum EAction : uint8_t
    {
        eActionNearPose = 0,
        eActionFarPose = 1,
        eActionLookA = 2,
        eActionLookB = 3,
        eActionBackAlign = 4,
        eActionBackAlignGradual = 7,
    };
    static constexpr float c_fSlidingTimeStep = 0.025f;  // while the first slide holds the camera

    struct SPose
    {
        float m_fLookAtHeight = 0.0f;
        float m_fCameraHeight = 0.0f;
        float m_fDistance = 0.0f;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override { IKCamera::Destroy(); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the base record, then the fields below
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 as the base's, or short or non-finite

    void Start(CVector3 const* a_pStartPosition) override;  // the argument is not used
    void Pause() override {}
    void Stop() override { SetFirstPersonCamera(false); }
    void Resume() override {}
    void Update(float a_fDt) override;
    void FindAndRepairOcclusion(float a_fDt, CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition) override;
    float GetAboveGroundHeight() const override { return m_fAboveGroundHeight; }

    virtual void BackAlignCamera();
    virtual void BackAlignCameraFrameByFrame();
    virtual void ReleaseToNormalPosition();  // the default pose at once
    virtual void AlignCameraOnVector(CVector3 const& a_vDirection);
    virtual void SetFirstPersonCamera(bool a_bOn);  // only when allowed
    virtual bool GetFirstPersonCamera() const { return (m_u32TrackFlags & eTrackFirstPerson) != 0; }

    void InternAlignCameraOnVector(CVector3 const& a_vDirection);  // at once, even when frozen
    // Pulls a camera farther than 1.5 far distances back to the far distance; true when it moved.
    bool CheckAndRepairCameraPositionIfTooFarFromTarget(CVector3 const& a_vLookAt, CVector3& a_rvPosition) const;
    void CheckAndAdaptCameraPosition(CVector3& a_rvPosition);

    // ---- Level data ----
    uint32_t m_u32TrackFlags = 0;
    SPose m_FarPose;
    SPose m_NearPose;
    SPose m_DefaultPose;
    float m_fTurnSpeed = 0.0f;  // radians at full stick
    float m_fOffsetSmoothingSpeed = 0.0f;
    CSmoothedFloat32Linear m_TurnSmoother;
    CSmoothedFloat32Linear m_LookAtHeightOffset;
    CSmoothedFloat32Linear m_CameraHeightOffset;
    CSmoothedFloat32Linear m_DistanceOffset;
    float m_fLookAtShift = 0.0f;
    CVector3 m_vAlignStiffness;
    CVector3 m_vAlignFriction;
    float m_fFirstPersonYawSpeed = 0.0f;
    float m_fFirstPersonPitchSpeed = 0.0f;
    float m_fFirstPersonEyeHeight = 0.0f;
    float m_fMinSlideDistance = 0.0f;
    float m_fSlideHeightLimit = 0.0f;
    float m_fAboveGroundHeight = 0.0f;

    // ---- Run time ----
    CVector3 m_vLastTrailingDirection;
    CVector3 m_vAlignVelocity;
    uint32_t m_u32SavedFlags = 0;  // while in the first-person view
    uint8_t m_u8SavedSmoothCameraSet = 0;
    uint8_t m_u8SavedSmoothTargetSet = 0;
    uint8_t m_u8SavedSecuritizeSet = 0;

private:
    static constexpr unsigned c_uFieldCount = 37;  // the track's level fields, 4 bytes each

    void ReadFields(float const* a_pfFields);
    void WriteFields(float* a_pfFields) const;
    void UpdateInput(CKSrvCamera& a_rService, float a_fDt, float a_fDtPrime);
    void Place(CKSrvCamera& a_rService);
    void Update1stPersonCamera(CKSrvCamera& a_rService, float a_fDt);
    void SetCameraParamsFor1stPersonCamera();
    void RestoreCameraParamsAfter1stPersonCamera();
    void ApplyBackAlignSmoothToPosition(CVector3 const& a_vGoal, float a_fTime);
    void AdvanceOffsets(float a_fDt);
    float AlignmentTimeStep() const;
    bool ActionHeld(uint8_t a_u8Action) const;
    CSGLeaf* TargetLeaf() const;
};
