// Variant lists: cooking profiles, "_ShaderUse/" names and ".VariantList"
// files turned into keys, and the two operations of qCShaderVariant on them.
#include "Common/Render/qShaderVariantList.h"

#include <algorithm>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qStringPrint.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
// Three outcomes, because callers treat them differently: a value list reads NotANumber as 0 but
// skips TooLarge, while a file name is accepted only on Number.
enum class EVariantListNumber
{
    Number,
    NotANumber,
    TooLarge,                               // digits past the 64-bit range
};

// Optional sign (when allowed), then decimal digits and nothing else.
EVariantListNumber _VariantListReadDecimal(qCTStr<char> const& a_rs, bool a_bSigned, bool& a_rbNegative,
                                           unsigned long long& a_ruValue)
{
    // a_ruValue is written only when the text was all digits after the optional sign; on
    // NotANumber the caller's value stays. With TooLarge it holds a partial value of at least
    // 1844674407370955161, which is no usable number but still compares as larger than a narrow
    // field's maximum.
    char const* p = a_rs.m_sz;
    char const* const pEnd = p + a_rs.GetLength();
    a_rbNegative = false;
    if (a_bSigned && p != pEnd && (*p == '-' || *p == '+'))
        a_rbNegative = *p++ == '-';
    // Empty text and a lone sign both end here. Where signs are not allowed, "-1" fails at the
    // digit test below instead.
    if (p == pEnd)
        return EVariantListNumber::NotANumber;
    unsigned long long uValue = 0;
    bool bTooLarge = false;
    for (; p != pEnd; ++p)
    {
        if (*p < '0' || *p > '9')
            return EVariantListNumber::NotANumber;
        unsigned int const uDigit = unsigned(*p - '0');
        // The limit is rearranged so that the test itself cannot overflow. After
        // 1844674407370955161 a digit 5 still fits, giving 18446744073709551615; for a digit 6 the
        // right side is 1844674407370955160, so it is refused.
        if (uValue > (~0ull - uDigit) / 10)
            bTooLarge = true;               // keep scanning: trailing junk still makes it no number
        else
            uValue = uValue * 10 + uDigit;
    }
    a_ruValue = uValue;
    return bTooLarge ? EVariantListNumber::TooLarge : EVariantListNumber::Number;
}

bool _VariantListEndsWith(qCTStr<char> const& a_rs, qCTStr<char> const& a_rsEnd)
{
    // The length test has to come first, since the start of the tail is found by subtraction. Case
    // matters here, unlike in the prefix test below.
    return a_rs.GetLength() >= a_rsEnd.GetLength() &&
           std::equal(a_rsEnd.m_sz, a_rsEnd.m_sz + a_rsEnd.GetLength(), a_rs.m_sz + a_rs.GetLength() - a_rsEnd.GetLength());
}

// Names compare as the case-insensitive file systems the data was made on do.
bool _VariantListStartsWithInsensitive(qCTStr<char> const& a_rs, qCTStr<char> const& a_rsStart)
{
    if (a_rs.GetLength() < a_rsStart.GetLength())
        return false;
    for (unsigned int u = 0; u < a_rsStart.GetLength(); ++u)
    {
        // Only A to Z are folded, so the result does not depend on the locale and other bytes must
        // match exactly.
        char a = a_rs.m_sz[u], b = a_rsStart.m_sz[u];
        a = (a >= 'A' && a <= 'Z') ? char(a - 'A' + 'a') : a;
        b = (b >= 'A' && b <= 'Z') ? char(b - 'A' + 'a') : b;
        if (a != b)
            return false;
    }
    return true;
}

// What stays the same through the whole recursion, so each level passes only its partial key and
// row. The members are references and must outlive the expansion. m_rvBefore has to be a separate
// vector from m_rvKeys, which grows during the run and is not sorted.
struct qSVariantExpansion
{
    qSShaderCookingProfile const& m_roProfile;
    qCTVector<unsigned long long> const& m_rvBefore;     // the keys held before, sorted
    qCTVector<unsigned long long>& m_rvKeys;
};

