// A closed interval of two bounds, as settings give ranges ("0.5 2").
#pragma once

template <class T>
struct qCTInterval
{
    T m_tMin{};                             // the first bound
    T m_tMax{};                             // the second bound
};
