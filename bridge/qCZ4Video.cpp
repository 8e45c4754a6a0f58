// The video record, and the video state: its two screens, the video drawn
// into a texture, the tracks, the skip prompt, the subtitles and the pop.
#include "bridge/qCZ4Video.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qIZ4FrontEndHost.h"
#include "bridge/qZ4Common.h"

// Plays a video over the game: a stored record loads the video and its tracks, and a game state
// runs them. OnEnter builds both screens and starts video and sound, PostUpdate then draws the
// picture and handles the skip prompt and subtitles, and OnExit gives everything back. Both
// screens show the same texture and m_uPresentation picks the visible one, so switching does not
// restart the video. Setup has to come before the state is entered.
qIMPLEMENT_CLASS(qCZ4Video);
qIMPLEMENT_CLASS(qCZ4VideoGs);

// ---- The record -------------------------------------------------------------------

void qCZ4Video::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Video"_qs);
    a_roMetaClass.SetIcon(qIcons::Video);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

bool qCZ4Video::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Saving writes the current minor, while loading goes by the minor found in the data. The
    // order of the calls below is the stored format and has to stay.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!m_rVideo.Serialize(a_roSerializer, "Video") || !m_rMainTrack.Serialize(a_roSerializer, "SoundTrack"))
        return false;
    // Data of version 1.0 stops here with success and no second track is read; from 1.1 on a
    // failed read of it fails the whole load.
    return uMinor < 1 || m_rSecondTrack.Serialize(a_roSerializer, "SoundTrack2");
}

void qCZ4Video::OnGameRegister(qCGameObject&)
{
    if (!m_rVideo.GetResource())
        m_rVideo.Load();
    if (!m_rMainTrack.GetResource())
        m_rMainTrack.Load();
    if (!m_rSecondTrack.GetResource())
        m_rSecondTrack.Load();
}

void qCZ4Video::OnGameUnregister()
{
    m_rVideo.Unload();
    m_rMainTrack.Unload();
    m_rSecondTrack.Unload();
}

// ---- The state ----------------------------------------------------------------------

qCResourceRef const qCZ4VideoGs::c_arScreens[c_uPresentationCount] = {
    qCResourceRef("Ui"_qs, "InGame/VideoUiDesc.level.ot"_qs, nullptr),
    qCResourceRef("Ui"_qs, "InGame/VideoFullScreenUiDesc.level.ot"_qs, nullptr)};
qCResourceRef const qCZ4VideoGs::c_rDecodeMaterial("Videos"_qs, "VideoDecode.mat.ot"_qs,
                                                   qCTRegisterClass<qCMaterial>::MetaClass());

namespace
{
// The decode output the decoding material reads.
constexpr unsigned int c_uZ4VideoDecodeOutput = qEVideoDecodeOutput::YUV;
} // namespace

// Only bare pointers are kept, and OnExit still uses both, so scene and record have to live until
// the state has been left.
void qCZ4VideoGs::Setup(qCGameScene& a_roScene, qCZ4Video const& a_roVideo)
{
    m_pScene = &a_roScene;
    m_pVideoObject = &a_roVideo;
}

void qCZ4VideoGs::AddDialogLine(qCTString<char> const& a_rsText, float a_fDuration, float a_fStart, float a_fEnd)
{
    qCZ4Dialogue& roLine = m_vLines.Add();
    roLine.m_sText = a_rsText;
    roLine.m_fDuration = a_fDuration;
    roLine.m_fStart = a_fStart;
    roLine.m_fEnd = a_fEnd;
}

// Only marks the end and asks for the pop; the cleanup waits for OnExit. Callers that can come by
// again test m_bFinished first, so the pop is not asked for twice.
void qCZ4VideoGs::_Finish()
{
    m_bFinished = true;
    AskPopThisStateRec();
}

