// The table of the malformed-stream harness: for each chunk type the library
// reads, writer-made seeds and a reader that writes back what it read. Shared
// by the GoogleTest harness and the fuzz target; each reader of a chunk type
// adds its row to kEntries. Tests only.
#pragma once

#include "SceneLib/src/plcore/LwChunkGroup.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwPluginStream.h"
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwTestHost.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lwmalformed {

using Bytes = std::vector<LwUInt8>;

// ---- Helpers for seeds ------------------------------------------------------

// Runs a writer into a memory stream and returns its bytes.
template <typename Writer>
Bytes Written(Writer &&write) {
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    write(out);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(out, &mem);
    Bytes bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

// ---- Readers of this library's chunk types ------------------------------------
// Each reads one object from `in`; on success it writes the object to `out`
// with the type's writer, frees it and answers true.

inline bool ReadString(LwStream *in, LwStream *out) {
    LwChar *text = _lwStringStreamFindAndRead(nullptr, 0, in);
    if (!text)
        return false;
    _lwStringStreamWrite(text, out);
    _lwStringDestroy(text);
    return true;
}

// The bounded form, as texture-name readers call it.
inline bool ReadStringInBuffer(LwStream *in, LwStream *out) {
    LwChar name[32];
    if (!_lwStringStreamFindAndRead(name, sizeof name, in))
        return false;
    _lwStringStreamWrite(name, out);
    return true;
}

inline bool ReadMatrix(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_MATRIX, nullptr, nullptr))
        return false;
    LwMatrix *m = LwMatrixStreamRead(in, nullptr);
    if (!m)
        return false;
    LwMatrixStreamWrite(m, out);
    LwMatrixDestroy(m);
    return true;
}

inline bool ReadMatrixInfo(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_MATRIX, nullptr, nullptr))
        return false;
    LwMatrixChunkInfo info;
    LwInt32 size;
    if (!LwMatrixChunkInfoRead(in, &info, &size))
        return false;
    LwMatrix m = {};
    m.right = info.right;
    m.up = info.up;
    m.at = info.at;
    m.pos = info.pos;
    m.flags = 0;   // written raw: the info reader never orthonormalises
    LwMatrixStreamWrite(&m, out);
    return true;
}

inline bool ReadChunkGroup(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_CHUNKGROUPSTART, nullptr, nullptr))
        return false;
    LwChunkGroup *group = LwChunkGroupBeginStreamRead(in);
    if (!group)
        return false;
    LwChar *inner = _lwStringStreamFindAndRead(nullptr, 0, in);
    bool ok = inner && LwStreamFindChunk(in, lwID_CHUNKGROUPEND, nullptr, nullptr);
    if (ok) {
        LwChunkGroupEndStreamRead(group);
        LwChunkGroupBeginStreamWrite(group, out);
        _lwStringStreamWrite(inner, out);
        LwChunkGroupEndStreamWrite(group, out);
    }
    if (inner)
        _lwStringDestroy(inner);
    LwChunkGroupDestroy(group);
    return ok;
}

// An object kind with two streaming plug-ins: a fixed int32 (0x0F01) and a
// variable blob held in its own allocation (0x0F02), freed by its destructor.
inline LwPluginRegistry g_objectTKList = LwPluginRegistryMake(8);
inline LwInt32 g_intOffset = -1;
inline LwInt32 g_blobOffset = -1;
struct Blob {
    LwUInt8 *m_pData;
    LwUInt32 m_uSize;
};
inline Blob *BlobOf(const void *object) {
    return reinterpret_cast<Blob *>(static_cast<LwUInt8 *>(const_cast<void *>(object)) + g_blobOffset);
}

