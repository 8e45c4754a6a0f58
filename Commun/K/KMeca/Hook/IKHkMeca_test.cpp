// The mechanism base: the factory rows of the base classes, activation by
// message, the activation accessor, the flash tint, the lockable list that
// follows the sector, and the zonable mechanisms' detector.
#include "Commun/K/KMeca/Hook/IKHkMeca.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

namespace
{
using kmeca::CTestMeca;
using kmeca::CTestZonable;
using kmeca::LockableList;
using kmeca::SMecaWorld;

// The table drives two checks: the ident arithmetic for each row, and what the factory returns for
// that type and id. An ident is the id times 64 plus the type, so type 2 with id 54 gives 54 * 64
// + 2 = 3458, and type 6 with id 43 gives 2758.
TEST(IKHkMecaTest, RegistrationRowsIdentsAndKinds)
{
    CKTestWorld w;
    struct SCase
    {
        unsigned m_uType;
        unsigned m_uId;
        unsigned m_uIdent;
        bool m_bRegistered;
        std::vector<unsigned> m_Kinds;  // besides its own
        char const* m_szName;
    };
    // Abstract bases answer their ident through a derived object only.
    CTestMeca meca;
    CTestZonable zonable;
    // A row marked false expects a null from the factory, so its kinds are listed but not reached
    // by the loop below. The kinds of the plain and the zonable mechanism are checked afterwards
    // on the two derived objects.
    std::vector<SCase> const cases = {
        {2, 54, 3458, false, {2, 766, 1022, 12}, "IKHkMeca"},
        {2, 243, 15554, false, {3458, 2, 766, 1022, 12}, "IKHkMecaZonable"},
        {2, 267, 17090, false, {3458, 2, 766, 1022, 12}, "IKHkSpawnableMeca"},
        {4, 101, 6468, false, {4, 382, 766, 1022, 12}, "IKGrpSpawnableMeca"},
        {6, 40, 2566, false, {6, 12}, "IKMecaCpnt"},
        {6, 43, 2758, true, {2566, 6, 12}, "CKMecaCpnt"},
        {6, 49, 3142, true, {2566, 6, 12}, "CKPushCpnt"},
        {6, 2, 134, true, {2566, 6, 12}, "CKTargetCpnt"},
        {4, 11, 708, true, {4, 382, 766, 1022, 12}, "CKGrpMeca"},
        {4, 98, 6276, true, {4, 382, 766, 1022, 12}, "CKGrpMecaLast"},
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uIdent) << c.m_szName;
        // The result is compared with the row first and tested for null afterwards, so an
        // unregistered class is a passing case and not a crash.
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        EXPECT_EQ(pCreated != nullptr, c.m_bRegistered) << c.m_szName;
        if (pCreated)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uIdent)) << c.m_szName;
            for (unsigned uKind : c.m_Kinds)
            {
                EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
            }
            // The registered rows are of type 4 or 6, so here this means that no group and no
            // component passes for a mechanism (3458).
            EXPECT_FALSE(pCreated->IsKindOfClass(3458) && c.m_uType != 2) << c.m_szName;
            EXPECT_EQ(pCreated->GetClassType(), c.m_uType) << c.m_szName;
            EXPECT_EQ(pCreated->GetClassID(), c.m_uId) << c.m_szName;
            KDeleteClass(pCreated);
        }
    }
    for (unsigned uKind : {3458u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(meca.IsKindOfClass(uKind)) << uKind;
        EXPECT_TRUE(zonable.IsKindOfClass(uKind)) << uKind;
    }
    // The kinds go one way: a zonable mechanism is also a plain one, but a plain one must not
    // answer to 15554.
    EXPECT_FALSE(meca.IsKindOfClass(15554));
    EXPECT_TRUE(zonable.IsKindOfClass(15554));
    // The groups' parents and priority words.
    CKGrpMeca group;
    CKGrpMecaLast last;
    // 11 is the id of CKGrpMeca in the table above, yet the last group is not a kind of 708. The
    // parent id links the groups and says nothing about class derivation.
    EXPECT_EQ(group.GetParentClassID(), 1);
    EXPECT_EQ(last.GetParentClassID(), 11);
    // The words are compared as unsigned because their top bit is set. As signed numbers they are
    // negative: 0x80000027 is -2147483609 and 0x80000009 is -2147483639.
    EXPECT_EQ(uint32_t(group.m_i32Priority), 0x80000027u);
    EXPECT_EQ(uint32_t(last.m_i32Priority), 0x80000009u);
    EXPECT_FALSE(last.IsKindOfClass(708));
    EXPECT_TRUE(last.IsKindOfClass(6276));
}

