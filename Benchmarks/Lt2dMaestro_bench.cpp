// A 300-object Maestro screen played frame by frame on the null device (time
// added, keyframes applied to the 30 panels, the scene drawn: device
// matrices and material colours of every shape) beside a recursive traversal
// of the same tree with glm that moves the same panels and recomputes every
// node's matrix to the screen. The screen is written and read back first, so
// its shapes are in the geometry form the game reads. Allocations inside the
// timing are counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <glm/glm.hpp>
#include <vector>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/2danim/Lt2dMaestroTestHost.h"

namespace {

long g_lMaestroAllocations = 0;
void *MaestroCountMalloc(size_t uSize, LwUInt32) { return ++g_lMaestroAllocations, std::malloc(uSize ? uSize : 1); }
void *MaestroCountRealloc(void *p, size_t uSize, LwUInt32) {
    return ++g_lMaestroAllocations, std::realloc(p, uSize ? uSize : 1);
}
void *MaestroCountCalloc(size_t n, size_t uSize, LwUInt32) {
    return ++g_lMaestroAllocations, std::calloc(n ? n : 1, uSize ? uSize : 1);
}
const LwMemoryFunctions g_maestroCounting = {MaestroCountMalloc, std::free, MaestroCountRealloc, MaestroCountCalloc};

constexpr int c_iPanels = 30, c_iShapesPerPanel = 9, c_iFrames = 60;

struct MaestroBenchToolkit {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, &g_maestroCounting};
    bool m_bAttached = LpWorldPluginAttach() && m_engine.Open() && m_engine.Start();
    Lt2dTestDevice m_device;
    bool m_bAnim = Lt2dAnimOpen();
    ~MaestroBenchToolkit() { Lt2dAnimClose(); }
};

LwReal PanelX(int iPanel, int iFrame) { return LwReal(iPanel % 6) * 100 + LwReal(iFrame); }
LwReal PanelY(int iPanel, int iFrame) { return LwReal(iPanel / 6) * 90 + LwReal(iFrame % 7); }

// Root of 30 panels of 9 shapes; one root animation of 60 lists moving every panel.
Lt2dMaestro *BuildScreen() {
    Lt2dObject *pRoot = Lt2dSceneCreate();
    for (int p = 0; p < c_iPanels; ++p) {
        Lt2dObject *pPanel = Lt2dSceneGetNewChildScene(pRoot);
        for (int s = 0; s < c_iShapesPerPanel; ++s)
            Lt2dObjectMTMTranslate(Lt2dTestRectShape(pPanel, 10 * s, 8, 6), LwReal(s % 3) * 10, LwReal(s / 3) * 8);
    }
    Lt2dTestUnlockTree(pRoot);
    Lt2dMaestro *pMaestro = Lt2dMaestroCreate();
    Lt2dMaestroSetScene(pMaestro, pRoot);
    Lt2dAnimProps *pProps = Lt2dAnimPropsCreate(pRoot);
    std::vector<std::pair<LwReal, Lt2dKeyFrameList *>> lists;
    for (int f = 0; f < c_iFrames; ++f) {
        std::vector<Lt2dTestUpdate> moves;
        for (int p = 0; p < c_iPanels; ++p)
            moves.push_back({p, Lt2dTestMoveTo(PanelX(p, f), PanelY(p, f))});
        lists.push_back({LwReal(f) / 60, Lt2dTestKeyFrameList(pProps, moves)});
    }
    Lt2dAnim *pAnim = Lt2dTestAnim(lists);
    Lt2dMaestroAddAnimations(pMaestro, -1, -1, pAnim, nullptr, nullptr, nullptr);
    Lt2dAnimDestroy(pAnim);
    Lt2dAnimPropsDestroy(pProps);
    const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pMaestro, s); });
    Lt2dMaestroDestroy(pMaestro);
    return Lt2dTestReadMaestro(bytes);
}

void BM_MaestroFrame(benchmark::State &state) {
    MaestroBenchToolkit toolkit;
    Lt2dMaestro *pMaestro = BuildScreen();
    for (int i = 0; i < 2 * c_iFrames; ++i) {   // every list applied once, caches warm
        Lt2dMaestroAddDeltaTime(pMaestro, 1.0f / 60);
        Lt2dMaestroUpdateAnimations(pMaestro);
        Lt2dMaestroRender(pMaestro);
    }
    g_lMaestroAllocations = 0;
    for (auto _ : state) {
        Lt2dMaestroAddDeltaTime(pMaestro, 1.0f / 60);
        Lt2dMaestroUpdateAnimations(pMaestro);
        benchmark::DoNotOptimize(Lt2dMaestroRender(pMaestro));
    }
    state.counters["allocs/iter"] = benchmark::Counter(double(g_lMaestroAllocations) / double(state.iterations()));
    Lt2dMaestroDestroy(pMaestro);
}
BENCHMARK(BM_MaestroFrame);

