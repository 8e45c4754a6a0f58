// Window descriptions: the game object of a UI-description level that holds
// the root 2D element of a screen, the holder that streams such a level into
// a scene and builds its windows under a parent, and the window that loads a
// level itself, outside any scene. The holder owns the windows it builds and
// one manual use of the level; nothing here draws.
#pragma once

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Math/qRect.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUIWindow.h"

class qCGameScene;
class qCGameStream;
class qCStreamedGameLevel;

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

    // Finds the object, registers its root element and builds it into the
    // parent; null when the level holds no such object.
    static qC2dWindowDescGo* BuildWindowFromLevel(qCGameLevel const& a_roLevel, qCUIWindow& a_roParent,
                                                  qCTStr<char> const& a_rsName);
    // The root element built into the parent and laid out in desktop 0's
    // rectangle; the built root window (null when nothing could be built).
    qCUIWindow* BuildWindow(qCUIWindow& a_roParent);
    void SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsElement, bool a_bRecursive);
    void ReplaceWindows();                                  // laid out again in desktop 0's rectangle

    void GameStart() override;                              // builds when visible with auto build
    void GameStop() override;                               // the built windows destroyed first
    // Only while the scene plays: shown with auto build builds, anything else
    // destroys the built windows.
    void SetVisible(bool a_bVisible) override;

    void Sc_Show();                                         // fades the built window in, else builds
    void Sc_Hide();
    void Sc_HideRightNow();                                 // destroys the built windows
    void Sc_ShowElement(qCTString<char> a_sElement);
    void Sc_HideElement(qCTString<char> a_sElement);
    void Sc_SetElementText(qCTString<char> a_sElement, qCTString<char> a_sText);

    bool IsBuilt() const { return m_oRootElement.m_pWindow != nullptr; }
    void DestroyWindows();                                  // nothing when not built

    bool m_bAutoBuild = false;
    qC2dElementDesc m_oRootElement;
    float m_fShowHideTime = 1.0f;                           // seconds, not below 0
    qC2dElementEditionParam m_oEditionParam;
    bool m_bLastVisible = true;

private:
    void _Build();
    qCUIWindow* _FindElementWindow(qCTStr<char> const& a_rsElement) const;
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
    // Holds a window built elsewhere: the hooks run, the streamer is left alone.
    void InitFromExistingGameUi(qCGameScene& a_roScene, qCUIWindow& a_roWindow);
    void ReleaseFromExistingGameUi();
    void MoveToTop();                                       // the window becomes its parent's last child
    // "Archive/Entry" (or with '\\'): the archive before the first separator,
    // the entry after it. Cleared for an empty or null path, a path without a
    // separator and one with an empty archive name.
    void GetResourceRef(char const* a_szPath, qCResourceRef& a_roOut) const;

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

// A window that loads a description level itself, outside any scene, and
// builds the level's description object into itself. Laid out again when the
// menu texts change language and when its size changes.
class qC2dWindowDescWindow : public qCUILayoutWindow
{
    qDECLARE_CLASS(qC2dWindowDescWindow, qCUILayoutWindow, 126709208)

public:
    qC2dWindowDescWindow() = default;
    ~qC2dWindowDescWindow() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    bool LoadAndBuildFromLevel(qCResourceRef const& a_roLevel, qCTStr<char> const& a_rsName);
    bool LoadAndBuildFromLevel(qCGameStream& a_roStream, qCTStr<char> const& a_rsName);
    // False when the level cannot be read or holds no description object (of
    // that name); nothing is kept from a failed load.
    bool Load(qCResourceRef const& a_roLevel, qCTStr<char> const& a_rsName);
    bool Load(qCGameStream& a_roStream, qCTStr<char> const& a_rsName);
    void Build();                                           // nothing without a loaded description
    void SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsElement, bool a_bRecursive);
    void FindAndFocus(qCTStr<char> const& a_rsIdentifier);
    qC2dElementDesc* GetRootDesc() const { return m_pDescGo ? &m_pDescGo->m_oRootElement : nullptr; }
    qC2dWindowDescGo* GetDescGo() const { return m_pDescGo; }

    void OnDestroying() override;
    void OnSizeChanged(qCIntRect const& a_roPrevious) override;

private:
    bool _FindDesc(qCTStr<char> const& a_rsName);
    void _Release();
    void _LanguageChanged(qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType);

    qCGameLevel m_oLevel;
    bool m_bLanguageNotifier = false;
    qC2dWindowDescGo* m_pDescGo = nullptr;
};

// A game state that shows one description window; its exit destroys it.
class qIWindowDescGs : public qIGameState
{
    qDECLARE_CLASS(qIWindowDescGs, qIGameState, 521)

public:
    qIWindowDescGs();
    // Added to the parent (the game's desktop when null), loaded and built
    // from the level's first description object. The window stays, empty,
    // when the level cannot be loaded; null only without a parent.
    qC2dWindowDescWindow* CreateWindowDesc(qCResourceRef const& a_roLevel, qCUIWindow* a_pParent = nullptr);
    void DestroyWindowDesc();
    qC2dWindowDescWindow* GetWindowDesc() const { return m_pWindowDesc; }

    void OnExit(qSTime const& a_rt) override;

protected:
    qC2dWindowDescWindow* m_pWindowDesc = nullptr;
};
