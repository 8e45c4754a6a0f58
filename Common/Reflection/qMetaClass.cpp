// Meta-classes: the class tree, member lookups and member registration.
#include "Common/Reflection/qMetaClass.h"

#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaClassRevision.h"

#include <atomic>

#include "Common/Kernel/qBaseUtils.h"

namespace
{
// Counts changes to the super class links and field chains. SetSuperClass, _ClearMembers,
// RegisterAttribute and RegisterProperty each add one, so code that keeps a result derived from
// those chains can compare the number from qGetMetaClassChainRevision with the one it saw before.
std::atomic<unsigned int> g_uMetaClassChainRevision{0};

// Relaxed order makes the count itself atomic but orders no other memory, so seeing a new number
// does not by itself guarantee that another thread also sees the changed chains.
void _qMetaClassChainChanged() { g_uMetaClassChainRevision.fetch_add(1, std::memory_order_relaxed); }
template <class T>
qCTVector<T*, qCBasicAllocator, 0> const& _qEmptyVector()
{
    // One shared empty vector per member type. It has to be static because the getters hand out
    // references that must stay valid after the call.
    static qCTVector<T*, qCBasicAllocator, 0> const s_vEmpty;
    return s_vEmpty;
}

// Linear search in vector order. Registration does not check for duplicate ids, so if two items in
// a vector share id 7, the one nearer the front is returned.
template <class T>
T* _qFindById(qCTVector<T*, qCBasicAllocator, 0> const& a_rvItems, unsigned int a_uId)
{
    for (T* pItem : a_rvItems)
        if (pItem->GetId() == a_uId)
            return pItem;
    return nullptr;
}

// Deletes the members the class owns and unlinks the others.
template <class T>
void _qDestroyOwned(qCTVector<T*, qCBasicAllocator, 0>& a_rvItems)
{
    for (T* pItem : a_rvItems)
        if (!pItem->HasFlag(qIMetaItem::c_uFlagNotOwned))
            delete pItem;
    // Emptying the vector keeps a second pass from deleting the same members again, as happens
    // when Clear is followed by the destructor.
    a_rvItems.Clear();
}
} // namespace

// ---------------------------------------------------------------- qIMetaClass

qIMetaClass::qIMetaClass(unsigned int a_uId, bool a_bOption1, bool a_bOption2, bool a_bNoVTable, bool a_bAbstract)
    : qIMetaType(a_uId, a_bOption1, a_bOption2)
{
    SetFlag(c_uFlagNoVTable, a_bNoVTable);
    SetFlag(c_uFlagAbstract, a_bAbstract);
    // A class starts out uninitialized; Initialize sets this flag later, once the object is fully
    // built and the virtual call reaches the derived version.
    SetFlag(c_uFlagInitialized, false);
}

qCMetaFieldChain const& qIMetaClass::GetFields() const
{
    // The base interface stores no members, so its getters return shared empty containers. The
    // lookups below can therefore walk a class of any kind without testing for null.
    static qCMetaFieldChain const s_oEmpty;
    return s_oEmpty;
}

qCTVector<qIMetaAttribute*, qCBasicAllocator, 0> const& qIMetaClass::GetAttributes() const
{
    return _qEmptyVector<qIMetaAttribute>();
}

qCTVector<qIMetaProperty*, qCBasicAllocator, 0> const& qIMetaClass::GetProperties() const
{
    return _qEmptyVector<qIMetaProperty>();
}

qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& qIMetaClass::GetMethods() const
{
    return _qEmptyVector<qIMetaMethod>();
}

qCTVector<qIMetaFunction*, qCBasicAllocator, 0> const& qIMetaClass::GetFunctions() const
{
    return _qEmptyVector<qIMetaFunction>();
}

qCTVector<qIMetaAspect*, qCBasicAllocator, 0> const& qIMetaClass::GetAspects() const
{
    return _qEmptyVector<qIMetaAspect>();
}

qCMetaAdapterList const& qIMetaClass::GetAdapters() const
{
    static qCMetaAdapterList const s_oEmpty;
    return s_oEmpty;
}

