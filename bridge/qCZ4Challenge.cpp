// The running challenge: grades reached and the reward paid out in steps.
#include "bridge/qCZ4Challenge.h"

#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Profile.h"

void qCZ4Challenge::SetChallengeDesc(qCZ4Profile& a_roProfile, qCZ4ChalengeDesc const* a_pDesc)
{
    m_pDesc = a_pDesc;
    for (unsigned int g = 0; g < qSZ4Grades::Count; ++g)
    {
        m_apGradeModules[g] = a_pDesc ? a_roProfile.FindChallengeModule(a_pDesc->m_asModuleShortNames[g], g) : nullptr;
        if (m_apGradeModules[g] && m_apGradeModules[g]->m_bState)
            m_iPreviousBestGrade = static_cast<int32_t>(g);
    }
}

int qCZ4Challenge::LadderUp()
{
    // Callers ladder up at most to gold; a further step stays there, so the
    // reward is never read past the description's three grades.
    if (m_iCurrentGrade < qSZ4Grades::Gold)
        ++m_iCurrentGrade;
    uint32_t const uReward = m_pDesc ? m_pDesc->m_aiHelmetReward[m_iCurrentGrade] : 0;
    m_uTotalReward = m_iCurrentGrade > m_iPreviousBestGrade ? uReward : static_cast<uint32_t>(double(uReward) * 0.1);
    return m_iCurrentGrade;
}

bool qCZ4Challenge::CollectAmountOfReward(uint32_t& a_ruAmount, float a_fFraction)
{
    // A fraction outside 0-1 (or not a number) is held to it, and what was
    // paid is never taken back: the difference could not go negative.
    double const dFraction = a_fFraction > 0.0f ? (a_fFraction < 1.0f ? double(a_fFraction) : 1.0) : 0.0;
    uint32_t uPaid = static_cast<uint32_t>(double(m_uTotalReward) * dFraction);
    if (uPaid < m_uCollectedReward)
        uPaid = m_uCollectedReward;
    a_ruAmount = uPaid - m_uCollectedReward;
    m_uCollectedReward = uPaid;
    return m_uCollectedReward < m_uTotalReward;
}

uint32_t qCZ4Challenge::CollectAllReward()
{
    // More may have been paid than a lower total asks for: nothing is left then.
    uint32_t const uRest = m_uCollectedReward < m_uTotalReward ? m_uTotalReward - m_uCollectedReward : 0;
    m_uCollectedReward = m_uTotalReward;
    return uRest;
}
