// The basic sequence object and its elements.
#include "Common/Game/qBasicSequenceGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Collects the elements '1' to '4' in an entered text and compares it with a list of owned
// sequence elements, firing signals for start, element, match and abort. AddElement starts a
// sequence if needed, fires the element's signal, appends the character and then, depending on
// length and switches, calls Check or aborts. The time left serves both as countdown and as the
// mark of a running sequence: above 0 means started. GameStart puts the object into a scene step
// that counts the time down, and GameStop or unregistering takes it out. Every signal, those of
// the list elements included, follows the object's registration.
qIMPLEMENT_CLASS(qCBasicSequenceElement);
qIMPLEMENT_CLASS(qCBasicSequenceGo);

namespace qBasicSequenceGoLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCBasicSequenceGo, &qCBasicSequenceGo::GameUpdateSignal, 0, 454668710, false>;
}

// ------------------------------------------------------------------ element

void qCBasicSequenceElement::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Sequence Element"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_basic_sequence.png"_qs);
    // A sample instance, needed only to measure where the members lie for the attribute
    // registration below.
    qCBasicSequenceElement const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 41702191, "m_sSequence"_qs, qLogicGoOffset(o, o.m_sSequence));
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 41706192, "m_oSequenceValid"_qs,
                                          qLogicGoOffset(o, o.m_oSequenceValid));
}

bool qCBasicSequenceElement::Serialize(qISerializer& a_roSerializer)
{
    // The chain stops at the first part that fails, so the signal is not read after a broken text.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sSequence, "")
           && m_oSequenceValid.Serialize(a_roSerializer, "");
}

// Compares whole texts, not prefixes: "12" does not match an entered "123". An element whose
// sequence is empty matches an empty entered text.
bool qCBasicSequenceElement::Matches(qCTStr<char> const& a_rsText) const
{
    // Equal lengths are established first, so memcmp stays within both buffers. With length 0 it
    // is skipped, because memcmp must not be given a null pointer even for no bytes.
    return m_sSequence.GetLength() == a_rsText.GetLength()
           && (!a_rsText.GetLength() || std::memcmp(m_sSequence.m_sz, a_rsText.m_sz, a_rsText.GetLength()) == 0);
}

// ----------------------------------------------------------------- sequence

void qCBasicSequenceGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Basic sequence"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_basic_sequence.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    // Each method is registered under its own number, by which it can be looked up; the test finds
    // Sc_StartSequence through 42706005.
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_AddElement1, 42706001, "Sc_AddElement1"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_AddElement2, 42706002, "Sc_AddElement2"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_AddElement3, 42706003, "Sc_AddElement3"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_AddElement4, 42706004, "Sc_AddElement4"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_StartSequence, 42706005, "Sc_StartSequence"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_AbortSequence, 42706006, "Sc_AbortSequence"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSequenceGo::Sc_IsSequenceStarted, 42706007, "Sc_IsSequenceStarted"_qs);
}

// Every signal is built with this object as its owner, so the four array entries have to be
// spelled out one by one.
qCBasicSequenceGo::qCBasicSequenceGo()
    : m_oMatch(*this), m_oStart(*this), m_aoElement{qCGameCallSignal(*this), qCGameCallSignal(*this),
                                                    qCGameCallSignal(*this), qCGameCallSignal(*this)},
      m_oAbort(*this)
{
    // The countdown runs through GameUpdateSignal in the step that _EnterStep registers, not
    // through the general game update.
    SetGameUpdatable(false);
}

qCBasicSequenceGo::~qCBasicSequenceGo()
{
    // The step goes first, so the scheduler holds no pointer to an object whose elements are
    // already destroyed.
    _LeaveStep();
    ClearElements();
}

