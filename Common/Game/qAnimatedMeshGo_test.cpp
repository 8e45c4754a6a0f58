// The animated mesh on the skinned strip: controllers, plays and their start
// times, play on start, the saved pose restored frozen, and the stop.
#include "Common/Game/qAnimatedMeshGo.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "Common/Game/qStaticMesh_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A test adds its meshes first, then calls Register and Start. The clock belongs to the fixture,
// so meshes in one scene move by the same delta in each Frame.
class qCAnimatedMeshTest : public qCStaticMeshSceneTest
{
protected:
    // Strips share one name, so the tests tell them apart by pointer alone.
    qCAnimatedMeshGo* AddStrip()
    {
        qCAnimatedMeshGo* const p = Add<qCAnimatedMeshGo>("Strip.qgeo");
        p->SetGoName("Strip"_qs);
        return p;
    }
    // The scene's steps for one frame of the given length.
    void Frame(float a_fDelta)
    {
        // The clock moves before the scheduler runs, so the steps see the new time. Two calls with
        // 0.25 bring an animation at speed 1 from 0 to 0.5.
        m_oTime.Increment(a_fDelta);
        m_oScene.GrabScheduler().Run(m_oTime);
    }
    // Needs a registered mesh with a skeleton: _GetAnimObject is dereferenced unchecked, and it is
    // null for the box used in the last test.
    static qCAnimBlendNode& Node(qCAnimatedMeshGo& a_ro) { return a_ro._GetAnimObject()->m_oBlendNode; }
    static qCTResourceRef<qCAnimation> AnimRef(char const* a_szName)
    {
        return qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(a_szName));
    }

    qSTime m_oTime;
};
}   // namespace

TEST(qCAnimatedMeshGo, OnlyTheLastActiveControllerStays)
{
    // No scene is needed here, since the controller is only a pointer that the mesh remembers and
    // does not own.
    qCAnimatedMeshGo o;
    qCGoStateStaticMesh oA, oB;                          // any two serializables serve as controllers
    struct qSStep
    {
        qISerializable* pController;
        bool bActive;
        qISerializable* pExpected;
    };
    // The steps share one mesh, so their order matters. B replaces A, A's late release is ignored
    // because B is current, B's release clears the pointer, and a release with nothing active
    // changes nothing.
    for (qSStep const& r : {qSStep{&oA, true, &oA}, qSStep{&oB, true, &oB}, qSStep{&oA, false, &oB},
                            qSStep{&oB, false, nullptr}, qSStep{&oA, false, nullptr}})
    {
        o.SetControllerActive(r.pController, r.bActive);
        EXPECT_EQ(o.GetActiveController(), r.pExpected);
    }
    EXPECT_FALSE(o.IsGameUpdatable());
}

TEST_F(qCAnimatedMeshTest, PlaysStartWhereTheSpeedSays)
{
    qCAnimatedMeshGo* const p = AddStrip();
    Register();
    Start();
    ASSERT_NE(p->_GetAnimObject(), nullptr);
    qCTResourcePtr<qCAnimation> const pLong = Anim("Long.qanm");
    // The expected start times below are worked out from this length, so a different asset has to
    // stop the test here.
    ASSERT_EQ(pLong->m_fDuration, 2.0f);
    struct qSCase
    {
        float fStart;
        float fSpeed;
        bool bLoop;
        float fExpected;
    };
    // With a length of 2, a start of 0.5 at speed -1 becomes 2 - 0.5 = 1.5. Speed 0 is not above 0
    // either and gives 1.5 too, while positive speeds keep the start as given.
    for (qSCase const& r : {qSCase{0.5f, -1.0f, false, 1.5f}, qSCase{0.5f, 0.0f, true, 1.5f}, qSCase{0.5f, 1.0f, true, 0.5f},
                            qSCase{0.25f, 2.0f, false, 0.25f}})
    {
        SCOPED_TRACE(r.fSpeed);
        // Each case plays over the one before without a stop, so the time, speed and loop flag
        // must be replaced even though the animation is the same.
        p->PlayAnim(pLong, r.fStart, r.bLoop, r.fSpeed);
        qCAnimBlendNode const& n = Node(*p);
        EXPECT_EQ(n.GetCurAnimation(), pLong.Get());
        EXPECT_EQ(n.GetAnimationTime(*pLong), r.fExpected);
        EXPECT_EQ(n.m_oCur.m_oParam.m_fSpeed, r.fSpeed);
        EXPECT_EQ(n.m_oCur.m_oParam.m_bLoop, r.bLoop);
        EXPECT_FALSE(n.IsFading());                      // blended in at once
    }

    // The object's own animation through the script methods.
    p->m_rrAnim = AnimRef("Bend.qanm");
    p->m_fSpeed = 0.5f;
    for (bool const bLoop : {false, true})
    {
        // Without this stop, the second pass could find the first pass's animation still set and
        // pass without a new play.
        p->StopAnim();
        ASSERT_EQ(Node(*p).GetCurAnimation(), nullptr);
        bLoop ? p->Sc_PlayAnimationLoop() : p->Sc_PlayAnimationOnce();
        qCAnimBlendNode const& n = Node(*p);
        ASSERT_NE(n.GetCurAnimation(), nullptr);
        // Bend lasts 1 and Long lasts 2, so the length proves that the mesh's own animation was
        // played and not the one left from the cases above.
        EXPECT_EQ(n.GetCurAnimation()->m_fDuration, 1.0f);
        EXPECT_EQ(n.m_oCur.m_oParam.m_bLoop, bLoop);
        EXPECT_EQ(n.m_oCur.m_oParam.m_fSpeed, 0.5f);
        EXPECT_EQ(n.m_oCur.m_oParam.m_fStartTime, 0.0f);
        EXPECT_EQ(n.m_oCur.m_oParam.m_fEventTime, -FLT_MAX);
    }
}

