// The hero component on a hero hook started through the bridge settings: the
// entity follows the hook's node, a leader component follows the hero's
// leadership, two named bones publish their world points, and the hero's
// events switch the components its settings pick.
#include "bridge/qCZ4EntityCpntHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/GameEntity/qEntityCpntGameUi_testutil.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntityCpntHeroSettings.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"

namespace
{
// The game's hero hook kind (ident 13954), as a hero hook that asks the
// bridge settings for its hero's entity settings.
class CZ4TestHero : public khero::CTestHero
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(2, 218);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || khero::CTestHero::IsKindOfClass(a_uIdent);
    }
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override
    {
        IKMirrorEntityHost* const pHost = IKMirrorEntityHost::Get();
        return pHost ? pHost->GetHeroEntitySettings(ExtGetIndex()) : nullptr;
    }
    IKHeroEntityCpnt* HeroEntityCpnt() const { return m_pHeroEntityCpnt; }
};
static_assert(CZ4TestHero::c_uIdent == qCZ4EntityCpntHero::c_uHeroIdent);

class qCZ4HeroTestScene : public qCZ4GameScene
{
public:
    void Frame()
    {
        qSTime t;
        t.m_fDelta = 0.02f;
        _GameUpdate(t);
    }
};

// What a value signal sent.
struct SZ4PointLog
{
    void On(qCEntityValueUnion const& a_ro)
    {
        EXPECT_EQ(a_ro.m_eType, qCEntityValueUnion::Vec3);
        m_vPoints.push_back(a_ro.m_v3Value);
    }
    std::vector<qCVec3> m_vPoints;
};

LwMatrix Placed(LwMatrix a_m, float a_fX, float a_fY, float a_fZ)
{
    // A quarter turn about y: x goes to -z, z to x.
    a_m.right = {0.0f, 0.0f, -1.0f};
    a_m.up = {0.0f, 1.0f, 0.0f};
    a_m.at = {1.0f, 0.0f, 0.0f};
    a_m.pos = {a_fX, a_fY, a_fZ};
    a_m.flags = 0;
    return a_m;
}

// The game scene with the bridge's host, a level holding the hero's entity
// settings ("Corlan": the hero component and the components it picks) and
// the bridge settings naming them; the game engine's graphics world, where
// the hero's node is an animated node with the test skeleton's three bones.
struct qCZ4HeroCpntTest : ::testing::Test
{
    qCZ4HeroCpntTest()
    {
        m_bOpen = OpenLwFileSystem();
        w.m_World.m_Files.SetDataPath((m_oDir.m_path.string() + "/").c_str());
        IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_oScene.GameAssigned();
        m_oScene.m_pEntitySceneContext->PreGameStart();
        qCZ4Bridge::SetupGameScene(m_oScene);

        m_pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
        m_pGo->SetGoName("Corlan"_qs);
        qCEntitySettings& roKind = m_pGo->GrabEntitySettings();
        m_pHero = qCTRegisterClass<qCZ4EntityCpntHeroSettings>::MetaClass()->CreateObjectPtrT<qCZ4EntityCpntHeroSettings>();
        m_pHero->m_oCpntId.SetName("Hero"_qs);
        m_pHero->m_bAutoActivate = true;
        m_pHero->m_oLeaderPicker.m_oCpntName.SetName("Leader"_qs);
        m_pHero->m_oFuryLevel1Picker.m_oCpntName.SetName("Fury1"_qs);
        m_pHero->m_oFuryLevel2Picker.m_oCpntName.SetName("Fury2"_qs);
        m_pHero->m_oFuryLevel3Picker.m_oCpntName.SetName("Fury3"_qs);
        m_pHero->m_oCrossHairPicker.m_oCpntName.SetName("Cross"_qs);
        m_pHero->m_oHiddenShadowStatePicker.m_oCpntName.SetName("Shadow"_qs);
        m_pHero->m_sFirstBoneName = "Hand"_qs;
        m_pHero->m_sSecondBoneName = "Foot"_qs;
        roKind.m_vpCpntSettings.AddParam(m_pHero);
        for (char const* sz : {"Leader", "Fury1", "Fury2", "Fury3", "Cross"})
            qEntityTestAddRecorder(roKind, sz);
        qCEntityCpntStateSettings* const pShadow =
            qCTRegisterClass<qCEntityCpntStateSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntStateSettings>();
        pShadow->m_oCpntId.SetName("Shadow"_qs);
        roKind.m_vpCpntSettings.AddParam(pShadow);
        m_oLevel.AddGameObject(*m_pGo);

        m_pBridge = qCTRegisterClass<qCZ4BridgeSettingsGo>::MetaClass()->CreateObjectPtrT<qCZ4BridgeSettingsGo>();
        m_pBridge->SetGoName("Bridge"_qs);
        m_pBridge->m_pCorlanHeroEntitySettingGo.SetTargetName("level:Corlan"_qs);
        m_oLevel.AddGameObject(*m_pBridge);
        m_oScene.AddLevel(m_oLevel, true);
    }
    ~qCZ4HeroCpntTest() override
    {
        m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll();
        m_oScene.m_pEntitySceneContext->PostGameStop();
        m_oScene.RemoveLevel(m_oLevel);
        qCZ4Bridge::UnSetupGameScene();
        m_oScene.GameClearing();
        IKMirrorEntityHost::Install(nullptr);
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        _DropNode();
        CloseLwFileSystem();
    }

