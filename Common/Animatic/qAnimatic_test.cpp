// The animatic: its stored form at every minor (older data carry an event
// track, read and dropped, and lack later fields), its former class name,
// copies, loading and the animation's duration.
#include "Common/Animatic/qAnimatic.h"

#include "Common/Animatic/qAnimatic_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/Math/qEventTrack.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qAnimaticTest
{
// Checks that an animatic survives being saved, read, copied and unloaded. FillAnimatic gives each
// test the same source, with values that differ from the defaults, so a field dropped on the way
// shows up. Older stored forms are not kept as data but cut from the current text by
// qAnimaticOlderText, which depends on exactly what FillAnimatic sets. The environment registered
// here is handed to GoogleTest, which sets it up before the first test runs.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCCineReflectionStartUp);

// Walk.qanm at speed 2, reversed, with a 3 s timeline holding one ramp.
void FillAnimatic(qCAnimatic& a_ro)
{
    // Changing the speed, the flag or the number of blocs here also breaks qAnimaticOlderText,
    // which searches the saved text for the speed 2, the flag 1 and a table of seven classes.
    a_ro.m_rrAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, "Walk.qanm"_qs);
    a_ro.m_fPlaySpeed = 2.0f;
    a_ro.m_bRevertAnimation = true;
    a_ro.m_oCinematic.m_fDuration = 3.0f;
    qCBasicFloatRampCineBloc* const p = qCTRegisterClass<qCBasicFloatRampCineBloc>::MetaClass()->CreateObjectPtrT<qCBasicFloatRampCineBloc>();
    p->m_sBlocName = "MOVE_ANIM"_qs;
    a_ro.m_oCinematic.AddBloc(*p);
}

} // namespace qAnimaticTest

using namespace qAnimaticTest;

TEST(qCAnimatic, StoredFormsAtEachMinor)
{
    qCAnimatic oSource;
    FillAnimatic(oSource);
    std::string const sCurrent = qTestSaveText(oSource);
    // The older texts are made by replacing this very header, so the cases below would prove
    // nothing if it read otherwise.
    ASSERT_NE(sCurrent.find("qCAnimatic[109162378](1.5)"), std::string::npos);
    // Each row holds what is expected after reading that minor: below 4 the flag falls back to
    // false, below 3 the speed falls back to 1. A duration of -1 stands for whatever a fresh
    // qCCinematic has.
    struct
    {
        unsigned int m_uMinor;
        unsigned int m_uBlocs;
        float m_fDuration;
        float m_fSpeed;
        bool m_bRevert;
    } const aCases[] = {
        {5, 1, 3.0f, 2.0f, true},
        {4, 1, 3.0f, 2.0f, true},   // the event track read and dropped first
        {3, 1, 3.0f, 2.0f, false},
        {1, 1, 3.0f, 1.0f, false},
        {0, 0, -1.0f, 1.0f, false}, // no timeline either: an empty one
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uMinor);
        // Minor 5 takes the text unchanged, because the helper splices in an event track whatever
        // minor it is given.
        std::string const s = r.m_uMinor == 5 ? sCurrent : qAnimaticOlderText(sCurrent, r.m_uMinor);
        qCAnimatic o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_STREQ(o.m_rrAnimation.m_sStreamId.m_sz, "Walk.qanm");
        EXPECT_EQ(o.m_oCinematic.m_vpBlocs.GetLength(), r.m_uBlocs);
        EXPECT_EQ(o.m_oCinematic.m_fDuration, r.m_fDuration < 0.0f ? qCCinematic().m_fDuration : r.m_fDuration);
        EXPECT_EQ(o.m_fPlaySpeed, r.m_fSpeed);
        EXPECT_EQ(o.m_bRevertAnimation, r.m_bRevert);
        // Written again it is the current form, without the track.
        std::string const sAgain = qTestSaveText(o);
        EXPECT_NE(sAgain.find("(1.5)"), std::string::npos);
        EXPECT_EQ(sAgain.find("qCEventTrack"), std::string::npos);
    }
    // Binary: the same fields, re-saved identically.
    std::vector<unsigned char> const v = qTestSaveBinary(oSource);
    qCAnimatic oBinary;
    ASSERT_TRUE(qTestLoadBinary(v, oBinary));
    // Comparing whole buffers also covers fields that have no expectation of their own.
    EXPECT_EQ(qTestSaveBinary(oBinary), v);
    EXPECT_EQ(oBinary.m_fPlaySpeed, 2.0f);
}

