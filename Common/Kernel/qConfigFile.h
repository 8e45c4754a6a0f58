// INI configuration files: the low-level routines that look up, enumerate and
// rewrite keys (ini_...), and the classes on them: qCConfigFile (one file,
// typed reads), qCConfigFileSet (first file that has the key wins) and
// qCFileDateChecker (polls a file's date so its users can reload it). Nothing
// is cached: every read opens and scans the file. A rewrite goes through a
// copy named after the file plus "~" that replaces the file in one rename, so
// the file is at all times either the old one or the new one, whole.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qInterval.h"
#include "Common/Kernel/qString.h"

class qCColor;

// Low-level routines. Paths are zero-terminated; buffer sizes count the
// terminator. An empty or null section is the unnamed one (keys before the
// first header). Names compare without regard to ASCII case.

// The key's value cut to size - 1 characters, or the default (cut the same
// way) when the file or the key is missing. Answers the length; 0 and nothing
// touched for a null key or buffer or a size below 1.
int ini_gets(char const* a_szSection, char const* a_szKey, char const* a_szDefault, char* a_pBuffer, int a_iSize,
             char const* a_szFile);
// The decimal number at the start of a non-empty value (0 when none), else the default.
long ini_getl(char const* a_szSection, char const* a_szKey, long a_iDefault, char const* a_szFile);
// Sets, adds or (null value) deletes a key, or (null key) deletes a section.
// 1 on success; 0 when the file or its copy cannot be written, and then the
// file is as it was. Setting a key to the value it holds writes nothing.
int ini_puts(char const* a_szSection, char const* a_szKey, char const* a_szValue, char const* a_szFile);
int ini_putl(char const* a_szSection, char const* a_szKey, long a_iValue, char const* a_szFile);
// The name of the a_iIndex-th section header (0 = first) or key of a section;
// 0 and an empty buffer when there is none; nothing touched for a negative
// index, null buffer or size below 1.
int ini_getsection(int a_iIndex, char* a_pBuffer, int a_iSize, char const* a_szFile);
int ini_getkey(char const* a_szSection, int a_iIndex, char* a_pBuffer, int a_iSize, char const* a_szFile);
int _qReadPrivateProfileString(char const* a_szSection, char const* a_szKey, char const* a_szDefault, char* a_pBuffer,
                               int a_iSize, char const* a_szFile);
bool _qWritePrivateProfileString(char const* a_szSection, char const* a_szKey, char const* a_szValue,
                                 char const* a_szFile);

// Called by ini_puts once the copy is written and closed, just before it
// replaces the file (tests stop the process there). Null by default.
using tIniReplaceHook = void (*)(char const* a_szCopy, char const* a_szFile);
void _qIniSetReplaceHook(tIniReplaceHook a_pfHook);

// One settings file; only its path is kept (empty = closed).
class qCConfigFile
{
public:
    qCTString<char> m_sPath;

    qCConfigFile() = default;
    ~qCConfigFile() { Close(); }

    bool Open(qCTStr<char> const& a_rsPath);   // false, keeping any previous path, when the file does not exist
    void Close() { m_sPath.Clear(); }
    bool IsOpen() const { return m_sPath.GetLength() != 0; }

    // Sections may be alternatives joined by "|", tried in order. Typed reads
    // succeed when the value fits (128 bytes for numbers, 1024 for texts, less
    // 2) and every output was scanned; outputs may be partly written on failure.
    bool ReadString(char const* a_szSection, char const* a_szKey, qCTString<char>& a_rsValue) const;
    bool ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1) const;
    bool ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1, int& a_ri2) const;
    bool ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1, int& a_ri2, int& a_ri3) const;
    // Scanned as signed numbers: "-1" gives 4294967295.
    bool ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1) const;
    bool ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1, unsigned int& a_ru2) const;
    bool ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1, unsigned int& a_ru2,
                  unsigned int& a_ru3) const;
    bool ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1) const;
    bool ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2) const;
    bool ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2, float& a_rf3) const;
    bool ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2, float& a_rf3,
                   float& a_rf4) const;
    bool ReadColor(char const* a_szSection, char const* a_szKey, qCColor& a_rColor) const;   // r g b a
    bool ReadBool(char const* a_szSection, char const* a_szKey, bool& a_rb) const;            // an integer, true when not 0
    // One number sets both bounds.
    bool ReadFloatInterval(char const* a_szSection, char const* a_szKey, qCTInterval<float>& a_rInterval) const;
    float ReadOrDefaultFloat(char const* a_szSection, char const* a_szKey, float a_fDefault) const;
    qCTString<char> ReadOrDefaultString(char const* a_szSection, char const* a_szKey, qCTStr<char> const& a_rsDefault) const;

    bool _WriteValueToIniFile(char const* a_szSection, char const* a_szKey, char const* a_szValue) const;

    // The value of the first alternative section that has the key.
    bool _ReadValueFromIniFile(char const* a_szSection, char const* a_szKey, char* a_pBuffer, int a_iSize) const;
    bool __ReadValueFromIniFile(char const* a_szSection, char const* a_szKey, char* a_pBuffer, int a_iSize) const;
};

// Files asked in the order they were added; the first that has the key wins.
class qCConfigFileSet
{
public:
    qCTVector<qCConfigFile> m_vFiles;

    bool AddCfgFile(qCTStr<char> const& a_rsPath);   // a missing file is skipped: false
    bool ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf) const;
    bool ReadBool(char const* a_szSection, char const* a_szKey, bool& a_rb) const;
    bool ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri) const;
    bool ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru) const;
};

// Tells when a file's modification date changes, looking at most once per
// interval. Times are seconds since 1970.
class qCFileDateChecker
{
public:
    qCTString<char> m_sPath;
    unsigned int m_uInterval;
    int64_t m_iLastCheckTime = 0;           // 0 = never
    int64_t m_iLastModifTime = 0;           // 0 = not read, or the file was missing

    explicit qCFileDateChecker(unsigned int a_uInterval) : m_uInterval(a_uInterval) {}

    void SetInterval(unsigned int a_uSeconds) { m_uInterval = a_uSeconds; }
    // With a_bReadDate the file's current date is the known one; without, an
    // existing file is reported as modified at the first poll.
    void SetPath(qCTStr<char> const& a_rsPath, bool a_bReadDate);
    void ClearPath();
    // True when the date differs from the known one and the file exists; a
    // file that disappears is remembered and reported when it comes back.
    bool IsModified();
};
