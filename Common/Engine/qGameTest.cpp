// Game tests, the probe that owns one, and the editors' method filters.
#include "Common/Engine/qGameTest.h"

#include <climits>

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameProbe.h"
#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qIGameTest);
qIMPLEMENT_CLASS(qCCombinerGameTest);
qIMPLEMENT_CLASS(qCBoolGoDelegateGameTest);
qIMPLEMENT_CLASS(qCIntGoDelegateGameTest);
qIMPLEMENT_CLASS(qCFloatGoDelegateGameTest);
qIMPLEMENT_CLASS(qCInputTesterGameTest);
qIMPLEMENT_CLASS(qCGameProbe);

namespace
{
// Returns the byte distance from the start of the object to one of its members, which is what the
// attribute registrations below pass on. Both references must belong to the same live object,
// because the result is a plain subtraction of addresses.
template <class O, class M>
unsigned long GameTestOffset(O const& a_roObject, M const& a_rMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_roObject));
}

// Destroys through the metaclass the object itself reports, so a caller holding only a base
// pointer need not know the concrete class. The combiner and the probe both release the tests they
// own this way.
void GameTestDestroy(qISerializable* a_pObject)
{
    a_pObject->GetMetaClass()->DestroyObject(a_pObject);
}

// Registers the delegate and, for the range kinds, the bounds of a delegate test.
template <class Test>
void GameTestRegisterDelegate(qCMetaClass& a_roMetaClass, unsigned int a_uDelegateId)
{
    a_roMetaClass.SetIcon("Editor/Icon/16-character.png"_qs);
    Test const oSample;
    qTRegisterAttribute<qCGoDelegate>(a_roMetaClass, a_uDelegateId, "m_oDelegate"_qs,
                                      GameTestOffset(oSample, oSample.m_oDelegate));
}

// Uses four consecutive attribute ids from a_uFirstId: use-min, min, use-max, max. Starting at
// 7016, for example, it takes 7016 to 7019, so that whole run must stay free of other attributes.
// The members are m_tMin and m_tMax for both kinds; only the registered names differ between int
// and float.
template <class Test, class T>
void GameTestRegisterRange(qCMetaClass& a_roMetaClass, unsigned int a_uFirstId)
{
    Test const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, a_uFirstId, "m_bUseMin"_qs, GameTestOffset(oSample, oSample.m_bUseMin));
    qTRegisterAttribute<T>(a_roMetaClass, a_uFirstId + 1, std::is_same_v<T, int> ? "m_iMin"_qs : "m_fMin"_qs,
                           GameTestOffset(oSample, oSample.m_tMin));
    qTRegisterAttribute<bool>(a_roMetaClass, a_uFirstId + 2, "m_bUseMax"_qs, GameTestOffset(oSample, oSample.m_bUseMax));
    qTRegisterAttribute<T>(a_roMetaClass, a_uFirstId + 3, std::is_same_v<T, int> ? "m_iMax"_qs : "m_fMax"_qs,
                           GameTestOffset(oSample, oSample.m_tMax));
}

// Accepts a method that carries the option flag, takes no arguments and returns exactly the wanted
// type. The argument rule matches _Invoke, which passes an empty argument buffer. The null check
// on the return type must come before GetId.
bool GameTestMethodSelector(qIMetaMethod const& a_roMethod, unsigned int a_uResultId)
{
    return a_roMethod.HasFlag(qIMetaItem::c_uFlagOption2) && a_roMethod.GetArgumentsCount() == 0
        && a_roMethod.m_oReturn.m_pType && a_roMethod.m_oReturn.m_pType->GetId() == a_uResultId;
}
}

// --------------------------------------------------------------- the test

void qIGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qRefuseReflectedConstruction(a_roMetaClass);
    // qIGameTest has a pure virtual _Call and cannot be instantiated, so this local subclass
    // supplies a dummy body just to have an object to measure.
    struct qSLayout : qIGameTest
    {
        bool _Call(bool&) const override { return false; }
    };
    qSLayout const oSample;
    // The cast makes the offset count from the qIGameTest part rather than from the start of the
    // helper struct.
    qTRegisterAttribute<bool>(a_roMetaClass, 8208, "m_bNegate"_qs,
                              GameTestOffset(static_cast<qIGameTest const&>(oSample), oSample.m_bNegate));
}

bool qIGameTest::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Data with a minor version below 1 holds no negate flag, so reading stops here with success
    // and m_bNegate keeps its current value. The saving test comes first, so loaded class info is
    // queried only while loading.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    return a_roSerializer.Serialize(m_bNegate, "Negate");
}