qCMetaClassChildList const& qIMetaClass::GetChildClasses() const
{
    static qCMetaClassChildList const s_oEmpty;
    return s_oEmpty;
}

void qIMetaClass::PassToChildren()
{
    // Recurses depth first through the child lists. A class without children has a list whose
    // first element is already the end marker, which ends the recursion.
    qCMetaClassChildList const& roChildren = GetChildClasses();
    for (qCKindMetaClass* p = roChildren.GetFirst(); !qCMetaClassChildList::IsEnd(p); p = p->tChildNode::GetNext())
        p->PassToChildren();
}

qIMetaAttribute* qIMetaClass::FindAttribute(unsigned int a_uId, bool a_bRecursive) const
{
    // The Find methods share this loop: the class itself is always searched, and without
    // a_bRecursive the step yields null, so the loop stops after one pass. An id found in a
    // derived class hides the same id in its ancestors.
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        if (qIMetaAttribute* const pFound = _qFindById(p->GetAttributes(), a_uId))
            return pFound;
    return nullptr;
}

qIMetaProperty* qIMetaClass::FindProperty(unsigned int a_uId, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        if (qIMetaProperty* const pFound = _qFindById(p->GetProperties(), a_uId))
            return pFound;
    return nullptr;
}

qIMetaField* qIMetaClass::FindField(unsigned int a_uId, bool a_bRecursive) const
{
    // Both vectors of a class are searched before moving up, so a property of this class wins over
    // an attribute with the same id in an ancestor. Running FindAttribute and then FindProperty
    // recursively would give the opposite result.
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
    {
        if (qIMetaAttribute* const pAttribute = _qFindById(p->GetAttributes(), a_uId))
            return pAttribute;
        if (qIMetaProperty* const pProperty = _qFindById(p->GetProperties(), a_uId))
            return pProperty;
    }
    return nullptr;
}

qIMetaMethod* qIMetaClass::FindMethod(unsigned int a_uId, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        if (qIMetaMethod* const pFound = _qFindById(p->GetMethods(), a_uId))
            return pFound;
    return nullptr;
}

qIMetaFunction* qIMetaClass::FindFunction(unsigned int a_uId, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        if (qIMetaFunction* const pFound = _qFindById(p->GetFunctions(), a_uId))
            return pFound;
    return nullptr;
}

qIMetaAspect* qIMetaClass::FindAspect(unsigned int a_uId, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        if (qIMetaAspect* const pFound = _qFindById(p->GetAspects(), a_uId))
            return pFound;
    return nullptr;
}

qIMetaAdapter* qIMetaClass::FindAdapter(unsigned int a_uId, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
    {
        qCMetaAdapterList const& roAdapters = p->GetAdapters();
        // Adapters sit in a linked list rather than a vector. Its end is recognized by IsEnd, so a
        // plain null test must not replace it.
        for (qIMetaAdapter* pAdapter = roAdapters.GetFirst(); !qCMetaAdapterList::IsEnd(pAdapter);
             pAdapter = pAdapter->GetNext())
            if (pAdapter->GetId() == a_uId)
                return pAdapter;
    }
    return nullptr;
}

// Matches only the exact start offset: for an attribute stored at offset 8, a query for 12 finds
// nothing even if the attribute spans that byte. The same number is compared at each level, with
// no adjustment for ancestors.
qIMetaAttribute* qIMetaClass::FindAttributeByOffset(unsigned long a_uOffset, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        for (qIMetaAttribute* pAttribute : p->GetAttributes())
            if (pAttribute->m_uOffset == a_uOffset)
                return pAttribute;
    return nullptr;
}

qIMetaProperty* qIMetaClass::FindPropertyByName(char const* a_szName, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        for (qIMetaProperty* pProperty : p->GetProperties())
            if (pProperty->GetName().Equals(a_szName))
                return pProperty;
    return nullptr;
}

