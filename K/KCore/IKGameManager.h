// The game manager's interface (12, 47): the one object that owns the flow of
// a game. It holds the players (the active one and five save slots) and the
// game structure, changes levels between frames on request, passes start,
// pause, resume, restart and stop to the game loop, checks the memory card at
// boot and saves and loads game data and options there. Main thread only.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class CKGameSpawnPoint;
class CSGLeaf;
class IKGameStructure;
class IKPlayer;

// Memory-card results, given by the memory-card operations: 0 done, 1 no
// usable save, 2 no save project, 3 no card, 4-6 a card that cannot be
// used, 7 a prompt closed by itself, 8 try again.
enum EMCReturnState : int
{
    eMCDone = 0,
    eMCNoSave = 1,
    eMCNoProject = 2,
    eMCNoCard = 3,
    eMCRetry = 8,
};

class IKGameManager : public IKUpdatable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 47;
    static constexpr unsigned c_uIdent = KMakeIdent(12, 47);
    static constexpr unsigned c_uPlayerCount = 6;  // the active player, then five save slots
    // Request bits of the word derived managers share (they keep theirs higher up).
    static constexpr uint32_t c_u32RequestSaveGame = 0x2;
    static constexpr uint32_t c_u32RequestLoadGame = 0x4;
    static constexpr uint32_t c_u32RequestSaveOptions = 0x8;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override;
    int RecursiveRegistration(ESerializationType a_eType) override { return BasicRecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return BasicSave(a_pFile, a_eType); }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override { return BasicLoad(a_pFile, a_eType); }
    int PostLoad(ESerializationType a_eType) override { return BasicPostLoad(a_eType); }
    unsigned GetSerializationFlags() const override { return 0; }
    void DestroyGame() override {}
    void Start() override;    // the structure's state applied to the level
    void Restart() override;  // the same
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SectorLoaded(int) override {}
    void SectorUnload(int) override {}
    void Update(IKTime* a_pTime) override = 0;

    virtual int InitializeManager() = 0;
    virtual void DestroyManager() = 0;
    virtual void StartGame() = 0;
    virtual void ExitLevel(uint32_t a_u32Level) = 0;
    virtual void ExitGame() = 0;
    virtual void NewGame() = 0;
    virtual void StartSlotSelector(bool a_bLoad) = 0;
    virtual bool UpdateSlotSelector(bool a_bLoad, uint32_t* a_pu32Slot) = 0;
    virtual void StopSlotSelector(bool a_bLoad) = 0;
    virtual unsigned GetPlayerClassIndent() = 0;
    virtual IKSerializable* GetLoadingLevelVideo(int) { return nullptr; }
    virtual void ApplyDefaultOptions() {}
    virtual CSGLeaf* GetLeaderLeaf() = 0;
    virtual CVector3 GetLeaderPosition() = 0;
    virtual CVector3 GetLeaderPositionOnGround() = 0;
    virtual CVector3 GetLeaderDirection() = 0;
    virtual CVector3 GetLeaderTargetedDirection() = 0;
    virtual bool CheckAndRepairServiceCameraTargetedLeaf();
    virtual float GetPFCellSize() { return 1.0f; }
    virtual unsigned GetGameStructureClassIdent() = 0;
    virtual unsigned GetGameSpawnPointClassIdent() { return KMakeIdent(12, 198); }
    virtual unsigned GetGameStageClassIdent() { return KMakeIdent(12, 202); }
    virtual unsigned GetGameModuleClassIdent() { return KMakeIdent(12, 205); }
    virtual unsigned GetGameStateClassIdent() { return KMakeIdent(12, 203); }
    virtual bool ExtIsPadUpDownInverted() { return false; }
    virtual bool ExtIsPadLeftRightInverted() { return false; }
    virtual float GetPathFindingFixedCellSize() { return 1.0f; }
    virtual uint32_t GetKGLSpecificGameProperty(uint32_t) { return 0; }
    virtual uint32_t GetKSLSpecificGameProperty(uint32_t) { return 0; }
    virtual uint32_t GetKILSpecificGameProperty(uint32_t) { return 0; }
    virtual void PreSaveGameOnMemcard() {}
    virtual void PostSaveGameOnMemcard(EMCReturnState) {}
    virtual void PreLoadGameFromMemcard() {}
    virtual void PostLoadGameFromMemcard(EMCReturnState) {}
    virtual void PreSaveOptionsOnMemcard() {}
    virtual void PostSaveOptionsOnMemcard(EMCReturnState) {}

    // What the game loop calls of the manager: the first frame after a level
    // load, and a pending exit (true: the loop is finished).
    virtual void UpdateInitialize();
    virtual bool LoopExitGame();

    // The common behaviour the concrete managers call.
    int BasicInitializeManager();  // 1; 0 when the players or the structure cannot be made
    void BasicDestroyManager();
    void BasicDestroy();  // the level goes: its objects and triggers with it
    void BasicStartGame();
    bool LoadNextLevel();          // false: no next level, or its import failed (the next level stays)
    void UnloadCurrentLevel();
    void BasicUpdate(IKTime* a_pTime);
    void BasicExitLevel(uint32_t a_u32Level);
    void BasicExitGame();
    void BasicNewGame();
    int BasicRecursiveRegistration(ESerializationType a_eType);
    int BasicSave(IKFile* a_pFile, ESerializationType a_eType);
    int BasicLoad(IKFile* a_pFile, ESerializationType a_eType);
    int BasicPostLoad(ESerializationType a_eType);

    void RequestStart();                // only while the game clock is stopped
    void RequestRestart(int a_iSector); // -2 keeps the sector
    void qRequestStart(int a_iSector) { RequestRestart(a_iSector); }
    void RequestPause();
    void RequestResume();
    void RequestStop();
    CKGameSpawnPoint* GetCurrentGameSpawnPoint() const;
    IKPlayer* GetPlayer(unsigned a_uIndex) const;  // 0 the active player, 1-5 the slots; null past them

    // Memory card: requests (bits nothing in the core reads), and the operations.
    void SaveGameOnMemcard(CKGameSpawnPoint* a_pSpawnPoint);
    void LoadGameFromMemcard() { m_u32RequestFlags |= c_u32RequestLoadGame; }
    void SaveOptionsOnMemcard() { m_u32RequestFlags |= c_u32RequestSaveOptions; }
    bool ForceDirectSaveGameOnMemcard(CKGameSpawnPoint* a_pSpawnPoint);
    bool InternSaveGameOnMemcard();
    bool InternLoadGameFromMemcard();
    bool InternSaveOptionsOnMemcard();
    int ExportMCFiles(bool a_bOptions, bool a_bGame, bool a_bFlag);
    int ImportMCFiles(bool a_bOptions, bool a_bGame, bool a_bFlag);
    bool ExportMCLevelDataToMemory() { return true; }
    bool ImportMCLevelDataFromMemory() { return true; }
    int OnBootDoMCOperation();        // the options loaded alone, in boot mode: the result code
    void OnBootDoMCDisplayMessage();  // the boot check, prompts included

    IKSerializable* m_apLevelObjects[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    IKUpdatable* m_pLevel = nullptr;  // the level object of the yellow pages, taken at initialisation
    IKPlayer* m_pPlayers = nullptr;   // c_uPlayerCount elements of m_u16PlayerSize bytes
    uint16_t m_u16PlayerSize = 0;
    uint32_t m_u32RequestFlags = 0;
    IKGameStructure* m_pGameStructure = nullptr;
    CTriggerStarter m_oTriggerStarter;
    int32_t m_i32BootMCResult = 0;
    int32_t m_i32CurrentLevel = -1;   // the loaded level's number, -1 for none
    int32_t m_i32NumNextLevel = -1;   // the level to load next, -1 for none
    int32_t m_i32InitialSector = -2;  // the sector to load first; -2 the level's default
    int32_t m_i32CurrentSlot = -1;    // the save slot chosen, 0-4; -1 for none
    int32_t m_i32OptionsLanguage = -1;
    CKGameSpawnPoint* m_pSpawnPointToSave = nullptr;

private:
    void ApplyDefaultOptionsNow();
    int AskToRetry();  // prompt 0x40000178: 5 gives up
};

