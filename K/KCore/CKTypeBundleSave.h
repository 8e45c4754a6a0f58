// The writer of class and object blocks: objects grouped by class, each with
// the handle a reader will resolve it by, written as the type and class
// blocks the loaders read. End offsets and counts are written as
// placeholders and patched once known, through one stack of positions that
// the saving manager shares. Every write and seek is checked: a writer that
// cannot patch a placeholder fails rather than leave it wrong.
#pragma once

#include <cstdint>

#include "K/KBasic/TMap.h"
#include "K/KCore/IKBaseClass.h"

class IKFile;

inline constexpr int c_iKWriteStackSize = 256;
extern int32_t g_ai32WriteStack[c_iKWriteStackSize];
extern uint8_t g_ui8WriteStackDepth;

// Opens a chunk: pushes the position and writes a zero placeholder of 2 or 4 bytes.
bool KPushPlaceholder(IKFile* a_pFile, unsigned a_uBytes);
// Closes one: pops its position, writes a_u32Value there (2 or 4 bytes) and
// goes back to where the writer was.
bool KPatchPlaceholder(IKFile* a_pFile, uint32_t a_u32Value, unsigned a_uBytes);
// Closes an end-offset placeholder with the current position.
bool KPatchEndOffset(IKFile* a_pFile);

// One object to write: its handle (class type, class id, instance index in
// bits 17-31) and the stream it belongs to (-1 the level).
struct CKHandleBundle
{
    uint32_t m_u32Handle = 0;
    IKSerializable* m_pObject = nullptr;
    int8_t m_i8Stream = -1;

    uint32_t Index() const { return m_u32Handle >> 17; }
};

class CKIDBundleSave
{
public:
    static constexpr int c_iStreamCount = 128;

    CKIDBundleSave() = default;
    ~CKIDBundleSave();
    CKIDBundleSave(CKIDBundleSave const&) = delete;
    CKIDBundleSave& operator=(CKIDBundleSave const&) = delete;

    void SetClass(unsigned a_uType, unsigned a_uId, uint8_t a_u8Mode);
    // The object's index follows the mode: level instances first (so they
    // are added before any stream's); mode 2 streams share the slots after
    // them, mode 1 streams follow one another (so they are added in stream
    // order). Null for an object already here, a level instance after a
    // stream's, a stream added out of order, or no memory.
    CKHandleBundle* AddInstance(IKSerializable* a_pObject, int8_t a_i8Stream);
    CKHandleBundle* AddGuidObject(IKSerializable* a_pObject);  // an existing object the level names by GUID
    CKHandleBundle* Find(IKSerializable const* a_pObject) const;

    bool SaveAllInstances(IKFile* a_pFile, char a_cStream, bool* a_pbFailed = nullptr);
    bool SaveInstance(CKHandleBundle* a_pBundle, IKFile* a_pFile);
    bool WriteIDChunk(IKFile* a_pFile) { return KPushPlaceholder(a_pFile, 4); }
    void Sort();  // the instances by index

    TMap<IKSerializable const*, CKHandleBundle*> m_Map;
    int16_t m_i16LevelCount = 0;
    int16_t m_ai16StreamCounts[c_iStreamCount] = {};
    int16_t m_i16GuidObjectCount = 0;
    CKHandleBundle** m_ppGuidObjects = nullptr;
    CKHandleBundle** m_ppInstances = nullptr;
    uint32_t m_u32InstanceCount = 0;
    uint8_t m_u8Mode = 0;
    uint32_t m_u32Class = 0;  // type + (id << 6)

private:
    CKHandleBundle* Add(IKSerializable* a_pObject, int8_t a_i8Stream, uint32_t a_u32Index, CKHandleBundle**& a_rppList,
                        uint32_t a_u32ListCount);
    int8_t m_i8LastStream = -1;
};

class CKTypeBundleSave
{
public:
    CKTypeBundleSave() = default;
    ~CKTypeBundleSave() { delete[] m_pIDBundles; }
    CKTypeBundleSave(CKTypeBundleSave const&) = delete;
    CKTypeBundleSave& operator=(CKTypeBundleSave const&) = delete;

    bool Allocate(uint32_t a_u32Count);  // a_u32Count class entries
    int SaveAllIDs(IKFile* a_pFile, char a_cStream);  // 1; 0 when a write or patch failed
    bool WriteTypeChunk(IKFile* a_pFile);             // u16 and u32 placeholders

    CKIDBundleSave* m_pIDBundles = nullptr;
    uint32_t m_u32Count = 0;
    uint16_t m_u16Written = 0;
};
