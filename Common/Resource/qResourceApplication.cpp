// The resource application.
#include "Common/Resource/qResourceApplication.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

// Ties a program to its resource tree: the function registered at the end of the file finds the
// running application, and a kind 1 application then turns its folder into a root and initialises
// the archive manager with it.
qCResourceApplication::qCResourceApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder)
    : qIApplication(a_rsName), m_sResourceFolder(a_rsResourceFolder)
{
}

bool qCResourceApplication::IsKind(unsigned int a_uKind) const
{
    return a_uKind == 1 || qIApplication::IsKind(a_uKind);
}

qCTStr<char> const& qCResourceApplication::GetRscDir()
{
    // Static because the function returns a reference. The first non-empty override is kept for
    // every later call, and with no option on the command line the folder given at construction is
    // returned instead.
    static qCTString<char> s_sOverrideResourceDirectory;
    char const* const szOverride = GrabCommandLine().FindValue("-ord="_qs);
    if (!szOverride)
        return m_sResourceFolder;
    if (s_sOverrideResourceDirectory.GetLength() == 0)
        s_sOverrideResourceDirectory = szOverride;
    return s_sOverrideResourceDirectory;
}

void qCResourceApplication::_SetupRscDir()
{
    qCTString<char> sRoot;
    qCArchiveManager::ComputeResourceRootDirectory(GetRscDir(), sRoot);
    if (qCArchiveManager* const pManager = *qCArchiveManager::_GrabPointer())
        pManager->Init(sRoot);
}

void qCResourceApplication::OnLowMemory()
{
    g_oLibraryManager.ForceFlushDynamicAndFileResources();
}

void _qResourceApplicationSetupRscDir(bool a_bInit)
{
    qIApplication* const pApplication = *qIApplication::_GrabPointer();
    // The kind test is what makes the downcast valid, since the pointer may hold another sort of
    // application or none.
    if (a_bInit && pApplication && pApplication->IsKind(1))
        static_cast<qCResourceApplication*>(pApplication)->_SetupRscDir();
}
static qCGlobalFunction _qResourceApplicationSetupRscDir_GlobFunc(&_qResourceApplicationSetupRscDir, 9501);