// The least a frame of this screen can do, written out by hand over plain
// records of the same tree: the panels take their keyframe's matrix (recorded,
// then applied), every panel's LTM is its MTM times the root's, and every shape
// gets its material colour from its cached one, its LTM from its MTM times the
// panel's, the device scaling of that LTM (identity metric and camera frame,
// so no further product) in its frame's matrix, its frame marked and its render
// callback called. The matrices between those steps (stack slots, the device
// and result matrices) stay in registers: nothing is stored that the tree
// does not keep.
struct FloorShape {
    LwInt32 flags;
    LwMatrixTag MTM, LTM;
    LwRGBAReal colorMult, colorOffs;
    LwRGBA cache;
    LwRGBA *material;
    LwMatrixTag *frameMatrix;
    LwUInt8 *frameFlags;
};

struct FloorPanel {
    LwInt32 flags;
    LwMatrixTag MTM, LTM;
    LwRGBAReal colorMult, colorOffs;
    std::vector<FloorShape> shapes;
};

struct FloorFrameRecord {
    LwMatrixTag matrix;
    LwUInt8 flags;
};

using FloorRenderFn = void (*)(FloorShape *);
void FloorRender(FloorShape *pShape) { benchmark::DoNotOptimize(pShape); }
FloorRenderFn volatile g_fpFloorRender = FloorRender;

// A right-hand operand's rows without their trailing words, and the product
// with them as the library's default product forms it (same sums, same order).
struct FloorRows {
    LwF32x4 r, u, t, p;
};

FloorRows FloorRowsOf(const LwMatrixTag &b) {
    const LwU32x4 xyz = {~0u, ~0u, ~0u, 0};
    return {LwF32x4(LwU32x4(_lwMatrixRow(&b, 0)) & xyz), LwF32x4(LwU32x4(_lwMatrixRow(&b, 1)) & xyz),
            LwF32x4(LwU32x4(_lwMatrixRow(&b, 2)) & xyz), LwF32x4(LwU32x4(_lwMatrixRow(&b, 3)) & xyz)};
}

void FloorProduct(LwMatrixTag *pOut, const LwMatrixTag &a, const FloorRows &b, LwUInt32 uFlagsB) {
    const LwU32x4 xyz = {~0u, ~0u, ~0u, 0};
    const LwV3d *aRows[4] = {&a.right, &a.up, &a.at, &a.pos};
    for (int i = 0; i < 4; ++i) {
        const LwV3d &v = *aRows[i];
        LwF32x4 sum = v.x * b.r + v.y * b.u;
        sum = sum + v.z * b.t;
        if (i == 3)
            sum = sum + b.p;
        const LwU32x4 word = {0, 0, 0, i == 0 ? a.flags & uFlagsB : 0u};
        const LwU32x4 row = (LwU32x4(sum) & xyz) | word;
        std::memcpy(reinterpret_cast<LwUInt8 *>(pOut) + 16 * i, &row, sizeof row);
    }
}

// The device scaling of an LTM, row by row in registers: x and y of the three
// axes scaled, the first row's trailing word (the flags) without its type
// bits, the position placed from the view's corner.
void FloorScale(LwMatrixTag *pOut, const LwMatrixTag &in, LwReal m, LwReal depth, LwReal w, LwReal h) {
    const LwReal sx = -m * depth, sy = m * depth;
    const LwF32x4 scale = {sx, sy, 1, 1}, posScale = {-sy, sy, 1, 1}, corner = {depth * w / 2, -(depth * h / 2), 0, 0};
    const LwU32x4 values = {~0u, ~0u, ~0u, 0}, flags = {0, 0, 0, ~LwUInt32(lwMATRIXTYPEMASK)};
    const LwF32x4 right = LwF32x4(LwU32x4(_lwMatrixRow(&in, 0)) & values);
    const LwU32x4 r0 = LwU32x4(right * scale) | (LwU32x4(_lwMatrixRow(&in, 0)) & flags),
                  r1 = LwU32x4(_lwMatrixRow(&in, 1) * scale), r2 = LwU32x4(_lwMatrixRow(&in, 2) * scale),
                  r3 = LwU32x4(_lwMatrixRow(&in, 3) * posScale + corner);
    auto *pBytes = reinterpret_cast<LwUInt8 *>(pOut);
    std::memcpy(pBytes, &r0, 16);
    std::memcpy(pBytes + 16, &r1, 16);
    std::memcpy(pBytes + 32, &r2, 16);
    std::memcpy(pBytes + 48, &r3, 16);
}

