// Game-engine failures: operations answer 1 (or true) for success and 0 or an
// error code (module << 16 | number; modules 1 graphics, 2 core, 3 input,
// 4 sound) for failure. The text only marks the failure site; nothing logs it.
#pragma once

inline constexpr int K_Err(int a_iCode, char const* /*a_szText*/)
{
    return a_iCode;
}
