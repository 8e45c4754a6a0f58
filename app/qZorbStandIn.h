// Until the bridge's game exists, the program runs the OpenGL engine with a
// stand-in game and root state under class ids of the program's own. The game
// clears the main view with a new colour each frame, so a frame shows that the
// engine draws and presents. Started with "-video <clip.ogv>", it first plays
// the clip centred in the window through the 2D module. When the resource
// tree holds a game-engine game ("K/GAME.KWN"), the root state runs it, one
// game-engine frame per frame, and the main view draws the game scene over
// the game's clear, whose colour then stays fixed. A scaffold until the play
// state exists. Main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qTexture.h"
#include "Common/Video/qVideo.h"
#include "bridge/qCZ4RootGs.h"

// Class ids of the stand-in game and root state (the game's own are taken by
// the bridge's classes, which do not exist yet).
constexpr unsigned int c_uZorbStandInGameClassId = 4000000001u;
constexpr unsigned int c_uZorbStandInRootGsClassId = 4000000002u;

class qCZorbStandInGame : public qIGame
{
    qDECLARE_CLASS(qCZorbStandInGame, qIGame, c_uZorbStandInGameClassId)

public:
    // The colour of frame N: red steps by 7/255 a frame, green 64/255 and
    // blue 192/255 stay, so a picture of the window tells it is one of them.
    static qCColor FrameColor(unsigned int a_uFrame);
    // The clip's next picture while it plays; afterwards clears the main view
    // (colour and depth), in FrameColor(0) while m_bFixedClear holds.
    void PostUpdate(qSTime const& a_rt) override;
    void Stopping() override;                       // a clip still playing ends with the game

    // The path after "-video" (or "-video=path") on the command line, or null.
    static char const* FindVideoArgument();
    bool StartVideo(char const* a_szPath);          // false when the clip cannot be played
    void EndVideo();                                // the texture goes while the context lives
    bool IsPlayingVideo() const { return m_pVideoTexture.Get() != nullptr; }

    unsigned int m_uFrame = 0;
    bool m_bVideoLooked = false;                    // the command line was read for a clip
    bool m_bFixedClear = false;                     // the game engine's world is drawn over the clear
    qCVideo m_oVideo;
    qCTResourcePtr<qCTexture> m_pVideoTexture;
};

class qCRenderPipeline;

class qCZorbStandInRootGs : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZorbStandInRootGs, qCZ4RootGs, c_uZorbStandInRootGsClassId)

public:
    // At the first update: the game engine started on the resource tree's
    // game, when there is one; then one game-engine frame each update, until
    // a step answers false, and the bridge's queues drained.
    void PreUpdate(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;       // the game engine shut down before the bridge

    // "-Path "<root>K\" " and the program's arguments; false, nothing
    // written, for a root the quoted path cannot hold (one with '"').
    static bool BuildCommandLine(qCTStr<char> const& a_rsRoot, qCTString<char>& a_rsOut);
    // The fixed view of the sample: the origin seen from above and in front.
    static void FrameSample(qCCamera& a_roCamera);

    bool m_bStartTried = false;
    bool m_bRunning = false;                        // Zorb_Init ran: Zorb_Shutdown is owed
    bool m_bStepping = false;                       // the last step answered true
    qCCamera m_oCamera;

private:
    void _Start();
    qCRenderPipeline* _MainPipeline() const;
};
