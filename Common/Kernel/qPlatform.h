// Platform services: the application's identity and the launch and
// command-line modes. Main thread only; the state has no lock.
#pragma once

#include "Common/Kernel/qStr.h"

namespace qPlatform
{
struct ELaunchMode
{
    enum Type : unsigned int
    {
    };  // 0 is the ordinary (developer) launch; 1 the initial value
};

// A constant text is kept by reference; any other is copied into a 72-byte
// buffer (at most 71 bytes, cut at a UTF-8 character boundary).
void SetApplicationName(qCTStr<char> const& a_rsName);
qCTStr<char> const& GetApplicationName();  // initially "QEngine"

void SetLaunchMode(ELaunchMode::Type a_eMode);
ELaunchMode::Type GetLaunchMode();
void SetCommandLineMode(bool a_bOn);         // while on, message boxes are not shown
bool IsCommandLineMode();
} // namespace qPlatform
