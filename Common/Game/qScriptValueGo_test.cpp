// Script values and the counter: methods as tables over the bool, int, float
// and counter kinds (saturations, wrapping, negation, NaN and signed zero),
// the threshold signal, restored states and the savable flag, old stored
// forms, registrations.
#include "Common/Game/qScriptValueGo.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Common/Game/qCounterGo.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Checks the bool, int and float script values and the counter, mostly by giving an object an
// initial value, calling methods and comparing the current value. Tests of the counter's threshold
// signal need a running scene, so a fixture starts one, runs each step inside a frame and counts
// the entries in a global call log. Stored forms are tested by saving, editing the text or cutting
// the bytes, and loading into other objects. The last tests look up registered ids and load
// records written by hand.
TEST(ScriptValueGo, BoolMethods)
{
    qCBoolScriptValueGO o;
    // Set before GameStart, which copies it into the current value. Set afterwards, it would leave
    // the current value false and fail the first check.
    o.m_tInitial = true;
    o.GameStart();
    EXPECT_TRUE(o.Sc_GetCurrentIsInitial());
    o.Sc_Toggle();
    EXPECT_FALSE(o.Sc_GetCurrentIsInitial());
    EXPECT_FALSE(o.Sc_GetCurrent());
    o.Sc_Reset();
    EXPECT_TRUE(o.Sc_GetCurrentIsInitial());
    o.Sc_SetFalse();
    EXPECT_FALSE(o.Sc_GetCurrent());
    o.Sc_SetTrue();
    EXPECT_TRUE(o.Sc_GetCurrent());
    o.Sc_SetCurrent(false);
    EXPECT_FALSE(o.Sc_GetCurrent());
    // The setters above changed only the current value.
    EXPECT_TRUE(o.Sc_GetInitial());
}

TEST(ScriptValueGo, IntAndCounterArithmetic)
{
    using Int = qCTScalarScriptValueGO<int>;
    // Each row has two expected results because the one-step methods run in opposite directions:
    // from 5, IncrementByOne gives 4 on the int value and 6 on the counter. The int value stops at
    // its limits, while the counter wraps. The other methods agree, for instance INT_MAX plus 1 is
    // 0x80000000 in unsigned arithmetic, which reads back as INT_MIN. Negating INT_MIN computes 0
    // - 0x80000000, which is 0x80000000 again.
    struct Row { char const* szWhat; int iStart; std::function<void(Int&)> f; int iInt; int iCounter; } const aRows[] = {
        {"IncrementByOne lowers", 5, [](Int& o) { o.Sc_IncrementByOne(); }, 4, 6},
        {"DecrementByOne raises", 5, [](Int& o) { o.Sc_DecrementByOne(); }, 6, 4},
        {"IncrementByOne at the lowest", INT_MIN, [](Int& o) { o.Sc_IncrementByOne(); }, INT_MIN, INT_MIN + 1},
        {"DecrementByOne at the highest", INT_MAX, [](Int& o) { o.Sc_DecrementByOne(); }, INT_MAX, INT_MAX - 1},
        {"IncrementByOne at the highest", INT_MAX, [](Int& o) { o.Sc_IncrementByOne(); }, INT_MAX - 1, INT_MIN},
        {"DecrementByOne at the lowest", INT_MIN, [](Int& o) { o.Sc_DecrementByOne(); }, INT_MIN + 1, INT_MAX},
        {"Increment wraps", INT_MAX, [](Int& o) { o.Sc_Increment(1); }, INT_MIN, INT_MIN},
        {"Decrement wraps", INT_MIN, [](Int& o) { o.Sc_Decrement(1); }, INT_MAX, INT_MAX},
        {"Increment by a negative", 3, [](Int& o) { o.Sc_Increment(-10); }, -7, -7},
        {"Negate", 7, [](Int& o) { o.Sc_Negate(); }, -7, -7},
        {"Negate the lowest", INT_MIN, [](Int& o) { o.Sc_Negate(); }, INT_MIN, INT_MIN},
    };
    for (Row const& r : aRows)
    {
        qCIntScriptValueGO oInt;
        qCCounterGo oCounter;
        // The start value goes in as the initial value, and GameStart makes it current.
        oInt.m_tInitial = r.iStart;
        oCounter.m_tInitial = r.iStart;
        oInt.GameStart();
        oCounter.GameStart();
        r.f(oInt);
        // The counter's own methods count the way their names say.
        if (std::string(r.szWhat).find("ByOne") != std::string::npos)
        {
            // The row's function takes the shared base class, whose methods are not virtual, so
            // passing the counter would run the base versions. The counter is therefore called
            // directly, and the row's label picks the method: a label must begin with
            // IncrementByOne to count up, and any other label containing ByOne counts down.
            if (std::string(r.szWhat).find("IncrementByOne") == 0)
                oCounter.Sc_IncrementByOne();
            else
                oCounter.Sc_DecrementByOne();
        }
        else
            r.f(oCounter);
        EXPECT_EQ(oInt.Sc_GetCurrent(), r.iInt) << r.szWhat;
        EXPECT_EQ(oCounter.Sc_GetCurrent(), r.iCounter) << r.szWhat;
    }
}

