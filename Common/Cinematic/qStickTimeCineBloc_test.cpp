// The stick-time bloc holding and releasing its player, and the level-load
// bloc keeping a streamed level as a master level of the scene while active.
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Cinematic/qStickTimeCineBloc.h"
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qGameStreamer.h"

namespace
{
// Drives the stick-time bloc and the level-load bloc through a real player and checks what they do
// to it and to the scene's streamer. The fixture plays a 10 s cinematic with a stick bloc at 3 s,
// in frames of 0.1 s. On entering, the bloc sticks the player unless an event has already reached
// it; an event releases a stick the bloc made, and exiting clears both of its flags for the next
// play. The level-load tests build their own scene and look at the master levels before, during
// and after the bloc.
struct qSStickTest
{
    qSStickTest()
    {
        m_oCinematic.m_fDuration = 10.0f;
        m_pStick = qCineTestNew<qCStickTimeBloc>();
        m_pStick->m_fStartTime = 3.0f;
        m_pStick->m_sUnstickEventName = "only a label"_qs;
        m_oCinematic.AddBloc(*m_pStick);
        // Loading clears the bloc's flags, so it comes before the restart that begins the play.
        m_oCinematic.LoadBlocsData();
        m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    }
    void Step() { m_oCinematic.m_oPlayer.Update(qSTime{0.1f, 0.0f}); }
    // Frames of 0.1 s until the player is stuck; the time before that frame.
    float StepUntilStuck()
    {
        // Set before the loop so that a player already stuck still gives a valid time. The limit
        // of 60 frames covers 6 s, well past the bloc at 3 s, so a bloc that never sticks ends the
        // loop and fails the caller's check instead of hanging.
        float fBefore = m_oCinematic.m_oPlayer.m_fCurTime;
        for (int i = 0; i < 60 && !m_oCinematic.m_oPlayer.m_bIsStuck; ++i)
        {
            fBefore = m_oCinematic.m_oPlayer.m_fCurTime;
            Step();
        }
        return fBefore;
    }

    qCCinematic m_oCinematic;
    qCStickTimeBloc* m_pStick;
};
} // namespace

TEST(qCStickTimeBloc, HoldsTheFrameThatReachesItUntilAnyEvent)
{
    qSStickTest o;
    qCCinematicPlayer& r = o.m_oCinematic.m_oPlayer;
    float const fBefore = o.StepUntilStuck();
    ASSERT_TRUE(r.m_bIsStuck);
    float const fHeld = r.m_fCurTime;
    // Adding 0.1 repeatedly does not land exactly on 3 in floats, so the test asks that the bloc
    // was crossed during this frame: the time before is under 3, the held one is not.
    EXPECT_LT(fBefore, 3.0f);
    EXPECT_GE(fHeld, 3.0f);
    EXPECT_TRUE(o.m_pStick->IsStuckByThisBloc());
    for (int i = 0; i < 3; ++i)
        o.Step();
    EXPECT_EQ(r.m_fCurTime, fHeld);
    // Nothing is exited while the player is stuck, so even an instant bloc stays active for the
    // whole hold.
    EXPECT_TRUE(o.m_pStick->m_bActive);
    qCTString<char> sShort;
    o.m_pStick->BuildShortName(sShort);
    EXPECT_STREQ(sShort.m_sz, "only a label");
    // The name differs from the bloc's own on purpose: OnEvent ignores which event it gets.
    r.SendNamedEvent(qCGameNamedEvent("anything else"_qs));
    EXPECT_FALSE(r.m_bIsStuck);
    o.Step();
    EXPECT_FLOAT_EQ(r.m_fCurTime, fHeld + 0.1f);
    EXPECT_FALSE(o.m_pStick->m_bActive);
    EXPECT_FALSE(o.m_pStick->IsEventReceived());            // reset on exit
}

TEST(qCStickTimeBloc, AnEarlierEventLetsItPassUntilItExits)
{
    qSStickTest o;
    qCCinematicPlayer& r = o.m_oCinematic.m_oPlayer;
    // One frame brings the play to 0.1 s, so the event arrives long before the bloc is entered.
    // OnEvent still records it, and Entering then returns without sticking.
    o.Step();
    r.SendNamedEvent(qCGameNamedEvent("early"_qs));
    // With the first frame this makes 41 frames, about 4.1 s, so the bloc is entered, passed and
    // exited within the loop.
    for (int i = 0; i < 40; ++i)
    {
        o.Step();
        EXPECT_FALSE(r.m_bIsStuck) << i;
    }
    EXPECT_GT(r.m_fCurTime, 4.0f);
    EXPECT_FALSE(o.m_pStick->IsEventReceived());
    // A new play needs a new event.
    r.Restart(false, 0.0f, true);
    // The exit cleared the recorded event, so the second play is held although the first was let
    // through.
    o.StepUntilStuck();
    EXPECT_TRUE(r.m_bIsStuck);
}

