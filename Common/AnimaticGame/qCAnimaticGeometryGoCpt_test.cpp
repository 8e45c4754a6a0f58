// The animatic geometry component: its class rows, its stored form and the
// old name read by stored class id, its registration on a scene, the
// per-frame update only while started and animated, and the pose it pushes.
#include "Common/AnimaticGame/qCAnimaticGeometryGoCpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dAnimGraphicObject.h"

namespace
{
// The text is copied into the returned string before the stream goes out of scope. A failed save
// is reported here and whatever was written is still returned, so the caller's comparison runs as
// well.
std::string AnimGeoCptText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

// The result is handed back instead of being expected here, because the old-name cases need loads
// that fail as much as loads that succeed.
bool AnimGeoCptLoad(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}

// A component with one internal group of one alternate playing the strip's bend.
void AnimGeoCptFill(qCAnimaticGeometryGoCpt& a_ro)
{
    // The stored-form tests use these names with no files behind them; only the scene fixture
    // writes Strip.qgeo and Bend.qanm before the component is registered.
    a_ro.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    // The count comes first because the next line dereferences group 0. The group already has its
    // alternate 0 when it is made, which is why nothing adds one before the animation is set.
    a_ro.m_oPlayer.SetInternalGroupsCount(1);
    qCAnimaticsGroup& roGroup = *a_ro.m_oPlayer.m_oAnimaticSet.GetInternalGroup(0);
    roGroup.m_sName = "Bend"_qs;
    roGroup.GetAlternate(0)->m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
}
}   // namespace

TEST(qCAnimaticGeometryGoCpt, ClassRows)
{
    qIMetaClass const& ro = *qCTRegisterClass<qCAnimaticGeometryGoCpt>::MetaClass();
    EXPECT_EQ(ro.GetId(), 9192u);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Animatic geometry component");
    EXPECT_EQ(ro.GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_TRUE(ro.IsKindOf(*qCTRegisterClass<qCGoCptGeometry>::MetaClass()));
    // The attribute is found by its number, and the name read back ties that number to the player.
    // The lookup is asserted because the name check dereferences it.
    qIMetaAttribute const* const pPlayer = ro.FindAttribute(194887258, false);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_STREQ(pPlayer->GetName().m_sz, "m_oPlayer");
}

// Text and binary round trips; the second save is the first, byte for byte.
TEST(qCAnimaticGeometryGoCpt, StoredFormRoundTrips)
{
    qCAnimaticGeometryGoCpt o;
    AnimGeoCptFill(o);
    // Three unequal components, so an axis loaded into the wrong place changes the second save.
    o.m_vScale = qCVec3(1.0f, 2.0f, 3.0f);
    std::string const s = AnimGeoCptText(o);
    // Shows that the player's data really is in the text. If it were left out of both saves, they
    // would still compare equal and the round trip would prove nothing.
    ASSERT_NE(s.find("Bend.qanm"), std::string::npos) << s;
    qCAnimaticGeometryGoCpt oText, oBinary;
    ASSERT_TRUE(AnimGeoCptLoad(oText, s)) << s;
    EXPECT_EQ(AnimGeoCptText(oText), s);
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oStream));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oStream));
    qCMemoryBinaryStream oAgain;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oBinary, oAgain));
    // The lengths must agree before the loop, which indexes both buffers up to the length of the
    // first.
    ASSERT_EQ(oAgain.m_vContent.GetLength(), oStream.m_vContent.GetLength());
    for (unsigned int u = 0; u < oStream.m_vContent.GetLength(); ++u)
        ASSERT_EQ(oAgain.m_vContent[u], oStream.m_vContent[u]) << "byte " << u;
    // Equal saves alone cannot show that a field is stored at all, so the loaded objects are also
    // checked member by member, for the text and the binary form alike.
    for (qCAnimaticGeometryGoCpt* p : {&oText, &oBinary})
    {
        EXPECT_TRUE(p->m_rrGeometry == o.m_rrGeometry);
        EXPECT_EQ(p->m_vScale.m_fZ, 3.0f);
        ASSERT_EQ(p->m_oPlayer.m_oAnimaticSet.GetInternalGroupsCount(), 1u);
        EXPECT_STREQ(p->m_oPlayer.m_oAnimaticSet.GetInternalGroup(0)->GetAlternate(0)->m_rrAnimation.m_sStreamId.m_sz,
                     "Bend.qanm");
    }
}

