// Entity values: the tagged value components publish to each other through
// value signals, and store as defaults and constants in their settings. Only
// the field of the current kind means anything; setting a value changes the
// kind and that field alone. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Render/qTexture.h"
#include "Common/Serialization/qSerializable.h"

class qCEnumMetaClass;
class qCRecSubject;

class qCEntityValueUnion : public qISerializable
{
    qDECLARE_CLASS(qCEntityValueUnion, qISerializable, 228062179)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    enum EType
    {
        Float = 0,
        Int = 1,
        Bool = 2,
        Vec3 = 3,
        Color = 4,
        String = 5,
        Texture = 6,
        Ptr = 7,
        Count = 8
    };
    static constexpr unsigned int c_uFirstEnumValueId = 265469255;
    static constexpr unsigned int c_uEnumClassId = c_uFirstEnumValueId - 1;   // "Value Union type"
    static qCTStr<char> GetLabel(unsigned int a_uIndex);    // "Float".."Ptr"; empty past them

    qCEntityValueUnion() = default;
    explicit qCEntityValueUnion(float a_f) { SetValue(a_f); }
    explicit qCEntityValueUnion(int a_i) { SetValue(a_i); }
    explicit qCEntityValueUnion(bool a_b) { SetValue(a_b); }
    explicit qCEntityValueUnion(qCVec3 const& a_v) { SetValue(a_v); }
    explicit qCEntityValueUnion(qCColor const& a_c) { SetValue(a_c); }
    explicit qCEntityValueUnion(qCTStr<char> const& a_s) { SetValue(a_s); }
    // The reference's current resource, one more count; the stored reference stays empty.
    explicit qCEntityValueUnion(qCTResourceRef<qCTexture> const& a_rr) { SetValue(a_rr); }
    qCEntityValueUnion(qCEntityValueUnion const& a_ro);      // every field; a texture gets one more count
    qCEntityValueUnion& operator=(qCEntityValueUnion const& a_ro);
    ~qCEntityValueUnion() override = default;

    // Minor 2: kind, float, int, bool, vector, colour, texture (>= 2), string (>= 1).
    bool Serialize(qISerializer& a_roSerializer) override;

    void SetValue(float a_f) { m_eType = Float, m_fValue = a_f; }
    void SetValue(int a_i) { m_eType = Int, m_iValue = a_i, m_pEnum = nullptr; }
    void SetValue(int a_i, qCEnumMetaClass const& a_roEnum) { m_eType = Int, m_iValue = a_i, m_pEnum = &a_roEnum; }
    void SetValue(bool a_b) { m_eType = Bool, m_bValue = a_b; }
    void SetValue(qCVec3 const& a_v) { m_eType = Vec3, m_v3Value = a_v; }
    void SetValue(qCColor const& a_c) { m_eType = Color, m_cValue = a_c; }
    void SetValue(qCTStr<char> const& a_s) { m_eType = String, m_sValue = a_s; }
    void SetValue(qCTResourceRef<qCTexture> const& a_rr);
    void SetValue(qCTypedPtr const& a_o) { m_eType = Ptr, m_oPtr = a_o; }

    // Loads the stored texture reference when nothing holds it yet, then takes its resource.
    void OnGameRegister();
    void OnGameUnregister();                                // the resource released, the reference unloaded

    // Editor: a subject of one of this class's fields, its parent holding a
    // union. Shown is the field of the current kind only; Int shows its enum
    // drop-down instead of the number when it has an enum; Ptr shows none.
    static bool Ui_GetVisibleCb(qCRecSubject const& a_roField);
    // The drop-down of an Int with an enum: the enum's value labels in its
    // order, and the label shown for the current value (an error text for a
    // value the enum lacks). False, with nothing listed, without an enum.
    static bool GetEnumValuePossibleLabelsCb(qCRecSubject const& a_roField, qCTVector<qCTString<char>>& a_rvsLabels,
                                             qCTString<char>& a_rsCurrent);
    int Ui_GetEnumValue() const { return m_iValue; }
    void Ui_SetEnumValue(int a_i) { m_iValue = a_i; }       // the enum stays
    qCTResourceRef<qCTexture> const& Ui_GetTexture() const { return m_rrTexture; }
    // The old texture released and unloaded first, the new one loaded and taken after.
    void Ui_SetTexture(qCTResourceRef<qCTexture> const& a_rr);

    EType GetType() const { return m_eType; }
    qCTexture* GetTexture() const { return m_pTexture.Get(); }
    // Text, reference, texture and pointer as a fresh union has them: from
    // one such union to another, an assignment changes only the plain fields.
    bool HasOnlyPlainFields() const
    {
        return m_sValue.GetLength() == 0 && IsBareEmptyRef(m_rrTexture) && !m_pTexture.m_pObject && !m_oPtr.m_pObject
               && !m_oPtr.m_pMetaClass;
    }
    void AssignPlainFields(qCEntityValueUnion const& a_ro)     // kind, float, int, enum, bool, vector, colour
    {
        m_eType = a_ro.m_eType;
        m_fValue = a_ro.m_fValue;
        m_iValue = a_ro.m_iValue;
        m_pEnum = a_ro.m_pEnum;
        m_bValue = a_ro.m_bValue;
        m_v3Value = a_ro.m_v3Value;
        m_cValue = a_ro.m_cValue;
    }
    // The plain fields as a union freshly built from a_v has them (the
    // defaults below are the member initialisers'). Kinds: float, int, bool, vector, colour.
    template <class T>
    void AssignFreshPlain(T const& a_v)
    {
        m_eType = Float;
        m_fValue = 0.0f;
        m_iValue = 0;
        m_pEnum = nullptr;
        m_bValue = false;
        m_v3Value = qCVec3(0.0f, 0.0f, 0.0f);
        m_cValue = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        SetValue(a_v);
    }
    // What assigning an empty reference leaves: no ids, the empty flag, the
    // texture class and no resource held.
    static bool IsBareEmptyRef(qCTResourceRef<qCTexture> const& a_rr)
    {
        return a_rr.m_bEmpty && a_rr.m_sArchiveId.GetLength() == 0 && a_rr.m_sStreamId.GetLength() == 0
               && a_rr.m_pClass == qCTRegisterClass<qCTexture>::MetaClass() && a_rr.GetResource() == nullptr;
    }

    EType m_eType = Float;
    float m_fValue = 0.0f;
    int m_iValue = 0;
    qCEnumMetaClass const* m_pEnum = nullptr;               // not owned, not stored
    bool m_bValue = false;
    qCVec3 m_v3Value = qCVec3(0.0f, 0.0f, 0.0f);
    qCColor m_cValue = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qCTString<char> m_sValue;
    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourcePtr<qCTexture> m_pTexture;                   // counted; not stored
    qCTypedPtr m_oPtr;                                      // not stored
};

template <>
inline constexpr unsigned int qTEnumClassId<qCEntityValueUnion::EType> = qCEntityValueUnion::c_uEnumClassId;

typedef qCTCallSignal1<qCEntityValueUnion const&> tEntityValueSignal;
