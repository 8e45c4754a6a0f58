// The generic first state.
#include "Common/ConsolesEngine/qConsolesRootGs.h"

#include <cstdint>

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Steam/qSteamApi.h"

// Runs the state at the bottom of the stack from entry to exit. Entering starts the store, hooks
// the screenshot provider and the pad callback, and picks the text language; exiting takes the
// hooks back. Between them, PreUpdate follows the control in use, looks for a missing pad and
// pushes the intro screens, while PostUpdate pumps the store and asks for press-start once the
// intros are used up. OnChildPoping closes the loop when that screen ends.
qIMPLEMENT_CLASS(qCConsolesRootGs);

// Being static, it keeps its value when a new root is entered, which is why PreUpdate also tests
// for a time earlier than this one.
float qCConsolesRootGs::s_fLastPadRefresh = 0.0f;

void qCConsolesRootGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCSteamApi* const pStore = qCSteamApi::Get();
    if (pStore)
    {
        // Init comes before the login tests here and below, which ask about the session it starts.
        pStore->Init();
        // The achievements list arrives later, through the store's callbacks.
        if (pStore->IsLogged())
        {
            pStore->DownloadData();
            pStore->OverrideScreenshotRequest(
                qCSteamApi::tScreenshotProvider(this, &qCConsolesRootGs::ProvideScreenShot));
        }
    }
    // The dereference gives null when no input module exists, and the hook is then skipped. OnExit
    // builds an equal callback to remove it.
    if (qCInputModule* const pInput = *qCInputModule::_GrabPointer())
        pInput->AddPadChangeCb(qCInputModule::tPadChangeCb(this, &qCConsolesRootGs::OnPadChanged));
    bool const bLogged = pStore && pStore->IsLogged();
    // A null name, from a logged-out user or from the store itself, becomes an empty string below.
    char const* const szStore = bLogged ? pStore->GetGameLanguage() : nullptr;
    qCTStr<char> const sKind = GetDefaultGameLanguageKind();
    if (qLocal::IsKindExisting(sKind))
        qLocal::ChangeKindCurrentLanguage(
            sKind, ChooseLanguage(sKind, bLogged, qCTStr<char>(szStore ? szStore : "")));
}

void qCConsolesRootGs::OnExit(qSTime const& a_rt)
{
    // A child asked for but never pushed (the run ended first) goes with the root.
    if (m_pPendingChild)
    {
        // Destroyed through its own meta-class, since the pending child may be of any state class.
        m_pPendingChild->GetMetaClass()->DestroyObject(m_pPendingChild);
        m_pPendingChild = nullptr;
    }
    if (qCInputModule* const pInput = *qCInputModule::_GrabPointer())
        pInput->RemovePadChangeCb(qCInputModule::tPadChangeCb(this, &qCConsolesRootGs::OnPadChanged));
    if (qCSteamApi* const pStore = qCSteamApi::Get())
    {
        // Ends the session begun in OnEnter. The provider is then cleared only if it is still this
        // state's own, so one set by someone else stays.
        pStore->ShutDown();
        // The provider names this state, which does not outlive its exit.
        if (pStore->m_oScreenshotProvider ==
            qCSteamApi::tScreenshotProvider(this, &qCConsolesRootGs::ProvideScreenShot))
            pStore->m_oScreenshotProvider = qCSteamApi::tScreenshotProvider();
    }
    qIGameState::OnExit(a_rt);
}

void qCConsolesRootGs::ProvideScreenShot(unsigned char*& a_rpPixels, unsigned int& a_ruWidth,
                                         unsigned int& a_ruHeight)
{
    // Cleared first, so that each early return hands back a null buffer of 0 x 0.
    a_rpPixels = nullptr;
    a_ruWidth = a_ruHeight = 0;
    qIRenderModule* const pRender = qIRenderModule::Get();
    if (!pRender)
        return;
    // A module that reads no image answers 0 x 0 and is not asked for one.
    qCUInt2 const oSize = pRender->GetScreenShotSize();
    if (!oSize.m_uX || !oSize.m_uY)
        return;
    unsigned char* pPixels = nullptr;
    unsigned int uSize = 0;
    pRender->TakeScreenShotToMemory(pPixels, uSize);
    // The product is taken in 64 bits so that a large size cannot wrap round and match. A 3 x 2
    // image must bring exactly 18 bytes; the block then passes to the caller, otherwise it is
    // freed here.
    if (pPixels && uint64_t(uSize) == uint64_t(oSize.m_uX) * oSize.m_uY * 3u)
    {
        a_rpPixels = pPixels;
        a_ruWidth = oSize.m_uX;
        a_ruHeight = oSize.m_uY;
    }
    else if (pPixels)
        qCBasicAllocator::Deallocate(pPixels);
}

