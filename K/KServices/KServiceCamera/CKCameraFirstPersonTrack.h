// The first-person track (7, 15): the camera at the target's eye height,
// turned and tilted by the camera stick; the tilt stays within 85 degrees of
// the horizontal. The service's anti-twist is off for it.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraFirstPersonTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 15;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 967
    static constexpr float c_fTiltLimit = 85.0f;  // degrees from the horizontal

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
    bool GetCameraPositionAlwaysValidForGroundTest() const override { return true; }
    bool GetUseAntiTwistSystemOfService() const override { return false; }

    CVector3 m_vViewDirection{0.0f, 0.0f, 1.0f};  // run time
    float m_fEyeHeight = 0.0f;
    float m_fTurnSpeed = 0.0f;  // degrees per second at full stick
    float m_fTiltSpeed = 0.0f;  // degrees per second at full stick

private:
    void Turn(float a_fStickX, float a_fDt);
    void Tilt(float a_fStickY, float a_fDt);
};
