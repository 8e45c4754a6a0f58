// The game UI component and its settings.
#include "Common/GameEntity/qEntityCpntGameUi.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindow.h"

qIMPLEMENT_CLASS(qCEntityCpntGameUiSettings);
qIMPLEMENT_CLASS(qCEntityCpntGameUi);

// ----------------------------------------------------------------- settings

void qCEntityCpntGameUiSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Game Ui"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dDesc.png"_qs);
}

qCEntityCpntGameUiSettings::qCEntityCpntGameUiSettings()
{
    m_oLocator.SetOwner(this);
    m_oParentUi.SetOwner(this);
    // The filter is the meta class of the settings, not of the component, although Link resolves
    // the picker to a component.
    m_oParentUi.m_pKindFilter = qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass;
}

bool qCEntityCpntGameUiSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The minor selects the layout: at 0 just the base, at 1 and 2 the six fields up to the parent
    // window id, at 3 the layer as well. The && chain below fixes the stored order and stops at
    // the first failed read.
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass);
    if (!qIEntityCpntSettings::Serialize(s))
        return false;
    if (u >= 1
        && !(m_rrUiLevel.Serialize(s, "") && s.Serialize(m_bFollowEntity, "") && s.Serialize(m_fScreenOffset, "")
             && s.Serialize(m_oLocator, "") && s.Serialize(m_oParentUi, "") && s.Serialize(m_sParentWindowId, "")))
        return false;
    // Below minor 3 this returns true without touching m_iUiLayer, which keeps its default of -1.
    return u < 3 || s.Serialize(m_iUiLayer, "");
}

qIEntityCpnt* qCEntityCpntGameUiSettings::NewCpnt() const { return new qCEntityCpntGameUi(*this); }

void qCEntityCpntGameUiSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    qCGameObject* const pGo = GetEntityGoOwner();
    qCGameScene* const pScene = pGo ? pGo->GetScene() : nullptr;
    // A set m_pStreamedLevel means these settings already hold a use. A second registration must
    // not take another, since OnGameUnregister gives back one.
    if (m_rrUiLevel.IsEmpty() || !pScene || m_pStreamedLevel)
        return;
    qCStreamedGameLevel* pLevel = nullptr;
    // The scene is kept with the level so that the use goes back to the same streamer, whatever
    // the owner's scene is by then. A failed add leaves both pointers null, and unregistering then
    // has nothing to return.
    if (pScene->GrabStreamer().AddManualLevelIfNotExist(m_rrUiLevel, &pLevel) && pLevel)
    {
        m_pStreamedLevel = pLevel;
        m_pStreamedScene = pScene;
    }
}

void qCEntityCpntGameUiSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    if (m_pStreamedLevel && m_pStreamedScene)
        m_pStreamedScene->GrabStreamer().RemoveManualLevel(*m_pStreamedLevel);
    m_pStreamedLevel = nullptr;
    m_pStreamedScene = nullptr;
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

// ---------------------------------------------------------------- component

