// The path track (7, 4): the camera moves along a level path (a line or a
// spline) at a given speed, looking at the target, a fixed point or an
// offset, with a roll curve over time. No repairs.
#pragma once

#include <vector>

#include "K/KServices/KServiceCamera/IKCamera.h"

class IKPath;

class CKCameraPathTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 263

    enum EMode : uint8_t
    {
        eModeTargetMask = 0x3,  // 0 targeted position, 1 fixed point, 2 offset from the camera, 3 in the path's frame
        eModeLoop = 0x4,
        eModeAll = 0x7,
    };
    struct SRollKey
    {
        float m_fTime;
        float m_fRoll;  // radians
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // frees the roll keys
    int RecursiveRegistration(ESerializationType a_eType) override;  // and the path's
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 0 when cut, a value is not finite, the path is not a path, or the mode
    // has bits past the loop bit.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Start(CVector3 const*) override;
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    void ResetCameraData() override { m_fDistance = 0.0f; }
    float GetRollAngle() const override;

    IKPath* m_pPath = nullptr;
    float m_fDistance = 0.0f;
    float m_fSpeed = 0.0f;  // per second, may be negative
    float m_fTargetHeight = 0.0f;
    std::vector<SRollKey> m_RollKeys;
    float m_fElapsed = 0.0f;
    CVector3 m_vTargetOffset;
    uint8_t m_u8Mode = 0;
};
