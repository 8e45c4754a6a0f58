// Game-object pointers: name grammar, resolution and its notifications, the
// stored form, the typed pointers' meta-classes and the check functions.
#include "Common/Engine/qGoPtr.h"

#include "Common/Engine/qGameScene.h"

#include <cstring>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Kernel/qBaseUtils.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Serialization/qSerializer.h"

// Refers to a game object by a name such as "level:Door" and lets an owner find it. The name is
// split at its first colon, the owner's ResolveGo gets both parts, and what it returns is accepted
// only if it is of the target type. The owner is told after an object is set and before it is
// dropped, except in _Terminate, which is silent. The first attempt to resolve sets a flag, and
// while it stands an assigned name is looked up at once. The check functions at the end use the
// same lookup without changing the pointer.
qIMPLEMENT_CLASS(qIGoPtr);
qIMPLEMENT_CLASS(qCTGoPtr<qCGameObject>);

// Shared by all pointers: the default context, the same with its colon, and the name a new pointer
// starts with. That name starts out empty although the context is "level"; SetDefaultContext sets
// all three.
qCTString<char> g_sGoPtrDefaultContext("level");
qCTString<char> g_sGoPtrDefaultContextColon("level:");
qCTString<char> g_sGoPtrDefaultTargetName;

void _qCleanupGoPtrGlobals(bool a_bInit)
{
    // There is nothing to do at the start, since the strings initialize themselves; the other call
    // empties them.
    if (a_bInit)
        return;
    g_sGoPtrDefaultContext.Clear();
    g_sGoPtrDefaultContextColon.Clear();
    g_sGoPtrDefaultTargetName.Clear();
}
void SetDefaultContext(qCTStr<char> const& a_rsContext)
{
    qCTStr<char> sTargetName;
    // Accepts the three known contexts and an empty one. Another context returns before a global
    // is touched, so the three strings change together or not at all. Pointers that already exist
    // keep their names.
    if (a_rsContext.Equals(qIGoPtrOwner::ContextLevel))
        sTargetName = qIGoPtrOwner::ContextLevelColon;
    else if (a_rsContext.Equals(qIGoPtrOwner::ContextSibling))
        sTargetName = qIGoPtrOwner::ContextSiblingColon;
    else if (a_rsContext.Equals(qIGoPtrOwner::ContextScene))
        sTargetName = qIGoPtrOwner::ContextSceneColon;
    else if (a_rsContext.GetLength())
        return;
    g_sGoPtrDefaultContext = a_rsContext;
    g_sGoPtrDefaultContextColon = a_rsContext;
    g_sGoPtrDefaultContextColon += ":";
    g_sGoPtrDefaultTargetName = sTargetName;
}

static qCGlobalFunction s_oCleanupGoPtrGlobals(&_qCleanupGoPtrGlobals, 1750, "_qCleanupGoPtrGlobals");

namespace
{
// The index of the first ':' of a name, or its length when it has none.
unsigned int GoPtrColon(qCTStr<char> const& a_rsName)
{
    char const* const p = static_cast<char const*>(std::memchr(a_rsName.m_sz, ':', a_rsName.GetLength()));
    return p ? static_cast<unsigned int>(p - a_rsName.m_sz) : a_rsName.GetLength();
}
} // namespace

// ------------------------------------------------------------------ owners

qCTBuffer<qCGameObject*> const& qIGoPtrOwnerRelay::GetSelectableGoList(qCTStr<char> const& a_rsContext) const
{
    // Without an actual owner the shared empty buffer is returned, so the reference stays valid
    // after the call.
    if (qIGoPtrOwner* const pOwner = GetActualOwner())
        return pOwner->GetSelectableGoList(a_rsContext);
    return qCGameObject::c_vpEmptyGameObjectBuffer;
}

qCGameObject* qIGoPtrOwnerRelay::ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const
{
    qIGoPtrOwner* const pOwner = GetActualOwner();
    return pOwner ? pOwner->ResolveGo(a_rsName, a_rsContext) : nullptr;
}

qIGoPtrOwner* qCGoPtrOwnerGoRelay::GetActualOwner() const { return m_pGoOwner; }

