// The base of the game structure's objects (stages, states, modules, spawn
// points): an identity, flags (bit 0 game-resident, bit 1 the class's state
// bit, bit 2 a state saves its spawn point) and a name, read as the common
// block of a game object. Also the growable arrays they keep.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "K/KBasic/CGuid.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KCore/IKFile.h"

inline constexpr uint32_t c_u32GameObjectResident = 0x1;
inline constexpr uint32_t c_u32GameObjectState = 0x2;
inline constexpr uint32_t c_u32GameStateSavesSpawnPoint = 0x4;

// A growable array of plain elements {pointer, capacity, count}. Counts read
// from a file make room for the next multiple of 8 above them.
template <class T>
struct TKGameArray
{
    TKGameArray() = default;
    TKGameArray(TKGameArray const&) = delete;
    TKGameArray& operator=(TKGameArray const&) = delete;
    ~TKGameArray() { Free(); }

    // Room for at least a_u32Capacity elements; false, nothing changed, without memory.
    bool Reserve(uint32_t a_u32Capacity)
    {
        if (a_u32Capacity <= m_u32Capacity)
        {
            return true;
        }
        auto* pData = static_cast<T*>(std::realloc(m_pData, sizeof(T) * a_u32Capacity));
        if (!pData)
        {
            return false;
        }
        m_pData = pData;
        m_u32Capacity = a_u32Capacity;
        return true;
    }
    bool ReserveForRead(uint64_t a_u64Count)  // count rounded up to the next multiple of 8 above it
    {
        uint64_t const u64Room = (a_u64Count / 8 + 1) * 8;
        return u64Room <= 0xFFFFFFFFu && Reserve(static_cast<uint32_t>(u64Room));
    }
    bool Add(T a_Value)  // grows by 8 when full
    {
        if (m_u32Count == m_u32Capacity && !Reserve(m_u32Capacity + 8))
        {
            return false;
        }
        m_pData[m_u32Count++] = a_Value;
        return true;
    }
    void RemoveSwap(uint32_t a_u32Index)  // the last element takes the place
    {
        if (a_u32Index < m_u32Count)
        {
            m_pData[a_u32Index] = m_pData[--m_u32Count];
        }
    }
    void Shrink(uint32_t a_u32Capacity)
    {
        if (a_u32Capacity >= m_u32Capacity || a_u32Capacity < m_u32Count)
        {
            return;
        }
        if (auto* pData = static_cast<T*>(std::realloc(m_pData, sizeof(T) * a_u32Capacity)))
        {
            m_pData = pData;
            m_u32Capacity = a_u32Capacity;
        }
    }
    void Free()
    {
        std::free(m_pData);
        m_pData = nullptr;
        m_u32Capacity = 0;
        m_u32Count = 0;
    }
    T& operator[](uint32_t a_u32Index) const { return m_pData[a_u32Index]; }

    T* m_pData = nullptr;
    uint32_t m_u32Capacity = 0;
    uint32_t m_u32Count = 0;
};

// Appends a_u64Count references of the kind a_uIdent, none null, after what
// the array holds; false, the array as it was, when they cannot all be read.
template <class T>
bool KGameReadReferences(IKFile* a_pFile, TKGameArray<T*>& a_rArray, uint64_t a_u64Count, unsigned a_uIdent)
{
    if (!KReferencesFit(a_pFile, a_u64Count) || !a_rArray.ReserveForRead(a_rArray.m_u32Count + a_u64Count))
    {
        return false;
    }
    uint32_t const u32Before = a_rArray.m_u32Count;
    for (uint64_t u = 0; u < a_u64Count; ++u)
    {
        T* pObject = nullptr;
        if (!KReadReferenceOfKind(a_pFile, pObject, a_uIdent, true))
        {
            a_rArray.m_u32Count = u32Before;
            return false;
        }
        a_rArray.m_pData[a_rArray.m_u32Count++] = pObject;
    }
    return true;
}

class IKGameObject : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 204;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 204);
    static constexpr int c_iMaxName = 1023;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    // Type 1 always, type 0 unless game-resident: the common block; type 0
    // then InitializeLevelData. 0 for a bad name or a short file.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Destroy() override;      // the level data; the game data too unless game-resident
    void DestroyGame() override { DestroyGameData(); }
    CGuid const* GetGuid() const override { return &m_oGuid; }
    int SetGuid(CGuid const& a_oGuid) override
    {
        m_oGuid = a_oGuid;
        return 1;
    }
    char const* GetName() const override { return m_szName; }

    virtual bool KUGetSerializationConsistency() const { return (m_u32Flags & c_u32GameObjectResident) != 0; }
    virtual bool GetMatchesThisLevel() { return false; }
    virtual void InitializeGameData() {}
    virtual void InitializeLevelData() {}
    virtual void DestroyLevelData() {}
    virtual void DestroyGameData() { m_u32Flags &= ~c_u32GameObjectResident; }

    bool IsGameResident() const { return KUGetSerializationConsistency(); }
    bool GetStateBit() const { return (m_u32Flags & c_u32GameObjectState) != 0; }
    void SetStateBit(bool a_bSet)
    {
        m_u32Flags = a_bSet ? m_u32Flags | c_u32GameObjectState : m_u32Flags & ~c_u32GameObjectState;
    }
    // Whether Load reads the type-7 block (common block and the class's own part) for this type.
    bool ReadsGameBlock(ESerializationType a_eType) const
    {
        return a_eType == eSerializationGame || (a_eType == eSerializationLevel && !IsGameResident());
    }

    CGuid m_oGuid;
    uint32_t m_u32Flags = 0;
    int16_t m_i16NameLength = 0;
    char m_szName[c_iMaxName + 1] = {};
};
