// Malformed-stream rows of the particle streams: stand-alone atomics that
// carry emitters with their classes embedded (every standard block set, a
// texture, two emitters in a ring, each advanced shape), an old version-2
// chunk, and the global data of tables and classes. Read emitters carry the
// from-stream flag, so atomics rewrite stably from the second trip.
#include <algorithm>
#include <map>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "SceneLib/world/LpTestTextures.h"

namespace {

using namespace lwmalformed;

// An atomic with a frameless geometry and one emitter per class pair.
LpAtomic *PrtRowAtomic(const std::vector<std::pair<LpPrtStdEClass *, LpPrtStdPClass *>> &classes) {
    LpAtomic *a = nullptr;
    for (const auto &[ec, pc] : classes) {
        if (!a) {
            a = LpPrtStdAtomicCreate(ec, nullptr);
            LpPrtStdEmitterSetPClass(LpPrtStdAtomicGetEmitter(a), pc, 6);
        } else {
            LpPrtStdEmitter *e = LpPrtStdEmitterCreate(ec, nullptr);
            LpPrtStdEmitterSetPClass(e, pc, 3);
            LpPrtStdAtomicAddEmitter(a, e);
        }
        LpPrtStdEClassDestroy(ec);
        LpPrtStdPClassDestroy(pc);
    }
    return a;
}

Bytes PrtRowWritten(LpAtomic *a) {
    Bytes b = Written([&](LwStream *s) { LpAtomicStreamWrite(a, s); });
    LpAtomicDestroy(a);
    return b;
}

LpPrtStdEmitterStandard *PrtRowBasics(LpAtomic *a) {
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    return reinterpret_cast<LpPrtStdEmitterStandard *>(reinterpret_cast<LwUInt8 *>(e) +
                                                       LpPrtStdPropTabGetPropOffset(e->eClass->table, 1));
}

std::vector<Bytes> ParticleAtomicSeeds() {
    std::vector<Bytes> seeds;
    for (LwInt32 iFlags : {0x01, 0x03, 0x05, 0x09, 0x11, 0x21, 0x41, 0x7F}) {
        LpAtomic *a = PrtRowAtomic({{LpPrtStdEClassStdCreate(iFlags), LpPrtStdPClassStdCreate(0xFE)}});
        PrtRowBasics(a)->spinSpeed = 0.25f;
        seeds.push_back(PrtRowWritten(a));
    }
    {
        LpAtomic *a = PrtRowAtomic({{LpPrtStdEClassStdCreate(0x05), LpPrtStdPClassStdCreate(0x4A)}});
        LwTexture *pTexture = LpTestRasterlessTexture("spark", "");
        PrtRowBasics(a)->texture = pTexture;
        seeds.push_back(PrtRowWritten(a));
        LwTextureDestroy(pTexture);
    }
    seeds.push_back(PrtRowWritten(PrtRowAtomic({{LpPrtStdEClassStdCreate(0x21), LpPrtStdPClassStdCreate(0x42)},
                                                {LpPrtStdEClassStdCreate(0x03), LpPrtStdPClassStdCreate(0x46)}})));
    const LpPrtAdvClassCreateParams p = {3, 1, 0, 0, 0};
    for (LwInt32 iShape = 1; iShape <= 3; ++iShape) {
        LpAtomic *a = PrtRowAtomic({{LpPrtAdvEClassStdCreate(0x21 | iShape << 16, &p), LpPrtAdvPClassStdCreate(0x42, &p)}});
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
        const LwInt32 iList = LpPrtStdPropTabGetPropOffset(e->eClass->table, PropAdvPointList);
        if (iList >= 0) {
            auto *l = reinterpret_cast<LpPrtAdvPointList *>(reinterpret_cast<LwUInt8 *>(e) + iList);
            l->pointCount = 3;
            l->withDirections = 1;
            for (LwInt32 i = 0; i < 3; ++i) {
                l->points[i] = {float(i), 1.0f, 0.5f};
                l->directions[i] = {0.0f, 0.0f, 1.0f};
            }
        }
        seeds.push_back(PrtRowWritten(a));
    }
    return seeds;
}

// The count word's top byte is the version: 2 leaves the spin speed unread,
// the last four bytes of the particle sub-chunk.
std::vector<Bytes> VersionTwoSeeds() {
    Bytes b = PrtRowWritten(PrtRowAtomic({{LpPrtStdEClassStdCreate(0x01), LpPrtStdPClassStdCreate(0x40)}}));
    for (const ChunkAt &c : Chunks(b)) {
        if (Word(b, c.m_uAt) == lwID_PRTSTDPLUGIN) {
            b[c.PayloadBegin() + 3] = 2;
        }
    }
    return {b};
}

bool ReadParticleAtomic(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_ATOMIC, nullptr, nullptr)) {
        return false;
    }
    LpAtomic *a = LpTestWithTextures([&] { return LpAtomicStreamRead(in); });
    if (!a) {
        return false;
    }
    const bool bWritten = LpAtomicStreamWrite(a, out) != nullptr;
    LpAtomicDestroy(a);
    return bWritten;
}