inline void RegisterObjectPlugins() {
    g_objectTKList = LwPluginRegistryMake(8);
    g_intOffset = _lwPluginRegistryAddPlugin(&g_objectTKList, 4, 0x0F01, nullptr, nullptr, nullptr);
    g_blobOffset = _lwPluginRegistryAddPlugin(
        &g_objectTKList, sizeof(Blob), 0x0F02,
        [](void *o, LwInt32, LwInt32) -> void * { *BlobOf(o) = {nullptr, 0}; return o; },
        [](void *o, LwInt32, LwInt32) -> void * { LwFree(BlobOf(o)->m_pData); return o; }, nullptr);
    _lwPluginRegistryAddPluginStream(
        &g_objectTKList, 0x0F01,
        [](LwStream *s, LwInt32 length, void *o, LwInt32 off, LwInt32) -> LwStream * {
            if (length != 4) {
                _lwErrorRecord(E_LW_READ);
                return nullptr;
            }
            return LwStreamReadInt32(s, reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(o) + off), 4);
        },
        [](LwStream *s, LwInt32, const void *o, LwInt32 off, LwInt32) {
            return LwStreamWriteInt32(s, reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(o) + off), 4);
        },
        [](const void *, LwInt32, LwInt32) -> LwInt32 { return 4; });
    _lwPluginRegistryAddPluginStream(
        &g_objectTKList, 0x0F02,
        [](LwStream *s, LwInt32 length, void *o, LwInt32, LwInt32) -> LwStream * {
            Blob *blob = BlobOf(o);
            if (blob->m_pData) {   // one blob per object
                _lwErrorRecord(E_LW_READ);
                return nullptr;
            }
            auto *data = static_cast<LwUInt8 *>(LwMalloc(static_cast<size_t>(length) + 1, 0x30F02));
            if (!data)
                return nullptr;
            *blob = {data, static_cast<LwUInt32>(length)};
            return LwStreamRead(s, data, blob->m_uSize) == blob->m_uSize ? s : nullptr;
        },
        [](LwStream *s, LwInt32, const void *o, LwInt32, LwInt32) {
            return LwStreamWrite(s, BlobOf(o)->m_pData, BlobOf(o)->m_uSize);
        },
        [](const void *o, LwInt32, LwInt32) -> LwInt32 { return static_cast<LwInt32>(BlobOf(o)->m_uSize); });
}

inline bool ReadExtension(LwStream *in, LwStream *out) {
    std::vector<uint64_t> storage((static_cast<size_t>(g_objectTKList.m_iSizeOfStruct) + 7) / 8);
    void *object = storage.data();
    if (!_lwPluginRegistryInitObject(&g_objectTKList, object))
        return false;
    bool ok = _lwPluginRegistryReadDataChunks(&g_objectTKList, in, object) != nullptr;
    if (ok)
        _lwPluginRegistryWriteDataChunks(&g_objectTKList, out, object);
    _lwPluginRegistryDeInitObject(&g_objectTKList, object);
    return ok;
}

inline Bytes ObjectSeed(LwInt32 value, const char *blob) {
    std::vector<uint64_t> storage((static_cast<size_t>(g_objectTKList.m_iSizeOfStruct) + 7) / 8);
    void *object = storage.data();
    _lwPluginRegistryInitObject(&g_objectTKList, object);
    *reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(object) + g_intOffset) = value;
    LwUInt32 size = static_cast<LwUInt32>(std::strlen(blob));
    auto *data = static_cast<LwUInt8 *>(LwMalloc(size + 1, 0x30F02));
    std::memcpy(data, blob, size);
    *BlobOf(object) = {data, size};
    Bytes bytes = Written([&](LwStream *s) { _lwPluginRegistryWriteDataChunks(&g_objectTKList, s, object); });
    _lwPluginRegistryDeInitObject(&g_objectTKList, object);
    return bytes;
}

// ---- The table ------------------------------------------------------------------

inline bool SameBytes(const Bytes &a, const Bytes &b) {
    return a == b;
}

