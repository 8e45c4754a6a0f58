// Game tests: yes-or-no questions about the running game, answered true,
// false or not at all, with negation applied after the raw answer. The
// combiner joins sub-tests with AND or OR; the delegate tests read a bool,
// int or float method of another object; the input tester reads a key's
// event of this frame. A probe owns one test and registers it. Main thread only.
#pragma once

#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoDelegate.h"
#include "Common/Serialization/qSerializable.h"

class qCGameProbe;
class qIGameAtom;
class qIMetaMethod;

class qIGameTest : public qISerializable, public qIGoPtrOwnerRelay
{
    qDECLARE_CLASS(qIGameTest, qISerializable, 8238)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // The negate flag from minor 1 on; older data keeps false.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Pointers resolve through the holder of the test's probe; nothing without one.
    qIGoPtrOwner* GetActualOwner() const override;
    virtual void OnGameRegister() {}
    virtual void OnGameUnregister() {}
    virtual void OnPostGameRegister() {}
    virtual void GameCheck(qSGameCheck::EType, qCGameReport&, qIGameAtom const*) const {}
    virtual bool TryUse(qIGameTest&) { return false; }
    virtual void SetProbe(qCGameProbe& a_roProbe) { m_pProbe = &a_roProbe; }

    // The raw answer XOR negate is written even without an answer (it is then
    // the negate flag); the result says whether there was an answer.
    bool Call(bool& a_rbOut) const;
    bool IsGameRegistered() const;
    qCGameProbe* GetProbe() const { return m_pProbe; }

    bool m_bNegate = false;

protected:
    qIGameTest() = default;
    qIGameTest(qIGameTest const&) = delete;
    virtual bool _Call(bool& a_rbOut) const = 0;    // false: no answer

    qCGameProbe* m_pProbe = nullptr;                // not owned
};

class qCCombinerGameTest : public qIGameTest
{
    qDECLARE_CLASS(qCCombinerGameTest, qIGameTest, 8217)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCCombinerGameTest() = default;
    qCCombinerGameTest(qCCombinerGameTest const&) = delete;
    ~qCCombinerGameTest() override;

    // The sub-tests (each adopted), then the AND mode.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void OnPostGameRegister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    // Takes the test as its own, registered at once when the combiner is.
    bool TryUse(qIGameTest& a_roTest) override;
    void SetProbe(qCGameProbe& a_roProbe) override;
    void Clear();

    qCTVector<qIGameTest*> m_vpTests;               // owned
    bool m_bAnd = false;                            // false: OR

protected:
    bool _Call(bool& a_rbOut) const override;

private:
    bool m_bRegistered = false;
};

// What the bool, int and float tests share: the delegate, its life cycle and
// the checks. The result of the method is read as a number of the kind's type.
class qIGoDelegateGameTest : public qIGameTest
{
public:
    ~qIGoDelegateGameTest() override;
    void OnGameRegister() override { m_oDelegate.Resolve(); }
    void OnGameUnregister() override { m_oDelegate.Unresolve(); }
    void OnPostGameRegister() override
    {
        m_oDelegate.Unresolve();
        m_oDelegate.Resolve();
    }
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;

    qCGoDelegate m_oDelegate;

protected:
    qIGoDelegateGameTest() { m_oDelegate.Initialize(*this); }
    // The method's result as a number; false without an invocation or a numeric result.
    bool _Invoke(double& a_rdOut) const;
    virtual qCTStr<char> _GetKindName() const = 0;  // "Bool", "Int", "Float"
    virtual void _CheckRange(qCGameReport&, qIGameAtom const*) const {}
};

class qCBoolGoDelegateGameTest : public qIGoDelegateGameTest
{
    qDECLARE_CLASS(qCBoolGoDelegateGameTest, qIGameTest, 8216)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBoolGoDelegateGameTest() = default;
    qCBoolGoDelegateGameTest(qCBoolGoDelegateGameTest const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;

protected:
    bool _Call(bool& a_rbOut) const override;
    qCTStr<char> _GetKindName() const override { return "Bool"_qs; }
};

// Int and float tests: the result inside the range of the bounds in use.
template <class T>
class qCTRangeGoDelegateGameTest : public qIGoDelegateGameTest
{
public:
    // The test part, the delegate, then minimum, maximum, use-min, use-max.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    bool m_bUseMin = true;
    T m_tMin = T(0);
    bool m_bUseMax = true;
    T m_tMax = T(1);

protected:
    bool _Call(bool& a_rbOut) const override;
    void _CheckRange(qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
};

class qCIntGoDelegateGameTest : public qCTRangeGoDelegateGameTest<int>
{
    qDECLARE_CLASS(qCIntGoDelegateGameTest, qIGameTest, 7014)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCIntGoDelegateGameTest() = default;
    qCIntGoDelegateGameTest(qCIntGoDelegateGameTest const&) = delete;

protected:
    qCTStr<char> _GetKindName() const override { return "Int"_qs; }
};

class qCFloatGoDelegateGameTest : public qCTRangeGoDelegateGameTest<float>
{
    qDECLARE_CLASS(qCFloatGoDelegateGameTest, qIGameTest, 8218)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCFloatGoDelegateGameTest() = default;
    qCFloatGoDelegateGameTest(qCFloatGoDelegateGameTest const&) = delete;

protected:
    qCTStr<char> _GetKindName() const override { return "Float"_qs; }
};

class qCInputTesterGameTest : public qIGameTest
{
    qDECLARE_CLASS(qCInputTesterGameTest, qIGameTest, 8317)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCInputTesterGameTest() = default;
    qCInputTesterGameTest(qCInputTesterGameTest const&) = delete;

    // The test part, key, second key and event kind as unsigned 32-bit numbers.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    unsigned int m_uKey = 78;                       // the space bar
    unsigned int m_uSecondKey = 0;                  // none
    unsigned int m_uEventKind = 0;                  // qSInputKeyEventKind; above 2 never happens

protected:
    bool _Call(bool& a_rbOut) const override;       // always answers
};

// Editor method filters: a method with the item flag 4, no argument and the kind's result.
bool _qGameTestBoolMethodSelector(qIMetaMethod const& a_roMethod);
bool _qGameTestIntMethodSelector(qIMetaMethod const& a_roMethod);
bool _qGameTestFloatMethodSelector(qIMetaMethod const& a_roMethod);
bool _qIsValidBoolGameTestReturnType(qIMetaType const& a_roType);
bool _qIsValidIntGameTestReturnType(qIMetaType const& a_roType);
bool _qIsValidFloatGameTestReturnType(qIMetaType const& a_roType);
