// The saving manager (12, 6), the game engine's saving interface: files
// opened for writing write their object references through it, as the loaded
// level's handles or GUIDs during a memory-card pass (4 to 6) and as null
// outside one. A memory-card export lets the game loop and the core manager
// register what wants saving, then writes {u32 N; N x (reference, u32 end
// offset, data)}, which the loading manager's ImportMemoryCard reads back.
// Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKLoadingInterfaces.h"

class CKSavingManager : public IKSavingInterfaces
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 6;
    static constexpr uint32_t c_u32Growth = 10;
    static constexpr uint32_t c_u32TargetPlatform = 5;
    static constexpr uint32_t c_u32NoPass = eSerializationGameObjectCommon;

    CKSavingManager();
    ~CKSavingManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == KMakeIdent(c_uClassType, c_uClassID); }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // During a pass only, once per object; the array grows by 10. 1, or 0 without memory.
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable* a_pOwner) override;
    void SetCurrentlyRegisteringStream(char a_cStream) override { m_i8RegisteringStream = static_cast<int8_t>(a_cStream); }
    char GetCurrentlyRegisteringStream() override { return static_cast<char>(m_i8RegisteringStream); }
    bool KUIsClassRegistered(IKSerializable*) override { return false; }
    bool KUSaveFileName(IKFile*, char const*) override { return false; }
    int KUWriteGuidHandle(IKSerializable*) override;
    int KUGetCurrentGuidFile() override;
    int GetTargetPlateform() override { return static_cast<int>(c_u32TargetPlatform); }
    unsigned WriteAsHandle(IKFile* a_pFile, IKSerializable* a_pObject) override;
    unsigned WriteAsContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override;
    unsigned WriteTexture(IKFile* a_pFile, CTexture* a_pTexture) override;  // s16 length and the name; 0 for none
    int ExportMemoryCard(IKFile* a_pFile, ESerializationType a_ePass, unsigned) override;  // 1; 0 when a write failed

    uint32_t PointerToHandle(IKSerializable* a_pObject) const;
    bool SaveAllRegisteredClassForMemoryCard(IKFile* a_pFile, IKSerializable** a_ppObjects, unsigned a_uCount,
                                             ESerializationType a_ePass);
    static void SortSerializableArray(IKSerializable** a_ppObjects, unsigned a_uCount);  // by class type, then id

    int8_t m_i8RegisteringStream = -1;
    uint32_t m_ui32TargetPlatform = c_u32TargetPlatform;
    uint8_t m_bSavingFlag = 0;
    IKSerializable** m_ppRegistered = nullptr;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32NbRegistered = 0;
    uint32_t m_eCurrentPass = c_u32NoPass;
};