template <bool bStoreSteps>
void MaestroFloorFrames(benchmark::State &state) {
    LwTestEngine engine{lwENGINEFLAG_FREELISTSOFF, false, &g_maestroCounting};
    if (!engine.Open() || !engine.Start())
        return state.SkipWithError("engine");
    const LwMatrixGlobals *pMatrix = static_cast<const LwMatrixGlobals *>(_lwEngineGlobals(matrixModule));
    LwMatrixTag identity;
    LwMatrixSetIdentity(&identity);
    LwMatrixTag rootLTM = identity;
    const LwRGBAReal rootMult = {1, 1, 1, 1}, rootOffs = {0, 0, 0, 0};
    std::vector<LwRGBA> materials(size_t(c_iPanels * c_iShapesPerPanel));
    std::vector<FloorFrameRecord> frames(materials.size());
    LwUInt8 rootFrameFlags = 0;
    LwMatrixTag stackTop = identity, device = identity, result = identity;
    std::vector<FloorPanel> panels(c_iPanels);
    for (int p = 0; p < c_iPanels; ++p) {
        FloorPanel &panel = panels[size_t(p)];
        panel = {6, identity, identity, rootMult, rootOffs, {}};
        for (int s = 0; s < c_iShapesPerPanel; ++s) {
            const size_t i = size_t(p * c_iShapesPerPanel + s);
            FloorShape shape = {6, identity, identity, rootMult, rootOffs, {LwUInt8(10 * s), 10, 20, 255},
                                &materials[i], &frames[i].matrix, &frames[i].flags};
            shape.MTM.pos = {LwReal(s % 3) * 10, LwReal(s / 3) * 8, 0};
            shape.MTM.flags &= ~LwUInt32(lwMATRIXINTERNALIDENTITY);
            panel.shapes.push_back(shape);
        }
    }
    // The keyframe lists as read: one translation a panel and frame, recorded
    // into the panel's pending state when its frame is crossed, applied after.
    std::vector<LwMatrixTag> keys(size_t(c_iFrames * c_iPanels), identity);
    std::vector<LwMatrixTag> pending(size_t(c_iPanels), identity);
    for (int f = 0; f < c_iFrames; ++f)
        for (int p = 0; p < c_iPanels; ++p) {
            LwMatrixTag &k = keys[size_t(f * c_iPanels + p)];
            k.pos = {PanelX(p, f), PanelY(p, f), 0};
            k.flags &= ~LwUInt32(lwMATRIXINTERNALIDENTITY);
        }
    const LwUInt32 uIdentity = pMatrix->m_uOptimizations & lwMATRIXINTERNALIDENTITY;
    const LwReal m = 1.5f, depth = 1, w = 2, h = 1.5f;   // the 640x480 camera's window (1, 0.75)
    const LwReal dt = 1.0f / 60;
    LwReal fTime = 0;
    int iFrame = 0;
    // One frame, out of line so its instructions can be counted alone.
    auto frame = [&]() __attribute__((noinline)) {
        // Time: the next frame's boundary crossed, its list recorded.
        fTime += dt;
        if (fTime >= LwReal(iFrame + 1) / 60) {
            iFrame = (iFrame + 1) % c_iFrames;
            if (iFrame == 0)
                fTime = 0;
            std::memcpy(pending.data(), &keys[size_t(iFrame * c_iPanels)], sizeof(LwMatrixTag) * c_iPanels);
        }
        // Animation update: the recorded matrices applied.
        for (int p = 0; p < c_iPanels; ++p) {
            panels[size_t(p)].MTM = pending[size_t(p)];
            panels[size_t(p)].flags |= lt2dObjectDirtyLTM;
        }
        // Render.
        for (FloorPanel &panel : panels) {
            if (!(panel.flags & lt2dObjectVisible))
                continue;
            const bool bPanelMoved = panel.flags & lt2dObjectDirtyLTM;
            if (bPanelMoved) {
                _lwMatrixMultiplyWith(pMatrix, &panel.LTM, &panel.MTM, &rootLTM);
                panel.flags &= ~lt2dObjectDirtyLTM;
            }
            const LwRGBAReal pm = {panel.colorMult.red * rootMult.red, panel.colorMult.green * rootMult.green,
                                   panel.colorMult.blue * rootMult.blue, panel.colorMult.alpha * rootMult.alpha};
            constexpr LwReal k = 1.0f / 255.0f;
            const LwRGBAReal po = {rootOffs.red + panel.colorOffs.red * k * rootMult.red,
                                   rootOffs.green + panel.colorOffs.green * k * rootMult.green,
                                   rootOffs.blue + panel.colorOffs.blue * k * rootMult.blue,
                                   rootOffs.alpha + panel.colorOffs.alpha * k * rootMult.alpha};
            // The panel's rows stay in registers for its nine products.
            const bool bPanelIdentity = panel.LTM.flags & uIdentity;
            const FloorRows rows = FloorRowsOf(panel.LTM);
            const LwF32x4 pmLanes = _lt2dColourLanes(pm), poLanes = _lt2dColourLanes(po) * 255;
            for (FloorShape &shape : panel.shapes) {
                if (bPanelMoved)
                    shape.flags |= lt2dObjectDirtyLTM;
                if (!(shape.flags & lt2dObjectVisible))
                    continue;
                const _lt2dLeafColourTransform t = {_lt2dColourLanes(shape.colorMult) * pmLanes,
                                                    poLanes + _lt2dColourLanes(shape.colorOffs) * pmLanes};
                *shape.material = _lt2dShapeRecolour(shape.cache, t);
                if (shape.flags & lt2dObjectDirtyLTM) {
                    if (bPanelIdentity || (shape.MTM.flags & uIdentity))
                        _lwMatrixMultiplyWith(pMatrix, &shape.LTM, &shape.MTM, &panel.LTM);
                    else
                        FloorProduct(&shape.LTM, shape.MTM, rows, panel.LTM.flags);
                    shape.flags &= ~lt2dObjectDirtyLTM;
                }
                shape.flags &= ~lt2dObjectDirtyColor;
                if constexpr (bStoreSteps) {
                    // The new stack top, D and R each stored where the
                    // toolkit keeps them, R then copied into the frame.
                    LwMatrixCopy(&stackTop, &shape.LTM);
                    FloorScale(&device, stackTop, m, depth, w, h);
                    LwMatrixCopy(&result, &device);
                    LwMatrixCopy(shape.frameMatrix, &result);
                } else {
                    FloorScale(shape.frameMatrix, shape.LTM, m, depth, w, h);
                }
                *shape.frameFlags |= 0x5;
                rootFrameFlags |= 0x3;
                g_fpFloorRender(&shape);
            }
        }
    };
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(materials.data());
    }
    benchmark::DoNotOptimize(rootFrameFlags);
    benchmark::DoNotOptimize(&result);
}

