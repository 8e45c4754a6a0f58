// The second follow camera (7, 12): it keeps its own camera matrix, turns
// round the target with an accelerated turn speed, zooms between four
// framing positions, shifts the look-at point sideways with the leader's
// motion, reframes by itself as the target walks away or towards it, and
// repairs occlusion with a spring that carries the camera back to a free
// point over several frames. Its work runs in a one-state state machine.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKSrvCamera;
struct CMatrix34;

class CKCameraClassicTrack2 : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 12;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 775

    enum E_CT2_CAMERA_POSITION : uint8_t
    {
        eCT2PositionNear = 0,     // near and low
        eCT2PositionFar = 1,      // far and high: the upper limits of the current offsets
        eCT2PositionDefault = 2,  // taken at Start, returned to as the target walks away
        eCT2PositionClose = 3,    // approached as the target walks towards the camera (its camera height unused)
        eCT2PositionCount = 4,
    };
    // Which current offsets a framing move changes.
    enum EOffset : uint8_t
    {
        eOffsetTargetHeight = 0x1,
        eOffsetDistance = 0x2,
        eOffsetCameraHeight = 0x4,
        eOffsetAll = 0x7,
    };
    // What the player's input did this frame.
    enum EInput : uint32_t
    {
        eInputTurned = 0x1,
        eInputZoomed = 0x2,
    };
    enum ECameraFlag : uint32_t
    {
        eCameraPlayerMoved = 0x10000,  // turned or zoomed this frame
    };
    enum EStateEvent : uint8_t
    {
        eStateUpdate = 0,
        eStateEnter = 1,
        eStateLeave = 2,
    };
    static constexpr uint8_t c_u8NoState = 0xFF;
    static constexpr uint8_t c_u8NoMode = 0xFF;
    static constexpr uint8_t c_u8StateExplore = 0;
    static constexpr float c_fSnapDistance = 0.2f;  // the spring point joins the free point this close

    // A state: given the event, the other state (next on leave, previous on
    // enter) and the time step, answers the next state.
    using StateFunc = uint8_t (CKCameraClassicTrack2::*)(uint8_t a_u8Event, uint8_t a_u8Other, float a_fDt);
    static StateFunc const m_sapUpdateFunc[1];

    CKCameraClassicTrack2() = default;
    ~CKCameraClassicTrack2() override { Destroy(); }
    CKCameraClassicTrack2(CKCameraClassicTrack2 const&) = delete;
    CKCameraClassicTrack2& operator=(CKCameraClassicTrack2 const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // frees the camera matrix
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the base record, then the fields below
    // 0 as the base's, or when the fields are cut short or one is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // level data: creates the camera matrix

    void Start(CVector3 const* a_pStartPosition) override;
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    void FindAndRepairOcclusion(float a_fDt, CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition) override;
    void FindGroundContact(CVector3 a_vTarget, CVector3& a_rvPosition) override;
    float GetAboveGroundHeight() const override { return m_fAboveGroundHeight; }

    CSGLeaf* GetTargetedLeaf() const;
    CVector3 GetTargetedPositionReferenceForTarget() const;
    CVector3 GetTargetedPositionReferenceForCamera() const;
    void ForceCurrentCameraOffsetYFromPosition(E_CT2_CAMERA_POSITION a_ePosition);
    void ForceCurrentTargetOffsetYFromPosition(E_CT2_CAMERA_POSITION a_ePosition);
    void ComputeTargetFromOffsets();  // look-at = targeted position raised by the current target height
    // A framing the game asks for (a mode is a framing position; another
    // value cancels): while no zoom input comes, the current offsets move
    // towards it at the factor times the maximum zoom speed instead of
    // following the target's motion, until they are there. A player's zoom
    // or a Start cancels it.
    void SetMode(uint8_t a_u8Mode, float a_fFactor);

    uint8_t ExploreState(uint8_t a_u8Event, uint8_t a_u8Other, float a_fDt);
    void ExploreUpdate(float a_fDt);
    uint32_t ExploreComputeOffsetsAndRotationFromInputs(float a_fDt, CMatrix34& a_rMatrix);
    bool ExploreComputeOffsetsFromTargetedPositionMove(CMatrix34 const& a_Matrix);
    // Moves the offsets of the mask towards the position's so that they arrive together; false when none moved.
    bool AdaptTargetAndCameraCurrentOffset(float a_fAmount, E_CT2_CAMERA_POSITION a_ePosition, uint8_t a_u8Mask);
    void ComputeCameraFromOffsets(CVector3 const& a_vLookAt, CMatrix34& a_rMatrix);
    void ForceCurrentOffsetsFromPosition(CVector3 const& a_vLookAt, CVector3 const& a_vCamera);
    void ModifyTargetPositionWithCurrentTargetOffsetLR(float a_fDt, CMatrix34 const& a_Matrix, CVector3& a_rvLookAt);
    void FindAndRepairOcclusionOnStart(CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition);

    // ---- Level data ----
    float m_fMaxZoomSpeed = 0.0f;
    float m_fZoomAcceleration = 0.0f;
    float m_fMaxTurnSpeed = 0.0f;     // degrees per second
    float m_fTurnAcceleration = 0.0f;  // degrees per second per second
    float m_afTargetHeight[eCT2PositionCount] = {};
    float m_afDistance[eCT2PositionCount] = {};
    float m_afCameraHeight[eCT2PositionCount] = {};
    float m_fSideOffsetFactor = 0.0f;
    float m_fSideOffsetSpeed = 0.0f;
    float m_fMaxVerticalSpeed = 0.0f;
    float m_fAboveGroundHeight = 0.0f;
    float m_fZoomDelay = 0.0f;

    // ---- Run time ----
    CMatrix34* m_pMatrix = nullptr;
    StateFunc const* m_pStates = nullptr;
    uint8_t m_u8State = c_u8NoState;
    uint8_t m_u8StateCount = 0;
    float m_fTurnSpeed = 0.0f;  // degrees per second
    float m_fCurrentTargetHeight = 0.0f;
    float m_fCurrentDistance = 0.0f;
    float m_fCurrentCameraHeight = 0.0f;
    float m_fZoomSpeed = 0.0f;
    float m_fSideOffset = 0.0f;
    CVector3 m_vLastTargetedPosition;
    float m_fZoomDelayTimer = 0.0f;
    uint8_t m_u8Mode = c_u8NoMode;
    float m_fModeFactor = 0.0f;

private:
    static constexpr unsigned c_uFieldCount = 21;

    void ReadFields(float const* a_pfFields);
    void WriteFields(float* a_pfFields) const;
    float ClampCameraHeight(float a_fHeight) const;  // between positions 0 and 1
    void RepairSight(CKSrvCamera& a_rService, CVector3 const& a_vTargetedPosition, CVector3 const& a_vRaised,
                     float a_fEye, CVector3& a_rvPosition) const;
    void StartSpring(CKSrvCamera& a_rService, CVector3 const& a_vTargetedPosition, CVector3 const& a_vRaised,
                     CVector3 const& a_vPosition, CVector3 const& a_vCorrection) const;
};
