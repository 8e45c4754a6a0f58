// The GL state cache's render-state application beside sending every call
// raw, on the software rasteriser: four records applied in turn, as a frame
// of mixed draws does. "gl_calls/apply" is what each side sends per record.
#include <benchmark/benchmark.h>

#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/Math/qRect.h"
#include "Common/Render/qRenderStates.h"

namespace
{
qCRenderStates _qRecord(unsigned int a_uDepth, bool a_bWrite, unsigned int a_uBlend, qCIntRect const& a_roScissor,
                        float a_fOffset)
{
    qCRenderStates o;
    o.m_uDepthTest = a_uDepth;
    o.m_bDepthWrite = a_bWrite;
    o.m_uBlendMode = a_uBlend;
    o.m_oScissor = a_roScissor;
    o.m_fPolygonOffsetFactor = a_fOffset;
    o.m_fPolygonOffsetUnits = a_fOffset;
    return o;
}

// Opaque; alpha-blended and depth-tested; additive and scissored; one-one with an offset.
qCRenderStates const c_aRecords[4] = {
    _qRecord(2, true, 0, qCIntRect(), 0.f),
    _qRecord(2, false, 1, qCIntRect(), 0.f),
    _qRecord(1, false, 2, qCIntRect(8, 8, 64, 48), 0.f),
    _qRecord(4, true, 3, qCIntRect(), -1.f),
};

GLenum const c_aeDepthFuncs[6] = {GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_EQUAL};

// Every call the record asks for, whatever GL holds already.
void _qSendRaw(qCRenderStates const& a_ro)
{
    if (a_ro.m_uDepthTest)
    {
        g_oGl.Enable(GL_DEPTH_TEST);
        g_oGl.DepthFunc(c_aeDepthFuncs[a_ro.m_uDepthTest]);
    }
    else
        g_oGl.Disable(GL_DEPTH_TEST);
    g_oGl.DepthMask(a_ro.m_bDepthWrite ? GL_TRUE : GL_FALSE);
    if (a_ro.m_oScissor.IsEmpty())
        g_oGl.Disable(GL_SCISSOR_TEST);
    else
    {
        g_oGl.Enable(GL_SCISSOR_TEST);
        g_oGl.Scissor(a_ro.m_oScissor.m_i2TopLeft.m_iX, a_ro.m_oScissor.m_i2TopLeft.m_iY, a_ro.m_oScissor.m_i2Size.m_iX,
                      a_ro.m_oScissor.m_i2Size.m_iY);
    }
    g_oGl.BlendEquationi(0, GL_FUNC_ADD);
    if (a_ro.m_fPolygonOffsetFactor != 0.f || a_ro.m_fPolygonOffsetUnits != 0.f)
    {
        g_oGl.Enable(GL_POLYGON_OFFSET_FILL);
        g_oGl.Enable(GL_POLYGON_OFFSET_LINE);
        g_oGl.PolygonOffset(a_ro.m_fPolygonOffsetFactor, a_ro.m_fPolygonOffsetUnits);
    }
    else
    {
        g_oGl.Disable(GL_POLYGON_OFFSET_FILL);
        g_oGl.Disable(GL_POLYGON_OFFSET_LINE);
    }
    switch (a_ro.m_uBlendMode)
    {
    case 1: g_oGl.Enable(GL_BLEND); g_oGl.BlendFunci(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 2: g_oGl.Enable(GL_BLEND); g_oGl.BlendFunci(0, GL_SRC_ALPHA, GL_ONE); break;
    case 3: g_oGl.Enable(GL_BLEND); g_oGl.BlendFunci(0, GL_ONE, GL_ONE); break;
    default: g_oGl.Disable(GL_BLEND); break;
    }
}

// GL calls per record over one cycle of the four, counted by the recorder.
template <class F>
double _qCallsPerApply(F const& a_rfApply)
{
    qCGlCallRecorder oRecorder;
    oRecorder.m_bLogText = false;
    for (int i = 0; i < 4; ++i)
        a_rfApply(c_aRecords[i]);
    return double(oRecorder.Total()) / 4.0;
}

void BM_ApplyRenderStates(benchmark::State& a_roState)
{
    qCGlTestContext oContext;
    if (!oContext.Create(320, 180))
    {
        a_roState.SkipWithError(("no GL context: " + oContext.GetError()).c_str());
        return;
    }
    qCGlStates oStates;
    oStates.Init();
    for (int i = 0; i < 4; ++i)                 // the steady state of a frame
        oStates.ApplyRenderStates(c_aRecords[i]);
    unsigned int u = 0;
    for (auto _ : a_roState)
        oStates.ApplyRenderStates(c_aRecords[u++ & 3]);
    g_oGl.Finish();
    a_roState.counters["gl_calls/apply"] =
        _qCallsPerApply([&](qCRenderStates const& a_ro) { oStates.ApplyRenderStates(a_ro); });
}
BENCHMARK(BM_ApplyRenderStates)->Iterations(1000000);

void BM_RawRenderStateCalls(benchmark::State& a_roState)
{
    qCGlTestContext oContext;
    if (!oContext.Create(320, 180))
    {
        a_roState.SkipWithError(("no GL context: " + oContext.GetError()).c_str());
        return;
    }
    unsigned int u = 0;
    for (auto _ : a_roState)
        _qSendRaw(c_aRecords[u++ & 3]);
    g_oGl.Finish();
    a_roState.counters["gl_calls/apply"] = _qCallsPerApply(&_qSendRaw);
}
BENCHMARK(BM_RawRenderStateCalls)->Iterations(1000000);
} // namespace
