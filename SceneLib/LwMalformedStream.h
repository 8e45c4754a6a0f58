// The malformed-stream harness: every reader of outside data in the scene
// library declares a row; the GoogleTest harness (LwMalformedStream_test.cpp)
// and the fuzz target (LwMalformedStream_fuzz.cpp) feed each row its seeds and
// their mutations through every road a stream can take. Tests only.
//
// Adding a row: in a file of the reader's own named <Reader>_malformed_fuzz.cpp
// (any folder of SceneLib; the build gives every such file to the test
// program, the fuzz target and the seed writer), declare
//
//   LW_MALFORMED_ROW(kFrameListRow) = {
//       .m_pName = "frame list",          // unique; keys the seed corpus, never rename lightly
//       .m_fpSeeds = FrameListSeeds,      // writer-made inputs that read back
//       .m_fpRead = ReadFrameList,        // reads one object from in, writes it to out, frees it
//       .m_bSeedsRewriteExactly = true,   // write(read(seed)) == seed; else m_fpSame decides
//       .m_fpAttach = AttachHAnim,        // optional: the plug-ins it needs, run between init and open
//   };
//
// then run scripts/malformed-seeds.sh to write its seeds into the corpus
// (ctest fails, naming the command, while the corpus misses a row's seeds).
// A reader must fail through the error path without leaking, or succeed
// with a result that writes back stably; the same on the memory, file-by-name
// and custom roads; and never ask for more than 64 times its input's size.
#pragma once

#include "SceneLib/LwMalformedMutations.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"
#include "SceneLib/world/LpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lwmalformed {

inline bool SameBytes(const Bytes &a, const Bytes &b) { return a == b; }

// Write-back comparison of streams that hold matrix chunks (type 13): matrices
// flagged orthonormal are made so again at every read and write with the
// table square roots, so their axes drift by rounding at every trip. Only
// those nine axis reals compare within 1e-3 (non-finite axes have no fixed
// point under orthonormalisation and are not compared); positions, flags and
// everything else must be exact.
inline bool SameAllowingMatrixDrift(const Bytes &a, const Bytes &b) {
    if (a.size() != b.size())
        return false;
    auto word = [&](const Bytes &x, size_t at) {
        LwUInt32 u;
        std::memcpy(&u, x.data() + at, 4);
        return u;
    };
    auto real = [&](const Bytes &x, size_t at) {
        float f;
        std::memcpy(&f, x.data() + at, 4);
        return f;
    };
    constexpr size_t kAxes = 24, kAxesEnd = 24 + 36, kChunkEnd = 24 + 52;
    auto isMatrixChunk = [&](size_t p) {
        return word(a, p) == 13 && word(a, p + 4) == 64 && word(a, p + 12) == 1 && word(a, p + 16) == 52;
    };
    std::vector<bool> tolerant(a.size(), false);
    for (size_t p = 0; p + kChunkEnd <= a.size(); ++p)
        if (isMatrixChunk(p))
            for (size_t i = p + kAxes; i < p + kAxesEnd; ++i)
                tolerant[i] = true;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (!tolerant[i])
            return false;
    }
    // Compare the axis reals numerically.
    for (size_t p = 0; p + kChunkEnd <= a.size(); ++p) {
        if (!isMatrixChunk(p))
            continue;
        bool bFiniteAxes = true;   // orthonormalising overflowing axes gives anything
        for (size_t at = p + kAxes; at < p + kAxesEnd; at += 4)
            bFiniteAxes = bFiniteAxes && std::isfinite(real(a, at)) && std::isfinite(real(b, at));
        if (!bFiniteAxes)
            continue;
        for (size_t at = p + kAxes; at < p + kAxesEnd; at += 4) {
            const float fa = real(a, at), fb = real(b, at);
            if (!(std::fabs(fa - fb) <= 1e-3f * (1.0f + std::fabs(fa))))
                return false;
        }
    }
    return true;
}

