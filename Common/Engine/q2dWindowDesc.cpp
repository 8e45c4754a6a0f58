// Window descriptions: the description object's stored form, registration,
// building and script methods; the holder's build, destroy and visibility;
// the self-loading description window and the state that shows one.
#include "Common/Engine/q2dWindowDesc.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

// Turns the root element of a description object found in a level into live windows. A playing
// scene builds it on the first desktop, a holder streams a level and builds an instance under a
// given parent, and a self-loading window reads a level into its own storage and builds into
// itself. The root element's m_pWindow is the state most of the description object's methods test:
// non-null means built. Outside the game's own registration, the root element is given its owner
// and registered before it is built. The level goes last in teardown, because the description
// object was found in it.
extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

qIMPLEMENT_CLASS(qC2dWindowDescGo);
qIMPLEMENT_CLASS(qC2dWindowDescWindow);
qIMPLEMENT_CLASS(qIWindowDescGs);

namespace
{
// One constant for adding and removing the language notifier, so that both calls name the same
// kind.
qCTStr<char> const c_sMenuTextKind = "MNU"_qs;

qCUIDesktop* WindowDescFirstDesktop()
{
    // Without a window manager the result is null: _Build then gives up and ReplaceWindows leaves
    // the layout as it is.
    qCUIWindowMgr* const pMgr = qCUIWindowMgr::Get();
    return pMgr ? pMgr->GetDesktop(0) : nullptr;
}
} // namespace

void qC2dWindowDescGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using C = qC2dWindowDescGo;
    // Serialize compares its fields against the minor, 5 here, when saving. A new stored field
    // needs a higher minor and its own test there, or older data would be read out of step.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 5));
    a_roMetaClass.SetLabel("Window desc"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/2dDesc.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Ui());
    // Offsets taken on an object: the class is not standard-layout.
    C const o;
    auto const fnOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    qTRegisterAttribute<bool>(a_roMetaClass, 126437804, "m_bAutoBuild"_qs, fnOffset(&o.m_bAutoBuild))
        .SetLabel("Auto build"_qs);
    qTRegisterAttribute<qC2dElementDesc>(a_roMetaClass, 126437805, "m_oRootElement"_qs, fnOffset(&o.m_oRootElement));
    qCTMetaAttribute<float>& roTime =
        qTRegisterAttribute<float>(a_roMetaClass, 126437806, "m_fShowHideTime"_qs, fnOffset(&o.m_fShowHideTime));
    roTime.SetLabel("Show/hide duration"_qs);
    // Serialize applies the same lower bound to stored values.
    roTime.AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    qTRegisterMethod(a_roMetaClass, &C::Sc_Show, 126437807, "Sc_Show"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_Hide, 126437808, "Sc_Hide"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_HideRightNow, 126437809, "Sc_HideRightNow"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_ShowElement, 126437810, "Sc_ShowElement"_qs, "ElementName"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_HideElement, 126437811, "Sc_HideElement"_qs, "ElementName"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_SetElementText, 126437812, "Sc_SetElementText"_qs, "ElementName"_qs,
                     "Title"_qs);
}

// Covers an object deleted while still built, with no stop or unregister beforehand.
qC2dWindowDescGo::~qC2dWindowDescGo() { DestroyWindows(); }

// One sequence serves loading and saving, so the order of the calls is the stored order, not the
// order in which fields were introduced: auto build needs minor 5 yet precedes the root element.
// Data of minor 2 holds the base, the root element and the duration only.
bool qC2dWindowDescGo::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Saving writes the class's current minor (a test may lower it to write older data).
    unsigned int const uMinor =
        s.IsSaving() ? GetMetaClass()->GetVersion().m_uValue >> 16 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIImmaterialGo::Serialize(s))
        return false;
    // The version test comes first in the condition, so a field absent from older data is never
    // touched. Minor 4 skips this one and goes on to the edition parameters.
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
    // The owner is set before the root element registers, the same order as in
    // BuildWindowFromLevel and in the self-loading window.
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

void qC2dWindowDescGo::GameStart()
{
    qIImmaterialGo::GameStart();
    // Being visible is not enough: without auto build the windows wait for Sc_Show or a direct
    // BuildWindow.
    if (IsVisible() && m_bAutoBuild)
        _Build();
}

