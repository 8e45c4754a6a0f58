// A 300-object Maestro screen played frame by frame on the null device (time
// added, keyframes applied to the 30 panels, the scene drawn: device
// matrices and material colours of every shape) beside a recursive traversal
// of the same tree with glm that moves the same panels and recomputes every
// node's matrix to the screen. The screen is written and read back first, so
// its shapes are in the geometry form the game reads. Allocations inside the
// timing are counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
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
