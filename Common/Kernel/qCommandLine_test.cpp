/*
 * Checks the command line mostly through tables of cases: each builds a fresh qCCommandLine from a
 * list of literals, asks one question and compares the answer. The key tests differ in how they
 * treat the character after the key, and the cases pin those differences, empty keys included. The
 * remaining tests cover the passage from the fixed table to the overflow vector, rebuilding, and
 * the singleton pointer. As the command line keeps pointers only, the argument texts in each test
 * are declared before it and live longer.
 */
#include "Common/Kernel/qCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stands in for argc and argv. It holds pointers to string literals, which live as long as the
// program, so a command line may refer to them after Build.
struct qCArgs
{
    std::vector<char const*> m_v;
    qCArgs(std::initializer_list<char const*> a_List) : m_v(a_List) {}
    int Count() const { return static_cast<int>(m_v.size()); }
    char const* const* Data() const { return m_v.data(); }
};

qCTStr<char> Key(char const* a_sz)
{
    return qCTStr<char>(a_sz);
}
} // namespace

TEST(qCCommandLine, HasMatchesTheKeyAloneOrWithAValue)
{
    struct Case
    {
        qCArgs m_oArgs;
        char const* m_szKey;
        bool m_bHas;
    } const aCases[] = {
        {{"prog", "-dev"}, "-dev", true},
        {{"prog", "-dev=1"}, "-dev", true},
        {{"prog", "-devx"}, "-dev", false},
        {{"prog", "-DEV"}, "-dev", false},
        {{"prog", "-de"}, "-dev", false},
        {{"prog", "-ord=/data/"}, "-ord=", true},
        {{"prog", "-ord="}, "-ord=", true},
        {{"-dev"}, "-dev", true},            // argument 0 takes part
        {{"prog"}, "-dev", false},
        {{"prog", "x"}, "", false},          // an empty key: only an empty argument or one starting with "="
        {{"prog", ""}, "", true},
        {{"prog", "=x"}, "", true},
        {{}, "", false},
    };
    for (Case const& c : aCases)
    {
        // With an empty list the count is 0, so Build never looks at the data pointer, whatever an
        // empty vector returns for it.
        qCCommandLine oLine(c.m_oArgs.Count(), c.m_oArgs.Data());
        EXPECT_EQ(oLine.Has(Key(c.m_szKey)), c.m_bHas) << c.m_szKey << " in " << c.m_oArgs.Count() << " arguments";
    }
}

TEST(qCCommandLine, FindValueGivesTheRestOfTheFirstMatch)
{
    struct Case
    {
        qCArgs m_oArgs;
        char const* m_szKey;
        char const* m_szValue;  // null: none
    } const aCases[] = {
        {{"prog", "-ord=/a/", "-ord=/b/"}, "-ord=", "/a/"},
        {{"prog", "-locfr"}, "-loc", "fr"},  // no test of the character after the key
        {{"prog", "-loc=fr"}, "-loc", "=fr"},
        {{"prog", "-dev"}, "-dev", ""},      // at the terminator
        {{"prog", "-dev"}, "-ord=", nullptr},
        {{"prog", "x"}, "", "prog"},         // an empty key: the whole first argument
    };
    for (Case const& c : aCases)
    {
        qCCommandLine oLine(c.m_oArgs.Count(), c.m_oArgs.Data());
        char const* sz = oLine.FindValue(Key(c.m_szKey));
        // Null and the empty text are different answers: "-dev" against its own key gives the
        // terminator, while a key that matches nothing gives null.
        if (!c.m_szValue)
        {
            EXPECT_EQ(sz, nullptr) << c.m_szKey;
        }
        else
        {
            ASSERT_NE(sz, nullptr) << c.m_szKey;
            EXPECT_STREQ(sz, c.m_szValue);
        }
    }
}