void qIGoPtrOwnerRelay::GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const
{
    if (qIGoPtrOwner* const pOwner = GetActualOwner())
        pOwner->GetAvaliableContexts(a_roLister);
}

// ------------------------------------------------------------ construction

void qIGoPtr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("GO Pointer"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
    // Reflection cannot create a bare pointer of this class; copying is possible, because the
    // source brings its own copy function.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = &_qCopyConstructGoPtrObject;
}

void _qCopyConstructGoPtrObject(void* a_pDestination, void const* a_pSource)
{
    // The source supplies the function, so a typed pointer is copied as its own type even though
    // only the base is known here.
    qIGoPtr const& roSource = *static_cast<qIGoPtr const*>(a_pSource);
    qIGoPtr::tCopyFunction const pfCopy = roSource.GetCopyConstruct();
    if (!pfCopy)
        __qGetNullRef();                        // a pointer that cannot be copied: refused
    pfCopy(a_pDestination, roSource);
}

qIGoPtr::qIGoPtr() : m_pTargetType(_qGetGameObjectMetaClass()), m_sTargetName(g_sGoPtrDefaultTargetName) {}

qIGoPtr::qIGoPtr(qIMetaType const* a_pType) : m_pTargetType(a_pType), m_sTargetName(g_sGoPtrDefaultTargetName) {}

// Takes over owner and name but not the resolved object, so the copy has to be resolved itself and
// the owner hears nothing of it.
qIGoPtr::qIGoPtr(qIMetaType const* a_pType, qIGoPtr const& a_roSource)
    : m_pTargetType(a_pType), m_pOwner(a_roSource.m_pOwner), m_sTargetName(a_roSource.m_sTargetName)
{
}

qIGoPtr::qIGoPtr(qIMetaType const* a_pType, qIGoPtrOwner* a_pOwner, qSGoPtrContext::EType a_eKind)
    : m_pTargetType(a_pType), m_pOwner(a_pOwner), m_sTargetName(GetDefaultTargetName(a_eKind))
{
}

qIGoPtr::~qIGoPtr()
{
    // The owner is told while m_pResolved is still set. It must therefore outlive a resolved
    // pointer, unless _Terminate has cleared m_pOwner before.
    if (m_pResolved && m_pOwner)
        m_pOwner->GoPtrUnresolving(qSGoPtrResolvingChangeReason::Registration, *this);
    m_pResolved = nullptr;
    m_bResolving = false;
}

void qIGoPtr::_Terminate()
{
    // Lets go without telling the owner. As the owner is cleared as well, the destructor makes no
    // call to it later.
    m_pOwner = nullptr;
    m_pResolved = nullptr;
    m_pTargetType = nullptr;
    m_sTargetName.Clear();
}

qCTStr<char> qIGoPtr::GetDefaultTargetName(qSGoPtrContext::EType a_eKind)
{
    switch (a_eKind)
    {
    case qSGoPtrContext::Scene: return qIGoPtrOwner::ContextSceneColon;
    case qSGoPtrContext::Level: return qIGoPtrOwner::ContextLevelColon;
    case qSGoPtrContext::Sibling: return qIGoPtrOwner::ContextSiblingColon;
    // Also covers OwnLevel, since there is no object here whose level could supply a short name.
    default: return g_sGoPtrDefaultTargetName;
    }
}

// ------------------------------------------------------------------- names

qIGoPtr& qIGoPtr::operator=(qIGoPtr const& a_roOther)
{
    // An equal name ends the assignment early, even if owner or target type differ; neither of
    // them is ever taken over.
    if (this == &a_roOther || m_sTargetName.Equals(a_roOther.m_sTargetName))
        return *this;
    m_sTargetName = a_roOther.m_sTargetName;
    // Where resolving has begun, the new name is looked up at once; otherwise it is just stored.
    // Going from "level:A" to "level:B", the owner hears that A is dropped and then, if B is
    // found, that B is set. At the first call the name is already the new one while m_pResolved is
    // still A. A must go first, because _TryToResolve does nothing on a resolved pointer.
    if (m_bResolving)
    {
        if (m_pResolved)
            _SetUnresolved(qSGoPtrResolvingChangeReason::TargetNameChanged);
        _TryToResolve(qSGoPtrResolvingChangeReason::TargetNameChanged);
    }
    return *this;
}

