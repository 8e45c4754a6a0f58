// Model names, audio paths, folder names and bone-name records come from
// level data: the fuzz target of the model and audio look-ups, the sector
// folders and the bone names, and their tests, share these checks.
#pragma once

#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceRef.h"
#include <cstring>
#include <memory>
#include <string>

#include "Common/Render/qSkeleton.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qZ4ModelName_seeds.h"

// Any bytes as a name: the answer and the reference agree (found: a "KModels"
// entry that exists; not found: an empty reference). False on a breach.
inline bool qZ4CheckModelName(qCTStr<char> const& a_rsName)
{
    qCResourceRef oRef("Stale"_qs, "stale.fbx"_qs, nullptr);
    bool const bFound = qCZ4Bridge::FindGeomEntryFromName(a_rsName, 0, oRef);
    if (!bFound)
        return oRef.IsEmpty();
    qCArchive* const pArchive = qCZ4Bridge::GetArchiveKModels();
    return pArchive && oRef.m_sArchiveId.Equals("KModels"_qs) && oRef.m_sStreamId.GetLength() != 0
           && pArchive->FindEntry(oRef.m_sStreamId) != nullptr;
}

// Any bytes as an audio path, with and without the fall-back to the bare file
// name: found, the reference names a "KAudio" entry that exists; not found,
// it is left as it was. False on a breach.
inline bool qZ4CheckAudioPath(qCTStr<char> const& a_rsPath)
{
    for (bool bFallBack : {false, true})
    {
        qCResourceRef oRef("Stale"_qs, "stale.wav"_qs, nullptr);
        if (!qCZ4Bridge::FindAudioResourceRef(a_rsPath, oRef, bFallBack))
        {
            if (!oRef.m_sArchiveId.Equals("Stale"_qs) || !oRef.m_sStreamId.Equals("stale.wav"_qs))
                return false;
            continue;
        }
        qCArchive* const pArchive = qCZ4Bridge::GetArchiveKAudio();
        if (!pArchive || !oRef.m_sArchiveId.Equals("KAudio"_qs) || oRef.m_sStreamId.GetLength() == 0
            || pArchive->FindEntry(oRef.m_sStreamId) == nullptr)
            return false;
    }
    return true;
}

// Any bytes as an editor folder name: a sector only when "Sector" is in it
// and digits follow its first six characters; otherwise the number is left
// as it was. False on a breach.
inline bool qZ4CheckSectorFolderName(qCTStr<char> const& a_rsName)
{
    unsigned int uSector = 0xFFFFFFFFu;
    if (!qCZ4Bridge::ParseSectorFolderName(a_rsName, uSector))
        return uSector == 0xFFFFFFFFu;
    if (a_rsName.FindFirstIndex("Sector"_qs) == 0xFFFFFFFFu || a_rsName.GetLength() <= 6)
        return false;
    for (unsigned int u = 6; u < a_rsName.GetLength() && a_rsName.m_sz[u] != '\0'; ++u)
        if (a_rsName.m_sz[u] >= '0' && a_rsName.m_sz[u] <= '9')
            return true;
    return false;
}

// The first bytes as a game-engine bone-name record, in a block of the
// record's size (zero past the input): the name read stays within 33 bytes,
// and a bone found lies in the skeleton and holds the name.
inline bool qZ4CheckBoneRecord(qCTStr<char> const& a_rsBytes, qCSkeleton const& a_roSkeleton)
{
    size_t const uSize = CAnimatedNode::c_uBoneNameSize;
    std::unique_ptr<char[]> const pRecord(new char[uSize]());
    std::memcpy(pRecord.get(), a_rsBytes.m_sz, a_rsBytes.GetLength() < uSize ? a_rsBytes.GetLength() : uSize);
    qCTStr<char> const sName = qCZ4AnimNodeAdditionnalData::GetBoneRecordName(pRecord.get());
    if (sName.GetLength() >= uSize || (sName.GetLength() != 0 && sName.m_sz != pRecord.get()))
        return false;
    unsigned int const uBone = qCZ4AnimNodeAdditionnalData::FindBoneIndex(sName, a_roSkeleton);
    if (uBone == qCZ4AnimNodeAdditionnalData::c_uNoBoneMatch)
        return true;
    return sName.GetLength() != 0 && uBone < a_roSkeleton.GetBoneCount()
           && a_roSkeleton.m_vBones[uBone].m_sName.FindFirstIndex(sName) != 0xFFFFFFFF;
}

// The skeleton of qZ4BoneNameSkeleton's bones; kept for the process.
inline qCSkeleton const& qZ4BoneNameTestSkeleton()
{
    static qCSkeleton* const s_pSkeleton = [] {
        qCSkeleton* const p = new qCSkeleton;
        for (std::string const& s : qZ4BoneNameSkeleton())
            p->_AddBone(qCTStr<char>(s));
        return p;
    }();
    return *s_pSkeleton;
}
