// The application of a program that runs on a resource tree (kind 1): it
// names the tree's root folder, fixes the root at start-up (priority 9501,
// before the settings file is looked for in it) and frees the resources
// nobody holds when memory runs low.
#pragma once

#include "Common/Kernel/qApplication.h"

class qCResourceApplication : public qIApplication
{
public:
    // Both texts are kept as views: they must outlive the application.
    qCResourceApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder);

    bool IsKind(unsigned int a_uKind) const override;  // 1, else the base's answer
    // Flushes every file and dynamic resource nobody holds.
    void OnLowMemory() override;

    qCTStr<char> const& GetResourceFolder() const { return m_sResourceFolder; }
    // The "-ord=" value when the command line has one, else the folder given at construction.
    qCTStr<char> const& GetRscDir();
    // Finds the root for GetRscDir and initialises the archive manager with it.
    void _SetupRscDir();

    qCTStr<char> m_sResourceFolder;
};

// The init/term function of priority 9501: on init, the application's root set-up.
void _qResourceApplicationSetupRscDir(bool a_bInit);
