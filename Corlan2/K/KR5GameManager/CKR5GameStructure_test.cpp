// The game's structure, stages and game states: their records read from
// memory files of raw references, the memory-card record written and read
// back, the snapshot taken from and given back to the structure, and the
// counts over the stages. The profile's answers come from a test host.
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"

namespace
{
// Writes a record; references are raw (the file has no saving interface).
class CR5gsWriter
{
public:
    // Copies the value's own bytes, so the argument's type fixes the field's width. That is why
    // callers spell out uint32_t(2) or uint8_t(1) instead of passing a plain literal.
    template <class T>
    CR5gsWriter& Put(T const& a_Value)
    {
        m_File.Write(&a_Value, sizeof a_Value);
        return *this;
    }
    CR5gsWriter& Ref(IKSerializable* a_pObject)
    {
        KWriteReference(&m_File, a_pObject);
        return *this;
    }
    CR5gsWriter& Common(char const* a_szName, uint32_t a_u32Flags)
    {
        // The name is stored as a signed 16-bit length and then its characters without a
        // terminator; "stage" takes 2 + 5 bytes, and the flags follow directly.
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        Put(i16Length);
        m_File.Write(a_szName, static_cast<unsigned>(i16Length));
        return Put(a_u32Flags);
    }
    CR5gsWriter& Guid()
    {
        CGuid{}.Save(&m_File);
        return *this;
    }
    CR5gsWriter& Bytes(std::vector<uint8_t> const& a_Bytes)
    {
        // No length is written in front of the bytes, so a reader has to know the count from
        // elsewhere.
        for (uint8_t u8 : a_Bytes)
        {
            Put(u8);
        }
        return *this;
    }
    // Gives the current write position, which the level-entry test needs to work out the end
    // positions it stores in the record.
    uint32_t Tell() { return static_cast<uint32_t>(m_File.Tell()); }
    std::vector<unsigned char> const& Data() const { return m_File.m_Bytes; }

private:
    CKTestMemFile m_File;
};

// The profile's answers for the structure's health.
class CR5gsHost : public CKTestLevelHost
{
public:
    // The answers are read from the fields at each call, so a test can change the host between two
    // resets without building a new one.
    unsigned GetCurrentDifficultyLvl() override { return m_uDifficulty; }
    unsigned GetHeartCount() override { return m_uHearts; }
    unsigned GetStoredHealth() override { return m_uStoredHealth; }
    unsigned GetStoredShield() override { return m_uStoredShield; }
    unsigned m_uDifficulty = 1;
    unsigned m_uHearts = 4;
    unsigned m_uStoredHealth = 0;
    unsigned m_uStoredShield = 0;
};

// A stage's base game block with no modules and no spawn points.
void R5gsStageBase(CR5gsWriter& a_rW, char const* a_szName, uint32_t a_u32Flags)
{
    // The order is the contract with the stage's loader: name and flags, a null reference, a
    // 32-bit value, a GUID, then the two zero counts. The stage's own lists must follow straight
    // after.
    a_rW.Common(a_szName, a_u32Flags).Ref(nullptr).Put(int32_t(3)).Guid().Put(uint32_t(0)).Put(uint32_t(0));
}

// A state's base game block with no stages and no modules.
void R5gsStateBase(CR5gsWriter& a_rW, uint32_t a_u32Flags)
{
    // Two null references come before the two zero counts. The state's helmet, video and area
    // lists start right behind this block.
    a_rW.Common("state", a_u32Flags).Ref(nullptr).Ref(nullptr).Put(uint32_t(0)).Put(uint32_t(0));
}

template <class T>
void R5gsMark(T& a_rObject, bool a_bPresent, bool a_bDone)
{
    // Assigns the whole flags word, so other bits, such as the 0x4 bit on shopping areas, are
    // cleared as well.
    a_rObject.m_u32Flags = (a_bPresent ? c_u32GameObjectResident : 0) | (a_bDone ? c_u32GameObjectState : 0);
}

// Follows one stage through its life: the game record fills the lists, the level record appends to
// them, and destroying the level data cuts them back to the game's entries.
TEST(CKR5GameStage, ReadsItsGameListsThenAppendsTheLevelsAndDropsThemAgain)
{
    CKR5DiamondHelmet aHelmets[3];
    CKR5Video aVideos[2];
    CKR5ShoppingArea aAreas[1];
    // Helmet 2, video 1 and the area are left out on purpose. They arrive with the level record
    // and serve as the entries that are not present in the counts below.
    for (auto* p : {static_cast<IKGameObject*>(&aHelmets[0]), static_cast<IKGameObject*>(&aHelmets[1]),
                    static_cast<IKGameObject*>(&aVideos[0])})
    {
        p->m_u32Flags = c_u32GameObjectResident;
    }
    CR5gsWriter game;
    R5gsStageBase(game, "stage", c_u32GameObjectResident);
    // Two helmets and one video, each list led by its count; the next line adds an empty area list
    // and the name text id 77.
    game.Put(uint32_t(2)).Ref(&aHelmets[0]).Ref(&aHelmets[1]).Put(uint32_t(1)).Ref(&aVideos[0]);
    game.Put(uint32_t(0)).Put(uint32_t(77));
    CKR5GameStage stage;
    CKTestMemFile gameFile(game.Data());
    ASSERT_EQ(stage.Load(&gameFile, eSerializationGame), 1);
    // Ending exactly at the file's size shows that no field was skipped or read with the wrong
    // width.
    EXPECT_EQ(gameFile.Tell(), int(game.Data().size()));
    EXPECT_EQ(stage.m_uNameTextId, 77u);
    EXPECT_EQ(stage.m_uNbGameDiamondHelmets, 2u);
    EXPECT_EQ(stage.m_uNbGameVideos, 1u);
    EXPECT_EQ(stage.m_uNbGameShoppingAreas, 0u);
    // A list with no entries still gets room for eight.
    EXPECT_EQ(stage.m_vShoppingAreas.m_u32Capacity, 8u);

    // The level's entries: the base's level part (no modules, no spawn points, no scene), then ours.
    CR5gsWriter level;
    level.Put(uint32_t(0)).Put(uint32_t(0)).Ref(nullptr);
    level.Put(uint32_t(1)).Ref(&aHelmets[2]).Put(uint32_t(1)).Ref(&aVideos[1]).Put(uint32_t(1)).Ref(&aAreas[0]);
    CKTestMemFile levelFile(level.Data());
    ASSERT_EQ(stage.Load(&levelFile, eSerializationLevel), 1);
    // The two game helmets keep indices 0 and 1 and the level's helmet goes to index 2. Later
    // removal of the level data relies on its entries being at the tail.
    ASSERT_EQ(stage.m_vDiamondHelmets.m_u32Count, 3u);
    EXPECT_EQ(stage.m_vDiamondHelmets[0], &aHelmets[0]);
    EXPECT_EQ(stage.m_vDiamondHelmets[2], &aHelmets[2]);
    // The game's count stays at 2 while the list holds 3, so the two counters record where the
    // game's part ends.
    EXPECT_EQ(stage.m_uNbGameDiamondHelmets, 2u);
    EXPECT_EQ(stage.m_uNbLevelDiamondHelmets, 1u);
    EXPECT_EQ(stage.m_uNbLevelVideos, 1u);
    EXPECT_EQ(stage.m_uNbLevelShoppingAreas, 1u);

    // Counts by present flag; null counts the list.
    bool const bPresent = true;
    bool const bAbsent = false;
    EXPECT_EQ(stage.GetNbDiamondHelmet(nullptr), 3u);
    // Helmets 0 and 1 carry the resident flag and helmet 2 does not, which splits the three into 2
    // present and 1 absent.
    EXPECT_EQ(stage.GetNbDiamondHelmet(&bPresent), 2u);
    EXPECT_EQ(stage.GetNbDiamondHelmet(&bAbsent), 1u);
    EXPECT_EQ(stage.GetNbVideo(&bAbsent), 1u);
    EXPECT_EQ(stage.GetNbShoppingArea(&bPresent), 0u);
    aHelmets[1].SetStateBit(true);
    aHelmets[2].SetStateBit(true);  // collected but not present: not counted
    // The total takes the present helmets 0 and 1, hence 2. The current number also needs the
    // state bit, which leaves helmet 1 alone.
    EXPECT_EQ(stage.ExtGetDiamondHelmetTotalNb(), 2u);
    EXPECT_EQ(stage.ExtGetDiamondHelmetCurrentNb(), 1u);

    // Each list shrinks by its level count: helmets from 3 to 2, videos from 2 to 1, areas from 1
    // to 0. The level counters then return to zero.
    stage.DestroyLevelData();
    EXPECT_EQ(stage.m_vDiamondHelmets.m_u32Count, 2u);
    EXPECT_EQ(stage.m_vVideos.m_u32Count, 1u);
    EXPECT_EQ(stage.m_vShoppingAreas.m_u32Count, 0u);
    EXPECT_EQ(stage.m_uNbLevelDiamondHelmets + stage.m_uNbLevelVideos + stage.m_uNbLevelShoppingAreas, 0u);
}

TEST(CKR5GameStage, ListsGrowToTheNextEightAboveTheCountAndRefuseOtherKinds)
{
    std::vector<CKR5DiamondHelmet> vHelmets(9);
    CKR5Video video;
    struct SRow
    {
        uint32_t m_u32Count;
        bool m_bWrongKind;
        int m_iResult;
        uint32_t m_u32Capacity;
    };
    // Capacity is the next multiple of eight strictly above the count, so 8 entries already need
    // 16 and not 8. The last row puts a video second in a helmet list, and the load must return 0.
    SRow const aRows[] = {{0, false, 1, 8}, {1, false, 1, 8}, {8, false, 1, 16}, {9, false, 1, 16}, {2, true, 0, 0}};
    for (SRow const& r : aRows)
    {
        CR5gsWriter w;
        R5gsStageBase(w, "s", c_u32GameObjectResident);
        w.Put(r.m_u32Count);
        for (uint32_t u = 0; u < r.m_u32Count; ++u)
        {
            // The cast gives both branches the common type IKSerializable*, which lets a video
            // stand where the record should hold a helmet.
            w.Ref(r.m_bWrongKind && u == 1 ? static_cast<IKSerializable*>(&video) : &vHelmets[u]);
        }
        // No videos, no areas and a name text id complete the record, so the wrong reference is
        // the only reason for the last row to fail.
        w.Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(5));
        CKR5GameStage stage;
        CKTestMemFile f(w.Data());
        ASSERT_EQ(stage.Load(&f, eSerializationGame), r.m_iResult) << r.m_u32Count;
        if (r.m_iResult)
        {
            EXPECT_EQ(stage.m_vDiamondHelmets.m_u32Count, r.m_u32Count);
            EXPECT_EQ(stage.m_vDiamondHelmets.m_u32Capacity, r.m_u32Capacity) << r.m_u32Count;
        }
    }
}

