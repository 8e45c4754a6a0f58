// The animation resource, its stored form and its library.
#include "Common/Render/qAnimation.h"

#include <cstdio>

#include "Common/Math/qMatrix4.h"
#include "Common/Render/qResourceExporter.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qValueSerialization.h"

// Reads, writes, searches and joins animations whose tracks are matched to skeleton bones by name.
// Name searches rest on two index finders that answer 0xFFFFFFFF for no match; the pointer
// finders, the root lookup and AppendAnimation build on them. Sampling and key storage belong to
// the tracks, while this code looks after the track list, duration, box and source path.
// m_fDuration is a field of its own that reading takes from the file, so code that changes keys
// must keep it in step.
qIMPLEMENT_CLASS(qCAnimation);
// The exporter interface has no source of its own; it registers here.
qIMPLEMENT_CLASS(qIResourceExporter);

void qIResourceExporter::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Resource exporter"_qs);
}

qCTLibrary<qCAnimation> g_oAnimationLibrary;
qCTResourcePtr<qCAnimation> const qCAnimation::NullPtr;

void qCAnimation::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animation"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
    // Serialize has the saved minor as a literal of its own, so a new minor must be set in both
    // places.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

qCTResourcePtr<qCAnimation> qCAnimation::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCAnimation> p;
    g_oAnimationLibrary.RequestResource(a_roRef, a_roRequest, p, nullptr);
    return p;
}

bool qCAnimation::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!a_roSerializer.Serialize(m_sSourcePath, nullptr) ||
        !qSTSerialize<qCTVector<qCAnimationTrack>>::Serialize(a_roSerializer, m_vTracks, nullptr) ||
        !a_roSerializer.Serialize(m_fDuration, nullptr))
        return false;
    // Data of minor 0 ends here and m_oBox keeps the value it had, a point at the origin in a new
    // object.
    if (bSaving || uMinor >= 1)
        return m_oBox.Serialize(a_roSerializer, nullptr);
    return true;
}

void qCAnimation::LoadDefault()
{
    m_bDefaultLoaded = true;
    m_vTracks.Clear();
    m_fDuration = 0.0f;
}

void qCAnimation::Unload()
{
    m_vTracks.Clear();
    m_fDuration = 0.0f;
    qIResource::Unload();
}

namespace qAnimationNames
{
// Scans from the end with u one past the tested character, so the unsigned index cannot wrap. In
// "Rig:Arm:Hand" the ':' at index 7 is met with u = 8, which answers "Hand"; a name without ':'
// comes back whole.
qCTStr<char> AfterLastColon(qCTStr<char> const& a_rs)
{
    for (unsigned int u = a_rs.GetLength(); u > 0; --u)
        if (a_rs.GetAt(u - 1) == ':')
            return a_rs + u;
    return a_rs;
}
}  // namespace qAnimationNames

// Compares full names, and the first of several equal ones wins. Callers detect a miss by testing
// the result against the track count.
unsigned int qCAnimation::FindTrackIndex(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vTracks.GetLength(); ++u)
        if (m_vTracks[u].m_sName.Str() == a_rsName)
            return u;
    return 0xFFFFFFFFu;
}

// The pointer leads into m_vTracks, so do not hold it while tracks are added or cleared.
qCAnimationTrack* qCAnimation::FindTrackByName(qCTStr<char> const& a_rsName) const
{
    unsigned int const u = FindTrackIndex(a_rsName);
    return u < m_vTracks.GetLength() ? const_cast<qCAnimationTrack*>(&m_vTracks[u]) : nullptr;
}

// "RigA:Hip" finds a track "RigB:Hip"; when several tracks differ in name space alone, the first
// is taken.
unsigned int qCAnimation::FindTrackIndexIgnoreNameSpace(qCTStr<char> const& a_rsName) const
{
    qCTStr<char> const sKey = qAnimationNames::AfterLastColon(a_rsName);
    for (unsigned int u = 0; u < m_vTracks.GetLength(); ++u)
        if (qAnimationNames::AfterLastColon(m_vTracks[u].m_sName) == sKey)
            return u;
    return 0xFFFFFFFFu;
}

qCAnimationTrack* qCAnimation::FindTrackByNameIgnoreNameSpace(qCTStr<char> const& a_rsName) const
{
    unsigned int const u = FindTrackIndexIgnoreNameSpace(a_rsName);
    return u < m_vTracks.GetLength() ? const_cast<qCAnimationTrack*>(&m_vTracks[u]) : nullptr;
}

qCAnimationTrack* qCAnimation::GetRootTrack(qCSkeleton const& a_roSkeleton) const
{
    unsigned int const uRoot = a_roSkeleton.GetFirstRootBoneId();
    if (uRoot >= a_roSkeleton.GetBoneCount())
        return nullptr;
    return FindTrackByName(a_roSkeleton.m_vBones[uRoot].m_sName);
}