TEST(ScriptValueGo, FloatArithmeticAndOrdering)
{
    qCFloatScriptValueGO o;
    o.GameStart();
    o.Sc_IncrementByOne();
    EXPECT_EQ(o.Sc_GetCurrent(), -1.0f);
    // Two steps up from -1 pass through 0 and reach 1.
    o.Sc_DecrementByOne();
    o.Sc_DecrementByOne();
    EXPECT_EQ(o.Sc_GetCurrent(), 1.0f);
    // 1 + 0.5 - 2 is -0.5. These values are exact in binary floating point, so an exact compare
    // works.
    o.Sc_Increment(0.5f);
    o.Sc_Decrement(2.0f);
    EXPECT_EQ(o.Sc_GetCurrent(), -0.5f);
    o.Sc_SetCurrent(0.0f);
    o.Sc_Negate();
    // The sign bit has to be read, since -0.0 == 0.0 holds. Computing 0.0 - 0.0 would give +0.0
    // and fail here, which is why the float path of _Sub has a separate negation.
    EXPECT_TRUE(std::signbit(o.Sc_GetCurrent())) << "0.0 negates to -0.0";
    o.Sc_SetCurrent(std::numeric_limits<float>::quiet_NaN());
    o.Sc_Negate();
    // NaN is unequal to itself, so EXPECT_EQ could not test this.
    EXPECT_TRUE(std::isnan(o.Sc_GetCurrent()));

    // Five compares: is-initial, lower, lower-or-equal, higher, higher-or-equal.
    using Five = std::array<bool, 5>;
    // Generic, so the float and the int tables share it. The order of the five answers is the
    // column order of both tables.
    auto const Compare = [](auto const& a_ro)
    {
        return Five{a_ro.Sc_GetCurrentIsInitial(), a_ro.Sc_GetCurrentIsLowerThanInitial(),
                    a_ro.Sc_GetCurrentIsLowerOrEqualThanInitial(), a_ro.Sc_GetCurrentIsHigherThanInitial(),
                    a_ro.Sc_GetCurrentIsHigherOrEqualThanInitial()};
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // A NaN on either side makes all five compares false, even is-initial when both are NaN. Zero
    // and minus zero count as equal, so is-initial and both or-equal compares are true.
    struct FloatRow { float fInitial, fCurrent; Five aExpected; } const aFloats[] = {
        {1.0f, fNaN, {false, false, false, false, false}},
        {fNaN, 1.0f, {false, false, false, false, false}},
        {fNaN, fNaN, {false, false, false, false, false}},
        {0.0f, -0.0f, {true, false, true, false, true}},
        {1.0f, 2.0f, {false, false, false, true, true}},
        {2.0f, 1.0f, {false, true, true, false, false}},
    };
    for (FloatRow const& r : aFloats)
    {
        // No restart is needed: the compares read both fields at the moment of the call.
        o.m_tInitial = r.fInitial;
        o.Sc_SetCurrent(r.fCurrent);
        EXPECT_EQ(Compare(o), r.aExpected) << r.fInitial << " " << r.fCurrent;
    }
    qCIntScriptValueGO oInt;
    // The extremes show that values are compared directly. INT_MAX minus INT_MIN wraps to -1, so
    // an ordering taken from a wrapped difference would call INT_MAX the lower one.
    struct IntRow { int iInitial, iCurrent; Five aExpected; } const aInts[] = {
        {0, INT_MIN, {false, true, true, false, false}},
        {INT_MIN, INT_MAX, {false, false, false, true, true}},
        {-3, -3, {true, false, true, false, true}},
    };
    for (IntRow const& r : aInts)
    {
        oInt.m_tInitial = r.iInitial;
        oInt.Sc_SetCurrent(r.iCurrent);
        EXPECT_EQ(Compare(oInt), r.aExpected) << r.iInitial << " " << r.iCurrent;
    }
}

TEST(ScriptValueGo, RestoredStatesFollowTheSavableFlagButNotOnTheCounter)
{
    qCIntScriptValueGO oInt;
    oInt.m_tInitial = 2;
    oInt.GameStart();
    qCIntScriptValueGOState oState;
    oState.m_tValue = 9;
    oInt.LoadGoState(oState);
    EXPECT_EQ(oInt.Sc_GetCurrent(), 9);
    // With the flag off, the 11 in the record is ignored and the 9 from the earlier restore stays.
    oInt.m_bSavable = false;
    oState.m_tValue = 11;
    oInt.LoadGoState(oState);
    EXPECT_EQ(oInt.Sc_GetCurrent(), 9);
    // The record still holds 11 here, so reading 9 afterwards proves that saving wrote to it.
    oInt.SaveGoState(oState);
    EXPECT_EQ(oState.m_tValue, 9) << "saving ignores the flag";
    qCBoolScriptValueGO oBool;
    qCBoolScriptValueGOState oBoolState;
    oBoolState.m_tValue = true;
    // This object was never started; restoring sets the current value without GameStart.
    oBool.LoadGoState(oBoolState);
    EXPECT_TRUE(oBool.Sc_GetCurrent());
    qCFloatScriptValueGO oFloat;
    // Compares meta class pointers, so each kind must answer its own record class and not merely a
    // related one.
    EXPECT_EQ(oFloat.GetGoStateType(), qCTRegisterClass<qCFloatScriptValueGOState>::ms_pMetaClass);
    EXPECT_EQ(oBool.GetGoStateType(), qCTRegisterClass<qCBoolScriptValueGOState>::ms_pMetaClass);
    EXPECT_EQ(oInt.GetGoStateType(), qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass);

    qCCounterGo oCounter;
    // The same flag has no effect here: the counter takes the 4 from its record although the flag
    // is off.
    oCounter.m_bSavable = false;
    qCCounterGoState oCounterState;
    oCounterState.m_iCurrentValue = 4;
    oCounter.LoadGoState(oCounterState);
    EXPECT_EQ(oCounter.Sc_GetCurrent(), 4);
    EXPECT_EQ(oCounter.GetGoStateType(), qCTRegisterClass<qCCounterGoState>::ms_pMetaClass);
}

namespace
{
// Starts a counter in a scene with its threshold signal recorded, so a test can count how often
// one step fires it. The counter keeps its default values, initial value 0 and threshold 5, unless
// a test changes them.
struct CounterFixture : ::testing::Test
{
    CounterFixture()
    {
        // The log is global, so entries left by an earlier test would be counted in this one.
        g_vGameCallTestLog.clear();
        m_oScene.Record(m_oCounter.m_oThresholdSignal, "T");
        m_oScene.Start(m_oCounter);
    }
    ~CounterFixture() override
    {
        // Runs in the destructor's body, while scene and counter both still exist.
        m_oScene.Remove(m_oCounter);
        g_vGameCallTestLog.clear();
    }
    // Runs the step in a scene update and answers how many times the signal ran.
    size_t Fired(std::function<void()> a_f)
    {
        // The function is captured by reference. That holds because the frame runs it before this
        // method returns, and the hook is emptied below so that no later frame can call it through
        // a dead reference.
        m_oScene.m_oLogic.m_fRun = [&a_f]() { a_f(); };
        m_oScene.Frame(0.25f);
        m_oScene.m_oLogic.m_fRun = nullptr;
        // Taking the log has to empty it as well; otherwise the call after a firing one would
        // report 1 again.
        return qLogicTestTakeLog().size();
    }

    // Declared before the counter, so it is built first and destroyed last.
    qCLogicTestScene m_oScene;
    qCCounterGo m_oCounter;
};
} // namespace

TEST_F(CounterFixture, FiresOnlyWhenCountingUpByOneLandsOnTheThreshold)
{
    // Counting starts at 0 with a threshold of 5, so the fifth call lands on it and fires, and the
    // sixth moves on to 6 in silence.
    std::vector<size_t> vFired;
    for (int i = 0; i < 6; ++i)
        vFired.push_back(Fired([this]() { m_oCounter.Sc_IncrementByOne(); }));
    EXPECT_EQ(vFired, (std::vector<size_t>{0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(m_oCounter.Sc_IsGreaterThreshold());
    // Going from 6 down to 5 also lands on the threshold but does not fire. The next step goes to
    // 4, and counting up to 5 then fires again.
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_DecrementByOne(); }), 0u);
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_DecrementByOne(); }), 0u);
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_IncrementByOne(); }), 1u) << "down and up again fires again";
    // Each row arrives at 5 by a way other than Sc_IncrementByOne. The first even makes the same
    // move from 4 to 5, through Sc_Increment(1). The Reset row puts the initial value back to 0
    // for whatever follows.
    struct Row { char const* szWhat; std::function<void(qCCounterGo&)> f; } const aSilent[] = {
        {"Increment", [](qCCounterGo& o) { o.Sc_SetCurrent(4); o.Sc_Increment(1); }},
        {"SetCurrent", [](qCCounterGo& o) { o.Sc_SetCurrent(5); }},
        {"Reset", [](qCCounterGo& o) { o.m_tInitial = 5; o.Sc_Reset(); o.m_tInitial = 0; }},
        {"restored", [](qCCounterGo& o) { qCCounterGoState s; s.m_iCurrentValue = 5; o.LoadGoState(s); }},
    };
    for (Row const& r : aSilent)
    {
        EXPECT_EQ(Fired([&]() { r.f(m_oCounter); }), 0u) << r.szWhat;
        // Proves that the value did arrive, so the silence above is not just a missed threshold.
        EXPECT_TRUE(m_oCounter.Sc_IsEqualThreshold()) << r.szWhat;
    }
    m_oCounter.Sc_SetCurrent(4);
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_IncrementByOne(); }), 1u) << "after a silent arrival, counting still fires";
}

