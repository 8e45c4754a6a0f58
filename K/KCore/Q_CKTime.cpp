// The platform's time.
#include "K/KCore/Q_CKTime.h"

#include "Common/Kernel/qTime.h"

// Turns the kernel's microsecond uptime into seconds and subtracts the reading the last Start
// stored.
double g_f64StartTime = 0.0;

double CKTime::KGetExactTime() const
{
    return static_cast<double>(qTime::GetUpTime()) / 1000000.0 - g_f64StartTime;
}

void CKTime::Start()
{
    g_f64StartTime = static_cast<double>(qTime::GetUpTime()) / 1000000.0;
    IKTime::Start();
}