    // The node's record with these bone names, read back into a new node; the
    // bones then sit at (1, 0, 0), (0, 0, 2) and (0, 3, 0) in the node.
    bool LoadNode(std::vector<std::string> const& a_vsNames)
    {
        _DropNode();
        m_pNode = std::make_unique<CAnimatedNode>();
        m_oHero.m_apRefs[1] = m_pNode.get();
        CAnimatedNode& roNode = *m_pNode;
        kgl::SAnimatedNodeData oRecord;
        oRecord.m_Names = a_vsNames;
        IKFile* pFile = _Open(IKFile::eOpenWrite);
        bool const bWritten = pFile && kgl::WriteTestAnimatedNode(pFile, oRecord);
        w.m_World.m_Files.CloseFile(pFile);
        pFile = bWritten ? _Open(IKFile::eOpenRead) : nullptr;
        bool const bLoaded = pFile && roNode.Load(pFile, eSerializationLevel) == 1;
        w.m_World.m_Files.CloseFile(pFile);
        if (!bLoaded || roNode.GetNbBones() != 3)
            return false;
        LwV3d const aBones[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 3.0f, 0.0f}};
        for (unsigned int u = 0; u < 3; ++u)
            const_cast<LwMatrix*>(roNode.GetNodeRelativeBoneMatrix(u))->pos = aBones[u];
        roNode.LocalMatrix().pos = {9.0f, 9.0f, 9.0f};
        roNode.WorldMatrix() = Placed(roNode.WorldMatrix(), 10.0f, 20.0f, 30.0f);
        return true;
    }
    void _DropNode()
    {
        if (m_pNode)
            m_pNode->Destroy();
        m_pNode.reset();
        m_oHero.m_apRefs[1] = nullptr;
    }
    IKFile* _Open(IKFile::EOpenFlags a_eFlags)
    {
        return w.m_World.m_Files.OpenFile("HERO.KWN", a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                          true, -1, nullptr);
    }
    qCZ4Entity* Entity() const { return dynamic_cast<qCZ4Entity*>(m_oHero.m_pMirrorEntity); }
    qCZ4EntityCpntHero* Hero() const
    {
        qCZ4Entity* const p = Entity();
        return p ? p->FindFirstEntityCpntT<qCZ4EntityCpntHero>(qCHashId("Hero"_qs, 0), false) : nullptr;
    }
    qIEntityCpnt* Cpnt(char const* a_szName) const
    {
        qCZ4Entity* const p = Entity();
        return p ? p->FindFirstEntityCpntT<qIEntityCpnt>(qCHashId(qCTStr<char>(a_szName), 0), false) : nullptr;
    }
    // Starts the hero and listens to its two bone signals.
    qCZ4EntityCpntHero* Start()
    {
        m_oHero.Start();
        qCZ4EntityCpntHero* const p = Hero();
        if (p)
        {
            p->GrabValueSignal(qCZ4EntityCpntHero::c_iFirstBoneValueId)->Add(&m_oFirst, &SZ4PointLog::On);
            p->GrabValueSignal(qCZ4EntityCpntHero::c_iSecondBoneValueId)->Add(&m_oSecond, &SZ4PointLog::On);
        }
        m_oFirst.m_vPoints.clear();
        m_oSecond.m_vPoints.clear();
        g_vsEntityTestLog.clear();
        return p;
    }

    qCTestResourceTree m_oTree;
    kgl::CGraphicWorld w;
    LtTestDir m_oDir;
    bool m_bOpen = false;
    qCZ4HeroTestScene m_oScene;
    qCGameLevel m_oLevel;
    qCEntitySettingsGo* m_pGo = nullptr;
    qCZ4EntityCpntHeroSettings* m_pHero = nullptr;
    qCZ4BridgeSettingsGo* m_pBridge = nullptr;
    std::unique_ptr<CAnimatedNode> m_pNode;
    CZ4TestHero m_oHero;
    SZ4PointLog m_oFirst, m_oSecond;
};
} // namespace

