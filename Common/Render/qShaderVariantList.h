// Lists of variant keys for one shader, made without drawing: the keys a
// platform's cooking profile selects (value lists per key field, exclude
// rules, or the "_ShaderUse/" files of earlier runs), and the keys stored in
// a shader's ".VariantList" file. Everything read here comes from data files,
// so bad entries are skipped and an absurdly large profile is refused.
#pragma once

#include "Common/Containers/qBuffer.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

class qCConfigFile;

// An exclude rule of a cooking profile: a key matches when key & mask == value.
struct qSVariantExludeRule
{
    unsigned int m_uRule = 0;               // the n of its "Exclude{n}" key
    unsigned long long m_uMask = 0;
    unsigned long long m_uValue = 0;

    bool Matches(unsigned long long a_uKey) const { return (a_uKey & m_uMask) == m_uValue; }
};

// A profile section as the expansion reads it.
struct qSShaderCookingProfile
{
    qCTVector<qCTVector<unsigned int>> m_vValueLists;   // one per key field, in table order
    qCTVector<qSVariantExludeRule> m_vRules;            // the kept rules, in key order

    // The number of keys the expansion visits (the product of the list
    // lengths), saturated at the largest 64-bit number.
    unsigned long long CountCombinations() const;
};

// Beyond this many combinations a profile is taken as malformed: real ones
// expand a few million.
inline constexpr unsigned long long c_uShaderVariantMaxCombinations = 1ull << 32;

// One "Exclude{n}" value for the platform: false when the rule is dropped
// (by a PLATFORM condition, or no usable field condition). A field value
// wider than its field can match no key, so its rule is dropped too.
bool qParseShaderVariantExcludeRule(qCTStr<char> const& a_rsValue, unsigned int a_uRule,
                                    qCTStr<char> const& a_rsPlatform, qSVariantExludeRule& a_roRule);
// One field's value list: '/'-separated signed decimals (a piece that is not
// a number is 0). A negative value or one wider than the field would spill
// into other fields and is skipped; a value already listed adds nothing.
void qParseShaderVariantValueList(qCTStr<char> const& a_rsValue, unsigned int a_uWidth, qCTVector<unsigned int>& a_rvOut);
// The profile section's rules and lists (absent keys: the single value 0).
void qReadShaderCookingProfile(qCConfigFile const& a_roFile, qCTStr<char> const& a_rsSection,
                               qCTStr<char> const& a_rsPlatform, qSShaderCookingProfile& a_roProfile);
// The key of a "_ShaderUse/" file name: the text after its last '~' with
// every ".ShaderUse" removed, as an unsigned decimal. False when it is not a
// number or does not fit 64 bits.
bool qParseShaderUseFileName(qCTStr<char> const& a_rsFileName, unsigned long long& a_ruKey);
// Appends every valid, not excluded key of the profile that a_rvKeys does not
// hold yet, row 0 ("Shadow0") varying slowest. A profile of more than
// a_uMaxCombinations combinations appends nothing and warns, naming the shader.
bool qGenShaderVariantIds(qSShaderCookingProfile const& a_roProfile, qCTVector<unsigned long long>& a_rvKeys,
                          qCTStr<char> const& a_rsShaderName,
                          unsigned long long a_uMaxCombinations = c_uShaderVariantMaxCombinations);
// The raw keys of a ".VariantList" file's bytes: count = size / 8, trailing
// bytes ignored, little-endian.
void qAppendVariantListKeys(qCTBuffer<unsigned char const> const& a_roBytes, qCTVector<unsigned long long>& a_rvKeys);
// "Shaders/Water.px.ot" gives "Shaders/Water.VariantList".
qCTString<char> qGetVariantListPath(qCTStr<char> const& a_rsShaderPath);
