// Pure functions on path texts: file name, directory and extensions, relative
// and absolute paths, separators, "." and ".." parts, extension lists and the
// character classes of file names. Paths are "/" separated and a directory
// path ends with "/". Only the temporary-name functions touch the file system.
#pragma once

#include "Common/Kernel/qString.h"

namespace qFilePath
{
extern qCTStr<char> const Separator;        // "/"
extern qCTStr<char> const All;              // "*"
extern qCTStr<char> const LocalThis;        // "."
extern qCTStr<char> const LocalParent;      // ".."

struct qSCharSet
{
    enum EType : unsigned int
    {
        Safe = 0,
        Unsafe = 1,                         // "@"
        Forbidden = 2,                      // '"' % * < > ? | and anything outside 32..126
    };
    static EType const m_aeValues[3];
    static qCTStr<char> const m_asLabels[3];
    static unsigned int GetValuesCount() { return 3; }
    static qCTStr<char> const& GetLabel(unsigned int a_uValue);   // value below 3
};

qCTStr<char> GetFileName(qCTStr<char> const& a_rsPath);          // after the last "/"; empty for "a/"
qCTString<char> GetFileNameWithoutAllExtensions(qCTStr<char> const& a_rsPath);
qCTString<char> RemoveAllExtensions(qCTStr<char> const& a_rsPath);   // from the first "." of the file name
qCTString<char> GetAllExtensions(qCTStr<char> const& a_rsPath);      // ".level.ot", or empty
qCTStr<char> GetLastExtension(qCTStr<char> const& a_rsPath);      // from the last "." of the whole path
bool IsRelative(qCTStr<char> const& a_rsPath);                    // ".", "..", "./..." or "../..."
bool IsAbsolute(qCTStr<char> const& a_rsPath);                    // leading "/" or any ":"
bool IsDirectorySyntax(qCTStr<char> const& a_rsPath);             // ends with "/"
qCTString<char> GetDirectory(qCTStr<char> const& a_rsPath);       // "a/b/c" and "a/b/c/" give "a/b/" and "a/b/"...
qCTString<char> GetLastDirectory(qCTStr<char> const& a_rsPath);   // "a/b/c.txt" gives "b/"

void RectifySeparators(qCTString<char>& a_rsPath, char a_cFrom, char a_cTo);
void AddEndingSeparatorIfNone(qCTString<char>& a_rsPath);
void ClearQuotes(qCTString<char>& a_rsPath);                      // a leading '"' drops the first and last character
inline void CheckPath(qCTStr<char> const&) {}                     // hook for path checks; nothing to check here
// Removes "." parts and "x/.." pairs and folds "//"; with a_bBackslash, "\\"
// pairs are folded and backslash parts simplified too. "/../x" gives "x".
void SimplifyPath(qCTString<char>& a_rsPath, bool a_bBackslash);

qSCharSet::EType CheckCharSet(unsigned int a_uCodepoint);
qSCharSet::EType CheckCharSet(qCTStr<char> const& a_rsText);      // the worst class of its bytes
qSCharSet::EType CheckCharSet(qCTStr<wchar_t> const& a_rsText);
qSCharSet::EType CheckCharSetAndLog(qCTStr<char> const& a_rsText);
qSCharSet::EType CheckCharSetAndLog(qCTStr<wchar_t> const& a_rsText);
unsigned int GetFirstForbiddenCharacterIndex(qCTStr<char> const& a_rsText);     // 0xFFFFFFFF when none
unsigned int GetFirstForbiddenCharacterIndex(qCTStr<wchar_t> const& a_rsText);
unsigned int GetFirstUnsafeCharacterIndex(qCTStr<char> const& a_rsText);
unsigned int GetFirstUnsafeCharacterIndex(qCTStr<wchar_t> const& a_rsText);
// 32..126 except '"' * : < > ? | (a second rule, stricter on ':' and looser on '%' and '@').
bool IsSafeCharset(unsigned int a_uCodepoint);
bool IsSafeCharset(qCTStr<char> const& a_rsText);
bool IsSafeCharset(qCTStr<wchar_t> const& a_rsText);

// Whether the path ends with one of the list's items ("*.png;*.jpg" with ';'),
// ignoring ASCII case; the path must be longer than the item.
bool TestFileExtensionList(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsList, char a_cSeparator);

// The system's temporary folder: $TMPDIR, else "/tmp"; no final "/".
qCTString<char> GetTemporaryRoot();
// A new folder "temp." + six unique characters made there (mode 0700); its
// path without a final "/", or empty when none could be made.
qCTString<char> GetTemporaryDirectory();
// A path "temp." + six unique characters there that does not exist yet;
// nothing is created (the prefix is not used). Empty when no name was free.
// A caller that then creates the file races with other processes: use
// CreateTemporaryFile to make one.
qCTString<char> GetTemporaryFileName(qCTStr<char> const& a_rsPrefix);
// Creates a new empty file "temp." + six unique characters + the suffix there,
// exclusively (mode 0600), and stores its path. False when none could be made.
bool CreateTemporaryFile(qCTStr<char> const& a_rsSuffix, qCTString<char>& a_rsPath);
} // namespace qFilePath
