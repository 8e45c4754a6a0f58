// Clocks, calendar dates and the date and duration texts. The machine's
// clocks come from the platform layer; the texts are built in a small byte
// buffer and appended, so both character widths write the same characters.
#include "Common/Kernel/qTime.h"

#include <cstdio>

#include "Common/Kernel/qString.h"
#include "Platform/System/PfTime.h"

// Indexed by month minus one. February has its common-year length here, so code that needs leap
// years goes through GetLastDayOfMonth instead of reading the table.
const unsigned short c_au16DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The five flags are letters, date, hour, minute, second. This style writes
// 2024-03-05_14h-07m-09s, without the slashes and colons of the other styles.
const qCDateFormatStyle qCDateFormatStyle::FilePathSafe('-', '_', '-', true, true, true, true, true, "f"_qs);
// With the hour off the text ends after the date, as in 2024/03/05. The unit letters show only
// when FormatSystemTime, which forces hour and minute on, borrows this style.
const qCDateFormatStyle qCDateFormatStyle::Ymd('/', ' ', ':', true, true, false, false, false, "d"_qs);
// The date-time separator belongs to the hour, so it is written even without a date: 14:07 comes
// out with a leading blank.
const qCDateFormatStyle qCDateFormatStyle::Hm('/', ' ', ':', false, false, true, true, false, "h"_qs);
const qCDateFormatStyle qCDateFormatStyle::ReaderFriendly('/', ' ', ':', true, true, true, true, true, "t"_qs);

// With these values 1500 microseconds become "1.50 ms".
const qCMicroTimeFormatStyle qCMicroTimeFormatStyle::Default(1, 2, true, true, ' ');

namespace
{
// A length of zero or less appends nothing, which absorbs a negative error result from snprintf
// and the 0 that strftime answers when its text does not fit.
template <class T>
void _qAddAscii(qCTString<T>& a_s, const char* a_sz, int a_iLength)
{
    if (a_iLength > 0)
        a_s._AddStr(qCTStr<char>(a_sz, (unsigned int)a_iLength));
}

template <class T>
void _qAddChar(qCTString<T>& a_s, char a_c)
{
    // The step through unsigned char keeps a character above 127 from being sign-extended into a
    // huge or negative wide character.
    a_s._AddChar(T((unsigned char)a_c));
}

// The text must stay under 16 characters: snprintf answers the full length even when it truncates,
// and _qAddAscii takes that length as it is. The 16-bit date fields need at most five digits.
template <class T>
void _qAddNumber(qCTString<T>& a_s, const char* a_szFormat, unsigned int a_uValue)
{
    char ac[16];
    _qAddAscii(a_s, ac, std::snprintf(ac, sizeof(ac), a_szFormat, a_uValue));
}

void _qDateFromTm(qCDate& a_oDate, const std::tm& a_oTime, unsigned short a_u16Millisecond)
{
    _qTime_DateFromTimeStruct(a_oDate, a_oTime);
    // Must follow the conversion above, which sets the millisecond to 0.
    a_oDate.m_u16Millisecond = a_u16Millisecond;
}
} // namespace

bool qCDate::operator==(const qCDate& a_o) const
{
    return m_u16Year == a_o.m_u16Year && m_u16Month == a_o.m_u16Month && m_u16Day == a_o.m_u16Day &&
           m_u16Hour == a_o.m_u16Hour && m_u16Minute == a_o.m_u16Minute && m_u16Second == a_o.m_u16Second &&
           m_u16Millisecond == a_o.m_u16Millisecond;
}

