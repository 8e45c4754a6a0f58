// Bridge tests compare engine strings as standard ones.
#pragma once

#include <string>

#include "Common/Kernel/qStr.h"

inline std::string S(qCTStr<char> const& a_s)
{
    return std::string(a_s.m_sz ? a_s.m_sz : "", a_s.GetLength());
}
