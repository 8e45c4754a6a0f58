// The video manager: counted stream suspension, silenced sounds, which videos
// count as full screen, stopping everything, the loading video's test, the
// volumes it hands on, its record, its list's nodes, and the fade to black
// before a video as the host sees it.
#include "K/KModules/KGL/Main/Video/CVideoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestVideo.h"

using kvideo::CRecordingVideo;
using kvideo::CVideoWorld;

namespace
{
using ManagerStrings = std::vector<std::string>;

// The manager's video array made of the given videos.
void VideoManagerList(CVideoManager& a_rManager, std::vector<IKVideo*> const& a_Videos)
{
    // Frees the array the manager had; the new one becomes the manager's, which releases it with
    // std::free, hence calloc. The videos stay the test's own.
    a_rManager.DestroyGame();
    a_rManager.m_ppVideos = static_cast<IKVideo**>(std::calloc(a_Videos.size(), sizeof(IKVideo*)));
    for (size_t i = 0; i < a_Videos.size(); ++i)
    {
        a_rManager.m_ppVideos[i] = a_Videos[i];
    }
    a_rManager.m_ui32NbVideos = uint32_t(a_Videos.size());
}
}  // namespace

// Two videos overlap and are stopped in both orders: the streams must be suspended by the first
// start and resumed by the last stop, whichever video that is.
TEST(CVideoManagerTest, OverlappingVideosHoldTheStreamsOnceInEitherStopOrder)
{
    for (bool bFirstStopsFirst : {true, false})
    {
        // A new world for each order, so the log and the stream of the first round don't reach the
        // second.
        CVideoWorld w;
        CRecordingVideo first, second;
        w.Ready(first);
        w.Ready(second);
        w.FadeInAStream();
        first.PlayVideo(1, false);
        second.PlayVideo(1, false);
        EXPECT_EQ(w.StreamLog(), ManagerStrings({"stream stop 0"})) << "suspended once";
        // Both videos hold the streams although only one stop was logged: the count goes up with
        // each video, the suspension happens at the first.
        EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 2u);
        EXPECT_EQ(w.m_pManager->GetRunningVideo(0), &first) << "in start order";
        EXPECT_EQ(w.m_pManager->GetRunningVideo(1), &second);
        // Emptied so that the next checks see only what the stops cause.
        w.m_S.m_Host.m_Log.clear();
        (bFirstStopsFirst ? first : second).StopVideo();
        // A frame runs before the log is read, so a resume that takes effect only at the sound
        // update would show as well.
        w.m_S.Frame(0.1f);
        EXPECT_TRUE(w.StreamLog().empty()) << "still held by the other video";
        EXPECT_TRUE(w.m_pStreams->IsSuspended());
        EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 1u);
        (bFirstStopsFirst ? second : first).StopVideo();
        w.m_S.Frame(0.1f);
        EXPECT_EQ(w.StreamLog(), ManagerStrings({"stream play 0 m0 0.00"})) << bFirstStopsFirst;
        EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 0u);
        // A resume with nothing held does nothing.
        w.m_pManager->ResumeAllStreams();
        // Still 0 and not the largest unsigned value: the extra resume returned before counting
        // down.
        EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
    }
}

// The two flags are independent: one leaves the streams out of the counting, the other turns the
// sounds' volume to 0 until the video stops.
TEST(CVideoManagerTest, Bit12KeepsTheStreamsAndBit18SilencesTheSoundsWhileItPlays)
{
    CVideoWorld w;
    CRecordingVideo keeping, muting;
    w.Ready(keeping, IKVideo::eFlagKeepStreams);
    // Carries both flags, so its effect on the sounds is seen without a stream suspension beside
    // it.
    w.Ready(muting, IKVideo::eFlagMuteSounds | IKVideo::eFlagKeepStreams);
    w.FadeInAStream();
    // A value other than 1, so that getting it back proves the old volume was restored and not a
    // default set.
    w.m_S.m_Sound.SetSoundsVolume(0.75f);
    keeping.PlayVideo(1, false);
    EXPECT_TRUE(w.StreamLog().empty());
    EXPECT_FALSE(w.m_pStreams->IsSuspended());
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
    EXPECT_FLOAT_EQ(w.m_S.m_Sound.GetSoundsVolume(), 0.75f);
    keeping.StopVideo();
    // The stop must not count down for a video that never counted up.
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);

    muting.PlayVideo(1, false);
    EXPECT_EQ(w.m_S.m_Sound.GetSoundsVolume(), 0.0f);
    muting.StopVideo();
    EXPECT_FLOAT_EQ(w.m_S.m_Sound.GetSoundsVolume(), 0.75f);
}

