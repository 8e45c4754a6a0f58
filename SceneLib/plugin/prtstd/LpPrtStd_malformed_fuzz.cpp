// Malformed-stream rows of the particle streams: stand-alone atomics that
// carry emitters with their classes embedded (every standard block set, a
// texture, two emitters in a ring, each advanced shape), an old version-2
// chunk, and the global data of tables and classes. Read emitters carry the
// from-stream flag, so atomics rewrite stably from the second trip, their
// orientation matrices within the drift of orthonormalisation.
#include <algorithm>
#include <bit>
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

// Gives every key of every keyed or step block of an emitter distinct values.
void PrtRowFillKeys(LpPrtStdEmitter *e) {
    const struct {
        LwInt32 iCode, iHeader, iFloats;
    } aBlocks[] = {{PropAdvColourKeys, 32, 10}, {PropAdvUvKeys, 40, 10}, {PropAdvUvSteps, 40, 10}, {PropAdvSizeKeys, 32, 6}};
    for (const auto &b : aBlocks) {
        const LwInt32 iAt = LpPrtStdPropTabGetPropOffset(e->eClass->table, b.iCode);
        if (iAt < 0) {
            continue;
        }
        LwUInt8 *pHead = reinterpret_cast<LwUInt8 *>(e) + iAt;
        const LwInt32 n = *reinterpret_cast<LwInt32 *>(pHead);
        auto *f = reinterpret_cast<float *>(pHead + b.iHeader);
        for (LwInt32 i = 0; i < n * b.iFloats; ++i) {
            f[i] = 0.125f * float(i + 1);
        }
    }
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
    // Sub-emission; keyed colour, texture-coordinate and size curves; texture steps.
    const LpPrtAdvClassCreateParams k = {0, 0, 2, 3, 2};
    const struct {
        LwInt32 iE, iP;
    } aFurther[] = {{0x121, 0x142}, {0x1617, 0x162C}, {0x825, 0x848}};
    for (const auto &c : aFurther) {
        LpAtomic *a = PrtRowAtomic({{LpPrtAdvEClassStdCreate(c.iE, &k), LpPrtAdvPClassStdCreate(c.iP, &k)}});
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
        PrtRowFillKeys(e);
        const LwInt32 iSub = LpPrtStdPropTabGetPropOffset(e->eClass->table, PropAdvSubEmission);
        if (iSub >= 0) {
            *reinterpret_cast<LpPrtAdvSubEmission *>(reinterpret_cast<LwUInt8 *>(e) + iSub) = {0.5f, 0.25f, 0.75f, 0.125f,
                                                                                                nullptr};
        }
        seeds.push_back(PrtRowWritten(a));
    }
    // An orientation matrix flagged orthonormal that is far from it (a tiny
    // and a huge right, no up, a NaN in the position): every read and write
    // orthonormalises it again, and the axes drift by rounding each time.
    {
        LpAtomic *a = PrtRowAtomic({{LpPrtStdEClassStdCreate(0x41), LpPrtStdPClassStdCreate(0x42)}});
        LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
        const LwInt32 iAt = LpPrtStdPropTabGetPropOffset(e->eClass->table, PropEmitterOrientation);
        auto *o = reinterpret_cast<LpPrtStdEmitterPrtMatrix *>(reinterpret_cast<LwUInt8 *>(e) + iAt);
        const float fBig = std::bit_cast<float>(0x5B5B5B5Bu);
        o->matrix.right = {std::bit_cast<float>(0x20000000u), 0.0f, std::bit_cast<float>(0xF8000000u)};
        o->matrix.up = {0.0f, 0.0f, 0.0f};
        o->matrix.at = {fBig, fBig, fBig};
        o->matrix.pos = {fBig, std::bit_cast<float>(0x005B5B5Bu), std::bit_cast<float>(0xFFFFFFFFu)};
        o->matrix.flags = lwMATRIXTYPEORTHONORMAL;
        o->matrixActive = 1;
        seeds.push_back(PrtRowWritten(a));
    }
    // A block far larger than the record that fills it (a property of no
    // known code takes 9000 bytes and writes none), in a particle sub-chunk
    // padded to room for it: the record is refused whatever the padding, as
    // its write-back without the padding would be.
    {
        LpPrtStdEClass *ec = LpPrtStdEClassStdCreate(0x01);
        const LwInt32 iCode = 0x00BEEF00, iSize = 9000;
        LpPrtStdPropertyTable *t = LpPrtStdPropTabAppend(ec->table, 1, &iCode, &iSize);
        LpPrtStdEClass *big = LpPrtStdEClassCreate();
        LpPrtStdEClassSetPropTab(big, t);
        LpPrtStdEClassStdSetupCB(big);
        big->id = 0x1617;
        LpPrtStdPropTabDestroy(t);
        LpPrtStdEClassDestroy(ec);
        Bytes b = PrtRowWritten(PrtRowAtomic({{big, LpPrtStdPClassStdCreate(0x42)}}));
        const std::vector<ChunkAt> chunks = Chunks(b);
        for (const ChunkAt &c : chunks) {
            if (Word(b, c.m_uAt) == lwID_PRTSTDPLUGIN) {
                seeds.push_back(Grown(b, chunks, c.PayloadBegin() + Word(b, c.m_uAt + 4), 600, 0x5B));
                break;
            }
        }
    }
    return seeds;
}

