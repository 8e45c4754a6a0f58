// Window descriptions: the game object of a UI-description level that holds
// the root 2D element of a screen, and the holder that streams such a level
// into a scene and builds its windows under a parent. The holder owns the
// windows it builds and one manual use of the level; nothing here draws.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Math/qRect.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"

class qCGameLevel;
class qCGameScene;
class qCStreamedGameLevel;
class qCUIWindow;

class qC2dWindowDescGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qC2dWindowDescGo, qIImmaterialGo, 126437803)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qC2dWindowDescGo() = default;
    ~qC2dWindowDescGo() override;                           // built windows destroyed
    unsigned int GetClassId() const override { return c_uClassId; }

    // Game object, auto build (>= 5), edition parameters (>= 3), root element,
    // show/hide time (>= 2); older data keeps the defaults.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;                         // the root element owned and registered
    void OnGameUnregister() override;                       // unregistered, then its windows destroyed

    // The object of that name when it is a description object; with an empty
    // name, the first description object of the level. Null otherwise.
    static qC2dWindowDescGo* FindGoFromLevel(qCGameLevel const& a_roLevel, qCTStr<char> const& a_rsName);

    bool IsBuilt() const { return m_oRootElement.m_pWindow != nullptr; }
    void DestroyWindows();                                  // nothing when not built

    bool m_bAutoBuild = false;
    qC2dElementDesc m_oRootElement;
    float m_fShowHideTime = 1.0f;                           // seconds, not below 0
    qC2dElementEditionParam m_oEditionParam;
    bool m_bLastVisible = true;
};

// Embedded by value in whatever shows a screen. The hooks are for derived
// holders; the base's do nothing. Destroying the holder leaves a built
// window alone: its owner calls DestroyGameUi while the scene still lives.
class qC2dWindowDescHolder
{
public:
    qC2dWindowDescHolder() = default;
    qC2dWindowDescHolder(qC2dWindowDescHolder const&) = delete;
    qC2dWindowDescHolder& operator=(qC2dWindowDescHolder const&) = delete;
    virtual ~qC2dWindowDescHolder() = default;

    // Takes one manual use of the level in the scene's streamer and builds
    // the level's first description object under the parent. False, with no
    // window and the use given back, when the level cannot be added or holds
    // no description object. A holder that is already built keeps its window.
    bool CreateGameUiFromLevel(qCGameScene& a_roScene, qCResourceRef const& a_roLevel, qCUIWindow& a_roParent,
                               qCIntRect const& a_roRect);
    // The window destroyed, the description forgotten, the level's use given back.
    void DestroyGameUi();
    void SetVisible(bool a_bVisible);                       // with the window's fade; nothing when not built
    void SetVisibleRightNow(bool a_bVisible);               // without it
    bool IsVisible() const;                                 // false when not built

    qCGameScene* GetScene() const { return m_pScene; }
    qCStreamedGameLevel* GetStreamedLevel() const { return m_pLevel; }
    qC2dWindowDescGo* GetDescGo() const { return m_pDescGo; }
    qCUIWindow* GetWindow() const { return m_pWindow; }

    virtual void GameUiCreated(qCUIWindow&) {}
    virtual void GameUiDestroying() {}
    virtual void OnVisibilityChanged() {}

private:
    qCGameScene* m_pScene = nullptr;
    qCStreamedGameLevel* m_pLevel = nullptr;
    qC2dWindowDescGo* m_pDescGo = nullptr;
    qCUIWindow* m_pWindow = nullptr;
};