// A state's game-data record: helmets {h0 collected, h1}, video {v0 unlocked},
// area {a0 visited}, 1234 helmets, a_u32Combos combo flags (1, 0, 1, 1, ...),
// the unused word, post cards 1 at odd indices.
std::vector<unsigned char> R5gsStateGameRecord(CKR5DiamondHelmet* a_pH, CKR5Video* a_pV, CKR5ShoppingArea* a_pA,
                                                uint32_t a_u32Combos, uint32_t a_u32ComboBytes)
{
    CR5gsWriter w;
    R5gsStateBase(w, c_u32GameObjectResident);
    // In this record each reference is followed at once by its flag byte, unlike the memory card,
    // where the flags stand alone without references.
    w.Put(uint32_t(2)).Ref(&a_pH[0]).Put(uint8_t(1)).Ref(&a_pH[1]).Put(uint8_t(0));
    w.Put(uint32_t(1)).Ref(a_pV).Put(uint8_t(1));
    w.Put(uint32_t(1)).Ref(a_pA).Put(uint8_t(1));
    w.Put(uint32_t(1234)).Put(a_u32Combos);
    for (uint32_t u = 0; u < a_u32ComboBytes; ++u)
    {
        // Only the second byte is 0, giving 1, 0, 1, 1, 1 for five. The three that are kept
        // therefore also show that their order is right.
        w.Put(uint8_t(u == 1 ? 0 : 1));
    }
    w.Put(uint32_t(0xCAFE));
    // Alternating values make a shift of a single byte visible: if surplus combo bytes were not
    // passed over, the cards would come out wrong.
    for (unsigned u = 0; u < CKR5GameStructure::c_uPostCardCount; ++u)
    {
        w.Put(uint8_t(u % 2));
    }
    return w.Data();
}

