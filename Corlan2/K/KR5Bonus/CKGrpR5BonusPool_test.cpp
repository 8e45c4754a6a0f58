// The game's bonus pool on the heroes' ground with the game manager: its
// registration, what each kind does to the player, the grounds a bonus may
// rest on, the potion's catch rules, and the diamond helmet's beacon set.
#include <gtest/gtest.h>

#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"

namespace
{
using B = CKHkBasicBonus;

// A level potion the test switches on and off; drinking it switches it on.
class CTestPotion : public TKTestClass<12, 250, IKSerializable>, public IKR5LevelPotion
{
public:
    bool ExtActivatePotion() override
    {
        ++m_iDrunk;
        m_bActive = true;
        return true;
    }
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    bool m_bActive = false;
    int m_iDrunk = 0;
};

// The bonus world on the game's own pool, with the game's manager (its
// structure, the world's hero group, the bonus group and a test potion).
struct SR5PoolWorld : kbonus::TBonusWorld<CKGrpR5BonusPool>
{
    SR5PoolWorld()
    {
        m_bReady = m_bReady && m_Manager.InitializeManager() == 1 && m_Manager.GetR5GameStructure();
        m_pPages = m_World.m_W.m_World.m_pPages;
        m_pPages->SetKGameManager(&m_Manager);
        m_Manager.m_apLevelObjects[1] = &m_World.m_Group;
        m_Manager.m_apLevelObjects[3] = &m_Group;
        m_Manager.m_pLevelPotionGroup = &m_Potion;
        if (m_bReady)
        {
            Structure().m_uPlayerHealth = 8;
        }
    }
    ~SR5PoolWorld()
    {
        m_Manager.m_apLevelObjects[1] = nullptr;
        m_Manager.m_apLevelObjects[3] = nullptr;
        m_Manager.m_pLevelPotionGroup = nullptr;
        m_Manager.DestroyManager();
        m_pPages->SetKGameManager(&m_World.m_Game);
    }
    CKR5GameStructure& Structure() { return *m_Manager.GetR5GameStructure(); }

