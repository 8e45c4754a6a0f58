// Case-insensitive path resolution for the library's file layer: the data was
// made for a case-insensitive file system, Linux is case-sensitive.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

// Writes into pOut (iOutSize bytes) the path as it exists on disk: the exact
// path when it exists, else each component matched case-insensitively in
// turn. With bForCreate a missing last component is kept as given (its folder
// is still resolved). Answers 0, pOut holding the path unchanged, when no
// match exists; a path that does not fit is refused (0, pOut empty).
LwBool _ltFSResolvePathCase(const LwChar *pPath, LwChar *pOut, LwInt32 iOutSize, LwBool bForCreate);
