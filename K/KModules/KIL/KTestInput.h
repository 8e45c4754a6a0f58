// Test helpers of the input module: a clock whose totals the test sets, a
// host that records the first pad's vibration, a writer of the game file's
// input record (actions through CKActionConfig::Save, combos through
// CKComboConfig::Save, the rest field by field), the record the tests share,
// and a world with the module registered in it. Tests only.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "K/KCore/CKParams.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KIL/CKInput.h"

namespace kil
{
using Bytes = std::vector<uint8_t>;

// A clock that is put in the running state at construction and whose Update does nothing, so time
// moves when a test calls Set and not by itself.
class CTestTime : public IKTime
{
public:
    CTestTime() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Update() override {}
    void Set(float a_fGame, float a_fReal)
    {
        m_afTotals[eGame] = a_fGame;
        m_afTotals[eReal] = a_fReal;
    }
};

// The first pad's vibration states as the host saw them, in order.
class CTestPadHost : public IKMirrorEntityHost
{
public:
    // Makes itself the installed host for its lifetime. The destructor installs null and does not
    // bring back an earlier host, so a test keeps one of these at a time.
    CTestPadHost() { Install(this); }
    ~CTestPadHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void SetFirstPadVibration(unsigned a_uState, float a_fValue) override { m_Sent.emplace_back(a_uState, a_fValue); }

