// The game engine's parameter record, passed to the modules at start-up as
// CKParams and to the screen as CKDisplayParams (one record under two names).
// Constant-initialised: the first-call path reads the process's instance
// during static initialisation, before any constructor could have run.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"

struct CKParams
{
    void* m_pDisplayHandle = nullptr;  // handed to the scene library by the graphics module
    // The screen overwrites these three from the current video mode while
    // m_u8VideoModeSet is 1.
    uint32_t m_u32Width = 800;
    uint32_t m_u32Height = 600;
    uint32_t m_u32Depth = 0;
    CColor m_BackgroundColor = {0, 0, 0, 0};
    uint8_t m_u8VideoModeSet = 0;  // 1 once the graphics module chose a video mode
    uint8_t m_u8Reserved = 1;
    uint64_t m_u64Reserved = 0;
    char m_szAppName[40] = "Corlan & Grummet Zorb";
    char m_szAbrvAppName[20] = "CGZORB";
    char m_szAppCode[20] = "CGZORB-O";
    int32_t m_i32GameState = -1;          // "-GameState", -1 when absent
    bool m_bPerformanceAnalysis = false;  // "-PerformanceAnalysis" anywhere in the line
};
using CKDisplayParams = CKParams;
