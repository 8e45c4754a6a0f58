// Skeletal animation beside hand loops on glm (Debian libglm-dev, header
// only): 1,000 characters of 60 bones cross-fading two animations (Update
// and Compute of the blend node; bisection, slerp and mix by hand), their
// world poses (quaternion to matrix and parent-first products), the 16-bit
// key decode of 1M keys beside copying 32-byte keys, and soft skinning of
// 100k vertices of four influences. The cross-fade frame must allocate
// nothing: the "allocs" counter shows what one frame allocated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qVertexLayer.h"
#include "Common/Render/qAnimBlendNode.h"
#include "Common/Render/qAnimMapping.h"

namespace
{
constexpr unsigned int c_uCharacters = 1000;
constexpr unsigned int c_uBones = 60;
// 31 keys bound 30 intervals, so key k sits at k / 30 and the last one falls exactly on the
// duration of 1.
constexpr unsigned int c_uKeys = 31;            // 1 s at 30 keys a second
constexpr float c_fDelta = 1.0f / 60.0f;

// A tree of 60 bones: bone i under bone (i - 1) / 2.
qCTResourcePtr<qCSkeleton> _qBenchSkeleton()
{
    qCTResourcePtr<qCSkeleton> p = qCSkeleton::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
        qCRscRequest::Default);
    for (unsigned int u = 0; u < c_uBones; ++u)
    {
        char ac[16];
        // The animation builder names its tracks by the same pattern, B0 to B59, which is what
        // ties a track to its bone. The two must change together.
        std::snprintf(ac, sizeof(ac), "B%u", u);
        qCBone* const pBone = p->_AddBone(qCTStr<char>(ac));
        // The root is handled apart because 0 - 1 would wrap in unsigned arithmetic. Bone 5 goes
        // under bone 2 and bone 59 under bone 29, so a parent has a lower index than its children.
        pBone->m_uParent = u == 0 ? qCBone::c_uNone : (u - 1) / 2;
        pBone->m_sSkinName = qCTString<char>(ac);
    }
    // Called once all bones, parents and skin names are in place, before the skeleton is handed
    // out.
    p->EndModification();
    return p;
}

// The key depends on nothing but its arguments, so each run animates the same data. Bone, key and
// phase each shift the angle f, which makes neighbouring keys and bones differ.
qCAnimKeyTr _qBenchKey(unsigned int a_uBone, unsigned int a_uKey, float a_fPhase)
{
    float const f = float(a_uKey) * 0.2f + float(a_uBone) * 0.1f + a_fPhase;
    qCAnimKeyTr o;
    qCVec3 vAxis(std::sin(f), std::cos(f * 0.7f), 0.5f);
    // The fixed z of 0.5 keeps the length at 0.5 or more before this step, so the division cannot
    // hit zero.
    vAxis = vAxis * (1.0f / vAxis.GetNorm());
    // Half the rotation angle, within 0.4 radians either way. Its sine on a unit axis together
    // with its cosine gives a unit quaternion, as slerp expects.
    float const fHalf = 0.4f * std::sin(f * 1.3f);
    o.m_qRotation = qCQuaternion(vAxis.m_fX * std::sin(fHalf), vAxis.m_fY * std::sin(fHalf), vAxis.m_fZ * std::sin(fHalf),
                                 std::cos(fHalf));
    o.m_v3Translation = qCVec3(0.1f * std::sin(f), 0.3f, 0.1f * std::cos(f));
    return o;
}

qCTResourcePtr<qCAnimation> _qBenchAnimation(float a_fPhase)
{
    qCTResourcePtr<qCAnimation> p = qCAnimation::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCAnimation>::MetaClass(), false),
        qCRscRequest::Default);
    for (unsigned int b = 0; b < c_uBones; ++b)
    {
        char ac[16];
        std::snprintf(ac, sizeof(ac), "B%u", b);
        qCAnimationTrack* const pTrack = p->_AddTrack(qCTStr<char>(ac));
        // Keys are added in rising time order, from 0 for the first to 30 / 30 = 1 for the last,
        // which agrees with the duration set below.
        for (unsigned int k = 0; k < c_uKeys; ++k)
            pTrack->AddEndKey(float(k) / float(c_uKeys - 1), _qBenchKey(b, k, a_fPhase), false);
    }
    p->m_fDuration = 1.0f;
    // The content was built in memory, so the state is set to loaded by hand after the tracks and
    // the duration are complete.
    p->SetResourceState(qIResource::Loaded);
    return p;
}