qIGoPtrOwner* qIGameTest::GetActualOwner() const
{
    return m_pProbe ? m_pProbe->GetOwner() : nullptr;
}

// Wraps _Call and applies the negation in one place, so the _Call overrides deal only with the raw
// answer. The return value says whether the test could answer, and a_rbOut holds the answer. It is
// written even on failure: raw false with m_bNegate set gives true, so callers must look at the
// return value first.
bool qIGameTest::Call(bool& a_rbOut) const
{
    // The false start value matters: the input tester leaves its output untouched when it has no
    // key to read.
    bool bRaw = false;
    bool const bAnswered = _Call(bRaw);
    a_rbOut = bRaw != m_bNegate;
    return bAnswered;
}

bool qIGameTest::IsGameRegistered() const
{
    return m_pProbe && m_pProbe->IsRegistered();
}

// --------------------------------------------------------------- combiner

void qCCombinerGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Combine"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-script.png"_qs);
}

qCCombinerGameTest::~qCCombinerGameTest() { Clear(); }

// Empties the list from the back and takes each entry out before destroying it, so the vector
// never holds a pointer to a destroyed test.
void qCCombinerGameTest::Clear()
{
    while (m_vpTests.GetLength())
    {
        qIGameTest* const pTest = m_vpTests[m_vpTests.GetLength() - 1];
        m_vpTests.Remove(m_vpTests.GetLength() - 1);
        GameTestDestroy(pTest);
    }
}

bool qCCombinerGameTest::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGameTest::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qIGameTest*>>::Serialize(a_roSerializer, m_vpTests, "Tests")
            && a_roSerializer.Serialize(m_bAnd, "And");
    // The tests held so far are destroyed first, so loading replaces the list instead of adding to
    // it.
    Clear();
    if (!qTLoadOwnedVector(a_roSerializer, m_vpTests))
    {
        // A failed load may have left some tests in the list; they are dropped so that the
        // combiner ends up empty rather than half filled.
        Clear();
        return false;
    }
    return a_roSerializer.Serialize(m_bAnd, "And");
}

// Asks the children in order through Call, so each child's own negation is already applied. With
// AND and the answers true, false, the second equals bDecisive and the result is false without
// asking further. A child that cannot answer makes the whole test unanswered, unless an earlier
// child has already decided.
bool qCCombinerGameTest::_Call(bool& a_rbOut) const
{
    // AND stops at the first false, OR at the first true; that answer decides.
    bool const bDecisive = !m_bAnd;
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
    {
        bool bAnswer = false;
        if (!m_vpTests[u]->Call(bAnswer))
            return false;
        if (bAnswer == bDecisive)
        {
            a_rbOut = bDecisive;
            return true;
        }
    }
    // No child was decisive. This also covers an empty list, which answers true for AND and false
    // for OR.
    a_rbOut = m_bAnd;
    return true;
}

// Takes over the test, which Clear will later destroy. A test added late is first brought to the
// combiner's state: it receives the probe if there is one, and the registration call if that has
// already happened.
bool qCCombinerGameTest::TryUse(qIGameTest& a_roTest)
{
    if (m_pProbe)
        a_roTest.SetProbe(*m_pProbe);
    if (m_bRegistered)
        a_roTest.OnGameRegister();
    m_vpTests.AddParam(&a_roTest);
    return true;
}

// Passes the probe down to the children, so nested combiners hand it on to their own children in
// turn.
void qCCombinerGameTest::SetProbe(qCGameProbe& a_roProbe)
{
    qIGameTest::SetProbe(a_roProbe);
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
        m_vpTests[u]->SetProbe(a_roProbe);
}

void qCCombinerGameTest::OnGameRegister()
{
    // Remembered so that TryUse can register tests added afterwards.
    m_bRegistered = true;
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
        m_vpTests[u]->OnGameRegister();
}

void qCCombinerGameTest::OnGameUnregister()
{
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
        m_vpTests[u]->OnGameUnregister();
    m_bRegistered = false;
}

void qCCombinerGameTest::OnPostGameRegister()
{
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
        m_vpTests[u]->OnPostGameRegister();
}

void qCCombinerGameTest::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (a_eType != qSGameCheck::PreStart)
        return;
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
        m_vpTests[u]->GameCheck(qSGameCheck::PreStart, a_roReport, a_pAtom);
}

