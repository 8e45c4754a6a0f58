// The game's hero group off the frame: registration, the answers it gives the
// hero base, its record with the beacon list, its messages and the leader
// particle.
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// The group record after the hero base's, as the content writes it.
struct SR5GroupRecordFields
{
    // R5GroupFile writes the fields in this order. The defaults alone give a loadable record with
    // null references and no beacon.
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pSecond = nullptr;
    // Written as one 16-byte block. The four values differ and are exact in binary, so a swapped
    // field shows up and the plain equality checks after a load are sound.
    float m_af[4] = {0.25f, 0.5f, 1.5f, 2.0f};
    IKSerializable* m_apCombos[3] = {};
    // Written as it stands and not taken from m_Beacons, so a case can announce more beacons than
    // really follow.
    uint32_t m_u32Count = 0;
    std::vector<IKSerializable*> m_Beacons;
};

// Builds the bytes of a whole group file in memory: the hero base's two parts with zero places,
// then the two references, the four floats, the three combos, the beacon count and the beacons. A
// failed write fails the running test, but the bytes written so far are still returned.
std::vector<unsigned char> R5GroupFile(SR5GroupRecordFields const& a_F)
{
    CKTestMemFile file;
    khero::SGroupRecord base;
    base.m_u8Places = 0;
    EXPECT_TRUE(khero::WriteGroupBasics(&file, nullptr) && khero::WriteGroupRecord(&file, base, 0));
    // The chain of && stops at the first failed write, so nothing later lands at a shifted
    // position.
    bool bOk = KWriteReference(&file, a_F.m_pSounds) && KWriteReference(&file, a_F.m_pSecond) &&
               file.Write(a_F.m_af, 16) == 16;
    for (IKSerializable* p : a_F.m_apCombos)
    {
        bOk = bOk && KWriteReference(&file, p);
    }
    bOk = bOk && file.Write(&a_F.m_u32Count, 4) == 4;
    for (IKSerializable* p : a_F.m_Beacons)
    {
        bOk = bOk && KWriteReference(&file, p);
    }
    EXPECT_TRUE(bOk);
    return file.m_Bytes;
}

// A combo component of the given ident, or of another kind.
template <unsigned TId>
class CR5GroupComboDouble : public TKTestClass<6, TId, IKSerializable>
{
public:
    // The doubles hold no data: the group only refers to them, so all that matters is the ident
    // they answer with.
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
};
}  // namespace