// Holds the resources the character benchmarks share. The phases 0 and 1.7 give the two animations
// different keys, so that a blend between them has real work to do.
struct qSBenchRig
{
    qCTResourcePtr<qCSkeleton> pSkeleton = _qBenchSkeleton();
    qCTResourcePtr<qCAnimation> pWalk = _qBenchAnimation(0.0f);
    qCTResourcePtr<qCAnimation> pRun = _qBenchAnimation(1.7f);
};
// The reflection is started before the first resource: the skinning layer
// is made by class.
bool _qBenchStartReflection()
{
    qCGlobalFunction::Sort();
    // Runs the sorted start functions from the Utilities priority up to ReflectionClasses only,
    // not the whole engine start. Sorting has to come first.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    return true;
}
qSBenchRig& _qBenchRig()
{
    // Local statics are initialised in the order control reaches them, so this one guarantees that
    // reflection runs before the rig's members are requested. Later calls skip both.
    static bool const s_bStarted = _qBenchStartReflection();
    (void)s_bStarted;
    static qSBenchRig s_o;
    return s_o;
}

// ---- cross-fade

void BM_CrossFade_BlendNode(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    std::vector<std::unique_ptr<qCAnimBlendNode>> vNodes;
    std::vector<qCLocalAnimPose> vPoses(c_uCharacters);
    for (unsigned int c = 0; c < c_uCharacters; ++c)
    {
        vNodes.push_back(std::make_unique<qCAnimBlendNode>());
        qCAnimBlendNode& rNode = *vNodes.back();
        rNode.SetSkeleton(r.pSkeleton);
        // Spreads the characters over the loop in 97 steps, so they do not all sample the same
        // keys. Character 100 starts at 3 / 97, about 0.031. The hand loop uses the same starts.
        float const fStart = float(c % 97) / 97.0f;
        // The first animation comes in with a blend time of 0, so it is fully there when the
        // second begins to fade in over it.
        rNode.BlendAnimation(qCAnimationPlay(r.pWalk, true, qSRootMotion::None, fStart, 1.0f, qCAnimPlayParam::c_fNoEvent), 0.0f);
        // A fade long enough never to end during the run.
        rNode.BlendAnimation(qCAnimationPlay(r.pRun, true, qSRootMotion::None, fStart, 1.0f, qCAnimPlayParam::c_fNoEvent), 1e9f);
    }
    qSTime oTime;
    oTime.m_fDelta = c_fDelta;
    auto const Frame = [&]
    {
        for (unsigned int c = 0; c < c_uCharacters; ++c)
        {
            vNodes[c]->Update(oTime);
            vNodes[c]->Compute(vPoses[c]);
        }
    };
    Frame();   // the poses are sized once
    // Read after the warm-up frame, so the first sizing of the poses is not charged to the
    // measured frames.
    long const lBefore = g_lCountedAllocations.load();
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        Frame();
        ++lFrames;
        benchmark::DoNotOptimize(vPoses[0].m_vKeys.GetData());
    }
    // An average per frame: 1,000 allocations over 500 frames would show as 2. The fallback of 1
    // avoids dividing by zero when no frame ran.
    a_rState.counters["allocs"] = double(g_lCountedAllocations.load() - lBefore) / double(lFrames ? lFrames : 1);
}
BENCHMARK(BM_CrossFade_BlendNode)->Unit(benchmark::kMicrosecond);

