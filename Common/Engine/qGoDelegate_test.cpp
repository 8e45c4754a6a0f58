// Reflected delegates on the test kind: invocation on the target and on a
// sub-object, what stops it (no method, a missing sub-object, arguments the
// method refuses), labels and checks, argument types, the stored form and
// its format 1.8, and the numeric reading of results.
#include "Common/Engine/qGoDelegate.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// The fixture binds a delegate to a holder object and names its target "level:Target"; its tests
// then choose a method by id, and for some steps a sub-object by id, and look at what invoking,
// labelling and checking give. Setting the name finds nothing by itself: Resolve has to run before
// CanInvoke and TryInvoke can succeed. The tests outside the fixture build what they need
// themselves: single arguments, a target class with reference parameters, and an owner that is
// saved to text and loaded again.
struct GoDelegateFixture : ::testing::Test
{
    GoDelegateFixture()
    {
        m_oDelegate.Initialize(m_oHolder);
        m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    }
    // This body runs before the members are destroyed, so the delegate is terminated while holder
    // and target still exist.
    ~GoDelegateFixture() override { m_oDelegate.Terminate(); }

    qCGameCallTestGo m_oHolder{"Holder"};
    qCGameCallTestGo m_oTarget{"Target"};
    // Declared last and therefore destroyed first, before the two objects it refers to.
    qCGoDelegate m_oDelegate;
};

// Takes just the messages, in entry order, so that a whole report can be compared with one list;
// level and atom have to be checked on the entries themselves.
std::vector<std::string> GoDelegateReport(qCGameReport const& a_roReport)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_roReport.GetEntryCount(); ++u)
        v.push_back(a_roReport.GetEntry(u).m_sMessage.m_sz);
    return v;
}
} // namespace

TEST_F(GoDelegateFixture, InvokesTheTargetOrItsSubObjectOnlyWhenEverythingResolves)
{
    qCTBuffer<qCVariant> const aNone;
    m_oDelegate.m_uMethodId = 920705;               // Sc_Poke
    EXPECT_FALSE(m_oDelegate.TryInvoke(aNone, nullptr)) << "not resolved yet";
    // From here the target stays resolved, and the call that just failed succeeds with nothing
    // else changed.
    EXPECT_EQ(m_oDelegate.Resolve(), &m_oTarget);
    EXPECT_TRUE(m_oDelegate.TryInvoke(aNone, nullptr));
    EXPECT_EQ(m_oTarget.m_uPokes, 1u) << "sub-object -1: the target itself";

    // Both ids change together, because the method is now looked up on sub-object 7. The target's
    // own counter staying at 1 shows that the call did not reach the target as well.
    m_oDelegate.m_iSubObjectId = 7;
    m_oDelegate.m_uMethodId = 920710;               // the sub-object's Sc_Poke
    EXPECT_TRUE(m_oDelegate.TryInvoke(aNone, nullptr));
    EXPECT_EQ(m_oTarget.m_oSub.m_uPokes, 1u);
    EXPECT_EQ(m_oTarget.m_uPokes, 1u);
    // The method id is still 920710, so the missing sub-object alone makes the lookup fail.
    m_oDelegate.m_iSubObjectId = 9;
    EXPECT_FALSE(m_oDelegate.CanInvoke()) << "no such sub-object";
    EXPECT_EQ(m_oDelegate.GetMethod(), nullptr);

    // Back to the target itself, so that the next two refusals come from the method id and not
    // from the sub-object.
    m_oDelegate.m_iSubObjectId = -1;
    m_oDelegate.m_uMethodId = 0;
    EXPECT_FALSE(m_oDelegate.TryInvoke(aNone, nullptr));
    m_oDelegate.m_uMethodId = 12345;
    EXPECT_FALSE(m_oDelegate.TryInvoke(aNone, nullptr)) << "no method of that id";
    // A method whose argument is missing is refused: not reported as run.
    m_oDelegate.m_uMethodId = 920706;               // Sc_TakeInt(int)
    // CanInvoke is about target and method and does not look at arguments, so it holds here
    // although TryInvoke with an empty list is refused.
    EXPECT_TRUE(m_oDelegate.CanInvoke());
    EXPECT_FALSE(m_oDelegate.TryInvoke(aNone, nullptr));
    // Builds the delegate's own argument list from the method's parameters, a single int here.
    // TryInvoke takes its values from the caller, so the prepared 42 is put into a separate list
    // before the call.
    m_oDelegate.SetupArguments();
    ASSERT_EQ(m_oDelegate.m_vArguments.GetLength(), 1u);
    EXPECT_TRUE(m_oDelegate.m_vArguments[0].IsInt());
    m_oDelegate.m_vArguments[0].Ui_SetInt(42);
    qCTVector<qCVariant> vArguments;
    vArguments.AddParam(m_oDelegate.m_vArguments[0].m_oValue);
    EXPECT_TRUE(m_oDelegate.TryInvoke(vArguments, nullptr));
    EXPECT_EQ(m_oTarget.m_iValue, 42);

    // Method 920705 ran at the start of this test; without a resolved target it can no longer be
    // invoked.
    m_oDelegate.Unresolve();
    m_oDelegate.m_uMethodId = 920705;
    EXPECT_FALSE(m_oDelegate.CanInvoke());
}