TEST_F(qCAnimatedMeshTest, PlayOnStartNeedsAnAnimationAndStopClears)
{
    // Three strips separate the two conditions: one has both the flag and an animation, one has
    // only the flag, one only the animation.
    qCAnimatedMeshGo* const pPlays = AddStrip();
    pPlays->m_bPlayOnStart = true;
    pPlays->m_rrAnim = AnimRef("Long.qanm");
    pPlays->m_fSpeed = 2.0f;
    qCAnimatedMeshGo* const pEmpty = AddStrip();
    pEmpty->m_bPlayOnStart = true;
    qCAnimatedMeshGo* const pOff = AddStrip();
    pOff->m_rrAnim = AnimRef("Long.qanm");
    Register();
    EXPECT_NE(pPlays->m_rrAnim.GetResource(), nullptr);   // loaded at registration
    // Registration loads the animation but plays nothing; the play begins with Start.
    EXPECT_EQ(Node(*pPlays).GetCurAnimation(), nullptr);
    Start();
    ASSERT_NE(Node(*pPlays).GetCurAnimation(), nullptr);
    EXPECT_EQ(Node(*pPlays).GetCurAnimation(), pPlays->m_rrAnim.GetResource());
    EXPECT_TRUE(Node(*pPlays).m_oCur.m_oParam.m_bLoop);
    EXPECT_EQ(Node(*pPlays).m_oCur.m_oParam.m_fSpeed, 2.0f);
    EXPECT_EQ(Node(*pEmpty).GetCurAnimation(), nullptr);
    EXPECT_EQ(Node(*pOff).GetCurAnimation(), nullptr);
    Frame(0.25f);
    // A frame of 0.25 at speed 2 advances the animation by 0.5.
    EXPECT_EQ(Node(*pPlays).GetAnimationTime(*pPlays->m_rrAnim.GetResource()), 0.5f);   // the frames run it

    m_oScene.GameStop();
    // The scene is stopped directly and not through the fixture, so its flag is set by hand to
    // match. The same goes for m_bIn after the level is removed.
    m_bStarted = false;
    EXPECT_EQ(Node(*pPlays).GetCurAnimation(), nullptr);
    // Unregistered: the animation is released, the reference kept.
    m_oScene.RemoveLevel(m_oLevel);
    m_bIn = false;
    EXPECT_EQ(pPlays->m_rrAnim.GetResource(), nullptr);
    EXPECT_FALSE(pPlays->m_rrAnim.IsEmpty());
}