// Both animated geometry components once bore the name "qCGoCptGeometryAnm":
// the stored class id tells which one the data is.
TEST(qCAnimaticGeometryGoCpt, OldNameReadByStoredClassId)
{
    qCAnimaticGeometryGoCpt oAnimatic;
    AnimGeoCptFill(oAnimatic);
    qCGoCptGeometryAnim oAnimated;
    oAnimated.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    oAnimated.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    std::string const sAnimatic = AnimGeoCptText(oAnimatic);
    std::string const sAnimated = AnimGeoCptText(oAnimated);
    // The header a save writes today: the class name, then the class id in brackets. The cases
    // swap only this part and leave the data behind it as it is.
    std::string const sAnimaticHeader = "qCAnimaticGeometryGoCpt[9192]";
    std::string const sAnimatedHeader = "qCGoCptGeometryAnim[5159192]";
    // Each header must be present, since the replace below would otherwise start at npos and
    // throw.
    ASSERT_NE(sAnimatic.find(sAnimaticHeader), std::string::npos) << sAnimatic;
    ASSERT_NE(sAnimated.find(sAnimatedHeader), std::string::npos) << sAnimated;
    // Name and id have to fit together. The old name loads with the target's own id and fails with
    // the id of the other class, in both directions. The last row keeps the right id under an
    // unknown name and fails too, so the id alone is not enough.
    struct
    {
        bool m_bAnimatic;                       // the target and its data
        char const* m_szStored;
        bool m_bLoads;
    } const aCases[] = {
        {true, "qCGoCptGeometryAnm[9192]", true},
        {true, "qCGoCptGeometryAnm[5159192]", false},
        {false, "qCGoCptGeometryAnm[5159192]", true},
        {false, "qCGoCptGeometryAnm[9192]", false},
        {true, "qCGoCptGeometryAnx[9192]", false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szStored);
        // A fresh copy for each case, so the next one again finds the original header to replace.
        std::string s = c.m_bAnimatic ? sAnimatic : sAnimated;
        std::string const& sHeader = c.m_bAnimatic ? sAnimaticHeader : sAnimatedHeader;
        s.replace(s.find(sHeader), sHeader.size(), c.m_szStored);
        if (c.m_bAnimatic)
        {
            qCAnimaticGeometryGoCpt o;
            EXPECT_EQ(AnimGeoCptLoad(o, s), c.m_bLoads);
            if (c.m_bLoads)
            {
                ASSERT_EQ(o.m_oPlayer.m_oAnimaticSet.GetInternalGroupsCount(), 1u);
                EXPECT_STREQ(o.m_oPlayer.m_oAnimaticSet.GetInternalGroup(0)->m_sName.m_sz, "Bend");
            }
        }
        else
        {
            qCGoCptGeometryAnim o;
            EXPECT_EQ(AnimGeoCptLoad(o, s), c.m_bLoads);
            if (c.m_bLoads)
            {
                EXPECT_STREQ(o.m_rrAnimation.m_sStreamId.m_sz, "Bend.qanm");
            }
        }
    }
}

