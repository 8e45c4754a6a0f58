// Remapping: waiting for an idle moment, binding the next moved control,
// swapping bindings inside a dictionary, and finding what a binding points at.
#include <gtest/gtest.h>

#include "K/KModules/KIL/KTestInput.h"

namespace
{
using namespace kil;

// The standard record with three actions in "Camera"'s first entry.
class CRemapWorld : public CInputWorld
{
public:
    CRemapWorld()
    {
        // The first number of each pair is an entry's action count. With 3, 1, 1 and 1 the six
        // actions are numbered straight through: 0 to 2, then 3, 4 and 5. The tests below rely on
        // these numbers.
        SRecordSpec spec = StandardRecord();
        spec.m_Dicos = {{{3, 1}, {1, 0}}, {{1, 1}, {1, 0}}};
        Load(spec);
    }
    // Bindings hold addresses inside a device's value array, so the tests compare the pointers
    // returned here with a mapping's m_apValues. Writing through the pointer moves the key.
    uint8_t* Key(uint8_t a_u8Key) { return &m_Input.m_ppKeyboards[0]->m_au8Values[a_u8Key]; }
    uint8_t* PadValue(uint8_t a_u8Control) { return &m_Input.m_ppPads[0]->m_au8Values[a_u8Control]; }
    CKMapping* MappingOf(uint8_t a_u8Action) { return m_Input.m_pActions[a_u8Action].GetMapping(); }
};

TEST(CKInputRemap, WaitsForEverythingToBeReleased)
{
    CRemapWorld w;
    CKInput& in = w.m_Input;
    uint8_t u8Device = 9, u8Control = 9;
    // Starting from another type shows that a failed search still writes its outputs.
    EMappingType eType = eMappingPad;
    int32_t i32Text = 0;
    w.Pad(3) = 255;
    EXPECT_FALSE(in.LookForDeviceState(&in.m_pActions[1], u8Device, u8Control, eType, i32Text));
    EXPECT_EQ(eType, eMappingNone);
    EXPECT_EQ(i32Text, -1);
    EXPECT_EQ(in.m_u8IdleSeen, 0) << "held from the start";
    EXPECT_FALSE(in.LookForDeviceState(&in.m_pActions[1], u8Device, u8Control, eType, i32Text));
    w.Pad(3) = 0;
    // Nothing is held now, so this call sets m_u8IdleSeen but reports no control. Only after that
    // is a press accepted.
    EXPECT_FALSE(in.LookForDeviceState(&in.m_pActions[1], u8Device, u8Control, eType, i32Text));
    EXPECT_EQ(in.m_u8IdleSeen, 1);
    *w.Key(7) = 255;
    ASSERT_TRUE(in.LookForDeviceState(&in.m_pActions[1], u8Device, u8Control, eType, i32Text));
    EXPECT_EQ(eType, eMappingKeyboard);
    EXPECT_EQ(u8Control, 7);
    EXPECT_EQ(i32Text, 1207);
    // A hit uses up the idle flag, so the next remap must see a released state again first.
    EXPECT_EQ(in.m_u8IdleSeen, 0);
    // The action's filter decides what moved: analog dead zone 80.
    *w.Key(7) = 0;
    w.Pad(6) = 80;
    // 80 does not exceed the dead zone, so this call counts as the idle moment. Without it the 81
    // below would be refused as already held.
    EXPECT_FALSE(in.LookForDeviceState(&in.m_pActions[2], u8Device, u8Control, eType, i32Text));
    w.Pad(6) = 81;
    EXPECT_TRUE(in.LookForDeviceState(&in.m_pActions[2], u8Device, u8Control, eType, i32Text));
    EXPECT_EQ(eType, eMappingPad);
}

TEST(CKInputRemap, MapActionWritesTheUserSlot)
{
    CRemapWorld w;
    CKInput& in = w.m_Input;
    SMappingData out;
    uint8_t u8Device = 0, u8Control = 0;
    EMappingType eType = eMappingNone;
    int32_t i32Text = 0;
    ASSERT_FALSE(in.LookForDeviceState(nullptr, u8Device, u8Control, eType, i32Text));  // idle seen
    w.Pad(5) = 255;
    ASSERT_EQ(in.MapAction(&in.m_pActions[0], out), 1);
    EXPECT_EQ(out.m_u32Result, 1u);
    EXPECT_EQ(out.m_i32TextId, 1005);
    CKMapping* pMapping = w.MappingOf(0);
    // Slot 3 is the user's binding and slot 4 the one in use. MapAction writes slot 3, and
    // ActivateMappingConfig then brings it into slot 4.
    EXPECT_EQ(pMapping->m_apValues[3], w.PadValue(5));
    EXPECT_EQ(pMapping->m_apValues[4], w.PadValue(0)) << "the active binding waits";
    EXPECT_EQ(pMapping->m_apValues[1], w.Key(10));
    in.ActivateMappingConfig(eCommandMappingUser);
    EXPECT_EQ(pMapping->m_apValues[4], w.PadValue(5));
    EXPECT_EQ(in.m_u32ActiveMappingConfig, 3u);
    // Nothing moved: (0, -1).
    w.Pad(5) = 0;
    // With no control held this call leaves m_u8IdleSeen at 1, which the last check of the test
    // depends on.
    EXPECT_EQ(in.MapAction(&in.m_pActions[1], out), 0);
    EXPECT_EQ(out.m_u32Result, 0u);
    EXPECT_EQ(out.m_i32TextId, -1);
    // An action without mapping binds nothing.
    w.Pad(6) = 255;
    EXPECT_EQ(in.MapAction(&in.m_pActions[3], out), 0);
    EXPECT_EQ(out.m_i32TextId, -1);
    EXPECT_EQ(in.m_u8IdleSeen, 1) << "nothing was looked for";
}

TEST(CKInputRemap, MapMultiActionSwapsTheOldBinding)
{
    CRemapWorld w;
    CKInput& in = w.m_Input;
    CKInputDico const* pCamera = in.GetInputDico(0, 0);  // actions 0, 1, 2 on pad controls 0, 1, 2
    CKInputDico const* apDicos[2] = {pCamera, pCamera};
    uint32_t const au32Indexes[2] = {0, 1};
    SMappingData out;
    EXPECT_EQ(in.MapMultiAction(au32Indexes, apDicos, 2, out), 0) << "first call: idle seen";
    w.Pad(2) = 255;
    // The listed actions 0 and 1 both take pad control 2. The checks on action 1 find it in slots
    // 3 and 4 at once, so unlike MapAction this needs no later activation.
    ASSERT_EQ(in.MapMultiAction(au32Indexes, apDicos, 2, out), 1);
    EXPECT_EQ(out.m_i32TextId, 1002);
    EXPECT_EQ(w.MappingOf(0)->m_apValues[4], w.PadValue(2));
    EXPECT_EQ(w.MappingOf(1)->m_apValues[3], w.PadValue(2));
    EXPECT_EQ(w.MappingOf(1)->m_apValues[4], w.PadValue(2));
    // The control handed over is the one the first listed action had, 0, and not action 1's.
    EXPECT_EQ(w.MappingOf(2)->m_apValues[4], w.PadValue(0)) << "action 2 had the new control: it takes the old";
    EXPECT_EQ(w.MappingOf(2)->m_apValues[3], w.PadValue(0));
}

TEST(CKInputRemap, MapMultiActionChecksEveryIndexFirst)
{
    CRemapWorld w;
    CKInput& in = w.m_Input;
    CKInputDico const* pCamera = in.GetInputDico(0, 0);
    CKInputDico const* pUnmapped = in.GetInputDico(0, 1);  // action 3: no mapping
    SMappingData out;
    // Set by hand while a control is held, so that a refusal comes from the index checks and not
    // from the wait for idle.
    in.m_u8IdleSeen = 1;
    w.Pad(7) = 255;
    struct SCase
    {
        CKInputDico const* m_apDicos[2];
        uint32_t m_au32Indexes[2];
    };
    // The first pair is valid in each case and the second is not: index 3 is past pCamera's three
    // actions, action 3 has no mapping, the dictionary is null, and 1 << 20 would turn into a
    // valid 0 if cut to a byte.
    SCase const aCases[] = {{{pCamera, pCamera}, {0, 3}}, {{pCamera, pUnmapped}, {0, 0}}, {{pCamera, nullptr}, {0, 0}},
                            {{pCamera, pCamera}, {0, 1u << 20}}};
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(in.MapMultiAction(c.m_au32Indexes, const_cast<CKInputDico const**>(c.m_apDicos), 2, out), 0);
        EXPECT_EQ(out.m_u32Result, 0u);
        EXPECT_EQ(out.m_i32TextId, -1);
        // Action 0 belongs to the valid first pair, so binding pair by pair would show up here.
        EXPECT_EQ(w.MappingOf(0)->m_apValues[3], nullptr) << "nothing bound";
    }
    EXPECT_EQ(in.MapMultiAction(nullptr, nullptr, 0, out), 0);
}

