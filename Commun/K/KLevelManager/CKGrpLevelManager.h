// The level manager group (4, 89): the group that holds the level's manager
// hooks, and finds the level's weather centre among them.
#pragma once

#include "K/KCore/IKBaseGroup.h"

// The engine's level manager group, a group of any hooks.
class IKGrpLevelManager : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(4, 93);  // 5956

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
};

class CKGrpLevelManager : public IKGrpLevelManager
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 89;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5700
    static constexpr unsigned c_uWeatherCenterIdent = 14978;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpLevelManager::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 1; }
    // Forgets its hooks and children without destroying them.
    void Destroy() override;
    int RecursiveRegistration(ESerializationType a_eType) override;

    // The first hook of the weather centre's class, or null.
    IKHook* GetHookWeatherCenter() const;
};