bool qCDate::operator>(const qCDate& a_o) const
{
    const unsigned short* const apThis[] = {&m_u16Year, &m_u16Month, &m_u16Day, &m_u16Hour,
                                            &m_u16Minute, &m_u16Second, &m_u16Millisecond};
    const unsigned short* const apOther[] = {&a_o.m_u16Year, &a_o.m_u16Month, &a_o.m_u16Day, &a_o.m_u16Hour,
                                             &a_o.m_u16Minute, &a_o.m_u16Second, &a_o.m_u16Millisecond};
    // The arrays run from the most to the least significant field, so the first difference decides
    // and later fields no longer count: 2024-01-31 against 2024-02-01 is settled by the month.
    // Equal dates fall through to false.
    for (unsigned int i = 0; i < 7; ++i)
        if (*apThis[i] != *apOther[i])
            return *apThis[i] > *apOther[i];
    return false;
}

bool qCDate::IsSameDay(const qCDate& a_o) const
{
    return m_u16Year == a_o.m_u16Year && m_u16Month == a_o.m_u16Month && m_u16Day == a_o.m_u16Day;
}

// Only year, month and day count; the time of day is ignored, so 23:59 and 00:01 of the following
// date are still consecutive.
bool qCDate::IsNextDay(const qCDate& a_oPrevious) const
{
    const qCDate& p = a_oPrevious;
    if (m_u16Year == p.m_u16Year && m_u16Month == p.m_u16Month)
        return m_u16Day == p.m_u16Day + 1;
    // The month's length depends on the year: 2024-03-01 follows 2024-02-29, while 2023-03-01
    // follows 2023-02-28.
    if (m_u16Year == p.m_u16Year && m_u16Month == p.m_u16Month + 1)
        return m_u16Day == 1 && p.m_u16Day == qTime::GetLastDayOfMonth(p.m_u16Year, p.m_u16Month);
    // December has 31 days in every year, so the change of year needs no table lookup.
    return m_u16Year == p.m_u16Year + 1 && m_u16Month == 1 && m_u16Day == 1 && p.m_u16Month == 12 &&
           p.m_u16Day == 31;
}

void qCDate::Format(qCTString<char>& a_s, const qCDateFormatStyle& a_oStyle) const
{
    _qStringFormatDate(*this, a_s, a_oStyle);
}

void qCDate::Format(qCTString<wchar_t>& a_s, const qCDateFormatStyle& a_oStyle) const
{
    _qStringFormatDate(*this, a_s, a_oStyle);
}

const qCDateFormatStyle& qCDateFormatStyle::FindFromCode(const qCTStr<char>& a_sCode)
{
    // "t" is not compared, because the fallback below gives its style anyway.
    for (const qCDateFormatStyle* p : {&FilePathSafe, &Ymd, &Hm})
        if (a_sCode == p->m_sCode)
            return *p;
    return ReaderFriendly;
}

void _qTime_DateFromTimeStruct(qCDate& a_oDate, const std::tm& a_oTime)
{
    // The C library counts years from 1900, months from 0 and weekdays from Sunday = 0, so tm_year
    // 124, tm_mon 0, tm_wday 0 become 2024, 1, 1. The other fields are copied without a range
    // check.
    a_oDate.m_u16Year = (unsigned short)(a_oTime.tm_year + 1900);
    a_oDate.m_u16Month = (unsigned short)(a_oTime.tm_mon + 1);
    a_oDate.m_u16DayOfWeek = (unsigned short)(a_oTime.tm_wday + 1);
    a_oDate.m_u16Day = (unsigned short)a_oTime.tm_mday;
    a_oDate.m_u16Hour = (unsigned short)a_oTime.tm_hour;
    a_oDate.m_u16Minute = (unsigned short)a_oTime.tm_min;
    a_oDate.m_u16Second = (unsigned short)a_oTime.tm_sec;
    a_oDate.m_u16Millisecond = 0;
}