// The steps run on one mechanism, each from the state the previous one left, and the two counters
// are running totals. Reordering or inserting a step therefore changes the numbers expected after
// it.
TEST(IKHkMecaTest, ActivationChangesOnlyOnARealChangeAndCallsItsEntryOnce)
{
    struct SStep
    {
        unsigned short m_usMessage;
        int m_iByte;  // -1: no data
        unsigned m_uAnswer;
        bool m_bActivated;
        int m_iActivations;
        int m_iDeactivations;
    };
    // From a deactivated mechanism.
    SStep const aSteps[] = {
        {0x900, 0, 0, false, 0, 0},   // the value held: handled, no hook
        {0x900, 1, 0, true, 1, 0},
        {0x900, 7, 0, true, 1, 0},    // any non-zero is "activate": no second call
        {0x901, 0, 1, true, 1, 0},    // another id is not handled
        {0x900, -1, 1, true, 1, 0},   // no data: not handled, nothing read
        {0x900, 0, 0, false, 1, 1},
        {0x900, 0, 0, false, 1, 1},
    };
    CTestMeca meca;
    int i = 0;
    for (SStep const& s : aSteps)
    {
        // For -1 the byte becomes 255, but it is not passed: the message then gets a null pointer.
        uint8_t u8Byte = uint8_t(s.m_iByte);
        // An answer of 0 means the message was handled and 1 means it was not. A handled message
        // that changes nothing still answers 0.
        EXPECT_EQ(meca.MessageProc(s.m_usMessage, s.m_iByte < 0 ? nullptr : &u8Byte), s.m_uAnswer) << i;
        EXPECT_EQ(meca.IsActivated(), s.m_bActivated) << i;
        // Bit 8 of the flags is the state that IsActivated reports, so both are checked against
        // the same expectation.
        EXPECT_EQ((meca.m_u32Flags & 8u) != 0, s.m_bActivated) << i;
        EXPECT_EQ(meca.m_iActivations, s.m_iActivations) << i;
        EXPECT_EQ(meca.m_iDeactivations, s.m_iDeactivations) << i;
        ++i;
    }
    // Restart and Start activate without the entry hooks.
    meca.Restart();
    EXPECT_TRUE(meca.IsActivated());
    uint8_t u8Off = 0;
    // The mechanism is switched off again by message, since otherwise Start would find it already
    // active and the next check would prove nothing.
    meca.MessageProc(0x900, &u8Off);
    meca.Start();
    EXPECT_TRUE(meca.IsActivated());
    // The single activation counted is the one from the second step. Restart and Start added none.
    EXPECT_EQ(meca.m_iActivations, 1);
    // Destroy lets the mechanism free what it holds.
    meca.Destroy();
    EXPECT_EQ(meca.m_iReleases, 1);
}

TEST(IKHkMecaTest, AccessorTwoAnswersTheActivationFlagAndOthersAreNotAnswered)
{
    CTestMeca meca;
    // The accessor is taken once, before the state changes. Reading 0 and then 1 through it shows
    // that it looks at the live flag and holds no copy.
    SKAccessor const accessor = KAskAccessor(&meca, 2);
    ASSERT_TRUE(accessor.IsValid());
    EXPECT_EQ(accessor.m_eKind, eValueBool);
    EXPECT_EQ(accessor.Read(0).m_au8[0], 0);
    meca.Restart();
    EXPECT_EQ(accessor.Read(0).m_au8[0], 1);
    // For these ids the call returns 1 and leaves the accessor pointer null, so a caller can tell
    // from either that there is no such accessor.
    for (uint32_t u32Id : {0u, 1u, 3u, 200u})
    {
        CKAccessorPointerInfoData info(u32Id);
        EXPECT_EQ(meca.GetInfo(&info, eGetInfoAccessor), 1) << u32Id;
        EXPECT_EQ(info.m_pfAccessor, nullptr) << u32Id;
    }
    CKAccessorPointerInfoData info(2);
    // Id 2 is known, but only to the accessor request. Another request type gets the same 1 as an
    // unknown id.
    EXPECT_EQ(meca.GetInfo(&info, EGetInfoRequestType(1)), 1);
}

// Counts the recomputations asked of it and replaces the base method, so the test can tell a
// geometry that was recoloured from one that was also refreshed.
struct CCountedGeometry : public CGeometry
{
    void UpdateProperties() override { ++m_iUpdates; }
    int m_iUpdates = 0;
};

// The four bytes are copied in memory order, so on a little-endian machine the first channel lands
// in the lowest byte: {255, 0, 0, 255} reads as 0xFF0000FF.
uint32_t ColorWord(LwRGBA const& a_Color)
{
    uint32_t u32 = 0;
    std::memcpy(&u32, &a_Color, 4);
    return u32;
}

