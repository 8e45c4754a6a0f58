// The camera service, service (1, 3): each frame it lets the active camera
// track compute a raw camera, smooths it, keeps it above ground and the
// target on screen, blends switches between tracks, adds quakes and writes
// the result to the scene camera. The rest of the game reads the final
// camera (position, axes), the view planes, the target leaf and the input
// dictionary here. Declared beside the core so that the core's callers and
// the service library share one class; its operations are defined by the
// KServiceCamera library, which a program that creates it links. Main thread.
#pragma once

#include <cstdint>

#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKModule.h"

class CKCameraQuakeDatas;
class CKCameraSector;
class CKInputDico;
struct CMatrix34;
class CScreen;
class CSGLeaf;
class CSGMovable;
class IKBoundingVolume;
class IKCamera;
class IKTime;

// Where the service's scene output goes (the camera node and the screen in
// the program; a recorder in tests), in the order the frame calls it.
class IKCameraSceneOutput
{
public:
    virtual ~IKCameraSceneOutput() = default;
    // The camera node's frame to the position, marked dirty and updated.
    virtual void SetCameraFramePosition(CVector3 const& a_vPosition) = 0;
    virtual void LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp) = 0;
    virtual void SetFocal(float a_fFieldOfView) = 0;    // degrees, camera type 0, not forced
    virtual void SetFarClipPlane(float a_fFar) = 0;     // near adjusted, camera type 0
    virtual void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees) = 0;
    virtual void PlaceVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition) = 0;  // frame updated
    virtual void DebugText(unsigned a_uChannel, char const* a_szText) = 0;
    virtual float GetHeightToWidthRatio() const = 0;
};

