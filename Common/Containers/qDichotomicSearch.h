// Bisection over a sorted run of elements: the one equality search that the
// index vectors, the ramps and the archives share. Reads only elements lo..hi.
#pragma once

template <typename T, bool (*t_pfIsLess)(const T&, const T&)>
struct qSTDichotomicSearch
{
    static constexpr unsigned int c_uNotFound = 0xFFFFFFFFu;

    // Among elements lo..hi (lo <= hi) sorted by t_pfIsLess, the index of an
    // element equal to the key (neither sorts before the other), or all-ones.
    static unsigned int FindEq(const T& a_oKey, const T* a_pElements, unsigned int a_uLo, unsigned int a_uHi)
    {
        if (t_pfIsLess(a_oKey, a_pElements[a_uLo]) || t_pfIsLess(a_pElements[a_uHi], a_oKey))
            return c_uNotFound;
        while (a_uHi - a_uLo >= 2)
        {
            // Summed on 64 bits so that no run length can wrap the middle.
            const unsigned int uMid = (unsigned int)(((unsigned long long)a_uLo + a_uHi) >> 1);
            // Both bounds by selection, not by branch: the compiler can use
            // conditional moves, and random keys mispredict no jump.
            const bool bBelow = t_pfIsLess(a_oKey, a_pElements[uMid]);
            a_uLo = bBelow ? a_uLo : uMid;
            a_uHi = bBelow ? uMid : a_uHi;
        }
        if (!t_pfIsLess(a_pElements[a_uLo], a_oKey))
            return a_uLo;
        if (!t_pfIsLess(a_oKey, a_pElements[a_uHi]))
            return a_uHi;
        return c_uNotFound;
    }
};