TEST_F(CounterFixture, ThresholdsAtTheEdges)
{
    m_oCounter.m_iThreshold = -1;
    // From 0 one step down reaches the threshold of -1, and again the downward arrival is silent.
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_DecrementByOne(); }), 0u);
    EXPECT_TRUE(m_oCounter.Sc_IsEqualThreshold());
    m_oCounter.m_iThreshold = 5;
    m_oCounter.Sc_SetCurrent(INT_MAX);
    // Wrapping from INT_MAX to INT_MIN passes no threshold: 5 is not the value landed on.
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_IncrementByOne(); }), 0u);
    EXPECT_EQ(m_oCounter.Sc_GetCurrent(), INT_MIN);
    // With the threshold at INT_MIN, the same wrapping step lands exactly on it and fires, so the
    // wrapped result is what counts.
    m_oCounter.m_iThreshold = INT_MIN;
    m_oCounter.Sc_SetCurrent(INT_MAX);
    EXPECT_EQ(Fired([this]() { m_oCounter.Sc_IncrementByOne(); }), 1u);
    using Six = std::array<bool, 6>;
    // Captures the fixture and reads the counter at each call, so threshold and value can change
    // between calls.
    auto const Compare = [this]()
    {
        return Six{m_oCounter.Sc_IsGreaterOrEqualThreshold(), m_oCounter.Sc_IsGreaterThreshold(),
                   m_oCounter.Sc_IsLowerOrEqualThreshold(), m_oCounter.Sc_IsLowerThreshold(),
                   m_oCounter.Sc_IsEqualThreshold(), m_oCounter.Sc_IsNotEqualThreshold()};
    };
    m_oCounter.m_iThreshold = 0;
    m_oCounter.Sc_SetCurrent(-1);
    // For -1 against 0, the true answers are lower-or-equal, lower and not-equal.
    EXPECT_EQ(Compare(), (Six{false, false, true, true, false, true}));
    m_oCounter.Sc_SetCurrent(1);
    EXPECT_EQ(Compare(), (Six{true, true, false, false, false, true}));
}