TEST(CKGrpR5HeroTest, RegisteredAsTheGamesHeroGroupWithAnEmptyBeaconList)
{
    CKTestWorld world;
    // Created by class type 4 and class ID 86, not by name, so a missing registration shows as
    // null here. The two make the ident 86 * 64 + 4 = 5508 that is tested below.
    IKBaseClass* pObject = world.m_Factory.CreateClass(4, 86);
    ASSERT_NE(pObject, nullptr);
    auto* pGroup = dynamic_cast<CKGrpR5Hero*>(pObject);
    ASSERT_NE(pGroup, nullptr);
    // 5508 is the class's own ident and the rest are other kinds it must also answer to, since
    // callers cast on the strength of this test alone.
    for (unsigned uIdent : {5508u, 5444u, 4u, 382u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(pGroup->IsKindOfClass(uIdent)) << uIdent;
    }
    // 5572 is 87 * 64 + 4, the next class ID of the same type: sharing the type must not be
    // enough.
    EXPECT_FALSE(pGroup->IsKindOfClass(5572u));
    EXPECT_EQ(KMakeIdent(pGroup->GetClassType(), pGroup->GetClassID()), 5508u);
    EXPECT_EQ(pGroup->GetParentClassID(), 1);
    EXPECT_EQ(pGroup->GetGroupType(), 0);
    EXPECT_EQ(pGroup->GetBeaconCount(), 0u);
    // A fresh group has room for 20 beacons before any load; a loaded list brings its own
    // capacity.
    EXPECT_EQ(pGroup->GetBeaconCapacity(), 20u);
    EXPECT_EQ(pGroup->GetBeacon(0), nullptr);
    // The factory made the object, so it goes back to the factory and is not deleted here.
    world.m_Factory.DeleteClass(pObject);
}

TEST(CKGrpR5HeroTest, AnswersTheHeroBaseFromItsTables)
{
    CKGrpR5Hero group;
    // One row for each query that takes a hero index and answers a byte. The member pointer lets a
    // single loop check them all.
    struct SRow
    {
        char const* m_szQuery;
        uint8_t (CKGrpR5Hero::*m_pfQuery)(uint8_t) const;
        // The expected answers for heroes 0, 1 and 2. 255 stands for "none", as for the global
        // volume of hero 2, who has no volumes at all.
        int m_aiHero[3];
    };
    SRow const aRows[] = {
        {"hot spots", &CKGrpR5Hero::GetChildNumberOfHotSpots, {8, 9, 1}},
        {"particles", &CKGrpR5Hero::GetChildNumberOfParticles, {11, 10, 2}},
        {"volumes", &CKGrpR5Hero::GetChildNumberOfBoundings, {7, 7, 0}},
        {"objects", &CKGrpR5Hero::GetChildNumberOfObjects, {0, 0, 0}},
        {"trails", &CKGrpR5Hero::GetChildNumberOfTrails, {6, 5, 1}},
        {"speed modes", &CKGrpR5Hero::GetChildNumberOfSpeedModes, {8, 8, 6}},
        {"classic speed modes", &CKGrpR5Hero::GetChildNumberOfClassicSpeedModes, {4, 4, 4}},
        {"jumps", &CKGrpR5Hero::GetChildNumberOfJumps, {2, 2, 2}},
        {"global volume", &CKGrpR5Hero::GetChildGlobalBoundingIndex, {0, 0, 255}},
        {"swim mode", &CKGrpR5Hero::GetChildSwimFirstSpeedMode, {6, 6, 4}},
    };
    for (SRow const& r : aRows)
    {
        for (uint8_t h = 0; h < 3; ++h)
        {
            // The cast to int makes a failure print a number; a uint8_t would be printed as a
            // character.
            EXPECT_EQ(int((group.*r.m_pfQuery)(h)), r.m_aiHero[h]) << r.m_szQuery << " of hero " << int(h);
        }
    }
    int const aiCommonParticle[3] = {2, 2, 255};
    for (uint8_t h = 0; h < 3; ++h)
    {
        EXPECT_EQ(int(group.GetChildCommonParticleFirstIndex(h, 0)), aiCommonParticle[h]) << int(h);
        EXPECT_EQ(int(group.GetChildCommonParticleFirstIndex(h, 1)), 255) << "one common particle only";
    }
    EXPECT_EQ(group.GetChildNumberOfHeros(), 3);
    EXPECT_EQ(group.GetChildNumberOfPlayers(), 1);
    std::string const sName = group.GetChildInputName();
    // The hex escape ends by itself at the r, which is no hex digit. The size of 8 below would be
    // 9 if the name were stored as UTF-8.
    EXPECT_EQ(sName, std::string("R5 H\xE9ros"));
    EXPECT_EQ(sName.size(), 8u) << "one Latin-1 byte for the accented letter";
    EXPECT_EQ(group.GetChildNumberOfInputs(), 15);
    EXPECT_EQ(group.GetChildNumberOfInputActions(), 12);
    EXPECT_EQ(group.GetChildNumberOfInputCombos(), 3);
    std::vector<int> inputs, sounds;
    // Eight questions for seven common inputs and seven common sounds: the last one checks the
    // "none" answers, 255 for an input and c_u16NoFirstIndex for a sound.
    for (uint8_t i = 0; i < 8; ++i)
    {
        inputs.push_back(group.GetChildInputCommonIndex(i));
        sounds.push_back(group.GetChildCommonSoundFirstIndex(i));
    }
    EXPECT_EQ(inputs, (std::vector<int>{0, 1, 2, 3, 5, 4, 11, 255}));
    EXPECT_EQ(sounds, (std::vector<int>{0, 2, 4, 6, 7, 8, 29, IKHkHero::c_u16NoFirstIndex}));
    EXPECT_EQ(group.GetChildNumberOfAnims(), 66);
    EXPECT_EQ(group.GetChildNumberOfSounds(), 30);
    ASSERT_EQ(group.GetChildNumberOfGroundMaterial(), 2);
    uint8_t const au8Materials[2][3] = {{1, 1, 1}, {0, 1, 1}};
    for (uint8_t m = 0; m < 2; ++m)
    {
        SHeroGroundMaterialProperties const* p = group.GetChildGroundMaterialProperties(m);
        // Stops the test on null, because memcmp below would read through it.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, au8Materials[m], 3), 0) << int(m);
    }
    // Index 2 is one past the last material and must give null, not the bytes behind the table.
    EXPECT_EQ(group.GetChildGroundMaterialProperties(2), nullptr);
    // The hero's four tables, with their row counts.
    EXPECT_EQ(group.GetChildIAStateProperties(), CKHkR5Hero::IAStateTable());
    // Pointers are compared, not contents: the group must hand out the hero's own tables and not
    // copies that could drift apart from them.
    EXPECT_EQ(group.GetChildFightStateProperties(), CKHkR5Hero::FightStateTable());
    EXPECT_EQ(group.GetChildDynamicStateProperties(), CKHkR5Hero::DynamicStateTable());
    EXPECT_EQ(group.GetChildAnimStateProperties(), CKHkR5Hero::AnimStateTable());
    EXPECT_EQ(group.GetChildNumberOfIAStates(), 11);
    EXPECT_EQ(group.GetChildNumberOfFightStates(), 12);
    EXPECT_EQ(group.GetChildNumberOfDynamicStates(), 8);
    EXPECT_EQ(group.GetChildNumberOfAnimStates(), 21);
}

TEST(CKGrpR5HeroTest, RecordRoundTripsWithItsBeaconListAndRefusesCountsBeyondTheFile)
{
    CKSoundDictionaryID sounds;
    khero::CTestHero second;
    // The three idents are the ones the load expects in the first, second and third combo place;
    // the mixed-up record further down depends on them being different.
    CR5GroupComboDouble<60> twister;
    CR5GroupComboDouble<61> rain;
    CR5GroupComboDouble<63> lightning;
    CKExtendedMarkerBeacon aBeacons[3];
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Count;
        uint32_t m_u32Capacity;
    };
    // Without beacons the default room of 20 stays. Otherwise the capacity is exactly the count
    // read, so three beacons give 3 and not 20.
    for (SCase const& c : {SCase{"none", 0, 20}, SCase{"one", 1, 1}, SCase{"three", 3, 3}})
    {
        SCOPED_TRACE(c.m_szCase);
        SR5GroupRecordFields f;
        f.m_pSounds = &sounds;
        f.m_pSecond = &second;
        f.m_apCombos[0] = &twister;
        f.m_apCombos[1] = &rain;
        f.m_apCombos[2] = &lightning;
        f.m_u32Count = c.m_u32Count;
        for (uint32_t i = 0; i < c.m_u32Count; ++i)
        {
            f.m_Beacons.push_back(&aBeacons[i]);
        }
        std::vector<unsigned char> const bytes = R5GroupFile(f);
        CKGrpR5Hero group;
        CKTestMemFile in(bytes);
        ASSERT_EQ(group.Load(&in, eSerializationLevel), 1);
        EXPECT_EQ(group.m_pSoundDictionary, &sounds);
        EXPECT_EQ(group.m_pSecondReference, &second);
        EXPECT_EQ(group.m_fSwitchDelayFight, 0.25f);
        EXPECT_EQ(group.m_fSwitchDelay, 0.5f);
        EXPECT_EQ(group.m_fSwitchCooldown, 1.5f);
        EXPECT_EQ(group.m_fBiteMaxTime, 2.0f);
        EXPECT_EQ(group.m_pComboTwister, &twister);
        EXPECT_EQ(group.m_pComboMonolithRain, &rain);
        EXPECT_EQ(group.m_pComboLightning, &lightning);
        EXPECT_EQ(group.GetBeaconCount(), c.m_u32Count);
        EXPECT_EQ(group.GetBeaconCapacity(), c.m_u32Capacity);
        for (uint32_t i = 0; i < c.m_u32Count; ++i)
        {
            EXPECT_EQ(group.GetBeacon(i), &aBeacons[i]);
        }
        // The group's own part, after the hero base's record.
        CKTestMemFile out;
        ASSERT_EQ(group.Save(&out, eSerializationLevel), 1);
        // The size of the group's own part with 8 bytes for a reference: 16 + 16 + 24 + 4 = 60
        // without beacons, 68 with one and 84 with three.
        size_t const uOwn = size_t(8 * 2 + 16 + 8 * 3 + 4 + 8 * c.m_u32Count);
        // Must hold before the next check, whose iterators step back uOwn bytes from the end.
        ASSERT_GE(out.m_Bytes.size(), uOwn);
        // Only the tails are compared, counted from the end, so the check does not depend on how
        // long the hero base's part is.
        EXPECT_EQ(std::vector<unsigned char>(out.m_Bytes.end() - std::ptrdiff_t(uOwn), out.m_Bytes.end()),
                  std::vector<unsigned char>(bytes.end() - std::ptrdiff_t(uOwn), bytes.end()));
        // Destroy must forget the list but leave the beacons alone: they are locals of this test
        // and serve the next case again.
        group.Destroy();
        EXPECT_EQ(group.GetBeaconCount(), 0u);
        EXPECT_EQ(group.GetBeacon(0), nullptr);
    }

    // Other kinds where a combo or a beacon belongs are dropped, not kept.
    SR5GroupRecordFields odd;
    // Each is a genuine combo, but one place off, so only the ident can tell that it does not
    // belong there.
    odd.m_apCombos[0] = &rain;
    odd.m_apCombos[1] = &lightning;
    odd.m_apCombos[2] = &twister;
    odd.m_u32Count = 2;
    // A hero stands where the first beacon belongs, followed by a proper beacon.
    odd.m_Beacons = {&second, &aBeacons[1]};
    CKGrpR5Hero dropped;
    CKTestMemFile oddFile(R5GroupFile(odd));
    ASSERT_EQ(dropped.Load(&oddFile, eSerializationLevel), 1);
    EXPECT_EQ(dropped.m_pComboTwister, nullptr);
    EXPECT_EQ(dropped.m_pComboMonolithRain, nullptr);
    EXPECT_EQ(dropped.m_pComboLightning, nullptr);
    // The dropped beacon still counts and leaves a null in its place, so the second one keeps
    // index 1. Code that walks the list must therefore expect null below the count.
    ASSERT_EQ(dropped.GetBeaconCount(), 2u);
    EXPECT_EQ(dropped.GetBeacon(0), nullptr);
    EXPECT_EQ(dropped.GetBeacon(1), &aBeacons[1]);

    // A count the rest of the file cannot hold, and every cut: refused,
    // nothing kept.
    SR5GroupRecordFields huge;
    huge.m_pSounds = &sounds;
    // The count promises about four thousand million references where one follows. It has to be
    // checked against what is left of the file before any room is made for it.
    huge.m_u32Count = 0xFFFFFFFFu;
    huge.m_Beacons = {&aBeacons[0]};
    std::vector<std::vector<unsigned char>> bad = {R5GroupFile(huge)};
    SR5GroupRecordFields full;
    full.m_pSounds = &sounds;
    full.m_u32Count = 2;
    full.m_Beacons = {&aBeacons[0], &aBeacons[1]};
    std::vector<unsigned char> const whole = R5GroupFile(full);
    // Holds the hero base's part alone; its size tells where the group's own part begins.
    CKTestMemFile head;
    khero::SGroupRecord base;
    base.m_u8Places = 0;
    ASSERT_TRUE(khero::WriteGroupBasics(&head, nullptr) && khero::WriteGroupRecord(&head, base, 0));
    // Cuts at each length from no byte of the own part up to one byte short of the whole, so every
    // field is met both missing and half read.
    for (size_t u = head.m_Bytes.size(); u < whole.size(); ++u)
    {
        bad.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(u));
    }
    for (size_t u = 0; u < bad.size(); ++u)
    {
        // The record with the huge count was put in first, so index 0 is that one and the rest are
        // cuts.
        SCOPED_TRACE(u == 0 ? std::string("count 0xFFFFFFFF") : "cut at " + std::to_string(bad[u].size()));
        CKGrpR5Hero refused;
        CKTestMemFile file(bad[u]);
        EXPECT_EQ(refused.Load(&file, eSerializationLevel), 0);
        EXPECT_EQ(refused.GetBeaconCount(), 0u);
        EXPECT_EQ(refused.GetBeacon(0), nullptr);
        // Most cuts come after the dictionary's reference, which was then read well. It must still
        // be null: a refused load may not leave half a record behind.
        EXPECT_EQ(refused.m_pSoundDictionary, nullptr);
        // Destroy has to cope with a group whose load was refused.
        refused.Destroy();
    }
    // Other serialisation types read only the base.
    CKGrpR5Hero game;
    CKTestMemFile gameFile(whole);
    // The same bytes load with success here, and the own part that follows the base's is left
    // unread.
    ASSERT_EQ(game.Load(&gameFile, eSerializationGame), 1);
    EXPECT_EQ(game.m_pSoundDictionary, nullptr);
    EXPECT_EQ(game.GetBeaconCount(), 0u);
}

