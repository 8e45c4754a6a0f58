// The settings-file classes on the INI routines: typed reads with section
// alternatives, the ordered file set and the modification-date poll.
#include "Common/Kernel/qConfigFile.h"

#include <cstring>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Kernel/qTime.h"

namespace
{
// Given to ini_gets as the default, so a missing key can be told from an empty value. A setting
// whose value is this very text would count as missing.
char const c_szNotFound[] = "~*NOT~FOUND*~";
int const c_iNumberBuffer = 128;
int const c_iStringBuffer = 1024;
} // namespace

// A missing file leaves m_sPath as it was, so a failed Open on an object already open keeps it on
// its earlier file.
bool qCConfigFile::Open(qCTStr<char> const& a_rsPath)
{
    if (!qFile::GetFileExists(a_rsPath))
        return false;
    // The path as it is on disk: every later read opens it directly.
    qCTString<char> sStorage;
    m_sPath = qFile::GetRealPath(a_rsPath, sStorage, false);
    return true;
}

// Reads one key of one section and answers true only for a value that is present and short enough.
// After false the buffer is not usable: it may hold the "not found" text or a value that was too
// long.
bool qCConfigFile::__ReadValueFromIniFile(char const* a_szSection, char const* a_szKey, char* a_pBuffer, int a_iSize) const
{
    // Without a key the reader leaves the buffer as it was: nothing to test.
    if (a_iSize <= 0 || !a_szKey)
        return false;
    // The "not found" text must fit to be recognised.
    char acSmall[16];
    // The "not found" text takes 14 bytes with its terminator. In a smaller buffer it would be
    // cut, the comparison would fail and a missing key would pass for a value, so small requests
    // are read into 16 bytes first.
    bool const bSmall = a_iSize < 16;
    char* const pRead = bSmall ? acSmall : a_pBuffer;
    int const iLength = ini_gets(a_szSection, a_szKey, c_szNotFound, pRead, bSmall ? 16 : a_iSize, m_sPath.m_sz);
    if (std::strcmp(pRead, c_szNotFound) == 0)
        return false;
    if (bSmall)
        qCTStr<char>(acSmall).CopyTo(a_pBuffer, static_cast<unsigned int>(a_iSize));
    // The limit is two below the size, so that a value filling the buffer is not taken for a whole
    // one: 128 bytes accept up to 125 characters. With a size of 2 or less no value passes.
    return iLength < a_iSize - 2;
}

// A section such as "A|B" names alternatives, tried from left to right until one gives an accepted
// value. A value that is too long in A therefore leads on to B, just like a missing one.
bool qCConfigFile::_ReadValueFromIniFile(char const* a_szSection, char const* a_szKey, char* a_pBuffer, int a_iSize) const
{
    if (!IsOpen() || !a_szSection)
        return false;
    if (!std::strchr(a_szSection, '|'))
        return __ReadValueFromIniFile(a_szSection, a_szKey, a_pBuffer, a_iSize);
    qCTVector<qCTString<char>> vAlternatives;
    qCTStr<char>(a_szSection).Split('|', vAlternatives, false);
    for (qCTString<char> const& rsSection : vAlternatives)
        if (__ReadValueFromIniFile(rsSection.m_sz, a_szKey, a_pBuffer, a_iSize))
            return true;
    return false;
}

// The value goes through a local buffer, so a_rsValue is untouched on failure. Values of more than
// 1021 characters are refused by the length test.
bool qCConfigFile::ReadString(char const* a_szSection, char const* a_szKey, qCTString<char>& a_rsValue) const
{
    char acBuffer[c_iStringBuffer];
    if (!_ReadValueFromIniFile(a_szSection, a_szKey, acBuffer, c_iStringBuffer))
        return false;
    a_rsValue = qCTStr<char>(acBuffer);
    return true;
}

namespace
{
// The value scanned with the format; true when every output was converted.
template <class... T>
bool _qReadNumbers(qCConfigFile const& a_roFile, char const* a_szSection, char const* a_szKey, char const* a_szFormat,
                   T*... a_pOutputs)
{
    char acBuffer[c_iNumberBuffer];
    // The scan runs only on a buffer that was read successfully. All outputs must convert: "5"
    // read as two integers counts 1 of 2 and fails. The outputs go straight to the scan, so
    // callers should not rely on their old values after false.
    return a_roFile._ReadValueFromIniFile(a_szSection, a_szKey, acBuffer, c_iNumberBuffer) &&
           qStrScan(acBuffer, a_szFormat, a_pOutputs...) == static_cast<int>(sizeof...(T));
}
} // namespace