template <class T>
void _qStringFormatDate(const qCDate& a_oDate, qCTString<T>& a_s, const qCDateFormatStyle& a_oStyle)
{
    if (a_oStyle.m_bShowDate)
    {
        _qAddNumber(a_s, "%04u", a_oDate.m_u16Year);
        _qAddChar(a_s, a_oStyle.m_cDateSeparator);
        _qAddNumber(a_s, "%02u", a_oDate.m_u16Month);
        _qAddChar(a_s, a_oStyle.m_cDateSeparator);
        _qAddNumber(a_s, "%02u", a_oDate.m_u16Day);
    }
    // Each part carries the separator written before it, so the text never ends in a separator.
    const struct
    {
        bool m_bShow;
        char m_cSeparator;
        unsigned short m_u16Value;
        char m_cLetter;
    } aParts[] = {
        {a_oStyle.m_bShowHour, a_oStyle.m_cDateTimeSeparator, a_oDate.m_u16Hour, 'h'},
        {a_oStyle.m_bShowMinute, a_oStyle.m_cTimeSeparator, a_oDate.m_u16Minute, 'm'},
        {a_oStyle.m_bShowSecond, a_oStyle.m_cTimeSeparator, a_oDate.m_u16Second, 's'},
    };
    for (const auto& oPart : aParts)
    {
        // The first hidden part ends the whole text: with the hour off, minutes and seconds are
        // not written even if their flags are set.
        if (!oPart.m_bShow)
            return;
        _qAddChar(a_s, oPart.m_cSeparator);
        _qAddNumber(a_s, "%02u", oPart.m_u16Value);
        if (a_oStyle.m_bUnitLetters)
            _qAddChar(a_s, oPart.m_cLetter);
    }
}

namespace
{
template <class T>
void _qFormatDateArg(const qCDate& a_oDate, qCTString<T>& a_s, qITypeFormatParam& a_rParam)
{
    // Codes are at most five characters; a wide code is narrowed to look it up.
    const qCTStr<T>& sCode = _qStringFormatCode<T>(a_rParam);
    char acCode[8] = {};
    // A longer code is cut to seven characters. It still matches no named style, since those codes
    // have one character each.
    const unsigned int uLength = sCode.GetLength() < 7 ? sCode.GetLength() : 7;
    for (unsigned int i = 0; i < uLength; ++i)
        acCode[i] = (char)sCode[i];
    // The temporary view of acCode is needed only for the lookup; the style returned is a static
    // object, so it outlives the buffer.
    _qStringFormatDate(a_oDate, a_s, qCDateFormatStyle::FindFromCode(qCTStr<char>(acCode, uLength)));
}
} // namespace

template <>
void _qSTStringFormatDecl<qCDate>::Format(qCDate const& a_oDate, qCTString<char>& a_s, qITypeFormatParam& a_rParam)
{
    _qFormatDateArg(a_oDate, a_s, a_rParam);
}

template <>
void _qSTStringFormatDecl<qCDate>::Format(qCDate const& a_oDate, qCTString<wchar_t>& a_s, qITypeFormatParam& a_rParam)
{
    _qFormatDateArg(a_oDate, a_s, a_rParam);
}

// The template's body is in this source file, so other files can link only to the character types
// instantiated here; another type needs its own line.
template void _qStringFormatDate<char>(const qCDate&, qCTString<char>&, const qCDateFormatStyle&);
template void _qStringFormatDate<wchar_t>(const qCDate&, qCTString<wchar_t>&, const qCDateFormatStyle&);

