// Until the bridge's game exists, the program runs the OpenGL engine with a
// stand-in game and root state under class ids of the program's own. The game
// clears the main view with a new colour each frame, so a frame shows that the
// engine draws and presents. Started with "-video <clip.ogv>", it first plays
// the clip centred in the window through the 2D module. Main thread only.
#pragma once

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qColor.h"
#include "Common/Render/qTexture.h"
#include "Common/Video/qVideo.h"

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
    // (colour and depth).
    void PostUpdate(qSTime const& a_rt) override;
    void Stopping() override;                       // a clip still playing ends with the game

    // The path after "-video" (or "-video=path") on the command line, or null.
    static char const* FindVideoArgument();
    bool StartVideo(char const* a_szPath);          // false when the clip cannot be played
    void EndVideo();                                // the texture goes while the context lives
    bool IsPlayingVideo() const { return m_pVideoTexture.Get() != nullptr; }

    unsigned int m_uFrame = 0;
    bool m_bVideoLooked = false;                    // the command line was read for a clip
    qCVideo m_oVideo;
    qCTResourcePtr<qCTexture> m_pVideoTexture;
};

class qCZorbStandInRootGs : public qIGameState
{
    qDECLARE_CLASS(qCZorbStandInRootGs, qIGameState, c_uZorbStandInRootGsClassId)
};
