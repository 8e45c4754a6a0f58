// The corridor enemy's sounds, heard through the recording sound host: the
// march, the end hits and their pitch, the end-hit sound following the hit
// waves, rows felled and the formation destroyed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/KTestCorridor.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
char const* const c_aszCorridorSounds[CKHkCorridorEnemy::eSoundCount] = {
    "move start", "walk", "announce", "spears out", "spears in", "end hit", "ambient", "row", "destroyed", "top hit"};

// The formation of 3 rows over the sound module, its ten sounds named.
struct SCorridorSounds
{
    explicit SCorridorSounds(std::vector<CKHkCorridorEnemy::SAction> a_Actions)
    {
        m_S.SetDictionaries({int(CKHkCorridorEnemy::eSoundCount)});
        for (uint32_t i = 0; i < CKHkCorridorEnemy::eSoundCount; ++i)
        {
            m_S.Ready(m_aSounds[i], i, c_aszCorridorSounds[i]);
            m_apSounds[i] = &m_aSounds[i];
        }
        m_Dictionary.m_ppSounds = m_apSounds;
        m_Dictionary.m_u32Count = CKHkCorridorEnemy::eSoundCount;
        m_S.m_W.m_World.m_pPages->SetKGameManager(&m_Manager);
        // The end figures stand in the loaded sector: sounds hung on them play.
        m_Sector.m_i32SectorNumber = 0;
        m_Sector.AttachChild(&m_aFigures[0]);
        m_Sector.AttachChild(&m_aFigures[1]);
        kcorridor::SCorridorData d;
        d.m_pLeaf = &m_Node;
        d.m_apLinks[3] = &m_Dictionary;
        d.m_apLinks[6] = &m_Body;
        d.m_Tuning = kcorridor::CorridorTuning();
        d.m_au8Bytes[1] = 1;  // a row falls at each hit
        d.m_Rows = {&m_aRows[0], &m_aRows[1], &m_aRows[2]};
        d.m_apEnds[0][0] = &m_aFigures[0];
        d.m_apEnds[1][0] = &m_aFigures[1];
        d.m_Actions = std::move(a_Actions);
        CKTestMemFile out;
        kcorridor::WriteCorridorData(&out, d);
        CKTestMemFile in(out.m_Bytes);
        m_iLoaded = m_C.Load(&in, eSerializationLevel);
        m_Body.m_pOwner = &m_C;
        if (m_iLoaded == 1)
        {
            m_C.Start();
            m_C.SectorNowValid();
        }
        m_S.m_Host.m_Log.clear();
    }
    ~SCorridorSounds()
    {
        m_C.StopSounds();
        m_Dictionary.m_ppSounds = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_S.m_W.m_World.m_pPages->SetKGameManager(nullptr);
    }
    void Frame(float a_fStep = 0.125f)
    {
        m_S.m_Clock.Step(a_fStep);
        m_C.Update(&m_S.m_Clock);
    }
    std::vector<std::string> Played() const { return m_S.m_Host.Only("play "); }

    ksl::CSoundWorld m_S;
    CDefaultGameManager m_Manager;
    CKSound m_aSounds[CKHkCorridorEnemy::eSoundCount];
    CKSound* m_apSounds[CKHkCorridorEnemy::eSoundCount] = {};
    CKSoundDictionaryID m_Dictionary;
    CSGSectorRoot m_Sector;
    CNode m_Node;
    CAnimatedNode m_aRows[3];
    CAnimatedNode m_aFigures[2];
    CKAABB m_Body;
    CKAABB m_Fist;
    CKHkCorridorEnemy m_C;
    int m_iLoaded = 0;
};
}  // namespace

TEST(CKHkCorridorEnemySoundTest, TheMarchStartsLoopsAndStops)
{
    SCorridorSounds w({{1, 0, 1.0f}, {0, 0, 100.0f}});
    ASSERT_EQ(w.m_S.m_iInitialized, 1);
    ASSERT_EQ(w.m_iLoaded, 1);
    EXPECT_EQ(w.m_C.m_u8State, CKHkCorridorEnemy::eStateMove);
    // The move's start sound came as the state was entered, before the log was cleared.
    EXPECT_TRUE(w.m_aSounds[CKHkCorridorEnemy::eSoundMoveStart].IsActive());
    for (int i = 0; i < 3; ++i)
    {
        w.Frame();
    }
    EXPECT_TRUE(w.Played().empty()) << "nothing more during the start delay";
    w.Frame();  // the delay is crossed
    EXPECT_EQ(w.Played(), std::vector<std::string>{"play walk"});
    for (int i = 0; i < 4; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_C.m_u8State, CKHkCorridorEnemy::eStateWait);
    EXPECT_FALSE(w.m_aSounds[CKHkCorridorEnemy::eSoundWalk].IsActive()) << "stopped at the end of the move";
    EXPECT_EQ(w.m_S.m_Host.Only("stop walk").size(), 1u);
}

TEST(CKHkCorridorEnemySoundTest, HitsRowsAndTheFallHaveTheirSounds)
{
    SCorridorSounds w({{0, 0, 100.0f}});
    ASSERT_EQ(w.m_S.m_iInitialized, 1);
    ASSERT_EQ(w.m_iLoaded, 1);
    w.m_C.m_u8HitsPerEnd = 2;
    w.m_C.m_aEnds[0].m_u8Hits = 2;
    // A hit: the tilt draws first, then the pitch 1 + v - 2 r v, v = 0.1.
    std::srand(23);
    KRand();
    float const r = float(KRand() & 0xFFFF) / 65535.0f;
    std::srand(23);
    w.m_C.OnCollision(&w.m_Fist, &w.m_Body, {1.0f, 1.0f, 2.5f});
    EXPECT_EQ(w.Played(), std::vector<std::string>{"play end hit"});
    EXPECT_FLOAT_EQ(w.m_aSounds[CKHkCorridorEnemy::eSoundEndHit].GetPitch(), 1.0f + 0.1f - 2.0f * r * 0.1f);
    // It follows the wave; when no wave is left, it stops.
    for (int i = 0; i < 8; ++i)
    {
        w.Frame();
    }
    EXPECT_EQ(w.m_C.m_pWaves, nullptr);
    EXPECT_FALSE(w.m_aSounds[CKHkCorridorEnemy::eSoundEndHit].IsActive());
    // A second hit fells the front row, the next two fell the rest.
    w.m_S.m_Host.m_Log.clear();
    w.m_C.OnCollision(&w.m_Fist, &w.m_Body, {1.0f, 1.0f, 2.5f});
    EXPECT_EQ(w.Played(), (std::vector<std::string>{"play end hit", "play row"}));
    w.m_C.m_u8HitsPerEnd = 1;
    w.m_C.m_aEnds[0].m_u8Hits = 1;
    w.Frame();
    w.m_C.OnCollision(&w.m_Fist, &w.m_Body, {1.0f, 1.0f, w.m_Node.LocalMatrix().pos.z + 0.5f});
    w.Frame();
    w.m_S.m_Host.m_Log.clear();
    w.m_C.OnCollision(&w.m_Fist, &w.m_Body, {1.0f, 1.0f, w.m_Node.LocalMatrix().pos.z + 0.5f});
    EXPECT_EQ(w.Played(), (std::vector<std::string>{"play end hit", "play destroyed"}));
    EXPECT_EQ(w.m_C.m_u8State, CKHkCorridorEnemy::eStateDead);
}
