/*
 * Runs the end of the game as a chain of steps: the end video, the new spawn point, the credits,
 * then the pop of the play state. PreUpdate starts at most one step each time it runs with the
 * focus, and the flags for video, spawn point and credits tell it where the chain stands. The
 * video and the credits are child states, and their flags are set only once such a child has been
 * seen on the stack, either while this state lacks the focus or when a child is leaving. The HUD
 * is set black on entry and again on each focused update.
 */
#include "bridge/qCZ4EndGameGs.h"

#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qStringFormat.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4RootSettingGo.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EndGameGs);

// Base name for the video and both of its audio tracks; its trailing digits also give their
// folder.
qCTStr<char> const qCZ4EndGameGs::c_sVideoBase = "W_V18"_qs;

namespace
{
// Points the reference at a file of the video archive and loads it only if the reference does not
// already give a resource.
template <class T>
void qZ4EndGameRequest(qCTResourceRef<T>& a_rRef, qCTString<char> const& a_rsName)
{
    a_rRef = qCResourceRef(c_sZ4VideoArchive, a_rsName, nullptr);
    if (!a_rRef.GetResource())
        a_rRef.Load();
}

bool qZ4EndGameIsDigit(char a_c)
{
    return a_c >= '0' && a_c <= '9';
}
} // namespace

// Takes the last two characters when both are digits, otherwise the last one alone, and adds a
// backslash: "W_V18" gives "18\" and "W_V7" gives "7\". An empty base gives an empty folder.
void qCZ4EndGameGs::BuildVideoFolder(qCTStr<char> const& a_rsBase, qCTString<char>& a_rsFolder)
{
    a_rsFolder.Clear();
    unsigned int const uLength = a_rsBase.GetLength();
    if (uLength == 0)
        return;
    bool const bTwo = uLength >= 2 && qZ4EndGameIsDigit(a_rsBase.m_sz[uLength - 2]) && qZ4EndGameIsDigit(a_rsBase.m_sz[uLength - 1]);
    unsigned int const uFrom = bTwo ? uLength - 2 : uLength - 1;
    qStringBlindFormat(a_rsFolder, "{}\\", qCTStr<char>(a_rsBase.m_sz + uFrom, uLength - uFrom));
}

void qCZ4EndGameGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    _SetHudBlack();
}

void qCZ4EndGameGs::_SetHudBlack()
{
    if (qCZ4PlayGs* const pPlay = qCZ4PlayGs::FindTopMost(GetGame()))
        pPlay->GetHud().SetScreenBlackAtFirstFrameAndNow();
}

void qCZ4EndGameGs::PreUpdate(qSTime const&)
{
    // Without the focus no step may start; the update only records which child is on the stack.
    if (!HasFocus(false))
    {
        _NoteShownSteps();
        return;
    }
    _SetHudBlack();
    if (!m_bVideoShown)
        _LaunchEndGameVideo();
    else if (!m_bSpawnPointSet)
    {
        _SaveCheckpoint();
        // Set even when _SaveCheckpoint found no settings and changed nothing; otherwise the chain
        // would stay on this step and never reach the credits.
        m_bSpawnPointSet = true;
    }
    else if (!m_bCreditsShown)
        _LaunchCredits();
    else if (qCZ4PlayGs* const pPlay = qCZ4PlayGs::FindTopMost(GetGame()))
        pPlay->AskPopThisStateRec();
    else
        AskPopThisStateRec();
}

void qCZ4EndGameGs::_NoteShownSteps()
{
    // A step counts as shown once its state stands on the stack above this one.
    if (HasFocus(false) || !m_pStack)
        return;
    if (!m_bVideoShown && m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4VideoGs>::MetaClass()))
        m_bVideoShown = true;
    if (!m_bCreditsShown && m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCGameCreditsGs>::MetaClass()))
        m_bCreditsShown = true;
}

void qCZ4EndGameGs::OnChildPoping(qSTime const&)
{
    // A child that cannot run (a video that does not play) leaves within the
    // frame that pushed it, before any update of ours: it is seen here, or
    // its step would start again and again.
    _NoteShownSteps();
}

