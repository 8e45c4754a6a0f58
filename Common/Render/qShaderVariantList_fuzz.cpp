// Feeds any bytes to the variant-list readers: as a ".VariantList" file, as
// the cooking-platforms file of a temporary root (profile, exclude rules and
// value lists, cooked for "Mac" with a small bound on the expansion), and
// line by line as "_ShaderUse/" names, value lists and exclude rules. Every
// key that comes out must be valid and listed once; never a crash, a leak or
// a read past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderVariant.h"
#include "Common/Resource/qArchiveManager.h"

namespace
{
void _qVariantListFuzzCheckKeys(qCTVector<unsigned long long> const& a_rvKeys, unsigned int a_uBefore)
{
    std::set<unsigned long long> oSeen;
    for (unsigned int u = 0; u < a_rvKeys.GetLength(); ++u)
    {
        if (!oSeen.insert(a_rvKeys[u]).second)
            std::abort();                   // each key once
        qCShaderCompileParam oKey;
        oKey.SetFromProgramUid(a_rvKeys[u]);
        if (u >= a_uBefore && ((a_rvKeys[u] >> 44) != 0 || !oKey.IsConfigurationValid(false)))
            std::abort();                   // only valid keys, inside the 44 bits keys use
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    static qCTestFolder s_oRoot;
    (void)s_bStarted;
    g_sArchiveManagerResourceRootDirectory = qCTStr<char>(s_oRoot.Path().c_str());
    std::string const sBytes(reinterpret_cast<char const*>(a_pData), a_sSize);

    // The bytes as a list file.
    qCTVector<unsigned long long> vKeys;
    qAppendVariantListKeys(qCTBuffer<unsigned char const>(a_pData, unsigned(a_sSize)), vKeys);
    if (vKeys.GetLength() != a_sSize / 8)
        std::abort();

    // The bytes as the cooking-platforms file; a key held before stays first and alone.
    qCTestFolder::Write(s_oRoot / "qCookingPlatforms.ini", sBytes);
    vKeys.Clear();
    vKeys.AddParam(0);
    qCShaderVariant::GetShaderUseVariantsForCooking("Shaders/Water.px.ot"_qs, vKeys, "Mac"_qs, 1u << 12);
    if (vKeys[0] != 0)
        std::abort();
    _qVariantListFuzzCheckKeys(vKeys, 1);

    // Each line as a name, a value list and a rule.
    size_t uStart = 0;
    while (uStart <= sBytes.size())
    {
        size_t uEnd = sBytes.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = sBytes.size();
        qCTString<char> const sLine(qCTStr<char>(sBytes.data() + uStart, unsigned(uEnd - uStart)));
        unsigned long long uKey = 0;
        (void)qParseShaderUseFileName(sLine, uKey);
        qCTVector<unsigned int> vValues;
        qParseShaderVariantValueList(sLine, 3, vValues);
        for (unsigned int const uValue : vValues)
            if (uValue > 7)
                std::abort();               // a value never leaves its field
        qSVariantExludeRule oRule;
        if (qParseShaderVariantExcludeRule(sLine, 0, "Mac"_qs, oRule) && (oRule.m_uMask == 0 || (oRule.m_uValue & ~oRule.m_uMask)))
            std::abort();
        uStart = uEnd + 1;
    }
    return 0;
}