// Row by row, each listed value in list order ORed in at the row's first bit.
// Values fit their fields and lists hold each value once, so every complete
// key is new to this expansion; only the keys held before need a look.
void _GenVariantIds(unsigned long long a_uPartialKey, unsigned int a_uRow, qSVariantExpansion& a_roExpansion)
{
    // a_uRow indexes both the field table and the value lists; qGenShaderVariantIds checks that
    // their lengths agree before the first call.
    unsigned int const uFirstBit = qCShaderCompileParam::GetParamDescriptions()[a_uRow].m_uFirstBit;
    qCTVector<unsigned int> const& rvValues = a_roExpansion.m_roProfile.m_vValueLists[a_uRow];
    bool const bLast = a_uRow + 1 == qCShaderCompileParam::GetParamDescriptionsCount();
    for (unsigned int const uValue : rvValues)
    {
        // The value is widened before the shift, because shifting a 32-bit number by 32 or more is
        // undefined. With a first bit of 4, the listed values 1 and 2 contribute 16 and 32.
        unsigned long long const uKey = a_uPartialKey | (static_cast<unsigned long long>(uValue) << uFirstBit);
        if (!bLast)
        {
            // Only the last row completes a key, so validity and exclude rules are never tested on
            // a partial one. Two rows listing {0, 1} and {0, 2} visit (0, 0), (0, 2), (1, 0) and
            // (1, 2) in that order.
            _GenVariantIds(uKey, a_uRow + 1, a_roExpansion);
            continue;
        }
        qCShaderCompileParam oParam;
        oParam.SetFromProgramUid(uKey);
        if (!oParam.IsConfigurationValid(false))
            continue;
        bool bExcluded = false;
        // One matching rule is enough to exclude the key.
        for (qSVariantExludeRule const& rRule : a_roExpansion.m_roProfile.m_vRules)
            bExcluded = bExcluded || rRule.Matches(uKey);
        if (bExcluded)
            continue;
        qCTVector<unsigned long long> const& rvBefore = a_roExpansion.m_rvBefore;
        if (!std::binary_search(rvBefore.begin(), rvBefore.end(), uKey))
            a_roExpansion.m_rvKeys.AddParam(uKey);
    }
}
} // namespace

unsigned long long qSShaderCookingProfile::CountCombinations() const
{
    unsigned long long uCount = 1;
    for (qCTVector<unsigned int> const& rv : m_vValueLists)
    {
        // Tested before the divisions below, which need a length above zero. An empty list gives 0
        // even when earlier lists have already saturated the count.
        if (rv.GetLength() == 0)
            return 0;
        // Dividing the maximum shows whether the product would overflow without computing it. Once
        // saturated the count stays there: a list of one value multiplies by 1, and a longer one
        // saturates again.
        uCount = uCount > ~0ull / rv.GetLength() ? ~0ull : uCount * rv.GetLength();
    }
    return uCount;
}

// Folds the conditions into one mask and one value, so a key is later tested with a single AND and
// compare. A condition that is malformed or names an unknown field is passed over, and the rule
// rests on the others. When the result is false, a_roRule may be half filled and must not be used.
bool qParseShaderVariantExcludeRule(qCTStr<char> const& a_rsValue, unsigned int a_uRule,
                                    qCTStr<char> const& a_rsPlatform, qSVariantExludeRule& a_roRule)
{
    a_roRule = qSVariantExludeRule();
    a_roRule.m_uRule = a_uRule;
    qCTVector<qCTString<char>, qCBasicAllocator, 0> vConditions;
    a_rsValue.Split('/', vConditions, false);
    for (qCTString<char> const& rsCondition : vConditions)
    {
        qCTVector<qCTString<char>, qCBasicAllocator, 0> vPieces;
        rsCondition.Split('=', vPieces, true);
        if (vPieces.GetLength() != 2)
            continue;
        qCTString<char> const& rsName = vPieces[0];
        qCTString<char> const& rsValue = vPieces[1];
        if (rsName == "PLATFORM"_qs)
        {
            // A leading '!' inverts the condition. On platform X, "PLATFORM=X" keeps the rule and
            // "PLATFORM=!X" drops it; on another platform it is the other way round. The condition
            // adds nothing to the mask.
            bool const bNot = rsValue.GetLength() != 0 && rsValue.m_sz[0] == '!';
            bool const bSame = qCTStr<char>(rsValue.m_sz + (bNot ? 1 : 0), rsValue.GetLength() - (bNot ? 1 : 0)) == a_rsPlatform;
            if (bSame == bNot)
                return false;               // dropped: its other conditions are not read
            continue;
        }
        qSShaderParamDesc const* const pField = qCShaderCompileParam::FindParamDescription(rsName);
        bool bNegative = false;
        unsigned long long uValue = 0;
        if (!pField || _VariantListReadDecimal(rsValue, false, bNegative, uValue) == EVariantListNumber::NotANumber)
            continue;
        unsigned long long const uFieldMax = (1ull << pField->m_uWidth) - 1;
        // Numbers too large for 64 bits are refused here as well, since their partial value is
        // still far above the maximum of a narrow field.
        if (uValue > uFieldMax)
            return false;                   // no key holds such a value: the rule could exclude nothing
        // For a field 2 bits wide at bit 4, the value 2 gives mask 0x30 and value 0x20. Key 0x25
        // then matches, because 0x25 & 0x30 is 0x20.
        a_roRule.m_uMask |= uFieldMax << pField->m_uFirstBit;
        a_roRule.m_uValue |= uValue << pField->m_uFirstBit;
    }
    // A mask of 0 with value 0 would match every key and exclude the whole profile, so a rule
    // without a field condition is not kept.
    return a_roRule.m_uMask != 0;
}

