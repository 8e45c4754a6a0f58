// This system's mouse adapter: tables that actions map onto, which nothing
// fills here (no device is read).
#pragma once

#include <cstdint>

#include "K/KModules/KIL/KMouse/IKMouse.h"

class Q_CKMouse : public IKMouse
{
public:
    static constexpr int c_iControlCount = 14;

    int InitializeData(CKParams*) override;  // values 0xFF
    int Destroy() override { return 1; }
    int InitMouse() override { return 1; }
    int ReadMouse() override { return 1; }

    uint8_t m_u8Enabled = 0;  // nothing sets it on this platform
    uint8_t m_au8Values[c_iControlCount] = {};
    uint8_t m_au8References[c_iControlCount] = {};
    uint32_t m_au32TextIds[c_iControlCount] = {};
};
