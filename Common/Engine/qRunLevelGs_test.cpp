// The run-level state on the scene test archive: its level is a master
// exactly while the state is entered, and its key actions follow the base.
#include "Common/Engine/qRunLevelGs.h"

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qGameStateInputKeyAction.h"

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace
{
class qCRunLevelTestGs : public qCRunLevelGs
{
public:
    qCGameStateInputKeyAction m_oQuit{*this, "Quit"_qs, qSInputKey::KEY_Q, 2};
};
}   // namespace

TEST(qCRunLevelGs, EnteringMakesTheLevelAMasterAndLeavingRemovesIt)
{
    qCSceneTestArchive oArchive{{{"A", "AShort", {"AObj"}, {}, {"D"}}, {"D", "DShort", {"DObj"}, {}, {}}}};
    qCGameScene oScene;
    oScene.GrabStreamer().m_oRequest = qCRscRequest(9);   // the test archive has no cooked data
    qCRscRequest const oDefault = g_oGameStreamLibrary.m_oDefaultRequest;
    g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);

    qCRunLevelTestGs oState;
    EXPECT_EQ(740u, oState.GetClassId());
    EXPECT_TRUE(oState.GetMetaClass()->IsKindOf(*qCTRegisterClass<qIGameState>::MetaClass()));
    oState.m_pScene = &oScene;
    oState.m_oLevelRef = SceneTestRef("A");
    qSTime const t;
    oState.OnEnter(t);
    EXPECT_TRUE(oState.m_oQuit.IsInModule());
    ASSERT_NE(nullptr, oState.m_pStreamedLevel);
    EXPECT_EQ(oState.m_pStreamedLevel, oScene.GrabStreamer().FindLevel(SceneTestRef("A")));
    ASSERT_EQ(1u, oScene.GrabStreamer().GetMasterLevels().GetLength());
    EXPECT_NE(nullptr, oScene.FindGameObjectByName("AObj"_qs));

    oState.OnExit(t);
    EXPECT_FALSE(oState.m_oQuit.IsInModule());
    EXPECT_EQ(nullptr, oState.m_pStreamedLevel);
    EXPECT_EQ(0u, oScene.GrabStreamer().GetMasterLevels().GetLength());
    EXPECT_EQ(0u, oScene.GetLevelCount());
    g_oGameStreamLibrary.m_oDefaultRequest = oDefault;
    g_vsSceneTestLog.clear();
}

// The program builds the state from its class; the base's refusal is not inherited.
TEST(qCRunLevelGs, IsBuiltThroughItsMetaClass)
{
    qIMetaClass* const pClass = qCTRegisterClass<qCRunLevelGs>::MetaClass();
    EXPECT_FALSE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
    qCRunLevelGs* const pState = pClass->CreateObjectPtrT<qCRunLevelGs>();
    ASSERT_NE(nullptr, pState);
    EXPECT_EQ(nullptr, pState->m_pScene);
    EXPECT_TRUE(pState->m_oLevelRef.IsEmpty());
    pClass->DestroyObject(pState);
}

TEST(qCRunLevelGs, WithoutASceneOnlyTheKeyActionsMove)
{
    qCRunLevelTestGs oState;
    oState.OnEnter(qSTime());
    EXPECT_TRUE(oState.m_oQuit.IsInModule());
    EXPECT_EQ(nullptr, oState.m_pStreamedLevel);
    oState.OnExit(qSTime());
    EXPECT_FALSE(oState.m_oQuit.IsInModule());
}
