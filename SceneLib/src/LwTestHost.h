// Test host of the scene library: a counting memory table that can refuse
// allocations, and an engine started the way the game starts it. Tests only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "SceneLib/Lw.h"

// Every live block with its size and hint; allocation number iFailAt (1-based,
// counted from Reset) and every one after it fail, and so does every request
// above uRefuseAbove bytes when that is set.
struct LwTestBlock {
    size_t m_uSize;
    LwUInt32 m_uHint;
};

// Live blocks by address. Every allocation of the malformed-input harnesses
// passes through it, millions per run: a node-based map in the sanitizer build
// cost more than the readers under test, so this is linear probing over one
// array, with deletion by backward shift (no tombstones).
class LwTestLiveBlocks {
public:
    struct Entry {
        void *first;
        LwTestBlock second;
    };
    class Iterator {
    public:
        Iterator(const Entry *p, const Entry *pEnd) : m_p(p), m_pEnd(pEnd) { Skip(); }
        const Entry &operator*() const { return *m_p; }
        const Entry *operator->() const { return m_p; }
        Iterator &operator++() {
            ++m_p;
            Skip();
            return *this;
        }
        bool operator==(const Iterator &o) const { return m_p == o.m_p; }
        bool operator!=(const Iterator &o) const { return m_p != o.m_p; }

    private:
        void Skip() {
            while (m_p != m_pEnd && !m_p->first)
                ++m_p;
        }
        const Entry *m_p, *m_pEnd;
    };

    LwTestLiveBlocks() = default;
    LwTestLiveBlocks(const LwTestLiveBlocks &) = delete;
    LwTestLiveBlocks &operator=(const LwTestLiveBlocks &) = delete;
    // Left empty, not dangling: a static destroyed after this one may still free.
    ~LwTestLiveBlocks() {
        delete[] m_pSlots;
        m_pSlots = nullptr;
        m_uSlots = m_uCount = 0;
    }

    size_t size() const { return m_uCount; }
    bool empty() const { return m_uCount == 0; }
    void clear() {
        for (size_t u = 0; u < m_uSlots; ++u)
            m_pSlots[u] = Entry{};
        m_uCount = 0;
    }
    Iterator begin() const { return {m_pSlots, m_pSlots + m_uSlots}; }
    Iterator end() const { return {m_pSlots + m_uSlots, m_pSlots + m_uSlots}; }
    Iterator find(void *p) const {
        if (!p || !m_uSlots)
            return end();
        size_t u = Slot(p);
        return m_pSlots[u].first ? Iterator(&m_pSlots[u], m_pSlots + m_uSlots) : end();
    }
    size_t count(void *p) const { return find(p) != end() ? 1 : 0; }
    const LwTestBlock &at(void *p) const {
        Iterator it = find(p);
        if (it == end())
            throw std::out_of_range("no live block at this address");
        return it->second;
    }
    // A null address is never a block: it stays out of the table.
    LwTestBlock &operator[](void *p) {
        static LwTestBlock s_none;
        if (!p)
            return s_none = {};
        if ((m_uCount + 1) * 2 > m_uSlots)
            Grow();
        Entry &e = m_pSlots[Slot(p)];
        if (!e.first) {
            e = {p, {}};
            ++m_uCount;
        }
        return e.second;
    }
    void erase(void *p) {
        if (!p || !m_uSlots)
            return;
        size_t uHole = Slot(p);
        if (!m_pSlots[uHole].first)
            return;
        --m_uCount;
        const size_t uMask = m_uSlots - 1;
        for (size_t u = (uHole + 1) & uMask; m_pSlots[u].first; u = (u + 1) & uMask) {
            size_t uHome = Home(m_pSlots[u].first);
            // Move the entry back into the hole unless its home lies after the
            // hole and up to its own place (cyclically).
            if (((u - uHome) & uMask) >= ((u - uHole) & uMask)) {
                m_pSlots[uHole] = m_pSlots[u];
                uHole = u;
            }
        }
        m_pSlots[uHole] = Entry{};
    }

private:
    size_t Home(void *p) const {
        return size_t((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & (m_uSlots - 1);
    }
    // The slot holding p, or the empty slot where it would go.
    size_t Slot(void *p) const {
        if (!m_uSlots)
            return 0;
        const size_t uMask = m_uSlots - 1;
        size_t u = Home(p);
        while (m_pSlots[u].first && m_pSlots[u].first != p)
            u = (u + 1) & uMask;
        return u;
    }
    void Grow() {
        Entry *pOld = m_pSlots;
        const size_t uOld = m_uSlots;
        m_uSlots = uOld ? uOld * 2 : 1024;
        m_pSlots = new Entry[m_uSlots]();
        for (size_t u = 0; u < uOld; ++u)
            if (pOld[u].first)
                m_pSlots[Slot(pOld[u].first)] = pOld[u];
        delete[] pOld;
    }
    Entry *m_pSlots = nullptr;
    size_t m_uSlots = 0;
    size_t m_uCount = 0;
};

struct LwTestMemory {
    using Block = LwTestBlock;
    static inline LwTestLiveBlocks s_Live;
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
        // The old address leaves the table before the call: after a moving
        // realloc it is no longer ours to look at.
        const auto itOld = s_Live.find(p);
        const bool bTracked = itOld != s_Live.end();
        const Block old = bTracked ? itOld->second : Block{};
        s_Live.erase(p);
        void *pNew = realloc(p, uSize ? uSize : 1);
        if (pNew) {
            s_Live[pNew] = {uSize, uHint};
        } else if (bTracked) {
            s_Live[p] = old;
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
