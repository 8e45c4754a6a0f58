// qSTTypeSwap<T>::Swap: exchanges two text values member by member, without
// allocating and without copying a character: the text pointer, then the
// length-and-flags word (views and strings), then the capacity (strings).
// Each owned buffer thus changes owner and is still released once.
#pragma once

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qSz.h"

template <class T>
struct qSTTypeSwap;

template <class T>
struct _qSTTypeSwapText
{
    // Null addresses are the caller's error, and are refused.
    static bool _Check(void const* a_pVal1, void const* a_pVal2)
    {
        qAssertion::TestPtrEq(a_pVal1, nullptr, false, "a_pVal1", "NULL", __LINE__);
        qAssertion::TestPtrEq(a_pVal2, nullptr, false, "a_pVal2", "NULL", __LINE__);
        return a_pVal1 && a_pVal2;
    }
};

template <class C>
struct qSTTypeSwap<qCTSz<C>> : _qSTTypeSwapText<C>
{
    static void Swap(qCTSz<C>* a_pVal1, qCTSz<C>* a_pVal2)
    {
        if (!_qSTTypeSwapText<C>::_Check(a_pVal1, a_pVal2))
            return;
        C const* const sz = a_pVal1->m_sz;
        a_pVal1->m_sz = a_pVal2->m_sz;
        a_pVal2->m_sz = sz;
    }
};

template <class C>
struct qSTTypeSwap<qCTStr<C>> : _qSTTypeSwapText<C>
{
    static void Swap(qCTStr<C>* a_pVal1, qCTStr<C>* a_pVal2)
    {
        if (!_qSTTypeSwapText<C>::_Check(a_pVal1, a_pVal2))
            return;
        C const* const sz = a_pVal1->m_sz;
        a_pVal1->m_sz = a_pVal2->m_sz;
        a_pVal2->m_sz = sz;
        unsigned int const uWord = a_pVal1->m_uStrWord;
        a_pVal1->m_uStrWord = a_pVal2->m_uStrWord;
        a_pVal2->m_uStrWord = uWord;
    }
};

template <class C>
struct qSTTypeSwap<qCTString<C>> : _qSTTypeSwapText<C>
{
    static void Swap(qCTString<C>* a_pVal1, qCTString<C>* a_pVal2)
    {
        if (!_qSTTypeSwapText<C>::_Check(a_pVal1, a_pVal2))
            return;
        qSTTypeSwap<qCTStr<C>>::Swap(a_pVal1, a_pVal2);
        unsigned int const uCapacity = a_pVal1->m_uCapacity;
        a_pVal1->m_uCapacity = a_pVal2->m_uCapacity;
        a_pVal2->m_uCapacity = uCapacity;
    }
};