// Aspect and API class are compared by address, so an adapter registered for a class derived from
// a_roApiClass does not match. As AddMetaAdapter puts new adapters first, the latest registration
// wins among equal ones in a class.
qIMetaAdapter const* qIMetaClass::FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                              bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
    {
        qCMetaAdapterList const& roAdapters = p->GetAdapters();
        for (qIMetaAdapter* pAdapter = roAdapters.GetFirst(); !qCMetaAdapterList::IsEnd(pAdapter);
             pAdapter = pAdapter->GetNext())
            if (pAdapter->m_pAspect == &a_roAspect && pAdapter->GetApiMetaClass() == &a_roApiClass)
                return pAdapter;
    }
    return nullptr;
}

void qIMetaClass::IterateFields(qCTCall1<qIMetaField const&, void> const& a_roCall, bool a_bRecursive) const
{
    // Goes from the class up to its ancestors and, within each class, from the newest field to the
    // oldest. The recursive GetFields vector of qCMetaClass has the reverse order, ancestors and
    // oldest fields first.
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        for (qIMetaField const* pField = p->GetFields().GetFirst(); pField; pField = pField->GetPreviousField())
            a_roCall.Call(*pField);
}

void qIMetaClass::IterateMethods(qCTCall1<qIMetaMethod const&, void> const& a_roCall, bool a_bRecursive) const
{
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
        for (qIMetaMethod const* pMethod : p->GetMethods())
            a_roCall.Call(*pMethod);
}

void qIMetaClass::GetAllAspects(qCTVector<qIMetaAspect const*, qCBasicAllocator, 0>& a_rvOut) const
{
    // Adds to what the vector already holds and does not filter duplicates, the class's own
    // aspects before those of its ancestors.
    for (qIMetaClass const* p = this; p; p = p->GetSuperClass())
        for (qIMetaAspect const* pAspect : p->GetAspects())
            a_rvOut.AddParam(pAspect);
}

void qIMetaClass::GetAllAdaptedAspects(qCTVector<qIMetaAspect const*, qCBasicAllocator, 0>& a_rvOut) const
{
    for (qIMetaClass const* p = this; p; p = p->GetSuperClass())
    {
        qCMetaAdapterList const& roAdapters = p->GetAdapters();
        for (qIMetaAdapter* pAdapter = roAdapters.GetFirst(); !qCMetaAdapterList::IsEnd(pAdapter);
             pAdapter = pAdapter->GetNext())
            a_rvOut.AddCopyIfNotFound(pAdapter->m_pAspect);
    }
}

// Variant that fills a buffer of fixed length. With room for 2 and adapters under aspects X, Y, X,
// Z, it writes X and Y, skips the repeated X, drops Z and returns 2. A result equal to the buffer
// length can thus mean that aspects were left out. Elements past the returned count are not
// written.
unsigned int qIMetaClass::GetAllAdaptedAspects(qCTBuffer<qIMetaAspect const*>& a_raOut) const
{
    unsigned int uCount = 0;
    for (qIMetaClass const* p = this; p; p = p->GetSuperClass())
    {
        qCMetaAdapterList const& roAdapters = p->GetAdapters();
        for (qIMetaAdapter* pAdapter = roAdapters.GetFirst(); !qCMetaAdapterList::IsEnd(pAdapter);
             pAdapter = pAdapter->GetNext())
        {
            qIMetaAspect const* const pAspect = pAdapter->m_pAspect;
            bool bFound = false;
            for (unsigned int i = 0; i < uCount && !bFound; ++i)
                bFound = a_raOut[i] == pAspect;
            // The caller sized the buffer; never write past it.
            if (!bFound && uCount < a_raOut.GetLength())
                a_raOut[uCount++] = pAspect;
        }
    }
    return uCount;
}

// Never null: a class without a super class is its own root.
qIMetaClass const* qIMetaClass::GetRootClass() const
{
    qIMetaClass const* p = this;
    while (p->GetSuperClass())
        p = p->GetSuperClass();
    return p;
}

