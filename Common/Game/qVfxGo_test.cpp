// The visual-effect objects in a running scene: the instance object's
// stored minors, where its instance hangs with and without following its
// node, its short name, play on start and stop; the settings object's pool.
#include "Common/Game/qVfxGo.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Game/qVfxGo_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Each test drives a settings object "Fx" and an instance object "Inst" through a real level and
// scene, and reads the outcome from the recording effect that "Fx" describes. SetUp fills the
// level but leaves it outside the scene, so a test can still change flags, the target name or the
// initial place before Start() adds the level and starts the game. Tests that stop the game and
// remove the level themselves clear m_bIn, and TearDown undoes what is still in place.
// VfxGoTextAtMinor supplies the stored text of older minors to the loading tests.
class VfxObjects : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pSettings = qCTRegisterClass<qCVFxSettingsGo>::ms_pMetaClass->CreateObjectPtrT<qCVFxSettingsGo>();
        m_pSettings->SetGoName("Fx"_qs);
        // The timeline lasts one second without looping and drives effect "A" from 0 to 1, so an
        // instance that has just been started is still playing when a test looks at it.
        qVfxOwnerTestSetup(m_pSettings->m_oVfxSettings, 1.0f, false);
        m_oLevel.AddGameObject(*m_pSettings);
        m_pInstance = qCTRegisterClass<qCVFxGo>::ms_pMetaClass->CreateObjectPtrT<qCVFxGo>();
        m_pInstance->SetGoName("Inst"_qs);
        // The settings are linked by name only; the pointer is still unresolved here and resolves
        // once the level is in the scene.
        m_pInstance->m_pSettings.SetTargetName("scene:Fx"_qs);
        m_oLevel.AddGameObject(*m_pInstance);
    }
    void TearDown() override
    {
        // The game stops before the level leaves, the same order the tests use when they shut down
        // themselves.
        if (m_oScene.IsStarted())
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
    }
    void Start()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
        m_oScene.GameStart();
    }
    qI3dGraphNode* Root() { return &m_oScene.GrabSceneGraph().GrabRootNode(); }

    qCSceneTestScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    qCVFxSettingsGo* m_pSettings = nullptr;
    qCVFxGo* m_pInstance = nullptr;
};

// The stored form with both flags away from their defaults, cut back to a minor.
std::string VfxGoTextAtMinor(unsigned int a_uMinor)
{
    // Both flags differ from their defaults, so a flag that was not read back shows up as a wrong
    // value.
    qCVFxGo o;
    o.m_pSettings.SetTargetName("scene:Fx"_qs);
    o.m_bPlayOnStart = true;
    o.m_bFollowNode = false;
    std::string s = qTestSaveText(o);
    // The flags are the last two values written, play on start and then follow node, so the search
    // runs from the end. An empty result tells the caller that the stored form no longer looks
    // like this.
    size_t const uFlags = s.rfind("b|=1\nb|=0\n");
    if (uFlags == std::string::npos)
        return std::string();
    // Each flag line is five characters with its newline. The later flag goes first, so uFlags
    // still points at the earlier one: minor 1 loses "b|=0", and minor 0 loses that and then
    // "b|=1".
    if (a_uMinor < 2)
        s.erase(uFlags + 5, 5);
    if (a_uMinor < 1)
        s.erase(uFlags, 5);
    // The version in the header must match the shortened body, or the reader would expect flags
    // that were cut. For minor 2 the text stays as saved.
    return qTestReplace(s, "[5413162](1.2)", "[5413162](1." + std::to_string(a_uMinor) + ")");
}
} // namespace

