// Shared by the file layer's sources only: status and open calls that retry a
// path not found as written through the case resolver.
#pragma once

#include <cstdio>
#include <sys/stat.h>

#include "Common/Kernel/qFile.h"

// stat (or lstat) of the path, case-resolved when not found as written.
bool _qFileStat(qCTStr<char> const& a_rsPath, struct stat& a_roStatus, bool a_bLink = false);
// fopen with the C mode; a reading mode resolves a path not found, a creating
// mode resolves the folders and an existing file of another case first.
FILE* _qFileOpen(qCTStr<char> const& a_rsPath, char const* a_szMode);