TEST_F(GoDelegateFixture, LabelsAndChecks)
{
    // The label is built before Resolve, from the name alone; this works for a method of the
    // target, while the sub-object's method below needs the resolved object.
    m_oDelegate.m_uMethodId = 920705;
    qCTString<char> s;
    m_oDelegate.BuildLabel(s);
    EXPECT_STREQ(s.m_sz, "Target.Poke") << "a level target by its name alone, the method by its clean name";
    // A sub-object's method is found once the target is resolved.
    m_oDelegate.Resolve();
    m_oDelegate.m_iSubObjectId = 7;
    m_oDelegate.m_uMethodId = 920710;
    s.Clear();
    m_oDelegate.BuildLabel(s);
    EXPECT_STREQ(s.m_sz, "Target.Sub.Poke");
    s.Clear();
    // The formatted text keeps the context that the label drops, and has no sub-object part:
    // "level:Target.Poke" against "Target.Sub.Poke".
    m_oDelegate.FormatTo(s);
    EXPECT_STREQ(s.m_sz, "level:Target.Poke");

    // No object has this name, so the label shows the full name with its context and a marker, and
    // the sub-object by its number 7 instead of its name.
    m_oDelegate.m_oTarget.SetTargetName("scene:Nobody"_qs);
    s.Clear();
    m_oDelegate.BuildLabel(s);
    EXPECT_STREQ(s.m_sz, "<not found>scene:Nobody.Sub Object (7)");

    qCGameReport oReport;
    m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    m_oDelegate.m_iSubObjectId = -1;
    m_oDelegate.m_uMethodId = 0;
    // With sub-object -1 there is no sub-object to complain about, so the unset method is the
    // single entry.
    m_oDelegate.GameCheck(qSGameCheck::PreStart, oReport, &m_oHolder, "Pre"_qs);
    EXPECT_EQ(GoDelegateReport(oReport), std::vector<std::string>{"Pre Target method not set"});
    oReport.Clear();
    m_oDelegate.m_uMethodId = 12345;
    m_oDelegate.m_iSubObjectId = 9;
    // Both problems are reported in one run, the sub-object first. An id other than 0 that matches
    // nothing counts as "not found", not as "not set".
    m_oDelegate.GameCheck(qSGameCheck::PreStart, oReport, &m_oHolder, "Pre"_qs);
    EXPECT_EQ(GoDelegateReport(oReport),
              (std::vector<std::string>{"Pre Target. Sub Object Invalid", "Pre Target. method not found"}));
    // Asserted, because the lines below read entry 0 and must not run on an empty report.
    ASSERT_EQ(oReport.GetEntryCount(), 2u);
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Error);
    EXPECT_EQ(oReport.GetEntry(0).m_pAtom, &m_oHolder);
}

