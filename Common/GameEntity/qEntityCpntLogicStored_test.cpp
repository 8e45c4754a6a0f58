// The stored forms of the logic components' settings: what each class
// registers, round trips, older minors, and refused input.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include <memory>

#include "Common/Engine/qGameCall_testutil.h"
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
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/GameEntity/qGameEntityLogic_seeds.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntLogicStoredTest
{
// Builds the object through the class's registered metaclass instead of calling new, so a class
// with a broken registration fails here too. The caller owns the result and must give it back
// through qISerializer::_DestroyObject, either directly or by holding it in a tOwned.
template <class T>
T* New()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Counterpart of New for std::unique_ptr. It takes the qISerializable base, so one deleter serves
// settings and persistent data alike.
struct Deleter
{
    void operator()(qISerializable* a_p) const { qISerializer::_DestroyObject(a_p); }
};
template <class T>
using tOwned = std::unique_ptr<T, Deleter>;

// Loads the text into a new object; null when refused.
template <class T>
tOwned<T> Load(std::string const& a_s)
{
    // Ownership is taken before the load starts, so a refused load also destroys the partly filled
    // object on the way out. The size is passed along with the bytes, so binary data holding zero
    // bytes arrives whole.
    tOwned<T> p(New<T>());
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), *p))
        return nullptr;
    return p;
}

} // namespace qEntityCpntLogicStoredTest

using namespace qEntityCpntLogicStoredTest;

