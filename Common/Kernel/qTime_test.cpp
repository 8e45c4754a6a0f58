/*
 * Pins down the calendar rules, text formats and clocks of the time library, mostly through tables
 * that pair an input with its expected result. Fixed dates come from MakeDate, go through a
 * comparison or a formatter, and the resulting string is compared through Text. Tests that turn
 * seconds into local calendar fields run on the qTimeUtc fixture, which replaces the process's TZ
 * variable with UTC and restores it afterwards. The current time cannot be known in advance, so
 * the clock tests bracket one reading between others or match only the shape of the text.
 */
#include "Common/Kernel/qTime.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace
{
// The weekday is left as a new qCDate has it, so it need not fit the date built here; equality and
// ordering ignore that field.
qCDate MakeDate(unsigned short a_u16Year, unsigned short a_u16Month, unsigned short a_u16Day,
                unsigned short a_u16Hour = 0, unsigned short a_u16Minute = 0, unsigned short a_u16Second = 0,
                unsigned short a_u16Millisecond = 0)
{
    qCDate o;
    o.m_u16Year = a_u16Year;
    o.m_u16Month = a_u16Month;
    o.m_u16Day = a_u16Day;
    o.m_u16Hour = a_u16Hour;
    o.m_u16Minute = a_u16Minute;
    o.m_u16Second = a_u16Second;
    o.m_u16Millisecond = a_u16Millisecond;
    return o;
}

// Copies by the stored length and not up to a terminator, so a wrong length makes the comparison
// fail too.
std::string Text(const qCTString<char>& a_s)
{
    return std::string(a_s.m_sz, a_s.GetLength());
}

// Local time is UTC for the tests that break seconds down.
class qTimeUtc : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* sz = std::getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so the flag
        // remembers which it was and the string alone would not do.
        m_bHadTz = sz != nullptr;
        if (sz)
            m_sOldTz = sz;
        // The old value has to be copied before this call, because setenv may invalidate the
        // pointer that getenv returned.
        setenv("TZ", "UTC", 1);
        // The C library rereads TZ here; without it, local time conversions could go on using the
        // zone loaded earlier.
        tzset();
    }
    void TearDown() override
    {
        if (m_bHadTz)
            setenv("TZ", m_sOldTz.c_str(), 1);
        else
            unsetenv("TZ");
        // Reloads the restored zone, so that tests run later in the same process do not inherit
        // UTC.
        tzset();
    }
    bool m_bHadTz = false;
    std::string m_sOldTz;
};
} // namespace

TEST(qSTime, SetCurrentAndIncrement)
{
    qSTime o;
    o.SetCurrent(1.5f);
    EXPECT_EQ(o.m_fDelta, 1.5f);
    // The delta is the new time minus the previous one, so setting the same time again gives 0.
    // The increment then moves 1.5 to 1.75. These values are exact in binary, which is why plain
    // equality works on floats.
    o.SetCurrent(1.5f);
    EXPECT_EQ(o.m_fDelta, 0.0f);
    o.Increment(0.25f);
    EXPECT_EQ(o.m_fDelta, 0.25f);
    EXPECT_EQ(o.m_fTime, 1.75f);
}