TEST(qCGoDelegateArgument, ValidTypesAndAccessors)
{
    qCMetaClassLister& ro = qCMetaClassLister::GrabInstance();
    // The lookup's result is dereferenced at once, so the ids in both lists have to be registered
    // classes.
    for (unsigned int u : {3u, 5u, 6u, 7u, 8u, 9u, 15u, 1882833u})
        EXPECT_TRUE(qCGoDelegateArgument::IsValidType(*ro.FindMetaClass(u))) << u;
    for (unsigned int u : {4u, 16u, 22u, 2u})
        EXPECT_FALSE(qCGoDelegateArgument::IsValidType(*ro.FindMetaClass(u))) << u;
    qCGoDelegateArgument oArgument;
    // Setting a value also sets the argument's type. A getter of another type does not convert:
    // after 2.5f, GetInt gives 0 and not 2.
    oArgument.Ui_SetFloat(2.5f);
    EXPECT_TRUE(oArgument.IsFloat());
    EXPECT_EQ(oArgument.GetFloat(), 2.5f);
    EXPECT_EQ(oArgument.GetInt(), 0) << "another type reads as the default";
    oArgument.Ui_SetVec3(qCVec3(1, 2, 3));
    EXPECT_TRUE(oArgument.IsVec3());
    EXPECT_EQ(oArgument.GetVec3().m_fY, 2.0f);
}

// Takes its arguments by reference, one of a class reflection cannot build.
class qCGoDelegateArgumentsGo : public qCGameObject
{
    qDECLARE_CLASS(qCGoDelegateArgumentsGo, qCGameObject, 920664)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        // After the function come its id, its name and one name for each parameter, hence two for
        // Sc_TakeVec.
        qTRegisterMethod(a_roMetaClass, &qCGoDelegateArgumentsGo::Sc_TakeText, 920720, "Sc_TakeText"_qs, "Text"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGoDelegateArgumentsGo::Sc_TakeVec, 920721, "Sc_TakeVec"_qs, "At"_qs, "Count"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGoDelegateArgumentsGo::Sc_TakeAtom, 920722, "Sc_TakeAtom"_qs, "Atom"_qs);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    void Sc_TakeText(qCTString<char> const& a_rs) { m_sText = a_rs, ++m_uCalls; }
    void Sc_TakeVec(qCVec3 const& a_v, int a_i) { m_vAt = a_v, m_iCount = a_i, ++m_uCalls; }
    // Counts like the others, so that the test can show it was not run.
    void Sc_TakeAtom(qIGameAtom const&) { ++m_uCalls; }

    // These start values differ from what default arguments would write, so a call that passes
    // defaults leaves a visible change: "unset" becomes an empty text, (1, 1, 1) becomes zero and
    // -1 becomes 0.
    qCTString<char> m_sText = "unset"_qs;
    qCVec3 m_vAt = qCVec3(1.0f, 1.0f, 1.0f);
    int m_iCount = -1;
    unsigned int m_uCalls = 0;
};
qIMPLEMENT_CLASS(qCGoDelegateArgumentsGo);

