// Pickers: settings-side references to a sibling component by name
// (component picker) or to a value a sibling publishes (value picker), and
// the run-time listener that holds a picked value. Pickers resolve at a
// component's Link; listeners never ask a source for its current value.
#pragma once

#include "Common/Engine/qGameReport.h"
#include "Common/GameEntity/qEntityValue.h"
#include "Common/Kernel/qHash.h"
#include "Common/Serialization/qSerializable.h"

#include <new>
#include <type_traits>

class qCEntity;
class qCEntitySettings;
class qIEntityCpnt;
class qIEntityCpntSettings;

class qCEntityCpntPicker : public qISerializable
{
    qDECLARE_CLASS(qCEntityCpntPicker, qISerializable, 228062177)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntPicker() = default;

    bool Serialize(qISerializer& a_roSerializer) override;             // chosen name, manual name
    void BuildShortName(qCTString<char>& a_rsOut) const override;      // " (filter)" appended when filtered

    void SetOwner(qIEntityCpntSettings* a_pOwner) { m_pOwner = a_pOwner; }
    void SetMetaClassFilter(qIMetaClass const* a_pFilter, bool a_bEmptyIsFirstFound)
    {
        m_pKindFilter = a_pFilter;
        m_bEmptyIsFirstFound = a_bEmptyIsFirstFound;
    }
    void SetEmptyIsFirstFound(bool a_b) { m_bEmptyIsFirstFound = a_b; }
    // The manual name when chosen and not empty, else the chosen name.
    qCHashId const& GetHashId() const;
    // Any kind, active or not; the filter is for the editor only. Most pickers
    // are empty, and every component's link asks three: that answer stays inline.
    qIEntityCpnt* GetCpnt(qCEntity& a_roEntity) const
    {
        if (m_oCpntName.m_uId == 0 && m_oManualName.m_uId == 0 && !m_bEmptyIsFirstFound)
            return nullptr;
        return _FindCpnt(a_roEntity);
    }
    qIEntityCpnt* _FindCpnt(qCEntity& a_roEntity) const;
    template <class T>
    T* GetCpntT(qCEntity& a_roEntity) const;                        // defined with qCEntity
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const;

    qIEntityCpntSettings* m_pOwner = nullptr;
    qIMetaClass const* m_pKindFilter = nullptr;                         // not owned
    bool m_bEmptyIsFirstFound = false;
    qCHashId m_oCpntName;
    qCHashId m_oManualName;
};

class qCEntityCpntValuePicker : public qISerializable
{
    qDECLARE_CLASS(qCEntityCpntValuePicker, qISerializable, 228062178)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntValuePicker() = default;

    bool Serialize(qISerializer& a_roSerializer) override;             // id, value id, default (>= 1)

    void _SetOwner(qIEntityCpntSettings* a_pOwner) { m_pOwner = a_pOwner; }
    void SetOwnerAndValueType(qIEntityCpntSettings* a_pOwner, qCEntityValueUnion::EType a_eType)
    {
        m_pOwner = a_pOwner;
        m_oDefaultValue.m_eType = a_eType;
    }
    template <class V>
    void SetOwnerAndDefaultValue(qIEntityCpntSettings* a_pOwner, V const& a_rValue)
    {
        m_pOwner = a_pOwner;
        m_oDefaultValue.SetValue(a_rValue);
    }
    // An int of that enum.
    void SetOwnerAndDefaultValue(qIEntityCpntSettings* a_pOwner, int a_iValue, qCEnumMetaClass const& a_roEnum)
    {
        m_pOwner = a_pOwner;
        m_oDefaultValue.SetValue(a_iValue, a_roEnum);
    }
    void GetDefaultValue(qCEntityValueUnion& a_roOut) const { a_roOut = m_oDefaultValue; }
    void OnGameRegister() { m_oDefaultValue.OnGameRegister(); }
    void OnGameUnregister() { m_oDefaultValue.OnGameUnregister(); }
    void GameCheck(qSGameCheck::EType, qCGameReport&, qCEntitySettings const&) const {}

    qIEntityCpntSettings* m_pOwner = nullptr;
    qCHashId m_oCpntId;
    int m_iValueId = -1;                                                // -1: no value
    qCEntityValueUnion m_oDefaultValue;
};

class qCEntityCpntValueListener
{
public:
    qCEntityCpntValueListener() = default;
    qCEntityCpntValueListener(qCEntityCpntValueListener const&) = delete;
    virtual ~qCEntityCpntValueListener()
    {
        if (m_bConnected)
            Destroy();
    }