void qC2dWindowDescGo::GameStop()
{
    // Mirrors GameStart, where the base starts before anything is built.
    DestroyWindows();
    qIImmaterialGo::GameStop();
}

// Until the scene has started only the flags are recorded, and GameStart acts on the visibility
// later. During play, showing an object without auto build takes the else branch, so it also
// removes windows that Sc_Show built.
void qC2dWindowDescGo::SetVisible(bool a_bVisible)
{
    qIImmaterialGo::SetVisible(a_bVisible);
    m_bLastVisible = a_bVisible;
    qCGameScene* const pScene = GetScene();
    if (!pScene || !pScene->IsStarted())
        return;
    if (a_bVisible && m_bAutoBuild)
        _Build();
    else
        DestroyWindows();
}

// Also runs on an object that is already built: it then skips the build and restarts the fade from
// hidden.
void qC2dWindowDescGo::_Build()
{
    if (!IsBuilt())
    {
        qCUIDesktop* const pDesktop = WindowDescFirstDesktop();
        if (!pDesktop)
            return;
        BuildWindow(*pDesktop);
    }
    // Read again after the build, which may have produced no window even with a desktop present.
    qCUIWindow* const pWindow = m_oRootElement.m_pWindow;
    if (!pWindow)
        return;
    // Set before the visibility calls below so that the fade they start uses it.
    pWindow->m_fFadeDuration = m_fShowHideTime;
    // With 1.0 the window is hidden at once, then asked to show with its fade, which gives the
    // fade a hidden start. With 0 both calls are skipped and the window keeps the visibility it
    // already has.
    if (m_fShowHideTime != 0.0f)
    {
        pWindow->_SetVisible(false, true);
        pWindow->_SetVisible(true, false);
    }
}

qCUIWindow* qC2dWindowDescGo::BuildWindow(qCUIWindow& a_roParent)
{
    m_oRootElement.Build(a_roParent);
    // Comes after the build because the layout pass does nothing until the root window exists.
    ReplaceWindows();
    return m_oRootElement.m_pWindow;
}

qC2dWindowDescGo* qC2dWindowDescGo::BuildWindowFromLevel(qCGameLevel const& a_roLevel, qCUIWindow& a_roParent,
                                                         qCTStr<char> const& a_rsName)
{
    qC2dWindowDescGo* const pGo = FindGoFromLevel(a_roLevel, a_rsName);
    if (!pGo)
        return nullptr;
    pGo->m_oRootElement.SetGameOwner(pGo);
    pGo->m_oRootElement.OnGameRegister();
    // The result is ignored: the caller gets the description object even when no window came out,
    // and can tell with IsBuilt.
    pGo->BuildWindow(a_roParent);
    return pGo;
}

void qC2dWindowDescGo::SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsElement,
                               bool a_bRecursive)
{
    m_oRootElement.SetCall(a_roCall, a_rsElement, a_bRecursive);
}

void qC2dWindowDescGo::ReplaceWindows()
{
    qCUIDesktop* const pDesktop = WindowDescFirstDesktop();
    if (pDesktop && IsBuilt())
        m_oRootElement.UpdateWindowsRectRec(pDesktop->m_Rect);
}

// The root is compared first, so it wins over a child of the same name. Null stands for an unknown
// name as well as an element without a window, which is why the script methods silently ignore
// both.
qCUIWindow* qC2dWindowDescGo::_FindElementWindow(qCTStr<char> const& a_rsElement) const
{
    qC2dElementDesc const* const pDesc = m_oRootElement.m_sName.Equals(a_rsElement)
                                             ? &m_oRootElement
                                             : m_oRootElement.FindChildRec(a_rsElement);
    return pDesc ? pDesc->m_pWindow : nullptr;
}

void qC2dWindowDescGo::Sc_Show()
{
    // A built window is only faded in, with the duration it already has. Otherwise _Build sets the
    // duration and starts the fade, whether or not auto build is on.
    if (IsBuilt())
        m_oRootElement.m_pWindow->_SetVisible(true, false);
    else
        _Build();
}

// The windows stay built, so Sc_Show can fade the same root window back in; Sc_HideRightNow
// destroys them instead.
void qC2dWindowDescGo::Sc_Hide()
{
    if (IsBuilt())
        m_oRootElement.m_pWindow->_SetVisible(false, false);
}

