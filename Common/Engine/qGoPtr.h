// Game-object pointers: a reference to a game object by a target name (a
// context, a colon, the object's name), resolved lazily through the pointer's
// owner, which is told whenever the resolved object comes or goes. Also the
// owner interface, the typed pointers and their meta-classes, the default
// context and the check functions game checks use. Main thread only.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Kernel/qGlobalList.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Containers/qVector.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qRegisterClass.h"

class qCGameObject;
class qCGameReport;
class qIGameAtom;
class qIGoPtr;
class qISerializer;

struct qSGoPtrContext
{
    enum EType
    {
        Scene = 0,
        Level = 1,
        Sibling = 2,
        Default = 3,
        OwnLevel = 4
    };
};

struct qSGoPtrResolvingChangeReason
{
    enum EType
    {
        TargetNameChanged = 0,          // another name was assigned
        SceneChanged = 1,               // the scene's objects changed
        Registration = 2                // explicit resolution, unresolution, clearing or destruction
    };
};

class qIGoPtrOwnerContextLister
{
public:
    virtual ~qIGoPtrOwnerContextLister() = default;
    virtual void AddContext(qCTStr<char> const& a_rsContext) = 0;
};

// Whoever holds game-object pointers: turns names into objects and hears of
// every change of a pointer's resolved object.
class qIGoPtrOwner
{
public:
    static constexpr qCTStr<char> ContextScene = "scene"_qs;
    static constexpr qCTStr<char> ContextLevel = "level"_qs;
    static constexpr qCTStr<char> ContextSibling = "sib"_qs;
    static constexpr qCTStr<char> ContextSceneColon = "scene:"_qs;
    static constexpr qCTStr<char> ContextLevelColon = "level:"_qs;
    static constexpr qCTStr<char> ContextSiblingColon = "sib:"_qs;

    virtual ~qIGoPtrOwner() = default;
    virtual qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const = 0;
    virtual qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const = 0;
    virtual void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const = 0;
    virtual void GoPtrResolved(qSGoPtrResolvingChangeReason::EType, qIGoPtr const&) {}
    virtual void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType, qIGoPtr const&) {}
};

// An owner that answers for another one; without it nothing resolves.
class qIGoPtrOwnerRelay : public qIGoPtrOwner
{
public:
    virtual qIGoPtrOwner* GetActualOwner() const = 0;
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;
};

class qCGoPtrOwnerRelay : public qIGoPtrOwnerRelay
{
public:
    explicit qCGoPtrOwnerRelay(qIGoPtrOwner* a_pOwner = nullptr) : m_pActualOwner(a_pOwner) {}
    qIGoPtrOwner* GetActualOwner() const override { return m_pActualOwner; }

    qIGoPtrOwner* m_pActualOwner;       // not owned
};

// A relay that names the game object it answers for, so holders can reach it.
class qCGoPtrOwnerGoRelay : public qIGoPtrOwnerRelay
{
public:
    explicit qCGoPtrOwnerGoRelay(qCGameObject* a_pOwner = nullptr) : m_pGoOwner(a_pOwner) {}
    qIGoPtrOwner* GetActualOwner() const override;      // the game object's owner part; null without one
    void SetGoOwner(qCGameObject* a_pOwner) { m_pGoOwner = a_pOwner; }
    qCGameObject* GetGoOwner() const { return m_pGoOwner; }

    qCGameObject* m_pGoOwner;           // not owned
};

// An editor's source of global objects by context; none exists in the game.
struct qCGoPtrUiExtenderEntry
{
    qCTString<char> m_sName;
    qIMetaClass const* m_pMetaClass = nullptr;
};

class qIGoPtrUiExtender : public qCTGlobalListNode<qIGoPtrUiExtender>
{
public:
    qIGoPtrUiExtender() { _Register(); }
    virtual ~qIGoPtrUiExtender() { _Unregister(); }
    virtual void GetGlobalObjectNames(qCTStr<char> const&, qCTVector<qCGoPtrUiExtenderEntry>&) const {}
};

