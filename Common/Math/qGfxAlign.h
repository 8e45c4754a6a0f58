// qEGfxAlign: the alignment of a text or 2D element along one axis, with its
// labels per axis and its position as a fraction of the free space.
#pragma once

struct qEGfxAlign
{
    enum Type : unsigned int
    {
        Left = 0,       // or top
        Center = 1,
        Right = 2,      // or bottom
    };

    // A value outside the three (a damaged stored value) answers as Left.
    static char const* GetHorizontalLabel(Type a_eValue);
    static char const* GetVerticalLabel(Type a_eValue);
    static float GetNormalizedValue(Type a_eValue);
};

extern char const* const c_asGfxAlignHLabels[3];
extern char const* const c_asGfxAlignVLabels[3];
extern float const c_afGfxAlignNormalized[3];