// Bridge settings naming the hero's entity settings: Start gives an entity
// with the hero component, Stop despawns it, and a second Start's component
// takes the hook only after the first one let go of it.
TEST_F(qCZ4HeroCpntTest, AHeroStartedWithBridgeSettingsGetsAnEntityWithTheHeroComponent)
{
    ASSERT_TRUE(m_bOpen);
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Head"}));
    qCZ4EntityCpntHero* const pFirst = Start();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetKObject(), static_cast<IKBaseClass*>(&m_oHero));
    EXPECT_EQ(pFirst->GetHook(), &m_oHero);
    EXPECT_EQ(m_oHero.HeroEntityCpnt(), static_cast<IKHeroEntityCpnt*>(pFirst));
    EXPECT_TRUE(pFirst->IsActivated());
    EXPECT_EQ(m_oScene.m_pEntitySceneContext->GrabSpawner().ComputeSpawned(), 1u);

    m_oHero.Stop();
    EXPECT_EQ(m_oHero.m_pMirrorEntity, nullptr);
    EXPECT_EQ(m_oHero.HeroEntityCpnt(), nullptr) << "the component's Destroy lets go of the hook";
    EXPECT_EQ(m_oScene.m_pEntitySceneContext->GrabSpawner().ComputeSpawned(), 0u);

    // The old component's Destroy has run: had it cleared the hook after the
    // new one set it, the hook would point at nothing.
    qCZ4EntityCpntHero* const pSecond = Start();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(m_oHero.HeroEntityCpnt(), static_cast<IKHeroEntityCpnt*>(pSecond));
    EXPECT_EQ(m_oScene.m_pEntitySceneContext->GrabSpawner().ComputeSpawned(), 1u);
    m_oHero.Stop();

    // Without the bridge settings' reference the hero gets no entity.
    m_pBridge->m_pCorlanHeroEntitySettingGo.Unresolve();
    m_oHero.Start();
    EXPECT_EQ(m_oHero.m_pMirrorEntity, nullptr);
}

// The entity takes the node's world translation (not its local one); the
// bones' node points go through the node's world matrix.
TEST_F(qCZ4HeroCpntTest, TheEntityFollowsTheHerosWorldPositionAndTheBonesPublishWorldPoints)
{
    ASSERT_TRUE(m_bOpen);
    // "Hand" twice: the later bone wins.
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Hand"}));
    qCZ4EntityCpntHero* const p = Start();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFirstBone(), 2u);
    EXPECT_EQ(p->GetSecondBone(), 1u);
    EXPECT_EQ(p->GetBoneNode(), m_pNode.get());

    m_pNode->WorldMatrix().pos = {11.0f, 21.0f, 31.0f};
    m_oScene.Frame();
    EXPECT_EQ(Entity()->GetPosition(), qCVec3(11.0f, 21.0f, 31.0f));
    // Bone 2 at (0, 3, 0), bone 1 at (0, 0, 2): z turns to x.
    EXPECT_EQ(m_oFirst.m_vPoints, (std::vector<qCVec3>{qCVec3(11.0f, 24.0f, 31.0f)}));
    EXPECT_EQ(m_oSecond.m_vPoints, (std::vector<qCVec3>{qCVec3(13.0f, 21.0f, 31.0f)}));

    // The leader component follows the hero's leadership, once per change.
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Leader"}));
    m_oScene.Frame();
    EXPECT_TRUE(qEntityTestTakeLog().empty());
    m_oHero.m_u8LeaderIndex = 1;
    m_oScene.Frame();
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"off Leader"}));
    EXPECT_EQ(m_oFirst.m_vPoints.size(), 3u) << "every frame";
}