bool qIMetaClass::IsChildOfClass(qIMetaClass const& a_roOther) const
{
    // Starts at the super class, so a class is not a child of itself, whereas
    // qCKindMetaClass::IsKindOf starts at the class and accepts it.
    for (qIMetaClass const* p = GetSuperClass(); p; p = p->GetSuperClass())
        if (p == &a_roOther)
            return true;
    return false;
}

void qIMetaClass::ComputeInheritedClasses(qCTVector<qIMetaClass const*, qCBasicAllocator, 0>& a_rvOut,
                                          bool a_bAll) const
{
    // The answer comes from the lister, not from this class's own GetChildClasses list.
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (a_bAll)
        roLister.ComputeAllInheritedClasses(*this, a_rvOut);
    else
        roLister.ComputeInheritedClasses(*this, a_rvOut);
}

void qIMetaClass::IterateInheritedClasses(qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall,
                                          bool a_bAll) const
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    if (a_bAll)
        roLister.IterateAllInheritedClasses(*this, a_roCall);
    else
        roLister.IterateInheritedClasses(*this, a_roCall);
}

qIMetaItemUserData* qIMetaClass::FindUserDataRec(unsigned int a_uKey) const
{
    // The nearest class that has data under the key wins, so a derived class can override what an
    // ancestor supplies.
    for (qIMetaClass const* p = this; p; p = p->GetSuperClass())
        if (qIMetaItemUserData* const pData = p->FindUserData(a_uKey))
            return pData;
    return nullptr;
}

bool qIMetaClass::IsNullMetaClass() const
{
    // The null meta-class is one particular object held by the lister, so identity is tested by
    // address and not by id or name.
    return this == &qCMetaClassLister::_GrabNullMetaClass();
}

// Climbs one step per call until one side is a kind of the other. For siblings B and C under A,
// neither is a kind of the other, so the call repeats with A and C; C is a kind of A, and A is
// returned. When the first side has reached its root, the second climbs with the arguments
// swapped. Each call shortens one path, so the recursion ends, with null once both are roots.
qIMetaClass const* qIMetaClass::ComputeBestCommonMetaClass(qIMetaClass const& a_roA, qIMetaClass const& a_roB)
{
    if (a_roA.IsKindOf(a_roB))
        return &a_roB;
    if (a_roB.IsKindOf(a_roA))
        return &a_roA;
    if (qIMetaClass const* const pSuperA = a_roA.GetSuperClass())
        return ComputeBestCommonMetaClass(*pSuperA, a_roB);
    if (qIMetaClass const* const pSuperB = a_roB.GetSuperClass())
        return ComputeBestCommonMetaClass(*pSuperB, a_roA);
    return nullptr;
}

bool __qCheckIsKindOf(qIMetaClass const&, qIMetaClass const& a_roClass, qIMetaClass const& a_roKind)
{
    return a_roClass.IsKindOf(a_roKind);
}

// ------------------------------------------------------------ qCKindMetaClass

qCKindMetaClass::~qCKindMetaClass()
{
    // The children's nodes refer to the list inside this object, so they must be detached before
    // that list is destroyed.
    _UnlinkChildren();
    // A child destroyed before its super class leaves the super class's list.
    if (qCMetaClassChildList* const pOwner = tChildNode::GetOwner())
        pOwner->Remove(*this);
}

void qCKindMetaClass::_UnlinkChildren()
{
    qCKindMetaClass* p = m_oChildClasses.GetFirst();
    while (!qCMetaClassChildList::IsEnd(p))
    {
        tChildNode& roNode = *p;
        // The successor has to be read before the links are reset, or the walk would lose the rest
        // of the list.
        qCKindMetaClass* const pNext = roNode.m_pNext;
        roNode.m_pNext = nullptr;
        roNode.m_pPrevious = nullptr;
        roNode.m_pOwner = nullptr;
        p = pNext;
    }
    // The nodes were reset directly instead of being removed one by one, so the list's own fields
    // must be brought to the empty state by hand. The first pointer becomes the end marker, not
    // null, because the loops test it with IsEnd.
    m_oChildClasses.m_uLength = 0;
    m_oChildClasses.m_pFirst = qCMetaClassChildList::GetEnd();
    m_oChildClasses.m_pLast = nullptr;
}

