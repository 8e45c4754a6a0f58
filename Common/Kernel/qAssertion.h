// The kernel's failure channel: typed checks, failure records, the replaceable
// failure function and the fatal path (message, then exit code 1000).
// The comparison checks are compiled without effect: no code path raises a
// failure through them. Fatal errors of the kernel itself use _Fatal.
#pragma once

#include "Common/Kernel/qStr.h"

namespace qAssertion
{
enum EType
{
    eAssertion = 0,                     // fatal
    eWarning = 1,
};
}

// Extra name/value pair chained to a failure record.
struct qCAssertNode
{
    char const* m_szName = nullptr;     // not copied
    char const* m_szValue = nullptr;    // copied by AddNext
    qCAssertNode* m_pNext = nullptr;

    // Copies the value into a block of the C heap, links a new node after this
    // one and returns it. Nodes and values are never freed by the kernel.
    qCAssertNode* AddNext(char const* a_szName, char const* a_szValue);
};

struct qCAssertParam
{
    char const* m_szText1;
    char const* m_szText2;
    qCAssertNode* m_pFirstNode;
    unsigned long m_uLine;
    qAssertion::EType m_eType;

    qCAssertParam(char const* a_szText1, char const* a_szText2, unsigned long a_uLine, qAssertion::EType a_eType)
        : m_szText1(a_szText1), m_szText2(a_szText2), m_pFirstNode(nullptr), m_uLine(a_uLine), m_eType(a_eType)
    {
    }
};

// Reports its failure when it goes out of scope; an answer of false ends the
// process with exit code 1000.
class qCAssertTrigger
{
public:
    qCAssertTrigger(char const* a_szText1, char const* a_szText2, unsigned long a_uLine, qAssertion::EType a_eType)
        : m_oParam(a_szText1, a_szText2, a_uLine, a_eType)
    {
    }
    ~qCAssertTrigger();
    qCAssertTrigger(qCAssertTrigger const&) = delete;
    qCAssertTrigger& operator=(qCAssertTrigger const&) = delete;

    qCAssertParam m_oParam;
};

namespace qAssertion
{
using tFailurePf = bool (*)(qCAssertParam const&);
// Where the fatal message is shown; the platform layer installs its message
// box here, tests a recorder. The default writes to standard error.
using tMessageBoxPf = void (*)(char const* a_szMessage, char const* a_szTitle);

extern qCTStr<char> const c_asAssertionTypeLabel[2];  // "Assertion", "Warning"

bool Failure(qCAssertParam const& a_roParam);          // true = carry on, false = stop the program
bool DefaultFailure(qCAssertParam const& a_roParam);
void SetFailureFunction(tFailurePf a_pfFailure);        // null is refused and keeps the current one
tFailurePf GetFailureFunction();
bool IsFailureRunning();
qCTStr<char> const& GetTypeLabel(unsigned int a_uType);  // a type above 1 is a fatal error
void AddSkipRule(qCTStr<char> const& a_rsRule, unsigned int a_uFlags);   // ignored
void AddCrashEmailAddress(qCTStr<char> const& a_rsAddress);              // ignored

void _SetMessageBoxPf(tMessageBoxPf a_pfMessageBox);    // null restores the default
tMessageBoxPf _GetMessageBoxPf();
void _ShowFatalMessage();                               // "A fatal error occurred" / "Fatal error"

// A fault the caller cannot recover from (heap exhausted, broken table): the
// failure is reported, then the process ends with code 1000 whatever the
// failure function answers, since returning would hand back a bad result.
[[noreturn]] void _Fatal(char const* a_szText1, char const* a_szText2, unsigned long a_uLine);

// Comparison checks: they take the tested values and the texts of the tested
// expressions and do nothing in this configuration.
inline void TestUIntEq(unsigned, unsigned, bool, char const*, char const*, unsigned long) {}
inline void TestUIntGt(unsigned, unsigned, char const*, char const*, unsigned long) {}
inline void TestIntEq(int, int, bool, char const*, char const*, unsigned long) {}
inline void TestIntGt(int, int, char const*, char const*, unsigned long) {}
inline void TestFloatGt(float, float, char const*, char const*, unsigned long) {}
inline void TestFloatGte(float, float, char const*, char const*, unsigned long) {}
inline void TestPtrEq(void const*, void const*, bool, char const*, char const*, unsigned long) {}
} // namespace qAssertion

// The failure channel's init/term function (priority 9999): nothing to set up.
void _qInitTermAssertion(bool a_bInit);
