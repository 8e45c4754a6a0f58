// The input module's lifecycle, devices and frame.
#include "K/KModules/KIL/CKInput.h"

#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"

// Builds and tears down the module's tables and device adapters, and runs its frame. Teardown is
// layered: ReleaseExported calls DestroyGame, which calls DestroyDevices, and each layer nulls the
// pointers it frees. Loops over device tables test the pointer as well as the count, so they also
// run on a module with nothing built. In a frame, PreUpdate reads the devices, lets the enabled
// actions write their bytes in m_pStates, then hands those bytes to the combo manager. While the
// TRC manager reports a valid TRC, none of this runs and the pad motors are held stopped.
K_REGISTER_CLASS(CKInput, CKInput::c_uClassType, CKInput::c_uClassID, 1);

CKInput::CKInput()
{
    ResetRequestPool();
}

CKInput::~CKInput()
{
    DestroyGame();
    DestroyModule();
}

// Drops whatever an earlier record built before taking the new parameters. The combo manager is
// made once and kept across later calls; if it cannot be allocated the result is still 1, which is
// why its users test the pointer.
int CKInput::InitializeModule(CKParams* a_pParams)
{
    ReleaseExported();
    m_pParams = a_pParams;
    if (!m_pComboManager)
    {
        m_pComboManager = new (std::nothrow) CKComboManager;
    }
    ResetRequestPool();
    return 1;
}

// The combo manager goes first and its pointer is nulled, so ReleaseExported skips the part that
// would reset it.
void CKInput::DestroyModule()
{
    m_pParams = nullptr;
    if (m_pComboManager)
    {
        m_pComboManager->Destroy();
        delete m_pComboManager;
        m_pComboManager = nullptr;
    }
    ReleaseExported();
}

// Frees filters, mappings and devices but keeps the action array, the dictionaries and their
// counts, which ReleaseExported needs afterwards as loop bounds.
void CKInput::DestroyGame()
{
    FreeActiveRequests();
    // Actions are destroyed while the mappings and filters they may point to still exist.
    for (uint8_t i = 0; m_pActions && i < m_u8ActionCount; ++i)
    {
        m_pActions[i].Destroy();
    }
    delete[] m_pMappings;
    m_pMappings = nullptr;
    delete[] m_pBinaryFilters;
    m_pBinaryFilters = nullptr;
    delete[] m_pThresholdFilters;
    m_pThresholdFilters = nullptr;
    delete[] m_pAnalogFilters;
    m_pAnalogFilters = nullptr;
    DestroyDevices();
}

void CKInput::ReleaseExported()
{
    DestroyGame();
    delete[] m_pActions;
    m_pActions = nullptr;
    delete[] m_pStates;
    m_pStates = nullptr;
    // One block per dictionary, holding one entry per configuration: the inner blocks must go
    // before the table that points to them.
    for (uint8_t d = 0; m_ppDicos && d < m_u8DicoCount; ++d)
    {
        delete[] m_ppDicos[d];
    }
    delete[] m_ppDicos;
    m_ppDicos = nullptr;
    for (uint8_t c = 0; c < m_u8ConfigCount; ++c)
    {
        if (m_ppActionLists)
        {
            delete[] m_ppActionLists[c];
        }
        if (m_ppComboLists)
        {
            delete[] m_ppComboLists[c];
        }
    }
    delete[] m_ppActionLists;
    m_ppActionLists = nullptr;
    delete[] m_ppComboLists;
    m_ppComboLists = nullptr;
    delete[] m_pActionsPerConfig;
    m_pActionsPerConfig = nullptr;
    delete[] m_pCombosPerConfig;
    m_pCombosPerConfig = nullptr;
    delete[] m_pCombos;
    m_pCombos = nullptr;
    delete[] m_pTransitions;
    m_pTransitions = nullptr;
    delete[] m_pCommands;
    m_pCommands = nullptr;
    delete[] m_pDicoNameIds;
    m_pDicoNameIds = nullptr;
    // The manager outlives the combo array freed above, so it is given a zero count and a null
    // pointer and is switched off.
    if (m_pComboManager)
    {
        m_pComboManager->Initialize(0, nullptr);
        m_pComboManager->m_u8ActionCount = 0;
        m_pComboManager->ActiveComboManager(false);
    }
    // Counts are cleared last because the loops above use them as the lengths of their tables.
    m_u8DicoCount = 0;
    m_u8ConfigCount = 0;
    m_u8ActionCount = 0;
    m_u8ComboCount = 0;
    m_u8PadFlagA = 0;
    m_u8PadFlagB = 0;
    m_u8VibrationEnabled = 0;
    m_u8IdleSeen = 0;
    m_u32ActiveConfigs = 0;
    m_u32ActiveMappingConfig = 0;
    m_u8Suspended = 0;
}

