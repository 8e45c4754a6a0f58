// The connected displays and the modes they offer, as the window system
// reports them: position, size, main flag, current refresh rate and colour
// depth, and every mode with a handle that keeps a copy of the window
// system's mode. Main thread only. Tests replace the window system's list
// with a fixed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pf
{
    struct DisplayMode;  // opaque, reference-counted copy of the window system's mode
    DisplayMode* RetainDisplayMode(DisplayMode* a_pMode);   // null passes through
    void         ReleaseDisplayMode(DisplayMode* a_pMode);  // frees it with its last reference

    struct DisplayInfo
    {
        std::string sName;                  // empty when the display reports none
        int         iX = 0, iY = 0;         // origin on the desktop
        uint32_t    uWidth = 0, uHeight = 0;
        bool        bMain = false;          // the first display
        uint32_t    uRefreshRate = 0;       // current mode, whole hertz; 0 when unknown
        uint32_t    uDepth = 0;             // current mode, bits per pixel: 32, 16, 8 or 0
        uint32_t    uId = 0;
    };

    struct DisplayModeInfo
    {
        uint32_t     uWidth = 0, uHeight = 0;
        uint32_t     uRefreshRate = 0;      // whole hertz; 0 when unknown
        uint32_t     uDepth = 0;            // 32, 16, 8 or 0
        DisplayMode* pMode = nullptr;       // one reference, released by the receiver
    };

    // At most 32 displays, in the window system's order; false (nothing
    // appended) when it cannot list them.
    bool GetOnlineDisplays(std::vector<DisplayInfo>& a_rDisplays);
    // Every mode of the display in the window system's order; false (nothing
    // appended) for an unknown display or one without modes.
    bool GetDisplayModes(uint32_t a_uDisplayId, std::vector<DisplayModeInfo>& a_rModes);
    // The display's current mode, one reference for the caller; null for an
    // unknown display.
    DisplayMode* CopyCurrentDisplayMode(uint32_t a_uDisplayId);
    // Size and refresh rate of a mode; false for null.
    bool GetDisplayModeInfo(const DisplayMode* a_pMode, DisplayModeInfo& a_rInfo);
    // Bytes per pixel to colour depth: 4 (X's 24-bit visuals too) 32, 2 16, 1 8, else 0.
    uint32_t DepthFromBytesPerPixel(uint32_t a_uBytes);

    // Tests: this list in place of the window system's; null restores it.
    struct FakeDisplayMode
    {
        uint32_t uWidth, uHeight, uRefreshRate, uBytesPerPixel;
    };
    struct FakeDisplay
    {
        std::string                  sName;
        int                          iX, iY;
        uint32_t                     uWidth, uHeight;
        uint32_t                     uRefreshRate, uBytesPerPixel;  // current mode
        std::vector<FakeDisplayMode> aModes;
        // The main mark: 1 main, 0 not; -1 (the default) main only when first.
        int                          iMain = -1;
    };
    void SetFakeDisplays(const std::vector<FakeDisplay>* a_pDisplays);
}
