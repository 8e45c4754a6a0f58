// The sample scene of level 0: names shared by the scene builder and the
// tests that read what it wrote, and the level's scene objects that the
// world's level writer takes in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;
struct LwCamera;
struct LwFrame;
struct LwRaster;
struct qSContentContext;

namespace qContentScene
{
// The scene library's engine and its 2D toolkit, which the 2D objects'
// writers need for their brushes and brush chunks and the HUD's Maestro for
// its scene: started for the writing (the toolkit on a small camera) unless
// something runs the engine already. The first made owns it: made before
// the others, it goes after them.
class CSceneEngine
{
public:
    CSceneEngine();
    ~CSceneEngine();
    CSceneEngine(CSceneEngine const&) = delete;
    CSceneEngine& operator=(CSceneEngine const&) = delete;
    bool Ready() const { return m_bRunning || m_b2dOpen; }

private:
    bool m_bRunning = false;
    bool m_bOwned = false;
    bool m_bOpen = false;
    bool m_bStarted = false;
    LwFrame* m_pFrame = nullptr;
    LwCamera* m_pCamera = nullptr;
    LwRaster* m_pRaster = nullptr;
    bool m_b2dOpen = false;
};

// The scene's timing: the camera bloc holds the fix track this long, each of
// the sequence's two lines shows this long.
inline constexpr float c_fCameraSeconds = 4.0f;
inline constexpr float c_fLineSeconds = 2.0f;
// The picture after the lines: shown at once, held, then faded out.
inline constexpr float c_fPictureHoldSeconds = 0.5f;
inline constexpr float c_fPictureFadeSeconds = 1.0f;
inline constexpr float c_fParticleSeconds = 0.5f;
inline constexpr float c_fBandHeight = 0.125f;

// The game engine's languages: its text files 00 and 01, in English and
// French, each text at the index its id in "KTexts~GAM.xls" gives.
inline constexpr unsigned c_uGameLanguageCount = 2;

// The game-engine texts of the authored "KTexts~GAM" table, by language
// (English, French); ids without a row are empty. False with a_rsError set
// when the table cannot be read or an id is not a number below 4096.
bool ReadGameEngineTexts(qSContentContext const& a_rContext, std::vector<std::u16string> (&a_avTexts)[c_uGameLanguageCount],
                         std::string& a_rsError);
// A language's global-text file for the game engine's localisation, whose
// game data (written in the game file) gives a_u32Count texts.
kwn::Bytes GameEngineTextFile(std::vector<std::u16string> const& a_vTexts);
kwn::SGameRun GameEngineTextRun(uint32_t a_u32Count);

// Level 0's skippable scene, started by its stage at level start: bands, a
// camera bloc on the level's fix track, a sequence bloc showing two lines,
// then a picture bloc, and a particle burst bloc beside them (no emitter
// yet: the sample has no particle entity). The cinematic and sequence
// services hold it. The objects live as long as this.
class CLevelScene
{
public:
    explicit CLevelScene(IKSerializable* a_pFixTrack);
    ~CLevelScene();
    CLevelScene(CLevelScene const&) = delete;
    CLevelScene& operator=(CLevelScene const&) = delete;

    IKSerializable* CinematicService() const;  // for the level's list of running services
    IKSerializable* SekensorService() const;
    // Adds the services, the scene, its door and blocs, the sequence and the
    // stage's level record (by its GUID, naming the scene) to the list.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentScene
