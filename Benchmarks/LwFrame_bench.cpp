// Frame synchronisation and skeleton animation of the scene library beside a
// plain glm scene graph on the same shapes: a recursive composition of every
// node, and per-node key search with glm's slerp.
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/tool/anim/LtAnim.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The engine as the game starts it: the animation plug-ins attach between
// init and open.
struct Engine {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, nullptr};
    Engine() {
        LpHAnimPluginAttach();
        LtAnimInitialize();
        m_engine.Open();
        m_engine.Start();
    }
};

// The function-local static is built on the first call and then shared by each later caller, so
// the engine starts once and lives until the program exits. Code that creates frames or animations
// has to call this first, as Forest does in its constructor.
Engine &TheEngine() {
    static Engine engine;
    return engine;
}

// ---- Frame synchronisation: 100 hierarchies of 100 frames (1 + 9 + 90) ----------

constexpr int c_iHierarchies = 100;

// Writes a rotation of up to 90 degrees either way, followed by a translation, straight into the
// matrix it is given. No frame is marked dirty here, so the caller has to see to the
// synchronisation.
void RandomLocal(LwMatrixTag *m, std::mt19937 &rng) {
    std::uniform_real_distribution<float> u(-1, 1);
    // The 2 added to z keeps that component at 1 or more, so the rotation axis can't come out as
    // the zero vector.
    LwV3d axis = {u(rng), u(rng), u(rng) + 2}, t = {u(rng), u(rng), u(rng)};
    LwMatrixSetIdentity(m);
    LwMatrixRotate(m, &axis, u(rng) * 90, lwCOMBINEREPLACE);
    LwMatrixTranslate(m, &t, lwCOMBINEPOSTCONCAT);
}

// The four row vectors become glm's four columns, which is why a product written parent * local in
// glm composes the same transform. The fourth components are set to 0, 0, 0, 1 explicitly, as only
// x, y and z are read from the source.
glm::mat4 ToGlm(const LwMatrixTag &m) {
    return glm::mat4(glm::vec4(m.right.x, m.right.y, m.right.z, 0), glm::vec4(m.up.x, m.up.y, m.up.z, 0),
                     glm::vec4(m.at.x, m.at.y, m.at.z, 0), glm::vec4(m.pos.x, m.pos.y, m.pos.z, 1));
}

// Owns the frames through the roots: destroying each root's hierarchy frees its children too. The
// leaves vector only borrows pointers, 90 for each hierarchy in creation order, 9000 in all, and
// the ten-percent benchmark depends on that order.
struct Forest {
    std::vector<LwFrame *> roots, leaves;
    Forest() {
        TheEngine();
        std::mt19937 rng(1);
        for (int h = 0; h < c_iHierarchies; ++h) {
            LwFrame *r = LwFrameCreate();
            RandomLocal(&r->localMatrix, rng);
            for (int c = 0; c < 9; ++c) {
                LwFrame *child = LwFrameCreate();
                RandomLocal(&child->localMatrix, rng);
                LwFrameAddChild(r, child);
                for (int g = 0; g < 10; ++g) {
                    LwFrame *leaf = LwFrameCreate();
                    RandomLocal(&leaf->localMatrix, rng);
                    LwFrameAddChild(child, leaf);
                    leaves.push_back(leaf);
                }
            }
            roots.push_back(r);
        }
        // Synchronises once before any timing, so the cost of the first world matrices stays out
        // of the measurements and the ten-percent case starts from a forest with nothing pending.
        _lwFrameSyncDirty();
    }
    ~Forest() {
        for (LwFrame *r : roots) {
            LwFrameDestroyHierarchy(r);
        }
    }
};

// Each child is a separate heap allocation, so the peer follows pointers from node to node instead
// of walking one packed array.
struct GNode {
    glm::mat4 local, world;
    std::vector<std::unique_ptr<GNode>> children;
};

// A node's world matrix must be written before the recursion, since the children take it as their
// parent. There is no dirty test: each call recomputes the whole tree.
void Compose(GNode &n, const glm::mat4 &parent) {
    n.world = parent * n.local;
    for (auto &c : n.children) {
        Compose(*c, n.world);
    }
}

// Copies the local matrices and keeps the sibling order by following firstChild and nextSibling.
// The world matrices get their values only when Compose runs.
std::unique_ptr<GNode> Mirror(const LwFrame *f) {
    auto n = std::make_unique<GNode>();
    n->local = ToGlm(f->localMatrix);
    for (const LwFrame *c = f->firstChild; c; c = c->nextSibling) {
        n->children.push_back(Mirror(c));
    }
    return n;
}

