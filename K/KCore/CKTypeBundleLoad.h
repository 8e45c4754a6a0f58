// The class table of a loaded level: one type bundle per class type, whose
// class entries say where each class's instances live (an array created for
// the level and its streams, one existing object, or a list of existing
// ones), and read, post-load and destroy them block by block. Every count
// read from a file is checked before it is used; a failure answers false and
// leaves the table as consistent as the unload expects.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKLoadingManager;
class IKFile;

// The most instances one class array of a data file may hold: the instance
// index of a handle has 15 bits. Tighter than the factory's own bound
// (CKCoreFactory::c_uMaxArrayCount), which refuses what gets past this.
inline constexpr uint32_t c_u32LoaderMaxArrayCount = 0x8000;

// One object block: the u32 end offset, the object's Load, then the file put
// at the end offset, so an object that reads less than its block stays in
// step. False when the end lies before the data or past the file, when Load
// fails, reads past its end or runs the file short.
bool KLoadObjectBlock(IKFile* a_pFile, IKSerializable* a_pObject, ESerializationType a_eType);

class CKIDBundleLoad
{
public:
    bool HasLevelBlock() const { return m_ui16LevelCount != 0 || m_ui16GuidObjectCount != 0; }
    bool InStream() const { return m_ui8Mode != 0 && HandleCount() != 0; }
    uint32_t HandleCount() const { return m_ui32Handle >> 17; }
    // Instance a_uIndex: of the array (below A), the single object, or the
    // list (below B); null outside.
    IKSerializable* Instance(uint32_t a_uIndex) const;
    IKSerializable* ArrayInstance(uint32_t a_uIndex) const
    {
        if (!m_pFirstInstance || a_uIndex >= m_ui16CreateCount)
        {
            return nullptr;
        }
        // Every element holds its serializable part at the same offset.
        return reinterpret_cast<IKSerializable*>(reinterpret_cast<char*>(m_pFirstInstance) +
                                                 static_cast<size_t>(a_uIndex) * m_ui16Stride);
    }

    // 1 when it read objects, 0 when none, -1 when broken off, -2 on bad data.
    int LoadAllInstances(CKLoadingManager* a_pManager, IKFile* a_pFile, ESerializationType a_eType, char a_cStream,
                         int& a_rLoaded);
    bool PostLoadAllInstances(ESerializationType a_eType, char a_cStream);
    void DestroyAllInstances(char a_cStream, int& a_rLoaded);
    void Release();  // the array or list and the GUID-object list

    IKBaseClass* m_pInstances = nullptr;          // array base, single object, or IKSerializable* list
    IKSerializable* m_pFirstInstance = nullptr;   // the array's first element as serializable: elements follow at the stride
    IKSerializable** m_ppGuidObjects = nullptr;
    uint32_t m_ui32Handle = 0;
    uint16_t m_ui16FirstIndex = 0;
    uint16_t m_ui16LevelCount = 0;
    uint16_t m_ui16GuidObjectCount = 0;
    uint16_t m_ui16Stride = 0;
    uint16_t m_ui16CreateCount = 0;  // A, the array size
    uint16_t m_ui16StreamLoaded = 0;  // instances the current stream's load has read, from m_ui16FirstIndex
    uint8_t m_ui8Mode = 0;
    uint8_t m_bByGuid = 0;
    bool m_bBlockRead = false;  // the current level or stream read this entry's block: only then is it post-loaded
};

class CKTypeBundleLoad
{
public:
    uint32_t QualifyingCount(bool a_bLevel) const;  // entries with a level block, or in the stream
    // 1; 0 when broken off, -1 on bad data.
    int LoadAllIDs(CKLoadingManager* a_pManager, IKFile* a_pFile, ESerializationType a_eType, char a_cStream,
                   int& a_rLoaded);
    bool PostLoadAllIDs(ESerializationType a_eType, char a_cStream);
    bool DestroyAllIDs(char a_cStream, int& a_rLoaded);  // false once the loaded counter ran out

    CKIDBundleLoad* m_pIDBundles = nullptr;
    uint16_t m_ui16EntryCount = 0;  // class ids 0 to count - 1 of this type
    uint16_t m_ui16StreamClassCount = 0;
    uint16_t m_ui16LevelClassCount = 0;
    uint32_t m_ui32BlockEnd = 0;
};
