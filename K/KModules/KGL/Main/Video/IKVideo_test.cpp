// Video objects: what playing and stopping tell the game manager and the
// video manager, in which order; their messages and state bits; their
// records; their default render states.
#include "K/KModules/KGL/Main/Video/IKVideo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "K/KCore/CTexture.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestVideo.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"

using kvideo::CRecordingVideo;
using kvideo::CVideoWorld;
using kvideo::SHeard;

namespace
{
using VideoStrings = std::vector<std::string>;
using VideoMessages = std::vector<unsigned>;
}  // namespace

// Each entry in m_Heard holds what was true when the message arrived: how many videos were
// suspending streams, whether this one was listed and whether its triggers had fired. That is how
// the test checks the order inside PlayVideo and StopVideo, not just their end result.
TEST(IKVideoTest, AManagedVideoTellsItsStartHoldsTheStreamsAndOnStopTriggersOnceAndTellsLast)
{
    CVideoWorld w;
    ASSERT_NE(w.m_pManager, nullptr);
    ASSERT_EQ(g_pYellowPages->GetVideoManager(), w.m_pManager);
    CRecordingVideo video;
    w.Ready(video);
    w.FadeInAStream();

    EXPECT_EQ(video.PlayVideo(1, false), 1);
    ASSERT_EQ(w.m_Game.m_Heard.size(), 1u);
    SHeard const start = w.m_Game.m_Heard[0];
    EXPECT_EQ(start.m_uMessage, 9473u);
    EXPECT_EQ(start.m_pData, &video);
    EXPECT_EQ(start.m_u32Suspending, 0u) << "told before the streams are held";
    EXPECT_FALSE(start.m_bListed) << "and before it is listed";
    EXPECT_EQ(w.StreamLog(), VideoStrings({"stream stop 0"}));
    EXPECT_TRUE(w.m_pStreams->IsSuspended());
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 1u);
    EXPECT_TRUE(w.m_pManager->IsVideoRunning(&video));
    // The mask covers playing (1), paused (2) and loaded (4), so 5 also proves that the video is
    // not paused.
    EXPECT_EQ(video.m_ui32Flags & 0x7u, 0x5u) << "playing and loaded";
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 0) << "no trigger at the start";

    // Emptied so that the checks below see only what happens to the stream from the stop onwards.
    w.m_S.m_Host.m_Log.clear();
    video.StopVideo();
    ASSERT_EQ(w.Messages(), VideoMessages({9473, 9474}));
    SHeard const stop = w.m_Game.m_Heard[1];
    EXPECT_EQ(stop.m_pData, &video);
    EXPECT_TRUE(stop.m_bTriggered) << "the triggers fire before the stop is told";
    EXPECT_EQ(stop.m_u32Suspending, 0u) << "and the streams are let go";
    EXPECT_FALSE(stop.m_bListed);
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_TRUE(w.StreamLog().empty()) << "the stream comes back at the next update";
    // Letting go of the streams only lifts the hold; it takes this frame for the stream to be
    // played again.
    w.m_S.Frame(0.1f);
    EXPECT_EQ(w.StreamLog(), VideoStrings({"stream play 0 m0 0.00"}));
    EXPECT_FALSE(w.m_pStreams->IsSuspended());

    // Once: a second stop does nothing at all.
    w.m_Event.m_ui8EventFlags = 0;
    video.StopVideo();
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 0);
    EXPECT_EQ(w.Messages(), VideoMessages({9473, 9474}));
}

// A second PlayVideo must return before its first side effect. Otherwise it would send another
// 9473, hold the streams twice and need two stops to free them.
TEST(IKVideoTest, PlayingAPlayingVideoChangesAndSendsNothing)
{
    CVideoWorld w;
    CRecordingVideo video;
    w.Ready(video);
    ASSERT_EQ(video.PlayVideo(1, true), 1);
    // A start clears the paused flag, so pausing first makes a wrongly repeated start visible in
    // the flags.
    video.Pause();
    // A start cannot leave this value: it would turn 0x11 into 0x24, as neither bit 0 nor bit 4 is
    // kept and bits 2 and 5 are set.
    video.m_ui8State = 0x11;
    uint32_t const u32Flags = video.m_ui32Flags;
    EXPECT_EQ(video.PlayVideo(1, false), 0);
    EXPECT_EQ(video.m_ui32Flags, u32Flags);
    EXPECT_EQ(video.m_ui8State, 0x11);
    EXPECT_EQ(w.Messages(), VideoMessages({9473}));
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 1u) << "held once";
    EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 1u) << "listed once";
    video.StopVideo();
    // One stop is enough to bring the count back to 0, which it would not be had the second call
    // held the streams again.
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
}

