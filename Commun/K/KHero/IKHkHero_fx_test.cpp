// The hero's effects and sounds on the test hero of KTestHero.h: sounds
// through the sound module's recording host, footstep marks on an animated
// node, dust, water entry and exit, the wave and the splash from the effect
// service's pools.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KCommonServiceFx/CKWaterFx.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

using namespace khero;

namespace
{
using Strings = std::vector<std::string>;
// Valid indices are 0 to 11. The out-of-range cases below are built from this count.
constexpr unsigned c_uFxSounds = 12;

// Records what the hero reports to its entity component, in order, so a test can compare the calls
// as text. Heights are cut to four characters: 1.0 becomes "1.00".
class CFxEntityCpnt : public IKHeroEntityCpnt
{
public:
    void SetIsInWater(bool a_bIn) override { m_Log.push_back(a_bIn ? "in water" : "out of water"); }
    void UpdateWaterHeight(float a_f) override { m_Log.push_back("height " + std::to_string(a_f).substr(0, 4)); }
    void HideShadow(bool) override {}
    Strings m_Log;
};

// A leader and a follower over the plain group, a dictionary of sounds
// "s0".."s11", first indices footstep 0, landing 2, jump 4, hurt 6, swim 7,
// water entry 8, leader change 9; ground material 1 plays footsteps with a
// random pitch and emits dust, material 0 does nothing.
class CHeroFxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_S.m_iInitialized, 1);
        m_S.SetDictionaries({int(c_uFxSounds)});
        // Sound i is named "s" plus its index, so a log entry such as "play s5" tells directly
        // which dictionary index was computed.
        for (unsigned i = 0; i < c_uFxSounds; ++i)
        {
            m_S.Ready(m_aSounds[i], i, "s" + std::to_string(i));
            m_apSounds[i] = &m_aSounds[i];
        }
        // The dictionary points into the fixture's own array and does not get a copy, which is why
        // TearDown detaches it again.
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = c_uFxSounds;
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = &m_Other;
        m_Other.m_u8HeroIndex = 1;
        // The position in this array is the sound kind and the value is its first index. Landing
        // and jump have two entries each, so an offset of 1 stays within the kind.
        uint16_t const au16First[7] = {0, 2, 4, 6, 7, 8, 9};
        std::copy(au16First, au16First + 7, m_Group.m_au16SoundFirst);
        // The first value of each entry is the dust switch, as the dust-only materials further
        // down show.
        m_Group.m_Materials = {{0, 0, 0}, {1, 1, 1}};
        for (CTestHero* pHero : {&m_Hero, &m_Other})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            pHero->m_bRealFx = true;
            pHero->m_pSoundDictionary = &m_Dictionary;
            pHero->m_u8Material = 1;
            // The tuning values are distinct fractions that floats hold exactly, so an expectation
            // can tell leader from follower volume and entry pitch from footstep pitch.
            pHero->m_Tuning.m_fFootstepPitchVariation = 0.25f;
            pHero->m_Tuning.m_fWaterEntryPitch = 0.5f;
            pHero->m_Tuning.m_fLeaderFootstepVolume = 0.75f;
            pHero->m_Tuning.m_fFollowerFootstepVolume = 0.25f;
            pHero->m_Angles.m_u8LeftFootstepMark = 25;
            pHero->m_Angles.m_u8RightFootstepMark = 75;
            pHero->m_pHeroEntityCpnt = &m_Entity;
            pHero->m_Log.clear();
        }
        // With a duration of 1, an animation time times 100 is directly the percentage compared
        // with the marks.
        m_Animation.duration = 1.0f;
        m_Node.m_pCurrentAnimation = &m_Animation;
        m_Water.m_ui16Flags = IKHkHero::c_u16GroundWater;
        float const fHeight = 1.0f;
        // The ground's 32-bit value carries the bits of a float height. Copying the bytes keeps
        // them; an assignment would convert 1.0f to the integer 1.
        std::memcpy(&m_Water.m_ui32Value, &fHeight, sizeof fHeight);
    }
    void TearDown() override
    {
        for (CTestHero* pHero : {&m_Hero, &m_Other})
        {
            // The node, ground and dictionary belong to the fixture, so the heroes' pointers to
            // them are cleared before Destroy can follow them.
            pHero->m_apRefs[1] = nullptr;
            pHero->m_GroundContact.m_pMesh = nullptr;
            pHero->m_pSoundDictionary = nullptr;
            pHero->Destroy();
        }
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Node.m_pCurrentAnimation = nullptr;
    }
    Strings Plays() const { return m_S.m_Host.Only("play "); }
    // Emptying the host log first makes Plays report this frame alone. The hero's flags are left
    // as they are, so a bit set by a test carries over to its next frame unless the hero clears
    // it.
    void Frame(CTestHero& a_rHero)
    {
        m_S.m_Host.m_Log.clear();
        a_rHero.FxAndSoundManager(&m_S.m_Clock);
    }

    // Members are destroyed in reverse order, so declaring the sound world first keeps it alive
    // until the sounds and the dictionary are gone.
    ksl::CSoundWorld m_S;
    CKSound m_aSounds[c_uFxSounds];
    CKSound* m_apSounds[c_uFxSounds] = {};
    CKSoundDictionaryID m_Dictionary;
    CTestHeroGroup m_Group;
    CTestHero m_Hero;   // hero 0, the leader
    CTestHero m_Other;  // hero 1, a follower
    CFxEntityCpnt m_Entity;
    CAnimatedNode m_Node;
    CAnimation m_Animation;
    CGround m_Water;
};

// Checks the half-open window, the wrap by the duration and the clamp at 0, one row for each, with
// the resulting percentages beside them.
TEST_F(CHeroFxTest, FootstepMarksAreCrossedBetweenTheLastStepAndNow)
{
    // The node is placed where the test hero finds its scene leaf; without an animated leaf no
    // mark would be computed.
    m_Hero.m_apRefs[1] = &m_Node;
    m_Hero.m_u8Material = 0;  // no sound: the marks alone
    struct SCase
    {
        float m_fTime;
        float m_fLastStep;
        bool m_bSpeedModeAnim;
        bool m_bStartedMoving;
        bool m_bLeft;
        bool m_bRight;
    };
    // Duration 1, marks 25 and 75: now = t mod d x 100, before = max(0, t - step) x 100.
    SCase const aCases[] = {
        {0.30f, 0.10f, true, false, true, false},   // 20 <= 25 < 30
        {0.25f, 0.10f, true, false, false, false},  // 25 < 25 fails
        {0.35f, 0.10f, true, false, true, false},   // 25 <= 25 < 35
        {0.80f, 0.10f, true, false, false, true},   // 70 <= 75 < 80
        {2.30f, 0.10f, true, false, true, false},   // modulo the duration
        {0.05f, 0.10f, true, false, false, false},  // before clamped to 0: nothing below 5
        {0.05f, 0.10f, true, true, false, true},    // started moving: the right foot
        {0.30f, 0.10f, false, true, false, false},  // not walking: a standing hero makes none
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fTime);
        m_Node.m_fAnimTime = c.m_fTime;
        m_Hero.m_fLastAnimStep = c.m_fLastStep;
        // Both footstep bits are set beforehand, so the rows that expect no mark also prove that
        // the manager clears last frame's bits.
        m_Hero.m_u32DynamicFlags = (c.m_bSpeedModeAnim ? IKHkHero::eDynSpeedModeAnim : 0u) |
                                   IKHkHero::eDynLeftFootstep | IKHkHero::eDynRightFootstep;
        m_Hero.m_u32ControlFlags = c.m_bStartedMoving ? IKHkHero::eCtrlStartedMoving : 0u;
        Frame(m_Hero);
        EXPECT_EQ((m_Hero.m_u32DynamicFlags & IKHkHero::eDynLeftFootstep) != 0, c.m_bLeft);
        EXPECT_EQ((m_Hero.m_u32DynamicFlags & IKHkHero::eDynRightFootstep) != 0, c.m_bRight);
    }
}

// Each row raises the flags for one event and expects the sound at first index plus offset:
// landing 2 + material 1 is s3, jump 4 + jump index 1 is s5. The rows with an empty list hold the
// conditions that mute a sound.
TEST_F(CHeroFxTest, EachSoundKindPlaysFromItsFirstIndexAndAMissingKindIsSkipped)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Dyn;
        uint32_t m_u32Ctrl;
        uint32_t m_u32State;
        bool m_bFollower;
        Strings m_Plays;
    };
    uint32_t const c_uSwim = IKHkHero::eStateSwimming;
    SCase const aCases[] = {
        {"landing on material 1", IKHkHero::eDynLanded, 0, 0, false, {"play s3"}},
        {"jump 1", IKHkHero::eDynJumpStarted, 0, 0, false, {"play s5"}},
        {"hurt", IKHkHero::eDynHitTaken, 0, 0, false, {"play s6"}},
        {"swim stroke", IKHkHero::eDynAnimChanged, 0, c_uSwim, false, {"play s7"}},
        {"swim, animation ends", IKHkHero::eDynAnimEnds, 0, c_uSwim, false, {"play s7"}},
        {"swim, nothing changes", 0, 0, c_uSwim, false, {}},
        {"leader change", 0, IKHkHero::eCtrlLeadershipChanged, 0, false, {"play s9"}},
        {"leader change, just restarted", IKHkHero::eDynJustRestarted, IKHkHero::eCtrlLeadershipChanged, 0, false, {}},
        {"leader change seen by a follower", 0, IKHkHero::eCtrlLeadershipChanged, 0, true, {}},
    };
    // The rows run twice. The value 0xFFFF leaves the table as it is, while 0xFF replaces all
    // seven first indices, which must silence the same events.
    for (uint16_t u16Missing : {uint16_t(0xFFFF), uint16_t(0xFF)})
    {
        for (SCase const& c : aCases)
        {
            SCOPED_TRACE(std::string(c.m_szWhat) + (u16Missing == 0xFF ? ", kind missing" : ""));
            CTestHero& hero = c.m_bFollower ? m_Other : m_Hero;
            hero.m_i8JumpIndex = 1;
            hero.m_u8SpeedMode = 1;  // the group's first swim speed mode is 0
            hero.m_u32DynamicFlags = c.m_u32Dyn;
            hero.m_u32ControlFlags = c.m_u32Ctrl;
            hero.m_u32StateFlags = c.m_u32State;
            // The table is shared by all rows, so it is saved before the change and restored right
            // after the frame; the plays are already in the log by then.
            uint16_t au16Saved[7];
            std::copy(m_Group.m_au16SoundFirst, m_Group.m_au16SoundFirst + 7, au16Saved);
            if (u16Missing == 0xFF)
            {
                std::fill(m_Group.m_au16SoundFirst, m_Group.m_au16SoundFirst + 7, uint16_t(0xFF));
            }
            Frame(hero);
            std::copy(au16Saved, au16Saved + 7, m_Group.m_au16SoundFirst);
            EXPECT_EQ(Plays(), u16Missing == 0xFF ? Strings{} : c.m_Plays);
        }
    }
    // The swim stroke is not played at the first swim speed mode.
    m_Hero.m_u8SpeedMode = 0;
    // The same flags that played s7 above are raised again, so the speed mode is the one reason
    // left for silence.
    m_Hero.m_u32DynamicFlags = IKHkHero::eDynAnimChanged;
    m_Hero.m_u32ControlFlags = 0;
    m_Hero.m_u32StateFlags = c_uSwim;
    Frame(m_Hero);
    EXPECT_EQ(Plays(), Strings{});
}

