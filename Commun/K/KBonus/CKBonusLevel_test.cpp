// The hero level with its bonuses: the leader and two followers play the
// stick, jump and action script of the hero level while a bonus pool shows
// bonuses on beacons along the leader's path (one off it) and a spitter
// throws three bonuses ahead of it. Each frame's hero rows, sounds, every
// bonus's list and state and the pool's count of effects match the reviewed
// trace beside this test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KHero/KTestHeroLevel.h"
#include "Common/Kernel/qFile_testutil.h"

char const* qTestSourceDir();

using namespace khero;
using namespace kherolevel;

namespace
{
constexpr unsigned c_uLevelBonuses = 9;
constexpr int c_iBonusRow = 10;        // rows 10.. are the bonuses'
constexpr int c_iPoolRow = 30;         // the pool's row
constexpr int c_iSpitFrame = 300;      // the spitter is asked for three bonuses
constexpr float c_fThrownLifetime = 4.0f;

// The beacons (tenths): along the leader's line x = -10, before the jump, in
// it, after it, before the pool; the last one off the path.
std::vector<std::array<int16_t, 3>> LevelBeaconRow()
{
    return {{-100, 0, -60}, {-100, 0, 0}, {-100, 0, 30}, {-100, 0, 100}, {-100, 0, 200}, {-40, 0, 100}};
}

// The hero level's script with action strokes while the leader stands.
std::vector<SStickStretch> BonusLevelScript()
{
    std::vector<SStickStretch> script;
    for (SStickStretch const& s : StickScript())
    {
        if (s.m_fY == 0.0f && s.m_iFrames >= 20 && !s.m_bJump)
        {
            int const iHalf = s.m_iFrames / 2;
            script.push_back({iHalf, s.m_fX, s.m_fY, false, false});
            script.push_back({s.m_iFrames - iHalf, s.m_fX, s.m_fY, false, true});
        }
        else
        {
            script.push_back(s);
        }
    }
    return script;
}

class CBonusLevelTest : public CHeroLevelFixture
{
protected:
    CBonusLevelTest() : m_Leaves(c_uLevelBonuses), m_Bonuses(c_uLevelBonuses), m_Beacons(7, LevelBeaconRow()) {}

    void SetUp() override
    {
        CHeroLevelFixture::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        std::srand(151);
        CKYellowPages* pPages = m_W.m_W.m_World.m_pPages;
        pPages->SetKGameManager(&m_W.m_Game);
        pPages->SetServiceBeacon(&m_Beacons.m_Service);
        m_W.m_Game.m_apLevelObjects[1] = &m_Group;
        m_W.m_Game.m_apLevelObjects[3] = &m_BonusGroup;
        m_pSavedCamera = g_spCameraMovable;
        g_spCameraMovable = &m_CameraNode;
        m_CameraNode.WorldMatrix().pos = CVector3(-10.0f, 3.0f, -18.0f);
        m_Cpnt.m_fCatchDistance = 1.0f;
        m_Cpnt.m_fLifetime = c_fThrownLifetime;
        m_Cpnt.m_fRotationSpeed = 0.5f;
        m_Cpnt.m_fHoverHeight = 0.5f;
        m_Cpnt.m_fHoverAmplitude = 0.1f;
        m_Cpnt.m_fHoverFrequency = 1.0f;
        m_Cpnt.m_fCatchRadius = 0.25f;
        m_Cpnt.m_fCatchDuration = 0.5f;
        m_Cpnt.m_fAttractionSpeed = 20.0f;
        m_Cpnt.m_fAttractionSmoothing = 0.5f;
        m_Cpnt.m_fRiseSpeed = 2.0f;
        m_Cpnt.UpdateRotationMatrix(0.0f);
        m_Pool.m_pComponent = &m_Cpnt;
        m_Pool.m_u32BonusType = 2;
        m_Pool.m_u32BeaconKind = 7;
        m_Pool.m_u32MaxBeaconBonuses = 8;
        m_Pool.m_fSpawnDistance = -1.0f;
        for (size_t i = m_Bonuses.size(); i-- > 0;)
        {
            CKHkBasicBonus& b = m_Bonuses[i];
            b.m_apRefs[1] = &m_Leaves[i];
            m_Leaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            b.m_pPool = &m_Pool;
            b.m_pParameters = &m_Cpnt;
            m_Pool.AddHookToList(&b);
        }
        m_BonusGroup.m_pFirstChild = &m_Pool;
        m_BonusGroup.Start();
        // Aimed ahead of the standing leader, onto its next walk.
        m_Spitter.m_vSpawnPosition = CVector3(-12.0f, 1.0f, 19.0f);
        m_Spitter.m_vThrow = CVector3(2.0f, 3.0f, 0.0f);
        m_Spitter.m_fInterval = 0.5f;
        m_Spitter.m_fSpread = 2.0f;
    }
    void TearDown() override
    {
        for (CKHkBasicBonus& b : m_Bonuses)
        {
            b.m_apRefs[1] = nullptr;
        }
        m_BonusGroup.m_pFirstChild = nullptr;
        m_Pool.m_pFirstHook = nullptr;
        g_spCameraMovable = m_pSavedCamera;
        m_W.m_Game.m_apLevelObjects[1] = nullptr;
        m_W.m_Game.m_apLevelObjects[3] = nullptr;
        CKYellowPages* pPages = m_W.m_W.m_World.m_pPages;
        pPages->SetServiceBeacon(nullptr);
        pPages->SetKGameManager(nullptr);
        CHeroLevelFixture::TearDown();
    }

