// The input record, dictionaries, configurations, lifecycle and the faults
// of the record reader.
#include "K/KModules/KIL/CKInput.h"

#include <gtest/gtest.h>

#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KIL/KTestInput.h"

namespace
{
using namespace kil;

// Builds input records in memory, loads them into a CKInput and checks what comes out. A good
// record yields devices, actions with their filters and mappings, combos, and dictionaries that
// translate local indexes into state indexes. The state table has one byte per action followed by
// one per combo: with the standard record's six actions and two combos, bytes 0 to 5 and 6 to 7.
// The usual order is Load, SetActiveInputConfig, a change to a pad value, Frame, then a look at
// the state bytes; without an active configuration the actions stay disabled. Other tests cover
// refused records, teardown, registration for saving and single dictionary entries.
TEST(CKInput, RegistersUnderItsIdentAndTypeTests)
{
    CKTestWorld world;
    IKBaseClass* pObject = InternKCreateClassIdent(256);
    auto* pInput = dynamic_cast<CKInput*>(pObject);
    ASSERT_NE(pInput, nullptr);
    for (unsigned uIdent : {256u, 830u, 1022u, 12u})
    {
        EXPECT_TRUE(pInput->IsKindOfClass(uIdent)) << uIdent;
    }
    EXPECT_FALSE(pInput->IsKindOfClass(192));
    KDeleteClass(pObject);
}

TEST(CKInputLoad, BuildsEverythingTheRecordLists)
{
    CInputWorld w;
    SRecordSpec const spec = StandardRecord();
    ASSERT_EQ(w.Load(spec), 1);
    CKInput& in = w.m_Input;
    EXPECT_EQ(in.m_u8PadCount, 1);
    EXPECT_EQ(in.m_u8KeyboardCount, 1);
    EXPECT_EQ(in.m_u8VibrationEnabled, 1);
    EXPECT_EQ(in.m_ppPads[0]->m_u8Flag, 1) << "flag B is the pad's fifth argument";
    ASSERT_EQ(in.m_u8ActionCount, 6);
    ASSERT_EQ(in.m_u8ComboCount, 2);

    // Filters per kind in file order; threshold n = 1 and n = 0 keep one value.
    EXPECT_EQ(in.m_pActions[0].m_pFilter, &in.m_pBinaryFilters[0]);
    EXPECT_EQ(in.m_pActions[1].m_pFilter, &in.m_pThresholdFilters[0]);
    EXPECT_EQ(in.m_pActions[2].m_pFilter, &in.m_pAnalogFilters[0]);
    EXPECT_EQ(in.m_pActions[3].m_pFilter, nullptr);
    // Filters are numbered within their kind: actions 1, 4 and 5 use thresholds, so action 4 gets
    // threshold filter 1 and action 5 gets filter 2.
    EXPECT_EQ(in.m_pActions[4].m_pFilter, &in.m_pThresholdFilters[1]);
    EXPECT_EQ(in.m_pActions[5].m_pFilter, &in.m_pThresholdFilters[2]);
    EXPECT_EQ(in.m_pThresholdFilters[0].m_u8StateCount, 3);
    EXPECT_EQ(in.m_pThresholdFilters[0].m_au8Values[2], 255);
    EXPECT_EQ(in.m_pThresholdFilters[1].m_au8Values[0], 42);
    EXPECT_EQ(in.m_pThresholdFilters[2].m_au8Values[0], 7) << "the records after n = 0 stay aligned";
    EXPECT_EQ(in.m_pAnalogFilters[0].m_u8DeadZone, 80);
    EXPECT_EQ(in.m_pActions[5].m_u8Continuous, 1);

    // Mappings: the action of types 3 and above takes none of the five.
    EXPECT_EQ(in.m_pActions[0].m_pMapping, &in.m_pMappings[0]);
    EXPECT_EQ(in.m_pActions[3].m_pMapping, nullptr);
    // Action 3 takes no mapping and uses up no slot, so from here on the mapping index is one
    // behind the action index: actions 0, 1, 2, 4, 5 use mappings 0 to 4.
    EXPECT_EQ(in.m_pActions[4].m_pMapping, &in.m_pMappings[3]);
    EXPECT_EQ(in.m_pActions[5].m_pMapping, &in.m_pMappings[4]);
    CKMapping const& m0 = in.m_pMappings[0];
    // A mapping points straight at a device's value bytes, so new device values are seen without a
    // copy, and the pointers are valid only as long as the devices exist.
    EXPECT_EQ(m0.m_apValues[0], &in.m_ppPads[0]->m_au8Values[0]);
    EXPECT_EQ(m0.m_apValues[1], &in.m_ppKeyboards[0]->m_au8Values[10]);
    EXPECT_EQ(m0.m_apValues[2], nullptr) << "no mouse in the record";
    EXPECT_EQ(m0.m_apValues[3], nullptr);
    EXPECT_EQ(m0.m_apValues[4], m0.m_apValues[0]) << "the active binding is configuration 0";

    // Dictionaries follow the two cursors; combo entries are A + cursor.
    CKInputDico const* pD1C0 = in.GetInputDico(1, 0);
    ASSERT_NE(pD1C0, nullptr);
    EXPECT_EQ(pD1C0->m_u8ActionCount, 2);
    // The action cursor runs on from one entry to the next: dictionary 0 took actions 0 and 1 for
    // configuration 0, this entry holds 3 and 4, and the next one starts at 5.
    EXPECT_EQ(pD1C0->m_pIndexes[0], 3);
    EXPECT_EQ(pD1C0->m_pIndexes[1], 4);
    // Combos follow the actions inside an entry, so local index 2 is the first combo. Its state
    // index is 6 actions + combo cursor 1 = 7.
    EXPECT_EQ(pD1C0->m_pIndexes[2], 6 + 1);
    EXPECT_EQ(in.GetInputDico(0, 0)->m_pIndexes[2], 6 + 0);
    EXPECT_EQ(in.GetInputDico(1, 1)->m_pIndexes[0], 5);
    // The record has two dictionaries and two configurations, so 2 is the first invalid index for
    // either argument.
    EXPECT_EQ(in.GetInputDico(2, 0), nullptr);
    EXPECT_EQ(in.GetInputDico(0, 2), nullptr);

    // Configuration lists, text ids in every device, zeroed state bytes.
    ASSERT_EQ(in.m_pActionsPerConfig[0], 5);
    EXPECT_EQ(in.m_ppActionLists[0][4], 4);
    EXPECT_EQ(in.m_ppActionLists[1][0], 5);
    EXPECT_EQ(in.m_ppComboLists[0][1], 1);
    EXPECT_EQ(in.m_ppComboLists[1], nullptr) << "a configuration without combos has no list";
    // The ids run upwards within a device: 1000 + 23 for the pad's entry 23, 1200 + 143 for the
    // keyboard's entry 143.
    EXPECT_EQ(in.m_ppPads[0]->m_au32TextIds[23], 1023u);
    EXPECT_EQ(in.m_ppKeyboards[0]->m_au32TextIds[143], 1343u);
    // Eight bytes are six actions and two combos.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(w.State(uint8_t(i)), 0);
    }
    EXPECT_TRUE(in.m_pComboManager->m_u8Active);
    EXPECT_EQ(in.m_pComboManager->m_pCombos[1].m_u8StepCount, 3);
    EXPECT_EQ(in.m_pComboManager->m_pCombos[1].m_pTransitions[2].m_pNeeded->m_u8Action, 4);
}

