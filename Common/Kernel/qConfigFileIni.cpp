// The INI text format as the engine reads and rewrites it: one scan of the
// file per call, lines through a 512-byte buffer, no allocation in the
// readers. A rewrite copies the file into "<file>~" with the change applied
// and renames the copy over the file: a crash or a failed write at any point
// leaves the old file whole, and a failure reading the old file abandons the
// copy instead of replacing the file with a part of it.
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_local.h"

namespace
{
int const c_iLineBuffer = 512;              // 510 characters, the line feed and the terminator
int const c_iMaxLineLength = 509;           // a written line, before its line feed
int const c_iMaxKeyLength = 508;
int const c_iMaxSectionLength = 507;

tIniReplaceHook g_pfReplaceHook = nullptr;

enum quote_option
{
    QUOTE_NONE = 0,
    QUOTE_ENQUOTE = 1,
    QUOTE_DEQUOTE = 2,
};

bool _qIsBlank(char a_c) { return static_cast<unsigned char>(a_c) < 0x21; }

char const* skipleading(char const* a_sz)
{
    while (*a_sz != 0 && _qIsBlank(*a_sz))
        ++a_sz;
    return a_sz;
}
char* skipleading(char* a_sz) { return const_cast<char*>(skipleading(static_cast<char const*>(a_sz))); }

char const* skiptrailing(char const* a_szEnd, char const* a_szBase)
{
    while (a_szEnd > a_szBase && _qIsBlank(a_szEnd[-1]))
        --a_szEnd;
    return a_szEnd;
}
char* skiptrailing(char* a_szEnd, char const* a_szBase)
{
    return const_cast<char*>(skiptrailing(static_cast<char const*>(a_szEnd), a_szBase));
}

// Bounded copy; a_iSize counts the terminator and is at least 1.
void save_strncpy(char* a_pDest, char const* a_szSource, int a_iSize, quote_option a_eOption)
{
    if (a_eOption == QUOTE_ENQUOTE && a_iSize < 3)
        a_eOption = QUOTE_NONE;
    int d = 0;
    switch (a_eOption)
    {
    case QUOTE_NONE:
        while (a_szSource[d] != 0 && d < a_iSize - 1)
        {
            a_pDest[d] = a_szSource[d];
            ++d;
        }
        break;
    case QUOTE_ENQUOTE:
        a_pDest[d++] = '"';
        for (int s = 0; a_szSource[s] != 0 && d < a_iSize - 2; ++s)
        {
            if (a_szSource[s] == '"')
            {
                if (d >= a_iSize - 3)
                    break;                  // no room for the escaped pair and the closing quote
                a_pDest[d++] = '\\';
            }
            a_pDest[d++] = a_szSource[s];
        }
        a_pDest[d++] = '"';
        break;
    case QUOTE_DEQUOTE:
        for (int s = 0; a_szSource[s] != 0 && d < a_iSize - 1; ++s)
        {
            if ((a_szSource[s] == '\\' || a_szSource[s] == '"') && a_szSource[s + 1] == '"')
                ++s;
            a_pDest[d++] = a_szSource[s];
        }
        break;
    }
    a_pDest[d] = 0;
}

bool check_enquote(char const* a_szValue)
{
    size_t const uLength = std::strlen(a_szValue);
    return std::strpbrk(a_szValue, "\";#") != nullptr || (uLength > 0 && a_szValue[uLength - 1] == ' ');
}

bool _qNameMatches(char const* a_szText, long a_iLength, char const* a_szName, size_t a_uNameLength)
{
    return a_iLength == static_cast<long>(a_uNameLength) &&
           (a_uNameLength == 0 || strncasecmp(a_szText, a_szName, a_uNameLength) == 0);
}

// The separator of a key line: the first "=", else the first ":".
char* _qFindSeparator(char* a_sp)
{
    char* ep = std::strchr(a_sp, '=');
    return ep ? ep : std::strchr(a_sp, ':');
}

// The value after the separator, comment cut, quotes removed, into the buffer.
void _qExtractValue(char* a_sp, char* a_pBuffer, int a_iSize)
{
    char* const sp = skipleading(a_sp);
    char* ep = sp;
    bool bQuoted = false;
    while (*ep != 0)
    {
        if ((*ep == '"' || *ep == '\\') && ep[1] == '"')
        {
            ep += 2;                        // "" and \" pass as a pair
            continue;
        }
        if (*ep == '"')
            bQuoted = !bQuoted;
        else if (!bQuoted && (*ep == ';' || *ep == '#'))
            break;
        ++ep;
    }
    ep = skiptrailing(ep, sp);
    *ep = 0;
    if (ep - sp >= 2 && sp[0] == '"' && ep[-1] == '"')
    {
        ep[-1] = 0;
        save_strncpy(a_pBuffer, sp + 1, a_iSize, QUOTE_DEQUOTE);
    }
    else
        save_strncpy(a_pBuffer, sp, a_iSize, QUOTE_NONE);
}

FILE* _q_ini_openread(char const* a_szFile) { return _qFileOpen(a_szFile, "rt"); }
FILE* _q_ini_openwrite(char const* a_szFile) { return std::fopen(a_szFile, "wt"); }
// The copy is always a new file: one left by an interrupted rewrite may be
// read-only, or a link that would have the copy written somewhere else.
FILE* _qOpenCopy(char const* a_szCopy)
{
    unlink(a_szCopy);
    int const iFd = open(a_szCopy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (iFd < 0)
        return nullptr;
    FILE* const pFile = fdopen(iFd, "w");
    if (!pFile)
        close(iFd);
    return pFile;
}
bool _q_ini_read(char* a_pBuffer, int a_iSize, FILE* a_pFile)
{
    return qFile::ReadFileTextLine(a_pFile, a_pBuffer, static_cast<unsigned int>(a_iSize));
}
bool _q_ini_write(char const* a_sz, FILE* a_pFile)
{
    size_t const uLength = std::strlen(a_sz);
    bool bOk = uLength == 0 || std::fwrite(a_sz, uLength, 1, a_pFile) == 1;
    if (uLength == 0 || a_sz[uLength - 1] != '\n')
        bOk = std::fputc('\n', a_pFile) != EOF && bOk;
    return bOk;
}
void _q_ini_close(FILE* a_pFile) { std::fclose(a_pFile); }

// The shared lookup: a key's value, or in enumeration (an index of 0 or more)
// the name of the index-th section or key.
bool getkeystring(FILE* a_pFile, char const* a_szSection, char const* a_szKey, int a_iSectionIndex, int a_iKeyIndex,
                  char* a_pBuffer, int a_iSize)
{
    char acLine[c_iLineBuffer];
    char* sp;
    char* ep;
    size_t const uSectionLength = a_szSection ? std::strlen(a_szSection) : 0;
    if (uSectionLength > 0 || a_iSectionIndex >= 0)
    {
        int iIndex = -1;
        for (;;)
        {
            if (!_q_ini_read(acLine, c_iLineBuffer, a_pFile))
                return false;
            sp = skipleading(acLine);
            ep = std::strchr(sp, ']');
            if (*sp != '[' || ep == nullptr)
                continue;
            if (_qNameMatches(sp + 1, ep - sp - 1, a_szSection, uSectionLength))
                break;
            if (++iIndex == a_iSectionIndex)
                break;
        }
        if (a_iSectionIndex >= 0)
        {
            if (iIndex != a_iSectionIndex)
                return false;               // an empty name ends the enumeration
            *ep = 0;
            save_strncpy(a_pBuffer, sp + 1, a_iSize, QUOTE_NONE);
            return true;
        }
    }

    size_t const uKeyLength = a_szKey ? std::strlen(a_szKey) : 0;
    int iIndex = -1;
    for (;;)
    {
        if (!_q_ini_read(acLine, c_iLineBuffer, a_pFile))
            return false;
        sp = skipleading(acLine);
        if (*sp == '[')
            return false;
        ep = _qFindSeparator(sp);
        if (*sp == ';' || *sp == '#' || ep == nullptr)
            continue;
        if (_qNameMatches(sp, skiptrailing(ep, sp) - sp, a_szKey, uKeyLength))
            break;
        if (++iIndex == a_iKeyIndex)
            break;
    }
    if (a_iKeyIndex >= 0)
    {
        if (iIndex != a_iKeyIndex)
            return false;
        *skiptrailing(ep, sp) = 0;
        save_strncpy(a_pBuffer, sp, a_iSize, QUOTE_NONE);
        return true;
    }
    _qExtractValue(ep + 1, a_pBuffer, a_iSize);
    return true;
}

void writesection(char* a_pBuffer, char const* a_szSection)
{
    a_pBuffer[0] = '[';
    save_strncpy(a_pBuffer + 1, a_szSection, c_iMaxSectionLength + 1, QUOTE_NONE);
    std::strcat(a_pBuffer, "]");
}

void writekey(char* a_pBuffer, char const* a_szKey, char const* a_szValue)
{
    save_strncpy(a_pBuffer, a_szKey, c_iMaxKeyLength + 1, QUOTE_NONE);
    char* p = a_pBuffer + std::strlen(a_pBuffer);
    *p++ = '=';
    int const iRoom = c_iMaxLineLength - static_cast<int>(p - a_pBuffer);
    save_strncpy(p, a_szValue, iRoom + 1, check_enquote(a_szValue) ? QUOTE_ENQUOTE : QUOTE_NONE);
}

// A name or value written as one line: what follows a line end would become
// lines of its own, so the text stops there.
qCTString<char> _qOneLine(char const* a_sz)
{
    qCTString<char> s;
    if (a_sz)
        s.AddRange(qCTStr<char>(a_sz), 0, static_cast<unsigned int>(std::strcspn(a_sz, "\r\n")));
    return s;
}

// The copy being written: lines of the old file in, lines of the new one out.
// A line longer than the buffer is classified by its first 511 bytes and
// copied through whole, or skipped whole.
class _qCIniRewrite
{
public:
    FILE* m_pIn;
    FILE* m_pOut;
    char m_acLine[c_iLineBuffer];
    char m_acWork[c_iLineBuffer];
    bool m_bLong = false;                   // the current line goes on past the buffer
    bool m_bReadError = false;
    bool m_bWriteError = false;

    _qCIniRewrite(FILE* a_pIn, FILE* a_pOut) : m_pIn(a_pIn), m_pOut(a_pOut) {}

    bool Read()                             // false at the end or on an error
    {
        bool bEnd = false;
        m_bLong = false;
        if (qFile::ReadFileTextLine(m_pIn, m_acLine, c_iLineBuffer, &bEnd))
            return true;
        if (bEnd)
            return false;
        if (std::ferror(m_pIn))
        {
            m_bReadError = true;
            return false;
        }
        m_bLong = true;
        return true;
    }
    bool IsEmpty(char const* a_sp) const { return !m_bLong && *a_sp == 0; }

    void Write(char const* a_sz)
    {
        if (!_q_ini_write(a_sz, m_pOut))
            m_bWriteError = true;
    }
    void WriteEmptyLine() { Write(""); }
    void WriteSection(char const* a_szSection)
    {
        writesection(m_acWork, a_szSection);
        Write(m_acWork);
    }
    void WriteKey(char const* a_szKey, char const* a_szValue)
    {
        writekey(m_acWork, a_szKey, a_szValue);
        Write(m_acWork);
    }
    // The current line without its leading blanks; a long line unchanged.
    void Copy(char const* a_sp)
    {
        if (!m_bLong)
        {
            Write(a_sp);
            return;
        }
        if (std::fputs(m_acLine, m_pOut) == EOF)
            m_bWriteError = true;
        _PassRest(true);
    }
    void Drop()
    {
        if (m_bLong)
            _PassRest(false);
    }

private:
    void _PassRest(bool a_bWrite)
    {
        int c;
        while ((c = std::fgetc(m_pIn)) != EOF)
        {
            if (a_bWrite && std::fputc(c, m_pOut) == EOF)
                m_bWriteError = true;
            if (c == '\n')
                return;
        }
        if (std::ferror(m_pIn))
            m_bReadError = true;
        else if (a_bWrite && std::fputc('\n', m_pOut) == EOF)
            m_bWriteError = true;
    }
};

bool _qIsHeaderOf(char* a_sp, char const* a_szSection, size_t a_uLength)
{
    char const* const ep = std::strchr(a_sp, ']');
    return *a_sp == '[' && ep && _qNameMatches(a_sp + 1, ep - a_sp - 1, a_szSection, a_uLength);
}

bool _qIsKeyLineOf(char* a_sp, char const* a_szKey, size_t a_uLength)
{
    if (*a_sp == ';' || *a_sp == '#' || *a_sp == '[')
        return false;
    char* const ep = _qFindSeparator(a_sp);
    return ep && _qNameMatches(a_sp, skiptrailing(ep, a_sp) - a_sp, a_szKey, a_uLength);
}

// Steps 4 to 6 of a rewrite: the section phase, the key phase, the rest.
void _qRewrite(_qCIniRewrite& a_ro, char const* a_szSection, char const* a_szKey, char const* a_szValue)
{
    bool const bSet = a_szKey && a_szValue;
    if (a_szSection && *a_szSection)
    {
        size_t const uLength = std::strlen(a_szSection);
        bool bWritten = false;
        for (;;)
        {
            if (!a_ro.Read())
            {
                if (bSet && !a_ro.m_bReadError)
                {
                    a_ro.WriteEmptyLine();
                    a_ro.WriteSection(a_szSection);
                    a_ro.WriteKey(a_szKey, a_szValue);
                }
                return;
            }
            char* const sp = skipleading(a_ro.m_acLine);
            if (a_ro.IsEmpty(sp))
                continue;
            bool const bMatch = _qIsHeaderOf(sp, a_szSection, uLength);
            if (bMatch && !a_szKey)
            {
                a_ro.Drop();                // the section goes, header included
                break;
            }
            if (*sp == '[' && bWritten)
                a_ro.WriteEmptyLine();
            a_ro.Copy(sp);
            bWritten = true;
            if (bMatch)
                break;
        }
    }

    size_t const uKeyLength = a_szKey ? std::strlen(a_szKey) : 0;
    for (;;)
    {
        if (!a_ro.Read())
        {
            if (bSet && !a_ro.m_bReadError)
            {
                a_ro.WriteEmptyLine();
                a_ro.WriteKey(a_szKey, a_szValue);
            }
            return;
        }
        char* const sp = skipleading(a_ro.m_acLine);
        if (a_szKey && _qIsKeyLineOf(sp, a_szKey, uKeyLength))
        {
            a_ro.Drop();
            if (a_szValue)
                a_ro.WriteKey(a_szKey, a_szValue);
            break;
        }
        if (*sp == '[')
        {
            if (bSet)
            {
                a_ro.WriteKey(a_szKey, a_szValue);
                a_ro.WriteEmptyLine();
            }
            a_ro.Copy(sp);
            break;
        }
        if (a_szKey && !a_ro.IsEmpty(sp))
            a_ro.Copy(sp);
        else
            a_ro.Drop();
    }

    while (a_ro.Read())
    {
        char* const sp = skipleading(a_ro.m_acLine);
        if (a_ro.IsEmpty(sp))
            continue;
        if (*sp == '[')
            a_ro.WriteEmptyLine();
        a_ro.Copy(sp);
    }
}

// Names a line of the format could not give back as they are: a key holding
// the separator '=', starting like a header or a comment, or with blanks or
// control bytes at either end (the reader skips them), and a section name
// holding the header's end. A key holding ':' is fine: a written key line
// always has '=', which is looked for first; blanks inside the brackets
// belong to a section's name.
bool _qIsWritableKey(char const* a_sz)
{
    size_t const uLength = std::strlen(a_sz);
    if (std::strchr(a_sz, '=') || (uLength != 0 && (_qIsBlank(a_sz[0]) || _qIsBlank(a_sz[uLength - 1]))))
        return false;
    return a_sz[0] != '[' && a_sz[0] != ';' && a_sz[0] != '#';
}
bool _qIsWritableSection(char const* a_sz)
{
    return !std::strchr(a_sz, ']');
}

// A settings file that is a symbolic link is rewritten where the link points,
// and the link stays. A dangling link is left to the C library, which writes
// through it.
qCTString<char> _qFollowLink(qCTString<char> const& a_rsFile)
{
    struct stat oStatus;
    if (lstat(a_rsFile.m_sz, &oStatus) != 0 || !S_ISLNK(oStatus.st_mode))
        return a_rsFile;
    char* const szTarget = realpath(a_rsFile.m_sz, nullptr);
    if (!szTarget)
        return a_rsFile;
    qCTString<char> sTarget(szTarget);
    std::free(szTarget);
    return sTarget;
}

// Writes and closes the copy, making sure its bytes are on disk before it
// takes the file's place.
bool _qFinishCopy(FILE* a_pOut, bool a_bOk)
{
    a_bOk = std::fflush(a_pOut) == 0 && a_bOk;
    a_bOk = qFileReplaceSync(fileno(a_pOut)) && a_bOk;
    return std::fclose(a_pOut) == 0 && a_bOk;
}
} // namespace

void _qIniSetReplaceHook(tIniReplaceHook a_pfHook) { g_pfReplaceHook = a_pfHook; }

int ini_gets(char const* a_szSection, char const* a_szKey, char const* a_szDefault, char* a_pBuffer, int a_iSize,
             char const* a_szFile)
{
    if (!a_pBuffer || a_iSize <= 0 || !a_szKey || !a_szFile)
        return 0;
    bool bFound = false;
    if (FILE* const pFile = _q_ini_openread(a_szFile))
    {
        bFound = getkeystring(pFile, a_szSection, a_szKey, -1, -1, a_pBuffer, a_iSize);
        _q_ini_close(pFile);
    }
    if (!bFound)
        save_strncpy(a_pBuffer, a_szDefault ? a_szDefault : "", a_iSize, QUOTE_NONE);
    return static_cast<int>(std::strlen(a_pBuffer));
}

long ini_getl(char const* a_szSection, char const* a_szKey, long a_iDefault, char const* a_szFile)
{
    char acBuffer[64];
    int const iLength = ini_gets(a_szSection, a_szKey, "", acBuffer, sizeof(acBuffer), a_szFile);
    return iLength == 0 ? a_iDefault : std::strtol(acBuffer, nullptr, 10);
}

int ini_getsection(int a_iIndex, char* a_pBuffer, int a_iSize, char const* a_szFile)
{
    if (!a_pBuffer || a_iSize <= 0 || a_iIndex < 0 || !a_szFile)
        return 0;
    bool bFound = false;
    if (FILE* const pFile = _q_ini_openread(a_szFile))
    {
        bFound = getkeystring(pFile, nullptr, nullptr, a_iIndex, -1, a_pBuffer, a_iSize);
        _q_ini_close(pFile);
    }
    if (!bFound)
        a_pBuffer[0] = 0;
    return static_cast<int>(std::strlen(a_pBuffer));
}

int ini_getkey(char const* a_szSection, int a_iIndex, char* a_pBuffer, int a_iSize, char const* a_szFile)
{
    if (!a_pBuffer || a_iSize <= 0 || a_iIndex < 0 || !a_szFile)
        return 0;
    bool bFound = false;
    if (FILE* const pFile = _q_ini_openread(a_szFile))
    {
        bFound = getkeystring(pFile, a_szSection, nullptr, -1, a_iIndex, a_pBuffer, a_iSize);
        _q_ini_close(pFile);
    }
    if (!bFound)
        a_pBuffer[0] = 0;
    return static_cast<int>(std::strlen(a_pBuffer));
}

int ini_puts(char const* a_szSection, char const* a_szKey, char const* a_szValue, char const* a_szFile)
{
    qAssertion::TestPtrEq(a_szFile, nullptr, false, "a_szFile", "NULL", __LINE__);
    if (!a_szFile)
        return 0;
    qCTString<char> const sSection = _qOneLine(a_szSection);
    qCTString<char> const sKey = _qOneLine(a_szKey);
    qCTString<char> const sValue = _qOneLine(a_szValue);
    char const* const szSection = sSection.m_sz;
    char const* const szKey = a_szKey ? sKey.m_sz : nullptr;
    char const* const szValue = a_szValue ? sValue.m_sz : nullptr;
    if ((szKey && !_qIsWritableKey(szKey)) || !_qIsWritableSection(szSection))
        return 0;

    qCTString<char> sStorage;
    qCTString<char> const sFile = _qFollowLink(qCTString<char>(qFile::GetRealPath(qCTStr<char>(a_szFile), sStorage, true)));
    char acBuffer[c_iLineBuffer];

    FILE* const pIn = _q_ini_openread(sFile.m_sz);
    if (!pIn)
    {
        // Only a missing file is made anew: one that exists but cannot be read
        // would lose every other setting it holds, and nothing was deleted.
        struct stat oStatus;
        if (stat(sFile.m_sz, &oStatus) == 0 || errno != ENOENT)
            return 0;
        if (!szKey || !szValue)
            return 1;
        FILE* const pOut = _q_ini_openwrite(sFile.m_sz);
        if (!pOut)
            return 0;
        bool bOk = true;
        if (*szSection)
        {
            writesection(acBuffer, szSection);
            bOk = _q_ini_write(acBuffer, pOut);
        }
        writekey(acBuffer, szKey, szValue);
        bOk = _q_ini_write(acBuffer, pOut) && bOk;
        return std::fclose(pOut) == 0 && bOk ? 1 : 0;
    }

    if (szKey && szValue)
    {
        if (getkeystring(pIn, szSection, szKey, -1, -1, acBuffer, c_iLineBuffer) && std::strcmp(acBuffer, szValue) == 0)
        {
            _q_ini_close(pIn);
            return 1;
        }
        std::rewind(pIn);
    }

    // The copy is named after the whole file name: a name that already ends
    // in "~" still gets a copy of its own.
    qCTString<char> sCopy(sFile);
    sCopy._AddChar('~');
    FILE* const pOut = _qOpenCopy(sCopy.m_sz);
    if (!pOut)
    {
        _q_ini_close(pIn);
        return 0;
    }
    struct stat oStatus;
    if (fstat(fileno(pIn), &oStatus) == 0)
        fchmod(fileno(pOut), oStatus.st_mode & 07777);

    _qCIniRewrite oRewrite(pIn, pOut);
    _qRewrite(oRewrite, szSection, szKey, szValue);
    _q_ini_close(pIn);
    bool const bOk = _qFinishCopy(pOut, !oRewrite.m_bReadError && !oRewrite.m_bWriteError);
    if (!bOk)
    {
        std::remove(sCopy.m_sz);
        return 0;
    }
    if (g_pfReplaceHook)
        g_pfReplaceHook(sCopy.m_sz, sFile.m_sz);
    if (!qFileReplaceCommit(sCopy.m_sz, sFile.m_sz))
    {
        std::remove(sCopy.m_sz);
        return 0;
    }
    return 1;
}

int ini_putl(char const* a_szSection, char const* a_szKey, long a_iValue, char const* a_szFile)
{
    char acBuffer[32];
    std::snprintf(acBuffer, sizeof(acBuffer), "%ld", a_iValue);
    return ini_puts(a_szSection, a_szKey, acBuffer, a_szFile);
}

int _qReadPrivateProfileString(char const* a_szSection, char const* a_szKey, char const* a_szDefault, char* a_pBuffer,
                               int a_iSize, char const* a_szFile)
{
    return ini_gets(a_szSection, a_szKey, a_szDefault, a_pBuffer, a_iSize, a_szFile);
}

bool _qWritePrivateProfileString(char const* a_szSection, char const* a_szKey, char const* a_szValue,
                                 char const* a_szFile)
{
    return ini_puts(a_szSection, a_szKey, a_szValue, a_szFile) != 0;
}