// Videos are added one by one, and each changes just one answer: the second only the clear, the
// third only the full-screen test.
TEST(CVideoManagerTest, VideosOnTexturesAreNotFullScreenAndOnlyBit11AsksForAClear)
{
    CVideoWorld w;
    CRecordingVideo onTexture, other, full;
    w.Ready(onTexture, IKVideo::eFlagOnTexture);
    w.Ready(other, IKVideo::eFlagOnTexture | IKVideo::eFlagNeedClear);
    // No extra flags: a video without the texture flag is the one that counts as full screen.
    w.Ready(full);
    EXPECT_FALSE(w.m_pManager->IsFullScreenVideoRunning());
    onTexture.PlayVideo(1, false);
    EXPECT_FALSE(w.m_pManager->IsFullScreenVideoRunning());
    EXPECT_FALSE(w.m_pManager->VideoManagerNeedClear());
    other.PlayVideo(1, false);
    EXPECT_FALSE(w.m_pManager->IsFullScreenVideoRunning());
    EXPECT_TRUE(w.m_pManager->VideoManagerNeedClear());
    full.PlayVideo(1, false);
    EXPECT_TRUE(w.m_pManager->IsFullScreenVideoRunning());
    w.m_pManager->Pause();
    // The casts give the list one element type, IKVideo*, which the braces need in order to be
    // deduced.
    for (IKVideo* p : {static_cast<IKVideo*>(&onTexture), static_cast<IKVideo*>(&other), static_cast<IKVideo*>(&full)})
    {
        EXPECT_TRUE(p->m_ui32Flags & IKVideo::eFlagPaused);
    }
    w.m_pManager->Resume();
    EXPECT_FALSE(full.m_ui32Flags & IKVideo::eFlagPaused);
    // Stops the three while they still exist, so no node is left pointing at a local that has
    // gone.
    w.m_pManager->Stop();
}

// Checks that Stop empties the list, gives up every hold on the streams, and only then leaves the
// colorizer off and the host without a tint.
TEST(CVideoManagerTest, StopEndsEveryRunningVideoThenClearsTheTint)
{
    CVideoWorld w;
    kvideo::CTintSoundHost host;
    CRecordingVideo a, b, c;
    for (CRecordingVideo* p : {&a, &b, &c})
    {
        w.Ready(*p);
        p->PlayVideo(1, false);
    }
    // Switched on by hand, so that finding it off afterwards is the work of Stop.
    w.m_Colorizer.SetActive(true);
    ASSERT_EQ(w.m_pManager->GetNbRunningVideos(), 3u);
    w.m_pManager->Stop();
    EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 0u);
    EXPECT_FALSE(a.IsPlaying() || b.IsPlaying() || c.IsPlaying());
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
    EXPECT_FALSE(w.m_Colorizer.IsActive());
    // Exactly one tint for three videos: the fade is ended once, after the loop, not once for each
    // video.
    EXPECT_EQ(host.m_Tints, (std::vector<CColor>{CColor{255, 255, 255, 0}}));

    // Through the graphics module as well, with nothing running.
    host.m_Tints.clear();
    w.m_Colorizer.SetActive(true);
    // With no video left, the module's Stop still has to reach the manager's and send the tint
    // again.
    w.m_S.m_W.m_Graphic.Stop();
    EXPECT_FALSE(w.m_Colorizer.IsActive());
    EXPECT_EQ(host.m_Tints.size(), 1u);
}

