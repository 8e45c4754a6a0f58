// The file manager's paths and the name helpers.
#include <cstdio>
#include <cstring>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/Q_CMCManager.h"

namespace
{
bool CFileIOManagerIsSeparator(char a_c)
{
    return a_c == '/' || a_c == '\\';
}

// The later of the two separators wins, so mixed paths work: in "a/b\c.txt" it is the backslash.
// Null when the text has neither.
char const* CFileIOManagerLastSeparator(char const* a_szPath)
{
    char const* pSlash = std::strrchr(a_szPath, '/');
    char const* pBackslash = std::strrchr(a_szPath, '\\');
    return pSlash > pBackslash ? pSlash : pBackslash;
}

// a_szText into a path buffer, with a separator appended when asked and
// missing; false, buffer untouched, when it would not fit.
bool CFileIOManagerSetPath(char (&a_szOut)[CFileIOManager::c_iPathSize], char const* a_szText, bool a_bSeparator)
{
    // The length is checked before anything is written, which keeps the old path on failure. With
    // the terminator counted, 1023 characters fit, or 1022 when a separator has to be added.
    size_t uLength = std::strlen(a_szText);
    bool bAppend = a_bSeparator && uLength != 0 && !CFileIOManagerIsSeparator(a_szText[uLength - 1]);
    if (uLength + (bAppend ? 1 : 0) >= CFileIOManager::c_iPathSize)
    {
        return false;
    }
    // memmove, because the text may lie in the same buffer, as when a path is set from its own
    // getter.
    std::memmove(a_szOut, a_szText, uLength);
    if (bAppend)
    {
        a_szOut[uLength++] = '\\';
    }
    a_szOut[uLength] = '\0';
    return true;
}
}  // namespace

// All three paths start empty, and with an empty base CreateFullPath passes names through
// unchanged.
CFileIOManager::CFileIOManager()
    : m_szExecutablePath{}, m_szDataPath{}, m_szSavePath{}, m_pMCManager(new CMCManager), m_oMutex(false)
{
}

CFileIOManager::~CFileIOManager()
{
    delete m_pMCManager;
}

bool CFileIOManager::SetDataPath(char const* a_szPath)
{
    return CFileIOManagerSetPath(m_szDataPath, a_szPath, true);
}

bool CFileIOManager::SetSavePath(char* a_szPath)
{
    size_t uLength = std::strlen(a_szPath);
    // Room for a separator is demanded even when the text already ends in one, so 1022 characters
    // is the limit. The copy at the end therefore cannot fail after the caller's text has been
    // changed.
    if (uLength + 1 >= c_iPathSize)
    {
        return false;
    }
    // Empty text becomes a lone backslash here, whereas SetDataPath leaves it empty.
    if (uLength == 0 || !CFileIOManagerIsSeparator(a_szPath[uLength - 1]))
    {
        a_szPath[uLength] = '\\';  // the caller's text gets it too
        a_szPath[uLength + 1] = '\0';
    }
    return CFileIOManagerSetPath(m_szSavePath, a_szPath, false);
}

bool CFileIOManager::SetExecutablePath(char* a_szPath)
{
    // No separator is added, so the caller has to supply it: CreateFullPath joins base and name
    // with nothing between them.
    return CFileIOManagerSetPath(m_szExecutablePath, a_szPath, false);
}

void CFileIOManager::GetToolsDirectory(char* a_szOut) const
{
    // Cut at the path size, as every path here is.
    static constexpr char c_szTools[] = "Tools\\";
    size_t uBase = std::strlen(m_szExecutablePath);
    // sizeof counts the terminator, so a base of up to 1017 characters takes all six of "Tools\".
    // A base of 1020 leaves room for three, "Too".
    size_t uTools = uBase + sizeof c_szTools <= c_iPathSize ? sizeof c_szTools - 1 : c_iPathSize - 1 - uBase;
    std::memcpy(a_szOut, m_szExecutablePath, uBase);
    std::memcpy(a_szOut + uBase, c_szTools, uTools);
    a_szOut[uBase + uTools] = '\0';
}

