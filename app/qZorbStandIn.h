// Until the front end's root state and main menu exist, the program's first
// state is a stand-in under a class id of the program's own. When the
// resource tree holds a game-engine data folder ("K"), it pushes a play state,
// which runs the game engine and mirrors its world; the stand-in updates the
// game scene after it each frame. While nothing in the game engine places
// its camera (the program's sample has no camera service), the stand-in
// frames the sample in its place. Started with "-video <clip.ogv>", it first
// plays the clip centred in the window through the 2D module, the game's 3D
// drawing held off meanwhile, and only then goes on. Main thread only.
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
    // Its own start replaces the root's boot: no logo clips, no splash, no press-start.
    void OnEnter(qSTime const& a_rt) override;
    // After the clip, once: a play state asked for when the resource tree
    // holds the game engine's data folder. While a clip plays, nothing else.
    void PreUpdate(qSTime const& a_rt) override;
    // The clip's next picture while it plays, or its end; else the game
    // scene's update for this frame's draw of what play mirrored.
    void PostUpdate(qSTime const& a_rt) override;
    void OnGameStopping() override;                 // a clip still playing ends with the game
    void OnExit(qSTime const& a_rt) override;

    // The resource root holds the game engine's data folder "K".
    static bool HasGameEngineData(qCTStr<char> const& a_rsRoot);
    // The game engine's main camera still where the game engine made it
    // (identity): nothing placed it.
    static bool IsGameEngineCameraUnplaced();
    // The sample's view: the origin seen from above and in front.
    static void FrameSample(qCCamera& a_roCamera);

    // The path after "-video" (or "-video=path") on the command line, or null.
    static char const* FindVideoArgument();
    bool StartVideo(char const* a_szPath);          // false when the clip cannot be played
    void EndVideo();                                // the texture goes while the context lives
    bool IsPlayingVideo() const { return m_pVideoTexture.Get() != nullptr; }

    bool m_bStartTried = false;
    bool m_bVideoLooked = false;                    // the command line was read for a clip
    qCVideo m_oVideo;
    qCTResourcePtr<qCTexture> m_pVideoTexture;

private:
    void _Enable3dRendering(bool a_bEnable);
    bool _DrawVideoPicture(qSTime const& a_rt);
};