void qCKindMetaClass::Clear()
{
    // The base part is cleared first, then the children are detached; qCMetaClass::Clear calls
    // this before it drops its members.
    qIMetaClass::Clear();
    _UnlinkChildren();
}

bool qCKindMetaClass::IsKindOf(qIMetaType const& a_roType) const
{
    // Compares addresses along the super class chain, beginning with this class, so a class is a
    // kind of itself.
    for (qIMetaClass const* p = this; p; p = p->GetSuperClass())
        if (p == &a_roType)
            return true;
    return false;
}

qIMetaType const* qCKindMetaClass::GetObjectBestMetaType(void const* a_pObject) const
{
    return GetObjectBestMetaClass(a_pObject);
}

qIMetaClass const* qCKindMetaClass::GetObjectBestMetaClass(void const* a_pObject) const
{
    // The stored function may pick a more fitting class by looking at the object. Without one,
    // this class is the answer whatever the object really is.
    return m_pfBestClass ? m_pfBestClass(a_pObject) : this;
}

unsigned int qGetMetaClassChainRevision() { return g_uMetaClassChainRevision.load(std::memory_order_relaxed); }

void qCKindMetaClass::SetSuperClass(qIMetaClass& a_roSuperClass)
{
    m_pSuperClass = &a_roSuperClass;
    _qMetaClassChainChanged();
    // Only a qCKindMetaClass has a child list to join; for any other super class just the pointer
    // is recorded. The node has a single set of links and can be in one list at a time, hence the
    // IsLinked test.
    if (qCKindMetaClass* const pKind = dynamic_cast<qCKindMetaClass*>(&a_roSuperClass))
        if (!tChildNode::IsLinked())
            pKind->m_oChildClasses.AddFirst(*this);
}

// ---------------------------------------------------------------- qCMetaClass

qCMetaClass::~qCMetaClass()
{
    // Runs while the member containers still exist; the base destructor then detaches this class
    // from the tree. After an earlier Clear the containers are already empty and nothing is
    // deleted twice.
    _ClearMembers();
}

void qCMetaClass::Clear()
{
    qCKindMetaClass::Clear();
    _ClearMembers();
}

void qCMetaClass::_ClearMembers()
{
    _qMetaClassChainChanged();
    // The chain is threaded through the attributes and properties themselves, so it is taken apart
    // before they are deleted. Each node gets the unlinked mark, which leaves members the class
    // does not own in a proper state after they outlive it.
    while (!m_oFields.IsEmpty())
    {
        qCTinyNodeBase* const pNode = m_oFields.m_pFirst;
        m_oFields.m_pFirst = pNode->m_pNext;
        pNode->m_pNext = qCTinyNodeBase::_Unlinked();
    }
    _qDestroyOwned(m_vpAttributes);
    _qDestroyOwned(m_vpProperties);
    _qDestroyOwned(m_vpMethods);
    _qDestroyOwned(m_vpFunctions);
    while (!m_oAdapters.IsEmpty())
    {
        // Taken off the list before the delete, so the list never refers to a destroyed adapter.
        qIMetaAdapter* const pAdapter = m_oAdapters.RemoveFirst();
        if (!pAdapter->HasFlag(c_uFlagNotOwned))
            delete pAdapter;
    }
    // Aspects last: the members above point at them.
    _qDestroyOwned(m_vpAspects);
}

void qCMetaClass::SetObjectSizeAndAlign(unsigned long a_uSize, unsigned long a_uAlign)
{
    m_oSizeAndAlign.m_uSize = a_uSize;
    m_oSizeAndAlign.m_uAlign = a_uAlign;
}