TEST(qCDate, NewDateIs1970AndComparisonsIgnoreTheWeekday)
{
    qCDate o;
    EXPECT_EQ(o, MakeDate(1970, 1, 1));
    EXPECT_EQ(o.m_u16DayOfWeek, 1);
    qCDate oOtherWeekday = o;
    oOtherWeekday.m_u16DayOfWeek = 5;
    EXPECT_TRUE(o == oOtherWeekday);
    EXPECT_FALSE(o != oOtherWeekday);
    EXPECT_FALSE(o < oOtherWeekday);
    EXPECT_TRUE(o >= oOtherWeekday);

    // The rows make an earlier field decide against the later ones: 2013-01-01 00:00 is greater
    // than 2012-12-31 23:59:59.999 although each later field is smaller. The third row differs by
    // a single millisecond, and the last has the smaller year but the greater month.
    struct
    {
        qCDate m_oA, m_oB;
        bool m_bGreater;
    } const aCases[] = {
        {MakeDate(2013, 1, 1), MakeDate(2012, 12, 31, 23, 59, 59, 999), true},
        {MakeDate(2013, 2, 1), MakeDate(2013, 1, 31), true},
        {MakeDate(2013, 2, 1, 0, 0, 0, 1), MakeDate(2013, 2, 1), true},
        {MakeDate(2013, 2, 1, 10), MakeDate(2013, 2, 1, 9, 59), true},
        {MakeDate(2012, 2, 1), MakeDate(2013, 1, 1), false},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.m_oA > c.m_oB, c.m_bGreater);
        EXPECT_EQ(c.m_oB < c.m_oA, c.m_bGreater);
        // No row holds two equal dates, so one flag gives the answer for all the operators. A row
        // with equal dates would break the >= check below, where the flag would be false and the
        // result true.
        EXPECT_EQ(c.m_oA <= c.m_oB, !c.m_bGreater);
        EXPECT_EQ(c.m_oA >= c.m_oB, c.m_bGreater);
        EXPECT_FALSE(c.m_oA == c.m_oB);
    }
    o.m_u16Year = 2000;
    o.Reset();
    EXPECT_EQ(o, MakeDate(1970, 1, 1));
}

