// A game state's own part: the collectables' flags and the player's running
// values, read from the game data, completed by each level, written to and
// read from the memory card, and exchanged with the game structure.
#include <cstring>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

namespace
{
constexpr uint32_t c_u32R5StateSeenBit = 0x4;  // a shopping area's souvenir seen

// The running values of the memory-card record, before the flag bytes.
constexpr uint32_t c_u32R5StateSaveHead = 4 + 4 + 4 + CKR5GameStructure::c_uComboCount + CKR5GameStructure::c_uPostCardCount;

// Gives null both for an absent structure and for one of another class, so callers need a single
// test before they touch R5 fields.
CKR5GameStructure* R5StateStructure(IKGameStructure* a_pStructure)
{
    return a_pStructure && a_pStructure->IsKindOfClass(CKR5GameStructure::c_uIdent)
               ? static_cast<CKR5GameStructure*>(a_pStructure)
               : nullptr;
}

// Compares pointers, not contents, in a linear search.
template <class T>
bool R5StateHolds(TKGameArray<T*> const& a_rList, T* a_pObject)
{
    for (uint32_t u = 0; u < a_rList.m_u32Count; ++u)
    {
        if (a_rList[u] == a_pObject)
        {
            return true;
        }
    }
    return false;
}

// Game-data entries: u32 n, then n x {reference, u8 flag}.
template <class T, class tAdd>
bool R5StateReadGameEntries(IKFile* a_pFile, unsigned a_uIdent, TKGameArray<uint8_t>& a_rBytes, tAdd&& a_Add)
{
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        T* pObject = nullptr;
        uint8_t u8Flag = 0;
        uint32_t u32Index = 0;
        // The add comes last in the condition, so an object enters the list only after both its
        // reference and its flag have been read.
        if (!KReadReferenceOfKind(a_pFile, pObject, a_uIdent, true) || !KFileReadExact(a_pFile, &u8Flag, 1) ||
            (u32Index = a_Add(pObject)) == 0xFFFFFFFF)
        {
            return false;
        }
        a_rBytes[u32Index] = u8Flag;
    }
    return true;
}

// Level entries: u32 n, then n x {reference, u32 absolute end, u8 flag}; an
// entry the state holds is skipped to its end, which must lie ahead of the
// read position and inside the file.
template <class T, class tAdd>
bool R5StateReadLevelEntries(IKFile* a_pFile, unsigned a_uIdent, TKGameArray<T*> const& a_rList,
                             TKGameArray<uint8_t>& a_rBytes, tAdd&& a_Add)
{
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        T* pObject = nullptr;
        uint32_t u32End = 0;
        if (!KReadReferenceOfKind(a_pFile, pObject, a_uIdent, true) || !KFileReadExact(a_pFile, &u32End, 4))
        {
            return false;
        }
        int64_t const i64Here = a_pFile->Tell();
        // At least one byte must lie between here and the end, and the end may be the end of the
        // file itself. At position 100 with 20 bytes left, ends from 101 to 120 are accepted. The
        // 64-bit arithmetic keeps the sum from overflowing.
        if (static_cast<int64_t>(u32End) <= i64Here || static_cast<int64_t>(u32End) > i64Here + KFileBytesLeft(a_pFile))
        {
            return false;
        }
        if (R5StateHolds(a_rList, pObject))
        {
            a_pFile->Seek(static_cast<int>(u32End), IKFile::eSeekBegin);
            // The position is read back because a seek that fell short would make the next entry
            // start in the wrong place.
            if (a_pFile->Tell() != static_cast<int>(u32End))
            {
                return false;
            }
            continue;
        }
        uint8_t u8Flag = 0;
        uint32_t u32Index = 0;
        if (!KFileReadExact(a_pFile, &u8Flag, 1) || (u32Index = a_Add(pObject)) == 0xFFFFFFFF)
        {
            return false;
        }
        a_rBytes[u32Index] = u8Flag;
    }
    return true;
}

