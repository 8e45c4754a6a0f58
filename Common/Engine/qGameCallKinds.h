// The game call kinds that live beside the call base: the log call, which
// keeps a message and a level and writes nothing (the program keeps no log),
// and the conditional call, which asks its probe and fires its success or
// failure signal with the info it was run with. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameProbe.h"
#include "Common/Kernel/qLog.h"

class qCEnumMetaClass;

template <> inline constexpr unsigned int qTEnumClassId<qSLogLevel::EType> = 2000;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSLogLevel::EType*);

class qCLogGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCLogGameCall, qIGameCall, 8032)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLogGameCall() = default;
    qCLogGameCall(qCLogGameCall const&) = delete;

    // The call part, the message, then the level (0 to 5; another value fails
    // the read and keeps the level).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;      // level label, blank, message
    void Call() override {}

    qCTString<char> m_sMsg;
    qSLogLevel::EType m_eLevel = qSLogLevel::Info;
};

// Owns its probe and both signals, built with the call as their pointer owner.
class qCConditionalGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCConditionalGameCall, qIGameCall, 8932)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCConditionalGameCall() : m_oProbe(*this), m_oSignalSuccess(*this), m_oSignalFailure(*this) {}
    qCConditionalGameCall(qCConditionalGameCall const&) = delete;
    ~qCConditionalGameCall() override;

    bool Serialize(qISerializer& a_roSerializer) override;             // call part, probe, success, failure
    void BuildShortName(qCTString<char>& a_rsOut) const override;      // the probe's name and " ?"
    void Call() override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void OnPostGameRegister() override;

    qCGameProbe m_oProbe;
    qCGameCallSignal m_oSignalSuccess;
    qCGameCallSignal m_oSignalFailure;
};
