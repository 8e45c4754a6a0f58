// The game engine's parameter record, one static instance for the whole
// process. Constant-initialised: the first-call path reads it during static
// initialisation, before any constructor of this file could have run.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"

inline constexpr char g_szAppName[] = "Corlan & Grummet Zorb";
inline constexpr char g_szAbrvAppName[] = "CGZORB";
inline constexpr char g_szAppCode[] = "CGZORB-O";

struct CKParams
{
    void* m_pDisplayHandle = nullptr;      // handed to the scene library by the graphics module
    uint32_t m_u32Width = 800;
    uint32_t m_u32Height = 600;
    uint32_t m_u32Reserved = 0;
    CColor m_BackgroundColor = {0, 0, 0, 0};
    uint8_t m_u8VideoModeSet = 0;          // 1 once the graphics module chose a video mode
    uint8_t m_u8Reserved = 1;
    uint64_t m_u64Reserved = 0;
    char m_szAppName[40] = "Corlan & Grummet Zorb";
    char m_szAbrvAppName[20] = "CGZORB";
    char m_szAppCode[20] = "CGZORB-O";
    int32_t m_i32GameState = -1;           // "-GameState", -1 when absent
    bool m_bPerformanceAnalysis = false;   // "-PerformanceAnalysis" anywhere in the line
};

extern constinit CKParams g_Params;
