// A sector airlock (12, 17): two boxes joining two sectors. The level asks
// the current sector's airlocks which sector the leading hero enters: inside
// the first box the first sector, inside the second box the second one.
// Boxes count their faces as inside and test x, then z, then y.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KCore/IKBaseClass.h"

class CKSas : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 17;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1100

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: with the saving interface
    // Any type: both sectors and both boxes (max corner first). A sector that
    // is not one of the current level's fails the load.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    static bool IsInBox(CBBox const& a_Box, CVector3 const& a_vPosition);
    // In the second box when a_iSector is the first sector, else in the first box.
    bool IsStillValid(CVector3 const& a_vPosition, int a_iSector) const;

    int32_t m_i32FirstSector = 0;
    int32_t m_i32SecondSector = 0;
    CBBox m_aBoxes[2];
};
