// Seeds of the entity library's stored-object fuzz target for the logic
// components: a settings object holding every logic kind wired together,
// each kind's settings alone, the tester at minors 0 and 1, the timer and the
// game call at minor 0, selector entries, mixer values and the random
// component's persistent data. Written by qGameEntityStored_seeds.
#pragma once

#include <cstdio>
#include <string>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/GameEntity/qEntityCpntBasicRandom.h"
#include "Common/GameEntity/qEntityCpntConstantValue.h"
#include "Common/GameEntity/qEntityCpntGameCall.h"
#include "Common/GameEntity/qEntityCpntNamedEvent.h"
#include "Common/GameEntity/qEntityCpntSelector.h"
#include "Common/GameEntity/qEntityCpntSequence.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/GameEntity/qEntityCpntTester.h"
#include "Common/GameEntity/qEntityCpntTimer.h"
#include "Common/GameEntity/qEntityCpntValueMixer.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// The text opens with "=C3", so it can follow "Vector[0]" or stand alone as a member. C3 is an
// index into the class table of the text it is pasted into, so that table must list
// qCEntityCpntPicker as Class3, as the tester's table below does.
inline std::string qEntityLogicSeedPicker(char const* a_szName, char const* a_szManual = "")
{
    return std::string("=C3\n{\ns|=") + a_szName + "\ns|=" + a_szManual + "\n}\n";
}

// A tester "T" as data of the given minor wrote it (the current class table
// with that version): minor 0 names components X and, by manual name, Y;
// later minors one tested value of X's value 1 with default true; minor 2
// adds continuous, the deactivation pickers S and Q. Not, all, on true P, on false R.
inline std::string qEntityLogicOlderTesterText(unsigned int a_uMinor)
{
    // The minor is spliced into Class0's version, and the lines after it must match what that
    // version reads. Values carry a type letter but mostly no name, so their order is what ties
    // them to members.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n*Class0=qCEntityCpntTesterSettings[260116880](1." +
                    std::to_string(a_uMinor) +
                    ")<[207651625]\n*Class1=qIEntityCpntSettings[207651625](1.3)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
                    "*Class3=qCEntityCpntPicker[228062177](1.0)<[1941868]\n*Class4=qCEntityCpntValuePicker[228062178](1.1)<[1941868]\n"
                    "*Class5=qCEntityValueUnion[228062179](1.2)<[1941868]\n*Objects=0\nObject=C0\n{\ns|=T\nb|=1\nb|=0\nb|=0\nb|=1\ns|=\n" +
                    qEntityLogicSeedPicker("") + qEntityLogicSeedPicker("") + qEntityLogicSeedPicker("");
    // Minor 0 holds a vector of plain pickers (C3). Later minors hold value pickers (C4), each
    // with a value union (C5) nested inside, so the element's closing braces come in a pair.
    if (a_uMinor == 0)
        s += "u|Vector.Length=2\nVector[0]" + qEntityLogicSeedPicker("X") + "Vector[1]" + qEntityLogicSeedPicker("(Manual Name)", "Y");
    else
        s += "u|Vector.Length=1\nVector[0]=C4\n{\ns|=X\ni|=1\n=C5\n{\ni|=2\nf|=0\ni|=0\nb|=1\nf|=0\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\n"
             "f|a=1\ns|=\ns|=\ns|=\n}\n}\n";
    if (a_uMinor >= 2)
        s += "b|=1\n";
    s += "b|=1\nb|=1\n" + qEntityLogicSeedPicker("P");
    // The later pickers sit between the older ones instead of after them: minors 0 and 1 give P,
    // R, while minor 2 gives P, S, R, Q. Appending S and Q at the end would put them into the
    // wrong members.
    if (a_uMinor >= 2)
        s += qEntityLogicSeedPicker("S");
    s += qEntityLogicSeedPicker("R");
    if (a_uMinor >= 2)
        s += qEntityLogicSeedPicker("Q");
    return s + "}\n";
}

