// Fuzz target: arbitrary bytes as UTF-8 through every decoding path. The
// length answers must match what the conversions write, and a text the
// library calls valid must convert without an error.
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qUnicode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utf8.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_sSize)
{
    // The text ends at the first zero byte, because the calls below take a zero-terminated
    // pointer. For the bytes "ab\0cd" both sides then work on "ab", and sText.size() is a fair
    // bound for positions and lengths.
    std::string const sText(reinterpret_cast<char const*>(a_pData), strnlen(reinterpret_cast<char const*>(a_pData), a_sSize));
    char const* const sz = sText.c_str();
    uint32_t uFirst = 0, uCount = 0;

    qCTString<wchar_t> w;
    qSUnicode::ConvertFromUtf8(sz, L'\0', uFirst, uCount, w);
    if (w.GetLength() != qSUnicode::ComputeCodepointsCountFromUtf8(sz))
        std::abort();
    bool const bValid = utf8::is_valid(sText.begin(), sText.end());
    // The error count must be zero exactly when the utf8 library accepts the text, so a missed
    // error and a false one both abort.
    if (bValid != (uCount == 0))
        std::abort();
    if (!bValid && uFirst > sText.size())
        std::abort();

    // A fresh s is used for each mode, so that its length is that of one conversion alone.
    for (char const cMode : {'\0', '\1', '\2', '?'})
    {
        qCTString<char> s;
        qSUnicode::ConvertFromUtf8(sz, cMode, uFirst, uCount, s);
        uint32_t uFirstLength = 0, uCountLength = 0;
        if (qSUnicode::ComputeLengthFromUtf8(sz, cMode, uFirstLength, uCountLength) != s.GetLength())
            std::abort();
    }

    uint32_t uEnd = 0;
    qSUnicode::DecodeFromUtf8(sz, [](uint32_t, void*) {}, nullptr, uEnd, uCount);
    uint32_t const uCodepoints = qSUnicode::ComputeCodepointsCountFromUtf8(sz);
    if (qSUnicode::ComputeCharsCountForUtf8Codepoints(sz, uCodepoints) > sText.size())
        std::abort();
    // The view holds half the bytes and may cut a sequence in two, while uCodepoints was counted
    // on the whole text. The length must still stay inside the view.
    qCTStr<char> const sView(sz, static_cast<unsigned int>(sText.size() / 2));
    if (sView.ComputeLengthForCodepointsCount(uCodepoints) > sView.GetLength())
        std::abort();

    qCTString<char> sFallback;
    qSUnicode::FallbackNonLatinPrintable(sFallback, qCTStr<char>(sz), '?');
    if (!qSUnicode::IsLatinPrintable(sFallback.m_sz))
        std::abort();

    qCTString<char> sEncoded;
    // w may hold only the part before an error, but what is encoded from it must be valid UTF-8
    // again.
    qSUnicode::EncodeToUtf8(sEncoded, w);
    if (!utf8::is_valid(sEncoded.m_sz, sEncoded.m_sz + sEncoded.GetLength()))
        std::abort();
    return 0;
}
