// Fuzz target over the ".KWN" malformed-input rows: an input is a row's
// name, a zero byte and the file (the corpus scripts/kwn-seeds.sh writes);
// names of no row are ignored. Aborts on any finding of the harness. Built
// with Q_FUZZ (clang, libFuzzer) for long runs; otherwise it replays the seed
// corpus under CTest.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "K/KCore/KwnMalformed.h"

using namespace kwnmalformed;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_uSize)
{
    static bool const s_bHooks = SAllocations::Install();
    (void)s_bHooks;
    // One world per row, made at its first input: seeds first, as the replay does.
    static std::map<SKwnRow const*, std::unique_ptr<CKwnWorld>> s_Worlds;
    auto const* pEnd = static_cast<uint8_t const*>(std::memchr(a_pData, 0, a_uSize));
    if (!pEnd)
    {
        return 0;
    }
    SKwnRow const* pRow = FindRow(std::string(a_pData, pEnd));
    if (!pRow)
    {
        return 0;
    }
    std::unique_ptr<CKwnWorld>& pWorld = s_Worlds[pRow];
    if (!pWorld)
    {
        pWorld = std::make_unique<CKwnWorld>();
        pRow->m_fpSeeds(*pWorld);
    }
    std::vector<std::string> findings = Findings(*pWorld, *pRow, Bytes(pEnd + 1, a_pData + a_uSize));
    if (!findings.empty())
    {
        for (std::string const& finding : findings)
        {
            std::fprintf(stderr, "%s: %s\n", pRow->m_pName, finding.c_str());
        }
        std::abort();
    }
    return 0;
}
