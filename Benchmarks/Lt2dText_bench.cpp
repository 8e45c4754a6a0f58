// The 2D toolkit beside plain loops doing the same work: flowing a text of
// 10k glyphs into a box (widths summed, lines broken at spaces; the lines are
// shown by a function that draws nothing) against a per-character loop over
// a width table, and cutting a 1k-point concave outline into triangles
// against the same ear cutting over std::vector polygons. Allocations made
// inside the timing are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

long g_lAllocations = 0;
void *CountMalloc(size_t uSize, LwUInt32) { return ++g_lAllocations, std::malloc(uSize ? uSize : 1); }
void *CountRealloc(void *p, size_t uSize, LwUInt32) { return ++g_lAllocations, std::realloc(p, uSize ? uSize : 1); }
void *CountCalloc(size_t n, size_t uSize, LwUInt32) { return ++g_lAllocations, std::calloc(n ? n : 1, uSize ? uSize : 1); }
const LwMemoryFunctions g_counting = {CountMalloc, std::free, CountRealloc, CountCalloc};

// The engine and the toolkit for one benchmark.
struct BenchToolkit {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, true, &g_counting};
    Lt2dTestDevice m_device;
};

Lt2dFont *NoDraw(Lt2dFont *pFont, const LwChar *, LwReal, LwV2d *, Lt2dBrush *) { return pFont; }

// Words of 3 to 9 letters, 10k glyphs in all.
std::string FlowText() {
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) {
        text.append(size_t(3 + i % 7), char('a' + i % 26));
        text.push_back(' ');
    }
    text.resize(10000);
    return text;
}

void BM_Flow2d(benchmark::State &state) {
    BenchToolkit toolkit;
    std::vector<std::pair<LwInt32, LwReal>> glyphs;
    for (int c = 'a'; c <= 'z'; ++c)
        glyphs.push_back({c, 0.3f + 0.01f * LwReal(c - 'a')});
    Lt2dFont *pFont = Lt2dTestFont(glyphs, false);
    pFont->show = NoDraw;
    std::string text = FlowText();
    const Lt2dBBox box = {0, 0, 40, 1e6f};
    g_lAllocations = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Lt2dFontFlow(pFont, text.data(), 1, &box, 0, nullptr));
    state.counters["allocs/iter"] = benchmark::Counter(double(g_lAllocations) / double(state.iterations()));
    Lt2dFontDestroy(pFont);
}

// The peer: the same sums and breaks over a width table, one character at a time.
void BM_FlowPerCharacterLoop(benchmark::State &state) {
    float widths[256] = {};
    for (int c = 'a'; c <= 'z'; ++c)
        widths[c] = 0.3f + 0.01f * float(c - 'a');
    const std::string text = FlowText();
    const float limit = 40;
    for (auto _ : state) {
        int lines = 0;
        size_t s = 0, k = 0;
        float w = 0, wk = 0;
        for (size_t p = 0; p < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[p]);
            if (c == ' ') {
                k = p;
                wk = w;
            }
            w += widths[c];
            if (w > limit) {
                ++lines;
                benchmark::DoNotOptimize(wk);
                while (k < text.size() && text[k] == ' ')
                    ++k;
                s = p = k;
                w = 0;
                continue;
            }
            ++p;
        }
        benchmark::DoNotOptimize(lines + int(s));
    }
}

// A concave star of 1k points, counter-clockwise.
std::vector<LwV2d> Star() {
    std::vector<LwV2d> points;
    for (int i = 0; i < 1000; ++i) {
        const float a = float(i) * 6.2831853f / 1000, r = i % 2 ? 70.0f : 100.0f;
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return points;
}

void BM_Triangulate2d(benchmark::State &state) {
    BenchToolkit toolkit;
    const std::vector<LwV2d> star = Star();
    Lt2dPath *pPath = Lt2dPathCreate();
    Lt2dPathMoveto(pPath, star[0].x, star[0].y);
    for (size_t i = 1; i < star.size(); ++i)
        Lt2dPathLineto(pPath, star[i].x, star[i].y);
    Lt2dPathClose(pPath);
    std::vector<LwInt32> indices(3 * star.size());
    LwInt32 iTriangles = 0;
    for (auto _ : state) {
        _lt2dPathTriangulate(pPath, &iTriangles, indices.data());
        benchmark::DoNotOptimize(iTriangles);
    }
    state.counters["triangles"] = iTriangles;
    Lt2dPathDestroy(pPath);
}

// The peer: the same cuts (first convex corner, the inside point farthest
// from the ear's base or else the ear) on polygons held as index vectors.
float PeerDist(const std::vector<LwV2d> &pts, int p, int a, int b) {
    const float nx = pts[size_t(b)].y - pts[size_t(a)].y, ny = pts[size_t(a)].x - pts[size_t(b)].x;
    const float inv = 1.0f / std::sqrt(nx * nx + ny * ny);
    return nx * inv * (pts[size_t(a)].x - pts[size_t(p)].x) + ny * inv * (pts[size_t(a)].y - pts[size_t(p)].y);
}

void PeerTriangulate(const std::vector<LwV2d> &pts, std::vector<int> poly, std::vector<int> &out) {
    std::vector<std::vector<int>> stack;
    stack.push_back(std::move(poly));
    while (!stack.empty()) {
        std::vector<int> cur = std::move(stack.back());
        stack.pop_back();
        const size_t n = cur.size();
        if (n < 3)
            continue;
        if (n == 3) {
            out.insert(out.end(), cur.begin(), cur.end());
            continue;
        }
        size_t i = 0;
        for (; i < n; ++i)
            if (PeerDist(pts, cur[(i + 2) % n], cur[i], cur[(i + 1) % n]) > 0)
                break;
        if (i == n)
            continue;
        const int p = cur[i], q = cur[(i + 1) % n], r = cur[(i + 2) % n];
        size_t best = n;
        float bestD = 0;
        for (size_t j = 3; j < n; ++j) {
            const size_t x = (i + j) % n;
            const float d = PeerDist(pts, cur[x], r, p);
            if (PeerDist(pts, cur[x], p, q) > 0 && PeerDist(pts, cur[x], q, r) > 0 && d >= 0 && (best == n || d > bestD)) {
                best = x;
                bestD = d;
            }
        }
        // Split along q to the inside point, or cut the ear (p, q, r) off.
        const size_t from = best == n ? i : (i + 1) % n, to = best == n ? (i + 2) % n : best;
        std::vector<int> a, b;
        for (size_t k = from;; k = (k + 1) % n) {
            a.push_back(cur[k]);
            if (k == to)
                break;
        }
        for (size_t k = to;; k = (k + 1) % n) {
            b.push_back(cur[k]);
            if (k == from)
                break;
        }
        stack.push_back(std::move(a));
        stack.push_back(std::move(b));
    }
}

void BM_TriangulateVectorPeer(benchmark::State &state) {
    const std::vector<LwV2d> star = Star();
    std::vector<int> poly(star.size()), out;
    for (size_t i = 0; i < star.size(); ++i)
        poly[i] = int(i);
    for (auto _ : state) {
        out.clear();
        PeerTriangulate(star, poly, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = double(out.size() / 3);
}

BENCHMARK(BM_Flow2d);
BENCHMARK(BM_FlowPerCharacterLoop);
BENCHMARK(BM_Triangulate2d);
BENCHMARK(BM_TriangulateVectorPeer);

}  // namespace