void qCCombinerGameTest::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    // An empty combiner yields an empty name, even when negated. Otherwise two children named A
    // and B give "A AND B", or "NOT(A AND B)" with negation.
    if (!m_vpTests.GetLength())
        return;
    if (m_bNegate)
        a_rsOut += "NOT(";
    for (unsigned int u = 0; u < m_vpTests.GetLength(); ++u)
    {
        if (u)
            a_rsOut += m_bAnd ? " AND " : " OR ";
        // Each child writes into its own string because the BuildShortName overrides start by
        // clearing their output, which would wipe the text gathered so far.
        qCTString<char> sSub;
        m_vpTests[u]->BuildShortName(sSub);
        a_rsOut._AddStr(sSub);
    }
    if (m_bNegate)
        a_rsOut += ")";
}

// ---------------------------------------------------------- delegate tests

qIGoDelegateGameTest::~qIGoDelegateGameTest() { m_oDelegate.Terminate(); }

// Calls the delegate without arguments and brings the result to a double, a common form for the
// bool, int and float tests. It returns false if either the call or the conversion fails, and the
// _Call overrides then report no answer.
bool qIGoDelegateGameTest::_Invoke(double& a_rdOut) const
{
    qCVariant oResult;
    return m_oDelegate.TryInvoke(qCTBuffer<qCVariant>(), &oResult) && qGoDelegateResultAsDouble(oResult, a_rdOut);
}

void qIGoDelegateGameTest::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    qCTString<char> sKind(_GetKindName());
    sKind += " Game Test";
    if (a_eType == qSGameCheck::SaveGame)
    {
        // The target is looked up only when the reference is set and not global; in the other
        // cases pTarget stays null and no save warning is raised.
        qCGameObject* const pTarget = m_oDelegate.m_oTarget.IsNotEmpty() && !qGoPtrIsGlobal(m_oDelegate.m_oTarget)
            ? m_oDelegate.GetTargetNow() : nullptr;
        if (pTarget && !pTarget->UiIsRegisteredForSave())
        {
            qCTString<char> sText;
            qCTString<char> const sName(m_oDelegate.m_oTarget.GetTargetName());
            qStringBlindFormat(sText, "{0} : {1} is tested but not saved", sKind, sName);
            a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, a_pAtom);
        }
    }
    else if (a_eType == qSGameCheck::PreStart)
    {
        m_oDelegate.GameCheck(a_eType, a_roReport, a_pAtom, sKind);
        _CheckRange(a_roReport, a_pAtom);
    }
}

void qCBoolGoDelegateGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Invoke GO boolean method"_qs);
    GameTestRegisterDelegate<qCBoolGoDelegateGameTest>(a_roMetaClass, 239195491);
}

bool qCBoolGoDelegateGameTest::Serialize(qISerializer& a_roSerializer)
{
    return qIGameTest::Serialize(a_roSerializer) && m_oDelegate.Serialize(a_roSerializer, "");
}

bool qCBoolGoDelegateGameTest::_Call(bool& a_rbOut) const
{
    double d = 0.0;
    if (!_Invoke(d))
        return false;
    // Any non-zero result counts as true.
    a_rbOut = d != 0.0;
    return true;
}

void qCBoolGoDelegateGameTest::BuildShortName(qCTString<char>& a_rsOut) const
{
    qCTString<char> sLabel;
    m_oDelegate.BuildLabel(sLabel);
    a_rsOut.Clear();
    if (m_bNegate)
        qStringBlindFormat(a_rsOut, "NOT({0})", sLabel);
    else
        a_rsOut = sLabel;
}

template <class T>
bool qCTRangeGoDelegateGameTest<T>::Serialize(qISerializer& a_roSerializer)
{
    // One chain serves both saving and loading, so the order of the fields is part of the data
    // format. The first field that fails stops the rest.
    return qIGameTest::Serialize(a_roSerializer) && m_oDelegate.Serialize(a_roSerializer, "")
        && a_roSerializer.Serialize(m_tMin, "Min") && a_roSerializer.Serialize(m_tMax, "Max")
        && a_roSerializer.Serialize(m_bUseMin, "UseMin") && a_roSerializer.Serialize(m_bUseMax, "UseMax");
}

template <class T>
bool qCTRangeGoDelegateGameTest<T>::_Call(bool& a_rbOut) const
{
    double d = 0.0;
    if (!_Invoke(d))
        return false;
    T tValue;
    // Casting a double outside the int range is undefined in C++, so the value is clamped first:
    // 3e9 becomes INT_MAX. NaN needs its own check, as it fails both comparisons and would reach
    // the cast; it becomes 0. Values in range lose their fraction, so 2.9 becomes 2.
    if constexpr (std::is_same_v<T, int>)
        tValue = d != d ? 0 : d >= double(INT_MAX) ? INT_MAX : d <= double(INT_MIN) ? INT_MIN : static_cast<int>(d);
    else
        tValue = static_cast<T>(d);
    // Both bounds are inclusive, and a disabled bound always passes. With min 0 and max 10 in use,
    // 10 is accepted and 11 is not; with both disabled every value passes.
    a_rbOut = (!m_bUseMin || tValue >= m_tMin) && (!m_bUseMax || tValue <= m_tMax);
    return true;
}

