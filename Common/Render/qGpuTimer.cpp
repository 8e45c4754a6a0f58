// GPU timers and their static root.
#include "Common/Render/qGpuTimer.h"

#include "Common/Render/qRenderModule.h"

// Has no parent, so its constructor links it to nothing.
qCGpuTimer qCGpuTimer::ms_oRoot("Root", nullptr);

qCGpuTimer::qCGpuTimer(qCTStr<char> const& a_rsName, qCGpuTimer* a_pParent) : m_sName(a_rsName)
{
    if (a_pParent)
        a_pParent->AddChild(*this);
}

qCGpuTimer::~qCGpuTimer()
{
    // The children are detached first, so that none keeps a parent pointer to a destroyed timer.
    RemoveAllChildren();
    if (m_pParent)
        m_pParent->RemoveChild(*this);
}

void qCGpuTimer::Start()
{
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->StartGpuTimer(*this);
}

void qCGpuTimer::Stop()
{
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->StopGpuTimer(*this);
}

float qCGpuTimer::GetResultMs()
{
    // Without a module the stored value is returned as it stands, 0 for a timer never measured.
    if (!m_bResultsReady)
        if (qIRenderModule* const pModule = qIRenderModule::Get())
            pModule->GetGpuTimerResults(*this);
    return static_cast<float>(m_dResultMs);
}

float qCGpuTimer::GetResultRecMs()
{
    const float fOwn = GetResultMs();
    // A parent's own time is not added to its children's. With 0 of its own and children of 2.0
    // and 1.5 the result is 3.5.
    if (fOwn != 0.0f)
        return fOwn;
    float fSum = 0.0f;
    for (qCGpuTimer* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = p->GetNext())
        fSum += p->GetResultRecMs();
    return fSum;
}

void qCGpuTimer::Dump(unsigned int a_uDepth)
{
    for (qCGpuTimer* p = m_oChildren.GetFirst(); !m_oChildren.IsEnd(p); p = p->GetNext())
        p->Dump(a_uDepth + 1);
}