TEST(CKInputLoad, ActionWithoutMappingReadsZero)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);
    // Loading leaves the actions disabled; without this call the frame would leave byte 1 at 0.
    ASSERT_EQ(w.m_Input.SetActiveInputConfig(0, true), 1);
    w.Pad(1) = 200;
    w.Frame(0.0f);
    EXPECT_EQ(w.State(1), 255) << "threshold filter above its last threshold: the last value";
    EXPECT_EQ(w.State(3), 0);
}

TEST(CKInputLoad, DictionaryIndexByName)
{
    CInputWorld w;
    SRecordSpec spec = StandardRecord();
    spec.m_DicoIds[1] = 0;  // the empty name's id
    ASSERT_EQ(w.Load(spec), 1);
    EXPECT_EQ(w.m_Input.GetInputDicoIndex("Camera"), 0);
    // Not found is -1, because 0 is a valid index.
    EXPECT_EQ(w.m_Input.GetInputDicoIndex("Flash Manager"), -1);
    EXPECT_EQ(w.m_Input.GetInputDicoIndex(""), 1);
    EXPECT_EQ(w.m_Input.GetInputDicoIndex("Corlan"), -1);
}

TEST(CKInputLoad, NoDictionariesOrConfigurationsLeaveEveryByteZero)
{
    for (bool bNoDicos : {true, false})
    {
        CInputWorld w;
        // Passing false leaves out the combos, so the record stays consistent when its
        // dictionaries or configurations are removed.
        SRecordSpec spec = StandardRecord(false);
        if (bNoDicos)
        {
            spec.m_DicoIds.clear();
            spec.m_Dicos.clear();
        }
        else
        {
            // The two dictionaries stay but have no entries, matching a configuration count of 0.
            spec.m_u8Configs = 0;
            spec.m_Dicos = {{}, {}};
        }
        ASSERT_EQ(w.Load(spec), 1) << bNoDicos;
        EXPECT_EQ(w.m_Input.GetInputDico(0, 0), nullptr);
        for (int i = 0; i < 6; ++i)
        {
            // The controls are held at full value, so a zero state below comes from the disabled
            // action and not from an idle control.
            w.Pad(uint8_t(i)) = 255;
        }
        w.Frame(0.0f);
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(w.m_Input.m_pActions[i].m_u8Enabled, 0);
            EXPECT_EQ(w.State(uint8_t(i)), 0) << bNoDicos << " action " << i;
        }
    }
}

