// A stage's collectables: the game data's diamond helmets, videos and
// shopping areas, then the loaded level's, and the counts over them.
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

namespace
{
// u32 n, then n references of the kind a_uIdent appended to a_rList; n in a_ru32Read.
template <class T>
bool R5StageReadList(IKFile* a_pFile, TKGameArray<T*>& a_rList, unsigned a_uIdent, uint32_t& a_ru32Read)
{
    // The out count is written only after all n references are in, so a failed read leaves the
    // caller's old count standing. The list may still have grown by then.
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KGameReadReferences(a_pFile, a_rList, u32Count, a_uIdent))
    {
        return false;
    }
    a_ru32Read = u32Count;
    return true;
}

// Drops the entries that the game data no longer holds, one level count each.
template <class T>
void R5StageDropLevelEntries(TKGameArray<T*>& a_rList, uint32_t& a_ru32LevelCount)
{
    // Runs from the last index down, so a removal at u can only disturb slots that have already
    // been tested, and no entry is skipped.
    for (uint32_t u = a_rList.m_u32Count; u-- > 0;)
    {
        if (!a_rList[u]->IsGameResident())
        {
            a_rList.RemoveSwap(u);
            // The test stops the unsigned count from wrapping to 0xFFFFFFFF when more entries go
            // than the level count knows of.
            a_ru32LevelCount -= a_ru32LevelCount ? 1 : 0;
        }
    }
}

template <class T>
void R5StageRegisterList(TKGameArray<T*> const& a_rList, ESerializationType a_eType)
{
    for (uint32_t u = a_rList.m_u32Count; u-- > 0;)
    {
        a_rList[u]->RecursiveRegistration(a_eType);
    }
}

// Entries that are present and, with a_bDone, done too.
template <class T>
uint32_t R5StageCountPresent(TKGameArray<T*> const& a_rList, bool a_bDone)
{
    // With a_bDone false, the state bit is not asked for. With it true, an entry must be both
    // resident and have its bit set. For five entries, four resident and two of those done, the
    // results are 4 and 2.
    uint32_t u32Count = 0;
    for (uint32_t u = 0; u < a_rList.m_u32Count; ++u)
    {
        u32Count += a_rList[u]->IsGameResident() && (!a_bDone || a_rList[u]->GetStateBit());
    }
    return u32Count;
}
}  // namespace

// Fills the three lists in up to two passes: the game block replaces them, and a level then
// appends its own entries behind. With 3 helmets from the game and 2 from a level, the list holds
// 5 while the counts read 3 and 2. The order of the reads is the file format, so it must stay
// helmets, videos, shopping areas, then the text id.
int CKR5GameStage::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool const bBlock = ReadsGameBlock(a_eType);
    if (!CKGameStage::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (bBlock)
    {
        // Setting the counts to zero empties the lists without giving up their storage, so a
        // second game block does not append to the first one's entries.
        m_vDiamondHelmets.m_u32Count = 0;
        m_vVideos.m_u32Count = 0;
        m_vShoppingAreas.m_u32Count = 0;
        m_uNbGameDiamondHelmets = m_uNbGameVideos = m_uNbGameShoppingAreas = 0;
        if (!R5StageReadList(a_pFile, m_vDiamondHelmets, R5Ident::c_uDiamondHelmet, m_uNbGameDiamondHelmets) ||
            !R5StageReadList(a_pFile, m_vVideos, R5Ident::c_uVideo, m_uNbGameVideos) ||
            !R5StageReadList(a_pFile, m_vShoppingAreas, R5Ident::c_uShoppingArea, m_uNbGameShoppingAreas) ||
            !KFileReadExact(a_pFile, &m_uNameTextId, 4))
        {
            return 0;
        }
    }
    // Other kinds of data end here; only a level carries the second set of lists.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return R5StageReadList(a_pFile, m_vDiamondHelmets, R5Ident::c_uDiamondHelmet, m_uNbLevelDiamondHelmets) &&
                   R5StageReadList(a_pFile, m_vVideos, R5Ident::c_uVideo, m_uNbLevelVideos) &&
                   R5StageReadList(a_pFile, m_vShoppingAreas, R5Ident::c_uShoppingArea, m_uNbLevelShoppingAreas)
               ? 1
               : 0;
}

int CKR5GameStage::RecursiveRegistration(ESerializationType a_eType)
{
    CKGameStage::RecursiveRegistration(a_eType);
    R5StageRegisterList(m_vDiamondHelmets, a_eType);
    R5StageRegisterList(m_vVideos, a_eType);
    R5StageRegisterList(m_vShoppingAreas, a_eType);
    return 1;
}

// Leaves empty lists with room for eight entries where memory allows. The name text id stays at
// 0xFFFFFFFF until Load reads one from a game block.
void CKR5GameStage::InitializeGameData()
{
    CKGameStage::InitializeGameData();
    m_vDiamondHelmets.Free();
    m_vVideos.Free();
    m_vShoppingAreas.Free();
    bool const bRoom = m_vDiamondHelmets.Reserve(8) && m_vVideos.Reserve(8) && m_vShoppingAreas.Reserve(8);
    (void)bRoom;  // without memory the lists grow on first use, or fail then
    m_uNameTextId = 0xFFFFFFFF;
    m_uNbGameDiamondHelmets = m_uNbGameVideos = m_uNbGameShoppingAreas = 0;
}

// Clears the level counts alone. The level's entries themselves leave the lists in
// DestroyLevelData.
void CKR5GameStage::InitializeLevelData()
{
    CKGameStage::InitializeLevelData();
    m_uNbLevelDiamondHelmets = m_uNbLevelVideos = m_uNbLevelShoppingAreas = 0;
}

