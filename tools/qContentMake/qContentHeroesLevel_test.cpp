// Level 0's heroes as the program loads them: the game file and level 0
// through the bridge give one hero group of the game with Corlan, Grummet
// and Snibbet, each on its node at its start, the group named by the game
// manager, the game's spawn point with a beacon at each hero's start; the
// heroes run their own frames (Corlan leads, the others follow). Snibbet's
// model loads from its cooked data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Common/Render/qGeometry.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKVirtualSticks.h"
#include "tools/qContentMake/qContentHeroes.h"
#include "tools/qContentMake/qContentLevel_testutil.h"
#include "tools/qContentMake/qContentManifest_testutil.h"

namespace
{
namespace qch = qContentHeroes;

qCContentManifestAdd const s_oHeroesRows({
    {"KModels", qch::c_szSnibbetModel, &qContentClassOf<qCGeometry>, "level 0's Snibbet"},
});

// The loaded objects of a class, in the loader's order.
template <class T>
std::vector<T*> _qHeroesLevelInstances(unsigned a_uType, unsigned a_uId)
{
    std::vector<T*> v;
    CKLoadingManager const* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    for (unsigned u = 0; pLoading && u < 16; ++u)
    {
        T* const p = dynamic_cast<T*>(pLoading->GetInstance(a_uType, a_uId, u));
        if (!p)
            break;
        v.push_back(p);
    }
    return v;
}
// The player's controls with the switch key held down while asked to: the
// group reads its stroke through the sticks the bridge installs.
class CHeroesSwitchKey : public IKVirtualSticks
{
public:
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    bool GetJustStroke(unsigned a_uAction) const override { return m_bDown && a_uAction == eKeySwitchHero; }
    bool GetPressed(unsigned a_uAction) const override { return GetJustStroke(a_uAction); }
    bool m_bDown = false;
};
}  // namespace

class qCContentHeroesLevelTest : public qCContentLevelTest
{
protected:
    // Frames a sixtieth of a second apart in time as well (the game engine
    // runs on the clock's time).
    qCContentHeroesLevelTest() { m_uFrameSleepMs = 16; }
};

