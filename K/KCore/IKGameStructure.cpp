// The game structure, its stages and states, and the game objects' common block.
#include "K/KCore/IKGameStructure.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKMirrorEntityHost.h"

// Keeps the record of progress through the game: a structure lists stages and states, a stage
// lists modules and spawn points, and a state holds one byte per stage and module. A game load
// fills these lists, a level load appends to them, and destroying the level takes out the entries
// that are not game-resident. Residency therefore decides what outlives a level, and the lists
// hold plain pointers whose targets they do not free. A state's bytes reach the objects' state
// bits through ApplyToStructure and come back through CopyFromStructure, and a save slot stores
// those bytes and a spawn point. After a game load, PostLoad applies the initial state and hands
// the manager its first level and sector.
K_REGISTER_CLASS(CKDefaultGameStructure, 12, 213, 1);
K_REGISTER_CLASS(CKGameState, 12, 203, 1);
K_REGISTER_CLASS(CKGameStage, 12, 202, 1);

namespace
{
bool IKGameStructureReadCount(IKFile* a_pFile, uint32_t& a_ru32Count)
{
    return KFileReadExact(a_pFile, &a_ru32Count, 4);
}

void IKGameStructureRegister(IKSerializable* a_pObject)
{
    // Without the yellow pages or a saving interface nothing is registered, and the caller is not
    // told.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}
}  // namespace

// ---- IKGameObject ----------------------------------------------------------------------

int IKGameObject::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // A game-resident object met in a level load skips the block and keeps the name and flags it
    // got from the game file.
    if (ReadsGameBlock(a_eType))
    {
        // Virtual, so a stage or state empties its own lists here before its part of the block is
        // read. The flags read below overwrite whatever flags this call sets.
        InitializeGameData();
        int16_t i16Length = 0;
        // The length is a signed 16-bit number, so negatives are refused as well as anything above
        // 1023. With 1023 characters the terminator lands at index 1023, the last place in
        // m_szName.
        if (!KFileReadExact(a_pFile, &i16Length, 2) || i16Length < 0 || i16Length > c_iMaxName ||
            !KFileReadExact(a_pFile, m_szName, static_cast<unsigned>(i16Length)))
        {
            // A short read may have left characters without a terminator, so the name becomes
            // empty before the load fails.
            m_szName[0] = 0;
            return 0;
        }
        m_szName[i16Length] = 0;
        m_i16NameLength = i16Length;
        if (!KFileReadExact(a_pFile, &m_u32Flags, 4))
        {
            return 0;
        }
        if (a_eType == eSerializationLevel)
        {
            // An object whose block a level holds goes with the level: were
            // it game-resident, the game's lists would keep it past its memory.
            m_u32Flags &= ~c_u32GameObjectResident;
        }
    }
    if (a_eType == eSerializationLevel)
    {
        // Runs after the name and flags are in but before the derived class reads its level lists,
        // so counters reset here can be added to afterwards.
        InitializeLevelData();
    }
    return 1;
}

void IKGameObject::Destroy()
{
    // Stages and states ask their listed entries for their residency in this call, so those
    // entries must still exist when it runs.
    DestroyLevelData();
    if (!IsGameResident())
    {
        // A game-resident object skips this and keeps its game data until DestroyGame.
        DestroyGameData();
    }
}

// ---- IKGameStructure -------------------------------------------------------------------

int IKGameStructure::RecursiveRegistration(ESerializationType a_eType)
{
    // The structure registers itself for level and game types alone, but passes every type down.
    // For save slots, that is how a state gets to register its spawn point.
    if (a_eType == eSerializationLevel || a_eType == eSerializationGame)
    {
        IKGameStructureRegister(this);
    }
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        m_aStages[u]->RecursiveRegistration(a_eType);
    }
    for (uint32_t u = 0; u < m_aStates.m_u32Count; ++u)
    {
        m_aStates[u]->RecursiveRegistration(a_eType);
    }
    return 1;
}

int IKGameStructure::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    uint32_t u32Count = 0;
    if (a_eType == eSerializationGame)
    {
        IKGameManager* pManager = nullptr;
        CKGameState* pInitial = nullptr;
        // The references are read into locals first, so a failure here leaves the structure's
        // previous pointers and lists untouched.
        if (!KReadTypedReference(a_pFile, pManager, KMakeIdent(12, 47)) ||
            !KReadTypedReference(a_pFile, pInitial, CKGameState::c_uIdent))
        {
            return 0;
        }
        // A null manager reference keeps the manager already set, while a null initial state is
        // stored and means that no game is started in PostLoad.
        m_pGameManager = pManager ? pManager : m_pGameManager;
        m_pInitialGameState = pInitial;
        // KGameReadReferences appends, so the counts go back to zero to make a second game load
        // replace the lists instead of doubling them. The memory is kept for reuse.
        m_aStages.m_u32Count = 0;
        m_aStates.m_u32Count = 0;
        if (!IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aStages, u32Count, CKGameStage::c_uIdent))
        {
            return 0;
        }
        m_u32NbGameStages = u32Count;
        m_u32NbLevelStages = 0;
        if (!IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aStates, u32Count, CKGameState::c_uIdent))
        {
            return 0;
        }
        m_u32NbGameStates = u32Count;
        m_u32NbLevelStates = 0;
        return 1;
    }
    if (a_eType == eSerializationLevel)
    {
        // Level entries go behind those of the game. With 3 game stages and 2 in the level, the
        // list holds 5 while the counters say 3 and 2. If a reference cannot be read, the list
        // falls back to its former count and the level counter is not raised.
        if (!IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aStages, u32Count, CKGameStage::c_uIdent))
        {
            return 0;
        }
        m_u32NbLevelStages += u32Count;
        if (!IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aStates, u32Count, CKGameState::c_uIdent))
        {
            return 0;
        }
        m_u32NbLevelStates += u32Count;
    }
    return 1;
}

int IKGameStructure::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationGame)
    {
        return 1;
    }
    // Having no initial state is accepted: the load succeeds and the manager's next level and
    // sector stay as they were.
    if (!m_pInitialGameState)
    {
        m_pCurrentSpawnPoint = nullptr;
        return 1;
    }
    // The manager's first level comes from the initial state's spawn point:
    // without one, or without its stage, there is no game to start.
    CKGameSpawnPoint* pSpawnPoint = m_pInitialGameState->m_pSpawnPoint;
    if (!pSpawnPoint || !pSpawnPoint->m_pStage)
    {
        return 0;
    }
    // This sets the current spawn point through the state's own structure pointer, which may be
    // null. That is why the current spawn point is tested again below before it is used.
    m_pInitialGameState->ApplyToStructure();
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnPlateformPostLoad();
    }
    if (m_pGameManager && m_pCurrentSpawnPoint && m_pCurrentSpawnPoint->m_pStage)
    {
        // A spawn point in sector 2 whose stage has level 0 makes the manager load level 0 and
        // start in sector 2.
        m_pGameManager->m_i32NumNextLevel = m_pCurrentSpawnPoint->m_pStage->m_i32Level;
        m_pGameManager->m_i32InitialSector = m_pCurrentSpawnPoint->m_i32Sector;
    }
    return 1;
}

void IKGameStructure::Destroy()
{
    // Walking down from the end suits RemoveSwap, which fills the gap with the last element:
    // whatever moves into place u has already been checked. With level stage b in [A, b, C, D],
    // the result is [A, D, C], so the order of the list is not kept.
    for (uint32_t u = m_aStages.m_u32Count; u-- > 0;)
    {
        if (!m_aStages[u]->IsGameResident())
        {
            m_aStages.RemoveSwap(u);
            // The counter is unsigned, so the subtraction stops at zero instead of wrapping to a
            // huge number.
            m_u32NbLevelStages -= m_u32NbLevelStages ? 1 : 0;
        }
    }
    for (uint32_t u = m_aStates.m_u32Count; u-- > 0;)
    {
        if (!m_aStates[u]->IsGameResident())
        {
            m_aStates.RemoveSwap(u);
            m_u32NbLevelStates -= m_u32NbLevelStates ? 1 : 0;
        }
    }
    // Uses the residency noted by SetCurrentSpawnPoint, so the spawn point itself is not touched
    // here.
    if (!m_bCurrentSpawnPointResident)
    {
        m_pCurrentSpawnPoint = nullptr;
    }
}

