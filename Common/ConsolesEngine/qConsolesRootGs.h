// The generic first state of the game: it runs the platform store's
// callbacks and serves its screenshots from the render module, chooses the
// text language at start, and pushes the press-start screen once the game
// has loaded its root level and nothing sits above it. When that screen pops
// the game is told (OnEngagementOk). It also tells the player when the pad
// is unplugged. Main thread only.
#pragma once

#include "Common/ConsolesEngine/qAutoPopGs.h"
#include "Common/ConsolesEngine/qEngagementGs.h"
#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qString.h"

class qCModalSystemMessageGs;

class qCConsolesRootGs : public qIGameState
{
    qDECLARE_CLASS(qCConsolesRootGs, qIGameState, 256742882)

public:
    qCConsolesRootGs() = default;
    ~qCConsolesRootGs() override = default;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    // After the popped press-start screen: the game's OnEngagementOk, then
    // the auto-level flag clears (only the first screen is skipped).
    void OnChildPoping(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    // The store's callbacks, then the press-start push when it is due.
    void PostUpdate(qSTime const& a_rt) override;

    virtual void OnEngagementOk() = 0;
    virtual qCTStr<char> GetDefaultGameLanguageKind() const { return qCTStr<char>("GAM"); }

    void SetEngagementConfig(qCEngagementGsConfig const& a_roConfig) { m_oEngagementConfig = a_roConfig; }
    void ConfigurePadDisconnectedMessage(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsMessage);
    void ConfigureX1ProfileDisconnectedMessage(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsMessage);
    qCTVector<qCAutoPopDescInfo>& GrabIntroScreens() { return m_vIntroScreens; }

    // The language the kind gets: the store's when a user is logged in
    // (a name it does not know gives none), else the system's; English when
    // the kind does not offer it.
    static qSLanguage::EType ChooseLanguage(qCTStr<char> const& a_rsKind, bool a_bStoreLogged,
                                            qCTStr<char> const& a_rsStoreLanguage);

    // A pad gone with none in its place: one OK box at once over the top
    // state, until answered; another loss meanwhile adds none.
    void OnPadChanged(qSInputPadChange& a_roChange);
    qCModalSystemMessageGs* GetPadDisconnectedMessage() const { return m_pPadDiscoMessage; }

    // Serves the store's screenshot key: the render module's back buffer and
    // its width and height, freed by the store wrapper; a null buffer when
    // there is no render module, it reads nothing, or its bytes do not
    // match width x height x 3 (the store would read that many).
    void ProvideScreenShot(unsigned char*& a_rpPixels, unsigned int& a_ruWidth, unsigned int& a_ruHeight);

    bool IsAutoLevel() const { return m_bAutoLevel; }
    bool IsRootLevelLoaded() const { return m_bRootLevelLoaded; }

    qCEngagementGsConfig m_oEngagementConfig;
    bool m_bAutoLevel = false;
    qCTString<char> m_sProfileDiscoTitle = qCTString<char>("Profile disco title not set");
    qCTString<char> m_sProfileDiscoMessage = qCTString<char>("Profile disco message not set");
    qCTString<char> m_sPadDiscoTitle = qCTString<char>("Pad disco title not set");
    qCTString<char> m_sPadDiscoMessage = qCTString<char>("Pad disco message not set");
    qCTVector<qCAutoPopDescInfo> m_vIntroScreens;
    qCModalSystemMessageGs* m_pPadDiscoMessage = nullptr;
    unsigned int m_uNextIntroScreen = 0;
    bool m_bRootLevelLoaded = false;

private:
    static constexpr float c_fPadRefreshPeriod = 2.0f;
    static float s_fLastPadRefresh;   // game time of the last look, one for the program

    void _OnPadMessageAnswered(qCModalSystemMessageGs const&, bool) { m_pPadDiscoMessage = nullptr; }
};