// Predicts the random pitch from the seed and compares it exactly, for leader and follower, then
// checks that it stays within the variation.
TEST_F(CHeroFxTest, FootstepsPlayWithARandomPitchWithinTheVariationAndTheRightVolume)
{
    // With the last step of 0.1 set below, the window runs from 20 to 30 and contains the left
    // mark at 25.
    m_Node.m_fAnimTime = 0.3f;  // the left mark crossed
    for (CTestHero* pHero : {&m_Hero, &m_Other})
    {
        pHero->m_apRefs[1] = &m_Node;
        pHero->m_fLastAnimStep = 0.1f;
    }
    struct SCase
    {
        unsigned m_uSeed;
        bool m_bFollower;
        bool m_bRandom;
    };
    SCase const aCases[] = {{1, false, true}, {7, false, true}, {99, true, true}, {12345, true, true}, {3, false, false}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_uSeed);
        m_Group.m_Materials[1].m_u8RandomPitch = c.m_bRandom ? 1 : 0;
        // The generator is seeded, read once for the expected value and seeded again, so the hero
        // draws the same number. This holds as long as the frame makes no other draw before the
        // footstep pitch.
        std::srand(c.m_uSeed);
        float const r = float(KRand() & 0xFFFFu);
        float const fWant = c.m_bRandom ? 1.0f + 0.25f * (1.0f - 2.0f * r / 65535.0f) : 1.0f;
        std::srand(c.m_uSeed);
        CTestHero& hero = c.m_bFollower ? m_Other : m_Hero;
        hero.m_u32DynamicFlags = IKHkHero::eDynSpeedModeAnim;
        hero.m_u32ControlFlags = 0;
        hero.m_u32StateFlags = 0;
        // Cleared for each row, so the overlap flag found afterwards was set by this frame.
        m_aSounds[1].SetFlags(0);
        Frame(hero);
        // Footstep first 0 plus material 1 gives s1. The exact list also shows that a step plays
        // one sound.
        EXPECT_EQ(Plays(), Strings{"play s1"});
        EXPECT_FLOAT_EQ(m_aSounds[1].GetPitch(), fWant);
        // The bounds are 1 minus and plus the variation of 0.25; they hold for the fixed pitch of
        // 1 as well.
        EXPECT_GE(m_aSounds[1].GetPitch(), 0.75f);
        EXPECT_LE(m_aSounds[1].GetPitch(), 1.25f);
        EXPECT_FLOAT_EQ(m_aSounds[1].GetVolume(), c.m_bFollower ? 0.25f : 0.75f);
        EXPECT_NE(m_aSounds[1].GetFlags() & CKSound::eFlagOverlap, 0u);
    }
    // A material without footstep sounds: silent on the same frame.
    m_Hero.m_u8Material = 0;
    // Time and last step are unchanged, so the mark is crossed again and the silence comes from
    // the material alone.
    Frame(m_Hero);
    EXPECT_EQ(Plays(), Strings{});
}

// Follows one hero through entry, wading and exit. The landed bit stays set in all three frames,
// so what changes the result is the water state.
TEST_F(CHeroFxTest, LandingWithAFootInWaterIsSilentButTheEntryFramePlaysBoth)
{
    m_Hero.m_GroundContact.m_pMesh = &m_Water;  // water height 1
    // At y 0.5 the hero is below the surface at 1, and with the control flags cleared the frame
    // counts as an entry.
    m_Hero.m_vPosition = CVector3(0.0f, 0.5f, 0.0f);
    m_Hero.m_u32DynamicFlags = IKHkHero::eDynLanded;
    m_Hero.m_u32ControlFlags = 0;
    // Set beforehand to prove that the entry frame clears it.
    m_Hero.m_u32StateFlags = IKHkHero::eStateLeftWater;
    Frame(m_Hero);
    // Landing first 2 plus material 1 is s3, and water entry is s8. The order follows
    // SoundManager, which handles landing before entry.
    EXPECT_EQ(Plays(), (Strings{"play s3", "play s8"}));
    EXPECT_FLOAT_EQ(m_aSounds[8].GetPitch(), 0.5f);
    EXPECT_NE(m_Hero.m_u32ControlFlags & IKHkHero::eCtrlFootInWater, 0u);
    EXPECT_NE(m_Hero.m_u32ControlFlags & IKHkHero::eCtrlEnteredWater, 0u);
    EXPECT_EQ(m_Hero.m_u32StateFlags & IKHkHero::eStateLeftWater, 0u);
    // Next frame, still in water, landing again: nothing.
    Frame(m_Hero);
    // The foot bit now comes from the previous frame, so this is no entry: the landing is muted
    // and the entry bit is dropped.
    EXPECT_EQ(Plays(), Strings{});
    EXPECT_EQ(m_Hero.m_u32ControlFlags & IKHkHero::eCtrlEnteredWater, 0u);
    // Out of the water (above its height): left-water bit, landing sounds again.
    m_Hero.m_vPosition.y = 1.5f;
    // At 1.5 the hero is over the same water ground but above its surface, which counts as out.
    Frame(m_Hero);
    EXPECT_EQ(Plays(), Strings{"play s3"});
    EXPECT_EQ(m_Hero.m_u32ControlFlags & IKHkHero::eCtrlFootInWater, 0u);
    EXPECT_NE(m_Hero.m_u32StateFlags & IKHkHero::eStateLeftWater, 0u);
}

// Covers the two places where an index is computed from group data: the common sounds and the dust
// particles. The bad values must end in silence or no impulse, not in a neighbouring entry.
TEST_F(CHeroFxTest, ComputedSoundAndParticleIndicesOutsideTheirArraysSkipTheEffect)
{
    // Sounds: a negative jump index must not land on the sound before the
    // kind's first, an index past the dictionary or an unresolved entry plays nothing.
    struct SSoundCase
    {
        char const* m_szWhat;
        int8_t m_i8Jump;
        uint16_t m_u16JumpFirst;
        bool m_bNullEntry;
    };
    // With jump first 4, an index of -1 would reach sound 3, the landing sound of material 1. The
    // second row gives 11 + 1 = 12, one past the last valid index.
    SSoundCase const aSounds[] = {
        {"jump index -1", -1, 4, false},
        {"past the count", 1, uint16_t(c_uFxSounds - 1), false},
        {"far past the count", 0, 0xFE, false},
        {"unresolved entry", 1, 4, true},
    };
    for (SSoundCase const& c : aSounds)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_Group.m_au16SoundFirst[IKHkHero::eSoundJump] = c.m_u16JumpFirst;
        // Entry 5 is what the last row's 4 + 1 resolves to, so emptying it tests a null entry
        // inside the count.
        m_apSounds[5] = c.m_bNullEntry ? nullptr : &m_aSounds[5];
        m_Hero.m_i8JumpIndex = c.m_i8Jump;
        m_Hero.m_u32DynamicFlags = IKHkHero::eDynJumpStarted;
        m_Hero.m_u32ControlFlags = 0;
        m_Hero.m_u32StateFlags = 0;
        Frame(m_Hero);
        EXPECT_EQ(Plays(), Strings{});
    }
    m_apSounds[5] = &m_aSounds[5];

    // Dust: particle first + material within the hero's particle array, a particle node.
    CParticlesNodeFx dust;
    // A serializable object of another class, used to show that the entry's class is checked
    // before it is cast to a particle node.
    CKSoundDictionaryID notAParticle;
    CSGHotSpot foot;
    foot.m_pNode = &m_Node;
    // Both feet share one hot spot; the position does not matter here, just whether the emitter is
    // fired.
    CSGHotSpot* apHotSpots[2] = {&foot, &foot};
    IKSerializable* apParticles[1] = {&dust};
    m_Hero.m_ppHotSpots = apHotSpots;
    m_Hero.m_ppParticles = apParticles;  // the group gives one particle
    m_Hero.m_apRefs[1] = &m_Node;
    m_Hero.m_u8LeftFootHotSpot = 0;
    m_Node.m_fAnimTime = 0.3f;
    m_Hero.m_fLastAnimStep = 0.1f;
    // Removes the footstep sounds, so the dust rows exercise the particle lookup alone.
    m_Group.m_au16SoundFirst[IKHkHero::eSoundFootstep] = 0xFF;
    struct SDustCase
    {
        char const* m_szWhat;
        uint8_t m_u8First;
        uint8_t m_u8Material;
        IKSerializable* m_pEntry;
        bool m_bDust;
    };
    m_Group.m_Materials.push_back({1, 0, 0});  // material 2: dust only
    SDustCase const aDust[] = {
        {"first 0 + material 0 of a dusty ground", 0, 2, &dust, false},  // 0 + 2 is past the one particle
        {"first 0xFF: none", 0xFF, 1, &dust, false},
        {"first 0 + material 1: past the array", 0, 1, &dust, false},
        {"an entry that is no particle node", 0, 0, &notAParticle, false},
        {"a null entry", 0, 0, nullptr, false},
    };
    // Material 0 is made dusty so that first 0 + material 0 reaches the one valid index. In the
    // last two rows the entry itself is then the sole reason for no dust.
    m_Group.m_Materials[0] = {1, 0, 0};
    for (SDustCase const& c : aDust)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The impulse flag is cleared before each frame, so finding it set means this frame fired
        // the emitter.
        dust.m_ui32Flags &= ~CParticlesNodeFx::eFlagImpulse;
        apParticles[0] = c.m_pEntry;
        m_Group.m_u8ParticleFirst = c.m_u8First;
        m_Hero.m_u8Material = c.m_u8Material;
        m_Hero.m_u32DynamicFlags = IKHkHero::eDynSpeedModeAnim;
        Frame(m_Hero);
        EXPECT_EQ((dust.m_ui32Flags & CParticlesNodeFx::eFlagImpulse) != 0, c.m_bDust);
    }
    // The sound case: first 0 + material 0 is the one particle, fired on the mark frame only.
    apParticles[0] = &dust;
    m_Group.m_u8ParticleFirst = 0;
    m_Hero.m_u8Material = 0;
    // The same valid setup is run without and with the walk animation. In the first pass no mark
    // is computed; in the second the left mark is crossed and the impulse is raised.
    for (bool bWalking : {false, true})
    {
        SCOPED_TRACE(bWalking);
        dust.m_ui32Flags &= ~CParticlesNodeFx::eFlagImpulse;
        m_Hero.m_u32DynamicFlags = bWalking ? IKHkHero::eDynSpeedModeAnim : 0u;
        Frame(m_Hero);
        EXPECT_EQ((dust.m_ui32Flags & CParticlesNodeFx::eFlagImpulse) != 0, bWalking);
    }
    // The arrays are locals of this test, so the hero must let go of them before they end and
    // TearDown destroys it.
    m_Hero.m_ppHotSpots = nullptr;
    m_Hero.m_ppParticles = nullptr;
}