// Prepared arguments are values of the parameters' types, references
// included, and invoke the method; a class reflection cannot build gets no
// value and the invocation is refused.
TEST(qCGoDelegateArgument, SetupPreparesValuesThatInvokeTheMethod)
{
    qCGameCallTestGo oHolder("Holder");
    qCGoDelegateArgumentsGo oTarget;
    oTarget.SetGoName("Arguments"_qs);
    // The name is found through this map, so the entry has to be there before Resolve. It is
    // erased at the end because the map would otherwise keep a pointer to a local object.
    g_mGameCallTestObjects["Arguments"] = &oTarget;
    qCGoDelegate oDelegate;
    oDelegate.Initialize(oHolder);
    oDelegate.m_oTarget.SetTargetName("level:Arguments"_qs);
    ASSERT_EQ(oDelegate.Resolve(), &oTarget);
    struct
    {
        unsigned int m_uMethod;
        unsigned int m_uArguments;
        bool m_bInvoked;
    } const aCases[] = {{920720, 1, true}, {920721, 2, true}, {920722, 1, false}};
    for (auto const& r : aCases)
    {
        oDelegate.m_uMethodId = r.m_uMethod;
        oDelegate.SetupArguments();
        // Asserted, because the loop below indexes the list up to this count.
        ASSERT_EQ(oDelegate.m_vArguments.GetLength(), r.m_uArguments) << r.m_uMethod;
        qCTVector<qCVariant> vValues;
        // An argument without a value still adds an empty variant. The list then has the right
        // length, and the refusal comes from the missing value instead of a wrong count.
        for (unsigned int u = 0; u < r.m_uArguments; ++u)
            if (!oDelegate.m_vArguments[u].m_oValue.IsEmpty())
                vValues.Add().ConstructCopy(oDelegate.m_vArguments[u].m_oValue);
            else
                vValues.Add();
        // Taken anew for each case, so the check is that this one call added 1 or nothing.
        unsigned int const uCalls = oTarget.m_uCalls;
        EXPECT_EQ(oDelegate.TryInvoke(qCTBuffer<qCVariant>(vValues.GetData(), vValues.GetLength()), nullptr), r.m_bInvoked)
            << r.m_uMethod;
        EXPECT_EQ(oTarget.m_uCalls, uCalls + (r.m_bInvoked ? 1u : 0u)) << r.m_uMethod;
    }
    // An empty text may have a null pointer, which a string comparison must not be given.
    EXPECT_STREQ(oTarget.m_sText.m_sz ? oTarget.m_sText.m_sz : "", "") << "the default text";
    // The list is still the one prepared for the last case: one argument, with no value.
    EXPECT_TRUE(oDelegate.m_vArguments.GetLength() == 1 && oDelegate.m_vArguments[0].m_oValue.IsEmpty());
    EXPECT_EQ(oTarget.m_vAt, qCVec3::Null);
    EXPECT_EQ(oTarget.m_iCount, 0);
    oDelegate.Terminate();
    g_mGameCallTestObjects.erase("Arguments");
}

TEST(qCGoDelegate, StoredFormAndFormat18)
{
    qCGameCallTestGo oOwner("Owner");
    // The method id and sub-object 7 are set to distinct values, so the loaded copy can show that
    // they came from the stored text.
    qCIntGoDelegateGameTest* const pTest = qCTRegisterClass<qCIntGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCIntGoDelegateGameTest>();
    pTest->m_oDelegate.m_uMethodId = 920703;
    pTest->m_oDelegate.m_iSubObjectId = 7;
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Target"_qs);
    oOwner.m_oProbe.SetTest(pTest);
    std::string const sText = qTestSaveText(oOwner);
    {
        qCGameCallTestGo oLoaded;
        ASSERT_TRUE(qTestLoadText(sText, oLoaded));
        // The cast gives null if the loaded test is of another class, so the pointer is asserted
        // before it is used.
        qCIntGoDelegateGameTest const* const p = dynamic_cast<qCIntGoDelegateGameTest*>(oLoaded.m_oProbe.GetTest());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_oDelegate.m_uMethodId, 920703u);
        EXPECT_EQ(p->m_oDelegate.m_iSubObjectId, 7);
        EXPECT_STREQ(p->m_oDelegate.m_oTarget.GetTargetName().m_sz, "level:Target");
    }
    // Format 1.8: no format word, no sub-object id, no trailing bool.
    std::string s18 = OldTextObjectFile(sText, "1.8");
    // Takes out the leading format word and the sub-object id around the method id, which stays;
    // the next line drops the bool after the target name.
    s18 = qTestReplace(s18, "u|=3\nu|=920703\ni|=7\n", "u|=920703\n");
    s18 = qTestReplace(s18, "s|=level:Target\nb|=0\n", "s|=level:Target\n");
    qCGameCallTestGo o18;
    ASSERT_TRUE(qTestLoadText(s18, o18)) << s18;
    qCIntGoDelegateGameTest const* const p18 = dynamic_cast<qCIntGoDelegateGameTest*>(o18.m_oProbe.GetTest());
    ASSERT_NE(p18, nullptr);
    EXPECT_EQ(p18->m_oDelegate.m_uMethodId, 920703u);
    // The old form has no sub-object id, so loading it leaves -1, which means the target itself,
    // and not the 7 of the text it was made from.
    EXPECT_EQ(p18->m_oDelegate.m_iSubObjectId, -1);
    EXPECT_EQ(p18->m_oDelegate.m_oTarget.GetGoNameOnly(), "Target"_qs);
}