TEST(qCDate, IsNextDayAndIsSameDay)
{
    // The later date comes first. The pairs sit on month and year ends, where the answer depends
    // on the month's length: 2012-03-01 follows February 29 but not February 28, while 2013-03-01
    // follows February 28. The last row has a first of the month after a last day, but a whole
    // month lies between them.
    struct
    {
        qCDate m_oThis, m_oPrevious;
        bool m_bNext;
    } const aCases[] = {
        {MakeDate(2012, 3, 1), MakeDate(2012, 2, 29), true},
        {MakeDate(2013, 3, 1), MakeDate(2013, 2, 28), true},
        {MakeDate(2013, 3, 1), MakeDate(2013, 2, 27), false},
        {MakeDate(2012, 3, 1), MakeDate(2012, 2, 28), false},
        {MakeDate(2013, 1, 1), MakeDate(2012, 12, 31), true},
        {MakeDate(2013, 1, 1), MakeDate(2012, 12, 30), false},
        {MakeDate(2013, 5, 11), MakeDate(2013, 5, 10), true},
        {MakeDate(2013, 5, 12), MakeDate(2013, 5, 10), false},
        {MakeDate(2013, 5, 1), MakeDate(2013, 4, 30), true},
        {MakeDate(2013, 5, 1), MakeDate(2013, 3, 31), false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.m_oThis.IsNextDay(c.m_oPrevious), c.m_bNext)
            << c.m_oThis.m_u16Year << "-" << c.m_oThis.m_u16Month << "-" << c.m_oThis.m_u16Day;
    EXPECT_TRUE(MakeDate(2013, 5, 1, 10).IsSameDay(MakeDate(2013, 5, 1, 23)));
    // The day number is 1 in both, so the month has to be compared as well.
    EXPECT_FALSE(MakeDate(2013, 5, 1).IsSameDay(MakeDate(2013, 6, 1)));
}

TEST(qTime, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(qTime::IsLeapYear(2012));
    // Century years are leap years only when divisible by 400: 2000 is, 1900 is not.
    EXPECT_TRUE(qTime::IsLeapYear(2000));
    EXPECT_FALSE(qTime::IsLeapYear(1900));
    EXPECT_FALSE(qTime::IsLeapYear(2013));
    // Months outside 1 to 12 answer 0 days, which the rows for months 0 and 13 check.
    struct
    {
        unsigned short m_u16Year, m_u16Month, m_u16Days;
    } const aCases[] = {{2013, 1, 31}, {2013, 2, 28}, {2012, 2, 29}, {1900, 2, 28}, {2013, 4, 30},
                        {2013, 12, 31}, {2013, 0, 0},  {2013, 13, 0}};
    for (const auto& c : aCases)
        EXPECT_EQ(qTime::GetLastDayOfMonth(c.m_u16Year, c.m_u16Month), c.m_u16Days) << c.m_u16Month;
}

TEST(qCDateFormatStyle, FindFromCode)
{
    // Addresses are compared, so the result has to be the shared style object itself and not an
    // equal copy.
    EXPECT_EQ(&qCDateFormatStyle::FindFromCode("f"_qs), &qCDateFormatStyle::FilePathSafe);
    EXPECT_EQ(&qCDateFormatStyle::FindFromCode("d"_qs), &qCDateFormatStyle::Ymd);
    EXPECT_EQ(&qCDateFormatStyle::FindFromCode(qCTStr<char>("h")), &qCDateFormatStyle::Hm);
    // Unknown codes fall back to ReaderFriendly, and so does the empty one. "ff" shows that the
    // whole code has to match, not just its first letter.
    for (const char* sz : {"t", "x", "", "ff"})
        EXPECT_EQ(&qCDateFormatStyle::FindFromCode(qCTStr<char>(sz)), &qCDateFormatStyle::ReaderFriendly) << sz;
}

TEST(qCDate, FormatWithEachStyleInBothWidths)
{
    // Month, day, minute and second are single digits to show the zero padding, and hour 14 shows
    // the 24-hour clock. The Hm style writes a space of its own in front of the hour.
    const qCDate o = MakeDate(2013, 3, 1, 14, 5, 9);
    struct
    {
        const qCDateFormatStyle* m_pStyle;
        const char* m_szExpected;
    } const aCases[] = {
        {&qCDateFormatStyle::ReaderFriendly, "2013/03/01 14h:05m:09s"},
        {&qCDateFormatStyle::FilePathSafe, "2013-03-01_14h-05m-09s"},
        {&qCDateFormatStyle::Ymd, "2013/03/01"},
        {&qCDateFormatStyle::Hm, " 14:05"},
    };
    for (const auto& c : aCases)
    {
        // The string starts with text in it, which proves that Format appends and does not
        // replace.
        qCTString<char> s("x");
        o.Format(s, *c.m_pStyle);
        EXPECT_EQ(Text(s), std::string("x") + c.m_szExpected);

        qCTString<wchar_t> w;
        o.Format(w, *c.m_pStyle);
        std::wstring wsExpected;
        // The expected texts are plain ASCII, so widening them one character at a time gives the
        // right wide string.
        for (const char* p = c.m_szExpected; *p; ++p)
            wsExpected += wchar_t(*p);
        EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), wsExpected);
    }
}

TEST(qTime, FormatMicroTime)
{
    // As the expected texts show, the first argument divides the microseconds, the second is the
    // number of decimals, the third turns the unit on, and the last is the character between
    // number and unit, with 0 for none.
    const qCMicroTimeFormatStyle oMs(1000, 2, true, false, ' ');
    const qCMicroTimeFormatStyle oMsAuto(1000, 2, true, true, ' ');
    const qCMicroTimeFormatStyle oBare(1000, 3, true, false, 0);
    const qCMicroTimeFormatStyle oNoUnit(1000000, 1, false, false, ' ');
    // With a null style the size of the value picks the unit: 999 stays in us, 1000 becomes ms and
    // 2500000 becomes s. Decimals are cut, not rounded: 999999 gives 999.99 ms, and 3250000 with
    // one decimal gives 3.2. A negative value keeps its sign even when all the digits shown are
    // zero, as -1 does.
    struct
    {
        long long m_iValue;
        const qCMicroTimeFormatStyle* m_pStyle;
        const char* m_szExpected;
    } const aCases[] = {
        {1500, nullptr, "1.50 ms"},
        {999, nullptr, "999.00 us"},
        {2500000, nullptr, "2.50 s"},
        {0, nullptr, "0.00 us"},
        {1000, nullptr, "1.00 ms"},
        {999999, nullptr, "999.99 ms"},
        {-500, nullptr, "-500.00 us"},
        {-500, &oMs, "-0.50 ms"},       // the whole part alone would lose the sign
        {-1500, &oMs, "-1.50 ms"},
        {-1, &oMsAuto, "-0.00 ms"},
        {500, &oMsAuto, "0.50 ms"},
        {1234, &oBare, "1.234ms"},
        {3250000, &oNoUnit, "3.2"},
    };
    for (const auto& c : aCases)
    {
        qCTString<char> s;
        qTime::FormatMicroTime(s, c.m_iValue, c.m_pStyle);
        EXPECT_EQ(Text(s), c.m_szExpected) << c.m_iValue;
    }
}

