// The common base group (4, 99): a group of any hooks with no behaviour of its
// own. Its life steps do nothing; loading, saving and registration are the
// group's basic ones; destruction forgets its hooks and children without
// destroying them.
#pragma once

#include "K/KCore/IKBaseGroup.h"

class CKCommonBaseGroup : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 99;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
};