// The loading video is started and stopped through the manager's side rather than by PlayVideo
// directly. The unmanaged flag must be on for the whole run, since both PlayVideo and StopVideo
// read it to decide on suspension, listing and triggers.
TEST(IKVideoTest, TheUnmanagedLoadingVideoHoldsNothingIsNotListedAndTriggersNothing)
{
    CVideoWorld w;
    CRecordingVideo video;
    w.Ready(video, 0x8000);
    w.FadeInAStream();
    w.m_S.m_W.m_Graphic.StartCurrentLoadingVideo(&video);
    EXPECT_EQ(w.m_pManager->GetLoadingVideo(), &video);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_TRUE(video.m_ui32Flags & IKVideo::eFlagUnmanaged);
    EXPECT_TRUE(w.m_pManager->IsLoadingVideoRunning());
    EXPECT_EQ(w.m_pManager->GetNbRunningVideos(), 0u);
    EXPECT_EQ(CVideoManager::s_ui32NbVideoSuspendingStream, 0u);
    EXPECT_TRUE(w.StreamLog().empty());
    // The start is announced although the video is unmanaged: the message depends on the mode, not
    // on that flag.
    EXPECT_EQ(w.Messages(), VideoMessages({9473}));

    w.m_pManager->StopCurrentLoadingVideo();
    EXPECT_FALSE(video.IsPlaying());
    // The flag may only go after StopVideo has read it, or the stop would fire the triggers
    // checked below.
    EXPECT_FALSE(video.m_ui32Flags & IKVideo::eFlagUnmanaged) << "managed again once stopped";
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 0) << "no trigger";
    EXPECT_EQ(w.Messages(), VideoMessages({9473, 9474})) << "the stop is told even so";
    EXPECT_FALSE(w.m_pManager->IsLoadingVideoRunning());

    // Something that is no video is no loading video.
    w.m_S.m_W.m_Graphic.StartCurrentLoadingVideo(&w.m_Colorizer);
    EXPECT_EQ(w.m_pManager->GetLoadingVideo(), nullptr);
}

// Follows one video through its messages, stopped and playing by turns, because 9476 means a start
// in one case and a goto in the other.
TEST(IKVideoTest, MessagesPlayStopAndGoTo)
{
    CVideoWorld w;
    CRecordingVideo video;
    w.Ready(video);
    uint32_t u32Mode = 0;
    // Stopped: 9476 plays with the data's mode, not looping (mode 0 tells no one).
    EXPECT_EQ(video.MessageProc(9476, &u32Mode), 0u);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_TRUE(w.Messages().empty());
    EXPECT_EQ(video.m_ui8State & IKVideo::eStateLoop, 0);
    // Playing: 9476 asks for a goto and does not restart.
    video.m_ui8State &= ~uint8_t(0x30);
    video.m_ui8GotoByte = 7;
    // A restart would put -1 here, so 12 surviving proves that only the goto path ran.
    video.m_i32GotoTarget = 12;
    // With mode 1 a restart would also announce itself, so the empty message list below says
    // something.
    u32Mode = 1;
    EXPECT_EQ(video.MessageProc(9476, &u32Mode), 0u);
    EXPECT_EQ(video.m_ui8State & 0x30, 0x30);
    EXPECT_EQ(video.m_ui8GotoByte, 0);
    EXPECT_EQ(video.m_i32GotoTarget, 12) << "no restart: the target stays";
    EXPECT_TRUE(w.Messages().empty());
    EXPECT_EQ(video.MessageProc(9474, nullptr), 0u);
    EXPECT_FALSE(video.IsPlaying());
    // The stop is heard although the start in mode 0 was silent.
    EXPECT_EQ(w.Messages(), VideoMessages({9474}));
    EXPECT_EQ(video.MessageProc(9476, &u32Mode), 0u);
    EXPECT_EQ(w.Messages(), VideoMessages({9474, 9473})) << "mode 1 from the data";
    video.StopVideo();
    EXPECT_EQ(video.MessageProc(9473, nullptr), 0u);
    EXPECT_TRUE(video.IsPlaying());
    // This number lies between the handled ones, 9474 and 9476, and must fall through to the
    // default case.
    EXPECT_EQ(video.MessageProc(9475, nullptr), 1u) << "not its message";
    video.StopVideo();

    // The video is stopped here: a goto request is recorded whether or not it plays.
    video.ForceGotoFrame(40);
    EXPECT_EQ(video.m_i32GotoTarget, 40);
    EXPECT_EQ(video.m_ui8State & 0x30, 0x30);
}