// Pins the ids, minors, labels and priorities that stored data and the entity code depend on. A
// changed id or minor here means existing files are read differently, so a row should change only
// together with the matching reader.
TEST(qEntityCpntLogicStored, OneRegistrationTable)
{
    struct Row
    {
        // Owned by the row although it is a raw pointer: the loop below destroys it at the end of
        // its pass, so a row must not be used after that.
        qIEntityCpntSettings* m_pSettings;
        unsigned int m_uId, m_uMinor, m_uCpntId;
        int m_iPriority;
        char const* m_szLabel;
        bool m_bDefaultAuto;
    } const aRows[] = {
        {New<qCEntityCpntStateSettings>(), 260095302, 0, 260095307, 990, "State", false},
        {New<qCEntityCpntTesterSettings>(), 260116880, 2, 260116898, 980, "Cpnt Value Tester", false},
        {New<qCEntityCpntSelectorSettings>(), 272384464, 0, 272384467, 990, "Selector", false},
        {New<qCEntityCpntValueMixerSettings>(), 272368900, 0, 272368905, 990, "Value Mixer", false},
        {New<qCEntityCpntSequenceSettings>(), 272301487, 0, 272301484, 990, "Sequence", false},
        {New<qCEntityCpntTimerSettings>(), 260117221, 1, 260117219, 1000, "Timer", false},
        {New<qCEntityCpntConstantValueSettings>(), 265467094, 0, 265467099, 0, "Constant Value", true},
        {New<qCEntityCpntBasicRandomSettings>(), 265553612, 0, 265553615, 0, "Basic Random", false},
        {New<qCEntityCpntNamedEventSettings>(), 265537006, 0, 265537009, 0, "Named Event", false},
        {New<qCEntityCpntGameCallSettings>(), 260119399, 1, 260119401, 980, "Game Call", false},
    };
    for (Row const& ro : aRows)
    {
        qCMetaClass const& roMeta = *static_cast<qCMetaClass const*>(ro.m_pSettings->GetMetaClass());
        EXPECT_EQ(roMeta.GetId(), ro.m_uId) << ro.m_szLabel;
        EXPECT_EQ(ro.m_pSettings->GetClassId(), ro.m_uId) << ro.m_szLabel;
        // GetVersion returns major and minor packed together; qSClassInfo takes them apart so that
        // the minor can be compared alone.
        EXPECT_EQ(qSClassInfo(roMeta.GetVersion()).m_uMinor, ro.m_uMinor) << ro.m_szLabel;
        EXPECT_STREQ(roMeta.GetLabel().m_sz, ro.m_szLabel);
        EXPECT_EQ(ro.m_pSettings->GetPriority(), ro.m_iPriority) << ro.m_szLabel;
        EXPECT_EQ(ro.m_pSettings->GetDefaultAutoActivate(), ro.m_bDefaultAuto) << ro.m_szLabel;
        EXPECT_TRUE(roMeta.IsKindOf(*qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass)) << ro.m_szLabel;
        // The component is made without an entity, just to ask for its ids. It is released with
        // plain delete, unlike the settings, and goes before them because a component may keep a
        // reference to the settings it was made from, as the probe in the test kit does.
        qIEntityCpnt* const pCpnt = ro.m_pSettings->NewCpnt();
        // The id is asked for twice, once through the virtual GetClassId and once through the
        // metaclass. A class that forgets its own override or declaration would answer with its
        // parent's id in one of the two.
        EXPECT_EQ(pCpnt->GetClassId(), ro.m_uCpntId) << ro.m_szLabel;
        EXPECT_EQ(pCpnt->GetMetaClass()->GetId(), ro.m_uCpntId) << ro.m_szLabel;
        delete pCpnt;
        qISerializer::_DestroyObject(ro.m_pSettings);
    }
    // The parts kept by value, the random persistent data, and what is not copyable.
    EXPECT_EQ(qCTRegisterClass<qCEntityCpntSelectorEntrySettings>::ms_pMetaClass->GetId(), 272384459u);
    EXPECT_STREQ(qCTRegisterClass<qCEntityCpntSelectorEntrySettings>::ms_pMetaClass->GetLabel().m_sz, "Entry");
    EXPECT_EQ(qCTRegisterClass<qCMixerValue>::ms_pMetaClass->GetId(), 272369363u);
    EXPECT_STREQ(qCTRegisterClass<qCMixerValue>::ms_pMetaClass->GetLabel().m_sz, "Mixer Value");
    qCMetaClass const& roData = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntBasicRandomPersistentData>::MetaClass());
    EXPECT_EQ(roData.GetId(), 272801632u);
    EXPECT_STREQ(roData.GetLabel().m_sz, "Entity Cpnt BasicRandom Persistent Data");
    // The length is asserted before element 0 is read. The seed is the one attribute registered on
    // this class itself; the component name and the activated flag, which its stored record also
    // carries, are not in this list.
    ASSERT_EQ(roData.GetAttributes().GetLength(), 1u);
    EXPECT_STREQ(roData.GetAttributes()[0]->GetName().m_sz, "m_uRandomSeed");
    qCMetaClass const& roCall = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntGameCallSettings>::MetaClass());
    // Without a copy constructor pointer the metaclass cannot clone these settings, but a default
    // constructor pointer must exist, since New and the loader's tests create them through the
    // metaclass.
    EXPECT_EQ(roCall.m_pfCopyConstruct, nullptr);
    EXPECT_NE(roCall.m_pfDefaultConstruct, nullptr);
}

