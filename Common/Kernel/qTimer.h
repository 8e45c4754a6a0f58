// Tickers, scope measures and timers. A ticker turns the machine's tick
// counter into seconds and microseconds; a measure times one scope; a timer
// (qCTimer2) accumulates statistics of repeated measurements and sits in a
// named tree under a root timer, which tells its listeners about timers added,
// removed or renamed and prints the tree as a report. One thread per tree.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qHierarchyNode.h"
#include "Common/Kernel/qString.h"

class qCTicker
{
public:
    double m_dFrequency;                    // ticks per second

    qCTicker() : m_dFrequency(_SampleFrequency(0, 0)) {}

    static qCTicker Main;

    // Ticks per second from the machine's time base (the arguments are unused here).
    static double _SampleFrequency(unsigned int, unsigned int);
    static unsigned long long Measure();    // the current tick counter

    double GetFrequency() const { return m_dFrequency; }
    double TicksToSeconds(unsigned long long a_uTicks) const { return double(a_uTicks) / m_dFrequency; }
    long long TicksToMicroTime(unsigned long long a_uTicks) const;
    // Negative seconds give 0; too many saturate.
    unsigned long long SecondsToTicks(double a_dSeconds) const;
};

// Measures that are started and not yet stopped.
extern unsigned int g_uTickerMeasureStackCount;

class qCTickerMeasure
{
public:
    unsigned long long m_uStart = 0;        // 0 while not running
    long long m_iThreshold;                 // kept for the caller
    bool m_bFlag;                           // kept for the caller
    qCTString<char> m_sName;

    qCTickerMeasure(const qCTStr<char>& a_sName, long long a_iThreshold, bool a_bStart, bool a_bFlag);
    ~qCTickerMeasure();                     // a running measure stops; its time is discarded
    qCTickerMeasure(const qCTickerMeasure&) = delete;
    qCTickerMeasure& operator=(const qCTickerMeasure&) = delete;

    void Start();
    // Elapsed ticks; a measure that is not running is left alone and answers 0.
    unsigned long long Stop();
    bool IsStarted() const { return m_uStart != 0; }
};

class qCTimer2;
class qCRootTimer;

// Told about the timers of a root timer's tree, in this order of its interface.
class qIRootTimerListener : public qCTNodeListNode<qIRootTimerListener, 0>
{
public:
    virtual void TimerAdded(qCTimer2& a_rTimer) = 0;
    virtual void TimerRemoving(qCTimer2& a_rTimer) = 0;
    virtual void TimerRenamed(qCTimer2& a_rTimer) = 0;

protected:
    ~qIRootTimerListener() = default;
};

class qCTimer2 : public qCTHierarchyNode<qCTimer2, 0>
{
public:
    qCTString<char> m_sName;
    qCTicker* m_pTicker = &qCTicker::Main;
    unsigned int m_uMeasuresCount = 0;
    unsigned long long m_uSumTicks = 0;
    unsigned long long m_uMinTicks = ~0ull;     // all ones while there is no measure
    unsigned long long m_uMaxTicks = 0;
    unsigned long long m_uStartTicks = 0;       // of the running measure
    unsigned int m_uExecutionIndex = 0;         // start order since the root last started
    bool m_bFlag = true;                        // clear in the root timer; not read here
    bool m_bRoot = false;

    qCTimer2();
    explicit qCTimer2(const qCTStr<char>& a_sName);
    qCTimer2(const qCTStr<char>& a_sName, qCTimer2& a_rParent);
    // Leaves its parent, then detaches its children (not destroyed).
    ~qCTimer2();

    // Also tell the root's listeners, when the tree's top is a root timer.
    void AddChild(qCTimer2& a_rChild);          // child and descendants, parent first
    void RemoveChild(qCTimer2& a_rChild);       // told before the child leaves

    const qCRootTimer* GetRootTimer() const;    // the top of the tree when it is a root timer
    qCRootTimer* GrabRootTimer();

    void SetName(const qCTStr<char>& a_sName);
    // Appends the names from the top down, joined by " > ".
    void GetHierarchicalName(qCTString<char>& a_s) const;
    // This timer or the first match depth-first in list order; null when none.
    qCTimer2* FindByName(const qCTStr<char>& a_sName);

    void Start();
    unsigned long long Stop();                  // elapsed ticks, added to the statistics
    void Clear();
    void ClearAll();                            // this timer and every descendant
    void SetMeasuresFromMean(unsigned long long a_uMean, unsigned int a_uCount);
    // A count of 0 gives a minimum and maximum of 0.
    void SetMeasuresFromSum(unsigned long long a_uSum, unsigned int a_uCount);
    double GetTicksMicroSeconds(unsigned long long a_uTicks) const;

    // Appends this timer's report line, then its children's one level deeper.
    void BuildString(qCTString<char>& a_s, unsigned int a_uDepth) const;

private:
    const qCTimer2* _GetTop() const;
};

class qCRootTimer : public qCTimer2
{
public:
    qCTNodeList<qIRootTimerListener, 0> m_oListeners;

    qCRootTimer();
    ~qCRootTimer();                             // the listener list must be empty

    void AddedTimer(qCTimer2& a_rTimer);
    void RemovingTimer(qCTimer2& a_rTimer);
    void RenamedTimer(qCTimer2& a_rTimer);
};