void qIGoPtr::SetTargetName(qCTStr<char> const& a_rsName)
{
    // Drops the old object while its name is still in place. The new name is not looked up here,
    // even when resolving has begun.
    ClearTargetName();
    m_sTargetName = a_rsName;
}

void qIGoPtr::SetTargetName(qCGameObject const& a_roObject, qSGoPtrContext::EType a_eKind)
{
    ClearTargetName();
    qCTString<char> sName;
    switch (a_eKind)
    {
    case qSGoPtrContext::Level: sName = qIGoPtrOwner::ContextLevelColon; break;
    case qSGoPtrContext::Sibling: sName = qIGoPtrOwner::ContextSiblingColon; break;
    case qSGoPtrContext::Default: sName = g_sGoPtrDefaultContextColon; break;
    case qSGoPtrContext::OwnLevel:
    {
        qCTString<char> sShort;
        // The short name needs a scene, a level and a streamer that knows the level; if one of
        // them is missing, the default context is used. The short name has no colon, so one is
        // added.
        if (a_roObject.GetScene() && a_roObject.GetLevel() &&
            a_roObject.GetScene()->GetStreamer().TryGetShortNameFromLevel(*a_roObject.GetLevel(), sShort))
        {
            sName = sShort;
            sName._AddChar(':');
        }
        else
            sName = g_sGoPtrDefaultContextColon;
        break;
    }
    default: sName = qIGoPtrOwner::ContextSceneColon; break;
    }
    // With the Default kind and untouched defaults, an object called Door gives "level:Door".
    sName._AddStr(a_roObject.GetGoName());
    m_sTargetName = sName;
}

void qIGoPtr::ClearTargetName()
{
    if (m_pResolved)
        _SetUnresolved(qSGoPtrResolvingChangeReason::Registration);
    // The default may be a context with its colon and nothing after it, which IsEmpty counts as
    // empty.
    m_sTargetName = g_sGoPtrDefaultTargetName;
}

void qIGoPtr::SpecializeTargetType(qIMetaType const& a_roType)
{
    // The name is dropped along with the old type, so a name has to be set after this call and not
    // before it.
    m_pTargetType = &a_roType;
    ClearTargetName();
}

bool qIGoPtr::IsEmpty() const
{
    // Both an empty text and "level:" name no object; "Door" and "level:Door" do.
    unsigned int const uLength = m_sTargetName.GetLength();
    return uLength == 0 || m_sTargetName.m_sz[uLength - 1] == ':';
}

qCTStr<char> qIGoPtr::GetGoNameOnly() const
{
    // The first colon divides the name, so "level:a:b" gives "a:b", and a name without a colon is
    // returned whole.
    unsigned int const uColon = GoPtrColon(m_sTargetName);
    if (uColon == m_sTargetName.GetLength())
        return m_sTargetName;
    // A name ending in ':' is empty (IsEmpty), whatever lies between its colons.
    if (IsEmpty())
        return qCTStr<char>();
    return qCTStr<char>(m_sTargetName.m_sz + uColon + 1, m_sTargetName.GetLength() - uColon - 1);
}

void qIGoPtr::GetContextName(qCTString<char>& a_rsOut) const
{
    // Other contexts are what stands before the first colon, "cave" for "cave:Door". Without a
    // colon, or with one at the very start, the default context is the answer.
    if (IsContextScene())
        a_rsOut = qIGoPtrOwner::ContextScene;
    else if (IsContextLevel())
        a_rsOut = qIGoPtrOwner::ContextLevel;
    else if (IsContextSibling())
        a_rsOut = qIGoPtrOwner::ContextSibling;
    else if (unsigned int const uColon = GoPtrColon(m_sTargetName); uColon != 0 && uColon < m_sTargetName.GetLength())
        a_rsOut._AddStr(qCTStr<char>(m_sTargetName.m_sz, uColon));
    else
        a_rsOut = g_sGoPtrDefaultContext;
}

