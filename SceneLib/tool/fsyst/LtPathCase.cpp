// Resolves a path component by component against the directory entries,
// ignoring ASCII case, when the exact path is not on disk. Among several
// entries differing only in case the exact one, then the smallest, wins, so
// the answer never depends on directory order.
#include "SceneLib/tool/fsyst/LtPathCase.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

static bool Exists(const LwChar *pPath)
{
    struct stat st;
    return stat(pPath, &st) == 0;
}

// Replaces pOut[uStart, uStart + uLength) with the entry of the folder pOut[0, uStart)
// that matches it case-insensitively.
static bool MatchComponent(LwChar *pOut, size_t uStart, size_t uLength)
{
    LwChar cSaved = pOut[uStart];
    pOut[uStart] = '\0';
    DIR *pDir = opendir(uStart == 0 ? "." : pOut);
    pOut[uStart] = cSaved;
    if (!pDir)
        return false;
    LwChar acBest[256] = {};
    bool bFound = false;
    while (dirent *pEntry = readdir(pDir))
    {
        const LwChar *pName = pEntry->d_name;
        if (std::strlen(pName) != uLength || uLength >= sizeof acBest || strncasecmp(pName, pOut + uStart, uLength) != 0)
            continue;
        if (!bFound || std::strcmp(pName, acBest) < 0)
        {
            std::memcpy(acBest, pName, uLength + 1);
            bFound = true;
        }
    }
    closedir(pDir);
    if (bFound)
        std::memcpy(pOut + uStart, acBest, uLength);
    return bFound;
}

LwBool _ltFSResolvePathCase(const LwChar *pPath, LwChar *pOut, LwInt32 iOutSize, LwBool bForCreate)
{
    size_t uLength = std::strlen(pPath);
    if (iOutSize <= 0 || uLength >= static_cast<size_t>(iOutSize))
    {
        if (iOutSize > 0)
            pOut[0] = '\0';
        return 0;
    }
    std::memcpy(pOut, pPath, uLength + 1);
    if (Exists(pOut))
        return 1;

    size_t uStart = 0;
    while (uStart < uLength)
    {
        if (pOut[uStart] == '/')
        {
            ++uStart;
            continue;
        }
        size_t uEnd = uStart;
        while (uEnd < uLength && pOut[uEnd] != '/')
            ++uEnd;
        bool bLast = uEnd == uLength;
        LwChar cSaved = pOut[uEnd];
        pOut[uEnd] = '\0';
        bool bHere = Exists(pOut);
        pOut[uEnd] = cSaved;
        if (!bHere && !MatchComponent(pOut, uStart, uEnd - uStart))
        {
            if (bLast && bForCreate)
                return 1;
            std::memcpy(pOut, pPath, uLength + 1);
            return 0;
        }
        uStart = uEnd;
    }
    return 1;
}
