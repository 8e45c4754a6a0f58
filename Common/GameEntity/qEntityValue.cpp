// The entity value union: its kinds, copies and stored format.
#include "Common/GameEntity/qEntityValue.h"

#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCEntityValueUnion);

namespace qEntityValueLocal
{
constexpr char const* c_aszLabels[qCEntityValueUnion::Count] = {"Float", "Int", "Bool", "Vec3", "Color", "String", "Texture", "Ptr"};
} // namespace qEntityValueLocal

void qCEntityValueUnion::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Entity Value"_qs);
}

qCTStr<char> qCEntityValueUnion::GetLabel(unsigned int a_uIndex)
{
    return a_uIndex < Count ? qCTStr<char>(qEntityValueLocal::c_aszLabels[a_uIndex]) : qCTStr<char>();
}

qCEntityValueUnion::qCEntityValueUnion(qCEntityValueUnion const& a_ro) : qISerializable() { *this = a_ro; }

qCEntityValueUnion& qCEntityValueUnion::operator=(qCEntityValueUnion const& a_ro)
{
    if (this == &a_ro)
        return *this;
    AssignPlainFields(a_ro);
    // Values are published every step and almost never carry text or a
    // texture: an assignment that would leave these fields as they are is
    // skipped, which spares the string and reference-count work.
    if (m_sValue.GetLength() != 0 || a_ro.m_sValue.GetLength() != 0)
        m_sValue = a_ro.m_sValue;
    if (!IsBareEmptyRef(m_rrTexture) || !IsBareEmptyRef(a_ro.m_rrTexture))
        m_rrTexture = a_ro.m_rrTexture;
    if (m_pTexture.m_pObject != a_ro.m_pTexture.m_pObject)
        m_pTexture = a_ro.m_pTexture;
    m_oPtr = a_ro.m_oPtr;
    return *this;
}

void qCEntityValueUnion::SetValue(qCTResourceRef<qCTexture> const& a_rr)
{
    m_eType = Texture;
    m_pTexture._Set(a_rr.GetResource());
}

bool qCEntityValueUnion::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    int iType = static_cast<int>(m_eType);
    bool const bType = a_roSerializer.IsSaving() ? _qSaveEnumValue(a_roSerializer, iType, "", 0, Count)
                                                 : _qLoadEnumValue(a_roSerializer, iType, "", 0, Count);
    if (!bType)
        return false;
    m_eType = static_cast<EType>(iType);
    if (!a_roSerializer.Serialize(m_fValue, "") || !a_roSerializer.Serialize(m_iValue, "")
        || !a_roSerializer.Serialize(m_bValue, "") || !m_v3Value.Serialize(a_roSerializer, "")
        || !qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cValue, ""))
        return false;
    if (uMinor >= 2 && !m_rrTexture.Serialize(a_roSerializer, ""))
        return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_sValue, "");
}

void qCEntityValueUnion::OnGameRegister()
{
    if (!m_rrTexture.GetResource())
        m_rrTexture.Load(&qCTexture::RqUi);
    m_pTexture._Set(m_rrTexture.GetResource());
}

void qCEntityValueUnion::OnGameUnregister()
{
    m_pTexture._Set(nullptr);
    m_rrTexture.Unload();
}