TEST(CKR5GameState, GameRecordKeepsThreeCombosAndClearsKillsAndTimeAfterLoading)
{
    CKR5DiamondHelmet aHelmets[2];
    CKR5Video video;
    CKR5ShoppingArea area;
    struct SRow
    {
        uint32_t m_u32Combos;       // the count written
        uint32_t m_u32ComboBytes;   // the bytes that follow it
        int m_iResult;
        uint8_t m_au8Combos[3];
    };
    // With 2 combos the third stays 0, and with 5 only the first three are stored. The last row
    // claims 0xFFFFFFFF combos but supplies 3 bytes, so the load has to give up and return 0.
    SRow const aRows[] = {
        {0, 0, 1, {0, 0, 0}},          {2, 2, 1, {1, 0, 0}},  {3, 3, 1, {1, 0, 1}},
        {5, 5, 1, {1, 0, 1}},          // the extra two are passed over
        {0xFFFFFFFF, 3, 0, {0, 0, 0}},  // more than the file holds
    };
    for (SRow const& r : aRows)
    {
        CKTestMemFile f(R5gsStateGameRecord(aHelmets, &video, &area, r.m_u32Combos, r.m_u32ComboBytes));
        CKR5GameState state;
        // Non-zero starting values, so that the zeros expected after PostLoad cannot be mere
        // defaults.
        state.m_uEnemiesKilled = 9;
        state.m_fPlayTime = 9.0f;
        ASSERT_EQ(state.Load(&f, eSerializationGame), r.m_iResult) << r.m_u32Combos;
        if (!r.m_iResult)
        {
            continue;
        }
        EXPECT_EQ(f.Tell(), int(f.m_Bytes.size())) << r.m_u32Combos;
        EXPECT_EQ(0, std::memcmp(state.m_abCombosAcquired, r.m_au8Combos, 3)) << r.m_u32Combos;
        for (unsigned u = 0; u < CKR5GameStructure::c_uPostCardCount; ++u)
        {
            EXPECT_EQ(state.m_abPostCardsBought[u], u % 2) << r.m_u32Combos << " card " << u;
        }
        EXPECT_EQ(state.m_uHelmets, 1234u);
        ASSERT_EQ(state.m_vDiamondHelmets.m_u32Count, 2u);
        EXPECT_EQ(state.m_vDiamondHelmetDone[0], 1);
        EXPECT_EQ(state.m_vDiamondHelmetDone[1], 0);
        EXPECT_EQ(state.m_vVideoUnlocked[0], 1);
        EXPECT_EQ(state.m_vShoppingAreaVisited[0], 1);
        // The game record has one flag byte for an area and it goes to the visited list; the seen
        // list gets an entry too, set to 0, which keeps the lists parallel.
        EXPECT_EQ(state.m_vShoppingAreaSeen[0], 0);
        EXPECT_EQ(state.ExtGetDiamondHelmetTotalNb(), 2u);
        EXPECT_EQ(state.ExtGetDiamondHelmetCurrentNb(), 1u);
        // The kills and the play time are checked only after this call, since it is the step that
        // has to leave them at zero for game data.
        ASSERT_EQ(state.PostLoad(eSerializationGame), 1);
        EXPECT_EQ(state.m_uEnemiesKilled, 0u);
        EXPECT_EQ(state.m_fPlayTime, 0.0f);
    }
}