// The table starts one video per row from a chosen state byte. The second half sets the finished
// flag by hand, as no decoder is there to do it, and lets Render notice it.
TEST(IKVideoTest, PlayingSetsItsStateBitsAndTheFinishedFlagStopsAtTheNextRender)
{
    CVideoWorld w;
    struct SStateRow
    {
        uint8_t m_u8Before;
        bool m_bLoop;
        uint8_t m_u8After;
    };
    // Bits 1 and 7 kept, 0, 3 and 4 cleared, 2 and 5 set, 6 the loop.
    for (SStateRow const& row : {SStateRow{0xFF, false, 0xA6}, SStateRow{0xFF, true, 0xE6},
                                 SStateRow{0x00, true, 0x64}, SStateRow{0x19, false, 0x24}})
    {
        CRecordingVideo video;
        // Starts out paused and finished, so the flag check below shows that PlayVideo clears
        // both.
        w.Ready(video, IKVideo::eFlagPaused | IKVideo::eFlagFinished);
        video.m_ui8State = row.m_u8Before;
        video.m_ui8GotoByte = 3;
        video.m_i32GotoTarget = 5;
        video.PlayVideo(0, row.m_bLoop);
        EXPECT_EQ(video.m_ui8State, row.m_u8After) << int(row.m_u8Before) << row.m_bLoop;
        // The mask 0x2003 is finished, paused and playing together; only playing may remain.
        EXPECT_EQ(video.m_ui32Flags & 0x2003u, 0x1u) << "playing, not paused nor finished";
        EXPECT_EQ(video.m_i32GotoTarget, -1);
        EXPECT_EQ(video.m_ui8GotoByte, 0);
        video.StopVideo();
    }

    // The rows above have sent stop messages and fired triggers, so both records are emptied
    // before the second half.
    w.m_Game.m_Heard.clear();
    w.m_Event.m_ui8EventFlags = 0;
    CRecordingVideo video;
    w.Ready(video);
    video.PlayVideo(1, false);
    // Without the finished flag a render must leave the video playing. The null time is fine
    // because neither Render reads it.
    video.Render(nullptr);
    EXPECT_TRUE(video.IsPlaying());
    video.m_ui32Flags |= IKVideo::eFlagFinished;
    video.Render(nullptr);
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_FALSE(video.m_ui32Flags & IKVideo::eFlagFinished);
    EXPECT_EQ(w.Messages(), VideoMessages({9473, 9474}));
    EXPECT_EQ(w.m_Event.m_ui8EventFlags, 1);

    video.Pause();
    EXPECT_TRUE(video.m_ui32Flags & IKVideo::eFlagPaused);
    video.Resume();
    EXPECT_FALSE(video.m_ui32Flags & IKVideo::eFlagPaused);
}

// The pairs sit on both sides of each change: 2 and 3, 4 and 5, 256 and 257, 512 and 513. The last
// one shows the ceiling, where the result is smaller than the input.
TEST(IKVideoTest, RoundsUpToThePowersOfTwoItKnows)
{
    std::pair<unsigned, unsigned> const aRows[] = {{0, 0},     {1, 1},     {2, 2},     {3, 4},     {4, 4},
                                                   {5, 8},     {17, 32},   {256, 256}, {257, 512}, {512, 512},
                                                   {513, 1024}, {2000, 1024}};
    for (auto const& [uIn, uOut] : aRows)
    {
        EXPECT_EQ(IKVideo::Round_Up_To_Next_2_Power(uIn), uOut) << uIn;
    }
}

