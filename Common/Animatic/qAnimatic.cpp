// The animatic's stored form, copies and loading.
#include "Common/Animatic/qAnimatic.h"

#include "Common/Math/qEventTrack.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCAnimatic);

void qCAnimatic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
}

qCAnimatic::~qCAnimatic() { delete m_pDroppedEvents; }

bool qCAnimatic::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrAnimation.Serialize(a_roSerializer, ""))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 5u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!bSaving && uMinor <= 4)
    {
        if (!m_pDroppedEvents)
            m_pDroppedEvents = new qCEventTrack;
        if (!a_roSerializer.Serialize(*m_pDroppedEvents, ""))
            return false;
    }
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_oCinematic, ""))
        return false;
    if (uMinor >= 3 && !a_roSerializer.Serialize(m_fPlaySpeed, ""))
        return false;
    return uMinor < 4 || a_roSerializer.Serialize(m_bRevertAnimation, "");
}

bool qCAnimatic::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return a_roInfo.HandleClassNameChange("qCAnimRefWithEvents"_qs, ClassName())
           || qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCAnimatic::CopyFromAnimatic(qCAnimatic const& a_roOther)
{
    m_rrAnimation = a_roOther.m_rrAnimation;
    m_oCinematic.CopyFrom(a_roOther.m_oCinematic);
    m_fPlaySpeed = a_roOther.m_fPlaySpeed;
    m_bRevertAnimation = a_roOther.m_bRevertAnimation;
}

bool qCAnimatic::LoadIfNotNull(qCRscRequest const& a_roRequest)
{
    m_oCinematic.LoadBlocsData();
    if (m_rrAnimation.IsEmpty())
        return false;
    m_rrAnimation.Load(&a_roRequest);
    return true;
}

void qCAnimatic::Unload()
{
    m_rrAnimation.Unload();
    m_oCinematic.UnloadBlocsData();
}

float qCAnimatic::GetAnimDuration() const
{
    qCAnimation const* const p = m_rrAnimation.GetResource();
    return p ? p->m_fDuration : 0.0f;
}