// A game call settings text rewritten as minor 0 wrote it: a picker before
// its calls, and its last call moved into a second call list after them.
// Empty when the text is not a current game call with two calls or more.
inline std::string qEntityLogicOlderGameCallText(std::string const& a_sCurrent)
{
    std::size_t const uSignal = a_sCurrent.find("u|Version=");
    std::size_t const uLength = a_sCurrent.find("Vector.Length=", uSignal);
    // This test must come before any offset is used. When the first find fails, the second starts
    // at npos and fails too, so one check covers both. The class id with version 1.1 confirms that
    // the text has the layout the steps below take apart.
    if (uSignal == std::string::npos || uLength == std::string::npos || a_sCurrent.find("[260119399](1.1)") == std::string::npos)
        return std::string();
    // 14 is the length of "Vector.Length="; stoul stops at the line's end.
    unsigned int const uCount = static_cast<unsigned int>(std::stoul(a_sCurrent.substr(uLength + 14)));
    // Each list must end up with at least one call: with two, the first keeps one and the second
    // gets the other.
    if (uCount < 2)
        return std::string();
    // Runs from the version line up to the object's last closing brace, so it also holds what
    // follows the vector. The brace itself stays in a_sCurrent and still closes the object after
    // the replacement.
    std::string const sSignal = a_sCurrent.substr(uSignal, a_sCurrent.rfind('}') - uSignal);
    std::string const sLast = "Vector[" + std::to_string(uCount - 1) + "]=&";
    std::size_t const uLast = sSignal.find(sLast);
    // One past the newline, so that cutting from uLast to here removes the whole element line.
    // sRef keeps that newline, which is why sSecond adds none after it.
    std::size_t const uLastEnd = sSignal.find('\n', uLast) + 1;
    std::string const sRef = sSignal.substr(uLast + sLast.size(), uLastEnd - uLast - sLast.size());
    // The length must drop along with the removed line. With two calls, "Vector.Length=2" becomes
    // "Vector.Length=1" and the Vector[1] line is gone; its reference returns as Vector[0] of the
    // second list.
    std::string sFirst = Replace(sSignal.substr(0, uLast) + sSignal.substr(uLastEnd), "Vector.Length=" + std::to_string(uCount),
                                 "Vector.Length=" + std::to_string(uCount - 1));
    std::string const sSecond = "u|Version=1\nu|Vector.Length=1\nVector[0]=&" + sRef + "u|=1\nb|=0\n";
    return Replace(Replace(a_sCurrent, "[260119399](1.1)", "[260119399](1.0)"), sSignal,
                   qEntityLogicSeedPicker("Old") + sFirst + sSecond);
}

// Makes a T through its meta class and, for component settings, names it and appends it to
// a_pSettings. An object that is not appended must be destroyed by the caller, as is done with the
// random component's data.
template <class T>
T* qEntityLogicSeedNew(qCEntitySettings* a_pSettings = nullptr, char const* a_szName = nullptr)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    // Other types, such as persistent data, cannot go into the component vector, so this block is
    // not compiled for them and both arguments are ignored. Their id has to be set by hand.
    if constexpr (std::is_base_of_v<qIEntityCpntSettings, T>)
    {
        if (a_szName)
            p->m_oCpntId.SetName(qCTStr<char>(a_szName));
        if (a_pSettings)
            a_pSettings->m_vpCpntSettings.AddParam(p);
    }
    return p;
}

// Links are made by name alone, so a picker may name a component that is created later or does not
// exist.
inline void qEntityLogicSeedPick(qCEntityCpntPicker& a_ro, char const* a_szName) { a_ro.m_oCpntName.SetName(qCTStr<char>(a_szName)); }

// Loads the bytes into a throwaway T before writing them. A result other than a_bMustLoad is
// reported on stderr, but the file is written all the same, so watch the output after changing a
// seed.
template <class T>
void qEntityLogicSeedWrite(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), *p);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
    qISerializer::_DestroyObject(p);
    Write(a_sFolder, a_sName, a_sBytes);
}

// Writes one object as text (.ot) and as binary (.ob). The round trips tell the two apart by the
// leading "//" of the text form.
template <class T>
void qEntityLogicSeedBoth(std::string const& a_sFolder, std::string const& a_sName, T& a_ro)
{
    qEntityLogicSeedWrite<T>(a_sFolder, a_sName + ".ot", SaveText(a_ro), true);
    qEntityLogicSeedWrite<T>(a_sFolder, a_sName + ".ob", SaveBinary(a_ro), true);
}

