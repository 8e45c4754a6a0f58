// The delegate call.
#include "Common/Game/qGoDelegateCall.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Lets a signal invoke the method that a delegate names. Joining a signal that has an owner
// initializes the delegate with that owner, game registration resolves it, Call invokes it, and
// leaving the signal terminates it.
qIMPLEMENT_CLASS(qCGoDelegateCall);

void qCGoDelegateCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Invoke GO method"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
    qCGoDelegateCall const oSample;
    // The offset is measured on a live sample because offsetof is not guaranteed for a class with
    // virtual functions.
    qTRegisterAttribute<qCGoDelegate>(a_roMetaClass, 8262, "m_oDelegate"_qs,
                                      static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_oDelegate)
                                                                 - reinterpret_cast<char const*>(&oSample)));
}

bool qCGoDelegateCall::Serialize(qISerializer& a_roSerializer)
{
    return qIGameCall::Serialize(a_roSerializer) && m_oDelegate.Serialize(a_roSerializer, "");
}

void qCGoDelegateCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    m_oDelegate.BuildLabel(a_rsOut);
    if (!a_rsOut.GetLength())
        qISerializable::BuildShortName(a_rsOut);
}

void qCGoDelegateCall::Call()
{
    // Passes an empty argument list and no place for a result; the outcome of the attempt is not
    // looked at.
    m_oDelegate.TryInvoke(qCTBuffer<qCVariant>(), nullptr);
}

void qCGoDelegateCall::AddedToSignal(qCSerializableCallSignal0 const& a_roSignal)
{
    qIGameCall::AddedToSignal(a_roSignal);
    // The base call comes first on joining and last on leaving, so both methods test m_pSignal
    // inside the base's handling.
    if (m_pSignal && m_pSignal->GetOwner())
        m_oDelegate.Initialize(*m_pSignal->GetOwner());
}

void qCGoDelegateCall::RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal)
{
    if (m_pSignal)
        m_oDelegate.Terminate();
    qIGameCall::RemovingFromSignal(a_roSignal);
}

void qCGoDelegateCall::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType != qSGameCheck::PreStart)
        return;
    // The caller's atom wins, then the signal's holder; with neither, the check runs with null.
    qIGameAtom const* const pAtom = a_pAtom ? a_pAtom : m_pSignal ? m_pSignal->TryGetGoPtrOwnerAsGameAtom() : nullptr;
    m_oDelegate.GameCheck(a_eType, a_roReport, pAtom, qCTStr<char>());
}
