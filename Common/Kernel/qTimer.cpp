// Tickers on the platform's tick counter, measures, and the timer tree with
// its notifications and report.
#include "Common/Kernel/qTimer.h"

#include "Platform/System/PfTime.h"

// Timers point here by default. The frequency is sampled during static initialization, so static
// objects in other source files must not count on conversions working earlier.
qCTicker qCTicker::Main;
unsigned int g_uTickerMeasureStackCount = 0;

namespace
{
// The next start index to hand out. It is shared by all trees, and starting any root sets it back
// to 1.
unsigned int g_uTimerExecutionIndex = 0;

// Tells the root about each timer of a subtree, parent first.
struct qSTimerNotif
{
    qCRootTimer* m_pRoot;
    // A pointer to member lets one walk serve both the added and the removing notification.
    void (qCRootTimer::*m_pfNotify)(qCTimer2&);

    qRecursiveIteration::EType Notify(qCTimer2& a_rTimer)
    {
        (m_pRoot->*m_pfNotify)(a_rTimer);
        return qRecursiveIteration::GoOn;
    }
};

void _qNotifySubtree(qCRootTimer* a_pRoot, qCTimer2& a_rTop, void (qCRootTimer::*a_pfNotify)(qCTimer2&))
{
    if (!a_pRoot)
        return;
    // Lives on the stack, and the iteration call refers to it, so that call must not be kept after
    // the walk.
    qSTimerNotif oNotif{a_pRoot, a_pfNotify};
    a_rTop._Iterate(qCTimer2::tIterateCall(&oNotif, &qSTimerNotif::Notify));
}
} // namespace

double qCTicker::_SampleFrequency(unsigned int, unsigned int)
{
    const Pf::TimebaseInfo oTimebase = Pf::GetTimebaseInfo();
    // A tick lasts numer/denom nanoseconds, so a second holds 1e9 * denom / numer of them: 125/3
    // gives 24000000 ticks per second.
    return 1e9 * oTimebase.m_uDenom / oTimebase.m_uNumer;
}

unsigned long long qCTicker::Measure()
{
    return Pf::AbsoluteTime();
}

long long qCTicker::TicksToMicroTime(unsigned long long a_uTicks) const
{
    // Multiplying as a double avoids the 64-bit overflow that a large tick count times a million
    // would cause, at the price of exactness for very large counts.
    const double d = double(a_uTicks) * 1e6 / m_dFrequency;
    // Converting a double beyond the integer's range is undefined, so the result saturates a
    // little below 2^63.
    return d >= 9.2e18 ? 0x7FFFFFFFFFFFFFFFll : (long long)d;
}

unsigned long long qCTicker::SecondsToTicks(double a_dSeconds) const
{
    const double d = a_dSeconds * m_dFrequency;
    // Written as a negated test so that NaN also ends here and never reaches the conversion.
    if (!(d > 0.0))
        return 0;
    return d >= 1.8e19 ? ~0ull : (unsigned long long)d;
}

qCTickerMeasure::qCTickerMeasure(const qCTStr<char>& a_sName, long long a_iThreshold, bool a_bStart, bool a_bFlag)
    : m_iThreshold(a_iThreshold), m_bFlag(a_bFlag), m_sName(a_sName)
{
    if (a_bStart)
        Start();
}

// Stopping here keeps the global count balanced when a scope ends with its measure still running.
qCTickerMeasure::~qCTickerMeasure()
{
    if (IsStarted())
        Stop();
}

void qCTickerMeasure::Start()
{
    // Only the step from idle to running is counted; a restart just replaces the start time.
    if (!IsStarted())
        ++g_uTickerMeasureStackCount;
    m_uStart = qCTicker::Measure();
}

unsigned long long qCTickerMeasure::Stop()
{
    // Stopping twice would count one running measure too few.
    if (!IsStarted())
        return 0;
    const unsigned long long uElapsed = qCTicker::Measure() - m_uStart;
    m_uStart = 0;
    --g_uTickerMeasureStackCount;
    return uElapsed;
}