inline float RealAt(const Bytes &b, size_t at) {
    float f;
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

// Orthonormal matrices are orthonormalised again at every read and write
// with the table square roots (12-bit mantissas), which moves the axes by up
// to about 1e-4 each time: their reals compare within 1e-3. Axes holding a
// NaN or an infinity have no fixed point under orthonormalisation, so such
// matrices compare by everything but their axes.
inline bool SameMatrixChunks(const Bytes &a, const Bytes &b) {
    if (a.size() != b.size() || a.size() % 4 != 0)
        return false;
    const size_t axesBegin = 24, axesEnd = 24 + 36, realsEnd = 24 + 48;
    bool finiteAxes = true;
    for (size_t at = axesBegin; at < axesEnd && at + 4 <= a.size(); at += 4)
        finiteAxes = finiteAxes && std::isfinite(RealAt(a, at)) && std::isfinite(RealAt(b, at));
    for (size_t at = 0; at < a.size(); at += 4) {
        if (std::memcmp(a.data() + at, b.data() + at, 4) == 0)
            continue;
        if (at < axesBegin || at >= realsEnd)
            return false;   // headers and flags are exact
        if (at < axesEnd && !finiteAxes)
            continue;
        float fa = RealAt(a, at), fb = RealAt(b, at);
        if (std::isnan(fa) && std::isnan(fb))
            continue;   // NaN payloads carry no value
        if (!(std::fabs(fa - fb) <= 1e-3f * (1.0f + std::fabs(fa))))
            return false;
    }
    return true;
}

struct LwMalformedEntry {
    const char *m_pName;
    std::vector<Bytes> (*m_fpSeeds)();      // writer-made (or hand-made where no writer exists)
    bool (*m_fpRead)(LwStream *in, LwStream *out);
    bool m_bSeedsRewriteExactly;           // write(read(seed)) == seed
    bool (*m_fpSame)(const Bytes &, const Bytes &) = SameBytes;   // how write(read(x)) compares with x
};

inline const LwMalformedEntry kEntries[] = {
    {"string", [] {
         return std::vector<Bytes>{Written([](LwStream *s) { _lwStringStreamWrite("texture_name", s); }),
                                   Written([](LwStream *s) { _lwStringStreamWrite("", s); })};
     }, ReadString, true},
    {"string in a 32-byte buffer", [] {
         return std::vector<Bytes>{Written([](LwStream *s) { _lwStringStreamWrite("mask", s); }),
                                   Written([](LwStream *s) { _lwStringStreamWrite(std::string(31, 'm').c_str(), s); })};
     }, ReadStringInBuffer, true},
    {"16-bit string", [] {   // read only: bytes by hand behind a versioned header
         return std::vector<Bytes>{Written([](LwStream *s) {
             _lwStreamWriteVersionedChunkHeader(s, lwID_UNICODESTRING, 8, 0x36003, 1);
             LwStreamWrite(s, "a\0b\0c\0\0\0", 8);
         })};
     }, ReadString, false},
    {"matrix", [] {
         LwMatrix rotation;
         LwMatrixSetIdentity(&rotation);
         LwV3d axis = {1, 2, 3}, t = {4, 5, 6};
         LwMatrixRotate(&rotation, &axis, 30.0f, lwCOMBINEREPLACE);
         LwMatrixTranslate(&rotation, &t, lwCOMBINEPOSTCONCAT);
         LwMatrix general = rotation;
         LwV3d s = {1, 2, 3};
         LwMatrixScale(&general, &s, lwCOMBINEPOSTCONCAT);
         return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&rotation, st); }),
                                   Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
     }, ReadMatrix, false, SameMatrixChunks},
    {"matrix chunk info", [] {
         LwMatrix general = {};
         general.right = {1, 2, 3};
         general.up = {4, 5, 6};
         general.at = {7, 8, 9};
         general.pos = {10, 11, 12};
         return std::vector<Bytes>{Written([&](LwStream *st) { LwMatrixStreamWrite(&general, st); })};
     }, ReadMatrixInfo, true},
    {"extension", [] {
         return std::vector<Bytes>{ObjectSeed(0x1234, "blob-data"), ObjectSeed(-1, "")};
     }, ReadExtension, true},
    {"chunk group", [] {
         LwChunkGroup *group = LwChunkGroupCreate();
         LwChunkGroupSetName(group, "group-name");
         Bytes bytes = Written([&](LwStream *s) {
             LwChunkGroupBeginStreamWrite(group, s);
             _lwStringStreamWrite("inside", s);
             LwChunkGroupEndStreamWrite(group, s);
         });
         LwChunkGroupDestroy(group);
         return std::vector<Bytes>{bytes};
     }, ReadChunkGroup, true},
};