void qCZ4VideoGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    m_f3dOffTimer = c_f3dOffDelay;
    qCZ4Game& roGame = qZ4GetGame(*this);

    m_pPlayState = qZ4FrontEnd::GetPlayGameState();
    // The logos play full screen; in play the player's last choice holds.
    m_uPresentation = m_pPlayState ? roGame.GetLocalSettings().m_uVideoPromptIndex : 1;
    // The index comes from the stored settings and picks an entry of m_aoScreens, so anything
    // above 1 is brought back to full screen.
    if (m_uPresentation > 1)
        m_uPresentation = 1;

    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCUIWindow* const pLayer = pDesktop ? pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Video)) : nullptr;
    if (m_pScene && pLayer)
        for (unsigned int u = 0; u < c_uPresentationCount; ++u)
            m_aoScreens[u].m_oHolder.CreateGameUiFromLevel(*m_pScene, c_arScreens[u], *pLayer, pDesktop->GetRootRect());

    qCVideo* const pVideo = m_pVideoObject ? m_pVideoObject->GetVideo() : nullptr;
    // No record, or a record whose video is not loaded: there is nothing to play. Screens already
    // created above are destroyed in OnExit.
    if (!pVideo)
    {
        _Finish();
        return;
    }
    // Has to match the decoding material, which turns this output into the picture.
    pVideo->m_uDecodeOutput = c_uZ4VideoDecodeOutput;
    m_pVideo = pVideo;
    if (!m_pVideo->Start(false, 0.0f))
        _Finish();
    else
    {
        // One texture serves both screens, so the hidden one is up to date when the player
        // switches.
        qCTResourcePtr<qCTexture> const pTexture = m_pVideo->CreateTexture();
        m_pDecodeMaterial = qCMaterial::Request(c_rDecodeMaterial, qCRscRequest::Default);
        for (unsigned int u = 0; u < c_uPresentationCount; ++u)
        {
            qSScreen& ro = m_aoScreens[u];
            qCUIWindow* const pRoot = ro.m_oHolder.GetWindow();
            if (pRoot)
            {
                ro.m_pLabel = pRoot->FindChildByIdentifierRecT<qCUILabel>("SUBTITLES_LABEL"_qs);
                ro.m_pSkipFrame = pRoot->FindChildByIdentifierRec("SKIP_FRAME"_qs);
                ro.m_pPicture = pRoot->FindChildByIdentifierRecT<qCUIPicture>("VIDEO_PIC"_qs);
            }
            // Without a play state there is no switching to offer.
            if (!m_pPlayState && ro.m_pSkipFrame)
                if (qCUIWindow* const pMode = ro.m_pSkipFrame->FindChildByIdentifierRec("SCREEN_MODE_FRAME"_qs))
                    pMode->_SetVisible(false, true);
            if (ro.m_pLabel)
                ro.m_pLabel->SetTitle(qCTStr<char>());
            // Both screens need a picture and the texture, even the one not chosen, since a switch
            // may bring it up. If either lacks them the video is finished, and the test of
            // m_bFinished keeps the second pass from asking again.
            if (ro.m_pPicture && pTexture.Get())
            {
                ro.m_pPicture->SetTexture(pTexture.Get());
                ro.m_pPicture->m_rMaterial = m_pDecodeMaterial;
                ro.m_pPicture->SetPixelUVs(m_pVideo->GetDisplayRect(), *pTexture.Get());
                ro.m_pTexture = pTexture;
                // The prompt starts hidden and comes up only when _UpdateSkipPrompt sees the key.
                if (ro.m_pSkipFrame)
                    ro.m_pSkipFrame->_SetVisible(false, true);
            }
            else if (!m_bFinished)
                _Finish();
            ro.m_oHolder.SetVisibleRightNow(false);
        }
        // The loop has hidden both screens, so exactly the chosen one shows.
        m_aoScreens[m_uPresentation].m_oHolder.SetVisible(true);

        for (qCMusic* pTrack : {m_pVideoObject->GetMainTrack(), m_pVideoObject->GetSecondTrack()})
            if (pTrack)
            {
                // Set before Play, so the track does not start at another volume.
                pTrack->SetVolume(c_fTrackVolume);
                pTrack->Play();
            }
    }
    if (m_pPlayState)
        if (qCZ4MessageBoxHud* const pHud = qZ4FrontEnd::GetPlayMessageBoxHud())
            pHud->HideAll();
}

