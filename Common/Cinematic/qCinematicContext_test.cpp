// The context: targets resolved by a bloc for each context text, users found
// by kind, and the animatics set's setter.
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qGameScene_testutil.h"

qIMPLEMENT_CLASS(qCSceneTestGo);
qIMPLEMENT_CLASS(qCSceneTestMultiGo);

namespace
{
// GetAvaliableContexts reports through this callback. Each text is kept as a std::string of its
// own, so the list can be checked once the call is over.
struct qSContextLister : qIGoPtrOwnerContextLister
{
    void AddContext(qCTStr<char> const& a_rs) override { m_vs.push_back(a_rs.m_sz); }
    std::vector<std::string> m_vs;
};
} // namespace

TEST(qCCinematicContext, TargetsResolveThroughTheContext)
{
    qCSceneTestArchive oArchive({{"Other", "Other", {"Far"}, {}, {}}});
    qCGameScene oScene;
    oScene.GrabStreamer().m_oRequest = qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking);
    ASSERT_TRUE(oScene.GrabStreamer().AddMasterLevel(SceneTestRef("Other"), nullptr, true));
    qCGameLevel oLevel;
    qCGameLevel oSecond;
    // Near and Beside sit in different levels of one scene, so a lookup limited to oLevel must
    // miss Beside while one over the whole scene finds it.
    SceneTestAdd(oLevel, "Near");
    SceneTestAdd(oSecond, "Beside");
    oScene.AddLevel(oLevel, true);
    oScene.AddLevel(oSecond, true);
    qCCinematic oCinematic;
    qCCineTestBloc& r = qCineTestAdd(oCinematic, "a", 0.0f, 1.0f);
    // A missing object becomes the text "null", so found and missing targets go through one string
    // comparison.
    auto const Name = [](qCGameObject const* p) { return p ? std::string(p->GetGoName().m_sz) : std::string("null"); };
    // Each row says which context pointers are set and which object must be found. "level" depends
    // on the level pointer alone: Near is found without a scene. "scene" and "Other" depend on the
    // scene pointer, so a level by itself gives null for both.
    struct
    {
        char const* m_szContext;
        char const* m_szName;
        bool m_bScene, m_bLevel;
        char const* m_szFound;
    } const aCases[] = {
        {"level", "Near", true, true, "Near"},      {"level", "Beside", true, true, "null"},
        {"level", "Near", false, false, "null"},    {"level", "Near", false, true, "Near"},
        {"scene", "Beside", true, false, "Beside"}, {"scene", "Beside", false, true, "null"},
        {"Other", "Far", true, false, "Far"},       {"Other", "Far", false, true, "null"},
        {"Nowhere", "Far", true, true, "null"},     {"sib", "Beside", true, false, "null"},
    };
    // Both pointers are written anew for each row, so no row depends on the one before it.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_szContext) + ":" + c.m_szName + (c.m_bScene ? " scene" : "") + (c.m_bLevel ? " level" : ""));
        oCinematic.m_oContext.m_pScene = c.m_bScene ? &oScene : nullptr;
        oCinematic.m_oContext.m_pLevel = c.m_bLevel ? &oLevel : nullptr;
        EXPECT_EQ(Name(r.ResolveGo(qCTStr<char>(c.m_szName), qCTStr<char>(c.m_szContext))), c.m_szFound);
    }
    // Lists: the level's objects, the scene's, and nothing at all without either.
    oCinematic.m_oContext.m_pScene = &oScene;
    oCinematic.m_oContext.m_pLevel = &oLevel;
    // Addresses are compared, not contents: the bloc must hand out the level's own list, and a
    // copy with equal elements would fail. The cast to the base buffer gives both sides the same
    // pointer type.
    EXPECT_EQ(&r.GetSelectableGoList("level"_qs), &static_cast<qCTBuffer<qCGameObject*> const&>(oLevel.GetGameObjects()));
    EXPECT_EQ(&r.GetSelectableGoList("scene"_qs), &static_cast<qCTBuffer<qCGameObject*> const&>(oScene.GetGameObjects()));
    qSContextLister oWith;
    r.GetAvaliableContexts(oWith);
    EXPECT_FALSE(oWith.m_vs.empty());
    oCinematic.m_oContext.m_pScene = nullptr;
    oCinematic.m_oContext.m_pLevel = nullptr;
    // With neither scene nor level, known and unknown texts alike must return the one shared empty
    // buffer, again checked by address.
    for (char const* sz : {"level", "scene", "sib", "Other"})
        EXPECT_EQ(&r.GetSelectableGoList(qCTStr<char>(sz)), &qCGameObject::c_vpEmptyGameObjectBuffer) << sz;
    qSContextLister oWithout;
    r.GetAvaliableContexts(oWithout);
    EXPECT_TRUE(oWithout.m_vs.empty());
    // The levels are declared after the scene and so are destroyed before it. They are taken out
    // here, while all of them still exist.
    oScene.RemoveLevel(oSecond);
    oScene.RemoveLevel(oLevel);
    oScene.GrabStreamer().RemoveAllMasterLevels();
}

