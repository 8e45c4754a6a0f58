// The game file's input record: everything the module knows about devices,
// actions, combos, dictionaries and configurations. Counts are checked
// against the bytes left before anything is sized and every index against its
// table; a record that does not hold together builds nothing.
#include <algorithm>
#include <iterator>
#include <new>

#include "K/KCore/IKFile.h"
#include "K/KModules/KIL/CKInput.h"

namespace
{
// The least the record holds after its configuration count C and D
// dictionaries: per-configuration bytes, M, filter counts, A, the combo head,
// the dictionary counts and the text ids.
constexpr int64_t c_i64InputTextIdBytes = 4 * (Q_CKPad::c_iControlCount + Q_CKMouse::c_iControlCount +
                                               Q_CKKeyboard::c_iKeyCount);
// Four entries of three bytes (device, control, type) and two single bytes make 14. A record may
// be longer, so this serves as a floor for checking a count and not as a size to skip by.
constexpr int64_t c_i64ActionRecordLeast = 14;  // four entries, kind, continuous flag
constexpr int64_t c_i64ComboRecordLeast = 5;    // steps, delay
constexpr int64_t c_i64StepLeast = 2;
// Two single bytes and a four-byte float, as the command loop in ReadRecord reads them.
constexpr int64_t c_i64CommandBytes = 6;

// Adds up the fixed parts in file order. With D = 2 and C = 2 that is 2 + 4 + 3 + 1 + 1 + 2 + 1 +
// 4 + 4 + 8 = 30 bytes before the text ids. Actions, combos and the per-configuration lists are
// left out, because their counts are not known yet. A new fixed field in the record has to be
// added here too.
int64_t CKInputRestLeast(int64_t a_i64D, int64_t a_i64C)
{
    return a_i64C + 4 + 3 + 1 + 1 + a_i64C + 1 + 4 + 4 + 2 * a_i64D * a_i64C + c_i64InputTextIdBytes;
}

// Copies the file's bytes straight over the value, without any conversion, so T must be a plain
// type. An array works as well: sizeof then covers the whole of it, which the text id tables at
// the end of ReadRecord use.
template <class T>
bool CKInputRead(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}
}  // namespace

int CKInput::LoadExportedInput(IKFile* a_pFile, ESerializationType)
{
    if (!a_pFile)
    {
        // Returning before the release leaves the record already loaded in place when there is no
        // file.
        return 0;
    }
    ReleaseExported();  // a second game file replaces the first
    if (ReadRecord(a_pFile))
    {
        return 1;
    }
    // ReadRecord returns at the first problem with its tables partly built, so the cleanup for its
    // failures is done here.
    ReleaseExported();
    return 0;
}