// The default context and the name of a fresh pointer; emptied at termination.
extern qCTString<char> g_sGoPtrDefaultContext;          // "level"
extern qCTString<char> g_sGoPtrDefaultContextColon;     // "level:"
extern qCTString<char> g_sGoPtrDefaultTargetName;       // ""
void _qCleanupGoPtrGlobals(bool a_bInit);
// The context must be "", "level", "sib" or "scene"; anything else changes nothing.
void SetDefaultContext(qCTStr<char> const& a_rsContext);

// Holds no address of itself: a pointer may be moved bytewise.
class qIGoPtr
{
    qDECLARE_CLASS(qIGoPtr, qCNullClass, 36607958)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    typedef void (*tCopyFunction)(void* a_pDestination, qIGoPtr const& a_roSource);

    qIGoPtr();
    explicit qIGoPtr(qIMetaType const* a_pType);
    qIGoPtr(qIMetaType const* a_pType, qIGoPtr const& a_roSource);      // the source's owner and name, unresolved
    qIGoPtr(qIMetaType const* a_pType, qIGoPtrOwner* a_pOwner, qSGoPtrContext::EType a_eKind);
    qIGoPtr(qIGoPtr const&) = delete;
    virtual ~qIGoPtr();
    // Builds a pointer of this one's dynamic class in place; none for the base.
    virtual tCopyFunction GetCopyConstruct() const { return nullptr; }

    // Copies the name only; a resolving pointer follows the new name.
    qIGoPtr& operator=(qIGoPtr const& a_roOther);
    bool operator==(qIGoPtr const& a_roOther) const { return m_sTargetName.Equals(a_roOther.m_sTargetName); }
    bool operator!=(qIGoPtr const& a_roOther) const { return !(*this == a_roOther); }

    static qCTStr<char> GetDefaultTargetName(qSGoPtrContext::EType a_eKind);
    void SetTargetName(qCTStr<char> const& a_rsName);                  // never resolves
    void SetTargetName(qCGameObject const& a_roObject, qSGoPtrContext::EType a_eKind);
    void ClearTargetName();                                             // keeps the resolving flag
    void SpecializeTargetType(qIMetaType const& a_roType);
    qCTString<char> const& GetTargetName() const { return m_sTargetName; }
    qIMetaType const* GetTargetType() const { return m_pTargetType; }
    qIGoPtrOwner* GetOwner() const { return m_pOwner; }
    qCGameObject* GetResolved() const { return m_pResolved; }
    bool IsResolved() const { return m_pResolved != nullptr; }
    bool IsResolving() const { return m_bResolving; }

    bool IsEmpty() const;
    bool IsNotEmpty() const { return !IsEmpty(); }
    qCTStr<char> GetGoNameOnly() const;
    void GetContextName(qCTString<char>& a_rsOut) const;
    bool IsContextScene() const { return _StartsWith(qIGoPtrOwner::ContextSceneColon); }
    bool IsContextLevel() const { return _StartsWith(qIGoPtrOwner::ContextLevelColon); }
    bool IsContextSibling() const { return _StartsWith(qIGoPtrOwner::ContextSiblingColon); }
    bool IsContextEqualTo(qCTStr<char> const& a_rsContext) const;
    bool IsContextLoaded() const;
    void ComputeDebugName(qCTString<char>& a_rsOut) const { a_rsOut._AddStr("GO Pointer"_qs); }

    bool _FillResolvedPtr(qCGameObject*& a_rpOut, qCTStr<char> const& a_rsName) const;
    bool _FillResolvedPtr(qCGameObject*& a_rpOut) const { return _FillResolvedPtr(a_rpOut, m_sTargetName); }
    qCGameObject* _TryToResolve(qSGoPtrResolvingChangeReason::EType a_eReason);
    void _SetResolved(qSGoPtrResolvingChangeReason::EType a_eReason, qCGameObject& a_roObject);
    void _SetUnresolved(qSGoPtrResolvingChangeReason::EType a_eReason);
    void Unresolve();
    // True when the resolved object changed. A scene's post-registration asks
    // every pointer of every object, most of them unresolved and unnamed: those
    // answer here, without a call.
    bool SceneChanged()
    {
        if (!m_bResolving || (!m_pResolved && m_sTargetName.GetLength() == 0))
            return false;
        return _SceneChangedLookUp();
    }
    qCGameObject* TestResolve() const { return TestResolve(m_sTargetName); }
    qCGameObject* TestResolve(qCTStr<char> const& a_rsName) const;
    qIMetaClass const* GetTargetBestMetaClass() const;
    void _Terminate();                          // forgets everything, telling nobody

