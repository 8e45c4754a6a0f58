// The corridor enemy's fallen soldiers jump out through a real squad: how
// many, from which files, where and facing where; the bonuses its helmet
// files drop through the game's bonus group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/KTestCorridor.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace
{
using ksquadtest::CSquadEnemy;
using ksquadtest::SSquadRig;

// A squad of one entry over 8 test enemies with 8 places, awake and not
// spawning by itself, and a formation of 2 rows x 8 soldiers sending its
// fallen soldiers into it.
struct SCorridorSquad
{
    SCorridorSquad(uint8_t a_u8Soldiers, uint8_t a_u8Spread, uint8_t a_u8Min, uint8_t a_u8Max)
    {
        std::vector<ksquadtest::SPos> places;
        for (int i = 0; i < 8; ++i)
        {
            places.push_back({{float(i), 0, 2}, {0, 0, 1}, 0, 0});
        }
        ksquadtest::FillKey(m_Rig.m_Key, places, 100.0f, 0);
        ksquadtest::SSquadData d;
        d.m_States.resize(1);
        d.m_States[0].m_u8Auto = 0;
        d.m_Entries.push_back({nullptr, 0, -1, 0});
        m_iSquad = m_Rig.Load(d);
        m_Rig.Wake();
        kcorridor::SCorridorData c;
        c.m_pLeaf = &m_Node;
        c.m_apLinks[8] = &m_Rig.m_Squad;
        c.m_Tuning = kcorridor::CorridorTuning();
        c.m_au8Bytes[0] = a_u8Soldiers;
        c.m_au8Bytes[6] = a_u8Spread;
        c.m_au8Bytes[7] = a_u8Min;
        c.m_au8Bytes[8] = a_u8Max;
        c.m_Rows = {&m_aRows[0], &m_aRows[1]};
        c.m_Actions = {{0, 0, 100.0f}};
        CKTestMemFile out;
        kcorridor::WriteCorridorData(&out, c);
        CKTestMemFile in(out.m_Bytes);
        m_iCorridor = m_Corridor.Load(&in, eSerializationLevel);
        if (m_iCorridor == 1)
        {
            m_Corridor.Start();
            m_Corridor.SectorNowValid();
        }
    }
    std::vector<CSquadEnemy const*> Members() const
    {
        std::vector<CSquadEnemy const*> v;
        for (IKHkEnemy const* p = m_Rig.m_Squad.FirstMember(); p; p = static_cast<IKHkEnemy const*>(p->m_pNext))
        {
            v.insert(v.begin(), static_cast<CSquadEnemy const*>(p));  // the first spawned first
        }
        return v;
    }
    SSquadRig m_Rig{8};
    CNode m_Node;
    CAnimatedNode m_aRows[2];
    CKHkCorridorEnemy m_Corridor;
    int m_iSquad = 0;
    int m_iCorridor = 0;
};
}  // namespace