TEST_F(CHeroFxTest, TheShadowSpotFollowsTheGroundFlagsAndTakesTheGroundFound)
{
    CKShadowCpnt shadow;
    // Without a shadow component ActiveShadow returns at once and the active flag would keep its
    // preset value.
    m_Hero.m_pShadowCpnt = &shadow;
    m_Hero.m_vPositionOnGround = CVector3(1.0f, 2.0f, 3.0f);
    m_Hero.m_vGroundNormal = CVector3(0.0f, 1.0f, 0.0f);
    m_Hero.m_GroundContact.m_fDistance = 0.5f;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Ctrl;
        uint32_t m_u32State;
        int32_t m_i32Contact;
        bool m_bActive;
        bool m_bCopied;
    };
    SCase const aCases[] = {
        {"on ground", 0, 0, CGroundContactDatasInOut::eStateAbove, true, true},
        {"just below", 0, 0, CGroundContactDatasInOut::eStateBelow, true, true},
        {"deep below: the last ground kept", 0, 0, CGroundContactDatasInOut::eStateDeepBelow, true, false},
        {"ground forbids shadows", 1u << 23, 0, CGroundContactDatasInOut::eStateAbove, false, false},
        {"shadow disabled", 0, IKHkHero::eStateShadowDisabled, CGroundContactDatasInOut::eStateAbove, false, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // A fresh record has default position and distance, so a row that expects no copy can be
        // told from one that kept old values.
        m_Hero.m_ShadowGround = SHeroShadowGround();
        // Starts in the opposite state, because ActiveShadow does nothing when the state already
        // matches.
        m_Hero.m_ShadowGround.m_u8Active = c.m_bActive ? 0 : 1;  // each case switches it
        m_Hero.m_u32DynamicFlags = 0;
        m_Hero.m_u32ControlFlags = c.m_u32Ctrl;
        m_Hero.m_u32StateFlags = c.m_u32State;
        m_Hero.m_GroundContact.m_i32State = c.m_i32Contact;
        Frame(m_Hero);
        EXPECT_EQ(m_Hero.m_ShadowGround.m_u8Active != 0, c.m_bActive);
        // The ground is copied when the shadow is on and the contact is above or just below. A
        // deep contact leaves the shadow active but the record untouched.
        EXPECT_EQ(m_Hero.m_ShadowGround.m_vPosition, c.m_bCopied ? CVector3(1.0f, 2.0f, 3.0f) : CVector3());
        EXPECT_EQ(m_Hero.m_ShadowGround.m_fDistance, c.m_bCopied ? 0.5f : 0.0f);
    }
    // The component is a local, so the hero's pointer is cleared before it goes out of scope.
    m_Hero.m_pShadowCpnt = nullptr;
}

