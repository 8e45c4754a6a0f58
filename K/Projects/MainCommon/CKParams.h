// The process's one parameter record (the record itself is the game engine
// core's, K/KCore/CKParams.h) and the application's names.
#pragma once

#include "K/KCore/CKParams.h"

inline constexpr char g_szAppName[] = "Corlan & Grummet Zorb";
inline constexpr char g_szAbrvAppName[] = "CGZORB";
inline constexpr char g_szAppCode[] = "CGZORB-O";

extern constinit CKParams g_Params;
