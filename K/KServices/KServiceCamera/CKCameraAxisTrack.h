// The axis track (7, 7): the camera stands on the line from a secondary
// point (a scene leaf or a marker beacon) through the target, at a fixed
// horizontal distance beyond the target and a fixed height above it.
#pragma once

#include "K/KServices/KServiceCamera/IKCamera.h"

class CKCameraAxisTrack : public IKCamera
{
public:
    static constexpr unsigned c_uClassID = 7;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 455

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKCamera::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // and the secondary target's
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // 0 when cut, not finite, the kind byte is neither 0 nor 1, or the
    // secondary target is not of the kind the byte names.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Start(CVector3 const*) override { Place(); }
    void Pause() override {}
    void Stop() override {}
    void Resume() override {}
    void Update(float a_fDt) override;
    float GetAboveGroundHeight() const override { return m_fAboveGroundHeight; }

    void SetSecondaryTargetedLeaf(IKSerializable* a_pLeaf);
    void SetSecondaryTargetedMarkerBeacon(IKSerializable* a_pBeacon);
    IKSerializable* GetSecondaryTargetedLeaf() const { return m_bSecondaryIsLeaf ? m_pSecondaryTarget : nullptr; }
    IKSerializable* GetSecondaryTargetedMarkerBeacon() const
    {
        return m_bSecondaryIsLeaf ? nullptr : m_pSecondaryTarget;
    }

    float m_fTargetHeight = 0.0f;
    float m_fCameraHeight = 0.0f;
    float m_fDistance = 0.0f;
    float m_fAboveGroundHeight = 0.0f;
    IKSerializable* m_pSecondaryTarget = nullptr;
    bool m_bSecondaryIsLeaf = false;

private:
    bool Place();  // false, nothing moved, without a secondary target or a service
};
