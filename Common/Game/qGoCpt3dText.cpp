// The 3D text component's stored form and unbuilt answers.
#include "Common/Game/qGoCpt3dText.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Math/qOBox3.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGoCpt3dText);

void qCGoCpt3dText::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

bool qCGoCpt3dText::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !s.Serialize(m_sText, "") || !s.Serialize(m_fSize, "") ||
        !qSTSerialize<qCColor>::Serialize(s, m_cColor, "") || !m_rrFont.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && !m_rrMaterial.Serialize(s, ""))
        return false;
    if (uMinor >= 2 && !m_oSentence.Serialize(s, ""))
        return false;
    return uMinor < 3 || m_v3Offset.Serialize(s, "");
}

qCTStr<char> qCGoCpt3dText::GetText() const
{
    if (m_oSentence.GetText().IsEmpty() || m_oSentence.GetIndex() == qCLocalSentence::c_uNoIndex)
        return m_sText;
    return m_oSentence.GetSentence();
}

void qCGoCpt3dText::GetWorldBox(qCBox3& a_rOut) const
{
    qCVec3 const p = m_pOwner ? m_pOwner->GetPos() : qCVec3::Null;
    a_rOut = qCBox3(p - qCVec3(0.25f), p + qCVec3(0.25f));
}

void qCGoCpt3dText::GetWorldOBox(qCOBox3& a_rOut) const { GetWorldBox(a_rOut.m_b3Box); }
