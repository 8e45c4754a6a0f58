// The animatic's stored form, copies and loading.
#include "Common/Animatic/qAnimatic.h"

#include "Common/Kernel/qUnit.h"
#include "Common/Math/qEventTrack.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"

// Describes the animatic to the reflection system, stores and restores its versioned data, and
// loads or unloads its animation together with the timeline's blocs. LoadIfNotNull remembers its
// request in m_oLoadRequest, and SetAnim repeats that request when it replaces a loaded animation.
// File names come from the reference's stream id, so they need no loaded animation.
qIMPLEMENT_CLASS(qCAnimatic);

void qCAnimatic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Animatic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animatic.png"_qs);
    qCAnimatic const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    // Offsets are measured on a real object because offsetof is not guaranteed for a class with
    // virtual functions. The argument must point into oSample.
    auto const uOffset = [pBase](void const* a_pMember)
    { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - pBase); };
    qIMetaAttribute& roSpeed =
        qTRegisterAttribute<float>(a_roMetaClass, 139015912, "m_fPlaySpeed"_qs, uOffset(&oSample.m_fPlaySpeed));
    roSpeed.AddConstraint(*new qCTMinMetaConstraint<float>(0.01f));
    roSpeed.SetUnit(qCUnit::Ratio);
    qTRegisterAttribute<bool>(a_roMetaClass, 196172020, "m_bRevertAnimation"_qs, uOffset(&oSample.m_bRevertAnimation));
    qTRegisterAttribute<qCCinematic>(a_roMetaClass, 115132292, "m_oCinematic"_qs, uOffset(&oSample.m_oCinematic));
}

qCAnimatic::~qCAnimatic() { delete m_pDroppedEvents; }

bool qCAnimatic::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrAnimation.Serialize(a_roSerializer, ""))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving takes the minor registered in StaticConstructor, so both numbers must change
    // together. With 5 the event track is skipped and every later field is written. Loading minor
    // 2, for instance, reads the track and the timeline but neither speed nor flag.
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
    // Data below minor 4 succeeds here and leaves the flag as it was.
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
    // Blocs load before the empty test, so even a false result leaves bloc data for Unload to
    // release.
    m_oCinematic.LoadBlocsData();
    if (m_rrAnimation.IsEmpty())
        return false;
    m_oLoadRequest = a_roRequest;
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

void qCAnimatic::SetAnim(qCResourceRef const& a_roAnimation)
{
    if (!m_rrAnimation.GetResource())
    {
        m_rrAnimation = a_roAnimation;
        return;
    }
    // A local copy, since LoadIfNotNull takes the request by reference while assigning
    // m_oLoadRequest.
    qCRscRequest const oRequest = m_oLoadRequest;
    // Unload works through the current reference, so it has to run before the new one is assigned.
    Unload();
    m_rrAnimation = a_roAnimation;
    LoadIfNotNull(oRequest);
}

qCTStr<char> qCAnimatic::GetAnimFileName() const
{
    qCTStr<char> const& rsPath = m_rrAnimation.m_sStreamId;
    unsigned int uStart = 0;
    // Either slash counts, and the last one wins: "Units/Walk.anm" gives uStart 6 and the 8
    // characters "Walk.anm". A path ending in a separator gives an empty name.
    for (unsigned int u = 0; u < rsPath.GetLength(); ++u)
        if (rsPath.m_sz[u] == '/' || rsPath.m_sz[u] == '\\')
            uStart = u + 1;
    return qCTStr<char>(rsPath.m_sz + uStart, rsPath.GetLength() - uStart);
}

void qCAnimatic::BuildShortName(qCTString<char>& a_rsOut) const { a_rsOut = GetAnimFileName(); }

void qCAnimatic::ContextStackAppend(qCTString<char>& a_rsOut) const { a_rsOut._AddStr(GetAnimFileName()); }

void qCAnimatic::_ContextStackAppend(qCTString<char>& a_rsOut, void const* a_pAnimatic)
{
    // The cast from void adjusts nothing, so the pointer must have been made from a qCAnimatic
    // pointer. Null appends nothing.
    if (a_pAnimatic)
        static_cast<qCAnimatic const*>(a_pAnimatic)->ContextStackAppend(a_rsOut);
}