bool qCConfigFile::ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%d", &a_ri1);
}
bool qCConfigFile::ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1, int& a_ri2) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%d %d", &a_ri1, &a_ri2);
}
bool qCConfigFile::ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri1, int& a_ri2, int& a_ri3) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%d %d %d", &a_ri1, &a_ri2, &a_ri3);
}
// "%d" into the unsigned outputs: "-1" is read as its two's complement.
bool qCConfigFile::ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1) const
{
    // The language allows an unsigned int to be accessed through its signed counterpart, so the
    // scan can write into the caller's variable.
    return ReadInt(a_szSection, a_szKey, reinterpret_cast<int&>(a_ru1));
}
bool qCConfigFile::ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1, unsigned int& a_ru2) const
{
    return ReadInt(a_szSection, a_szKey, reinterpret_cast<int&>(a_ru1), reinterpret_cast<int&>(a_ru2));
}
bool qCConfigFile::ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru1, unsigned int& a_ru2,
                            unsigned int& a_ru3) const
{
    return ReadInt(a_szSection, a_szKey, reinterpret_cast<int&>(a_ru1), reinterpret_cast<int&>(a_ru2),
                   reinterpret_cast<int&>(a_ru3));
}
bool qCConfigFile::ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%f", &a_rf1);
}
bool qCConfigFile::ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%f %f", &a_rf1, &a_rf2);
}
bool qCConfigFile::ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2, float& a_rf3) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%f %f %f", &a_rf1, &a_rf2, &a_rf3);
}
bool qCConfigFile::ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf1, float& a_rf2, float& a_rf3,
                             float& a_rf4) const
{
    return _qReadNumbers(*this, a_szSection, a_szKey, "%f %f %f %f", &a_rf1, &a_rf2, &a_rf3, &a_rf4);
}

bool qCConfigFile::ReadColor(char const* a_szSection, char const* a_szKey, qCColor& a_rColor) const
{
    // All four components are required, as floats separated by blanks: "1 0 0" fails for want of
    // an alpha. Nothing is clamped here.
    return ReadFloat(a_szSection, a_szKey, a_rColor.m_fR, a_rColor.m_fG, a_rColor.m_fB, a_rColor.m_fA);
}

bool qCConfigFile::ReadBool(char const* a_szSection, char const* a_szKey, bool& a_rb) const
{
    // The number goes through a local, so a_rb changes only on success. Any non-zero number is
    // true, -1 included; a word such as "true" is not a number and fails.
    int i = 0;
    if (!ReadInt(a_szSection, a_szKey, i))
        return false;
    a_rb = i != 0;
    return true;
}

bool qCConfigFile::ReadFloatInterval(char const* a_szSection, char const* a_szKey, qCTInterval<float>& a_rInterval) const
{
    char acBuffer[c_iNumberBuffer];
    if (!_ReadValueFromIniFile(a_szSection, a_szKey, acBuffer, c_iNumberBuffer))
        return false;
    float f1 = 0.0f;
    float f2 = 0.0f;
    // A single number stands for both ends: "3" gives [3, 3] and "3 8" gives [3, 8]. The ends are
    // not sorted, so the text must put the minimum first. With no number at all the interval keeps
    // its old value.
    int const iCount = qStrScan(acBuffer, "%f %f", &f1, &f2);
    if (iCount == 1)
        a_rInterval.m_tMin = a_rInterval.m_tMax = f1;
    else if (iCount == 2)
    {
        a_rInterval.m_tMin = f1;
        a_rInterval.m_tMax = f2;
    }
    return iCount == 1 || iCount == 2;
}

float qCConfigFile::ReadOrDefaultFloat(char const* a_szSection, char const* a_szKey, float a_fDefault) const
{
    // The default also covers a value that is present but not a number, since ReadFloat fails for
    // both.
    float f = 0.0f;
    return ReadFloat(a_szSection, a_szKey, f) ? f : a_fDefault;
}

