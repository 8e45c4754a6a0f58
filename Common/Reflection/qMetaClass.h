// Meta-classes: a class described at run time by its id, name, label, object
// size and construction functions, its place in the class tree and its
// members. qIMetaClass is the interface, qCKindMetaClass adds the tree and
// qCMetaClass, the one built for every registered class, the members.
// Searches are linear: classes hold few members.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qDocWriter.h"
#include "Common/Kernel/qIteration.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qMetaType.h"

class qCKindMetaClass;
class qCMetaClass;

typedef qCTNodeList<qCKindMetaClass, 0> qCMetaClassChildList;

class qIMetaClass : public qIMetaType
{
public:
    qIMetaClass(unsigned int a_uId, bool a_bOption1, bool a_bOption2, bool a_bNoVTable, bool a_bAbstract);

    unsigned int GetItemType() const override { return c_uItemMetaClass; }
    bool Equals(qIMetaType const& a_roType) const override { return &a_roType == this; }

    virtual void Initialize() { SetFlag(c_uFlagInitialized, true); }
    virtual void SetObjectSizeAndAlign(unsigned long, unsigned long) {}
    virtual void WriteMemoryLayout(qIDocWriter& a_roWriter) const;
    virtual void GetFields(qCTVector<qIMetaField const*, qCBasicAllocator, 0>&, bool) const {}
    virtual qCMetaFieldChain const& GetFields() const;                  // newest first
    virtual qCTVector<qIMetaAttribute*, qCBasicAllocator, 0> const& GetAttributes() const;
    virtual qCTVector<qIMetaProperty*, qCBasicAllocator, 0> const& GetProperties() const;
    virtual void GetMethods(qCTVector<qIMetaMethod const*, qCBasicAllocator, 0>&, bool) const {}
    virtual qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& GetMethods() const;
    virtual qCTVector<qIMetaFunction*, qCBasicAllocator, 0> const& GetFunctions() const;
    virtual qCTVector<qIMetaAspect*, qCBasicAllocator, 0> const& GetAspects() const;
    virtual qCMetaAdapterList const& GetAdapters() const;
    virtual void PassToChildren();                                      // walks the child classes
    virtual qCMetaClassChildList const& GetChildClasses() const;
    virtual qIMetaClass* GetSuperClass() const { return nullptr; }
    virtual qCVersion GetVersion() const { return qCVersion::Null; }