struct LwMalformedRow {
    const char *m_pName = nullptr;
    std::vector<Bytes> (*m_fpSeeds)() = nullptr;
    bool (*m_fpRead)(LwStream *in, LwStream *out) = nullptr;
    bool m_bSeedsRewriteExactly = true;
    bool (*m_fpSame)(const Bytes &, const Bytes &) = SameBytes;   // how write(read(x)) compares with x
    void (*m_fpAttach)() = nullptr;
    // Optional: state the reader works in (a toolkit opened on a camera), set
    // up before each run and taken down after it, outside what the run measures.
    void (*m_fpOpen)() = nullptr;
    void (*m_fpClose)() = nullptr;
};

// Every declared row, sorted by name (static initialisation order is not).
inline std::vector<const LwMalformedRow *> &RowList() {
    static std::vector<const LwMalformedRow *> s_rows;
    return s_rows;
}
inline const std::vector<const LwMalformedRow *> &Rows() {
    std::vector<const LwMalformedRow *> &rows = RowList();
    std::sort(rows.begin(), rows.end(),
              [](const LwMalformedRow *a, const LwMalformedRow *b) { return std::strcmp(a->m_pName, b->m_pName) < 0; });
    return rows;
}
inline const LwMalformedRow *FindRow(const std::string &name) {
    for (const LwMalformedRow *row : Rows())
        if (name == row->m_pName)
            return row;
    return nullptr;
}
struct RowRegistration {
    explicit RowRegistration(const LwMalformedRow *pRow) { RowList().push_back(pRow); }
};

#define LW_MALFORMED_ROW(ident)                                                        \
    extern const lwmalformed::LwMalformedRow ident;                                    \
    static const lwmalformed::RowRegistration ident##Registration(&ident);             \
    const lwmalformed::LwMalformedRow ident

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

// ---- Roads --------------------------------------------------------------------
// The file road opens "MAL:input" on a file system of the harness that serves
// the current input from memory and keeps its own cursor: at every call it
// checks that the file record's length and position are still what it last
// left there, so a layer above that loses track of them is a finding.

enum Road { kMemoryRoad, kFileRoad, kCustomRoad };
inline const char *RoadName(int road) { return road == kMemoryRoad ? "memory" : road == kFileRoad ? "file" : "custom"; }

struct InputFS {
    LtFileSystem m_base;
    LtFile m_file;
    static inline const Bytes *s_pInput = nullptr;
    static inline int64_t s_iCursor = 0;
    static inline std::string s_finding;

    static void Check(LtFile *file, const char *what) {
        if (s_finding.empty() && (file->m_iPosition != s_iCursor || file->m_iLength != int64_t(s_pInput->size())))
            s_finding = std::string("file record out of date before ") + what + ": position " +
                        std::to_string(file->m_iPosition) + " (really " + std::to_string(s_iCursor) + "), length " +
                        std::to_string(file->m_iLength) + " (really " + std::to_string(s_pInput->size()) + ")";
    }
    static LtFileSystem *Create() {
        auto *p = static_cast<InputFS *>(LwCalloc(1, sizeof(InputFS), 0x401BE));
        LtFileSystem *fs = &p->m_base;
        p->m_file.m_pOwner = fs;
        fs->m_fpGetFileObject = [](LtFileSystem *f, LwUInt32 i) -> LtFile * {
            return i == 0 ? &reinterpret_cast<InputFS *>(f)->m_file : nullptr;
        };
        fs->m_fpClose = [](LtFileSystem *) {};
        fs->m_fpFOpen = [](LtFileSystem *, LtFile *file, const LwChar *, LwUInt32 flags) -> LwInt32 {
            if (flags & ltFILEFLAGWRITE)
                return 0;
            s_iCursor = 0;
            file->m_iPosition = 0;
            file->m_iLength = int64_t(s_pInput->size());
            file->m_iStatus = ltFILESTATUSIDLE;
            return 1;
        };
        fs->m_fpFClose = [](LtFile *file) -> LwInt32 {
            Check(file, "close");
            return 0;
        };
        fs->m_fpRead = [](LtFile *file, void *buffer, LwUInt32 length) -> LwUInt32 {
            Check(file, "read");
            int64_t left = int64_t(s_pInput->size()) - s_iCursor;
            LwUInt32 n = left <= 0 ? 0 : left < length ? LwUInt32(left) : length;
            if (n)
                std::memcpy(buffer, s_pInput->data() + s_iCursor, n);
            file->m_iPosition = s_iCursor += n;
            return n;
        };
        fs->m_fpWrite = [](LtFile *, const void *, LwUInt32) -> LwUInt32 { return 0; };
        fs->m_fpSetPosition = [](LtFile *file, LwInt32 offset, LtFileSeekMethod method) -> int64_t {
            Check(file, "seek");
            int64_t base = method == ltFILESEEKBEGIN ? 0 : method == ltFILESEEKCURRENT ? s_iCursor : file->m_iLength;
            if (base + offset < 0)
                return -1;
            return file->m_iPosition = s_iCursor = base + offset;
        };
        fs->m_fpIsEOF = _ltFSIsEOF;
        fs->m_fpFExists = [](LtFileSystem *, const LwChar *) -> LwBool { return 1; };
        if (_ltFSInit(fs, 1, "MAL", "MAL:") != ltFSINITOK) {
            LwFree(fs->m_pDeviceName);
            LwFree(p);
            return nullptr;
        }
        return fs;
    }
};