// ---- Wave and splash from the effect service's pools ----

class CHeroWaterFxTest : public CHeroFxTest
{
protected:
    // Adds an effect service with two mappings, wave and splash, each with one pool of one
    // instance. A single instance makes a reservation that is not given back visible as a failed
    // request.
    void SetUp() override
    {
        CHeroFxTest::SetUp();
        // One pool per water effect, one instance each.
        m_Service.m_u8MappingCount = 2;
        // calloc zeroes the entries, so the fields that are not filled in below start at zero.
        m_Service.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::calloc(2, sizeof(CKSrvFx::CMappingindex)));
        IKFx* const apFx[2] = {&m_Wave, &m_Splash};
        unsigned const auIdent[2] = {CKWaterWaveNodeFx::c_uIdent, CKWaterSplashNodeFx::c_uIdent};
        for (int i = 0; i < 2; ++i)
        {
            CKSrvFx::CMappingindex& rEntry = m_Service.m_pMapping[i];
            // The class identifier ties an entry to its kind of effect, so the wave and splash
            // requests end in separate pools.
            rEntry.m_u32Ident = auIdent[i];
            rEntry.m_u8PoolCount = 1;
            rEntry.m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
            rEntry.m_pPools[0].m_u8Count = 1;
            rEntry.m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
            rEntry.m_pPools[0].m_ppInstances[0] = apFx[i];
        }
        m_Hero.m_GroundContact.m_pMesh = &m_Water;  // water height 1
        // The hero starts 0.5 below the surface with all flags clear, so the first frame of each
        // test is an entry.
        m_Hero.m_vPosition = CVector3(2.0f, 0.5f, 3.0f);
        m_Hero.m_u32DynamicFlags = 0;
        m_Hero.m_u32ControlFlags = 0;
        m_Hero.m_u32StateFlags = 0;
        m_Hero.m_u8Material = 0;
    }
    void TearDown() override
    {
        // The held effects are fixture members, so the hero drops them before the base TearDown
        // destroys it.
        m_Hero.m_pWaterWaveFx = nullptr;
        m_Hero.m_pWaterSplashFx = nullptr;
        CHeroFxTest::TearDown();
    }
    CKSrvFx m_Service;
    CKWaterWaveNodeFx m_Wave;
    CKWaterSplashNodeFx m_Splash;
};

