// The running challenge: its description, the grade reached in this attempt
// against the best grade reached before, and its helmet reward paid out in
// steps. The profile owns at most one; the play state drives it and pays the
// reward into the game engine's helmet count. Main thread only.
#pragma once

#include <cstdint>

#include "bridge/qZ4Common.h"

class qCZ4ChalengeDesc;
class qCZ4Module;
class qCZ4Profile;

class qCZ4Challenge
{
public:
    static constexpr int c_iNoGrade = -1;

    // Keeps the description and finds the profile's module of each grade;
    // the highest grade whose module is done becomes the previous best.
    void SetChallengeDesc(qCZ4Profile& a_roProfile, qCZ4ChalengeDesc const* a_pDesc);
    // One grade up, never past gold; the total reward becomes that grade's,
    // a tenth of it (truncated) when the grade had been reached before.
    int LadderUp();
    uint32_t GetTotalReward() const { return m_uTotalReward; }
    // The paid amount becomes the total times the fraction (0 to 1,
    // truncated); the out amount the difference. True while something is
    // left to pay.
    bool CollectAmountOfReward(uint32_t& a_ruAmount, float a_fFraction);
    uint32_t CollectAllReward();                // the unpaid rest; afterwards everything is paid

    qCZ4ChalengeDesc const* m_pDesc = nullptr;
    qCZ4Module* m_apGradeModules[qSZ4Grades::Count] = {};
    uint32_t m_uTotalReward = 0;
    uint32_t m_uCollectedReward = 0;
    int32_t m_iCurrentGrade = c_iNoGrade;
    int32_t m_iPreviousBestGrade = c_iNoGrade;
};
