// The pad adapter's vibration path to the host's first pad.
#include "K/KModules/KIL/KPad/QEngine/Q_CKPad.h"

#include <cstring>

#include "K/KCore/IKMirrorEntityHost.h"

namespace
{
// Level / 256, so full strength is 255 / 256; with no host nothing is sent.
void QCKPadSend(unsigned a_uState, uint8_t a_u8Level)
{
    // The host is looked up on each send, not cached. Level 128 goes out as 0.5.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->SetFirstPadVibration(a_uState, static_cast<float>(a_u8Level) / 256.0f);
    }
}
}  // namespace

Q_CKPad::Q_CKPad()
{
    // The text ids have no member initialiser, so this gives them a defined value before
    // InitializeData is called.
    std::memset(m_au32TextIds, 0xFF, sizeof m_au32TextIds);
}

int Q_CKPad::InitializeData(CKParams*)
{
    std::memset(m_au32TextIds, 0xFF, sizeof m_au32TextIds);
    return 1;
}

// Zeroes values and references in place, so mapping slots that point into these tables stay valid
// and read 0. Text ids and kept motor levels are not touched.
int Q_CKPad::InitPad(uint8_t a_u8Port, uint8_t a_u8Slot, uint32_t, bool, bool a_bFlag)
{
    m_u8Port = a_u8Port;
    m_u8Slot = a_u8Slot;
    m_u8Flag = a_bFlag ? 1 : 0;
    m_u8Connected = 0;
    m_u8Spare = 0;
    m_u8SpareFlag = 0;
    std::memset(m_au8Values, 0, sizeof m_au8Values);
    std::memset(m_au8References, 0, sizeof m_au8References);
    return 1;
}

int Q_CKPad::ReInitPad()
{
    m_u8PadType = 4;
    m_u8Connected = 0;
    return 1;
}

int Q_CKPad::StartVibration(uint8_t a_u8Motor, uint8_t a_u8Level)
{
    // An unknown motor is ignored, yet the answer is still 1.
    if (a_u8Motor >= c_iMotorCount)
    {
        return 1;
    }
    switch (a_u8Motor)
    {
    case 0:
        // The host gets the full level while only on or off is kept: 127 is sent as 127 / 256 and
        // kept as 0, 128 is kept as 1.
        QCKPadSend(0, a_u8Level);
        m_au8MotorLevels[0] = a_u8Level >= 128 ? 1 : 0;
        break;
    case 1:
        QCKPadSend(1, a_u8Level);
        m_au8MotorLevels[1] = a_u8Level;
        break;
    default: m_au8MotorLevels[a_u8Motor] = a_u8Level; break;
    }
    return 1;
}

int Q_CKPad::UpdateVibrationValue(uint8_t a_u8Motor, uint8_t a_u8Level)
{
    if (a_u8Motor >= c_iMotorCount)
    {
        return 1;
    }
    // Here motor 0 keeps its whole level, unlike in StartVibration: 200 stays 200, not 1.
    m_au8MotorLevels[a_u8Motor] = a_u8Level;
    if (a_u8Motor <= 1)
    {
        QCKPadSend(a_u8Motor, a_u8Level);
    }
    return 1;
}

int Q_CKPad::StopVibration(uint8_t a_u8Motor)
{
    if (a_u8Motor >= c_iMotorCount)
    {
        return 1;
    }
    m_au8MotorLevels[a_u8Motor] = 0;
    if (a_u8Motor <= 1)
    {
        QCKPadSend(a_u8Motor, 0);
    }
    return 1;
}

int Q_CKPad::StopAllVibration()
{
    std::memset(m_au8MotorLevels, 0, sizeof m_au8MotorLevels);
    return 1;
}

// Clears the kept level alone, whereas StopVibration also sends 0 for motors 0 and 1.
int Q_CKPad::StopHardVibration(uint8_t a_u8Motor)
{
    if (a_u8Motor < c_iMotorCount)
    {
        m_au8MotorLevels[a_u8Motor] = 0;
    }
    return 1;
}