bool qCAnimation::ComputeRootTrackBaseMatrix(qCSkeleton const& a_roSkeleton, qCMatrix4& a_rOut) const
{
    qCAnimationTrack const* const pTrack = GetRootTrack(a_roSkeleton);
    if (pTrack == nullptr)
        return false;
    a_rOut = qCMatrix4::Identity;
    qCAnimKeyTr oKey;
    // A root track without keys leaves the identity in a_rOut, and the answer is still true.
    if (pTrack->ComputeValueAtTime(0.0f, oKey, true))
    {
        a_rOut.SetOrientation(oKey.m_qRotation);
        // Translation sits in row 3 here, so column 3 has to be 0, 0, 0, 1.
        a_rOut.m_af[0][3] = a_rOut.m_af[1][3] = a_rOut.m_af[2][3] = 0.0f;
        a_rOut.m_af[3][3] = 1.0f;
        a_rOut.SetRow(3, oKey.m_v3Translation);
    }
    return true;
}

// Keys in memory stay as they are; the format takes effect when a track is next saved.
void qCAnimation::SetSerializationFormat(qSAnimationKeyFormat::EType a_eFormat)
{
    for (unsigned int u = 0; u < m_vTracks.GetLength(); ++u)
        m_vTracks[u].m_uKeyFormat = a_eFormat;
}

// Does not look for an existing track of that name; the finders would keep answering the earlier
// one.
qCAnimationTrack* qCAnimation::_AddTrack(qCTStr<char> const& a_rsName)
{
    qCAnimationTrack& r = m_vTracks.Add();
    r.m_sName = a_rsName;
    return &r;
}

void qCAnimation::CopyFrom(qCAnimation const& a_roOther)
{
    // The old tracks go before the source is read, so a_roOther must be another animation.
    m_vTracks.Clear();
    m_fDuration = 0.0f;
    for (unsigned int u = 0; u < a_roOther.m_vTracks.GetLength(); ++u)
    {
        qCAnimationTrack const& rSource = a_roOther.m_vTracks[u];
        qCAnimationTrack& r = *_AddTrack(rSource.m_sName);
        r.m_vfTimes.CopyFrom(rSource.m_vfTimes.GetData(), rSource.m_vfTimes.GetLength());
        r.m_vKeys.CopyFrom(rSource.m_vKeys.GetData(), rSource.m_vKeys.GetLength());
        // The duration becomes that of the longest track, whatever the source's own field says:
        // tracks of 1.5 s and 2 s give 2.
        if (rSource.GetDuration() > m_fDuration)
            m_fDuration = rSource.GetDuration();
    }
    // A source without tracks empties this animation but leaves its path and box alone.
    if (a_roOther.m_vTracks.GetLength() > 0)
    {
        m_sSourcePath = a_roOther.m_sSourcePath;
        m_oBox = a_roOther.m_oBox;
    }
}

void qCAnimation::AppendAnimation(qCAnimation const& a_roOther)
{
    // Taken before the duration grows, as it is the offset for the new keys: appending 1.5 s to 2
    // s puts a key from 0.5 at 2.5 and makes the duration 3.5.
    float const fStart = m_fDuration;
    m_fDuration += a_roOther.m_fDuration;
    m_oBox.Extend(a_roOther.m_oBox.m_v3Min);
    m_oBox.Extend(a_roOther.m_oBox.m_v3Max);
    for (unsigned int u = 0; u < a_roOther.m_vTracks.GetLength(); ++u)
    {
        qCAnimationTrack const& rSource = a_roOther.m_vTracks[u];
        unsigned int const uTrack = FindTrackIndexIgnoreNameSpace(rSource.m_sName);
        // A track with no counterpart here is left out, not added.
        if (uTrack >= m_vTracks.GetLength())
            continue;
        for (unsigned int k = 0; k < rSource.m_vKeys.GetLength() && k < rSource.m_vfTimes.GetLength(); ++k)
            if (rSource.m_vfTimes[k] != 0.0f)
                m_vTracks[uTrack].AddEndKey(rSource.m_vfTimes[k] + fStart, rSource.m_vKeys[k], false);
    }
}

void qCAnimation::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    for (unsigned int u = 0; u < m_vTracks.GetLength(); ++u)
        a_ruRam += m_vTracks[u].EstimateMemorySize();
}

// Two tracks lasting 1.5 s give "2Tr x 1.5s".
void qCAnimation::DumpInfo(qCTString<char>& a_rsOut) const
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%uTr x %gs", m_vTracks.GetLength(), static_cast<double>(m_fDuration));
    a_rsOut = ac;
}
