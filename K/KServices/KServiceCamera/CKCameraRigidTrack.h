// The rigid track (7, 2): the camera keeps fixed offsets from the target,
// in the target leaf's frame, in the world, or frozen where Start put it.
// The raw camera then goes through the base repairs.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraRigidTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 135
    static constexpr unsigned c_uModeShift = 18;  // bits 18-19 of the flags: 0 local, 1 world, 2-3 frozen

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut or not finite

    void Start(CVector3 const* a_pStartPosition) override;
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    float GetAboveGroundHeight() const override { return m_fAboveGroundHeight; }

    unsigned GetMode() const { return (m_u32Flags >> c_uModeShift) & 3u; }
    void SetOffsetPosition(CVector3 a_vOffset) { m_vOffsetPosition = a_vOffset; }
    void SetOffsetTarget(CVector3 a_vOffset) { m_vOffsetTarget = a_vOffset; }

    CVector3 m_vOffsetPosition;
    CVector3 m_vOffsetTarget;
    float m_fAboveGroundHeight = 0.0f;
};