void IKGameStructure::DestroyGame()
{
    // Free releases the arrays of pointers, not the stages and states they point to. The manager
    // pointer is left in place.
    m_aStages.Free();
    m_aStates.Free();
    m_u32NbGameStages = m_u32NbLevelStages = m_u32NbGameStates = m_u32NbLevelStates = 0;
    m_pCurrentSpawnPoint = nullptr;
    m_pInitialGameState = nullptr;
}

void IKGameStructure::SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint)
{
    m_pCurrentSpawnPoint = a_pSpawnPoint;
    // With null the residency flag keeps its old value, which does no harm: Destroy uses it just
    // to decide whether to clear a pointer that is already null.
    if (a_pSpawnPoint)
    {
        m_bCurrentSpawnPointResident = a_pSpawnPoint->IsGameResident();
    }
}

CKGameStage* IKGameStructure::GetCurrentLevelGameStage()
{
    // The search runs from the end, so if several stages match the loaded level, the one latest in
    // the list is returned. Null means that none matches.
    for (uint32_t u = m_aStages.m_u32Count; u-- > 0;)
    {
        if (m_aStages[u]->GetMatchesThisLevel())
        {
            return m_aStages[u];
        }
    }
    return nullptr;
}

bool IKGameStructure::GetStageIndexIsUsed(int a_iLevel)
{
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        if (m_aStages[u]->m_i32Level == a_iLevel)
        {
            return true;
        }
    }
    return false;
}

uint32_t IKGameStructure::GetNbGameStages(bool const* a_pbResident)
{
    return KGameCountResident(m_aStages, a_pbResident);
}

uint32_t IKGameStructure::GetNbGameStates(bool const* a_pbResident)
{
    return KGameCountResident(m_aStates, a_pbResident);
}

uint32_t IKGameStructure::GetNbGameModules(bool const* a_pbResident)
{
    uint32_t u32Count = 0;
    // The total is summed stage by stage, so a module listed by two stages counts twice.
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        u32Count += m_aStages[u]->GetNbGameModules(a_pbResident);
    }
    return u32Count;
}

uint32_t IKGameStructure::GetNbGameSpawnPoints(bool const* a_pbResident)
{
    uint32_t u32Count = 0;
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        u32Count += m_aStages[u]->GetNbGameSpawnPoints(a_pbResident);
    }
    return u32Count;
}

void IKGameStructure::ApplyGameStateToLevel()
{
    // Affects the stage of the current spawn point alone; modules of other stages are not told.
    // Without a spawn point or its stage, nothing happens.
    if (m_pCurrentSpawnPoint && m_pCurrentSpawnPoint->m_pStage)
    {
        m_pCurrentSpawnPoint->m_pStage->ApplyGameStateToLevel();
    }
}

int CKDefaultGameStructure::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // In a save slot the structure's whole record is this one reference. Other types write nothing
    // and still succeed.
    if (a_eType == eSerializationSaveSlots && !KWriteReference(a_pFile, m_pCurrentSpawnPoint))
    {
        return 0;
    }
    return 1;
}

int CKDefaultGameStructure::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationSaveSlots)
    {
        return IKGameStructure::Load(a_pFile, a_eType);
    }
    CKGameSpawnPoint* pSpawnPoint = nullptr;
    if (!KReadTypedReference(a_pFile, pSpawnPoint, CKGameSpawnPoint::c_uIdent))
    {
        return 0;
    }
    // Goes through the setter so that the residency flag, on which Destroy relies, matches the new
    // spawn point.
    SetCurrentSpawnPoint(pSpawnPoint);
    return 1;
}

// ---- CKGameState -----------------------------------------------------------------------

