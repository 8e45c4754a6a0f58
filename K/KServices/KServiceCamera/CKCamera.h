// The fixed camera track (7, 1): a camera placed in the level with a roll;
// it never moves whatever its target does.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCamera : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 71

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the base record, then the roll
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 as the base's, or a short or non-finite roll

    void Start(CVector3 const*) override {}
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float) override {}
    float GetRollAngle() const override { return m_fRollAngle; }

    float m_fRollAngle = 0.0f;  // radians
};
