// A camera sector (12, 8): a volume of the level naming the camera tracks
// allowed while the camera's target stands inside it, the rules choosing
// among them and the transition to the chosen one.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CKUErrorReporting;
struct CMatrix34;
class IKCamera;

class CKCameraSector : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 8;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_u16MsgActivate = 0x700;
    static constexpr unsigned short c_u16MsgDeactivate = 0x701;

    enum EFlag : uint8_t
    {
        eFlagActiveAtStart = 0x1,
        eFlagActive = 0x2,
        eFlagThreeDimensional = 0x4,  // y counts in the distance and angle rules
        eFlagShapeMask = 0x18,        // 0 box, 1 vertical cylinder, 2 sphere, 3 never inside
    };
    static constexpr unsigned c_uShapeShift = 3;

    CKCameraSector() = default;
    CKCameraSector(CKCameraSector const&) = delete;
    CKCameraSector& operator=(CKCameraSector const&) = delete;
    ~CKCameraSector() override { FreeTracks(); }

    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == c_uIdent || a_uIdent == c_uClassType; }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x700 on, 0x701 off
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Level pass; 0 leaving the sector as it was when the record is cut short
    // or a track reference names something else than a camera.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool a_bKeep) override;
    int SetGameState(SApplyGameState const* a_pState) override;
    virtual void KUValidateStart(CKUErrorReporting*) {}
    virtual void KUValidateExport(CKUErrorReporting*) {}

    bool IsTargetInsideSector(CVector3 const& a_vPoint) const;
    // The best track for the camera service's state; null without tracks.
    IKCamera* ComputeBestCamera(CVector3 const& a_vTarget, CMatrix34 const* a_pMatrix);
    bool KeepCameraFromDistanceRuleOfChoice(IKCamera* a_pCamera, CVector3 const& a_vTargeted,
                                            CVector3 const& a_vFinalPosition, float& a_rfBest) const;
    bool KeepCameraFromAngleRuleOfChoice(IKCamera* a_pCamera, CVector3 const& a_vFinalForward,
                                         CVector2 const& a_vFinalForwardXZ, float& a_rfBest) const;
    bool IsActive() const { return (m_u8Flags & eFlagActive) != 0; }
    unsigned GetShape() const { return (m_u8Flags & eFlagShapeMask) >> c_uShapeShift; }

    float m_afBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // maximum x, y, z, minimum x, y, z
    IKCamera** m_ppTracks = nullptr;
    uint32_t m_u32TrackCapacity = 5;
    uint32_t m_u32NbTracks = 0;
    float m_fTransitionDuration = 0.0f;
    uint8_t m_u8TransitionKind = 0;
    uint8_t m_u8Flags = 0;
    uint8_t m_u8AngleRule = 0;
    uint8_t m_u8DistanceRule = 0;

private:
    void FreeTracks();
};