bool qIGoPtr::_StartsWith(qCTStr<char> const& a_rsPrefix) const
{
    // The length is compared first, so that memcmp does not read past the end of the name.
    return m_sTargetName.GetLength() >= a_rsPrefix.GetLength()
        && std::memcmp(m_sTargetName.m_sz, a_rsPrefix.m_sz, a_rsPrefix.GetLength()) == 0;
}

bool qIGoPtr::IsContextEqualTo(qCTStr<char> const& a_rsContext) const
{
    // The colon must follow directly, so the context "level" does not match "level2:Door". The
    // length test keeps that index inside the name.
    return _StartsWith(a_rsContext) && m_sTargetName.GetLength() > a_rsContext.GetLength()
        && m_sTargetName.m_sz[a_rsContext.GetLength()] == ':';
}

bool qIGoPtr::IsContextLoaded() const
{
    if (!m_pOwner)
        return false;
    // Offered contexts are compared with the name's own context.
    class qCContextLoadedLister : public qIGoPtrOwnerContextLister
    {
    public:
        explicit qCContextLoadedLister(qIGoPtr const& a_roPtr) : m_roPtr(a_roPtr) {}
        void AddContext(qCTStr<char> const& a_rsContext) override
        {
            m_bFound = m_bFound || m_roPtr.IsContextEqualTo(a_rsContext);
        }
        qIGoPtr const& m_roPtr;
        bool m_bFound = false;
    } oLister(*this);
    // The owner calls AddContext during this call, so the result is complete when it returns.
    m_pOwner->GetAvaliableContexts(oLister);
    return oLister.m_bFound;
}

// -------------------------------------------------------------- resolution

qCGameObject* qIGoPtr::_OfTargetType(qCGameObject* a_pObject) const
{
    // Without a target type an object of any kind will do. With one, an object that has no
    // meta-class is refused.
    if (!a_pObject || !m_pTargetType)
        return a_pObject;
    qIMetaClass const* const pClass = a_pObject->GetMetaClass();
    return pClass && pClass->IsKindOf(*m_pTargetType) ? a_pObject : nullptr;
}

bool qIGoPtr::_FillResolvedPtr(qCGameObject*& a_rpOut, qCTStr<char> const& a_rsName) const
{
    // Cleared first, so the caller gets null on the early returns too.
    a_rpOut = nullptr;
    unsigned int const uLength = a_rsName.GetLength();
    if (!uLength || !m_pOwner)
        return false;
    // There are three forms: "Door" is looked for in the scene, "level:" fails because nothing
    // follows the colon, and "level:Door" asks for "Door" in the context "level". An object of the
    // wrong type then counts as not found.
    unsigned int const uColon = GoPtrColon(a_rsName);
    if (uColon == uLength)
        a_rpOut = m_pOwner->ResolveGo(a_rsName, qIGoPtrOwner::ContextScene);
    else if (uColon + 1 == uLength)
        return false;
    else
    {
        qCTString<char> const sContext(qCTStr<char>(a_rsName.m_sz, uColon));
        a_rpOut = m_pOwner->ResolveGo(qCTStr<char>(a_rsName.m_sz + uColon + 1, uLength - uColon - 1), sContext);
    }
    a_rpOut = _OfTargetType(a_rpOut);
    return a_rpOut != nullptr;
}

qCGameObject* qIGoPtr::_TryToResolve(qSGoPtrResolvingChangeReason::EType a_eReason)
{
    // Set even when nothing is found, so that a later assignment tries again. A pointer that is
    // already resolved keeps its object, and the owner is not told a second time.
    m_bResolving = true;
    qCGameObject* pFound = nullptr;
    if (!IsEmpty() && !m_pResolved && _FillResolvedPtr(pFound))
        _SetResolved(a_eReason, *pFound);
    return m_pResolved;
}

void qIGoPtr::_SetResolved(qSGoPtrResolvingChangeReason::EType a_eReason, qCGameObject& a_roObject)
{
    // Stored before the owner is told, so that the owner already sees the object in the pointer.
    m_pResolved = &a_roObject;
    if (m_pOwner)
        m_pOwner->GoPtrResolved(a_eReason, *this);
}

