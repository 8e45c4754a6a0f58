// Scene-library matrix products and point transforms beside glm on the same
// data: 4x3 affine matrices against glm's 4x4 product and its 4x3 transform.
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwMatrix.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <vector>

namespace {

// One iteration of either product benchmark walks arrays of this length, which is why the item
// count is iterations times 1024.
constexpr size_t c_uMatrices = 1024;
constexpr size_t c_uPoints = 1000000;

// The engine is built on the first call and then shared until the process exits. The Lw benchmarks
// call this only for that effect and drop the reference, and they do so before their loops so that
// startup is not timed.
LwTestEngine &TheEngine() {
    static LwTestEngine engine(lwENGINEFLAG_FREELISTSOFF, true, nullptr);
    return engine;
}

// General matrices (no flags), so no identity or orthonormal shortcut applies.
LwMatrix Make(size_t i) {
    // The index shifts each matrix a little. Make(5) has f = 0.005, so right.x is 1.005, up.y is
    // 0.995 and pos is (0.005, 0.01, 0.015).
    float f = static_cast<float>(i) * 0.001f;
    LwMatrix m = {};
    m.right = {1.0f + f, 0.1f, 0.2f};
    m.up = {0.3f, 1.0f - f, 0.1f};
    m.at = {0.2f, 0.4f, 1.0f + 2 * f};
    m.pos = {f, 2 * f, 3 * f};
    return m;
}

// The source has three components a row, so the missing fourth ones are filled in here: 0 for the
// three axes and 1 for the position, which makes the result affine.
glm::mat4 ToGlm(const LwMatrix &m) {
    // Row vectors times the matrix are glm's column vectors times its transpose.
    return glm::mat4(glm::vec4(m.right.x, m.right.y, m.right.z, 0), glm::vec4(m.up.x, m.up.y, m.up.z, 0),
                     glm::vec4(m.at.x, m.at.y, m.at.z, 0), glm::vec4(m.pos.x, m.pos.y, m.pos.z, 1));
}

void BM_LwMatrixMultiply(benchmark::State &state) {
    TheEngine();
    std::vector<LwMatrix> a(c_uMatrices), b(c_uMatrices), out(c_uMatrices);
    for (size_t i = 0; i < c_uMatrices; ++i) {
        // The first operand climbs from Make(0) while the second falls from Make(1024) to Make(1),
        // so the factors vary along the arrays.
        a[i] = Make(i);
        b[i] = Make(c_uMatrices - i);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < c_uMatrices; ++i)
            LwMatrixMultiply(&out[i], &a[i], &b[i]);
        // Together these two calls make the compiler treat the output as read, so the products
        // cannot be dropped as dead stores.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uMatrices));
}
BENCHMARK(BM_LwMatrixMultiply);

void BM_GlmMultiply(benchmark::State &state) {
    std::vector<glm::mat4> a(c_uMatrices), b(c_uMatrices), out(c_uMatrices);
    for (size_t i = 0; i < c_uMatrices; ++i) {
        a[i] = ToGlm(Make(i));
        b[i] = ToGlm(Make(c_uMatrices - i));
    }
    for (auto _ : state) {
        // The operands are swapped against the Lw call because transposing a product reverses it:
        // the transpose of AB is the transpose of B times that of A.
        for (size_t i = 0; i < c_uMatrices; ++i)
            out[i] = b[i] * a[i];   // a then b
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uMatrices));
}
BENCHMARK(BM_GlmMultiply);

std::vector<LwV3d> Points() {
    std::vector<LwV3d> points(c_uPoints);
    // The three coordinates repeat with different periods. Point 1000 becomes (0, 223, 12), and
    // whole numbers this small are exact in a float.
    for (size_t i = 0; i < c_uPoints; ++i)
        points[i] = {static_cast<float>(i % 1000), static_cast<float>(i % 777), static_cast<float>(i % 13)};
    return points;
}

void BM_LwV3dTransformPoints(benchmark::State &state) {
    TheEngine();
    std::vector<LwV3d> in = Points(), out(c_uPoints);
    LwMatrix m = Make(5);
    for (auto _ : state) {
        LwV3dTransformPoints(out.data(), in.data(), static_cast<LwInt32>(c_uPoints), &m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uPoints));
}
BENCHMARK(BM_LwV3dTransformPoints)->Unit(benchmark::kMillisecond);

void BM_GlmTransformPoints(benchmark::State &state) {
    std::vector<LwV3d> points = Points();
    std::vector<glm::vec3> in(c_uPoints), out(c_uPoints);
    for (size_t i = 0; i < c_uPoints; ++i)
        in[i] = glm::vec3(points[i].x, points[i].y, points[i].z);
    // Narrowing to four columns of three rows drops the constant bottom row, so each product below
    // yields a vec3 directly.
    const glm::mat4x3 m(ToGlm(Make(5)));
    for (auto _ : state) {
        // The fourth component of 1 is what adds the matrix's translation to the point.
        for (size_t i = 0; i < c_uPoints; ++i)
            out[i] = m * glm::vec4(in[i], 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c_uPoints));
}
BENCHMARK(BM_GlmTransformPoints)->Unit(benchmark::kMillisecond);

} // namespace
