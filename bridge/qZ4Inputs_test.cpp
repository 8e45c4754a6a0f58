// The game inputs: the 28 definitions with their pad and keyboard keys, the
// picture set of the controller in use, rebinding, the labels, and their life
// from the game's Start to its Stop.
#include "bridge/qZ4Inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Engine/qGameInputDef.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qFile_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4GameInputDef.h"

namespace
{
using Z4InKey = qSInputKey;
using Z4InCtl = qSZ4KeyboardControl;

// A pad that has nothing but a name, which is what the list picks the pictures by. UpdateState
// reports success and leaves the state it is given untouched.
class qCZ4InputsTestPad : public qIInputPadDriver
{
public:
    explicit qCZ4InputsTestPad(char const* a_szName) : qIInputPadDriver(0) { m_sName = qCTStr<char>(a_szName); }
    bool UpdateState(qCInputPadState&) override { return true; }
};

// Routes the local settings' binding announcements to the game inputs, as the
// program's front-end host does.
class qCZ4InputsRoutingHost : public qCZ4RecordingFrontEndHost
{
public:
    // The base class is called first so that each announcement is also recorded in m_vCalls, which
    // the rebinding test counts.
    void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings) override
    {
        qCZ4RecordingFrontEndHost::RefreshInputDefs(a_roSettings);
        g_oGameInputs.RefreshInputDefs(a_roSettings);
    }
};

// Copies every key place, the empty ones too, so a comparison also catches a stray second key.
std::vector<unsigned int> Z4InCombo(qCGameInputCombo const& a_ro)
{
    return std::vector<unsigned int>(std::begin(a_ro.m_aeKeys), std::end(a_ro.m_aeKeys));
}

// The combo expected for a single key: the key in the first of four places, KEY_Count marking the
// others as empty. Given KEY_Count itself, it yields the combo with no key at all.
std::vector<unsigned int> Z4InOneKey(unsigned int a_uKey)
{
    return {a_uKey, Z4InKey::KEY_Count, Z4InKey::KEY_Count, Z4InKey::KEY_Count};
}

// Joins archive and stream into one text, such as "Ui/Controls/ButtonControlsPs4.png". A null
// atlas gives "none", so a missing one shows up as a failed comparison and not as a crash.
std::string Z4InPictures(qCGameInputAtlas const* a_p)
{
    return a_p ? std::string(a_p->m_rrTexture.m_sArchiveId.m_sz) + "/" + a_p->m_rrTexture.m_sStreamId.m_sz : "none";
}

// A list of the test's own as the engine's list, no pad, and the game's
// bindings b0..b13 set to A..N so that each bound input shows which binding
// it follows.
class qCZ4InputsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's list is a global pointer, so the earlier value is kept here for TearDown to
        // put back.
        m_pWasList = g_pCGameInputDefList;
        g_pCGameInputDefList = &m_oList;
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);
        // Consecutive keys make each binding recognisable: binding 0 is A, binding 4 is E and
        // binding 13, the last, is N.
        for (unsigned int u = 0; u < Z4InCtl::Count; ++u)
            Settings().m_aeKeyboardControls[u] = static_cast<qSInputKey::EType>(Z4InKey::KEY_A + u);
    }
    void TearDown() override
    {
        // Must come before the pointer is put back, because Shutdown empties whichever list is
        // current at that moment.
        g_oGameInputs.Shutdown();
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);
        g_pCGameInputDefList = m_pWasList;
    }
    qCZ4LocalSettings& Settings() { return m_oGame.GrabLocalSettings(); }
    // An unknown label gives an empty vector. A real combo has four places even without a key, so
    // the two cannot be mistaken for each other.
    std::vector<unsigned int> Keyboard(char const* a_szInput) const
    {
        qCGameInputDef const* const p = m_oList.FindInputDef(qCTStr<char>(a_szInput));
        return p ? Z4InCombo(p->m_oKeyboard) : std::vector<unsigned int>();
    }

    qCGameInputDefList m_oList;
    qCGameInputDefList* m_pWasList = nullptr;
    qCZ4Game m_oGame;
};