namespace qTime
{
long long GetUpTime()
{
    // Read once, on the first call; C++ makes this initialisation safe when several threads arrive
    // together.
    static const Pf::TimebaseInfo s_oTimebase = Pf::GetTimebaseInfo();
    // Ticks times numerator over denominator gives nanoseconds, and the 1000 turns them into
    // microseconds. Dividing first keeps the product small on long up-times, at the price of
    // dropping the last ticks: 24,000,000 ticks at 125/3 give 24,000 * 125 / 3 = 1,000,000.
    return (long long)(Pf::AbsoluteTime() / 1000 * s_oTimebase.m_uNumer / s_oTimebase.m_uDenom);
}

long long GetSystemTime()
{
    int64_t iSeconds;
    int32_t iNanoseconds;
    Pf::WallClock(iSeconds, iNanoseconds);
    // The nanoseconds are truncated, not rounded: 5 s and 1,999 ns give 5,000,001.
    return iSeconds * 1000000 + iNanoseconds / 1000;
}

long long GetSystemTimeT()
{
    // The same clock as GetSystemTime: the C library's time() reads a coarse
    // clock that can still show the previous second.
    int64_t iSeconds;
    int32_t iNanoseconds;
    Pf::WallClock(iSeconds, iNanoseconds);
    return iSeconds;
}

// When the conversion to local time fails, a_oDate keeps what the caller had in it. The
// milliseconds come from the same clock reading as the seconds, so the two cannot disagree.
void GetLocalSystemDate(qCDate& a_oDate)
{
    int64_t iSeconds;
    int32_t iNanoseconds;
    Pf::WallClock(iSeconds, iNanoseconds);
    std::tm oTime;
    if (Pf::LocalTime(iSeconds, oTime))
        _qDateFromTm(a_oDate, oTime, (unsigned short)(iNanoseconds / 1000000));
}

void GetUtcSystemDate(qCDate& a_oDate)
{
    int64_t iSeconds;
    int32_t iNanoseconds;
    Pf::WallClock(iSeconds, iNanoseconds);
    std::tm oTime;
    if (Pf::UtcTime(iSeconds, oTime))
        _qDateFromTm(a_oDate, oTime, (unsigned short)(iNanoseconds / 1000000));
}

void GetLocalSystemDateFromTime(qCDate& a_oDate, long a_iSeconds)
{
    std::tm oTime;
    if (Pf::LocalTime(a_iSeconds, oTime))
        _qDateFromTm(a_oDate, oTime, 0);
}

bool IsLeapYear(unsigned short a_u16Year)
{
    // Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (a_u16Year % 4 == 0 && a_u16Year % 100 != 0) || a_u16Year % 400 == 0;
}

unsigned short GetLastDayOfMonth(unsigned short a_u16Year, unsigned short a_u16Month)
{
    // Also guards the table index below, which would be out of bounds for month 0 or 13.
    if (a_u16Month < 1 || a_u16Month > 12)
        return 0;
    if (a_u16Month == 2 && IsLeapYear(a_u16Year))
        return 29;
    return c_au16DaysInMonth[a_u16Month - 1];
}

void FormatSystemTime(qCTString<char>& a_s, const qCDateFormatStyle* a_pStyle)
{
    const qCDateFormatStyle& oStyle = a_pStyle ? *a_pStyle : qCDateFormatStyle::ReaderFriendly;
    // Starts as 1970-01-01 00:00, which is what gets written if the local time cannot be obtained.
    qCDate oDate;
    GetLocalSystemDate(oDate);
    // Date, hour and minute always; only the letters and the seconds follow the style.
    const qCDateFormatStyle oWritten(oStyle.m_cDateSeparator, oStyle.m_cDateTimeSeparator, oStyle.m_cTimeSeparator,
                                     oStyle.m_bUnitLetters, true, true, true, oStyle.m_bShowSecond, oStyle.m_sCode);
    _qStringFormatDate(oDate, a_s, oWritten);
}

void FormatMicroTime(qCTString<char>& a_s, long long a_iMicroseconds, const qCMicroTimeFormatStyle* a_pStyle)
{
    const qCMicroTimeFormatStyle& oStyle = a_pStyle ? *a_pStyle : qCMicroTimeFormatStyle::Default;
    long long iUnit = oStyle.m_iUnit;
    // A style in seconds keeps its unit. One in milliseconds can rise to seconds but does not drop
    // to microseconds, so 500 gives 0.50 ms there and 500.00 us with the default style.
    if (oStyle.m_bAutoUnit && iUnit != 1000000)
    {
        if (iUnit == 1000 || a_iMicroseconds >= 1000)
            iUnit = a_iMicroseconds >= 1000000 ? 1000000 : 1000;
        else
            iUnit = 1;
    }
    // A zero unit from a hand-made style would otherwise divide by zero below.
    if (iUnit <= 0)
        iUnit = 1;
    const long long iWhole = a_iMicroseconds / iUnit;
    // Between -unit and 0 the whole part is 0 and carries no sign of its own.
    if (a_iMicroseconds < 0 && iWhole == 0)
        a_s._AddChar('-');
    a_s.AddPrint("%lld.", iWhole);
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude has
    // no signed counterpart.
    const unsigned long long uMagnitude =
        a_iMicroseconds < 0 ? 0ull - (unsigned long long)a_iMicroseconds : (unsigned long long)a_iMicroseconds;
    unsigned long long uScale = 1;
    for (unsigned int i = 0; i < oStyle.m_uDigits; ++i)
        uScale *= 10;
    // Digits beyond the requested ones are cut off, not rounded: 1,999 microseconds in ms give 999
    // * 100 / 1000 = 99, so 1.99. With seconds as the unit the product fits 64 bits up to 13
    // digits.
    const unsigned long long uFraction = uMagnitude % (unsigned long long)iUnit * uScale / (unsigned long long)iUnit;
    // Padded with zeros to the digit count: 1,050 microseconds give a fraction of 5, which must
    // read 1.05 and not 1.5.
    a_s.AddPrint("%0*llu", (int)oStyle.m_uDigits, uFraction);
    if (oStyle.m_bShowUnit)
    {
        if (oStyle.m_cSeparator)
            a_s._AddChar(oStyle.m_cSeparator);
        a_s += iUnit == 1000 ? "ms" : iUnit == 1000000 ? "s" : "us";
    }
}
} // namespace qTime