// Follows the wave from entry through wading, diving and resurfacing to its release, and checks
// that the splash is let go within the entry frame.
TEST_F(CHeroWaterFxTest, TheWaveFollowsTheHeroAtTheWaterHeightAndTheSplashIsOneShot)
{
    // Entry: the splash is taken, fired and given back; the wave is held.
    Frame(m_Hero);
    EXPECT_EQ(m_Hero.m_pWaterSplashFx, nullptr);
    // Giving the splash back ends the reservation but not the playing, so the two state bits are
    // checked separately.
    EXPECT_FALSE(m_Splash.m_u8State & IKFx::eStateReserved);
    EXPECT_NE(m_Splash.m_u8State & SKWaterFxBits::c_u8Playing, 0u) << "fired";
    EXPECT_EQ(m_Hero.m_pWaterWaveFx, &m_Wave);
    EXPECT_TRUE(m_Wave.IsReservedBy(&m_Hero));
    // The x and z come from the hero, the height from the water: y is 1, not the hero's 0.5.
    EXPECT_EQ(m_Wave.m_vPosition, CVector3(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(m_Entity.m_Log, (Strings{"in water", "height 1.00"}));
    // Wading on: the wave follows.
    m_Entity.m_Log.clear();
    // The hero sinks to 0.25 while the wave stays at 1, which shows that its height follows the
    // surface.
    m_Hero.m_vPosition = CVector3(4.0f, 0.25f, 3.0f);
    Frame(m_Hero);
    EXPECT_EQ(m_Wave.m_vPosition, CVector3(4.0f, 1.0f, 3.0f));
    EXPECT_EQ(m_Wave.m_vPreviousPosition, CVector3(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(m_Entity.m_Log, (Strings{"in water", "height 1.00"}));
    // Swimming below the surface: the wave stops and is given back.
    m_Entity.m_Log.clear();
    // Swimming without the surface bit ends the wave, although the hero is still in the water
    // ground and its foot bit stays set.
    m_Hero.m_u32StateFlags = IKHkHero::eStateSwimming;
    Frame(m_Hero);
    EXPECT_EQ(m_Hero.m_pWaterWaveFx, nullptr);
    EXPECT_FALSE(m_Wave.m_u8State & IKFx::eStateReserved);
    EXPECT_EQ(m_Wave.m_u8State & SKWaterFxBits::c_u8Playing, 0u) << "emission stopped";
    EXPECT_EQ(m_Entity.m_Log, Strings{"out of water"});
    // At the surface again: a wave from the pool once it is free.
    m_Wave.m_u8State = IKFx::c_u8Free;
    // The surface bit brings the wave condition back, and the hero's pointer is null by now, so
    // the frame has to reserve an instance anew.
    m_Hero.m_u32StateFlags = IKHkHero::eStateSwimming | IKHkHero::eStateAtSurface;
    Frame(m_Hero);
    EXPECT_EQ(m_Hero.m_pWaterWaveFx, &m_Wave);
    // Lock gives it back.
    m_Hero.LockFxAndSound();
    EXPECT_EQ(m_Hero.m_pWaterWaveFx, nullptr);
    EXPECT_FALSE(m_Wave.m_u8State & IKFx::eStateReserved);
    EXPECT_EQ(m_Wave.m_u8State & SKWaterFxBits::c_u8Playing, 0u);
}

// Goes through three exits: in the air with the splash busy, in the air with it free, and on foot
// with it free. Just the second may fire.
TEST_F(CHeroWaterFxTest, ASplashNeedsAFreeInstanceAndLeavingWaterInTheAirSplashes)
{
    Frame(m_Hero);  // entry: the splash plays, no longer free
    ASSERT_FALSE(m_Splash.IsFree());
    // Out of the water in the air while the only splash still plays: none, nothing held.
    m_Hero.m_GroundContact.m_pMesh = nullptr;
    // Taking the ground away while the foot bit is set makes this an exit frame, and the air bit
    // is the second condition for an exit splash.
    m_Hero.m_u32DynamicFlags = IKHkHero::eDynInAir;
    Frame(m_Hero);
    EXPECT_NE(m_Hero.m_u32StateFlags & IKHkHero::eStateLeftWater, 0u);
    // A failed request must leave the pointer null, so that a later splash asks the pool again.
    EXPECT_EQ(m_Hero.m_pWaterSplashFx, nullptr);
    // Back in, out again once the splash has stopped: it splashes at the hero's point.
    m_Hero.m_GroundContact.m_pMesh = &m_Water;
    m_Hero.m_u32DynamicFlags = 0;
    Frame(m_Hero);
    // The splash is stopped and marked free by hand, since one instance serves both the entries
    // and the exits of this test.
    m_Splash.StopFx();
    m_Splash.SetServiceState(IKFx::c_u8Free);
    ASSERT_TRUE(m_Splash.IsFree());
    m_Hero.m_GroundContact.m_pMesh = nullptr;
    m_Hero.m_u32DynamicFlags = IKHkHero::eDynInAir;
    Frame(m_Hero);
    // No longer free and playing again: the exit frame took the instance, fired it and released
    // it.
    EXPECT_FALSE(m_Splash.IsFree());
    EXPECT_NE(m_Splash.m_u8State & SKWaterFxBits::c_u8Playing, 0u);
    EXPECT_EQ(m_Hero.m_pWaterSplashFx, nullptr);
    // Leaving the water on foot makes no splash.
    m_Splash.StopFx();
    m_Splash.SetServiceState(IKFx::c_u8Free);
    m_Hero.m_GroundContact.m_pMesh = &m_Water;
    m_Hero.m_u32DynamicFlags = 0;
    Frame(m_Hero);
    // The entry just above fired the splash, so it is freed once more; otherwise the last check
    // could not tell an exit splash from the entry one.
    m_Splash.StopFx();
    m_Splash.SetServiceState(IKFx::c_u8Free);
    m_Hero.m_GroundContact.m_pMesh = nullptr;
    // The left-water bit is set on this frame too, but the air bit is clear, so the instance must
    // remain free.
    Frame(m_Hero);
    EXPECT_TRUE(m_Splash.IsFree());
}
}  // namespace
