// The hero's level data through the loader: a ".KWN" level holding the test
// group, two test heroes, their hot spots and shadow component; every row
// lands in its field, Save writes the rows back, references are class-checked.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

using namespace khero;

namespace
{
// The objects the level's writer names, and what each hero's rows hold.
struct SHeroLevel
{
    // Every test starts from the same two heroes and changes only the rows it is about. Both
    // classes have to be registered before Import, since the level names its objects by class and
    // the loader has to create them.
    SHeroLevel()
    {
        m_W.m_World.Register<CTestHero>();
        m_W.m_World.Register<CTestHeroGroup>();
        for (int i = 0; i < 2; ++i)
        {
            SHeroRowsData& d = m_aRows[i];
            d.m_pGroup = &m_GroupSource;
            d.m_au8Indices[0] = uint8_t(i);
            // The five reference lists stand in the order of file rows 6 to 10: hot spots,
            // particles, volumes, objects, trails. A null entry still takes up its slot in the
            // list.
            d.m_aRefs[0] = {&m_aSpotSources[0], &m_aSpotSources[1]};
            d.m_aRefs[1] = {nullptr};
            d.m_aRefs[2] = {nullptr, nullptr, nullptr};
            d.m_aRefs[3] = {&m_ItemSource};
            d.m_aRefs[4] = {&m_aSpotSources[0]};  // a hot spot where a trail belongs
            d.m_apSingles[0] = &m_ShadowSource;
            // Hero 0's floats count up from 100 and hero 1's from 1100, so a value that lands in
            // the wrong field or the wrong hero shows up as a different number.
            d.m_fFirst = 100.0f + 1000.0f * float(i);
        }
    }
    // The level written, then read as level 4; the heroes in their run order.
    int Import()
    {
        // Each pair is the class type and class id, and the same pair finds the loaded object
        // again through GetInstance; the group is (4, 86), the hot spots (12, 173).
        kwn::SLevelClass groups(4, 86), heroes(c_uTestHeroType, c_uTestHeroId), spots(12, 173), shadows(6, 18), items(12, 900);
        // The writers reach the fixture through this and read m_aRows during Import, so a test
        // must make its changes to the rows before calling it.
        groups.m_Level = {{&m_GroupSource, [this](IKFile* f) {
                               return WriteGroupData(f, {&m_aHeroSources[0], &m_aHeroSources[1]}, &m_aHeroSources[0]);
                           }}};
        for (int i = 0; i < 2; ++i)
        {
            // The index is captured by value because the loop variable is gone by the time the
            // writer runs.
            heroes.m_Level.push_back({&m_aHeroSources[i], [this, i](IKFile* f) {
                                          // The hook's basic data comes before the hero's own
                                          // rows. A failed write in the first part skips the
                                          // second and makes the whole writer return false.
                                          return WriteHookBasics(f, nullptr) && WriteHeroRows(f, m_aRows[i]);
                                      }});
        }
        // Spots and items are listed without a writer; they are there to be referred to, and the
        // tests look at nothing but their identity.
        spots.m_Level = {{&m_aSpotSources[0]}, {&m_aSpotSources[1]}};
        shadows.m_Level = {{&m_ShadowSource, [](IKFile* f) {
                                float const afHead[6] = {1.0f, 2.0f, 1.0f, 0.25f, 50.0f, 10.0f};
                                uint8_t const au8Rest[16] = {10, 20, 30, 200, 0, 0, 128, 63, 0, 0, 128, 64, 1, 3, 0, 1};
                                // Each Write has to return its full size, 24 bytes for the six
                                // floats and 16 for the rest, or the shadow's writer reports
                                // failure.
                                return f->Write(afHead, 24) == 24 && f->Write(au8Rest, 16) == 16;
                            }}};
        items.m_Level = {{&m_ItemSource}};
        // Kept as a member beyond Import because the save test looks up the handles that the
        // sources were written under.
        m_pWriter = std::make_unique<kwn::CLevelWriter>(
            std::vector<kwn::SLevelClass>{groups, heroes, spots, shadows, items});
        m_W.Put("LVL004\\LVL04.KWN", m_pWriter->Level());
        // The result is held back until the instances are looked up, so the pointers are set even
        // for a test that expects failure. Such a test should look at the result alone.
        int const iResult = m_W.m_Loading.ImportKLevel(4);
        for (int i = 0; i < 2; ++i)
        {
            // The cast leaves a null pointer for an instance of another class, which the tests
            // assert on before they use the heroes.
            m_apHeroes[i] = dynamic_cast<CTestHero*>(m_W.m_Loading.GetInstance(c_uTestHeroType, c_uTestHeroId, unsigned(i)));
        }
        m_pGroup = dynamic_cast<CTestHeroGroup*>(m_W.m_Loading.GetInstance(4, 86, 0));
        return iResult;
    }
    // A destructor's body runs before the members are destroyed, so the level is unloaded while
    // the loading world and the source objects still exist.
    ~SHeroLevel() { m_W.m_Loading.UnloadKLevel(); }

    kwn::CLoadingWorld m_W;
    // The sources stand for the objects in the written file. Loading creates separate instances,
    // so a loaded reference is compared with GetInstance and not with the address of a source.
    CTestHeroGroup m_GroupSource;
    CTestHero m_aHeroSources[2];
    CSGHotSpot m_aSpotSources[2];
    CKShadowCpnt m_ShadowSource;
    kwn::CItem m_ItemSource;
    SHeroRowsData m_aRows[2];
    std::unique_ptr<kwn::CLevelWriter> m_pWriter;
    // These point at the loaded instances, which go away with UnloadKLevel; the fixture does not
    // delete them itself.
    CTestHero* m_apHeroes[2] = {};
    CTestHeroGroup* m_pGroup = nullptr;
};

TEST(IKHkHeroLevelTest, EveryRowLandsInItsField)
{
    SHeroLevel level;
    // With two hot spots the valid indices are 0 and 1, so 2 is the first one out of range. The
    // right foot is expected to become 0xFF and the signed body index -1, while hero 0 keeps valid
    // indices for comparison.
    level.m_aRows[1].m_au8Feet[1] = 2;       // past the two hot spots
    level.m_aRows[1].m_i8BodyHotSpot = 2;    // likewise
    ASSERT_EQ(level.Import(), 1);
    ASSERT_TRUE(level.m_apHeroes[0] && level.m_apHeroes[1] && level.m_pGroup);
    CTestHero const& h = *level.m_apHeroes[0];
    CKLoadingManager& l = level.m_W.m_Loading;
    IKSerializable* const pSpot0 = l.GetInstance(12, 173, 0);
    IKSerializable* const pSpot1 = l.GetInstance(12, 173, 1);
    // Whole numbers of this size are exact in a float, so the rows can be compared with ==. F(7),
    // for instance, is 107.
    auto const F = [](int a_iNth) { return 100.0f + float(a_iNth); };  // the nth float of rows 39 to 71
    // The second mode shows the stride: a mode takes seven floats, so mode 0 has F(0) to F(6),
    // mode 1 has F(7) to F(13), and the jumps of row 40 start at F(14).
    SHeroSpeedMode const& m1 = h.m_pSpeedModes[1];
    SHeroTuning const& t = h.m_Tuning;
    struct SRow
    {
        char const* m_szRow;
        bool m_bLanded;
    };
    // The conditions are all worked out while the table is built, so array pointers are tested
    // before they are indexed. The last row expects 1166 for hero 1, that is 1000 + F(66).
    SRow const aRows[] = {
        {"1 group", h.m_pHeroGroup == level.m_pGroup},
        {"2-4 indices", h.m_u8HeroIndex == 0 && h.m_u8LeaderIndex == 0 && h.m_u8PlayerIndex == 0 &&
                            level.m_apHeroes[1]->m_u8HeroIndex == 1},
        {"5 initial state", h.m_InitialState.m_vPosition == CVector3(1.5f, 0.0f, -2.5f) &&
                                h.m_InitialState.m_vDirection == CVector3(0.0f, 0.0f, 1.0f)},
        {"6 hot spots", h.m_ppHotSpots && h.m_ppHotSpots[0] == pSpot0 && h.m_ppHotSpots[1] == pSpot1},
        {"7 particles", h.m_ppParticles && !h.m_ppParticles[0]},
        {"8 volumes", h.m_ppBoundings && !h.m_ppBoundings[0] && !h.m_ppBoundings[2]},
        {"9 objects", h.m_ppObjects && h.m_ppObjects[0] == l.GetInstance(12, 900, 0)},
        {"10 trails (a hot spot is no trail)", h.m_ppTrails && !h.m_ppTrails[0]},
        {"11 shadow", static_cast<IKSerializable*>(h.m_pShadowCpnt) == l.GetInstance(6, 18, 0) &&
                          h.m_pShadowCpnt->m_fFadeStartDistance == 10.0f},
        {"12-13 dictionaries", !h.m_pAnimDictionary && !h.m_pSoundDictionary},
        {"14-15 feet", h.m_u8LeftFootHotSpot == 0 && h.m_u8RightFootHotSpot == 1},
        {"14-15 a foot past the hot spots", level.m_apHeroes[1]->m_u8RightFootHotSpot == 0xFF},
        {"16 wave", h.m_WaterWaveData.m_fBaseInterval == 0.25f && h.m_WaterWaveData.m_fMaxSpeed == 6.0f},
        {"17 splash", h.m_WaterSplashData.m_fDuration == 0.5f && h.m_WaterSplashData.GetAlpha(0.0f) == 4.0f},
        {"18-38 bytes", h.m_Abilities.m_u8CanBecomeLeader == 1 && h.m_Abilities.m_u8ForcedSteepTest == 11 &&
                            h.m_Abilities.m_au8Unread[3] == 15 && h.m_Abilities.m_u8DisplaySmoothing == 16 &&
                            h.m_Abilities.m_u8CanHitCatapult == 21},
        {"39 speed modes", m1.m_afEntrySpeeds[0] == F(7) && m1.m_fAnimNormalHorizontalSpeed == F(10) &&
                               m1.m_afUnread[1] == F(12) && m1.m_fAlternativeSpeed == F(13) &&
                               m1.m_au16TurnRates[0] == 181 && m1.m_au16TurnRates[1] == 91 &&
                               m1.m_u8StickThreshold == 51 && m1.m_u8InitiallyEnabled == 0 &&
                               m1.m_au8PitchSwitches[2] == 3 && h.m_pSpeedModes[0].m_u8InitiallyEnabled == 1},
        {"40 jumps", h.m_pJumps[0].m_fInitialVerticalSpeed == F(14) && h.m_pJumps[1].m_fInitialVerticalSpeed == F(15) &&
                         h.m_pJumps[1].m_u8InitiallyEnabled == 1},
        {"41 radii", h.m_pfBoundingRadii[0] == F(16) && h.m_pfBoundingRadii[2] == F(18)},
        {"42 impulse", h.m_ImpactImpulse.m_fHorizontalSpeed == F(19) && h.m_ImpactImpulse.m_fDeceleration == F(21)},
        {"43 gain", t.m_fImpulseGainPerDamage == F(22)},
        {"53 edge-slide radius", t.m_fEdgeSlideRadius == F(33)},
        {"57 unread", t.m_afUnread57[4] == F(45)},
        {"61 body height", t.m_fDefaultBodyHeight == F(55)},
        {"62 blocked-teleport jump", t.m_fBlockedTeleportJumpDistance == F(56)},
        {"71 unread", t.m_fUnread71 == F(66)},
        {"72 path-finding class", h.m_u32PFCharacterClass == 5},
        {"73 rates", h.m_Rates.m_u16Unread == 901 && h.m_Rates.m_u16BounceTurnRate == 906},
        {"74 angles", h.m_Angles.m_u8AlternativeStaticCount == 31 && h.m_Angles.m_u8RightFootstepMark == 40},
        {"75 path-finding component", h.m_PathFindingCpnt.m_fThreshold == 0.5f &&
                                          h.m_PathFindingCpnt.m_BaseCharacter == (CPFCharacter{0x2F, 0.75f})},
        {"76 body hot spot", h.m_i8BodyHeightHotSpot == 1},
        {"76 a body hot spot past the hot spots", level.m_apHeroes[1]->m_i8BodyHeightHotSpot == -1},
        {"the second hero's own floats", level.m_apHeroes[1]->m_Tuning.m_fUnread71 == 1000.0f + F(66)},
    };
    for (SRow const& r : aRows)
    {
        // EXPECT and not ASSERT, so one run names all the rows that failed to land.
        EXPECT_TRUE(r.m_bLanded) << r.m_szRow;
    }
    // PostLoad: the engines built, the input states allocated and zero.
    EXPECT_EQ(h.m_IAEngine.GetCount(), 3);
    EXPECT_EQ(h.m_AnimEngine.GetCount(), 4);
    // The loop below reads through this pointer, so a null one has to end the test here.
    ASSERT_NE(h.m_pu8InputStates, nullptr);
    EXPECT_EQ(h.m_u8InputCount, 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(h.m_pu8InputStates[i], 0);
    }
    // The whole log is compared: loading calls the child's first-time hook once and no other
    // logged hook, InitializeDatas being left to the caller.
    EXPECT_EQ(h.m_Log, (std::vector<std::string>{"ChildFirstTimeInitializeDatas"}));
}

TEST(IKHkHeroLevelTest, SaveWritesTheRowsItRead)
{
    SHeroLevel level;
    ASSERT_EQ(level.Import(), 1);
    CKLoadingManager& l = level.m_W.m_Loading;
    // The loaded objects under the handles their sources were written with.
    kwn::CHandleWriter& written = level.m_pWriter->m_Handles;
    // The saved hero refers to loaded objects, whose addresses differ from those of the sources.
    // Giving each loaded object its source's handle lets the two byte streams be compared
    // directly.
    kwn::CHandleWriter handles;
    std::pair<IKSerializable*, IKSerializable*> const aPairs[] = {
        {&level.m_GroupSource, l.GetInstance(4, 86, 0)},    {&level.m_aSpotSources[0], l.GetInstance(12, 173, 0)},
        {&level.m_aSpotSources[1], l.GetInstance(12, 173, 1)}, {&level.m_ShadowSource, l.GetInstance(6, 18, 0)},
        {&level.m_ItemSource, l.GetInstance(12, 900, 0)},
    };
    for (auto const& [pSource, pLoaded] : aPairs)
    {
        // at() throws if a source was never given a handle, so a pair missing from the level
        // cannot slip through as a zero handle.
        handles.m_Handles[pLoaded] = written.m_Handles.at(pSource);
    }
    kwn::COut saved(&handles);
    ASSERT_EQ(level.m_apHeroes[0]->Save(saved.File(), eSerializationLevel), 1);
    // What the file held, less the trail that was no trail (saved as none).
    SHeroRowsData rows = level.m_aRows[0];
    // One null entry and not an empty list: the trail array keeps its slot after the wrong class
    // is refused, and Save writes that slot out.
    rows.m_aRefs[4] = {nullptr};
    // The expected bytes name the source objects, so they go through the writer's original handles
    // and not through the remapped ones.
    kwn::COut expected(&written);
    ASSERT_TRUE(WriteHeroRows(expected.File(), rows));
    // The water wave's interval and speed with the rest: the saved hero loads back.
    EXPECT_EQ(saved.Take(), expected.Take());
}

TEST(IKHkHeroLevelTest, ReferencesAreClassChecked)
{
    {
        // A hero group of the wrong class fails the level.
        SHeroLevel level;
        // One bad hero out of two is enough to fail the import. Each case has its own block, so
        // its level is unloaded before the next one is built.
        level.m_aRows[1].m_pGroup = &level.m_aSpotSources[0];
        EXPECT_NE(level.Import(), 1);
    }
    {
        // Without a group too.
        SHeroLevel level;
        level.m_aRows[0].m_pGroup = nullptr;
        EXPECT_NE(level.Import(), 1);
    }
    {
        // Other references of the wrong class read as none.
        SHeroLevel level;
        // The wrong object stands first and a good hot spot second, to show that a refused
        // reference leaves a null in its own slot and does not shift the later ones down.
        level.m_aRows[0].m_aRefs[0] = {&level.m_ShadowSource, &level.m_aSpotSources[1]};
        level.m_aRows[0].m_apSingles[0] = &level.m_aSpotSources[0];
        // Single 0 is the shadow component and single 1 the animation dictionary; each is given an
        // object that exists in the level but has the wrong class.
        level.m_aRows[0].m_apSingles[1] = &level.m_ShadowSource;
        ASSERT_EQ(level.Import(), 1);
        CTestHero const& h = *level.m_apHeroes[0];
        EXPECT_EQ(h.m_ppHotSpots[0], nullptr);
        EXPECT_EQ(static_cast<IKSerializable*>(h.m_ppHotSpots[1]), level.m_W.m_Loading.GetInstance(12, 173, 1));
        EXPECT_EQ(h.m_pShadowCpnt, nullptr);
        EXPECT_EQ(h.m_pAnimDictionary, nullptr);
    }
}

TEST(IKHkHeroLevelTest, ArraysFollowTheGroupsCountsWhateverTheFileSays)
{
    // A group without particles or objects.
    CTestHeroGroup::s_NextCounts.m_u8Particles = 0;
    // The counts are static and have to be set before the fixture builds its group, which is why
    // the level sits in an inner scope.
    CTestHeroGroup::s_NextCounts.m_u8Objects = 0;
    {
        SHeroLevel level;
        // The file gives three hot spots (one dropped), no volume (all three
        // none), a particle the group does not have (dropped), no object.
        level.m_aRows[0].m_aRefs[0] = {&level.m_aSpotSources[1], &level.m_aSpotSources[0],
                                       &level.m_aSpotSources[1]};
        level.m_aRows[0].m_aRefs[2] = {};
        level.m_aRows[0].m_aRefs[3] = {};
        // Hero 1 lists no particle at all while hero 0 still lists one null entry, so the particle
        // array is checked for both an empty and an overlong list.
        level.m_aRows[1].m_aRefs[1] = {};
        level.m_aRows[1].m_aRefs[3] = {};
        ASSERT_EQ(level.Import(), 1);
        CTestHero const& h = *level.m_apHeroes[0];
        // Slots follow the order in the file: the list was spot 1, spot 0, spot 1, so slot 0 holds
        // instance 1, slot 1 holds instance 0, and the third entry has no slot.
        EXPECT_EQ(static_cast<IKSerializable*>(h.m_ppHotSpots[0]), level.m_W.m_Loading.GetInstance(12, 173, 1));
        EXPECT_EQ(static_cast<IKSerializable*>(h.m_ppHotSpots[1]), level.m_W.m_Loading.GetInstance(12, 173, 0));
        // The file listed no volume, yet index 2 can be read because the array is sized by the
        // group's count of three.
        ASSERT_NE(h.m_ppBoundings, nullptr);
        EXPECT_EQ(h.m_ppBoundings[2], nullptr);
        // Count 0: the particle array is made all the same, the object array is not.
        EXPECT_NE(h.m_ppParticles, nullptr);
        EXPECT_EQ(h.m_ppObjects, nullptr);
        EXPECT_NE(level.m_apHeroes[1]->m_ppParticles, nullptr);
    }
    // Static counts outlive the level, so the defaults are put back for the groups that later
    // tests build.
    CTestHeroGroup::s_NextCounts = SGroupCounts();
}
}  // namespace

namespace
{
// The recorded stick script: stretches of (frames, x, z, speed, fall).
std::vector<SStick> StickScript(float a_fSign)
{
    struct SStretch
    {
        int m_iFrames;
        SStick m_Stick;
    };
    // The lengths add up to 120 frames: 10 + 25 + 15 + 6 + 20 + 4 + 30 + 10. The sign mirrors x in
    // the second stretch and z in the third and seventh. The fall comes once with the stick pushed
    // and once with it at rest.
    SStretch const aStretches[] = {
        {10, {0.0f, 0.0f, 0.0f, false}},  {25, {a_fSign, 0.0f, 2.0f, false}},  {15, {0.6f, 0.8f * a_fSign, 3.0f, false}},
        {6, {0.6f, 0.8f, 3.0f, true}},    {20, {0.0f, 0.0f, 0.0f, false}},     {4, {0.0f, 0.0f, 0.0f, true}},
        {30, {-0.5f, a_fSign, 1.5f, false}}, {10, {0.0f, 0.0f, 0.0f, false}},
    };
    std::vector<SStick> script;
    for (SStretch const& s : aStretches)
    {
        // Each stretch becomes that many equal entries, so a frame number indexes the script
        // directly.
        script.insert(script.end(), size_t(s.m_iFrames), s.m_Stick);
    }
    return script;
}
}  // namespace

