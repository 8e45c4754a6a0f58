// Model names come from level data: the fuzz target of the model look-up and
// its tests share this check.
#pragma once

#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qCZ4Bridge.h"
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