namespace
{
// Three of the game's heroes in the group: Corlan leads, the others follow.
struct SR5GroupOfThree
{
    SR5GroupOfThree()
    {
        // The fixture never deletes this array itself; it is handed to the group.
        m_Group.m_ppHeros = new IKHkHero*[3]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = 3;
        for (uint8_t i = 0; i < 3; ++i)
        {
            m_aHeroes[i].m_u8HeroIndex = i;
            m_aHeroes[i].m_u8LeaderIndex = 0;
            m_aHeroes[i].m_pHeroGroup = &m_Group;
            // Only the first two can lead. The third hero can only follow, which the leader tests
            // below rely on.
            m_aHeroes[i].m_Abilities.m_u8CanBecomeLeader = i < 2 ? 1 : 0;
        }
        // Called only now, when the heroes, their indices and their leader marks are in place; the
        // second call sorts them into leaders and followers.
        m_Group.FirstTimeInitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
    }
    ~SR5GroupOfThree()
    {
        // The particle tables belong to the test and may already be gone, so they are let go
        // without being read. The group pointer goes too, because m_Group is destroyed before the
        // heroes.
        for (CKHkR5Hero& hero : m_aHeroes)
        {
            hero.m_ppParticles = nullptr;
            hero.m_pHeroGroup = nullptr;
        }
        m_Group.Destroy();
    }
    CKHkR5Hero m_aHeroes[3];
    // Declared after the heroes so that it is destroyed first, while the heroes it points to still
    // exist.
    CKGrpR5Hero m_Group;
};

// The switch key, stroked or not.
class CHeroSticksForGroup : public IKVirtualSticks
{
public:
    // Takes the place of the installed sticks for its lifetime and remembers them, so the
    // destructor can put them back even when the test ends early.
    CHeroSticksForGroup() : m_pPrevious(IKVirtualSticks::Get()) { IKVirtualSticks::Install(this); }
    ~CHeroSticksForGroup() override { IKVirtualSticks::Install(m_pPrevious); }
    // A copy would put the previous sticks back when it died, while the original was still in use.
    CHeroSticksForGroup(CHeroSticksForGroup const&) = delete;
    CHeroSticksForGroup& operator=(CHeroSticksForGroup const&) = delete;
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    // Answers for the switch key alone, so no other pad action can disturb a test.
    bool GetJustStroke(unsigned a_uAction) const override { return m_bSwitch && a_uAction == eKeySwitchHero; }
    bool m_bSwitch = false;

private:
    IKVirtualSticks* m_pPrevious;
};
}  // namespace

