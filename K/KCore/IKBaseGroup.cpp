// Group tree, loading and the rules a hook must pass to join a group.
#include "K/KCore/IKBaseGroup.h"

#include "K/KBasic/KReference.h"

// Only the heads of the two lists are dropped. Children and hooks are not deleted, and their own
// links keep their values.
void IKBaseGroup::Destroy()
{
    m_pFirstChild = nullptr;
    *GetHookList() = nullptr;
}

int IKBaseGroup::PostLoad(ESerializationType a_eType)
{
    IKLife::PostLoad(a_eType);
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The walks over parents, children and hooks stop only at null, so a ring in the loaded links
    // would never end. The check waits until now because the chains are complete only once every
    // object has been read.
    bool bLoops = KListLoops(this, [](IKBaseGroup* a_p) { return a_p->GetParent(); }) ||
                  KListLoops(m_pFirstChild, [](IKBaseGroup* a_p) { return a_p->m_pNext; }) ||
                  KListLoops(*GetHookList(), [](IKHook* a_p) { return a_p->m_pNext; });
    return bLoops ? 0 : 1;
}

// Passes the call to the children first and then to the hooks; the group does not register itself
// here.
int IKBaseGroup::RecursiveRegistration(ESerializationType a_eType)
{
    for (IKBaseGroup* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->RecursiveRegistration(a_eType);
    }
    for (IKHook* pHook = *GetHookList(); pHook; pHook = pHook->m_pNext)
    {
        pHook->RecursiveRegistration(a_eType);
    }
    return 1;
}

int IKBaseGroup::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKLife::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The links are read into locals and checked before the members are set, so a wrong kind of
    // object never enters the lists. The read order must match the file: sibling, three
    // references, first child, first hook.
    IKSerializable* pSibling = nullptr;
    IKSerializable* pFirstChild = nullptr;
    IKSerializable* pFirstHook = nullptr;
    if (!KReadReference(a_pFile, pSibling) || !KReadReferences(a_pFile, m_apRefs, 3) ||
        !KReadReference(a_pFile, pFirstChild) || !KReadReference(a_pFile, pFirstHook))
    {
        return 0;
    }
    auto* pSiblingGroup = KCastOfClass<IKBaseGroup>(pSibling);
    auto* pChildGroup = KCastOfClass<IKBaseGroup>(pFirstChild);
    auto* pHook = KCastOfClass<IKHook>(pFirstHook);
    // The cast gives null both for a null reference and for a wrong class; only the second is an
    // error.
    if ((pSibling && !pSiblingGroup) || (pFirstChild && !pChildGroup) || (pFirstHook && !pHook))
    {
        return 0;  // the data names objects of the wrong kind
    }
    m_pNext = pSiblingGroup;
    m_pFirstChild = pChildGroup;
    *GetHookList() = pHook;
    return 1;
}

void IKBaseGroup::AttachChild(IKBaseGroup* a_pChild)
{
    // A child has a single next link and can be in one list only, so it leaves its old parent
    // first. It then goes to the front: attaching C to the list A, B gives C, A, B.
    if (IKBaseGroup* pOldParent = a_pChild->GetParent())
    {
        pOldParent->DetachChild(a_pChild);
    }
    a_pChild->m_pNext = m_pFirstChild;
    m_pFirstChild = a_pChild;
    a_pChild->m_apRefs[0] = this;
}

void IKBaseGroup::DetachChild(IKBaseGroup* a_pChild)
{
    // Walking the links rather than the groups lets the first child be unlinked like any other.
    for (IKBaseGroup** ppLink = &m_pFirstChild; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == a_pChild)
        {
            *ppLink = a_pChild->m_pNext;
            a_pChild->m_pNext = nullptr;
            break;
        }
    }
    // This runs even when the child was not in the list, so call it only on the child's own
    // parent.
    a_pChild->m_apRefs[0] = nullptr;
}

bool IKBaseGroup::IsHookInGroup(IKHook* a_pHook) const
{
    for (IKHook* pHook = *GetHookList(); pHook; pHook = pHook->m_pNext)
    {
        if (pHook == a_pHook)
        {
            return true;
        }
    }
    return false;
}

bool IKBaseGroup::TestHookFundamentalRules(IKHook* a_pHook)
{
    // The hook must suit this group and every ancestor below the first
    // root-type one; a root-type group decides alone.
    for (IKBaseGroup* pGroup = this;;)
    {
        int iType = pGroup->GetGroupType();
        bool bOk = pGroup->TestHookTypeCompatibleWithGroup(a_pHook);
        // A root-type group can be met only as the starting one, since the climb stops below a
        // root-type parent.
        if (iType == 1 || !bOk)
        {
            return iType == 1 && bOk;
        }
        IKBaseGroup* pParent = pGroup->GetParent();
        if (!pParent || pParent->GetGroupType() == 1)
        {
            return true;
        }
        pGroup = pParent;
    }
}

bool IKBaseGroup::TestHookLifeFundamentalRules(IKHook*, IKHookLife* a_pHookLife)
{
    for (IKBaseGroup* pGroup = this;;)
    {
        if (a_pHookLife->GetBaseGroupID() == static_cast<int>(pGroup->GetClassID()))
        {
            return true;
        }
        IKBaseGroup* pParent = pGroup->GetParent();
        // The climb goes on only while both the group and its parent are of type 0. A life naming
        // the parent's class id passes if both are, but fails under a type 1 parent.
        if (!pParent || pGroup->GetGroupType() != 0 || pParent->GetGroupType() != 0)
        {
            return false;
        }
        pGroup = pParent;
    }
}

bool IKBaseGroup::TestGroupLifeFundamentalRules(IKGroupLife* a_pGroupLife)
{
    // Only this group's own class id counts, with no climb to the ancestors, and the specific
    // rules are asked only once it matches.
    return a_pGroupLife->GetBaseGroupID() == static_cast<int>(GetClassID()) && TestGroupLifeSpecificRules(a_pGroupLife);
}
