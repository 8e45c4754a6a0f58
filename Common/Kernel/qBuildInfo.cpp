// The build-information registry and its one static instance.
#include "Common/Kernel/qBuildInfo.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qUnicode.h"

qCBuildInfoManager g_qBuildInfoManager;

qCBuildInfo& qCBuildInfoManager::RegisterBuildInfo(long a_iDate, qCTStr<char> const& a_rsModule,
                                                   qCTStr<char> const& a_rsText)
{
    qCBuildInfo& roInfo = m_voInfos.Add();
    roInfo.m_sModule = a_rsModule;
    roInfo.m_sText = a_rsText;
    roInfo.m_iDate = a_iDate;
    return roInfo;
}

qCBuildInfo& qCBuildInfoManager::RegisterBuildInfo(long a_iDate, qCTStr<char> const& a_rsModule,
                                                   qCTStr<wchar_t> const& a_rsText)
{
    // Both overloads end in the narrow one, so the stored text is UTF-8 whichever way it came in.
    qCTString<char> sText;
    qSUnicode::EncodeToUtf8(sText, a_rsText);
    return RegisterBuildInfo(a_iDate, a_rsModule, sText);
}

void qCBuildInfoManager::GetInfoNewerThan(
    long a_iDate, qCTMap<qCTString<char>, qCTVector<qCBuildInfo const*, qCBasicAllocator, 0> >& a_roOut) const
{
    for (unsigned int i = 0; i < m_voInfos.GetLength(); ++i)
    {
        qCBuildInfo const& roInfo = m_voInfos[i];
        if (roInfo.m_iDate <= a_iDate)
            continue;
        // Looked up only after the date test, so a module without newer records gets no entry.
        // Entries already in the map are kept and added to.
        qCTVector<qCBuildInfo const*, qCBasicAllocator, 0>& rvpInfos = a_roOut.FindOrAdd(roInfo.m_sModule);
        unsigned int uAt = 0;
        // Stepping past equal dates keeps registration order: a second record dated 5 goes into 5,
        // 9 at index 1, after the first 5.
        while (uAt < rvpInfos.GetLength() && rvpInfos[uAt]->m_iDate <= roInfo.m_iDate)
            ++uAt;
        *rvpInfos.Insert(uAt) = &roInfo;
    }
}

// The build-information functions of the other modules register nothing here.
static void _qInitTermBuildInfoManager(bool a_bInit)
{
    // Nothing is done on the initialising call. The manager's destructor clears again later, which
    // is harmless on an empty list.
    if (!a_bInit)
        g_qBuildInfoManager.Clear();
}
static qCGlobalFunction _qInitTermBuildInfoManager_GlobFunc(&_qInitTermBuildInfoManager, 3000);