char const* qTestSourceDir();

// The fixture level's group and two heroes, updated by the life service for
// 120 frames of the stick script: the heroes move by stick x speed x dt and
// their engines' changes match the reviewed golden file beside this test.
TEST(IKHkHeroLevelTest, EndToEndTheLifeServiceRunsTheHeroesThroughTheStickScript)
{
    SHeroLevel level;
    ASSERT_EQ(level.Import(), 1);
    CKBundle bundle;
    // The bundle is tied to the loaded group before the heroes are attached to it.
    bundle.InitializeData(level.m_pGroup);
    CKServiceLife service;
    service.m_pFirstBundle = &bundle;
    // The heroes keep pointers to these scripts, so the array has to live through all the updates.
    std::vector<SStick> const aScripts[2] = {StickScript(1.0f), StickScript(-1.0f)};
    // The frame loop indexes both scripts up to 119 without a check. Checking one length is
    // enough, since the sign does not change how long a stretch is.
    ASSERT_EQ(aScripts[0].size(), 120u);
    CVector3 avExpected[2];
    for (int i = 0; i < 2; ++i)
    {
        CTestHero& hero = *level.m_apHeroes[i];
        hero.SectorLoaded(hero.m_i32Sector);
        bundle.AttachLife(&hero);
        hero.InitializeDatas(true);
        hero.m_pScript = &aScripts[i];
        // Whatever the set-up logged is dropped, so the compared text starts with frame 0.
        hero.m_Log.clear();
        // The expected path starts where InitializeDatas is to put the hero; for hero 0 that is x
        // 1.5 and z -2.5.
        avExpected[i] = hero.m_InitialState.m_vPosition;
    }
    level.m_pGroup->SectorLoaded(level.m_pGroup->m_i32Sector);
    kwn::Log().clear();
    float const fDelta = 1.0f / 30.0f;
    kgl::CFxClock time(IKTime::eRunning, fDelta, fDelta, fDelta);
    std::string sLog;
    for (unsigned uFrame = 0; uFrame < 120; ++uFrame)
    {
        for (int i = 0; i < 2; ++i)
        {
            CTestHero& hero = *level.m_apHeroes[i];
            SStick const& stick = aScripts[i][uFrame];
            // Set before the service runs, so that the hero and the check below use the same
            // script entry.
            hero.m_uFrame = uFrame;
            // The animations follow the stick: run while it pushes, jump while falling.
            hero.m_aabWant[eAnim][0] = true;
            // Animation 0 is wanted on every frame and the other two come on top of it, so several
            // can be wanted at once and the engine has to choose.
            hero.m_aabWant[eAnim][1] = stick.m_fX != 0.0f || stick.m_fZ != 0.0f;
            hero.m_aabWant[eAnim][2] = stick.m_bFall;
        }
        // A single call updates both heroes through the bundle; the test never updates a hero
        // itself.
        service.Update(&time);
        for (int i = 0; i < 2; ++i)
        {
            CTestHero& hero = *level.m_apHeroes[i];
            SStick const& stick = aScripts[i][uFrame];
            // The expected position is summed frame by frame like the hero's own, which keeps
            // rounding within the tolerance. In the second stretch hero 0 gains 1 x 2 / 30, about
            // 0.067 a frame, and so goes from 1.5 to about 3.167 in 25 frames. The stick is not
            // normalised.
            avExpected[i].x += stick.m_fX * stick.m_fSpeed * fDelta;
            avExpected[i].z += stick.m_fZ * stick.m_fSpeed * fDelta;
            ASSERT_NEAR(hero.m_vPosition.x, avExpected[i].x, 1e-5f) << "hero " << i << " frame " << uFrame;
            ASSERT_NEAR(hero.m_vPosition.z, avExpected[i].z, 1e-5f) << "hero " << i << " frame " << uFrame;
            for (std::string const& s : hero.m_Log)
            {
                // Update entries are left out, so the golden text holds the changes and not a line
                // for each running update.
                if (s.find(" update ") == std::string::npos)
                {
                    sLog += "frame " + std::to_string(uFrame) + " hero " + std::to_string(i) + ": " + s + "\n";
                }
            }
            // Emptied after each frame, or earlier entries would be written again under later
            // frame numbers.
            hero.m_Log.clear();
        }
    }
    std::string const sGolden = std::string(qTestSourceDir()) + "/IKHkHeroEndToEnd_golden.txt";
    // The log is compared as exact text, so the order of the entries counts as well as their
    // content.
    EXPECT_EQ(sLog, qReferenceText(sGolden, sLog)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (int i = 0; i < 2; ++i)
    {
        // The heroes leave the bundle while both still exist: at the end of the test the bundle is
        // destroyed first, and the level unloads its heroes after that.
        bundle.DetachLife(level.m_apHeroes[i]);
    }
}
