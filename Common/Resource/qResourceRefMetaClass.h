// The meta-classes of typed references: qCTResourceRef<T> is reflected as a
// kind of qCResourceRef, with the full id [17615505, T's id], the name
// "qCTResourceRef<T's name>" and the label "Reference to <T's label>". It is
// stored as its qCResourceRef: adapters and aspects are the reference's.
#pragma once

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaTypeFullId.h"
#include "Common/Resource/qResource.h"

class qIResourceRefMetaClass : public qCMetaClass
{
public:
    static constexpr unsigned int c_uClassId = 17615505;

    // The class id 17615505 and the id of the resource class referred to.
    void Init(unsigned int a_uResourceClassId);
    // Once classes exist: the resource class looked up by id, then the name and label.
    static void StaticConstructor(qIMetaClass& a_roMetaClass);

    void Initialize() override;                                 // qCResourceRef's meta-class as super class
    void AppendId(qCMetaTypeFullId& a_roId) const override;
    bool IsKindOf(qIMetaType const& a_roType) const override;   // itself, else as qCResourceRef
    qIMetaAspect const* GetDefaultAspect() const override;
    qIMetaAdapter const* FindAdapter(qIMetaClass const& a_roApiClass, qIMetaAspect const& a_roAspect,
                                     bool a_bRecursive) const override;
    qIMetaClass const* GetResourceClass() const { return static_cast<qIMetaClass const*>(m_pResourceClass); }
    void Clear() override;

    qIMetaItem* m_pResourceClass = nullptr;
    unsigned int m_uResourceClassId = 0;
    qCTString<char> m_sComposedName;
    qCTString<char> m_sComposedLabel;
};

template <class R>
class qCTResourceRefMetaClass;

template <class T>
class qCTResourceRefMetaClass<qCTResourceRef<T>> : public qIResourceRefMetaClass
{
    typedef qCTResourceRef<T> tRef;

public:
    qCTResourceRefMetaClass()
    {
        Init(T::c_uClassId);
        SetObjectSizeAndAlign(sizeof(tRef), alignof(tRef));
        m_pfDefaultConstruct = &qSTTypeConstruction<tRef>::DefaultConstruct;
        m_pfCopyConstruct = &qSTTypeConstruction<tRef>::CopyConstruct;
        m_pfDestruct = &qSTTypeConstruction<tRef>::Destruct;
    }
    static void AppendIdT(qCMetaTypeFullId& a_roId)
    {
        a_roId.Append(c_uClassId, false);
        a_roId.Append(T::c_uClassId, false);
    }
};

// Every unit that reflects the same typed reference shares one meta-class,
// found by its full id.
template <class T>
class qCTRegisterClass<qCTResourceRef<T>>
{
    typedef qCTResourceRefMetaClass<qCTResourceRef<T>> tMetaClass;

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
        qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
        qCMetaTypeFullId oId;
        tMetaClass::AppendIdT(oId);
        if (qIMetaClass* const pFound = roLister.TryFindMetaClassByFullId(oId))
        {
            ms_pMetaClass = pFound;
            return;
        }
        qCTRegisterClass<qCResourceRef>::InitializeMetaClass();
        tMetaClass* const pMetaClass = new tMetaClass();
        ms_pMetaClass = pMetaClass;
        roLister.RegisterMetaClass(*pMetaClass, &qIResourceRefMetaClass::StaticConstructor);
    }
};