TEST(IKHkMecaTest, FlashLevelTintsEveryGeometryOfTheTree)
{
    // root node (2 geometries) -> branch -> node (1 geometry), and a node child of the root.
    CNode root, deep, sibling;
    // The tree makes the walk go down through a branch, along the siblings and along a node's
    // geometry chain. Missing one of these directions leaves a geometry with its old colour.
    CSGBranch branch;
    CCountedGeometry aGeometries[4];
    root.m_pFirstGeometry = &aGeometries[0];
    aGeometries[0].m_pNext = &aGeometries[1];
    deep.m_pFirstGeometry = &aGeometries[2];
    sibling.m_pFirstGeometry = &aGeometries[3];
    root.m_pFirstChild = &branch;
    branch.m_pNext = &sibling;
    branch.m_pFirstChild = &deep;
    struct SCase
    {
        float m_fLevel;
        uint32_t m_u32Color;
    };
    // Only a level equal to zero gives white, and -0.0f equals zero. A tiny, a negative or a NaN
    // level counts as a flash, as NaN compares unequal to zero, and the size of the level does not
    // change the tint.
    SCase const aCases[] = {{0.0f, 0xFFFFFFFFu}, {0.001f, 0xFF0000FFu}, {-1.0f, 0xFF0000FFu},
                            {1.0f, 0xFF0000FFu}, {NAN, 0xFF0000FFu},     {-0.0f, 0xFFFFFFFFu}};
    CTestMeca meca;
    for (SCase const& c : aCases)
    {
        for (CCountedGeometry& g : aGeometries)
        {
            // Colour, flags and counter are set anew for each case, so a result left by the
            // previous case cannot pass for a new one.
            g.m_Color = {1, 2, 3, 4};
            g.m_ui32RenderingFlags = 0x400 | 0x1;
            g.m_iUpdates = 0;
        }
        // Without the 0x400 bit this geometry must still take the colour but must not be
        // refreshed, which is why index 1 expects 0 updates below. In the others 0x400 is cleared
        // and 0x1 kept.
        aGeometries[1].m_ui32RenderingFlags = 0x1;  // already opaque: no recomputation
        meca.SetFlashLevel(&root, c.m_fLevel);
        int i = 0;
        for (CCountedGeometry const& g : aGeometries)
        {
            EXPECT_EQ(ColorWord(g.m_Color), c.m_u32Color) << c.m_fLevel << " geometry " << i;
            EXPECT_EQ(g.m_ui32RenderingFlags, 0x1u) << i;
            EXPECT_EQ(g.m_iUpdates, i == 1 ? 0 : 1) << i;
            ++i;
        }
    }
    EXPECT_EQ(ColorWord(LwRGBA{255, 0, 0, 255}), 0xFF0000FFu);  // the tint is red
    meca.SetFlashLevel(nullptr, 1.0f);  // no node: nothing
    // The links are cut by hand because these are all locals: the geometries are destroyed before
    // the nodes that point to them.
    root.m_pFirstChild = nullptr;
    branch.m_pFirstChild = nullptr;
    branch.m_pNext = nullptr;
    root.m_pFirstGeometry = deep.m_pFirstGeometry = sibling.m_pFirstGeometry = nullptr;
    aGeometries[0].m_pNext = nullptr;
}

TEST(IKHkMecaTest, TheLockableListFollowsTheSector)
{
    SMecaWorld w;
    CTestMeca a, b, c;
    for (CTestMeca* p : {&a, &b, &c})
    {
        p->m_i32Sector = 3;
        p->PostLoad(eSerializationLevel);  // sector not loaded yet
    }
    // The list keeps the order of loading, not of declaration: a, then c, then b, whose first call
    // named sector 4 and was ignored.
    a.SectorLoaded(3);
    b.SectorLoaded(4);  // another sector: nothing
    c.SectorLoaded(3);
    b.SectorLoaded(3);
    EXPECT_EQ(LockableList(w.m_Group), (std::vector<IKHkMeca*>{&a, &c, &b}));
    EXPECT_EQ(w.m_Group.m_uiLockableCount, 3u);
    a.SectorUnload(3);
    EXPECT_EQ(LockableList(w.m_Group), (std::vector<IKHkMeca*>{&c, &b}));
    EXPECT_TRUE(a.m_u32Flags & eLifeSectorNotLoaded);
    // A mechanism that comes back joins at the end, so a moves from first to last and the count
    // returns to 3.
    a.SectorLoaded(3);
    EXPECT_EQ(LockableList(w.m_Group), (std::vector<IKHkMeca*>{&c, &b, &a}));
    EXPECT_EQ(w.m_Group.m_uiLockableCount, 3u);
    // Without a mechanism group in the game manager nothing is listed and nothing fails.
    w.m_Manager.m_apLevelObjects[2] = nullptr;
    // With no group to be found, c cannot be taken out, so the list still holds three entries.
    c.SectorUnload(3);
    EXPECT_EQ(LockableList(w.m_Group).size(), 3u);
    w.m_Manager.m_apLevelObjects[2] = &w.m_Manager;  // another kind of object is no group
    c.SectorLoaded(3);
    EXPECT_EQ(CKGrpMeca::GetLevelMecaGroup(), nullptr);
    // The group is put back before the mechanisms are destroyed, which happens before the world
    // goes because it was declared first.
    w.m_Manager.m_apLevelObjects[2] = &w.m_Group;
}