qSLanguage::EType qCConsolesRootGs::ChooseLanguage(qCTStr<char> const& a_rsKind, bool a_bStoreLogged,
                                                   qCTStr<char> const& a_rsStoreLanguage)
{
    qSLanguage::EType eLanguage = qLocal::GetSystemLanguage();
    if (a_bStoreLogged)
        eLanguage = qSLanguage::FindLanguageFromSteamName(a_rsStoreLanguage);
    // The range test comes first, so a value outside the list never reaches the kind's lookup.
    if (eLanguage < qSLanguage::GetValuesCount() && qLocal::GetKindAvailableLanguage(a_rsKind, eLanguage))
        return eLanguage;
    return static_cast<qSLanguage::EType>(0);
}

void qCConsolesRootGs::ConfigurePadDisconnectedMessage(qCTStr<char> const& a_rsTitle,
                                                       qCTStr<char> const& a_rsMessage)
{
    m_sPadDiscoTitle = a_rsTitle;
    m_sPadDiscoMessage = a_rsMessage;
}

void qCConsolesRootGs::ConfigureX1ProfileDisconnectedMessage(qCTStr<char> const& a_rsTitle,
                                                             qCTStr<char> const& a_rsMessage)
{
    m_sProfileDiscoTitle = a_rsTitle;
    m_sProfileDiscoMessage = a_rsMessage;
}

void qCConsolesRootGs::OnChildPoping(qSTime const& a_rt)
{
    qIGameState::OnChildPoping(a_rt);
    qIGameState* const pChild = GetChildState();
    if (pChild && pChild->GetMetaClass()->GetId() == qCEngagementGs::c_uClassId)
    {
        // The game is told before the flag clears, so it can still read IsAutoLevel in its hook.
        OnEngagementOk();
        m_bAutoLevel = false;
    }
}

void qCConsolesRootGs::PreUpdate(qSTime const& a_rt)
{
    qIGameState::PreUpdate(a_rt);
    // The input mode follows the last kind of control touched.
    qCInputModule* const pInput = *qCInputModule::_GrabPointer();
    qCGameInputDefList* const pDefs = qCGameInputDefList::GrabSingle();
    if (pInput && pDefs)
    {
        bool const bKeyboard = pInput->HasAnyKeyboardKeyPressed() || pInput->HasAnyMouseButtonPressed();
        bool const bPad = !bKeyboard && pInput->HasAnyPadButtonPressed(false);
        if (bKeyboard || bPad)
        {
            pDefs->SetKeyboardMode(bKeyboard);
            pDefs->_RecomputeCurrentController();
        }
    }
    // A pad plugged in later is looked for, at most every 2 s; a clock that
    // went back (a new run of the state stack) asks again at once.
    if (pInput && !pInput->HasPad() &&
        (a_rt.m_fTime - s_fLastPadRefresh >= c_fPadRefreshPeriod || a_rt.m_fTime < s_fLastPadRefresh))
    {
        // Kept whether or not a pad turns up: a look at 2.0 s puts the next off to 4.0 s.
        s_fLastPadRefresh = a_rt.m_fTime;
        pInput->RefreshPadDriver();
    }
    if (m_uNextIntroScreen < m_vIntroScreens.GetLength() && HasFocus(true) && GetStack())
    {
        qCAutoPopDescInfo const& ro = m_vIntroScreens[m_uNextIntroScreen++];
        qCAutoPopDescGs* const p = qCTRegisterClass<qCAutoPopDescGs>::MetaClass()->CreateObjectPtrT<qCAutoPopDescGs>();
        p->m_oInfo = ro;
        GetStack()->Push(a_rt, *p);
    }
}

void qCConsolesRootGs::PostUpdate(qSTime const& a_rt)
{
    qIGameState::PostUpdate(a_rt);
    if (qCSteamApi* const pStore = qCSteamApi::Get())
        pStore->Update();
    // The index reaches the length as the last intro is pushed, so it is the child test that holds
    // press-start back until that intro has gone. The pending test stops a second request between
    // the ask and the push.
    if (m_bRootLevelLoaded && m_uNextIntroScreen >= m_vIntroScreens.GetLength() && !AskedForPop() &&
        !GetChildState() && !m_pPendingChild)
    {
        qCEngagementGs* const p = qCTRegisterClass<qCEngagementGs>::MetaClass()->CreateObjectPtrT<qCEngagementGs>();
        p->Setup(m_oEngagementConfig, m_bAutoLevel);
        AskPushChildState(*p);
    }
}

void qCConsolesRootGs::OnPadChanged(qSInputPadChange& a_roChange)
{
    if (!a_roChange.m_pPrevious || a_roChange.m_pNew || m_pPadDiscoMessage || !GetStack())
        return;
    qCModalSystemMessageGs* const p =
        qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
    p->Initialize(m_sPadDiscoTitle, m_sPadDiscoMessage, qCModalSystemMessageGs::OkOnly);
    // The answer clears m_pPadDiscoMessage, which lets a later loss show a new box.
    p->m_oAnswerCall = qCModalSystemMessageGs::tAnswerCall(this, &qCConsolesRootGs::_OnPadMessageAnswered);
    m_pPadDiscoMessage = p;
    GetStack()->Push(*p);
}
