// This system's keyboard adapter: tables that actions map onto, which
// nothing fills here (no device is read).
#pragma once

#include <cstdint>

#include "K/KModules/KIL/KKeyboard/IKKeyboard.h"

class Q_CKKeyboard : public IKKeyboard
{
public:
    static constexpr int c_iKeyCount = 144;

    int InitializeData(CKParams*) override;  // text ids 0xFFFFFFFF
    int Destroy() override { return 1; }
    int InitKeyboard() override { return 1; }
    int ReadKeyboard() override { return 1; }

    uint8_t m_u8Enabled = 0;  // nothing sets it on this platform
    uint8_t m_au8Raw[c_iKeyCount] = {};
    uint8_t m_au8Values[c_iKeyCount] = {};
    uint8_t m_au8References[c_iKeyCount] = {};
    uint32_t m_au32TextIds[c_iKeyCount] = {};
};