TEST(qCAnimatic, TheFormerClassNameLoads)
{
    qCAnimatic oSource;
    FillAnimatic(oSource);
    // Only the name changes; id, version and body stay the same, so a failure here points at the
    // name lookup.
    std::string const s = qTestReplace(qTestSaveText(oSource), "qCAnimatic[109162378](1.5)", "qCAnimRefWithEvents[109162378](1.5)");
    qCAnimatic o;
    ASSERT_TRUE(qTestLoadText(s, o));
    EXPECT_EQ(o.m_fPlaySpeed, 2.0f);
    EXPECT_EQ(o.m_oCinematic.m_vpBlocs.GetLength(), 1u);
}

TEST(qCAnimatic, CopiesLoadsAndDuration)
{
    qCAnimatic oSource;
    FillAnimatic(oSource);
    // The animation is put in by hand, so no file is read; its last key at 1.5 s gives the
    // duration expected below.
    oSource.m_rrAnimation.m_ptrResource = qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.5f, qAnimRigKey(qCVec3(0, 0, 1))}}}});
    EXPECT_EQ(oSource.GetAnimDuration(), 1.5f);

    qCAnimatic oCopy;
    oCopy.CopyFromAnimatic(oSource);
    EXPECT_STREQ(oCopy.m_rrAnimation.m_sStreamId.m_sz, "Walk.qanm");
    EXPECT_EQ(oCopy.m_rrAnimation.GetResource(), nullptr);      // the reference, not the loaded animation
    EXPECT_EQ(oCopy.GetAnimDuration(), 0.0f);
    ASSERT_EQ(oCopy.m_oCinematic.m_vpBlocs.GetLength(), 1u);
    // The copy must have a bloc of its own, and that bloc must point back to the copy's timeline,
    // not to the source's.
    EXPECT_NE(oCopy.m_oCinematic.m_vpBlocs[0], oSource.m_oCinematic.m_vpBlocs[0]);
    EXPECT_EQ(oCopy.m_oCinematic.m_vpBlocs[0]->m_pCinematic, &oCopy.m_oCinematic);
    EXPECT_EQ(oCopy.m_oCinematic.m_fDuration, 3.0f);
    EXPECT_EQ(oCopy.m_fPlaySpeed, 2.0f);
    EXPECT_TRUE(oCopy.m_bRevertAnimation);

    // An empty reference: the blocs' data load, no animation, false.
    qCAnimatic oEmpty;
    FillAnimatic(oEmpty);
    // Only the reference is emptied; the bloc stays, which shows that its loading does not depend
    // on an animation.
    oEmpty.m_rrAnimation = qCTResourceRef<qCAnimation>();
    EXPECT_FALSE(oEmpty.LoadIfNotNull(qCRscRequest::Default));
    EXPECT_TRUE(oEmpty.m_oCinematic.m_vpBlocs[0]->m_bDataLoaded);
    oEmpty.Unload();
    EXPECT_FALSE(oEmpty.m_oCinematic.m_vpBlocs[0]->m_bDataLoaded);

    // The result is left unchecked; what counts is that Unload then drops even the animation set
    // by hand, which brings the duration to 0.
    oSource.LoadIfNotNull(qCRscRequest::Default);
    oSource.Unload();
    EXPECT_EQ(oSource.m_rrAnimation.GetResource(), nullptr);
    EXPECT_EQ(oSource.GetAnimDuration(), 0.0f);
    EXPECT_FALSE(oSource.m_oCinematic.m_vpBlocs[0]->m_bDataLoaded);
}

TEST(qCAnimatic, Registration)
{
    qIMetaClass const* const p = qCTRegisterClass<qCAnimatic>::MetaClass();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetId(), 109162378u);
    EXPECT_STREQ(p->GetLabel().m_sz, "Animatic");
    // The minor sits above the low 16 bits, so the shift leaves the 5 of the stored "(1.5)".
    EXPECT_EQ(p->GetVersion().m_uValue >> 16, 5u);
}
