// The A* engine of the path-finding service, one instance per search kind
// (grid cells, graph nodes). Everything is allocated once by InitializeAstar:
// a search only clears its index table and reuses the record pool. The open
// list takes the smallest f first and, among equal f, the record inserted
// first (a re-inserted record counts as new). Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

// A pool record: what it reached, its parent word (bits 0-14 the parent's
// record, 0 none; bit 15 in the open list), g from the start, f = g + weight
// × heuristic, and its place in the open list.
template <class TIndex>
struct CTreePath
{
    TIndex m_Index{};
    uint16_t m_u16Parent = 0;
    uint16_t m_u16HeapPos = 0;
    uint32_t m_u32Order = 0;  // insertion count: equal f expands the oldest insert
    float m_fG = 0.0f;
    float m_fF = 0.0f;
};

inline constexpr uint16_t c_u16AstarOpen = 0x8000;
inline constexpr uint16_t c_u16AstarParentMask = 0x7FFF;

// TCost gives, for the map TMap of elements TCell reached through TIndex:
//   Key(map, index) < KeyCount(map): the index-table entry;
//   Same(a, b); Heuristic(map, a, goal) (the weight is applied here);
//   MaxNeighbours(map, index): records an expansion may add (the pool check);
//   ForEachNeighbour(map, index, fn(TIndex, step cost)) in the search's order.
template <class TCell, class TIndex, class TMap, class TCost>
class TAstar
{
public:
    using CRecord = CTreePath<TIndex>;

    TAstar() = default;
    TAstar(TAstar const&) = delete;
    TAstar& operator=(TAstar const&) = delete;
    ~TAstar() { Destroy(); }

    // Pool record 0 is never used, so a pool of n holds n - 1 records; parents
    // are 15-bit, which bounds the pool. False when memory cannot be had.
    bool InitializeAstar(uint32_t a_u32IndexTableSize, uint32_t a_u32PoolSize, uint32_t a_u32ThirdLimit,
                         float a_fHeuristicWeight)
    {
        Destroy();
        if (a_u32PoolSize < 2 || a_u32PoolSize > c_u16AstarParentMask + 1u || a_u32IndexTableSize == 0)
        {
            return false;
        }
        m_pPool = new (std::nothrow) CRecord[a_u32PoolSize];
        m_pu16IndexTable = new (std::nothrow) uint16_t[a_u32IndexTableSize];
        m_pu16Heap = new (std::nothrow) uint16_t[a_u32PoolSize];
        if (!m_pPool || !m_pu16IndexTable || !m_pu16Heap)
        {
            Destroy();
            return false;
        }
        m_u32IndexTableSize = a_u32IndexTableSize;
        m_u32PoolSize = a_u32PoolSize;
        m_u32ThirdLimit = a_u32ThirdLimit;
        m_fHeuristicWeight = a_fHeuristicWeight;
        std::memset(m_pu16IndexTable, 0, a_u32IndexTableSize * sizeof(uint16_t));
        return true;
    }

    void Destroy()
    {
        delete[] m_pPool;
        delete[] m_pu16IndexTable;
        delete[] m_pu16Heap;
        m_pPool = nullptr;
        m_pu16IndexTable = nullptr;
        m_pu16Heap = nullptr;
        m_u32IndexTableSize = 0;
        m_u32PoolSize = 0;
        m_u16RecordsUsed = 1;
        m_u16PathLength = 0;
        m_u32HeapCount = 0;
    }

