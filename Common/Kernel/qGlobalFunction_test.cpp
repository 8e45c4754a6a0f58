/*
 * Exercises registration, sorting and invocation with callbacks that append a letter and a sign to
 * a shared log, "A+" for an init call and "A-" for a terminate call. The tests build registrations
 * as local objects, run Init and Term of the fixture over a reserved priority band and compare the
 * log with the expected sequence. Leaving the scope unregisters them, so nothing carries over to
 * the next test. The closing tests check the landmark tables, the fatal placeholder and the global
 * list itself, the last with a node type of its own.
 */
#include "Common/Kernel/qGlobalFunction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// The process registers its own init/term functions too: every test here
// works in a priority band of its own, far from the real ones.
constexpr unsigned int c_uBandGlobalFunction = 0x70000000u;

// Global because a callback is a plain function pointer that receives only the bool and cannot
// carry a log with it.
std::vector<std::string> g_vLog;

// The letter is a template argument so that each one yields a separate function with the signature
// of tFunction.
template <char Name>
void RecordGlobalFunction(bool a_bInit)
{
    g_vLog.push_back(std::string(1, Name) + (a_bInit ? "+" : "-"));
}

std::vector<std::string> Log(std::initializer_list<char const*> a_List)
{
    return std::vector<std::string>(a_List.begin(), a_List.end());
}

struct qCGlobalFunctionTest : ::testing::Test
{
    void SetUp() override { g_vLog.clear(); }
    // Sorts first, since new registrations stand at the front of the list in reverse order. The
    // default range covers offsets 0 to 0xFFFF of the band, both included.
    static unsigned int Init(unsigned int a_uMin = c_uBandGlobalFunction, unsigned int a_uMax = c_uBandGlobalFunction + 0xFFFF)
    {
        qCGlobalFunction::Sort();
        return qCGlobalFunction::InvokeAll(true, a_uMin, a_uMax);
    }
    // Does not sort: it walks backwards over the order Init left behind, which is what makes
    // shut-down mirror start-up.
    static unsigned int Term(unsigned int a_uMin = c_uBandGlobalFunction, unsigned int a_uMax = c_uBandGlobalFunction + 0xFFFF)
    {
        return qCGlobalFunction::InvokeAll(false, a_uMin, a_uMax);
    }
};
} // namespace

// Before Init sorts, the list reads C, B, A; only the registration numbers bring equals back to A,
// B, C.
TEST_F(qCGlobalFunctionTest, EqualPrioritiesRunInRegistrationOrderAndStopInReverse)
{
    qCGlobalFunction oA(&RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 5);
    qCGlobalFunction oB(&RecordGlobalFunction<'B'>, c_uBandGlobalFunction + 5);
    qCGlobalFunction oC(&RecordGlobalFunction<'C'>, c_uBandGlobalFunction + 5);
    EXPECT_EQ(Init(), 3u);
    EXPECT_EQ(Term(), 3u);
    EXPECT_EQ(g_vLog, Log({"A+", "B+", "C+", "C-", "B-", "A-"}));
}

TEST_F(qCGlobalFunctionTest, SortingAgainKeepsEqualsInRegistrationOrder)
{
    qCGlobalFunction oA(&RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 5);
    qCGlobalFunction oB(&RecordGlobalFunction<'B'>, c_uBandGlobalFunction + 5);
    qCGlobalFunction::Sort();
    // A later registration lands in front of the sorted list until sorted.
    qCGlobalFunction oC(&RecordGlobalFunction<'C'>, c_uBandGlobalFunction + 5);
    // The list is C, A, B at this point. C has the highest registration number, so it moves behind
    // the other two, and the further Sort in Init must change nothing.
    qCGlobalFunction::Sort();
    EXPECT_EQ(Init(), 3u);
    EXPECT_EQ(Term(), 3u);
    EXPECT_EQ(g_vLog, Log({"A+", "B+", "C+", "C-", "B-", "A-"}));
}

TEST_F(qCGlobalFunctionTest, DescendingPriorityWhateverTheRegistrationOrder)
{
    qCGlobalFunction o600(&RecordGlobalFunction<'6'>, c_uBandGlobalFunction + 600);
    qCGlobalFunction o9999(&RecordGlobalFunction<'9'>, c_uBandGlobalFunction + 9999);
    qCGlobalFunction o3000(&RecordGlobalFunction<'3'>, c_uBandGlobalFunction + 3000);
    // Shares its priority with o3000 but logs '4', so the log shows which of the two equals ran
    // first.
    qCGlobalFunction o3000b(&RecordGlobalFunction<'4'>, c_uBandGlobalFunction + 3000);
    Init();
    Term();
    EXPECT_EQ(g_vLog, Log({"9+", "3+", "4+", "6+", "6-", "4-", "3-", "9-"}));
}