TEST(qCCommandLine, FindAllValuesAppendsEveryMatchInOrder)
{
    qCArgs oArgs{"prog", "-ord=/a/", "-x", "-ord=/b/"};
    qCCommandLine oLine(oArgs.Count(), oArgs.Data());
    qCTVector<char const*, qCBasicAllocator, 0> v;
    // An element present beforehand shows that the search appends and does not clear the vector.
    v.AddParam("kept");
    oLine.FindAllValues("-ord="_qs, v);
    ASSERT_EQ(v.GetLength(), 3u);
    EXPECT_STREQ(v[0], "kept");
    EXPECT_STREQ(v[1], "/a/");
    EXPECT_STREQ(v[2], "/b/");
    // The key "-ord=" has five characters, so the value starts five past the argument's own
    // pointer. The comparison is of addresses, not texts.
    EXPECT_EQ(oArgs.m_v[1] + 5, v[1]);  // points into the argument, not a copy
}

TEST(qCCommandLine, FindYesNoValue)
{
    struct Case
    {
        qCArgs m_oArgs;
        bool m_bDefault;
        bool m_bExpected;
    } const aCases[] = {
        {{"prog", "-sound"}, false, true},
        {{"prog", "-sound=no"}, true, false},
        {{"prog", "-sound=No"}, true, false},
        {{"prog", "-sound=yes"}, false, true},
        {{"prog", "-sound=0"}, false, true},   // only n or N says no
        {{"prog", "-sound="}, false, true},
        {{"prog", "-soundx"}, false, false},   // passed over: the default
        {{"prog", "-soundx"}, true, true},
        {{"prog", "-soundx", "-sound=n"}, true, false},
        {{"prog"}, true, true},
    };
    for (Case const& c : aCases)
    {
        qCCommandLine oLine(c.m_oArgs.Count(), c.m_oArgs.Data());
        // The message prints the last argument; back() is valid because every case lists at least
        // "prog".
        EXPECT_EQ(oLine.FindYesNoValue("-sound"_qs, c.m_bDefault), c.m_bExpected) << c.m_oArgs.m_v.back();
    }
}

TEST(qCCommandLine, KeepsEveryArgumentBeyondTheTable)
{
    std::vector<std::string> vTexts;
    for (int i = 0; i < 20; ++i)
        vTexts.push_back("-a" + std::to_string(i));
    // Replaced before any c_str() is taken, since assigning to the string could invalidate its
    // pointer. Index 15 lies past the twelve table slots, so finding it means searching m_vMore.
    vTexts[15] = "-dev";
    std::vector<char const*> vArgs;
    for (std::string const& s : vTexts)
        vArgs.push_back(s.c_str());
    qCCommandLine oLine(20, vArgs.data());
    EXPECT_EQ(oLine.GetCount(), 20u);
    EXPECT_TRUE(oLine.Has("-dev"_qs));
    // Index 19 is m_vMore[7]; index 11 below is the last slot of the table.
    EXPECT_STREQ(oLine[19], "-a19");
    EXPECT_STREQ(oLine[11], "-a11");
    EXPECT_STREQ(oLine[20], "");  // at or past the count: the empty text, never past the table
    EXPECT_EQ(oLine.Add("-late"_qs), 21u);
    EXPECT_TRUE(oLine.Has("-late"_qs));

    // Two arguments remain. "-dev" was in the overflow vector and must be gone, and index 5 lies
    // past the new count.
    oLine.Build(2, vArgs.data());  // rebuilding drops what was there
    EXPECT_EQ(oLine.GetCount(), 2u);
    EXPECT_FALSE(oLine.Has("-dev"_qs));
    EXPECT_STREQ(oLine[5], "");
}

TEST(qCCommandLine, TheLatestLineIsTheSingleton)
{
    qCCommandLine oFirst;
    // _GrabPointer gives the place where the instance pointer is kept, hence the extra
    // dereference.
    EXPECT_EQ(*qCTSingleton<qCCommandLine>::_GrabPointer(), &oFirst);
    EXPECT_EQ(oFirst.GetCount(), 0u);
    EXPECT_STREQ(oFirst[0], "");
    {
        qCCommandLine oSecond;
        EXPECT_EQ(*qCTSingleton<qCCommandLine>::_GrabPointer(), &oSecond);
    }
    // The end of the second line clears the pointer; it does not go back to the first, although
    // that one is still alive.
    EXPECT_EQ(*qCTSingleton<qCCommandLine>::_GrabPointer(), nullptr);
}
