// Window descriptions: the description object's stored form and registration,
// and the holder's build, destroy and visibility.
#include "Common/Engine/q2dWindowDesc.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindow.h"

qIMPLEMENT_CLASS(qC2dWindowDescGo);

void qC2dWindowDescGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Window desc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dDesc.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Ui());
}

qC2dWindowDescGo::~qC2dWindowDescGo() { DestroyWindows(); }

bool qC2dWindowDescGo::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Saving writes the class's current minor (a test may lower it to write older data).
    unsigned int const uMinor =
        s.IsSaving() ? GetMetaClass()->GetVersion().m_uValue >> 16 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIImmaterialGo::Serialize(s))
        return false;
    if (uMinor >= 5 && !s.Serialize(m_bAutoBuild, ""))
        return false;
    if (uMinor >= 3 && !s.Serialize(static_cast<qISerializable&>(m_oEditionParam), nullptr))
        return false;
    if (!s.Serialize(static_cast<qISerializable&>(m_oRootElement), nullptr))
        return false;
    if (uMinor >= 2 && !s.Serialize(m_fShowHideTime, ""))
        return false;
    // A negative or undefined duration would never finish a fade.
    if (!(m_fShowHideTime >= 0.0f))
        m_fShowHideTime = 0.0f;
    return true;
}

void qC2dWindowDescGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    m_oRootElement.SetGameOwner(this);
    m_oRootElement.OnGameRegister();
}

void qC2dWindowDescGo::OnGameUnregister()
{
    m_oRootElement.OnGameUnregister();
    qIImmaterialGo::OnGameUnregister();
    DestroyWindows();
}

void qC2dWindowDescGo::DestroyWindows()
{
    if (IsBuilt())
        m_oRootElement.Destroy(false);
}

qC2dWindowDescGo* qC2dWindowDescGo::FindGoFromLevel(qCGameLevel const& a_roLevel, qCTStr<char> const& a_rsName)
{
    qCGameObject* const p =
        a_rsName.GetLength() ? a_roLevel.FindGameObjectByName(a_rsName) : a_roLevel.FindGameObjectByType(c_uClassId);
    if (!p || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dWindowDescGo>::MetaClass()))
        return nullptr;
    return static_cast<qC2dWindowDescGo*>(p);
}

// ------------------------------------------------------------------- holder

bool qC2dWindowDescHolder::CreateGameUiFromLevel(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                 qCUIWindow& a_roParent, qCIntRect const& a_roRect)
{
    if (m_pWindow)
        return false;
    qCGameStreamer& roStreamer = a_roScene.GrabStreamer();
    qCStreamedGameLevel* pLevel = nullptr;
    if (!roStreamer.AddManualLevelIfNotExist(a_roLevel, &pLevel) || !pLevel)
        return false;
    qC2dWindowDescGo* const pGo = qC2dWindowDescGo::FindGoFromLevel(pLevel->m_oLevel, qCTStr<char>());
    qCUIWindow* const pWindow = pGo ? pGo->m_oRootElement.BuildInstance(a_roParent, a_roRect) : nullptr;
    if (!pWindow)
    {
        // The use taken above would otherwise keep the level loaded for good.
        roStreamer.RemoveManualLevel(*pLevel);
        return false;
    }
    m_pScene = &a_roScene;
    m_pLevel = pLevel;
    m_pDescGo = pGo;
    m_pWindow = pWindow;
    GameUiCreated(*pWindow);
    return true;
}

void qC2dWindowDescHolder::DestroyGameUi()
{
    if (m_pWindow)
    {
        GameUiDestroying();
        qCUIWindow* const p = m_pWindow;
        m_pWindow = nullptr;
        p->DestroyAndDelete();
    }
    m_pDescGo = nullptr;
    if (m_pScene && m_pLevel)
        m_pScene->GrabStreamer().RemoveManualLevel(*m_pLevel);
    m_pLevel = nullptr;
    m_pScene = nullptr;
}

void qC2dWindowDescHolder::SetVisible(bool a_bVisible)
{
    if (!m_pWindow)
        return;
    m_pWindow->_SetVisible(a_bVisible, false);
    OnVisibilityChanged();
}

void qC2dWindowDescHolder::SetVisibleRightNow(bool a_bVisible)
{
    if (!m_pWindow)
        return;
    m_pWindow->_SetVisible(a_bVisible, true);
    OnVisibilityChanged();
}

bool qC2dWindowDescHolder::IsVisible() const { return m_pWindow && m_pWindow->IsVisible(); }