void BM_LwFrameSyncDirty_AllDirty(benchmark::State &state) {
    Forest forest;
    for (auto _ : state) {
        for (LwFrame *r : forest.roots) {
            // The marking is repeated in each pass because the synchronisation below uses it up;
            // without it, later iterations would time an almost empty call. Its cost is part of
            // the measured time.
            LwFrameUpdateObjects(r);
        }
        _lwFrameSyncDirty();
        benchmark::DoNotOptimize(forest.roots.back()->firstChild->worldMatrix);
    }
    state.SetItemsProcessed(state.iterations() * c_iHierarchies * 100);
}
BENCHMARK(BM_LwFrameSyncDirty_AllDirty);

void BM_LwFrameSyncDirty_TenPercentDirty(benchmark::State &state) {
    Forest forest;
    for (auto _ : state) {
        // A step of 9 over 9000 leaves marks 1000. Each hierarchy has 90 leaves, a multiple of 9,
        // so each gets the same ten: offsets 0, 9, 18 up to 81. That leaves no hierarchy clean.
        for (size_t i = 0; i < forest.leaves.size(); i += 9) {
            LwFrameUpdateObjects(forest.leaves[i]);  // 1000 of 10000 frames
        }
        _lwFrameSyncDirty();
        benchmark::DoNotOptimize(forest.leaves.back()->worldMatrix);
    }
    // Counts all 10000 frames rather than the 1000 marked, so the rate can be set directly against
    // the other frame benchmarks.
    state.SetItemsProcessed(state.iterations() * c_iHierarchies * 100);
}
BENCHMARK(BM_LwFrameSyncDirty_TenPercentDirty);

// The walk alone over the same frames (counting them), no matrix and no
// object: the floor of a synchronisation that visits every frame of every
// listed hierarchy, as the ten-percent case must (each hierarchy has a dirty
// frame, and all objects of a dirty hierarchy are synchronised).
void BM_LwFrameWalkOnly(benchmark::State &state) {
    Forest forest;
    for (auto _ : state) {
        LwInt32 iFrames = 0;
        for (LwFrame *r : forest.roots) {
            iFrames += LwFrameCount(r);
        }
        benchmark::DoNotOptimize(iFrames);
    }
    state.SetItemsProcessed(state.iterations() * c_iHierarchies * 100);
}
BENCHMARK(BM_LwFrameWalkOnly);

void BM_GlmRecursiveCompose(benchmark::State &state) {
    Forest forest;
    std::vector<std::unique_ptr<GNode>> trees;
    for (LwFrame *r : forest.roots) {
        trees.push_back(Mirror(r));
    }
    for (auto _ : state) {
        for (auto &t : trees) {
            // An identity parent makes the root's world matrix equal to its local one.
            Compose(*t, glm::mat4(1.0f));
        }
        benchmark::DoNotOptimize(trees.back()->children.back()->world);
    }
    state.SetItemsProcessed(state.iterations() * c_iHierarchies * 100);
}
BENCHMARK(BM_GlmRecursiveCompose);

// ---- Skeletons: 200 of 64 bones, one key per second over 30 s, stepped at 60 Hz ----

constexpr int c_iSkeletons = 200;
constexpr int c_iBones = 64;
// One key a second from 0 to 30 with both ends included, hence 31 and not 30. Changing the
// duration means changing this too.
constexpr int c_iKeysPerBone = 31;
constexpr float c_fDuration = 30.0f;
constexpr float c_fStep = 1.0f / 60.0f;

// A root, then seven chains of nine bones.
std::vector<LwInt32> BoneFlags() {
    // Chain 0 holds bones 1 to 9 and chain 6 bones 55 to 63. The first six chains push at their
    // first bone and pop at their last, which brings the next chain back to the root. The last
    // chain has no sibling after it, so it does both on its final bone. Pushes and pops stay
    // balanced at seven each.
    std::vector<LwInt32> flags(c_iBones, 0);
    for (int chain = 0; chain < 7; ++chain) {
        int first = 1 + chain * 9, last = first + 8;
        flags[size_t(first)] = chain < 6 ? hAnimNodePush : 0;
        flags[size_t(last)] = chain < 6 ? hAnimNodePop : hAnimNodePush | hAnimNodePop;
    }
    return flags;
}

