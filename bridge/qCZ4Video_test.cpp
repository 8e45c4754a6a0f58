// The video state over two screens written by the level writer, in the game
// UI desktop of a qCZ4Game, with clips and music tracks made at test time and
// fixed frames: playing to the end, the ways it cannot play, the boot's and
// play's presentations, the 3D switch, focus, the skip prompt, switching the
// presentation, subtitles, each missing element; and the record's stored form.
#include "bridge/qCZ4Video.h"

#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Theora/qTheoraVideoDecoder.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Platform/Sound/PfSound_testutil.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "tools/qClipMaker/qClipEncoder.h"

#include <memory>
#include <string>
#include <vector>

// Declared here because the fixture saves, replaces and restores this library's default request,
// just as it does with the video library's.
extern qCTLibrary<qCMusic> g_oMusicLibrary;

namespace
{
// The index is the presentation number the tests pass to GetHolder and Element: 1 is full screen,
// 0 the other screen.
char const* const c_aszZ4VideoScreens[] = {"InGame/VideoUiDesc", "InGame/VideoFullScreenUiDesc"};

// A screen: the picture, the subtitle label, the skip frame holding the
// presentation switch's frame; a_sWithout names one element left out.
// "SCREENS" leaves both screens out (written under other names).
qSWindowDescTestLevel VideoLevel(unsigned int a_uPresentation, std::string const& a_sWithout)
{
    std::string const sName = std::string(c_aszZ4VideoScreens[a_uPresentation]) + (a_sWithout == "SCREENS" ? "Elsewhere" : "");
    // The name is captured by value because the returned writer can outlive the reference
    // parameter.
    return {sName, [a_sWithout](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "VideoDesc", "VIDEO_ROOT");
                // An element is left out by renaming it: the tree keeps its shape and the search
                // by identifier fails. With SKIP_FRAME left out, for example, its child
                // SCREEN_MODE_FRAME still stands in the tree under its own name.
                auto const Named = [&a_sWithout](char const* sz) { return a_sWithout == sz ? "LEFT_OUT" : sz; };
                WindowDescTestAdd<qC2dPictureDesc>(ro.m_oRootElement, Named("VIDEO_PIC"));
                // The text is there so that a test can tell that the video state empties the label
                // when it is pushed.
                WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, Named("SUBTITLES_LABEL"))->m_sText = "from the level"_qs;
                qC2dElementDesc* const pSkip = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, Named("SKIP_FRAME"));
                WindowDescTestAdd<qC2dElementDesc>(*pSkip, Named("SCREEN_MODE_FRAME"));
            }};
}

// The owner of a video state: reads its finished flag as it pops, since the
// stack destroys it then.
class qCZ4VideoTestOwnerGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4VideoTestOwnerGs, qIGameState, 0x7E57B144u)

public:
    void OnChildPoping(qSTime const&) override
    {
        // The cast lets other kinds of child pop unrecorded, so one entry stands for one video
        // state popped from directly above this owner.
        if (qCZ4VideoGs const* const p = dynamic_cast<qCZ4VideoGs const*>(GetChildState()))
            s_vbFinishedAtPop.push_back(p->IsFinished());
    }
    // Static, since the tests keep no reference to the owner they push. It therefore outlives a
    // test: the fixture's constructor clears it, and a test that runs several videos clears it
    // between them.
    static inline std::vector<bool> s_vbFinishedAtPop;
};
qIMPLEMENT_CLASS(qCZ4VideoTestOwnerGs);

// The play state's message boxes: the subtitle box only.
qSWindowDescTestLevel MessageBoxLevel()
{
    return {"InGame/MessageBoxHudUiDesc", [](qCGameLevel& l)
            {
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageBoxHudDesc", "MSG_ROOT");
                WindowDescTestAdd<qC2dLabelDesc>(*WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "MSG_SUBTITLE"),
                                                 "MSG_SUBTITLE_TEXT");
            }};
}

// The least of a play state: the video state looks for it on the stack.
class qCZ4VideoTestPlayGs : public qCZ4VideoTestOwnerGs
{
    // The base is the recording owner and not qIGameState, so that the tests in play can read the
    // finished flag at the pop as well.
    qDECLARE_CLASS(qCZ4VideoTestPlayGs, qCZ4VideoTestOwnerGs, 0x7E57B142u)
};
qIMPLEMENT_CLASS(qCZ4VideoTestPlayGs);

// A state pushed over the video state to take its focus.
class qCZ4VideoTestCoverGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4VideoTestCoverGs, qIGameState, 0x7E57B143u)
};
qIMPLEMENT_CLASS(qCZ4VideoTestCoverGs);

// The host finds the play state on the game's stack, as the bridge does.
class qCZ4VideoHost : public qCZ4RecordingFrontEndHost
{
public:
    explicit qCZ4VideoHost(qIGame& a_roGame) : m_roGame(a_roGame) {}
    qIGameState* GetPlayGameState() override
    {
        // The stack is searched at each call, so the host keeps no pointer to a state that may
        // have been popped. Without PushPlay there is nothing to find, and the video state then
        // behaves as during the boot.
        return m_roGame.GrabStack().FindTopMost(*qCTRegisterClass<qCZ4VideoTestPlayGs>::MetaClass());
    }
    void DeactiveVideoBckgrnd(qIGameState& a_roPlayState) override
    {
        // The argument is checked against the play state found on the stack, so the video's exit
        // must make this call while the play state is still there. Any other state is recorded
        // under a different text and fails the tests' exact comparison.
        m_vCalls.push_back(&a_roPlayState == GetPlayGameState() ? "DeactiveVideoBckgrnd" : "DeactiveVideoBckgrnd (other)");
    }
    qIGame& m_roGame;
};