void CKGameState::FreeArrays()
{
    // Entry u of an object list belongs to byte u of the list beside it, so the four arrays are
    // emptied together.
    m_aStages.Free();
    m_aStageBytes.Free();
    m_aModules.Free();
    m_aModuleBytes.Free();
}

void CKGameState::InitializeGameData()
{
    // ReadGameBlock appends its entries, so a state that is loaded again must start from empty
    // lists.
    FreeArrays();
    bool const bRoom = m_aStages.Reserve(8) && m_aStageBytes.Reserve(8) && m_aModules.Reserve(8) &&
                       m_aModuleBytes.Reserve(8);
    (void)bRoom;  // without memory the arrays grow on first use, or fail then
    m_pStructure = nullptr;
    m_u32Flags = (m_u32Flags | c_u32GameObjectState) & ~c_u32GameStateSavesSpawnPoint;
}

void CKGameState::DestroyLevelData()
{
    for (uint32_t u = m_aStages.m_u32Count; u-- > 0;)
    {
        if (!m_aStages[u]->IsGameResident())
        {
            // Removal goes through RemoveGameStage so that the stage's byte leaves with it.
            RemoveGameStage(u);
        }
    }
    for (uint32_t u = m_aModules.m_u32Count; u-- > 0;)
    {
        if (!m_aModules[u]->IsGameResident())
        {
            RemoveGameModule(u);
        }
    }
}

void CKGameState::DestroyGameData()
{
    FreeArrays();
    IKGameObject::DestroyGameData();
}

int CKGameState::RecursiveRegistration(ESerializationType a_eType)
{
    // The residency test is the same one Save uses: a spawn point that belongs to the level is not
    // registered here and is written there as null.
    if (a_eType == eSerializationSaveSlots && (m_u32Flags & c_u32GameStateSavesSpawnPoint) && m_pSpawnPoint &&
        m_pSpawnPoint->IsGameResident())
    {
        IKGameStructureRegister(m_pSpawnPoint);
    }
    return 1;
}

