// The application of a program that runs on a resource tree: it knows the name
// of the tree's root folder. Kind 1.
#pragma once

#include "Common/Kernel/qApplication.h"

class qCResourceApplication : public qIApplication
{
public:
    // Both texts are kept as views: they must outlive the application.
    qCResourceApplication(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsResourceFolder);

    bool IsKind(unsigned int a_uKind) const override;  // 1, else the base's answer
    qCTStr<char> const& GetResourceFolder() const { return m_sResourceFolder; }

    qCTStr<char> m_sResourceFolder;
};