struct qSZ4VideoTestSetup
{
    std::string m_sWithout;                                 // an element left out of both screens
    // 50 pictures make a clip of 2 s, 150 one of 6 s; the sound track is made to the same length.
    unsigned int m_uPictures = 50;                          // at 25 per second
};

class qCZ4VideoTestBase : public qCWindowDescTest
{
public:
    // Of the video and track entries named here, the constructor body writes real contents for
    // clip.ogv and main.ogg. Nothing is written for broken.ogv, which serves as the clip that does
    // not start.
    explicit qCZ4VideoTestBase(qSZ4VideoTestSetup const& a_ro = qSZ4VideoTestSetup())
        : qCWindowDescTest({VideoLevel(0, a_ro.m_sWithout), VideoLevel(1, a_ro.m_sWithout), MessageBoxLevel()},
                           {"Videos/clip.ogv", "Videos/broken.ogv", "Videos/main.ogg", "Videos/VideoDecode.mat.ot"})
    {
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        // The layers are added in index order with their matching ids, because the video screens
        // are expected to hang on the layer with the Video id.
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
        m_oGame.m_pGameDesktop = m_pGameDesktop;
        m_oGame.m_pGameScene = &m_oScene;
        // The layer belongs to the fixture, so Is3dOn can read the 3D switch from it. It is set
        // before Enable3dRendering, so that the first call already has its layer.
        m_pPipeline->m_pCopyPostFxLayer = &m_oCopyLayer;
        m_pPipeline->Enable3dRendering(true);
        m_oGame.m_pRenderPipeline = m_pPipeline;

        // The registered decoders are process-wide. They are copied before the next calls change
        // them, and the destructor puts the copies back for the tests that follow.
        m_vpSavedDecoders = g_vpVideoDecoderNew;
        m_vsSavedExt = g_vsVideoDecoderExt;
        m_viSavedPrio = g_vsVideoDecoderPrio;
        qIVideoDecoder::_qInitTermVideoDecoders(false);
        qIVideoDecoder::RegisterImplementation(&_qNewTheoraVideoDecoder, ".ogv"_qs, 0);
        qSClipOptions oClip;
        oClip.m_uPictures = a_ro.m_uPictures;
        EXPECT_TRUE(qClipWrite(m_oArchive.m_oTree / "Videos/clip.ogv", oClip));
        // The length follows the clip's: 50 pictures give 50 * 48000 / 25 = 96000 samples, which
        // is 2 s at 48000 a second. The sine has an amplitude of 0.5 on one channel.
        std::vector<uint8_t> const vTrack =
            PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 48000, size_t(a_ro.m_uPictures) * 48000 / 25, 0.5f), 1, 48000);
        m_oArchive.m_oTree.Write(m_oArchive.m_oTree / "Videos/main.ogg", std::string(vTrack.begin(), vTrack.end()));
        // The archive has no cooked data.
        m_oVideoRequest = g_oCVideoLibrary.m_oDefaultRequest;
        m_oMusicRequest = g_oMusicLibrary.m_oDefaultRequest;
        g_oCVideoLibrary.m_oDefaultRequest = qCRscRequest(9);
        g_oMusicLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_oClip.m_rVideo.Set("Videos"_qs, "clip.ogv"_qs);
        m_oClip.m_rMainTrack.Set("Videos"_qs, "main.ogg"_qs);
        qCZ4VideoTestOwnerGs::s_vbFinishedAtPop.clear();
    }
    ~qCZ4VideoTestBase() override
    {
        // The states go first, while the clip, the screens and the pipeline they use are still
        // there: several tests end with a video or a play state on the stack. The record lets go
        // of its video and tracks after that, and the globals are restored last.
        m_oGame.GrabStack().PopAll();
        m_oClip.OnGameUnregister();
        g_oCVideoLibrary.m_oDefaultRequest = m_oVideoRequest;
        g_oMusicLibrary.m_oDefaultRequest = m_oMusicRequest;
        g_vpVideoDecoderNew = m_vpSavedDecoders;
        g_vsVideoDecoderExt = m_vsSavedExt;
        g_vsVideoDecoderPrio = m_viSavedPrio;
        // The focus function is process-wide too; clearing it here keeps a test from leaving the
        // application unfocused for the next one.
        qPlatform::SetHasFocusFunction(nullptr);
        // The links are cut before the pipeline is deleted, so that neither the game nor the
        // pipeline is destroyed while still pointing at the other or at the fixture's members.
        m_oGame.m_pRenderPipeline = nullptr;
        m_oGame.m_pGameScene = nullptr;
        m_pPipeline->m_pCopyPostFxLayer = nullptr;
        delete m_pPipeline;
    }

    // A video state set up on the scene and the record, pushed.
    qCZ4VideoGs& Push(qCZ4Video const& a_roVideo)
    {
        qCZ4VideoGs* const p = qCTRegisterClass<qCZ4VideoGs>::MetaClass()->CreateObjectPtrT<qCZ4VideoGs>();
        // Setup must come before Push, since the state starts as it is pushed: the tests read its
        // presentation and find its track playing without running a frame. From the push on the
        // stack owns the state, so the returned reference holds only until the pop.
        p->Setup(m_oScene, a_roVideo);
        m_oGame.GrabStack().Push(*p);
        return *p;
    }
    qCZ4VideoGs& PushClip()
    {
        // Registering makes the record's video and tracks available, so GetVideo and GetMainTrack
        // can be used after this call.
        m_oClip.OnGameRegister(m_oOwner);
        return Push(m_oClip);
    }
    template <class T>
    T& PushState()
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        m_oGame.GrabStack().Push(*p);
        return *p;
    }
    void PushPlay() { PushState<qCZ4VideoTestPlayGs>(); }
    void PushOwner() { PushState<qCZ4VideoTestOwnerGs>(); }
    // Compares addresses only: a popped state is gone.
    bool OnStack(qIGameState const& a_ro)
    {
        return m_oGame.GrabStack().FindTopMost(*qCTRegisterClass<qCZ4VideoGs>::MetaClass()) == &a_ro;
    }
    static std::vector<bool> FinishedAtPop() { return qCZ4VideoTestOwnerGs::s_vbFinishedAtPop; }
    // Frames of a_fDt: the scene, the UI's fades, then the states.
    void Frames(unsigned int a_uCount, float a_fDt)
    {
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            qSTime t;
            t.m_fDelta = a_fDt;
            // The states are updated last, so what they pause, show or hide in one frame is taken
            // up by the scene's update and the UI's run in the next.
            m_oScene.GameUpdate(t);
            Run(qSUiFrame(a_fDt));
            m_oGame.GrabStack().Update(t);
            // A stroke lasts for one frame, even within a longer run of Frames. m_bPressed is left
            // alone, so a key set by Hold stays down until Hold(false).
            for (unsigned int a : {qSZ4MenuKeyAction::Validate, qSZ4MenuKeyAction::Skip, qSZ4MenuKeyAction::FullScreen})
            {
                qCInputKeyAction& r = m_oGame.GrabMenuKeyAction(a);
                r.m_bJustStroke = r.m_bEaten = false;
            }
        }
    }
    void Stroke(unsigned int a_uAction) { m_oGame.GrabMenuKeyAction(a_uAction).m_bJustStroke = true; }
    void Hold(bool a_bHeld) { m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Validate).m_bPressed = a_bHeld; }
    qCUIWindow* Element(qCZ4VideoGs const& a_ro, unsigned int a_uPresentation, char const* a_sz) const
    {
        // Null when the presentation has no window. The search goes down the whole tree, which is
        // how SCREEN_MODE_FRAME is found below SKIP_FRAME.
        qCUIWindow* const pRoot = a_ro.GetHolder(a_uPresentation).GetWindow();
        return pRoot ? pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz)) : nullptr;
    }
    bool Is3dOn() const { return m_oCopyLayer.IsEnabled(); }

    qCGameUiDesktop* m_pGameDesktop = nullptr;
    qCZ4Game m_oGame;
    qCPostFxRenderLayer m_oCopyLayer;
    qCZ4RenderPipeline* m_pPipeline = new qCZ4RenderPipeline;
    // Declared after m_oGame, whose reference it keeps, so that it is built after the game and
    // destroyed before it.
    qCZ4VideoHost m_oHost{m_oGame};
    qCZ4Video m_oClip;
    qCGameObject m_oOwner;
    qCTVector<qIVideoDecoder::tFactory> m_vpSavedDecoders;
    qCTVector<qCTString<char>> m_vsSavedExt;
    qCTVector<int> m_viSavedPrio;
    qCRscRequest m_oVideoRequest, m_oMusicRequest;
};