TEST_F(qCGlobalFunctionTest, NullAndPlaceholderCallbacksAreSkippedUncounted)
{
    qCGlobalFunction oNull(nullptr, c_uBandGlobalFunction + 7);
    qCGlobalFunction oPlaceholder(&qNullGlobalFunction, c_uBandGlobalFunction + 7);
    qCGlobalFunction oA(&RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 7);
    // False means there was nothing to call; for the placeholder it also shows that the fatal
    // function was not entered.
    EXPECT_FALSE(oNull.Invoke(true));
    EXPECT_FALSE(oPlaceholder.Invoke(true));
    EXPECT_EQ(Init(), 1u);
    // Counted again although nothing is called a second time.
    EXPECT_EQ(Init(), 1u);
    EXPECT_EQ(g_vLog, Log({"A+"}));
    EXPECT_EQ(Term(), 1u);
    // The count depends on the range and the callback, not on the invoked flag, so a repeated
    // terminate still answers 1 while the log stays as it is.
    EXPECT_EQ(Term(), 1u);
    EXPECT_EQ(g_vLog, Log({"A+", "A-"}));
    EXPECT_FALSE(oNull.IsInvoked());
    EXPECT_FALSE(oPlaceholder.IsInvoked());
}

TEST_F(qCGlobalFunctionTest, TerminateReachesOnlyFunctionsWhoseInitRan)
{
    qCGlobalFunction oA(&RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 30);
    qCGlobalFunction oB(&RecordGlobalFunction<'B'>, c_uBandGlobalFunction + 20);
    qCGlobalFunction oC(&RecordGlobalFunction<'C'>, c_uBandGlobalFunction + 10);
    EXPECT_EQ(Term(), 3u);  // before any init: counted, nothing called
    EXPECT_TRUE(g_vLog.empty());
    EXPECT_EQ(Init(c_uBandGlobalFunction + 20, c_uBandGlobalFunction + 20), 1u);  // the range holds both ends
    // Takes in A at the upper end, 30, and leaves out B at 20. B was initialised by the call
    // before, so the log has B ahead of A despite its lower priority.
    EXPECT_EQ(Init(c_uBandGlobalFunction + 25, c_uBandGlobalFunction + 30), 1u);
    EXPECT_EQ(g_vLog, Log({"B+", "A+"}));
    // All three are counted, but C was in neither init range and its flag is still false, so only
    // B and A are called, lowest priority first.
    EXPECT_EQ(Term(), 3u);
    EXPECT_EQ(g_vLog, Log({"B+", "A+", "B-", "A-"}));
    EXPECT_FALSE(oA.IsInvoked());
    EXPECT_FALSE(oC.IsInvoked());
}

namespace
{
// Lives outside the callback so that the registration made there outlasts the call and stays
// listed for the second pass.
std::optional<qCGlobalFunction> g_oLate;
unsigned int g_uLatePriority = 0;

void RegisterLate(bool a_bInit)
{
    g_vLog.push_back(a_bInit ? "R+" : "R-");
    // Registers on init only, and not while an earlier registration is still held.
    if (a_bInit && !g_oLate)
        g_oLate.emplace(&RecordGlobalFunction<'L'>, g_uLatePriority);
}
} // namespace

// With R running at 20 between A at 30 and B at 10, the late function gets 15, 20 and 25 in turn.
// At 15 it lands behind R, where the pass has yet to go; at 20 and 25 it lands between A and R,
// which the pass has left behind.
TEST_F(qCGlobalFunctionTest, RegistrationDuringInvocationTakesItsSortedPlace)
{
    struct Case
    {
        unsigned int m_uLate;
        std::vector<std::string> m_vFirstPass;
        std::vector<std::string> m_vSecondPass;
    } const aCases[] = {
        // Below the registering function: reached by the running pass.
        {c_uBandGlobalFunction + 15, {"A+", "R+", "L+", "B+"}, {}},
        // Equal to it: placed before it, so not reached until the next pass.
        {c_uBandGlobalFunction + 20, {"A+", "R+", "B+"}, {"L+"}},
        // Above it: likewise.
        {c_uBandGlobalFunction + 25, {"A+", "R+", "B+"}, {"L+"}},
    };
    for (Case const& c : aCases)
    {
        g_vLog.clear();
        g_uLatePriority = c.m_uLate;
        {
            qCGlobalFunction oA(&RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 30);
            qCGlobalFunction oR(&RegisterLate, c_uBandGlobalFunction + 20);
            qCGlobalFunction oB(&RecordGlobalFunction<'B'>, c_uBandGlobalFunction + 10);
            Init();
            EXPECT_EQ(g_vLog, c.m_vFirstPass) << c.m_uLate - c_uBandGlobalFunction;
            g_vLog.clear();
            // Calls InvokeAll directly, not Init, so no Sort intervenes and the position chosen at
            // registration is what gets tested. A, R and B are already invoked and log nothing.
            qCGlobalFunction::InvokeAll(true, c_uBandGlobalFunction, c_uBandGlobalFunction + 0xFFFF);
            EXPECT_EQ(g_vLog, c.m_vSecondPass) << c.m_uLate - c_uBandGlobalFunction;
            EXPECT_FALSE(qCGlobalFunction::m_bInvokingAll);
            Term();
        }
        // Unregisters the late function; otherwise RegisterLate would skip the registration in the
        // next case.
        g_oLate.reset();
    }
}