TEST(CVideoManagerTest, TheLoadingVideoRunsWhilePlayingWithBit15AndWithoutBit10)
{
    CVideoWorld w;
    EXPECT_FALSE(w.m_pManager->IsLoadingVideoRunning()) << "no loading video";
    CRecordingVideo video;
    w.m_pManager->SetLoadingVideo(&video);
    // Tries the three tested bits alone and together, then with bits that must not matter: 0x8003
    // and 0x48005 mask to 0x8001 and count as running, while 0x8401 and 0x0401 hold bit 10 and
    // don't.
    for (uint32_t u32Flags : {0x0u, 0x1u, 0x8000u, 0x8001u, 0x8401u, 0x8003u, 0x48005u, 0x0401u})
    {
        video.m_ui32Flags = u32Flags;
        EXPECT_EQ(w.m_pManager->IsLoadingVideoRunning(), (u32Flags & 0x8401u) == 0x8001u) << u32Flags;
    }
    // With no flags the video isn't playing, so update and stop return before touching it; that is
    // also why the null time does no harm.
    video.m_ui32Flags = 0;
    w.m_pManager->UpdateCurrentLoadingVideo(nullptr);
    w.m_pManager->StopCurrentLoadingVideo();
    EXPECT_TRUE(w.Messages().empty()) << "not playing: nothing to stop";
}

// Follows a volume both ways: set on the sound module it is handed on to the videos, and the
// manager's getters read it back from the module.
TEST(CVideoManagerTest, VolumesGoToLoadedAndPlayingVideosAndComeFromTheSoundModule)
{
    // Declared outside the block so the videos outlive the world whose manager lists them.
    CRecordingVideo loaded, playing, idle;
    {
        CVideoWorld w;
        w.Ready(loaded, IKVideo::eFlagLoaded);
        w.Ready(playing);
        w.Ready(idle);
        // Volumes go through the listed videos, so without this array none of the three would hear
        // of them.
        VideoManagerList(*w.m_pManager, {&loaded, &playing, &idle});
        // Never marked as loaded by the test; it gets the streams volume below because playing
        // loaded it.
        playing.PlayVideo(0, false);  // loads it too
        w.m_pStreams->SetStreamsVolume(0.5f);
        EXPECT_EQ(loaded.m_SoundVolumes, std::vector<float>{0.5f});
        EXPECT_EQ(playing.m_SoundVolumes, std::vector<float>{0.5f});
        EXPECT_TRUE(idle.m_SoundVolumes.empty());
        // 1.5 is above the range: the speech manager brings it down to 1 before handing it on, so
        // the video records 1 and the getter returns 1.
        w.m_S.m_Sound.GetSpeechManager()->SetSpeechVolume(1.5f);
        // Loaded but not playing, so the voice volume passes it by, though the streams volume
        // reached it.
        EXPECT_TRUE(loaded.m_VoiceVolumes.empty());
        EXPECT_EQ(playing.m_VoiceVolumes, std::vector<float>{1.0f}) << "clamped first";
        EXPECT_FLOAT_EQ(w.m_pManager->GetSoundVolume(), 0.5f);
        EXPECT_FLOAT_EQ(w.m_pManager->GetVoiceVolume(), 1.0f);
        w.m_S.m_Sound.GetSpeechManager()->SetSpeechVolume(0.25f);
        EXPECT_FLOAT_EQ(w.m_pManager->GetVoiceVolume(), 0.25f);
        playing.StopVideo();

        // Without a video manager the sound module only stores them.
        CVideoManager* pManager = g_pYellowPages->GetVideoManager();
        // Taken out of the yellow pages, the manager can't be found by the sound module, which
        // must then store the volumes without passing them on.
        g_pYellowPages->SetVideoManager(nullptr);
        w.m_pStreams->SetStreamsVolume(0.3f);
        w.m_S.m_Sound.GetSpeechManager()->SetSpeechVolume(0.6f);
        EXPECT_FLOAT_EQ(w.m_pStreams->GetStreamsVolume(), 0.3f);
        EXPECT_FLOAT_EQ(w.m_S.m_Sound.GetSpeechManager()->GetSpeechVolume(), 0.6f);
        // Still the single entry from before: 0.3 was not handed on.
        EXPECT_EQ(loaded.m_SoundVolumes.size(), 1u);
        // Put back, so the world ends with the manager it began with.
        g_pYellowPages->SetVideoManager(pManager);
        w.m_pManager->DestroyGame();
    }
}