void qCZ4VideoGs::_SetTracksPaused(bool a_bPaused)
{
    if (!m_pVideoObject)
        return;
    for (qCMusic* pTrack : {m_pVideoObject->GetMainTrack(), m_pVideoObject->GetSecondTrack()})
        if (pTrack)
            pTrack->SetPaused(a_bPaused);
}

void qCZ4VideoGs::PostUpdate(qSTime const& a_rt)
{
    qCZ4Game& roGame = qZ4GetGame(*this);
    if (m_f3dOffTimer > 0.0f)
    {
        // Runs the block below once: from 0.5 with frames of 0.02 s the timer reaches zero after
        // about 25 frames, and the outer test then keeps it out. OnExit undoes both the
        // switched-off rendering and the pause.
        m_f3dOffTimer -= a_rt.m_fDelta;
        // From here the video covers the world: no need to draw it.
        if (m_f3dOffTimer <= 0.0f)
        {
            if (qCZ4RenderPipeline* const pPipeline = roGame.GetRenderPipeline())
                pPipeline->Enable3dRendering(false);
            if (m_pScene)
                m_pScene->GamePause(true);
        }
    }
    // Without focus the video is not advanced either, so sound and picture stop together. The
    // countdown above goes on regardless.
    if (!HasFocus(false) || !qPlatform::HasFocus())
    {
        _SetTracksPaused(true);
        return;
    }
    _SetTracksPaused(false);
    if (m_uPresentation > 1)
        m_uPresentation = 1;

    // Comes before the screen is picked below because it may switch the presentation; the frame is
    // then drawn for the new one.
    _UpdateSkipPrompt(a_rt.m_fDelta);

    qSScreen& roScreen = m_aoScreens[m_uPresentation];
    if (m_pVideo && roScreen.m_pTexture.Get())
    {
        m_pVideo->UpdateRendering(roScreen.m_pTexture.Get(), a_rt.m_fDelta);
        if (m_pVideo->IsFinished() && !m_bFinished)
            _Finish();
    }
    // Comes last so that the lines follow the video time as this frame's UpdateRendering left it.
    _UpdateSubtitles();
}

void qCZ4VideoGs::_UpdateSkipPrompt(float a_fDelta)
{
    qCUIWindow* const pSkip = m_aoScreens[m_uPresentation].m_pSkipFrame;
    if (!pSkip)
        return;
    qCZ4Game& roGame = qZ4GetGame(*this);
    // Tests for a held key, not a fresh stroke, so the prompt's time is refilled for as long as
    // the key is down.
    if (m_pPlayState && roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Validate).GetPressed())
    {
        pSkip->_SetVisible(true, false);
        m_fSkipPromptTimer = m_fSkipPromptDuration;
        m_bSkipPrompt = true;
    }
    // Skip and switch count only while the prompt is up, so a stray key does not end the video.
    // Skip is looked at first: with both stroked in one frame the video ends and the presentation
    // stays.
    if (m_bSkipPrompt && m_pPlayState)
    {
        qCInputKeyAction& roSkip = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Skip);
        qCInputKeyAction& roSwitch = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::FullScreen);
        if (roSkip._GetAndEat(roSkip.GetJustStroke()))
        {
            if (!m_bFinished)
                _Finish();
        }
        else if (roSwitch._GetAndEat(roSwitch.GetJustStroke()))
        {
            m_aoScreens[m_uPresentation].m_oHolder.SetVisibleRightNow(false);
            // Swaps 0 and 1, which relies on the index having been limited to 1 before.
            m_uPresentation = 1 - m_uPresentation;
            m_aoScreens[m_uPresentation].m_oHolder.SetVisibleRightNow(true);
            // Kept in the settings, so the next video during play opens the same way.
            roGame.GrabLocalSettings().m_uVideoPromptIndex = m_uPresentation;
        }
    }
    if (m_fSkipPromptTimer > 0.0f)
    {
        m_fSkipPromptTimer -= a_fDelta;
        // With 3 s at the start the prompt stands for 2 s and is told to hide at 1 s left. The
        // keys still work during the fade, until the timer reaches zero.
        if (m_fSkipPromptTimer <= c_fSkipPromptFadeOut)
            pSkip->_SetVisible(false, false);
        if (m_fSkipPromptTimer <= 0.0f)
        {
            m_fSkipPromptTimer = 0.0f;
            m_bSkipPrompt = false;
        }
    }
}