TEST(qCVFxGo, EachMinorReadsItsFlagsAndOlderDataKeepsTheDefaults)
{
    struct Row
    {
        unsigned int uMinor;
        bool bPlayOnStart, bFollowNode;
    } const aRows[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    // Minor 0 yields both defaults, minor 1 the stored play on start with the default follow flag,
    // and minor 2 both stored values.
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.uMinor);
        std::string const s = VfxGoTextAtMinor(r.uMinor);
        ASSERT_FALSE(s.empty());
        // A fresh object for each row keeps one row's flags out of the next.
        qCVFxGo o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(o.m_bPlayOnStart, r.bPlayOnStart);
        EXPECT_EQ(o.m_bFollowNode, r.bFollowNode);
        EXPECT_STREQ(o.m_pSettings.GetTargetName().m_sz, "scene:Fx");
    }
    // Minor 2 text without its last flag has to fail the load instead of falling back to the
    // default.
    qCVFxGo oCut;
    std::string const s = VfxGoTextAtMinor(2);
    EXPECT_FALSE(qTestLoadText(s.substr(0, s.rfind("b|=0\n")), oCut));
}

TEST_F(VfxObjects, MinorZeroDataDoesNotPlayOnStartAndHangsOnItsOwnNode)
{
    // The object leaves the level while its members are loaded over, and goes back in before the
    // scene starts.
    m_oLevel.RemoveGameObject(*m_pInstance);
    m_pInstance->m_bPlayOnStart = true;                 // what minor 0 must reset
    m_pInstance->m_bFollowNode = false;
    // Loading into a used object shows that the reader writes the defaults itself; on a fresh
    // object they would be there anyway.
    ASSERT_TRUE(qTestLoadText(VfxGoTextAtMinor(0), *m_pInstance));
    m_pInstance->SetInitialPos(qCVec3(4.0f, 5.0f, 6.0f));
    m_oLevel.AddGameObject(*m_pInstance);
    Start();
    EXPECT_FALSE(m_pInstance->m_oVfx.IsStarted());
    // The effect exists although nothing was started, because game start synchronises the instance
    // whether or not it plays.
    qCVfxOwnerTestEffect* const pEffect = qVfxOwnerTestEffect(m_pInstance->m_oVfx);
    ASSERT_NE(pEffect, nullptr);
    EXPECT_EQ(pEffect->m_uStarts, 0u);
    EXPECT_EQ(pEffect->m_pNode, &m_pInstance->m_oNode);
    EXPECT_EQ(m_pInstance->m_oNode.GetParent(), Root());
    EXPECT_EQ(m_pInstance->m_oNode.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
}

// Following its node, the effect moves and hides with the node; otherwise it
// hangs on the scene's root and moves only by the transform pushed into it.
TEST_F(VfxObjects, WithoutFollowingSetPosMovesTheEffectAndHidingLeavesIt)
{
    // A quarter turn: y and w are the sine and cosine of 45 degrees.
    qCQuaternion const qTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // The same two objects go through the scene twice, so the second round also covers registering
    // again after leaving.
    for (bool const bFollow : {true, false})
    {
        SCOPED_TRACE(bFollow);
        m_pInstance->m_bFollowNode = bFollow;
        Start();
        qCVfxOwnerTestEffect* const pEffect = qVfxOwnerTestEffect(m_pInstance->m_oVfx);
        ASSERT_NE(pEffect, nullptr);
        EXPECT_EQ(pEffect->m_pNode, bFollow ? &m_pInstance->m_oNode : Root());
        EXPECT_EQ(m_pInstance->m_oNode.GetParent(), bFollow ? Root() : nullptr);
        // Starting may push transforms of its own, so the checks below count from here.
        unsigned int const uTransforms = pEffect->m_uTransforms;
        m_pInstance->SetRot(qTurn);
        m_pInstance->SetPos(qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(m_pInstance->GetPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(m_pInstance->GetRot() == qTurn);
        // A following effect gets its motion from the node and no push. Otherwise SetRot and
        // SetPos push one transform each, which makes two, and the last one must hold both the
        // rotation and the position.
        if (bFollow)
            EXPECT_EQ(pEffect->m_uTransforms, uTransforms);
        else
        {
            EXPECT_EQ(pEffect->m_uTransforms, uTransforms + 2);
            EXPECT_EQ(pEffect->m_mTransform.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
            qCVec3 const vAt = pEffect->m_mTransform.GetRow(2);
            EXPECT_NEAR(vAt.m_fX, 1.0f, 1e-6f);        // the quarter turn about y takes z to x
            EXPECT_NEAR(vAt.m_fZ, 0.0f, 1e-6f);
        }
        m_pInstance->SetVisible(false);
        EXPECT_FALSE(m_pInstance->IsVisible());
        // The object reports itself hidden in both modes, but its node is hidden only when the
        // effect hangs on it.
        EXPECT_EQ(m_pInstance->m_oNode.IsVisible(), !bFollow);
        m_pInstance->SetVisible(true);
        m_oScene.GameStop();
        m_oScene.RemoveLevel(m_oLevel);
        m_bIn = false;
        // The effect object outlives the level's removal and is merely detached, which is why
        // pEffect can still be read.
        EXPECT_EQ(pEffect->m_pNode, nullptr);
        EXPECT_EQ(m_pInstance->m_oNode.GetParent(), nullptr);
    }
}

TEST_F(VfxObjects, PlaysOnStartStopsSoftlyByScriptAndAtOnceAtGameStop)
{
    m_pInstance->m_bPlayOnStart = true;
    Start();
    EXPECT_TRUE(m_pInstance->m_oVfx.IsStarted());
    qCVfxOwnerTestEffect* const pEffect = qVfxOwnerTestEffect(m_pInstance->m_oVfx);
    ASSERT_NE(pEffect, nullptr);
    EXPECT_EQ(pEffect->m_pScene, &m_oScene);
    // Play on start only starts the timeline. The effect's own Start comes from the control bloc,
    // which needs a scheduler run.
    m_oScene.GrabScheduler().Run(m_oScene.GetTime());   // the control bloc is entered
    EXPECT_EQ(pEffect->m_uStarts, 1u);
    m_pInstance->Sc_Stop();
    EXPECT_FALSE(m_pInstance->m_oVfx.IsStarted());
    EXPECT_FALSE(pEffect->m_bLastStopImmediate);
    // Started again so that the game stop finds a playing effect; its immediate stop must turn the
    // recorded flag from false to true.
    m_pInstance->Sc_Start();
    EXPECT_TRUE(m_pInstance->m_oVfx.IsStarted());
    m_oScene.GameStop();
    EXPECT_FALSE(m_pInstance->m_oVfx.IsStarted());
    EXPECT_TRUE(pEffect->m_bLastStopImmediate);
}

TEST_F(VfxObjects, TwoStartsFromThePoolWhileTheFirstPlaysGiveTwoInstances)
{
    Start();
    qCMatrix4 m;
    // Row 3 holds the translation, so the instances start at x = 7.
    m.SetRow(3, qCVec3(7.0f, 0.0f, 0.0f));
    qCScheduledVfx* const pFirst = m_pSettings->StartNewFromPool(m, m_oScene.GetTime(), nullptr, nullptr);
    qCScheduledVfx* const pSecond = m_pSettings->StartNewFromPool(m, m_oScene.GetTime(), nullptr, nullptr);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // The first instance is still playing, so the pool may not hand it out again.
    EXPECT_NE(pFirst, pSecond);
    EXPECT_TRUE(pFirst->IsStarted());
    EXPECT_TRUE(pSecond->IsStarted());
    EXPECT_EQ(pFirst->GetAttachedNode(), Root());
    ASSERT_NE(qVfxOwnerTestEffect(*pSecond), nullptr);
    EXPECT_EQ(qVfxOwnerTestEffect(*pSecond)->m_mTransform.GetTranslation(), qCVec3(7.0f, 0.0f, 0.0f));
    m_pSettings->StopAllInPool(false);
    EXPECT_FALSE(pFirst->IsStarted());
    EXPECT_FALSE(pSecond->IsStarted());
    // Once both are stopped, the pool reuses its first instance instead of making a third.
    EXPECT_EQ(m_pSettings->StartNewFromPool(m, m_oScene.GetTime(), nullptr, nullptr), pFirst);
}

TEST_F(VfxObjects, ShortNameIsVfxiAndTheTargetOrTheObjectsOwn)
{
    // A null expectation means the name that qCGameObject builds, fetched below by a qualified
    // call that bypasses the override.
    struct Row
    {
        char const* szTarget;
        char const* szExpected;
    } const aRows[] = {{"scene:Fx", "VFXi-scene:Fx"}, {"", nullptr}};
    for (Row const& r : aRows)
    {
        m_pInstance->m_pSettings.SetTargetName(qCTStr<char>(r.szTarget));
        qCTString<char> s, sBase;
        m_pInstance->BuildShortName(s);
        m_pInstance->qCGameObject::BuildShortName(sBase);
        EXPECT_STREQ(s.m_sz, r.szExpected ? r.szExpected : sBase.m_sz) << r.szTarget;
    }
}

TEST_F(VfxObjects, TheSettingsObjectsPoolIsFreedWhenItLeaves)
{
    // The level is not in the scene yet, so the pool has nowhere to hang an instance and returns
    // null.
    EXPECT_EQ(m_pSettings->StartNewFromPool(qCMatrix4(), qSTime(), nullptr, nullptr), nullptr);   // not registered
    Start();
    qCScheduledVfx* const p = m_pSettings->StartNewFromPool(qCMatrix4(), qSTime(), nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_pSettings->m_oPool.m_vpInstances.GetLength(), 1u);
    m_oScene.GameStop();
    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    // Leaving the scene empties the pool and clears its settings pointer, while the settings
    // object itself stays readable.
    EXPECT_EQ(m_pSettings->m_oPool.m_vpInstances.GetLength(), 0u);
    EXPECT_EQ(m_pSettings->m_oPool.m_pSettings, nullptr);
}

TEST_F(VfxObjects, TheWorldBoxSitsAtTheInitialPlaceOnlyWithResolvedSettings)
{
    m_pInstance->SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
    // A box from -3 to -2 cannot be mistaken for the test setting's unit box from 0 to 1.
    qCOBox3 oBox(qCMatrix4(), qCBox3(qCVec3(-3.0f), qCVec3(-2.0f)));
    m_pInstance->GetWorldOBox(oBox);                    // unresolved: untouched
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-3.0f));
    Start();
    m_pInstance->GetWorldOBox(oBox);
    // The test setting answers with a unit box under the matrix it was given, so the minimum is 0
    // and the translation is the initial position, x = 10.
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(0.0f));
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(10.0f, 0.0f, 0.0f));
}