// Every class with its fields set saves, loads and saves again to the same
// bytes, text and binary.
TEST(qEntityCpntLogicStored, AcceptedInputSavesAgainTheSame)
{
    // Holds plain owning pointers of unrelated classes under their common base. Each one is
    // destroyed at the end of its pass in the loop below.
    std::vector<qISerializable*> vObjects;
    qCEntityCpntStateSettings* const pState = New<qCEntityCpntStateSettings>();
    pState->m_bOneShot = true;
    // Two of the state's six lists are filled and the others stay empty, so one record covers both
    // filled and empty vectors.
    qEntityLogicPick(pState->m_vCpntsToActivate, {"A", "B"});
    qEntityLogicPick(pState->m_vCpntsToDeactivateOnExit, {"C"});
    vObjects.push_back(pState);
    qCEntityCpntTesterSettings* const pTester = New<qCEntityCpntTesterSettings>();
    qEntityLogicPick(pTester->m_vTestedValues.Add(), "X", 265454378);
    pTester->m_bContinuous = pTester->m_bNot = true;
    qEntityLogicPick(pTester->m_oDeactivateOnTrue, "Q");
    vObjects.push_back(pTester);
    qCEntityCpntSelectorSettings* const pSelector = New<qCEntityCpntSelectorSettings>();
    qEntityLogicPick(pSelector->m_vEntries.Add().m_oCpnt, "A");
    // This second entry names no component and differs from the first in its flag, so an entry
    // with an unset picker has to survive the round trip as well.
    pSelector->m_vEntries.Add().m_bInterruptible = true;
    vObjects.push_back(pSelector);
    qCEntityCpntValueMixerSettings* const pMixer = New<qCEntityCpntValueMixerSettings>();
    pMixer->m_vValues.Add().m_fWeight = -2.5f;
    vObjects.push_back(pMixer);
    qCEntityCpntSequenceSettings* const pSequence = New<qCEntityCpntSequenceSettings>();
    // The unnamed step in the middle must keep its place: dropping it would turn three steps into
    // two and move B forward.
    qEntityLogicPick(pSequence->m_vSteps, {"A", "", "B"});
    vObjects.push_back(pSequence);
    qCEntityCpntTimerSettings* const pTimer = New<qCEntityCpntTimerSettings>();
    pTimer->m_fRandomVariation = 0.5f;
    // Zero is a boundary worth storing, as it differs from the default of 1 that the older timer
    // test reads back.
    pTimer->m_uLoopCount = 0;
    vObjects.push_back(pTimer);
    qCEntityCpntConstantValueSettings* const pConstant = New<qCEntityCpntConstantValueSettings>();
    pConstant->m_oValue.SetValue(qCVec3(1.0f, 2.0f, 3.0f));
    vObjects.push_back(pConstant);
    qCEntityCpntBasicRandomSettings* const pRandom = New<qCEntityCpntBasicRandomSettings>();
    pRandom->m_fProbability = 0.25f;
    qEntityLogicPick(pRandom->m_oCpntOnFailure, "Right");
    vObjects.push_back(pRandom);
    qCEntityCpntBasicRandomPersistentData* const pData = New<qCEntityCpntBasicRandomPersistentData>();
    // The value is 3735928559, above the largest signed 32-bit number, 2147483647, so a seed that
    // passed through a signed or narrower field would come back changed.
    pData->m_uRandomSeed = 0xDEADBEEF;
    vObjects.push_back(pData);
    qCEntityCpntNamedEventSettings* const pEvent = New<qCEntityCpntNamedEventSettings>();
    pEvent->m_sEventName = "SHOUT"_qs;
    vObjects.push_back(pEvent);
    qCEntityCpntGameCallSettings* const pCall = New<qCEntityCpntGameCallSettings>();
    // CreateCall builds the call from its metaclass and puts it in the list, returning the base
    // type, hence the cast to reach the tag. The tag gives the stored call some content of its own
    // to compare.
    static_cast<qCRecordingGameCall*>(pCall->m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Alarm"_qs;
    vObjects.push_back(pCall);
    for (qISerializable* p : vObjects)
    {
        for (bool bBinary : {false, true})
        {
            // The real class is known only through the object's metaclass, which makes an empty
            // twin of it. A new twin is made for the binary pass, so nothing left over from the
            // text pass can hide a field that was not read.
            qISerializable* const pFresh = static_cast<qCMetaClass const*>(p->GetMetaClass())->CreateObjectPtrT<qISerializable>();
            EXPECT_TRUE(SavesTheSameTwice(*p, *pFresh, bBinary)) << p->GetMetaClass()->GetName().m_sz << (bBinary ? " binary" : "");
            qISerializer::_DestroyObject(pFresh);
        }
        qISerializer::_DestroyObject(p);
    }
}

TEST(qEntityCpntLogicStored, OlderTesterData)
{
    // Minor 0: component pickers read as "is active" values, default false.
    tOwned<qCEntityCpntTesterSettings> const p0 = Load<qCEntityCpntTesterSettings>(qEntityLogicOlderTesterText(0));
    ASSERT_NE(p0, nullptr);
    // Asserted, not merely expected, because the loop below indexes both elements.
    ASSERT_EQ(p0->m_vTestedValues.GetLength(), 2u);
    char const* const aszNames[] = {"X", "Y"};
    for (unsigned int u = 0; u < 2; ++u)
    {
        qCEntityCpntValuePicker const& ro = p0->m_vTestedValues[u];
        EXPECT_STREQ(ro.m_oCpntId.m_sName.m_sz, aszNames[u]);
        // Minor 0 stored no value id, so the reader has to supply this one itself; it is the id
        // the test kit prints as "on". The default value must likewise come out as a Bool holding
        // false, not as an unset union.
        EXPECT_EQ(ro.m_iValueId, 265454378);
        EXPECT_EQ(ro.m_oDefaultValue.m_eType, qCEntityValueUnion::Bool);
        EXPECT_FALSE(ro.m_oDefaultValue.m_bValue);
    }
    // Minors 0 and 1 end after the on-false picker: no continuous flag, no deactivation pickers.
    for (unsigned int uMinor : {0u, 1u, 2u})
    {
        // Minor 2 is the current form and serves as the control: the same names must arrive there
        // in full, which shows that the empty ones at minors 0 and 1 come from the version and not
        // from the text.
        tOwned<qCEntityCpntTesterSettings> const p = Load<qCEntityCpntTesterSettings>(qEntityLogicOlderTesterText(uMinor));
        ASSERT_NE(p, nullptr) << uMinor;
        EXPECT_EQ(p->m_bContinuous, uMinor >= 2) << uMinor;
        // The flags lie in the order continuous, not, all. A reader that looked for the continuous
        // flag in older data would take the next bool for it and shift the rest, so these two
        // staying true guards the version check.
        EXPECT_TRUE(p->m_bNot && p->m_bAll) << uMinor;
        EXPECT_STREQ(p->m_oActivateOnTrue.GetHashId().m_sName.m_sz, "P");
        EXPECT_STREQ(p->m_oActivateOnFalse.GetHashId().m_sName.m_sz, "R");
        // Pickers absent from the older record must keep an empty name. At minor 2 the on-false
        // and on-true deactivations carry different names, S and Q, so a swap would show.
        EXPECT_STREQ(p->m_oDeactivateOnFalse.GetHashId().m_sName.m_sz, uMinor >= 2 ? "S" : "");
        EXPECT_STREQ(p->m_oDeactivateOnTrue.GetHashId().m_sName.m_sz, uMinor >= 2 ? "Q" : "");
        // Minor 1 already stores whole value pickers, so its default of true must be taken from
        // the data. Only minor 0 gets the fixed false checked above.
        if (uMinor == 1)
        {
            EXPECT_TRUE(p->m_vTestedValues[0].m_oDefaultValue.m_bValue);
        }
        // Saved in the current form, which reads back the same.
        tOwned<qCEntityCpntTesterSettings> const pFresh(New<qCEntityCpntTesterSettings>());
        EXPECT_TRUE(SavesTheSameTwice(*p, *pFresh, false)) << uMinor;
        // The saved text must carry version 1.2 whichever minor was loaded, so older data is
        // upgraded by a load and a save.
        EXPECT_NE(qTestSaveText(*p).find("(1.2)"), std::string::npos);
    }
}

TEST(qEntityCpntLogicStored, OlderTimerAndGameCallData)
{
    qCEntityCpntTimerSettings oTimer;
    oTimer.m_fDuration = 2.0f;
    oTimer.m_fRandomVariation = 0.75f;
    std::string const sTimer = qTestSaveText(oTimer);
    // Two edits make a minor 0 record out of a current one: the inner replace lowers the class
    // version, the outer one removes the variation line. Both are needed, because with the version
    // alone lowered the reader would meet 0.75 where it expects the loop count.
    std::string const sTimer0 = qTestReplace(qTestReplace(sTimer, "[260117221](1.1)", "[260117221](1.0)"), "f|=2\nf|=0.75\n", "f|=2\n");
    // Stops the test if the text came out unchanged, for instance after a change to the text
    // format, since the load below would then be reading current data.
    ASSERT_NE(sTimer0, sTimer);
    tOwned<qCEntityCpntTimerSettings> const pTimer = Load<qCEntityCpntTimerSettings>(sTimer0);
    ASSERT_NE(pTimer, nullptr);
    EXPECT_EQ(pTimer->m_fDuration, 2.0f);
    // The source object held 0.75, so zero here shows that the variation was left at its default.
    // The loop count after it still reads as 1, so nothing was shifted.
    EXPECT_EQ(pTimer->m_fRandomVariation, 0.0f);
    EXPECT_EQ(pTimer->m_uLoopCount, 1u);

    // Minor 0: a picker before the calls and a second call list after them, both dropped.
    qCEntityCpntGameCallSettings oCall;
    // The tags say where each call must end up: the first stays in the list that is read, the
    // second moves to the trailing list that is thrown away.
    for (char const* sz : {"kept", "dropped"})
        static_cast<qCRecordingGameCall*>(oCall.m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
            ->m_sTag = qCTStr<char>(sz);
    std::string const sCall0 = qEntityLogicOlderGameCallText(qTestSaveText(oCall));
    ASSERT_NE(sCall0, "");
    // The cut at the end of this test searches for the same marker. Were it missing, rfind would
    // return npos, substr would keep the whole text, and the refusal would not be tested.
    ASSERT_NE(sCall0.find("Vector[0]=&1"), std::string::npos);
    tOwned<qCEntityCpntGameCallSettings> const pCall = Load<qCEntityCpntGameCallSettings>(sCall0);
    ASSERT_NE(pCall, nullptr);
    // One call, not two: the trailing list must be read past without its call being added to the
    // kept ones.
    ASSERT_EQ(pCall->m_oGameCalls.GetCallList().GetLength(), 1u);
    EXPECT_STREQ(static_cast<qCRecordingGameCall const*>(pCall->m_oGameCalls.GetCallList().GetFirst())->m_sTag.m_sz, "kept");
    // Cut inside the second list: refused, and what was read is freed (leak sanitizer).
    EXPECT_EQ(Load<qCEntityCpntGameCallSettings>(sCall0.substr(0, sCall0.rfind("Vector[0]=&1"))), nullptr);
}

TEST(qEntityCpntLogicStored, RefusesBadInput)
{
    // A tested value stored as a component picker at minor 2, and a count past the input.
    std::string const s2 = qEntityLogicOlderTesterText(2);
    std::size_t const uValue = s2.find("Vector[0]=C4");
    // Swaps the first tested value for a bare picker, the form used at minor 0, while the version
    // still says 2. The 4 is the length of the two closing lines "}\n}\n", so the text resumes
    // right after the element that was cut out.
    std::string sWrongClass = s2.substr(0, uValue) + "Vector[0]" + qEntityLogicSeedPicker("X") + s2.substr(s2.find("}\n}\n", uValue) + 4);
    EXPECT_EQ(Load<qCEntityCpntTesterSettings>(sWrongClass), nullptr);
    // The header claims four million elements while the data holds one, so the load has to fail
    // when the input ends and not accept the count.
    EXPECT_EQ(Load<qCEntityCpntTesterSettings>(qTestReplace(s2, "Vector.Length=1", "Vector.Length=4000000")), nullptr);
    // Binary data cut anywhere is refused.
    tOwned<qCEntityCpntTesterSettings> const pFull = Load<qCEntityCpntTesterSettings>(s2);
    ASSERT_NE(pFull, nullptr);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(*pFull);
    // The uncut bytes must load first; otherwise the refusals in the loop below could come from
    // bad bytes and would prove nothing about the cut.
    ASSERT_NE(Load<qCEntityCpntTesterSettings>(std::string(vBinary.begin(), vBinary.end())), nullptr);
    // Tries every proper prefix, from empty input up to one byte short of the whole, so even the
    // last byte must be needed. This costs one load per byte, which is fine while the record stays
    // small.
    for (std::size_t u = 0; u < vBinary.size(); ++u)
        EXPECT_EQ(Load<qCEntityCpntTesterSettings>(std::string(vBinary.begin(), vBinary.begin() + static_cast<long>(u))), nullptr) << u;
}

namespace qEntityCpntLogicStoredTest
{
// Writes a stored vector with one picker per name, in the order given. An empty list still yields
// a vector record, which the reader needs in order to stay in step.
std::string Pickers(std::vector<char const*> const& a_vNames)
{
    std::vector<std::string> v;
    for (char const* sz : a_vNames)
        v.push_back(qEntityHandPicker(sz));
    return qEntityHandVector(v);
}

// Turns a picker list into plain names, so a single comparison checks count, order and content
// together.
std::vector<std::string> Names(qCTVector<qCEntityCpntPicker> const& a_rv)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_rv.GetLength(); ++u)
        v.push_back(a_rv[u].GetHashId().m_sName.m_sz);
    return v;
}
} // namespace qEntityCpntLogicStoredTest

