// Kernel text beside its standard peers, in one run: UTF-8 decoding to wide
// text (utfcpp's utf8to32), placeholder formatting (snprintf into a
// std::string), and Replace, Split and FindFirst (std::string and
// std::string_view).
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qUnicode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utf8.h>
#include <vector>

namespace
{
// Mixed text: mostly ASCII, some Latin-1, some three- and four-byte sequences.
std::string _MixedUtf8(size_t a_sBytes)
{
    // The pieces are 20, 13, 7, 5 and 25 bytes long, 70 for a full round. A hex escape takes in as
    // many hex digits as follow it, so the character after each one must not be a hex digit; here
    // it is a space, a "v" or another escape.
    static char const* const c_aszPieces[] = {"The quick brown fox ", "caf\xC3\xA9 na\xC3\xAFve ", "\xE4\xB8\xAD\xE6\x96\x87 ",
                                              "\xF0\x9F\x98\x80 ", "jumps over 12 lazy dogs. "};
    std::string s;
    // Whole pieces are appended until the size is reached, so a multi-byte sequence is never cut
    // and the text can run a little over. For 1024 bytes, 14 rounds give 980, then 20, 13, 7 and 5
    // more end it at 1025.
    for (size_t i = 0; s.size() < a_sBytes; ++i)
        s += c_aszPieces[i % 5];
    return s;
}

// A comma-separated text of words, with "aa" runs to replace.
std::string _Csv(size_t a_sBytes)
{
    std::string s;
    for (size_t i = 0; s.size() < a_sBytes; ++i)
    {
        s += "word";
        // The letter cycles through the alphabet, so when it is "a" and the longer ending follows,
        // the word holds four a's in a row and yields two matches instead of one.
        s += static_cast<char>('a' + i % 26);
        // A word takes 9 bytes with the run and 6 without, so seven words take 45. For 4096 bytes
        // the loop makes 638 words in 4104 bytes, with 96 separate "aa" matches. The text ends in
        // a comma, which leaves an empty last field for a splitter.
        s += (i % 7 == 0) ? "aaa," : ",";
    }
    return s;
}

void BM_qSUnicodeConvertFromUtf8(benchmark::State& a_rState)
{
    std::string const sText = _MixedUtf8(static_cast<size_t>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        qCTString<wchar_t> w;
        // No length is passed, so the end has to be found from the terminating zero; the pieces
        // hold no zero byte that could end the text early.
        qSUnicode::ConvertFromUtf8(sText.c_str(), w);
        benchmark::DoNotOptimize(w.m_sz);
    }
    // The real size of the text is counted, not the requested one, because the builder can
    // overshoot.
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_Utf8To32(benchmark::State& a_rState)
{
    std::string const sText = _MixedUtf8(static_cast<size_t>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        // The string is created inside the loop, as on the kernel side, so allocation and growth
        // belong to the measured cost of both.
        std::u32string w;
        utf8::utf8to32(sText.begin(), sText.end(), std::back_inserter(w));
        benchmark::DoNotOptimize(w.data());
    }
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_qStringBlindFormat(benchmark::State& a_rState)
{
    int i = 0;
    for (auto _ : a_rState)
    {
        qCTString<char> s;
        // The unsigned product wraps modulo 2^32, which is well defined, so the hexadecimal
        // argument differs widely from one iteration to the next and the work cannot be folded
        // into a constant.
        qStringBlindFormat(s, "{0} {1:x}", i, static_cast<unsigned int>(i) * 2654435761u);
        benchmark::DoNotOptimize(s.m_sz);
        ++i;
    }
    a_rState.SetItemsProcessed(a_rState.iterations());
}

void BM_SnprintfToStdString(benchmark::State& a_rState)
{
    int i = 0;
    for (auto _ : a_rState)
    {
        char ac[64];
        // The longest result is 11 characters for the int, a space and 8 hex digits, 20 in all, so
        // 64 bytes never truncate. That matters because snprintf returns the untruncated length,
        // which the next line uses as the number of characters to copy.
        int const iLength = std::snprintf(ac, sizeof(ac), "%d %08x", i, static_cast<unsigned int>(i) * 2654435761u);
        std::string s(ac, static_cast<size_t>(iLength));
        benchmark::DoNotOptimize(s.data());
        ++i;
    }
    a_rState.SetItemsProcessed(a_rState.iterations());
}

void BM_qCTStringReplace(benchmark::State& a_rState)
{
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        // A fresh copy is made for each pass, since text already replaced would hold no more
        // matches; the peer also pays for its copy inside the loop.
        qCTString<char> s(sText.c_str());
        benchmark::DoNotOptimize(s.Replace("aa"_qs, "b"_qs));
        benchmark::DoNotOptimize(s.m_sz);
    }
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_StdStringReplace(benchmark::State& a_rState)
{
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        std::string s(sText);
        std::string sOut;
        size_t sAt = 0, sCount = 0;
        // The search resumes two characters after a hit, so matches do not overlap: "haaa" becomes
        // "hba" and "aaaa" becomes "bb".
        for (size_t sHit; (sHit = s.find("aa", sAt)) != std::string::npos; sAt = sHit + 2, ++sCount)
        {
            sOut.append(s, sAt, sHit - sAt);
            sOut += "b";
        }
        // The rest after the last hit is still missing here; with no hit at all this copies the
        // whole text.
        sOut.append(s, sAt, std::string::npos);
        s.swap(sOut);
        benchmark::DoNotOptimize(sCount);
        benchmark::DoNotOptimize(s.data());
    }
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_qCTStrSplit(benchmark::State& a_rState)
{
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0)));
    qCTStr<char> const sView(sText.c_str(), static_cast<unsigned int>(sText.size()));
    for (auto _ : a_rState)
    {
        qCTVector<qCTString<char>, qCBasicAllocator, 0> v;
        sView.Split(',', v, false);
        benchmark::DoNotOptimize(v.m_ptData);
    }
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_StdStringViewSplit(benchmark::State& a_rState)
{
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0)));
    std::string_view const sView(sText);
    for (auto _ : a_rState)
    {
        std::vector<std::string> v;
        size_t sStart = 0;
        // The index runs one step past the last character so that the final field is closed
        // without a trailing comma. The size test comes first and keeps that step from reading
        // beyond the view.
        for (size_t sAt = 0; sAt <= sView.size(); ++sAt)
            if (sAt == sView.size() || sView[sAt] == ',')
            {
                // Empty fields are dropped, among them the one after the final comma, so the
                // 4096-byte text gives 638 strings.
                if (sAt > sStart)
                    v.emplace_back(sView.substr(sStart, sAt - sStart));
                sStart = sAt + 1;
            }
        benchmark::DoNotOptimize(v.data());
    }
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_qCTStrFindFirst(benchmark::State& a_rState)
{
    // The needle occurs nowhere in the generated words, so putting it at the end makes the search
    // cross the whole text before it succeeds.
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0))) + "needle";
    qCTStr<char> const sView(sText.c_str(), static_cast<unsigned int>(sText.size()));
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(sView.FindFirst("needle"_qs).m_sz);
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}

void BM_StdStringViewFind(benchmark::State& a_rState)
{
    std::string const sText = _Csv(static_cast<size_t>(a_rState.range(0))) + "needle";
    std::string_view const sView(sText);
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(sView.find("needle"));
    a_rState.SetBytesProcessed(static_cast<int64_t>(a_rState.iterations() * sText.size()));
}
} // namespace

// The argument reaches the benchmark as range(0), the least number of text bytes: 1024 for a short
// text and 65,536 for a long one.
BENCHMARK(BM_qSUnicodeConvertFromUtf8)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK(BM_Utf8To32)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK(BM_qStringBlindFormat);
BENCHMARK(BM_SnprintfToStdString);
BENCHMARK(BM_qCTStringReplace)->Arg(1 << 12);
BENCHMARK(BM_StdStringReplace)->Arg(1 << 12);
BENCHMARK(BM_qCTStrSplit)->Arg(1 << 12);
BENCHMARK(BM_StdStringViewSplit)->Arg(1 << 12);
BENCHMARK(BM_qCTStrFindFirst)->Arg(1 << 12);
BENCHMARK(BM_StdStringViewFind)->Arg(1 << 12);