void qC2dWindowDescGo::Sc_HideRightNow() { DestroyWindows(); }

void qC2dWindowDescGo::Sc_ShowElement(qCTString<char> a_sElement)
{
    if (qCUIWindow* const p = _FindElementWindow(a_sElement))
        p->_SetVisible(true, false);
}

void qC2dWindowDescGo::Sc_HideElement(qCTString<char> a_sElement)
{
    if (qCUIWindow* const p = _FindElementWindow(a_sElement))
        p->_SetVisible(false, false);
}

void qC2dWindowDescGo::Sc_SetElementText(qCTString<char> a_sElement, qCTString<char> a_sText)
{
    // The text goes to the built window only; nothing is written to the description, and a call
    // made before the build is dropped.
    if (qCUIWindow* const p = _FindElementWindow(a_sElement))
        p->SetTitle(a_sText);
}

qC2dWindowDescGo* qC2dWindowDescGo::FindGoFromLevel(qCGameLevel const& a_roLevel, qCTStr<char> const& a_rsName)
{
    qCGameObject* const p =
        a_rsName.GetLength() ? a_roLevel.FindGameObjectByName(a_rsName) : a_roLevel.FindGameObjectByType(c_uClassId);
    // The lookup by name does not restrict the class, so this test is what makes the cast below
    // valid.
    if (!p || !p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qC2dWindowDescGo>::MetaClass()))
        return nullptr;
    return static_cast<qC2dWindowDescGo*>(p);
}

// ------------------------------------------------------------------- holder

bool qC2dWindowDescHolder::CreateGameUiFromLevel(qCGameScene& a_roScene, qCResourceRef const& a_roLevel,
                                                 qCUIWindow& a_roParent, qCIntRect const& a_roRect)
{
    // Tested before the streamer is touched, so a repeated call cannot take a second use that
    // DestroyGameUi would not give back.
    if (m_pWindow)
        return false;
    qCGameStreamer& roStreamer = a_roScene.GrabStreamer();
    qCStreamedGameLevel* pLevel = nullptr;
    if (!roStreamer.AddManualLevelIfNotExist(a_roLevel, &pLevel) || !pLevel)
        return false;
    qC2dWindowDescGo* const pGo = qC2dWindowDescGo::FindGoFromLevel(pLevel->m_oLevel, qCTStr<char>());
    // The instance's window is kept by the holder, which destroys it itself and not through the
    // description object's DestroyWindows.
    qCUIWindow* const pWindow = pGo ? pGo->m_oRootElement.BuildInstance(a_roParent, a_roRect) : nullptr;
    if (!pWindow)
    {
        // The use taken above would otherwise keep the level loaded for good.
        roStreamer.RemoveManualLevel(*pLevel);
        return false;
    }
    // The members are set only once every step has worked, so a failure leaves the holder empty,
    // and before the hook, so GameUiCreated can already use the getters.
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
        // The hook runs while GetWindow still returns the window. The pointer is then cleared
        // before the deletion, so code reached from it sees the holder as not built.
        GameUiDestroying();
        qCUIWindow* const p = m_pWindow;
        m_pWindow = nullptr;
        p->DestroyAndDelete();
    }
    m_pDescGo = nullptr;
    // A holder filled only by InitFromExistingGameUi has no level and skips the streamer. Its
    // window is still destroyed above; ReleaseFromExistingGameUi is the call that lets go of it
    // intact.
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
    // Runs right after the request, even when the window already had that visibility.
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

void qC2dWindowDescHolder::InitFromExistingGameUi(qCGameScene& a_roScene, qCUIWindow& a_roWindow)
{
    // The level and description pointers are not set here, since the window did not come from this
    // holder's use of the streamer.
    m_pScene = &a_roScene;
    m_pWindow = &a_roWindow;
    GameUiCreated(a_roWindow);
}

void qC2dWindowDescHolder::ReleaseFromExistingGameUi()
{
    if (m_pWindow)
    {
        // The same hook as in DestroyGameUi, but the window itself survives.
        GameUiDestroying();
        m_pWindow = nullptr;
    }
    m_pScene = nullptr;
}

