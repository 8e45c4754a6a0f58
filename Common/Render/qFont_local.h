// Inside the font's sources only: walking a text's characters as the metric
// and layout code reads them (plain 8-bit text byte by byte, other UTF-8
// decoded, wide text unit by unit) without allocating.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qUnicode.h"

// Calls a_f(code) for each character until it answers false.
template <class F>
void qFontForEachCode(qCTStr<char> const& a_rsText, F&& a_f)
{
    if (!qSUnicode::GetStringMayContainUft8(a_rsText.m_sz))
    {
        for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
            if (!a_f(static_cast<unsigned int>(static_cast<unsigned char>(a_rsText[u]))))
                return;
        return;
    }
    struct SContext
    {
        F* m_pf;
        bool m_bStopped;
    } oContext{&a_f, false};
    qSUnicode::DecodeFromUtf8(
        a_rsText.m_sz,
        [](uint32_t a_c, void* a_p)
        {
            SContext& ro = *static_cast<SContext*>(a_p);
            if (!ro.m_bStopped && !(*ro.m_pf)(static_cast<unsigned int>(a_c)))
                ro.m_bStopped = true;
        },
        &oContext);
}

template <class F>
void qFontForEachCode(qCTStr<wchar_t> const& a_rsText, F&& a_f)
{
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
        if (!a_f(static_cast<unsigned int>(a_rsText[u])))
            return;
}