void qIGoPtr::_SetUnresolved(qSGoPtrResolvingChangeReason::EType a_eReason)
{
    // Here the call comes first, so that the owner can still read the object that is about to be
    // dropped.
    if (m_pOwner)
        m_pOwner->GoPtrUnresolving(a_eReason, *this);
    m_pResolved = nullptr;
}

void qIGoPtr::Unresolve()
{
    if (m_pResolved)
        _SetUnresolved(qSGoPtrResolvingChangeReason::Registration);
    // Ends resolving as well: a name assigned after this is stored without a lookup.
    m_bResolving = false;
}

bool qIGoPtr::_SceneChangedLookUp()
{
    // A context with no object name finds nothing, so an unresolved one stays
    // as it is (the empty name was answered inline).
    unsigned int const uLength = m_sTargetName.GetLength();
    if (!m_pResolved && uLength && m_sTargetName.m_sz[uLength - 1] == ':' && GoPtrColon(m_sTargetName) == uLength - 1)
        return false;
    // Names in the level context are left alone here, so a resolved one keeps its object.
    if (IsContextLevel())
        return false;
    qCGameObject* pFound = nullptr;
    // Looks the name up afresh while m_pResolved still has the old object, so that the two can be
    // compared. If they are the same, the owner hears nothing and the result is false.
    _FillResolvedPtr(pFound);
    if (pFound == m_pResolved)
        return false;
    // If the name now finds another object, the owner gets both calls, old one first. If it finds
    // none, the pointer just becomes unresolved. Both count as a change and return true.
    if (m_pResolved)
        _SetUnresolved(qSGoPtrResolvingChangeReason::SceneChanged);
    if (pFound)
        _SetResolved(qSGoPtrResolvingChangeReason::SceneChanged, *pFound);
    return true;
}

qCGameObject* qIGoPtr::TestResolve(qCTStr<char> const& a_rsName) const
{
    // The lookup includes the type test but stores nothing in the pointer and sends the owner no
    // resolve notice.
    qCGameObject* pFound = nullptr;
    _FillResolvedPtr(pFound, a_rsName);
    return pFound;
}

qIMetaClass const* qIGoPtr::GetTargetBestMetaClass() const
{
    // Goes from the most exact answer to the least: the resolved object, one found by a trial
    // lookup, a global object's class, and last the declared target type, if that is a class at
    // all.
    if (m_pResolved)
        return m_pResolved->GetMetaClass();
    if (qCGameObject* const pFound = TestResolve())
        return pFound->GetMetaClass();
    qIMetaClass const* pGlobal = nullptr;
    if (qGoPtrIsGlobal(*this, &pGlobal) && pGlobal)
        return pGlobal;
    return m_pTargetType && m_pTargetType->GetItemType() == qIMetaItem::c_uItemMetaClass
        ? static_cast<qIMetaClass const*>(m_pTargetType) : nullptr;
}

// ------------------------------------------------------------- stored form

bool qIGoPtr::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Saving writes 2, and loading replaces it with the stored number. In version 1 the text "--
    // None --" or an empty one meant no target, and both become the current default name. Loading
    // sets just the name; the object is not looked up here.
    int iVersion = 2;
    if (!a_roSerializer.Serialize(iVersion, nullptr) || !a_roSerializer.Serialize(m_sTargetName, nullptr))
        return false;
    // Only version 1 (never written now) needs the direction asked.
    if (iVersion == 1 && !a_roSerializer.IsSaving()
        && (m_sTargetName.Equals("-- None --"_qs) || !m_sTargetName.GetLength()))
        m_sTargetName = g_sGoPtrDefaultTargetName;
    return true;
}

namespace
{
template <class TChar>
void FormatGoPtr(qIGoPtr const& a_roPtr, qCTString<TChar>& a_rsOut)
{
    // Gives, for example, "level:Door(qCGameObject)"; without a target type the parentheses stay
    // empty.
    a_rsOut._AddStr(a_roPtr.GetTargetName());
    a_rsOut._AddChar('(');
    if (a_roPtr.GetTargetType())
        a_rsOut._AddStr(a_roPtr.GetTargetType()->GetName());
    a_rsOut._AddChar(')');
}
} // namespace

