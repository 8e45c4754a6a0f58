// The game probe: the member through which a logic object asks a question.
// It owns at most one game test, registers it on behalf of its holder and
// answers true, false or nothing. Built only with its holder. Main thread only.
#pragma once

#include "Common/Engine/qGameTest.h"

class qCGameProbe : public qISerializable
{
    qDECLARE_CLASS(qCGameProbe, qISerializable, 8219)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCGameProbe(qIGoPtrOwner& a_roOwner) : m_pOwner(&a_roOwner) {}
    qCGameProbe(qCGameProbe const&) = delete;
    qCGameProbe& operator=(qCGameProbe const&) = delete;
    ~qCGameProbe() override { Clear(); }

    // Minor 0 held a legacy delegate, read and dropped; later the owned test (null allowed).
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;          // "None" without a test

    void OnGameRegister();
    void OnPostGameRegister();
    void OnGameUnregister();
    bool Call(bool& a_rbOut) const;                 // false without a test; out untouched then
    bool Ask(bool a_bExpected) const;               // true without a test
    void Clear();
    void Clone(qCGameProbe const& a_roOther);       // a serialized copy of the other's test
    void SetTest(qIGameTest* a_pTest);              // takes it; the previous one is destroyed
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const;

    qIGoPtrOwner* GetOwner() const { return m_pOwner; }
    qIGameTest* GetTest() const { return m_pTest; }
    bool IsRegistered() const { return m_bRegistered; }

    qIGoPtrOwner* m_pOwner;                         // not owned
    qIGameTest* m_pTest = nullptr;                  // owned
    bool m_bRegistered = false;
};