// The bytes without the four at uAt, every chunk holding them shorter by four.
Bytes PrtRowCut(const Bytes &seed, size_t uAt) {
    Bytes b = seed;
    for (const ChunkAt &c : Chunks(seed)) {
        const size_t uEnd = c.PayloadBegin() + Word(seed, c.m_uAt + 4);
        if (c.PayloadBegin() <= uAt && uAt < uEnd) {
            b = WithWord(b, c.m_uAt + 4, Word(seed, c.m_uAt + 4) - 4);
        }
    }
    b.erase(b.begin() + long(uAt), b.begin() + long(uAt + 4));
    return b;
}

// Replaces the sizes of an embedded table found by its codes and sizes.
void PrtRowRetable(Bytes &b, const std::vector<LwUInt32> &codes, const std::vector<LwUInt32> &from,
                   const std::vector<LwUInt32> &to) {
    std::vector<LwUInt32> want = codes;
    want.insert(want.end(), from.begin(), from.end());
    for (size_t at = 0; at + 4 * want.size() <= b.size(); ++at) {
        bool bHere = true;
        for (size_t i = 0; i < want.size() && bHere; ++i) {
            bHere = Word(b, at + 4 * i) == want[i];
        }
        if (bHere) {
            for (size_t i = 0; i < to.size(); ++i) {
                b = WithWord(b, at + 4 * (codes.size() + i), to[i]);
            }
            return;
        }
    }
}

// A colour-keyed emitter as an old stream holds it: the older table sizes,
// no spin speed, one key read where creation made room for two, so the
// particle arrays are placed again from the count read.
Bytes VersionTwoKeyedSeed() {
    const LpPrtAdvClassCreateParams k = {0, 0, 2, 0, 0};
    LpAtomic *a = PrtRowAtomic({{LpPrtAdvEClassStdCreate(0x201, &k), LpPrtAdvPClassStdCreate(0x204, &k)}});
    LpPrtStdEmitter *e = LpPrtStdAtomicGetEmitter(a);
    PrtRowFillKeys(e);
    *reinterpret_cast<LwInt32 *>(reinterpret_cast<LwUInt8 *>(e) +
                                 LpPrtStdPropTabGetPropOffset(e->eClass->table, PropAdvColourKeys)) = 1;
    Bytes b = PrtRowWritten(a);
    PrtRowRetable(b, {0, 1, PropAdvColourKeys}, {72, 192, 112}, {72, 176, 96});
    PrtRowRetable(b, {0, 2, PropAdvColourKeys}, {16, 32, 76}, {16, 32, 104});
    for (const ChunkAt &c : Chunks(b)) {
        if (Word(b, c.m_uAt) == lwID_PRTSTDPLUGIN) {
            b[c.PayloadBegin() + 3] = 2;
            // The spin speed ends the standard payload, before the 44 bytes of the keys.
            return PrtRowCut(b, c.PayloadBegin() + Word(b, c.m_uAt + 4) - 48);
        }
    }
    return {};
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
    return {b, VersionTwoKeyedSeed()};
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
    .m_fpSame = SameAllowingMatrixDrift,
    .m_fpAttach = LtAnimAttachForRows,
};

LW_MALFORMED_ROW(kParticleAtomicV2Row) = {
    .m_pName = "particle atomic, version 2",
    .m_fpSeeds = VersionTwoSeeds,
    .m_fpRead = ReadParticleAtomic,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameAllowingMatrixDrift,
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