    void AfterHeroes(int a_iFrame) override
    {
        if (a_iFrame == c_iSpitFrame)
        {
            m_Spitter.Spit(2, 3);
        }
        m_Spitter.Update(&m_W.m_Time);
        m_BonusGroup.Update(&m_W.m_Time);
    }
    // 0 free, 1 on a beacon, 2 active, 3 in no list.
    int ListOf(IKHkBonus const* a_pBonus) const
    {
        IKHkBonus const* const apLists[3] = {m_Pool.m_pFree, m_Pool.m_pBeacon, m_Pool.m_pActive};
        for (int l = 0; l < 3; ++l)
        {
            for (IKHkBonus const* p = apLists[l]; p; p = p->m_pNextBonus)
            {
                if (p == a_pBonus)
                {
                    return l;
                }
            }
        }
        return 3;
    }
    int CatcherOf(CKHkBasicBonus const& a_rBonus) const
    {
        for (int h = 0; h < 3; ++h)
        {
            if (a_rBonus.m_pCatcher == &m_aHeroes[h])
            {
                return h;
            }
        }
        return a_rBonus.m_pCatcher ? 9 : -1;
    }
    // Per bonus "frame 10+b list shown catcher x y z age"; then "frame 30
    // effects spat collected-bits".
    void TraceMore(int a_iFrame, std::string& a_rTrace) override
    {
        for (unsigned b = 0; b < c_uLevelBonuses; ++b)
        {
            CKHkBasicBonus const& bonus = m_Bonuses[b];
            CVector3 const v(m_Leaves[b].WorldMatrix().pos);
            char szLine[160];
            std::snprintf(szLine, sizeof szLine, "%3d %d %d %d %d %.5f %.5f %.5f %.5f\n", a_iFrame,
                          c_iBonusRow + int(b), ListOf(&bonus), bonus.IsShown() ? 1 : 0, CatcherOf(bonus), double(v.x),
                          double(v.y), double(v.z), double(bonus.m_fAge));
            a_rTrace += szLine;
        }
        char szLine[64];
        std::snprintf(szLine, sizeof szLine, "%3d %d %zu %d %u\n", a_iFrame, c_iPoolRow, m_Pool.m_Effects.size(),
                      m_Spitter.HasSpat() ? 1 : 0, unsigned(m_Beacons.m_au8Bits[0]));
        a_rTrace += szLine;
    }

    std::vector<CSGLeaf> m_Leaves;
    std::vector<CKHkBasicBonus> m_Bonuses;
    kbonus::SBeaconFixture m_Beacons;
    kbonus::CCountingPool m_Pool;
    CKBonusCpnt m_Cpnt;
    CKGrpBonus m_BonusGroup;
    CKBonusSpitterCpnt m_Spitter;
    CSGMovable m_CameraNode;
    CSGMovable* m_pSavedCamera = nullptr;
};
}  // namespace

