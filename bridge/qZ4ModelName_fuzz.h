// Model names come from level data: the fuzz target of the model look-up and
// its tests share this check.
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