// Undoes the level pass of Load: entries that are not game resident leave the lists and the level
// counts fall with them, while the game counts are not touched.
void CKR5GameStage::DestroyLevelData()
{
    CKGameStage::DestroyLevelData();
    R5StageDropLevelEntries(m_vDiamondHelmets, m_uNbLevelDiamondHelmets);
    R5StageDropLevelEntries(m_vVideos, m_uNbLevelVideos);
    R5StageDropLevelEntries(m_vShoppingAreas, m_uNbLevelShoppingAreas);
}

// Tears down in the reverse order of InitializeGameData: the stage's own lists first, the base
// last.
void CKR5GameStage::DestroyGameData()
{
    m_vDiamondHelmets.Free();
    m_vVideos.Free();
    m_vShoppingAreas.Free();
    m_uNbGameDiamondHelmets = m_uNbGameVideos = m_uNbGameShoppingAreas = 0;
    m_uNbLevelDiamondHelmets = m_uNbLevelVideos = m_uNbLevelShoppingAreas = 0;
    CKGameStage::DestroyGameData();
}

uint32_t CKR5GameStage::ExtGetDiamondHelmetTotalNb()
{
    return R5StageCountPresent(m_vDiamondHelmets, false);
}

uint32_t CKR5GameStage::ExtGetDiamondHelmetCurrentNb()
{
    return R5StageCountPresent(m_vDiamondHelmets, true);
}

uint32_t CKR5GameStage::GetNbDiamondHelmet(bool const* a_pbPresent)
{
    return KGameCountResident(m_vDiamondHelmets, a_pbPresent);
}

uint32_t CKR5GameStage::GetNbVideo(bool const* a_pbPresent)
{
    return KGameCountResident(m_vVideos, a_pbPresent);
}

uint32_t CKR5GameStage::GetNbShoppingArea(bool const* a_pbPresent)
{
    return KGameCountResident(m_vShoppingAreas, a_pbPresent);
}

namespace
{
// The module's progress byte when it is the game's own module and present; 0 otherwise.
uint8_t R5StageProgressByte(CKGameModule* a_pModule)
{
    // The order of the tests matters: null first, then residence, then class, because the cast
    // below is valid only for a CKR5GameModule.
    return a_pModule && a_pModule->IsGameResident() && a_pModule->IsKindOfClass(CKR5GameModule::c_uIdent)
               ? static_cast<CKR5GameModule*>(a_pModule)->m_bProgressModule
               : 0;
}
}  // namespace

// Finds the helmet whose beacon id equals the accessor's, or returns null. The search runs from
// the end, so if two helmets shared an id, the later one would be returned.
CKR5DiamondHelmet* CKR5GameStage::GetDiamondHelmet(CKBeaconAccessor& a_rAccessor)
{
    uint32_t const u32Id = KBeaconAccessorId(a_rAccessor);
    // Without this exit, an accessor that has no beacon would match any helmet whose own id is
    // c_u32NoBeacon.
    if (u32Id == CKR5DiamondHelmet::c_u32NoBeacon)
    {
        return nullptr;
    }
    for (uint32_t u = m_vDiamondHelmets.m_u32Count; u-- > 0;)
    {
        if (m_vDiamondHelmets[u]->GetBeaconId() == u32Id)
        {
            return m_vDiamondHelmets[u];
        }
    }
    return nullptr;
}

bool CKR5GameStage::SetVideoUnlocked(IKVideo* a_pVideo)
{
    // The null test sits in the loop condition, so a null video ends the loop at once and gives
    // false, and it cannot match an entry whose m_pVideo is null.
    for (uint32_t u = m_vVideos.m_u32Count; a_pVideo && u-- > 0;)
    {
        if (m_vVideos[u]->m_pVideo == a_pVideo)
        {
            m_vVideos[u]->SetStateBit(true);
            return true;
        }
    }
    return false;
}

// Adds up the bytes themselves, so the sum equals the number of progress modules only while those
// bytes are 0 or 1.
uint32_t CKR5GameStage::GetCountForProgressModuleTotalNb()
{
    uint32_t u32Sum = 0;
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        u32Sum += R5StageProgressByte(m_aModules[u]);
    }
    return u32Sum;
}

uint32_t CKR5GameStage::GetCountForProgressModuleCurrentNb()
{
    uint32_t u32Count = 0;
    for (uint32_t u = 0; u < m_aModules.m_u32Count; ++u)
    {
        // A non-zero byte already implies a module that is not null, so IsDone is reached only
        // through a valid pointer.
        u32Count += R5StageProgressByte(m_aModules[u]) != 0 && m_aModules[u]->IsDone();
    }
    return u32Count;
}

// The base applies its part first, then the collectables of both game and level pass their state
// on.
void CKR5GameStage::ApplyGameStateToLevel()
{
    CKGameStage::ApplyGameStateToLevel();
    for (uint32_t u = m_vDiamondHelmets.m_u32Count; u-- > 0;)
    {
        m_vDiamondHelmets[u]->ApplyGameStateToLevel();
    }
    for (uint32_t u = m_vVideos.m_u32Count; u-- > 0;)
    {
        m_vVideos[u]->ApplyGameStateToLevel();
    }
    for (uint32_t u = m_vShoppingAreas.m_u32Count; u-- > 0;)
    {
        m_vShoppingAreas[u]->ApplyGameStateToLevel();
    }
}