    // Version 2, then the name; both unnamed.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

protected:
    // The found object when it is of the target type; a name is no proof of kind.
    qCGameObject* _OfTargetType(qCGameObject* a_pObject) const;
    bool _StartsWith(qCTStr<char> const& a_rsPrefix) const;
    bool _SceneChangedLookUp();

    qIMetaType const* m_pTargetType;
    qCGameObject* m_pResolved = nullptr;
    qIGoPtrOwner* m_pOwner = nullptr;
    qCTString<char> m_sTargetName;
    bool m_bResolving = false;
};

qIMetaClass* _qGetGameObjectMetaClass();        // qCGameObject's, once the classes are built

// A pointer whose target is a T. Only pointers built with an owner, or by
// reflection (qCTGoPtrImpl), can be copied through reflection.
template <class T>
class qCTGoPtr : public qIGoPtr
{
public:
    qCTGoPtr() : qIGoPtr(qCTRegisterClass<T>::ms_pMetaClass) {}
    qCTGoPtr(qIGoPtrOwner* a_pOwner, T*, qSGoPtrContext::EType a_eKind)
        : qIGoPtr(qCTRegisterClass<T>::ms_pMetaClass, a_pOwner, a_eKind), m_bReflectedCopy(true)
    {
    }
    qCTGoPtr& operator=(qCTGoPtr const& a_roOther)
    {
        qIGoPtr::operator=(a_roOther);
        return *this;
    }
    tCopyFunction GetCopyConstruct() const override { return m_bReflectedCopy ? &_CopyConstruct : nullptr; }
    T* Get() const { return static_cast<T*>(m_pResolved); }

protected:
    qCTGoPtr(qIMetaType const* a_pType, qIGoPtr const& a_roSource) : qIGoPtr(a_pType, a_roSource), m_bReflectedCopy(true) {}
    explicit qCTGoPtr(bool) : qIGoPtr(qCTRegisterClass<T>::ms_pMetaClass), m_bReflectedCopy(true) {}

private:
    static void _CopyConstruct(void* a_pDestination, qIGoPtr const& a_roSource);
    bool m_bReflectedCopy = false;
};

template <class T>
class qCTGoPtrImpl final : public qCTGoPtr<T>
{
public:
    qCTGoPtrImpl() : qCTGoPtr<T>(true) {}
    explicit qCTGoPtrImpl(qIGoPtr const& a_roSource) : qCTGoPtr<T>(a_roSource.GetTargetType(), a_roSource) {}
};

template <class T>
void qCTGoPtr<T>::_CopyConstruct(void* a_pDestination, qIGoPtr const& a_roSource)
{
    new (a_pDestination) qCTGoPtrImpl<T>(a_roSource);
}

// The meta-class of a typed pointer: full id (17615506, pointed class id).
class qIGoPtrMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uTypeId = 17615506;

    explicit qIGoPtrMetaClass(unsigned int a_uPointedId);
    qIMetaAspect const* GetDefaultAspect() const override;
    qIMetaClass* GetSuperClass() const override { return qCTRegisterClass<qIGoPtr>::ms_pMetaClass; }
    void AppendId(qCMetaTypeFullId& a_roId) const override;
    qIMetaClass* GetPointedGoClass() const { return m_pPointedClass; }
    // Finds the pointed class and names the pointer after it.
    static void StaticConstructor(qIMetaClass& a_roMetaClass);

    qIMetaClass* m_pPointedClass = nullptr;
    unsigned int m_uPointedId;
};

template <class T>
class qCTGoPtrMetaClass : public qIGoPtrMetaClass
{
public:
    qCTGoPtrMetaClass() : qIGoPtrMetaClass(qTClassId<T>)
    {
        SetObjectSizeAndAlign(sizeof(qCTGoPtr<T>), alignof(qCTGoPtr<T>));
        m_pfDefaultConstruct = [](void* a_p) { new (a_p) qCTGoPtrImpl<T>(); };
        m_pfCopyConstruct = &_qCopyConstructGoPtr;
        m_pfDestruct = [](void* a_p) { static_cast<qIGoPtr*>(a_p)->~qIGoPtr(); };
    }
    // The source's own copy function; the program stops for one without.
    static void _qCopyConstructGoPtr(void* a_pDestination, void const* a_pSource);
};