qCTString<char> qCConfigFile::ReadOrDefaultString(char const* a_szSection, char const* a_szKey,
                                                  qCTStr<char> const& a_rsDefault) const
{
    qCTString<char> s;
    // The default replaces a value that is missing or too long for ReadString.
    if (!ReadString(a_szSection, a_szKey, s))
        s = a_rsDefault;
    return s;
}

bool qCConfigFile::_WriteValueToIniFile(char const* a_szSection, char const* a_szKey, char const* a_szValue) const
{
    // The open test comes first so that ini_puts never runs without a path. The section is used as
    // given: "A|B" is not split into alternatives as it is for reading.
    return IsOpen() && ini_puts(a_szSection, a_szKey, a_szValue, m_sPath.m_sz) != 0;
}

bool qCConfigFileSet::AddCfgFile(qCTStr<char> const& a_rsPath)
{
    if (!qFile::GetFileExists(a_rsPath))
        return false;
    // The entry is created first and opened in place. If that fails it is still the last one, so
    // removing the last entry restores the set.
    qCConfigFile& roFile = m_vFiles.Add();
    if (roFile.Open(a_rsPath))
        return true;
    m_vFiles.Remove(m_vFiles.GetLength() - 1);   // gone between the two looks
    return false;
}

bool qCConfigFileSet::ReadFloat(char const* a_szSection, char const* a_szKey, float& a_rf) const
{
    // Files are asked in the order they were added and the first readable value wins, so an
    // earlier file overrides a later one. A value that does not convert counts as absent and the
    // next file is asked.
    for (qCConfigFile const& roFile : m_vFiles)
        if (roFile.ReadFloat(a_szSection, a_szKey, a_rf))
            return true;
    return false;
}
bool qCConfigFileSet::ReadBool(char const* a_szSection, char const* a_szKey, bool& a_rb) const
{
    for (qCConfigFile const& roFile : m_vFiles)
        if (roFile.ReadBool(a_szSection, a_szKey, a_rb))
            return true;
    return false;
}
bool qCConfigFileSet::ReadInt(char const* a_szSection, char const* a_szKey, int& a_ri) const
{
    for (qCConfigFile const& roFile : m_vFiles)
        if (roFile.ReadInt(a_szSection, a_szKey, a_ri))
            return true;
    return false;
}
bool qCConfigFileSet::ReadUInt(char const* a_szSection, char const* a_szKey, unsigned int& a_ru) const
{
    // As in the other typed reads, order decides; the sign rule is that of qCConfigFile, where
    // "-1" gives the largest unsigned value.
    for (qCConfigFile const& roFile : m_vFiles)
        if (roFile.ReadUInt(a_szSection, a_szKey, a_ru))
            return true;
    return false;
}

// The zero check time lets the next IsModified look at the file without waiting for the interval.
// With a_bReadDate the present date is the baseline and only a later change is reported; without
// it the baseline is 0, so the first look at a file with a non-zero date answers true.
void qCFileDateChecker::SetPath(qCTStr<char> const& a_rsPath, bool a_bReadDate)
{
    m_sPath = a_rsPath;
    m_iLastCheckTime = 0;
    m_iLastModifTime = a_bReadDate ? qGetFileLastModifTime(m_sPath) : 0;
}

void qCFileDateChecker::ClearPath()
{
    m_sPath.Clear();
    m_iLastCheckTime = 0;
    m_iLastModifTime = 0;
}

bool qCFileDateChecker::IsModified()
{
    int64_t const iNow = qTime::GetSystemTimeT();
    // More than the interval must have passed; at exactly m_uInterval the answer is still false
    // and the file is not touched.
    if (iNow - m_iLastCheckTime <= static_cast<int64_t>(m_uInterval))
        return false;
    // Recorded before the date is compared, so a look that finds no change also starts a new
    // interval.
    m_iLastCheckTime = iNow;
    int64_t const iTime = qGetFileLastModifTime(m_sPath);
    // Any difference counts, not just a newer date: a file replaced by an older copy is noticed
    // too.
    if (iTime == m_iLastModifTime)
        return false;
    // Storing the date makes each change reported once. A date of 0 is stored but answered with
    // false; when a real date follows it differs from 0 and is reported, even if it equals the one
    // before.
    m_iLastModifTime = iTime;
    return iTime != 0;
}