TEST(CVideoManagerTest, IndicesPastTheListGiveNothing)
{
    CVideoWorld w;
    CRecordingVideo video;
    w.Ready(video);
    // One video, so index 0 is the last valid one and index 1 the first past the end.
    VideoManagerList(*w.m_pManager, {&video});
    EXPECT_EQ(w.m_pManager->GetNbVideo(), 1u);
    EXPECT_EQ(w.m_pManager->GetVideo(0), &video);
    EXPECT_EQ(w.m_pManager->GetVideo(1), nullptr);
    // Must not play anything: GetVideo gives null and LaunchVideo stops there.
    w.m_pManager->LaunchVideo(1);
    EXPECT_TRUE(w.Messages().empty());
    w.m_pManager->LaunchVideo(0);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_EQ(w.Messages(), std::vector<unsigned>{9473});
    w.m_pManager->Stop();
    // Drops the list, count and pointer together, which the three checks after it confirm.
    w.m_pManager->InitializeManager();
    EXPECT_EQ(w.m_pManager->GetNbVideo(), 0u);
    EXPECT_EQ(w.m_pManager->m_ppVideos, nullptr);
    EXPECT_EQ(w.m_pManager->m_fFadeValue1, 0.5f);
}

// One manager loads a good record, then bad ones, then an empty list, so each failure is measured
// against the list loaded first.
TEST(CVideoManagerTest, TheGameRecordListsTheVideosAndTheFadeValues)
{
    CVideoWorld w;
    CRecordingVideo a, b;
    CColorizedScreenFx stranger;
    // Writes only what follows the renderable part: for the game type the base reads nothing, so
    // the record begins with the count.
    auto Record = [](std::vector<IKSerializable*> const& a_Videos, float a_f1, float a_f2) {
        CKTestMemFile file;
        uint32_t const u32Count = uint32_t(a_Videos.size());
        file.Write(&u32Count, 4);
        for (IKSerializable* p : a_Videos)
        {
            KWriteReference(&file, p);
        }
        file.Write(&a_f1, 4);
        file.Write(&a_f2, 4);
        return file.m_Bytes;
    };
    CVideoManager manager;
    // A null in the middle has to keep its place: b must be found at index 2, not 1.
    CKTestMemFile in(Record({&a, nullptr, &b}, 0.25f, 2.0f));
    ASSERT_EQ(manager.Load(&in, eSerializationGame), 1);
    EXPECT_EQ(in.m_uPosition, in.m_Bytes.size());
    ASSERT_EQ(manager.GetNbVideo(), 3u);
    EXPECT_EQ(manager.GetVideo(0), &a);
    EXPECT_EQ(manager.GetVideo(1), nullptr);
    EXPECT_EQ(manager.GetVideo(2), &b);
    EXPECT_EQ(manager.m_fFadeValue1, 0.25f);
    EXPECT_EQ(manager.m_fFadeValue2, 2.0f);

    // The second reference is a screen effect. The first is valid, so the load fails midway and
    // must throw away what it had read.
    CKTestMemFile wrong(Record({&a, &stranger}, 1.0f, 1.0f));
    EXPECT_EQ(manager.Load(&wrong, eSerializationGame), 0) << "a reference that is no video";
    EXPECT_EQ(manager.GetNbVideo(), 3u) << "the old list stays";
    std::vector<unsigned char> const good = Record({&a}, 1.0f, 3.0f);
    // The prefixes end in the count, the reference or the fades; the last ones fail after the
    // array is complete, and even then the old list has to remain.
    KForEachStrictPrefix(good, [&](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CKTestMemFile cut(a_Cut);
        EXPECT_EQ(manager.Load(&cut, eSerializationGame), 0) << a_uLength;
        EXPECT_EQ(manager.GetVideo(2), &b);
    });
    // A count of 0 is a valid record: the old array is freed, no new one is made, and the fades
    // are still read.
    CKTestMemFile none(Record({}, 4.0f, 5.0f));
    ASSERT_EQ(manager.Load(&none, eSerializationGame), 1);
    EXPECT_EQ(manager.GetNbVideo(), 0u);
    EXPECT_EQ(manager.m_ppVideos, nullptr);
    EXPECT_EQ(manager.m_fFadeValue2, 5.0f);
    // It was made after the world's own manager and so took its place.
    EXPECT_EQ(g_pYellowPages->GetVideoManager(), &manager) << "the newest manager is the engine's";
}

