// Tests only: an engine with the plug-ins attached as the game attaches them
// (world, skin, hierarchical animation, the animation toolkit), the skins
// the skin tests and harness rows share, and the older atomic skin chunk,
// which no writer makes, put together by hand.
#pragma once

#include <cstring>
#include <vector>

#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorld.h"

inline bool LpSkinAttachAsTheGame() { return LpWorldPluginAttach() && LpSkinPluginAttach() && LtAnimAttachAsTheGame(); }

struct LpSkinTestEngine : LwTestEngine {
    bool m_bAttached = false;
    LpSkinTestEngine() : LwTestEngine(lwENGINEFLAG_FREELISTSOFF, false) {
        m_bAttached = m_bInit && LpSkinAttachAsTheGame();
        if (m_bAttached) {
            Open();
            Start();
        }
    }
    bool Ready() const { return m_bAttached && m_bStart; }
};

// The arrays of a skin, as a caller hands them over.
struct LpTestSkinArrays {
    std::vector<LwMatrixWeights> weights;
    std::vector<LwUInt32> indices;
    std::vector<LwMatrix> matrices;
};

inline LwUInt32 LpTestPackBones(LwUInt32 a, LwUInt32 b = 0, LwUInt32 c = 0, LwUInt32 d = 0) {
    return a | b << 8 | c << 16 | d << 24;
}

// Vertex v leans on bone v % B and, less, on the next one; the matrices are
// translations told apart by their bone.
inline LpTestSkinArrays LpTestSkinPattern(LwUInt32 uVertices, LwUInt32 uBones) {
    LpTestSkinArrays a;
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        a.weights.push_back({0.75f, 0.25f, 0.0f, 0.0f});
        a.indices.push_back(LpTestPackBones(v % uBones, (v + 1) % uBones));
    }
    for (LwUInt32 b = 0; b < uBones; ++b) {
        LwMatrix m = {};
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.pos = LwV3d{float(b), -0.5f * float(b), 0.25f};
        m.flags = 0x20003;
        a.matrices.push_back(m);
    }
    return a;
}

inline LpSkin *LpTestSkinCreate(const LpTestSkinArrays &a, LwUInt32 uBones) {
    return LpSkinCreate(LwUInt32(a.weights.size()), uBones, a.weights.data(), a.indices.data(), a.matrices.data());
}

// Three bones split for a limit of 2 into two meshes of one run each.
inline LpSkin *LpTestSkinSplit(LpSkin *pSkin) {
    if (!_lpSkinSplitDataCreate(pSkin, 2, 3, 2, 2)) {
        return nullptr;
    }
    const LwUInt8 aRemap[3] = {0, 1, 0};
    std::memcpy(pSkin->boneRemap, aRemap, 3);
    pSkin->meshRleCount[0] = {0, 1};
    pSkin->meshRleCount[1] = {1, 1};
    pSkin->meshRle[0] = {0, 2};
    pSkin->meshRle[1] = {2, 1};
    return pSkin;
}

// What a writer puts in a memory stream.
template <typename Writer>
std::vector<LwUInt8> LpTestSkinWritten(Writer &&write) {
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    write(s);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(s, &mem);
    std::vector<LwUInt8> bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

// An atomic chunk as the writer makes it, with the older skin chunk appended
// to the atomic's extension: bone count, a skipped word, the indices and
// weights, then per bone 12 skipped bytes and its matrix.
inline std::vector<LwUInt8> LpTestLegacySkinAtomic(const LpAtomic *pAtomic, const LpTestSkinArrays &a) {
    std::vector<LwUInt8> atomic = LpTestSkinWritten([&](LwStream *s) { LpAtomicStreamWrite(pAtomic, s); });
    const LwUInt32 uBones = LwUInt32(a.matrices.size()), uVertices = LwUInt32(a.weights.size());
    const LwUInt32 uPayload = 8 + 20 * uVertices + 76 * uBones;
    std::vector<LwUInt8> chunk = LpTestSkinWritten([&](LwStream *s) {
        _lwStreamWriteVersionedChunkHeader(s, LwInt32(lwID_SKINPLUGIN), LwInt32(uPayload), 0x35000, 0);
        const LwInt32 aHead[2] = {LwInt32(uBones), 0x0BADF00D};
        LwStreamWriteInt32(s, aHead, sizeof aHead);
        LwStreamWriteInt32(s, reinterpret_cast<const LwInt32 *>(a.indices.data()), 4 * uVertices);
        LwStreamWriteReal(s, &a.weights[0].w0, 16 * uVertices);
        for (const LwMatrix &m : a.matrices) {
            const LwInt32 aSkipped[3] = {1, 2, 3};
            LwStreamWriteInt32(s, aSkipped, sizeof aSkipped);
            LwStreamWriteReal(s, &m.right.x, 64);
        }
    });
    // The atomic's extension is its last chunk: it and the atomic grow by the new sub-chunk.
    const LwUInt32 uExtension = LwUInt32(_lwPluginRegistryGetSize(&atomicTKList, pAtomic));
    const size_t uExtensionAt = atomic.size() - uExtension - lwCHUNKHEADERSIZE;
    for (size_t uAt : {size_t(4), uExtensionAt + 4}) {
        LwUInt32 uSize;
        std::memcpy(&uSize, &atomic[uAt], 4);
        uSize += LwUInt32(chunk.size());
        std::memcpy(&atomic[uAt], &uSize, 4);
    }
    atomic.insert(atomic.end(), chunk.begin(), chunk.end());
    return atomic;
}