// A stream of unknown length: it reads and skips until the input runs out.
struct CustomInput {
    const Bytes *m_pInput;
    size_t m_uAt;
    static LwUInt32 Read(void *data, void *buffer, LwUInt32 length) {
        auto *c = static_cast<CustomInput *>(data);
        size_t n = std::min<size_t>(length, c->m_pInput->size() - c->m_uAt);
        if (n)
            std::memcpy(buffer, c->m_pInput->data() + c->m_uAt, n);
        c->m_uAt += n;
        return LwUInt32(n);
    }
    static LwBool Skip(void *data, LwUInt32 offset) {
        auto *c = static_cast<CustomInput *>(data);
        if (offset > c->m_pInput->size() - c->m_uAt) {
            c->m_uAt = c->m_pInput->size();
            return 0;
        }
        c->m_uAt += offset;
        return 1;
    }
};

// ---- Running a reader ----------------------------------------------------------

// A request above this during a read is trusting a size field: a finding.
inline size_t AllocationLimit(size_t uInputSize) { return std::max<size_t>(uInputSize, 64) * 64; }

struct Outcome {
    bool m_bRead = false;
    Bytes m_written;
    LwInt32 m_iError = E_LW_NOERROR;
    size_t m_uLeaked = 0;
    size_t m_uLargestRequest = 0;
    std::string m_fileFinding;
};

inline Outcome RunReader(const LwMalformedRow &row, const Bytes &input, int road = kMemoryRoad) {
    Bytes copy = input;   // the reader sees exactly these bytes, no slack after them
    if (row.m_fpOpen)
        row.m_fpOpen();
    size_t uLive = LwTestMemory::s_Live.size(), uRequests = LwTestMemory::s_Requests.size();
    LwTestMemory::s_uRefuseAbove = AllocationLimit(input.size());
    LwMemory mem = {copy.empty() ? nullptr : copy.data(), LwUInt32(copy.size())};
    CustomInput custom = {&copy, 0};
    LwStreamCustom descriptor = {nullptr, CustomInput::Read, nullptr, CustomInput::Skip, &custom};
    InputFS::s_pInput = &copy;
    InputFS::s_finding.clear();
    LwStream *in = road == kMemoryRoad ? LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem)
                   : road == kFileRoad ? LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, "MAL:input")
                                       : LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &descriptor);
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    Outcome outcome;
    outcome.m_bRead = in && out && row.m_fpRead(in, out);
    LwError error;
    LwErrorGet(&error);
    outcome.m_iError = error.m_iErrorCode;
    LwMemory written = {nullptr, 0};
    if (out)
        LwStreamClose(out, &written);
    if (in)
        LwStreamClose(in, nullptr);
    outcome.m_fileFinding = InputFS::s_finding;
    outcome.m_written.assign(written.start, written.start + written.length);
    LwFree(written.start);
    LwTestMemory::s_uRefuseAbove = 0;
    outcome.m_uLeaked = LwTestMemory::s_Live.size() - std::min(uLive, LwTestMemory::s_Live.size());
    for (size_t i = uRequests; i < LwTestMemory::s_Requests.size(); ++i)
        outcome.m_uLargestRequest = std::max(outcome.m_uLargestRequest, LwTestMemory::s_Requests[i].m_uSize);
    if (row.m_fpClose)
        row.m_fpClose();
    return outcome;
}