// The walk over the node's bones: the first name is tested before the
// second, names are whole and with case, and both must match for signals.
TEST_F(qCZ4HeroCpntTest, TheBoneWalkKeepsTheLastMatchOfEachNameAndNeedsBoth)
{
    ASSERT_TRUE(m_bOpen);
    unsigned int const uNo = qCZ4EntityCpntHero::c_uNoBone;
    struct
    {
        std::vector<std::string> m_vsBones;
        char const* m_szFirst;
        char const* m_szSecond;
        unsigned int m_uFirst, m_uSecond;
        bool m_bSignals;
    } const aCases[] = {
        {{"Hand", "Foot", "Head"}, "Hand", "Foot", 0, 1, true},
        {{"Foot", "Hand", "Hand"}, "Hand", "Foot", 2, 0, true},
        {{"Hand", "Foot", "Hand"}, "Hand", "Hand", 2, uNo, false},   // the first name takes every match
        {{"hand", "Foot", "Head"}, "Hand", "Foot", uNo, 1, false},   // with case
        {{"Handy", "Foot", "Head"}, "Hand", "Foot", uNo, 1, false},  // whole names
        {{"Hand", "Foot", "Head"}, "Han", "Foot", uNo, 1, false},
        {{"Hand", "Foot", "Head"}, "Hand", "", uNo, uNo, false},     // one name: no walk
        {{"Hand", "Foot", "Head"}, "", "Foot", uNo, uNo, false},
    };
    for (auto const& r : aCases)
    {
        std::string const sCase = r.m_vsBones[0] + "," + r.m_vsBones[1] + "," + r.m_vsBones[2] + " / " + r.m_szFirst
                                  + " / " + r.m_szSecond;
        ASSERT_TRUE(LoadNode(r.m_vsBones)) << sCase;
        m_pHero->m_sFirstBoneName = qCTStr<char>(r.m_szFirst);
        m_pHero->m_sSecondBoneName = qCTStr<char>(r.m_szSecond);
        qCZ4EntityCpntHero* const p = Start();
        ASSERT_NE(p, nullptr) << sCase;
        EXPECT_EQ(p->GetFirstBone(), r.m_uFirst) << sCase;
        EXPECT_EQ(p->GetSecondBone(), r.m_uSecond) << sCase;
        m_oScene.Frame();
        EXPECT_EQ(m_oFirst.m_vPoints.size(), r.m_bSignals ? 1u : 0u) << sCase;
        EXPECT_EQ(m_oSecond.m_vPoints.size(), r.m_bSignals ? 1u : 0u) << sCase;
        EXPECT_EQ(Entity()->GetPosition(), qCVec3(10.0f, 20.0f, 30.0f)) << "the entity follows anyway: " << sCase;
        m_oHero.Stop();
    }
}

// A record may fill its 33 characters with no terminator: the name ends there.
TEST_F(qCZ4HeroCpntTest, ABoneNameIsComparedNoFurtherThanItsRecord)
{
    ASSERT_TRUE(m_bOpen);
    std::string const sLong(33, 'L');
    size_t const uSize = CAnimatedNode::c_uBoneNameSize;
    struct
    {
        std::string m_sFirst;
        unsigned int m_uFirst;
    } const aCases[] = {{sLong, 2}, {sLong + "L", qCZ4EntityCpntHero::c_uNoBone}};
    for (auto const& r : aCases)
    {
        ASSERT_TRUE(LoadNode({"a", "Foot", "c"}));
        // Bone 2's record is the block's last bytes, all of them name.
        char* const pRecords = static_cast<char*>(std::malloc(3 * uSize));
        std::memset(pRecords, 0, 3 * uSize);
        std::memcpy(pRecords + uSize, "Foot", 4);
        std::memset(pRecords + 2 * uSize, 'L', uSize);
        std::free(m_pNode->m_pBoneNames);
        m_pNode->m_pBoneNames = pRecords;
        m_pNode->m_ui32BoneNamesCapacity = 3;
        m_pHero->m_sFirstBoneName = qCTStr<char>(r.m_sFirst.c_str());
        qCZ4EntityCpntHero* const p = Start();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetFirstBone(), r.m_uFirst) << r.m_sFirst.size();
        EXPECT_EQ(p->GetSecondBone(), 1u);
        m_oHero.Stop();
    }
}