TEST(CKGrpR5HeroTest, MessagesReleaseTheFreezeMarkDeathAndPassSpecialAnswersOn)
{
    uint32_t const u32Frozen = CKGrpR5Hero::c_u32FreezeStatus;
    uint32_t const u32Ctrl = CKGrpR5Hero::c_u32PadFrozen | CKGrpR5Hero::c_u32NextLeader;
    struct SCase
    {
        unsigned short m_u16Id;
        // Handed over as the pointer value itself: for the leader messages it is a hero index, not
        // an address.
        uintptr_t m_uData;
        unsigned m_uAnswer;
        int m_iReleased;  // the hero released from the freeze, -1 none
        bool m_bDead;
    };
    SCase const aCases[] = {
        {0x0C02, 0, 0, 1, false},  // Corlan takes over: Grummet released
        {0x0C03, 1, 0, 0, false},  // Grummet takes over: Corlan released
        {0x0C04, 1, 0, 0, false},
        {0x0C02, 7, 2, -1, false},  // no such hero: the base's refusal passed on
        {0x1000, 0, 0, -1, false},
        {0x1004, 0, 0, -1, false},
        {0x1005, 0, 1, -1, false},
        {0x2601, 0, 0, -1, true},
        {0x2600, 0, 1, -1, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_u16Id) + " data " + std::to_string(c.m_uData));
        // A new group for each case, so that neither cleared bits nor a death carry over to the
        // next.
        SR5GroupOfThree g;
        for (CKHkR5Hero& hero : g.m_aHeroes)
        {
            // All heroes start frozen, so a bit found clear afterwards was cleared by the message.
            hero.m_u32DynamicFlags |= u32Frozen;
            hero.m_u32ControlFlags |= u32Ctrl;
        }
        EXPECT_EQ(g.m_Group.MessageProc(c.m_u16Id, reinterpret_cast<void*>(c.m_uData)), c.m_uAnswer);
        for (int h = 0; h < 2; ++h)
        {
            // The base's own leader change may clear a new leader's status
            // bits; the control bits are the group's alone.
            bool const bReleased = h == c.m_iReleased;
            if (bReleased)
            {
                EXPECT_EQ(g.m_aHeroes[h].m_u32DynamicFlags & u32Frozen, 0u) << h;
            }
            EXPECT_EQ(g.m_aHeroes[h].m_u32ControlFlags & u32Ctrl, bReleased ? 0u : u32Ctrl) << h;
        }
        EXPECT_EQ((g.m_aHeroes[0].ui32ActionFlags & CKHkR5Hero::c_u32ActionDead) != 0, c.m_bDead);
    }
    // Without a leader the death is not taken.
    SR5GroupOfThree none;
    // Empties the first leader place while the heroes stay in the group, so the death message
    // finds nobody to mark.
    none.m_Group.m_ppLeaders[0] = nullptr;
    EXPECT_EQ(none.m_Group.MessageProc(0x2601, nullptr), 1u);
    for (CKHkR5Hero const& hero : none.m_aHeroes)
    {
        EXPECT_EQ(hero.ui32ActionFlags & CKHkR5Hero::c_u32ActionDead, 0u);
    }
}