TEST(qCStickTimeBloc, StopClearsTheStickAndAReplaySticksAgain)
{
    qSStickTest o;
    qCCinematicPlayer& r = o.m_oCinematic.m_oPlayer;
    o.StepUntilStuck();
    ASSERT_TRUE(r.m_bIsStuck);
    r.Stop();
    EXPECT_FALSE(r.m_bIsStuck);
    EXPECT_FALSE(o.m_pStick->m_bActive);
    // If this flag outlived the stop, a later event could release a stick made by something else,
    // since OnEvent relies on it to know whose stick it is.
    EXPECT_FALSE(o.m_pStick->IsStuckByThisBloc());
    r.Restart(false, 0.0f, true);
    o.StepUntilStuck();
    EXPECT_TRUE(r.m_bIsStuck);
    EXPECT_GE(r.m_fCurTime, 3.0f);
    r.Stop();
}

// Taking the bloc out of its cinematic while it holds the play exits it; the
// play must not stay held by a bloc that is no longer there to hear an event.
TEST(qCStickTimeBloc, RemovedWhileHoldingReleasesThePlay)
{
    qSStickTest o;
    qCCinematicPlayer& r = o.m_oCinematic.m_oPlayer;
    o.StepUntilStuck();
    ASSERT_TRUE(r.m_bIsStuck);
    float const fHeld = r.m_fCurTime;
    // The removal must exit the bloc while it still knows its cinematic, because Exiting reaches
    // the player through that pointer to release it.
    o.m_oCinematic.RemoveBloc(*o.m_pStick);
    EXPECT_FALSE(o.m_pStick->m_bActive);
    EXPECT_FALSE(r.m_bIsStuck);
    o.Step();
    EXPECT_FLOAT_EQ(r.m_fCurTime, fHeld + 0.1f);
    // A stick the bloc did not make is not its to release.
    o.m_oCinematic.AddBloc(*o.m_pStick);
    // Recorded before the restart, so the bloc becomes active at 3 s without sticking; the stick
    // made below is then certainly not its own, and removing the bloc must leave it in place.
    r.SendNamedEvent(qCGameNamedEvent("early"_qs));
    r.Restart(false, 3.0f, true);                           // inside, passing
    ASSERT_TRUE(o.m_pStick->m_bActive);
    ASSERT_FALSE(r.m_bIsStuck);
    r.Stick();
    o.m_oCinematic.RemoveBloc(*o.m_pStick);
    EXPECT_TRUE(r.m_bIsStuck);
    // A removed bloc outlives the removal, as its reuse above shows, so the test destroys it.
    qISerializer::_DestroyObject(o.m_pStick);
}

