// The scene-library stream record kept in step with a file, inline: files
// call it after every read.
#pragma once

#include "K/KCore/IKFile.h"
#include "SceneLib/src/plcore/LwStream.h"

inline void IKFile::SyncStreamRecord(int64_t a_i64Position, int64_t a_i64Length)
{
    if (m_pLwStream && (m_pLwStream->type == lwSTREAMFILENAME || m_pLwStream->type == lwSTREAMFILE))
    {
        LtFile* pRecord = m_pLwStream->Type.file;
        pRecord->m_iPosition = a_i64Position;
        pRecord->m_iLength = a_i64Length > a_i64Position ? a_i64Length : a_i64Position;
    }
}

inline void IKFile::SyncStreamRecord()
{
    SyncStreamRecord(Tell(), GetFileLength());
}
