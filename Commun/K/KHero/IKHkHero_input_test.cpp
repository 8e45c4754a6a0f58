// The leader's input reading: the dictionary's layout per player, wide
// indices, the stick's values, speed mode and camera-relative direction,
// the wanted direction at rest and the jump and action strokes.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

using namespace khero;

namespace
{
// A dictionary of a_uCount identity entries over an input whose state k is k % 250 + 1.
class CInputDicoFixture
{
public:
    // Builds the dictionary by hand. Entry k points at input state k, so the value a hero reads
    // tells which entry it came from. The total must stay within a byte, as both the indices and
    // the counts are stored in one.
    explicit CInputDicoFixture(unsigned a_uActions, unsigned a_uCombos)
    {
        unsigned const uCount = a_uActions + a_uCombos;
        m_States.resize(uCount);
        m_Indexes = new uint8_t[uCount];
        for (unsigned k = 0; k < uCount; ++k)
        {
            // The values run from 1 to 250 and are never 0, so a 0 in the hero's states can only
            // mean "not pressed" and not an entry that happened to be empty.
            m_States[k] = uint8_t(k % 250 + 1);
            m_Indexes[k] = uint8_t(k);
        }
        m_Input.m_pStates = m_States.data();
        m_Dico.m_pInput = &m_Input;
        m_Dico.m_pIndexes = m_Indexes;
        m_Dico.m_u8ActionCount = uint8_t(a_uActions);
        m_Dico.m_u8ComboCount = uint8_t(a_uCombos);
    }
    // The states belong to the vector, so the input must let go of them before the members are
    // destroyed.
    ~CInputDicoFixture() { m_Input.m_pStates = nullptr; }
    // The input and the dictionary hold pointers into this very object, so a copy would point at
    // the original's members.
    CInputDicoFixture(CInputDicoFixture const&) = delete;
    CInputDicoFixture& operator=(CInputDicoFixture const&) = delete;
    std::vector<uint8_t> m_States;
    uint8_t* m_Indexes = nullptr;  // the dictionary frees it
    CKInput m_Input;
    CKInputDico m_Dico;
};

// The dictionary lists the actions of all players first, then the combos of all players. With 4
// actions, 2 combos and 3 players, player 2 has actions at 8 to 11 and combos at 12 + 4 = 16 and
// 17.
TEST(IKHkHeroInputTest, ActionsFollowThePlayerAndCombosFollowEveryPlayersActions)
{
    struct SCase
    {
        uint8_t m_u8Players, m_u8Player;
    };
    for (SCase const c : {SCase{1, 0}, SCase{3, 0}, SCase{3, 2}})
    {
        CGenericHeroes h;
        h.m_Group.m_u8Players = c.m_u8Players;
        // The heroes are freed and built again after the group's counts are changed, so that they
        // are set up from the new counts.
        h.Free();
        h.Build();
        CInputDicoFixture dico(4u * c.m_u8Players, 2u * c.m_u8Players);
        h.m_Group.m_pInputDico = &dico.m_Dico;
        h.m_Leader.m_u8PlayerIndex = c.m_u8Player;
        h.m_Leader.ScanPad();
        for (unsigned i = 0; i < 4; ++i)
        {
            EXPECT_EQ(h.m_Leader.m_pu8InputStates[i], dico.m_States[4u * c.m_u8Player + i]) << i;
        }
        for (unsigned j = 0; j < 2; ++j)
        {
            EXPECT_EQ(h.m_Leader.m_pu8InputStates[4 + j], dico.m_States[4u * c.m_u8Players + 2u * c.m_u8Player + j])
                << j;
        }
        // The dictionary is declared after the heroes and dies first, so the group must not keep
        // pointing at it.
        h.m_Group.m_pInputDico = nullptr;
    }
}

// Player 2's first 50 actions lie inside the 250 entries and the other 50 past them. Those must
// read 0, not some entry reached by an index cut to a byte.
TEST(IKHkHeroInputTest, IndicesPast255AreComputedWideAndReadNotPressedAtOrPastTheCount)
{
    CGenericHeroes h;
    h.m_Group.m_u8Actions = 100;
    h.m_Group.m_u8Combos = 2;
    h.m_Group.m_u8Players = 3;
    h.Free();
    h.Build();
    // 250 entries: player 2's actions are entries 200 to 299, its combos 304 and 305.
    CInputDicoFixture dico(250, 0);
    h.m_Group.m_pInputDico = &dico.m_Dico;
    h.m_Leader.m_u8PlayerIndex = 2;
    h.m_Leader.ScanPad();
    for (unsigned i = 0; i < 100; ++i)
    {
        // At i = 49 the index is 249, the last entry, with state 250. At i = 56 it is 256, which
        // would become 0 in a byte and read player 0's first action; the expected 0 rules that
        // out.
        uint8_t const u8Expected = 200 + i < 250 ? dico.m_States[200 + i] : 0;
        EXPECT_EQ(h.m_Leader.m_pu8InputStates[i], u8Expected) << "action " << i;
    }
    // Combo 0 is entry 100 * 3 + 2 * 2 = 304. Cut to a byte it would be 48, a valid entry with
    // state 49.
    EXPECT_EQ(h.m_Leader.m_pu8InputStates[100], 0);
    EXPECT_EQ(h.m_Leader.m_pu8InputStates[101], 0);
    EXPECT_EQ(IKHkHero::ReadInputAction(nullptr, 0), 0);
    h.m_Group.m_pInputDico = nullptr;
}

TEST(IKHkHeroInputTest, StickValuesIntensityAndSpeedMode)
{
    CHeroSticks sticks;
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    // Thresholds: row 0 at 0, row 1 at 60, row 2 at 200; row 2 locked in one case.
    uint8_t const au8Thresholds[5] = {0, 60, 200, 0, 0};
    for (int i = 0; i < 5; ++i)
    {
        // Rows 3 and 4 also get threshold 0, which any intensity reaches. The cases still expect
        // row 2 at full stick, so they rely on the fixture leaving those two rows unusable.
        hero.m_pSpeedModes[i].m_u8StickThreshold = au8Thresholds[i];
    }
    hero.m_pSpeedModes[1].m_afEntrySpeeds[0] = 1.5f;
    struct SCase
    {
        float m_fX, m_fY;
        bool m_bLockRun;
        int16_t m_i16X, m_i16Y;
        uint8_t m_u8Intensity, m_u8Mode;
    };
    float const fDiagonal = std::sqrt(0.5f);
    // Each axis is scaled by 255, cut toward zero and negated: 0.1 gives 25.5, then -25. Intensity
    // 35 stays below 60 and keeps row 0, 127 reaches row 1, and 253 reaches row 2 without being
    // rounded up to 255.
    SCase const aCases[] = {
        {1.0f, 0.0f, false, -255, 0, 255, 2},
        {0.0f, -1.0f, false, 0, 255, 255, 2},
        {-0.5f, 0.0f, false, 127, 0, 127, 1},       // trunc(127.5)
        {0.1f, 0.1f, false, -25, -25, 35, 0},       // length 35.35
        {fDiagonal, fDiagonal, false, -180, -180, 255, 2},  // a full diagonal: length 254.56, above 254
        {0.996f, 0.0f, false, -253, 0, 253, 2},
        {1.0f, 1.0f, false, -255, -255, 255, 2},    // beyond 254: 255
        {1.0f, 0.0f, true, -255, 0, 255, 1},        // the locked row is skipped
        {0.0f, 0.0f, false, 0, 0, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        // Written in every pass, so the lock of one case does not reach the next and row 2 is open
        // again for the checks after the loop.
        hero.m_pSpeedModes[2].m_u8Locked = c.m_bLockRun ? 1 : 0;
        sticks.m_Hero = {c.m_fX, c.m_fY};
        hero.TransformPadActions();
        EXPECT_EQ(hero.m_i16StickX, c.m_i16X) << c.m_fX << "," << c.m_fY;
        EXPECT_EQ(hero.m_i16StickY, c.m_i16Y) << c.m_fX << "," << c.m_fY;
        EXPECT_EQ(hero.m_u8StickIntensity, c.m_u8Intensity) << c.m_fX << "," << c.m_fY;
        EXPECT_EQ(hero.m_u8StickSpeedMode, c.m_u8Mode) << c.m_fX << "," << c.m_fY;
    }
    // The wanted speed: the row's entry speed for the slope, times the multiplier.
    sticks.m_Hero = {-0.5f, 0.0f};
    sticks.m_fMultiplier = 2.0f;
    hero.TransformPadActions();
    EXPECT_FLOAT_EQ(hero.m_fWantedSpeed, 3.0f);
    // Handed-out IA: the wanted speed and direction stay.
    hero.m_u32ControlFlags |= IKHkHero::eCtrlIAHandedOut;
    // Values the full stick below could not produce: if the reading wrote either of them while the
    // IA is handed out, the comparison would fail.
    hero.m_fWantedSpeed = 7.0f;
    hero.m_vWantedDirection = CVector3(0.0f, 0.0f, -1.0f);
    sticks.m_Hero = {1.0f, 0.0f};
    hero.TransformPadActions();
    EXPECT_EQ(hero.m_fWantedSpeed, 7.0f);
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(0.0f, 0.0f, -1.0f));
}

TEST(IKHkHeroInputTest, TheStickTurnsWithTheCamerasFinalZAxisAndRestKeepsTheWantedDirection)
{
    CHeroSticks sticks;
    CGenericHeroes h;
    CKSrvCameraService camera;
    h.m_Graphic.m_World.m_pPages->SetServiceCamera(&camera);
    CGenericHero& hero = h.m_Leader;
    struct SCase
    {
        CVector3 m_vCameraAt;
        CVector2 m_Stick;
        CVector3 m_vExpected;
    };
    // The stick's angle from +Z is applied to the camera's axis. In the fifth case stick right
    // reads as -X, a quarter turn from +Z; the same turn takes the camera's +X to +Z. The pitched
    // camera expects a full unit along +Z, so the 0.8 left after dropping the height is
    // normalised.
    SCase const aCases[] = {
        // Stick forward is the camera's forward (its horizontal part).
        {{0, 0, 1}, {0, -1}, {0, 0, 1}},
        {{1, 0, 0}, {0, -1}, {1, 0, 0}},
        {{0, -0.6f, 0.8f}, {0, -1}, {0, 0, 1}},
        // Stick right (x 1) reads X -255: with the camera on +Z, the world's -X.
        {{0, 0, 1}, {1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {1, 0}, {0, 0, 1}},
        {{0, 0, -1}, {1, 0}, {1, 0, 0}},
        {{-1, 0, 0}, {1, 0}, {0, 0, -1}},
        {{0, 0, -1}, {0, -1}, {0, 0, -1}},
    };
    for (SCase const& c : aCases)
    {
        camera.m_vCurrentAt = c.m_vCameraAt;
        sticks.m_Hero = c.m_Stick;
        hero.TransformPadActions();
        EXPECT_NEAR(hero.m_vStickDirection.x, c.m_vExpected.x, 1e-5f) << c.m_vCameraAt.x << " " << c.m_vCameraAt.z;
        EXPECT_NEAR(hero.m_vStickDirection.y, 0.0f, 1e-6f);
        EXPECT_NEAR(hero.m_vStickDirection.z, c.m_vExpected.z, 1e-5f) << c.m_vCameraAt.x << " " << c.m_vCameraAt.z;
        // Exact equality is right here, because the wanted direction is a plain copy of the stick
        // direction whenever the stick is not at rest.
        EXPECT_EQ(hero.m_vWantedDirection, hero.m_vStickDirection);
    }
    // At rest: the last wanted direction stays; only a null one becomes the direction.
    CVector3 const vLast = hero.m_vWantedDirection;
    sticks.m_Hero = {0.0f, 0.0f};
    hero.TransformPadActions();
    EXPECT_EQ(hero.m_vStickDirection, CVector3());
    EXPECT_EQ(hero.m_vWantedDirection, vLast);
    hero.m_vWantedDirection = CVector3();
    hero.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
    hero.TransformPadActions();
    EXPECT_EQ(hero.m_vWantedDirection, CVector3(1.0f, 0.0f, 0.0f));
    // The camera service is a local that dies before the heroes' world, so it is withdrawn from
    // the pages first.
    h.m_Graphic.m_World.m_pPages->SetServiceCamera(nullptr);
}

TEST(IKHkHeroInputTest, ControlBits20And21FollowTheJumpAndActionStrokesAndTheHoldTimeThePress)
{
    CHeroSticks sticks;
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    struct SCase
    {
        uint32_t m_u32Stroke, m_u32Pressed;
        bool m_bJump, m_bAction;
        float m_fHold;
    };
    uint32_t const uJump = 1u << IKVirtualSticks::eKeyJump;
    uint32_t const uAction = 1u << IKVirtualSticks::eKeyPunchHeld;
    // A different key from the held punch. Stroking and pressing it must set neither control bit
    // and give no hold time.
    uint32_t const uOther = 1u << IKVirtualSticks::eKeyPunch;
    SCase const aCases[] = {
        {uJump, 0, true, false, 0.0f},
        {uAction, uAction, false, true, 0.5f},
        {uJump | uAction, uAction, true, true, 0.5f},
        {uOther, uOther, false, false, 0.0f},
        {0, 0, false, false, 0.0f},
    };
    sticks.m_fHeld = 0.5f;
    for (SCase const& c : aCases)
    {
        sticks.m_u32Stroke = c.m_u32Stroke;
        sticks.m_u32Pressed = c.m_u32Pressed;
        // Both calls are needed: ScanPad writes the hold time, and TransformPadActions writes the
        // two control bits. The hero is shared by the cases, so the later ones also prove that
        // bits and time fall back when the keys are released.
        hero.ScanPad();
        hero.TransformPadActions();
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlStickJump) != 0, c.m_bJump) << c.m_u32Stroke;
        EXPECT_EQ((hero.m_u32ControlFlags & IKHkHero::eCtrlStickAction) != 0, c.m_bAction) << c.m_u32Stroke;
        EXPECT_EQ(hero.m_fActionHoldTime, c.m_fHold) << c.m_u32Stroke;
    }
}