namespace
{
// Builds the game record in the order Load reads it: flags, a 16-bit name length, the characters
// without a terminator, alpha and game value. "intro.bik" gives 4 + 2 + 9 + 4 + 4 = 23 bytes. The
// name length must fit in an int16_t.
std::vector<unsigned char> VideoGameRecord(uint32_t a_u32Flags, std::string const& a_sName, uint32_t a_u32Alpha,
                                           uint32_t a_u32Value)
{
    CKTestMemFile file;
    int16_t const i16Length = int16_t(a_sName.size());
    file.Write(&a_u32Flags, 4);
    file.Write(&i16Length, 2);
    file.Write(a_sName.data(), unsigned(a_sName.size()));
    file.Write(&a_u32Alpha, 4);
    file.Write(&a_u32Value, 4);
    return file.m_Bytes;
}

// A loading interface that names the test's texture for any texture name.
class CVideoTextures : public CKTestLoadingInterface
{
public:
    // Consumes the name so that the file position moves on as in a real load. A name that cannot
    // be read gives a null texture and 0, which makes the video's Load fail. No reference is added
    // here.
    unsigned ReadTexture(IKFile* a_pFile, CTexture*& a_pTexture) override
    {
        char szName[64];
        int const iRead = a_pFile->ReadString(szName, sizeof szName);
        a_pTexture = iRead ? m_pTexture : nullptr;
        return unsigned(iRead);
    }
    CTexture* m_pTexture = nullptr;
};
}  // namespace

// Every flag and state bit is set beforehand, so the results show exactly which ones
// InitializeData clears and which options survive from the file.
TEST(IKVideoTest, TheGameRecordKeepsItsOptionsAndResetsItsState)
{
    CVideoWorld w;
    CRecordingVideo video;
    video.m_ui8State = 0xFF;
    CKTestMemFile in(VideoGameRecord(0xFFFFFFFF, "intro.bik", 128, 77));
    ASSERT_EQ(video.Load(&in, eSerializationGame), 1);
    // The whole record must be consumed, or whatever follows it in the file would be read from the
    // wrong place.
    EXPECT_EQ(in.m_uPosition, in.m_Bytes.size());
    EXPECT_STREQ(video.m_szFileName, "intro.bik");
    EXPECT_EQ(video.m_ui32Alpha, 128u);
    EXPECT_EQ(video.m_ui32GameValue, 77u);
    EXPECT_EQ(video.m_ui32Flags, 0xFFFFBFF8u) << "bits 0-3 and 14 cleared, bit 3 set";
    EXPECT_EQ(video.m_ui8State, 0xFD);

    // A name of 1024 characters or more keeps 1023 and the rest is skipped.
    std::string const sLong(1500, 'v');
    CKTestMemFile longName(VideoGameRecord(0, sLong, 255, 5));
    ASSERT_EQ(video.Load(&longName, eSerializationGame), 1);
    EXPECT_EQ(std::strlen(video.m_szFileName), 1023u);
    // Alpha and value come after the name, so reading them correctly proves that the 477
    // characters that did not fit were skipped.
    EXPECT_EQ(video.m_ui32Alpha, 255u);
    EXPECT_EQ(video.m_ui32GameValue, 5u);

    // This record is 15 bytes long, and a cut anywhere in it must be reported as a failure, even
    // inside the last field.
    KForEachStrictPrefix(VideoGameRecord(0, "a", 255, 1), [](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CRecordingVideo cut;
        CKTestMemFile file(a_Cut);
        EXPECT_EQ(cut.Load(&file, eSerializationGame), 0) << a_uLength;
    });
    CKTestMemFile none;
    EXPECT_EQ(video.Load(&none, ESerializationType(2)), 1) << "other passes read nothing";
}

