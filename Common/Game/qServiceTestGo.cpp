// The input, audio listener, localization and reader test objects.
#include "Common/Game/qServiceTestGo.h"

#include "Common/Audio/qAudioModule.h"
#include "Common/Engine/qGame.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Input/qInputModule.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Common/Ui/qUiInputPadTestWindow.h"

// Implements four small level objects that exercise pad input, the 3D audio listener, localized
// text and a value reader. The input object polls four pad buttons in each update and calls the
// matching signal. It also manages a pad window whose pointer is shared by showing, hiding and the
// window's own destroy callback. The other three mostly hand the engine's start, draw, register
// and serialize calls on to a service or to a member.
qIMPLEMENT_CLASS(qCInputTestGo);
qIMPLEMENT_CLASS(qCAudioListenerTestGo);
qIMPLEMENT_CLASS(qCLocalTestGo);
qIMPLEMENT_CLASS(qCGoReaderTestGo);

void qCInputTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Input test"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
    // Minor 1 marks data that ends with the display-on-play-only flag.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Goes through accessors and not a plain offset, so an edit also shows or hides the window.
    _qRegisterAccessorProperty<qCInputTestGo>(a_roMetaClass, 1454, "_Ui_GetDisplayOnPlayOnly/_Ui_SetDisplayOnPlayOnly"_qs,
                                              &qCInputTestGo::_Ui_GetDisplayOnPlayOnly,
                                              &qCInputTestGo::_Ui_SetDisplayOnPlayOnly)
        .SetLabel("Display on play only"_qs);
    qCInputTestGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 1449, "m_bDrawLabels"_qs, qLogicGoOffset(o, o.m_bDrawLabels));
    // Member pointers let one loop register the four signals. This array, the names below, the ids
    // and the button labels share the index: u = 2 gives m_oButton2Signal the id 1452.
    qCGameCallSignal const qCInputTestGo::*const apSignals[4] = {&qCInputTestGo::m_oButton0Signal, &qCInputTestGo::m_oButton1Signal,
                                                                 &qCInputTestGo::m_oButton2Signal, &qCInputTestGo::m_oButton3Signal};
    static char const* const c_aszNames[4] = {"m_oButton0Signal", "m_oButton1Signal", "m_oButton2Signal", "m_oButton3Signal"};
    for (unsigned int u = 0; u < 4; ++u)
    {
        qIMetaAttribute& roSignal = qTRegisterAttribute<qCGameCallSignal>(
            a_roMetaClass, 1450 + u, qCTStr<char>(c_aszNames[u]), qLogicGoOffset(o, o.*apSignals[u]));
        roSignal.SetLabel(qCTStr<char>(qSInputPadButton::GetLabel(u)));
        roSignal.SetCategory("Key strikes"_qs);
    }
}

qCInputTestGo::qCInputTestGo()
    : m_oButton0Signal(*this), m_oButton1Signal(*this), m_oButton2Signal(*this), m_oButton3Signal(*this)
{
    // GameUpdate does the polling of the pad buttons, so the object has to take part in updates.
    SetGameUpdatable(true);
}

// An open window holds a callback to this object, which must be cut before the object goes.
qCInputTestGo::~qCInputTestGo() { _HideWindow(); }

// The order is fixed by stored data: game object, label flag, four signals, then the flag added
// with minor 1. As the newest field it comes last, so older data simply ends sooner.
bool qCInputTestGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bDrawLabels, "")
        || !m_oButton0Signal.Serialize(a_roSerializer, "") || !m_oButton1Signal.Serialize(a_roSerializer, "")
        || !m_oButton2Signal.Serialize(a_roSerializer, "") || !m_oButton3Signal.Serialize(a_roSerializer, ""))
        return false;
    // Older data has nothing more to read, and the flag keeps its present value.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    return a_roSerializer.Serialize(m_bDisplayOnPlayOnly, "");
}

void qCInputTestGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // A window that is not limited to play lives from registering to unregistering; the other sort
    // lives from GameStart to GameStop.
    if (!m_bDisplayOnPlayOnly)
        _ShowWindow();
    // Without a scene the signals are not registered, but the window may still be shown.
    if (qCGameScene* const pScene = GetScene())
    {
        m_oButton0Signal.OnGameRegister(*pScene);
        m_oButton1Signal.OnGameRegister(*pScene);
        m_oButton2Signal.OnGameRegister(*pScene);
        m_oButton3Signal.OnGameRegister(*pScene);
    }
}

void qCInputTestGo::OnGameUnregister()
{
    m_oButton0Signal.OnGameUnregister();
    m_oButton1Signal.OnGameUnregister();
    m_oButton2Signal.OnGameUnregister();
    m_oButton3Signal.OnGameUnregister();
    _HideWindow();
    qIImmaterialGo::OnGameUnregister();
}

void qCInputTestGo::GameStart()
{
    qIImmaterialGo::GameStart();
    if (m_bDisplayOnPlayOnly)
        _ShowWindow();
}

void qCInputTestGo::GameStop()
{
    // A window that is not limited to play stays open after the game stops.
    if (m_bDisplayOnPlayOnly)
        _HideWindow();
    qIImmaterialGo::GameStop();
}

void qCInputTestGo::GameUpdate(qSTime const& a_rTime)
{
    qIImmaterialGo::GameUpdate(a_rTime);
    qCGameCallSignal* const apSignals[4] = {&m_oButton0Signal, &m_oButton1Signal, &m_oButton2Signal, &m_oButton3Signal};
    // Adding u to the first key needs the four button keys to be consecutive and in the same order
    // as the signal array.
    for (uint32_t u = 0; u < 4; ++u)
        if (qCInputModule::GetKeyState(qSInputKey::KEY_PadButton0 + u).GetEvent(qSInputKeyEventKind::JustStroke))
            apSignals[u]->Call(qCGameCallSignalInfo(*this));
}

