// Atomic read-modify-write on unsigned 16-, 32- and 64-bit integers: free
// functions in qAtomic and the value wrapper qCTAtomic<T>. Every operation is
// one indivisible step with sequentially consistent ordering, so it is also a
// barrier for the plain reads and writes around it. Arithmetic wraps.
#pragma once

namespace qAtomic
{
// The value found in a_ruTarget; a_uNew is stored only when that value equalled a_uComparand.
template <class T>
inline T _CompareAndSwap(T volatile& a_ruTarget, T a_uComparand, T a_uNew)
{
    __atomic_compare_exchange_n(&a_ruTarget, &a_uComparand, a_uNew, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return a_uComparand;  // on failure the builtin wrote the value found here
}

inline unsigned short CompareAndSwap(unsigned short volatile& a_ruTarget, unsigned short a_uComparand, unsigned short a_uNew)
{
    return _CompareAndSwap(a_ruTarget, a_uComparand, a_uNew);
}
inline unsigned int CompareAndSwap(unsigned int volatile& a_ruTarget, unsigned int a_uComparand, unsigned int a_uNew)
{
    return _CompareAndSwap(a_ruTarget, a_uComparand, a_uNew);
}
inline unsigned long long CompareAndSwap(unsigned long long volatile& a_ruTarget, unsigned long long a_uComparand,
                                         unsigned long long a_uNew)
{
    return _CompareAndSwap(a_ruTarget, a_uComparand, a_uNew);
}

// The value after the operation.
inline unsigned short Add(unsigned short volatile& a_ruTarget, unsigned short a_uAmount)
{
    return __atomic_add_fetch(&a_ruTarget, a_uAmount, __ATOMIC_SEQ_CST);
}
inline unsigned int Add(unsigned int volatile& a_ruTarget, unsigned int a_uAmount)
{
    return __atomic_add_fetch(&a_ruTarget, a_uAmount, __ATOMIC_SEQ_CST);
}
inline unsigned long long Add(unsigned long long volatile& a_ruTarget, unsigned long long a_uAmount)
{
    return __atomic_add_fetch(&a_ruTarget, a_uAmount, __ATOMIC_SEQ_CST);
}

inline unsigned short Increment(unsigned short volatile& a_ruTarget) { return Add(a_ruTarget, 1); }
inline unsigned int Increment(unsigned int volatile& a_ruTarget) { return Add(a_ruTarget, 1u); }
inline unsigned long long Increment(unsigned long long volatile& a_ruTarget) { return Add(a_ruTarget, 1ull); }

inline unsigned short Decrement(unsigned short volatile& a_ruTarget)
{
    return __atomic_sub_fetch(&a_ruTarget, static_cast<unsigned short>(1), __ATOMIC_SEQ_CST);
}
inline unsigned int Decrement(unsigned int volatile& a_ruTarget)
{
    return __atomic_sub_fetch(&a_ruTarget, 1u, __ATOMIC_SEQ_CST);
}
inline unsigned long long Decrement(unsigned long long volatile& a_ruTarget)
{
    return __atomic_sub_fetch(&a_ruTarget, 1ull, __ATOMIC_SEQ_CST);
}
} // namespace qAtomic

// T is unsigned short, unsigned int or unsigned long long.
template <class T>
class qCTAtomic
{
public:
    explicit qCTAtomic(T a_uValue) : m_uValue(a_uValue) {}

    T CompareAndSwap(T a_uComparand, T a_uNew) { return qAtomic::CompareAndSwap(m_uValue, a_uComparand, a_uNew); }
    T Increment() { return qAtomic::Increment(m_uValue); }
    T Decrement() { return qAtomic::Decrement(m_uValue); }
    T Add(T a_uAmount) { return qAtomic::Add(m_uValue, a_uAmount); }
    T operator++() { return Increment(); }
    T operator--() { return Decrement(); }

    T volatile m_uValue;
};
