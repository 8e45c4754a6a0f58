// The game engine's input module: device adapters, actions with their filters
// and mappings, combos, input dictionaries and configurations, all built from
// one record of the game file and never saved; and the pad vibration requests
// of game objects, which reach the host's first pad through the pad adapter.
// Main thread only, inside the game-engine frame.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"
#include "K/KModules/KIL/CKAction.h"
#include "K/KModules/KIL/KCombo/CKCombo.h"
#include "K/KModules/KIL/KFilter/IKFilter.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KModules/KIL/KKeyboard/QEngine/Q_CKKeyboard.h"
#include "K/KModules/KIL/KMapping/IKMapping.h"
#include "K/KModules/KIL/KMouse/QEngine/Q_CKMouse.h"
#include "K/KModules/KIL/KPad/QEngine/Q_CKPad.h"

class CKVibrationData;

// One game object's vibration of one pad motor, identified by (owner, key).
struct SKVibrationRequest
{
    SKVibrationRequest* m_pNext = nullptr;
    IKSerializable* m_pOwner = nullptr;
    uint8_t m_u8Key = 0;
    uint8_t m_u8Pad = 0;
    uint8_t m_u8Motor = 0;
    uint8_t m_u8Level = 0;
    float m_fDuration = -1.0f;  // -1: untimed
    float m_fEndTime = -1.0f;   // real time
};

struct SKMotorState
{
    uint32_t m_u32State = 1;  // 1 stopped, 0 running
    uint8_t m_u8Requested = 0;
    uint8_t m_u8LastSent = 0;
};

class CKInput : public IKModule
{
public:
    static constexpr unsigned c_uClassType = 0;
    static constexpr unsigned c_uClassID = 4;
    static constexpr int c_iRequestCount = 5;
    static constexpr uint8_t c_u8NoAction = 255;