bool CKGameState::ReadGameBlock(IKFile* a_pFile)
{
    uint32_t u32Count = 0;
    if (!KReadTypedReference(a_pFile, m_pStructure, IKGameStructure::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSpawnPoint, CKGameSpawnPoint::c_uIdent) ||
        !IKGameStructureReadCount(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    // In the game block each stage reference is followed directly by its data, and the modules
    // then follow in the same way.
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        CKGameStage* pStage = nullptr;
        uint32_t u32Index = 0;
        // The order matters: AddGameStage creates the byte that ReadStageData then fills, and
        // ReadStageData refuses an index that has no byte yet. The index 0xFFFFFFFF means there
        // was no memory for the entry.
        if (!KReadReferenceOfKind(a_pFile, pStage, CKGameStage::c_uIdent, true) ||
            (u32Index = AddGameStage(pStage)) == 0xFFFFFFFF ||
            !ReadStageData(a_pFile, eSerializationGameObjectCommon, u32Index))
        {
            return false;
        }
    }
    if (!IKGameStructureReadCount(a_pFile, u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        CKGameModule* pModule = nullptr;
        uint32_t u32Index = 0;
        if (!KReadReferenceOfKind(a_pFile, pModule, CKGameModule::c_uIdent, true) ||
            (u32Index = AddGameModule(pModule)) == 0xFFFFFFFF ||
            !ReadModuleData(a_pFile, eSerializationGameObjectCommon, u32Index))
        {
            return false;
        }
    }
    return true;
}

namespace
{
// Type 0 entries of a state: {reference, u32 size, data}; an entry already
// in the state is skipped by its size, which must stay inside the file.
template <class T, class tAdd, class tRead>
bool CKGameStateReadLevelEntries(IKFile* a_pFile, TKGameArray<T*> const& a_rPresent, unsigned a_uIdent,
                                 tAdd&& a_Add, tRead&& a_Read)
{
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    for (uint32_t u = 0; u < u32Count; ++u)
    {
        T* pEntry = nullptr;
        uint32_t u32Size = 0;
        // The size is compared with the bytes left before it is used, in 64 bits, so the end
        // position computed below stays inside the file.
        if (!KReadReferenceOfKind(a_pFile, pEntry, a_uIdent, true) || !KFileReadExact(a_pFile, &u32Size, 4) ||
            static_cast<uint64_t>(u32Size) > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
        {
            return false;
        }
        bool bPresent = false;
        // This looks through the state's live list, which grows as entries are added, so a
        // reference repeated within the same level part is skipped the second time too.
        for (uint32_t k = 0; k < a_rPresent.m_u32Count && !bPresent; ++k)
        {
            bPresent = a_rPresent[k] == pEntry;
        }
        int const iAfter = a_pFile->Tell() + static_cast<int>(u32Size);
        if (bPresent)
        {
            // The entry keeps the byte it already has. The position is checked after the seek,
            // because everything that follows is read from there.
            a_pFile->Seek(iAfter, IKFile::eSeekBegin);
            if (a_pFile->Tell() != iAfter)
            {
                return false;
            }
            continue;
        }
        uint32_t const u32Index = a_Add(pEntry);
        // Data may not run past its stated size. If it starts at 100 with size 1, the end is 101
        // and reading one byte passes; with size 0 the end is 100, the read stops at 101 and the
        // load fails.
        if (u32Index == 0xFFFFFFFF || !a_Read(u32Index) || a_pFile->Tell() > iAfter)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

bool CKGameState::ReadLevelPart(IKFile* a_pFile)
{
    // Stages come first, and modules are not read if the stages fail. The list is passed by
    // reference along with the function that adds to it, so the search for present entries sees
    // each addition.
    return CKGameStateReadLevelEntries(
               a_pFile, m_aStages, CKGameStage::c_uIdent, [this](CKGameStage* a_p) { return AddGameStage(a_p); },
               [&](uint32_t a_u) { return ReadStageData(a_pFile, eSerializationLevel, a_u); }) &&
           CKGameStateReadLevelEntries(
               a_pFile, m_aModules, CKGameModule::c_uIdent, [this](CKGameModule* a_p) { return AddGameModule(a_p); },
               [&](uint32_t a_u) { return ReadModuleData(a_pFile, eSerializationLevel, a_u); });
}

int CKGameState::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationSaveSlots)
    {
        // The spawn point, then the bytes of the entries this state has.
        if (!KReadTypedReference(a_pFile, m_pSpawnPoint, CKGameSpawnPoint::c_uIdent))
        {
            return 0;
        }
        // No counts or references are stored for these bytes, so the state must list the same
        // entries in the same order as when it was saved. Modules come before stages here, the
        // reverse of the game block, and Save must keep to the same order.
        for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
        {
            if (!ReadModuleData(a_pFile, a_eType, u))
            {
                return 0;
            }
        }
        for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
        {
            if (!ReadStageData(a_pFile, a_eType, u))
            {
                return 0;
            }
        }
        return 1;
    }
    // Decided once, so that the name and flags read by the base class and the lists read here are
    // either both taken from the file or both skipped.
    bool const bBlock = ReadsGameBlock(a_eType);
    if (!IKGameObject::Load(a_pFile, a_eType) || (bBlock && !ReadGameBlock(a_pFile)))
    {
        return 0;
    }
    // The condition groups as (not a level, or the level part was read) ? 1 : 0. A level load
    // reads this part even for a game-resident state whose block was skipped.
    return a_eType != eSerializationLevel || ReadLevelPart(a_pFile) ? 1 : 0;
}

int CKGameState::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationSaveSlots)
    {
        return 1;
    }
    // A spawn point that goes away with its level is saved as null, so the slot reads back without
    // one.
    CKGameSpawnPoint* pSpawnPoint = m_pSpawnPoint && m_pSpawnPoint->IsGameResident() ? m_pSpawnPoint : nullptr;
    if (!KWriteReference(a_pFile, pSpawnPoint))
    {
        return 0;
    }
    // With one module not done and one stage done, the bytes after the reference are 0, then 1.
    // Load reads them back in this order.
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        if (!WriteModuleData(a_pFile, a_eType, u))
        {
            return 0;
        }
    }
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        if (!WriteStageData(a_pFile, a_eType, u))
        {
            return 0;
        }
    }
    return 1;
}