void qCMetaClass::GetFields(qCTVector<qIMetaField const*, qCBasicAllocator, 0>& a_rvOut, bool a_bRecursive) const
{
    // Ancestors write their fields first, so the result runs from the root class down to this one.
    if (a_bRecursive && m_pSuperClass)
        m_pSuperClass->GetFields(a_rvOut, true);
    unsigned int uCount = 0;
    for (qIMetaField const* p = m_oFields.GetFirst(); p; p = p->GetPreviousField())
        ++uCount;
    // Entries already in the vector, including those the ancestors just added, stay in front. With
    // 2 present and a chain C, B, A, the length becomes 5; C goes to index 4, B to 3 and A to 2,
    // which restores registration order.
    unsigned int const uStart = a_rvOut.GetLength();
    a_rvOut.SetLength(uStart + uCount, false);
    // The chain runs newest first: fill from the back.
    unsigned int uIndex = uStart + uCount;
    for (qIMetaField const* p = m_oFields.GetFirst(); p; p = p->GetPreviousField())
        a_rvOut[--uIndex] = p;
}

void qCMetaClass::GetMethods(qCTVector<qIMetaMethod const*, qCBasicAllocator, 0>& a_rvOut, bool a_bRecursive) const
{
    // Ancestors come first, then this class's methods in vector order. No reversal is needed here,
    // unlike for the fields, because the methods are not kept in a newest-first chain.
    if (a_bRecursive && m_pSuperClass)
        m_pSuperClass->GetMethods(a_rvOut, true);
    for (qIMetaMethod const* pMethod : m_vpMethods)
        a_rvOut.AddParam(pMethod);
}

void qCMetaClass::DefaultConstructObject(void* a_pObject) const
{
    if (!m_pfDefaultConstruct)
        __qGetNullRef();
    m_pfDefaultConstruct(a_pObject);
}

void qCMetaClass::CopyConstructObject(void* a_pObject, void const* a_pSource) const
{
    if (!m_pfCopyConstruct)
        __qGetNullRef();
    m_pfCopyConstruct(a_pObject, a_pSource);
}

void qCMetaClass::DestructObject(void* a_pObject) const
{
    // Destruction is optional: a class with no function set simply has nothing to run, while the
    // two construct methods need theirs.
    if (m_pfDestruct)
        m_pfDestruct(a_pObject);
}

bool qCMetaClass::TestObjectsEquality(void const* a_p1, void const* a_p2) const
{
    return m_pfEquality ? m_pfEquality(a_p1, a_p2) : qIMetaType::TestObjectsEquality(a_p1, a_p2);
}

qIMetaAspect* qCMetaClass::GrabDefaultAspect() const
{
    // Only the root keeps the default aspect, and it is taken from index 0. This relies on the
    // root's Initialize running before any other aspect is registered there; until then the result
    // is null.
    if (!m_pSuperClass)
        return m_vpAspects.GetLength() ? m_vpAspects[0] : nullptr;
    // The root has no super class, so the nested call ends in the branch above. The cast gives
    // null if the root is not a qCMetaClass.
    qCMetaClass const* const pRoot = dynamic_cast<qCMetaClass const*>(GetRootClass());
    return pRoot ? pRoot->GrabDefaultAspect() : nullptr;
}

qIMetaAspect const* qCMetaClass::GetDefaultAspect() const
{
    return GrabDefaultAspect();
}

void qCMetaClass::Initialize()
{
    qIMetaClass::Initialize();
    // A derived class uses its root's default aspect. SetSuperClass must therefore come before
    // Initialize, or the class would be taken for a root and get an aspect of its own.
    if (m_pSuperClass)
        return;
    // Handed over to the class by RegisterAspect; _ClearMembers deletes it with the other owned
    // aspects.
    qCBasicMetaAspect* const pAspect = new qCBasicMetaAspect();
    RegisterAspect(*pAspect, GetNewDynamicId(), "Default aspect"_qs);
    pAspect->m_u8Default = 1;
}

