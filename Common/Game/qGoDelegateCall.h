// The delegate call: the game call that invokes a reflected method of another
// game object when its occurrence runs. It is how logic objects drive each
// other without code. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoDelegate.h"

class qCGoDelegateCall : public qIGameCall
{
    qDECLARE_CLASS(qCGoDelegateCall, qIGameCall, 8236)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoDelegateCall() = default;
    qCGoDelegateCall(qCGoDelegateCall const&) = delete;
    ~qCGoDelegateCall() override { m_oDelegate.Terminate(); }

    bool Serialize(qISerializer& a_roSerializer) override;             // the call part, then the delegate
    void BuildShortName(qCTString<char>& a_rsOut) const override;      // the delegate's label, else the class label
    void Call() override;                           // no arguments, no result
    // The delegate names its target in the contexts of the signal's holder.
    void AddedToSignal(qCSerializableCallSignal0 const& a_roSignal) override;
    void RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal) override;
    // Pre-start only: the delegate's problems, on the given atom or the signal's holder.
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void OnGameRegister() override { m_oDelegate.Resolve(); }
    void OnGameUnregister() override { m_oDelegate.Unresolve(); }
    // Again, so a target registered after this call is found.
    void OnPostGameRegister() override
    {
        m_oDelegate.Unresolve();
        m_oDelegate.Resolve();
    }

    qCGoDelegate m_oDelegate;
};