TEST_F(qCZ4InputsTest, DeclaresTheInputsInIndexOrderWithTheirPadKeyAndTheirFixedOrBoundKeyboardKey)
{
    g_oGameInputs.Init(m_oGame);
    // Mirrors the keys given out in SetUp: Bound(4) is KEY_A + 4, the key E that binding 4, Punch,
    // holds.
    auto const Bound = [](unsigned int a_uBinding) { return Z4InKey::KEY_A + a_uBinding; };
    // The numbers are written out and not taken from the tables under test, so a swapped row or a
    // shifted enum value fails here.
    struct
    {
        char const* m_szLabel;
        unsigned int m_uPad;
        unsigned int m_uKeyboard;
    } const aRows[] = {
        {"Navigate Up", 110, 59},          {"Navigate Down", 111, 60},
        {"Navigate Left", 112, 61},        {"Navigate Right", 113, 62},
        {"Navigate PageNext", 99, 70},     {"Navigate PagePrev", 98, 69},
        {"Navigate Validate", 94, 78},     {"Navigate Open", 96, 74},
        {"Navigate Cancel", 95, 73},       {"Navigate Reset", 97, 68},
        {"Hero Move Up", 110, Bound(0)},   {"Hero Move Down", 111, Bound(1)},
        {"Hero Move Left", 112, Bound(2)}, {"Hero Move Right", 113, Bound(3)},
        {"Hero Punch", 96, Bound(4)},      {"Hero Kick", 95, Bound(5)},
        {"Hero Grab", 97, Bound(6)},       {"Hero Jump", 94, Bound(7)},
        {"Hero Switch", 99, Bound(8)},     {"Attack Snibbet", 98, Bound(9)},
        {"Navigate Skip Cine", 96, 73},    {"Navigate Skip Tobb Dialog", 96, 78},
        {"Navigate FullScreen Cine", 97, 68}, {"Navigate UserSelection", 97, 68},
        {"Camera Up", 114, Bound(10)},     {"Camera Down", 115, Bound(11)},
        {"Camera Left", 116, Bound(12)},   {"Camera Right", 117, Bound(13)},
    };
    qCTVector<qCGameInputDef> const& vDefs = m_oList.GetInputDefs();
    // An assertion that ends the test, since the loop below indexes vDefs by the rows and would
    // run past a shorter list.
    ASSERT_EQ(vDefs.GetLength(), std::size(aRows));
    for (unsigned int u = 0; u < std::size(aRows); ++u)
    {
        SCOPED_TRACE(u);
        auto const& r = aRows[u];
        EXPECT_STREQ(vDefs[u].m_sId.m_sz, r.m_szLabel);
        EXPECT_STREQ(qSZ4GameInputDef::GetLabel(int(u)).m_sz, r.m_szLabel);
        EXPECT_EQ(Z4InCombo(vDefs[u].m_aoPad[0]), Z4InOneKey(r.m_uPad));
        EXPECT_EQ(Z4InCombo(vDefs[u].m_oKeyboard), Z4InOneKey(r.m_uKeyboard));
    }
}

// The pad in use chooses the pictures; without one the list starts on the
// keyboard's, in keyboard mode.
TEST_F(qCZ4InputsTest, ThePadInUseChoosesThePicturesAndNoPadStartsOnTheKeyboard)
{
    struct
    {
        char const* m_szPad;                                // null: no pad
        char const* m_szPictures;
        bool m_bDefaultPad;
    } const aCases[] = {
        {nullptr, "Ui/Controls/ButtonControlsPcMouseKeyboard.png", false},
        {"PAD_X360", "Ui/Controls/ButtonControlsXOne.png", false},
        {"PAD_DS4", "Ui/Controls/ButtonControlsPs4.png", false},
        {"TODO_SWITCH_CONTROLLER_NAME_ON_PC", "Ui/Controls/ButtonControlsSwitch.png", false},
        {"A pad of no known name", "Ui/Controls/ButtonControlsXOne.png", true},
    };
    // Init runs again in each round with no Shutdown between, so the rounds also show that it can
    // be repeated on a filled list.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szPad ? c.m_szPad : "no pad");
        g_oInputsModule._qInputPadDriverChangeTo(c.m_szPad ? new qCZ4InputsTestPad(c.m_szPad) : nullptr);
        g_oGameInputs.Init(m_oGame);
        EXPECT_EQ(g_oGameInputs.m_bHasPad, c.m_szPad != nullptr);
        EXPECT_EQ(m_oList.IsKeyboardMode(), c.m_szPad == nullptr);
        // Fetched anew in each round, as Init clears the list and builds its atlases again.
        qCGameInputAtlas const* const pCurrent = m_oList.GetCurrentAtlas();
        EXPECT_EQ(Z4InPictures(pCurrent), c.m_szPictures);
        // Tells apart two atlases with equal pictures: PAD_X360 has its own, while a pad of
        // unknown name gets the default one. The path alone would not show the difference.
        EXPECT_EQ(pCurrent == m_oList.GetDefaultPadAtlas(), c.m_bDefaultPad);
        EXPECT_EQ(Z4InPictures(m_oList.GetKeyboardAtlas()), "Ui/Controls/ButtonControlsPcMouseKeyboard.png");
        EXPECT_EQ(Z4InPictures(m_oList.GetDefaultPadAtlas()), "Ui/Controls/ButtonControlsXOne.png");
        EXPECT_EQ(m_oList.GetInputDefs().GetLength(), unsigned(qSZ4GameInputDef::Count)) << "a new start adds none twice";
    }
}