// The default setup: complete screens and a clip of 2 s.
class Z4VideoGs : public qCZ4VideoTestBase
{
};
} // namespace

// A 2 s clip with its track, during the boot: full screen, no switching
// offered, the world drawn only for the first half second, to the end.
TEST_F(Z4VideoGs, PlaysToItsEndFullScreenAndPopsFinished)
{
    // This owner is not a play state, so GetPlayState gives null and the boot's rules apply.
    PushOwner();
    qCZ4VideoGs& ro = PushClip();
    qCVideo* const pVideo = m_oClip.GetVideo();
    qCMusic* const pTrack = m_oClip.GetMainTrack();
    ASSERT_NE(pVideo, nullptr);
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(ro.GetPlayState(), nullptr);
    EXPECT_EQ(ro.GetPresentation(), 1u);
    EXPECT_FALSE(ro.IsFinished());
    EXPECT_EQ(pVideo->m_uDecodeOutput, 1u);
    EXPECT_TRUE(ro.GetHolder(1).IsVisible());
    EXPECT_FALSE(ro.GetHolder(0).IsVisible());
    // Both screens are made ready at the push, the hidden one included: each has its texture and
    // material, and its label has lost the level's text.
    for (unsigned int u = 0; u < 2; ++u)
    {
        EXPECT_EQ(ro.GetHolder(u).GetWindow()->m_pParent,
                  m_pGameDesktop->GetGameUiLayer(c_asZ4GameUiLayerIds[qSZ4GameUiLayer::Video]));
        qCUIPicture* const pPic = static_cast<qCUIPicture*>(Element(ro, u, "VIDEO_PIC"));
        ASSERT_NE(pPic->m_rTexture.Get(), nullptr) << u;
        EXPECT_NE(pPic->m_rMaterial.Get(), nullptr) << u;
        EXPECT_FALSE(Element(ro, u, "SKIP_FRAME")->IsVisible()) << u;
        EXPECT_FALSE(Element(ro, u, "SCREEN_MODE_FRAME")->IsVisible()) << u;
        EXPECT_EQ(std::string(Element(ro, u, "SUBTITLES_LABEL")->m_sTitle.m_sz), "") << u;
    }
    EXPECT_TRUE(pTrack->m_bPlaying);
    EXPECT_EQ(pTrack->m_fVolume, 0.8f);

    // Frames of 1/8 s sum exactly.
    Frames(3, 0.125f);
    // Three frames make 0.375 s, still short of the half second. The fourth reaches exactly 0.5,
    // and in that frame the 3D rendering goes off and the scene is paused.
    EXPECT_TRUE(Is3dOn());
    EXPECT_FALSE(m_oScene.IsPaused());
    Frames(1, 0.125f);
    EXPECT_FALSE(Is3dOn()) << "off once half a second has gone";
    EXPECT_TRUE(m_oScene.IsPaused());
    // Validate does nothing during the boot.
    Hold(true);
    Frames(1, 0.125f);
    Hold(false);
    EXPECT_FALSE(ro.IsSkipPromptShown());
    EXPECT_FALSE(Element(ro, 1, "SKIP_FRAME")->IsVisible());

    // Five frames have run by now: three, one, and the one with Validate held. At 1/8 s a frame
    // the 2 s clip needs 16, and the checks below allow two more. The limit of 40, or 5 s, ends
    // the loop if the video never does.
    unsigned int uFrames = 5;
    while (OnStack(ro) && uFrames < 40)
    {
        // Read before the frame, while the state is known to be on the stack; the frame may pop
        // and destroy it.
        EXPECT_FALSE(ro.IsFinished());
        Frames(1, 0.125f);
        ++uFrames;
    }
    EXPECT_FALSE(OnStack(ro)) << "popped at the end";
    EXPECT_EQ(FinishedAtPop(), std::vector<bool>{true});
    EXPECT_GE(uFrames, 16u) << "not before its 2 s";
    EXPECT_LE(uFrames, 18u);
    // The exit undoes what the half-second mark did, stops the track and leaves neither screen in
    // use. With no play state on the stack, the host must not have been called at all.
    EXPECT_TRUE(Is3dOn());
    EXPECT_FALSE(m_oScene.IsPaused());
    EXPECT_FALSE(pTrack->m_bPlaying);
    EXPECT_EQ(Uses(c_aszZ4VideoScreens[0]) + Uses(c_aszZ4VideoScreens[1]), 0u);
    EXPECT_TRUE(m_oHost.m_vCalls.empty());
}

