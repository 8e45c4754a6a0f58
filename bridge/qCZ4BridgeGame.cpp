// What the bridge reads of the scene's game: difficulty, camera distances
// and the common texts.
#include "Common/Kernel/qStringFormat.h"
#include "Common/Localization/qLocalText.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4RenderPipeline.h"

namespace
{
// Null both when no game scene is set and when the scene's game is of another class, since the
// cast then fails. Callers in this file turn that null into a fallback of their own.
qCZ4Game* _qZ4SceneGame()
{
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    return pScene ? dynamic_cast<qCZ4Game*>(pScene->GetGame()) : nullptr;
}

qCZ4GameRenderSettings const& _qZ4GameRenderSettings()
{
    // A static, because the function returns a reference: it must outlive the call when there is
    // no pipeline to take settings from. The camera getters can therefore read a field without a
    // null check.
    static qCZ4GameRenderSettings const s_oDefault;
    qCZ4Game* const pGame = _qZ4SceneGame();
    qCZ4RenderPipeline* const pPipeline = pGame ? pGame->GetRenderPipeline() : nullptr;
    return pPipeline ? pPipeline->GetGameRenderSettings() : s_oDefault;
}
} // namespace

qCZ4Profile* qCZ4Bridge::GetZ4Profile()
{
    qCZ4Game* const pGame = _qZ4SceneGame();
    return pGame ? &pGame->GrabProfile() : nullptr;
}

unsigned int qCZ4Bridge::GetCurrentDifficultyLvl()
{
    // Without a game the answer is 0, which a caller can't tell from a stored difficulty of 0.
    qCZ4Game* const pGame = _qZ4SceneGame();
    return pGame ? pGame->GetLocalSettings().m_uDifficulty : 0u;
}

float qCZ4Bridge::GetDefaultStartDisappearCamDist()
{
    return _qZ4GameRenderSettings().m_fStartDisappearDist;
}

float qCZ4Bridge::GetDefaultMaxCamDist()
{
    return _qZ4GameRenderSettings().m_fMaxCameraDist;
}

qCTString<char> qCZ4Bridge::GetCommonElementNameFromId(qCTStr<char> const& a_rsId)
{
    qCTString<char> sText;
    qCZ4Game* const pGame = _qZ4SceneGame();
    qCLocalText const* const pTable = pGame ? pGame->GetCommonLocalTextTable() : nullptr;
    if (!pTable || pTable->IsDefaultLoaded())
    {
        sText._AddStr("Common text not loaded"_qs);
        return sText;
    }
    unsigned int const uIndex = pTable->FindIndexFromId(a_rsId);
    if (uIndex == qCLocalText::c_uNotFound)
    {
        // A failed look-up returns readable text naming the id, never an empty string.
        qStringBlindFormat(sText, "Text with id {} not found in Common Element text", a_rsId);
        return sText;
    }
    sText._AddStr(pTable->GetSentence(uIndex));
    return sText;
}