int CKInput::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel || a_eType == eSerializationGame)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

// Only the game pass carries the input record; for another type the file is not touched and the
// call succeeds.
int CKInput::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return a_eType == eSerializationGame ? LoadExportedInput(a_pFile, a_eType) : 1;
}

int CKInput::PostLoad(ESerializationType)
{
    // Two records per pad, so the index is an int: 130 pads make 260 records, more than a uint8_t
    // can count.
    for (int i = 0; m_pMotors && i < 2 * m_u8PadCount; ++i)
    {
        m_pMotors[i] = SKMotorState();
    }
    return 1;
}

// ---- Devices ----------------------------------------------------------------------------

namespace
{
// Null, and nothing left, when one adapter cannot be made.
template <class T>
T** CKInputNewDevices(uint8_t a_u8Count)
{
    // The trailing parentheses null the entries. A zero count also gives null, so the caller must
    // look at the count to tell "none wanted" from "allocation failed".
    T** ppDevices = a_u8Count ? new (std::nothrow) T*[a_u8Count]() : nullptr;
    for (uint8_t i = 0; ppDevices && i < a_u8Count; ++i)
    {
        ppDevices[i] = new (std::nothrow) T;
        if (!ppDevices[i])
        {
            // Only the entries below i exist: a failure at i = 2 deletes 0 and 1. Destroy is not
            // called, as no adapter has been initialized yet.
            for (uint8_t k = 0; k < i; ++k)
            {
                delete ppDevices[k];
            }
            delete[] ppDevices;
            return nullptr;
        }
    }
    return ppDevices;
}

// Each adapter's Destroy, then its destructor.
template <class T>
void CKInputDeleteDevices(T**& a_rppDevices, uint8_t a_u8Count)
{
    // Entries need no null test, because CKInputNewDevices returns a full table or none. The table
    // is passed by reference so that the caller's pointer ends up null.
    for (uint8_t i = 0; a_rppDevices && i < a_u8Count; ++i)
    {
        a_rppDevices[i]->Destroy();
        delete a_rppDevices[i];
    }
    delete[] a_rppDevices;
    a_rppDevices = nullptr;
}
}  // namespace

int CKInput::CreateDevices()
{
    // The wanted counts arrive in the members, and DestroyDevices zeroes those, so they are copied
    // out first and put back after it.
    uint8_t const au8Counts[3] = {m_u8PadCount, m_u8MouseCount, m_u8KeyboardCount};
    DestroyDevices();
    m_u8PadCount = au8Counts[0];
    m_u8MouseCount = au8Counts[1];
    m_u8KeyboardCount = au8Counts[2];
    m_ppPads = CKInputNewDevices<Q_CKPad>(m_u8PadCount);
    m_pMotors = m_u8PadCount ? new (std::nothrow) SKMotorState[2 * m_u8PadCount] : nullptr;
    m_ppMice = CKInputNewDevices<Q_CKMouse>(m_u8MouseCount);
    m_ppKeyboards = CKInputNewDevices<Q_CKKeyboard>(m_u8KeyboardCount);
    // A null table is a failure only when its count is nonzero: with no mice, m_ppMice is rightly
    // null.
    if ((m_u8PadCount && (!m_ppPads || !m_pMotors)) || (m_u8MouseCount && !m_ppMice) ||
        (m_u8KeyboardCount && !m_ppKeyboards))
    {
        DestroyDevices();
        return 0;
    }
    // Initialization starts only once every table exists, so a failed allocation never leaves some
    // devices set up and others absent.
    for (uint8_t i = 0; i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->InitializeData(m_pParams);
        m_ppPads[i]->InitPad(0, 0, 0, m_u8PadFlagA != 0, m_u8PadFlagB != 0);
    }
    for (uint8_t i = 0; i < m_u8MouseCount; ++i)
    {
        m_ppMice[i]->InitializeData(m_pParams);
        m_ppMice[i]->InitMouse();
    }
    for (uint8_t i = 0; i < m_u8KeyboardCount; ++i)
    {
        m_ppKeyboards[i]->InitializeData(m_pParams);
        m_ppKeyboards[i]->InitKeyboard();
    }
    return 1;
}