TEST_F(Z4VideoGs, EachWayItCannotPlayEndsAtOnceFinished)
{
    struct qSCase
    {
        char const* m_szName;
        char const* m_szVideo;                              // null: nothing to load
    };
    for (qSCase const& c : {qSCase{"no video loaded", nullptr}, qSCase{"a clip that does not start", "broken.ogv"}})
    {
        qCZ4Video oVideo;
        if (c.m_szVideo)
            oVideo.m_rVideo.Set("Videos"_qs, qCTStr<char>(c.m_szVideo));
        oVideo.OnGameRegister(m_oOwner);
        // The two cases fail at different points: with nothing to load there is no video object at
        // all, while broken.ogv gives one that then does not start.
        EXPECT_EQ(oVideo.GetVideo() != nullptr, c.m_szVideo != nullptr) << c.m_szName;
        PushOwner();
        qCZ4VideoTestOwnerGs::s_vbFinishedAtPop.clear();
        Push(oVideo);
        Frames(1, 0.1f);
        // One frame is enough to pop the video, and the one state left is the owner. It is popped
        // below so that the next case begins on an empty stack.
        EXPECT_EQ(m_oGame.GrabStack().GetCount(), 1u) << c.m_szName;
        EXPECT_EQ(FinishedAtPop(), std::vector<bool>{true}) << c.m_szName;
        m_oGame.GrabStack().Pop();
        EXPECT_TRUE(Is3dOn()) << c.m_szName;
        EXPECT_EQ(Uses(c_aszZ4VideoScreens[0]) + Uses(c_aszZ4VideoScreens[1]), 0u) << c.m_szName;
        // The fixture unregisters m_oClip alone, so this local record has to be unregistered
        // before it goes out of scope.
        oVideo.OnGameUnregister();
    }
}

namespace
{
class Z4VideoGsWithoutPicture : public qCZ4VideoTestBase, public testing::WithParamInterface<char const*>
{
public:
    // GetParam is static and its value is set before the fixture is built, so it can be used in
    // the base's initializer. The picture count keeps its default.
    Z4VideoGsWithoutPicture() : qCZ4VideoTestBase({GetParam()}) {}
};
} // namespace