void qCInputTestGo::_Ui_SetDisplayOnPlayOnly(bool a_bOnPlayOnly)
{
    // The flag is what gets saved: an edit that left it alone would be lost.
    m_bDisplayOnPlayOnly = a_bOnPlayOnly;
    // Both calls can be repeated: hiding without a window and showing one that is already open do
    // nothing.
    if (a_bOnPlayOnly)
        _HideWindow();
    else
        _ShowWindow();
}

void qCInputTestGo::_ShowWindow()
{
    qIGame* const pGame = GetGame();
    qCUIDesktop* const pDesktop = pGame ? pGame->GetDesktop() : nullptr;
    // Keeps at most one window per object. With no game or no desktop the pointer stays null, so a
    // later call can try again.
    if (m_pWindow || !pDesktop)
        return;
    m_pWindow = new qCUiInputPadTestWindow();
    pDesktop->AddChild(*m_pWindow);
    m_pWindow->SetSize(640, 600, true);
    m_pWindow->MoveTo(static_cast<qSUIWindowAttach::EType>(qSUIWindowAttach::Left | qSUIWindowAttach::Bottom), true);
    m_pWindow->m_pPadState = &qCInputModule::GetFirstPadState();
    // The desktop may destroy it first (its own destruction or a clear).
    m_pWindow->m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCInputTestGo::_OnWindowDestroying);
}

// Clears the member first, then takes its callback off the window before destroying it, so this
// destruction does not call back into the object. When the pointer is already null nothing
// happens.
void qCInputTestGo::_HideWindow()
{
    qCUiInputPadTestWindow* const pWindow = m_pWindow;
    m_pWindow = nullptr;
    if (pWindow)
    {
        pWindow->m_OnDestroying = qCTCall1<qCUIEvent&>();
        pWindow->DestroyAndDelete();
    }
}

// The window is already being destroyed here, so the pointer is only forgotten. Otherwise a later
// _HideWindow would destroy it a second time.
void qCInputTestGo::_OnWindowDestroying(qCUIEvent&) { m_pWindow = nullptr; }

void qCAudioListenerTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Audio listener test"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/speaker-yellow.png"_qs);
}

void qCAudioListenerTestGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Places the listener once, from the initial position and rotation. Its forward direction is
    // the rotated local +Z, while up is fixed at world +Y however the object is turned. Without an
    // audio module nothing is set.
    if (qIAudioModule* const pAudio = qGetAudioModule())
        pAudio->Set3dListenner(GetInitialPos(), GetInitialRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f)),
                               qCVec3(0.0f, 1.0f, 0.0f), qCVec3::Null);
}

void qCAudioListenerTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    if (a_roInfo.m_bAlternateMode)
        return;
    qCVec3 const vPos = GetInitialPos();
    a_roRenderer.DrawIcon(*GetMetaClass(), vPos, 0.0f, qEMetaIconType::Normal);
    // Shows the direction given to the listener: the same local +Z, drawn three units long.
    a_roRenderer.DrawArrow(vPos, vPos + GetInitialRot().TransformVector(qCVec3(0.0f, 0.0f, 3.0f)), 0.3f,
                           a_roInfo.m_oDefaultOptions);
}

void qCLocalTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Localization test"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCLocalTestGo const o;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, 85395922, "m_oSentence"_qs, qLogicGoOffset(o, o.m_oSentence));
}

// Here minor 1 removed a field: older data has one more bool after the sentence.
bool qCLocalTestGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !m_oSentence.Serialize(a_roSerializer, ""))
        return false;
    if (a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1)
        return true;
    // Read and thrown away, so that the reader stands at the end of this object's data and
    // whatever follows is read from the right place.
    bool bDropped = false;
    return a_roSerializer.Serialize(bDropped, "");
}

void qCLocalTestGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_oSentence.OnGameRegister(qCRscRequest::Default);
}

void qCLocalTestGo::OnGameUnregister()
{
    // Released before the base class unregisters, the reverse of the order in OnGameRegister.
    m_oSentence.OnGameUnregister();
    qCPosRotGo::OnGameUnregister();
}

void qCLocalTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    // Without a chosen sentence or a text resource there is nothing to show, so both are checked
    // before the sentence is fetched.
    if (m_oSentence.GetIndex() == qCLocalSentence::c_uNoIndex || !m_oSentence.GetText().GetResource())
        return;
    // A null font: the renderer's default one.
    a_roRenderer.DrawFacing3dText(m_oSentence.GetSentence(), qCTResourcePtr<qCFont>(), GetPos() + qCVec3(0.0f, 1.0f, 0.0f),
                                  1.0f, qColors::White);
}

void qCGoReaderTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCGoReaderTestGo const o;
    qTRegisterAttribute<qCGoReader>(a_roMetaClass, 9956, "m_oReader"_qs, qLogicGoOffset(o, o.m_oReader));
}

// Ties the reader to this object and to float as its value type. The destructor's Terminate is the
// counterpart, and the sample object in StaticConstructor goes through both too.
qCGoReaderTestGo::qCGoReaderTestGo() { m_oReader.Initialize(*this, *qTGetMetaType<float>()); }

qCGoReaderTestGo::~qCGoReaderTestGo() { m_oReader.Terminate(); }

bool qCGoReaderTestGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) && m_oReader.Serialize(a_roSerializer, "");
}
