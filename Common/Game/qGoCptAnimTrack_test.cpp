// The anim track component: its registration and stored form, the animation
// held only while registered, and the path of a single track drawn for the
// debug view (two tracks draw nothing).
#include "Common/Game/qGoCptAnimTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qStream.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Game/qMeshTestTree_testutil.h"

namespace
{
class AnimTrackOwner : public qCGameObject
{
public:
    explicit AnimTrackOwner(qCGoCptAnimTrack& a_roTrack) { AddExistingComponent(a_roTrack, "Track"_qs); }
    void Register(qCGameScene& a_roScene)
    {
        SetScene(&a_roScene);
        OnGameRegister();
    }
    void Unregister()
    {
        OnGameUnregister();
        SetScene(nullptr);
    }
};

// What the debug view draws of the owner, through a renderer the recording module hands out.
std::string AnimTrackDrawn(qCGameObject const& a_ro)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    std::unique_ptr<qCImRenderer> const pRenderer(oModule.CreateNewRenderer());
    a_ro.DebugDraw(*pRenderer, qCDebugDrawInfo());
    return static_cast<qCRecordingImRenderer const&>(*pRenderer).Log();
}
}   // namespace

TEST(qCGoCptAnimTrack, RegistrationRowAndStoredForm)
{
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCGoCptAnimTrack>::ms_pMetaClass);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 5159821u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Anim track component");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qCGoComponent>::ms_pMetaClass);
    EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, 1));
    qIMetaAttribute const* const pLoop = pClass->FindAttribute(20462194, false);
    ASSERT_NE(pLoop, nullptr);
    EXPECT_STREQ(pLoop->GetLabel().m_sz, "Loop");

    qCGoCptAnimTrack o;
    EXPECT_FALSE(o.m_bLoop);
    o.m_rrAnimation.Set("Anims"_qs, "Path.qanm"_qs);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(o, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oBinary));
    qCGoCptAnimTrack oFromText, oFromBinary;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromText, oText)) << oText.m_sContent.m_sz;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oFromBinary, oBinary));
    for (qCGoCptAnimTrack const* p : {&oFromText, &oFromBinary})
    {
        EXPECT_TRUE(p->m_rrAnimation == o.m_rrAnimation);
    }
    // Binary data cut inside the reference: the read fails.
    qCMemoryBinaryStream oCut;
    oCut.m_vContent = oBinary.m_vContent;
    oCut.m_vContent.SetLength(oCut.m_vContent.GetLength() - 4, true);
    qCGoCptAnimTrack oShort;
    EXPECT_FALSE(qISerializable::LoadContentFromBinaryStream(oShort, oCut));
}

// The one track's keys in order as one strip; nothing for two tracks, for an
// empty reference, for a missing file, or once unregistered.
TEST(qCGoCptAnimTrack, SingleTrackDrawsItsKeyPath)
{
    qCMeshTestTree oTree;
    ASSERT_TRUE(oTree.WriteTracks("Anims/Path.qanm", {{qCVec3(0, 0, 0), qCVec3(1, 2, 0), qCVec3(1, 2, -3)}}));
    ASSERT_TRUE(oTree.WriteTracks("Anims/Two.qanm", {{qCVec3(0, 0, 0), qCVec3(1, 0, 0)}, {qCVec3(0, 1, 0), qCVec3(0, 2, 0)}}));
    qCGameScene oScene;
    struct qSCase
    {
        char const* szFile;
        char const* szDrawn;
    };
    for (qSCase const c : {qSCase{"Path.qanm", "LineWC (0|0|0) (1|2|0) w1 c(1 1 1 1) [WDT s1]\n"
                                               "LineWC (1|2|0) (1|2|-3) w1 c(1 1 1 1) [WDT s1]\n"},
                           qSCase{"Two.qanm", ""}, qSCase{"", ""}, qSCase{"Missing.qanm", ""}})
    {
        SCOPED_TRACE(c.szFile);
        qCGoCptAnimTrack oTrack;
        if (*c.szFile)
            oTrack.m_rrAnimation.Set("Anims"_qs, qCTStr<char>(c.szFile));
        AnimTrackOwner oOwner(oTrack);
        EXPECT_EQ(AnimTrackDrawn(oOwner), "") << "nothing loaded before registration";
        oOwner.Register(oScene);
        EXPECT_EQ(AnimTrackDrawn(oOwner), c.szDrawn);
        oOwner.Unregister();
        EXPECT_EQ(oTrack.m_rrAnimation.GetResource(), nullptr);
        EXPECT_EQ(AnimTrackDrawn(oOwner), "");
        char const* const szKept = oTrack.m_rrAnimation.m_sStreamId.m_sz;
        EXPECT_EQ(std::string(szKept ? szKept : ""), c.szFile) << "the reference stays";
    }
}
