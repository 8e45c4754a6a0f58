// Enumerations described like classes: a meta-class holding the values with
// their member ids, names and labels, reading and writing an enumeration
// object by its size. Every enumeration's super class is qIEnumSuperType.
#pragma once

#include "Common/Reflection/qRegisterClass.h"

// The abstract super class of every enumeration meta-class.
class qIEnumSuperType
{
    qDECLARE_CLASS(qIEnumSuperType, qCNullClass, 1754)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    virtual ~qIEnumSuperType() = default;
    virtual void _CannotBeConstructed() = 0;
};

class qCMetaEnumValue : public qIMetaItem
{
public:
    qCMetaEnumValue(unsigned int a_uId, int a_iValue) : qIMetaItem(a_uId, true, true), m_iValue(a_iValue) {}

    unsigned int GetItemType() const override { return c_uItemEnumValue; }
    int GetValue() const { return m_iValue; }

    int m_iValue;
};

class qCEnumMetaClass : public qIMetaClass
{
public:
    explicit qCEnumMetaClass(unsigned int a_uId);
    ~qCEnumMetaClass() override;

    void Clear() override;                              // the item, then the owned values
    qCMetaEnumValue& AddEnumValue(unsigned int a_uId, int a_iValue, qCTStr<char> const& a_rsName);
    qCMetaEnumValue& AddEnumValue(unsigned int a_uId, int a_iValue, qCTStr<char> const& a_rsName,
                                  qCTStr<char> const& a_rsLabel);
    unsigned int GetEnumValuesCount() const { return m_vpValues.GetLength(); }
    qCMetaEnumValue const& GetEnumValue(unsigned int a_uIndex) const { return *m_vpValues[a_uIndex]; }   // below the count
    qCMetaEnumValue const* FindEnumValue(int a_iValue) const;   // the first with the value, or null

    // By the object size: 2 bytes as int16, 4 as int32, any other as int8.
    int GetInt(void const* a_pObject) const;
    void SetInt(void* a_pObject, int a_iValue) const;   // truncated to the same width

    qSObjectSizeAndAlign const& GetObjectSizeAndAlign() const override { return m_oSizeAndAlign; }
    void SetObjectSizeAndAlign(unsigned long a_uSize, unsigned long a_uAlign) override;
    void DefaultConstructObject(void* a_pObject) const override { SetInt(a_pObject, 0); }
    void CopyConstructObject(void* a_pObject, void const* a_pSource) const override;
    qIMetaClass* GetSuperClass() const override;        // always qIEnumSuperType
    qIMetaAspect const* GetDefaultAspect() const override;
    bool IsKindOf(qIMetaType const& a_roType) const override { return &a_roType == this; }

    qSObjectSizeAndAlign m_oSizeAndAlign;
    qCTVector<qCMetaEnumValue*, qCBasicAllocator, 0> m_vpValues;

private:
    void _DestroyValues();
};

// The registration of enumeration E under class id Id. Its values come from
// the enumeration's own qEnumStaticConstructor(qCEnumMetaClass&, E*).
template <class E, unsigned int Id>
class qCTRegisterEnumClass
{
public:
    static inline qIMetaClass* ms_pMetaClass = nullptr;
    static inline char const* ms_szName = nullptr;

    static qIMetaClass* Register(char const* a_szName)
    {
        if (!ms_pMetaClass)
        {
            ms_szName = a_szName;
            qCMetaClassLister::GrabInstance().RegisterMetaClassInit(&InitializeMetaClass);
            ms_pMetaClass = reinterpret_cast<qIMetaClass*>(~std::uintptr_t(0));
        }
        return ms_pMetaClass;
    }

    static void InitializeMetaClass()
    {
        qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
        if (qIMetaClass* const pFound = roLister.TryFindMetaClass(Id))
        {
            if (ms_szName)
                roLister._NoteSharedId(*pFound, qCTStr<char>(ms_szName, true, true));
            ms_pMetaClass = pFound;
            return;
        }
        qCEnumMetaClass* const pMetaClass = new qCEnumMetaClass(Id);
        ms_pMetaClass = pMetaClass;
        if (ms_szName)
            pMetaClass->SetName(qCTStr<char>(ms_szName, true, true));
        // The enumeration's own width: a 1-byte enumeration is never read as 4.
        pMetaClass->SetObjectSizeAndAlign(sizeof(E), alignof(E));
        roLister.RegisterMetaClass(*pMetaClass, &StaticConstructor);
    }

    static void StaticConstructor(qIMetaClass& a_roMetaClass)
    {
        qEnumStaticConstructor(static_cast<qCEnumMetaClass&>(a_roMetaClass), static_cast<E*>(nullptr));
    }
};

// In the enumeration's source file, at namespace scope.
#define qIMPLEMENT_ENUM(Enum, Id)                                                                                \
    [[maybe_unused]] static qIMetaClass* const _qREGISTER_CONCAT(s_pRegisterEnum_, __COUNTER__) =                \
        qCTRegisterEnumClass<Enum, Id>::Register(#Enum)