    // Member lookups by id; with a_bRecursive the ancestors are searched after
    // the class, nearest first. Null when absent.
    qIMetaAttribute* FindAttribute(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaProperty* FindProperty(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaField* FindField(unsigned int a_uId, bool a_bRecursive) const;       // attribute first
    qIMetaMethod* FindMethod(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaFunction* FindFunction(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaAspect* FindAspect(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaAdapter* FindAdapter(unsigned int a_uId, bool a_bRecursive) const;
    qIMetaAttribute* FindAttributeByOffset(unsigned long a_uOffset, bool a_bRecursive) const;
    qIMetaProperty* FindPropertyByName(char const* a_szName, bool a_bRecursive) const;   // case-sensitive
    // The first adapter of the class for that API under that aspect.
    qIMetaAdapter const* FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                     bool a_bRecursive) const override;

    void IterateFields(qCTCall1<qIMetaField const&, void> const& a_roCall, bool a_bRecursive) const;   // newest first
    void IterateMethods(qCTCall1<qIMetaMethod const&, void> const& a_roCall, bool a_bRecursive) const;
    void GetAllAspects(qCTVector<qIMetaAspect const*, qCBasicAllocator, 0>& a_rvOut) const;
    void GetAllAdaptedAspects(qCTVector<qIMetaAspect const*, qCBasicAllocator, 0>& a_rvOut) const;
    unsigned int GetAllAdaptedAspects(qCTBuffer<qIMetaAspect const*>& a_raOut) const;   // count written

    qIMetaClass const* GetRootClass() const;
    bool IsChildOfClass(qIMetaClass const& a_roOther) const;            // a strict ancestor
    // Direct children only, or with a_bAll every descendant (the class list's answer).
    void ComputeInheritedClasses(qCTVector<qIMetaClass const*, qCBasicAllocator, 0>& a_rvOut, bool a_bAll) const;
    void IterateInheritedClasses(qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall, bool a_bAll) const;

    qIMetaItemUserData* FindUserDataRec(unsigned int a_uKey) const;
    qIMetaItemUserData* FindIconDataRec() const { return FindUserDataRec(c_uIconTextureMetaItemUserDataId); }
    qCTStr<char> GetIconRec() const { return qCTStr<char>(); }
    qIMetaItemUserData* GetIconDataRec() const { return nullptr; }
    bool IsNullMetaClass() const;

    // b when a is a kind of b, a when b is a kind of a, else climbs the tree; null for unrelated roots.
    static qIMetaClass const* ComputeBestCommonMetaClass(qIMetaClass const& a_roA, qIMetaClass const& a_roB);

    template <class T>
    T* CreateObjectPtrT() const { return static_cast<T*>(CreateObject()); }
    template <class T>
    T* CreateObjectCopyPtrT(T const& a_rtSource) const { return static_cast<T*>(CopyCreateObject(&a_rtSource)); }
};

bool __qCheckIsKindOf(qIMetaClass const&, qIMetaClass const& a_roClass, qIMetaClass const& a_roKind);

class qCKindMetaClass : public qIMetaClass, public qCTNodeListNode<qCKindMetaClass, 0>
{
public:
    typedef qIMetaClass const* (*tBestClassFunction)(void const* a_pObject);
    typedef qCTNodeListNode<qCKindMetaClass, 0> tChildNode;     // this class's place among its siblings

    qCKindMetaClass(unsigned int a_uId, bool a_bOption1, bool a_bOption2, bool a_bNoVTable, bool a_bAbstract)
        : qIMetaClass(a_uId, a_bOption1, a_bOption2, a_bNoVTable, a_bAbstract)
    {
    }
    ~qCKindMetaClass() override;

    void Clear() override;                              // the item, then unlinks every child
    bool IsKindOf(qIMetaType const& a_roType) const override;
    qIMetaType const* GetObjectBestMetaType(void const* a_pObject) const override;
    qIMetaClass const* GetObjectBestMetaClass(void const* a_pObject) const;
    qIMetaClass* GetSuperClass() const override { return m_pSuperClass; }
    qCMetaClassChildList const& GetChildClasses() const override { return m_oChildClasses; }
    // Records the super class; this class goes first in its child list.
    void SetSuperClass(qIMetaClass& a_roSuperClass);

    qIMetaClass* m_pSuperClass = nullptr;
    qCMetaClassChildList m_oChildClasses;
    tBestClassFunction m_pfBestClass = nullptr;

private:
    void _UnlinkChildren();
};

class qCMetaClass : public qCKindMetaClass
{
public:
    typedef void (*tConstructFunction)(void* a_pObject);
    typedef void (*tCopyFunction)(void* a_pObject, void const* a_pSource);
    typedef bool (*tEqualityFunction)(void const* a_p1, void const* a_p2);

    qCMetaClass() : qCKindMetaClass(0, true, false, false, false) {}
    qCMetaClass(unsigned int a_uId, bool a_bOption1, bool a_bOption2, bool a_bNoVTable, bool a_bAbstract)
        : qCKindMetaClass(a_uId, a_bOption1, a_bOption2, a_bNoVTable, a_bAbstract)
    {
    }
    ~qCMetaClass() override;

    void Clear() override;
    qSObjectSizeAndAlign const& GetObjectSizeAndAlign() const override { return m_oSizeAndAlign; }
    void SetObjectSizeAndAlign(unsigned long a_uSize, unsigned long a_uAlign) override;
    qCVersion GetVersion() const override { return m_oVersion; }
    qCMetaFieldChain const& GetFields() const override { return m_oFields; }
    void GetFields(qCTVector<qIMetaField const*, qCBasicAllocator, 0>& a_rvOut, bool a_bRecursive) const override;
    qCTVector<qIMetaAttribute*, qCBasicAllocator, 0> const& GetAttributes() const override { return m_vpAttributes; }
    qCTVector<qIMetaProperty*, qCBasicAllocator, 0> const& GetProperties() const override { return m_vpProperties; }
    void GetMethods(qCTVector<qIMetaMethod const*, qCBasicAllocator, 0>& a_rvOut, bool a_bRecursive) const override;
    qCTVector<qIMetaMethod*, qCBasicAllocator, 0> const& GetMethods() const override { return m_vpMethods; }
    qCTVector<qIMetaFunction*, qCBasicAllocator, 0> const& GetFunctions() const override { return m_vpFunctions; }
    qCTVector<qIMetaAspect*, qCBasicAllocator, 0> const& GetAspects() const override { return m_vpAspects; }
    qCMetaAdapterList const& GetAdapters() const override { return m_oAdapters; }
    void DefaultConstructObject(void* a_pObject) const override;
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override;
    void DestructObject(void* a_pObject) const override;
    // The stored equality function; without one, the byte comparison.
    bool TestObjectsEquality(void const* a_p1, void const* a_p2) const override;
    qIMetaAspect const* GetDefaultAspect() const override;   // the root class's "Default aspect"
    qIMetaAspect* GrabDefaultAspect() const;
    // A root class also makes its default aspect here.
    void Initialize() override;

    void SetVersion(qCVersion a_oVersion) { m_oVersion = a_oVersion; }

    // Member registration (the static constructors' calls). The class owns
    // what it registers.
    void AddMetaMember(qIMetaMember& a_roMember, unsigned int a_uId, qCTStr<char> const& a_rsName);
    void RegisterAttribute(qIMetaAttribute& a_roAttribute);
    void RegisterProperty(qIMetaProperty& a_roProperty);
    void RegisterMethod(qIMetaMethod& a_roMethod);
    void RegisterFunction(qIMetaFunction& a_roFunction);
    void RegisterAspect(qIMetaAspect& a_roAspect, unsigned int a_uId, qCTStr<char> const& a_rsName);
    // The aspect defaults to the class's default aspect; the adapter goes first.
    void AddMetaAdapter(qIMetaAdapter& a_roAdapter, qIMetaAspect* a_pAspect, unsigned int a_uId,
                        qCTStr<char> const& a_rsName);
    // Fields, then methods, adapters and aspects.
    qIMetaMember* FindMember(unsigned int a_uId, bool a_bRecursive) const;

    qCVersion m_oVersion = qCVersion::ReflectionVersion;
    qCTVector<qIMetaAttribute*, qCBasicAllocator, 0> m_vpAttributes;
    qCTVector<qIMetaProperty*, qCBasicAllocator, 0> m_vpProperties;
    qCMetaFieldChain m_oFields;
    qCTVector<qIMetaMethod*, qCBasicAllocator, 0> m_vpMethods;
    qCTVector<qIMetaFunction*, qCBasicAllocator, 0> m_vpFunctions;
    qCTVector<qIMetaAspect*, qCBasicAllocator, 0> m_vpAspects;
    qCMetaAdapterList m_oAdapters;
    tConstructFunction m_pfDefaultConstruct = nullptr;
    tCopyFunction m_pfCopyConstruct = nullptr;
    tConstructFunction m_pfDestruct = nullptr;
    tEqualityFunction m_pfEquality = nullptr;
    qSObjectSizeAndAlign m_oSizeAndAlign;

private:
    void _ClearMembers();
};
