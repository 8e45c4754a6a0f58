/*
 * Fills and shows a challenge's panel on activation, then hands its descriptor to the profile from
 * the post-update. Link finds the panel through the settings' picker, and FindDesc turns the
 * stored stage and index into the descriptor that both the panel and the profile get. Texts and
 * grade pictures are written once per activation, so a grade earned meanwhile shows at the next
 * one.
 */
#include "bridge/qCZ4EntityCpntChallenge.h"

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntityCpntChallengeSettings.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntChallenge);

// The constructor needs its settings, so the component comes from their NewCpnt and not from
// reflection.
void qCZ4EntityCpntChallenge::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

// It needs no game-engine object: it serves no kind (ident 0 is no class's).
qCZ4EntityCpntChallenge::qCZ4EntityCpntChallenge(qCZ4EntityCpntChallengeSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roChallengeSettings(a_roSettings)
{
}

void qCZ4EntityCpntChallenge::Link()
{
    qCZ4EntityCpnt::Link();
    m_pChallengeUi = m_roChallengeSettings.m_oChallengeUiPicker.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
}

void qCZ4EntityCpntChallenge::Unlink()
{
    m_pChallengeUi = nullptr;
    qCZ4EntityCpnt::Unlink();
}

qCZ4ChalengeDesc const* qCZ4EntityCpntChallenge::FindDesc() const
{
    // Stage and index are stored data and may match nothing. With two descriptors, index 1 gives
    // the second and index 2 gives null.
    qCZ4GameZoneSettingGo const* const pZone = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(m_roChallengeSettings.m_uStage);
    unsigned int const uIndex = m_roChallengeSettings.m_uChallenge;
    return pZone && uIndex < pZone->m_vpChalenges.GetLength() ? pZone->m_vpChalenges[uIndex] : nullptr;
}

void qCZ4EntityCpntChallenge::InternActivate()
{
    // A challenge running on the play state's HUD keeps the panel off.
    if (qZ4FrontEnd::IsAnActiveChallenge())
    {
        // Leaves before joining the post-update, so m_bInPostUpdate stays false and the later
        // deactivation has nothing to leave.
        qIEntityCpnt::SafeDeactivateCpnt(m_pChallengeUi);
        return;
    }
    // Joined before the panel is looked at, so the profile is told its descriptor even when there
    // is no window to fill.
    ConnectToPostUpdate(c_iPostUpdatePriority);
    m_bInPostUpdate = true;
    // No panel, or a stage or index without descriptor: nothing to fill.
    qIEntityCpnt::SafeActivateCpnt(m_pChallengeUi);
    qCUIWindow* const pWindow = m_pChallengeUi ? m_pChallengeUi->GetWindow() : nullptr;
    if (pWindow)
        pWindow->_SetVisible(true, false);
    qCZ4ChalengeDesc const* const pDesc = FindDesc();
    if (!pWindow || !pDesc)
        return;
    // Needs no null check: FindDesc found the descriptor through this same stage.
    qCZ4GameZoneSettingGo const* const pZone = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(m_roChallengeSettings.m_uStage);
    if (qCUILabel* const p = pWindow->FindChildByIdentifierRecT<qCUILabel>("LEVEL_NAME_LABEL"_qs))
        p->SetTitle(pZone->GetTitle().GetSentence());
    if (qCUILabel* const p = pWindow->FindChildByIdentifierRecT<qCUILabel>("CHALLENGE_NAME_LABEL"_qs))
        p->SetTitle(pDesc->m_lsTitle.GetSentence());
    if (qCUILabel* const p = pWindow->FindChildByIdentifierRecT<qCUILabel>("CHALLENGE_DESC_LABEL"_qs))
        p->SetTitle(pDesc->m_lsDescription.GetSentence());
    // In grade order, because the index also selects the module name, count and reward. A frame
    // the window lacks is passed as null and skipped.
    char const* const aszFrames[qSZ4Grades::Count] = {"BRONZE_FRAME", "SILVER_FRAME", "GOLD_FRAME"};
    for (unsigned int u = 0; u < qSZ4Grades::Count; ++u)
        SetupGradeAttribute(pWindow->FindChildByIdentifierRecT<qCUIWindow>(qCTStr<char>(aszFrames[u])), *pDesc, u);
}

void qCZ4EntityCpntChallenge::InternDeactivate()
{
    qIEntityCpnt::SafeDeactivateCpnt(m_pChallengeUi);
    // The flag keeps connect and disconnect paired when the activation ended early.
    if (m_bInPostUpdate)
    {
        m_bInPostUpdate = false;
        DisconnectToPostUpdate(c_iPostUpdatePriority);
    }
}

void qCZ4EntityCpntChallenge::SetupGradeAttribute(qCUIWindow* a_pFrame, qCZ4ChalengeDesc const& a_roDesc,
                                                  unsigned int a_uGrade)
{
    if (!a_pFrame || a_uGrade >= qSZ4Grades::Count)
        return;
    // Without a profile there is no module either, and the grade shows as not obtained.
    qCZ4Profile const* const pProfile = qCZ4Bridge::GetZ4Profile();
    qCZ4Module const* const pModule =
        pProfile ? pProfile->FindChallengeModule(a_roDesc.m_asModuleShortNames[a_uGrade], a_uGrade) : nullptr;
    qCUIPicture* const pGrade = a_pFrame->FindChildByIdentifierRecT<qCUIPicture>("GRADE_PICTURE"_qs);
    qCUIPicture* const pCheck = a_pFrame->FindChildByIdentifierRecT<qCUIPicture>("CHEKMARK_PICTURE"_qs);
    qCTString<char> s;
    if (qCUILabel* const p = a_pFrame->FindChildByIdentifierRecT<qCUILabel>("UNLOCK_COUNT_LABEL"_qs))
    {
        qStringBlindFormat(s, "{0}", a_roDesc.m_aiCountToUnlock[a_uGrade]);
        p->SetTitle(s);
    }
    if (qCUILabel* const p = a_pFrame->FindChildByIdentifierRecT<qCUILabel>("REWARD_LABEL"_qs))
    {
        // The string still holds the count, so it is emptied before the reward is written.
        s.ReduceLength(0);
        qStringBlindFormat(s, "{0}", a_roDesc.m_aiHelmetReward[a_uGrade]);
        p->SetTitle(s);
    }
    // Tested after the labels, so a frame without pictures still shows its numbers.
    if (!pGrade || !pCheck)
        return;
    // The obtained look is restored first, since an earlier activation may have left the disabled
    // tint and a hidden mark.
    pGrade->m_cTint = qColors::White;
    pCheck->_SetVisible(true, false);
    // A grade without module in the profile counts as not obtained.
    if (!pModule || !pModule->m_bState)
    {
        pGrade->m_cTint = c_cZ4Menu_Disabled;
        pCheck->_SetVisible(false, false);
    }
}

void qCZ4EntityCpntChallenge::PostUpdate(qSTime const&)
{
    qCZ4Profile* const pProfile = qCZ4Bridge::GetZ4Profile();
    if (!pProfile || !pProfile->GetChallenge())
        return;
    if (qCZ4ChalengeDesc const* const pDesc = FindDesc())
        pProfile->SetCurrentChallengeDesc(pDesc);
}