// Without the picture, or without the screens at all, nothing can show the video.
TEST_P(Z4VideoGsWithoutPicture, EndsAtOnceFinished)
{
    PushOwner();
    qCZ4VideoGs& ro = PushClip();
    Frames(1, 0.1f);
    EXPECT_FALSE(OnStack(ro));
    EXPECT_EQ(FinishedAtPop(), std::vector<bool>{true});
    // The track itself is present, so this shows that a video which cannot be seen is not left
    // playing as sound alone.
    EXPECT_FALSE(m_oClip.GetMainTrack()->m_bPlaying);
    EXPECT_EQ(Uses(c_aszZ4VideoScreens[0]) + Uses(c_aszZ4VideoScreens[1]), 0u);
}

// VIDEO_PIC keeps both screens and breaks the search for the picture in each; SCREENS is handled
// in VideoLevel, by the levels' names.
INSTANTIATE_TEST_SUITE_P(Missing, Z4VideoGsWithoutPicture, testing::Values("VIDEO_PIC", "SCREENS"));

// In play the player's last choice is the presentation, one past the two taken
// as full screen; the play state's video background goes at the exit.
TEST_F(Z4VideoGs, InPlayStartsInTheStoredPresentationOverHiddenMessageBoxes)
{
    PushPlay();
    qCZ4MessageBoxHud oBoxes;
    ASSERT_TRUE(oBoxes.Create(m_oGame));
    m_oHost.m_pPlayMessageBoxHud = &oBoxes;
    qCUIWindow* const pSubtitle = oBoxes.GetHolder().GetWindow()->FindChildByIdentifierRec("MSG_SUBTITLE"_qs);
    for (unsigned int uStored : {0u, 1u, 7u})
    {
        m_oGame.GrabLocalSettings().m_uVideoPromptIndex = uStored;
        m_oHost.m_vCalls.clear();
        // Shown again in each round, because the round before hid it; otherwise the check below
        // would pass without this push doing anything.
        pSubtitle->_SetVisible(true, true);
        qCZ4VideoGs& ro = PushClip();
        EXPECT_FALSE(pSubtitle->IsVisible()) << "the play state's boxes hidden";
        // Stored values 0 and 1 are taken as they are, and 7 becomes 1.
        unsigned int const uShown = uStored > 1 ? 1 : uStored;
        EXPECT_EQ(ro.GetPresentation(), uShown) << uStored;
        EXPECT_TRUE(ro.GetHolder(uShown).IsVisible()) << uStored;
        EXPECT_FALSE(ro.GetHolder(1 - uShown).IsVisible()) << uStored;
        EXPECT_TRUE(Element(ro, uShown, "SCREEN_MODE_FRAME")->IsVisible()) << "switching is offered in play";
        // Popped long before the clip's end: the host's call belongs to the exit, however the exit
        // comes about.
        m_oGame.GrabStack().Pop();
        EXPECT_EQ(m_oHost.m_vCalls, std::vector<std::string>{"DeactiveVideoBckgrnd"}) << uStored;
    }
    // The boxes are local to this test, while the play state stays on the stack until the
    // fixture's destructor. The host must drop its pointer before they are destroyed.
    m_oHost.m_pPlayMessageBoxHud = nullptr;
    oBoxes.Destroy();
}

// Losing the state's focus or the application's pauses the tracks and the
// picture: the video time stands still until the focus comes back.
TEST_F(Z4VideoGs, LosingFocusPausesTheTracksAndFreezesTheVideoTime)
{
    qCZ4VideoGs& ro = PushClip();
    qCMusic* const pTrack = m_oClip.GetMainTrack();
    Frames(3, 0.1f);
    float const fTime = m_oClip.GetVideo()->GetCurrentTime();
    EXPECT_GT(fTime, 0.0f);

    PushState<qCZ4VideoTestCoverGs>();
    Frames(5, 0.1f);
    EXPECT_TRUE(pTrack->m_bPaused);
    // Compared exactly, since the time must not move at all during the five covered frames.
    EXPECT_EQ(m_oClip.GetVideo()->GetCurrentTime(), fTime);
    m_oGame.GrabStack().Pop();
    Frames(1, 0.1f);
    EXPECT_FALSE(pTrack->m_bPaused);
    EXPECT_GT(m_oClip.GetVideo()->GetCurrentTime(), fTime);

    float const fBefore = m_oClip.GetVideo()->GetCurrentTime();
    // The cover state is gone by now and the video state is on top again, so the application's
    // focus is the one thing missing here.
    qPlatform::SetHasFocusFunction([] { return false; });
    Frames(5, 0.1f);
    EXPECT_TRUE(pTrack->m_bPaused);
    EXPECT_EQ(m_oClip.GetVideo()->GetCurrentTime(), fBefore);
    qPlatform::SetHasFocusFunction(nullptr);
    Frames(1, 0.1f);
    EXPECT_FALSE(pTrack->m_bPaused);
    EXPECT_TRUE(OnStack(ro));
}

namespace
{
class Z4VideoGsLong : public qCZ4VideoTestBase
{
public:
    // 150 pictures last 6 s, which leaves room for the prompt to run out and be called up again,
    // and for the subtitle test's 5.4 s, without the video ending by itself.
    Z4VideoGsLong() : qCZ4VideoTestBase({"", 150}) {}
};
} // namespace

