// The group of the arena boss: the basic group record and no behaviour of its
// own. It takes boss hooks (ident 16258) and nothing else; a level cannot
// load a boss without it.
#pragma once

#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "K/KCore/IKBaseGroup.h"

class CKGrpR5Boss : public IKGroup<CKHkR5Boss>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 260
    static constexpr unsigned c_uBossIdent = CKHkR5Boss::c_uIdent;
    static constexpr uint32_t c_u32InitialLife = 0x80000022;

    CKGrpR5Boss() { m_u32Flags = c_u32InitialLife; }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<CKHkR5Boss>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
    // Type 0: the base's, then 0 when the hook list holds anything but boss hooks.
    int PostLoad(ESerializationType a_eType) override;
    bool TestHookTypeCompatibleWithGroup(IKHook* a_pHook) override
    {
        return a_pHook && IKGroup<CKHkR5Boss>::TestHookTypeCompatibleWithGroup(a_pHook);
    }
};
