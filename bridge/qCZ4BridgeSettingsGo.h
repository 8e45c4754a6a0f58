// The level object that tells the game engine's hooks and effect nodes which
// entity settings their mirror entities take: one reference per bonus type,
// per hero, for the shop, the enemies, the lockable objects and a test, and a
// default for visual effects. While registered, the bridge hands it out.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Kernel/qString.h"

class qCEntitySettings;

class qCZ4BridgeSettingsGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCZ4BridgeSettingsGo, qIImmaterialGo, 260287802)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uBonusCount = 9;
    static constexpr unsigned int c_uCurrentMinor = 9;
    static constexpr float c_fDefaultMessageDuration = 4.0f;

    qCZ4BridgeSettingsGo();
    qCZ4BridgeSettingsGo(qCZ4BridgeSettingsGo const&) = delete;
    qCZ4BridgeSettingsGo& operator=(qCZ4BridgeSettingsGo const&) = delete;
    ~qCZ4BridgeSettingsGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The game-object part, the bonus array, then the members of each later
    // minor version; older data keeps the defaults of what it lacks.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;     // registers with the bridge, then resolves
    void OnGameUnregister() override;   // unresolves, then leaves the bridge

    // Each null while its reference is unresolved; a type or index out of
    // range answers null too.
    qCEntitySettings const* GetBonusEntitySettings(unsigned int a_uType) const;
    qCEntitySettings const* GetHeroEntitySettings(unsigned int a_uHero) const;   // 0, 1: heroes, 2: dog
    qCEntitySettings const* GetShopEntitySettings() const { return _Of(m_pShopEntitySettingGo); }
    qCEntitySettings const* GetEnemyEntitySettings() const { return _Of(m_pEnemyEntitySettingsGo); }
    qCEntitySettings const* GetLockableEntitySettings() const { return _Of(m_pLockableEntitySettingsGo); }
    qCEntitySettings const* GetTestEntitySettings() const { return _Of(m_pTestEntitySettingGo); }
    // The first entity settings object of this object's scene named like the
    // model (backslashes read as slashes, exact case); else the default effect settings.
    qCEntitySettings const* GetVfxSettingsFromModelName(qCTStr<char> const& a_rsName) const;

    qCTGoPtr<qCEntitySettingsGo> m_apBonusEntitySettingGos[c_uBonusCount];
    qCTGoPtr<qCEntitySettingsGo> m_pLockableEntitySettingsGo;
    qCTGoPtr<qCEntitySettingsGo> m_pEnemyEntitySettingsGo;
    qCTGoPtr<qCEntitySettingsGo> m_pCorlanHeroEntitySettingGo;
    qCTGoPtr<qCEntitySettingsGo> m_pGrummetHeroEntitySettingGo;
    qCTGoPtr<qCEntitySettingsGo> m_pSnibbetHeroEntitySettingGo;
    qCTGoPtr<qCEntitySettingsGo> m_pShopEntitySettingGo;
    qCTGoPtr<qCEntitySettingsGo> m_pTestEntitySettingGo;
    qCTGoPtr<qCEntitySettingsGo> m_pDefaultVFXSetting;
    float m_fDiamondHelmetmessageDuration = c_fDefaultMessageDuration;

private:
    static qCEntitySettings const* _Of(qCTGoPtr<qCEntitySettingsGo> const& a_roPtr);
    bool _SerializeBonusArray(qISerializer& a_roSerializer);
    template <class F>
    void _ForEachReference(F const& a_rf);
};