// Members and script methods by name, with the labels editors show.
TEST(qCVFxGo, ReflectedMembersAndScriptMethodsCarryTheirLabels)
{
    struct Row
    {
        qIMetaClass const* pClass;
        bool bMethod;
        char const* szName;
        char const* szLabel;
    } const aRows[] = {
        {qCTRegisterClass<qCVFxSettingsGo>::ms_pMetaClass, false, "m_oVfxSettings", "Effect"},
        {qCTRegisterClass<qCVFxGo>::ms_pMetaClass, false, "m_pSettings", "Settings"},
        {qCTRegisterClass<qCVFxGo>::ms_pMetaClass, false, "m_bPlayOnStart", "Play on start"},
        {qCTRegisterClass<qCVFxGo>::ms_pMetaClass, true, "Sc_Start", "Start"},
        {qCTRegisterClass<qCVFxGo>::ms_pMetaClass, true, "Sc_Stop", "Stop"},
        {qCTRegisterClass<qCVFxGo>::ms_pMetaClass, true, "Sc_StopImmediate", "Stop and kills effect immediately"},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        // Methods and attributes share this base, so a single label check serves both kinds of
        // row.
        qIMetaItem const* pFound = nullptr;
        if (r.bMethod)
        {
            for (qIMetaMethod const* p : r.pClass->GetMethods())
                if (std::string(p->GetName().m_sz) == r.szName)
                    pFound = p;
        }
        else
        {
            for (qIMetaAttribute const* p : r.pClass->GetAttributes())
                if (std::string(p->GetName().m_sz) == r.szName)
                    pFound = p;
        }
        ASSERT_NE(pFound, nullptr);
        EXPECT_STREQ(pFound->GetLabel().m_sz, r.szLabel);
    }
}