TEST(CKR5GameState, LevelEntriesSkipKnownObjectsOnlyToAnEndAheadInsideTheFile)
{
    CKR5DiamondHelmet known;
    CKR5DiamondHelmet fresh;
    struct SRow
    {
        char const* m_szWhat;
        int64_t m_i64EndShift;  // from the true end of the known entry
        int m_iResult;
    };
    // An entry's stored end must lie beyond the read position and inside the file. Shift -2 puts
    // it exactly at the read position, which is refused just like an end behind it.
    SRow const aRows[] = {
        {"the entry's end", 0, 1},
        {"backwards", -100, 0},
        {"at the read position", -2, 0},  // the true end is 2 bytes past it (the flag and a padding byte)
        {"past the file", 1000, 0},
    };
    for (SRow const& r : aRows)
    {
        CR5gsWriter w;
        // Base level part: no stages, no modules.
        w.Put(uint32_t(0)).Put(uint32_t(0));
        w.Put(uint32_t(2)).Ref(&known);
        // The reference is already written here, so the end is this position plus 4 for the end
        // word itself and 2 for the flag and padding. At position P that gives P + 6.
        uint32_t const u32TrueEnd = w.Tell() + 4 + 2;
        // The extra 0xEE byte makes the known entry longer than a normal one. A loader that
        // stepped over a fixed size instead of jumping to the stored end would misread the fresh
        // helmet.
        w.Put(uint32_t(int64_t(u32TrueEnd) + r.m_i64EndShift)).Put(uint8_t(1)).Put(uint8_t(0xEE));
        // Computed before the reference is written, so its size is included here, along with 4
        // bytes for the end word and 1 for the flag.
        uint32_t const u32FreshEnd = w.Tell() + uint32_t(sizeof(void*)) + 4 + 1;
        w.Ref(&fresh).Put(u32FreshEnd).Put(uint8_t(1));
        w.Put(uint32_t(0)).Put(uint32_t(0));  // no videos, no areas
        CKR5GameState state;
        state.InitializeGameData();
        state.m_u32Flags = c_u32GameObjectResident;  // a game-file state: type 0 reads the level part only
        // Makes the helmet known before loading, with a done byte of 0. The record carries 1 for
        // it, so the byte staying 0 proves the entry was skipped and not applied.
        state.AddDiamondHelmet(&known);
        CKTestMemFile f(w.Data());
        ASSERT_EQ(state.Load(&f, eSerializationLevel), r.m_iResult) << r.m_szWhat;
        if (r.m_iResult)
        {
            EXPECT_EQ(f.Tell(), int(f.m_Bytes.size()));
            // One known and one fresh entry give 2, not 3: the known helmet is not added a second
            // time.
            ASSERT_EQ(state.m_vDiamondHelmets.m_u32Count, 2u);
            EXPECT_EQ(state.m_vDiamondHelmetDone[0], 0) << "the known helmet's byte stays";
            EXPECT_EQ(state.m_vDiamondHelmets[1], &fresh);
            EXPECT_EQ(state.m_vDiamondHelmetDone[1], 1);
        }
    }
}

// A state over one stage, one module, two helmets, a video and two areas.
struct SR5gsStateWorld
{
    SR5gsStateWorld()
    {
        for (CKR5DiamondHelmet& h : m_aHelmets)
        {
            R5gsMark(h, true, false);
        }
        R5gsMark(m_Video, true, false);
        for (CKR5ShoppingArea& a : m_aAreas)
        {
            R5gsMark(a, true, false);
        }
        R5gsMark(m_Stage, true, false);
        R5gsMark(m_Module, true, false);
        R5gsMark(m_Spawn, true, false);
        // The lists are set up before anything is added. The order of the Add calls then fixes
        // each object's index, which the tests use to address the parallel flag lists.
        m_State.InitializeGameData();
        m_State.m_pStructure = &m_Structure;
        m_State.AddGameStage(&m_Stage);
        m_State.AddGameModule(&m_Module);
        m_State.AddDiamondHelmet(&m_aHelmets[0]);
        m_State.AddDiamondHelmet(&m_aHelmets[1]);
        m_State.AddVideo(&m_Video);
        m_State.AddShoppingArea(&m_aAreas[0]);
        m_State.AddShoppingArea(&m_aAreas[1]);
    }
    // Members are built in this order and destroyed in reverse. The host is therefore there before
    // the structure and outlives it, and the state goes first, while the objects its lists point
    // to still exist.
    CR5gsHost m_Host;
    CKR5GameStructure m_Structure;
    CKR5GameStage m_Stage;
    CKR5GameModule m_Module;
    CKR5SpawnPoint m_Spawn;
    CKR5DiamondHelmet m_aHelmets[2];
    CKR5Video m_Video;
    CKR5ShoppingArea m_aAreas[2];
    CKR5GameState m_State;
};