TEST(qFormatDateTimeDiff, DaysHoursMinutesSeconds)
{
    // A unit is written only when the remaining seconds are greater than it, not equal: 60 stays
    // "60s" while 61 becomes "1mn, 1s", and 86400 gives 24h and not 1d. For 90061, taking off
    // 86400, 3600 and 60 in turn leaves 1 second. Seconds are written even when 0, and a negative
    // difference gets one sign in front.
    struct
    {
        long m_iSeconds;
        const char* m_szExpected;
    } const aCases[] = {
        {90061, "1d, 1h, 1mn, 1s"}, {59, "59s"},        {60, "60s"},      {61, "1mn, 1s"},
        {86400, "24h, 0s"},         {3600, "60mn, 0s"}, {0, "0s"},        {-90061, "-1d, 1h, 1mn, 1s"},
        {-5, "-5s"},
    };
    for (const auto& c : aCases)
    {
        qCTString<char> s;
        qFormatDateTimeDiff(c.m_iSeconds, s);
        EXPECT_EQ(Text(s), c.m_szExpected) << c.m_iSeconds;
    }
    qCTString<char> s("took ");
    // This overload takes the start and the end, 161 - 100 = 61 seconds, and appends to the text
    // already there.
    qFormatDateTimeDiff(100, 161, s);
    EXPECT_EQ(Text(s), "took 1mn, 1s");
}

TEST_F(qTimeUtc, BreaksSecondsDownInLocalTime)
{
    qCDate o;
    qTime::GetLocalSystemDateFromTime(o, 1000000000); // Sunday 2001-09-09 01:46:40 UTC
    EXPECT_EQ(o, MakeDate(2001, 9, 9, 1, 46, 40));
    // Checked on its own because the date comparison above ignores the weekday. Sunday counts as
    // 1.
    EXPECT_EQ(o.m_u16DayOfWeek, 1);

    qCTString<char> s;
    // A null format selects the default layout, which begins with the weekday's name; otherwise
    // the format takes strftime-style codes such as %Y.
    qFormatDateTime(1000000000, s, nullptr);
    EXPECT_EQ(Text(s), "Sun 09/09/2001 01:46:40");
    s.Clear();
    qFormatDateTime(1000000000, s, "%Y");
    EXPECT_EQ(Text(s), "2001");
}

TEST_F(qTimeUtc, ClocksAgree)
{
    // The second counter is read before and after the two dates, so the UTC date must fall between
    // these readings once they are converted.
    const long long iBefore = qTime::GetSystemTimeT();
    qCDate oUtc, oLocal, oExpected;
    qTime::GetUtcSystemDate(oUtc);
    qTime::GetLocalSystemDate(oLocal);
    const long long iAfter = qTime::GetSystemTimeT();
    EXPECT_LE(oUtc.m_u16Millisecond, 999);
    EXPECT_TRUE(oUtc.IsSameDay(oLocal)); // local time is UTC here
    qTime::GetLocalSystemDateFromTime(oExpected, long(iBefore));
    qCDate oExpectedAfter;
    qTime::GetLocalSystemDateFromTime(oExpectedAfter, long(iAfter) + 1);
    // The bounds are made from whole seconds, so the milliseconds are dropped before comparing.
    oUtc.m_u16Millisecond = 0;
    EXPECT_TRUE(oUtc >= oExpected && oUtc <= oExpectedAfter);

    const long long iSystem = qTime::GetSystemTime();
    // GetSystemTime counts microseconds, so dividing by a million puts it on the scale of
    // GetSystemTimeT.
    EXPECT_GE(iSystem / 1000000, iBefore);
    EXPECT_LE(iSystem / 1000000, qTime::GetSystemTimeT());

    const long long iUp1 = qTime::GetUpTime();
    const long long iUp2 = qTime::GetUpTime();
    // Equality is allowed because both calls may fall within the same step of the clock.
    EXPECT_GE(iUp2, iUp1);
}