template <>
void _qSTStringFormatDecl<qIGoPtr>::Format(qIGoPtr const& a_roValue, qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    FormatGoPtr(a_roValue, a_rsOut);
}
template <>
void _qSTStringFormatDecl<qIGoPtr>::Format(qIGoPtr const& a_roValue, qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    FormatGoPtr(a_roValue, a_rsOut);
}

// ----------------------------------------------------- typed meta-classes

qIGoPtrMetaClass::qIGoPtrMetaClass(unsigned int a_uPointedId) : m_uPointedId(a_uPointedId)
{
    // General texts, which remain if StaticConstructor does not find the pointed class.
    SetName("qCTGoPtrMetaClass"_qs);
    SetLabel("Pointer to game object"_qs);
}

qIMetaAspect const* qIGoPtrMetaClass::GetDefaultAspect() const
{
    return qCTRegisterClass<qIGoPtr>::ms_pMetaClass->GetDefaultAspect();
}

void qIGoPtrMetaClass::AppendId(qCMetaTypeFullId& a_roId) const
{
    // The same two parts in the same order as in _qRegisterGoPtrMetaClass; if they differed, its
    // search would miss a class that is already registered.
    a_roId.Append(c_uTypeId, false);
    a_roId.Append(m_uPointedId, false);
}

void qIGoPtrMetaClass::StaticConstructor(qIMetaClass& a_roMetaClass)
{
    qIGoPtrMetaClass& roThis = static_cast<qIGoPtrMetaClass&>(a_roMetaClass);
    // The pointed class may not be registered, so the search is one that can give null, and the
    // names are built only after that test.
    roThis.m_pPointedClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(roThis.m_uPointedId);
    if (!roThis.m_pPointedClass)
        return;
    qCTString<char> sName("qCTGoPtr<");
    sName._AddStr(roThis.m_pPointedClass->GetName());
    sName._AddStr(">"_qs);
    roThis.SetName(sName);
    qCTString<char> sLabel("Pointer to ");
    sLabel._AddStr(roThis.m_pPointedClass->GetLabel());
    roThis.SetLabel(sLabel);
}

qIMetaClass* _qRegisterGoPtrMetaClass(qIGoPtrMetaClass* (*a_pfCreate)(), unsigned int a_uPointedId)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qCMetaTypeFullId oId;
    oId.Append(qIGoPtrMetaClass::c_uTypeId, false);
    oId.Append(a_uPointedId, false);
    // Searched first, so that a second call for the same pointed class returns the existing
    // meta-class and creates no other.
    if (qIMetaClass* const pFound = roLister.TryFindMetaClassByFullId(oId))
        return pFound;
    qIGoPtrMetaClass* const pMetaClass = a_pfCreate();
    roLister.RegisterMetaClass(*pMetaClass, &qIGoPtrMetaClass::StaticConstructor);
    return pMetaClass;
}

// ------------------------------------------------------------------ checks

bool qGoPtrIsGlobal(qIGoPtr const& a_roPtr, qIMetaClass const** a_ppClass)
{
    qIGoPtrUiExtender::List* const pList = qIGoPtrUiExtender::GetGlobalList();
    if (!pList)
        return false;
    qCTString<char> sContext;
    a_roPtr.GetContextName(sContext);
    qCTStr<char> const sName = a_roPtr.GetGoNameOnly();
    // Asks the extenders in list order for their names in this context; the first equal name ends
    // the search.
    for (qIGoPtrUiExtender* p = pList->GetFirst(); !pList->IsEnd(p); p = p->GetNext())
    {
        qCTVector<qCGoPtrUiExtenderEntry> vEntries;
        p->GetGlobalObjectNames(sContext, vEntries);
        for (unsigned int u = 0; u < vEntries.GetLength(); ++u)
            if (vEntries[u].m_sName.Equals(sName))
            {
                // Written on a match alone, so the caller has to preset its variable, as
                // GetTargetBestMetaClass does with null.
                if (a_ppClass)
                    *a_ppClass = vEntries[u].m_pMetaClass;
                return true;
            }
    }
    return false;
}

