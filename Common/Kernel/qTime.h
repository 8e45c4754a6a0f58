// Clocks and calendar values: the frame time record, the microsecond clocks
// (monotonic up-time, wall clock), the calendar date with comparisons and day
// arithmetic, and the date and duration format styles. Clock values are
// signed 64-bit microseconds unless said otherwise; the clocks may be read
// from any thread.
#pragma once

#include <ctime>

#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qStringFormat.h"

// Passed by reference to every update.
struct qSTime
{
    float m_fDelta = 0.0f;                  // seconds since the previous time
    float m_fTime = 0.0f;                   // seconds since the clock's start

    void SetCurrent(float a_fTime)
    {
        m_fDelta = a_fTime - m_fTime;
        m_fTime = a_fTime;
    }
    void Increment(float a_fDelta)
    {
        m_fDelta = a_fDelta;
        m_fTime += a_fDelta;
    }
};

class qCDateFormatStyle;

// A calendar date. A new or reset date is 1970-01-01 (weekday 1), 00:00:00.000.
class qCDate
{
public:
    unsigned short m_u16Year = 1970;
    unsigned short m_u16Month = 1;          // 1-12
    unsigned short m_u16DayOfWeek = 1;      // 1-7, Sunday = 1
    unsigned short m_u16Day = 1;            // 1-31
    unsigned short m_u16Hour = 0;
    unsigned short m_u16Minute = 0;
    unsigned short m_u16Second = 0;
    unsigned short m_u16Millisecond = 0;

    void Reset() { *this = qCDate(); }

    // Every field but the weekday.
    bool operator==(const qCDate& a_o) const;
    bool operator!=(const qCDate& a_o) const { return !(*this == a_o); }
    // Year, month, day, hour, minute, second, millisecond, in that order.
    bool operator>(const qCDate& a_o) const;
    bool operator<(const qCDate& a_o) const { return !(*this == a_o) && !(*this > a_o); }
    bool operator>=(const qCDate& a_o) const { return *this == a_o || *this > a_o; }
    bool operator<=(const qCDate& a_o) const { return *this == a_o || *this < a_o; }

    bool IsSameDay(const qCDate& a_o) const;
    // Whether this date is the day after a_oPrevious.
    bool IsNextDay(const qCDate& a_oPrevious) const;

    void Format(qCTString<char>& a_s, const qCDateFormatStyle& a_oStyle) const;
    void Format(qCTString<wchar_t>& a_s, const qCDateFormatStyle& a_oStyle) const;
};

class qCDateFormatStyle
{
public:
    char m_cDateSeparator;
    char m_cDateTimeSeparator;
    char m_cTimeSeparator;
    bool m_bUnitLetters;                    // "h", "m", "s" after hours, minutes, seconds
    bool m_bShowDate;
    bool m_bShowHour;
    bool m_bShowMinute;
    bool m_bShowSecond;
    qCTStr<char> m_sCode;                   // a view of the caller's text

    constexpr qCDateFormatStyle(char a_cDateSeparator, char a_cDateTimeSeparator, char a_cTimeSeparator,
                                bool a_bUnitLetters, bool a_bShowDate, bool a_bShowHour, bool a_bShowMinute,
                                bool a_bShowSecond, const qCTStr<char>& a_sCode)
        : m_cDateSeparator(a_cDateSeparator), m_cDateTimeSeparator(a_cDateTimeSeparator),
          m_cTimeSeparator(a_cTimeSeparator), m_bUnitLetters(a_bUnitLetters), m_bShowDate(a_bShowDate),
          m_bShowHour(a_bShowHour), m_bShowMinute(a_bShowMinute), m_bShowSecond(a_bShowSecond), m_sCode(a_sCode)
    {
    }

    static const qCDateFormatStyle FilePathSafe;    // "f"
    static const qCDateFormatStyle Ymd;             // "d"
    static const qCDateFormatStyle Hm;              // "h"
    static const qCDateFormatStyle ReaderFriendly;  // "t"

    // The named style of the code; any other text gives ReaderFriendly.
    static const qCDateFormatStyle& FindFromCode(const qCTStr<char>& a_sCode);
};

class qCMicroTimeFormatStyle
{
public:
    long long m_iUnit;                      // microseconds per displayed unit: 1, 1000 or 1000000
    unsigned int m_uDigits;                 // fraction digits
    bool m_bShowUnit;
    bool m_bAutoUnit;
    char m_cSeparator;                      // before the unit; 0 = none

    constexpr qCMicroTimeFormatStyle(long long a_iUnit, unsigned int a_uDigits, bool a_bShowUnit, bool a_bAutoUnit,
                                     char a_cSeparator)
        : m_iUnit(a_iUnit), m_uDigits(a_uDigits), m_bShowUnit(a_bShowUnit), m_bAutoUnit(a_bAutoUnit),
          m_cSeparator(a_cSeparator)
    {
    }

    static const qCMicroTimeFormatStyle Default;    // unit 1, 2 digits, unit shown, automatic, blank
};

namespace qTime
{
long long GetUpTime();                      // monotonic, since an arbitrary start
long long GetSystemTime();                  // since 1970-01-01 UTC
long long GetSystemTimeT();                 // seconds since 1970
void GetLocalSystemDate(qCDate& a_oDate);
void GetUtcSystemDate(qCDate& a_oDate);
void GetLocalSystemDateFromTime(qCDate& a_oDate, long a_iSeconds);   // millisecond 0
bool IsLeapYear(unsigned short a_u16Year);
// Days of the month; 0 for a month outside 1-12.
unsigned short GetLastDayOfMonth(unsigned short a_u16Year, unsigned short a_u16Month);
// Appends the current local time; null style means ReaderFriendly.
void FormatSystemTime(qCTString<char>& a_s, const qCDateFormatStyle* a_pStyle);
// Appends a duration in microseconds; null style means Default.
void FormatMicroTime(qCTString<char>& a_s, long long a_iMicroseconds, const qCMicroTimeFormatStyle* a_pStyle);
} // namespace qTime

extern const unsigned short c_au16DaysInMonth[12];

// Fills a date from the C library's broken-down time (millisecond 0).
void _qTime_DateFromTimeStruct(qCDate& a_oDate, const std::tm& a_oTime);

// The date text of the placeholder formatting.
template <class T>
void _qStringFormatDate(const qCDate& a_oDate, qCTString<T>& a_s, const qCDateFormatStyle& a_oStyle);

// Appends the local time formatted by strftime (null: "%a %d/%m/%Y %H:%M:%S").
void qFormatDateTime(long a_iSeconds, qCTString<char>& a_s, const char* a_szFormat);
// Appends a duration as "1d, 1h, 1mn, 1s".
void qFormatDateTimeDiff(long a_iSeconds, qCTString<char>& a_s);
void qFormatDateTimeDiff(long a_iStart, long a_iEnd, qCTString<char>& a_s);

// Placeholder formatting of a date: the style named by the code ("f", "d",
// "h"; any other code gives the reader-friendly style).
template <> struct qSTStringFormat<qCDate> : _qSTStringFormatDecl<qCDate> {};
template <> void _qSTStringFormatDecl<qCDate>::Format(qCDate const&, qCTString<char>&, qITypeFormatParam&);
template <> void _qSTStringFormatDecl<qCDate>::Format(qCDate const&, qCTString<wchar_t>&, qITypeFormatParam&);