    CKR5GameManager m_Manager;
    CTestPotion m_Potion;
    CKYellowPages* m_pPages = nullptr;
};

TEST(CKGrpR5BonusPoolTest, RegisteredUnderItsIdentWithTheCommonPoolsKinds)
{
    CKTestWorld world;
    EXPECT_EQ(CKGrpR5BonusPool::c_uIdent, 5828u);
    IKBaseClass* p = InternKCreateClassTI(4, 91);
    ASSERT_NE(p, nullptr);
    for (unsigned u : {4u, 12u, 382u, 766u, 1022u, 3908u, 5828u})
    {
        EXPECT_TRUE(p->IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(p->IsKindOfClass(5892)) << "not the bonus group";
    EXPECT_EQ(p->GetClassType(), 4u);
    EXPECT_EQ(p->GetClassID(), 91u);
    EXPECT_EQ(static_cast<CKGrpR5BonusPool*>(p)->GetParentClassID(), 92);
    KDeleteClass(p);
}

// Each kind reaches its own player operation (the structure's values show
// which); other kinds are caught with nothing applied.
TEST(CKGrpR5BonusPoolTest, EachKindRunsItsPlayerOperation)
{
    struct SRow
    {
        uint32_t m_u32Kind;
        uint32_t m_uHealth, m_uShield;
        uint16_t m_u16Multiplier;
        uint32_t m_uHelmets;
        int m_iDrunk;
    };
    // From health 8, shield 0, multiplier 0, 10 helmets.
    SRow const aRows[] = {
        {1, 8, 0, 0, 10, 1},   // potion
        {2, 8, 0, 0, 11, 0},   // helmet
        {3, 8, 0, 0, 20, 0},   // mega helmet
        {4, 8, 0, 0, 10, 0},   // diamond helmet: no set of its kind, the call skipped
        {5, 8, 0, 3, 10, 0},   // multiplier
        {6, 8, 0, 9, 10, 0},   // mega multiplier
        {7, 12, 0, 0, 10, 0},  // health
        {8, 8, 4, 0, 10, 0},   // shield
        {0, 8, 0, 0, 10, 0},
        {9, 8, 0, 0, 10, 0},
        {0xFFFFFFFF, 8, 0, 0, 10, 0},
    };
    for (SRow const& r : aRows)
    {
        SR5PoolWorld w;
        ASSERT_TRUE(w.m_bReady);
        w.m_Pool.m_u32BonusType = r.m_u32Kind;
        w.Structure().m_uHelmets = 10;
        w.m_Pool.ApplyEffect(&w.m_World.m_Leader);
        EXPECT_EQ(w.Structure().m_uPlayerHealth, r.m_uHealth) << r.m_u32Kind;
        EXPECT_EQ(w.Structure().m_uPlayerShield, r.m_uShield) << r.m_u32Kind;
        EXPECT_EQ(w.Structure().m_u16Multiplier, r.m_u16Multiplier) << r.m_u32Kind;
        EXPECT_EQ(w.Structure().m_uHelmets, r.m_uHelmets) << r.m_u32Kind;
        EXPECT_EQ(w.m_Potion.m_iDrunk, r.m_iDrunk) << r.m_u32Kind;
    }
}

TEST(CKGrpR5BonusPoolTest, ABonusRestsOnlyOnGroundWithoutPropertyBitsTwoToFour)
{
    struct SRow
    {
        bool m_bGround;
        uint16_t m_u16Property;
        bool m_bOk;
    };
    SRow const aRows[] = {
        {false, 0, false}, {true, 0, true},      {true, 0x3, true},   {true, 0x4, false}, {true, 0x8, false},
        {true, 0x10, false}, {true, 0x20, true}, {true, 0xFFE3, true}, {true, 0xFFFF, false},
    };
    CKGrpR5BonusPool pool;
    CGround ground;
    for (SRow const& r : aRows)
    {
        ground.m_ui16SecondFlags = r.m_u16Property;
        CGroundContactDatasInOut contact;
        contact.m_pMesh = r.m_bGround ? &ground : nullptr;
        EXPECT_EQ(pool.IsGroundOK(&contact), r.m_bOk) << r.m_bGround << " " << r.m_u16Property;
    }
    EXPECT_FALSE(pool.IsGroundOK(nullptr));
}

// A potion touched while one runs stays where it is; once the potion ends,
// the next touch catches it. Other kinds are caught whatever the potion.
TEST(CKGrpR5BonusPoolTest, NoPotionIsCaughtWhileOneRuns)
{
    for (uint32_t u32Kind : {1u, 7u})
    {
        SR5PoolWorld w;
        ASSERT_TRUE(w.m_bReady);
        w.m_Pool.m_u32BonusType = u32Kind;
        w.m_Potion.m_bActive = true;
        w.MoveLeader({3, 0, 3});
        B& b = w.m_Bonuses[0];
        ASSERT_EQ(w.m_Pool.SpawnBonus({3.2f, 0, 3}), &b);
        for (int i = 0; i < 60; ++i)
        {
            w.Frame(1.0f / 60.0f);
        }
        EXPECT_EQ(b.IsCatched(), u32Kind != 1) << u32Kind;
        EXPECT_EQ(b.IsShown(), u32Kind == 1) << u32Kind;
        w.m_Potion.m_bActive = false;
        for (int i = 0; i < 60; ++i)
        {
            w.Frame(1.0f / 60.0f);
        }
        EXPECT_FALSE(b.IsShown()) << u32Kind;
        EXPECT_EQ(w.m_Potion.m_iDrunk, u32Kind == 1 ? 1 : 0) << u32Kind;
        EXPECT_EQ(w.Structure().m_uPlayerHealth, u32Kind == 7 ? 12u : 8u) << u32Kind;
    }
}

// Grummet's potion goes to Corlan; any other catch stays with its catcher.
TEST(CKGrpR5BonusPoolTest, GrummetsPotionIsCreditedToCorlan)
{
    SR5PoolWorld w;
    ASSERT_TRUE(w.m_bReady);
    IKHook* pCorlan = &w.m_World.m_Leader;
    IKHook* pGrummet = &w.m_World.m_Follower;
    ASSERT_EQ(w.m_World.m_Follower.ExtGetIndex(), 1u);
    struct SRow
    {
        uint32_t m_u32Kind;
        IKHook* m_pCatcher;
        IKHook* m_pCredited;  // null: no change
    };
    SRow const aRows[] = {
        {1, pGrummet, pCorlan}, {1, pCorlan, nullptr}, {1, nullptr, nullptr},
        {7, pGrummet, nullptr}, {2, pGrummet, nullptr},
    };
    for (SRow const& r : aRows)
    {
        w.m_Pool.m_u32BonusType = r.m_u32Kind;
        EXPECT_EQ(w.m_Pool.IsCatcherChanged(r.m_pCatcher), r.m_pCredited) << r.m_u32Kind;
    }
    CKGrpR5BonusPool lone;  // no game manager of the game's: no one to credit
    lone.m_u32BonusType = 1;
    w.m_pPages->SetKGameManager(&w.m_World.m_Game);
    EXPECT_EQ(lone.IsCatcherChanged(pGrummet), nullptr);
    EXPECT_TRUE(lone.IsCatcherAllowedToCatch(pGrummet));
    w.m_pPages->SetKGameManager(&w.m_Manager);
}

// Two sets of the diamond kind in two klusters of slot 2: the nearer to the
// camera (kluster 1) names the helmet, beacon byte 0.
struct SDiamondBeacons
{
    SDiamondBeacons()
    {
        m_Bundle.m_au8Bytes[2] = 2;
        m_Bundle.m_au8Bytes[3] = CKGrpR5BonusPool::c_u8DiamondBeaconKind;
        float const afX[2] = {100.0f, 1.0f};
        for (int k = 0; k < 2; ++k)
        {
            m_aSets[k].m_pBeacons = m_au8Beacons;
            m_aSets[k].m_u32NbBeacons = 1;
            m_aSets[k].m_u8BeaconSize = 8;
            m_aKlusters[k].m_pBeaconSets = &m_aSets[k];
            m_aKlusters[k].m_pSetIndex = m_acIndex;
            m_aKlusters[k].m_ui16NbSetSlots = 3;
            m_aKlusters[k].m_ui16SetParam = 1;
            m_aKlusters[k].m_oSphere[0] = afX[k];
            m_aKlusters[k].m_oSphere[3] = 1.0f;
            m_apKlusters[k] = &m_aKlusters[k];
        }
        m_Sector.m_ppKlusters = m_apKlusters;
        m_Sector.m_u32NbKlusters = 2;
        m_Service.m_pBundles = &m_Bundle;
        m_Service.m_u32NbBundles = 1;
        m_Service.m_pSectors = &m_Sector;
        m_Service.m_u32NbSectors = 1;
    }
    ~SDiamondBeacons()
    {
        for (CKBeaconKluster& k : m_aKlusters)
        {
            k.m_pBeaconSets = nullptr;
            k.m_pSetIndex = nullptr;
        }
        m_Service.m_pBundles = nullptr;
        m_Service.m_u32NbBundles = 0;
        m_Service.m_pSectors = nullptr;
        m_Service.m_u32NbSectors = 0;
    }
    SDiamondBeacons(SDiamondBeacons const&) = delete;
    SDiamondBeacons& operator=(SDiamondBeacons const&) = delete;

    CKSrvBeacon m_Service;
    CKSrvBeacon::CKBeaconBundle m_Bundle;
    CKSrvBeacon::CKBeaconSector m_Sector;
    CKBeaconKluster m_aKlusters[2];
    CKBeaconKluster* m_apKlusters[2] = {};
    CKBeaconSet m_aSets[2];
    char m_acIndex[3] = {char(0xFF), char(0xFF), 0};
    uint8_t m_au8Beacons[8] = {};
};

TEST(CKGrpR5BonusPoolTest, TheDiamondHelmetIsNamedByTheNearestSetOfItsKind)
{
    SR5PoolWorld w;
    ASSERT_TRUE(w.m_bReady);
    CKBeaconAccessor accessor = CKBeaconAccessor::FromWord(0xFFFFFFFF);
    EXPECT_FALSE(CKGrpBonusPool::GetNearestBeaconSet(CKGrpR5BonusPool::c_u8DiamondBeaconKind, accessor))
        << "no beacon service";
    {
        SDiamondBeacons beacons;
        ASSERT_TRUE(CKGrpBonusPool::GetNearestBeaconSet(CKGrpR5BonusPool::c_u8DiamondBeaconKind, accessor));
        EXPECT_EQ(accessor.m_au8Indices[0], 0u);
        EXPECT_EQ(accessor.m_au8Indices[1], 1u) << "the nearer kluster";
        EXPECT_EQ(accessor.m_au8Indices[2], 2u) << "the kind's slot";
        EXPECT_EQ(accessor.m_au8Indices[3], 0u);
        EXPECT_FALSE(CKGrpBonusPool::GetNearestBeaconSet(34, accessor)) << "another kind has no set";
    }
    // The catch reaches the helmet operation only with a set to name the
    // helmet (the interface's helmet counter shows it); the bonus is caught either way.
    CKR5FlashInGame hud;
    w.m_Manager.m_pFlashInGame = &hud;
    w.m_Pool.m_u32BonusType = CKGrpR5BonusPool::eKindDiamondHelmet;
    w.m_Pool.ApplyEffect(&w.m_World.m_Leader);
    EXPECT_EQ(hud.m_eHelmetsState, CKR5FlashInGame::eObjectIdle) << "no set: the call is skipped";
    {
        SDiamondBeacons beacons;
        w.m_Pool.ApplyEffect(&w.m_World.m_Leader);
        EXPECT_EQ(hud.m_eHelmetsState, CKR5FlashInGame::eObjectIncreased);
    }
    w.m_Manager.m_pFlashInGame = nullptr;
}
}  // namespace
