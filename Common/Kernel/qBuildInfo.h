// The registry of dated build notes per module. Modules register nothing in
// this system; the registry is emptied at shut-down. Main thread only.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"

class qCBuildInfo
{
public:
    qCTString<char> m_sModule;
    qCTString<char> m_sText;                // UTF-8
    long m_iDate = 0;
};

class qCBuildInfoManager : public qCTSingleton<qCBuildInfoManager>
{
public:
    qCBuildInfoManager() : qCTSingleton<qCBuildInfoManager>(this) {}
    ~qCBuildInfoManager() { Clear(); }
    qCBuildInfoManager(qCBuildInfoManager const&) = delete;
    qCBuildInfoManager& operator=(qCBuildInfoManager const&) = delete;

    // The record stays valid until the next registration or Clear.
    qCBuildInfo& RegisterBuildInfo(long a_iDate, qCTStr<char> const& a_rsModule, qCTStr<char> const& a_rsText);
    qCBuildInfo& RegisterBuildInfo(long a_iDate, qCTStr<char> const& a_rsModule, qCTStr<wchar_t> const& a_rsText);
    // For every record dated strictly after the date: its address in its
    // module's entry, ascending by date (equal dates in registration order).
    void GetInfoNewerThan(long a_iDate,
                          qCTMap<qCTString<char>, qCTVector<qCBuildInfo const*, qCBasicAllocator, 0> >& a_roOut) const;
    void Clear() { m_voInfos.Clear(); }
    unsigned int GetCount() const { return m_voInfos.GetLength(); }

    qCTVector<qCBuildInfo, qCBasicAllocator, 0> m_voInfos;   // in registration order
};