TEST(CKInputLoad, SaveAndOtherTypesReadNothing)
{
    CInputWorld w;
    CKTestMemFile file(RecordBytes(StandardRecord()));
    EXPECT_EQ(w.m_Input.Load(&file, eSerializationLevel), 1);
    // The call reports success without touching the file: for this type there is nothing to read,
    // which is not an error.
    EXPECT_EQ(file.m_uPosition, 0u);
    EXPECT_EQ(w.m_Input.m_u8ActionCount, 0);
    CKTestMemFile out;
    EXPECT_EQ(w.m_Input.Save(&out, eSerializationGame), 1);
    EXPECT_TRUE(out.m_Bytes.empty());
    EXPECT_EQ(w.m_Input.LoadExportedInput(nullptr, eSerializationGame), 0);
}

// A rejected record builds nothing: the module is as InitializeModule left it.
void ExpectAsInitialised(CKInput const& a_rInput)
{
    EXPECT_EQ(a_rInput.m_u8ActionCount, 0);
    EXPECT_EQ(a_rInput.m_pActions, nullptr);
    EXPECT_EQ(a_rInput.m_pStates, nullptr);
    EXPECT_EQ(a_rInput.m_ppPads, nullptr);
    EXPECT_EQ(a_rInput.m_u8PadCount, 0);
    EXPECT_EQ(a_rInput.m_ppDicos, nullptr);
    EXPECT_EQ(a_rInput.m_pMappings, nullptr);
    EXPECT_EQ(a_rInput.m_pCombos, nullptr);
    EXPECT_EQ(a_rInput.m_u8VibrationEnabled, 0);
    // The combo manager exists before a record is loaded, so unlike the other pointers it must
    // survive a refusal, with no combos in it.
    EXPECT_NE(a_rInput.m_pComboManager, nullptr);
    EXPECT_EQ(a_rInput.m_pComboManager->m_u8ComboCount, 0);
}