TEST(IKHkHeroInputTest, FollowersNeverReadTheStick)
{
    CHeroSticks sticks;
    CGenericHeroes h;
    sticks.m_Hero = {1.0f, 0.0f};
    sticks.m_u32Stroke = 1u << IKVirtualSticks::eKeyJump;
    for (int i = 0; i < 5; ++i)
    {
        h.Tick(1.0f / 60.0f);
        h.m_Follower.IAManager(&h.m_Time);
    }
    EXPECT_EQ(h.m_Follower.m_IAEngine.GetCurrent(), eIARowTracker);
    EXPECT_EQ(h.m_Follower.m_i16StickX, 0);
    EXPECT_EQ(h.m_Follower.m_u32ControlFlags & IKHkHero::eCtrlStickJump, 0u);
    // Five follower frames cause no stick read at all. The leader's single frame afterwards causes
    // exactly one, which shows that the counter works and the 0 is not empty.
    EXPECT_EQ(sticks.m_uStickReads, 0u);
    h.m_Leader.IAManager(&h.m_Time);
    EXPECT_EQ(h.m_Leader.m_IAEngine.GetCurrent(), eIARowLeader);
    EXPECT_EQ(h.m_Leader.m_i16StickX, -255);
    EXPECT_EQ(sticks.m_uStickReads, 1u);
}
}  // namespace