// Removes entries that are not game resident, together with their bytes. a_pBytes must not be
// null; a_pMore may be, and is used for the shopping areas' second byte list.
template <class T>
void R5StateDropLevelEntries(TKGameArray<T*>& a_rList, TKGameArray<uint8_t>* a_pBytes, TKGameArray<uint8_t>* a_pMore)
{
    for (uint32_t u = a_rList.m_u32Count; u-- > 0;)
    {
        if (!a_rList[u]->IsGameResident())
        {
            a_rList.RemoveSwap(u);
            // The same index is removed from the object list and its byte lists in the same step.
            // They are tied together by position alone, so a removal missing from one would give
            // later entries another object's flag.
            a_pBytes->RemoveSwap(u);
            if (a_pMore)
            {
                a_pMore->RemoveSwap(u);
            }
        }
    }
}

// Removes the entries that a_rOwned (a stage's list) holds, with their bytes.
template <class T>
void R5StateDropOwned(TKGameArray<T*>& a_rList, TKGameArray<T*> const& a_rOwned, TKGameArray<uint8_t>& a_rBytes,
                      TKGameArray<uint8_t>* a_pMore)
{
    // Downward for the same reason as in R5StateDropLevelEntries: whatever a removal moves lies at
    // or above u and has been tested.
    for (uint32_t u = a_rList.m_u32Count; u-- > 0;)
    {
        if (R5StateHolds(a_rOwned, a_rList[u]))
        {
            a_rList.RemoveSwap(u);
            a_rBytes.RemoveSwap(u);
            if (a_pMore)
            {
                a_pMore->RemoveSwap(u);
            }
        }
    }
}

// Appends an object and a zero byte in each parallel list, and returns the common index. With
// three entries present, the new one gets index 3 and the lists all end at four. Duplicates are
// not looked for; R5StateReadLevelEntries does that before it calls.
template <class T>
uint32_t R5StateAdd(TKGameArray<T*>& a_rList, T* a_pObject, TKGameArray<uint8_t>& a_rBytes, TKGameArray<uint8_t>* a_pMore)
{
    if (!a_rList.Add(a_pObject))
    {
        return 0xFFFFFFFF;
    }
    if (!a_rBytes.Add(0))
    {
        // A failed add is taken back by lowering the counts of the lists that had already grown,
        // so the lists keep equal lengths even when memory runs out.
        --a_rList.m_u32Count;
        return 0xFFFFFFFF;
    }
    if (a_pMore && !a_pMore->Add(0))
    {
        --a_rList.m_u32Count;
        --a_rBytes.m_u32Count;
        return 0xFFFFFFFF;
    }
    return a_rList.m_u32Count - 1;
}

// Turns a masked flag into exactly 0 or 1. Flags of 0x6 tested with bit 0x4 give 1, not 4, which
// matters because ExtGetDiamondHelmetCurrentNb adds the bytes up.
uint8_t R5StateBit(IKGameObject const* a_pObject, uint32_t a_u32Bit)
{
    return (a_pObject->m_u32Flags & a_u32Bit) ? 1 : 0;
}

// Changes the one bit and leaves the others: flags of 0x6 with bit 0x4 cleared become 0x2.
void R5StateSetBit(IKGameObject* a_pObject, uint32_t a_u32Bit, bool a_bSet)
{
    a_pObject->m_u32Flags = a_bSet ? a_pObject->m_u32Flags | a_u32Bit : a_pObject->m_u32Flags & ~a_u32Bit;
}
}  // namespace

// Frees the object lists and their byte lists together, since an index is meaningful only while
// they have the same length.
void CKR5GameState::FreeR5Lists()
{
    m_vDiamondHelmets.Free();
    m_vDiamondHelmetDone.Free();
    m_vVideos.Free();
    m_vVideoUnlocked.Free();
    m_vShoppingAreas.Free();
    m_vShoppingAreaVisited.Free();
    m_vShoppingAreaSeen.Free();
}

