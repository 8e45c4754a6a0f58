// The game engine's command line: "-Path", "-GameState", "-PerformanceAnalysis".
#include <climits>
#include <cstdlib>
#include <cstring>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/Projects/MainCommon/KMain.h"

namespace
{
// Turns the command line into fields of g_Params and the data path. The argument-array overload
// joins its arguments with blanks and passes the result to the string overload, which does the
// rest; GetParamFromArgs finds keys by plain substring search. The file manager has to exist by
// then, or the data path is left as it was.
constexpr size_t c_uJoinedSize = 4096;  // 4095 characters and the terminator

template <size_t N>
void CopyName(char (&a_szOut)[N], char const* a_szName)
{
    std::strncpy(a_szOut, a_szName, N - 1);
    a_szOut[N - 1] = '\0';
}

// atoi's result without its undefined overflow: out-of-range numbers clamp.
int32_t ParseInt(char const* a_szText)
{
    // strtol itself clamps to the range of long; the comparisons below narrow that where long is
    // 64 bits. Text without a number gives 0.
    long lValue = std::strtol(a_szText, nullptr, 10);
    if (lValue > INT32_MAX)
    {
        return INT32_MAX;
    }
    return lValue < INT32_MIN ? INT32_MIN : static_cast<int32_t>(lValue);
}

void SetDataPathFrom(char const* a_szCommandLine)
{
    CFileIOManager* pFiles = g_pYellowPages ? g_pYellowPages->GetFileIOManager() : nullptr;
    if (!pFiles)
    {
        return;
    }
    char const* pValue = GetParamFromArgs(a_szCommandLine, "-Path");
    if (pValue && *pValue == '"')
    {
        char const* pStart = pValue + 1;
        char const* pEnd = std::strchr(pStart, '"');
        size_t uLength = pEnd ? static_cast<size_t>(pEnd - pStart) : std::strlen(pStart);
        char szPath[CFileIOManager::c_iPathSize];
        // Strictly less, to keep one byte for the terminator.
        if (uLength < sizeof szPath)
        {
            std::memcpy(szPath, pStart, uLength);
            szPath[uLength] = '\0';
            if (pFiles->SetDataPath(szPath))
            {
                return;
            }
        }
    }
    // Reached when the path is absent, unquoted, too long or refused by SetDataPath.
    pFiles->SetDataPath("./");
}
}  // namespace

char const* GetParamFromArgs(char const* a_szText, char const* a_szKey)
{
    char const* pFound = std::strstr(a_szText, a_szKey);
    if (!pFound)
    {
        return nullptr;
    }
    char const* pBlank = std::strchr(pFound, ' ');
    return pBlank ? pBlank + 1 : pFound;
}

int Common_ReadKParam(char const* a_szCommandLine)
{
    CopyName(g_Params.m_szAppName, g_szAppName);
    CopyName(g_Params.m_szAbrvAppName, g_szAbrvAppName);
    CopyName(g_Params.m_szAppCode, g_szAppCode);
    SetDataPathFrom(a_szCommandLine);
    g_Params.m_u8Reserved = 1;
    g_Params.m_BackgroundColor = CColor{0, 0, 0, 0};
    // A "-GameState" that ends the line gives back the key itself, which parses as 0; -1 is for an
    // absent key.
    char const* pGameState = GetParamFromArgs(a_szCommandLine, "-GameState");
    g_Params.m_i32GameState = pGameState ? ParseInt(pGameState) : -1;
    g_Params.m_bPerformanceAnalysis = std::strstr(a_szCommandLine, "-PerformanceAnalysis") != nullptr;
    return 1;
}

int Common_ReadKParam(int a_iArgCount, char** a_ppArgs)
{
    char szJoined[c_uJoinedSize];
    size_t uLength = 0;
    szJoined[0] = '\0';
    for (int i = 0; i < a_iArgCount; ++i)
    {
        size_t uArg = std::strlen(a_ppArgs[i]);
        size_t uBlank = i == 0 ? 0 : 1;
        // A total of 4095 still fits: with 4093 characters joined, a blank and one more character
        // are the most that can follow.
        if (uLength + uBlank + uArg >= c_uJoinedSize)
        {
            break;  // only whole arguments
        }
        if (uBlank)
        {
            szJoined[uLength++] = ' ';
        }
        std::memcpy(szJoined + uLength, a_ppArgs[i], uArg);
        uLength += uArg;
        szJoined[uLength] = '\0';
    }
    return Common_ReadKParam(szJoined);
}