// a_szOut must not overlap a_szName, since snprintf does not allow it.
bool CFileIOManager::CreateFullPath(char* a_szOut, char const* a_szName, EPathType a_ePath) const
{
    char const* szBase = a_ePath == ePathExecutable ? m_szExecutablePath : a_ePath == ePathData ? m_szDataPath : "";
    // A name stays as it is when it has a colon (a drive or a device such as "ZQB:"), when the
    // base is empty, or when it already contains the base. That last test is case-sensitive and
    // matches at any position.
    bool bUnchanged = std::strchr(a_szName, ':') || !*szBase || std::strstr(a_szName, szBase);
    int iLength = bUnchanged ? std::snprintf(a_szOut, c_iPathSize, "%s", a_szName)
                             : std::snprintf(a_szOut, c_iPathSize, "%s%s", szBase, a_szName);
    // snprintf returns the length it needed, not what it wrote, so 1024 or more means the text was
    // cut.
    if (iLength < 0 || iLength >= c_iPathSize)
    {
        a_szOut[0] = '\0';
        return false;
    }
    return true;
}

void CFileIOManager::ExtractFullPath(char* a_szOut, char const* a_szPath, EPathType a_ePath) const
{
    char const* szBase = a_ePath == ePathExecutable ? m_szExecutablePath : a_ePath == ePathData ? m_szDataPath : "";
    char const* pRest = a_szPath + std::strspn(a_szPath, szBase);
    std::memmove(a_szOut, pRest, std::strlen(pRest) + 1);
}

void CFileIOManager::GetPathFolder(char const* a_szPath, char* a_szOut)
{
    if (!a_szOut)
    {
        return;
    }
    char const* pLast = CFileIOManagerLastSeparator(a_szPath);
    // Without a separator the whole text is copied, unlike DecomposeFileName, whose folder is then
    // empty.
    size_t uLength = pLast ? static_cast<size_t>(pLast - a_szPath) + 1 : std::strlen(a_szPath);
    std::memmove(a_szOut, a_szPath, uLength);
    a_szOut[uLength] = '\0';
}

void CFileIOManager::GetPathName(char const* a_szPath, char* a_szOut)
{
    char const* pLast = CFileIOManagerLastSeparator(a_szPath);
    char const* pName = pLast ? pLast + 1 : a_szPath;
    std::memmove(a_szOut, pName, std::strlen(pName) + 1);
}

void CFileIOManager::SplitFileNameExt(char const* a_szPath, char* a_szName, char* a_szExt)
{
    // Both outputs are required; if either is null, neither is written.
    if (!a_szName || !a_szExt)
    {
        return;
    }
    char const* pName = GetNameFromFileName(a_szPath);
    char const* pDot = std::strrchr(pName, '.');
    size_t uName = pDot ? static_cast<size_t>(pDot - pName) : std::strlen(pName);
    if (pDot)
    {
        // The extension keeps its dot and is copied before the name, so a_szName may be the path's
        // own buffer: with "a.b" the name's terminator lands on the dot.
        std::memmove(a_szExt, pDot, std::strlen(pDot) + 1);
    }
    else
    {
        a_szExt[0] = '\0';
    }
    std::memmove(a_szName, pName, uName);
    a_szName[uName] = '\0';
}

void CFileIOManager::GetFileNameWithoutExt(char const* a_szPath, char* a_szOut)
{
    char const* pName = GetNameFromFileName(a_szPath);
    // Only the last dot counts, so "tex.old.tga" gives "tex.old"; a name that starts with its only
    // dot gives empty text.
    char const* pDot = std::strrchr(pName, '.');
    size_t uName = pDot ? static_cast<size_t>(pDot - pName) : std::strlen(pName);
    std::memmove(a_szOut, pName, uName);
    a_szOut[uName] = '\0';
}

void CFileIOManager::DecomposeFileName(char* a_szFolder, char* a_szName, char const* a_szPath)
{
    // Only the backslash splits here; a '/' stays part of the name. Either output may be null.
    char const* pLast = std::strrchr(a_szPath, '\\');
    size_t uFolder = pLast ? static_cast<size_t>(pLast - a_szPath) + 1 : 0;
    if (a_szName)
    {
        // The name goes first so that a_szFolder may be the path itself: the folder's terminator
        // falls on the name's first character.
        std::memmove(a_szName, a_szPath + uFolder, std::strlen(a_szPath + uFolder) + 1);
    }
    if (a_szFolder)
    {
        std::memmove(a_szFolder, a_szPath, uFolder);
        a_szFolder[uFolder] = '\0';
    }
}