class CKSrvCamera : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 3;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned c_uNbSmoothSets = 13;
    static constexpr unsigned c_uNbSecuritizeSets = 10;
    static constexpr unsigned c_uNbCollisionSets = 10;
    static constexpr unsigned c_uSectorNodeList = 3;          // the 16-byte slots of g_aKFreeLists
    static constexpr uint8_t c_u8CameraBlockingMark = 0x10;   // in a volume's second flag byte

    // The flag word.
    enum EFlag : uint32_t
    {
        eFlagTargetFrozen = 0x1,          // hero jump: target height frozen
        eFlagPlayerCannotMove = 0x4,      // the player may not move the camera this frame
        eFlagSectorsOff = 0x8,            // camera sectors disabled
        eFlagSwitchTransition = 0x10,     // switch transition running
        eFlagKeepTransition = 0x20,       // the next switch keeps the duration and kind already set
        eFlagTargetTransition = 0x40,     // orientation-only blend after a change of target
        eFlagStartPosition = 0x80,        // a start position is set for the next Start
        eFlagQuake = 0x100,               // quake running
        eFlagPushes = 0x200,              // collision pushes received this frame
        eFlagPushesLast = 0x400,          // pushes received last frame
        eFlagGroundRepaired = 0x800,      // the track's ground contact moved the camera
        eFlagGroundRepairedUp = 0x1000,   // ... above the ground
        eFlagGroundRepairedLast = 0x2000, // the previous frame's bit 12
        eFlagNoFinalGround = 0x4000,      // the final ground contact found nothing (keeps bit 2)
        eFlagAntiTwist = 0x8000,          // anti-twist engaged
        eFlagFreezeSpring = 0x10000,      // freeze spring running
        eFlagGroundSpring = 0x20000,      // ground spring running during a switch
    };
    // The occlusion state byte.
    enum EOcclusion : uint8_t
    {
        eOcclusionHeightLimited = 0x1,
        eOcclusionRepaired = 0x2,
        eOcclusionSlid = 0x4,
    };

    // {rest, value, velocity}; rest is always 0.
    struct SSpring
    {
        float m_fRest = 0.0f;
        float m_fValue = 0.0f;
        float m_fVelocity = 0.0f;
        void Zero() { m_fRest = m_fValue = m_fVelocity = 0.0f; }
        // One step from the value a_fX0: the new value, clamped to [0, max].
        float Step(float a_fX0, float a_fStiffness, float a_fFriction, float a_fDt, float a_fMax)
        {
            m_fValue = a_fX0;
            if (a_fX0 != m_fRest || m_fVelocity != 0.0f)
            {
                m_fVelocity += (a_fStiffness * (m_fRest - a_fX0) - a_fFriction * m_fVelocity) * a_fDt;
                float fX = a_fX0 + m_fVelocity * a_fDt;
                m_fValue = fX < 0.0f ? 0.0f : (fX > a_fMax ? a_fMax : fX);
            }
            return m_fValue;
        }
    };

    // A camera as the service keeps it: position, target, far clip, field of
    // view (horizontal degrees) and its axes (right X, up Y, forward Z).
    struct SCameraView
    {
        CVector3 m_vPosition;
        CVector3 m_vTarget{0.0f, 0.0f, 1.0f};
        float m_fFarClip = 100.0f;
        float m_fFieldOfView = 70.0f;
        CVector3 m_vAxisX{1.0f, 0.0f, 0.0f};
        CVector3 m_vAxisY{0.0f, 1.0f, 0.0f};
        CVector3 m_vAxisZ{0.0f, 0.0f, 1.0f};
    };

    // One node of a sector mode's list (a 16-byte slot of the small-block lists).
    struct SSectorNode
    {
        SSectorNode* m_pNext;
        CKCameraSector* m_pSector;
    };
    struct SSectorMode
    {
        SSectorNode* m_pFirst = nullptr;
        uint32_t m_u32Count = 0;
    };

    // The library's service class (CKSrvCameraService, registered as this
    // class) gives the virtual slots their behaviour: with no virtual of its
    // own defined outside this header, programs that link the core without
    // the camera library still link.
    CKSrvCamera();  // published in the yellow pages until destruction
    ~CKSrvCamera() override
    {
        delete m_pScreenOutput;
        if (g_pYellowPages && g_pYellowPages->GetServiceCamera() == this)
        {
            g_pYellowPages->SetServiceCamera(nullptr);
        }
    }
    CKSrvCamera(CKSrvCamera const&) = delete;
    CKSrvCamera& operator=(CKSrvCamera const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // ---- Public operations ----
    virtual CSGLeaf* GetTarget() = 0;
    // Restart: the active track switches in again over the time (linear);
    // otherwise an orientation-only blend over the time. Either way the
    // target's freeze ends.
    virtual void SetTarget(CSGLeaf* a_pLeaf, float a_fBlendTime, bool a_bRestart) = 0;
    // The "Camera" input dictionary of the configuration; null without one.
    virtual void SetInputConfig(uint8_t a_u8Config) = 0;
    void FreezeTarget_Y(CVector3 const* a_pDirection);
    void Quake(CKCameraQuakeDatas const* a_pDatas);
    void StopQuake();
    void SetPlayerCanMoveCamera(bool a_bCan);
    IKCamera* ComputeNextCameraFromSectorCamera(bool a_bAcceptNull) const;
    void ComputeTargetedPositionToKeepInScreen(CVector3& a_rOut);
    void FindTargetedPosition();
    void FindCurrentCameraSector(CKCameraSector*& a_rpSector) const;
    // The frame with a delta in seconds (Update reads it from the game time).
    void UpdateFrame(float a_fDt);

    // Where the scene output goes; null gives back the screen's.
    void SetSceneOutput(IKCameraSceneOutput* a_pOutput);
    IKCameraSceneOutput* GetSceneOutput() const { return m_pSceneOutput; }
    float GetHeightToWidthRatio() const;  // the screen's; 0.75 without one

    // ---- Look-at bases ----
    void ComputeInternalCameraAxis();
    void ComputeCalculationCameraAxis(CVector3 const& a_vUp);
    // The look-at both use: only up.y counts; the previous X guides near vertical.
    static void ComputeLookAtAxes(CVector3 const& a_vPosition, CVector3 const& a_vTarget, CVector3 const& a_vUp,
                                  CVector3& a_rX, CVector3& a_rY, CVector3& a_rZ);

    // ---- Resets ----
    void InitializeStateOfSrvCamera();
    void InitializeCollisionDatas();
    void InitializeSmoothAndSafeDatas();

    // ---- Smoothing, securing, springs, ground (CKSrvCamera_smooth.cpp) ----
    void ApplyTargetObjectifConstraint(float a_fDt, CVector3& a_rTargetedPosition);
    void SmoothTarget(unsigned a_uSet, float a_fDt);
    void SmoothCamera(unsigned a_uSet, float a_fDt);
    void FindGroundContactOnFinalCamPos(CVector3& a_rPosition, CVector3 const& a_vInternalPosition,
                                        CVector3 const& a_vTrackPosition, CVector3 const& a_vTargetedPosition,
                                        float a_fDt);
    void SecuritizeTarget(unsigned a_uSet, CVector3 const& a_vTarget, CVector3 const& a_vMotion, float a_fDt);
    void ApplyAntiTwistSystemOnCalculationCamera(float a_fDt);

    // ---- Transitions, quakes, view planes (CKSrvCamera_transition.cpp) ----
    void ApplyTransitionIfNecessary(float a_fDt);
    void ApplyQuakeIfNecessary(float a_fDt);
    void UpdateClipPlanes();
    // t in [0, 1] eased by a transition kind (0 linear, 1 cosine, 2 t², 3 √t, others linear).
    static float EaseTransition(uint8_t a_u8Kind, float a_fT);
    // The quake's speed factor for a frame: max(0.7, 0.02 / dt), 1 for dt 0.
    static float QuakeFrameFactor(float a_fDt);

    // ---- Level data ----
    IKCamera* m_pFirstTrack = nullptr;
    SSectorMode* m_pModes = nullptr;
    uint32_t m_u32NbModes = 0;
    CSGLeaf* m_pDefaultTarget = nullptr;
    CVector3 m_avSmoothFriction[c_uNbSmoothSets];
    CVector3 m_avSmoothStiffness[c_uNbSmoothSets];
    float m_afTargetHeightOffset[c_uNbSecuritizeSets] = {};
    float m_afMarginRight[c_uNbSecuritizeSets] = {};  // side of the right axis
    float m_afMarginLeft[c_uNbSecuritizeSets] = {};   // opposite side
    float m_afMarginUp[c_uNbSecuritizeSets] = {};
    float m_afMarginDown[c_uNbSecuritizeSets] = {};
    IKBoundingVolume* m_pCameraVolume = nullptr;       // ahead of the final camera
    IKBoundingVolume* m_pRawPositionVolume = nullptr;  // at the track's raw position
    float m_fUnused = 0.0f;
    float m_aafCollisionSets[c_uNbCollisionSets][6] = {};  // c0..c5: unused, radius, target height,
                                                           // final-test height, tolerance, ground margin
    float m_fFreezeFriction = 0.0f;
    float m_fFreezeStiffness = 0.0f;
    float m_fAntiTwistSpeed = 0.0f;  // radians per second
    IKSerializable** m_ppKeptReferences = nullptr;
    uint32_t m_u32NbKeptReferences = 0;

    // ---- Run-time state ----
    CScreen* m_pScreen = nullptr;
    CSGMovable* m_pCameraNode = nullptr;
    CKInputDico* m_pInputDico = nullptr;
    uint32_t m_u32CurrentMode = 0;
    uint32_t m_u32Flags = 0;
    IKCamera* m_pPendingCamera = nullptr;
    IKCamera* m_pActiveCamera = nullptr;
    IKCamera* m_pPreviousCamera = nullptr;
    CKCameraSector* m_pCurrentSector = nullptr;
    CSGLeaf* m_pTargetLeaf = nullptr;
    CVector3 m_vTargetedPosition;        // the freeze may change this one
    CVector3 m_vTargetedPositionFound;   // as found: securing, final ground, first person
    SCameraView m_InternalCamera;
    SCameraView m_CalculationCamera{CVector3(), CVector3(0.0f, 0.0f, 1.0f), 70.0f, 100.0f};
    float m_fCalculationRoll = 0.0f;  // radians
    // The final camera: position and axes are the members below the class's
    // other readers know (m_vCurrentPosition, m_vCurrentRight, m_vCurrentUp,
    // m_vCurrentAt); these complete it.
    CVector3 m_vFinalTarget{0.0f, 0.0f, 1.0f};
    float m_fFinalFieldOfView = 70.0f;
    float m_fFinalFarClip = 100.0f;
    CVector3 m_vTrackPosition;  // the active track's raw camera this frame
    CVector3 m_vTrackTarget{0.0f, 0.0f, 1.0f};
    CGroundContactDatasIn m_TrackGroundIn;
    CGroundContactDatasInOut m_TrackGroundInOut;
    CGroundContactDatasIn m_FinalGroundIn;
    CGroundContactDatasInOut m_FinalGroundInOut;
    SSpring m_GroundSpring;
    SSpring m_SecuringSpring;
    SSpring m_FreezeSpring;
    CVector3 m_vPush;
    CVector3 m_vSmoothTargetVelocity;  // per camera axis x, y, z
    CVector3 m_vSmoothCameraVelocity;
    CVector3 m_vSecuringFilterTarget;
    // Transition.
    CVector3 m_vTransitionPosition;
    CVector3 m_vTransitionTarget;
    float m_fTransitionFieldOfView = 0.0f;
    float m_fTransitionFarClip = 0.0f;
    float m_fTransitionRoll = 0.0f;
    CQuaternion m_qTransitionOrientation;
    float m_fTransitionDuration = 0.0f;
    float m_fTransitionElapsed = 0.0f;
    float m_fNextTransitionDuration = 0.0f;
    uint8_t m_u8NextTransitionKind = 0;
    uint8_t m_u8TransitionKind = 0;
    uint8_t m_u8OcclusionState = 0;
    CVector3 m_vStartPosition;
    // Freeze.
    CVector3 m_vFreezeBase;
    CVector3 m_vFreezeReference;
    CVector3 m_vFreezeDirection{0.0f, 1.0f, 0.0f};
    // Quake.
    CKCameraQuakeDatas const* m_pQuakeDatas = nullptr;
    float m_fQuakeElapsed = 0.0f;
    float m_fQuakeRandomX = 1.0f;
    float m_fQuakeRandomY = 1.0f;
    float m_fQuakeOffsetX = 0.0f;
    float m_fQuakeOffsetY = 0.0f;
    float m_fQuakeSpeed = 0.0f;
    float m_fQuakeSignX = 1.0f;
    float m_fQuakeSignY = 1.0f;
    float m_fResetFactor = 1.0f;  // read by the classic track
    // The second classic track's occlusion spring: the free point it found
    // (x, z), the point the spring carries towards it (x, z), the distance the
    // free point keeps from the target, and the spring's length and speed.
    CVector3 m_vTrack2IdealPoint;
    CVector3 m_vTrack2SpringPoint;
    float m_fTrack2SpringDistance = 0.0f;
    SSpring m_Track2Spring;

    // The current camera, kept up to date by the service each frame: its
    // position and its right, up and at axes (the final camera).
    CVector3 m_vCurrentPosition;
    CVector3 m_vCurrentRight{1.0f, 0.0f, 0.0f};
    CVector3 m_vCurrentUp{0.0f, 1.0f, 0.0f};
    CVector3 m_vCurrentAt{0.0f, 0.0f, 1.0f};

    // The view volume's planes as last brought up to date: near, far, then
    // the four sides; a point p lies outside a plane when n.p + w > 0.
    enum EViewPlane : uint8_t
    {
        eViewPlaneNear = 0,
        eViewPlaneFar = 1,
        eViewPlaneFirstSide = 2,
        eNbViewPlanes = 6,
    };
    struct SViewPlane
    {
        CVector3 m_vNormal;
        float m_fW = 0.0f;
    };
    SViewPlane m_aViewPlanes[eNbViewPlanes];

    // Every sector of every mode, in order.
    template <class TVisit>
    void ForEachSector(TVisit&& a_Visit)
    {
        for (uint32_t uMode = 0; uMode < m_u32NbModes; ++uMode)
        {
            for (SSectorNode* pNode = m_pModes[uMode].m_pFirst; pNode; pNode = pNode->m_pNext)
            {
                a_Visit(pNode->m_pSector);
            }
        }
    }
    // The orientation of a basis (rows X, Y, Z), and of the final camera's.
    static CQuaternion AxesOrientation(CVector3 const& a_vX, CVector3 const& a_vY, CVector3 const& a_vZ);
    CQuaternion FinalOrientation() const;
    CMatrix34 const* TargetWorldMatrix() const;  // null without a target leaf
    // Whether the leaf is placed by its local matrix (drawn through an accumulator of kind 2).
    static bool LeafUsesLocalPosition(CSGLeaf const* a_pLeaf);

protected:
    void SceneOutput(bool a_bInitialize);
    void SwitchToPendingCamera();
    void ForgetLevelData();
    void CutTrackChainLoop();
    void UpdateSectorChoice();  // the frame's sector test (step 3)
    void CopyCalculationToInternal();
    void CopyCalculationToFinal();
    IKCameraSceneOutput* m_pSceneOutput = nullptr;
    IKCameraSceneOutput* m_pScreenOutput = nullptr;  // owned: the screen and its camera node
};
