// The collectables: their records read from memory files of raw references,
// a helmet's catch and the state bit it writes into its beacon's sector, a
// video's unlock messages, the owners that answer for the level, and the
// stage's helmet search, progress counts and game-state application.
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace
{
// Builds in memory the byte records that the Load methods read. The calls chain in the order of
// the fields, so a test's chain can be compared with the reads in Load.
class CR5obWriter
{
public:
    template <class T>
    CR5obWriter& Put(T const& a_Value)
    {
        // The raw bytes of the value are written, so the argument's type decides the field's
        // width. That is why callers spell out uint32_t or uint8_t.
        m_File.Write(&a_Value, sizeof a_Value);
        return *this;
    }
    CR5obWriter& Ref(IKSerializable* a_pObject)
    {
        KWriteReference(&m_File, a_pObject);
        return *this;
    }
    CR5obWriter& Common(char const* a_szName, uint32_t a_u32Flags)
    {
        // The common block is a 16-bit length, the name without its terminator, then the 32-bit
        // flag word: "HELMET_A" takes 2 + 8 + 4 = 14 bytes.
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        Put(i16Length);
        m_File.Write(a_szName, static_cast<unsigned>(i16Length));
        return Put(a_u32Flags);
    }
    // A reference to the writer's own buffer, valid only while the writer lives; its address also
    // tells the records apart in the cut test below.
    std::vector<unsigned char> const& Data() const { return m_File.m_Bytes; }

private:
    CKTestMemFile m_File;
};

// A video that counts its plays.
class CR5obVideo : public IKVideo
{
public:
    LwRaster* CreateRaster(unsigned, unsigned, unsigned) override { return nullptr; }
    int PlayVideo(unsigned int a_uMode, bool a_bLoop) override
    {
        // Mode and loop are kept as one text such as "1 once", so comparing the list checks the
        // number of plays, their order and both arguments.
        m_Plays.push_back(std::to_string(a_uMode) + (a_bLoop ? " loop" : " once"));
        return 1;
    }
    std::vector<std::string> m_Plays;
};

// A game object, or a stage, that answers for the level as told.
class CR5obOwner : public IKGameObject
{
public:
    // The base's own type and ID are answered, so a reference to this object is accepted where a
    // plain game object is asked for.
    unsigned GetClassType() const override { return IKGameObject::c_uClassType; }
    unsigned GetClassID() const override { return IKGameObject::c_uClassID; }
    bool GetMatchesThisLevel() override { return m_bMatches; }
    bool m_bMatches = false;
};

// The helmet's owner pointer is a CKR5GameStage, so CR5obOwner cannot serve there and a stage with
// the same switch is needed.
class CR5obStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return m_bMatches; }
    bool m_bMatches = false;
};

// A trigger of one event; Fired takes the event.
struct SR5obTrigger
{
    // Lends the starter an event table of one entry, which lives in this object. The starter must
    // therefore outlive it, so it is declared after the object that owns the starter.
    explicit SR5obTrigger(CTriggerStarter& a_rStarter) : m_rStarter(a_rStarter)
    {
        m_pEvent = &m_Event;
        m_rStarter.m_ppEvents = &m_pEvent;
        m_rStarter.m_ui32Count = 1;
    }
    // Takes the table back, so the starter is not left pointing at members that are about to go.
    ~SR5obTrigger()
    {
        m_rStarter.m_ppEvents = nullptr;
        m_rStarter.m_ui32Count = 0;
    }
    // Taking the event also clears it: a second call answers false until the trigger fires again.
    bool Fired() { return m_Event.TakeEvent(); }
    CTriggerStarter& m_rStarter;
    CKComparedData m_Event;
    CKComparedData* m_pEvent = nullptr;
};

// The arguments follow the order of the accessor's bytes, which is the order in which the lookup
// descends.
CKBeaconAccessor R5obAccessor(uint8_t a_u8Sector, uint8_t a_u8Kluster, uint8_t a_u8Slot, uint8_t a_u8Beacon)
{
    return CKBeaconAccessor{{a_u8Sector, a_u8Kluster, a_u8Slot, a_u8Beacon}};
}

