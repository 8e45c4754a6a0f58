// GPU timers: a named tree of measurements the render module fills. A new
// child comes first among its siblings. Reading a result asks the module once
// until the back end marks it ready.
#pragma once

#include "Common/Kernel/qHierarchyNode.h"
#include "Common/Kernel/qString.h"

class qCGpuTimer : public qCTHierarchyNode<qCGpuTimer>
{
public:
    qCGpuTimer(qCTStr<char> const& a_rsName, qCGpuTimer* a_pParent);
    ~qCGpuTimer();                          // unlinks; children are detached, not destroyed
    qCGpuTimer(qCGpuTimer const&) = delete;
    qCGpuTimer& operator=(qCGpuTimer const&) = delete;

    void Start();                           // through the render module
    void Stop();
    float GetResultMs();                    // asks the module first while not ready
    float GetResultRecMs();                 // own result, or the children's sum when it is 0
    void Dump(unsigned int a_uDepth);       // walks the tree; prints nothing

    unsigned long long m_au64BackEnd[3] = {0, 0, 0};
    double m_dResultMs = 0.0;
    qCTString<char> m_sName;
    bool m_bResultsReady = false;

    static qCGpuTimer ms_oRoot;             // "Root"
};