// Starts from empty lists, whatever an earlier game left in them. The reservation is only a head
// start: if one fails, the rest are not tried and the adds report their own failures.
void CKR5GameState::InitializeGameData()
{
    CKGameState::InitializeGameData();
    FreeR5Lists();
    bool const bRoom = m_vDiamondHelmets.Reserve(8) && m_vDiamondHelmetDone.Reserve(8) && m_vVideos.Reserve(8) &&
                       m_vVideoUnlocked.Reserve(8) && m_vShoppingAreas.Reserve(8) &&
                       m_vShoppingAreaVisited.Reserve(8) && m_vShoppingAreaSeen.Reserve(8);
    (void)bRoom;  // without memory the lists grow on first use, or fail then
}

// Takes out what ReadR5LevelPart added for the level, leaving the game's entries and their flags
// in place.
void CKR5GameState::DestroyLevelData()
{
    CKGameState::DestroyLevelData();
    R5StateDropLevelEntries(m_vDiamondHelmets, &m_vDiamondHelmetDone, nullptr);
    R5StateDropLevelEntries(m_vVideos, &m_vVideoUnlocked, nullptr);
    R5StateDropLevelEntries(m_vShoppingAreas, &m_vShoppingAreaVisited, &m_vShoppingAreaSeen);
}

void CKR5GameState::DestroyGameData()
{
    FreeR5Lists();
    CKGameState::DestroyGameData();
}

// Returns the new entry's index, or 0xFFFFFFFF without memory. The flag starts at 0; the readers
// above overwrite it with the one from the file.
uint32_t CKR5GameState::AddDiamondHelmet(CKR5DiamondHelmet* a_pHelmet)
{
    return R5StateAdd(m_vDiamondHelmets, a_pHelmet, m_vDiamondHelmetDone, nullptr);
}

uint32_t CKR5GameState::AddVideo(CKR5Video* a_pVideo)
{
    return R5StateAdd(m_vVideos, a_pVideo, m_vVideoUnlocked, nullptr);
}

// Both byte lists grow with the area. The file readers fill in only the visited byte, so a newly
// read area starts with its seen byte at 0.
uint32_t CKR5GameState::AddShoppingArea(CKR5ShoppingArea* a_pArea)
{
    return R5StateAdd(m_vShoppingAreas, a_pArea, m_vShoppingAreaVisited, &m_vShoppingAreaSeen);
}

// Over the state's modules: the present game modules' progress bytes, and
// those with a progress byte that the state has done.
uint32_t CKR5GameState::ExtGetCountForProgressModuleTotalNb()
{
    // Adds the byte values, as the stage's own total does, while the current number below counts
    // modules.
    uint32_t u32Sum = 0;
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        CKGameModule* pModule = m_aModules[u];
        if (pModule && pModule->IsGameResident() && pModule->IsKindOfClass(CKR5GameModule::c_uIdent))
        {
            u32Sum += static_cast<CKR5GameModule*>(pModule)->m_bProgressModule;
        }
    }
    return u32Sum;
}

uint32_t CKR5GameState::ExtGetCountForProgressModuleCurrentNb()
{
    uint32_t u32Count = 0;
    // Stops at the shorter of the two arrays, because a module's done byte is found by its
    // position in m_aModules.
    for (uint32_t u = 0; u < m_aModules.m_u32Count && u < m_aModuleBytes.m_u32Count; ++u)
    {
        CKGameModule* pModule = m_aModules[u];
        if (pModule && pModule->IsGameResident() && pModule->IsKindOfClass(CKR5GameModule::c_uIdent) &&
            static_cast<CKR5GameModule*>(pModule)->m_bProgressModule != 0)
        {
            u32Count += m_aModuleBytes[u] != 0;
        }
    }
    return u32Count;
}

uint32_t CKR5GameState::ExtGetDiamondHelmetTotalNb()
{
    return m_vDiamondHelmets.m_u32Count;
}

// The sum is the number of helmets done as long as the bytes are 0 or 1, which is what
// CopyFromStructure writes.
uint32_t CKR5GameState::ExtGetDiamondHelmetCurrentNb()
{
    uint32_t u32Sum = 0;
    for (uint32_t u = 0; u < m_vDiamondHelmetDone.m_u32Count; ++u)
    {
        u32Sum += m_vDiamondHelmetDone[u];
    }
    return u32Sum;
}

