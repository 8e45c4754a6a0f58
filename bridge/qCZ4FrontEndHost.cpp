// The game's front-end host: the front end's questions to play.
#include "bridge/qCZ4FrontEndHost.h"

#include "Common/Engine/qGame.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qZ4Inputs.h"

namespace
{
qCZ4FrontEndHost s_oGameFrontEndHost;
}

void qCZ4FrontEndHost::InstallFor(qIGame* a_pGame)
{
    qIZ4FrontEndHost* const pInstalled = qIZ4FrontEndHost::Get();
    if (a_pGame)
    {
        if (pInstalled && pInstalled != &s_oGameFrontEndHost)
            return;
        s_oGameFrontEndHost.m_pGame = a_pGame;
        qIZ4FrontEndHost::Install(&s_oGameFrontEndHost);
        return;
    }
    s_oGameFrontEndHost.m_pGame = nullptr;
    if (pInstalled == &s_oGameFrontEndHost)
        qIZ4FrontEndHost::Install(nullptr);
}

void qCZ4FrontEndHost::RefreshInputDefs(qCZ4LocalSettings const& a_roSettings)
{
    g_oGameInputs.RefreshInputDefs(a_roSettings);
}

qCZ4PlayGs* qCZ4FrontEndHost::GetPlay() const
{
    return qCZ4PlayGs::FindTopMost(m_pGame);
}

qCZ4MessageBoxHud* qCZ4FrontEndHost::GetPlayMessageBoxHud()
{
    qCZ4PlayGs* const pPlay = GetPlay();
    return pPlay ? &pPlay->GetMessageBoxHud() : nullptr;
}

qIGameState* qCZ4FrontEndHost::GetPlayGameState()
{
    return GetPlay();
}

void qCZ4FrontEndHost::DeactiveVideoBckgrnd(qIGameState& a_roPlayState)
{
    if (qCZ4PlayGs* const pPlay = dynamic_cast<qCZ4PlayGs*>(&a_roPlayState))
        pPlay->DeactiveVideoBckgrnd();
}

bool qCZ4FrontEndHost::IsAnActiveChallenge()
{
    qCZ4PlayGs* const pPlay = GetPlay();
    return pPlay && pPlay->GetHud().IsAnActiveChallenge();
}

void qCZ4FrontEndHost::DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration)
{
    if (qCZ4PlayGs* const pPlay = GetPlay())
        pPlay->GetHud().DisplayChallengeNewGrade(static_cast<qSZ4Grades::EType>(a_uGrade), a_fDuration);
}