TEST(ScriptValueGo, StoredFormsAndMinorZeroOfTheInterface)
{
    qCLogicTestScene oScene;
    qCBoolScriptValueGO oBool;
    oBool.m_tInitial = true;
    qCIntScriptValueGO oInt;
    oInt.m_tInitial = -42;
    // Differs from the default of true, so a flag that was not stored would show up after loading.
    oInt.m_bSavable = false;
    qCFloatScriptValueGO oFloat;
    oFloat.m_tInitial = 2.5f;
    qCCounterGo oCounter;
    oCounter.m_tInitial = 3;
    oCounter.m_iThreshold = -8;
    oScene.Record(oCounter.m_oThresholdSignal, "T");
    qIScriptValueGO* const apObjects[] = {&oBool, &oInt, &oFloat, &oCounter};
    // Saves each object as text and as binary, loads both into new objects and saves those again.
    // Equal output shows that no stored field was lost, without naming the fields of each kind.
    for (qIScriptValueGO* p : apObjects)
    {
        SCOPED_TRACE(p->GetMetaClass()->GetLabel().m_sz);
        std::string const sText = qTestSaveText(*p);
        std::vector<unsigned char> const vBinary = qTestSaveBinary(*p);
        // Created through the meta class, so the loop need not know the concrete type; the same
        // meta class destroys the objects below.
        qISerializable* const pText = p->GetMetaClass()->CreateObjectPtrT<qISerializable>();
        qISerializable* const pBinary = p->GetMetaClass()->CreateObjectPtrT<qISerializable>();
        ASSERT_TRUE(pText && pBinary);
        EXPECT_TRUE(qTestLoadText(sText, *pText));
        EXPECT_TRUE(qTestLoadBinary(vBinary, *pBinary));
        EXPECT_EQ(qTestSaveText(*pText), sText);
        EXPECT_EQ(qTestSaveBinary(*pBinary), vBinary);
        // Every length tried is below the full size, so the data ends too early and the load must
        // report failure.
        for (size_t u = 8; u < vBinary.size(); u += 5)
        {
            // A new object for each cut, since a failed load may already have filled the earlier
            // fields.
            qISerializable* const pCut = p->GetMetaClass()->CreateObjectPtrT<qISerializable>();
            EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), *pCut)) << u;
            p->GetMetaClass()->DestroyObject(pCut);
        }
        p->GetMetaClass()->DestroyObject(pText);
        p->GetMetaClass()->DestroyObject(pBinary);
    }
    qCIntScriptValueGO oLoaded;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oInt), oLoaded));
    EXPECT_EQ(oLoaded.m_tInitial, -42);
    EXPECT_FALSE(oLoaded.m_bSavable);
    // Minor 0 of the interface: no savable flag, the initial value follows the game object.
    std::string sOld = qTestReplace(qTestSaveText(oInt), "qIScriptValueGO[44127313](1.1)", "qIScriptValueGO[44127313](1.0)");
    // Searched from the end, because the initial value is the int object's last field.
    size_t const uValue = sOld.rfind("i|=-42\n");
    ASSERT_NE(uValue, std::string::npos) << sOld;
    size_t const uSavable = sOld.rfind("b|=0\n", uValue);
    // The flag's line, b|=0 and a newline, is five characters long. Adding 5 must therefore give
    // the start of the value's line, which proves that the two are neighbours before the flag is
    // cut out.
    ASSERT_EQ(uSavable + 5, uValue) << sOld;
    sOld.erase(uSavable, 5);
    qCIntScriptValueGO oOld;
    oOld.m_bSavable = true;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    // The saved object had the flag off, so true here means that the load left the field alone.
    EXPECT_TRUE(oOld.m_bSavable);
    EXPECT_EQ(oOld.m_tInitial, -42);
    // The counter reads the interface's minor too.
    std::string sOldCounter = qTestReplace(qTestSaveText(oCounter), "qIScriptValueGO[44127313](1.1)", "qIScriptValueGO[44127313](1.0)");
    size_t const uCounterValue = sOldCounter.rfind("i|=3\n");
    ASSERT_NE(uCounterValue, std::string::npos);
    // The five characters ahead of the counter's initial value are its flag line, here b|=1 and a
    // newline.
    sOldCounter.erase(uCounterValue - 5, 5);
    qCCounterGo oOldCounter;
    ASSERT_TRUE(qTestLoadText(sOldCounter, oOldCounter)) << sOldCounter;
    EXPECT_EQ(oOldCounter.m_tInitial, 3);
    EXPECT_EQ(oOldCounter.m_iThreshold, -8);
    // Threshold and signal come after the removed flag. Reading them correctly shows that the
    // later fields stayed in step.
    EXPECT_EQ(oOldCounter.m_oThresholdSignal.GetCallList().GetLength(), 1u);
}