bool qCBasicSequenceGo::Serialize(qISerializer& a_roSerializer)
{
    // The order of these calls is the stored format. Start comes before match here although the
    // members are declared the other way round, so changing the order would misread existing data.
    if (!qCGameObject::Serialize(a_roSerializer) || !m_oStart.Serialize(a_roSerializer, "")
        || !m_oMatch.Serialize(a_roSerializer, ""))
        return false;
    for (qCGameCallSignal& ro : m_aoElement)
        if (!ro.Serialize(a_roSerializer, ""))
            return false;
    if (!m_oAbort.Serialize(a_roSerializer, "") || !a_roSerializer.Serialize(m_bAutoStart, "")
        || !a_roSerializer.Serialize(m_bCheckOnEveryElement, "")
        || !a_roSerializer.Serialize(m_bRestartWindowOnEveryElement, "") || !a_roSerializer.Serialize(m_fWindow, "")
        || !a_roSerializer.Serialize(m_uMaxLength, ""))
        return false;
    // Saving ends here; the rest is for loading only, where the vector has to create and own its
    // elements.
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCBasicSequenceElement*>>::Serialize(a_roSerializer, m_vpElements, "");
    // The elements are owned, so loading into an object that already has some must destroy them
    // before the vector is filled again.
    ClearElements();
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpElements);
    // The owner is not part of the stored form, so each loaded element is bound here. Its signal
    // is registered later, in OnGameRegister.
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
        m_vpElements[u]->m_pActualOwner = this;
    if (!bRead)
        ClearElements();
    return bRead;
}

void qCBasicSequenceGo::OnGameRegister()
{
    // The base class registers first, and the scene is asked for afterwards. Without a scene none
    // of the signals is registered.
    qCGameObject::OnGameRegister();
    qCGameScene* const pScene = GetScene();
    if (!pScene)
        return;
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
        m_vpElements[u]->m_oSequenceValid.OnGameRegister(*pScene);
    m_oMatch.OnGameRegister(*pScene);
    m_oStart.OnGameRegister(*pScene);
    for (qCGameCallSignal& ro : m_aoElement)
        ro.OnGameRegister(*pScene);
    m_oAbort.OnGameRegister(*pScene);
}

// Second pass over the same signals in the same order as OnGameRegister; a signal added to the
// class has to appear in all of these passes.
void qCBasicSequenceGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
        m_vpElements[u]->m_oSequenceValid.OnPostGameRegister();
    m_oMatch.OnPostGameRegister();
    m_oStart.OnPostGameRegister();
    for (qCGameCallSignal& ro : m_aoElement)
        ro.OnPostGameRegister();
    m_oAbort.OnPostGameRegister();
}

void qCBasicSequenceGo::OnGameUnregister()
{
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
        m_vpElements[u]->m_oSequenceValid.OnGameUnregister();
    m_oMatch.OnGameUnregister();
    m_oStart.OnGameUnregister();
    for (qCGameCallSignal& ro : m_aoElement)
        ro.OnGameUnregister();
    m_oAbort.OnGameUnregister();
    // _LeaveStep reaches the scheduler through GetScene, so it has to run before the base class
    // unregisters the object.
    _LeaveStep();
    qCGameObject::OnGameUnregister();
}

void qCBasicSequenceGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
        m_vpElements[u]->m_oSequenceValid.GameCheck(a_eType, a_roReport, nullptr);
    m_oMatch.GameCheck(a_eType, a_roReport, nullptr);
    m_oStart.GameCheck(a_eType, a_roReport, nullptr);
    for (qCGameCallSignal const& ro : m_aoElement)
        ro.GameCheck(a_eType, a_roReport, nullptr);
    m_oAbort.GameCheck(a_eType, a_roReport, nullptr);
}

void qCBasicSequenceGo::GameStart()
{
    qCGameObject::GameStart();
    // Zero means that no sequence is running, so a restarted game does not carry on with an old
    // window.
    m_fTimeLeft = 0.0f;
    // Harmless when the game is started twice in a row, as _EnterStep ignores an object already in
    // its step.
    _EnterStep();
}

void qCBasicSequenceGo::GameStop()
{
    qCGameObject::GameStop();
    m_sEntered = qCTStr<char>();
    _LeaveStep();
}