namespace
{
// The tests register and start the component themselves; the fixture only prepares it. Members are
// destroyed from last to first, so the component and its owner go before the scene and the files
// they use.
class AnimGeoCptOnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        // The strip has bones and the square has none, which is what makes the component animated
        // or not.
        ASSERT_TRUE(m_oTree.WriteStrip("Strip.qgeo"));
        ASSERT_TRUE(m_oTree.WriteSquare("Square.qgeo", 1.0f));
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree.m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                          qSAnimationKeyFormat::Plain));
        AnimGeoCptFill(m_oCpt);
        m_oOwner.AddExistingComponent(m_oCpt, "Geometry"_qs);
        m_oOwner.SetScene(&m_oScene);
    }
    void TearDown() override
    {
        // Undoes the steps in reverse: stop, unregister, leave the scene. The pose test ends while
        // started and relies on this, as does a test left early by a failed assertion. After the
        // update step test both conditions are false and only the scene is cleared.
        if (m_oCpt.IsGameStarted())
            m_oCpt.GameStop();
        if (m_oOwner.IsGameRegistered())
            m_oOwner.OnGameUnregister();
        m_oOwner.SetScene(nullptr);
    }
    bool HasUpdateStep()
    {
        // Asks the scheduler itself, so that the component's own IsInUpdateStep flag can be
        // checked against what is really scheduled.
        return m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(qCAnimaticGeometryGoCpt::c_iUpdatePriority,
                                                                      qCAnimaticGeometryGoCpt::c_uUpdateStepId) != nullptr;
    }

    qCMeshTestTree m_oTree;
    qCGameScene m_oScene;
    qCPosRotGo m_oOwner;
    qCAnimaticGeometryGoCpt m_oCpt;
};
}   // namespace

// Registered: set loaded and context set whatever the geometry; the update
// step only for an animated geometry and only between start and stop.
TEST_F(AnimGeoCptOnScene, UpdateStepOnlyWhileStartedAndAnimated)
{
    struct
    {
        char const* m_szGeometry;
        bool m_bAnimated;
    } const aCases[] = {{"Strip.qgeo", true}, {"Square.qgeo", false}};
    // One component serves both cases, so the second also shows that it can be registered again
    // with another geometry. The geometry is changed only while unregistered.
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szGeometry);
        m_oCpt.m_rrGeometry.Set("Models"_qs, qCTStr<char>(c.m_szGeometry));
        m_oOwner.OnGameRegister();
        EXPECT_EQ(m_oCpt.IsAnimated(), c.m_bAnimated);
        EXPECT_TRUE(m_oCpt.m_oPlayer.m_oAnimaticSet.IsLoaded());
        EXPECT_TRUE(m_oCpt.m_oPlayer.m_oAnimaticSet.IsCinematicContextSet());
        EXPECT_EQ(m_oCpt.GetAnim3dObject() != nullptr, c.m_bAnimated);
        // Registration alone schedules nothing, even for the animated strip; the step has to come
        // from GameStart.
        EXPECT_FALSE(HasUpdateStep());
        m_oCpt.GameStart();
        EXPECT_EQ(HasUpdateStep(), c.m_bAnimated);
        EXPECT_EQ(m_oCpt.IsInUpdateStep(), c.m_bAnimated);
        m_oCpt.GameStop();
        EXPECT_FALSE(HasUpdateStep());
        m_oOwner.OnGameUnregister();
        EXPECT_FALSE(m_oCpt.m_oPlayer.m_oAnimaticSet.IsLoaded());
        EXPECT_FALSE(m_oCpt.m_oPlayer.m_oAnimaticSet.IsCinematicContextSet());
    }
}

