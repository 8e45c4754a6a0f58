// The end of the game once the last level is over: the screen kept black,
// the ending video, the profile's spawn point put back where a later
// continue starts, the credits, then the play state left for the main menu.
// Each step runs in a focused frame, after the child of the step before has
// gone. Main thread only.
#pragma once

#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qString.h"
#include "bridge/qCZ4Video.h"

class qCZ4EndGameGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4EndGameGs, qIGameState, 268588921)

public:
    static qCTStr<char> const c_sVideoBase;                    // "W_V18"

    qCZ4EndGameGs() = default;
    qCZ4EndGameGs(qCZ4EndGameGs const&) = delete;
    qCZ4EndGameGs& operator=(qCZ4EndGameGs const&) = delete;
    ~qCZ4EndGameGs() override = default;

    void OnEnter(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnChildPoping(qSTime const& a_rt) override;

    // The base's last two characters when both are digits, else its last
    // one, then one backslash; empty for an empty base.
    static void BuildVideoFolder(qCTStr<char> const& a_rsBase, qCTString<char>& a_rsFolder);

    qCZ4Video const& GetVideo() const { return m_oVideo; }
    bool IsVideoShown() const { return m_bVideoShown; }
    bool IsSpawnPointSet() const { return m_bSpawnPointSet; }
    bool AreCreditsShown() const { return m_bCreditsShown; }

    void _LaunchEndGameVideo();
    void _LaunchCredits();
    void _SaveCheckpoint();

private:
    void _SetHudBlack();
    void _NoteShownSteps();

    qCZ4Video m_oVideo;
    bool m_bVideoShown = false;
    bool m_bSpawnPointSet = false;
    bool m_bCreditsShown = false;
};