// Can be called while a sequence runs: it fires the start signal again and refills the window but
// keeps the entered text. With a window of 0 the sequence does not count as started afterwards.
void qCBasicSequenceGo::Sc_StartSequence()
{
    m_oStart.Call(qCGameCallSignalInfo(*this));
    m_fTimeLeft = m_fWindow;
}

// Fires the abort signal even if nothing was running, then drops the text and ends the window.
void qCBasicSequenceGo::Sc_AbortSequence()
{
    m_oAbort.Call(qCGameCallSignalInfo(*this));
    m_sEntered = qCTStr<char>();
    m_fTimeLeft = 0.0f;
}

void qCBasicSequenceGo::AddElement(char a_cElement)
{
    // Only the four elements have a signal to fire.
    if (a_cElement < '1' || a_cElement > '4')
        return;
    // Must come before the check below, so that with auto start the first element already counts
    // for the sequence it starts.
    if (m_bAutoStart && !Sc_IsSequenceStarted())
        Sc_StartSequence();
    // The character becomes an index, '3' giving 2. The signal fires before the started check, so
    // an element on a stopped sequence is still announced though it is not entered.
    m_aoElement[a_cElement - '1'].Call(qCGameCallSignalInfo(*this));
    // Reached when auto start is off, or when the window is not above 0 and starting therefore had
    // no effect.
    if (!Sc_IsSequenceStarted())
    {
        // A warning for a log the system does not keep.
        qCTString<char> sDropped;
        qStringBlindFormat(sDropped, "Adding element {0} to a sequence not started. Ignoring.", a_cElement);
        return;
    }
    // The appended text has to end in a zero, so the single character is wrapped in a
    // two-character array.
    char const acElement[2] = {a_cElement, 0};
    m_sEntered += acElement;
    if (m_bRestartWindowOnEveryElement)
        m_fTimeLeft = m_fWindow;
    // At or past the maximum (not only at it): a maximum of 0 would otherwise
    // never check and let the text grow without bound.
    if (m_sEntered.GetLength() >= m_uMaxLength && !Check())
    {
        // With a maximum of 4, entering "1334" aborts on the fourth element without waiting for
        // the window. A stored sequence longer than the maximum can therefore not be reached, as
        // the text is emptied before it grows that far.
        Sc_AbortSequence();
        return;
    }
    // Lets a short sequence match as soon as it is complete; otherwise "12" with a maximum of 4
    // waits for the window to run out.
    if (m_bCheckOnEveryElement)
        Check();
}

// Rebuilds the text from all but its last character. On an empty text nothing is removed, but the
// window restart and the check below still happen.
void qCBasicSequenceGo::RemoveLastElement()
{
    unsigned int const uLength = m_sEntered.GetLength();
    if (uLength)
        m_sEntered = qCTStr<char>(m_sEntered.m_sz, uLength - 1);
    if (m_bRestartWindowOnEveryElement)
        m_fTimeLeft = m_fWindow;
    // Removing can complete a match too: "123" becomes "12".
    if (m_bCheckOnEveryElement)
        Check();
}

// Goes through the list in order and stops at the first match, so of two elements with equal
// sequences only the earlier one fires. It does not ask whether a sequence is running. Without a
// match, text and time stay as they are.
bool qCBasicSequenceGo::Check()
{
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
    {
        if (!m_vpElements[u]->Matches(m_sEntered))
            continue;
        m_oMatch.Call(qCGameCallSignalInfo(*this));
        m_vpElements[u]->Trigger(*this);
        // A match uses up the text and ends the window, so the next element begins a new sequence.
        m_sEntered = qCTStr<char>();
        m_fTimeLeft = 0.0f;
        return true;
    }
    return false;
}

// Forces a decision on the entered text: afterwards it has either matched or been aborted, and in
// both cases it is empty and the window closed.
void qCBasicSequenceGo::CheckOrAbort()
{
    if (!Check())
        Sc_AbortSequence();
}