void BM_MaestroFloor(benchmark::State &state) { MaestroFloorFrames<false>(state); }
BENCHMARK(BM_MaestroFloor);

// The same with the steps' matrices stored as the toolkit's stack, device and
// result matrices before the frame gets its copy.
void BM_MaestroFloorStoredSteps(benchmark::State &state) { MaestroFloorFrames<true>(state); }
BENCHMARK(BM_MaestroFloorStoredSteps);

// The peer: the same tree as nodes holding their children, the panels moved
// from a table of frames, every matrix to the screen recomputed recursively.
struct GlmNode {
    glm::mat4 mtm{1.0f}, ltm{1.0f};
    glm::vec4 colour{1.0f};
    std::vector<GlmNode> children;
};

void GlmTraverse(GlmNode &node, const glm::mat4 &parent, const glm::vec4 &colour) {
    node.ltm = parent * node.mtm;
    const glm::vec4 c = colour * node.colour;
    for (GlmNode &child : node.children)
        GlmTraverse(child, node.ltm, c);
}

void BM_GlmTraversal(benchmark::State &state) {
    GlmNode root;
    root.children.resize(c_iPanels);
    for (GlmNode &panel : root.children) {
        panel.children.resize(c_iShapesPerPanel);
        for (int s = 0; s < c_iShapesPerPanel; ++s)
            panel.children[size_t(s)].mtm[3] = glm::vec4(LwReal(s % 3) * 10, LwReal(s / 3) * 8, 0, 1);
    }
    const glm::mat4 device(glm::vec4(2.0f / 640, 0, 0, 0), glm::vec4(0, -2.0f / 480, 0, 0), glm::vec4(0, 0, 1, 0),
                           glm::vec4(-1, 1, 0, 1));
    int iFrame = 0;
    for (auto _ : state) {
        for (int p = 0; p < c_iPanels; ++p)
            root.children[size_t(p)].mtm[3] = glm::vec4(PanelX(p, iFrame), PanelY(p, iFrame), 0, 1);
        iFrame = (iFrame + 1) % c_iFrames;
        GlmTraverse(root, device, glm::vec4(1.0f));
        benchmark::DoNotOptimize(root.children[0].children[0].ltm);
    }
}
BENCHMARK(BM_GlmTraversal);

}  // namespace
