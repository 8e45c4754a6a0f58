// The scene of play: the contexts a game brings and the order they leave in.
#include "bridge/qCZ4GameScene.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Game/qCameraSceneContext.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "bridge/qCZ4EntitySceneContext.h"

namespace
{
// Logs the class id of every context it lets go, before the base removes it.
class qCLoggedZ4GameScene : public qCZ4GameScene
{
public:
    // DestroySceneContext reaches this virtual method, which is how the order of removal in
    // GameClearing becomes visible. The id has to be read first, as the context may no longer be
    // usable after the base call.
    void RemoveSceneContext(qIGameSceneContext& a_roContext) override
    {
        m_vuRemoved.push_back(a_roContext.GetClassId());
        qCZ4GameScene::RemoveSceneContext(a_roContext);
    }
    std::vector<unsigned int> m_vuRemoved;
};

// One walk gives two results: the return value counts the contexts of the given class id, and
// a_ruAll, reset first, counts all of them. After GameAssigned, asking for the entity id returns 1
// and sets a_ruAll to 3.
unsigned int CountContexts(qCGameScene const& a_roScene, unsigned int a_uClassId, unsigned int& a_ruAll)
{
    unsigned int uOfClass = 0;
    a_ruAll = 0;
    tGameSceneContextList const& rl = a_roScene.GetSceneContexts();
    // The comparison yields false or true, which adds 0 or 1 to the count of the class.
    for (qIGameSceneContext* p = rl.GetFirst(); !tGameSceneContextList::IsEnd(p); p = p->GetNext())
        ++a_ruAll, uOfClass += p->GetClassId() == a_uClassId;
    return uOfClass;
}
} // namespace

// The ids are written out as numbers instead of being taken from the classes, so changing one in a
// declaration fails here.
TEST(qCZ4GameScene, IsReflectedAsTheGamesScene)
{
    qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(260109225);
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetName().m_sz, "qCZ4GameScene");
    EXPECT_TRUE(pClass->IsKindOf(*qCTRegisterClass<qCGameScene>::MetaClass()));
    EXPECT_EQ(qCTRegisterClass<qCZ4EntitySceneContext>::MetaClass()->GetId(), 244666451u);
}

TEST(qCZ4GameScene, AGameBringsTheCameraEntityAndPositioningContextsAndTakesThemBackInOrder)
{
    // The entity and camera ids are pinned as numbers; the positioning one follows its class
    // constant.
    unsigned int const uEntity = 244666451, uGpn = qCGpnSceneContext::c_uClassId, uCamera = 56892339;
    qCLoggedZ4GameScene oScene;
    unsigned int uAll = 0;
    EXPECT_EQ(CountContexts(oScene, uEntity, uAll), 0u);
    EXPECT_EQ(uAll, 0u);

    // The test gives the scene no game, which shows that the contexts do not depend on one: only
    // the call to SetupGameScene is left out.
    oScene.GameAssigned();
    EXPECT_EQ(CountContexts(oScene, uEntity, uAll), 1u);
    EXPECT_EQ(CountContexts(oScene, uGpn, uAll), 1u);
    EXPECT_EQ(CountContexts(oScene, uCamera, uAll), 1u);
    EXPECT_EQ(uAll, 3u);
    ASSERT_NE(oScene.m_pCameraSceneContext, nullptr);
    // The static lookup has to reach the same object as the member, since other code may use
    // either.
    EXPECT_EQ(qCCameraSceneContext::FindInScene(&oScene), oScene.m_pCameraSceneContext);
    // Contexts join at the front: the one created first is the last in the list.
    EXPECT_EQ(oScene.GetSceneContexts().GetLast(), oScene.m_pCameraSceneContext);
    ASSERT_NE(oScene.m_pEntitySceneContext, nullptr);
    ASSERT_NE(oScene.m_pGpnSceneContext, nullptr);
    EXPECT_EQ(oScene.m_pEntitySceneContext->GetScene(), &oScene);
    EXPECT_EQ(qCGpnSceneContext::FindInScene(&oScene), oScene.m_pGpnSceneContext);
    struct
    {
        int m_iId;
        char const* m_szName;
    } const aRoots[] = {{1000, "Hero"}, {2000, "Enemy"}, {3000, "Bonus"}, {4000, "Shop"}};
    // The id is streamed into the message so that a failure tells which of the four roots has the
    // wrong name.
    for (auto const& r : aRoots)
        EXPECT_STREQ(oScene.m_pGpnSceneContext->GetGpnRootIdName(r.m_iId).m_sz, r.m_szName) << r.m_iId;

    oScene.GameClearing();
    // Comparing whole vectors checks the number of removals and their order at once: positioning,
    // entity, camera, the reverse of how they were made.
    EXPECT_EQ(oScene.m_vuRemoved, (std::vector<unsigned int>{uGpn, uEntity, uCamera}));
    EXPECT_EQ(oScene.m_pCameraSceneContext, nullptr);
    EXPECT_EQ(oScene.m_pEntitySceneContext, nullptr);
    EXPECT_EQ(oScene.m_pGpnSceneContext, nullptr);
    EXPECT_EQ(CountContexts(oScene, uEntity, uAll), 0u);
    EXPECT_EQ(uAll, 0u);

    oScene.GameClearing();   // a second clearing finds nothing to remove
    // The log keeps the three ids of the first clearing, so any further removal would make it
    // longer.
    EXPECT_EQ(oScene.m_vuRemoved.size(), 3u);
}