// Without a leader component the post-update does nothing at all.
TEST_F(qCZ4HeroCpntTest, WithoutALeaderComponentThePostUpdateDoesNothing)
{
    ASSERT_TRUE(m_bOpen);
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Head"}));
    m_pHero->m_oLeaderPicker.m_oCpntName.SetName("Nobody"_qs);
    qCZ4EntityCpntHero* const p = Start();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetBoneNode(), nullptr);
    m_pNode->WorldMatrix().pos = {11.0f, 21.0f, 31.0f};
    m_oScene.Frame();
    EXPECT_EQ(Entity()->GetPosition(), qCVec3(10.0f, 20.0f, 30.0f)) << "where it was spawned";
    EXPECT_TRUE(m_oFirst.m_vPoints.empty());
    EXPECT_TRUE(m_oSecond.m_vPoints.empty());
}

// Fury levels: switching one on leaves it the only one active (the others
// switched in the order 1, 2, 3); off touches only its own level. A level
// the settings do not pick is skipped, never touched.
TEST_F(qCZ4HeroCpntTest, FuryLevelsLeaveOneLevelActiveAndSkipLevelsNotFound)
{
    ASSERT_TRUE(m_bOpen);
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Head"}));
    struct
    {
        char const* m_szMissing;     // a level the settings do not pick
        std::vector<int> m_viActive; // levels active before
        int m_iLevel;
        bool m_bOn;
        std::vector<std::string> m_vsLog;
    } const aCases[] = {
        {nullptr, {}, 1, true, {"on Fury1"}},
        {nullptr, {2, 3}, 1, true, {"on Fury1", "off Fury2", "off Fury3"}},
        {nullptr, {1, 3}, 2, true, {"off Fury1", "on Fury2", "off Fury3"}},
        {nullptr, {1, 2}, 3, true, {"off Fury1", "off Fury2", "on Fury3"}},
        {nullptr, {1, 2, 3}, 2, true, {}},   // already active: the others stay
        {nullptr, {1, 2, 3}, 2, false, {"off Fury2"}},
        {nullptr, {1, 3}, 2, false, {}},
        {"Fury2", {}, 2, true, {}},
        {"Fury2", {1}, 2, false, {}},
        {"Fury2", {1}, 3, true, {"off Fury1", "on Fury3"}},
        {"Fury1", {2}, 3, true, {"off Fury2", "on Fury3"}},
        {"Fury3", {3}, 1, true, {"on Fury1"}},
    };
    qCEntityCpntPicker* const apPickers[3] = {&m_pHero->m_oFuryLevel1Picker, &m_pHero->m_oFuryLevel2Picker,
                                              &m_pHero->m_oFuryLevel3Picker};
    for (auto const& r : aCases)
    {
        std::string const sCase = std::to_string(r.m_iLevel) + (r.m_bOn ? " on" : " off") + " without "
                                  + (r.m_szMissing ? r.m_szMissing : "none");
        for (int i = 0; i < 3; ++i)
        {
            std::string const sName = "Fury" + std::to_string(i + 1);
            bool const bMissing = r.m_szMissing && sName == r.m_szMissing;
            apPickers[i]->m_oCpntName.SetName(qCTStr<char>(bMissing ? "Nobody" : sName.c_str()));
        }
        qCZ4EntityCpntHero* const p = Start();
        ASSERT_NE(p, nullptr) << sCase;
        for (int i : r.m_viActive)
            qIEntityCpnt::SafeActivate(Cpnt(("Fury" + std::to_string(i)).c_str()));
        g_vsEntityTestLog.clear();
        void (qCZ4EntityCpntHero::*const apf[3])(bool) = {&qCZ4EntityCpntHero::SetHeroFuryLevel1,
                                                          &qCZ4EntityCpntHero::SetHeroFuryLevel2,
                                                          &qCZ4EntityCpntHero::SetHeroFuryLevel3};
        (p->*apf[r.m_iLevel - 1])(r.m_bOn);
        EXPECT_EQ(qEntityTestTakeLog(), r.m_vsLog) << sCase;
        m_oHero.Stop();
    }
}