TEST_F(qCContentHeroesLevelTest, LevelZerosThreeHeroesStandAtTheirStartsInTheGroupTheGameManagerNames)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false;
    size_t uGroups = 0, uHeroes = 0;
    bool bNamedByManager = false;
    int aiIndex[3] = {-1, -1, -1};
    bool abListed[3] = {};
    float aafNode[3][3] = {};
    bool abLeader[3] = {};
    bool abSpawn[3] = {};
    float aafSpawn[3][3] = {};
    float afSpawnFacingZ[3] = {};
    uint8_t au8IAState[3] = {255, 255, 255};
    bool abOnGround[3] = {};
    int aiLeaders[2] = {-1, -1};  // the group's listed leader before and after the switch key
    unsigned auLeaderCounts[2] = {}, auTrackerCounts[2] = {};
    bool bCountdown = false, bSwitched = false, abLeaderAfter[3] = {};
    {
        // The controls scripted from the start: the sticks at rest.
        CHeroesSwitchKey oKey;
        IKVirtualSticks* const pBridge = IKVirtualSticks::Get();
        IKVirtualSticks::Install(&oKey);
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        std::vector<CKGrpR5Hero*> const vGroups =
            _qHeroesLevelInstances<CKGrpR5Hero>(CKGrpR5Hero::c_uClassType, CKGrpR5Hero::c_uClassID);
        std::vector<CKHkR5Hero*> const vHeroes =
            _qHeroesLevelInstances<CKHkR5Hero>(CKHkR5Hero::c_uClassType, CKHkR5Hero::c_uClassID);
        uGroups = vGroups.size();
        uHeroes = vHeroes.size();
        CKGrpR5Hero* const pGroup = vGroups.empty() ? nullptr : vGroups[0];
        if (bLevel && pGroup && vHeroes.size() == 3)
        {
            // A few frames of the heroes' own: they stand where they started.
            FramesUntil(oGame, oScene, 10, [] { return false; });
            auto* const pManager = dynamic_cast<IKCommonGameManager*>(g_pYellowPages->GetKGameManager());
            bNamedByManager = pManager && pManager->GetHeroGroup() == pGroup;
            for (unsigned h = 0; h < 3; ++h)
            {
                CKHkR5Hero const* const p = vHeroes[h];
                aiIndex[h] = p->m_u8HeroIndex;
                abLeader[h] = p->IsLeader();
                au8IAState[h] = p->m_IAEngine.GetCurrent();
                abListed[h] = pGroup->ExtGetHero(uint8_t(h)) == p;
                if (SHeroInitialState const* pStart = pManager ? pManager->ExtGetHeroInitialState(uint8_t(h)) : nullptr)
                {
                    abSpawn[h] = true;
                    aafSpawn[h][0] = pStart->m_vPosition.x;
                    aafSpawn[h][1] = pStart->m_vPosition.y;
                    aafSpawn[h][2] = pStart->m_vPosition.z;
                    afSpawnFacingZ[h] = pStart->m_vDirection.z;
                }
                if (CSGLeaf const* pNode = p->GetSceneLeaf())
                {
                    LwMatrix const& m = pNode->LocalMatrix();
                    aafNode[h][0] = m.pos.x;
                    aafNode[h][1] = m.pos.y;
                    aafNode[h][2] = m.pos.z;
                }
                abOnGround[h] = p->ExtGetGroundIfOnGround() != nullptr;
            }
            auto const Listed = [&](unsigned a_uWhen) {
                IKHkHero* const* ppLeaders = pGroup->ExtGetLeadersList();
                aiLeaders[a_uWhen] = ppLeaders && ppLeaders[0] ? ppLeaders[0]->m_u8HeroIndex : -1;
                auLeaderCounts[a_uWhen] = pGroup->ExtGetNumberOfLeaders();
                auTrackerCounts[a_uWhen] = pGroup->ExtGetNumberOfTrackers();
            };
            Listed(0);
            // Key action 5 pressed until the group takes it; the switch
            // follows after its delay.
            oKey.m_bDown = true;
            bCountdown = FramesUntil(oGame, oScene, 30, [&] { return pGroup->GetSwitchCountdown() > 0.0f; });
            oKey.m_bDown = false;
            bSwitched = FramesUntil(oGame, oScene, 120, [&] { return vHeroes[1]->IsLeader(); });
            FramesUntil(oGame, oScene, 2, [] { return false; });
            Listed(1);
            for (unsigned h = 0; h < 3; ++h)
                abLeaderAfter[h] = vHeroes[h]->IsLeader();
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
        IKVirtualSticks::Install(pBridge);
    }
    CloseGameRun();

    ASSERT_TRUE(bLevel) << "level 0 was not loaded";
    EXPECT_EQ(uGroups, 1u) << "one hero group of the game";
    ASSERT_EQ(uHeroes, 3u) << "Corlan, Grummet and Snibbet";
    EXPECT_TRUE(bNamedByManager) << "the game manager's second level object";
    for (unsigned h = 0; h < 3; ++h)
    {
        SCOPED_TRACE(h);
        EXPECT_EQ(aiIndex[h], int(h));
        EXPECT_TRUE(abListed[h]);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(aafNode[h][k], qch::c_aafStart[h][k], 0.01f) << "on its node at its start, axis " << k;
        // The spawn point's beacon of the hero: the same start, facing +z.
        ASSERT_TRUE(abSpawn[h]) << "the spawn point has no beacon for the hero";
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(aafSpawn[h][k], qch::c_aafStart[h][k], 0.01f);
        EXPECT_NEAR(afSpawnFacingZ[h], 1.0f, 1e-5f);
    }
    // Each hero ran its own frames: its IA engine picked a state, Corlan's
    // (he leads) another than his followers'.
    EXPECT_TRUE(abLeader[0]);
    EXPECT_FALSE(abLeader[1]);
    EXPECT_FALSE(abLeader[2]);
    for (unsigned h = 0; h < 3; ++h)
        EXPECT_NE(au8IAState[h], 255) << "hero " << h << " ran no frame of its own";
    EXPECT_NE(au8IAState[0], au8IAState[1]);
    EXPECT_EQ(au8IAState[1], au8IAState[2]) << "both follow";
    for (unsigned h = 0; h < 3; ++h)
        EXPECT_TRUE(abOnGround[h]) << "hero " << h << " stands on the level's ground";
    // The group was made ready by its load: Corlan listed as the one
    // player's leader, the other two following.
    EXPECT_EQ(aiLeaders[0], 0);
    EXPECT_EQ(auLeaderCounts[0], 1u);
    EXPECT_EQ(auTrackerCounts[0], 2u);
    // The switch key: a pending switch, then Grummet leads after the delay.
    EXPECT_TRUE(bCountdown) << "the switch key started no switch";
    EXPECT_TRUE(bSwitched) << "the leader did not change after the delay";
    EXPECT_FALSE(abLeaderAfter[0]);
    EXPECT_TRUE(abLeaderAfter[1]);
    EXPECT_FALSE(abLeaderAfter[2]);
    EXPECT_EQ(aiLeaders[1], 1);
    EXPECT_EQ(auLeaderCounts[1], 1u);
    EXPECT_EQ(auTrackerCounts[1], 2u);
    EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first " << (vMissing.empty() ? "" : vMissing[0]);
}
