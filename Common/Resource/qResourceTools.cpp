// The reference/class cache and the relative file search.
#include "Common/Resource/qResourceTools.h"

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Resource/qArchiveManager.h"

// Collects references with their classes, carries them to and from a line-based text, and
// separately searches for a file named relative to a resource. Add compares reference and class
// together, so one reference with two classes makes two items. Saving builds the whole text in
// memory before replacing the file; reading parses line by line and keeps what it had when a line
// breaks the rules.
void qCResourceRefClassList::Add(qCResourceRefClass const& a_roItem)
{
    for (unsigned int u = 0; u < GetLength(); ++u)
        if ((*this)[u] == a_roItem)
            return;
    AddParam(a_roItem);
}

// Goes through Add, so items already here keep their place and new ones follow in the other list's
// order.
void qCResourceRefClassList::Merge(qCResourceRefClassList const& a_roOther)
{
    for (unsigned int u = 0; u < a_roOther.GetLength(); ++u)
        Add(a_roOther[u]);
}

bool qCResourceRefClassList::SaveToCache(qCTStr<char> const& a_rsFile) const
{
    qCTString<char> sText;
    for (unsigned int u = 0; u < GetLength(); ++u)
    {
        qCResourceRefClass const& roItem = (*this)[u];
        if (roItem.m_oRef.IsEmpty())
            continue;
        sText.AddPrint("%s|%s|%s\n", roItem.m_oRef.m_sArchiveId.m_sz, roItem.m_oRef.m_sStreamId.m_sz,
                       roItem.m_pClass ? roItem.m_pClass->GetName().m_sz : "NONE");
    }
    return qReplaceFileContent(a_rsFile, sText.m_sz, sText.GetLength());
}

bool qCResourceRefClassList::ReadFromCache(qCTStr<char> const& a_rsFile)
{
    // Cleared before the file is opened, so a failed read leaves an empty list, not the previous
    // content.
    Clear();
    m_uCacheStopLine = 0;
    m_szCacheStopRule = nullptr;
    qCTString<char> sText;
    if (!qGetTextFileContent(a_rsFile, sText))
        return false;
    _ReadFromCacheText(sText);
    return true;
}

void qCResourceRefClassList::_ReadFromCacheText(qCTStr<char> const& a_rsText)
{
    Clear();
    m_uCacheStopLine = 0;
    m_szCacheStopRule = nullptr;
    unsigned int uStart = 0;
    // A final newline puts uStart at the text's length and ends the loop, so it adds no empty
    // line. An empty line in the middle has no '|' and stops the read.
    for (unsigned int uLine = 1; uStart < a_rsText.GetLength(); ++uLine)
    {
        unsigned int uEnd = uStart;
        while (uEnd < a_rsText.GetLength() && a_rsText[uEnd] != '\n')
            ++uEnd;
        unsigned int const uNext = uEnd + 1;
        // The newline is not counted: 1024 characters pass, 1025 stop the read.
        if (uEnd - uStart > c_uMaxLineLength)
        {
            m_uCacheStopLine = uLine;
            m_szCacheStopRule = "line longer than 1024 characters";
            return;
        }
        unsigned int uBar1 = uStart;
        while (uBar1 < uEnd && a_rsText[uBar1] != '|')
            ++uBar1;
        unsigned int uBar2 = uBar1 + 1;
        while (uBar2 < uEnd && a_rsText[uBar2] != '|')
            ++uBar2;
        // With no '|' at all, uBar1 equals uEnd and uBar2 lies one past it, so this test must come
        // before the ranges are cut.
        if (uBar1 >= uEnd || uBar2 >= uEnd)
        {
            m_uCacheStopLine = uLine;
            m_szCacheStopRule = "fewer than two '|'";
            return;
        }
        qCResourceRefClass oItem;
        qCTString<char> sArchive, sStream, sClass;
        // For "A|b/c|NONE" the bars are at 1 and 5 and the end is 10: the ranges are (0, 1), (2,
        // 3) and (6, 4). A further '|' would stay in the class name.
        sArchive.AddRange(a_rsText, uStart, uBar1 - uStart);
        sStream.AddRange(a_rsText, uBar1 + 1, uBar2 - uBar1 - 1);
        sClass.AddRange(a_rsText, uBar2 + 1, uEnd - uBar2 - 1);
        oItem.m_oRef.Set(sArchive, sStream);
        if (!sClass.Equals("NONE"))
            oItem.m_pClass = qCMetaClassLister::GrabInstance().TryFindMetaClassByName(sClass.m_sz, true);
        AddParam(oItem);
        uStart = uNext;
    }
}

namespace
{
// Leaves the candidate in a_roOut even when the file does not exist.
bool _qTryFile(qCResourceRef const& a_roRef, qCTStr<char> const& a_rsStreamId, qCResourceRef& a_roOut)
{
    a_roOut.Set(a_roRef.m_sArchiveId, a_rsStreamId);
    return a_roOut.GetSourcePathExists();
}
} // namespace

bool qResourceFindFile(qCResourceRef const& a_roRef, qCTStr<char> const& a_rsRelativePath,
                       qCTStr<char> const& a_rsSubFolder, qCResourceRef& a_roOut)
{
    if (a_rsRelativePath.GetLength() != 0)
    {
        qCTString<char> sFolder = qFilePath::GetDirectory(a_roRef.m_sStreamId);
        qFilePath::SimplifyPath(sFolder, false);
        // For "Levels/Menus/Main.level.ot", "a.tga" and "Textures" this tries Levels/Menus/a.tga,
        // Levels/Menus/Textures/a.tga, the same pair under Levels/, then a.tga and Textures/a.tga.
        for (;;)
        {
            qCTString<char> sCandidate(sFolder);
            sCandidate._AddStr(a_rsRelativePath);
            if (_qTryFile(a_roRef, sCandidate, a_roOut))
                return true;
            sCandidate = sFolder;
            sCandidate._AddStr(a_rsSubFolder);
            sCandidate._AddChar('/');
            sCandidate._AddStr(a_rsRelativePath);
            if (_qTryFile(a_roRef, sCandidate, a_roOut))
                return true;
            // Tested after both attempts, so that the archive's top folder, the empty text, is
            // searched too.
            if (sFolder.GetLength() == 0)
                break;
            sFolder = qFilePath::GetDirectory(sFolder);   // a folder gives its parent
        }
        if (qCArchive* const pArchive = g_oArchiveManager.FindArchive(a_roRef.m_sArchiveId, true))
        {
            qCTString<char> sLastFolderAndName = qFilePath::GetLastDirectory(a_rsRelativePath);
            sLastFolderAndName._AddStr(qFilePath::GetFileName(a_rsRelativePath));
            qCArchiveEntry* pEntry = pArchive->FindEntryFromFileName(sLastFolderAndName, true);
            // The name alone comes last because it can match a file of that name in an unrelated
            // folder.
            if (!pEntry)
                pEntry = pArchive->FindEntryFromFileName(qFilePath::GetFileName(a_rsRelativePath), true);
            if (pEntry)
            {
                a_roOut.Set(a_roRef.m_sArchiveId, pEntry->GetName());
                return true;
            }
        }
    }
    // Needed because the failed attempts left their last candidate here; an empty relative path
    // also ends here.
    a_roOut.Clear();
    return false;
}