namespace
{
// The group's "Hero" dictionary as the input module loads it from the game
// file's record: 250 analog actions, action k on pad control k % 20, no
// combos. Three players of 100 actions:
// the third player's entries 200 to 299 pass 255 and the dictionary's count.
TEST(IKHkHeroInputTest, TheLoadedDictionaryIsReadWideAndNotPressedPastItsCount)
{
    kil::CInputWorld input;
    kil::SRecordSpec spec;
    spec.m_DicoIds = {GetIdFromString("Hero")};
    spec.m_u8Configs = 1;
    spec.m_u32Mappings = 250;
    spec.m_au8Filters[2] = 250;  // analog
    std::vector<uint8_t> entries;
    for (unsigned k = 0; k < 250; ++k)
    {
        // Action k listens to control k % 20 and entry k names action k, so the index a hero
        // computes leads straight to a known control.
        spec.m_Actions.push_back(kil::Action(2, {kil::E{0, uint8_t(k % 20), 0}}, 1, {1}));
        entries.push_back(uint8_t(k));
    }
    spec.m_ConfigActions = {entries};
    spec.m_ConfigCombos = {{}};
    spec.m_Dicos = {{{250, 0}}};
    ASSERT_EQ(input.Load(spec), 1);
    input.m_Input.SetActiveInputConfig(0, true);
    for (uint8_t c = 0; c < 20; ++c)
    {
        // The controls hold 100 to 195: they fit a byte and none is 0, so an entry that was really
        // read cannot be taken for one past the count.
        input.Pad(c) = uint8_t(100 + 5 * c);
    }
    input.Frame(0.0f);
    input.Frame(0.1f);

    CGenericHeroes h;
    // The input module must be on the pages before the group's first initialisation, which looks
    // its dictionary up by name there.
    h.m_Graphic.m_World.m_pPages->SetInputModule(&input.m_Input);
    h.m_Group.m_u8Actions = 100;
    h.m_Group.m_u8Combos = 0;
    h.m_Group.m_u8Players = 3;
    h.m_Group.FirstTimeInitializeDatas();
    ASSERT_NE(h.m_Group.m_pInputDico, nullptr) << "found by the group's input name";
    CKInputDico const& dico = *h.m_Group.m_pInputDico;
    ASSERT_EQ(dico.m_u8ActionCount, 250);
    h.Free();
    h.Build();
    h.m_Leader.m_u8PlayerIndex = 2;
    h.m_Leader.ScanPad();
    unsigned uPressed = 0;
    for (unsigned i = 0; i < 100; ++i)
    {
        unsigned const uIndex = 200 + i;
        uint8_t const u8Expected = uIndex < 250 ? dico.GetAction(uint8_t(uIndex)) : 0;
        EXPECT_EQ(h.m_Leader.m_pu8InputStates[i], u8Expected) << "action " << i;
        uPressed += u8Expected != 0 ? 1 : 0;
    }
    // Guards the loop above, which would also pass if the dictionary returned 0 everywhere.
    // Entries 200 to 249 are inside the count, which makes 50 nonzero reads.
    EXPECT_EQ(uPressed, 50u) << "every entry inside the count reads its control";
    // Player 0 reads entries 0 to 99.
    h.m_Leader.m_u8PlayerIndex = 0;
    h.m_Leader.ScanPad();
    for (unsigned i = 0; i < 100; ++i)
    {
        EXPECT_EQ(h.m_Leader.m_pu8InputStates[i], dico.GetAction(uint8_t(i))) << "action " << i;
    }
    h.m_Group.m_pInputDico = nullptr;
    h.m_Graphic.m_World.m_pPages->SetInputModule(nullptr);
}
}  // namespace