void CKInput::DestroyDevices()
{
    CKInputDeleteDevices(m_ppPads, m_u8PadCount);
    CKInputDeleteDevices(m_ppMice, m_u8MouseCount);
    CKInputDeleteDevices(m_ppKeyboards, m_u8KeyboardCount);
    delete[] m_pMotors;
    m_pMotors = nullptr;
    // The counts go with the tables: nothing indexes a device that is gone.
    m_u8PadCount = 0;
    m_u8MouseCount = 0;
    m_u8KeyboardCount = 0;
}

int CKInput::OnBootInitPads()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->DetectPad();
    }
    return 1;
}

int CKInput::ReadPads(IKTime* a_pTime)
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->ReadPad(a_pTime);
    }
    return 1;
}

int CKInput::ReadMouses()
{
    for (uint8_t i = 0; m_ppMice && i < m_u8MouseCount; ++i)
    {
        // A disabled mouse is not read, so this call leaves its value bytes as they were.
        if (m_ppMice[i]->m_u8Enabled)
        {
            m_ppMice[i]->ReadMouse();
        }
    }
    return 1;
}

int CKInput::ReadKeyboards()
{
    for (uint8_t i = 0; m_ppKeyboards && i < m_u8KeyboardCount; ++i)
    {
        if (m_ppKeyboards[i]->m_u8Enabled)
        {
            m_ppKeyboards[i]->ReadKeyboard();
        }
    }
    return 1;
}

void CKInput::UpdateHardware()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->UpdateHardware();
    }
}

// Zeroes the bytes in place instead of rebuilding the adapters, because mappings hold pointers
// into m_au8Values.
void CKInput::EmptyDeviceBuffer()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        for (uint8_t& b : m_ppPads[i]->m_au8Values) b = 0;
        for (uint8_t& b : m_ppPads[i]->m_au8References) b = 0;
    }
    for (uint8_t i = 0; m_ppKeyboards && i < m_u8KeyboardCount; ++i)
    {
        for (uint8_t& b : m_ppKeyboards[i]->m_au8Raw) b = 0;
        for (uint8_t& b : m_ppKeyboards[i]->m_au8Values) b = 0;
        for (uint8_t& b : m_ppKeyboards[i]->m_au8References) b = 0;
    }
    for (uint8_t i = 0; m_ppMice && i < m_u8MouseCount; ++i)
    {
        for (uint8_t& b : m_ppMice[i]->m_au8Values) b = 0;
        for (uint8_t& b : m_ppMice[i]->m_au8References) b = 0;
    }
}

void CKInput::FillKeyboardInfo(uint32_t a_u32A, uint32_t a_u32B, bool a_bFlag)
{
    for (uint8_t i = 0; m_ppKeyboards && i < m_u8KeyboardCount; ++i)
    {
        m_ppKeyboards[i]->FillKeyInfo(a_u32A, a_u32B, a_bFlag);
    }
}

// ---- Lookups ----------------------------------------------------------------------------

CKAction* CKInput::GetAction(uint8_t a_u8Index) const
{
    // The count is a byte, so the last possible index is 254 and 255 is free to mean "no action".
    return m_pActions && a_u8Index != c_u8NoAction && a_u8Index < m_u8ActionCount ? &m_pActions[a_u8Index] : nullptr;
}

Q_CKPad* CKInput::GetPad(uint32_t a_u32Index) const
{
    return m_ppPads && a_u32Index < m_u8PadCount ? m_ppPads[a_u32Index] : nullptr;
}