TEST(CKInputLoad, RejectsRecordsThatDoNotHoldTogether)
{
    struct SCase
    {
        char const* m_pWhat;
        // A lambda without captures converts to a plain function pointer, so a case can carry its
        // own change to the record.
        void (*m_fpBreak)(SRecordSpec&);
    };
    // Limits of the standard record: six actions make 6 the first bad action index, and two combos
    // make 2 the first bad combo index. In dictionary entry [1][1] the action cursor stands at 5,
    // so two actions would reach 7. Adding uint32_t(-1) wraps round to one less than the real
    // total. Five actions need a mapping, so 4 is too few, and three use thresholds, so 2 is too
    // few.
    SCase const aCases[] = {
        {"configuration action index past the actions", [](SRecordSpec& s) { s.m_ConfigActions[1][0] = 6; }},
        {"configuration combo index past the combos", [](SRecordSpec& s) { s.m_ConfigCombos[0][1] = 2; }},
        {"dictionary action cursor past the actions", [](SRecordSpec& s) { s.m_Dicos[1][1].m_u8Actions = 2; }},
        {"dictionary combo cursor past the combos", [](SRecordSpec& s) { s.m_Dicos[1][1].m_u8Combos = 1; }},
        {"command action past the actions", [](SRecordSpec& s) { s.m_Combos[1].m_Steps[2].m_Needed[0].m_u8Action = 6; }},
        {"combos take more steps than listed", [](SRecordSpec& s) { s.m_u32ExtraSteps = uint32_t(-1); }},
        {"combos take more commands than listed", [](SRecordSpec& s) { s.m_u32ExtraCommands = uint32_t(-1); }},
        {"fewer mappings than actions that need one", [](SRecordSpec& s) { s.m_u32Mappings = 4; }},
        {"fewer threshold filters than threshold actions", [](SRecordSpec& s) { s.m_au8Filters[1] = 2; }},
    };
    for (SCase const& c : aCases)
    {
        CInputWorld w;
        // A fresh standard record for each case means that a refusal can come only from the one
        // change made to it.
        SRecordSpec spec = StandardRecord();
        c.m_fpBreak(spec);
        EXPECT_EQ(w.Load(spec), 0) << c.m_pWhat;
        ExpectAsInitialised(w.m_Input);
    }
    // Every prefix of a good record is refused too.
    Bytes const good = RecordBytes(StandardRecord());
    CInputWorld w;
    // Lengths grow in steps of 7 from 0, so the empty record is the first one tried.
    for (size_t n = 0; n < good.size(); n += 7)
    {
        EXPECT_EQ(w.Load(Bytes(good.begin(), good.begin() + long(n))), 0) << n;
        ExpectAsInitialised(w.m_Input);
    }
    // The same world has just refused the shorter records, so this also shows that a refusal
    // leaves the module able to load.
    EXPECT_EQ(w.Load(good), 1);
}

TEST(CKInputLoad, SecondRecordReplacesTheFirst)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);
    // The second record has no combos, so a combo count left over from the first would show in the
    // checks below.
    ASSERT_EQ(w.Load(StandardRecord(false)), 1);  // LSan sees what the first would leak
    EXPECT_EQ(w.m_Input.m_u8ComboCount, 0);
    EXPECT_EQ(w.m_Input.m_pComboManager->m_u8ComboCount, 0);
}