// Three parallel arrays: entry k of each belongs to key k, so they must keep equal lengths.
struct qSGlmTrack
{
    std::vector<float> vfTimes;
    std::vector<glm::quat> vqRotations;
    std::vector<glm::vec3> vvTranslations;
};
struct qSGlmAnimation
{
    std::vector<qSGlmTrack> vTracks;
};
qSGlmAnimation _qBenchGlm(qCAnimation const& a_ro)
{
    qSGlmAnimation o;
    for (qCAnimationTrack const& rTrack : a_ro.m_vTracks)
    {
        qSGlmTrack t;
        for (unsigned int k = 0; k < rTrack.GetKeyCount(); ++k)
        {
            t.vfTimes.push_back(rTrack.m_vfTimes[k]);
            qCQuaternion const& q = rTrack.m_vKeys[k].m_qRotation;
            // glm's constructor takes w first. Passing x first would compile just as well and give
            // a wrong rotation.
            t.vqRotations.push_back(glm::quat(q.m_fW, q.m_fX, q.m_fY, q.m_fZ));
            qCVec3 const& v = rTrack.m_vKeys[k].m_v3Translation;
            t.vvTranslations.push_back(glm::vec3(v.m_fX, v.m_fY, v.m_fZ));
        }
        o.vTracks.push_back(std::move(t));
    }
    return o;
}
// Finds the two keys around a time by bisection and interpolates between them. At time 0.51 with
// keys every 1/30, the first later key is 16, so keys 15 and 16 are used with u = 0.01 * 30 = 0.3.
// The times must be sorted and the track must hold at least one key.
void _qBenchGlmSample(qSGlmTrack const& a_r, float a_fTime, glm::quat& a_rq, glm::vec3& a_rv)
{
    size_t const n = a_r.vfTimes.size();
    size_t const i = size_t(std::upper_bound(a_r.vfTimes.begin(), a_r.vfTimes.end(), a_fTime) - a_r.vfTimes.begin());
    // A time before the first key stays on key 0, and a time at or past the last key stays on the
    // last.
    size_t const i0 = i == 0 ? 0 : (i >= n ? n - 1 : i - 1);
    size_t const i1 = i0 + 1 < n ? i0 + 1 : i0;
    float const fSpan = a_r.vfTimes[i1] - a_r.vfTimes[i0];
    // On the last key both indices are equal and the span is 0, so u becomes 0 instead of the
    // result of a division by zero.
    float const u = fSpan > 0.0f ? std::clamp((a_fTime - a_r.vfTimes[i0]) / fSpan, 0.0f, 1.0f) : 0.0f;
    a_rq = glm::slerp(a_r.vqRotations[i0], a_r.vqRotations[i1], u);
    a_rv = glm::mix(a_r.vvTranslations[i0], a_r.vvTranslations[i1], u);
}

void BM_CrossFade_GlmHandLoop(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    qSGlmAnimation const oWalk = _qBenchGlm(*r.pWalk), oRun = _qBenchGlm(*r.pRun);
    std::vector<float> vfWalk(c_uCharacters), vfRun(c_uCharacters);
    for (unsigned int c = 0; c < c_uCharacters; ++c)
        vfWalk[c] = vfRun[c] = float(c % 97) / 97.0f;
    std::vector<glm::quat> vq(c_uCharacters * c_uBones);
    std::vector<glm::vec3> vv(c_uCharacters * c_uBones);
    float fFade = 0.0f;
    for (auto _ : a_rState)
    {
        // The fade grows by 1/60,000 a frame and wraps below 1. Its value does not change the
        // cost, since both animations are sampled and blended whatever the weight is.
        fFade = std::fmod(fFade + c_fDelta * 1e-3f, 1.0f);
        for (unsigned int c = 0; c < c_uCharacters; ++c)
        {
            // Wrapping makes the animation loop: 0.99 plus 1/60 comes round to about 0.0067.
            vfWalk[c] = std::fmod(vfWalk[c] + c_fDelta, 1.0f);
            vfRun[c] = std::fmod(vfRun[c] + c_fDelta, 1.0f);
            for (unsigned int b = 0; b < c_uBones; ++b)
            {
                glm::quat qA, qB;
                glm::vec3 vA, vB;
                _qBenchGlmSample(oWalk.vTracks[b], vfWalk[c], qA, vA);
                _qBenchGlmSample(oRun.vTracks[b], vfRun[c], qB, vB);
                // Results lie character by character in one flat array: bone 5 of character 2 is
                // at 2 * 60 + 5 = 125.
                vq[c * c_uBones + b] = glm::slerp(qA, qB, fFade);
                vv[c * c_uBones + b] = glm::mix(vA, vB, fFade);
            }
        }
        benchmark::DoNotOptimize(vq.data());
        benchmark::DoNotOptimize(vv.data());
    }
}
BENCHMARK(BM_CrossFade_GlmHandLoop)->Unit(benchmark::kMicrosecond);

// ---- world poses

