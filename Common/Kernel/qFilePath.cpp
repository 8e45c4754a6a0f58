// Path texts: splitting, normalising and classifying. Views returned here are
// tails of the argument; strings are new. The temporary names come from the
// C library (folders) or from the system's random source (names).
#include "Common/Kernel/qFilePath.h"

#include "Common/Containers/qVector.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qFilePath
{
qCTStr<char> const Separator = "/"_qs;
qCTStr<char> const All = "*"_qs;
qCTStr<char> const LocalThis = "."_qs;
qCTStr<char> const LocalParent = ".."_qs;

// Position equals enum value in this array and in the labels, which GetLabel indexes directly. A
// new class needs an entry at the same place in both, and GetValuesCount has to follow.
qSCharSet::EType const qSCharSet::m_aeValues[3] = {Safe, Unsafe, Forbidden};
qCTStr<char> const qSCharSet::m_asLabels[3] = {"Safe"_qs, "Unsafe"_qs, "Forbidden"_qs};
qCTStr<char> const& qSCharSet::GetLabel(unsigned int a_uValue) { return m_asLabels[a_uValue]; }
} // namespace qFilePath

namespace
{
// The largest unsigned value, so it cannot be mistaken for an index. Test for it before any
// arithmetic: adding 1 wraps to 0, which looks like the start of the text.
unsigned int const c_uNotFound = 0xFFFFFFFFu;

unsigned int _qFindLast(qCTStr<char> const& a_rs, char a_c)
{
    // The condition compares and then decrements, so u runs from length - 1 down to 0 and an empty
    // text never enters the loop. This is how an unsigned index can count down to 0 inclusive.
    for (unsigned int u = a_rs.GetLength(); u-- > 0;)
        if (a_rs[u] == a_c)
            return u;
    return c_uNotFound;
}

// The first "." of the file name: after the last "/", or in the whole path.
unsigned int _qFirstExtensionIndex(qCTStr<char> const& a_rsPath)
{
    // Starting after the last "/" keeps dots in directory names out: in "v1.2/file.tar.gz" the
    // search starts at 5 and returns 9. A name that begins with a dot, such as ".profile", is
    // extension from its first character.
    unsigned int const uSlash = _qFindLast(a_rsPath, '/');
    unsigned int const uStart = uSlash == c_uNotFound ? 0 : uSlash + 1;
    for (unsigned int u = uStart; u < a_rsPath.GetLength(); ++u)
        if (a_rsPath[u] == '.')
            return u;
    return c_uNotFound;
}

qCTString<char> _qRange(qCTStr<char> const& a_rs, unsigned int a_uStart, unsigned int a_uCount)
{
    qCTString<char> s;
    s.AddRange(a_rs, a_uStart, a_uCount);
    return s;
}

// Printable ASCII from 32 to 126: 0 safe, 1 unsafe, 2 forbidden.
unsigned char const c_au8CharSet[95] = {
    0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0,    // 32-47: '"' '%' '*'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2,    // 48-63: '<' '>' '?'
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // 64-79: '@'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // 80-95
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // 96-111
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0,       // 112-126: '|'
};

// Turns a character into a code for the class tests. Plain char may be signed: byte 0xE9 would be
// -23 and convert to 4294967273, whereas going through unsigned char gives 233. Wider characters
// are converted directly.
template <class T>
unsigned int _qCode(T a_c)
{
    if constexpr (sizeof(T) == 1)
        return static_cast<unsigned char>(a_c);
    else
        return static_cast<unsigned int>(a_c);
}

template <class T>
qFilePath::qSCharSet::EType _qFilePath_CheckCharSet(qCTStr<T> const& a_rsText)
{
    // Keeping the maximum works because the enum values rise with severity. "a@b" gives Unsafe,
    // "a@b?" gives Forbidden, and an empty text gives Safe. Nothing is worse than Forbidden, so
    // the scan stops there.
    qFilePath::qSCharSet::EType eWorst = qFilePath::qSCharSet::Safe;
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
    {
        qFilePath::qSCharSet::EType const e = qFilePath::CheckCharSet(_qCode(a_rsText[u]));
        if (e > eWorst)
            eWorst = e;
        if (eWorst == qFilePath::qSCharSet::Forbidden)
            break;
    }
    return eWorst;
}

template <class T>
unsigned int _qFirstIndexOfClass(qCTStr<T> const& a_rsText, qFilePath::qSCharSet::EType a_eClass)
{
    // Looks for exactly the given class, not for that class or worse: in "a?@" the first Unsafe
    // index is 2, although the Forbidden "?" stands at 1.
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
        if (qFilePath::CheckCharSet(_qCode(a_rsText[u])) == a_eClass)
            return u;
    return c_uNotFound;
}

template <class T>
bool _qIsSafeCharset(qCTStr<T> const& a_rsText)
{
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
        if (!qFilePath::IsSafeCharset(_qCode(a_rsText[u])))
            return false;
    return true;
}

// Split at the separator keeping empty parts, fold "." and "x/.." pairs, join.
void _qFilePath_SimplifyPath(qCTString<char>& a_rsPath, char a_cSeparator)
{
    // Empty parts carry meaning: a first one marks a rooted path and a last one a final "/". So
    // "/a/b/" splits into "", "a", "b", "" and joins back unchanged.
    qCTVector<qCTString<char>> vParts;
    a_rsPath.Split(a_cSeparator, vParts, true);
    unsigned int u = 0;
    while (u < vParts.GetLength())
    {
        // This reference points into vParts and must not be used after a Remove, which shifts the
        // parts.
        qCTStr<char> const& rsPart = vParts[u];
        // Only a "." after the first part is dropped, so "./a" keeps its leading "." and
        // IsRelative still recognises it.
        if (rsPart == qFilePath::LocalThis && u > 0)
        {
            vParts.Remove(u);
            // ".." takes a real name before it, but not a leading "." or another "..", so
            // "../../a" stays as it is.
            --u;
        }
        else if (rsPart == qFilePath::LocalParent && u > 0 && vParts[u - 1] != qFilePath::LocalThis &&
                 vParts[u - 1] != qFilePath::LocalParent)
        {
            if (u == 1 && vParts[0].GetLength() == 0)
            {
                // The parent of the root is the root: "/../x" stays absolute.
                vParts.Remove(u);
            }
            else
            {
                // The later part goes first so that index u - 1 still names the right one. For
                // "a/b/../c", u is 2: "..", then "b" are removed, u becomes 1 and now names "c",
                // giving "a/c".
                vParts.Remove(u);
                vParts.Remove(u - 1);
                --u;
            }
        }
        else
            ++u;
    }
    qCTString<char> sJoined;
    // A rooted path that folds down to its root ("/..", "/a/..") keeps it:
    // the lone empty part left would join to nothing.
    if (vParts.GetLength() == 1 && vParts[0].GetLength() == 0 && a_rsPath.GetFirst() == a_cSeparator)
        sJoined._AddChar(a_cSeparator);
    for (unsigned int v = 0; v < vParts.GetLength(); ++v)
    {
        if (v > 0)
            sJoined._AddChar(a_cSeparator);
        sJoined._AddStr(vParts[v]);
    }
    a_rsPath = sJoined;
}

// One left-to-right pass: each pair of a_c becomes one.
void _qFoldPairs(qCTString<char>& a_rsPath, char a_c)
{
    qCTString<char> s;
    for (unsigned int u = 0; u < a_rsPath.GetLength(); ++u)
    {
        s._AddChar(a_rsPath[u]);
        if (a_rsPath[u] == a_c && u + 1 < a_rsPath.GetLength() && a_rsPath[u + 1] == a_c)
            ++u;
    }
    a_rsPath = s;
}
} // namespace