    // Motor state and strength for each call, oldest first: StartVibration(1, 128) appends {1,
    // 0.5}.
    std::vector<std::pair<unsigned, float>> m_Sent;
};

// One condition of a combo step; WriteRecord copies its fields into a CKCommand.
struct SCommandSpec
{
    uint8_t m_u8Action = 255;
    uint8_t m_u8Value = 0;
    float m_fHold = 0.0f;
};

// Commands that a step needs and those that it forbids. They end up in one array, needed ones
// first.
struct SStepSpec
{
    std::vector<SCommandSpec> m_Needed;
    std::vector<SCommandSpec> m_Forbidden;
};

// One combo as a test describes it. The step count is written as a byte, so a combo has at most
// 255 steps.
struct SComboSpec
{
    float m_fMaxDelay = 1.0f;
    std::vector<SStepSpec> m_Steps;
};

// One dictionary's share in one configuration, written as the two count bytes that
// CKInputDico::Load reads.
struct SDicoSpec
{
    uint8_t m_u8Actions = 0;
    uint8_t m_u8Combos = 0;
};

// What WriteRecord writes, in nearly the order of the file. Nothing checks that the numbers agree
// with the lists, so a test can also describe a record that contradicts itself.
struct SRecordSpec
{
    uint8_t m_u8Pads = 1, m_u8Mice = 0, m_u8Keyboards = 1;
    uint8_t m_u8FlagA = 0, m_u8Vibration = 1, m_u8FlagB = 1;
    // Its size is the dictionary count in the file, so m_Dicos needs one row per id, in the same
    // order.
    std::vector<uint32_t> m_DicoIds;
    // The number of configurations written; one without a list in m_ConfigActions or
    // m_ConfigCombos gets a count of 0.
    uint8_t m_u8Configs = 0;
    uint32_t m_u32Mappings = 0;
    uint8_t m_au8Filters[3] = {};
    std::vector<CKActionConfig> m_Actions;
    uint8_t m_u8ComboActive = 1;
    std::vector<SComboSpec> m_Combos;
    uint32_t m_u32ExtraCommands = 0;  // K and T above what the combos take
    uint32_t m_u32ExtraSteps = 0;
    std::vector<std::vector<SDicoSpec>> m_Dicos;  // [dictionary][configuration]
    // Action indexes by configuration. WriteRecord puts the list sizes near the start of the
    // record and the indexes themselves after the dictionaries.
    std::vector<std::vector<uint8_t>> m_ConfigActions;
    std::vector<std::vector<uint8_t>> m_ConfigCombos;
    uint32_t m_u32TextIdBase = 1000;  // pad control c: base + c; mouse + 100; key + 200
};

// Builds an action from a short data list whose layout depends on the filter kind. Binary takes
// exactly four bytes: threshold, two values, release. With any other size, what Initialize set
// stays in place.
inline CKActionConfig Action(uint8_t a_u8Kind, std::vector<CKActionConfig::SEntry> a_Entries, uint8_t a_u8Continuous,
                             std::vector<uint8_t> a_Data = {})
{
    CKActionConfig config;
    config.Initialize();
    // Entries past the fourth are dropped, and places not given keep what Initialize set.
    for (size_t i = 0; i < a_Entries.size() && i < 4; ++i)
    {
        config.m_aEntries[i] = a_Entries[i];
    }
    config.m_u8FilterKind = a_u8Kind;
    config.m_u8Continuous = a_u8Continuous;
    if (a_u8Kind == CKActionConfig::eFilterBinary && a_Data.size() == 4)
    {
        config.m_au8Thresholds[0] = a_Data[0];
        config.m_au8Values[0] = a_Data[1];
        config.m_au8Values[1] = a_Data[2];
        config.m_u8Release = a_Data[3];
    }
    else if (a_u8Kind == CKActionConfig::eFilterThreshold && !a_Data.empty())
    {
        // n, then n - 1 pairs, then the last value
        config.m_u8StateCount = a_Data[0];
        // For {3, 80, 0, 130, 100, 255} the loop stores threshold 80 with value 0 and threshold
        // 130 with value 100; the closing 255 then goes to value 2.
        for (size_t i = 0; i + 1 < a_Data[0] && i < 3; ++i)
        {
            config.m_au8Thresholds[i] = a_Data[1 + 2 * i];
            config.m_au8Values[i] = a_Data[2 + 2 * i];
        }
        // A count of 0 or 1 has no pairs, and the last byte goes to value 0: {1, 42} stores 42 and
        // {0, 7} stores 7. Without the test, a count of 0 would index -1.
        config.m_au8Values[a_Data[0] > 1 ? a_Data[0] - 1 : 0] = a_Data.back();
    }
    else if (a_u8Kind == CKActionConfig::eFilterAnalog && !a_Data.empty())
    {
        config.m_au8Thresholds[0] = a_Data[0];
    }
    return config;
}

// Writes the record front to back. The stream carries no field names, so order and widths are all
// a reader has to go by. After the first failed write bOk stays false and short-circuits every
// later one.
inline bool WriteRecord(IKFile* a_pFile, SRecordSpec const& a_Spec)
{
    // The width written is that of the argument's type, so the uint8_t casts at the calls matter:
    // without one, a list size would take sizeof(size_t) bytes.
    auto Put = [a_pFile](auto a_Value) { return a_pFile->Write(&a_Value, sizeof a_Value) == sizeof a_Value; };
    bool bOk = Put(uint8_t(0)) && Put(a_Spec.m_u8Pads) && Put(a_Spec.m_u8Mice) && Put(a_Spec.m_u8Keyboards) &&
               Put(a_Spec.m_u8FlagA) && Put(a_Spec.m_u8Vibration) && Put(a_Spec.m_u8FlagB) &&
               Put(uint8_t(a_Spec.m_DicoIds.size()));
    for (uint32_t u32Id : a_Spec.m_DicoIds)
    {
        bOk = bOk && Put(u32Id);
    }
    bOk = bOk && Put(a_Spec.m_u8Configs);
    for (uint8_t c = 0; c < a_Spec.m_u8Configs; ++c)
    {
        // Only the count goes here; the indexes follow near the end of the record.
        bOk = bOk && Put(uint8_t(c < a_Spec.m_ConfigActions.size() ? a_Spec.m_ConfigActions[c].size() : 0));
    }
    bOk = bOk && Put(a_Spec.m_u32Mappings) && Put(a_Spec.m_au8Filters[0]) && Put(a_Spec.m_au8Filters[1]) &&
          Put(a_Spec.m_au8Filters[2]) && Put(uint8_t(a_Spec.m_Actions.size()));
    for (CKActionConfig const& action : a_Spec.m_Actions)
    {
        bOk = bOk && action.Save(a_pFile) == 1;
    }
    bOk = bOk && Put(a_Spec.m_u8ComboActive);
    for (uint8_t c = 0; c < a_Spec.m_u8Configs; ++c)
    {
        bOk = bOk && Put(uint8_t(c < a_Spec.m_ConfigCombos.size() ? a_Spec.m_ConfigCombos[c].size() : 0));
    }
    // Totals over all combos stand before the first combo. The standard record gives 4 commands
    // and 4 steps: one of each from combo 0, three of each from combo 1. The extras raise the
    // totals without adding data.
    uint32_t u32Commands = a_Spec.m_u32ExtraCommands, u32Steps = a_Spec.m_u32ExtraSteps;
    for (SComboSpec const& combo : a_Spec.m_Combos)
    {
        u32Steps += uint32_t(combo.m_Steps.size());
        for (SStepSpec const& step : combo.m_Steps)
        {
            u32Commands += uint32_t(step.m_Needed.size() + step.m_Forbidden.size());
        }
    }
    bOk = bOk && Put(uint8_t(a_Spec.m_Combos.size())) && Put(u32Commands) && Put(u32Steps);
    for (SComboSpec const& combo : a_Spec.m_Combos)
    {
        CKComboConfig config;
        config.Initialize();
        config.m_u8StepCount = uint8_t(combo.m_Steps.size());
        config.m_fMaxDelay = combo.m_fMaxDelay;
        // Steps and command lists live until Save has run, and the lists are complete before their
        // addresses are passed on, so no later push_back can move the commands.
        std::vector<CKComboTransition> steps(combo.m_Steps.size());
        std::vector<std::vector<CKCommand>> commands;
        for (size_t s = 0; s < combo.m_Steps.size(); ++s)
        {
            std::vector<CKCommand> list;
            for (SCommandSpec const& c : combo.m_Steps[s].m_Needed)
            {
                list.push_back({c.m_u8Action, c.m_u8Value, c.m_fHold, 0});
            }
            for (SCommandSpec const& c : combo.m_Steps[s].m_Forbidden)
            {
                list.push_back({c.m_u8Action, c.m_u8Value, c.m_fHold, 0});
            }
            commands.push_back(std::move(list));
        }
        for (size_t s = 0; s < steps.size(); ++s)
        {
            uint8_t const u8Needed = uint8_t(combo.m_Steps[s].m_Needed.size());
            // Forbidden commands start right behind the needed ones in the same list: with one
            // needed command, at data() + 1.
            steps[s].InitializeData(u8Needed, uint8_t(combo.m_Steps[s].m_Forbidden.size()), commands[s].data(),
                                    commands[s].data() + u8Needed);
        }
        // The vector keeps ownership of the steps; config only borrows them for Save.
        config.m_pSteps = steps.data();
        bOk = bOk && config.Save(a_pFile) == 1;
    }
    // All configurations of one dictionary come before the next dictionary.
    for (auto const& dico : a_Spec.m_Dicos)
    {
        for (SDicoSpec const& entry : dico)
        {
            bOk = bOk && Put(entry.m_u8Actions) && Put(entry.m_u8Combos);
        }
    }
    // Each configuration's action indexes, then its combo indexes, with no length in front. The
    // standard record with combos writes 0 1 2 3 4, 0 1, then 5.
    for (uint8_t c = 0; c < a_Spec.m_u8Configs; ++c)
    {
        for (auto const* pLists : {&a_Spec.m_ConfigActions, &a_Spec.m_ConfigCombos})
        {
            if (c < pLists->size())
            {
                for (uint8_t u8Index : (*pLists)[c])
                {
                    bOk = bOk && Put(u8Index);
                }
            }
        }
    }
    // The three text id tables are written in full, whatever the device counts say. With base 1000
    // the pad gets 1000 to 1023, the mouse 1100 to 1113 and the keys 1200 to 1343.
    for (uint32_t c = 0; c < 24; ++c)
    {
        bOk = bOk && Put(a_Spec.m_u32TextIdBase + c);
    }
    for (uint32_t c = 0; c < 14; ++c)
    {
        bOk = bOk && Put(a_Spec.m_u32TextIdBase + 100 + c);
    }
    for (uint32_t c = 0; c < 144; ++c)
    {
        bOk = bOk && Put(a_Spec.m_u32TextIdBase + 200 + c);
    }
    return bOk;
}

// Gives the record as plain bytes, so a test can shorten or alter them before passing them to
// CInputWorld::Load.
inline Bytes RecordBytes(SRecordSpec const& a_Spec)
{
    CKTestMemFile file;
    file.m_Bytes.reserve(4096);  // g++ -O3 otherwise warns of a write into the empty vector it cannot see grow
    WriteRecord(&file, a_Spec);
    return file.m_Bytes;
}

using E = CKActionConfig::SEntry;

// The record the tests share: one pad, one keyboard; two dictionaries
// ("Camera", "Flash Manager") over two configurations; six actions:
//   0 binary pulse (pad 0 control 0 | key 10 | mouse 2 | none)
//   1 threshold n = 3 continuous (pad control 1)
//   2 analog continuous (pad control 2)
//   3 no filter, entries of types 3 and 4 only: no mapping
//   4 threshold n = 1 continuous (pad control 4)
//   5 threshold n = 0 continuous (key 5)
// combo 0: one step (action 0 >= 1); combo 1: three steps (action 1 >= 100,
// then action 2 >= 81, then action 4 >= 1).
inline SRecordSpec StandardRecord(bool a_bCombos = true)
{
    SRecordSpec spec;
    spec.m_DicoIds = {GetIdFromString("Camera"), GetIdFromString("Flash Manager")};
    spec.m_u8Configs = 2;
    // Five of the six actions have an entry for a real device; action 3 has none.
    spec.m_u32Mappings = 5;
    // These match the actions below by filter kind: one of kind 0, three of kind 1, one of kind 2.
    // Adding an action means adjusting them by hand.
    spec.m_au8Filters[0] = 1;
    spec.m_au8Filters[1] = 3;
    spec.m_au8Filters[2] = 1;
    spec.m_Actions = {
        Action(0, {E{0, 0, 0}, E{1, 10, 0}, E{2, 2, 0}, E{4, 0, 0}}, 0, {127, 0, 255, 0}),
        Action(1, {E{0, 1, 0}}, 1, {3, 80, 0, 130, 100, 255}),
        Action(2, {E{0, 2, 0}}, 1, {80}),
        Action(3, {E{3, 1, 0}, E{4, 2, 0}, E{5, 3, 0}, E{200, 4, 0}}, 1),
        Action(1, {E{0, 4, 0}}, 1, {1, 42}),
        Action(1, {E{1, 5, 0}}, 1, {0, 7}),
    };
    spec.m_ConfigActions = {{0, 1, 2, 3, 4}, {5}};
    if (a_bCombos)
    {
        // Each combo is its delay, then its steps; each step is a needed list, then a forbidden
        // list, empty here.
        spec.m_Combos = {{1.0f, {{{{0, 1, 0.0f}}, {}}}},
                         {1.0f, {{{{1, 100, 0.0f}}, {}}, {{{2, 81, 0.0f}}, {}}, {{{4, 1, 0.0f}}, {}}}}};
        spec.m_ConfigCombos = {{0, 1}, {}};
        // The four entries use up the record exactly: 2 + 1 + 2 + 1 makes six actions and 1 + 0 +
        // 1 + 0 makes two combos. One more of either would run past the end.
        spec.m_Dicos = {{{2, 1}, {1, 0}}, {{2, 1}, {1, 0}}};
    }
    else
    {
        // Two configurations remain, each with an empty combo list.
        spec.m_ConfigCombos = {{}, {}};
        spec.m_Dicos = {{{2, 0}, {1, 0}}, {{2, 0}, {1, 0}}};
    }
    return spec;
}

// A world with the module created, registered and initialised, a time
// manager over the test clock, and the TRC manager.
class CInputWorld
{
public:
    // The clock and the managers are registered before InitializeModule, so the module can already
    // reach them through the pages while it starts.
    CInputWorld()
    {
        m_Times.m_pTime = &m_Time;
        m_World.m_pPages->SetTimeManager(&m_Times);
        m_World.m_pPages->SetTrcManager(&m_Trc);
        m_World.m_pPages->SetInputModule(&m_Input);
        m_Input.InitializeModule(&m_Params);
    }
    // Game data is released before the module, and both while the pages still hold the managers.
    // The pages are emptied afterwards, so they keep no pointer to members about to be destroyed.
    ~CInputWorld()
    {
        m_Input.DestroyGame();
        m_Input.DestroyModule();
        m_World.m_pPages->SetInputModule(nullptr);
        m_World.m_pPages->SetTrcManager(nullptr);
        m_World.m_pPages->SetTimeManager(nullptr);
        m_Times.m_pTime = nullptr;
    }
    CInputWorld(CInputWorld const&) = delete;
    CInputWorld& operator=(CInputWorld const&) = delete;