TEST(CKInputLoad, ThresholdPastFourStatesKeepsTheStreamAligned)
{
    CInputWorld w;
    SRecordSpec spec = StandardRecord();
    Bytes bytes = RecordBytes(spec);
    // Action 1's threshold data (n = 3: two pairs and the last value) becomes
    // n = 6: five pairs and the last value.
    CKTestMemFile probe;
    // The head is 8 + 8 + 1 + 2 + 4 + 3 + 1 = 27 bytes. This sum has to follow the record layout.
    size_t uAt = 8 + 4 * 2 + 1 + 2 + 4 + 3 + 1;  // the head up to the first action
    // Saving action 0 alone measures its size, so the offset of action 1 does not depend on a
    // fixed number for it.
    spec.m_Actions[0].Save(&probe);
    uAt += probe.m_Bytes.size() + 13;  // action 1's entries and kind
    // Confirms that the offset lands on action 1's state count; if the layout moves, the test
    // stops here instead of patching unrelated bytes.
    ASSERT_EQ(bytes[uAt], 3);
    // One count, five pairs and a last value make 12 bytes, in place of the old 1 + 2 * 2 + 1 = 6.
    Bytes const stretched = {6, 10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 6};
    bytes.erase(bytes.begin() + long(uAt), bytes.begin() + long(uAt) + 6);
    bytes.insert(bytes.begin() + long(uAt), stretched.begin(), stretched.end());
    ASSERT_EQ(w.Load(bytes), 1);
    CKFilterThreshold const& filter = w.m_Input.m_pThresholdFilters[0];
    // Six states exceed the four a filter can hold. The load still succeeds and the surplus bytes
    // are read past, which is what keeps the following records in place.
    EXPECT_EQ(filter.m_u8StateCount, 4) << "refused: the defaults are kept";
    EXPECT_EQ(filter.m_au8Thresholds[0], 80);
    EXPECT_EQ(filter.m_au8Values[3], 255);
    EXPECT_EQ(w.m_Input.m_pThresholdFilters[1].m_au8Values[0], 42) << "the records after it are aligned";
    EXPECT_EQ(w.m_Input.m_ppPads[0]->m_au32TextIds[0], 1000u);
}

TEST(CKInputConfig, SwitchesActionsAndCombos)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);
    CKInput& in = w.m_Input;
    EXPECT_EQ(in.SetActiveInputConfig(2, true), 0);
    ASSERT_EQ(in.SetActiveInputConfig(0, true), 1);
    EXPECT_TRUE(in.IsActiveInputConfig(0));
    EXPECT_FALSE(in.IsActiveInputConfig(1));
    w.Pad(2) = 150;
    w.Frame(0.0f);
    EXPECT_EQ(w.State(2), 150);
    // Off: bytes zero at once, combos inactive.
    ASSERT_EQ(in.SetActiveInputConfig(0, false), 1);
    // No frame has run since the switch, so the call itself clears the byte.
    EXPECT_EQ(w.State(2), 0);
    EXPECT_FALSE(in.m_pCombos[0].m_u8Active);
    w.Frame(0.1f);
    EXPECT_EQ(w.State(2), 0) << "disabled actions keep their byte";
    // On again: a held control must first go back to its reference.
    ASSERT_EQ(in.SetActiveInputConfig(0, true), 1);
    w.Frame(0.2f);
    EXPECT_EQ(w.State(2), 150) << "analog 150 differs from its reference 0 at once";
    // An enabled action waits until its control differs from the reference. With the reference at
    // the held 150 it stays at 0, and moving the control to 160 releases it.
    in.m_ppPads[0]->m_au8References[2] = 150;
    in.SetActiveInputConfig(0, true);
    w.Frame(0.3f);
    EXPECT_EQ(w.State(2), 0) << "held at its reference: neutral";
    w.Pad(2) = 160;
    w.Frame(0.4f);
    EXPECT_EQ(w.State(2), 160);

    CInputWorld empty;
    EXPECT_EQ(empty.m_Input.SetActiveInputConfig(0, true), 0) << "no actions";
}

