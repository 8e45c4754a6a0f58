// qUnique: drops the later copies of every value of a vector in place, keeping
// each value's first occurrence where it stood (no sorting, quadratic).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Containers/qVectorOperations.h"

template <class T>
bool qUniqueEqual(T const& a_a, T const& a_b)
{
    return a_a == a_b;
}

template <class T, class Allocator, unsigned long Alignment>
void qUnique(qCTVector<T, Allocator, Alignment>& a_rvValues)
{
    a_rvValues.template RemoveDuplicatesT<&qUniqueEqual<T>>();
}