// A beacon service with one sector of one kluster whose slot 1 holds a set
// of 6 beacons, 3 state bits each from bit 5, in 64 live bits.
struct SR5obBeacons
{
    // Wires the set into the kluster, the kluster into the sector and the sector into the service,
    // using the fixture's own arrays. The tables are as small as they can be, so index 1 is
    // already past the sectors and the klusters.
    SR5obBeacons()
    {
        m_Set.m_pBeacons = m_au8Beacons;
        // The valid beacons are 0 to 5. The last one starts at bit 5 x 3 + 5 = 20, well inside the
        // 64 live bits.
        m_Set.m_u32NbBeacons = 6;
        m_Set.m_u8BeaconSize = 8;
        m_Set.m_u8BitsPerBeacon = 3;
        m_Set.m_u16FirstBit = 5;
        // Slot 0 is empty and slot 1 leads to set 0, so a test reaches either outcome through the
        // slot byte alone.
        m_acIndex[0] = char(CKBeaconKluster::c_u8EmptySlot);
        m_acIndex[1] = 0;
        m_Kluster.m_pBeaconSets = &m_Set;
        m_Kluster.m_pSetIndex = m_acIndex;
        m_Kluster.m_ui16NbSetSlots = 2;
        // The limit for the set numbers held in the slots: with 1, only set 0 is accepted.
        m_Kluster.m_ui16SetParam = 1;
        m_apKlusters[0] = &m_Kluster;
        m_Sector.m_ppKlusters = m_apKlusters;
        m_Sector.m_u32NbKlusters = 1;
        m_Sector.m_pLiveBits = m_au8Bits;
        m_Sector.m_u32NbLiveBits = 64;
        m_Service.m_pSectors = &m_Sector;
        m_Service.m_u32NbSectors = 1;
    }
    ~SR5obBeacons()
    {
        // The kluster and the service are destroyed after this body, and by then they no longer
        // point at the fixture's own members.
        m_Kluster.m_pBeaconSets = nullptr;
        m_Kluster.m_pSetIndex = nullptr;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    // A copy's pointers would still lead into the original's arrays.
    SR5obBeacons(SR5obBeacons const&) = delete;
    SR5obBeacons& operator=(SR5obBeacons const&) = delete;

    // Declared before the service and the beacon tables, so the world is built before them and
    // destroyed after them.
    CKTestWorld m_World;
    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconSector m_Sector;
    CKBeaconKluster m_Kluster;
    CKBeaconKluster* m_apKlusters[1] = {nullptr};
    CKBeaconSet m_Set;
    char m_acIndex[2] = {};
    uint8_t m_au8Beacons[6 * 8] = {};
    uint8_t m_au8Bits[8] = {};
};

// Returns a copy, so a state taken before a call can be compared with the one after it.
std::vector<uint8_t> R5obBits(SR5obBeacons const& a_rB)
{
    return std::vector<uint8_t>(a_rB.m_au8Bits, a_rB.m_au8Bits + 8);
}

// Covers the two ways a helmet reaches a level: resident, with the level adding only a beacon and
// a trigger, and known to the level alone, with the game record in front.
TEST(CKR5DiamondHelmet, GameAndLevelRecordsLoad)
{
    CKR5GameStage stage;
    CR5obWriter game;
    game.Common("HELMET_A", c_u32GameObjectResident | c_u32GameObjectState).Put(uint32_t(812)).Ref(&stage);
    // Types 1 and 7 read the same game record; it starts not collected whatever the flags say.
    for (ESerializationType eType : {eSerializationGame, eSerializationGameObjectCommon})
    {
        CKR5DiamondHelmet helmet;
        CKTestMemFile f(game.Data());
        ASSERT_EQ(helmet.Load(&f, eType), 1) << eType;
        // The read position must end exactly at the record's end; a field of the wrong width would
        // show here even if the values looked right.
        EXPECT_EQ(f.Tell(), int(game.Data().size())) << eType;
        EXPECT_STREQ(helmet.GetName(), "HELMET_A");
        EXPECT_EQ(helmet.m_uNameTextId, 812u);
        EXPECT_EQ(helmet.m_pOwnerStage, &stage);
        EXPECT_TRUE(helmet.IsGameResident());
        EXPECT_EQ(helmet.GetBeaconId(), CKR5DiamondHelmet::c_u32NoBeacon);

        // The level gives a resident helmet its beacon and catch trigger (no references here).
        CR5obWriter level;
        level.Put(uint32_t(0x03020100)).Put(uint32_t(0));
        CKTestMemFile fl(level.Data());
        // The same helmet is loaded again, now resident. The level record is only 8 bytes, so an
        // attempt to read a game record from it first would fail.
        ASSERT_EQ(helmet.Load(&fl, eSerializationLevel), 1);
        EXPECT_EQ(fl.Tell(), int(level.Data().size()));
        EXPECT_EQ(helmet.GetBeaconId(), 0x03020100u);
        EXPECT_EQ(helmet.m_BeaconAccessor.m_au8Indices[0], 0);
        EXPECT_EQ(helmet.m_BeaconAccessor.m_au8Indices[3], 3);
        EXPECT_EQ(helmet.m_uNameTextId, 812u) << "the game part stays";
        helmet.DestroyLevelData();
        EXPECT_EQ(helmet.GetBeaconId(), CKR5DiamondHelmet::c_u32NoBeacon);
    }

    // A helmet only a level knows: the whole game record first, and it goes with the level.
    CR5obWriter level;
    // The file sets the resident flag on purpose: loading through a level has to clear it again.
    level.Common("HELMET_B", c_u32GameObjectResident).Put(uint32_t(9)).Ref(nullptr);
    level.Put(uint32_t(0x00000201)).Put(uint32_t(0));
    CKR5DiamondHelmet helmet;
    CKTestMemFile f(level.Data());
    ASSERT_EQ(helmet.Load(&f, eSerializationLevel), 1);
    EXPECT_EQ(f.Tell(), int(level.Data().size()));
    EXPECT_STREQ(helmet.GetName(), "HELMET_B");
    EXPECT_EQ(helmet.m_uNameTextId, 9u);
    EXPECT_EQ(helmet.m_pOwnerStage, nullptr);
    EXPECT_FALSE(helmet.IsGameResident());
    // 0x201 splits into the indices 1, 2, 0 and 0.
    EXPECT_EQ(helmet.GetBeaconId(), 0x201u);

    // Cut anywhere: 0.
    for (size_t uCut = 0; uCut < level.Data().size(); ++uCut)
    {
        // A fresh helmet for each length is not resident, so each pass reads the game part and the
        // level part again. The lengths run from 0 to one byte short of the full record, which was
        // loaded above.
        CKR5DiamondHelmet cut;
        CKTestMemFile fc(std::vector<unsigned char>(level.Data().begin(), level.Data().begin() + long(uCut)));
        EXPECT_EQ(cut.Load(&fc, eSerializationLevel), 0) << uCut;
    }
}

TEST(CKR5GameObjects, GameRecordsOfModuleVideoAndAreaLoad)
{
    CR5obVideo video;
    CR5obOwner owner;
    CKR5GameStage stage;

    struct SCase
    {
        char const* m_szWhat;
        ESerializationType m_eType;
        // Applies to the video and area records only; the module's stage reference is right in all
        // three cases.
        bool m_bWrong;  // the references name objects of another class
    };
    SCase const aCases[] = {
        {"type 1", eSerializationGame, false},
        {"type 7", eSerializationGameObjectCommon, false},
        {"wrong classes", eSerializationGame, true},
    };
    for (SCase const& c : aCases)
    {
        CR5obWriter wm;
        // A progress byte of 2 shows that the value is kept as read and not reduced to 0 or 1.
        wm.Common("MODULE", c_u32GameObjectResident).Ref(&stage).Put(uint8_t(2));
        CKR5GameModule module;
        CKTestMemFile fm(wm.Data());
        ASSERT_EQ(module.Load(&fm, c.m_eType), 1) << c.m_szWhat;
        EXPECT_EQ(fm.Tell(), int(wm.Data().size())) << c.m_szWhat;
        EXPECT_EQ(module.m_bProgressModule, 2) << c.m_szWhat;
        EXPECT_EQ(module.m_pStage, &stage) << c.m_szWhat;

        CR5obWriter wv;
        // The wrong case puts a stage where a video belongs and a video where a game object
        // belongs. Both must read as none, yet the load succeeds and the title id after them is
        // still found. The casts give both branches of the ?: one pointer type.
        wv.Common("VIDEO", c_u32GameObjectResident | c_u32GameObjectState)
            .Ref(c.m_bWrong ? static_cast<IKSerializable*>(&stage) : &video)
            .Ref(c.m_bWrong ? static_cast<IKSerializable*>(&video) : &owner)
            .Put(uint32_t(4401));
        CKR5Video entry;
        CKTestMemFile fv(wv.Data());
        ASSERT_EQ(entry.Load(&fv, c.m_eType), 1) << c.m_szWhat;
        EXPECT_EQ(fv.Tell(), int(wv.Data().size())) << c.m_szWhat;
        EXPECT_EQ(entry.m_pVideo, c.m_bWrong ? nullptr : &video) << c.m_szWhat;
        EXPECT_EQ(entry.m_pLevelOwner, c.m_bWrong ? nullptr : &owner) << c.m_szWhat;
        EXPECT_EQ(entry.m_uTitleTextId, 4401u) << c.m_szWhat;
        EXPECT_TRUE(entry.IsUnlocked()) << "the file's flag word";
        // The reset drops what the record brought in, the video, the title and the unlocked bit,
        // but leaves the object resident.
        entry.InitializeGameData();
        EXPECT_EQ(entry.m_pVideo, nullptr);
        EXPECT_EQ(entry.m_uTitleTextId, 0xFFFFFFFFu);
        EXPECT_FALSE(entry.IsUnlocked());
        EXPECT_TRUE(entry.IsGameResident());

        CR5obWriter wa;
        // Both progress bits are set in the file, so the checks after the load and after the reset
        // each see them change.
        wa.Common("AREA", c_u32GameObjectResident | c_u32GameObjectState | CKR5ShoppingArea::c_u32SouvenirSeen)
            .Ref(c.m_bWrong ? static_cast<IKSerializable*>(&video) : &owner);
        CKR5ShoppingArea area;
        CKTestMemFile fa(wa.Data());
        ASSERT_EQ(area.Load(&fa, c.m_eType), 1) << c.m_szWhat;
        EXPECT_EQ(fa.Tell(), int(wa.Data().size())) << c.m_szWhat;
        EXPECT_EQ(area.m_pLevelOwner, c.m_bWrong ? nullptr : &owner) << c.m_szWhat;
        EXPECT_TRUE(area.IsVisited()) << "the file's flag word";
        EXPECT_TRUE(area.IsSouvenirSeen());
        area.InitializeGameData();
        EXPECT_FALSE(area.IsVisited());
        EXPECT_FALSE(area.IsSouvenirSeen());
        EXPECT_TRUE(area.IsGameResident());

        // Cut anywhere: 0.
        for (auto const* pBytes : {&wm.Data(), &wv.Data(), &wa.Data()})
        {
            // Each of the three records is cut at each length short of its full size, for both
            // types and for the wrong classes.
            for (size_t uCut = 0; uCut < pBytes->size(); ++uCut)
            {
                std::vector<unsigned char> const cut(pBytes->begin(), pBytes->begin() + long(uCut));
                CKTestMemFile f1(cut), f2(cut), f3(cut);
                CKR5GameModule m;
                CKR5Video v;
                CKR5ShoppingArea a;
                // The record's address tells which class has to read it. Only the chosen object
                // loads; the other two and their files stay untouched.
                int const iLoaded = pBytes == &wm.Data()   ? m.Load(&f1, c.m_eType)
                                    : pBytes == &wv.Data() ? v.Load(&f2, c.m_eType)
                                                           : a.Load(&f3, c.m_eType);
                EXPECT_EQ(iLoaded, 0) << c.m_szWhat << " cut " << uCut;
            }
        }
    }

    // A level record of a resident video or area reads nothing of its own.
    CKR5Video resident;
    resident.m_u32Flags = c_u32GameObjectResident;
    // The file has no bytes at all, so any read would fail, and an answer of 1 means that nothing
    // was read.
    CKTestMemFile empty;
    EXPECT_EQ(resident.Load(&empty, eSerializationLevel), 1);
}

TEST(CKR5DiamondHelmet, EveryCatchCollectsAndFiresTheTrigger)
{
    CKR5DiamondHelmet helmet;
    // Declared after the helmet, so it is destroyed first and detaches its event while the starter
    // still exists.
    SR5obTrigger trigger(helmet.m_CatchTrigger);
    EXPECT_FALSE(helmet.IsCollected());
    helmet.ExtCatched();
    EXPECT_TRUE(helmet.IsCollected());
    EXPECT_TRUE(trigger.Fired());
    EXPECT_FALSE(trigger.Fired()) << "taken";
    // ExtCatched does not ask whether the helmet is already collected: the bit stays set and the
    // trigger fires once more.
    helmet.ExtCatched();
    EXPECT_TRUE(helmet.IsCollected());
    EXPECT_TRUE(trigger.Fired()) << "a second catch fires again";
    helmet.InitializeGameData();
    EXPECT_FALSE(helmet.IsCollected());
    EXPECT_EQ(helmet.m_uNameTextId, 0xFFFFFFFFu);
}

TEST(CKR5DiamondHelmet, ApplyingTheGameStateSetsAndClearsTheBeaconsStateBit)
{
    SR5obBeacons b;
    // Beacon i of the set owns bits 5 + 3i .. 7 + 3i; its state bit is the first.
    struct SCase
    {
        uint8_t m_u8Beacon;
        unsigned m_uByte;
        uint8_t m_u8Mask;
    };
    // The columns follow from bit 5 + 3i. Beacon 2 has bit 11, so byte 1 and mask 0x08; beacon 5
    // has bit 20, so byte 2 and mask 0x10.
    SCase const aCases[] = {{0, 0, 0x20}, {1, 1, 0x01}, {2, 1, 0x08}, {5, 2, 0x10}};
    for (SCase const& c : aCases)
    {
        // An empty background shows a bit set by mistake and a full one a bit cleared by mistake,
        // in the target's neighbours as well.
        for (uint8_t u8Fill : {uint8_t(0x00), uint8_t(0xFF)})
        {
            std::memset(b.m_au8Bits, u8Fill, sizeof b.m_au8Bits);
            std::vector<uint8_t> expected = R5obBits(b);
            CKR5DiamondHelmet helmet;
            helmet.m_BeaconAccessor = R5obAccessor(0, 0, 1, c.m_u8Beacon);
            helmet.ExtCatched();
            helmet.ApplyGameStateToLevel();
            expected[c.m_uByte] |= c.m_u8Mask;
            EXPECT_EQ(R5obBits(b), expected) << "collected, beacon " << int(c.m_u8Beacon) << " fill " << int(u8Fill);
            // This resets the game data only, so the helmet keeps its beacon and the next call
            // clears the same bit it has just set.
            helmet.InitializeGameData();
            helmet.ApplyGameStateToLevel();
            expected[c.m_uByte] = static_cast<uint8_t>(expected[c.m_uByte] & ~c.m_u8Mask);
            EXPECT_EQ(R5obBits(b), expected) << "not collected, beacon " << int(c.m_u8Beacon) << " fill " << int(u8Fill);
        }
    }
    // The bit index is a 16-bit value: 0xFFFE + 3 x 1 wraps to bit 1.
    b.m_Set.m_u16FirstBit = 0xFFFE;
    b.m_Set.m_u8BitsPerBeacon = 1;
    std::memset(b.m_au8Bits, 0, sizeof b.m_au8Bits);
    CKR5DiamondHelmet helmet;
    helmet.m_BeaconAccessor = R5obAccessor(0, 0, 1, 3);
    helmet.ExtCatched();
    helmet.ApplyGameStateToLevel();
    // Without the cut to 16 bits the index would be 65537, past the 64 live bits, and no bit would
    // change.
    EXPECT_EQ(R5obBits(b), (std::vector<uint8_t>{0x02, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CKR5DiamondHelmet, AnAccessorThatNamesNoBeaconChangesNoBit)
{
    struct SCase
    {
        char const* m_szWhat;
        CKBeaconAccessor m_Accessor;
        // Changes the fixture for rows whose accessor is right but whose tables are not; null
        // where the accessor alone is at fault. The lambdas capture nothing, so they convert to
        // this plain function pointer.
        void (*m_pfBreak)(SR5obBeacons&);
    };
    // The bad values sit right at the limits: beacon 6 in a set of 6, slot 2 of 2 slots, set
    // number 1 where one set exists, and bit 20 with 20 live bits. A check that used > where >= is
    // needed would let them through.
    SCase const aCases[] = {
        {"no beacon", R5obAccessor(0xFF, 0xFF, 0xFF, 0xFF), nullptr},
        {"sector past the table", R5obAccessor(1, 0, 1, 0), nullptr},
        {"kluster past the sector's", R5obAccessor(0, 1, 1, 0), nullptr},
        {"slot past the kluster's", R5obAccessor(0, 0, 2, 0), nullptr},
        {"empty slot", R5obAccessor(0, 0, 0, 0), nullptr},
        {"beacon past the set", R5obAccessor(0, 0, 1, 6), nullptr},
        {"set entry past the kluster's sets", R5obAccessor(0, 0, 1, 0),
         [](SR5obBeacons& a_r) { a_r.m_acIndex[1] = 1; }},
        {"kluster without sets", R5obAccessor(0, 0, 1, 0),
         [](SR5obBeacons& a_r) { a_r.m_Kluster.m_pBeaconSets = nullptr; }},
        {"sector without klusters", R5obAccessor(0, 0, 1, 0),
         [](SR5obBeacons& a_r) { a_r.m_Sector.m_ppKlusters = nullptr; }},
        {"sector without bits", R5obAccessor(0, 0, 1, 0), [](SR5obBeacons& a_r) { a_r.m_Sector.m_pLiveBits = nullptr; }},
        {"bit past the sector's bits", R5obAccessor(0, 0, 1, 5),
         [](SR5obBeacons& a_r) { a_r.m_Sector.m_u32NbLiveBits = 20; }},
        {"no beacon service", R5obAccessor(0, 0, 1, 0), [](SR5obBeacons& a_r) { a_r.m_Service.m_pSectors = nullptr; }},
    };
    for (SCase const& c : aCases)
    {
        // A new fixture for each row, since a row's change to the tables would otherwise carry
        // over to the next.
        SR5obBeacons fresh;
        if (c.m_pfBreak)
        {
            c.m_pfBreak(fresh);
        }
        std::memset(fresh.m_au8Bits, 0xC3, sizeof fresh.m_au8Bits);
        std::vector<uint8_t> const before = R5obBits(fresh);
        CKR5DiamondHelmet helmet;
        helmet.m_BeaconAccessor = c.m_Accessor;
        helmet.ExtCatched();
        helmet.ApplyGameStateToLevel();
        helmet.InitializeGameData();
        helmet.ApplyGameStateToLevel();
        EXPECT_EQ(R5obBits(fresh), before) << c.m_szWhat;
    }
}

TEST(CKR5Video, UnlockMessagesAnswerZeroAndPlayOnlyWithAVideo)
{
    CR5obVideo video;
    struct SCase
    {
        char const* m_szWhat;
        bool m_bVideo;
        unsigned short m_u16Message;
        unsigned m_uAnswer;
        bool m_bUnlocked;
        std::vector<std::string> m_Plays;
    };
    // Only playing depends on the video. Message 0x2601 without one answers 0 but unlocks nothing,
    // while 0x2602 unlocks in both cases. Other messages answer 1 and change nothing.
    SCase const aCases[] = {
        {"play and unlock", true, 0x2601, 0, true, {"1 once"}},
        {"play without a video", false, 0x2601, 0, false, {}},
        {"unlock only", true, 0x2602, 0, true, {}},
        {"unlock without a video", false, 0x2602, 0, true, {}},
        {"another message", true, 0x2603, 1, false, {}},
        {"another message, no video", false, 0x0200, 1, false, {}},
    };
    for (SCase const& c : aCases)
    {
        // The video is shared by all rows, so the plays of the row before are dropped first.
        video.m_Plays.clear();
        CKR5Video entry;
        entry.m_u32Flags = c_u32GameObjectResident;
        entry.m_pVideo = c.m_bVideo ? &video : nullptr;
        EXPECT_EQ(entry.MessageProc(c.m_u16Message, nullptr), c.m_uAnswer) << c.m_szWhat;
        EXPECT_EQ(entry.IsUnlocked(), c.m_bUnlocked) << c.m_szWhat;
        // With the state bit masked out, the rest of the flag word must be exactly what was set
        // before the message.
        EXPECT_EQ(entry.m_u32Flags & ~c_u32GameObjectState, c_u32GameObjectResident) << c.m_szWhat << ": only the done bit";
        EXPECT_EQ(video.m_Plays, c.m_Plays) << c.m_szWhat;
    }
    CKR5ShoppingArea area;
    // The number is the video's play message; the shopping area answers 1 to it as to any other
    // and stays unvisited.
    EXPECT_EQ(area.MessageProc(0x2601, nullptr), 1u);
    EXPECT_FALSE(area.IsVisited());
}

TEST(CKR5GameObjects, OnlyAnOwnerThatMatchesMakesTheObjectMatchTheLevel)
{
    CR5obOwner owner;
    CR5obStage stage;
    CKR5Video video;
    CKR5ShoppingArea area;
    CKR5DiamondHelmet helmet;
    // With false, an owner that is present but does not match must not be enough; with true, the
    // answer has to follow it.
    for (bool bMatches : {false, true})
    {
        owner.m_bMatches = bMatches;
        stage.m_bMatches = bMatches;
        // The owners from the round before are removed first, so the missing owner is tested in
        // both rounds.
        video.m_pLevelOwner = nullptr;
        area.m_pLevelOwner = nullptr;
        helmet.m_pOwnerStage = nullptr;
        EXPECT_FALSE(video.GetMatchesThisLevel()) << "owner-less video";
        EXPECT_FALSE(area.GetMatchesThisLevel()) << "owner-less area";
        EXPECT_FALSE(helmet.GetMatchesThisLevel()) << "owner-less helmet";
        video.m_pLevelOwner = &owner;
        area.m_pLevelOwner = &owner;
        helmet.m_pOwnerStage = &stage;
        EXPECT_EQ(video.GetMatchesThisLevel(), bMatches);
        EXPECT_EQ(area.GetMatchesThisLevel(), bMatches);
        EXPECT_EQ(helmet.GetMatchesThisLevel(), bMatches);
    }
}

TEST(CKR5GameStage, FindsHelmetsByBeaconAndAppliesTheGameStateToEach)
{
    SR5obBeacons b;
    CKR5GameStage stage;
    CKR5DiamondHelmet aHelmets[3];
    aHelmets[0].m_BeaconAccessor = R5obAccessor(0, 0, 1, 0);
    aHelmets[1].m_BeaconAccessor = R5obAccessor(0, 0, 1, 2);
    aHelmets[2].m_BeaconAccessor = R5obAccessor(0, 0, 1, 0);  // the same beacon: the last entry wins
    CKR5DiamondHelmet noBeacon;                              // a helmet of another level
    // The list order matters below: helmet 0 comes first and helmet 2 last, and both name beacon
    // 0.
    for (CKR5DiamondHelmet* p : {&aHelmets[0], &aHelmets[1], &noBeacon, &aHelmets[2]})
    {
        ASSERT_TRUE(stage.m_vDiamondHelmets.Add(p));
    }
    CKBeaconAccessor first = R5obAccessor(0, 0, 1, 0);
    CKBeaconAccessor second = R5obAccessor(0, 0, 1, 2);
    CKBeaconAccessor other = R5obAccessor(0, 0, 1, 1);
    // This equals the accessor of the listed helmet without a beacon, so a plain comparison of the
    // bytes would find that one.
    CKBeaconAccessor none = R5obAccessor(0xFF, 0xFF, 0xFF, 0xFF);
    EXPECT_EQ(stage.GetDiamondHelmet(first), &aHelmets[2]);
    EXPECT_EQ(stage.GetDiamondHelmet(second), &aHelmets[1]);
    EXPECT_EQ(stage.GetDiamondHelmet(other), nullptr);
    EXPECT_EQ(stage.GetDiamondHelmet(none), nullptr) << "no beacon finds no helmet";

    // The stage brings every beacon in line: helmet 1 collected sets bit 11,
    // the earlier catch of beacon 0 (bit 5) is cleared since entry 0 of the
    // list, applied last, is not collected.
    b.m_au8Bits[0] = 0x20;
    aHelmets[1].ExtCatched();
    aHelmets[2].ExtCatched();
    // Helmets 2 and 0 write the same bit 5. Helmet 2 is collected and sets it, and helmet 0's
    // later write clears it again. The search prefers the last entry, while the application ends
    // with the first.
    stage.ApplyGameStateToLevel();
    EXPECT_EQ(b.m_au8Bits[0], 0x00);
    EXPECT_EQ(b.m_au8Bits[1], 0x08);
    // With entry 0 collected too, the last write to bit 5 sets it.
    aHelmets[0].ExtCatched();
    stage.ApplyGameStateToLevel();
    EXPECT_EQ(b.m_au8Bits[0], 0x20);
    // The helmets are declared after the stage and so are destroyed before it; the list is emptied
    // while they still exist.
    stage.m_vDiamondHelmets.Free();
}

TEST(CKR5GameStage, ProgressCountsOverThePresentGameModules)
{
    CKR5GameModule aModules[4];
    CKGameModule plain;  // not the game's module: no progress byte
    struct SModule
    {
        uint8_t m_u8Progress;
        bool m_bPresent;
        bool m_bDone;
    };
    // One module is present and done, one is present but not done, one is done without a progress
    // byte, and one is absent. Each of the three conditions therefore decides at least one module.
    SModule const aSetup[4] = {{1, true, true}, {3, true, false}, {0, true, true}, {5, false, true}};
    CKR5GameStage stage;
    CKR5GameState state;
    for (unsigned u = 0; u < 4; ++u)
    {
        aModules[u].m_bProgressModule = aSetup[u].m_u8Progress;
        // Presence is the resident flag. The whole flag word is assigned here, so the done bit has
        // to be set afterwards.
        aModules[u].m_u32Flags = (aSetup[u].m_bPresent ? c_u32GameObjectResident : 0);
        aModules[u].SetStateBit(aSetup[u].m_bDone);
        ASSERT_TRUE(stage.m_aModules.Add(&aModules[u]));
        // 0xFFFFFFFF is the answer for a module that could not be added.
        ASSERT_NE(state.AddGameModule(&aModules[u]), 0xFFFFFFFFu);
    }
    plain.m_u32Flags = c_u32GameObjectResident | c_u32GameObjectState;
    ASSERT_TRUE(stage.m_aModules.Add(&plain));
    // Total: 1 + 3 + 0 (the absent module's 5 and the plain module count nothing).
    EXPECT_EQ(stage.GetCountForProgressModuleTotalNb(), 4u);
    // Current: module 0 only (module 2 is done but has no progress byte).
    EXPECT_EQ(stage.GetCountForProgressModuleCurrentNb(), 1u);
    // The state counts its own done bytes.
    EXPECT_EQ(state.ExtGetCountForProgressModuleTotalNb(), 4u);
    // Module 0 is done by its own state bit, yet the state counts nothing until its own bytes are
    // set.
    EXPECT_EQ(state.ExtGetCountForProgressModuleCurrentNb(), 0u);
    // Module 1 counts and module 2 does not, as its progress byte is 0. The result is 1 although
    // module 1's byte is 3: the total adds up the bytes, while the current number adds one for
    // each done module.
    state.m_aModuleBytes[1] = 1;
    state.m_aModuleBytes[2] = 1;
    EXPECT_EQ(state.ExtGetCountForProgressModuleCurrentNb(), 1u);

    CKR5GameStructure structure;
    CKR5GameStage second;
    ASSERT_TRUE(second.m_aModules.Add(&aModules[1]));
    // Module 1 is now done and sits in both stages. The structure adds up its stages without
    // looking for shared modules, so it counts twice: 4 + 3 = 7 in total and 2 + 1 = 3 done.
    aModules[1].SetStateBit(true);
    ASSERT_TRUE(structure.m_aStages.Add(&stage));
    ASSERT_TRUE(structure.m_aStages.Add(&second));
    EXPECT_EQ(structure.GetCountForProgressModuleTotalNb(), 4u + 3u);
    EXPECT_EQ(structure.GetCountForProgressModuleCurrentNb(), 2u + 1u);
    structure.m_aStages.Free();
    stage.m_aModules.Free();
    second.m_aModules.Free();
}

TEST(CKR5GameStage, SetVideoUnlockedMarksTheLastEntryWrappingTheVideo)
{
    CR5obVideo video, other;
    CKR5Video aEntries[3];
    // Two entries wrap the same video, with another one between them, so the test can tell which
    // of the two is marked.
    aEntries[0].m_pVideo = &video;
    aEntries[1].m_pVideo = &other;
    aEntries[2].m_pVideo = &video;
    CKR5GameStage stage;
    for (CKR5Video& r : aEntries)
    {
        ASSERT_TRUE(stage.m_vVideos.Add(&r));
    }
    CR5obVideo unlisted;
    // A video that is not listed, or none at all, answers false and leaves the entries locked, as
    // the checks below confirm for the first two.
    EXPECT_FALSE(stage.SetVideoUnlocked(&unlisted));
    EXPECT_FALSE(stage.SetVideoUnlocked(nullptr));
    // The entry is found by its video pointer, and only one is marked: entry 0 wraps the same
    // video and stays locked.
    EXPECT_TRUE(stage.SetVideoUnlocked(&video));
    EXPECT_FALSE(aEntries[0].IsUnlocked());
    EXPECT_FALSE(aEntries[1].IsUnlocked());
    EXPECT_TRUE(aEntries[2].IsUnlocked());
    stage.m_vVideos.Free();
}
}  // namespace

namespace
{
// The structure reaches the beacons through its current spawn point, that point's stage and the
// stage's helmets, so each of these links has to be set up first.
TEST(CKR5GameStructure, ApplyingTheGameStateToTheLevelBringsTheCurrentStagesBeaconsInLine)
{
    SR5obBeacons b;
    CKR5GameStructure structure;
    CKR5GameStage stage;
    CKR5SpawnPoint spawn;
    spawn.m_pStage = &stage;
    CKR5DiamondHelmet helmet;
    // Beacon 1 has bit 1 x 3 + 5 = 8, which is byte 1 and mask 0x01.
    helmet.m_BeaconAccessor = R5obAccessor(0, 0, 1, 1);  // bit 8
    ASSERT_TRUE(stage.m_vDiamondHelmets.Add(&helmet));
    structure.ApplyGameStateToLevel();
    EXPECT_EQ(R5obBits(b)[1], 0x00) << "no current spawn point: no stage applied";
    structure.SetCurrentSpawnPoint(&spawn);
    helmet.ExtCatched();
    structure.ApplyGameStateToLevel();
    EXPECT_EQ(R5obBits(b), (std::vector<uint8_t>{0, 0x01, 0, 0, 0, 0, 0, 0}));
    // Applying again must also clear: the reset helmet takes back the bit its catch had set.
    helmet.InitializeGameData();
    structure.ApplyGameStateToLevel();
    EXPECT_EQ(R5obBits(b), std::vector<uint8_t>(8, 0));
    // The spawn point is declared after the structure and so is destroyed first; the structure
    // must not keep a pointer to it.
    structure.SetCurrentSpawnPoint(nullptr);
    stage.m_vDiamondHelmets.Free();
}
}  // namespace
