// The input module's pad interface: a platform supplies its reader behind
// it. This system's adapters read no device (player input reaches
// the game through the bridge); only pad vibration goes to the host.
#pragma once

#include <cstdint>

class IKTime;
struct CKParams;

class IKPad
{
public:
    virtual ~IKPad() = default;
    virtual int InitializeData(CKParams*) = 0;
    virtual int Destroy() = 0;
    virtual int InitPad(uint8_t a_u8Port, uint8_t a_u8Slot, uint32_t, bool, bool a_bFlag) = 0;
    virtual int ReInitPad() = 0;
    virtual int Restart() = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;
    virtual void Resume() = 0;
    virtual void UpdateHardware() = 0;
    virtual int ReadPad(IKTime*) = 0;
    virtual int StartVibration(uint8_t a_u8Motor, uint8_t a_u8Level) = 0;
    virtual int UpdateVibrationValue(uint8_t a_u8Motor, uint8_t a_u8Level) = 0;
    virtual int StopVibration(uint8_t a_u8Motor) = 0;
    virtual int StopAllVibration() = 0;
    virtual int StopHardVibration(uint8_t a_u8Motor) = 0;
    virtual void* GetDevice() = 0;
    virtual int DetectPad() = 0;
};