TEST(CKHkCorridorEnemySquadTest, FallenSoldiersJumpOutOutsideTheHitFiles)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Soldiers, m_u8Spread, m_u8Min, m_u8Max;
        float m_fHitX;  // world; the formation's centre line is x = 1
        unsigned m_uSeed;
    };
    SCase const aCases[] = {
        {"two of eight, the hit file 6 +- 1 kept in", 8, 2, 2, 2, 3.0f, 5},
        {"one to three of eight, drawn", 8, 0, 1, 3, 1.0f, 11},
        {"three asked of four: only files 1 and 2 can be drawn", 4, 0, 3, 3, -5.0f, 3},
        {"one soldier a row: nobody", 1, 0, 3, 3, 1.0f, 7},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SCorridorSquad w(c.m_u8Soldiers, c.m_u8Spread, c.m_u8Min, c.m_u8Max);
        ASSERT_EQ(w.m_iSquad, 1);
        ASSERT_EQ(w.m_iCorridor, 1);
        // The expectation from the same sequence: the count, then the files.
        std::srand(c.m_uSeed);
        int const iCount = c.m_u8Min + (((c.m_u8Max - c.m_u8Min) * int(KRand() & 0xFFFF)) >> 16);
        float const fHit = float(c.m_u8Soldiers) / 2.0f + (c.m_fHitX - 1.0f);
        uint8_t au8Files[16] = {};
        int const iFiles = CKHkCorridorEnemy::DrawFallenFiles(c.m_u8Soldiers, int(fHit), c.m_u8Spread / 2, iCount, au8Files);
        EXPECT_EQ(iFiles > 0, c.m_u8Soldiers > 1);
        std::srand(c.m_uSeed);
        w.m_Corridor.DestroyRow(0, {c.m_fHitX, 1.0f, 2.5f});
        std::vector<CSquadEnemy const*> const members = w.Members();
        ASSERT_EQ(int(members.size()), iFiles);
        for (int i = 0; i < iFiles; ++i)
        {
            // Half a row inside the front row, on the file, facing out of the front.
            float const fX = 1.0f + (float(au8Files[i]) - float(c.m_u8Soldiers) / 2.0f + 0.5f);
            EXPECT_EQ(members[size_t(i)]->m_vPosition, CVector3(fX, 0.0f, 3.0f)) << i;
            EXPECT_EQ(members[size_t(i)]->m_vDirectionGiven, CVector3(0.0f, 0.0f, -1.0f)) << i;
        }
        if (c.m_u8Soldiers == 1)
        {
            EXPECT_TRUE(members.empty());
        }
        EXPECT_EQ(w.m_Corridor.m_u8FirstRow, 1) << "the row fell all the same";
    }
}

// The helmets' files drop the game's bonuses of kind 2, thrown up at 3.
TEST(CKHkCorridorEnemySquadTest, HelmetFilesDropThrownBonuses)
{
    kbonus::CBonusWorld bonuses(5);
    ASSERT_TRUE(bonuses.m_bReady);
    kprojectiles::CTestProjectileType soldiers, helmets;
    CNode node;
    CAnimatedNode rows[2];
    kcorridor::SCorridorData c;
    c.m_pLeaf = &node;
    c.m_apLinks[9] = &soldiers;
    c.m_apLinks[10] = &helmets;
    c.m_Tuning = kcorridor::CorridorTuning();
    c.m_au8Bytes[0] = 6;  // soldiers
    c.m_au8Bytes[6] = 2;  // spread: the hit file +- 1
    c.m_Rows = {&rows[0], &rows[1]};
    c.m_Actions = {{0, 0, 100.0f}};
    CKTestMemFile out;
    kcorridor::WriteCorridorData(&out, c);
    CKTestMemFile in(out.m_Bytes);
    CKHkCorridorEnemy corridor;
    ASSERT_EQ(corridor.Load(&in, eSerializationLevel), 1);
    corridor.Start();
    corridor.SectorNowValid();
    // Hit 1 right of the centre line x = 1: file int(3 + 1) = 4, so files 3 to 5.
    corridor.DestroyRow(0, {2.0f, 1.0f, 2.5f});
    std::vector<float> xs;
    for (IKHkBonus const* p = bonuses.m_Pool.m_pActive; p; p = p->m_pNextBonus)
    {
        auto const* pBonus = static_cast<CKHkBasicBonus const*>(p);
        CVector3 const v = CVector3(pBonus->GetSceneLeaf()->LocalMatrix().pos);
        xs.push_back(v.x);
        EXPECT_FLOAT_EQ(v.y, 2.0f + 0.5f) << "at the body's height, hovering as the pool says";
        EXPECT_FLOAT_EQ(v.z, 3.0f) << "half a row into the front row";
        EXPECT_EQ(pBonus->m_vVelocity, CVector3(0.0f, 3.0f, 0.0f));
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{1.5f, 2.5f, 3.5f})) << "files 3, 4 and 5 about x = 1";
}
