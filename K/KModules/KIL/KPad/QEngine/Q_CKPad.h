// This system's pad adapter: tables that actions map onto (left as
// initialised: nothing reads a device here) and vibration, which goes to the
// host's first pad through IKMirrorEntityHost as level / 256.
#pragma once

#include "K/KModules/KIL/KPad/IKPad.h"

class Q_CKPad : public IKPad
{
public:
    static constexpr int c_iControlCount = 24;
    static constexpr int c_iMotorCount = 6;

    int InitializeData(CKParams*) override;  // text ids 0xFFFFFFFF
    int Destroy() override { return 1; }
    int InitPad(uint8_t a_u8Port, uint8_t a_u8Slot, uint32_t, bool, bool a_bFlag) override;
    int ReInitPad() override;
    int Restart() override { return StopAllVibration(); }
    int Pause() override { return StopAllVibration(); }
    int Stop() override { return StopAllVibration(); }
    void Resume() override {}
    void UpdateHardware() override {}
    int ReadPad(IKTime*) override { return 1; }
    // Motor 0 keeps only on (level >= 128) or off; motor 1 keeps its level;
    // motors 2-5 are kept and never sent.
    int StartVibration(uint8_t a_u8Motor, uint8_t a_u8Level) override;
    int UpdateVibrationValue(uint8_t a_u8Motor, uint8_t a_u8Level) override;
    int StopVibration(uint8_t a_u8Motor) override;
    int StopAllVibration() override;  // every kept level 0, nothing sent
    int StopHardVibration(uint8_t a_u8Motor) override;
    void* GetDevice() override { return nullptr; }
    int DetectPad() override { return 1; }
    int DetectPadConnected() { return 1; }
    int TRCDetectPadConnected() { return 1; }
    int TRCDetectPadTypeDS() { return 1; }
    int DetectPadTypeDS() { return 1; }
    void ReadData(void*) {}

    uint8_t m_u8Connected = 0;
    uint8_t m_u8Spare = 0;
    uint8_t m_au8Values[c_iControlCount] = {};
    uint8_t m_au8References[c_iControlCount] = {};
    uint8_t m_au8MotorLevels[c_iMotorCount] = {};
    uint32_t m_au32TextIds[c_iControlCount];
    uint8_t m_u8PadType = 0;
    uint8_t m_u8Port = 0;
    uint8_t m_u8Slot = 0;
    uint8_t m_u8Flag = 0;
    uint8_t m_u8SpareFlag = 0;

    Q_CKPad();
};
