// Text layout beside its peer, a plain loop over the glyph table that does
// the least any layout must (look the glyph up, write its quad, move the pen;
// for UTF-8, decode first): BuildRects and ComputeWrappedText of 10,000 ASCII
// and of 10,000 UTF-8 characters. Then Draw2DText of 100,000 quads a frame into
// a back end that only counts, with the engine allocator's totals read around
// the run (the counter "allocs" must stay 0).
#include "Common/Kernel/qMemory.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont_testutil.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Words of 2 to 9 letters between spaces; every seventh letter is "é" in the UTF-8 text.
std::string FontBenchText(bool a_bUtf8)
{
    std::string s;
    unsigned int uCharacters = 0;
    for (unsigned int u = 0; uCharacters < 10000; ++u)
    {
        if (u % 7 == 6)
            s += ' ';
        else if (a_bUtf8 && u % 5 == 0)
            s += "\xC3\xA9";
        else
            s += static_cast<char>('a' + u % 26);
        ++uCharacters;
    }
    return s;
}

qCTestFont& FontBenchFont()
{
    static qCTestFont s_oFont(8.0f, 16);
    return s_oFont;
}

void BM_BuildRects(benchmark::State& a_rState, bool a_bUtf8)
{
    std::string const sText = FontBenchText(a_bUtf8);
    std::vector<qC2dUvRect> vRects(sText.size());
    qCFontDrawSettings const oSettings(qCColor(), 1.0f, -1.0f, qSFontCharacterFallback::Degrade, nullptr);
    for (auto _ : a_rState)
    {
        unsigned int uCount = 0;
        FontBenchFont().BuildRects(qCTBuffer<qC2dUvRect>(vRects.data(), static_cast<unsigned int>(vRects.size())),
                                   uCount, qCTStr<char>(sText.c_str()), 0.0f, 0.0f, oSettings);
        benchmark::DoNotOptimize(uCount);
    }
}

// The peer: decode (for UTF-8), look up, write the whole quad, advance.
void BM_PlainLoop(benchmark::State& a_rState, bool a_bUtf8)
{
    std::string const sText = FontBenchText(a_bUtf8);
    std::vector<qC2dUvRect> vRects(sText.size());
    qCBmFont const& rFont = FontBenchFont().m_oBmFont;
    qCColor const cColor;
    for (auto _ : a_rState)
    {
        float fX = 0.0f;
        unsigned int uCount = 0;
        unsigned char const* p = reinterpret_cast<unsigned char const*>(sText.data());
        unsigned char const* const pEnd = p + sText.size();
        while (p < pEnd)
        {
            unsigned int uCode = *p++;
            if (uCode >= 0xC0 && p < pEnd)
                uCode = ((uCode & 0x1F) << 6) | (*p++ & 0x3F);
            if (!rFont.HasChar(uCode))
                continue;
            qCBmFontChar const& r = rFont.GetChar(uCode);
            qC2dUvRect& o = vRects[uCount++];
            o.m_av2Uvs[0] = qCVec2(r.uLeft, r.vTop);
            o.m_av2Uvs[1] = qCVec2(r.uRight, r.vTop);
            o.m_av2Uvs[2] = qCVec2(r.uRight, r.vBottom);
            o.m_av2Uvs[3] = qCVec2(r.uLeft, r.vBottom);
            o.m_fLeft = fX + r.xoffset;
            o.m_fTop = r.yoffset;
            o.m_fRight = o.m_fLeft + r.width;
            o.m_fBottom = o.m_fTop + r.height;
            o.m_cColor = cColor;
            fX += r.xadvance;
        }
        benchmark::DoNotOptimize(uCount);
        benchmark::ClobberMemory();
    }
}

void BM_ComputeWrappedText(benchmark::State& a_rState, bool a_bUtf8)
{
    std::string const sText = FontBenchText(a_bUtf8);
    qCTString<char> sOut;
    for (auto _ : a_rState)
    {
        qCTStr<char> const s = FontBenchFont().ComputeWrappedText(qCTStr<char>(sText.c_str()), sOut, 400.0f, 1.0f);
        benchmark::DoNotOptimize(s.m_sz);
    }
}

// The peer: decode, measure each character, break at the last space past the width.
void BM_PlainWrap(benchmark::State& a_rState, bool a_bUtf8)
{
    std::string const sText = FontBenchText(a_bUtf8);
    std::string sOut;
    qCBmFont const& rFont = FontBenchFont().m_oBmFont;
    for (auto _ : a_rState)
    {
        sOut.clear();
        float fLine = 0.0f;
        size_t uLastSpace = std::string::npos;
        unsigned char const* p = reinterpret_cast<unsigned char const*>(sText.data());
        unsigned char const* const pEnd = p + sText.size();
        while (p < pEnd)
        {
            unsigned char const* const pStart = p;
            unsigned int uCode = *p++;
            if (uCode >= 0xC0 && p < pEnd)
                uCode = ((uCode & 0x1F) << 6) | (*p++ & 0x3F);
            qCBmFontChar const* const pChar = rFont.FindCharOrDegrade(uCode);
            fLine += pChar ? pChar->xadvance : 0.0f;
            if (uCode == ' ')
                uLastSpace = sOut.size();
            sOut.append(reinterpret_cast<char const*>(pStart), static_cast<size_t>(p - pStart));
            if (fLine > 400.0f && uLastSpace != std::string::npos)
            {
                sOut[uLastSpace] = '\n';
                fLine = 0.0f;
                uLastSpace = std::string::npos;
            }
        }
        benchmark::DoNotOptimize(sOut.data());
    }
}

class qCFontBenchModule : public qI2dRenderModule
{
public:
    char const* GetName() const override { return "FontBench2d"; }
    void InternalDraw2DTextures(qCTexture const*, qC2dUvRect const*, unsigned int a_uCount, bool) override
    {
        m_uQuads += a_uCount;
    }
    unsigned long long m_uQuads = 0;
};

void BM_Draw2DText100kQuads(benchmark::State& a_rState)
{
    qCFontBenchModule oModule;
    std::string const sLine(100, 'x');
    auto const Frame = [&] {
        for (unsigned int u = 0; u < 1000; ++u)
            oModule.Draw2DText(qCTStr<char>(sLine.c_str()), qCVec2(0.0f, static_cast<float>(u)), qCColor(),
                               &FontBenchFont(), 1.0f, nullptr);
        oModule.Flush2DTextureBuffer();
    };
    Frame();   // the caches grow once
    uint64_t const uBefore = g_sTotalAlloc.load();
    for (auto _ : a_rState)
        Frame();
    a_rState.counters["allocs"] = static_cast<double>(g_sTotalAlloc.load() - uBefore);
    a_rState.counters["quads"] =
        benchmark::Counter(static_cast<double>(oModule.m_uQuads), benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK_CAPTURE(BM_BuildRects, ascii, false);
BENCHMARK_CAPTURE(BM_PlainLoop, ascii, false);
BENCHMARK_CAPTURE(BM_BuildRects, utf8, true);
BENCHMARK_CAPTURE(BM_PlainLoop, utf8, true);
BENCHMARK_CAPTURE(BM_ComputeWrappedText, ascii, false);
BENCHMARK_CAPTURE(BM_PlainWrap, ascii, false);
BENCHMARK_CAPTURE(BM_ComputeWrappedText, utf8, true);
BENCHMARK_CAPTURE(BM_PlainWrap, utf8, true);
BENCHMARK(BM_Draw2DText100kQuads);