// Water, shadow and cross-hair switch on a change only; the water height
// goes out on every call, at the entity's place with the water's height.
TEST_F(qCZ4HeroCpntTest, HeroEventsSwitchOnChangesAndTheWaterHeightGoesOutEveryCall)
{
    ASSERT_TRUE(m_bOpen);
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Head"}));
    // The in-water picker is left empty: it takes the entity's first effect.
    qCEntityCpntFxSettings* const pWaterFx =
        qCTRegisterClass<qCEntityCpntFxSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntFxSettings>();
    pWaterFx->m_oCpntId.SetName("Splash"_qs);
    m_pGo->GrabEntitySettings().m_vpCpntSettings.AddParam(pWaterFx);
    qCZ4EntityCpntHero* const p = Start();
    ASSERT_NE(p, nullptr);
    IKHeroEntityCpnt& roFromHook = *m_oHero.HeroEntityCpnt();
    qIEntityCpnt* const pShadow = Cpnt("Shadow");
    qIEntityCpnt* const pSplash = Cpnt("Splash");
    ASSERT_NE(pSplash, nullptr);
    ASSERT_NE(pShadow, nullptr);

    struct
    {
        void (*m_pf)(qCZ4HeroCpntTest&, bool);
        bool m_bOn;
        std::vector<std::string> m_vsLog;
        bool m_bShadowActive;
    } const aCases[] = {
        {[](qCZ4HeroCpntTest& t, bool b) { t.Hero()->ShowTelephericCrossHair(b); }, true, {"on Cross"}, false},
        {[](qCZ4HeroCpntTest& t, bool b) { t.Hero()->ShowTelephericCrossHair(b); }, true, {}, false},
        {[](qCZ4HeroCpntTest& t, bool b) { t.Hero()->ShowTelephericCrossHair(b); }, false, {"off Cross"}, false},
        {[](qCZ4HeroCpntTest& t, bool b) { t.Hero()->ShowTelephericCrossHair(b); }, false, {}, false},
        {[](qCZ4HeroCpntTest& t, bool b) { t.m_oHero.HeroEntityCpnt()->HideShadow(b); }, false, {}, false},
        {[](qCZ4HeroCpntTest& t, bool b) { t.m_oHero.HeroEntityCpnt()->HideShadow(b); }, true, {}, true},
        {[](qCZ4HeroCpntTest& t, bool b) { t.m_oHero.HeroEntityCpnt()->HideShadow(b); }, true, {}, true},
        {[](qCZ4HeroCpntTest& t, bool b) { t.m_oHero.HeroEntityCpnt()->HideShadow(b); }, false, {}, false},
    };
    int iRow = 0;
    for (auto const& r : aCases)
    {
        r.m_pf(*this, r.m_bOn);
        EXPECT_EQ(qEntityTestTakeLog(), r.m_vsLog) << "row " << iRow;
        EXPECT_EQ(pShadow->IsActivated(), r.m_bShadowActive) << "row " << iRow;
        ++iRow;
    }

    // The in-water effect follows the changes only.
    EXPECT_FALSE(pSplash->IsActivated());
    roFromHook.SetIsInWater(true);
    roFromHook.SetIsInWater(true);
    EXPECT_TRUE(p->IsInWater());
    EXPECT_TRUE(pSplash->IsActivated());
    roFromHook.SetIsInWater(false);
    EXPECT_FALSE(p->IsInWater());
    EXPECT_FALSE(pSplash->IsActivated());

    SZ4PointLog oWater;
    p->GrabValueSignal(qCZ4EntityCpntHero::c_iWaterHeightValueId)->Add(&oWater, &SZ4PointLog::On);
    Entity()->SetPosition(qCVec3(1.0f, 2.0f, 3.0f));
    roFromHook.UpdateWaterHeight(-4.0f);
    roFromHook.UpdateWaterHeight(-4.0f);
    EXPECT_EQ(oWater.m_vPoints, (std::vector<qCVec3>{qCVec3(1.0f, -4.0f, 3.0f), qCVec3(1.0f, -4.0f, 3.0f)}));
    EXPECT_EQ(p->GetWaterHeight(), -4.0f);
    EXPECT_TRUE(qEntityTestTakeLog().empty());
}

