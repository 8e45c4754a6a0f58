// Colours of the scene library (8-bit and real channels) and the one safe
// real-to-integer conversion that every colour path uses.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

#include <cmath>
#include <cstdint>

struct LwRGBA
{
    LwUInt8 red;
    LwUInt8 green;
    LwUInt8 blue;
    LwUInt8 alpha;
};

struct LwRGBAReal
{
    float red;
    float green;
    float blue;
    float alpha;
};

void* _lwColorOpen(void* instance, LwInt32 offset, LwInt32 size);
void* _lwColorClose(void* instance, LwInt32 offset, LwInt32 size);

// Truncation toward zero with NaN giving 0 and values beyond int32 clamped, so
// a bad real never reaches an undefined float-to-int conversion. In line: the
// 2D renderer converts four channels per material per draw.
inline LwInt32 _lwRealToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<LwInt32>(value);
}
// Low byte of _lwRealToInt32(value * 255 + 0.5): out-of-range channels wrap, as stored colours always have.
LwUInt8 _lwRealToColorByte(float value);

LwRGBAReal* LwRGBARealScale(LwRGBAReal* out, const LwRGBAReal* a, float scale);
LwRGBAReal* LwRGBARealAdd(LwRGBAReal* out, const LwRGBAReal* a, const LwRGBAReal* b);
LwRGBAReal* LwRGBARealSub(LwRGBAReal* out, const LwRGBAReal* a, const LwRGBAReal* b);
LwRGBA* LwRGBAFromLwRGBAReal(LwRGBA* out, const LwRGBAReal* in);
LwRGBAReal* LwRGBARealFromLwRGBA(LwRGBAReal* out, const LwRGBA* in);
