// The group root, class (4, 1), ident 68: the top of the tree of groups. The
// game file holds it and the core manager keeps it; it refuses hooks of its
// own, and it ends the upward walk of the hook rules.
#pragma once

#include "K/KCore/IKBaseGroup.h"

class CKGroupRoot : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 1;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, then its groups and hooks
    int GetParentClassID() const override { return -1; }
    bool TestHookSpecificRules(IKHook*) override { return false; }
    int GetGroupType() const override { return 1; }
};