// Saves one state, loads the bytes into a second world, saves again, and then tries every
// truncated length of the same record.
TEST(CKR5GameState, MemoryCardRecordRoundTripsAndAShortOneChangesNothing)
{
    SR5gsStateWorld w;
    CKR5GameState& s = w.m_State;
    s.m_pSpawnPoint = &w.m_Spawn;
    s.m_aStageBytes[0] = 1;
    s.m_aModuleBytes[0] = 1;
    s.m_uHelmets = 4321;
    s.m_uEnemiesKilled = 17;
    s.m_fPlayTime = 12.5f;
    s.m_abCombosAcquired[2] = 1;
    s.m_abPostCardsBought[23] = 1;
    s.m_abPostCardsBought[0] = 1;
    // Setting a different index in each list, and only one of the two area flags per area, shows
    // up swapped entries or swapped lists.
    s.m_vDiamondHelmetDone[1] = 1;
    s.m_vVideoUnlocked[0] = 1;
    s.m_vShoppingAreaVisited[0] = 1;
    s.m_vShoppingAreaSeen[1] = 1;
    CKTestMemFile out;
    ASSERT_EQ(s.Save(&out, eSerializationSaveSlots), 1);
    // Base: spawn reference, 1 module byte, 1 stage byte; then 4 + 4 + 4 + 3 + 24 and 2 + 1 + 2 + 2 flag bytes.
    ASSERT_EQ(out.m_Bytes.size(), sizeof(void*) + 2 + 39 + 7);
    // With 8-byte references the record is 8 + 2 + 39 + 7 = 56 bytes.
    std::vector<unsigned char> const vSaved = out.m_Bytes;

    // Loaded into a state whose values all differ.
    SR5gsStateWorld v;
    // The record holds no helmet, video or area references, only flag bytes in list order. The
    // receiving state must already have the same number of entries in the same order, which the
    // second world provides.
    CKR5GameState& t = v.m_State;
    CKTestMemFile in(vSaved);
    ASSERT_EQ(t.Load(&in, eSerializationSaveSlots), 1);
    // References are raw pointers in these files, so the loaded spawn point is the first world's
    // object, not the second's. The first world has to stay alive here.
    EXPECT_EQ(t.m_pSpawnPoint, &w.m_Spawn);
    EXPECT_EQ(t.m_aStageBytes[0], 1);
    EXPECT_EQ(t.m_aModuleBytes[0], 1);
    EXPECT_EQ(t.m_uHelmets, 4321u);
    EXPECT_EQ(t.m_uEnemiesKilled, 17u);
    EXPECT_EQ(t.m_fPlayTime, 12.5f);
    EXPECT_EQ(0, std::memcmp(t.m_abCombosAcquired, s.m_abCombosAcquired, 3));
    EXPECT_EQ(0, std::memcmp(t.m_abPostCardsBought, s.m_abPostCardsBought, 24));
    EXPECT_EQ(t.m_vDiamondHelmetDone[0], 0);
    EXPECT_EQ(t.m_vDiamondHelmetDone[1], 1);
    EXPECT_EQ(t.m_vVideoUnlocked[0], 1);
    EXPECT_EQ(t.m_vShoppingAreaVisited[0], 1);
    EXPECT_EQ(t.m_vShoppingAreaSeen[0], 0);
    EXPECT_EQ(t.m_vShoppingAreaSeen[1], 1);
    // Saving the loaded state must reproduce the bytes exactly, which also covers values not
    // compared one by one above.
    CKTestMemFile again;
    ASSERT_EQ(t.Save(&again, eSerializationSaveSlots), 1);
    EXPECT_EQ(again.m_Bytes, vSaved);

    // Cut at every length: the load fails and the state keeps every value, the base's part too.
    for (size_t uCut = 0; uCut < vSaved.size(); ++uCut)
    {
        // A fresh world for every length, so a value changed by one failed load cannot leak into
        // the next check.
        SR5gsStateWorld x;
        CKR5GameState& r = x.m_State;
        r.m_pSpawnPoint = nullptr;
        r.m_uHelmets = 5;
        // Starts at 1 where the saved record has 0, while the second area's byte starts at 0 where
        // the record has 1. A load that wrote either byte before failing would be caught.
        r.m_vShoppingAreaSeen[0] = 1;
        CKTestMemFile cut(std::vector<unsigned char>(vSaved.begin(), vSaved.begin() + long(uCut)));
        ASSERT_EQ(r.Load(&cut, eSerializationSaveSlots), 0) << uCut;
        EXPECT_EQ(r.m_pSpawnPoint, nullptr) << uCut;
        EXPECT_EQ(r.m_aStageBytes[0], 0) << uCut;
        EXPECT_EQ(r.m_aModuleBytes[0], 0) << uCut;
        EXPECT_EQ(r.m_uHelmets, 5u) << uCut;
        EXPECT_EQ(r.m_uEnemiesKilled, 0u) << uCut;
        EXPECT_EQ(r.m_vDiamondHelmetDone[1], 0) << uCut;
        EXPECT_EQ(r.m_vShoppingAreaSeen[0], 1) << uCut;
        EXPECT_EQ(r.m_vShoppingAreaSeen[1], 0) << uCut;
    }
}