// The update places the current animatic's cinematic at the object, plays
// the bend and pushes the pose: the tip follows Mid's turn (45 degrees at
// 0.5 s). Without the push flag the object keeps its own pose.
TEST_F(AnimGeoCptOnScene, UpdateFollowsTheObjectAndPushesThePose)
{
    m_oOwner.OnGameRegister();
    m_oCpt.GameStart();
    qCAnimGraphic3dObject* const pObject = m_oCpt.GrabAnim3dObject();
    ASSERT_NE(pObject, nullptr);
    // A blend time of zero makes the animatic current at once. The returned alternate is kept
    // because its cinematic origin is checked after the update.
    qCAlternateAnimatic* const pPlaying =
        m_oCpt.m_oPlayer.BlendAnimatic(0, qCAnimPlayParam(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent), 0.0f);
    ASSERT_NE(pPlaying, nullptr);
    // Another group's animatic, not playing: its cinematic stays where it was.
    m_oCpt.m_oPlayer.SetInternalGroupsCount(2);
    qCAlternateAnimatic* const pIdle = m_oCpt.m_oPlayer.m_oAnimaticSet.GetInternalGroup(1)->GetAlternate(0);
    ASSERT_NE(pIdle, nullptr);
    ASSERT_NE(pIdle, pPlaying);
    // A copy, not a reference, so that a later change of the idle animatic's origin would show.
    qCMatrix4 const mIdleOrigin = pIdle->m_oCinematic.m_oContext.m_m4Origin;

    m_oCpt.m_bUpdateWorldPose = false;
    qSTime oTime;
    oTime.Increment(0.25f);
    m_oCpt._GameUpdate(oTime);
    // The addresses are compared: without the flag the object draws the pose it holds itself.
    EXPECT_EQ(&pObject->GetDrawnPose(), &pObject->m_oWorldPose) << "no pose lent without the flag";

    m_oCpt.m_bUpdateWorldPose = true;
    qCQuaternion qTurn;
    // A quarter turn (pi / 2). Together with the move it gives the owner a place clearly different
    // from the one at which the idle origin was recorded.
    qTurn.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    m_oOwner.SetInitialPos(qCVec3(3.0f, 1.0f, 4.0f));
    m_oOwner.SetInitialRot(qTurn);
    // The second 0.25 s brings the clock to 0.5 s, where Mid stands at 45 degrees. The first 0.25
    // s was played with the flag off.
    oTime.Increment(0.25f);
    m_oCpt._GameUpdate(oTime);
    qCMatrix4 mExpectedOrigin;
    mExpectedOrigin.SetOrientation(m_oOwner.GetRot());
    // The fourth row of the matrix holds the translation, as it does for the bone matrices read
    // below.
    mExpectedOrigin.SetRow(3, m_oOwner.GetPos());
    EXPECT_TRUE(pPlaying->m_oCinematic.m_oContext.m_m4Origin == mExpectedOrigin);
    // If the two origins were equal, the next check could not tell an animatic that stayed from
    // one that followed.
    EXPECT_FALSE(mExpectedOrigin == mIdleOrigin);
    EXPECT_TRUE(pIdle->m_oCinematic.m_oContext.m_m4Origin == mIdleOrigin) << "only the current animatic follows";

    qCWorldAnimPose const& roDrawn = pObject->GetDrawnPose();
    // The object draws the component's own pose by address, not a copy, so that pose has to stay
    // alive for as long as it is lent.
    ASSERT_EQ(&roDrawn, &m_oCpt.m_oWorldPose);
    ASSERT_EQ(roDrawn.m_vMatrices.GetLength(), 3u);
    qCMatrix4 mMid;
    mMid.SetOrientation(qCSkinnedStripFixture::ZTurn(45.0f, qCVec3()).m_qRotation);
    qCVec3 const vTip = roDrawn.m_vMatrices[2].GetRow(3);
    // The tip lies one unit along Mid's turned Y axis, which is row 1. From Mid at (0, 1, 0) a
    // turn of 45 degrees puts it 0.7071 to the side and at a height of 1.7071. The owner's
    // position (3, 1, 4) does not enter, as the pose is relative to the object.
    qCVec3 const vExpected = qCSkinnedStripFixture::BindTranslation(1) + mMid.GetRow(1);
    EXPECT_NEAR(vTip.m_fX, vExpected.m_fX, 1e-4f);
    EXPECT_NEAR(vTip.m_fY, vExpected.m_fY, 1e-4f);
    EXPECT_NEAR(vTip.m_fZ, 0.0f, 1e-4f);
    // In the bind pose the tip's X is 0, so about 0.707 here can only come from the played bend.
    EXPECT_GT(std::fabs(vTip.m_fX), 0.5f) << "the tip left its bind place";
    // Ends the loan of the component's pose before the teardown takes the component apart.
    pObject->ClearManualPose();
}