// Reads the R5 part of the game data in file order: the three entry lists, the helmet total, a
// counted run of combo flags, four bytes that are not kept, and the post card flags. A false
// return may leave some of these already read in.
bool CKR5GameState::ReadR5GameBlock(IKFile* a_pFile)
{
    if (!R5StateReadGameEntries<CKR5DiamondHelmet>(a_pFile, R5Ident::c_uDiamondHelmet, m_vDiamondHelmetDone,
                                                   [this](CKR5DiamondHelmet* a_p) { return AddDiamondHelmet(a_p); }) ||
        !R5StateReadGameEntries<CKR5Video>(a_pFile, R5Ident::c_uVideo, m_vVideoUnlocked,
                                           [this](CKR5Video* a_p) { return AddVideo(a_p); }) ||
        !R5StateReadGameEntries<CKR5ShoppingArea>(a_pFile, R5Ident::c_uShoppingArea, m_vShoppingAreaVisited,
                                                  [this](CKR5ShoppingArea* a_p) { return AddShoppingArea(a_p); }))
    {
        return false;
    }
    uint32_t u32Combos = 0;
    if (!KFileReadExact(a_pFile, &m_uHelmets, 4) || !KFileReadExact(a_pFile, &u32Combos, 4) ||
        !KFileHasBytesLeft(a_pFile, u32Combos))
    {
        return false;
    }
    // The structure keeps three combos: further flags are passed over.
    uint32_t const u32Kept = u32Combos < CKR5GameStructure::c_uComboCount ? u32Combos : CKR5GameStructure::c_uComboCount;
    // With fewer flags in the file than the state has room for, only the first ones are
    // overwritten and the rest keep their values.
    if (!KFileReadExact(a_pFile, m_abCombosAcquired, u32Kept))
    {
        return false;
    }
    if (u32Combos > u32Kept)
    {
        // With five flags in the file and three kept, the position moves two bytes on, to the four
        // unused bytes.
        int const iAfter = a_pFile->Tell() + static_cast<int>(u32Combos - u32Kept);
        a_pFile->Seek(iAfter, IKFile::eSeekBegin);
        if (a_pFile->Tell() != iAfter)
        {
            return false;
        }
    }
    uint32_t u32Unused = 0;
    // These four bytes are read only to get past them; the post card flags start right after.
    return KFileReadExact(a_pFile, &u32Unused, 4) &&
           KFileReadExact(a_pFile, m_abPostCardsBought, CKR5GameStructure::c_uPostCardCount);
}

// Each list must be read to its end before the next one can start, so the first failure stops the
// rest.
bool CKR5GameState::ReadR5LevelPart(IKFile* a_pFile)
{
    return R5StateReadLevelEntries<CKR5DiamondHelmet>(
               a_pFile, R5Ident::c_uDiamondHelmet, m_vDiamondHelmets, m_vDiamondHelmetDone,
               [this](CKR5DiamondHelmet* a_p) { return AddDiamondHelmet(a_p); }) &&
           R5StateReadLevelEntries<CKR5Video>(a_pFile, R5Ident::c_uVideo, m_vVideos, m_vVideoUnlocked,
                                              [this](CKR5Video* a_p) { return AddVideo(a_p); }) &&
           R5StateReadLevelEntries<CKR5ShoppingArea>(a_pFile, R5Ident::c_uShoppingArea, m_vShoppingAreas,
                                                     m_vShoppingAreaVisited,
                                                     [this](CKR5ShoppingArea* a_p) { return AddShoppingArea(a_p); });
}