TEST_F(CBonusLevelTest, HeroesBeaconBonusesAndASpitterMatchTheReviewedTrace)
{
    ASSERT_TRUE(m_aHeroes[0].IsLeader());
    ASSERT_EQ(CKGrpBonusPool::GetLeaders(), m_Group.ExtGetLeadersList());
    ASSERT_EQ(CKGrpBonusPool::GetLeaders()[0], &m_aHeroes[0]);
    std::vector<SStickStretch> const frames = ScriptFrames(BonusLevelScript());
    ASSERT_EQ(frames.size(), size_t(c_iLevelFrames));
    std::string const sTrace = RunLevel(frames, true);

    // What a reviewer checks in the trace, whatever the golden file says.
    std::vector<std::vector<double>> const got = ParseLevelTrace(sTrace);
    std::vector<std::vector<double>> heroRows, soundRows, poolRows;
    std::vector<std::vector<std::vector<double>>> bonusRows(c_uLevelBonuses);
    for (std::vector<double> const& row : got)
    {
        int const iId = int(row[1]);
        if (iId < 3)
        {
            heroRows.push_back(row);
        }
        else if (iId == c_iSoundRow)
        {
            soundRows.push_back(row);
        }
        else if (iId == c_iPoolRow)
        {
            poolRows.push_back(row);
        }
        else
        {
            ASSERT_GE(iId, c_iBonusRow);
            ASSERT_LT(iId, c_iBonusRow + int(c_uLevelBonuses));
            bonusRows[size_t(iId - c_iBonusRow)].push_back(row);
        }
    }
    ASSERT_EQ(heroRows.size(), size_t(3 * c_iLevelFrames));
    ASSERT_EQ(poolRows.size(), size_t(c_iLevelFrames));
    auto const Hero = [&](int a_iFrame, int a_iHero) -> std::vector<double> const& {
        return heroRows[size_t(3 * a_iFrame + a_iHero)];
    };
    // The action strokes reach the leader's controls on their frames only;
    // the followers read no stick.
    for (int i = 0; i < c_iLevelFrames; ++i)
    {
        EXPECT_EQ(int(Hero(i, 0)[11]), frames[size_t(i)].m_bAction ? 1 : 0) << "frame " << i;
        EXPECT_EQ(int(Hero(i, 1)[11]) + int(Hero(i, 2)[11]), 0) << "frame " << i;
    }
    // The heroes still do what the level without bonuses does: the leader
    // runs and jumps twice, everyone ends wading, follower 2 goes behind the
    // camera on its first undrawn frame.
    EXPECT_GT(Hero(109, 0)[4], Hero(20, 0)[4] + 5.0);
    for (int h = 0; h < 3; ++h)
    {
        EXPECT_NEAR(Hero(c_iLevelFrames - 1, h)[3], -0.299, 1e-4) << "hero " << h;
    }
    EXPECT_EQ(m_iBehindFrame, c_iUndrawnFirst);

    // On the first frame each beacon has a shown bonus hovering over it.
    std::vector<std::array<int16_t, 3>> const beacons = LevelBeaconRow();
    for (std::array<int16_t, 3> const& beacon : beacons)
    {
        bool bOver = false;
        for (std::vector<std::vector<double>> const& rows : bonusRows)
        {
            std::vector<double> const& r = rows[0];
            bOver = bOver || (int(r[2]) == 1 && int(r[3]) == 1 && std::fabs(r[5] - beacon[0] / 10.0) < 1e-4 &&
                              std::fabs(r[7] - beacon[2] / 10.0) < 1e-4 && r[6] > 0.35 && r[6] < 0.65);
        }
        EXPECT_TRUE(bOver) << "beacon at " << beacon[0] << " " << beacon[2];
    }
    // The leader collects the beacons it walks over; the one under its jump
    // (it passes more than the catch distance above it) and the one off the
    // path stay. No follower catches anything.
    bool const abCollected[] = {true, true, false, true, true, false};
    ASSERT_EQ(std::size(abCollected), beacons.size());
    for (int i = 0; i < c_iLevelFrames; ++i)
    {
        if (std::fabs(Hero(i, 0)[4] - beacons[2][2] / 10.0) < 0.2)
        {
            EXPECT_GT(Hero(i, 0)[3], 1.0) << "the leader is in the air over beacon 2 at frame " << i;
        }
    }
    unsigned const uBits = unsigned(poolRows.back()[4]);
    unsigned uCollected = 0;
    for (uint8_t u = 0; u < beacons.size(); ++u)
    {
        EXPECT_EQ(((uBits >> u) & 1u) != 0, abCollected[u]) << "beacon " << int(u);
        uCollected += abCollected[u] ? 1 : 0;
    }
    for (std::vector<std::vector<double>> const& rows : bonusRows)
    {
        for (std::vector<double> const& r : rows)
        {
            EXPECT_LE(int(r[4]), 0) << "frame " << r[0] << " bonus " << r[1];
        }
    }
    // Three throws from the spit frame, half a second apart; each bonus
    // thrown lands on the ground (hovering at rest), then is caught by the
    // leader or goes back to the free list when its lifetime is out.
    std::vector<int> spat;
    for (std::vector<double> const& r : poolRows)
    {
        if (int(r[3]) == 1)
        {
            spat.push_back(int(r[0]));
        }
    }
    ASSERT_EQ(spat.size(), 3u);
    EXPECT_EQ(spat[0], c_iSpitFrame);
    unsigned uThrownCaught = 0;
    for (std::vector<std::vector<double>> const& rows : bonusRows)
    {
        int const iFirst = [&] {
            for (int i = c_iSpitFrame; i < c_iLevelFrames; ++i)
            {
                if (int(rows[size_t(i)][2]) == 2 && int(rows[size_t(i - 1)][2]) != 2)
                {
                    return i;
                }
            }
            return -1;
        }();
        if (iFirst < 0)
        {
            continue;
        }
        bool bLanded = false, bCaught = false;
        int iEnd = -1;
        for (int i = iFirst + 1; i < c_iLevelFrames && iEnd < 0; ++i)
        {
            std::vector<double> const& r = rows[size_t(i)];
            std::vector<double> const& p = rows[size_t(i - 1)];
            bLanded = bLanded || (int(r[4]) < 0 && std::fabs(r[5] - p[5]) < 1e-5 && std::fabs(r[7] - p[7]) < 1e-5 &&
                                  r[6] < 0.65);
            bCaught = bCaught || int(r[4]) == 0;
            iEnd = int(r[2]) == 0 ? i : -1;
        }
        EXPECT_TRUE(bLanded) << "bonus " << rows[0][1] << " thrown at " << iFirst;
        ASSERT_GE(iEnd, 0) << "bonus " << rows[0][1] << " back to the free list";
        if (bCaught)
        {
            ++uThrownCaught;
        }
        else
        {
            EXPECT_NEAR((iEnd - iFirst) * double(c_fLevelDt), c_fThrownLifetime, 2.5 * c_fLevelDt)
                << "bonus " << rows[0][1] << " expired";
        }
    }
    // Every catch applied its effect once: the collected beacons' and the
    // thrown bonuses caught.
    EXPECT_EQ(unsigned(poolRows.back()[2]), uCollected + uThrownCaught);

    std::string const sPath = std::string(qTestSourceDir()) + "/CKBonusLevel_golden.txt";
    std::vector<std::vector<double>> const want = ParseLevelTrace(qReferenceText(sPath, sTrace));
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(want[i].size(), got[i].size()) << "row " << i;
        int const iId = int(got[i][1]);
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            // Lists, states, animation numbers and flags exactly; positions,
            // speeds and ages within 1e-4.
            bool const bMeasure = (iId < 3 && k >= 2 && k < 6) || (iId >= c_iBonusRow && iId < c_iPoolRow && k >= 5);
            ASSERT_NEAR(want[i][k], got[i][k], bMeasure ? 1e-4 : 0.0) << "row " << i << " column " << k;
        }
    }
}
