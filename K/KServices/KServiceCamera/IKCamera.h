// The base of every camera track: the data all tracks share (flags, the
// indexes into the camera service's tuning tables, far clip, field of view,
// position and target), the repairs tracks call from their own update
// (occlusion and ground contact), the look-at and the frustum. A track only
// produces a raw camera; the service smooths, secures and writes it.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KBasic/KNode.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/IKBaseClass.h"

class CGround;
struct CMatrix34;

class IKCamera : public IKSerializable, public CSBaseNode<IKCamera*>  // m_pNext: the next track of the service's list
{
public:
    static constexpr unsigned c_uClassType = 7;
    static constexpr unsigned c_uClassID = 13;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 839

    // Sizes of the service's tables the set indexes choose from.
    static constexpr unsigned c_uSmoothSets = CKSrvCamera::c_uNbSmoothSets;
    static constexpr unsigned c_uSecuritizeSets = CKSrvCamera::c_uNbSecuritizeSets;
    static constexpr unsigned c_uCollisionSets = CKSrvCamera::c_uNbCollisionSets;

    // Ground mesh flags the repairs read; the floor height shares the mesh's value word with its water height.
    static constexpr uint16_t c_u16MeshFloorHeight = 2;
    static constexpr uint16_t c_u16MeshCeiling = 8;
    static float MeshFloorHeight(CGround const* a_pMesh);

    enum EFlag : uint32_t
    {
        eFlagSmoothCamera = 0x20,
        eFlagSmoothTarget = 0x40,
        eFlagSecuritizeTarget = 0x100,
        eFlagGroundContact = 0x1000,    // also: the position is always valid for ground tests
        eFlagOcclusionRepair = 0x2000,  // adds the ground margin; a lost ground locks the player's control
        eFlagNoFinalMove = 0x10000,     // the final sight test never moves the camera
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || a_uIdent == eIdentIKSerializable;
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The level record (level pass only): flags, the three sets, far clip, field of
    // view, position, target, the next camera's reference, the collision set.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 0 on a short read, a set index past its table, or a next reference that is not a camera.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    virtual void Start(CVector3 const* a_pStartPosition) = 0;  // null, or where the camera must start
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Resume() = 0;
    virtual void Update(float a_fDt) = 0;
    virtual void ResetCameraData() {}
    virtual bool GetCameraPositionAlwaysValidForGroundTest() const { return (m_u32Flags & eFlagGroundContact) != 0; }
    // Keeps the camera from sinking under ground edges and gives back sight of the target.
    virtual void FindAndRepairOcclusion(float a_fDt, CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition);
    // Keeps the camera above the ground and under ceilings.
    virtual void FindGroundContact(CVector3 a_vTarget, CVector3& a_rvPosition);
    virtual void GetFreezeYSpringStiffnessAndFriction(float& a_rfStiffness, float& a_rfFriction) const;
    virtual float GetAboveGroundHeight() const { return 0.0f; }
    virtual float GetRollAngle() const { return 0.0f; }  // radians
    virtual bool GetUseAntiTwistSystemOfService() const { return true; }

    // Half width and half height of the view at the distance.
    void ComputeFrustrum(float a_fDistance, float& a_rfHalfWidth, float& a_rfHalfHeight) const;
    // A look-at basis in the matrix (rows right, up, at, then position) from its position.
    static void UpdateCameraAxis(CVector3 const& a_vTarget, CVector3 const& a_vUp, CMatrix34& a_rMatrix);

    uint32_t m_u32Flags = 0;
    uint8_t m_u8SmoothCameraSet = 0;
    uint8_t m_u8SmoothTargetSet = 0;
    uint8_t m_u8SecuritizeSet = 0;
    uint8_t m_u8CollisionSet = 0;
    float m_fFarClip = 100.0f;
    float m_fFieldOfView = 70.0f;  // horizontal, degrees
    CVector3 m_vPosition;
    CVector3 m_vTarget;

protected:
    // a_uCount floats of the track's record; false when cut or one is not finite.
    static bool ReadFiniteFloats(IKFile* a_pFile, float* a_pfOut, unsigned a_uCount);
    static bool WriteFloats(IKFile* a_pFile, float const* a_pfValues, unsigned a_uCount);

    // The base repair, or the classic track's variant of it (its first slide
    // and final sight test also weigh the slide's second output).
    void RepairOcclusion(CVector3 const& a_vTargetedPosition, CVector3& a_rvPosition, bool a_bClassicRules);
};