// The memory-card record laid out by hand, one value a field, so that two
// fields read in each other's place fail.
TEST(CKR5GameState, EachMemoryCardFieldComesFromItsOwnPlace)
{
    // A round trip alone would still pass if Save and Load exchanged the same two fields.
    // Comparing against a record built by hand fixes the actual layout.
    SR5gsStateWorld w;
    CR5gsWriter r;
    // The module byte comes before the stage byte, which is easy to reverse.
    r.Ref(&w.m_Spawn).Put(uint8_t(0x11)).Put(uint8_t(0x22));  // spawn point, module byte, stage byte
    // Money, kills, play time and then the three combos. The time is written as a float, so its 4
    // bytes must not be read as an integer.
    r.Put(uint32_t(1001)).Put(uint32_t(2002)).Put(3.5f).Bytes({4, 5, 6});
    std::vector<uint8_t> cards;
    for (uint8_t u = 0; u < 24; ++u)
    {
        // Cards take the values 10 to 33, which overlap neither the combos' 4 to 6 nor the flags'
        // 40 to 46.
        cards.push_back(uint8_t(10 + u));
    }
    // Helmets, the video, then the areas. Both visited bytes (43, 44) precede both seen bytes (45,
    // 46); they are not interleaved area by area.
    r.Bytes(cards).Bytes({40, 41}).Bytes({42}).Bytes({43, 44}).Bytes({45, 46});
    CKR5GameState& t = w.m_State;
    CKTestMemFile in(r.Data());
    ASSERT_EQ(t.Load(&in, eSerializationSaveSlots), 1);
    EXPECT_EQ(in.m_uPosition, r.Data().size());
    EXPECT_EQ(t.m_pSpawnPoint, &w.m_Spawn);
    // Bytes such as 0x11 come back unchanged, so loading does not reduce them to 0 or 1.
    EXPECT_EQ(t.m_aModuleBytes[0], 0x11);
    EXPECT_EQ(t.m_aStageBytes[0], 0x22);
    EXPECT_EQ(t.m_uHelmets, 1001u);
    EXPECT_EQ(t.m_uEnemiesKilled, 2002u);
    EXPECT_EQ(t.m_fPlayTime, 3.5f);
    EXPECT_EQ(std::vector<uint8_t>(t.m_abCombosAcquired, t.m_abCombosAcquired + 3), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(std::vector<uint8_t>(t.m_abPostCardsBought, t.m_abPostCardsBought + 24), cards);
    EXPECT_EQ(t.m_vDiamondHelmetDone[0], 40);
    EXPECT_EQ(t.m_vDiamondHelmetDone[1], 41);
    EXPECT_EQ(t.m_vVideoUnlocked[0], 42);
    EXPECT_EQ(t.m_vShoppingAreaVisited[0], 43);
    EXPECT_EQ(t.m_vShoppingAreaVisited[1], 44);
    EXPECT_EQ(t.m_vShoppingAreaSeen[0], 45);
    EXPECT_EQ(t.m_vShoppingAreaSeen[1], 46);
    CKTestMemFile again;
    ASSERT_EQ(t.Save(&again, eSerializationSaveSlots), 1);
    EXPECT_EQ(again.m_Bytes, r.Data()) << "written back in the same places";
}

TEST(CKR5GameStructure, ResetHealthFollowsDifficultyHeartsAndTheStoredValues)
{
    CR5gsHost host;
    struct SRow
    {
        unsigned m_uDifficulty, m_uHearts, m_uStoredHealth, m_uStoredShield;
        uint32_t m_uHealth;
    };
    // Each row sets values that the chosen difficulty must ignore. In the last, 9 hearts would
    // give 36 and the stored health is 40, yet the result is 16.
    SRow const aRows[] = {
        {0, 5, 30, 2, 20},  // hearts x 4
        {1, 5, 12, 3, 16},  // stored below 16: 16
        {1, 5, 24, 0, 24},  // the stored health
        {2, 5, 24, 4, 16},  // always 16
        {7, 9, 40, 1, 16},
    };
    for (SRow const& r : aRows)
    {
        host.m_uDifficulty = r.m_uDifficulty;
        host.m_uHearts = r.m_uHearts;
        host.m_uStoredHealth = r.m_uStoredHealth;
        host.m_uStoredShield = r.m_uStoredShield;
        CKR5GameStructure structure;
        // The multiplier and shield start with values that no row expects, so both have to be
        // overwritten by the reset.
        structure.m_u16Multiplier = 6;
        structure.m_uPlayerShield = 11;
        structure.ResetHealth();
        EXPECT_EQ(structure.m_uPlayerHealth, r.m_uHealth) << r.m_uDifficulty << " " << r.m_uStoredHealth;
        EXPECT_EQ(structure.m_uPlayerShield, r.m_uStoredShield);
        EXPECT_EQ(structure.m_u16Multiplier, 0);
    }
    // The setters clamp to hearts x 4 and to 12.
    host.m_uHearts = 3;
    CKR5GameStructure structure;
    // Three hearts allow 3 x 4 = 12, which happens to equal the fixed shield limit, so both
    // requests for 100 end at 12.
    structure.ExtSetPlayerHealth(100);
    structure.ExtSetPlayerShield(100);
    EXPECT_EQ(structure.m_uPlayerHealth, 12u);
    EXPECT_EQ(structure.m_uPlayerShield, 12u);
    // Values under the limits are stored as given.
    structure.ExtSetPlayerHealth(7);
    structure.ExtSetPlayerShield(5);
    EXPECT_EQ(structure.m_uPlayerHealth, 7u);
    EXPECT_EQ(structure.m_uPlayerShield, 5u);
}

// Fills the structure and its objects, takes a snapshot, changes everything, and expects the
// snapshot to bring the old values back.
TEST(CKR5GameState, ASnapshotTakenFromTheStructureRestoresItAfterChanges)
{
    SR5gsStateWorld w;
    // At this level a health reset gives 16 whatever the hearts or stored health, which makes the
    // result after applying predictable.
    w.m_Host.m_uDifficulty = 2;
    CKR5GameStructure& st = w.m_Structure;
    CKR5GameState& s = w.m_State;
    st.SetCurrentSpawnPoint(&w.m_Spawn);
    w.m_Stage.SetStateBit(true);
    w.m_aHelmets[1].SetStateBit(true);
    w.m_Video.SetStateBit(true);
    w.m_aAreas[0].SetStateBit(true);
    // Area 0 has only the state bit and area 1 only the 0x4 bit, so mixing up visited and seen
    // would fail.
    w.m_aAreas[1].m_u32Flags |= 0x4;  // souvenir seen
    st.m_uHelmets = 777;
    st.m_uEnemiesKilled = 31;
    st.m_fPlayTime = 99.0f;
    uint8_t const au8Combos[3] = {1, 1, 0};
    std::memcpy(st.m_abCombosAcquired, au8Combos, 3);
    for (unsigned u = 0; u < 24; ++u)
    {
        // Marks every third card from 0 to 21, eight in all.
        st.m_abPostCardsBought[u] = u % 3 == 0;
    }
    s.CopyFromStructure();

    // Everything changed, then the snapshot given back.
    st.SetCurrentSpawnPoint(nullptr);
    w.m_Stage.SetStateBit(false);
    // The flags are inverted both ways: helmet 0 goes from clear to set and helmet 1 from set to
    // clear. Applying the snapshot must therefore clear bits as well as set them.
    w.m_aHelmets[0].SetStateBit(true);
    w.m_aHelmets[1].SetStateBit(false);
    w.m_Video.SetStateBit(false);
    w.m_aAreas[0].SetStateBit(false);
    w.m_aAreas[1].m_u32Flags &= ~0x4u;
    w.m_aAreas[0].m_u32Flags |= 0x4;
    st.m_uHelmets = 1;
    st.m_uEnemiesKilled = 2;
    st.m_fPlayTime = 3.0f;
    std::memset(st.m_abCombosAcquired, 1, 3);
    std::memset(st.m_abPostCardsBought, 1, 24);
    // Health is not part of the snapshot. This value must be replaced by the reset that applying
    // performs, not kept or restored.
    st.m_uPlayerHealth = 1;
    s.ApplyToStructure();
    EXPECT_EQ(st.GetCurrentSpawnPoint(), &w.m_Spawn);
    EXPECT_TRUE(w.m_Stage.GetStateBit());
    EXPECT_FALSE(w.m_aHelmets[0].GetStateBit());
    EXPECT_TRUE(w.m_aHelmets[1].GetStateBit());
    EXPECT_TRUE(w.m_Video.GetStateBit());
    EXPECT_TRUE(w.m_aAreas[0].GetStateBit());
    // This bit was set after the snapshot, so the apply has to remove it again.
    EXPECT_FALSE(w.m_aAreas[0].m_u32Flags & 0x4);
    EXPECT_TRUE(w.m_aAreas[1].m_u32Flags & 0x4);
    EXPECT_TRUE(w.m_aAreas[1].IsGameResident()) << "the present flag is left alone";
    EXPECT_EQ(st.m_uHelmets, 777u);
    EXPECT_EQ(st.m_uEnemiesKilled, 31u);
    EXPECT_EQ(st.m_fPlayTime, 99.0f);
    EXPECT_EQ(0, std::memcmp(st.m_abCombosAcquired, au8Combos, 3));
    for (unsigned u = 0; u < 24; ++u)
    {
        EXPECT_EQ(st.m_abPostCardsBought[u], u % 3 == 0) << u;
    }
    EXPECT_EQ(st.m_uPlayerHealth, 16u) << "the health is reset for the difficulty";

    // A chapter state read from the game data gives back no kills and no play time.
    s.PostLoad(eSerializationGame);
    // PostLoad zeroed the kills and the time inside the snapshot, and applying it passes those
    // zeros on, while the money stays at 777.
    s.ApplyToStructure();
    EXPECT_EQ(st.m_uHelmets, 777u);
    EXPECT_EQ(st.m_uEnemiesKilled, 0u);
    EXPECT_EQ(st.m_fPlayTime, 0.0f);

    // Copied into another state with the same entries.
    SR5gsStateWorld v;
    v.m_State.CopyFromState(&s);
    EXPECT_EQ(v.m_State.m_uHelmets, 777u);
    EXPECT_EQ(v.m_State.m_vDiamondHelmetDone[1], 1);
    EXPECT_EQ(v.m_State.m_vShoppingAreaSeen[1], 1);
    EXPECT_EQ(v.m_State.m_abCombosAcquired[1], 1);
}

// Shows that a removed stage takes the entries in its own lists out of the state, together with
// their flag bytes, and leaves the others.
TEST(CKR5GameState, RemovingAStageTakesItsCollectablesAndAnIndexPastTheEndNothing)
{
    SR5gsStateWorld w;
    CKR5GameStage other;
    w.m_Stage.InitializeGameData();
    // The stage's lists decide what goes: helmet 0 and area 1. The two lose different indices, so
    // both a front and a tail removal are covered.
    w.m_Stage.m_vDiamondHelmets.Add(&w.m_aHelmets[0]);
    w.m_Stage.m_vShoppingAreas.Add(&w.m_aAreas[1]);
    w.m_State.AddGameStage(&other);
    // Marks the entries that will survive. Helmet 1 moves down to index 0, so its 1 must be found
    // there afterwards; area 0 keeps its place.
    w.m_State.m_vDiamondHelmetDone[1] = 1;
    w.m_State.m_vShoppingAreaSeen[0] = 1;

    // The state has two stages, so index 2 is the first one past the end.
    w.m_State.RemoveGameStage(2);
    EXPECT_EQ(w.m_State.m_aStages.m_u32Count, 2u);
    EXPECT_EQ(w.m_State.m_vDiamondHelmets.m_u32Count, 2u);

    w.m_State.RemoveGameStage(0);
    ASSERT_EQ(w.m_State.m_aStages.m_u32Count, 1u);
    EXPECT_EQ(w.m_State.m_aStages[0], &other);
    ASSERT_EQ(w.m_State.m_vDiamondHelmets.m_u32Count, 1u);
    EXPECT_EQ(w.m_State.m_vDiamondHelmets[0], &w.m_aHelmets[1]);
    EXPECT_EQ(w.m_State.m_vDiamondHelmetDone[0], 1) << "the byte moves with its helmet";
    ASSERT_EQ(w.m_State.m_vShoppingAreas.m_u32Count, 1u);
    EXPECT_EQ(w.m_State.m_vShoppingAreas[0], &w.m_aAreas[0]);
    EXPECT_EQ(w.m_State.m_vShoppingAreaSeen[0], 1);
    // The video is in the state but in neither stage's list, so it stays.
    EXPECT_EQ(w.m_State.m_vVideos.m_u32Count, 1u);
}

TEST(CKR5GameStructure, CountsSumTheGameStagesByPresentFlag)
{
    CKR5GameStructure structure;
    CKR5GameStage aStages[2];
    CKR5DiamondHelmet aHelmets[3];
    CKR5Video aVideos[3];
    // Helmet 2 is collected but not present, so it must not count in the total or the current
    // number.
    R5gsMark(aHelmets[0], true, true);
    R5gsMark(aHelmets[1], true, false);
    R5gsMark(aHelmets[2], false, true);
    R5gsMark(aVideos[0], false, false);
    R5gsMark(aVideos[1], true, false);
    R5gsMark(aVideos[2], false, false);
    for (CKR5GameStage& s : aStages)
    {
        s.InitializeGameData();
        structure.m_aStages.Add(&s);
    }
    // Splitting the entries makes the sums depend on both stages: helmets 1 + 2 = 3, of which 1 +
    // 1 are present, and absent videos 1 + 1 = 2.
    aStages[0].m_vDiamondHelmets.Add(&aHelmets[0]);
    aStages[1].m_vDiamondHelmets.Add(&aHelmets[1]);
    aStages[1].m_vDiamondHelmets.Add(&aHelmets[2]);
    aStages[0].m_vVideos.Add(&aVideos[0]);
    aStages[0].m_vVideos.Add(&aVideos[1]);
    aStages[1].m_vVideos.Add(&aVideos[2]);
    bool const bPresent = true;
    bool const bAbsent = false;
    struct SRow
    {
        uint32_t m_uAnswer, m_uExpected;
    };
    // All the queries run while this table is built; the loop only compares, and a failure prints
    // the row's index.
    SRow const aRows[] = {
        {structure.GetNbDiamondHelmet(nullptr), 3}, {structure.GetNbDiamondHelmet(&bPresent), 2},
        {structure.GetNbDiamondHelmet(&bAbsent), 1}, {structure.GetNbVideo(nullptr), 3},
        {structure.GetNbVideo(&bAbsent), 2},         {structure.GetNbShoppingArea(nullptr), 0},
        {structure.ExtGetDiamondHelmetTotalNb(), 2}, {structure.ExtGetDiamondHelmetCurrentNb(), 1},
    };
    for (size_t u = 0; u < sizeof aRows / sizeof aRows[0]; ++u)
    {
        EXPECT_EQ(aRows[u].m_uAnswer, aRows[u].m_uExpected) << u;
    }
    // The stages are declared after the structure and so are destroyed before it. Emptying the
    // list keeps the structure's destructor from finding pointers to stages that are gone.
    structure.m_aStages.m_u32Count = 0;  // the stages are the test's
}
}  // namespace