TEST(CKGrpR5HeroTest, ALeaderChangeStartsTheNewLeadersParticleOnlyForTheHumanHeroes)
{
    SR5GroupOfThree g;
    // All three heroes get 11 nodes, the largest count in the particle table, so a wrong index
    // shows up as a wrong pair and not as a bad read.
    CParticlesNodeFx aNodes[3][11];
    IKSerializable* aapParticles[3][11] = {};
    for (int h = 0; h < 3; ++h)
    {
        for (int n = 0; n < 11; ++n)
        {
            aapParticles[h][n] = &aNodes[h][n];
        }
        g.m_aHeroes[h].m_ppParticles = aapParticles[h];
    }
    // Lists the (hero, node) pairs that were started and clears their flags, so that each call
    // reports only what happened since the one before.
    auto Impulsed = [&]() {
        std::vector<std::pair<int, int>> out;
        for (int h = 0; h < 3; ++h)
        {
            for (int n = 0; n < 11; ++n)
            {
                if (aNodes[h][n].m_ui32Flags & CParticlesNodeFx::eFlagImpulse)
                {
                    out.emplace_back(h, n);
                    aNodes[h][n].m_ui32Flags &= ~CParticlesNodeFx::eFlagImpulse;
                }
            }
        }
        return out;
    };
    using VP = std::vector<std::pair<int, int>>;
    g.m_Group.ChildChangeLeader(0);
    // Hero 0 starts node 9 and hero 1 starts node 8. Hero 2 starts none, although its table is
    // filled in.
    EXPECT_EQ(Impulsed(), (VP{{0, 9}}));
    g.m_Group.ChildChangeLeader(1);
    EXPECT_EQ(Impulsed(), (VP{{1, 8}}));
    g.m_Group.ChildChangeLeader(2);
    EXPECT_EQ(Impulsed(), VP{});
    // Outside the game's three, even when the data lists a fourth hero:
    // nothing, and no read past the tables.
    CKHkR5Hero fourth;
    fourth.m_u8HeroIndex = 3;
    // Borrows the third hero's nodes, because Impulsed looks only at aNodes: a particle started by
    // mistake would be seen there.
    fourth.m_ppParticles = aapParticles[2];
    delete[] g.m_Group.m_ppHeros;
    g.m_Group.m_ppHeros = new IKHkHero*[4]{&g.m_aHeroes[0], &g.m_aHeroes[1], &g.m_aHeroes[2], &fourth};
    g.m_Group.m_u8HeroCount = 4;
    // 3 is within the hero count but past the game's three; 200 and 255 are past both.
    for (uint8_t u8 : {3, 200, 255})
    {
        g.m_Group.ChildChangeLeader(u8);
        EXPECT_EQ(Impulsed(), VP{}) << int(u8);
    }
    // This hero is not in the fixture's array, so the fixture's destructor would not let go of the
    // borrowed table.
    fourth.m_ppParticles = nullptr;
    // A hero whose leader index is outside the table has no leader hook.
    g.m_aHeroes[1].m_u8LeaderIndex = 9;
    EXPECT_EQ(g.m_aHeroes[1].GetLeaderHook(), nullptr);
    g.m_aHeroes[1].m_u8LeaderIndex = 255;
    EXPECT_EQ(g.m_aHeroes[1].GetLeaderHook(), nullptr);
    g.m_aHeroes[1].m_u8LeaderIndex = 0;
    EXPECT_EQ(g.m_aHeroes[1].GetLeaderHook(), &g.m_aHeroes[0]);
}

