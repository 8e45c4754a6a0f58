// Memory-card operations: one check, load or save of the options and game
// files runs through a small state machine over the platform's memory-card
// manager. Every path ends in McEnding, which clears the running flag, so
// StartOperations always returns with a result code (EMCReturnState).
#pragma once

#include <cstdint>

class CFileIOManager;
class CIMCManager;
class CKLoadingManager;
class IKFile;
class IKGameManager;
class IKGraphicLoopServices;
class IKSavingInterfaces;

enum EMcOperation : uint32_t
{
    eMcOperationCheck = 0,
    eMcOperationLoad = 1,
    eMcOperationSave = 2,
};

enum STATE_EVENT : int
{
    eStateUpdate = 0,
    eStateEnter = 1,
    eStateExit = 2,
};

inline constexpr uint32_t g_ui32GameFileSize = 2048;
inline constexpr uint32_t g_ui32OptionFileSize = 1024;
inline constexpr uint32_t g_ui32NbLevels = 12;
inline constexpr uint32_t g_ui32SingleLevelFileSize = 1024;
inline constexpr uint8_t c_u8NoMcState = 255;

struct SMcStatesParams
{
    // Filled by StartOperations from the yellow pages.
    CFileIOManager* m_pFileManager = nullptr;
    CIMCManager* m_pMCManager = nullptr;
    IKSavingInterfaces* m_pSavingInterface = nullptr;
    CKLoadingManager* m_pLoadingManager = nullptr;
    IKGameManager* m_pGameManager = nullptr;
    IKGraphicLoopServices* m_pMessageBox = nullptr;
    // Set by the game manager before the operation.
    EMcOperation m_eOperation = eMcOperationCheck;
    bool m_bOptions = false;
    bool m_bGame = false;
    bool m_bBoot = false;
    bool m_bNeedFreeSpace = false;
    int32_t m_i32Slot = -1;
    // The operation's own state.
    bool m_bRunning = false;
    uint32_t m_u32Step = 0;
    uint32_t m_u32Error = 0;
    uint32_t m_u32Progress = 0;
    uint32_t m_u32Retries = 0;
    bool m_bFreeSpaceAsked = false;
    bool m_bAnyFreeSpaceAsked = false;
    int32_t m_i32FoundSlot = -1;
    uint32_t m_au32Geometry[7] = {};  // game + 1, game + 2, then the five level-file offsets
    IKFile* m_pFile = nullptr;
    // Read by the game manager afterwards.
    uint32_t m_u32Result = 0;
};

using KMcStateFunc = uint8_t (*)(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);

struct SMcStateEngine
{
    KMcStateFunc m_apfStates[8] = {};
    uint32_t m_u32Count = 0;
    uint8_t m_u8Current = c_u8NoMcState;
};

extern SMcStateEngine g_cMcStateEngine;
extern KMcStateFunc const g_aMcStateFuncs[8];

uint8_t McInitialization(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McCardChecking(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McPreOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McPostOperate(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McSuccess(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McFailure(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);
uint8_t McEnding(SMcStatesParams* a_pParams, STATE_EVENT a_eEvent, uint8_t a_u8State);

// Runs one operation to its end: the result code.
uint32_t StartOperations(SMcStatesParams* a_pParams);
// The space a full save needs, in kilobytes rounded up to a multiple of 10 (70).
uint32_t KMcNeededFreeSpaceKB();
