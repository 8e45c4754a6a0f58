// Tests only: an engine with the plug-ins attached as the game attaches
// them, and makers of emitter atomics of standard classes whose blocks the
// tests fill through the class's offsets.
#pragma once

#include <gtest/gtest.h>

#include "SceneLib/plugin/prtstd/LpPrtStdBlocks.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/plugin/skin2/LpTestSkin.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpTestTextures.h"

struct LpPrtStdEmitTest : ::testing::Test {
    LpSkinTestEngine m_engine;
    void SetUp() override { ASSERT_TRUE(m_engine.Ready()); }
};

// The block of a code in an emitter, looked up in its class's table.
template <typename T>
T *LpPrtStdTestBlock(LpPrtStdEmitter *e, LwInt32 iCode) {
    const LwInt32 i = LpPrtStdPropTabGetPropOffset(e->eClass->table, iCode);
    return i < 0 ? nullptr : reinterpret_cast<T *>(reinterpret_cast<LwUInt8 *>(e) + i);
}
template <typename T>
T *LpPrtStdTestParticle(const LpPrtStdPClass *c, LwUInt8 *p, LwInt32 iCode) {
    const LwInt32 i = LpPrtStdPropTabGetPropOffset(c->table, iCode);
    return i < 0 ? nullptr : reinterpret_cast<T *>(p + i);
}

// An atomic carrying one emitter of the standard classes of these flags, the
// particle class set with batches of iPerBatch. The classes' creation
// references go to the emitter.
inline LpAtomic *LpPrtStdTestAtomic(LwInt32 iEFlags, LwInt32 iPFlags, LwInt32 iPerBatch) {
    LpPrtStdEClass *ec = LpPrtStdEClassStdCreate(iEFlags);
    LpPrtStdPClass *pc = LpPrtStdPClassStdCreate(iPFlags);
    LpAtomic *a = ec && pc ? LpPrtStdAtomicCreate(ec, nullptr) : nullptr;
    if (a) {
        LpPrtStdEmitterSetPClass(LpPrtStdAtomicGetEmitter(a), pc, iPerBatch);
    }
    if (ec) {
        LpPrtStdEClassDestroy(ec);
    }
    if (pc) {
        LpPrtStdPClassDestroy(pc);
    }
    return a;
}

// Destroys an atomic with the frame it hangs on.
inline void LpPrtStdTestDestroy(LpAtomic *a) {
    auto *f = static_cast<LwFrame *>(a->object.object.parent);
    LpAtomicSetFrame(a, nullptr);
    LpAtomicDestroy(a);
    if (f) {
        LwFrameDestroy(f);
    }
}

// An atomic as its stream chunk (type 20, with its geometry and extensions).
inline std::vector<LwUInt8> LpPrtStdTestAtomicBytes(const LpAtomic *a) {
    return LpTestSkinWritten([&](LwStream *s) { LpAtomicStreamWrite(a, s); });
}

// Reads what a reader takes from bytes on a memory stream.
template <typename Reader>
auto LpPrtStdTestRead(const std::vector<LwUInt8> &b, Reader &&read) {
    LwMemory mem = {const_cast<LwUInt8 *>(b.data()), LwUInt32(b.size())};
    LwStream *s = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    auto result = LpTestWithTextures([&] { return read(s); });
    LwStreamClose(s, nullptr);
    return result;
}

inline LpAtomic *LpPrtStdTestReadAtomic(const std::vector<LwUInt8> &b) {
    return LpPrtStdTestRead(b, [](LwStream *s) {
        return LwStreamFindChunk(s, 20, nullptr, nullptr) ? LpAtomicStreamRead(s) : nullptr;
    });
}

inline LwInt32 LpPrtStdTestCount(const LpAtomic *a) {
    LwInt32 n = 0;
    _lpPrtStdRingForAll(LpPrtStdAtomicGetEmitter(a), [&](LpPrtStdEmitter *) { return ++n, true; });
    return n;
}