TEST(CKInputLifecycle, StartStopAndDestroy)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);
    CKInput& in = w.m_Input;
    in.SetActiveInputConfig(0, true);
    w.Pad(2) = 100;
    w.Frame(0.0f);
    ASSERT_EQ(w.State(2), 100);
    // Byte 7 belongs to combo 1 (6 + 1). It is set by hand so that Start can be seen to clear
    // combo bytes as well as action bytes.
    in.m_pStates[7] = 85;
    in.Start();
    EXPECT_EQ(in.m_ppPads[0]->m_u8PadType, 4);
    EXPECT_EQ(w.State(2), 0);
    EXPECT_EQ(w.State(7), 0);
    // After Start an action waits for its control to change before it reports again.
    EXPECT_EQ(in.m_pActions[2].m_u8WaitingForChange, 1);
    w.Frame(0.1f);
    in.Stop();
    EXPECT_EQ(w.State(2), 0);
    // Devices, mappings and filters go here while the actions remain. The actions' pointers must
    // be nulled with them, or the next frame would read freed memory.
    in.DestroyGame();
    EXPECT_EQ(in.m_ppPads, nullptr);
    EXPECT_EQ(in.m_pMappings, nullptr);
    EXPECT_EQ(in.m_pActions[0].m_pMapping, nullptr);
    EXPECT_EQ(in.m_pActions[0].m_pFilter, nullptr);
    w.Frame(0.2f);  // actions without mapping read 0
    EXPECT_EQ(w.State(2), 0);
    // Second stage of the teardown: the actions and the combo manager go now, and the count
    // returns to 0 along with the array.
    in.DestroyModule();
    EXPECT_EQ(in.m_pActions, nullptr);
    EXPECT_EQ(in.m_pComboManager, nullptr);
    EXPECT_EQ(in.m_u8ActionCount, 0);
}

TEST(CKInputLifecycle, RegistersForSavingOnLevelAndGameFilesOnly)
{
    struct CSaving : IKSavingInterfaces
    {
        unsigned GetClassType() const override { return 12; }
        unsigned GetClassID() const override { return 6; }
        int RegisterSerializableObject(IKSerializable* a_p, IKSerializable*) override
        {
            m_Registered.push_back(a_p);
            return 1;
        }
        void SetCurrentlyRegisteringStream(char) override {}
        char GetCurrentlyRegisteringStream() override { return -1; }
        bool KUIsClassRegistered(IKSerializable*) override { return false; }
        bool KUSaveFileName(IKFile*, char const*) override { return false; }
        int KUWriteGuidHandle(IKSerializable*) override { return 0; }
        int KUGetCurrentGuidFile() override { return 0; }
        int GetTargetPlateform() override { return 5; }
        unsigned WriteAsHandle(IKFile*, IKSerializable*) override { return 0; }
        unsigned WriteAsContiguousHandles(IKFile*, IKSerializable*&, unsigned) override { return 0; }
        unsigned WriteTexture(IKFile*, CTexture*) override { return 0; }
        int ExportMemoryCard(IKFile*, ESerializationType, unsigned) override { return 0; }
        std::vector<IKSerializable*> m_Registered;
    } saving;
    CInputWorld w;
    w.m_World.m_pPages->SetSavingInterface(&saving);
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame, eSerializationActivePlayer})
    {
        EXPECT_EQ(w.m_Input.RecursiveRegistration(eType), 1);
    }
    // Three calls leave two entries: the active-player type returns 1 like the others but
    // registers nothing.
    EXPECT_EQ(saving.m_Registered, (std::vector<IKSerializable*>{&w.m_Input, &w.m_Input}));
    // The pages keep a pointer to a local object, so it is taken back before the world is torn
    // down.
    w.m_World.m_pPages->SetSavingInterface(nullptr);
}