bool CKGameState::GetMatchesThisLevel()
{
    return m_pSpawnPoint && m_pSpawnPoint->m_pStage && m_pSpawnPoint->m_pStage->GetMatchesThisLevel();
}

void CKGameState::ApplyToStructure()
{
    if (m_pStructure)
    {
        m_pStructure->SetCurrentSpawnPoint(m_pSpawnPoint);
    }
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        // Any byte other than zero sets the bit, so a 7 counts as done. CopyFromStructure writes
        // just 0 or 1, so that 7 would come back as 1.
        m_aModules[u]->SetStateBit(m_aModuleBytes[u] != 0);
    }
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        m_aStages[u]->SetStateBit(m_aStageBytes[u] != 0);
    }
}

void CKGameState::CopyFromStructure()
{
    // The reverse of ApplyToStructure. Without a structure the state keeps its own spawn point,
    // but the bytes are still taken from the objects.
    if (m_pStructure)
    {
        m_pSpawnPoint = m_pStructure->GetCurrentSpawnPoint();
    }
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        m_aModuleBytes[u] = m_aModules[u]->GetStateBit() ? 1 : 0;
    }
    for (uint32_t u = 0; u < m_aStages.m_u32Count; ++u)
    {
        m_aStageBytes[u] = m_aStages[u]->GetStateBit() ? 1 : 0;
    }
}

void CKGameState::CopyFromState(CKGameState const* a_pOther)
{
    if (!a_pOther)
    {
        return;
    }
    // The structure pointer, the flags and the counts stay this state's own. If this state has 3
    // stages and the other 5, places 0 to 2 are overwritten and nothing is added.
    m_pSpawnPoint = a_pOther->m_pSpawnPoint;
    // The two states list the same entries; only what both hold is copied.
    for (uint32_t u = 0; u < m_aStages.m_u32Count && u < a_pOther->m_aStages.m_u32Count; ++u)
    {
        m_aStages[u] = a_pOther->m_aStages[u];
        m_aStageBytes[u] = a_pOther->m_aStageBytes[u];
    }
    for (uint32_t u = 0; u < m_aModules.m_u32Count && u < a_pOther->m_aModules.m_u32Count; ++u)
    {
        m_aModules[u] = a_pOther->m_aModules[u];
        m_aModuleBytes[u] = a_pOther->m_aModuleBytes[u];
    }
}

uint32_t CKGameState::AddGameStage(CKGameStage* a_pStage)
{
    if (!m_aStages.Add(a_pStage))
    {
        return 0xFFFFFFFF;
    }
    if (!m_aStageBytes.Add(0))
    {
        // Takes the stage back out when its byte finds no room, so both arrays keep the same count
        // and stay paired.
        --m_aStages.m_u32Count;
        return 0xFFFFFFFF;
    }
    return m_aStages.m_u32Count - 1;
}

void CKGameState::RemoveGameStage(uint32_t a_u32Index)
{
    if (a_u32Index < m_aStages.m_u32Count)
    {
        // The same index is swapped out of both arrays, so the pairs hold. Removing 0 from stages
        // A, B, C with bytes 1, 0, 0 leaves C, B with 0, 0. Indices returned earlier by
        // AddGameStage may be out of date after this.
        m_aStages.RemoveSwap(a_u32Index);
        m_aStageBytes.RemoveSwap(a_u32Index);
    }
}

uint32_t CKGameState::AddGameModule(CKGameModule* a_pModule)
{
    if (!m_aModules.Add(a_pModule))
    {
        return 0xFFFFFFFF;
    }
    if (!m_aModuleBytes.Add(0))
    {
        // As with stages, a module without a byte is taken out again, so the two arrays never
        // differ in length.
        --m_aModules.m_u32Count;
        return 0xFFFFFFFF;
    }
    return m_aModules.m_u32Count - 1;
}