namespace qFilePath
{
qCTStr<char> GetFileName(qCTStr<char> const& a_rsPath)
{
    // The result is a view into the argument's text, so that text must outlive it; do not keep the
    // view of a temporary string. GetFileNameWithoutAllExtensions returns a string of its own
    // instead.
    unsigned int const uSlash = _qFindLast(a_rsPath, '/');
    return uSlash == c_uNotFound ? a_rsPath + 0u : a_rsPath + (uSlash + 1);
}

qCTString<char> GetFileNameWithoutAllExtensions(qCTStr<char> const& a_rsPath)
{
    return RemoveAllExtensions(GetFileName(a_rsPath));
}

qCTString<char> RemoveAllExtensions(qCTStr<char> const& a_rsPath)
{
    // Cuts at the first dot of the file name but keeps the directories: "v1.2/a.tar.gz" gives
    // "v1.2/a", and GetAllExtensions gives the other half, ".tar.gz".
    unsigned int const uDot = _qFirstExtensionIndex(a_rsPath);
    return _qRange(a_rsPath, 0, uDot == c_uNotFound ? a_rsPath.GetLength() : uDot);
}

qCTString<char> GetAllExtensions(qCTStr<char> const& a_rsPath)
{
    unsigned int const uDot = _qFirstExtensionIndex(a_rsPath);
    if (uDot == c_uNotFound)
        return qCTString<char>();
    return _qRange(a_rsPath, uDot, a_rsPath.GetLength() - uDot);
}

qCTStr<char> GetLastExtension(qCTStr<char> const& a_rsPath)
{
    // Searches the whole path, so "a.tar.gz" gives ".gz" but "v1.2/file" gives ".2/file". Pass the
    // result of GetFileName where directories may hold dots.
    unsigned int const uDot = _qFindLast(a_rsPath, '.');
    return uDot == c_uNotFound ? qCTStr<char>() : a_rsPath + uDot;
}

// True only for an explicit "." or ".." part at the start. ".hidden" and "..." fail because the
// dots must be followed by "/" or the end. A plain "a/b" is neither relative here nor absolute in
// IsAbsolute, so one test is not the negation of the other.
bool IsRelative(qCTStr<char> const& a_rsPath)
{
    unsigned int const uLength = a_rsPath.GetLength();
    char const* sz = a_rsPath.m_sz;
    if (uLength >= 1 && sz[0] == '.' && (uLength == 1 || sz[1] == '/'))
        return true;
    return uLength >= 2 && sz[0] == '.' && sz[1] == '.' && (uLength == 2 || sz[2] == '/');
}

bool IsAbsolute(qCTStr<char> const& a_rsPath)
{
    return a_rsPath.GetFirst() == '/' || a_rsPath.FindFirstIndex(':') != c_uNotFound;
}

bool IsDirectorySyntax(qCTStr<char> const& a_rsPath)
{
    return a_rsPath.GetLength() != 0 && a_rsPath.GetLast() == '/';
}

// Begins at the last character but one: for "a/b/c" and "a/b/c/" alike the slash at 3 is found and
// "a/b/" returned. "/a" gives "/", while "/" and a bare name give an empty string.
qCTString<char> GetDirectory(qCTStr<char> const& a_rsPath)
{
    unsigned int const uLength = a_rsPath.GetLength();
    if (uLength < 2)
        return qCTString<char>();
    // The final character is not looked at: a directory path gives its parent.
    for (unsigned int u = uLength - 1; u-- > 0;)
        if (a_rsPath[u] == '/')
            return _qRange(a_rsPath, 0, u + 1);
    return qCTString<char>();
}

qCTString<char> GetLastDirectory(qCTStr<char> const& a_rsPath)
{
    unsigned int const uLength = a_rsPath.GetLength();
    if (uLength < 2)
        return qCTString<char>();
    unsigned int uLast = c_uNotFound;
    // Stops at index 1, so a slash at 0 is not accepted: "/a" gives an empty string, as the root
    // has no name. Unlike GetDirectory the final character counts, so "a/b/" gives "b/".
    for (unsigned int u = uLength; u-- > 1;)
        if (a_rsPath[u] == '/')
        {
            uLast = u;
            break;
        }
    if (uLast == c_uNotFound)
        return qCTString<char>();
    // In "a/b/c.txt" uLast is 3 and the slash before it is at 1, so uStart is 2 and the count 3 +
    // 1 - 2 = 2, which gives "b/". With no earlier slash the name starts at 0.
    unsigned int uStart = 0;
    for (unsigned int u = uLast; u-- > 0;)
        if (a_rsPath[u] == '/')
        {
            uStart = u + 1;
            break;
        }
    return _qRange(a_rsPath, uStart, uLast + 1 - uStart);
}

void RectifySeparators(qCTString<char>& a_rsPath, char a_cFrom, char a_cTo)
{
    a_rsPath.Replace(a_cFrom, a_cTo);
}

void AddEndingSeparatorIfNone(qCTString<char>& a_rsPath)
{
    // An empty path becomes "/", the root. A caller that uses empty for something else has to test
    // for it first.
    if (a_rsPath.GetLength() == 0 || a_rsPath.GetLast() != '/')
        a_rsPath._AddChar('/');
}

void ClearQuotes(qCTString<char>& a_rsPath)
{
    if (a_rsPath.GetFirst() != '"')
        return;
    // Five characters, a quoted abc, give SubStr(1, 3), which is abc. With length 1 the
    // subtraction uLength - 2 would wrap to a huge count, hence the separate case.
    unsigned int const uLength = a_rsPath.GetLength();
    // A lone quote is both the first and the last character.
    a_rsPath = uLength < 2 ? qCTString<char>() : a_rsPath.SubStr(1, uLength - 2);
}

void SimplifyPath(qCTString<char>& a_rsPath, bool a_bBackslash)
{
    // Pairs are folded before the split because an empty part would count as a directory for "..":
    // "a//../b" must become "a/../b" and then "b", whereas unfolded it would lose only the empty
    // part and give "a/b".
    _qFoldPairs(a_rsPath, '/');
    if (a_bBackslash)
    {
        _qFoldPairs(a_rsPath, '\\');
        _qFilePath_SimplifyPath(a_rsPath, '/');
        _qFilePath_SimplifyPath(a_rsPath, '\\');
    }
    else
        _qFilePath_SimplifyPath(a_rsPath, '/');
}

qSCharSet::EType CheckCharSet(unsigned int a_uCodepoint)
{
    // This range test also guards the table, whose 95 entries cover 32 to 126 at indexes 0 to 94.
    // "@" is 64, so it reads index 32 and gives 1, Unsafe.
    if (a_uCodepoint < 32 || a_uCodepoint > 126)
        return qSCharSet::Forbidden;
    return static_cast<qSCharSet::EType>(c_au8CharSet[a_uCodepoint - 32]);
}

qSCharSet::EType CheckCharSet(qCTStr<char> const& a_rsText) { return _qFilePath_CheckCharSet(a_rsText); }
qSCharSet::EType CheckCharSet(qCTStr<wchar_t> const& a_rsText) { return _qFilePath_CheckCharSet(a_rsText); }
qSCharSet::EType CheckCharSetAndLog(qCTStr<char> const& a_rsText) { return _qFilePath_CheckCharSet(a_rsText); }
qSCharSet::EType CheckCharSetAndLog(qCTStr<wchar_t> const& a_rsText) { return _qFilePath_CheckCharSet(a_rsText); }

unsigned int GetFirstForbiddenCharacterIndex(qCTStr<char> const& a_rsText)
{
    return _qFirstIndexOfClass(a_rsText, qSCharSet::Forbidden);
}
unsigned int GetFirstForbiddenCharacterIndex(qCTStr<wchar_t> const& a_rsText)
{
    return _qFirstIndexOfClass(a_rsText, qSCharSet::Forbidden);
}
unsigned int GetFirstUnsafeCharacterIndex(qCTStr<char> const& a_rsText)
{
    return _qFirstIndexOfClass(a_rsText, qSCharSet::Unsafe);
}
unsigned int GetFirstUnsafeCharacterIndex(qCTStr<wchar_t> const& a_rsText)
{
    return _qFirstIndexOfClass(a_rsText, qSCharSet::Unsafe);
}

// Separate from CheckCharSet, so a change to one rule does not reach the other. Both accept "/"
// and the backslash, so a whole path can be tested as well as a single name.
bool IsSafeCharset(unsigned int a_uCodepoint)
{
    if (a_uCodepoint < 32 || a_uCodepoint > 126)
        return false;
    switch (a_uCodepoint)
    {
    case '"': case '*': case ':': case '<': case '>': case '?': case '|':
        return false;
    default:
        return true;
    }
}
bool IsSafeCharset(qCTStr<char> const& a_rsText) { return _qIsSafeCharset(a_rsText); }
bool IsSafeCharset(qCTStr<wchar_t> const& a_rsText) { return _qIsSafeCharset(a_rsText); }

bool TestFileExtensionList(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsList, char a_cSeparator)
{
    unsigned int const uPathLength = a_rsPath.GetLength();
    unsigned int uStart = 0;
    while (uStart < a_rsList.GetLength())
    {
        unsigned int uEnd = uStart;
        while (uEnd < a_rsList.GetLength() && a_rsList[uEnd] != a_cSeparator)
            ++uEnd;
        unsigned int uItem = uStart;
        unsigned int const uItemLength = uEnd - uStart;
        // Skips empty items and keeps the suffix start inside the path: the item is shorter than
        // the path, and dropping "*" only makes the suffix shorter still.
        if (uItemLength >= 1 && uItemLength < uPathLength)
        {
            // Only a leading "*" is special. For "photo.JPG" and "*.png;*.jpg" the suffix length
            // is 4, so ".JPG" is compared with ".png", then with ".jpg", which matches. An item
            // that is just "*" leaves length 0, which compares equal, so it accepts each path of
            // two characters or more.
            if (a_rsList[uItem] == '*')
                ++uItem;
            unsigned int const uSuffix = uEnd - uItem;
            if (strncasecmp(a_rsPath.m_sz + uPathLength - uSuffix, a_rsList.m_sz + uItem, uSuffix) == 0)
                return true;
        }
        uStart = uEnd + 1;
    }
    return false;
}

qCTString<char> GetTemporaryRoot()
{
    char const* szRoot = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one. Final slashes are cut because callers append
    // "/temp.": "/var/tmp//" becomes "/var/tmp", while a lone "/" is kept.
    qCTString<char> sRoot(szRoot && szRoot[0] ? szRoot : "/tmp");
    while (sRoot.GetLength() > 1 && sRoot.GetLast() == '/')
        sRoot.ReduceLength(sRoot.GetLength() - 1);
    return sRoot;
}

qCTString<char> GetTemporaryDirectory()
{
    qCTString<char> sPath = GetTemporaryRoot();
    sPath += "/temp.XXXXXX";
    // mkdtemp overwrites the six X in place, so it needs a writable buffer and they must end the
    // text. The folder exists on return, and removing it is left to the caller.
    if (mkdtemp(sPath.UnConstBufferIfNeeded()) == nullptr)
        return qCTString<char>();
    return sPath;
}

qCTString<char> GetTemporaryFileName(qCTStr<char> const&)
{
    static char const c_acLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    qCTString<char> sBase = GetTemporaryRoot();
    sBase += "/temp.";
    for (unsigned int uTry = 0; uTry < 100; ++uTry)
    {
        unsigned char au8Random[6];
        if (getentropy(au8Random, sizeof(au8Random)) != 0)
            return qCTString<char>();
        qCTString<char> sPath(sBase);
        // Each random byte picks one of the 62 letters and digits by remainder: 200 % 62 is 14,
        // the letter O.
        for (unsigned char u8 : au8Random)
            sPath._AddChar(c_acLetters[u8 % 62]);
        struct stat oStatus;
        // Only ENOENT proves that the name is free; another error, such as a refused access, leads
        // to the next of the 100 tries. lstat makes a link with a missing target count as taken.
        // errno is meaningful only after a failure, hence the order of the two tests.
        if (lstat(sPath.m_sz, &oStatus) != 0 && errno == ENOENT)
            return sPath;
    }
    return qCTString<char>();
}

bool CreateTemporaryFile(qCTStr<char> const& a_rsSuffix, qCTString<char>& a_rsPath)
{
    qCTString<char> sPath = GetTemporaryRoot();
    sPath += "/temp.XXXXXX";
    sPath._AddStr(a_rsSuffix);
    // The suffix length tells mkstemps how far before the end the six X stand. With ".png" it is
    // 4, and the text ends in "XXXXXX.png".
    int const iFd = mkstemps(sPath.UnConstBufferIfNeeded(), static_cast<int>(a_rsSuffix.GetLength()));
    if (iFd < 0)
        return false;
    // Only the name is handed back, so the descriptor is closed at once; the empty file stays and
    // keeps the name taken. a_rsPath is written on success only, so a failure leaves the caller's
    // value as it was.
    close(iFd);
    a_rsPath = sPath;
    return true;
}
} // namespace qFilePath