// The tracks play at 0.8 of their level: the same opening of the track mixed
// on the sound library's capture sink alone at full volume, then under the
// video state.
TEST_F(Z4VideoGs, TheTracksPlayAtEightTenths)
{
    PfSoundTest::ResetHooks();
    PfSoundTest::UseCaptureSink(true);
    qCConfigFile oSettings;
    oSettings.Open(qCTStr<char>((m_oArchive.m_oTree / "EngineSettings.ini").c_str()));
    qIEngineModule::tConfigSignal oSignal;
    auto pModule = std::make_unique<qCSoundLibModule>();
    pModule->PreInitialize(oSettings, oSignal);
    pModule->InitializeModule();
    // Each call mixes the next 24000 frames, two floats to a frame, and returns their level. The
    // calls also move playback on, so their order matters.
    auto const Rms = [&pModule]
    {
        std::vector<float> v(2 * 24000);
        EXPECT_EQ(PfSoundTest::MixFrames(pModule->m_pSystem, v.data(), unsigned(v.size() / 2)), PfErr::Ok);
        return PfSoundTest::Rms(v, 0, 0, v.size() / 2);
    };

    m_oClip.OnGameRegister(m_oOwner);
    qCMusic* const pTrack = m_oClip.GetMainTrack();
    ASSERT_NE(pTrack, nullptr);
    pTrack->SetVolume(1.0f);
    pTrack->Play();
    double const dFull = Rms();
    // Stopped so that the video state starts the track afresh and both measurements cover the same
    // opening.
    pTrack->Stop();
    // A sine of amplitude 0.5 has an RMS of about 0.35. The floor of 0.1 makes sure something was
    // heard before the level is used as a divisor.
    ASSERT_GT(dFull, 0.1);

    PushClip();
    double const dUnder = Rms();
    // No frame has run since the push, so the state must have started the track and set its volume
    // by itself as it was pushed.
    EXPECT_NEAR(dUnder / dFull, 0.8, 0.01);
    m_oGame.GrabStack().PopAll();
    EXPECT_LT(Rms(), 1e-6) << "stopped at the exit";

    // The states have been popped by now, so no video is using the module when it goes. Once it is
    // destroyed, the audio singleton is pointed back at the global module for later tests.
    pModule->TerminateModule();
    pModule.reset();
    PfSoundTest::ResetHooks();
    *qCTSingleton<qIAudioModule>::_GrabPointer() = &g_oSoundLibAudioModule;
}

// Validate held shows the prompt for 3 s after its release, fading out in its
// last second; Escape skips only while it shows.
TEST_F(Z4VideoGsLong, ThePromptShowsThreeSecondsAndEscapeSkipsOnlyThen)
{
    // A play state is needed, because Validate does not bring up the prompt during the boot.
    PushPlay();
    m_oGame.GrabLocalSettings().m_uVideoPromptIndex = 1;
    qCZ4VideoGs& ro = PushClip();
    qCUIWindow* const pSkip = Element(ro, 1, "SKIP_FRAME");
    Stroke(qSZ4MenuKeyAction::Skip);
    Frames(1, 0.1f);
    EXPECT_TRUE(OnStack(ro)) << "Escape without the prompt does nothing";
    EXPECT_FALSE(ro.IsFinished());

    Hold(true);
    Frames(1, 0.25f);
    Hold(false);
    EXPECT_TRUE(ro.IsSkipPromptShown());
    EXPECT_TRUE(pSkip->IsVisible());
    EXPECT_FLOAT_EQ(ro.GetSkipPromptTimer(), 2.75f) << "3 s, less the frame";
    Frames(7, 0.25f);                                      // 1.0 s left: the fade starts
    EXPECT_FLOAT_EQ(ro.GetSkipPromptTimer(), 1.0f);
    // The frame stops counting as visible when its fade-out starts, yet the prompt still counts as
    // shown. The two are checked apart because it is the timer, not the frame's visibility, that
    // ends the prompt.
    EXPECT_FALSE(pSkip->IsVisible());
    EXPECT_TRUE(ro.IsSkipPromptShown());
    // Three quarter seconds leave 0.25 s and the fourth brings the timer to 0. Quarters are exact
    // in a float, so the end falls on that very frame.
    Frames(3, 0.25f);
    EXPECT_TRUE(ro.IsSkipPromptShown());
    Frames(1, 0.25f);
    EXPECT_FALSE(ro.IsSkipPromptShown()) << "gone at 0";
    Stroke(qSZ4MenuKeyAction::Skip);
    Frames(1, 0.1f);
    EXPECT_TRUE(OnStack(ro));

    Hold(true);
    Frames(1, 0.1f);
    Hold(false);
    Frames(1, 0.1f);
    // Two frames of 0.1 s after the 3 s were set leave about 2.8 s, so the fade has not begun when
    // Escape comes.
    EXPECT_GT(ro.GetSkipPromptTimer(), 1.0f);
    EXPECT_TRUE(pSkip->IsVisible());
    Stroke(qSZ4MenuKeyAction::Skip);
    Frames(1, 0.1f);
    EXPECT_FALSE(OnStack(ro)) << "skipped";
    EXPECT_EQ(FinishedAtPop(), std::vector<bool>{true});
    EXPECT_EQ(m_oHost.m_vCalls, std::vector<std::string>{"DeactiveVideoBckgrnd"});
}