TEST(CVideoManagerTest, ItIsTheEnginesFromMakingToDeletingAndGivesItsNodesBack)
{
    CVideoWorld w;
    // Kept, because the local manager takes this one's place and doesn't give it back by itself.
    CVideoManager* pRenderers = w.m_pManager;
    CRecordingVideo a, b;
    w.Ready(a);
    w.Ready(b);
    void* apNodes[2] = {};
    {
        CVideoManager local;
        EXPECT_EQ(g_pYellowPages->GetVideoManager(), &local);
        // Called directly, without PlayVideo, so the videos never count as playing and their nodes
        // are still listed when the manager goes.
        local.StartVideo(&a);
        local.StartVideo(&b);
        apNodes[0] = local.m_pRunning;
        apNodes[1] = local.m_pRunning->m_pNext;
    }
    // Empty, not the renderer's manager: the destructor clears the place and doesn't bring back
    // the one before.
    EXPECT_EQ(g_pYellowPages->GetVideoManager(), nullptr);
    // The two nodes are the free list's first slots again.
    void* pFirst = g_aKFreeLists[3].Allocate();
    void* pSecond = g_aKFreeLists[3].Allocate();
    // Either order will do; what matters is that both slots came back, not the order in which they
    // were freed.
    EXPECT_TRUE((pFirst == apNodes[0] && pSecond == apNodes[1]) || (pFirst == apNodes[1] && pSecond == apNodes[0]));
    // Returned in turn, so the shared list loses no slots to the test.
    g_aKFreeLists[3].Free(pSecond);
    g_aKFreeLists[3].Free(pFirst);
    // Restores the world's manager before the world is torn down.
    g_pYellowPages->SetVideoManager(pRenderers);
}