void qCEntityCpntGameUi::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntGameUi::qCEntityCpntGameUi(qCEntityCpntGameUiSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roUiSettings(a_roSettings)
{
}

qCEntityCpntGameUi::~qCEntityCpntGameUi() { m_oDescHolder.DestroyGameUi(); }

// Walks from entity to scene, game and desktop and gives null at the first missing one. The
// callers take null as having no UI to work with.
qCGameUiDesktop* qCEntityCpntGameUi::GetGameDesktop() const
{
    qCGameScene* const pScene = m_pEntity ? m_pEntity->m_pScene : nullptr;
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    return pGame ? pGame->GetGameDesktop() : nullptr;
}

void qCEntityCpntGameUi::Init(qCEntity& a_roEntity)
{
    // The base goes first because _CreateGameUi works through m_pEntity.
    qIEntityCpnt::Init(a_roEntity);
    _CreateGameUi();
}

void qCEntityCpntGameUi::_CreateGameUi()
{
    qCGameUiDesktop* const pDesktop = GetGameDesktop();
    // The order of the tests matters: a desktop can be found only through a valid m_pEntity, so
    // m_pEntity may be dereferenced once !pDesktop is false.
    if (m_roUiSettings.m_rrUiLevel.IsEmpty() || !pDesktop || !m_pEntity->m_pScene)
        return;
    qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(m_roUiSettings.m_iUiLayer);
    // The window is built in its own layer, even when a parent is picked; Link moves it later,
    // once the other component can be looked up.
    if (pLayer
        && m_oDescHolder.CreateGameUiFromLevel(*m_pEntity->m_pScene, m_roUiSettings.m_rrUiLevel, *pLayer,
                                               pDesktop->GetRootRect()))
        m_oDescHolder.SetVisibleRightNow(false);
}

void qCEntityCpntGameUi::Destroy()
{
    m_oDescHolder.DestroyGameUi();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntGameUi::Link()
{
    qIEntityCpnt::Link();
    m_roUiSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
    m_pParentUi = m_roUiSettings.m_oParentUi.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    if (m_pParentUi == this)
        m_pParentUi = nullptr;
    qCUIWindow* const pWindow = GetWindow();
    qCUIWindow* const pParentWindow = m_pParentUi ? m_pParentUi->GetWindow() : nullptr;
    if (!pWindow || !pParentWindow)
        return;
    qCUIWindow* pNew = nullptr;
    // An empty id goes straight to the parent's window, and an id that is not found falls back to
    // it too.
    if (m_roUiSettings.m_sParentWindowId.GetLength())
        pNew = pParentWindow->FindChildByIdentifierRec(m_roUiSettings.m_sParentWindowId);
    if (!pNew)
        pNew = pParentWindow;
    // A parent inside this window (two components naming each other) would
    // close a cycle in the window tree: the window stays in its layer.
    if (pNew == pWindow || pWindow->IsAncestorOf(*pNew))
        return;
    // The window leaves its current parent before the new one receives it, so it is not a child of
    // two windows at once. If it is already in place, nothing moves.
    if (pNew != pWindow->m_pParent)
    {
        if (pWindow->m_pParent)
            pWindow->m_pParent->RemoveChild(*pWindow);
        pNew->AddChild(*pWindow);
    }
}

void qCEntityCpntGameUi::Unlink()
{
    qCUIWindow* const pWindow = GetWindow();
    // The window returns to its own layer, so the parent can later destroy its window without this
    // one inside. Without a parent, Link did not move it and there is nothing to undo.
    if (m_pParentUi && pWindow)
    {
        qCGameUiDesktop* const pDesktop = GetGameDesktop();
        qCUIWindow* const pLayer = pDesktop ? pDesktop->GetGameUiLayer(m_roUiSettings.m_iUiLayer) : nullptr;
        if (pLayer && pWindow->m_pParent != pLayer)
        {
            if (pWindow->m_pParent)
                pWindow->m_pParent->RemoveChild(*pWindow);
            pLayer->AddChild(*pWindow);
        }
    }
    m_pParentUi = nullptr;
    m_oWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntGameUi::InternActivate()
{
    if (!GetWindow())
        return;
    m_oDescHolder.SetVisible(true);
    // A child is carried by its parent's window, so just a parentless one follows the entity. The
    // position is set once here so that the window does not show at an old place until the first
    // PostUpdate.
    if (!m_pParentUi && m_roUiSettings.m_bFollowEntity)
    {
        _UpdateGameUiPosition();
        ConnectToPostUpdate(c_iPostPriority);
    }
}

void qCEntityCpntGameUi::InternDeactivate()
{
    // An activation may have left the component unconnected: no window, a parent, or follow
    // switched off. The flag keeps the disconnect paired with a connect.
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostPriority);
    if (GetWindow())
        m_oDescHolder.SetVisible(false);
}

void qCEntityCpntGameUi::PostUpdate(qSTime const&)
{
    if (GetWindow())
        _UpdateGameUiPosition();
}

void qCEntityCpntGameUi::_UpdateGameUiPosition()
{
    qCUIWindow* const pWindow = GetWindow();
    qCGameUiDesktop* const pDesktop = GetGameDesktop();
    qIGame* const pGame = m_pEntity->m_pScene ? m_pEntity->m_pScene->GetGame() : nullptr;
    if (!pWindow || !pDesktop || !pGame)
        return;
    qCMatrix4 m;
    m_oWorldLocator.ComputeWorldMatrix(m);
    // The free camera replaces the game camera while it is in use, so the window stays over the
    // point as currently seen. The projected point is the locator's translation plus m_v3Offset.
    qCCamera const& roCamera = pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera();
    pDesktop->SetWindowPosFrom3dPos(*pWindow, m.GetTranslation() + m_v3Offset, roCamera, m_roUiSettings.m_fScreenOffset);
}