TEST_F(qCAnimatedMeshTest, TheSavedPoseComesBackFrozen)
{
    qCAnimatedMeshGo* const p = AddStrip();
    qCAnimatedMeshGo* const pOther = AddStrip();
    Register();
    Start();
    ASSERT_EQ(p->GetGoStateType(), qCTRegisterClass<qCAnimatedMeshGoState>::ms_pMetaClass);
    qCTResourcePtr<qCAnimation> const pBend = Anim("Bend.qanm");
    p->PlayAnim(pBend, 0.0f, true, 1.0f);
    Frame(0.25f);
    Frame(0.25f);
    qCAnimatedMeshGoState oState;
    p->SaveGoState(oState);
    EXPECT_TRUE(oState.m_rrAnim == AnimRef("Bend.qanm")) << oState.m_rrAnim.m_sStreamId.m_sz;
    EXPECT_EQ(oState.m_fAnimTime, 0.5f);
    EXPECT_TRUE(oState.m_bVisible);
    qCAnimatedMeshGoState oLoaded;
    // The state passes through its text form, so Serialize has to carry the animation and the time
    // for the checks below to hold.
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oState), oLoaded));

    // This strip has played nothing, so its pose can come only from the loaded state.
    pOther->LoadGoState(oLoaded);
    qCAnimBlendNode const& n = Node(*pOther);
    ASSERT_EQ(n.GetCurAnimation(), pBend.Get());
    EXPECT_EQ(n.GetAnimationTime(*pBend), 0.5f);
    // The saved play was looping at speed 1, but neither is restored: speed 0 holds the pose and
    // the loop flag is off.
    EXPECT_EQ(n.m_oCur.m_oParam.m_fSpeed, 0.0f);
    EXPECT_FALSE(n.m_oCur.m_oParam.m_bLoop);
    Frame(0.25f);                                        // the played one moves on, the loaded one holds
    EXPECT_EQ(Node(*p).GetAnimationTime(*pBend), 0.75f);
    EXPECT_EQ(n.GetAnimationTime(*pBend), 0.5f);

    // An animation that does not load: the static mesh part only.
    pOther->StopAnim();
    oLoaded.m_rrAnim = AnimRef("Missing.qanm");
    // The changed visibility shows that the static mesh part is still applied when the animation
    // cannot be loaded.
    oLoaded.m_bVisible = false;
    pOther->LoadGoState(oLoaded);
    EXPECT_EQ(n.GetCurAnimation(), nullptr);
    EXPECT_FALSE(pOther->IsVisible());

    // Nothing playing: nothing saved of the animation.
    qCAnimatedMeshGoState oIdle;
    pOther->SaveGoState(oIdle);
    EXPECT_TRUE(oIdle.m_rrAnim.IsEmpty());
    EXPECT_FALSE(oIdle.m_bVisible);
    // The same state saved again once the animation stopped: it forgets it.
    p->StopAnim();
    // oState still holds Bend and 0.5 from the first save, so the save must overwrite both and not
    // just skip them.
    p->SaveGoState(oState);
    EXPECT_TRUE(oState.m_rrAnim.IsEmpty()) << oState.m_rrAnim.m_sStreamId.m_sz;
    EXPECT_EQ(oState.m_fAnimTime, 0.0f);
}

TEST_F(qCAnimatedMeshTest, PosesAtATimeAndNothingWithoutASkeleton)
{
    qCAnimatedMeshGo* const p = AddStrip();
    qCAnimatedMeshGo* const pBox = Add<qCAnimatedMeshGo>("Box.qgeo");
    pBox->m_rrAnim = AnimRef("Bend.qanm");
    // The flag also sends the box through the play on start, which must do nothing without a
    // skeleton.
    pBox->m_bPlayOnStart = true;
    Register();
    Start();
    qCTResourcePtr<qCAnimation> const pLong = Anim("Long.qanm");
    p->SetAnimPose(pLong, 1.25f, false);
    EXPECT_EQ(Node(*p).GetAnimationTime(*pLong), 1.25f);
    EXPECT_EQ(Node(*p).m_oCur.m_oParam.m_fSpeed, 0.0f);
    // Half a second at speed 0 adds nothing, so the pose stays at 1.25.
    Frame(0.5f);
    EXPECT_EQ(Node(*p).GetAnimationTime(*pLong), 1.25f);

    // The box has a 3D object but no skeleton: every play and pose does nothing.
    ASSERT_NE(pBox->GetGeoCpt().GetGraphic3dObject(), nullptr);
    EXPECT_EQ(pBox->_GetAnimObject(), nullptr);
    pBox->SetAnimPose(pLong, 1.0f, false);
    pBox->PlayAnim(pLong, 0.0f, true, 1.0f);
    pBox->Sc_PlayAnimationLoop();
    pBox->StopAnim();
    qCAnimatedMeshGoState oState;
    oState.m_rrAnim = AnimRef("Long.qanm");
    pBox->LoadGoState(oState);
    pBox->SaveGoState(oState);
    EXPECT_EQ(pBox->_GetAnimObject(), nullptr);
    // A mesh without an animated object leaves these fields alone, unlike a strip with nothing
    // playing, which clears them.
    EXPECT_TRUE(oState.m_rrAnim == AnimRef("Long.qanm"));   // untouched by the save
}
