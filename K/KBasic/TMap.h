// A small hash map of the game engine's writers: chained buckets, a bucket
// chosen by the key's low 32 bits modulo the bucket count (pointer keys), keys
// compared with ==. It owns its items, not what their values point to.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

template <class TKey, class TValue>
class TMap
{
public:
    explicit TMap(uint32_t a_u32Buckets = 61) : m_u32BucketCount(a_u32Buckets ? a_u32Buckets : 1) {}
    ~TMap() { Clear(); }
    TMap(TMap const&) = delete;
    TMap& operator=(TMap const&) = delete;

    // False when the key is there already or memory runs out.
    bool Insert(TKey a_Key, TValue a_Value)
    {
        if (Find(a_Key) || (!m_ppBuckets && !Allocate()))
        {
            return false;
        }
        SItem* pItem = new (std::nothrow) SItem{a_Key, a_Value, nullptr};
        if (!pItem)
        {
            return false;
        }
        SItem*& rpHead = m_ppBuckets[Bucket(a_Key)];
        pItem->m_pNext = rpHead;
        rpHead = pItem;
        ++m_u32Count;
        return true;
    }
    TValue* Find(TKey a_Key) const
    {
        for (SItem* p = m_ppBuckets ? m_ppBuckets[Bucket(a_Key)] : nullptr; p; p = p->m_pNext)
        {
            if (p->m_Key == a_Key)
            {
                return &p->m_Value;
            }
        }
        return nullptr;
    }
    template <class TCall>
    void ForEach(TCall a_Call) const
    {
        for (uint32_t b = 0; m_ppBuckets && b < m_u32BucketCount; ++b)
        {
            for (SItem* p = m_ppBuckets[b]; p; p = p->m_pNext)
            {
                a_Call(p->m_Key, p->m_Value);
            }
        }
    }
    void Clear()
    {
        for (uint32_t b = 0; m_ppBuckets && b < m_u32BucketCount; ++b)
        {
            for (SItem* p = m_ppBuckets[b]; p;)
            {
                SItem* pNext = p->m_pNext;
                delete p;
                p = pNext;
            }
        }
        delete[] m_ppBuckets;
        m_ppBuckets = nullptr;
        m_u32Count = 0;
    }
    uint32_t GetCount() const { return m_u32Count; }

private:
    struct SItem
    {
        TKey m_Key;
        TValue m_Value;
        SItem* m_pNext;
    };
    uint32_t Bucket(TKey a_Key) const
    {
        uint64_t u64Bits = 0;
        std::memcpy(&u64Bits, &a_Key, sizeof a_Key < sizeof u64Bits ? sizeof a_Key : sizeof u64Bits);
        return static_cast<uint32_t>(u64Bits) % m_u32BucketCount;
    }
    bool Allocate()
    {
        m_ppBuckets = new (std::nothrow) SItem*[m_u32BucketCount]();
        return m_ppBuckets != nullptr;
    }

    SItem** m_ppBuckets = nullptr;
    uint32_t m_u32BucketCount;
    uint32_t m_u32Count = 0;
};