// Delete while the prompt shows swaps the screens at once and stores the
// choice: the next video of the run starts in it.
TEST_F(Z4VideoGs, DeleteSwitchesThePresentationForThisVideoAndTheNext)
{
    PushPlay();
    m_oGame.GrabLocalSettings().m_uVideoPromptIndex = 1;
    qCZ4VideoGs& ro = PushClip();
    // The stroke is dropped at the end of this frame, so it cannot take effect later when the
    // prompt is up.
    Stroke(qSZ4MenuKeyAction::FullScreen);
    Frames(1, 0.1f);
    EXPECT_EQ(ro.GetPresentation(), 1u) << "nothing without the prompt";

    Hold(true);
    Frames(1, 0.1f);
    Hold(false);
    Stroke(qSZ4MenuKeyAction::FullScreen);
    Frames(1, 0.1f);
    EXPECT_EQ(ro.GetPresentation(), 0u);
    EXPECT_TRUE(ro.GetHolder(0).IsVisible());
    EXPECT_FALSE(ro.GetHolder(1).IsVisible());
    EXPECT_EQ(ro.GetHolder(0).GetWindow()->m_fAlpha, 1.0f) << "at once";
    // The choice is stored at the switch itself, with the video still running, and not at its
    // exit.
    EXPECT_EQ(m_oGame.GetLocalSettings().m_uVideoPromptIndex, 0u);
    float const fTime = m_oClip.GetVideo()->GetCurrentTime();
    Frames(1, 0.1f);
    EXPECT_GT(m_oClip.GetVideo()->GetCurrentTime(), fTime) << "the video goes on in the other screen";
    m_oGame.GrabStack().Pop();

    // The setting was 1 when the test began, so starting in 0 shows that the value stored by the
    // switch was read.
    qCZ4VideoGs& roNext = PushClip();
    EXPECT_EQ(roNext.GetPresentation(), 0u);
}


// A line from 2 s to 5 s shows in that window on both screens; with subtitles
// off it never shows but the lines still advance.
TEST_F(Z4VideoGsLong, ALineShowsInItsWindowAndAdvancesWithSubtitlesOff)
{
    for (bool bSubtitles : {true, false})
    {
        m_oGame.GrabLocalSettings().m_bSubtitles = bSubtitles;
        m_oClip.OnGameRegister(m_oOwner);
        qCZ4VideoGs& ro = Push(m_oClip);
        // The first number is the line's length and the other two its start and end: 5 - 2 = 3 s.
        // The second line starts at 5.5 s, after the loop's last frame at about 5.4 s, so it is
        // never due and simply stands as the next line.
        ro.AddDialogLine("Hello"_qs, 3.0f, 2.0f, 5.0f);
        ro.AddDialogLine("Later"_qs, 0.5f, 5.5f, 6.0f);
        std::string sSeen;
        bool bWasShown = false;
        for (unsigned int u = 0; u < 54; ++u)
        {
            Frames(1, 0.1f);
            float const fTime = m_oClip.GetVideo()->GetCurrentTime();
            bool const bShown = Element(ro, 1, "SUBTITLES_LABEL")->IsVisible();
            // The margins of 0.05 s are half a frame. Nothing is checked nearer to 2 s or 5 s,
            // where the rounding of the added frame times would decide the result.
            if (fTime >= 2.05f && fTime < 4.95f)
            {
                EXPECT_EQ(bShown, bSubtitles) << fTime;
            }
            else if (fTime < 1.95f || (fTime >= 5.05f && fTime < 5.45f))
            {
                EXPECT_FALSE(bShown) << fTime;
            }
            EXPECT_EQ(Element(ro, 0, "SUBTITLES_LABEL")->IsVisible(), bShown) << "both screens, " << fTime;
            bWasShown = bWasShown || bShown;
            // Overwritten in each frame, so the last frame's text remains. At about 5.4 s the
            // label is already hidden but still holds "Hello"; with subtitles off it was never
            // filled.
            sSeen = Element(ro, 1, "SUBTITLES_LABEL")->m_sTitle.m_sz;
            if (fTime < 4.95f)
            {
                EXPECT_EQ(ro.GetNextLine(), 0u) << fTime;
            }
            else if (fTime >= 5.05f)
            {
                EXPECT_EQ(ro.GetNextLine(), 1u) << fTime;
            }
        }
        EXPECT_EQ(bWasShown, bSubtitles);
        EXPECT_EQ(sSeen, bSubtitles ? "Hello" : "");
        m_oGame.GrabStack().Pop();
    }
}

// A screen without its label offers no subtitles, without its skip frame no
// skipping; the video plays all the same.
namespace
{
class Z4VideoGsWithout : public qCZ4VideoTestBase, public testing::WithParamInterface<char const*>
{
public:
    Z4VideoGsWithout() : qCZ4VideoTestBase({GetParam()}) {}
};
} // namespace

TEST_P(Z4VideoGsWithout, TheMissingElementsFeatureIsNotOffered)
{
    std::string const sWithout = GetParam();
    PushPlay();
    m_oGame.GrabLocalSettings().m_uVideoPromptIndex = 1;
    qCZ4VideoGs& ro = PushClip();
    // The line's window ends at 0.5 s and the eight frames make 0.8 s, so with a label the state
    // has moved past it by the check.
    ro.AddDialogLine("Hello"_qs, 0.5f, 0.0f, 0.5f);
    Frames(8, 0.1f);
    EXPECT_TRUE(OnStack(ro));
    EXPECT_EQ(ro.GetNextLine(), sWithout == "SUBTITLES_LABEL" ? 0u : 1u) << "no label: the lines stay";
    Hold(true);
    Frames(1, 0.1f);
    Hold(false);
    EXPECT_EQ(ro.IsSkipPromptShown(), sWithout != "SKIP_FRAME");
    Stroke(qSZ4MenuKeyAction::Skip);
    Frames(1, 0.1f);
    EXPECT_EQ(OnStack(ro), sWithout == "SKIP_FRAME") << "skipped only with its frame";
}