void BM_WorldPose_LocalAnimPose(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    std::vector<qCLocalAnimPose> vLocal(c_uCharacters);
    std::vector<qCWorldAnimPose> vWorld(c_uCharacters);
    // Local poses are made before the loop, so only the conversion to world space is timed.
    for (unsigned int c = 0; c < c_uCharacters; ++c)
        qCAnimEvalNode::ComuteLocalPoseOnce(*r.pSkeleton, *r.pWalk, float(c % 97) / 97.0f, vLocal[c]);
    for (auto _ : a_rState)
    {
        for (unsigned int c = 0; c < c_uCharacters; ++c)
            vLocal[c].ComputeWorldPose(vWorld[c], *r.pSkeleton);
        benchmark::DoNotOptimize(vWorld[0].m_vMatrices.GetData());
    }
}
BENCHMARK(BM_WorldPose_LocalAnimPose)->Unit(benchmark::kMicrosecond);

void BM_WorldPose_GlmParentFirst(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    qCLocalWorldConverter const& roConverter = r.pSkeleton->m_oConverter;
    // Copies the skeleton's own bone order and parent table, so both world pose benchmarks walk
    // the same hierarchy. The order is indexed by step and the parents by bone, and both must hold
    // at least 60 entries.
    std::vector<unsigned int> vuOrder(roConverter.m_vuOrder.GetData(), roConverter.m_vuOrder.GetData() + c_uBones);
    std::vector<unsigned int> vuParents(roConverter.m_vuParents.GetData(), roConverter.m_vuParents.GetData() + c_uBones);
    std::vector<glm::quat> vq(c_uCharacters * c_uBones);
    std::vector<glm::vec3> vv(c_uCharacters * c_uBones);
    for (unsigned int c = 0; c < c_uCharacters; ++c)
    {
        qCLocalAnimPose oLocal;
        // The local poses come from the engine's evaluator at the same times as in the benchmark
        // above, and are then converted to glm outside the timed loop.
        qCAnimEvalNode::ComuteLocalPoseOnce(*r.pSkeleton, *r.pWalk, float(c % 97) / 97.0f, oLocal);
        for (unsigned int b = 0; b < c_uBones; ++b)
        {
            qCAnimKeyTr const& k = oLocal.m_vKeys[b];
            vq[c * c_uBones + b] = glm::quat(k.m_qRotation.m_fW, k.m_qRotation.m_fX, k.m_qRotation.m_fY, k.m_qRotation.m_fZ);
            vv[c * c_uBones + b] = glm::vec3(k.m_v3Translation.m_fX, k.m_v3Translation.m_fY, k.m_v3Translation.m_fZ);
        }
    }
    std::vector<glm::mat4> vm(c_uCharacters * c_uBones);
    for (auto _ : a_rState)
    {
        for (unsigned int c = 0; c < c_uCharacters; ++c)
        {
            glm::mat4* const pOut = &vm[c * c_uBones];
            for (unsigned int u = 0; u < c_uBones; ++u)
            {
                // The order lists parents before children. Otherwise pOut[p] below would still
                // hold the matrix from the previous iteration, or an unset one in the first.
                unsigned int const b = vuOrder[u];
                glm::mat4 mLocal = glm::mat4_cast(vq[c * c_uBones + b]);
                // mat4_cast fills the rotation only, so the translation goes into the fourth
                // column with 1 as its last component.
                mLocal[3] = glm::vec4(vv[c * c_uBones + b], 1.0f);
                unsigned int const p = vuParents[b];
                // A parent number outside the 60 bones marks a root, whose local matrix is already
                // its world matrix. For the rest the parent stands on the left, because glm
                // multiplies column vectors.
                pOut[b] = p < c_uBones ? pOut[p] * mLocal : mLocal;
            }
        }
        benchmark::DoNotOptimize(vm.data());
    }
}
BENCHMARK(BM_WorldPose_GlmParentFirst)->Unit(benchmark::kMicrosecond);

// ---- 16-bit key decode

constexpr unsigned int c_uDecodedKeys = 1000000;