void qCZ4EndGameGs::_LaunchEndGameVideo()
{
    qCTString<char> sFolder;
    BuildVideoFolder(c_sVideoBase, sFolder);
    qCTStr<char> const sF(sFolder), sB(c_sVideoBase);
    qCTString<char> sVideo, sMain, sLanguage;
    // With base "W_V18" the names are "18\W_V18.ogv", "18\W_V18_MainAudio.ogg" and "18\W_V18_"
    // followed by the language symbol and ".ogg".
    qStringBlindFormat(sVideo, "{}{}.ogv", sF, sB);
    qStringBlindFormat(sMain, "{}{}_MainAudio.ogg", sF, sB);
    unsigned int const uLanguage = unsigned(qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind));
    qStringBlindFormat(sLanguage, "{}{}_{}.ogg", sF, sB,
                       qSLanguage::GetSymbol(uLanguage < qSLanguage::GetValuesCount() ? uLanguage : 0u));

    qZ4EndGameRequest(m_oVideo.m_rVideo, sVideo);
    qZ4EndGameRequest(m_oVideo.m_rMainTrack, sMain);
    qZ4EndGameRequest(m_oVideo.m_rSecondTrack, sLanguage);
    qCMusic const* const pTrack = m_oVideo.GetSecondTrack();
    // A track that is missing, not loaded or replaced by a default resource counts as absent, and
    // the track of language 0 is requested in its place.
    if (!pTrack || pTrack->GetResourceState() != qIResource::Loaded || pTrack->m_bDefaultLoaded)
    {
        sLanguage.Clear();
        qStringBlindFormat(sLanguage, "{}{}_{}.ogg", sF, sB, qSLanguage::GetSymbol(0));
        qZ4EndGameRequest(m_oVideo.m_rSecondTrack, sLanguage);
    }

    qCZ4VideoGs* const pVideo = qCTRegisterClass<qCZ4VideoGs>::MetaClass()->CreateObjectPtrT<qCZ4VideoGs>();
    if (qCGameScene* const pScene = qZ4GetGame(*this).GetGameScene())
        pVideo->Setup(*pScene, m_oVideo);
    // m_bVideoShown is not set here: _NoteShownSteps does that once the child is really on the
    // stack.
    AskPushChildState(*pVideo);
}

void qCZ4EndGameGs::_SaveCheckpoint()
{
    // Without the root settings level there is no name to go back to: the
    // profile keeps its spawn point.
    qCZ4RootGs const* const pRoot =
        m_pStack ? static_cast<qCZ4RootGs const*>(m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()))
                 : nullptr;
    qCZ4RootSettingGo const* const pSettings = pRoot ? pRoot->m_pRootSettingsGo : nullptr;
    if (!pSettings)
        return;
    qZ4GetGame(*this).GrabProfile().ForceCurSpawnPoint(qCTStr<char>(pSettings->GetSpawnPointName()));
}

void qCZ4EndGameGs::_LaunchCredits()
{
    // Keeps a second credits page from being pushed while one is already on the stack.
    if (!m_pStack || m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCGameCreditsGs>::MetaClass()))
        return;
    qCZ4Game& roGame = qZ4GetGame(*this);
    qCGameScene* const pScene = roGame.GetGameScene();
    if (!pScene)
        return;
    qCZ4RootGs const* const pRoot =
        static_cast<qCZ4RootGs const*>(m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()));
    // Without the root (or its settings level) the page opens with no line.
    static qCGameCredits const s_oNoCredits;
    qCGameCreditsGs* const p = qCTRegisterClass<qCGameCreditsGs>::MetaClass()->CreateObjectPtrT<qCGameCreditsGs>();
    p->Setup(roGame, *pScene, pRoot ? pRoot->GetGameCredits() : s_oNoCredits);
    p->SetupCreditDesc(qCZ4RootGs::GetCreditUiDesc(), qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Video));
    for (qSGameCreditsLineType::EType e :
         {qSGameCreditsLineType::BigTitle, qSGameCreditsLineType::Title, qSGameCreditsLineType::Name})
        p->SetupLineCreditDesc(e, qCZ4RootGs::GetLineCreditUiDesc(e));
    // The credits page shares the menu's own cancel, down and up actions, so it answers to the
    // same keys as the menus.
    p->SetupInputs(roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel), roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Down),
                   roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Up));
    AskPushChildState(*p);
}