    int Load(SRecordSpec const& a_Spec) { return Load(RecordBytes(a_Spec)); }
    int Load(Bytes const& a_Bytes)
    {
        CKTestMemFile file(a_Bytes);
        return m_Input.Load(&file, eSerializationGame);
    }
    // One frame at these totals.
    void Frame(float a_fGame, float a_fReal = 0.0f)
    {
        // The clock is set first, so PreUpdate sees this frame's totals. They are absolute:
        // Frame(1.0f) followed by Frame(1.5f) is a step of 0.5, and leaving out a_fReal sets the
        // real total to 0.
        m_Time.Set(a_fGame, a_fReal);
        m_Input.PreUpdate(&m_Time);
    }
    // A reference into the adapter's value table, so a test can write the raw byte that no device
    // supplies here. The pad must exist and the control be below 24.
    uint8_t& Pad(uint8_t a_u8Control, uint8_t a_u8Pad = 0) { return m_Input.m_ppPads[a_u8Pad]->m_au8Values[a_u8Control]; }
    // Needs a loaded record. Combos follow the actions, so in the standard record index 6 is combo
    // 0.
    uint8_t State(uint8_t a_u8Index) const { return m_Input.m_pStates[a_u8Index]; }

    // Declared first, hence built before the other members and destroyed after them.
    CKTestWorld m_World;
    CTestTime m_Time;
    CTimeManager m_Times;
    CKTrcManager m_Trc;
    CKParams m_Params;
    CKInput m_Input;
};
}  // namespace kil