// Starts the fade through the manager, then drives the colorizer by hand and compares every tint
// the host received.
TEST(CVideoManagerTest, TheFadeBeforeAVideoRisesFallsAndClearsTheTint)
{
    struct SFadeRow
    {
        float m_fValue1, m_fValue2;  // the way back, the way there
        // Expected alpha after each frame, without the closing tint. At 0.5 s a 0.1 s frame moves
        // it by 255 × 0.1 / 0.5 = 51; at 0.2 s by 127.5, of which 127 is kept, so that leg takes
        // two frames.
        std::vector<uint8_t> m_Alphas;
    };
    // 0.1 s frames: 255 over fade value 2 up, over fade value 1 down.
    SFadeRow const aRows[] = {
        {0.5f, 0.5f, {51, 102, 153, 204, 255, 204, 153, 102, 51, 0}},
        {0.2f, 0.5f, {51, 102, 153, 204, 255, 127, 0}},
        {0.5f, 0.2f, {127, 255, 204, 153, 102, 51, 0}},
    };
    for (SFadeRow const& row : aRows)
    {
        CVideoWorld w;
        kvideo::CTintSoundHost host;
        w.m_pManager->m_fFadeValue1 = row.m_fValue1;
        w.m_pManager->m_fFadeValue2 = row.m_fValue2;
        w.m_pManager->VideoStartFade();
        CColorizedScreenFx& fx = w.m_Colorizer;
        EXPECT_TRUE(fx.IsActive());
        EXPECT_EQ(fx.GetColorBlendMode(), CColorizedScreenFx::eColorFadeAndBack);
        EXPECT_EQ(fx.GetPriority(), CColorizedScreenFx::ePriority2);
        EXPECT_EQ(fx.m_eBlendMode, CMaterial::eBlendAlpha);
        EXPECT_EQ(fx.m_CurrentColor, (CColor{0, 0, 0, 0}));
        ksl::CTestClock clock;
        clock.m_afDeltas[IKTime::ePlay] = 0.1f;
        // The limit of 20 frames ends the loop if the fade never switches itself off; the longest
        // row needs 10.
        for (int i = 0; i < 20 && fx.IsActive(); ++i)
        {
            // The colorizer is given no accumulators: its tint goes to the host, which is what the
            // test reads.
            fx.UpdateAndExtract(nullptr, &clock);
        }
        EXPECT_FALSE(fx.IsActive());
        std::vector<CColor> expected;
        for (uint8_t u8Alpha : row.m_Alphas)
        {
            expected.push_back(CColor{0, 0, 0, u8Alpha});
        }
        // The closing tint, transparent white, follows the last black one and leaves the screen
        // uncoloured.
        expected.push_back(CColor{255, 255, 255, 0});
        EXPECT_EQ(host.m_Tints, expected) << row.m_fValue1 << " " << row.m_fValue2;
    }
}

// A video deleted while it plays: the manager's later passes do not reach it,
// the streams and sounds it held come back, and the loading video it was is
// forgotten.
TEST(CVideoManagerTest, AVideoDeletedWhilePlayingLeavesNothingBehind)
{
    CVideoWorld w;
    CRecordingVideo other;
    w.Ready(other);
    w.FadeInAStream();
    w.m_S.m_Sound.SetSoundsVolume(0.75f);
    // On the heap, so it can be deleted in the middle of playing, without a StopVideo first.
    auto* pGone = new CRecordingVideo;
    w.Ready(*pGone, IKVideo::eFlagMuteSounds);
    // Listed as well as playing, so the deletion has to clear two places: the running list and the
    // manager's array.
    VideoManagerList(*w.m_pManager, {&other, pGone});
    pGone->PlayVideo(1, false);
    other.PlayVideo(1, false);
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 2u);
    delete pGone;
    EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 1u);
    EXPECT_EQ(w.m_pManager->GetRunningVideo(0), &other);
    // Down by one and no more: the other video still holds the streams.
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 1u);
    // The deleted video was the one muting the sounds, so its going has to bring the 0.75 back.
    EXPECT_FLOAT_EQ(w.m_S.m_Sound.GetSoundsVolume(), 0.75f);
    // A node left behind would make these passes call into the deleted video.
    w.m_pManager->PreUpdate(nullptr);
    w.m_pManager->Render(nullptr);
    // The entry is emptied, not removed, so the other indices hold and LaunchVideo(1) below does
    // nothing.
    EXPECT_EQ(w.m_pManager->GetVideo(1), nullptr);
    w.m_pManager->LaunchVideo(1);
    other.StopVideo();
    w.m_pManager->DestroyGame();
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u) << "the last stop resumes the streams";

    auto* pLoading = new CRecordingVideo;
    w.m_pManager->SetLoadingVideo(pLoading);
    // Played as the loading video, outside the launch by index, so this covers the manager's third
    // pointer to a video.
    w.m_pManager->StartCurrentLoadingVideo();
    delete pLoading;
    EXPECT_EQ(w.m_pManager->GetLoadingVideo(), nullptr);
    EXPECT_FALSE(w.m_pManager->IsLoadingVideoRunning());
}