bool qGoPtrIsValid(qIGoPtr const& a_roPtr)
{
    // An empty pointer counts as valid, since it names nothing that could be missing;
    // qWarnIfGoPtrEmptyOrNotFound is there for pointers that must be set.
    if (a_roPtr.IsEmpty())
        return true;
    bool bValid;
    // A level name must be found now, while a scene name passes without a lookup. In another
    // context the object must be found only if that context is loaded, so "cave:Door" passes while
    // "cave" is not offered by the owner.
    if (a_roPtr.IsContextLevel())
        bValid = a_roPtr.TestResolve() != nullptr;
    else if (a_roPtr.IsContextScene())
        bValid = true;
    else
        bValid = !a_roPtr.IsContextLoaded() || a_roPtr.TestResolve() != nullptr;
    // A name that failed still passes if an extender lists it as a global object.
    return bValid || qGoPtrIsGlobal(a_roPtr);
}

bool qGoPtrUsingSceneInsteadOfLevel(qIGoPtr const& a_roPtr)
{
    // The owner is needed because it is asked directly below.
    if (a_roPtr.IsEmpty() || !a_roPtr.GetOwner())
        return false;
    // A name without a colon is resolved in the scene as well.
    if (!a_roPtr.IsContextScene() && GoPtrColon(a_roPtr.GetTargetName()) != a_roPtr.GetTargetName().GetLength())
        return false;
    // Asks for the bare name in the level context: for "scene:Door", a hit on "Door" there means
    // that the level context would have worked too.
    qCTString<char> const sName(a_roPtr.GetGoNameOnly());
    return a_roPtr.GetOwner()->ResolveGo(sName, qIGoPtrOwner::ContextLevel) != nullptr;
}

namespace
{
qCTString<char> GoPtrCheckText(qCTStr<char> const& a_rsLabel, qIGoPtr const& a_roPtr, qCTStr<char> const& a_rsEnd)
{
    // Builds a text such as "Exit: Pointer (Door): level:Front not found", where "Door" is the
    // target type's label; without a type the parentheses are empty.
    qCTString<char> s(a_rsLabel);
    s._AddStr(": Pointer ("_qs);
    if (a_roPtr.GetTargetType())
        s._AddStr(a_roPtr.GetTargetType()->GetLabel());
    s._AddStr("): "_qs);
    s._AddStr(a_roPtr.GetTargetName());
    s._AddStr(a_rsEnd);
    return s;
}
} // namespace

void qWarnIfGoPtrNotFound(qCGameReport& a_roReport, qIGoPtr const& a_roPtr, qCTStr<char> const& a_rsLabel,
                          unsigned long long a_uValue, qIGameAtom const* a_pAtom)
{
    // Adds one entry at most. The hint about scene and level is given only for a pointer that
    // passed as valid, and as information rather than a warning.
    if (!qGoPtrIsValid(a_roPtr))
        a_roReport.AddEntry(qSGameReportLevel::Warn, GoPtrCheckText(a_rsLabel, a_roPtr, " not found"_qs), a_uValue, a_pAtom);
    else if (qGoPtrUsingSceneInsteadOfLevel(a_roPtr))
        a_roReport.AddEntry(qSGameReportLevel::Info,
                            GoPtrCheckText(a_rsLabel, a_roPtr, " is using scene instead of level"_qs), a_uValue, a_pAtom);
}

void qWarnIfGoPtrEmptyOrNotFound(qCGameReport& a_roReport, qIGoPtr const& a_roPtr, qCTStr<char> const& a_rsLabel,
                                 unsigned long long a_uValue, qIGameAtom const* a_pAtom)
{
    // Tested here because qWarnIfGoPtrNotFound takes an empty pointer as valid and would report
    // nothing.
    if (a_roPtr.IsEmpty())
        a_roReport.AddEntry(qSGameReportLevel::Warn, GoPtrCheckText(a_rsLabel, a_roPtr, " is empty"_qs), a_uValue, a_pAtom);
    else
        qWarnIfGoPtrNotFound(a_roReport, a_roPtr, a_rsLabel, a_uValue, a_pAtom);
}