// Describes the same tree as BoneFlags, as parent indices: bone 10 starts chain 1 and has parent
// 0, bone 11 has parent 10. The two functions must change together. A parent's index is always
// lower than its child's, which the glm update loop relies on.
std::vector<int> BoneParents() {
    std::vector<int> parents(c_iBones, -1);
    for (int chain = 0; chain < 7; ++chain) {
        int first = 1 + chain * 9;
        parents[size_t(first)] = 0;
        for (int i = first + 1; i < first + 9; ++i) {
            parents[size_t(i)] = i - 1;
        }
    }
    return parents;
}

// Indexed by bone, then by key. The skeleton benchmarks both draw on this one set, so they
// interpolate the same data.
struct Keys {
    // Per bone: times, rotations, translations.
    std::vector<std::vector<float>> times;
    std::vector<std::vector<glm::quat>> rotations;
    std::vector<std::vector<glm::vec3>> translations;
    Keys() {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> u(-1, 1);
        times.resize(c_iBones), rotations.resize(c_iBones), translations.resize(c_iBones);
        for (int b = 0; b < c_iBones; ++b) {
            for (int k = 0; k < c_iKeysPerBone; ++k) {
                times[size_t(b)].push_back(float(k));
                rotations[size_t(b)].push_back(
                    glm::angleAxis(u(rng) * 3.0f, glm::normalize(glm::vec3(u(rng), u(rng), u(rng) + 2))));
                translations[size_t(b)].push_back(glm::vec3(u(rng), u(rng), u(rng)));
            }
        }
    }
};

const Keys &TheKeys() {
    static Keys keys;
    return keys;
}

// The same keys as one standard animation: the first keys of every bone, then
// the second ones, then the rest in order of their previous key's time.
LtAnimAnimation *MakeAnimation() {
    const Keys &keys = TheKeys();
    LtAnimAnimation *a = LtAnimAnimationCreate(1, c_iBones * c_iKeysPerBone, 0, c_fDuration);
    for (int k = 0; k < c_iKeysPerBone; ++k) {
        for (int b = 0; b < c_iBones; ++b) {
            // Keys are laid out key by key, not bone by bone: key 2 of bone 3 is at 2 * 64 + 3 =
            // 131, and its previous key is 64 places back, at 67. All bones share the same key
            // times, so this plain order also satisfies the ordering by previous key's time.
            int i = k * c_iBones + b;
            auto *key = static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, i));
            key->prevFrame = k == 0 ? nullptr : static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, i - c_iBones));
            key->time = keys.times[size_t(b)][size_t(k)];
            const glm::quat &q = keys.rotations[size_t(b)][size_t(k)];
            LtQuatInit(&key->rotation, q.x, q.y, q.z, q.w);
            const glm::vec3 &t = keys.translations[size_t(b)][size_t(k)];
            key->translation = {t.x, t.y, t.z};
        }
    }
    return a;
}

void BM_LpHAnimAddTimeAndUpdate(benchmark::State &state) {
    TheEngine();
    LtAnimAnimation *anim = MakeAnimation();
    std::vector<LwInt32> flags = BoneFlags();
    std::vector<LpHAnimHierarchy *> skeletons;
    for (int s = 0; s < c_iSkeletons; ++s) {
        LpHAnimHierarchy *h = LpHAnimHierarchyCreate(c_iBones, flags.data(), nullptr, 0, 48);
        LpHAnimHierarchySetCurrentAnim(h, anim);
        // Staggers the start times, the last skeleton beginning at 19.9 s, so the skeletons are
        // spread over different key intervals. The glm peer uses the same offsets.
        LpHAnimHierarchyAddAnimTime(h, float(s) * 0.1f);
        skeletons.push_back(h);
    }
    for (auto _ : state) {
        for (LpHAnimHierarchy *h : skeletons) {
            // The time step has to come first: it advances and interpolates the keys from which
            // the next call builds the matrices.
            LpHAnimHierarchyAddAnimTime(h, c_fStep);
            LpHAnimHierarchyUpdateMatrices(h);
        }
        benchmark::DoNotOptimize(skeletons.back()->matrices[c_iBones - 1]);
    }
    for (LpHAnimHierarchy *h : skeletons) {
        LpHAnimHierarchyDestroy(h);
    }
    // All 200 hierarchies share this animation, so it is destroyed only after they are gone.
    LtAnimAnimationDestroy(anim);
    state.SetItemsProcessed(state.iterations() * c_iSkeletons * c_iBones);
}
BENCHMARK(BM_LpHAnimAddTimeAndUpdate);