// The player binds a key in the options: the local settings announce it and
// the input's keyboard key follows at once; a cleared binding, or a value
// past the key table, leaves the input without a keyboard key.
TEST_F(qCZ4InputsTest, RebindingUpdatesTheBoundInputsKeyboardKeyAtOnce)
{
    qCTestFolder oFolder;
    std::filesystem::create_directories(oFolder.Path() + "_Save");
    // The saves manager is set up before the settings and ended after them, and its folder lies
    // inside the test's own.
    g_oSavesMgr.Initialize(qCTStr<char>((oFolder.Path() + "_Save/").c_str()));
    qCZ4InputsRoutingHost oHost;
    Settings().Initialize();
    g_oGameInputs.Init(m_oGame);
    // The last two cases differ in the result: KEY_None stays as key 0 in the first place, whereas
    // 200, past the key table, leaves all four places empty.
    struct
    {
        unsigned int m_uControl;
        unsigned int m_uKey;
        char const* m_szInput;
        std::vector<unsigned int> m_vExpected;
    } const aCases[] = {
        {Z4InCtl::Punch, Z4InKey::KEY_P, "Hero Punch", Z4InOneKey(Z4InKey::KEY_P)},
        {Z4InCtl::CameraRight, Z4InKey::KEY_N9, "Camera Right", Z4InOneKey(Z4InKey::KEY_N9)},
        {Z4InCtl::Jump, Z4InKey::KEY_None, "Hero Jump", Z4InOneKey(Z4InKey::KEY_None)},
        {Z4InCtl::Kick, 200, "Hero Kick", Z4InOneKey(Z4InKey::KEY_Count)},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szInput);
        Settings().m_aeKeyboardControls[c.m_uControl] = static_cast<qSInputKey::EType>(c.m_uKey);
        // Writing the field alone changes nothing in the list. The notification, given the address
        // of the changed binding, leads through the host to RefreshInputDefs.
        g_oInputsModule.NotifyKeyBindingModified(&Settings().m_aeKeyboardControls[c.m_uControl]);
        EXPECT_EQ(Keyboard(c.m_szInput), c.m_vExpected);
    }
    EXPECT_EQ(Keyboard("Navigate Cancel"), Z4InOneKey(Z4InKey::KEY_Esc)) << "fixed keys follow no binding";
    // Exactly four calls, one for each case, so neither the settings' Initialize nor Init
    // announces anything through the host.
    EXPECT_EQ(oHost.m_vCalls, std::vector<std::string>(std::size(aCases), "RefreshInputDefs"));
    Settings().Terminate();
    g_oSavesMgr.Terminate();
}

// The cases sit on both edges of the table: 0 and 27 are its first and last index, -1 and 28 the
// nearest ones outside.
TEST(qSZ4GameInputDef, LabelsByIndexAndNoneOutsideTheTable)
{
    struct
    {
        int m_iInput;
        char const* m_szLabel;
    } const aCases[] = {{-1, "(None)"}, {0, "Navigate Up"}, {14, "Hero Punch"}, {27, "Camera Right"}, {28, "(None)"},
                        {-2, "(None)"}};
    for (auto const& c : aCases)
        EXPECT_STREQ(qSZ4GameInputDef::GetLabel(c.m_iInput).m_sz, c.m_szLabel) << c.m_iInput;
    // The bindings are named by the inputs they feed, from the one table.
    EXPECT_EQ(qSZ4KeyboardControl::GetLabel(Z4InCtl::Punch).m_sz, qSZ4GameInputDef::GetLabel(14).m_sz);
    // Compares the pointers, not the text, so a second copy of the label would fail. CameraUp is
    // binding 10 but input 24, because inputs 20 to 23 have fixed keys and lie between the two
    // bound groups.
    EXPECT_EQ(qSZ4KeyboardControl::GetLabel(Z4InCtl::CameraUp).m_sz, qSZ4GameInputDef::GetLabel(24).m_sz);
}

// The game's Start declares them, its Stop empties the list; without a list
// both do nothing.
TEST_F(qCZ4InputsTest, TheGamesStartDeclaresThemAndItsStopEmptiesTheList)
{
    // Init is not called here, so the definitions found below can only come from Start.
    m_oGame.Start(qSTime());
    EXPECT_EQ(m_oList.GetInputDefs().GetLength(), unsigned(qSZ4GameInputDef::Count));
    // Punch is binding 4, so the key is E; this shows that Start uses the game's own settings.
    EXPECT_EQ(Keyboard("Hero Punch"), Z4InOneKey(Z4InKey::KEY_A + unsigned(Z4InCtl::Punch)));
    EXPECT_NE(m_oList.GetCurrentAtlas(), nullptr);
    m_oGame.Stop(qSTime());
    EXPECT_EQ(m_oList.GetInputDefs().GetLength(), 0u);
    EXPECT_EQ(m_oList.GetCurrentAtlas(), nullptr);
    EXPECT_EQ(m_oList.GetKeyboardAtlas(), nullptr);

    // With no current list, Init, RefreshInputDefs and Shutdown each return early. The fixture's
    // list is set aside, not destroyed.
    g_pCGameInputDefList = nullptr;
    m_oGame.Start(qSTime());
    g_oGameInputs.RefreshInputDefs(Settings());
    m_oGame.Stop(qSTime());
    // Put back before the check, and so that TearDown's Shutdown works on the fixture's list
    // again.
    g_pCGameInputDefList = &m_oList;
    // Still empty, so nothing reached the list while it was not the current one.
    EXPECT_EQ(m_oList.GetInputDefs().GetLength(), 0u);
}
} // namespace