// Keeps the order of first appearance. For a width of 2, "1/5/x/-0/1" gives {1, 0}: 5 exceeds 3,
// "x" counts as 0, "-0" repeats that 0 and the last 1 is already listed. When every piece is
// skipped the list stays empty, and the profile then selects no key.
void qParseShaderVariantValueList(qCTStr<char> const& a_rsValue, unsigned int a_uWidth, qCTVector<unsigned int>& a_rvOut)
{
    qCTVector<qCTString<char>, qCBasicAllocator, 0> vPieces;
    a_rsValue.Split('/', vPieces, false);
    // With no pieces the whole text is read as one, so an empty value still goes through the rule
    // for non-numbers and lists 0.
    if (vPieces.GetLength() == 0)
        vPieces.AddParam(qCTString<char>(a_rsValue));
    unsigned long long const uFieldMax = (1ull << a_uWidth) - 1;
    unsigned long long uListed = 0;         // fields are at most 3 bits wide: 8 values
    for (qCTString<char> const& rsPiece : vPieces)
    {
        bool bNegative = false;
        unsigned long long uValue = 0;
        switch (_VariantListReadDecimal(rsPiece, true, bNegative, uValue))
        {
        case EVariantListNumber::NotANumber:
            uValue = 0;
            bNegative = false;
            break;
        // The partial value is meaningless here, so the loop moves on to the next piece.
        case EVariantListNumber::TooLarge:
            continue;
        case EVariantListNumber::Number:
            break;
        }
        if ((bNegative && uValue != 0) || uValue > uFieldMax)
            continue;                       // would spill into the neighbouring fields
        // The range test above must come first: it keeps the shift count small, and a shift by 64
        // or more would be undefined.
        if (uListed & (1ull << uValue))
            continue;
        uListed |= 1ull << uValue;
        a_rvOut.AddParam(static_cast<unsigned int>(uValue));
    }
}

void qReadShaderCookingProfile(qCConfigFile const& a_roFile, qCTStr<char> const& a_rsSection,
                               qCTStr<char> const& a_rsPlatform, qSShaderCookingProfile& a_roProfile)
{
    qCTString<char> const sSection(a_rsSection);
    qCTString<char> sValue;
    // Numbering has to be unbroken: with Exclude0, Exclude1 and Exclude3 present, reading stops at
    // the missing Exclude2. A rule that is present but dropped does not end the loop, and later
    // rules keep their own n.
    for (unsigned int n = 0;; ++n)
    {
        char szKey[32];
        unsigned int uWritten = 0;
        qStrPrint(uWritten, szKey, sizeof(szKey), "Exclude%u", n);
        if (!a_roFile.ReadString(sSection.m_sz, szKey, sValue))
            break;
        qSVariantExludeRule oRule;
        if (qParseShaderVariantExcludeRule(sValue, n, a_rsPlatform, oRule))
            a_roProfile.m_vRules.AddParam(oRule);
    }
    qSShaderParamDesc const* const pFields = qCShaderCompileParam::GetParamDescriptions();
    for (unsigned int u = 0; u < qCShaderCompileParam::GetParamDescriptionsCount(); ++u)
    {
        // The list is added before anything is read, so entry u belongs to field u even when its
        // key is absent. This holds only when the profile arrives with no lists.
        qCTVector<unsigned int>& rvList = a_roProfile.m_vValueLists.Add();
        if (a_roFile.ReadString(sSection.m_sz, pFields[u].m_sName.m_sz, sValue))
            qParseShaderVariantValueList(sValue, pFields[u].m_uWidth, rvList);
        else
            rvList.AddParam(0u);
    }
}