void qFormatDateTime(long a_iSeconds, qCTString<char>& a_s, const char* a_szFormat)
{
    std::tm oTime;
    // A time that cannot be converted appends nothing.
    if (!Pf::LocalTime(a_iSeconds, oTime))
        return;
    char ac[256];
    // The result is 0 when the text and its terminator exceed the 256 bytes; the buffer's content
    // is then unspecified, and nothing is appended.
    const size_t uLength = std::strftime(ac, sizeof(ac), a_szFormat ? a_szFormat : "%a %d/%m/%Y %H:%M:%S", &oTime);
    _qAddAscii(a_s, ac, (int)uLength);
}

void qFormatDateTimeDiff(long a_iSeconds, qCTString<char>& a_s)
{
    // A negative duration (an end before its start) is written as its
    // magnitude after a minus sign, not as a wrapped unsigned count.
    unsigned long long uSeconds = (unsigned long long)a_iSeconds;
    if (a_iSeconds < 0)
    {
        a_s._AddChar('-');
        uSeconds = 0ull - uSeconds;
    }
    const struct
    {
        unsigned long long m_uLength;
        const char* m_szFormat;
    } aUnits[] = {{86400, "%llud, "}, {3600, "%lluh, "}, {60, "%llumn, "}};
    // Strict comparisons: exactly one day is written as 24h, 0s.
    for (const auto& oUnit : aUnits)
        if (uSeconds > oUnit.m_uLength)
        {
            // Each unit takes its whole count and leaves the rest to the smaller ones; units that
            // are not exceeded are left out. 90,061 gives 1d, then 3,661 gives 1h, 61 gives 1mn,
            // and 1s remains; 86,401 gives "1d, 1s".
            const unsigned long long uCount = uSeconds / oUnit.m_uLength;
            a_s.AddPrint(oUnit.m_szFormat, uCount);
            uSeconds -= uCount * oUnit.m_uLength;
        }
    // Written even when nothing is left, so a zero duration reads "0s".
    a_s.AddPrint("%llus", uSeconds);
}

// The duration is end minus start: 100 to 40 gives "-60s".
void qFormatDateTimeDiff(long a_iStart, long a_iEnd, qCTString<char>& a_s)
{
    // Wrapping subtraction: no pair of inputs overflows.
    qFormatDateTimeDiff((long)((unsigned long)a_iEnd - (unsigned long)a_iStart), a_s);
}