// ---- Mutations --------------------------------------------------------------------

inline LwUInt32 Word(const Bytes &b, size_t at) {
    LwUInt32 w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

inline Bytes WithWord(Bytes b, size_t at, LwUInt32 w) {
    std::memcpy(b.data() + at, &w, 4);
    return b;
}

inline std::vector<std::pair<std::string, Bytes>> Mutations(const Bytes &seed, LwUInt32 uRandomSeed) {
    std::vector<std::pair<std::string, Bytes>> out;
    for (size_t n = 0; n < seed.size(); ++n)
        out.emplace_back("prefix " + std::to_string(n), Bytes(seed.begin(), seed.begin() + static_cast<long>(n)));
    for (size_t at = 0; at + 4 <= seed.size(); at += 4) {
        LwUInt32 w = Word(seed, at);
        for (LwUInt32 v : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, w + 1, w - 1, w * 16})
            out.emplace_back("word " + std::to_string(at) + " = " + std::to_string(v), WithWord(seed, at, v));
    }
    // Size fields: the word before each stamp in the readable window (the
    // writers' own and the versioned headers of hand-made seeds).
    for (size_t at = 4; at + 8 <= seed.size(); at += 4) {
        LwUInt32 stamp = Word(seed, at + 4), version = 0;
        _lwStreamDecodeStamp(stamp, &version, nullptr);
        if (stamp <= 0xFFFF || !_lwStreamVersionInWindow(version))
            continue;
        LwUInt32 size = Word(seed, at);
        for (LwInt32 d : {1, -1, 4, -4, 12, -12})
            out.emplace_back("size " + std::to_string(at) + " " + std::to_string(d),
                             WithWord(seed, at, size + static_cast<LwUInt32>(d)));
    }
    std::mt19937 random(uRandomSeed);
    for (int i = 0; i < 128 && !seed.empty(); ++i) {
        Bytes b = seed;
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            b[random() % b.size()] ^= static_cast<LwUInt8>(1u << (random() % 8));
        out.emplace_back("flips " + std::to_string(i), std::move(b));
    }
    return out;
}

struct Outcome {
    bool m_bRead;
    Bytes m_written;
    LwInt32 m_iError;
};

inline Outcome RunReader(const LwMalformedEntry &entry, const Bytes &input) {
    Bytes copy = input;   // the reader sees exactly these bytes, no slack after them
    LwMemory mem = {copy.empty() ? nullptr : copy.data(), static_cast<LwUInt32>(copy.size())};
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    Outcome outcome;
    outcome.m_bRead = entry.m_fpRead(in, out);
    LwError error;
    LwErrorGet(&error);
    outcome.m_iError = error.m_iErrorCode;
    LwMemory written = {nullptr, 0};
    LwStreamClose(out, &written);
    LwStreamClose(in, nullptr);
    outcome.m_written.assign(written.start, written.start + written.length);
    LwFree(written.start);
    return outcome;
}

inline bool IsReadError(LwInt32 code) {
    return code == E_LW_READ || code == E_LW_ENDOFSTREAM || code == E_LW_BADVERSION || code == E_LW_NOMEM;
}

// Writes the library's engine up as the game starts it (free lists off) with
// the harness's object plug-ins registered.
inline bool StartEngine() {
    LwTestMemory::Reset();
    if (!LwEngineInit(LwTestMemory::Table(), lwENGINEFLAG_FREELISTSOFF, 0x800000))
        return false;
    RegisterObjectPlugins();
    static LwEngineOpenParams params = {nullptr};
    return LwEngineOpen(&params) && LwEngineStart();
}

} // namespace lwmalformed