// The whole record is read before anything of it is kept.
bool CKR5GameState::ReadR5SaveSlot(IKFile* a_pFile)
{
    // The record holds no counts, so its size follows from the lists as they stand. The state must
    // therefore list the same entries in the same order as when Save wrote it. Two helmets, one
    // video and three areas make 2 + 1 + 3 + 3 = 9 flag bytes, because areas have two each. The
    // 64-bit sum cannot wrap.
    uint64_t const u64Flags = uint64_t(m_vDiamondHelmetDone.m_u32Count) + m_vVideoUnlocked.m_u32Count +
                              m_vShoppingAreaVisited.m_u32Count + m_vShoppingAreaSeen.m_u32Count;
    uint64_t const u64Size = c_u32R5StateSaveHead + u64Flags;
    if (!KFileHasBytesLeft(a_pFile, u64Size))
    {
        return false;
    }
    std::vector<uint8_t> vScratch(static_cast<size_t>(u64Size));
    // All that can fail ends with this read. From here on there are only copies, so a false return
    // leaves the state's own values as they were, which Load relies on.
    if (!KFileReadExact(a_pFile, vScratch.data(), static_cast<unsigned>(u64Size)))
    {
        return false;
    }
    uint8_t const* p = vScratch.data();
    std::memcpy(&m_uHelmets, p, 4);
    std::memcpy(&m_uEnemiesKilled, p + 4, 4);
    std::memcpy(&m_fPlayTime, p + 8, 4);
    // The offsets follow the order of the writes in Save: three values of four bytes fill bytes 0
    // to 11, the combo flags start at 12 and the post card flags directly after them.
    std::memcpy(m_abCombosAcquired, p + 12, CKR5GameStructure::c_uComboCount);
    std::memcpy(m_abPostCardsBought, p + 12 + CKR5GameStructure::c_uComboCount, CKR5GameStructure::c_uPostCardCount);
    p += c_u32R5StateSaveHead;
    // The order of the lists here and in Save must be the same. Swapping two of them would still
    // fit the size but would hand flags to the wrong objects.
    for (TKGameArray<uint8_t>* pBytes : {&m_vDiamondHelmetDone, &m_vVideoUnlocked, &m_vShoppingAreaVisited, &m_vShoppingAreaSeen})
    {
        // An empty list may have no storage, so it is left out of the copy.
        if (pBytes->m_u32Count)
        {
            std::memcpy(pBytes->m_pData, p, pBytes->m_u32Count);
            p += pBytes->m_u32Count;
        }
    }
    return true;
}

// A memory-card load either succeeds as a whole or puts the earlier values back. For other data
// the base part comes first, then the game block if there is one, then the level part for a level.
int CKR5GameState::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationSaveSlots)
    {
        // The base's part is read in place: kept to be put back on failure.
        CKGameSpawnPoint* const pSpawnPoint = m_pSpawnPoint;
        std::vector<uint8_t> const vStages(m_aStageBytes.m_pData, m_aStageBytes.m_pData + m_aStageBytes.m_u32Count);
        std::vector<uint8_t> const vModules(m_aModuleBytes.m_pData, m_aModuleBytes.m_pData + m_aModuleBytes.m_u32Count);
        if (CKGameState::Load(a_pFile, a_eType) && ReadR5SaveSlot(a_pFile))
        {
            return 1;
        }
        // Only the base's spawn point, stage bytes and module bytes are put back; ReadR5SaveSlot
        // changes nothing when it fails. The copies go back into the same arrays, which must still
        // be at least as long as before.
        m_pSpawnPoint = pSpawnPoint;
        if (!vStages.empty())
        {
            std::memcpy(m_aStageBytes.m_pData, vStages.data(), vStages.size());
        }
        if (!vModules.empty())
        {
            std::memcpy(m_aModuleBytes.m_pData, vModules.data(), vModules.size());
        }
        return 0;
    }
    bool const bBlock = ReadsGameBlock(a_eType);
    if (!CKGameState::Load(a_pFile, a_eType) || (bBlock && !ReadR5GameBlock(a_pFile)))
    {
        return 0;
    }
    // For anything but a level the first test is already true, so the level part is not read and
    // the result is 1.
    return a_eType != eSerializationLevel || ReadR5LevelPart(a_pFile) ? 1 : 0;
}