void CKGameState::RemoveGameModule(uint32_t a_u32Index)
{
    if (a_u32Index < m_aModules.m_u32Count)
    {
        m_aModules.RemoveSwap(a_u32Index);
        m_aModuleBytes.RemoveSwap(a_u32Index);
    }
}

bool CKGameState::WriteStageData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index)
{
    // The type is ignored, so a stage takes one byte in every kind of file. An index without a
    // byte fails and writes nothing.
    return a_u32Index < m_aStageBytes.m_u32Count && a_pFile->Write(&m_aStageBytes[a_u32Index], 1) == 1;
}

bool CKGameState::ReadStageData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index)
{
    return a_u32Index < m_aStageBytes.m_u32Count && KFileReadExact(a_pFile, &m_aStageBytes[a_u32Index], 1);
}

bool CKGameState::WriteModuleData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index)
{
    return a_u32Index < m_aModuleBytes.m_u32Count && a_pFile->Write(&m_aModuleBytes[a_u32Index], 1) == 1;
}

bool CKGameState::ReadModuleData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index)
{
    return a_u32Index < m_aModuleBytes.m_u32Count && KFileReadExact(a_pFile, &m_aModuleBytes[a_u32Index], 1);
}

// ---- CKGameStage -----------------------------------------------------------------------

void CKGameStage::InitializeGameData()
{
    m_aModules.Free();
    m_aSpawnPoints.Free();
    bool const bRoom = m_aModules.Reserve(8) && m_aSpawnPoints.Reserve(8);
    (void)bRoom;  // without memory the arrays grow on first use, or fail then
    m_pStructure = nullptr;
    m_i32Level = -1;
    // A null guid makes GetMatchesThisLevel answer false, so a stage whose block has not been read
    // matches no level.
    m_oLevelGuid.SetNull();
    m_u32NbGameModules = m_u32NbLevelModules = m_u32NbGameSpawnPoints = m_u32NbLevelSpawnPoints = 0;
}

void CKGameStage::InitializeLevelData()
{
    // Load adds the level's counts after this reset. The lists are not touched here; taking old
    // level entries out of them is the work of DestroyLevelData.
    m_u32NbLevelModules = 0;
    m_u32NbLevelSpawnPoints = 0;
    m_pCinematicScene = nullptr;
}

void CKGameStage::DestroyLevelData()
{
    for (uint32_t u = m_aModules.m_u32Count; u-- > 0;)
    {
        if (!m_aModules[u]->IsGameResident())
        {
            m_aModules.RemoveSwap(u);
            m_u32NbLevelModules -= m_u32NbLevelModules ? 1 : 0;
        }
    }
    for (uint32_t u = m_aSpawnPoints.m_u32Count; u-- > 0;)
    {
        if (!m_aSpawnPoints[u]->IsGameResident())
        {
            m_aSpawnPoints.RemoveSwap(u);
            m_u32NbLevelSpawnPoints -= m_u32NbLevelSpawnPoints ? 1 : 0;
            // The spawn points' room follows their count, by 8, never below 8.
            uint32_t const u32Capacity = m_aSpawnPoints.m_u32Capacity;
            // Each removal gives back at most one step of 8. With room for 24, nothing happens at
            // 17 entries, since 25 exceeds 24; at 16 the room drops to 16, and at 8 entries it
            // drops to 8 and stays there.
            if (u32Capacity > 8 && m_aSpawnPoints.m_u32Count + 8 <= u32Capacity)
            {
                m_aSpawnPoints.Shrink(u32Capacity - 8);
            }
        }
    }
    m_pCinematicScene = nullptr;
}

void CKGameStage::DestroyGameData()
{
    m_aModules.Free();
    m_aSpawnPoints.Free();
    m_u32NbGameModules = m_u32NbLevelModules = m_u32NbGameSpawnPoints = m_u32NbLevelSpawnPoints = 0;
    IKGameObject::DestroyGameData();
}