// SCREEN_MODE_FRAME changes none of the expectations: without it the lines still advance and
// skipping still works.
INSTANTIATE_TEST_SUITE_P(Elements, Z4VideoGsWithout, testing::Values("SUBTITLES_LABEL", "SKIP_FRAME", "SCREEN_MODE_FRAME"));

// ---- The record -------------------------------------------------------------------------

// Minor 1 stores the second track; minor 0 data leaves it empty.
TEST(Z4Video, StoresItsReferencesAndOlderDataLacksTheSecondTrack)
{
    qCZ4Video o;
    o.m_rVideo.Set("Videos"_qs, "Intro.ogv"_qs);
    o.m_rMainTrack.Set("Videos"_qs, "Intro.ogg"_qs);
    o.m_rSecondTrack.Set("Videos"_qs, "Intro_FR.ogg"_qs);
    for (bool bBinary : {true, false})
    {
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        qCZ4Video oBack;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oBack)) << bBinary;
        EXPECT_EQ(std::string(oBack.m_rVideo.m_sStreamId.m_sz), "Intro.ogv");
        EXPECT_EQ(std::string(oBack.m_rMainTrack.m_sStreamId.m_sz), "Intro.ogg");
        EXPECT_EQ(std::string(oBack.m_rSecondTrack.m_sStreamId.m_sz), "Intro_FR.ogg");
    }
    std::string const sText = SaveText(o);
    // The class's id and version as they stand in the saved text's header, 16 characters in all.
    // The replacement has the same length, so nothing else in the text shifts.
    size_t const uAt = sText.find("[264852448](1.1)");
    ASSERT_NE(uAt, std::string::npos) << sText;
    std::string sMinor0 = sText;
    // The second track's strings stay in the text. The version alone must keep them from being
    // read, and the load must still succeed.
    sMinor0.replace(uAt, 16, "[264852448](1.0)");
    qCZ4Video oOld;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sMinor0.data()), sMinor0.size(), oOld));
    EXPECT_EQ(std::string(oOld.m_rMainTrack.m_sStreamId.m_sz), "Intro.ogg");
    EXPECT_TRUE(oOld.m_rSecondTrack.IsEmpty());
    // Cut short: refused.
    for (size_t uCut : {size_t(5), size_t(20)})
    {
        // The last uCut bytes are taken off, and the load must report failure instead of accepting
        // a partly read record.
        std::string const s = SaveBinary(o).substr(0, SaveBinary(o).size() - uCut);
        qCZ4Video oCut;
        EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oCut)) << uCut;
    }
}
// Hand-written stored forms: the video, the main track, then (minor 1) the
// second track, each an archive then an entry.
TEST(Z4Video, LoadsHandWrittenFormsOfBothMinors)
{
    // The header is fixed but for the minor digit. The caller must pass field lines that match
    // that minor: six strings for 1, four for 0.
    auto const fnText = [](char a_cMinor, char const* a_szFields)
    {
        return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n*Class0=qCZ4Video[264852448](1.") +
               a_cMinor + ")<[1941868]\n*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" +
               a_szFields + "}\n";
    };
    struct Row
    {
        std::string m_sText;
        char const* m_aszExpected[6];
    } const aRows[] = {
        {fnText('1', "s|=ArcV\ns|=Clip.ogv\ns|=ArcM\ns|=Main.ogg\ns|=ArcS\ns|=Voice.ogg\n"),
         {"ArcV", "Clip.ogv", "ArcM", "Main.ogg", "ArcS", "Voice.ogg"}},
        {fnText('0', "s|=ArcV\ns|=Clip.ogv\ns|=ArcM\ns|=Main.ogg\n"), {"ArcV", "Clip.ogv", "ArcM", "Main.ogg", "", ""}},
    };
    for (Row const& r : aRows)
    {
        qCZ4Video o;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(r.m_sText.data()), r.m_sText.size(), o))
            << r.m_sText;
        // In stored order, since reference u is compared with the expected strings 2 * u (archive)
        // and 2 * u + 1 (entry).
        qCResourceRef const* const apRefs[] = {&o.m_rVideo, &o.m_rMainTrack, &o.m_rSecondTrack};
        for (unsigned int u = 0; u < 3; ++u)
        {
            // EXPECT_STREQ tells a null pointer from an empty string, so a null one is turned into
            // an empty one before it is compared.
            EXPECT_STREQ(apRefs[u]->m_sArchiveId.m_sz ? apRefs[u]->m_sArchiveId.m_sz : "", r.m_aszExpected[2 * u]) << u;
            EXPECT_STREQ(apRefs[u]->m_sStreamId.m_sz ? apRefs[u]->m_sStreamId.m_sz : "", r.m_aszExpected[2 * u + 1]) << u;
        }
    }
}
