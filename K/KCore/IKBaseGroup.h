// Groups of hooks, in a tree of groups. A group's parent, group life and
// bundle are read as one reference run. Adding and removing hooks goes through
// the core manager, which applies TestHookFundamentalRules first.
#pragma once

#include "K/KBasic/KNode.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKLifeService.h"

class CKBundle;

class IKBaseGroup : public IKLife, public CSBaseNode<IKBaseGroup*>  // m_pNext: the next sibling
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKBaseGroup || IKLife::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // forgets the children and the hooks
    // Type 0: a parent, sibling or hook chain that loops fails (0): every
    // walk of the tree would never end.
    int PostLoad(ESerializationType a_eType) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // child groups, then hooks
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the life, the next sibling, (parent, group life, bundle) as one
    // run, the first child, then the first hook of the hook list.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
    int GetBaseGroupID() const override { return -1; }

    virtual IKHook** GetHookList() = 0;
    virtual IKHook* const* GetHookList() const = 0;
    virtual int GetParentClassID() const = 0;
    virtual bool TestHookTypeCompatibleWithGroup(IKHook* a_pHook) = 0;
    virtual bool TestHookSpecificRules(IKHook*) { return true; }
    virtual int GetGroupType() const { return 0; }  // 1 ends the upward rule walk
    virtual bool TestHookLifeSpecificRules(IKHook*, IKHookLife*) { return true; }
    virtual bool TestGroupLifeSpecificRules(IKGroupLife*) { return true; }
    virtual void AddHookToList(IKHook* a_pHook) = 0;
    virtual void RemoveHookFromList(IKHook* a_pHook) = 0;
    virtual void HookAdded(IKHook* a_pHook) = 0;
    virtual void HookRemoved(IKHook* a_pHook) = 0;
    virtual IKComponent* GetComponent(unsigned a_uId) = 0;

    void AttachChild(IKBaseGroup* a_pChild);  // moves it from its old parent, first among the children
    void DetachChild(IKBaseGroup* a_pChild);  // the parent is cleared even when it was not listed here
    bool IsHookInGroup(IKHook* a_pHook) const;
    bool TestHookFundamentalRules(IKHook* a_pHook);
    bool TestHookLifeFundamentalRules(IKHook* a_pHook, IKHookLife* a_pHookLife);
    bool TestGroupLifeFundamentalRules(IKGroupLife* a_pGroupLife);

    IKBaseGroup* GetParent() const { return dynamic_cast<IKBaseGroup*>(m_apRefs[0]); }
    IKGroupLife* GetGroupLife() const { return dynamic_cast<IKGroupLife*>(m_apRefs[1]); }
    template <class TBundle = CKBundle>
    TBundle* GetBundle() const
    {
        return dynamic_cast<TBundle*>(m_apRefs[2]);
    }

    IKBaseGroup* m_pFirstChild = nullptr;
    IKSerializable* m_apRefs[3] = {nullptr, nullptr, nullptr};  // parent, group life, bundle: one reference run
};

// A group of hooks of kind T (T::c_uKindIdent is what it accepts).
template <class T>
class IKGroup : public IKBaseGroup
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == eIdentIKGroup || IKBaseGroup::IsKindOfClass(a_uIdent);
    }
    IKHook** GetHookList() override { return &m_pFirstHook; }
    IKHook* const* GetHookList() const override { return &m_pFirstHook; }
    bool TestHookTypeCompatibleWithGroup(IKHook* a_pHook) override
    {
        return a_pHook->IsKindOfClass(T::c_uKindIdent) && TestHookSpecificRules(a_pHook);
    }
    // First in the list, and into the bundle's lives.
    void AddHookToList(IKHook* a_pHook) override
    {
        a_pHook->m_pNext = m_pFirstHook;
        m_pFirstHook = a_pHook;
        if (IKLifeBundle* pBundle = GetBundle<IKLifeBundle>())
        {
            pBundle->AttachLife(a_pHook);
        }
    }
    // Out of the list when there, and out of the bundle's lives in any case.
    void RemoveHookFromList(IKHook* a_pHook) override
    {
        for (IKHook** ppLink = &m_pFirstHook; *ppLink; ppLink = &(*ppLink)->m_pNext)
        {
            if (*ppLink == a_pHook)
            {
                *ppLink = a_pHook->m_pNext;
                a_pHook->m_pNext = nullptr;
                break;
            }
        }
        if (IKLifeBundle* pBundle = GetBundle<IKLifeBundle>())
        {
            pBundle->DetachLife(a_pHook);
        }
    }
    void HookAdded(IKHook*) override {}
    void HookRemoved(IKHook*) override {}
    IKComponent* GetComponent(unsigned) override { return nullptr; }

    IKHook* m_pFirstHook = nullptr;
};