    // Starts from a cleared source, so a listener set up again never keeps
    // hearing the signal of a previous source.
    void Init(qCEntity& a_roEntity, qCEntityCpntValuePicker const& a_roPicker);
    void OnValueChange(qCEntityValueUnion const& a_roValue);
    // OnValueChange of a union freshly built from a_v (a plain kind), which
    // a listener holding only plain fields takes without the union.
    template <class T>
    void HearPlain(T const& a_v)
    {
        if (!m_bPlainValue)
        {
            OnValueChange(qCEntityValueUnion(a_v));
            return;
        }
        m_oValue.AssignFreshPlain(a_v);
        m_bNotifying = true;
        if (m_oOnChange.IsSet())
            m_oOnChange.Call(m_oValue);
        m_bNotifying = false;
    }
    // The callable Init adds to the source's signal.
    static bool IsOwnCall(qCTCall1<qCEntityValueUnion const&> const& a_roCall)
    {
        qCTCall1<qCEntityValueUnion const&> const oOwn(static_cast<qCEntityCpntValueListener*>(nullptr),
                                                        &qCEntityCpntValueListener::OnValueChange);
        return a_roCall.m_pfMethod == oOwn.m_pfMethod && a_roCall.m_pfInvoke == oOwn.m_pfInvoke;
    }
    void Destroy();                                                     // disconnected; the value stays

    bool m_bSourceFound = false;
    tEntityValueSignal* m_pSignal = nullptr;
    bool m_bNotifying = false;
    // m_oValue has only plain fields (see qCEntityValueUnion::HasOnlyPlainFields):
    // a plain value heard then copies its plain fields alone, without reading
    // the far end of m_oValue. Kept by Init and OnValueChange, the only writers of m_oValue.
    bool m_bPlainValue = false;
    qCEntityValueUnion m_oValue;
    qCTCall1<qCEntityValueUnion const&> m_oOnChange;
    bool m_bConnected = false;                                          // our callback is in m_pSignal
};

// A union built in place the first time it is asked for, and destroyed with
// its holder: the storage is left as it is until then.
struct qSEntityLazyValue
{
    alignas(qCEntityValueUnion) unsigned char m_aStorage[sizeof(qCEntityValueUnion)];
    qCEntityValueUnion* m_pValue = nullptr;

    qSEntityLazyValue() {}
    qSEntityLazyValue(qSEntityLazyValue const&) = delete;
    qSEntityLazyValue& operator=(qSEntityLazyValue const&) = delete;
    ~qSEntityLazyValue()
    {
        if (m_pValue)
            m_pValue->~qCEntityValueUnion();
    }
    template <class T>
    qCEntityValueUnion const& Get(T const& a_v)
    {
        if (!m_pValue)
            m_pValue = new (m_aStorage) qCEntityValueUnion(a_v);
        return *m_pValue;
    }
};

// qEntityPublish once someone listens. Value listeners hear plain kinds
// (float, int, bool, vector, colour) without a union; any other callable
// gets the one union, built when first needed. Everyone is called in order
// as by the signal's Call, with the value as it was on entry.
template <class T>
void qEntityPublishToCalls(tEntityValueSignal const& a_roSignal, T const& a_v)
{
    unsigned int const uCount = a_roSignal.GetCount();
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, qCVec3>
                  || std::is_same_v<T, qCColor>)
    {
        T const v = a_v;
        qSEntityLazyValue oUnion;
        for (unsigned int i = 0; i < uCount && i < a_roSignal.m_vCalls.GetLength(); ++i)
        {
            qCTCall1<qCEntityValueUnion const&> const oCall = a_roSignal.m_vCalls[i];
            if (qCEntityCpntValueListener::IsOwnCall(oCall))
                static_cast<qCEntityCpntValueListener*>(oCall.m_pObject)->HearPlain(v);
            else
                oCall.Call(oUnion.Get(v));
        }
    }
    else
        a_roSignal.Call(qCEntityValueUnion(a_v));
}

// Publishes a value of one kind: most values are published every step and
// heard by nobody, which costs only the count's test here.
template <class T>
inline void qEntityPublish(tEntityValueSignal const& a_roSignal, T const& a_v)
{
    if (a_roSignal.GetCount() != 0)
        qEntityPublishToCalls(a_roSignal, a_v);
}
