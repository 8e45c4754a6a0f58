// The game UI component: a window of the game's UI built from a description
// level, kept in a UI layer or inside another game UI component's window,
// shown while active and, when asked, placed every frame over an attachment
// point of its entity. It owns its window; element components only feed it.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"

class qCGameUiDesktop;
class qCStreamedGameLevel;

class qCEntityCpntGameUiSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGameUiSettings, qIEntityCpntSettings, 261911253)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGameUiSettings();

    // Base; then (>= 1) level, follow, offset, locator, parent picker, parent
    // window id; then (>= 3) the layer id.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 650; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;     // one manual use of the level
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;   // given back

    qCResourceRef m_rrUiLevel;
    int m_iUiLayer = -1;
    bool m_bFollowEntity = true;
    qC3dGraphicObjectCpntLocator m_oLocator;
    float m_fScreenOffset = 0.0f;                               // positive: lower on screen
    qCEntityCpntPicker m_oParentUi;
    qCTString<char> m_sParentWindowId;
    qCStreamedGameLevel* m_pStreamedLevel = nullptr;            // run time
    qCGameScene* m_pStreamedScene = nullptr;                    // run time: whose streamer holds it
};

class qCEntityCpntGameUi : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGameUi, qIEntityCpnt, 261911251)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostPriority = 80;

    explicit qCEntityCpntGameUi(qCEntityCpntGameUiSettings const& a_roSettings);
    ~qCEntityCpntGameUi() override;

    void Init(qCEntity& a_roEntity) override;                   // built, then hidden at once
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void PostUpdate(qSTime const& a_roTime) override;
    void InternActivate() override;
    void InternDeactivate() override;

    qCUIWindow* GetWindow() const { return m_oDescHolder.GetWindow(); }   // null when none was built
    qCGameUiDesktop* GetGameDesktop() const;

    void _CreateGameUi();
    void _UpdateGameUiPosition();

    qCWorldLocator m_oWorldLocator;
    qCVec3 m_v3Offset = qCVec3(0.0f, 0.0f, 0.0f);               // added to the located point, e.g. a bone's
    qC2dWindowDescHolder m_oDescHolder;
    qCEntityCpntGameUi* m_pParentUi = nullptr;                  // between Link and Unlink

private:
    qCEntityCpntGameUiSettings const& m_roUiSettings;
};