inline void qEntityLogicWriteSeeds(std::string const& a_sFolder)
{
    // A guard wired from every kind: patrol timer -> tick, alert state ->
    // shout sequence (event, alarm calls, coin), tester and selector over
    // activities, mixer over a constant vector.
    qCEntitySettingsGo* const pGo = qCTRegisterClass<qCEntitySettingsGo>::MetaClass()->CreateObjectPtrT<qCEntitySettingsGo>();
    pGo->SetGoName("Guard"_qs);
    qCEntitySettings* const pSettings = &pGo->GrabEntitySettings();
    qCEntityCpntTimerSettings* const pTimer = qEntityLogicSeedNew<qCEntityCpntTimerSettings>(pSettings, "Patrol");
    pTimer->m_bAutoActivate = true;
    pTimer->m_bSavable = true;
    // 1/16 and 1/64 are exact in binary. The minor 0 timer seed further down searches the saved
    // text for these two values as "0.0625" and "0.015625", so change both places together.
    pTimer->m_fDuration = 0.0625f;
    pTimer->m_fRandomVariation = 0.015625f;
    pTimer->m_uLoopCount = 2;
    qEntityLogicSeedPick(pTimer->m_oLoopEndCpnt, "Tick");
    qEntityLogicSeedPick(pTimer->m_oTimerEndCpnt, "Alert");
    // Must stay the second component added: the logic-event seed below fetches it as
    // m_vpCpntSettings[1] and casts it to this type.
    qEntityLogicSeedNew<qCEntityCpntNamedEventSettings>(pSettings, "Tick")->m_sEventName = "TICK"_qs;
    qCEntityCpntStateSettings* const pState = qEntityLogicSeedNew<qCEntityCpntStateSettings>(pSettings, "Alert");
    for (char const* sz : {"Patrol", "Mix"})
        qEntityLogicSeedPick(pState->m_vCpntsToDeactivate.Add(), sz);
    qEntityLogicSeedPick(pState->m_vCpntsToActivate.Add(), "Shout");
    qEntityLogicSeedPick(pState->m_vCpntsToActivateAtStart.Add(), "Test");
    qEntityLogicSeedPick(pState->m_vCpntsToActivateAfterStart.Add(), "Pick");
    qEntityLogicSeedPick(pState->m_vCpntsToActivateOnExit.Add(), "Patrol");
    qEntityLogicSeedPick(pState->m_vCpntsToDeactivateOnExit.Add(), "Pick");
    qCEntityCpntSequenceSettings* const pSequence = qEntityLogicSeedNew<qCEntityCpntSequenceSettings>(pSettings, "Shout");
    // "Nobody" names no component of this guard, and "Alert" leads back to the state that
    // activates this sequence, so the seed holds both an unmatched name and a cycle.
    for (char const* sz : {"Tick", "Nobody", "Alarm", "Coin", "Alert"})
        qEntityLogicSeedPick(pSequence->m_vSteps.Add(), sz);
    qCEntityCpntGameCallSettings* const pCall = qEntityLogicSeedNew<qCEntityCpntGameCallSettings>(pSettings, "Alarm");
    // Two calls are the least that qEntityLogicOlderGameCallText accepts; with one it returns an
    // empty text.
    for (float f : {0.0f, 0.5f})
        static_cast<qCLogGameCall*>(pCall->m_oGameCalls.CreateCall(*qCTRegisterClass<qCLogGameCall>::ms_pMetaClass))->m_fDelay = f;
    qCEntityCpntBasicRandomSettings* const pCoin = qEntityLogicSeedNew<qCEntityCpntBasicRandomSettings>(pSettings, "Coin");
    pCoin->m_bSavable = true;
    qEntityLogicSeedPick(pCoin->m_oCpntOnSuccess, "Pick");
    // Names itself, a self-reference on the failure path.
    qEntityLogicSeedPick(pCoin->m_oCpntOnFailure, "Coin");
    qCEntityCpntTesterSettings* const pTester = qEntityLogicSeedNew<qCEntityCpntTesterSettings>(pSettings, "Test");
    pTester->m_bContinuous = true;
    for (char const* sz : {"Patrol", "Alert"})
    {
        qCEntityCpntValuePicker& ro = pTester->m_vTestedValues.Add();
        ro.m_oCpntId.SetName(qCTStr<char>(sz));
        ro.m_iValueId = static_cast<int>(qIEntityCpnt::c_uIsActiveValueId);
    }
    qEntityLogicSeedPick(pTester->m_oActivateOnTrue, "Shout");
    qEntityLogicSeedPick(pTester->m_oDeactivateOnFalse, "Shout");
    qEntityLogicSeedPick(pTester->m_oActivateOnFalse, "Mix");
    qEntityLogicSeedPick(pTester->m_oDeactivateOnTrue, "Test");
    qCEntityCpntSelectorSettings* const pSelector = qEntityLogicSeedNew<qCEntityCpntSelectorSettings>(pSettings, "Pick");
    pSelector->m_bAutoActivate = true;
    for (char const* sz : {"Tick", "Shout", ""})
    {
        qCEntityCpntSelectorEntrySettings& ro = pSelector->m_vEntries.Add();
        qEntityLogicSeedPick(ro.m_oCpnt, sz);
        ro.m_oCondition.m_oCpntId.SetName("Test"_qs);
        ro.m_oCondition.m_iValueId = qCEntityCpntTester::c_iResultValueId;
        // True for "Shout" alone; for the empty name sz[0] is the terminating zero.
        ro.m_bInterruptible = sz[0] == 'S';
    }
    qCEntityCpntConstantValueSettings* const pConstant = qEntityLogicSeedNew<qCEntityCpntConstantValueSettings>(pSettings, "Up");
    pConstant->m_bAutoActivate = true;
    pConstant->m_oValue.SetValue(qCVec3(0.0f, 1.0f, 0.0f));
    qCEntityCpntValueMixerSettings* const pMixer = qEntityLogicSeedNew<qCEntityCpntValueMixerSettings>(pSettings, "Mix");
    for (float f : {2.0f, -1.0f})
    {
        qCMixerValue& ro = pMixer->m_vValues.Add();
        ro.m_fWeight = f;
        ro.m_oValue.m_oCpntId.SetName("Up"_qs);
        // The value id is the constant's first id plus the union type, here the vector type that
        // "Up" was given above.
        ro.m_oValue.m_iValueId = qCEntityCpntConstantValue::c_iFirstValueId + qCEntityValueUnion::Vec3;
    }
    qEntityLogicSeedBoth(a_sFolder, "logic-settings-go", *pGo);

    // Each kind alone, as the fuzzer's round trips read them.
    qEntityLogicSeedBoth(a_sFolder, "logic-state", *pState);
    qEntityLogicSeedBoth(a_sFolder, "logic-tester", *pTester);
    qEntityLogicSeedBoth(a_sFolder, "logic-selector", *pSelector);
    qEntityLogicSeedBoth(a_sFolder, "logic-selector-entry", pSelector->m_vEntries[0]);
    qEntityLogicSeedBoth(a_sFolder, "logic-mixer", *pMixer);
    qEntityLogicSeedBoth(a_sFolder, "logic-mixer-value", pMixer->m_vValues[1]);
    qEntityLogicSeedBoth(a_sFolder, "logic-sequence", *pSequence);
    qEntityLogicSeedBoth(a_sFolder, "logic-timer", *pTimer);
    qEntityLogicSeedBoth(a_sFolder, "logic-constant", *pConstant);
    qEntityLogicSeedBoth(a_sFolder, "logic-random", *pCoin);
    qEntityLogicSeedBoth(a_sFolder, "logic-event", *static_cast<qCEntityCpntNamedEventSettings*>(pSettings->m_vpCpntSettings[1]));
    qEntityLogicSeedBoth(a_sFolder, "logic-game-call", *pCall);
    for (unsigned int u = 0; u < 3; ++u)
        qEntityLogicSeedWrite<qCEntityCpntTesterSettings>(a_sFolder, "logic-tester-minor" + std::to_string(u) + ".ot",
                                                          qEntityLogicOlderTesterText(u), true);
    // Turns the current text into minor 0 by lowering the class version and dropping the random
    // variation line. The duration line is part of the search text so that the match falls on the
    // right pair.
    qEntityLogicSeedWrite<qCEntityCpntTimerSettings>(
        a_sFolder, "logic-timer-minor0.ot",
        Replace(Replace(SaveText(*pTimer), "[260117221](1.1)", "[260117221](1.0)"), "f|=0.0625\nf|=0.015625\n", "f|=0.0625\n"), true);
    qEntityLogicSeedWrite<qCEntityCpntGameCallSettings>(a_sFolder, "logic-game-call-minor0.ot",
                                                        qEntityLogicOlderGameCallText(SaveText(*pCall)), true);

    qCEntityCpntBasicRandomPersistentData* const pData = qEntityLogicSeedNew<qCEntityCpntBasicRandomPersistentData>();
    pData->m_oCpntId.SetName("Coin"_qs);
    pData->m_uRandomSeed = 1;
    qEntityLogicSeedBoth(a_sFolder, "logic-random-data", *pData);
    qISerializer::_DestroyObject(pData);
    // Comes last because the component pointers used for the single seeds were all added to this
    // object's settings.
    qISerializer::_DestroyObject(pGo);
}