template <class T>
void qCTRangeGoDelegateGameTest<T>::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    m_oDelegate.BuildLabel(a_rsOut);
    if (!m_bNegate)
        return;
    qCTString<char> sRange;
    if (m_bUseMin && m_bUseMax)
        qStringBlindFormat(sRange, " between {0} and {1}", m_tMin, m_tMax);
    else if (m_bUseMin)
        qStringBlindFormat(sRange, " lower than {0}", m_tMin);
    else if (m_bUseMax)
        qStringBlindFormat(sRange, " greater than {0}", m_tMax);
    else
        sRange = " not tested"_qs;
    a_rsOut._AddStr(sRange);
}

// Warns about settings that make the test pointless. Min 10 with max 5 can never be met, while
// equal bounds are fine and accept a single value. The bounds are compared only when both are in
// use, since a disabled one has no effect.
template <class T>
void qCTRangeGoDelegateGameTest<T>::_CheckRange(qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    qCTString<char> sText;
    if (m_bUseMin && m_bUseMax && m_tMin > m_tMax)
    {
        qStringBlindFormat(sText, "Min ({0}) is greater than max ({1})", m_tMin, m_tMax);
        a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, a_pAtom);
    }
    else if (!m_bUseMin && !m_bUseMax)
        a_roReport.AddEntry(qSGameReportLevel::Warn, "Min and max are both disabled"_qs, 0, a_pAtom);
}

// The template members are defined in this source file, so other source files can link only
// against the kinds instantiated here. A further value type needs its own line.
template class qCTRangeGoDelegateGameTest<int>;
template class qCTRangeGoDelegateGameTest<float>;

void qCIntGoDelegateGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Invoke GO Int method"_qs);
    GameTestRegisterDelegate<qCIntGoDelegateGameTest>(a_roMetaClass, 7015);
    // The range takes ids 7016 to 7019, directly after the delegate's 7015.
    GameTestRegisterRange<qCIntGoDelegateGameTest, int>(a_roMetaClass, 7016);
}

void qCFloatGoDelegateGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Invoke GO float method"_qs);
    GameTestRegisterDelegate<qCFloatGoDelegateGameTest>(a_roMetaClass, 239195492);
    // The range takes ids 8019 to 8022, which do not follow on from the delegate's id.
    GameTestRegisterRange<qCFloatGoDelegateGameTest, float>(a_roMetaClass, 8019);
}

// ------------------------------------------------------------ input tester

void qCInputTesterGameTest::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Test Input"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
}

bool qCInputTesterGameTest::Serialize(qISerializer& a_roSerializer)
{
    return qIGameTest::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uKey, "Key")
        && a_roSerializer.Serialize(m_uSecondKey, "SecondKey") && a_roSerializer.Serialize(m_uEventKind, "EventKind");
}

// Always answers, and writes a_rbOut only when a key is set. With both keys at 0 the result is
// whatever the caller put in, which is false when the call comes through Call.
bool qCInputTesterGameTest::_Call(bool& a_rbOut) const
{
    // A key beyond the table reads a neutral state and a kind above Pressed
    // is no event: both answer false.
    if (m_uKey != 0)
        a_rbOut = qCInputModule::GetKeyState(m_uKey).GetEvent(m_uEventKind);
    // The second key is an alternative: it is read only when the first one gave false, and both
    // are tested for the same event kind.
    if (!a_rbOut && m_uSecondKey != 0)
        a_rbOut = qCInputModule::GetKeyState(m_uSecondKey).GetEvent(m_uEventKind);
    return true;
}

// With two keys labelled A and B the name starts "(A OR B)", or "NOT (A OR B)" when negated, and
// the event label follows. The brackets make the negation and the event apply to both keys.
void qCInputTesterGameTest::BuildShortName(qCTString<char>& a_rsOut) const
{
    a_rsOut.Clear();
    if (m_bNegate)
        a_rsOut += "NOT ";
    if (m_uSecondKey != 0)
        a_rsOut += "(";
    a_rsOut += qSInputKey::GetShortLabel(m_uKey);
    if (m_uSecondKey != 0)
    {
        a_rsOut += " OR ";
        a_rsOut += qSInputKey::GetShortLabel(m_uSecondKey);
        a_rsOut += ")";
    }
    a_rsOut += qSInputKeyEventKind::GetLabel(m_uEventKind);
}

