// The platforms resources are cooked for, as numbers 0 to 7 with their
// labels, and how such a number is stored. The cooking itself (names, paths,
// configurations) lives with the resources and builds on this.
#pragma once

#include "Common/Serialization/qSerializer.h"

struct qSCookingPlatform
{
    enum EType : int
    {
        Win,
        Mac,
        Linux,
        XOne,
        Ps4,
        Switch,
        Ios,
        Android,
    };
    static constexpr int c_iCount = 8;

    static char const* GetLabel(EType a_eType);         // "Win" .. "Android"; the caller passes a number below 8
    static bool IsPc(EType a_eType) { return a_eType < XOne; }
    static bool IsTablet(EType a_eType) { return a_eType == Ios || a_eType == Android; }
};

// Stored as an int; a loaded number outside [0, 8) fails the load and leaves
// the value as it was.
template <> struct qSTSerialize<qSCookingPlatform::EType>
{
    static bool Serialize(qISerializer&, qSCookingPlatform::EType&, char const*);
};
