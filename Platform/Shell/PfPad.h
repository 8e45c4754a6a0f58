// Game pads as the engine's pad driver reads them: start and stop the
// watcher, then arrivals, removals and element values reach the callbacks from
// inside PollEvent (pads present at start included). Only pads the window
// system knows the layout of are reported, and every one reports in one
// layout: page 9 buttons 1..15 (A, B, X, Y, LB, RB, left and right stick
// click, Start, Back, Guide, D-pad up, down, left, right), page 1 sticks X, Y,
// Rx, Ry (0x30, 0x31, 0x33, 0x34; -32768..32767) and triggers Z, Rz (0x32,
// 0x35; 0..32767). No rumble. Main thread only.
#pragma once

#include <cstdint>

namespace Pf
{
    struct PadValue
    {
        uint32_t uUsagePage = 0;
        uint32_t uUsage = 0;
        int32_t  iValue = 0;
        int32_t  iLogicalMin = 0;
        int32_t  iLogicalMax = 0;
    };

    struct PadCallbacks
    {
        void (*pfArrival)(uint32_t a_uDevice, int32_t a_iVendorId, int32_t a_iProductId) = nullptr;  // ids 0 when unknown
        void (*pfRemoval)(uint32_t a_uDevice) = nullptr;
        void (*pfValue)(uint32_t a_uDevice, const PadValue& a_Value) = nullptr;
    };

    bool PadStart(const PadCallbacks& a_Callbacks);  // false when the pad subsystem cannot start
    void PadStop();                                  // closes every pad; safe when not started
    bool IsPadRunning();

    // Called by PollEvent with each raw event; true when it was a pad's.
    bool _PadHandleEvent(const void* a_pSdlEvent);

    // Virtual pads (tests): a mapped controller with 15 buttons and 6 axes.
    enum EPadButton { c_iPadA, c_iPadB, c_iPadX, c_iPadY, c_iPadBack, c_iPadGuide, c_iPadStart, c_iPadLeftStick,
                      c_iPadRightStick, c_iPadLeftShoulder, c_iPadRightShoulder, c_iPadUp, c_iPadDown, c_iPadLeft,
                      c_iPadRight };
    enum EPadAxis { c_iPadLeftX, c_iPadLeftY, c_iPadRightX, c_iPadRightY, c_iPadTriggerLeft, c_iPadTriggerRight };
    int32_t AttachVirtualPad(uint16_t a_uVendorId, uint16_t a_uProductId);   // the pad's device id, -1 on failure
    bool    DetachVirtualPad(int32_t a_iDevice);
    bool    SetVirtualPadButton(int32_t a_iDevice, int a_iButton, bool a_bDown);
    bool    SetVirtualPadAxis(int32_t a_iDevice, int a_iAxis, int16_t a_iValue);
}
