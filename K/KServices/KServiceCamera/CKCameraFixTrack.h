// The fix track (7, 6): the camera stays where the level placed it and only
// looks at the target, raised by a height; its roll reaches the service.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraFixTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 6;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 391

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut or not finite

    void Start(CVector3 const*) override { Aim(); }
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override { Aim(); }
    float GetRollAngle() const override { return m_fRollAngle; }

    float m_fTargetHeight = 0.0f;
    float m_fRollAngle = 0.0f;  // radians

private:
    void Aim();  // the target from the service's targeted position; the position never moves
};