// Only the memory-card record has an R5 part. Its layout is shared with ReadR5SaveSlot and
// c_u32R5StateSaveHead, so a value added here needs its place in both.
int CKR5GameState::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationSaveSlots)
    {
        return CKGameState::Save(a_pFile, a_eType);
    }
    if (!CKGameState::Save(a_pFile, a_eType) || a_pFile->Write(&m_uHelmets, 4) != 4 ||
        a_pFile->Write(&m_uEnemiesKilled, 4) != 4 || a_pFile->Write(&m_fPlayTime, 4) != 4 ||
        a_pFile->Write(m_abCombosAcquired, CKR5GameStructure::c_uComboCount) != CKR5GameStructure::c_uComboCount ||
        a_pFile->Write(m_abPostCardsBought, CKR5GameStructure::c_uPostCardCount) != CKR5GameStructure::c_uPostCardCount)
    {
        return 0;
    }
    for (TKGameArray<uint8_t>* pBytes : {&m_vDiamondHelmetDone, &m_vVideoUnlocked, &m_vShoppingAreaVisited, &m_vShoppingAreaSeen})
    {
        // No count is written before the flags; the reader takes the lengths from its own lists.
        if (pBytes->m_u32Count && a_pFile->Write(pBytes->m_pData, pBytes->m_u32Count) != pBytes->m_u32Count)
        {
            return 0;
        }
    }
    return 1;
}

// Kills and play time start from zero after game or level data is loaded. Memory-card data is not
// among the kinds tested, so the values read from a card survive this call.
int CKR5GameState::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel || a_eType == eSerializationGame || a_eType == eSerializationGameObjectCommon)
    {
        m_uEnemiesKilled = 0;
        m_fPlayTime = 0.0f;
    }
    return CKGameState::PostLoad(a_eType);
}

// Takes a snapshot of play: the objects' flag bits become bytes and the structure's running values
// are copied. If the structure is not a CKR5GameStructure, the collectables are still recorded and
// the running values stay as they were.
void CKR5GameState::CopyFromStructure()
{
    CKGameState::CopyFromStructure();
    for (uint32_t u = 0; u < m_vDiamondHelmets.m_u32Count; ++u)
    {
        m_vDiamondHelmetDone[u] = R5StateBit(m_vDiamondHelmets[u], c_u32GameObjectState);
    }
    for (uint32_t u = 0; u < m_vVideos.m_u32Count; ++u)
    {
        m_vVideoUnlocked[u] = R5StateBit(m_vVideos[u], c_u32GameObjectState);
    }
    for (uint32_t u = 0; u < m_vShoppingAreas.m_u32Count; ++u)
    {
        // An area has two independent flags: visited is the common state bit, seen is a bit of its
        // own.
        m_vShoppingAreaVisited[u] = R5StateBit(m_vShoppingAreas[u], c_u32GameObjectState);
        m_vShoppingAreaSeen[u] = R5StateBit(m_vShoppingAreas[u], c_u32R5StateSeenBit);
    }
    if (CKR5GameStructure const* pStructure = R5StateStructure(m_pStructure))
    {
        m_uHelmets = pStructure->m_uHelmets;
        m_uEnemiesKilled = pStructure->m_uEnemiesKilled;
        m_fPlayTime = pStructure->m_fPlayTime;
        std::memcpy(m_abCombosAcquired, pStructure->m_abCombosAcquired, sizeof m_abCombosAcquired);
        std::memcpy(m_abPostCardsBought, pStructure->m_abPostCardsBought, sizeof m_abPostCardsBought);
    }
}

