// A video with its sound tracks played over the game: the stored record that
// names them, one subtitle line, and the state that plays them on the
// "Video" layer full screen or in a window and pops itself at the video's
// end. The boot's logos play through it without a play state; during play
// the player may skip the video or switch its presentation. Main thread only.
#pragma once

#include "Common/Audio/qSound.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Video/qVideo.h"

class qCGameObject;
class qCGameScene;
class qCUILabel;
class qCUIPicture;
class qCUIWindow;

class qCZ4Video : public qISerializable
{
    qDECLARE_CLASS(qCZ4Video, qISerializable, 264852448)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Z4 Video" 1.1, the video icon
    unsigned int GetClassId() const override { return c_uClassId; }
    static constexpr unsigned int c_uCurrentMinor = 1;

    // The base, the video and main track references, from minor 1 the second
    // track's (older data leaves it empty).
    bool Serialize(qISerializer& a_roSerializer) override;
    // Each reference not holding its resource yet is requested (an empty one holds nothing).
    void OnGameRegister(qCGameObject& a_roOwner);
    void OnPostGameRegister() {}
    void OnGameUnregister();

    // Each reference holds what it loaded (null while nothing is).
    qCVideo* GetVideo() const { return m_rVideo.GetResource(); }
    qCMusic* GetMainTrack() const { return m_rMainTrack.GetResource(); }
    qCMusic* GetSecondTrack() const { return m_rSecondTrack.GetResource(); }

    qCTResourceRef<qCVideo> m_rVideo;
    qCTResourceRef<qCMusic> m_rMainTrack;
    qCTResourceRef<qCMusic> m_rSecondTrack;            // the language track; none for the logos
};

// One subtitle line, in seconds of video time.
struct qCZ4Dialogue
{
    qCTString<char> m_sText;
    float m_fDuration = 0.0f;
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
};

class qCZ4VideoGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4VideoGs, qIGameState, 264852433)

public:
    static constexpr unsigned int c_uPresentationCount = 2;  // 0 windowed, 1 full screen
    static constexpr float c_fSkipPromptDuration = 3.0f;
    static constexpr float c_fSkipPromptFadeOut = 1.0f;     // the prompt's last second fades
    static constexpr float c_f3dOffDelay = 0.5f;
    static constexpr float c_fTrackVolume = 0.8f;

    qCZ4VideoGs() = default;
    ~qCZ4VideoGs() override = default;

    // Call before pushing; the video object stays the caller's.
    void Setup(qCGameScene& a_roScene, qCZ4Video const& a_roVideo);
    // Lines come in time order.
    void AddDialogLine(qCTString<char> const& a_rsText, float a_fDuration, float a_fStart, float a_fEnd);

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PostUpdate(qSTime const& a_rt) override;

    // The video ended or was skipped (or could not play at all).
    bool IsFinished() const { return m_bFinished; }
    unsigned int GetPresentation() const { return m_uPresentation; }
    qIGameState* GetPlayState() const { return m_pPlayState; }
    qC2dWindowDescHolder const& GetHolder(unsigned int a_u) const { return m_aoScreens[a_u < c_uPresentationCount ? a_u : 0].m_oHolder; }
    bool IsSkipPromptShown() const { return m_bSkipPrompt; }
    float GetSkipPromptTimer() const { return m_fSkipPromptTimer; }
    unsigned int GetNextLine() const { return m_uNextLine; }
    qCTVector<qCZ4Dialogue> const& GetDialogLines() const { return m_vLines; }

    static qCResourceRef const c_arScreens[c_uPresentationCount];   // "Ui"/"InGame/Video...UiDesc.level.ot"
    static qCResourceRef const c_rDecodeMaterial;                     // "Videos"/"VideoDecode.mat.ot"

private:
    struct qSScreen
    {
        qCTResourcePtr<qCTexture> m_pTexture;
        qC2dWindowDescHolder m_oHolder;
        qCUIPicture* m_pPicture = nullptr;
        qCUILabel* m_pLabel = nullptr;
        qCUIWindow* m_pSkipFrame = nullptr;
    };

    void _Finish();
    void _SetTracksPaused(bool a_bPaused);
    void _UpdateSkipPrompt(float a_fDelta);
    void _UpdateSubtitles();
    void _ShowLabels(bool a_bShow);

    qCGameScene* m_pScene = nullptr;
    qCZ4Video const* m_pVideoObject = nullptr;
    qCVideo* m_pVideo = nullptr;                              // the playing video
    qCTVector<qCZ4Dialogue> m_vLines;
    unsigned int m_uNextLine = 0;
    unsigned int m_uPresentation = 1;
    qSScreen m_aoScreens[c_uPresentationCount];
    bool m_bSkipPrompt = false;
    float m_fSkipPromptDuration = c_fSkipPromptDuration;
    float m_fSkipPromptTimer = 0.0f;
    float m_f3dOffTimer = 0.0f;
    bool m_bFinished = false;
    qIGameState* m_pPlayState = nullptr;                      // none during the boot
    qCTResourcePtr<qCMaterial> m_pDecodeMaterial;
};