bool qParseShaderUseFileName(qCTStr<char> const& a_rsFileName, unsigned long long& a_ruKey)
{
    // Without a '~' the whole name is scanned. "Water~ab~37.ShaderUse" starts after the second '~'
    // and leaves "37".
    unsigned int uStart = 0;
    for (unsigned int u = 0; u < a_rsFileName.GetLength(); ++u)
        if (a_rsFileName.m_sz[u] == '~')
            uStart = u + 1;
    // Every ".ShaderUse" goes, wherever it stands.
    static constexpr char c_szUse[] = ".ShaderUse";
    constexpr unsigned int c_uUse = sizeof(c_szUse) - 1;
    qCTString<char> sNumber;
    for (unsigned int u = uStart; u < a_rsFileName.GetLength();)
    {
        // The remaining length is tested first so that the comparison cannot run past the end of
        // the name. Case matters here.
        if (a_rsFileName.GetLength() - u >= c_uUse && std::equal(c_szUse, c_szUse + c_uUse, a_rsFileName.m_sz + u))
        {
            u += c_uUse;
            continue;
        }
        sNumber._AddChar(a_rsFileName.m_sz[u++]);
    }
    bool bNegative = false;
    // A number past 64 bits would wrap into another key.
    return _VariantListReadDecimal(sNumber, false, bNegative, a_ruKey) == EVariantListNumber::Number;
}

bool qGenShaderVariantIds(qSShaderCookingProfile const& a_roProfile, qCTVector<unsigned long long>& a_rvKeys,
                          qCTStr<char> const& a_rsShaderName, unsigned long long a_uMaxCombinations)
{
    // The expansion indexes the lists by field row, so a shorter profile would be read past its
    // end.
    if (a_roProfile.m_vValueLists.GetLength() != qCShaderCompileParam::GetParamDescriptionsCount())
        return false;
    // Counted before any key is built, so a refused profile costs almost nothing. The count covers
    // every combination visited, including those that validity or the rules would remove; lists of
    // 2, 3 and 4 values count as 24. Exactly a_uMaxCombinations is still accepted.
    unsigned long long const uCombinations = a_roProfile.CountCombinations();
    if (uCombinations > a_uMaxCombinations)
    {
        qCTString<char> sWhy;
        sWhy.AddPrint("the cooking profile of \"%s\" lists %llu combinations: no variant is cooked", a_rsShaderName.m_sz,
                      uCombinations);
        qCAssertTrigger oTooMany("qCShaderVariant::GetShaderUseVariantsForCooking", sWhy.m_sz, __LINE__,
                                 qAssertion::eWarning);
        return false;
    }
    // An empty list selects nothing, which counts as success, unlike the refusals above.
    if (uCombinations == 0)
        return true;
    // A copy is sorted because the caller's keys must keep their order, and the expansion appends
    // to the original while searching this one.
    qCTVector<unsigned long long> vBefore(a_rvKeys);
    std::sort(vBefore.begin(), vBefore.end());
    qSVariantExpansion oExpansion{a_roProfile, vBefore, a_rvKeys};
    _GenVariantIds(0, 0, oExpansion);
    return true;
}

// Keys are appended as they stand, without the duplicate test that the cooking paths make.
void qAppendVariantListKeys(qCTBuffer<unsigned char const> const& a_roBytes, qCTVector<unsigned long long>& a_rvKeys)
{
    unsigned int const uCount = a_roBytes.GetLength() / 8;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned char const* const p = a_roBytes.GetData() + size_t(u) * 8;
        unsigned long long uKey = 0;
        // Building the key byte by byte makes it independent of the host's byte order and of
        // alignment. Bytes 2A 01 followed by six zeros give 0x12A, which is 298.
        for (unsigned int b = 0; b < 8; ++b)
            uKey |= static_cast<unsigned long long>(p[b]) << (8 * b);
        a_rvKeys.AddParam(uKey);
    }
}

qCTString<char> qGetVariantListPath(qCTStr<char> const& a_rsShaderPath)
{
    // Stays 0 for a path without '/', so the result is then a bare file name. The folder is kept
    // apart from the name, so dots in folder names survive the removal of extensions.
    unsigned int uFolder = 0;               // up to and including the last '/'
    for (unsigned int u = 0; u < a_rsShaderPath.GetLength(); ++u)
        if (a_rsShaderPath.m_sz[u] == '/')
            uFolder = u + 1;
    qCTString<char> sPath(qCTStr<char>(a_rsShaderPath.m_sz, uFolder));
    sPath._AddStr(qFilePath::GetFileNameWithoutAllExtensions(a_rsShaderPath));
    sPath._AddStr(".VariantList"_qs);
    return sPath;
}

// The operations of the variant class -----------------------------------------

void qCShaderVariant::GetShaderUseVariantsForLoading(qCTStr<char> const& a_rsShaderPath,
                                                     qCTVector<unsigned long long>& a_rvKeys)
{
    // A file that cannot be read, or one too short for a single key, leaves a_rvKeys as it was.
    qCTVector<unsigned char> vBytes;
    if (!qGetBinaryFileContent(qGetVariantListPath(a_rsShaderPath), vBytes) || vBytes.GetLength() < 8)
        return;
    qAppendVariantListKeys(qCTBuffer<unsigned char const>(vBytes.GetData(), vBytes.GetLength()), a_rvKeys);
}

// The shader's name picks a profile section from the cooking-platforms file. A profile is
// expanded; without one, the recorded file names supply the keys. Both ways append to a_rvKeys and
// skip keys it already holds.
void qCShaderVariant::GetShaderUseVariantsForCooking(qCTStr<char> const& a_rsShaderPath,
                                                     qCTVector<unsigned long long>& a_rvKeys,
                                                     qCTStr<char> const& a_rsPlatform,
                                                     unsigned long long a_uMaxCombinations)
{
    qCTString<char> const sName = qFilePath::GetFileNameWithoutAllExtensions(a_rsShaderPath);
    qCTString<char> sFile;
    g_oArchiveManager.GetCookingPlatformsFileName(sFile);
    qCConfigFile oFile;
    if (!oFile.Open(sFile))
        return;
    static char const c_szProfiles[] = "CookVariantProfiles";
    qCTString<char> sProfile;
    // An empty entry for the shader counts as absent and falls back to "Default". Clearing after a
    // failed read makes sure the test below sees no profile, whatever the read left in the string.
    if (!oFile.ReadString(c_szProfiles, sName.m_sz, sProfile) || sProfile.GetLength() == 0)
        if (!oFile.ReadString(c_szProfiles, "Default", sProfile))
            sProfile.Clear();
    if (sProfile.GetLength() != 0)
    {
        qSShaderCookingProfile oProfile;
        qReadShaderCookingProfile(oFile, sProfile, a_rsPlatform, oProfile);
        // The result is not needed: a refused profile appends nothing, and the recorded files are
        // not used in its place.
        qGenShaderVariantIds(oProfile, a_rvKeys, sName, a_uMaxCombinations);
        return;
    }
    // No profile: the keys earlier runs recorded, one file per key.
    qCTString<char> sFolder(g_oArchiveManager.GetRootDirectory());
    qFilePath::AddEndingSeparatorIfNone(sFolder);
    sFolder._AddStr("_ShaderUse/"_qs);
    qCDirectoryContent vFiles;
    if (!qDirectoryExists(sFolder) || !qGetDirectoryFiles(sFolder, vFiles, "*"_qs, false))
        return;
    // The '~' belongs to the prefix so that the shader "Water" does not pick up
    // "WaterFoam~1.ShaderUse".
    qCTString<char> const sPrefix(sName, "~");
    // A sorted copy serves the searches, while a_rvKeys keeps its order and receives new keys at
    // the end.
    qCTVector<unsigned long long> vSorted(a_rvKeys);
    std::sort(vSorted.begin(), vSorted.end());
    for (qSDirectoryContentEntry const& rEntry : vFiles)
    {
        unsigned long long uKey = 0;
        if (!_VariantListStartsWithInsensitive(rEntry.m_sName, sPrefix) ||
            !_VariantListEndsWith(rEntry.m_sName, ".ShaderUse"_qs) || !qParseShaderUseFileName(rEntry.m_sName, uKey))
            continue;
        // Catches keys held before as well as the same number under two names: "Water~7.ShaderUse"
        // and "Water~07.ShaderUse" add 7 once.
        unsigned long long* const pAt = std::lower_bound(vSorted.begin(), vSorted.end(), uKey);
        if (pAt != vSorted.end() && *pAt == uKey)
            continue;
        // Inserting at the found position keeps the copy sorted for the next search. The position
        // is passed as an index, and pAt is not used again, since growing the vector may move its
        // storage.
        vSorted.InsertCopyN(unsigned(pAt - vSorted.begin()), uKey, 1);
        a_rvKeys.AddParam(uKey);
    }
}
