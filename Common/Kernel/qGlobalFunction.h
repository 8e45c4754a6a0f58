// Prioritised init/term functions: every subsystem starts and stops through
// static qCGlobalFunction objects (named <function>_GlobFunc) that the kernel
// calls once with true in descending priority at start-up and once with false
// in the reverse order at shut-down. Registration allocates nothing, so it works
// during static initialisation before any allocator exists. Main thread only.
#pragma once

#include "Common/Kernel/qGlobalList.h"

// Landmark priorities; registrations use any value between and around them.
struct qSGlobalFunctionPriority
{
    enum EType : unsigned int
    {
        Highest = 0xFFFFFFFFu,
        Memory = 10000,
        AdditionalDynamicModules = 9000,
        DefaultDynamicModules = 8000,
        ReflectionClasses = 7000,
        ReflectionSpecificAccess = 6000,
        ReflectionDefaultAccess = 5000,
        ReflectionStaticConstructors = 4000,
        ReflectionAdditionalAccess = 3900,
        ReflectionDummyLabels = 3800,
        Utilities = 3000,
        Game = 1750,
        Editor = 1500,
        GameEditor = 1250,
        Low = 1000,
        ReflectionSampleTestGoClassIcons = 990,
        Engine = 600,
        Library = 400,
        Lowest = 0,
    };

    static EType const m_aeValues[19];
    static char const* const m_asLabels[19];
    static unsigned int GetValuesCount() { return 19; }
    static char const* GetLabel(unsigned int a_uIndex) { return m_asLabels[a_uIndex]; }  // index below 19
};

// Placeholder callback of other platforms' drivers: registered, never called.
// Calling it is a fatal error.
void qNullGlobalFunction(bool a_bInit);

class qCGlobalFunction : public qCTGlobalListNode<qCGlobalFunction, 0>
{
public:
    typedef void (*tFunction)(bool a_bInit);

    // The name is accepted and not stored. A registration made while InvokeAll
    // runs takes its sorted place at once.
    qCGlobalFunction(tFunction a_pfFunction, unsigned int a_uPriority, char const* a_szName = nullptr);
    ~qCGlobalFunction();
    qCGlobalFunction(qCGlobalFunction const&) = delete;
    qCGlobalFunction& operator=(qCGlobalFunction const&) = delete;

    // False for a null or placeholder callback; otherwise calls it when the
    // invoked flag differs from a_bInit, records a_bInit and answers true.
    bool Invoke(bool a_bInit);
    bool HasCallback() const;
    unsigned int GetPriority() const { return m_uPriority; }
    bool IsInvoked() const { return m_bInvoked; }

    // With true: first to last (descending priority); with false: last to first.
    // Each registration in [min, max] with a callback is counted, and called when
    // its invoked flag differs, so a terminate call reaches exactly the functions
    // whose initialisation ran. Answers the count.
    static unsigned int InvokeAll(bool a_bInit);
    static unsigned int InvokeAll(bool a_bInit, unsigned int a_uMinPriority, unsigned int a_uMaxPriority);
    // Descending priority, equal priorities in registration order.
    static void Sort();

    tFunction m_pfFunction;
    unsigned int m_uPriority;
    bool m_bInvoked;
    unsigned int m_uRegistration;   // counts up with each registration: Sort keeps equals in this order

    static bool m_bInvokingAll;  // true while InvokeAll runs

private:
    static void _InsertSorted(List& a_roList, qCGlobalFunction& a_roNode);
    static unsigned int ms_uRegistrations;
};