void BM_GlmUpperBoundSlerpUpdate(benchmark::State &state) {
    const Keys &keys = TheKeys();
    std::vector<int> parents = BoneParents();
    std::vector<float> times(c_iSkeletons);
    std::vector<std::vector<glm::mat4>> matrices(c_iSkeletons, std::vector<glm::mat4>(c_iBones));
    for (int s = 0; s < c_iSkeletons; ++s) {
        times[size_t(s)] = float(s) * 0.1f;
    }
    for (auto _ : state) {
        for (int s = 0; s < c_iSkeletons; ++s) {
            float &t = times[size_t(s)];
            t += c_fStep;
            if (t > c_fDuration) {
                // Subtracting the duration keeps the overshoot, where a reset to zero would lose
                // it. A time of exactly 30 is not wrapped.
                t -= c_fDuration;
            }
            std::vector<glm::mat4> &m = matrices[size_t(s)];
            for (int b = 0; b < c_iBones; ++b) {
                const std::vector<float> &kt = keys.times[size_t(b)];
                size_t hi = size_t(std::upper_bound(kt.begin(), kt.end(), t) - kt.begin());
                // For t = 2.5 the search gives hi = 3, so lo = 2 and u = 0.5. At t = 30 it returns
                // 31, one past the last key; the clamp brings it to 30, and u becomes 1.
                hi = std::clamp<size_t>(hi, 1, kt.size() - 1);
                size_t lo = hi - 1;
                float u = (t - kt[lo]) / (kt[hi] - kt[lo]);
                glm::quat q = glm::slerp(keys.rotations[size_t(b)][lo], keys.rotations[size_t(b)][hi], u);
                glm::vec3 p = glm::mix(keys.translations[size_t(b)][lo], keys.translations[size_t(b)][hi], u);
                glm::mat4 local = glm::mat4_cast(q);
                local[3] = glm::vec4(p, 1.0f);
                int parent = parents[size_t(b)];
                // The parent's matrix was already written in this pass because parents come
                // earlier in the order. The root, with parent -1, takes its local matrix
                // unchanged.
                m[size_t(b)] = parent < 0 ? local : m[size_t(parent)] * local;
            }
        }
        benchmark::DoNotOptimize(matrices.back().back());
    }
    state.SetItemsProcessed(state.iterations() * c_iSkeletons * c_iBones);
}
BENCHMARK(BM_GlmUpperBoundSlerpUpdate);

// ---- Slerp alone -----------------------------------------------------------------------

constexpr size_t c_uPairs = 4096;

// The same seed gives the same list, so both slerp benchmarks see equal pairs. Rotations stay
// within 1.5 radians, which puts any two quaternions at most 1.5 radians apart on the unit sphere;
// their dot product is therefore positive and no pair needs a sign flip for the shorter arc.
std::vector<glm::quat> Quats(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<glm::quat> q;
    for (size_t i = 0; i < c_uPairs; ++i) {
        q.push_back(glm::angleAxis(u(rng) * 1.5f, glm::normalize(glm::vec3(u(rng), u(rng), u(rng) + 2))));
    }
    return q;
}

void BM_LpHAnimSlerp(benchmark::State &state) {
    TheEngine();
    std::vector<glm::quat> ga = Quats(5), gb = Quats(6);
    std::vector<LtQuat> a(c_uPairs), b(c_uPairs), out(c_uPairs);
    for (size_t i = 0; i < c_uPairs; ++i) {
        LtQuatInit(&a[i], ga[i].x, ga[i].y, ga[i].z, ga[i].w);
        LtQuatInit(&b[i], gb[i].x, gb[i].y, gb[i].z, gb[i].w);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < c_uPairs; ++i) {
            _lpHAnimSlerp(&out[i], &a[i], &b[i], 0.3f);
        }
        benchmark::DoNotOptimize(out.data());
        // Together with the escaped pointer above, this makes the compiler treat the output array
        // as read, so the stores in the loop can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c_uPairs));
}
BENCHMARK(BM_LpHAnimSlerp);

void BM_GlmSlerp(benchmark::State &state) {
    std::vector<glm::quat> a = Quats(5), b = Quats(6), out(c_uPairs);
    for (auto _ : state) {
        for (size_t i = 0; i < c_uPairs; ++i) {
            // The fraction 0.3 must match the one in the library's benchmark, or the two would no
            // longer do the same work.
            out[i] = glm::slerp(a[i], b[i], 0.3f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c_uPairs));
}
BENCHMARK(BM_GlmSlerp);

}  // namespace