// The minimal concrete manager: the default structure, the default players,
// no slot selector and no leader.
class CDefaultGameManager : public IKGameManager
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 49);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameManager::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 49; }
    void Destroy() override { BasicDestroy(); }
    void Start() override;
    void Update(IKTime* a_pTime) override { BasicUpdate(a_pTime); }
    int InitializeManager() override { return BasicInitializeManager(); }
    void DestroyManager() override { BasicDestroyManager(); }
    void StartGame() override;
    void ExitLevel(uint32_t) override {}
    void ExitGame() override { BasicExitGame(); }
    void NewGame() override { BasicNewGame(); }
    void StartSlotSelector(bool) override {}
    bool UpdateSlotSelector(bool, uint32_t* a_pu32Slot) override;
    void StopSlotSelector(bool) override {}
    unsigned GetPlayerClassIndent() override { return KMakeIdent(12, 97); }
    CSGLeaf* GetLeaderLeaf() override { return nullptr; }
    CVector3 GetLeaderPosition() override { return g_nullVector; }
    CVector3 GetLeaderPositionOnGround() override { return g_nullVector; }
    CVector3 GetLeaderDirection() override { return g_nullVector; }
    CVector3 GetLeaderTargetedDirection() override { return g_nullVector; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
    virtual unsigned GetNbMaxSlots() { return 5; }
};