// Sets the labels of both screens, so a switch in the middle of a line finds the right state.
void qCZ4VideoGs::_ShowLabels(bool a_bShow)
{
    for (qSScreen& ro : m_aoScreens)
        if (ro.m_pLabel)
            ro.m_pLabel->_SetVisible(a_bShow, false);
}

void qCZ4VideoGs::_UpdateSubtitles()
{
    // Also covers the time after the last line, and a screen without a label.
    if (m_uNextLine >= m_vLines.GetLength() || !m_aoScreens[m_uPresentation].m_pLabel || !m_pVideo)
        return;
    qCZ4Dialogue const& roLine = m_vLines[m_uNextLine];
    float const fTime = m_pVideo->GetCurrentTime();
    // Only the next line is looked at, which is why lines have to come in time order. For a line
    // from 2 to 5 s: hidden at 1.9, shown from 2.0, and at 5.0 hidden again with the index moved
    // on. A call passes at most one line, so several expired lines take a frame each.
    if (fTime < roLine.m_fStart)
        _ShowLabels(false);
    else if (fTime < roLine.m_fEnd)
    {
        if (qZ4GetGame(*this).GetLocalSettings().m_bSubtitles)
        {
            for (qSScreen& ro : m_aoScreens)
                if (ro.m_pLabel)
                    ro.m_pLabel->SetTitle(roLine.m_sText);
            _ShowLabels(true);
        }
    }
    else
    {
        _ShowLabels(false);
        ++m_uNextLine;
    }
}

void qCZ4VideoGs::OnExit(qSTime const& a_rt)
{
    qCZ4Game& roGame = qZ4GetGame(*this);
    if (qCZ4RenderPipeline* const pPipeline = roGame.GetRenderPipeline())
        pPipeline->Enable3dRendering(true);
    // The video may end before the countdown has paused the scene, so the pause is lifted only if
    // there is one.
    if (m_pScene && m_pScene->IsPaused())
        m_pScene->GamePause(false);
    if (m_pPlayState)
        qZ4FrontEnd::DeactiveVideoBckgrnd(*m_pPlayState);
    m_pPlayState = nullptr;

    m_vLines.Clear();
    m_uNextLine = 0;
    if (m_pVideoObject)
        for (qCMusic* pTrack : {m_pVideoObject->GetMainTrack(), m_pVideoObject->GetSecondTrack()})
            if (pTrack)
                pTrack->Stop();
    // Stop is given the texture, so it has to run before the loop below releases it.
    if (m_pVideo)
        m_pVideo->Stop(m_aoScreens[m_uPresentation].m_pTexture.Get());
    m_pVideo = nullptr;
    for (qSScreen& ro : m_aoScreens)
    {
        // The picture lets go of the texture before the screen's reference to it is dropped.
        if (ro.m_pPicture)
            ro.m_pPicture->SetTexture(nullptr);
        ro.m_pTexture = qCTResourcePtr<qCTexture>();
        ro.m_pPicture = nullptr;
        ro.m_pLabel = nullptr;
        ro.m_pSkipFrame = nullptr;
        // Destroys the windows that the picture, label and skip frame pointers led to, which is
        // why those are cleared first.
        ro.m_oHolder.DestroyGameUi();
    }
    m_pDecodeMaterial = qCTResourcePtr<qCMaterial>();
    m_pScene = nullptr;
    qIGameState::OnExit(a_rt);
}