qCTimer2::qCTimer2() : m_sName("Unnamed"_qs)
{
}

qCTimer2::qCTimer2(const qCTStr<char>& a_sName) : m_sName(a_sName)
{
}

qCTimer2::qCTimer2(const qCTStr<char>& a_sName, qCTimer2& a_rParent) : m_sName(a_sName)
{
    // The name is already set at this point, so listeners told by AddChild can read it.
    a_rParent.AddChild(*this);
}

qCTimer2::~qCTimer2()
{
    // Leaving the parent comes first, while the children are still attached, so the root hears of
    // the whole subtree. The children detached below then have this timer as their top.
    if (m_pParent)
        m_pParent->RemoveChild(*this);
    while (!m_oChildren.IsEmpty())
        RemoveChild(*m_oChildren.GetFirst());
}

void qCTimer2::AddChild(qCTimer2& a_rChild)
{
    // Linked before the notification, so a listener already finds the child in its place in the
    // tree.
    qCTHierarchyNode::AddChild(a_rChild);
    _qNotifySubtree(GrabRootTimer(), a_rChild, &qCRootTimer::AddedTimer);
}

void qCTimer2::RemoveChild(qCTimer2& a_rChild)
{
    // Told before the unlinking, so a listener can still ask the child for its root or its full
    // name.
    _qNotifySubtree(GrabRootTimer(), a_rChild, &qCRootTimer::RemovingTimer);
    qCTHierarchyNode::RemoveChild(a_rChild);
}

