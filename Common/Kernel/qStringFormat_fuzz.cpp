// Fuzz target: arbitrary bytes as a placeholder format text, formatted with
// one argument of each kind into narrow and wide output. Text without a brace
// must come out unchanged.
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_sSize)
{
    std::string const sFormat(reinterpret_cast<char const*>(a_pData), strnlen(reinterpret_cast<char const*>(a_pData), a_sSize));
    std::wstring sWideFormat;
    for (char const c : sFormat)
        sWideFormat += static_cast<wchar_t>(static_cast<unsigned char>(c));

    char const* const szNull = nullptr;
    qCTString<char> const sOwned("owned");
    qCTString<char> s;
    qStringBlindFormat(s, sFormat.c_str(), -42, "text", true, 2.5, szNull, sOwned, qCColor());
    qCTString<wchar_t> w;
    qStringBlindFormat(w, sWideFormat.c_str(), 7u, L"wide", false, 0.25f, 'c', static_cast<void const*>(&s));

    if (sFormat.find('{') == std::string::npos)
    {
        if (s.GetLength() != sFormat.size() || std::memcmp(s.m_sz, sFormat.data(), sFormat.size()) != 0)
            std::abort();
        if (w.GetLength() != sWideFormat.size())
            std::abort();
    }
    return 0;
}
