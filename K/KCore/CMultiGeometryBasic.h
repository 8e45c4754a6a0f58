// The serializable multi-geometry (12, 197) that detectors test against: a
// box, a sphere or an axis-aligned quad, chosen by the low two bits of a kind
// byte that is kept whole and written back as read. The detection service's
// multi-geometry derives from it.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KCore/IKBaseClass.h"

struct CKSphereGeometry
{
    CVector3 m_vCenter;
    float m_fRadius = 0.0f;
    float m_fSquaredRadius = 0.0f;
};

class CMultiGeometryBasic : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 197;
    enum EKind : uint8_t
    {
        eKindBox = 0,
        eKindSphere = 1,
        eKindQuad = 2,
        eKindMask = 3,  // the low bits that choose; 3 names no geometry
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: with the saving interface
    // Type 0: the kind byte, then 24 (box), 20 (sphere) or 21 (quad) bytes;
    // other types nothing. A kind whose low bits are 3 fails (0).
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint8_t m_ui8Kind = eKindBox;
    union UGeometry
    {
        UGeometry() : m_oBox() {}
        CBBox m_oBox;
        CKSphereGeometry m_oSphere;
        CAAQuad m_oQuad;
    } m_uGeometry;
};
