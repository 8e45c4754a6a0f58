// Fuzz target over the malformed-stream table: the first byte picks the
// reader, the rest is the stream. Aborts when a reader leaks, fails without
// an error on record, or accepts something that does not write back stably.
// Built with Q_FUZZ (clang, libFuzzer) for long runs; otherwise it replays
// the seed corpus under CTest.
#include "SceneLib/LwMalformedStream.h"

#include <cstdio>
#include <cstdlib>

using namespace lwmalformed;

static void Fail(const char *what, const LwMalformedEntry &entry)
{
    std::fprintf(stderr, "%s: %s\n", entry.m_pName, what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    static const bool s_bStarted = StartEngine();
    if (!s_bStarted || uSize == 0)
        return 0;
    const size_t uEntries = sizeof kEntries / sizeof kEntries[0];
    const LwMalformedEntry &entry = kEntries[pData[0] % uEntries];
    Bytes input(pData + 1, pData + uSize);
    // The counting table logs every request; nothing here reads the log, and
    // kept across millions of inputs it alone would exhaust memory.
    LwTestMemory::s_Requests.clear();

    size_t uLive = LwTestMemory::s_Live.size();
    Outcome outcome = RunReader(entry, input);
    if (LwTestMemory::s_Live.size() != uLive)
        Fail("the reader leaked", entry);
    if (!outcome.m_bRead)
    {
        if (!IsReadError(outcome.m_iError))
            Fail("failed without a read error on record", entry);
        return 0;
    }
    Outcome again = RunReader(entry, outcome.m_written);
    if (!again.m_bRead || !entry.m_fpSame(again.m_written, outcome.m_written))
        Fail("accepted input does not write back stably", entry);
    return 0;
}
