// The animation resource: tracks matched to bones by name, its duration and
// box, copying and appending, the stored form and the library.
#pragma once

#include "Common/Render/qAnimationTrack.h"
#include "Common/Resource/qLibrary.h"

class qCSkeleton;
class qCMatrix4;

class qCAnimation : public qIResource
{
    qDECLARE_CLASS(qCAnimation, qIResource, 5533)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCAnimation() = default;
    qCAnimation(qCAnimation const&) = delete;   // duplicates go through CopyFrom
    ~qCAnimation() override = default;

    // Minor 1: source path, tracks, duration, box (minor 0 ends after the duration).
    bool Serialize(qISerializer& a_roSerializer) override;
    void LoadDefault() override;            // no tracks
    void Unload() override;
    // The entry's source: a ".anm.bak" text of matrices, or the importers
    // (".qanm": an object file).
    bool LoadFromEntry() override;
    // One unnamed track appended, a key a line (ImportMatrixLines); false
    // only for a file that cannot be read.
    bool ImportMatrixText(char const* a_szPath);
    // A key for each leading line of 16 finite numbers, a 4x4 matrix by rows
    // whose Z row is negated, 1/24 s apart from 0; stops at the first other
    // line (or 1,000,000 keys). Answers the keys added.
    static unsigned int ImportMatrixLines(char const* a_pData, size_t a_sSize, qCAnimationTrack& a_rTrack);

    static qCTResourcePtr<qCAnimation> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCAnimation> const NullPtr;

    qCAnimationTrack* FindTrackByName(qCTStr<char> const& a_rsName) const;
    unsigned int FindTrackIndex(qCTStr<char> const& a_rsName) const;
    // Both names compared after their last ':'.
    unsigned int FindTrackIndexIgnoreNameSpace(qCTStr<char> const& a_rsName) const;
    qCAnimationTrack* FindTrackByNameIgnoreNameSpace(qCTStr<char> const& a_rsName) const;
    qCAnimationTrack* GetRootTrack(qCSkeleton const& a_roSkeleton) const;
    // The root track at time 0; false without a root track.
    bool ComputeRootTrackBaseMatrix(qCSkeleton const& a_roSkeleton, qCMatrix4& a_rOut) const;

    void SetSerializationFormat(qSAnimationKeyFormat::EType a_eFormat);
    qCAnimationTrack* _AddTrack(qCTStr<char> const& a_rsName);
    void CopyFrom(qCAnimation const& a_roOther);
    // The other's keys after this animation's end, by track name without name
    // space; keys at time 0 would repeat this animation's last ones and are skipped.
    void AppendAnimation(qCAnimation const& a_roOther);
    // The base estimate plus each track's times, keys and name, as RAM.
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;   // "{tracks}Tr x {duration}s"

    qCTVector<qCAnimationTrack> m_vTracks;
    float m_fDuration = 0.0f;
    qCTString<char> m_sSourcePath;
    qCBox3 m_oBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
};

extern qCTLibrary<qCAnimation> g_oAnimationLibrary;