// ----------------------------------------------------------- method filters

bool _qGameTestBoolMethodSelector(qIMetaMethod const& a_roMethod) { return GameTestMethodSelector(a_roMethod, 9); }
bool _qGameTestIntMethodSelector(qIMetaMethod const& a_roMethod) { return GameTestMethodSelector(a_roMethod, 8); }
bool _qGameTestFloatMethodSelector(qIMetaMethod const& a_roMethod) { return GameTestMethodSelector(a_roMethod, 15); }
// These checks look at a return type alone, without the flag and argument rules of the selectors
// above. The ids must stay equal to those the matching selectors use, or the two filters would
// disagree about the same method.
bool _qIsValidBoolGameTestReturnType(qIMetaType const& a_roType) { return a_roType.GetId() == 9; }
bool _qIsValidIntGameTestReturnType(qIMetaType const& a_roType) { return a_roType.GetId() == 8; }
bool _qIsValidFloatGameTestReturnType(qIMetaType const& a_roType) { return a_roType.GetId() == 15; }

// ------------------------------------------------------------------ probe

void qCGameProbe::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Game probe"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_probe_32.png"_qs);
}

bool qCGameProbe::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Data with minor version 0 holds a delegate where the test is now stored. It is read into a
    // local and dropped, so loading succeeds but the probe ends up with no test.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        Clear();
        qCGoDelegate oLegacy;
        return oLegacy.Serialize(a_roSerializer, "");
    }
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_pTest, "Test");
    // The current test is destroyed before the member receives the loaded one.
    Clear();
    return qTSerializeOwnedPtr(a_roSerializer, m_pTest, "Test");
}

void qCGameProbe::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_pTest)
        m_pTest->BuildShortName(a_rsOut);
    else
        a_rsOut = "None"_qs;
}

void qCGameProbe::OnGameRegister()
{
    // Set before the test is told, so a test bound to this probe already sees IsGameRegistered
    // return true inside its own OnGameRegister.
    m_bRegistered = true;
    if (!m_pTest)
        return;
    // SetTest, Clone and Serialize store a test without binding it to the probe, so an unbound one
    // is bound here. It must happen before the registration call, as the test reaches its owner
    // through the probe.
    if (!m_pTest->GetProbe())
        m_pTest->SetProbe(*this);
    m_pTest->OnGameRegister();
}

void qCGameProbe::OnPostGameRegister()
{
    if (m_pTest)
        m_pTest->OnPostGameRegister();
}

void qCGameProbe::OnGameUnregister()
{
    if (m_pTest)
        m_pTest->OnGameUnregister();
    // Cleared last, mirroring registration: the test still counts as registered while it handles
    // OnGameUnregister.
    m_bRegistered = false;
}

// Returns false without touching a_rbOut when there is no test, unlike Ask, which treats a missing
// test as met.
bool qCGameProbe::Call(bool& a_rbOut) const
{
    return m_pTest && m_pTest->Call(a_rbOut);
}

// Without a test the condition holds for either expected value. With one, it must both answer and
// match: a test that cannot answer gives false for Ask(true) and for Ask(false) alike.
bool qCGameProbe::Ask(bool a_bExpected) const
{
    if (!m_pTest)
        return true;
    bool bAnswer = false;
    return m_pTest->Call(bAnswer) && bAnswer == a_bExpected;
}

void qCGameProbe::Clear()
{
    if (qIGameTest* const pTest = m_pTest)
    {
        // The member is reset before the destruction, so anything that reaches the probe meanwhile
        // finds no test instead of a dying one.
        m_pTest = nullptr;
        GameTestDestroy(pTest);
    }
}

// Takes ownership of the test; null just empties the probe. The pointer must not be the test
// already held, because Clear destroys that one first.
void qCGameProbe::SetTest(qIGameTest* a_pTest)
{
    Clear();
    m_pTest = a_pTest;
}

// Copies the other probe's test instead of sharing it, so each probe owns its own. The source must
// be a different probe, since this one is emptied first. If the source has no test or the copy
// fails, this probe stays empty.
void qCGameProbe::Clone(qCGameProbe const& a_roOther)
{
    Clear();
    qISerializable* pClone = nullptr;
    if (a_roOther.m_pTest && qISerializable::CloneObject(*a_roOther.m_pTest, pClone) && pClone)
        m_pTest = static_cast<qIGameTest*>(pClone);
}

void qCGameProbe::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    if (m_pTest)
        m_pTest->GameCheck(a_eType, a_roReport, a_pAtom);
}