// The reverse of CopyFromStructure: bytes go back to the objects as flag bits and the running
// values to the structure. The collectables are set even without an R5 structure, which is why the
// null test that ends the method comes after them.
void CKR5GameState::ApplyToStructure()
{
    CKGameState::ApplyToStructure();
    CKR5GameStructure* pStructure = R5StateStructure(m_pStructure);
    if (pStructure)
    {
        pStructure->ResetHealth();
    }
    for (uint32_t u = 0; u < m_vDiamondHelmets.m_u32Count; ++u)
    {
        m_vDiamondHelmets[u]->SetStateBit(m_vDiamondHelmetDone[u] != 0);
    }
    for (uint32_t u = 0; u < m_vVideos.m_u32Count; ++u)
    {
        m_vVideos[u]->SetStateBit(m_vVideoUnlocked[u] != 0);
    }
    for (uint32_t u = 0; u < m_vShoppingAreas.m_u32Count; ++u)
    {
        m_vShoppingAreas[u]->SetStateBit(m_vShoppingAreaVisited[u] != 0);
        // SetStateBit covers only the visited flag, so the seen bit is written straight into the
        // object's flags.
        R5StateSetBit(m_vShoppingAreas[u], c_u32R5StateSeenBit, m_vShoppingAreaSeen[u] != 0);
    }
    if (!pStructure)
    {
        return;
    }
    pStructure->m_uHelmets = m_uHelmets;
    pStructure->m_uEnemiesKilled = m_uEnemiesKilled;
    pStructure->m_fPlayTime = m_fPlayTime;
    for (int i = CKR5GameStructure::c_uComboCount; i-- > 0;)
    {
        // Combos and post cards go through the structure's setters one at a time, where
        // CopyFromStructure copies the arrays whole. Any non-zero byte counts as true.
        pStructure->SetComboAcquired(i, m_abCombosAcquired[i] != 0);
    }
    for (int i = CKR5GameStructure::c_uPostCardCount; i-- > 0;)
    {
        pStructure->SetPostCardBought(i, m_abPostCardsBought[i] != 0);
    }
}

// Copies values, not the lists: the objects this state holds stay the same. A null state or one of
// another class gets only the base's handling.
void CKR5GameState::CopyFromState(CKGameState const* a_pOther)
{
    CKGameState::CopyFromState(a_pOther);
    if (!a_pOther || !a_pOther->IsKindOfClass(c_uIdent))
    {
        return;
    }
    auto const* pOther = static_cast<CKR5GameState const*>(a_pOther);
    // The two states list the same entries; only what both hold is copied.
    auto CopyBytes = [](TKGameArray<uint8_t>& a_rTo, TKGameArray<uint8_t> const& a_rFrom) {
        // Bytes are paired by index, so both states must list their entries in the same order. If
        // this one has five and the other three, the first three are copied and the last two keep
        // their values.
        for (uint32_t u = 0; u < a_rTo.m_u32Count && u < a_rFrom.m_u32Count; ++u)
        {
            a_rTo[u] = a_rFrom[u];
        }
    };
    CopyBytes(m_vDiamondHelmetDone, pOther->m_vDiamondHelmetDone);
    CopyBytes(m_vVideoUnlocked, pOther->m_vVideoUnlocked);
    CopyBytes(m_vShoppingAreaVisited, pOther->m_vShoppingAreaVisited);
    CopyBytes(m_vShoppingAreaSeen, pOther->m_vShoppingAreaSeen);
    m_uHelmets = pOther->m_uHelmets;
    m_uEnemiesKilled = pOther->m_uEnemiesKilled;
    m_fPlayTime = pOther->m_fPlayTime;
    std::memcpy(m_abCombosAcquired, pOther->m_abCombosAcquired, sizeof m_abCombosAcquired);
    std::memcpy(m_abPostCardsBought, pOther->m_abPostCardsBought, sizeof m_abPostCardsBought);
}

// Drops the collectables that belong to the stage, then lets the base remove the stage. The
// stage's own lists decide what goes, so they are used before the base is given the index. An
// index past the end does nothing.
void CKR5GameState::RemoveGameStage(uint32_t a_u32Index)
{
    if (a_u32Index >= m_aStages.m_u32Count)
    {
        return;
    }
    CKGameStage* pStage = m_aStages[a_u32Index];
    if (pStage && pStage->IsKindOfClass(CKR5GameStage::c_uIdent))
    {
        auto const* pR5Stage = static_cast<CKR5GameStage const*>(pStage);
        R5StateDropOwned(m_vDiamondHelmets, pR5Stage->m_vDiamondHelmets, m_vDiamondHelmetDone, nullptr);
        R5StateDropOwned(m_vVideos, pR5Stage->m_vVideos, m_vVideoUnlocked, nullptr);
        // Visited and seen bytes both leave with their area, which keeps the three lists in step
        // for the entries that remain.
        R5StateDropOwned(m_vShoppingAreas, pR5Stage->m_vShoppingAreas, m_vShoppingAreaVisited, &m_vShoppingAreaSeen);
    }
    CKGameState::RemoveGameStage(a_u32Index);
}
