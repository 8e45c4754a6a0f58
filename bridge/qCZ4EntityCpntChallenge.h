// A challenge's panel: while active, the entity's game UI component shows
// the stage's name, the challenge's name and description, and for each grade
// the count to unlock, the reward and whether the profile obtained it. While
// the profile runs a challenge it is told each frame which one this is. A
// challenge running on the HUD keeps the panel off.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qZ4Common.h"

class qCEntityCpntGameUi;
class qCUIWindow;
class qCZ4ChalengeDesc;
class qCZ4EntityCpntChallengeSettings;

class qCZ4EntityCpntChallenge : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntChallenge, qIEntityCpnt, 265650064)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntChallenge(qCZ4EntityCpntChallengeSettings const& a_roSettings);

    void Link() override;                  // the base's, then the panel found
    void Unlink() override;                // the panel forgotten, then the base's
    // While the profile runs a challenge: this one made its current descriptor.
    void PostUpdate(qSTime const& a_rt) override;
    // One grade's frame: the count and reward labels, then the grade picture
    // and check mark by whether the grade's module is obtained. A frame
    // missing either picture keeps both as they are.
    void SetupGradeAttribute(qCUIWindow* a_pFrame, qCZ4ChalengeDesc const& a_roDesc, unsigned int a_uGrade);
    // The descriptor of the settings' stage and index; null when none.
    qCZ4ChalengeDesc const* FindDesc() const;

    qCEntityCpntGameUi* GetChallengeUi() const { return m_pChallengeUi; }
    bool IsInPostUpdate() const { return m_bInPostUpdate; }

protected:
    void InternActivate() override;        // the panel shown and filled, unless a challenge runs
    void InternDeactivate() override;      // the panel off, the post-update left

private:
    qCZ4EntityCpntChallengeSettings const& m_roChallengeSettings;
    qCEntityCpntGameUi* m_pChallengeUi = nullptr;
    bool m_bInPostUpdate = false;
};