TEST(IKHkMecaTest, AZonableMechanismClearsItsDetectorsLeftOverDetection)
{
    SMecaWorld w;
    CKDetectorBase detector, other;
    CTestZonable alone, sharing, third;
    alone.m_pDetector = &detector;
    third.m_pDetector = &other;
    w.m_Group.m_pFirstHook = &alone;
    alone.m_pNext = &third;
    // The chain holds only alone and third here, with different detectors. The answer changes once
    // sharing is linked in.
    EXPECT_FALSE(alone.IsDectectorUsedByOtherMeca());
    third.m_pNext = &sharing;
    sharing.m_pDetector = &detector;
    EXPECT_TRUE(alone.IsDectectorUsedByOtherMeca());
    EXPECT_TRUE(sharing.IsDectectorUsedByOtherMeca());
    EXPECT_FALSE(third.IsDectectorUsedByOtherMeca());
    CTestZonable none;  // no detector is shared with nobody
    sharing.m_pNext = &none;
    CTestZonable none2;
    none.m_pNext = &none2;
    // Two mechanisms without a detector both hold null, and equal nulls must not count as sharing.
    EXPECT_FALSE(none.IsDectectorUsedByOtherMeca());

    struct SCase
    {
        char const* m_szWhat;
        bool m_bSectorValid;
        bool m_bRestart;  // else SectorNowValid through SectorLoaded
        uint32_t m_u32After;
    };
    // The start value is 0x1F. Clearing the bits 0xE leaves 0x11, so 0x10 and 0x1 must survive the
    // reset.
    uint32_t const u32Start = 0xE | 0x10 | 0x1;
    SCase const aCases[] = {
        {"sector loaded", false, false, 0x11},
        {"restart, sector valid", true, true, 0x11},
        {"restart, sector not loaded", false, true, u32Start},
    };
    for (SCase const& c : aCases)
    {
        detector.m_u32Flags = u32Start;
        // The whole flag word is overwritten, which also drops the activation left by the previous
        // case.
        alone.m_u32Flags = c.m_bSectorValid ? 0u : uint32_t(eLifeSectorNotLoaded);
        if (c.m_bRestart)
        {
            // Restart activates the mechanism in both cases, but touches the detector only when
            // the sector is loaded.
            alone.Restart();
            EXPECT_TRUE(alone.IsActivated()) << c.m_szWhat;
        }
        else
        {
            alone.SectorLoaded(alone.m_i32Sector);
        }
        EXPECT_EQ(detector.m_u32Flags, c.m_u32After) << c.m_szWhat;
    }
    none.Restart();  // no detector: nothing to reset
    none.SectorLoaded(0);
    // The group outlives the mechanisms declared after it, so its list is emptied before they are
    // destroyed.
    w.m_Group.m_pFirstHook = nullptr;
}

TEST(IKHkMecaTest, AZonableRecordReadsItsDetectorForTheLevelOnly)
{
    CKDetectorBase detector;
    CTestMeca wrongKind;
    struct SCase
    {
        char const* m_szWhat;
        IKSerializable* m_pDetector;
        int m_iResult;
    };
    // A null reference is a valid record, while a reference to an object that is no detector makes
    // the load fail.
    SCase const aCases[] = {{"detector", &detector, 1}, {"none", nullptr, 1}, {"another kind", &wrongKind, 0}};
    for (SCase const& c : aCases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kmeca::WriteHookBasics(&file) && KWriteReference(&file, c.m_pDetector));
        CTestZonable zonable;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(zonable.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult)
        {
            EXPECT_EQ(zonable.m_pDetector, c.m_pDetector);
            EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
        }
        // Each proper prefix of the record must fail, from the empty file to one byte short. A
        // fresh mechanism is used each time.
        for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
        {
            CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
            CTestZonable cutZonable;
            EXPECT_EQ(cutZonable.Load(&cut, eSerializationLevel), 0) << c.m_szWhat << " cut at " << uCut;
        }
    }
    CKTestMemFile empty;
    CTestZonable game;
    // The load succeeds on an empty file, which it could not do if it tried to read even one byte.
    EXPECT_EQ(game.Load(&empty, eSerializationGame), 1);  // nothing of its own in the game record
}
}  // namespace
