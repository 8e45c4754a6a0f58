// The platform adapter of the game engine's time: the kernel's monotonic
// clock, in seconds from the last Start.
#pragma once

#include "K/KCore/IKTime.h"

// The platform's time: the kernel's monotonic clock from the last Start.
class CKTime : public IKTime
{
public:
    double KGetExactTime() const override;
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Start() override;
    void Stop() override { IKTime::Stop(); }
};

extern double g_f64StartTime;  // seconds of the kernel clock at the last CKTime::Start