void BM_Decode_F2A2(benchmark::State& a_rState)
{
    std::vector<qCAnimKeyTr> vKeys(1024);
    for (unsigned int u = 0; u < vKeys.size(); ++u)
        vKeys[u] = _qBenchKey(u, u, 0.0f);
    qCF2A2AnimKeyQuantizer oCodec;
    // Setup sees the duration and all 1024 keys before any is quantized. The records below repeat
    // these very keys, so none falls outside what the codec was set up with.
    oCodec.Setup(1.0f, qCTBuffer<qCAnimKeyTr const>(vKeys.data(), unsigned(vKeys.size())));
    std::vector<qSF2A2AnimKey> vRecords(c_uDecodedKeys);
    // The million records cycle through the 1024 keys. Record 1536 takes key 512 at time 512 /
    // 1024 = 0.5. Quantizing happens before the loop, so only decoding is timed.
    for (unsigned int u = 0; u < c_uDecodedKeys; ++u)
        oCodec.Quantize(float(u % 1024) / 1024.0f, vKeys[u % 1024], vRecords[u]);
    std::vector<float> vfTimes(c_uDecodedKeys);
    std::vector<qCAnimKeyTr> vOut(c_uDecodedKeys);
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < c_uDecodedKeys; ++u)
            oCodec.Dequantize(vRecords[u], vfTimes[u], vOut[u]);
        benchmark::DoNotOptimize(vOut.data());
    }
}
BENCHMARK(BM_Decode_F2A2)->Unit(benchmark::kMillisecond);