// Records written by hand, each field a value of its own, so a reader that
// takes two fields in each other's place fails.
TEST(qEntityCpntLogicStored, HandWrittenRecordsLoadFieldByField)
{
    using tNames = std::vector<std::string>;
    {
        // The six lists follow the flag in stored order: activate, deactivate, at start, after
        // start, activate on exit, deactivate on exit. Their names differ and the fifth is empty,
        // so two lists read in each other's place cannot compare equal.
        tOwned<qCEntityCpntStateSettings> const p = Load<qCEntityCpntStateSettings>(qEntityHandSettings(
            "qCEntityCpntStateSettings", 260095302, 0,
            "b|=1\n" + Pickers({"A1", "A2"}) + Pickers({"D"}) + Pickers({"S"}) + Pickers({"T1", "T2", "T3"}) + Pickers({}) +
                Pickers({"X"})));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->m_bOneShot);
        EXPECT_EQ(Names(p->m_vCpntsToActivate), (tNames{"A1", "A2"}));
        EXPECT_EQ(Names(p->m_vCpntsToDeactivate), (tNames{"D"}));
        EXPECT_EQ(Names(p->m_vCpntsToActivateAtStart), (tNames{"S"}));
        EXPECT_EQ(Names(p->m_vCpntsToActivateAfterStart), (tNames{"T1", "T2", "T3"}));
        EXPECT_EQ(Names(p->m_vCpntsToActivateOnExit), tNames{});
        EXPECT_EQ(Names(p->m_vCpntsToDeactivateOnExit), (tNames{"X"}));
    }
    // The tester's three bools set apart, one at a time.
    for (char const* szBools : {"b|=1\nb|=0\nb|=0\n", "b|=0\nb|=1\nb|=0\n", "b|=0\nb|=0\nb|=1\n"})
    {
        SCOPED_TRACE(szBools);
        tOwned<qCEntityCpntTesterSettings> const p =
            Load<qCEntityCpntTesterSettings>(qTestReplace(qEntityLogicOlderTesterText(2), "b|=1\nb|=1\nb|=1\n", szBools));
        ASSERT_NE(p, nullptr);
        // Each line such as "b|=1\n" takes five characters, so the digits sit at 3, 8 and 13. In
        // the second string only character 8 is '1', so only m_bNot may be true.
        EXPECT_EQ(p->m_bContinuous, szBools[3] == '1');
        EXPECT_EQ(p->m_bNot, szBools[8] == '1');
        EXPECT_EQ(p->m_bAll, szBools[13] == '1');
    }
    {
        // An entry is stored as the component to run, its condition, then the interruptible flag.
        // Here the condition's default is true and the flag false, and the second entry has them
        // the other way round, so mixing up the two bools fails in both.
        std::string const sEntry1 = "=C6\n{\n" + qEntityHandPicker("Run") + qEntityHandValuePicker("Cond", 11, 2, '1') + "b|=0\n}\n";
        std::string const sEntry2 = "=C6\n{\n" + qEntityHandPicker("Walk") + qEntityHandValuePicker("Other", 12, 2, '0') + "b|=1\n}\n";
        tOwned<qCEntityCpntSelectorSettings> const p = Load<qCEntityCpntSelectorSettings>(
            qEntityHandSettings("qCEntityCpntSelectorSettings", 272384464, 0, qEntityHandVector({sEntry1, sEntry2}),
                                {"qCEntityCpntSelectorEntrySettings[272384459](1.0)<[1941868]"}));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_vEntries.GetLength(), 2u);
        char const* const aszCpnts[] = {"Run", "Walk"};
        char const* const aszConditions[] = {"Cond", "Other"};
        for (unsigned int u = 0; u < 2; ++u)
        {
            qCEntityCpntSelectorEntrySettings const& ro = p->m_vEntries[u];
            EXPECT_STREQ(ro.m_oCpnt.GetHashId().m_sName.m_sz, aszCpnts[u]);
            EXPECT_STREQ(ro.m_oCondition.m_oCpntId.m_sName.m_sz, aszConditions[u]);
            // The value ids were written as 11 and 12, one per entry, so 11 + u follows the index.
            EXPECT_EQ(ro.m_oCondition.m_iValueId, static_cast<int>(11 + u));
            EXPECT_EQ(ro.m_oCondition.m_oDefaultValue.m_bValue, u == 0);
            EXPECT_EQ(ro.m_bInterruptible, u == 1);
        }
    }
    {
        // The weight comes before the value picker. It is negative and has a fraction, so losing
        // the sign or rounding to a whole number would be noticed.
        std::string const sValue = "=C6\n{\nf|=-2.5\n" + qEntityHandValuePicker("Steer", 13, 3) + "}\n";
        tOwned<qCEntityCpntValueMixerSettings> const p =
            Load<qCEntityCpntValueMixerSettings>(qEntityHandSettings("qCEntityCpntValueMixerSettings", 272368900, 0,
                                                                     qEntityHandVector({sValue}), {"qCMixerValue[272369363](1.0)<[1941868]"}));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_vValues.GetLength(), 1u);
        EXPECT_EQ(p->m_vValues[0].m_fWeight, -2.5f);
        EXPECT_STREQ(p->m_vValues[0].m_oValue.m_oCpntId.m_sName.m_sz, "Steer");
        EXPECT_EQ(p->m_vValues[0].m_oValue.m_iValueId, 13);
        EXPECT_EQ(p->m_vValues[0].m_oValue.m_oDefaultValue.m_v3Value.m_fZ, 3.0f);
    }
    for (unsigned int uMinor : {0u, 1u})
    {
        SCOPED_TRACE(uMinor);
        // Both minors share one text except for the variation line, left out at minor 0. The loop
        // count of 4 must then be read directly after the duration, and the variation falls back
        // to zero.
        tOwned<qCEntityCpntTimerSettings> const p = Load<qCEntityCpntTimerSettings>(qEntityHandSettings(
            "qCEntityCpntTimerSettings", 260117221, uMinor,
            std::string("f|=2.5\n") + (uMinor >= 1 ? "f|=0.75\n" : "") + "u|=4\n" + qEntityHandPicker("Loop") + qEntityHandPicker("End")));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_fDuration, 2.5f);
        EXPECT_EQ(p->m_fRandomVariation, uMinor >= 1 ? 0.75f : 0.0f);
        EXPECT_EQ(p->m_uLoopCount, 4u);
        EXPECT_STREQ(p->m_oLoopEndCpnt.GetHashId().m_sName.m_sz, "Loop");
        EXPECT_STREQ(p->m_oTimerEndCpnt.GetHashId().m_sName.m_sz, "End");
    }
    {
        tOwned<qCEntityCpntBasicRandomSettings> const p = Load<qCEntityCpntBasicRandomSettings>(qEntityHandSettings(
            "qCEntityCpntBasicRandomSettings", 265553612, 0, "f|=0.25\n" + qEntityHandPicker("Heads") + qEntityHandPicker("Tails")));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_fProbability, 0.25f);
        EXPECT_STREQ(p->m_oCpntOnSuccess.GetHashId().m_sName.m_sz, "Heads");
        EXPECT_STREQ(p->m_oCpntOnFailure.GetHashId().m_sName.m_sz, "Tails");
    }
    {
        // The base class's line is passed as an extra class, and the name and flag stand ahead of
        // the seed. The seed is written in decimal and checked in hex: 3735928559 is 0xDEADBEEF.
        tOwned<qCEntityCpntBasicRandomPersistentData> const p = Load<qCEntityCpntBasicRandomPersistentData>(
            qEntityHandRecord("qCEntityCpntBasicRandomPersistentData[272801632](1.0)<[223463865]", "s|=Coin\nb|=1\nu|=3735928559\n",
                              {"qCEntityCpntPersistentData[223463865](1.0)<[1941868]"}));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Coin");
        EXPECT_TRUE(p->m_bActivated);
        EXPECT_EQ(p->m_uRandomSeed, 0xDEADBEEFu);
    }
}