// A texture chunk cut after its names has its miss on record first when no
// one supplies its texture: that code counts too.
inline bool IsReadError(LwInt32 code) {
    return code == E_LW_READ || code == E_LW_ENDOFSTREAM || code == E_LW_BADVERSION || code == E_LW_NOMEM ||
           code == E_LW_READTEXMASK;
}

// Everything wrong with one input, empty when the reader handled it soundly.
// bMustFail: the input cannot hold a whole object (a strict prefix of a seed).
inline std::vector<std::string> Findings(const LwMalformedRow &row, const Bytes &input, bool bMustFail, bool *pRead = nullptr) {
    std::vector<std::string> findings;
    Outcome byMemory;
    for (int road : {kMemoryRoad, kFileRoad, kCustomRoad}) {
        Outcome outcome = RunReader(row, input, road);
        std::string where = std::string(" (") + RoadName(road) + " road)";
        if (outcome.m_uLeaked)
            findings.push_back("the reader leaked" + where);
        if (outcome.m_uLargestRequest > AllocationLimit(input.size()))
            findings.push_back("asked for " + std::to_string(outcome.m_uLargestRequest) + " bytes from " +
                               std::to_string(input.size()) + where);
        if (!outcome.m_fileFinding.empty())
            findings.push_back(outcome.m_fileFinding + where);
        if (bMustFail && outcome.m_bRead)
            findings.push_back("read an incomplete input" + where);
        if (!outcome.m_bRead && !IsReadError(outcome.m_iError))
            findings.push_back("failed without a read error on record (0x" + std::to_string(outcome.m_iError) + ")" +
                               where);
        if (road == kMemoryRoad) {
            byMemory = outcome;
            if (pRead)
                *pRead = outcome.m_bRead;
        } else if (outcome.m_bRead != byMemory.m_bRead || outcome.m_written != byMemory.m_written) {
            findings.push_back("differs from the memory road" + where);
        }
    }
    if (byMemory.m_bRead) {   // what was accepted writes back to bytes that read and write back to themselves
        Outcome again = RunReader(row, byMemory.m_written);
        if (!again.m_bRead || !row.m_fpSame(again.m_written, byMemory.m_written))
            findings.push_back("accepted input does not write back stably");
    }
    return findings;
}

// ---- Engine -------------------------------------------------------------------

// Starts the engine as the game does (free lists off, so every object is its
// own allocation; the world and skin plug-ins attached first, in that order)
// with every row's further plug-ins attached once, and the file road's file
// system registered.
inline bool StartEngine() {
    LwTestMemory::Reset();
    if (!LwEngineInit(LwTestMemory::Table(), lwENGINEFLAG_FREELISTSOFF, 0x800000) || !LpWorldPluginAttach() ||
        !LpSkinPluginAttach())
        return false;
    std::vector<void (*)()> attached;
    for (const LwMalformedRow *row : Rows())
        if (row->m_fpAttach && std::find(attached.begin(), attached.end(), row->m_fpAttach) == attached.end()) {
            row->m_fpAttach();
            attached.push_back(row->m_fpAttach);
        }
    static LwEngineOpenParams params = {nullptr};
    if (!LwEngineOpen(&params) || !LwEngineStart())
        return false;
    LtFSManagerOpen(2, 0);
    LtFileSystem *fs = InputFS::Create();
    return fs && LtFSManagerRegister(fs);
}

inline void StopEngine() {
    LtFSManagerClose();
    LwEngineStop();
    LwEngineClose();
    LwEngineTerm();
    LwError error;
    LwErrorGet(&error);
}

// ---- Seed corpus -----------------------------------------------------------------
// A corpus file is the row's name, a zero byte, then the stream; its file name
// is the row's name made safe, a dash and the seed's number.

inline std::string CorpusFileName(const LwMalformedRow &row, size_t uSeed) {
    std::string name = row.m_pName;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "-" + std::to_string(uSeed);
}
inline Bytes CorpusEntry(const LwMalformedRow &row, const Bytes &seed) {
    Bytes entry(row.m_pName, row.m_pName + std::strlen(row.m_pName));
    entry.push_back(0);
    entry.insert(entry.end(), seed.begin(), seed.end());
    return entry;
}

} // namespace lwmalformed
