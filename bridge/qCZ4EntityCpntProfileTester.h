// Removes a collectable from the level once, at its first post-update, when
// the player's profile already owns it (or, for a shop object, when it can
// no longer be bought). Something collected later in the same level stays.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"

class qCZ4EntityCpntProfileTesterSettings;
class qCZ4Profile;

class qCZ4EntityCpntProfileTester : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntProfileTester, qIEntityCpnt, 262621020)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntProfileTester(qCZ4EntityCpntProfileTesterSettings const& a_roSettings);

    void Link() override;     // the base's, then the post-update, active or not
    void Unlink() override;   // the post-update left, then the base's
    // The first call tests the profile and asks for a deferred despawn when
    // the item is owned; later calls do nothing.
    void PostUpdate(qSTime const& a_rt) override;

    // Whether the item is owned, or for a shop object no longer buyable.
    // An index past its table (bad level data) owns nothing: the entity stays.
    static bool IsOwned(qCZ4EntityCpntProfileTesterSettings const& a_roSettings, qCZ4Profile const& a_roProfile);

    bool IsTested() const { return m_bTested; }

protected:
    void InternActivate() override {}
    void InternDeactivate() override {}

private:
    qCZ4EntityCpntProfileTesterSettings const& m_roTesterSettings;
    bool m_bTested = false;
};
