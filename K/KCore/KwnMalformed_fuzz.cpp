// Fuzz target over the ".KWN" malformed-input rows: an input is a row's
// name, a zero byte and the file (the corpus scripts/kwn-seeds.sh writes);
// names of no row are ignored. Aborts on any finding of the harness. Built
// with Q_FUZZ (clang, libFuzzer) for long runs; otherwise it replays the seed
// corpus under CTest.
#include <cstdio>
#include <cstdlib>

#include "K/KCore/KTestKwnMalformed.h"

using namespace kwnmalformed;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_uSize)
{
    static bool const s_bHooks = SAllocations::Install();
    (void)s_bHooks;
    // One world for every row: a row that reads over a level loads the world's.
    static CKwnWorld s_World;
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
    std::vector<std::string> findings = Findings(s_World, *pRow, Bytes(pEnd + 1, a_pData + a_uSize));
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