TEST(ScriptValueGo, Registrations)
{
    qIMetaClass const& roInterface = *qCTRegisterClass<qIScriptValueGO>::ms_pMetaClass;
    qCTString<char> sReason;
    EXPECT_FALSE(qIGameObject::CanMetaClassBeCreated(roInterface, &sReason));
    EXPECT_STREQ(sReason.m_sz, "Abstract");
    EXPECT_EQ(roInterface.GetId(), 44127313u);
    EXPECT_EQ(qGetClassInfo(roInterface), qSClassInfo(1, 1));
    // Pairs an id with the name it must lead to. The float rows cover both id runs, the one ending
    // at 44108929 and the one from 44108830. The last row looks for the interface's attribute
    // through the int kind.
    struct Row { qIMetaClass const* pClass; unsigned int uId; char const* szName; } const aRows[] = {
        {qCTRegisterClass<qCBoolScriptValueGO>::ms_pMetaClass, 44108714, "Sc_Toggle"},
        {qCTRegisterClass<qCIntScriptValueGO>::ms_pMetaClass, 44108819, "Sc_IncrementByOne"},
        {qCTRegisterClass<qCFloatScriptValueGO>::ms_pMetaClass, 44108830, "Sc_GetCurrentIsLowerThanInitial"},
        {qCTRegisterClass<qCFloatScriptValueGO>::ms_pMetaClass, 44108833, "Sc_GetCurrentIsHigherOrEqualThanInitial"},
        {qCTRegisterClass<qCFloatScriptValueGO>::ms_pMetaClass, 44108929, "Sc_GetCurrentIsInitial"},
        {qCTRegisterClass<qCCounterGo>::ms_pMetaClass, 135538481, "Sc_IncrementByOne"},
        {qCTRegisterClass<qCCounterGo>::ms_pMetaClass, 137201531, "Sc_IsNotEqualThreshold"},
        {qCTRegisterClass<qCIntScriptValueGO>::ms_pMetaClass, 44108707, "m_bSavable"},
    };
    for (Row const& r : aRows)
    {
        qIMetaMember const* const p = static_cast<qCMetaClass const*>(r.pClass)->FindMember(r.uId, true);
        ASSERT_NE(p, nullptr) << r.uId;
        EXPECT_STREQ(p->GetName().m_sz, r.szName) << r.uId;
        // The registered parent is the interface, although C++ puts template classes in between:
        // those are not registered, and qDECLARE_CLASS names the interface.
        EXPECT_EQ(r.pClass->GetSuperClass(), &roInterface);
    }
    // The counter's IncrementByOne, reached by its id, counts up.
    qCCounterGo oCounter;
    qIMetaMethod const* const pMethod = qCTRegisterClass<qCCounterGo>::ms_pMetaClass->FindMethod(135538481, true);
    ASSERT_NE(pMethod, nullptr);
    // Invoked with no arguments and no place for a result. The counter goes from 0 to 1, whereas
    // the int value's method of that name would give -1.
    EXPECT_TRUE(pMethod->Invoke(&oCounter, qCTBuffer<qCVariant>(), nullptr));
    EXPECT_EQ(oCounter.Sc_GetCurrent(), 1);
    EXPECT_EQ(qCTRegisterClass<qCIntScriptValueGOState>::ms_pMetaClass->GetSuperClass(),
              qCTRegisterClass<qCTScriptValueGOState>::ms_pMetaClass);
    EXPECT_STREQ(qCTRegisterClass<qCTScriptValueGOState>::ms_pMetaClass->GetName().m_sz, "qCTScriptValueGOState");
    EXPECT_STREQ(qCTRegisterClass<qCCounterGo>::ms_pMetaClass->GetLabel().m_sz, "Counter");
}
// Written by hand after the game-object part, a value of its own in each
// field: savable, initial value, threshold, then the empty threshold signal;
// the state record's one value.
TEST(ScriptValueGo, HandWrittenCounterRecordsFillEachField)
{
    qCCounterGo oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    // These are a fresh counter's flag, initial value and threshold. The text before them is kept
    // as the record's head and game-object part.
    size_t const uValues = sFresh.find("b|=1\ni|=0\ni|=5\n");
    ASSERT_NE(uValues, std::string::npos) << sFresh;
    qCCounterGo o;
    // Each value differs from its default and from its neighbours, so a field that was skipped or
    // swapped would be noticed. The closing brace ends the record that the cut left open.
    ASSERT_TRUE(qTestLoadText(sFresh.substr(0, uValues) +
                                  "b|=0\ni|=3\ni|=-8\n" + qLogicTestSignalText({}) + "}\n",
                              o));
    EXPECT_FALSE(o.m_bSavable);
    EXPECT_EQ(o.m_tInitial, 3);
    EXPECT_EQ(o.m_iThreshold, -8);
    EXPECT_EQ(o.m_oThresholdSignal.GetCallList().GetLength(), 0u);

    qCCounterGoState oFreshState;
    std::string const sFreshState = qTestSaveText(oFreshState);
    qCCounterGoState oState;
    // The record's only value is its last line before the brace, so the search runs from the end
    // and the tail is written anew.
    ASSERT_TRUE(qTestLoadText(sFreshState.substr(0, sFreshState.rfind("i|=0\n")) + "i|=-12\n}\n", oState)) << sFreshState;
    EXPECT_EQ(oState.m_iCurrentValue, -12);
}