std::vector<Bytes> GlobalDataSeeds() {
    const LpPrtAdvClassCreateParams p = {2, 0, 1, 1, 1};
    LpPrtStdEClass *aE[] = {LpPrtStdEClassStdCreate(0x01), LpPrtStdEClassStdCreate(0x7F),
                            LpPrtAdvEClassStdCreate(0x10221, &p)};
    LpPrtStdPClass *aP[] = {LpPrtStdPClassStdCreate(0x46), LpPrtAdvPClassStdCreate(0x1642, &p)};
    Bytes b = Written([](LwStream *s) { LpPrtStdGlobalDataStreamWrite(s); });
    for (LpPrtStdEClass *c : aE) {
        LpPrtStdEClassDestroy(c);
    }
    for (LpPrtStdPClass *c : aP) {
        LpPrtStdPClassDestroy(c);
    }
    return {b};
}

// What a ring holds and how often each member is referenced.
template <typename T>
std::map<T *, LwInt32> PrtRowCounts(T *pRing) {
    std::map<T *, LwInt32> m;
    _lpPrtStdRingForAll(pRing, [&](T *x) { return m[x] = x->referenceCount, true; });
    return m;
}

// Releases the references a read added to a ring's members.
template <typename T>
void PrtRowRelease(T *&rpRing, const std::map<T *, LwInt32> &before, LwInt32 (*fpDestroy)(T *)) {
    for (const auto &[x, n] : PrtRowCounts(rpRing)) {
        const auto it = before.find(x);
        for (LwInt32 i = n - (it == before.end() ? 0 : it->second); i > 0; --i) {
            fpDestroy(x);
        }
    }
}

// Global data as sets: a read makes the rings' members in stream order, so
// the newest-first order of the next write turns them round; what must stay
// is which tables and classes there are. Each section's chunks, sorted.
bool PrtRowSections(const Bytes &b, std::vector<std::vector<Bytes>> &sections) {
    size_t at = lwCHUNKHEADERSIZE + 4;
    for (int iSection = 0; iSection < 3; ++iSection) {
        if (at + 4 > b.size()) {
            return false;
        }
        const LwUInt32 n = Word(b, at);
        at += 4;
        std::vector<Bytes> chunks;
        for (LwUInt32 i = 0; i < n; ++i) {
            if (at + lwCHUNKHEADERSIZE > b.size()) {
                return false;
            }
            const size_t end = at + lwCHUNKHEADERSIZE + Word(b, at + 4);
            if (end > b.size()) {
                return false;
            }
            chunks.emplace_back(b.begin() + long(at), b.begin() + long(end));
            at = end;
        }
        std::sort(chunks.begin(), chunks.end());
        sections.push_back(chunks);
    }
    return at == b.size();
}

bool SameGlobalData(const Bytes &a, const Bytes &b) {
    std::vector<std::vector<Bytes>> sa, sb;
    return a.size() == b.size() && PrtRowSections(a, sa) && PrtRowSections(b, sb) && sa == sb &&
           std::equal(a.begin(), a.begin() + lwCHUNKHEADERSIZE + 4, b.begin());
}

// Reads global data, writes the rings back, then leaves them as it found them.
bool ReadGlobalData(LwStream *in, LwStream *out) {
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    const auto tables = PrtRowCounts(g.propTabRing);
    const auto eClasses = PrtRowCounts(g.eClassRing);
    const auto pClasses = PrtRowCounts(g.pClassRing);
    bool bOk = LwStreamFindChunk(in, 37, nullptr, nullptr) && LpPrtStdGlobalDataStreamRead(in);
    g.readVersion = 0;
    bOk = bOk && LpPrtStdGlobalDataStreamWrite(out);
    PrtRowRelease(g.pClassRing, pClasses, LpPrtStdPClassDestroy);
    PrtRowRelease(g.eClassRing, eClasses, LpPrtStdEClassDestroy);
    PrtRowRelease(g.propTabRing, tables, LpPrtStdPropTabDestroy);
    return bOk;
}

}  // namespace

LW_MALFORMED_ROW(kParticleAtomicRow) = {
    .m_pName = "particle atomic",
    .m_fpSeeds = ParticleAtomicSeeds,
    .m_fpRead = ReadParticleAtomic,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = LtAnimAttachForRows,
};

LW_MALFORMED_ROW(kParticleAtomicV2Row) = {
    .m_pName = "particle atomic, version 2",
    .m_fpSeeds = VersionTwoSeeds,
    .m_fpRead = ReadParticleAtomic,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = LtAnimAttachForRows,
};

LW_MALFORMED_ROW(kParticleGlobalDataRow) = {
    .m_pName = "particle global data",
    .m_fpSeeds = GlobalDataSeeds,
    .m_fpRead = ReadGlobalData,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameGlobalData,
    .m_fpAttach = LtAnimAttachForRows,
};