TEST(qCCinematicContext, UsersAndTheSetter)
{
    qCCinematic oCinematic;
    qCCinematicContext& ro = oCinematic.m_oContext;
    qCCinematic oUserA;
    qCCineTestBloc oBloc;
    // The bloc is added first on purpose: the search for a qCCinematic below has to pass over it
    // by class and not just return the first entry.
    ro.AddUser(qCTypedPtr(&oBloc, qCTRegisterClass<qCCineTestBloc>::MetaClass()));
    ro.AddUser(qCTypedPtr(&oUserA, qCTRegisterClass<qCCinematic>::MetaClass()));
    EXPECT_EQ(ro.FindFirstUserT<qCCinematic>(), &oUserA);
    EXPECT_EQ(ro.FindFirstUserT<qICineBloc>(), &oBloc);        // by kind
    // RemoveUser compares the object pointer and the class, so a newly built pair with the same
    // two values finds the entry.
    ro.RemoveUser(qCTypedPtr(&oBloc, qCTRegisterClass<qCCineTestBloc>::MetaClass()));
    EXPECT_EQ(ro.FindFirstUserT<qICineBloc>(), nullptr);
    // The setter copies scene, level, siblings and receiver; origin and users stay.
    qCGameScene oScene;
    qCGameLevel oLevel;
    qIGameNamedEventReceiver oReceiver;
    qCCinematic* apSiblings[2] = {&oCinematic, &oUserA};
    qCCinematicContext::qSSiblings const oSiblings{2, apSiblings};
    // The origin gets a value other than its identity default, so the check after the call can
    // tell an untouched matrix from a reset one.
    ro.m_m4Origin.m_af[3][0] = 7.0f;
    _qSCineContextSetter const oSetter{&oReceiver, &oSiblings, &oScene, &oLevel};
    oSetter.Call(oCinematic);
    EXPECT_EQ(ro.m_pScene, &oScene);
    EXPECT_EQ(ro.m_pLevel, &oLevel);
    EXPECT_EQ(ro.m_pEventReceiver, &oReceiver);
    EXPECT_EQ(ro.m_oSiblingCinematics.m_uCount, 2u);
    // The setter copies the count and the array pointer, not the array, so the context refers to
    // apSiblings itself, which must outlive its use.
    EXPECT_EQ(ro.m_oSiblingCinematics.m_ppCinematics, apSiblings);
    EXPECT_EQ(ro.m_m4Origin.m_af[3][0], 7.0f);
    // Two users were added and one removed above, so the one left shows that the setter did not
    // touch the list.
    EXPECT_EQ(ro.m_voUsers.GetLength(), 1u);
    EXPECT_EQ(ro.GetDesktop(), nullptr);                         // a scene without a game
}