// The three value ids are the hero's own; any other goes to the base.
TEST_F(qCZ4HeroCpntTest, ValueSignalsByIdAndUnlinkForgetsOnlyTheLeaderAndFuryLevels)
{
    ASSERT_TRUE(m_bOpen);
    ASSERT_TRUE(LoadNode({"Hand", "Foot", "Head"}));
    qCZ4EntityCpntHero* const p = Start();
    ASSERT_NE(p, nullptr);
    tEntityValueSignal* const apSignals[3] = {p->GrabValueSignal(266157757), p->GrabValueSignal(266854740),
                                              p->GrabValueSignal(266854741)};
    for (tEntityValueSignal* const pSignal : apSignals)
        ASSERT_NE(pSignal, nullptr);
    EXPECT_NE(apSignals[0], apSignals[1]);
    EXPECT_NE(apSignals[1], apSignals[2]);
    EXPECT_EQ(p->GrabValueSignal(266854742), nullptr);
    tEntityValueSignal* const pActive = p->GrabValueSignal(static_cast<int>(qIEntityCpnt::c_uIsActiveValueId));
    ASSERT_NE(pActive, nullptr) << "the base's ids";
    for (tEntityValueSignal* const pSignal : apSignals)
        EXPECT_NE(pActive, pSignal);

    // Unlinked, the fury levels and the leader are gone; the cross-hair and
    // the shadow state are still there.
    p->Unlink();
    p->SetHeroFuryLevel1(true);
    p->ShowTelephericCrossHair(true);
    p->HideShadow(true);
    EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Cross"}));
    EXPECT_TRUE(Cpnt("Shadow")->IsActivated());
    p->Link();
}

// An entity that mirrors no hero: the component lives inert.
TEST_F(qCZ4HeroCpntTest, OnAnEntityOfAnotherKindTheComponentIsInert)
{
    ASSERT_TRUE(m_bOpen);
    qCZ4EntitySpawnData oData;
    oData.m_v3Position = qCVec3(4.0f, 5.0f, 6.0f);
    qCEntity* const pEntity = m_oScene.m_pEntitySceneContext->CreateNewEntity(m_pGo->GetEntitySettings());
    m_oScene.m_pEntitySceneContext->GrabSpawner().AddSpawnableObject(*pEntity, oData);
    qCZ4EntityCpntHero* const p = pEntity->FindFirstEntityCpntT<qCZ4EntityCpntHero>(qCHashId("Hero"_qs, 0), false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetHook(), nullptr);
    EXPECT_EQ(p->GetBoneNode(), nullptr);
    g_vsEntityTestLog.clear();
    m_oScene.Frame();
    EXPECT_EQ(pEntity->GetPosition(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(qEntityTestTakeLog().empty()) << "no leader switched";
    pEntity->Despawn(true);
}

// The balance UI is the entity's first game UI; its cursor is the window's
// descendant "CURSOR_FRAME", turned by the balance angle.
TEST_F(qCGameUiTest, TheHerosBalanceCursorTurnsWithTheAngle)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Balance", "Hud", false);
    qCGpnTestWorld::AddCpnt<qCZ4EntityCpntHeroSettings>(roKind, "Hero");
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(pEntity, nullptr);
    qCZ4EntityCpntHero* const p = qCGpnTestWorld::Cpnt<qCZ4EntityCpntHero>(*pEntity, "Hero");
    qCEntityCpntGameUi* const pUi = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "Balance");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(pUi, nullptr);
    ASSERT_NE(pUi->GetWindow(), nullptr);

    // No cursor in the description: the angle is only kept.
    EXPECT_EQ(p->GetBalanceCursor(), nullptr);
    p->UpdateTelephericBalanceAngle(0.25f);
    EXPECT_EQ(p->GetBalanceAngle(), 0.25f);

    // A cursor below the window's frame is found at the next link.
    qCUIWindow* const pFrame = pUi->GetWindow()->FindChildByIdentifierRec("FRAME"_qs);
    ASSERT_NE(pFrame, nullptr);
    qCUIWindow* const pCursor = new qCUIWindow();
    pCursor->SetIdentifier("CURSOR_FRAME"_qs);
    pFrame->AddChild(*pCursor);
    p->Unlink();
    p->Link();
    ASSERT_EQ(p->GetBalanceCursor(), pCursor);
    float const fAngle = 0.5f;
    p->UpdateTelephericBalanceAngle(fAngle);
    float const fCos = std::cos(fAngle), fSin = std::sin(fAngle);
    EXPECT_EQ(pCursor->m_m2Anim, qCMatrix2(fCos, fSin, -fSin, fCos, 0.0f, 0.0f));

    // Shown and hidden once each, however often asked.
    p->ShowTelephericBalance();
    EXPECT_TRUE(pUi->IsActivated());
    p->ShowTelephericBalance();
    EXPECT_TRUE(pUi->IsActivated());
    p->HideTelephericBalance();
    EXPECT_FALSE(pUi->IsActivated());
    p->HideTelephericBalance();
    EXPECT_FALSE(pUi->IsActivated());
    pEntity->DestroyEntity();
    m_oWorld.Step();
}