TEST(CKGrpR5HeroTest, LifecycleResetsTheSwitchMakesTheRefusal2DAndResetsTheBeacons)
{
    CKSound aSounds[2];
    CKSound* apSounds[2] = {&aSounds[0], &aSounds[1]};
    CKSoundDictionaryID sounds;
    // The dictionary only borrows the local array, which is why it is taken away again after
    // Destroy.
    sounds.m_ppSounds = apSounds;
    sounds.m_u32Count = 2;
    CKExtendedMarkerBeacon aBeacons[2];
    aBeacons[0].m_u32Switch = CKExtendedMarkerBeacon::c_u32InitiallyOn;  // off, on at first
    aBeacons[1].m_u32Switch = CKExtendedMarkerBeacon::c_u32On;           // on, off at first
    SR5GroupRecordFields f;
    f.m_pSounds = &sounds;
    f.m_u32Count = 2;
    f.m_Beacons = {&aBeacons[0], &aBeacons[1]};
    CKGrpR5Hero group;
    CKTestMemFile in(R5GroupFile(f));
    ASSERT_EQ(group.Load(&in, eSerializationLevel), 1);
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(aSounds[1].GetFlags() & CKSound::eFlag2D, uint32_t(CKSound::eFlag2D)) << "the refusal";
    EXPECT_EQ(aSounds[0].GetFlags() & CKSound::eFlag2D, 0u) << "the accepted switch keeps its place";
    // Sets each beacon from its initial bit, not its current one: the first goes from off to on,
    // the second from on to off.
    group.SetDefaultState(false);
    EXPECT_TRUE(aBeacons[0].IsOn());
    EXPECT_FALSE(aBeacons[1].IsOn());
    group.Destroy();
    sounds.m_ppSounds = nullptr;  // the test's own array
    sounds.m_u32Count = 0;
    // A switch pending and a cooldown running: Start (through Restart) and
    // Restart both end them.
    SR5GroupOfThree g;
    CHeroSticksForGroup sticks;
    g.m_Group.m_fSwitchDelay = 0.5f;
    g.m_Group.m_fSwitchCooldown = 0.5f;
    for (void (CKGrpR5Hero::*pfReset)() : {&CKGrpR5Hero::Start, &CKGrpR5Hero::Restart})
    {
        // Set again in each round, so that the second press does not depend on what the first
        // reset left of the flag.
        g.m_aHeroes[0].m_u32DynamicFlags |= IKHkHero::eDynInAir;  // airborne: taken without a ground
        sticks.m_bSwitch = true;
        g.m_Group.TransformLeaderPadActions();
        // Proves that a switch really is pending; without it the zeros below would say nothing
        // about the reset.
        ASSERT_EQ(g.m_Group.GetSwitchCountdown(), 0.5f);
        (g.m_Group.*pfReset)();
        EXPECT_EQ(g.m_Group.GetSwitchCountdown(), 0.0f);
        EXPECT_EQ(g.m_Group.GetSwitchCooldownLeft(), 0.0f);
    }
}
