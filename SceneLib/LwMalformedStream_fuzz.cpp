// Fuzz target over the malformed-stream rows: an input is a row's name, a zero
// byte and the stream (the corpus scripts/malformed-seeds.sh writes); names of
// no row are ignored, so adding a row never re-targets an old input. Aborts on
// any finding of the harness. Built with Q_FUZZ (clang, libFuzzer) for long
// runs; otherwise it replays the seed corpus under CTest. With
// LW_MALFORMED_ROWS set, a run keeps to the rows whose names begin with it
// (LW_MALFORMED_ROWS=particle): inputs of other rows are ignored.
#include "SceneLib/LwMalformedStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    static const char *s_pOnly = std::getenv("LW_MALFORMED_ROWS");
    if (!pRow || (s_pOnly && std::strncmp(pRow->m_pName, s_pOnly, std::strlen(s_pOnly)) != 0))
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
