// Colour arithmetic and conversions; the colour module holds no globals and
// only counts its instances.
#include "SceneLib/src/plcore/LwColor.h"

#include "SceneLib/src/LwEngineModules.h"

#include <climits>
#include <cmath>

// Computes on real colours channel by channel and converts between real channels and bytes, with
// 1.0 matching 255. Sums, differences and products are not clamped, so a channel can leave the
// range 0 to 1 and then wraps when it becomes a byte.
static LwInt32 s_colorInstances = 0;

void* _lwColorOpen(void* instance, LwInt32 /*offset*/, LwInt32 /*size*/)
{
    ++s_colorInstances;
    return instance;
}

void* _lwColorClose(void* instance, LwInt32 /*offset*/, LwInt32 /*size*/)
{
    --s_colorInstances;
    return instance;
}

static LwEngineModuleProvider s_colorModule({lwID_COLORMODULE, 0, _lwColorOpen, _lwColorClose});

LwUInt8 _lwRealToColorByte(float value)
{
    // The 0.5 turns truncation into rounding: 1.0 gives 255.5 and so 255, while 1.01 gives 258.05,
    // cut to 258, whose low byte is 2.
    return static_cast<LwUInt8>(static_cast<LwUInt32>(_lwRealToInt32(value * 255.0f + 0.5f)) & 0xFF);
}

// The four products are complete before out is written, so out may be a itself.
LwRGBAReal* LwRGBARealScale(LwRGBAReal* out, const LwRGBAReal* a, float scale)
{
    *out = {a->red * scale, a->green * scale, a->blue * scale, a->alpha * scale};
    return out;
}

LwRGBAReal* LwRGBARealAdd(LwRGBAReal* out, const LwRGBAReal* a, const LwRGBAReal* b)
{
    *out = {a->red + b->red, a->green + b->green, a->blue + b->blue, a->alpha + b->alpha};
    return out;
}

LwRGBAReal* LwRGBARealSub(LwRGBAReal* out, const LwRGBAReal* a, const LwRGBAReal* b)
{
    *out = {a->red - b->red, a->green - b->green, a->blue - b->blue, a->alpha - b->alpha};
    return out;
}

LwRGBA* LwRGBAFromLwRGBAReal(LwRGBA* out, const LwRGBAReal* in)
{
    *out = {_lwRealToColorByte(in->red), _lwRealToColorByte(in->green), _lwRealToColorByte(in->blue),
            _lwRealToColorByte(in->alpha)};
    return out;
}

LwRGBAReal* LwRGBARealFromLwRGBA(LwRGBAReal* out, const LwRGBA* in)
{
    const float k = 0.003921569f;
    *out = {in->red * k, in->green * k, in->blue * k, in->alpha * k};
    return out;
}
