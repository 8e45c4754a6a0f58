// 120 frames of a game level at 30 frames a second: a usable object offers
// its action from frame 10, a cinematic with black bands runs frames 40 to
// 50, the level logic sends the end of the game at frame 80. The trace (the
// frames in which the usable object is asked and its answer, text variable
// 11, the names the host hears, the state switches, health and shield) must
// equal the reviewed golden file beside this test.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

char const* qTestSourceDir();

namespace
{
class CR5ScriptClock : public IKTime
{
public:
    CR5ScriptClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fDelta)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_afDeltas[i] = a_fDelta;
            m_afTotals[i] += a_fDelta;
        }
    }
};

class CR5ScriptHost : public IKMirrorEntityHost
{
public:
    CR5ScriptHost() { Install(this); }
    ~CR5ScriptHost() override { Install(nullptr); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    void OnGameManagerMessage(char const* a_szName) override { m_Names.push_back(a_szName); }
    std::vector<std::string> m_Names;
};

class CR5ScriptUsable : public TKTestClass<12, 1560, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == CKR5GameManager::c_u16MsgContextualAction)
        {
            auto* pPair = static_cast<int32_t*>(a_pData);
            pPair[0] = 3;
            pPair[1] = 42;
            m_bAsked = true;
        }
        return 0;
    }
    bool m_bAsked = false;
};

class CR5ScriptStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return true; }
};

TEST(CKR5GameManagerScript, OneLevelFor120FramesMatchesTheGoldenTrace)
{
    CKTestWorld world;
    SLocVar aVars[16] = {};
    CLocManager loc;
    loc.m_vVars = aVars;
    loc.m_ui32NbVars = 16;
    world.m_pPages->SetLocManager(&loc);
    CR5ScriptHost host;
    CKR5GameManager manager;
    ASSERT_EQ(manager.InitializeManager(), 1);
    manager.m_auTextIds[CKR5GameManager::c_uTextIdContextualValue] = 11;
    CR5ScriptStage level;
    level.m_i32Level = 1;
    CKR5GameStructure* pStructure = manager.GetR5GameStructure();
    pStructure->m_aStages.Add(&level);
    manager.m_apLevelStages[1] = &level;
    pStructure->m_uPlayerShield = 3;
    pStructure->m_uPlayerHealth = 8;
    CKSrvCinematic cinematics;
    CKCinematicScene scene;
    scene.m_u8BandFlags = CKCinematicScene::eBandsOn;
    cinematics.m_ppScenes = new CKCinematicScene*[1]{&scene};
    cinematics.m_u32SceneCount = 1;
    CR5ScriptUsable usable;
    CR5ScriptClock clock;

    manager.Start();
    std::string sTrace = "start: state " + std::to_string(manager.GetCurrentState()) + "\n";
    uint8_t u8State = manager.GetCurrentState();
    uint32_t uVariable = 0;
    uint32_t uHealth = pStructure->m_uPlayerHealth;
    uint32_t uShield = pStructure->m_uPlayerShield;
    sTrace += "start: health " + std::to_string(uHealth) + " shield " + std::to_string(uShield) + "\n";
    for (unsigned uFrame = 0; uFrame < 120; ++uFrame)
    {
        std::string const sFrame = "frame " + std::to_string(uFrame) + ": ";
        clock.Step(1.0f / 30.0f);
        if (uFrame >= 10)
        {
            manager.m_pUsableObject = &usable;  // offered by the object each frame
        }
        scene.m_u16State = uFrame >= 40 && uFrame <= 50 ? CKCinematicScene::ePlaying : 0;
        if (uFrame == 40)
        {
            manager.MessageProc(0x0500, &scene);
        }
        if (uFrame == 80)
        {
            manager.MessageProc(0x266f, nullptr);
        }
        usable.m_bAsked = false;
        manager.Update(&clock);
        if (usable.m_bAsked)
        {
            sTrace += sFrame + "asked 0x2603: action 3, value 42\n";
        }
        if (aVars[11].m_u32Value != uVariable)
        {
            uVariable = aVars[11].m_u32Value;
            sTrace += sFrame + "variable 11 = " + std::to_string(uVariable) + "\n";
        }
        for (std::string const& s : host.m_Names)
        {
            sTrace += sFrame + "host hears " + s + "\n";
        }
        host.m_Names.clear();
        if (manager.GetCurrentState() != u8State)
        {
            sTrace += sFrame + "state " + std::to_string(u8State) + " -> " +
                      std::to_string(manager.GetCurrentState()) + "\n";
            u8State = manager.GetCurrentState();
        }
        if (pStructure->m_uPlayerHealth != uHealth || pStructure->m_uPlayerShield != uShield)
        {
            uHealth = pStructure->m_uPlayerHealth;
            uShield = pStructure->m_uPlayerShield;
            sTrace += sFrame + "health " + std::to_string(uHealth) + " shield " + std::to_string(uShield) + "\n";
        }
    }
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKR5GameManagerScript_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";

    pStructure->m_aStages.m_u32Count = 0;
    manager.DestroyManager();
    world.m_pPages->SetLocManager(nullptr);
    loc.m_vVars = nullptr;
    loc.m_ui32NbVars = 0;
}
}  // namespace
