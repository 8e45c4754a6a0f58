// The enemy component (6, 6): the parameters shared by the enemies of one
// type, a 32-bit value and the type's move component (whose first float is
// the enemies' radius).
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "K/KCore/IKModule.h"

class CKEnemyCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 6;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 390

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the value, then the move component's data; 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint32_t m_u32Value = 0;
    CKHkMoveCpnt m_Move;
};