// Common step of all registrations. A non-zero a_uId wins, otherwise the member keeps its own id,
// and only a member still at 0 gets a dynamic one: a member with id 7 stays 7 when 0 is passed and
// becomes 5 when 5 is passed. The name follows the same order, with a placeholder as the last
// resort.
void qCMetaClass::AddMetaMember(qIMetaMember& a_roMember, unsigned int a_uId, qCTStr<char> const& a_rsName)
{
    a_roMember.SetClass(this);
    if (a_uId != 0)
        a_roMember.SetId(a_uId);
    else if (a_roMember.GetId() == 0)
        a_roMember.SetId(GetNewDynamicId());
    if (a_rsName.GetLength() != 0)
        a_roMember.SetName(a_rsName);
    else if (a_roMember.GetName().GetLength() == 0)
        a_roMember.SetName("<unnamed meta member>"_qs);
}

// The attribute goes into two containers: the chain, which mixes attributes and properties newest
// first, and the vector used for lookups by id and for deletion. Both must stay in step.
void qCMetaClass::RegisterAttribute(qIMetaAttribute& a_roAttribute)
{
    AddMetaMember(a_roAttribute, 0, qCTStr<char>());
    m_oFields._AddFirst(a_roAttribute);
    _qMetaClassChainChanged();
    // The aspect is looked up once, at registration, so the root class has to be initialized
    // beforehand for the field to receive it.
    a_roAttribute.m_pAspect = GrabDefaultAspect();
    m_vpAttributes.AddParam(&a_roAttribute);
}

void qCMetaClass::RegisterProperty(qIMetaProperty& a_roProperty)
{
    AddMetaMember(a_roProperty, 0, qCTStr<char>());
    m_oFields._AddFirst(a_roProperty);
    _qMetaClassChainChanged();
    a_roProperty.m_pAspect = GrabDefaultAspect();
    m_vpProperties.AddParam(&a_roProperty);
}

// Methods are not part of the field chain, so the chain revision stays as it is.
void qCMetaClass::RegisterMethod(qIMetaMethod& a_roMethod)
{
    AddMetaMember(a_roMethod, 0, qCTStr<char>());
    m_vpMethods.AddParam(&a_roMethod);
}

void qCMetaClass::RegisterFunction(qIMetaFunction& a_roFunction)
{
    AddMetaMember(a_roFunction, 0, qCTStr<char>());
    m_vpFunctions.AddParam(&a_roFunction);
}

void qCMetaClass::RegisterAspect(qIMetaAspect& a_roAspect, unsigned int a_uId, qCTStr<char> const& a_rsName)
{
    // An empty name is replaced here, so that aspects get their own placeholder and not the
    // general one from AddMetaMember.
    AddMetaMember(a_roAspect, a_uId, a_rsName.GetLength() ? a_rsName : "<unnamed aspect>"_qs);
    m_vpAspects.AddParam(&a_roAspect);
}

void qCMetaClass::AddMetaAdapter(qIMetaAdapter& a_roAdapter, qIMetaAspect* a_pAspect, unsigned int a_uId,
                                 qCTStr<char> const& a_rsName)
{
    a_roAdapter.m_pAspect = a_pAspect ? a_pAspect : GrabDefaultAspect();
    AddMetaMember(a_roAdapter, a_uId, a_rsName.GetLength() ? a_rsName : "<unnamed meta adapter>"_qs);
    // Going first makes a newly added adapter take precedence over earlier ones in the searches,
    // which return the first match.
    m_oAdapters.AddFirst(a_roAdapter);
}

qIMetaMember* qCMetaClass::FindMember(unsigned int a_uId, bool a_bRecursive) const
{
    // This loop does the climbing, and the inner lookups are called with false. Each class is thus
    // searched through all four kinds before its super class, and an aspect here wins over a field
    // with the same id in an ancestor. Functions are looked up separately with FindFunction.
    for (qIMetaClass const* p = this; p; p = a_bRecursive ? p->GetSuperClass() : nullptr)
    {
        if (qIMetaField* const pField = p->FindField(a_uId, false))
            return pField;
        if (qIMetaMethod* const pMethod = p->FindMethod(a_uId, false))
            return pMethod;
        if (qIMetaAdapter* const pAdapter = p->FindAdapter(a_uId, false))
            return pAdapter;
        if (qIMetaAspect* const pAspect = p->FindAspect(a_uId, false))
            return pAspect;
    }
    return nullptr;
}
