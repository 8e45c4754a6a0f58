// The mechanism groups: CKGrpMeca, reached through the game manager, holds
// the mechanisms, the lockable list (the mechanisms whose sector is loaded),
// the level's mechanism components, which it updates each frame, and a table
// of priority keys. CKGrpMecaLast is a data-less group updated later.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseGroup.h"

class IKComponent;
class IKHkMeca;

class CKGrpMeca : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 11;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr int32_t c_i32Priority = int32_t(0x80000027u);
    // One entry stays null as the list's end: 249 mechanisms at most.
    static constexpr uint32_t c_u32LockableSize = 250;
    static constexpr uint32_t c_u32InitialComponentCapacity = 10;
    static constexpr int32_t c_i32NoPriority = 1000;

    CKGrpMeca() { m_i32Priority = c_i32Priority; }
    ~CKGrpMeca() override;  // the component array
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // hook list emptied, lockable list and key table freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // The group's record; type 0 then the components (n, n references of
    // components); every type then the keys (m, m u32), a new table each time.
    // 0 at the first read that falls short; a component of another kind fails.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the life's, then a zero-filled lockable list
    void Start() override { m_uiLockableCount = 0; }    // the entries stay
    void Update(IKTime* a_pTime) override;              // each mechanism component, first to last
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    // Listed once; refused (false) when the list holds 249 already.
    bool AddMecaToList(IKHkMeca* a_pMeca);
    void RemoveMecaToList(IKHkMeca* a_pMeca);  // the others keep their order
    // Index of the key, the highest holding it; 1000 when absent.
    int32_t GetMecaPriority(unsigned a_uKey) const;

    // The mechanism group the game manager holds (its third level group), else null.
    static CKGrpMeca* GetLevelMecaGroup();

    IKHkMeca** m_ppLockableMecas = nullptr;
    uint32_t m_uiLockableCount = 0;
    uint32_t* m_puiPriorityKeys = nullptr;
    uint16_t m_usPriorityCount = 0;
    IKComponent** m_ppComponents = nullptr;
    uint32_t m_uiComponentCapacity = c_u32InitialComponentCapacity;
    uint32_t m_uiComponentCount = 0;

private:
    void FreeKeys();
    void FreeComponents();
};

class CKGrpMecaLast : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 98;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr int32_t c_i32Priority = int32_t(0x80000009u);

    CKGrpMecaLast() { m_i32Priority = c_i32Priority; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pFirstHook = nullptr; }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int PostLoad(ESerializationType a_eType) override { return IKLife::PostLoad(a_eType); }
    int GetParentClassID() const override { return static_cast<int>(CKGrpMeca::c_uClassID); }
    int GetGroupType() const override { return 0; }
};
