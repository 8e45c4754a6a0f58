// The alignment tables.
#include "Common/Math/qGfxAlign.h"

// Turns an alignment value into a label or a fraction by indexing parallel tables, so their order
// must follow the enum's 0, 1, 2.
char const* const c_asGfxAlignHLabels[3] = {"Left", "Center", "Right"};
char const* const c_asGfxAlignVLabels[3] = {"Top", "Center", "Bottom"};
float const c_afGfxAlignNormalized[3] = {0.0f, 0.5f, 1.0f};

namespace
{
// The enum is unsigned, so one upper bound suffices: 7 gives index 0.
unsigned int _qIndex(qEGfxAlign::Type a_eValue) { return a_eValue <= qEGfxAlign::Right ? a_eValue : 0u; }
} // namespace

char const* qEGfxAlign::GetHorizontalLabel(Type a_eValue) { return c_asGfxAlignHLabels[_qIndex(a_eValue)]; }
char const* qEGfxAlign::GetVerticalLabel(Type a_eValue) { return c_asGfxAlignVLabels[_qIndex(a_eValue)]; }
float qEGfxAlign::GetNormalizedValue(Type a_eValue) { return c_afGfxAlignNormalized[_qIndex(a_eValue)]; }