    // The path from a_Start to a_Goal, goal first, start last: its length;
    // 0 when there is none; minus the length of the path to the record being
    // expanded when the pool ran out. At most a_u32Capacity entries are
    // written; the answer is the whole length all the same.
    int16_t FindPath(TMap const& a_rMap, TIndex const& a_Start, TIndex const& a_Goal, TIndex* a_pPath,
                     uint32_t a_u32Capacity)
    {
        m_u16RecordsUsed = 1;
        m_u16PathLength = 0;
        m_u32HeapCount = 0;
        m_u32Order = 0;
        if (!m_pPool)
        {
            return 0;
        }
        std::memset(m_pu16IndexTable, 0, m_u32IndexTableSize * sizeof(uint16_t));
        if (TCost::Same(a_Start, a_Goal))
        {
            if (a_u32Capacity)
            {
                a_pPath[0] = a_Start;
            }
            m_u16PathLength = 1;
            return 1;
        }
        // A map bigger than the tables cannot be searched: an overflow.
        if (TCost::KeyCount(a_rMap) > m_u32IndexTableSize)
        {
            if (a_u32Capacity)
            {
                a_pPath[0] = a_Start;
            }
            m_u16PathLength = 1;
            return -1;
        }

        CRecord& rFirst = m_pPool[1];
        rFirst.m_Index = a_Start;
        rFirst.m_fG = 0.0f;
        rFirst.m_fF = TCost::Heuristic(a_rMap, a_Start, a_Goal, m_fHeuristicWeight);
        rFirst.m_u16Parent = c_u16AstarOpen;
        m_u16RecordsUsed = 2;
        Push(1);
        m_pu16IndexTable[TCost::Key(a_rMap, a_Start)] = 1;

        while (m_u32HeapCount)
        {
            uint16_t const u16Current = Pop();
            CRecord& rCurrent = m_pPool[u16Current];
            rCurrent.m_u16Parent &= c_u16AstarParentMask;
            if (TCost::Same(rCurrent.m_Index, a_Goal))
            {
                return static_cast<int16_t>(ConstructPath(u16Current, a_pPath, a_u32Capacity));
            }
            if (m_u16RecordsUsed + TCost::MaxNeighbours(a_rMap, rCurrent.m_Index) > m_u32PoolSize)
            {
                return static_cast<int16_t>(-ConstructPath(u16Current, a_pPath, a_u32Capacity));
            }
            float const fG = rCurrent.m_fG;
            TIndex const current = rCurrent.m_Index;
            TCost::ForEachNeighbour(a_rMap, current, [&](TIndex const& a_Next, float a_fStep) {
                float const fNewG = fG + a_fStep;
                uint16_t& rEntry = m_pu16IndexTable[TCost::Key(a_rMap, a_Next)];
                if (rEntry)
                {
                    CRecord& rNext = m_pPool[rEntry];
                    if (!(fNewG < rNext.m_fG))
                    {
                        return;
                    }
                    rNext.m_fG = fNewG;
                    rNext.m_fF = fNewG + TCost::Heuristic(a_rMap, a_Next, a_Goal, m_fHeuristicWeight);
                    bool const bOpen = (rNext.m_u16Parent & c_u16AstarOpen) != 0;
                    rNext.m_u16Parent = static_cast<uint16_t>(u16Current | c_u16AstarOpen);
                    if (bOpen)
                    {
                        Reinsert(rEntry);
                    }
                    else
                    {
                        Push(rEntry);  // a closed record reopens
                    }
                    return;
                }
                uint16_t const u16New = m_u16RecordsUsed++;
                CRecord& rNew = m_pPool[u16New];
                rNew.m_Index = a_Next;
                rNew.m_fG = fNewG;
                rNew.m_fF = fNewG + TCost::Heuristic(a_rMap, a_Next, a_Goal, m_fHeuristicWeight);
                rNew.m_u16Parent = static_cast<uint16_t>(u16Current | c_u16AstarOpen);
                rEntry = u16New;
                Push(u16New);
            });
        }
        return 0;
    }

    // Walks the parents from a_u16Record back to the start.
    uint16_t ConstructPath(uint16_t a_u16Record, TIndex* a_pPath, uint32_t a_u32Capacity)
    {
        uint16_t u16Length = 0;
        for (uint16_t u16 = a_u16Record; u16; u16 = m_pPool[u16].m_u16Parent & c_u16AstarParentMask)
        {
            if (u16Length < a_u32Capacity)
            {
                a_pPath[u16Length] = m_pPool[u16].m_Index;
            }
            ++u16Length;
        }
        m_u16PathLength = u16Length;
        return u16Length;
    }