int CKInput::GetInputDicoIndex(char const* a_szName) const
{
    if (!a_szName || !m_pDicoNameIds)
    {
        return -1;
    }
    // Names are stored only as ids, so the string is converted once and compared as a number; the
    // first match wins.
    uint32_t const u32Id = GetIdFromString(a_szName);
    for (uint8_t d = 0; d < m_u8DicoCount; ++d)
    {
        if (m_pDicoNameIds[d] == u32Id)
        {
            return d;
        }
    }
    return -1;
}

CKInputDico* CKInput::GetInputDico(uint8_t a_u8Dico, uint8_t a_u8Config) const
{
    return m_ppDicos && a_u8Dico < m_u8DicoCount && a_u8Config < m_u8ConfigCount ? &m_ppDicos[a_u8Dico][a_u8Config]
                                                                                 : nullptr;
}

// ---- Lifecycle and frame -------------------------------------------------------------------

void CKInput::Start()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->ReInitPad();
    }
    // Every configuration is reset, active or not; ResetActionConfig itself passes over one that
    // has no action list.
    for (uint8_t c = 0; c < m_u8ConfigCount; ++c)
    {
        ResetActionConfig(c);
    }
    // Makes the next LookForDeviceState wait for all controls to be released before it accepts
    // one.
    m_u8IdleSeen = 0;
    m_u8Suspended = 0;
    // Combo bytes follow the action bytes in one array: 20 actions and 4 combos fill entries 0 to
    // 23. The sum can pass 255, hence the int index.
    for (int i = 0; m_pStates && i < m_u8ActionCount + m_u8ComboCount; ++i)
    {
        m_pStates[i] = 0;
    }
}

void CKInput::Restart()
{
    for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
    {
        m_ppPads[i]->Restart();
    }
}

void CKInput::Stop()
{
    StopAllPadVibration();
    for (int i = 0; m_pStates && i < m_u8ActionCount + m_u8ComboCount; ++i)
    {
        m_pStates[i] = 0;
    }
}

void CKInput::PreUpdate(IKTime* a_pTime)
{
    CKTrcManager* pTrc = g_pYellowPages ? g_pYellowPages->GetTrcManager() : nullptr;
    if (pTrc && pTrc->IsValidTrcDeclared())
    {
        // The flag marks the edges of the message. If it lasts 100 frames, the first one pauses
        // the pads, the next 99 only return, and the one after resumes them. Meanwhile m_pStates
        // is not written here.
        if (!m_u8Suspended)
        {
            m_u8Suspended = 1;
            // A pad's Pause only forgets its levels: the host's pad would
            // rumble through the message. Stop both motors there, and let the
            // first update after the message start them again.
            for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
            {
                m_ppPads[i]->Pause();
                m_ppPads[i]->StopVibration(0);
                m_ppPads[i]->StopVibration(1);
            }
            // The records must agree with the motors just stopped: state stopped, last level sent
            // 0. m_u8Requested is left alone, so the wanted level is not lost.
            for (int i = 0; m_pMotors && i < 2 * m_u8PadCount; ++i)
            {
                m_pMotors[i].m_u32State = 1;
                m_pMotors[i].m_u8LastSent = 0;
            }
        }
        return;
    }
    if (m_u8Suspended)
    {
        m_u8Suspended = 0;
        for (uint8_t i = 0; m_ppPads && i < m_u8PadCount; ++i)
        {
            m_ppPads[i]->Resume();
        }
    }
    // Devices come before actions, since mappings point at the devices' value bytes; the other way
    // round, actions would work on the previous frame's input.
    ReadPads(a_pTime);
    UpdateVibrations(a_pTime);
    ReadMouses();
    ReadKeyboards();
    for (uint8_t i = 0; m_pActions && i < m_u8ActionCount; ++i)
    {
        // A disabled action keeps its old byte here; SetActiveInputConfig clears it when it
        // switches the action off.
        if (m_pActions[i].m_u8Enabled)
        {
            m_pActions[i].GetAction(&m_pStates[i], a_pTime);
        }
    }
    // Runs after the action loop so that combos see this frame's action bytes.
    if (m_pComboManager && m_pStates)
    {
        m_pComboManager->Update(m_pStates, m_pActions);
    }
}