TEST(CKInputRemap, LooksUpWhatABindingPointsAt)
{
    CRemapWorld w;
    CKInput& in = w.m_Input;
    uint8_t u8Device = 9, u8Control = 9;
    EMappingType eType = eMappingPad;
    CKMapping empty;
    EXPECT_EQ(in.LookForMappingInfos(&empty, u8Device, u8Control, eType), 1);
    EXPECT_EQ(u8Device, 0);
    EXPECT_EQ(u8Control, 0);
    EXPECT_EQ(eType, eMappingNone);
    EXPECT_EQ(in.LookForMappingInfos(nullptr, u8Device, u8Control, eType), 1);
    uint8_t u8Elsewhere = 0;
    empty.m_apValues[4] = &u8Elsewhere;
    // The address of a local variable lies in no device's values, which gives a different code
    // from the 1 of an empty binding.
    EXPECT_EQ(in.LookForMappingInfos(&empty, u8Device, u8Control, eType), 0x30028);
    EXPECT_EQ(in.LookForMappingInfos(w.MappingOf(5), u8Device, u8Control, eType), 1);
    EXPECT_EQ(eType, eMappingKeyboard);
    EXPECT_EQ(u8Control, 5);
    EXPECT_EQ(in.LookForMappingLocalizedTextId(&in.m_pActions[5]), 1205u);
    EXPECT_EQ(in.LookForMappingLocalizedTextId(&in.m_pActions[3]), 0xFFFFFFFFu);
    EXPECT_EQ(in.GetAction(255), nullptr);
    // Six actions make 5 the last valid index and 6 the first one past the end.
    EXPECT_EQ(in.GetAction(6), nullptr);
    EXPECT_EQ(in.GetPad(1), nullptr);
}
}  // namespace
