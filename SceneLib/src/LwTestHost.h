// Test host of the scene library: a counting memory table that can refuse
// allocations, and an engine started the way the game starts it. Tests only.
#pragma once

#include <cstdlib>
#include <map>
#include <vector>

#include "SceneLib/Lw.h"

// Every live block with its size and hint; allocation number iFailAt (1-based,
// counted from Reset) and every one after it fail, and so does every request
// above uRefuseAbove bytes when that is set.
struct LwTestMemory {
    struct Block {
        size_t m_uSize;
        LwUInt32 m_uHint;
    };
    static inline std::map<void *, Block> s_Live;
    static inline std::vector<Block> s_Requests;
    static inline long s_iCount = 0;
    static inline long s_iFailAt = 0;  // 0: never
    static inline size_t s_uRefuseAbove = 0;  // 0: none

    static void Reset() {
        s_Live.clear();
        s_Requests.clear();
        s_iCount = 0;
        s_iFailAt = 0;
        s_uRefuseAbove = 0;
    }
    static bool Refuse(size_t uSize) {
        return (s_iFailAt != 0 && ++s_iCount >= s_iFailAt) || (s_uRefuseAbove != 0 && uSize > s_uRefuseAbove);
    }
    static void *Malloc(size_t uSize, LwUInt32 uHint) {
        s_Requests.push_back({uSize, uHint});
        if (Refuse(uSize)) {
            return nullptr;
        }
        void *p = malloc(uSize ? uSize : 1);
        s_Live[p] = {uSize, uHint};
        return p;
    }
    static void Free(void *p) {
        if (p) {
            s_Live.erase(p);
            free(p);
        }
    }
    static void *Realloc(void *p, size_t uSize, LwUInt32 uHint) {
        s_Requests.push_back({uSize, uHint});
        if (Refuse(uSize)) {
            return nullptr;
        }
        void *pNew = realloc(p, uSize ? uSize : 1);
        if (pNew) {
            s_Live.erase(p);
            s_Live[pNew] = {uSize, uHint};
        }
        return pNew;
    }
    static void *Calloc(size_t uCount, size_t uSize, LwUInt32 uHint) {
        s_Requests.push_back({uCount * uSize, uHint});
        if (Refuse(uCount * uSize)) {
            return nullptr;
        }
        void *p = calloc(uCount ? uCount : 1, uSize ? uSize : 1);
        s_Live[p] = {uCount * uSize, uHint};
        return p;
    }
    static const LwMemoryFunctions *Table() {
        static const LwMemoryFunctions table = {Malloc, Free, Realloc, Calloc};
        return &table;
    }
};

// Init (counting memory unless told otherwise, the given flags, 8 MiB arena),
// open and start; the destructor stops, closes and terminates whatever was
// reached. Benchmarks pass a null memory table: the counting one records
// every request and would be what they measure.
struct LwTestEngine {
    bool m_bInit = false, m_bOpen = false, m_bStart = false;
    explicit LwTestEngine(LwUInt32 uFlags = lwENGINEFLAG_FREELISTSOFF, bool bStart = true,
                          const LwMemoryFunctions *pMemory = LwTestMemory::Table()) {
        LwTestMemory::Reset();
        m_bInit = LwEngineInit(pMemory, uFlags, 0x800000);
        if (m_bInit && bStart) {
            Open();
            Start();
        }
    }
    bool Open() {
        static LwEngineOpenParams params = {nullptr};
        return m_bOpen = LwEngineOpen(&params);
    }
    bool Start() { return m_bStart = m_bOpen && LwEngineStart(); }
    ~LwTestEngine() {
        if (m_bStart) {
            LwEngineStop();
        }
        if (m_bOpen) {
            LwEngineClose();
        }
        if (m_bInit) {
            LwEngineTerm();
        }
        LwError error;
        LwErrorGet(&error);
    }
};