void BM_Decode_MemcpyOf32ByteKeys(benchmark::State& a_rState)
{
    struct qSKey32
    {
        // Eight floats of 4 bytes give the 32 bytes of a key.
        float af[8];
    };
    std::vector<qSKey32> vIn(c_uDecodedKeys), vOut(c_uDecodedKeys);
    for (unsigned int u = 0; u < c_uDecodedKeys; ++u)
        vIn[u].af[0] = float(u);
    for (auto _ : a_rState)
    {
        std::memcpy(vOut.data(), vIn.data(), vIn.size() * sizeof(qSKey32));
        benchmark::DoNotOptimize(vOut.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Decode_MemcpyOf32ByteKeys)->Unit(benchmark::kMillisecond);

// ---- soft skinning

constexpr unsigned int c_uSkinVertices = 100000;

// Source mesh, target mesh, bone mapping and pose for both skinning benchmarks. The constructor
// calls _qBenchRig, so the rig is complete before this object is and outlives it at exit, which
// matters because the mapping is bound to the rig's skeleton.
struct qSBenchSkin
{
    qSTriangleMesh oSource, oTarget;
    qCMeshToSkeletonMapping oMapping;
    qCWorldAnimPose oPose;
    qSBenchSkin()
    {
        qSBenchRig& r = _qBenchRig();
        // Names go in by skeleton order, so bone index b in the mesh means bone b of the skeleton.
        // BM_Skin_GlmLoop depends on this, as it uses the mesh's indices on skeleton matrices
        // without a mapping.
        for (unsigned int b = 0; b < c_uBones; ++b)
            oSource.m_vsBoneNames.AddParam(r.pSkeleton->m_vBones[b].m_sName);
        oSource.AddVertices(c_uSkinVertices);
        oTarget.AddVertices(c_uSkinVertices);
        auto* const pLayer = oSource.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
        for (unsigned int v = 0; v < c_uSkinVertices; ++v)
        {
            // Lays the vertices out in rows of 100. Vertex 250 is at x = 50 * 0.01 = 0.5 and y = 2
            // * 0.001 = 0.002, the row number coming from whole-number division.
            oSource.m_vVertices[v].m_v3Position = qCVec3(float(v % 100) * 0.01f, float(v / 100) * 0.001f, 0.1f);
            oSource.m_vVertices[v].m_v3Normal = qCVec3(0.0f, 0.0f, 1.0f);
            for (unsigned int k = 0; k < 4; ++k)
            {
                // Four different bones for each vertex, 7 apart with wrap-around: vertex 55 gets
                // 55, 2, 9 and 16. The indices stay below 60 and so fit a byte, and four weights
                // of 0.25 add up to exactly 1.
                pLayer->m_vtData[v].m_auIndices[k] = uint8_t((v + k * 7) % c_uBones);
                pLayer->m_vtData[v].m_afWeights[k] = 0.25f;
            }
        }
        // Binding comes after the bone names and weights are filled in, and before any call to
        // SoftSkinMesh uses the mapping.
        oMapping.Bind(oSource, r.pSkeleton);
        qCAnimEvalNode::ComuteWorldPoseOnce(*r.pSkeleton, *r.pWalk, 0.3f, oPose);
    }
};
qSBenchSkin& _qBenchSkin()
{
    static qSBenchSkin s_o;
    return s_o;
}

void BM_Skin_SoftSkinMesh(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    qSBenchSkin& s = _qBenchSkin();
    for (auto _ : a_rState)
    {
        // Reads one mesh and writes another, so the source keeps its bind positions and each
        // iteration does the same work.
        r.pSkeleton->SoftSkinMesh(s.oSource, s.oTarget, s.oPose.m_vMatrices, s.oMapping);
        benchmark::DoNotOptimize(s.oTarget.m_vVertices.GetData());
    }
}
BENCHMARK(BM_Skin_SoftSkinMesh)->Unit(benchmark::kMillisecond);

void BM_Skin_GlmLoop(benchmark::State& a_rState)
{
    qSBenchRig& r = _qBenchRig();
    qSBenchSkin& s = _qBenchSkin();
    std::vector<glm::mat4> vPose(c_uBones), vInverse(c_uBones), vSkin(c_uBones);
    for (unsigned int b = 0; b < c_uBones; ++b)
    {
        // Row vectors stored by rows read as column vectors stored by columns.
        vPose[b] = glm::make_mat4(&s.oPose.m_vMatrices[b].m_af[0][0]);
        vInverse[b] = glm::make_mat4(&r.pSkeleton->m_vBones[b].m_oInvBindPose.m_af[0][0]);
    }
    std::vector<glm::vec3> vPositions(c_uSkinVertices), vNormals(c_uSkinVertices), vOutP(c_uSkinVertices),
        vOutN(c_uSkinVertices);
    std::vector<glm::uvec4> vIndices(c_uSkinVertices);
    std::vector<glm::vec4> vWeights(c_uSkinVertices);
    // The layer hands out an untyped buffer. This cast is right only because the layer was added
    // under this name as a qCSkinningVertexLayer, with one weights record per vertex.
    qSSkinningWeights const* const pWeights = static_cast<qSSkinningWeights const*>(
        s.oSource.FindVeryexLayer(qIVertexLayer::c_sNameSkinning)->GetDataBuffer());
    for (unsigned int v = 0; v < c_uSkinVertices; ++v)
    {
        qCVec3 const& p = s.oSource.m_vVertices[v].m_v3Position;
        vPositions[v] = glm::vec3(p.m_fX, p.m_fY, p.m_fZ);
        // The same normal the fixture gives to each source vertex, so it is written out instead of
        // read back.
        vNormals[v] = glm::vec3(0.0f, 0.0f, 1.0f);
        vIndices[v] = glm::uvec4(pWeights[v].m_auIndices[0], pWeights[v].m_auIndices[1], pWeights[v].m_auIndices[2],
                                 pWeights[v].m_auIndices[3]);
        vWeights[v] = glm::vec4(pWeights[v].m_afWeights[0], pWeights[v].m_afWeights[1], pWeights[v].m_afWeights[2],
                                pWeights[v].m_afWeights[3]);
    }
    for (auto _ : a_rState)
    {
        // The inverse bind matrix acts first, taking a vertex into its bone's space, and the world
        // pose then places it. This product is rebuilt inside the timed loop, once per bone and
        // not per vertex.
        for (unsigned int b = 0; b < c_uBones; ++b)
            vSkin[b] = vPose[b] * vInverse[b];
        for (unsigned int v = 0; v < c_uSkinVertices; ++v)
        {
            glm::vec3 p(0.0f), n(0.0f);
            for (int k = 0; k < 4; ++k)
            {
                glm::mat4 const& m = vSkin[vIndices[v][k]];
                // The fourth component of 1 lets the bone's translation move the position.
                p += glm::vec3(m * glm::vec4(vPositions[v], 1.0f)) * vWeights[v][k];
                // Here it is 0, so a normal is turned but not moved. The blended normal is not
                // brought back to unit length.
                n += glm::vec3(m * glm::vec4(vNormals[v], 0.0f)) * vWeights[v][k];
            }
            vOutP[v] = p;
            vOutN[v] = n;
        }
        benchmark::DoNotOptimize(vOutP.data());
        benchmark::DoNotOptimize(vOutN.data());
    }
}
BENCHMARK(BM_Skin_GlmLoop)->Unit(benchmark::kMillisecond);
}  // namespace