// Reads the record strictly front to back, since each part's size depends on counts read before
// it. What it allocates is stored in members before the next read that can fail, so that the
// caller's ReleaseExported can reach it. A new early return needs no cleanup of its own if it
// keeps to that.
bool CKInput::ReadRecord(IKFile* a_pFile)
{
    uint8_t au8Head[7];
    if (!KFileReadExact(a_pFile, au8Head, sizeof au8Head))
    {
        return false;
    }
    m_u8PadCount = au8Head[1];
    m_u8MouseCount = au8Head[2];
    m_u8KeyboardCount = au8Head[3];
    m_u8PadFlagA = au8Head[4];
    m_u8VibrationEnabled = au8Head[5];
    m_u8PadFlagB = au8Head[6];

    uint8_t u8Dicos = 0;
    // Four bytes for each name id and one for the configuration count that follows: three
    // dictionaries need at least 13 bytes.
    if (!CKInputRead(a_pFile, u8Dicos) || KFileBytesLeft(a_pFile) < 4 * int64_t(u8Dicos) + 1)
    {
        return false;
    }
    // A count of zero still asks for one element, so a null pointer here means that memory ran
    // out.
    m_pDicoNameIds = new (std::nothrow) uint32_t[u8Dicos ? u8Dicos : 1]();
    if (!m_pDicoNameIds || !KFileReadExact(a_pFile, m_pDicoNameIds, 4u * u8Dicos))
    {
        return false;
    }
    m_u8DicoCount = u8Dicos;

    uint8_t u8Configs = 0;
    // This floor is checked before the devices and the per-configuration tables are created, so a
    // cut-off file fails before they are sized.
    if (!CKInputRead(a_pFile, u8Configs) || KFileBytesLeft(a_pFile) < CKInputRestLeast(u8Dicos, u8Configs))
    {
        return false;
    }
    m_u8ConfigCount = u8Configs;
    // The devices must exist before the end of the record, where the text ids are copied into
    // them.
    if (CreateDevices() != 1)
    {
        return false;
    }
    m_pActionsPerConfig = new (std::nothrow) uint8_t[u8Configs ? u8Configs : 1]();
    m_pCombosPerConfig = new (std::nothrow) uint8_t[u8Configs ? u8Configs : 1]();
    m_ppActionLists = new (std::nothrow) uint8_t*[u8Configs ? u8Configs : 1]();
    m_ppComboLists = new (std::nothrow) uint8_t*[u8Configs ? u8Configs : 1]();
    if (!m_pActionsPerConfig || !m_pCombosPerConfig || !m_ppActionLists || !m_ppComboLists ||
        !KFileReadExact(a_pFile, m_pActionsPerConfig, u8Configs))
    {
        return false;
    }

    // Mappings and filters, then the actions that take them in file order.
    uint32_t u32Mappings = 0;
    uint8_t au8Filters[3] = {};
    uint8_t u8Actions = 0;
    if (!CKInputRead(a_pFile, u32Mappings) || !KFileReadExact(a_pFile, au8Filters, 3) ||
        !CKInputRead(a_pFile, u8Actions) || KFileBytesLeft(a_pFile) < c_i64ActionRecordLeast * u8Actions)
    {
        return false;
    }
    // No more than the actions can take is kept: a larger count sizes nothing.
    uint32_t const u32MappingRoom = std::min<uint32_t>(u32Mappings, u8Actions);
    uint8_t au8FilterRoom[3];
    for (int k = 0; k < 3; ++k)
    {
        au8FilterRoom[k] = std::min(au8Filters[k], u8Actions);
    }
    m_pMappings = u32MappingRoom ? new (std::nothrow) CKMapping[u32MappingRoom] : nullptr;
    m_pBinaryFilters = au8FilterRoom[0] ? new (std::nothrow) CKFilterBinary[au8FilterRoom[0]] : nullptr;
    m_pThresholdFilters = au8FilterRoom[1] ? new (std::nothrow) CKFilterThreshold[au8FilterRoom[1]] : nullptr;
    m_pAnalogFilters = au8FilterRoom[2] ? new (std::nothrow) CKFilterAnalog[au8FilterRoom[2]] : nullptr;
    m_pActions = u8Actions ? new (std::nothrow) CKAction[u8Actions] : nullptr;
    // A null table is a failure only where its room is not zero; a record without actions or
    // without one kind of filter is valid.
    if ((u32MappingRoom && !m_pMappings) || (au8FilterRoom[0] && !m_pBinaryFilters) ||
        (au8FilterRoom[1] && !m_pThresholdFilters) || (au8FilterRoom[2] && !m_pAnalogFilters) ||
        (u8Actions && !m_pActions))
    {
        return false;
    }
    m_u8ActionCount = u8Actions;
    uint32_t u32MappingsTaken = 0;
    uint8_t au8FiltersTaken[3] = {};
    for (uint8_t i = 0; i < u8Actions; ++i)
    {
        CKActionConfig config;
        config.Initialize();
        if (config.Load(a_pFile) != 1)
        {
            return false;
        }
        CKAction& action = m_pActions[i];
        IKFilter* pFilter = nullptr;
        // A kind above eFilterAnalog takes nothing from the pools, and the action is initialised
        // with a null filter.
        if (config.m_u8FilterKind <= CKActionConfig::eFilterAnalog)
        {
            uint8_t const k = config.m_u8FilterKind;
            // The kind indexes the three counters in the order the counts were read. With two
            // filters of a kind, the third action asking for that kind fails here.
            if (au8FiltersTaken[k] >= au8FilterRoom[k])
            {
                return false;  // more actions of this kind than filters
            }
            uint8_t const n = au8FiltersTaken[k]++;
            pFilter = k == CKActionConfig::eFilterBinary      ? static_cast<IKFilter*>(&m_pBinaryFilters[n])
                      : k == CKActionConfig::eFilterThreshold ? static_cast<IKFilter*>(&m_pThresholdFilters[n])
                                                              : static_cast<IKFilter*>(&m_pAnalogFilters[n]);
        }
        action.InitializeFilter(pFilter, config.m_u8StateCount, config.m_au8Thresholds, config.m_au8Values,
                                config.m_u8Continuous != 0, config.m_u8Release != 0);
        // An action that needs no mapping does not use up a place in m_pMappings, so mapping and
        // action indexes can drift apart.
        if (config.NeedsMapping())
        {
            if (u32MappingsTaken >= u32MappingRoom)
            {
                return false;  // M below the actions that need a mapping
            }
            CKMapping* pMapping = &m_pMappings[u32MappingsTaken++];
            // The file fills slots 0 to 3. The binding in use is a further slot, which the
            // activation after this loop sets from the current configuration.
            for (uint32_t slot = 0; slot < 4; ++slot)
            {
                CKActionConfig::SEntry const& entry = config.m_aEntries[slot];
                pMapping->InitializeData(entry.m_u8Device, entry.m_u8Control, this,
                                         static_cast<EMappingType>(entry.m_u8Type), slot);
            }
            // The action gets its mapping before the activation, which is called on the action and
            // not on the mapping.
            action.m_pMapping = pMapping;
            action.ActivateActionMappingConfig(static_cast<ECommandMappingType>(m_u32ActiveMappingConfig));
        }
    }

    // Combos: each takes the next steps, each step its needed then forbidden commands.
    uint8_t u8ComboActive = 0;
    uint8_t u8Combos = 0;
    uint32_t u32Commands = 0;
    uint32_t u32Steps = 0;
    if (!CKInputRead(a_pFile, u8ComboActive) || !KFileReadExact(a_pFile, m_pCombosPerConfig, u8Configs) ||
        !CKInputRead(a_pFile, u8Combos) || !CKInputRead(a_pFile, u32Commands) || !CKInputRead(a_pFile, u32Steps))
    {
        return false;
    }
    // Without combos the step and command counts are read but size nothing, and no combo records
    // are expected.
    if (u8Combos)
    {
        int64_t const i64Left = KFileBytesLeft(a_pFile);
        // Each table is held against the bytes left by itself, which bounds its allocation by the
        // file's size. The products are 64-bit: six bytes times a count of 4294967295 would wrap
        // in 32 bits and pass.
        if (i64Left < c_i64ComboRecordLeast * u8Combos || i64Left < c_i64StepLeast * int64_t(u32Steps) ||
            i64Left < c_i64CommandBytes * int64_t(u32Commands))
        {
            return false;
        }
        m_pCombos = new (std::nothrow) CKCombo[u8Combos];
        m_pTransitions = u32Steps ? new (std::nothrow) CKComboTransition[u32Steps] : nullptr;
        m_pCommands = u32Commands ? new (std::nothrow) CKCommand[u32Commands] : nullptr;
        if (!m_pCombos || (u32Steps && !m_pTransitions) || (u32Commands && !m_pCommands))
        {
            return false;
        }
        uint32_t u32StepsTaken = 0;
        uint32_t u32CommandsTaken = 0;
        for (uint8_t j = 0; j < u8Combos; ++j)
        {
            uint8_t u8StepCount = 0;
            float fDelay = 0.0f;
            // The steps taken never exceed the total, so the subtraction cannot wrap. With 5 steps
            // and 3 taken, a combo asking for 3 is refused because 2 remain.
            if (!CKInputRead(a_pFile, u8StepCount) || !CKInputRead(a_pFile, fDelay) ||
                u8StepCount > u32Steps - u32StepsTaken)
            {
                return false;
            }
            CKComboTransition* pFirst = m_pTransitions ? &m_pTransitions[u32StepsTaken] : nullptr;
            for (uint8_t s = 0; s < u8StepCount; ++s)
            {
                uint8_t au8Counts[2];
                // Two byte counts can add up to 510, so the sum is made in 32 bits before it is
                // compared with the commands that remain.
                if (!KFileReadExact(a_pFile, au8Counts, 2) ||
                    uint32_t(au8Counts[0]) + au8Counts[1] > u32Commands - u32CommandsTaken)
                {
                    return false;
                }
                CKCommand* pCommands = &m_pCommands[u32CommandsTaken];
                for (int c = 0; c < au8Counts[0] + au8Counts[1]; ++c)
                {
                    uint8_t au8Command[2];
                    float fHold = 0.0f;
                    // An action index must lie inside the action table unless it is the marker for
                    // no action.
                    if (!KFileReadExact(a_pFile, au8Command, 2) || !CKInputRead(a_pFile, fHold) ||
                        (au8Command[0] != CKCommand::c_u8NoAction && au8Command[0] >= u8Actions))
                    {
                        return false;
                    }
                    // The fourth field is not in the file and starts at zero.
                    pCommands[c] = {au8Command[0], au8Command[1], fHold, 0};
                }
                // Both lists share one run of m_pCommands. With counts 2 and 1 the needed commands
                // are at 0 and 1 of the run and the forbidden one at 2.
                m_pTransitions[u32StepsTaken + s].InitializeData(au8Counts[0], au8Counts[1], pCommands,
                                                                 pCommands + au8Counts[0]);
                u32CommandsTaken += au8Counts[0] + au8Counts[1];
            }
            m_pCombos[j].InitializeData(u8StepCount, pFirst, fDelay, true);
            u32StepsTaken += u8StepCount;
        }
    }
    m_u8ComboCount = u8Combos;
    // The manager is optional. It is handed the combos once their steps and commands are filled
    // in; with no combos it gets a count of zero and a null table.
    if (m_pComboManager)
    {
        m_pComboManager->ActiveComboManager(u8ComboActive != 0);
        m_pComboManager->Initialize(u8Combos, m_pCombos);
        m_pComboManager->m_u8ActionCount = u8Actions;
    }

    // Dictionaries: entries follow the two running cursors.
    if (KFileBytesLeft(a_pFile) < 2 * int64_t(u8Dicos) * u8Configs)
    {
        return false;
    }
    // The pointers start as null, so a failure part way leaves the dictionaries not yet reached
    // recognisable.
    m_ppDicos = new (std::nothrow) CKInputDico*[u8Dicos ? u8Dicos : 1]();
    if (!m_ppDicos)
    {
        return false;
    }
    uint8_t u8ActionCursor = 0;
    uint8_t u8ComboCursor = 0;
    // The cursors are shared by the whole double loop and run through a dictionary's
    // configurations before the next dictionary. Action counts of 3, 1, 1 and 1 start the entries
    // at actions 0, 3, 4 and 5, so swapping the loops would change which actions an entry owns.
    for (uint8_t d = 0; d < u8Dicos; ++d)
    {
        m_ppDicos[d] = u8Configs ? new (std::nothrow) CKInputDico[u8Configs] : nullptr;
        if (u8Configs && !m_ppDicos[d])
        {
            return false;
        }
        for (uint8_t c = 0; c < u8Configs; ++c)
        {
            if (m_ppDicos[d][c].Load(a_pFile, u8Actions, &u8ActionCursor, &u8ComboCursor, u8Combos) != 1)
            {
                return false;
            }
            m_ppDicos[d][c].m_pInput = this;
        }
    }

    // Each configuration's actions, then its combos.
    for (uint8_t c = 0; c < u8Configs; ++c)
    {
        for (int k = 0; k < 2; ++k)
        {
            uint8_t const u8Count = k == 0 ? m_pActionsPerConfig[c] : m_pCombosPerConfig[c];
            uint8_t const u8Limit = k == 0 ? u8Actions : u8Combos;
            // An empty list keeps its null pointer, so the count has to be looked at before the
            // list is used.
            if (u8Count == 0)
            {
                continue;
            }
            uint8_t* pList = new (std::nothrow) uint8_t[u8Count];
            (k == 0 ? m_ppActionLists : m_ppComboLists)[c] = pList;
            if (!pList || !KFileReadExact(a_pFile, pList, u8Count))
            {
                return false;
            }
            for (uint8_t i = 0; i < u8Count; ++i)
            {
                // Checked at load time, so the stored lists hold no index outside the action or
                // combo table.
                if (pList[i] >= u8Limit)
                {
                    return false;
                }
            }
        }
    }

    uint32_t au32Pad[Q_CKPad::c_iControlCount];
    uint32_t au32Mouse[Q_CKMouse::c_iControlCount];
    uint32_t au32Keys[Q_CKKeyboard::c_iKeyCount];
    // The file holds one table per kind of device, present even when there is no such device. All
    // three are read before the first copy, and devices of one kind get the same ids.
    if (!CKInputRead(a_pFile, au32Pad) || !CKInputRead(a_pFile, au32Mouse) || !CKInputRead(a_pFile, au32Keys))
    {
        return false;
    }
    for (uint8_t i = 0; i < m_u8PadCount; ++i)
    {
        std::copy(std::begin(au32Pad), std::end(au32Pad), m_ppPads[i]->m_au32TextIds);
    }
    for (uint8_t i = 0; i < m_u8MouseCount; ++i)
    {
        std::copy(std::begin(au32Mouse), std::end(au32Mouse), m_ppMice[i]->m_au32TextIds);
    }
    for (uint8_t i = 0; i < m_u8KeyboardCount; ++i)
    {
        std::copy(std::begin(au32Keys), std::end(au32Keys), m_ppKeyboards[i]->m_au32TextIds);
    }

    // One zeroed byte per action and combo and one more, at most 511. The sum is made in int, so
    // it does not wrap at 255.
    m_pStates = new (std::nothrow) uint8_t[u8Actions + u8Combos + 1]();
    return m_pStates != nullptr;
}