void qC2dWindowDescHolder::MoveToTop()
{
    qCUIWindow* const pParent = m_pWindow ? m_pWindow->m_pParent : nullptr;
    if (!pParent)
        return;
    // The local keeps the parent reachable whatever the removal does to the window's own link.
    pParent->RemoveChild(*m_pWindow);
    pParent->AddChild(*m_pWindow);
}

void qC2dWindowDescHolder::GetResourceRef(char const* a_szPath, qCResourceRef& a_roOut) const
{
    // Cleared first, so each early return below leaves an empty reference.
    a_roOut = qCResourceRef();
    if (!a_szPath)
        return;
    char const* pSeparator = a_szPath;
    while (*pSeparator && *pSeparator != '/' && *pSeparator != '\\')
        ++pSeparator;
    // No separator, or nothing before it: no archive to name.
    if (!*pSeparator || pSeparator == a_szPath)
        return;
    // For "Ui/Menu\Main" the scan stops at offset 2, so the archive is the first 2 characters,
    // "Ui", and the entry "Menu\Main" becomes "Menu/Main".
    qCTString<char> const sArchive(qCTStr<char>(a_szPath, static_cast<unsigned int>(pSeparator - a_szPath)));
    // A path ending at its first separator, such as "Ui/", gives an empty entry and is still
    // accepted.
    qCTString<char> sEntry(pSeparator + 1);
    sEntry.Replace('\\', '/');
    a_roOut = qCResourceRef(sArchive, sEntry, nullptr);
}

// ------------------------------------------------------- description window

qC2dWindowDescWindow::~qC2dWindowDescWindow() { _Release(); }

bool qC2dWindowDescWindow::LoadAndBuildFromLevel(qCResourceRef const& a_roLevel, qCTStr<char> const& a_rsName)
{
    if (!Load(a_roLevel, a_rsName))
        return false;
    // Build reports nothing, so true means the description was loaded, not that a window exists.
    Build();
    return true;
}

bool qC2dWindowDescWindow::LoadAndBuildFromLevel(qCGameStream& a_roStream, qCTStr<char> const& a_rsName)
{
    if (!Load(a_roStream, a_rsName))
        return false;
    Build();
    return true;
}

bool qC2dWindowDescWindow::Load(qCResourceRef const& a_roLevel, qCTStr<char> const& a_rsName)
{
    // The previous description goes before the new one is read, so a failed load leaves the window
    // empty, not showing the old screen.
    _Release();
    qCTResourcePtr<qCGameStream> const pStream = qCGameStream::Request(a_roLevel, g_oGameStreamLibrary.m_oDefaultRequest);
    if (!m_oLevel.LoadFromGameStream(pStream, nullptr, nullptr))
    {
        // Drops whatever a failed read may have left in the level.
        m_oLevel.Clear();
        return false;
    }
    return _FindDesc(a_rsName);
}

bool qC2dWindowDescWindow::Load(qCGameStream& a_roStream, qCTStr<char> const& a_rsName)
{
    _Release();
    if (!m_oLevel.LoadFromGameStream(a_roStream, nullptr, nullptr))
    {
        m_oLevel.Clear();
        return false;
    }
    return _FindDesc(a_rsName);
}

bool qC2dWindowDescWindow::_FindDesc(qCTStr<char> const& a_rsName)
{
    m_pDescGo = qC2dWindowDescGo::FindGoFromLevel(m_oLevel, a_rsName);
    // Keeps the level and the pointer in step: a level without a matching description is not
    // retained.
    if (!m_pDescGo)
        m_oLevel.Clear();
    return m_pDescGo != nullptr;
}

void qC2dWindowDescWindow::Build()
{
    // A second call on a built description would otherwise build it twice.
    if (!m_pDescGo || m_pDescGo->IsBuilt())
        return;
    // This level belongs to no scene, so the registration is done by hand here.
    m_pDescGo->m_oRootElement.SetGameOwner(m_pDescGo);
    m_pDescGo->m_oRootElement.OnGameRegister();
    m_pDescGo->BuildWindow(*this);
    // The flag keeps a rebuild from adding the notifier again and tells _Release whether there is
    // one to remove.
    if (!m_bLanguageNotifier && qLocal::IsKindExisting(c_sMenuTextKind))
    {
        qLocal::AddKindLanguageChangeNotifier(c_sMenuTextKind,
                                              qTLanguageChangeCall(this, &qC2dWindowDescWindow::_LanguageChanged));
        m_bLanguageNotifier = true;
    }
}

