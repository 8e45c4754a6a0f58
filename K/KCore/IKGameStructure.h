// The game structure: the progression of a game independent of any level.
// Stages (a level each, with their modules and spawn points) and game states
// (snapshots of the progression) come from the game file first, then from
// the loaded level; the current spawn point decides which level and sector
// the game manager loads next. Main thread only.
#pragma once

#include "K/KCore/IKGameObject.h"

class CKGameModule;
class CKGameSpawnPoint;
class CKGameStage;
class CKGameState;
class IKGameManager;

class IKGameStructure : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 237);

    ~IKGameStructure() override { DestroyGame(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 237; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 1: manager, initial state, the game stages and states; type 0: the level's, appended.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 1: the initial state applied, the host told, the manager's next
    // level and sector taken from the current spawn point; 0 when the
    // initial state names no spawn point with a stage.
    int PostLoad(ESerializationType a_eType) override;
    void Destroy() override;      // the level's stages and states go
    void DestroyGame() override;  // both arrays freed

    virtual void SectorLoaded(int) {}
    virtual void SectorUnload(int) {}
    virtual void ApplyGameStateToLevel();
    virtual uint32_t GetNbGameStates(bool const* a_pbResident);
    virtual void SetGameManager(IKGameManager* a_pManager) { m_pGameManager = a_pManager; }

    void SetCurrentSpawnPoint(CKGameSpawnPoint* a_pSpawnPoint);
    CKGameSpawnPoint* GetCurrentSpawnPoint() const { return m_pCurrentSpawnPoint; }
    CKGameStage* GetCurrentLevelGameStage();
    bool GetStageIndexIsUsed(int a_iLevel);
    uint32_t GetNbGameStages(bool const* a_pbResident);
    uint32_t GetNbGameModules(bool const* a_pbResident);
    uint32_t GetNbGameSpawnPoints(bool const* a_pbResident);
    IKGameManager* GetGameManager() const { return m_pGameManager; }

    IKGameManager* m_pGameManager = nullptr;
    CKGameSpawnPoint* m_pCurrentSpawnPoint = nullptr;
    TKGameArray<CKGameStage*> m_aStages;  // the game file's, then the level's
    TKGameArray<CKGameState*> m_aStates;
    uint32_t m_u32NbGameStages = 0;
    uint32_t m_u32NbLevelStages = 0;
    uint32_t m_u32NbGameStates = 0;
    uint32_t m_u32NbLevelStates = 0;
    CKGameState* m_pInitialGameState = nullptr;
    bool m_bCurrentSpawnPointResident = false;
};

// The structure of the default game manager: the current spawn point goes with a save.
class CKDefaultGameStructure : public IKGameStructure
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 213);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameStructure::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 213; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 5: the current spawn point
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
};

// A snapshot of the progression: the spawn point and one byte (the state
// bit) per stage and per module. Its arrays always pair entries and bytes.
class CKGameState : public IKGameObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 203);

    ~CKGameState() override { FreeArrays(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 203; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 5
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    bool GetMatchesThisLevel() override;  // that of its spawn point's stage
    void InitializeGameData() override;
    void DestroyLevelData() override;
    void DestroyGameData() override;

    virtual void ApplyToStructure();
    virtual void CopyFromStructure();
    virtual void CopyFromState(CKGameState const* a_pOther);
    virtual uint32_t AddGameStage(CKGameStage* a_pStage);     // the new index; 0xFFFFFFFF without memory
    virtual void RemoveGameStage(uint32_t a_u32Index);        // an index past the end is ignored
    virtual uint32_t AddGameModule(CKGameModule* a_pModule);
    virtual void RemoveGameModule(uint32_t a_u32Index);
    virtual bool WriteStageData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index);
    virtual bool ReadStageData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index);
    virtual bool WriteModuleData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index);
    virtual bool ReadModuleData(IKFile* a_pFile, ESerializationType, uint32_t a_u32Index);

    IKGameStructure* m_pStructure = nullptr;
    CKGameSpawnPoint* m_pSpawnPoint = nullptr;
    TKGameArray<CKGameStage*> m_aStages;
    TKGameArray<uint8_t> m_aStageBytes;
    TKGameArray<CKGameModule*> m_aModules;
    TKGameArray<uint8_t> m_aModuleBytes;

private:
    void FreeArrays();
    bool ReadGameBlock(IKFile* a_pFile);
    bool ReadLevelPart(IKFile* a_pFile);
};

// A part of the game tied to one level: its modules and spawn points, the
// stage's own (game file) first, then the current level's.
class CKGameStage : public IKGameObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 202);

    ~CKGameStage() override { DestroyGameData(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 202; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    bool GetMatchesThisLevel() override;
    void InitializeGameData() override;
    void InitializeLevelData() override;
    void DestroyLevelData() override;
    void DestroyGameData() override;

    virtual void ApplyGameStateToLevel();
    void StartCinematic();
    IKGameManager* GetGameManager() const;
    uint32_t GetNbGameModules(bool const* a_pbResident) const;
    uint32_t GetNbGameSpawnPoints(bool const* a_pbResident) const;

    IKGameStructure* m_pStructure = nullptr;
    int32_t m_i32Level = -1;
    CGuid m_oLevelGuid;
    TKGameArray<CKGameModule*> m_aModules;
    TKGameArray<CKGameSpawnPoint*> m_aSpawnPoints;
    uint32_t m_u32NbGameModules = 0;
    uint32_t m_u32NbLevelModules = 0;
    uint32_t m_u32NbGameSpawnPoints = 0;
    uint32_t m_u32NbLevelSpawnPoints = 0;
    IKSerializable* m_pCinematicScene = nullptr;
};

// The count of entries whose game-resident bit equals *a_pbResident, or all of them for null.
template <class T>
uint32_t KGameCountResident(TKGameArray<T*> const& a_rArray, bool const* a_pbResident)
{
    if (!a_pbResident)
    {
        return a_rArray.m_u32Count;
    }
    uint32_t u32Count = 0;
    for (uint32_t u = 0; u < a_rArray.m_u32Count; ++u)
    {
        u32Count += a_rArray[u]->IsGameResident() == *a_pbResident;
    }
    return u32Count;
}
