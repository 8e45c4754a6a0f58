// The object of the root settings level: the game's credits, and the name of
// the spawn point the end of the game puts the profile back to. While it is
// registered it hands itself to the root state, which answers the credits
// from it.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Kernel/qString.h"

class qCZ4RootGs;

class qCZ4RootSettingGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCZ4RootSettingGo, qIImmaterialGo, 267380179)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uCurrentMinor = 1;

    qCZ4RootSettingGo() = default;
    qCZ4RootSettingGo(qCZ4RootSettingGo const&) = delete;
    qCZ4RootSettingGo& operator=(qCZ4RootSettingGo const&) = delete;
    ~qCZ4RootSettingGo() override = default;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The game-object part, the credits, then the name from minor 1 on; data
    // of minor 0 keeps the empty name.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The root state is looked up first, the credits register, then the
    // root state is told; unregistering goes the other way round.
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;

    qCGameCredits& GrabGameCredits() { return m_oCredits; }
    qCTString<char> const& GetSpawnPointName() const { return m_sSpawnPointName; }

    qCGameCredits m_oCredits;
    qCTString<char> m_sSpawnPointName;

private:
    qCZ4RootGs* _FindRootGs() const;   // the topmost root state of the game's stack, or null
};
