// The ballistic track (7, 11): rides with the target leaf's own frame (a
// flying or thrown target), offsets along its axes, then the ground contact.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraBalistTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 11;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 711

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut or not finite

    void Start(CVector3 const*) override { Place(); }
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    float GetAboveGroundHeight() const override { return m_fAboveGroundHeight; }

    float m_fSideOffset = 0.0f;
    float m_fUpOffset = 0.0f;
    float m_fForwardDistance = 0.0f;
    float m_fAboveGroundHeight = 0.0f;

private:
    void Place();  // nothing without a target leaf
};
