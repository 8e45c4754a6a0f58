// Until the front end's root state exists, the program's first state is a
// stand-in under a class id of the program's own. When the resource tree
// holds a game-engine game ("K/GAME.KWN"), it runs it, one game-engine frame
// per frame, and points the game's main camera at the sample's fixed view;
// the game's pipeline draws the game scene through it. Started with
// "-video <clip.ogv>", it first plays the clip centred in the window through
// the 2D module, the game's 3D drawing held off meanwhile, and only then goes
// on. A scaffold until the play state exists. Main thread only.
#pragma once

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qTexture.h"
#include "Common/Video/qVideo.h"
#include "bridge/qCZ4RootGs.h"

// The class id of the stand-in root state (the game's own is taken by the
// front end's root state, which does not exist yet).
constexpr unsigned int c_uZorbStandInRootGsClassId = 4000000002u;

class qCZorbStandInRootGs : public qCZ4RootGs
{
    qDECLARE_CLASS(qCZorbStandInRootGs, qCZ4RootGs, c_uZorbStandInRootGsClassId)

public:
    // At the first update: the game engine started on the resource tree's
    // game, when there is one; then one game-engine frame each update, until
    // a step answers false, and the bridge's queues drained.
    // While a clip plays, nothing else: the game engine waits for its end.
    void PreUpdate(qSTime const& a_rt) override;
    // The clip's next picture while it plays, or its end.
    void PostUpdate(qSTime const& a_rt) override;
    void OnGameStopping() override;                 // a clip still playing ends with the game
    void OnExit(qSTime const& a_rt) override;       // the game engine shut down before the bridge

    // "-Path "<root>K\" " and the program's arguments; false, nothing
    // written, for a root the quoted path cannot hold (one with '"').
    static bool BuildCommandLine(qCTStr<char> const& a_rsRoot, qCTString<char>& a_rsOut);
    // The fixed view of the sample: the origin seen from above and in front.
    static void FrameSample(qCCamera& a_roCamera);

    // The path after "-video" (or "-video=path") on the command line, or null.
    static char const* FindVideoArgument();
    bool StartVideo(char const* a_szPath);          // false when the clip cannot be played
    void EndVideo();                                // the texture goes while the context lives
    bool IsPlayingVideo() const { return m_pVideoTexture.Get() != nullptr; }

    bool m_bStartTried = false;
    bool m_bRunning = false;                        // Zorb_Init ran: Zorb_Shutdown is owed
    bool m_bStepping = false;                       // the last step answered true
    bool m_bVideoLooked = false;                    // the command line was read for a clip
    qCVideo m_oVideo;
    qCTResourcePtr<qCTexture> m_pVideoTexture;

private:
    void _Start();
    void _Enable3dRendering(bool a_bEnable);
    bool _DrawVideoPicture(qSTime const& a_rt);
};