int CKGameStage::RecursiveRegistration(ESerializationType a_eType)
{
    // The stage does not register itself, it just passes the request on to its modules and spawn
    // points.
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        m_aModules[u]->RecursiveRegistration(a_eType);
    }
    for (uint32_t u = 0; u < m_aSpawnPoints.m_u32Count; ++u)
    {
        m_aSpawnPoints[u]->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKGameStage::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bBlock = ReadsGameBlock(a_eType);
    if (!IKGameObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    uint32_t u32Count = 0;
    if (bBlock)
    {
        m_aModules.m_u32Count = 0;
        m_aSpawnPoints.m_u32Count = 0;
        // The level number and guid belong to the game block, so a game-resident stage knows its
        // level before that level is loaded.
        if (!KReadTypedReference(a_pFile, m_pStructure, IKGameStructure::c_uIdent) ||
            !KFileReadExact(a_pFile, &m_i32Level, 4) || m_oLevelGuid.Load(a_pFile) != 1 ||
            !IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aModules, u32Count, CKGameModule::c_uIdent))
        {
            return 0;
        }
        m_u32NbGameModules = u32Count;
        if (!IKGameStructureReadCount(a_pFile, u32Count) ||
            !KGameReadReferences(a_pFile, m_aSpawnPoints, u32Count, CKGameSpawnPoint::c_uIdent))
        {
            return 0;
        }
        m_u32NbGameSpawnPoints = u32Count;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // This part follows for resident and level stages alike. A stage with 2 modules in its block
    // and 1 here lists 3, counted as 2 and 1.
    if (!IKGameStructureReadCount(a_pFile, u32Count) ||
        !KGameReadReferences(a_pFile, m_aModules, u32Count, CKGameModule::c_uIdent))
    {
        return 0;
    }
    m_u32NbLevelModules += u32Count;
    if (!IKGameStructureReadCount(a_pFile, u32Count) ||
        !KGameReadReferences(a_pFile, m_aSpawnPoints, u32Count, CKGameSpawnPoint::c_uIdent))
    {
        return 0;
    }
    m_u32NbLevelSpawnPoints += u32Count;
    return KReadReference(a_pFile, m_pCinematicScene) ? 1 : 0;
}

bool CKGameStage::GetMatchesThisLevel()
{
    auto* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
    auto* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager<CKLoadingManager>() : nullptr;
    // The null test keeps a stage without a guid from matching a level whose guid is null as well.
    // Until the loading manager reports the level as loaded, no stage matches.
    return pLevel && pLoading && pLoading->IsLevelLoaded() && !m_oLevelGuid.IsNull() &&
           m_oLevelGuid == pLevel->m_oGuid;
}

IKGameManager* CKGameStage::GetGameManager() const
{
    return m_pStructure ? m_pStructure->GetGameManager() : nullptr;
}

uint32_t CKGameStage::GetNbGameModules(bool const* a_pbResident) const
{
    return KGameCountResident(m_aModules, a_pbResident);
}

uint32_t CKGameStage::GetNbGameSpawnPoints(bool const* a_pbResident) const
{
    return KGameCountResident(m_aSpawnPoints, a_pbResident);
}

void CKGameStage::ApplyGameStateToLevel()
{
    // Each module gets one of the two calls, so those not done are told as well as those that are.
    for (uint32_t u = m_aModules.m_u32Count; u-- > 0;)
    {
        if (m_aModules[u]->IsDone())
        {
            m_aModules[u]->ApplyDone();
        }
        else
        {
            m_aModules[u]->ApplyLeft();
        }
    }
}

// The cinematic service's type information lives in its own library, above
// the core: the call skips the sanitizer's dynamic type check.
__attribute__((no_sanitize("vptr"))) void CKGameStage::StartCinematic()
{
    CKSrvCinematic* pCinematics = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    // The stage's state bit doubles as the mark that its cinematic was started. When the scene or
    // the service is absent the bit stays clear, so a later call can still start it.
    if (!m_pCinematicScene || GetStateBit() || !pCinematics)
    {
        return;
    }
    pCinematics->StartCinematic(m_pCinematicScene);
    // From here on further calls return early. The bit is also what CopyFromStructure puts into a
    // state's stage byte, so a saved game remembers that the cinematic was started.
    SetStateBit(true);
}