void qCBasicSequenceGo::GameUpdateSignal(qSTime const& a_roTime)
{
    // Written as a negated comparison so that a time that is not a number counts as stopped too.
    if (!(m_fTimeLeft > 0.0f))
        return;
    m_fTimeLeft -= a_roTime.m_fDelta;
    // Happens once per window, since the next update returns above. With a window of 1 and updates
    // of 0.25 the fourth update brings the time to 0. When every element is checked at once, the
    // window just ends: no abort, and the text stays for the next start.
    if (m_fTimeLeft <= 0.0f && !m_bCheckOnEveryElement)
        CheckOrAbort();
}

qCBasicSequenceElement& qCBasicSequenceGo::Ui_AddEntry()
{
    // Created through the meta class, to match DestroyObject at the places where elements are
    // removed. The list owns the element; the caller gets a reference to fill in.
    qCBasicSequenceElement* const p =
        qCTRegisterClass<qCBasicSequenceElement>::ms_pMetaClass->CreateObjectPtrT<qCBasicSequenceElement>();
    m_vpElements.AddParam(p);
    _Adopt(*p);
    return *p;
}

void qCBasicSequenceGo::Ui_RemoveIndexedEntry(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpElements.GetLength())
        return;
    qCBasicSequenceElement* const p = m_vpElements[a_uIndex];
    // Taken out of the list first, so the list does not hold the element while it is unregistered
    // and destroyed.
    m_vpElements.Remove(a_uIndex);
    // The signal must leave the scene before its memory goes; an element of an unregistered
    // sequence has nothing to leave.
    if (p->m_oSequenceValid.IsRegistered())
        p->m_oSequenceValid.OnGameUnregister();
    p->GetMetaClass()->DestroyObject(p);
}

// The copy goes directly behind its original, so index 1 gives a new element at 2 and later ones
// move up. A bad index or a failed copy changes nothing and returns false.
bool qCBasicSequenceGo::Ui_CloneIndexedEntry(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpElements.GetLength())
        return false;
    qISerializable* pClone = nullptr;
    if (!qISerializable::CloneObject(*m_vpElements[a_uIndex], pClone) || !pClone)
        return false;
    qCBasicSequenceElement* const p = dynamic_cast<qCBasicSequenceElement*>(pClone);
    if (!p)
    {
        // The clone is not in the list yet, so nobody else would destroy it.
        pClone->GetMetaClass()->DestroyObject(pClone);
        return false;
    }
    *m_vpElements.Insert(a_uIndex + 1) = p;
    _Adopt(*p);
    return true;
}

// Used by the destructor and by loading, so it has to cope with both registered and unregistered
// elements.
void qCBasicSequenceGo::ClearElements()
{
    for (unsigned int u = 0; u < m_vpElements.GetLength(); ++u)
    {
        if (m_vpElements[u]->m_oSequenceValid.IsRegistered())
            m_vpElements[u]->m_oSequenceValid.OnGameUnregister();
        m_vpElements[u]->GetMetaClass()->DestroyObject(m_vpElements[u]);
    }
    // The pointers are dead after the loop and must not stay in the list.
    m_vpElements.Clear();
}

// Gives an element added by the editor what a loaded one gets from Serialize and OnGameRegister:
// its owner and, if the sequence is already registered, its place in the scene. Otherwise
// OnGameRegister does the second part later.
void qCBasicSequenceGo::_Adopt(qCBasicSequenceElement& a_roElement)
{
    a_roElement.m_pActualOwner = this;
    if (IsGameRegistered() && GetScene())
        a_roElement.m_oSequenceValid.OnGameRegister(*GetScene());
}

void qCBasicSequenceGo::_EnterStep()
{
    qCGameScene* const pScene = GetScene();
    // The flag prevents a second registration in the same step. Without a scene it stays false, so
    // a later start can try again.
    if (m_bInStep || !pScene)
        return;
    m_bInStep = true;
    using qBasicSequenceGoLocal::Step;
    // The priority, id and parallel flag come from the Step type, and _LeaveStep passes the same
    // ones to find this registration again.
    Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
}

void qCBasicSequenceGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Cleared even when there is no scene left to unregister from, so the object can enter the
    // step of another scene.
    m_bInStep = false;
    using qBasicSequenceGoLocal::Step;
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}