void qC2dWindowDescWindow::SetCall(qCTCall1<qC2dElementEvent&, void> const& a_roCall, qCTStr<char> const& a_rsElement,
                                   bool a_bRecursive)
{
    if (m_pDescGo)
        m_pDescGo->SetCall(a_roCall, a_rsElement, a_bRecursive);
}

void qC2dWindowDescWindow::FindAndFocus(qCTStr<char> const& a_rsIdentifier)
{
    if (qCUIWindow* const p = FindChildByIdentifierRec(a_rsIdentifier))
        p->SetFocus();
}

// The destructor calls _Release again. By then the flag and the pointer are cleared, and only the
// clearing of the level repeats.
void qC2dWindowDescWindow::OnDestroying()
{
    qCUILayoutWindow::OnDestroying();
    _Release();
}

void qC2dWindowDescWindow::_Release()
{
    // The removal passes a call made from the same object and method as the one added in Build.
    if (m_bLanguageNotifier && qLocal::IsKindExisting(c_sMenuTextKind))
        qLocal::RemoveKindLanguageChangeNotifier(c_sMenuTextKind,
                                                 qTLanguageChangeCall(this, &qC2dWindowDescWindow::_LanguageChanged));
    m_bLanguageNotifier = false;
    if (m_pDescGo)
    {
        // The order matters: windows first, then the registration, then the pointer, and the level
        // last, since the description object would no longer be valid after it is cleared.
        m_pDescGo->DestroyWindows();
        m_pDescGo->m_oRootElement.OnGameUnregister();
        m_pDescGo = nullptr;
    }
    m_oLevel.Clear();
}

void qC2dWindowDescWindow::OnSizeChanged(qCIntRect const& a_roPrevious)
{
    qCUILayoutWindow::OnSizeChanged(a_roPrevious);
    // The layout uses desktop 0's rectangle, not this window's new size. A resize before loading,
    // as in CreateWindowDesc, finds no description and stops here.
    if (m_pDescGo)
        m_pDescGo->ReplaceWindows();
}

void qC2dWindowDescWindow::_LanguageChanged(qCTStr<char> const&, qSLanguage::EType, qSLanguage::EType)
{
    // The languages are ignored: any change can alter the space texts need, so the whole layout is
    // redone.
    if (m_pDescGo)
        m_pDescGo->ReplaceWindows();
}

// ------------------------------------------------------- description state

qIWindowDescGs::qIWindowDescGs() { m_oCursorRequest = qCTriBool(true); }

qC2dWindowDescWindow* qIWindowDescGs::CreateWindowDesc(qCResourceRef const& a_roLevel, qCUIWindow* a_pParent)
{
    if (!a_pParent && m_pGame)
        a_pParent = m_pGame->GetDesktop();
    if (!a_pParent)
        return nullptr;
    // Done only once a parent is known, so a call that fails for lack of one leaves the current
    // window in place.
    DestroyWindowDesc();
    qC2dWindowDescWindow* const pWindow = new qC2dWindowDescWindow();
    a_pParent->AddChild(*pWindow);
    // Sized before loading, so the description is built into a window that already fills its
    // parent.
    pWindow->SetSize(a_pParent->GetWidth(), a_pParent->GetHeight(), true);
    m_pWindowDesc = pWindow;
    // The result is dropped on purpose: the window is returned even if nothing was loaded, and
    // GetDescGo on it is then null.
    pWindow->LoadAndBuildFromLevel(a_roLevel, qCTStr<char>());
    return pWindow;
}

void qIWindowDescGs::DestroyWindowDesc()
{
    qC2dWindowDescWindow* const p = m_pWindowDesc;
    // Cleared before the deletion, so GetWindowDesc never returns a window being destroyed.
    m_pWindowDesc = nullptr;
    if (p)
        p->DestroyAndDelete();
}

void qIWindowDescGs::OnExit(qSTime const& a_rt)
{
    // The window goes before the base state exits.
    DestroyWindowDesc();
    qIGameState::OnExit(a_rt);
}