const qCTimer2* qCTimer2::_GetTop() const
{
    const qCTimer2* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

const qCRootTimer* qCTimer2::GetRootTimer() const
{
    const qCTimer2* pTop = _GetTop();
    // The flag stands in for a type check. The cast is valid only while nothing but qCRootTimer
    // sets it.
    return pTop->m_bRoot ? static_cast<const qCRootTimer*>(pTop) : nullptr;
}

qCRootTimer* qCTimer2::GrabRootTimer()
{
    return const_cast<qCRootTimer*>(GetRootTimer());
}

void qCTimer2::SetName(const qCTStr<char>& a_sName)
{
    m_sName = a_sName;
    if (qCRootTimer* pRoot = GrabRootTimer())
        pRoot->RenamedTimer(*this);
}

void qCTimer2::GetHierarchicalName(qCTString<char>& a_s) const
{
    if (m_pParent)
    {
        // The recursion reaches the top first, and the names are appended on the way back down.
        m_pParent->GetHierarchicalName(a_s);
        a_s += " > ";
    }
    a_s._AddStr(m_sName);
}

qCTimer2* qCTimer2::FindByName(const qCTStr<char>& a_sName)
{
    if (m_sName == a_sName)
        return this;
    for (qCTimer2* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = p->GetNext())
        if (qCTimer2* pFound = p->FindByName(a_sName))
            return pFound;
    return nullptr;
}

void qCTimer2::Start()
{
    // The root takes 0 and sets the counter to 1, so the timers started after it get 1, 2 and so
    // on.
    if (m_bRoot)
    {
        m_uExecutionIndex = 0;
        g_uTimerExecutionIndex = 1;
    }
    else
        m_uExecutionIndex = g_uTimerExecutionIndex++;
    // The counter is read last, and first in Stop, to keep the bookkeeping out of the measured
    // time.
    m_uStartTicks = m_pTicker->Measure();
}

// Needs a Start before it. The start time is not cleared, so a second Stop would add another
// measure from the same start.
unsigned long long qCTimer2::Stop()
{
    const unsigned long long uElapsed = m_pTicker->Measure() - m_uStartTicks;
    ++m_uMeasuresCount;
    m_uSumTicks += uElapsed;
    if (uElapsed < m_uMinTicks)
        m_uMinTicks = uElapsed;
    if (uElapsed > m_uMaxTicks)
        m_uMaxTicks = uElapsed;
    return uElapsed;
}

// The start time stays, so a measure running across a Clear still counts when it stops.
void qCTimer2::Clear()
{
    m_uMeasuresCount = 0;
    m_uSumTicks = 0;
    m_uMinTicks = ~0ull;
    m_uMaxTicks = 0;
}

void qCTimer2::ClearAll()
{
    Clear();
    for (qCTimer2* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = p->GetNext())
        p->ClearAll();
}

void qCTimer2::SetMeasuresFromMean(unsigned long long a_uMean, unsigned int a_uCount)
{
    m_uMeasuresCount = a_uCount;
    m_uSumTicks = a_uMean * a_uCount;
    m_uMinTicks = m_uMaxTicks = a_uMean;
}

void qCTimer2::SetMeasuresFromSum(unsigned long long a_uSum, unsigned int a_uCount)
{
    m_uMeasuresCount = a_uCount;
    m_uSumTicks = a_uSum;
    // The single measures are unknown, so both limits take the mean, cut to a whole tick: 30 over
    // 4 gives 7.
    m_uMinTicks = m_uMaxTicks = a_uCount ? a_uSum / a_uCount : 0;
}

double qCTimer2::GetTicksMicroSeconds(unsigned long long a_uTicks) const
{
    return double(a_uTicks) * 1e6 / m_pTicker->GetFrequency();
}

void qCTimer2::BuildString(qCTString<char>& a_s, unsigned int a_uDepth) const
{
    const unsigned long long uMean = m_uMeasuresCount ? m_uSumTicks / m_uMeasuresCount : 0;
    for (unsigned int u = 0; u < a_uDepth; ++u)
        a_s += "    ";
    if (m_pParent)
    {
        const qCTimer2& rParent = *m_pParent;
        // A sum below the count would make the parent's mean 0, and the share divides by that
        // mean. The share compares means, not totals: a mean of 500 under a parent mean of 2000
        // shows 25%, however often either one ran.
        if (rParent.m_uMeasuresCount == 0 || rParent.m_uSumTicks < rParent.m_uMeasuresCount)
            a_s += "(   %)";
        else
            a_s.AddPrint("(% 3d%%)", int(uMean * 100 / (rParent.m_uSumTicks / rParent.m_uMeasuresCount)));
    }
    a_s._AddStr(m_sName);
    a_s.AddPrint("(% 5d us)(% 4d) : ", int(m_pTicker->TicksToSeconds(uMean) * 1000000.0), int(m_uMeasuresCount));
    a_s += "\r\n";
    for (const qCTimer2* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = p->GetNext())
        p->BuildString(a_s, a_uDepth + 1);
}

qCRootTimer::qCRootTimer() : qCTimer2("Root timer"_qs)
{
    m_bFlag = false;
    m_bRoot = true;
}

qCRootTimer::~qCRootTimer()
{
    qAssertion::TestUIntEq(0, m_oListeners.m_uLength, true, "0", "m_uLength", __LINE__);
    // From here the tree has no root to notify: the timer part's destructor
    // detaches the children without calling into this destroyed part.
    m_bRoot = false;
}

void qCRootTimer::AddedTimer(qCTimer2& a_rTimer)
{
    // The next listener is read after the call, so a listener must not leave the list while it is
    // being told. The two loops below work the same way.
    for (qIRootTimerListener* p = m_oListeners.GetFirst(); !m_oListeners.IsEnd(p); p = p->GetNext())
        p->TimerAdded(a_rTimer);
}

void qCRootTimer::RemovingTimer(qCTimer2& a_rTimer)
{
    for (qIRootTimerListener* p = m_oListeners.GetFirst(); !m_oListeners.IsEnd(p); p = p->GetNext())
        p->TimerRemoving(a_rTimer);
}

void qCRootTimer::RenamedTimer(qCTimer2& a_rTimer)
{
    for (qIRootTimerListener* p = m_oListeners.GetFirst(); !m_oListeners.IsEnd(p); p = p->GetNext())
        p->TimerRenamed(a_rTimer);
}