// Counts references on one texture through loading, loading again and destroying. The video must
// hold one reference at most and end with none.
TEST(IKVideoTest, TheLevelRecordTakesATextureReferenceThatDestroyGivesBack)
{
    CVideoWorld w;
    CTexture* pTexture = CTexture::Of(LwTextureCreate(nullptr));
    ASSERT_NE(pTexture, nullptr);
    int const iBefore = pTexture->referenceCount;
    CVideoTextures textures;
    textures.m_pTexture = pTexture;
    std::vector<IKSerializable*> objects;
    textures.m_pObjects = &objects;
    CKTestMemFile file;
    // The record is 9 bytes: a zero for the trigger starter, a name length of 3 and the letters
    // "tex".
    uint32_t const u32Triggers = 0;
    int16_t const i16Name = 3;
    file.Write(&u32Triggers, 4);
    file.Write(&i16Name, 2);
    file.Write("tex", 3);
    std::vector<unsigned char> const bytes = file.m_Bytes;
    {
        CRecordingVideo video;
        video.m_ui32Flags = IKVideo::eFlagOnTexture;
        CKTestMemFile in(bytes);
        in.m_pLoadingInterface = &textures;
        ASSERT_EQ(video.Load(&in, eSerializationLevel), 1);
        EXPECT_EQ(video.m_pTexture, pTexture);
        EXPECT_EQ(pTexture->referenceCount, iBefore + 1);
        CKTestMemFile again(bytes);
        again.m_pLoadingInterface = &textures;
        ASSERT_EQ(video.Load(&again, eSerializationLevel), 1);
        // The second load first gives back the old reference, then takes a new one, so the count
        // goes from +1 to 0 and to +1 again.
        EXPECT_EQ(pTexture->referenceCount, iBefore + 1) << "a second record does not keep the first reference";
        video.Destroy();
        EXPECT_EQ(video.m_pTexture, nullptr);
        EXPECT_EQ(pTexture->referenceCount, iBefore);
    }
    {
        // Not a texture video, yet it holds a reference: given back too.
        CRecordingVideo video;
        CKTestMemFile in(bytes);
        in.m_pLoadingInterface = &textures;
        ASSERT_EQ(video.Load(&in, eSerializationLevel), 1);
        video.Destroy();
        EXPECT_EQ(pTexture->referenceCount, iBefore);
    }
    KForEachStrictPrefix(bytes, [&](std::vector<unsigned char> const& a_Cut, size_t a_uLength) {
        CRecordingVideo cut;
        CKTestMemFile in(a_Cut);
        in.m_pLoadingInterface = &textures;
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << a_uLength;
        // The texture is the last thing in the record, so a cut record must leave the video
        // without one and, as checked after the loop, the count unchanged.
        EXPECT_EQ(cut.m_pTexture, nullptr);
    });
    EXPECT_EQ(pTexture->referenceCount, iBefore);
    // The test's own reference goes last; the checks above still read the count from the texture.
    LwTextureDestroy(pTexture);
}

// Replaces the device's state setter with one that records each call, then compares the whole
// sequence, order included, for an opaque and a blended video.
TEST(IKVideoTest, TheDefaultRenderStatesFollowTheAlpha)
{
    CVideoWorld w;
    // Static because the lambda below must convert to a plain function pointer and so cannot
    // capture a local variable.
    static std::vector<std::pair<int, uintptr_t>> s_States;
    LwDevice& rDevice = LwEngineInstance->m_dDevice;
    // The device belongs to the shared engine instance, so its own setter is kept and put back at
    // the end; otherwise later state calls would still land in this recorder.
    LwRenderStateSetFunction const fpSaved = rDevice.m_fpRenderStateSet;
    rDevice.m_fpRenderStateSet = [](LwInt32 a_iState, void* a_pValue) -> LwBool {
        s_States.emplace_back(a_iState, reinterpret_cast<uintptr_t>(a_pValue));
        return 1;
    };
    using States = std::vector<std::pair<int, uintptr_t>>;
    States const common = {{6, 0}, {8, 0}, {1, 0}, {9, 2}, {2, 3}, {7, 2}, {20, 1}, {14, 0}, {29, 8}};
    CRecordingVideo video;
    s_States.clear();
    video.ApplyDefaultRenderState();
    States opaque = common;
    // The default alpha of 255 takes the opaque branch, which sets the blend functions first and
    // turns vertex alpha off last.
    opaque.insert(opaque.end(), {{10, 2}, {11, 1}, {12, 0}});
    EXPECT_EQ(s_States, opaque);
    video.m_ui32Alpha = 128;
    s_States.clear();
    video.ApplyDefaultRenderState();
    States blended = common;
    // For alpha 128 the order is reversed: vertex alpha is turned on before the two blend
    // functions are set.
    blended.insert(blended.end(), {{12, 1}, {10, 5}, {11, 6}});
    EXPECT_EQ(s_States, blended);
    rDevice.m_fpRenderStateSet = fpSaved;
}