// An entry's table holds u8 state indexes: a combo whose state index (the
// action count plus its combo index) passes 255 cannot be named, and would
// wrap onto an action's byte.
TEST(CKInputDico, RefusesComboStateIndexesPastAByte)
{
    struct SCase
    {
        uint8_t m_u8Actions;  // of the module
        uint8_t m_u8Combos;   // of the module
        uint8_t m_u8ComboCursor;
        uint8_t m_u8EntryCombos;
        int m_iResult;
        uint8_t m_u8LastIndex;
    };
    // The last index is actions + cursor + entry combos - 1. 250 + 0 + 6 - 1 = 255 fits, while 250
    // + 0 + 7 - 1 = 256 would wrap to 0. The last two rows reach the same limit through the
    // cursor: 200 + 50 + 6 - 1 = 255. There the module has 100 combos and the entry needs 57, so
    // the byte limit is what refuses it, not the combo count.
    SCase const cases[] = {
        {250, 6, 0, 6, 1, 255},
        {250, 7, 0, 7, 0, 0},
        {200, 100, 50, 6, 1, 255},
        {200, 100, 50, 7, 0, 0},
    };
    for (SCase const& c : cases)
    {
        // An entry is stored as two counts, actions then combos; zero actions puts the combos at
        // the start of the index table.
        CKTestMemFile file(Bytes{0, c.m_u8EntryCombos});
        CKInputDico entry;
        uint8_t u8ActionCursor = 0;
        // Load advances the cursors through pointers, so it gets a copy and the case's own value
        // stays available for the comparison after a refusal.
        uint8_t u8ComboCursor = c.m_u8ComboCursor;
        ASSERT_EQ(entry.Load(&file, c.m_u8Actions, &u8ActionCursor, &u8ComboCursor, c.m_u8Combos), c.m_iResult)
            << int(c.m_u8Actions) << " + " << int(c.m_u8ComboCursor) << " + " << int(c.m_u8EntryCombos);
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(entry.m_pIndexes[c.m_u8EntryCombos - 1], c.m_u8LastIndex);
        }
        else
        {
            EXPECT_EQ(entry.m_pIndexes, nullptr);
            EXPECT_EQ(u8ComboCursor, c.m_u8ComboCursor) << "cursor unmoved";
        }
    }
}

TEST(CKInputDico, ReadsThroughLocalIndexes)
{
    CInputWorld w;
    ASSERT_EQ(w.Load(StandardRecord()), 1);
    w.m_Input.SetActiveInputConfig(0, true);
    w.Pad(2) = 90;
    w.Pad(0) = 255;
    w.Frame(0.0f);
    // The second frame, with the control still held, ends the pulse of action 0 and brings its
    // pressed time to 0.5 - 0.0 = 0.5.
    w.Frame(0.5f);
    CKInputDico const& camera = *w.m_Input.GetInputDico(0, 0);  // actions 0, 1 and combo 0
    EXPECT_EQ(camera.GetAction(0), 0) << "a pulse reports once";
    // The entry has two actions, so local index 2 is its combo, whose state is byte 6 + 0.
    EXPECT_EQ(camera.GetAction(2), w.State(6));
    // Local indexes run from 0 to 2 here; 3 gives 0, or a null pointer from GetActionPointer, and
    // reads no neighbouring state.
    EXPECT_EQ(camera.GetAction(3), 0) << "out of range";
    EXPECT_EQ(camera.GetActionPointer(1), &w.m_Input.m_pActions[1]);
    EXPECT_EQ(camera.GetActionPointer(3), nullptr);
    EXPECT_EQ(camera.GetActionThreshold(0), 127);
    EXPECT_FLOAT_EQ(camera.GetActionTimePressed(0), 0.5f);
    CKInputDico const& flash = *w.m_Input.GetInputDico(1, 0);  // actions 3, 4 and combo 1
    EXPECT_EQ(flash.GetActionThreshold(0), 0) << "no filter";
    // Filled with 9, a value neither action gives, so an element that GetActions skipped would
    // show.
    uint8_t au8Out[2] = {9, 9};
    w.Frame(0.6f);
    flash.GetActions(au8Out);
    EXPECT_EQ(au8Out[0], 0);
    EXPECT_EQ(au8Out[1], 42) << "a one-state threshold gives its value whatever the control";
    EXPECT_EQ(camera.GetActionTextId(0), 1000u);
    EXPECT_EQ(flash.GetActionTextId(0), 0xFFFFFFFFu) << "no mapping";
    CKTestMemFile out;
    EXPECT_EQ(const_cast<CKInputDico&>(flash).Save(&out, eSerializationGame), 1);
    // Just the two counts are written, two actions and one combo. The index table is left out,
    // since Load rebuilds it from the cursors.
    EXPECT_EQ(out.m_Bytes, (Bytes{2, 1}));
}
}  // namespace