    CKInput();
    ~CKInput() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKModule::IsKindOfClass(a_uIdent);
    }
    void DestroyGame() override;
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the game file's input record
    int PostLoad(ESerializationType) override;                       // motor records stopped, levels 0
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime*) override {}
    int InitializeModule(CKParams* a_pParams) override;
    void DestroyModule() override;
    void PreUpdate(IKTime* a_pTime) override;
    void PostUpdate(IKTime*) override {}

    // 1, or 0 for a null file or a record that does not hold together (then
    // nothing is built: the module is as InitializeModule left it).
    int LoadExportedInput(IKFile* a_pFile, ESerializationType a_eType);
    int SaveSavedInputConfig() { return 1; }
    int LoadSavedInputConfig() { return 1; }

    int CreateDevices();
    void DestroyDevices();
    int OnBootInitPads();
    int ReadPads(IKTime* a_pTime);
    int ReadMouses();
    int ReadKeyboards();
    void UpdateHardware();
    void EmptyDeviceBuffer();
    void FillKeyboardInfo(uint32_t a_u32A, uint32_t a_u32B, bool a_bFlag);

    CKAction* GetAction(uint8_t a_u8Index) const;  // null for 255 and past the actions
    Q_CKPad* GetPad(uint32_t a_u32Index) const;    // null past the pads
    int GetInputDicoIndex(char const* a_szName) const;  // -1 when none
    CKInputDico* GetInputDico(uint8_t a_u8Dico, uint8_t a_u8Config) const;  // null out of range

    // ---- Configurations and remapping (CKInputConfig.cpp) ----
    int SetActiveInputConfig(uint8_t a_u8Config, bool a_bOn);
    bool IsActiveInputConfig(uint8_t a_u8Config) const;
    void ResetActionConfig(uint8_t a_u8Config);
    void ActivateMappingConfig(ECommandMappingType a_eSlot);
    bool ReadPadsActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter, int32_t& a_rTextId) const;
    bool ReadKeyboardsActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter, int32_t& a_rTextId) const;
    bool ReadMousesActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter, int32_t& a_rTextId) const;
    bool LookForDeviceState(CKAction const* a_pAction, uint8_t& a_rDevice, uint8_t& a_rControl, EMappingType& a_rType,
                            int32_t& a_rTextId);
    // Binds the next moved control in slot 3: 1, or 0 with out (0, -1).
    int MapAction(CKAction const* a_pAction, SMappingData& a_rOut);
    int MapMultiAction(uint32_t const* a_pIndexes, CKInputDico const** a_ppDicos, uint32_t a_u32Count,
                       SMappingData& a_rOut);
    int LookForMappingInfos(IKMapping* a_pMapping, uint8_t& a_rDevice, uint8_t& a_rControl, EMappingType& a_rType) const;
    uint32_t LookForMappingLocalizedTextId(CKAction const* a_pAction) const;

    // ---- Vibration (CKInputVibration.cpp) ----
    int StartPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Key, uint8_t a_u8Pad, uint8_t a_u8Motor,
                          uint8_t a_u8Level);
    int StartPadTimedVibration(IKSerializable* a_pOwner, uint8_t a_u8Key, uint8_t a_u8Pad, uint8_t a_u8Motor,
                               uint8_t a_u8Level, float a_fDuration);
    int StartPadVibration(CKVibrationData* a_pData);
    int StopPadVibration(IKSerializable* a_pOwner, uint8_t a_u8Key);
    void StopAllPadVibration();
    void ResumePadVibration();
    void ActiveVibration(bool a_bOn);
    void UpdateVibrations(IKTime* a_pTime);
    SKMotorState* GetMotor(uint8_t a_u8Pad, uint8_t a_u8Motor) const;  // null out of range

    // One block per adapter: a keyboard's tables are a kilobyte, and a count
    // from the file must not size one block by itself.
    Q_CKPad** m_ppPads = nullptr;
    Q_CKMouse** m_ppMice = nullptr;
    Q_CKKeyboard** m_ppKeyboards = nullptr;
    uint8_t m_u8PadCount = 0;
    uint8_t m_u8MouseCount = 0;
    uint8_t m_u8KeyboardCount = 0;
    uint8_t m_u8PadFlagA = 0;
    uint8_t m_u8PadFlagB = 0;
    uint8_t m_u8VibrationEnabled = 0;
    CKAction* m_pActions = nullptr;
    uint8_t* m_pStates = nullptr;  // actions, then combos
    CKParams* m_pParams = nullptr;
    CKFilterBinary* m_pBinaryFilters = nullptr;
    CKFilterThreshold* m_pThresholdFilters = nullptr;
    CKFilterAnalog* m_pAnalogFilters = nullptr;
    CKMapping* m_pMappings = nullptr;
    CKComboManager* m_pComboManager = nullptr;
    uint8_t m_u8DicoCount = 0;
    uint8_t m_u8ConfigCount = 0;
    uint8_t m_u8ActionCount = 0;
    uint8_t* m_pActionsPerConfig = nullptr;
    CKInputDico** m_ppDicos = nullptr;  // [dictionary][configuration]
    uint8_t** m_ppActionLists = nullptr;
    uint8_t* m_pCombosPerConfig = nullptr;
    uint8_t** m_ppComboLists = nullptr;  // null entries for configurations without combos
    CKCombo* m_pCombos = nullptr;
    CKComboTransition* m_pTransitions = nullptr;
    CKCommand* m_pCommands = nullptr;
    uint32_t* m_pDicoNameIds = nullptr;
    uint8_t m_u8IdleSeen = 0;
    uint32_t m_u32ActiveConfigs = 0;
    uint32_t m_u32ActiveMappingConfig = 0;
    uint8_t m_u8Suspended = 0;
    SKMotorState* m_pMotors = nullptr;  // two per pad
    SKVibrationRequest* m_pActiveRequests = nullptr;
    SKVibrationRequest* m_pFreeRequests = nullptr;
    SKVibrationRequest m_aRequestPool[c_iRequestCount];
    SKVibrationRequest m_aPauseSnapshot[c_iRequestCount];
    uint8_t m_u8ComboCount = 0;  // N of the record, the combo bytes after the actions

private:
    void ReleaseExported();  // everything the input record built
    void ResetRequestPool();
    void FreeActiveRequests();
    SKVibrationRequest* TakeRequest();
    bool ReadRecord(IKFile* a_pFile);
};