TEST(qTime, SecondsNeverLagTheFinerClock)
{
    // Read across one change of second: a seconds reading taken after a finer
    // one never shows the previous second.
    const long long iStart = qTime::GetSystemTimeT();
    // Spins until the seconds reading moves past the starting one, which takes about a second at
    // most, so the change of second itself is covered.
    for (;;)
    {
        const long long iFine = qTime::GetSystemTime() / 1000000;
        const long long iSeconds = qTime::GetSystemTimeT();
        // An assert leaves the test at the first failure; an expectation would report again on
        // each turn of this busy loop.
        ASSERT_LE(iFine, iSeconds);
        if (iSeconds > iStart)
            break;
    }
}

TEST(qTime, FormatSystemTimeAlwaysWritesDateHourAndMinute)
{
    qCTString<char> s;
    qTime::FormatSystemTime(s, nullptr);
    // regex_match has to cover the whole string, so missing or extra text fails although the
    // digits themselves are unknown.
    EXPECT_TRUE(std::regex_match(Text(s), std::regex(R"(\d{4}/\d\d/\d\d \d\dh:\d\dm:\d\ds)"))) << Text(s);
    s.Clear();
    // The hour and minute are added after the date, but the seconds are not, unlike with the other
    // two styles.
    qTime::FormatSystemTime(s, &qCDateFormatStyle::Ymd); // no hours in the style, written anyway
    EXPECT_TRUE(std::regex_match(Text(s), std::regex(R"(\d{4}/\d\d/\d\d \d\dh:\d\dm)"))) << Text(s);
    s.Clear();
    qTime::FormatSystemTime(s, &qCDateFormatStyle::FilePathSafe);
    EXPECT_TRUE(std::regex_match(Text(s), std::regex(R"(\d{4}-\d\d-\d\d_\d\dh-\d\dm-\d\ds)"))) << Text(s);
}

TEST(qCDate, PlaceholderFormattingPicksTheStyleByCode)
{
    const qCDate o = MakeDate(2013, 3, 1, 14, 5, 9);
    // The code after the colon goes through the same choice as FindFromCode, so the unknown "t"
    // and "zz" give the reader-friendly text. The last row uses argument 0 twice, and its double
    // space is the one in the format followed by the one Hm writes itself.
    struct
    {
        const char* m_szFormat;
        const char* m_szExpected;
    } const aCases[] = {
        {"{0}", "2013/03/01 14h:05m:09s"},
        {"{0:f}", "2013-03-01_14h-05m-09s"},
        {"{0:d}", "2013/03/01"},
        {"{0:h}", " 14:05"},
        {"{0:t}", "2013/03/01 14h:05m:09s"},
        {"{0:zz}", "2013/03/01 14h:05m:09s"},
        {"at {0:d}, {0:h}", "at 2013/03/01,  14:05"},
    };
    for (const auto& c : aCases)
    {
        qCTString<char> s;
        qStringBlindFormat(s, c.m_szFormat, o);
        EXPECT_EQ(Text(s), c.m_szExpected) << c.m_szFormat;
    }
    qCTString<wchar_t> w;
    qStringBlindFormat(w, L"{0:f}", o);
    EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), L"2013-03-01_14h-05m-09s");
}
