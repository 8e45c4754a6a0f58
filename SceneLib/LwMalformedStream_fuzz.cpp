// Fuzz target over the malformed-stream rows: an input is a row's name, a zero
// byte and the stream (the corpus scripts/malformed-seeds.sh writes); names of
// no row are ignored, so adding a row never re-targets an old input. Aborts on
// any finding of the harness. Built with Q_FUZZ (clang, libFuzzer) for long
// runs; otherwise it replays the seed corpus under CTest.
#include "SceneLib/LwMalformedStream.h"

#include <cstdio>
#include <cstdlib>

using namespace lwmalformed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    static const bool s_bStarted = StartEngine();
    if (!s_bStarted)
        return 0;
    const uint8_t *pEnd = static_cast<const uint8_t *>(std::memchr(pData, 0, uSize));
    if (!pEnd)
        return 0;
    const LwMalformedRow *pRow = FindRow(std::string(pData, pEnd));
    if (!pRow)
        return 0;
    // The counting table logs every request; nothing here reads the log, and
    // kept across millions of inputs it alone would exhaust memory.
    LwTestMemory::s_Requests.clear();
    Bytes input(pEnd + 1, pData + uSize);
    std::vector<std::string> findings = Findings(*pRow, input, false);
    if (!findings.empty())
    {
        for (const std::string &finding : findings)
            std::fprintf(stderr, "%s: %s\n", pRow->m_pName, finding.c_str());
        std::abort();
    }
    return 0;
}