    uint16_t GetRecordsUsed() const { return m_u16RecordsUsed; }
    uint16_t GetPathLength() const { return m_u16PathLength; }
    CRecord const* GetPool() const { return m_pPool; }
    uint32_t GetPoolSize() const { return m_u32PoolSize; }
    uint32_t GetIndexTableSize() const { return m_u32IndexTableSize; }
    uint32_t GetThirdLimit() const { return m_u32ThirdLimit; }
    float GetHeuristicWeight() const { return m_fHeuristicWeight; }

private:
    bool Before(uint16_t a_u16A, uint16_t a_u16B) const
    {
        CRecord const& rA = m_pPool[a_u16A];
        CRecord const& rB = m_pPool[a_u16B];
        return rA.m_fF < rB.m_fF || (rA.m_fF == rB.m_fF && rA.m_u32Order < rB.m_u32Order);
    }
    void Place(uint32_t a_u32Pos, uint16_t a_u16Record)
    {
        m_pu16Heap[a_u32Pos] = a_u16Record;
        m_pPool[a_u16Record].m_u16HeapPos = static_cast<uint16_t>(a_u32Pos);
    }
    void SiftUp(uint32_t a_u32Pos)
    {
        uint16_t const u16Record = m_pu16Heap[a_u32Pos];
        while (a_u32Pos)
        {
            uint32_t const u32Up = (a_u32Pos - 1) >> 1;
            if (!Before(u16Record, m_pu16Heap[u32Up]))
            {
                break;
            }
            Place(a_u32Pos, m_pu16Heap[u32Up]);
            a_u32Pos = u32Up;
        }
        Place(a_u32Pos, u16Record);
    }
    void SiftDown(uint32_t a_u32Pos)
    {
        uint16_t const u16Record = m_pu16Heap[a_u32Pos];
        for (;;)
        {
            uint32_t u32Child = 2 * a_u32Pos + 1;
            if (u32Child >= m_u32HeapCount)
            {
                break;
            }
            if (u32Child + 1 < m_u32HeapCount && Before(m_pu16Heap[u32Child + 1], m_pu16Heap[u32Child]))
            {
                ++u32Child;
            }
            if (!Before(m_pu16Heap[u32Child], u16Record))
            {
                break;
            }
            Place(a_u32Pos, m_pu16Heap[u32Child]);
            a_u32Pos = u32Child;
        }
        Place(a_u32Pos, u16Record);
    }
    void Push(uint16_t a_u16Record)
    {
        m_pPool[a_u16Record].m_u32Order = m_u32Order++;
        Place(m_u32HeapCount, a_u16Record);
        SiftUp(m_u32HeapCount++);
    }
    uint16_t Pop()
    {
        uint16_t const u16Top = m_pu16Heap[0];
        if (--m_u32HeapCount)
        {
            Place(0, m_pu16Heap[m_u32HeapCount]);
            SiftDown(0);
        }
        return u16Top;
    }
    // Out and in again: it goes after the records of equal f already there.
    void Reinsert(uint16_t a_u16Record)
    {
        m_pPool[a_u16Record].m_u32Order = m_u32Order++;
        uint32_t const u32Pos = m_pPool[a_u16Record].m_u16HeapPos;
        SiftUp(u32Pos);
        SiftDown(m_pPool[a_u16Record].m_u16HeapPos);
    }

    CRecord* m_pPool = nullptr;
    uint16_t* m_pu16IndexTable = nullptr;  // record of each cell or node, 0 when not reached
    uint16_t* m_pu16Heap = nullptr;        // the open list
    uint32_t m_u32IndexTableSize = 0;
    uint32_t m_u32PoolSize = 0;
    uint32_t m_u32ThirdLimit = 0;  // kept with the limits; the search does not read it
    float m_fHeuristicWeight = 1.0f;
    uint32_t m_u32HeapCount = 0;
    uint32_t m_u32Order = 0;
    uint16_t m_u16RecordsUsed = 1;
    uint16_t m_u16PathLength = 0;
};