TEST(qCLevelLoadBloc, AMasterLevelExactlyWhileActive)
{
    qCSceneTestArchive oArchive({{"Extra", "Extra", {}, {}, {}}});
    qCGameScene oScene;
    oScene.GrabStreamer().m_oRequest = qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking);   // the tree has no cooked data
    qCCinematic oCinematic;
    oCinematic.m_oContext.m_pScene = &oScene;
    oCinematic.m_fDuration = 10.0f;
    qCLevelLoadBloc* const p = qCineTestNew<qCLevelLoadBloc>();
    p->m_fStartTime = 1.0f;
    p->m_fDuration = 2.0f;
    static_cast<qCResourceRef&>(p->m_rrStream) = SceneTestRef("Extra");
    oCinematic.AddBloc(*p);
    qCGameStreamer const& roStreamer = oScene.GetStreamer();
    // The bloc covers 1 s to 3 s. The updates bring the play to 1.5, inside, and then to 3.5, past
    // the end.
    oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 0u);
    oCinematic.m_oPlayer.Update(qSTime{1.5f, 0.0f});
    ASSERT_EQ(roStreamer.GetMasterLevels().GetLength(), 1u);
    EXPECT_TRUE(roStreamer.GetMasterLevels()[0] == p->m_rrStream);
    // Entering hands the streamer the address of this pointer, and its being set is what later
    // tells Exiting there is a level to remove.
    ASSERT_NE(p->m_pStreamedLevel, nullptr);
    EXPECT_EQ(roStreamer.FindLevel(p->m_rrStream), p->m_pStreamedLevel);
    oCinematic.m_oPlayer.Update(qSTime{2.0f, 0.0f});
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 0u);
    EXPECT_EQ(roStreamer.FindLevel(p->m_rrStream), nullptr);
    // A stop exits it and releases the level too.
    oCinematic.m_oPlayer.Restart(false, 2.0f, true);
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 1u);
    oCinematic.m_oPlayer.Stop();
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 0u);
    // Without a scene, nothing.
    oCinematic.m_oContext.m_pScene = nullptr;
    oCinematic.m_oPlayer.Restart(false, 2.0f, true);
    EXPECT_EQ(p->m_pStreamedLevel, nullptr);
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 0u);
    oCinematic.m_oPlayer.Stop();
    // A stream that does not load leaves nothing to remove.
    oCinematic.m_oContext.m_pScene = &oScene;
    p->m_rrStream.Set("Levels"_qs, "Missing.level.ot"_qs);
    // The load fails, so the pointer stays null and Exiting skips the removal at the stop.
    oCinematic.m_oPlayer.Restart(false, 2.0f, true);
    EXPECT_EQ(p->m_pStreamedLevel, nullptr);
    oCinematic.m_oPlayer.Stop();
    EXPECT_EQ(roStreamer.GetMasterLevels().GetLength(), 0u);
}

// The editor reaches the three members by name, each viewed in place and
// written through its own type.
TEST(qCLevelLoadBloc, TheEditorSeesTheEventNameTheStreamAndTheLogSwitch)
{
    // Searches this class alone, not its parents, so each member must be registered by the class
    // that declares it.
    auto const Find = [](qIMetaClass const& a_roClass, char const* a_szName) -> qIMetaAttribute const*
    {
        for (qIMetaAttribute const* p : a_roClass.GetAttributes())
            if (p->GetName().Equals(qCTStr<char>(a_szName, true, true)))
                return p;
        return nullptr;
    };
    qCStickTimeBloc oStick;
    qCLevelLoadBloc oLoad;
    struct
    {
        void* m_pObject;
        qIMetaClass const* m_pClass;
        char const* m_szName;
        void const* m_pMember;
        qIMetaType const* m_pType;
    } const aCases[] = {
        {&oStick, qCTRegisterClass<qCStickTimeBloc>::MetaClass(), "m_sUnstickEventName", &oStick.m_sUnstickEventName,
         qTGetMetaType<qCTString<char>>()},
        {&oLoad, qCTRegisterClass<qCLevelLoadBloc>::MetaClass(), "m_rrStream", &oLoad.m_rrStream,
         qTGetMetaType<qCTResourceRef<qCGameStream>>()},
        {&oLoad, qCTRegisterClass<qCLevelLoadBloc>::MetaClass(), "m_bLogEnable", &oLoad.m_bLogEnable, qTGetMetaType<bool>()},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // A null type means the member's kind was never registered; for the stream reference that
        // has to happen before the bloc's class is built.
        ASSERT_NE(c.m_pType, nullptr);
        qIMetaAttribute const* const pAttribute = Find(*c.m_pClass, c.m_szName);
        ASSERT_NE(pAttribute, nullptr);
        EXPECT_EQ(pAttribute->GetType(), c.m_pType);
        qCVariant oView;
        pAttribute->_GetValue(c.m_pObject, oView, 0xFFFFFFFFu, 0);
        // The same address shows that the variant views the member in place and holds no copy.
        EXPECT_EQ(oView.GetValuePtr(), c.m_pMember);
    }
    qCTResourceRef<qCGameStream> const oStream("Levels"_qs, "Extra.level.ot"_qs);
    qCVariant oValue;
    oValue.Construct(const_cast<qCTResourceRef<qCGameStream>*>(&oStream), *qTGetMetaType<qCTResourceRef<qCGameStream>>(), false);
    ASSERT_TRUE(Find(*qCTRegisterClass<qCLevelLoadBloc>::MetaClass(), "m_rrStream")->SetValue(&oLoad, oValue, 0xFFFFFFFFu, 0));
    EXPECT_TRUE(oLoad.m_rrStream == oStream);
}