TEST_F(qCGlobalFunctionTest, DestroyedRegistrationsLeaveTheList)
{
    // Held in an optional so that it can be destroyed before the end of the scope; built in place
    // because registrations cannot be copied.
    std::optional<qCGlobalFunction> oA(std::in_place, &RecordGlobalFunction<'A'>, c_uBandGlobalFunction + 1);
    qCGlobalFunction oB(&RecordGlobalFunction<'B'>, c_uBandGlobalFunction + 1);
    oA.reset();
    EXPECT_EQ(Init(), 1u);
    Term();
    EXPECT_EQ(g_vLog, Log({"B+", "B-"}));
}

TEST(qSGlobalFunctionPriority, NineteenLandmarksInTableOrder)
{
    struct Entry
    {
        char const* m_szLabel;
        unsigned int m_uValue;
    } const aExpected[] = {
        {"Highest", 0xFFFFFFFFu}, {"Memory", 10000}, {"AdditionalDynamicModules", 9000},
        {"DefaultDynamicModules", 8000}, {"ReflectionClasses", 7000}, {"ReflectionSpecificAccess", 6000},
        {"ReflectionDefaultAccess", 5000}, {"ReflectionStaticConstructors", 4000},
        {"ReflectionAdditionalAccess", 3900}, {"ReflectionDummyLabels", 3800}, {"Utilities", 3000},
        {"Game", 1750}, {"Editor", 1500}, {"GameEditor", 1250}, {"Low", 1000},
        {"ReflectionSampleTestGoClassIcons", 990}, {"Engine", 600}, {"Library", 400}, {"Lowest", 0},
    };
    ASSERT_EQ(qSGlobalFunctionPriority::GetValuesCount(), 19u);
    for (unsigned int u = 0; u < 19; ++u)
    {
        EXPECT_STREQ(qSGlobalFunctionPriority::GetLabel(u), aExpected[u].m_szLabel);
        // Values and labels live in two separate tables, so each index is checked in both to catch
        // a shift between them.
        EXPECT_EQ(static_cast<unsigned int>(qSGlobalFunctionPriority::m_aeValues[u]), aExpected[u].m_uValue);
    }
}

TEST(qNullGlobalFunctionDeathTest, CallingThePlaceholderStopsTheProgram)
{
    // Runs in a child process. The exit code 1000 arrives as its low byte, 1000 - 3 x 256 = 232,
    // and the empty pattern accepts any message.
    EXPECT_EXIT(qNullGlobalFunction(true), ::testing::ExitedWithCode(1000 & 0xFF), "");
}

namespace
{
// A type of its own gets a global list of its own, apart from the one holding the init/term
// functions. Unlike qCGlobalFunction, its constructor does not register, so the test decides when
// that happens.
struct Listed : qCTGlobalListNode<Listed, 0>
{
    char m_cName;
    explicit Listed(char a_cName) : m_cName(a_cName) {}
};

// Spells the list from front to back. A missing list has its own text, so it cannot be mistaken
// for an empty one, which would give an empty string.
std::string GlobalOrder()
{
    std::string s;
    qCTNodeList<Listed, 0>* pList = Listed::GetGlobalList();
    if (!pList)
        return "(not built)";
    for (Listed* p = pList->GetFirst(); !qCTNodeList<Listed, 0>::IsEnd(p); p = p->GetNext())
        s += p->m_cName;
    return s;
}
} // namespace

TEST(qCTGlobalListNode, RegistersAtTheFrontAndUnbuildsWhenEmpty)
{
    EXPECT_EQ(GlobalOrder(), "(not built)");
    Listed oA('A'), oB('B'), oC('C');
    oA._Register();
    oB._Register();
    oC._Register();
    EXPECT_EQ(GlobalOrder(), "CBA");
    // Takes a node out of the middle: its neighbours must be joined and its own links cleared,
    // which is what allows it to register again below.
    oB._Unregister();
    EXPECT_EQ(GlobalOrder(), "CA");
    EXPECT_EQ(oB.GetNext(), nullptr);
    EXPECT_EQ(oB.GetOwner(), nullptr);
    oC._Unregister();
    oA._Unregister();
    EXPECT_EQ(Listed::GetGlobalList(), nullptr);
    oB._Register();  // built again on the next registration
    EXPECT_EQ(GlobalOrder(), "B");
    oB._Unregister();
}