void _qCopyConstructGoPtrObject(void* a_pDestination, void const* a_pSource);

template <class T>
void qCTGoPtrMetaClass<T>::_qCopyConstructGoPtr(void* a_pDestination, void const* a_pSource)
{
    _qCopyConstructGoPtrObject(a_pDestination, a_pSource);
}

qIMetaClass* _qRegisterGoPtrMetaClass(qIGoPtrMetaClass* (*a_pfCreate)(), unsigned int a_uPointedId);

template <class T>
class qCTRegisterClass<qCTGoPtr<T>>
{
public:
    static inline qIMetaClass* ms_pMetaClass = nullptr;
    static qIMetaClass* Register()
    {
        if (!ms_pMetaClass)
        {
            qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitializeMetaClass);
            ms_pMetaClass = reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));
        }
        return ms_pMetaClass;
    }
    static qIMetaClass* MetaClass() { return ms_pMetaClass; }
    static void InitializeMetaClass()
    {
        // The pointed class first: its static constructor, which labels it, runs before this one's.
        qCTRegisterClass<T>::InitializeMetaClass();
        qCTRegisterClass<qIGoPtr>::InitializeMetaClass();
        ms_pMetaClass = _qRegisterGoPtrMetaClass([]() -> qIGoPtrMetaClass* { return new qCTGoPtrMetaClass<T>(); },
                                                 qTClassId<T>);
    }
};

// A pointer element of a reflected collection: the pointer kind, then the pointed class.
template <class T>
struct qSTCollectionElementId<qCTGoPtr<T>>
{
    static void Append(qCMetaTypeFullId& a_roId)
    {
        a_roId.Append(qIGoPtrMetaClass::c_uTypeId, false);
        a_roId.Append(qTClassId<T>, false);
    }
};

// A vector of pointers copied through reflection: each element as reflection
// copies one pointer (the source's owner and name, unresolved), since a
// pointer has no copy constructor of its own.
template <class T>
struct qSTTypeConstruction<qCTVector<qCTGoPtr<T>, qCBasicAllocator, 0>>
{
    typedef qCTVector<qCTGoPtr<T>, qCBasicAllocator, 0> tVector;

    static void DefaultConstruct(void* a_pObject) { new (a_pObject) tVector(); }
    static void CopyConstruct(void* a_pObject, void const* a_pSource)
    {
        tVector& rvCopy = *new (a_pObject) tVector();
        tVector const& rvSource = *static_cast<tVector const*>(a_pSource);
        for (unsigned int u = 0; u < rvSource.GetLength(); ++u)
            rvCopy.AddParam(rvSource[u].GetOwner(), static_cast<T*>(nullptr), qSGoPtrContext::Default)
                .SetTargetName(rvSource[u].GetTargetName());
    }
    static void Destruct(void* a_pObject) { static_cast<tVector*>(a_pObject)->~tVector(); }
    static constexpr bool c_bConstructible = true;
    static constexpr bool c_bCopyable = true;
};

// The name, then the target type's name in parentheses.
template <> struct qSTStringFormat<qIGoPtr> : _qSTStringFormatDecl<qIGoPtr> {};

// Checks for game checks; the label names the property under test.
bool qGoPtrIsValid(qIGoPtr const& a_roPtr);
bool qGoPtrIsGlobal(qIGoPtr const& a_roPtr, qIMetaClass const** a_ppClass = nullptr);
bool qGoPtrUsingSceneInsteadOfLevel(qIGoPtr const& a_roPtr);
void qWarnIfGoPtrNotFound(qCGameReport& a_roReport, qIGoPtr const& a_roPtr, qCTStr<char> const& a_rsLabel,
                          unsigned long long a_uValue, qIGameAtom const* a_pAtom);
void qWarnIfGoPtrEmptyOrNotFound(qCGameReport& a_roReport, qIGoPtr const& a_roPtr, qCTStr<char> const& a_rsLabel,
                                 unsigned long long a_uValue, qIGameAtom const* a_pAtom);
