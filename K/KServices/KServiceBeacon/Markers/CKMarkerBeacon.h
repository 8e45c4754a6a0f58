// The marker beacon (12, 214): a stand-alone position and orientation that
// cameras and heroes point to. Read in every pass, registered in the level
// pass only, never written.
#pragma once

#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CKMarkerBeacon : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 214;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when cut
    int PostLoad(ESerializationType) override { return 1; }

    CVector3 m_vPosition;
    CQuaternion m_qOrientation;
};
