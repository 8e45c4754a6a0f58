// The vector instances of the element types the engine declares so far, each
// instantiated whole (every operation its element type supports), with the
// storage alignment and the treatment of new elements each type must get:
// plain types are zero-filled, the others run their default constructor.
#include "Common/Containers/qMap.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qUndo.h"

namespace
{
template <class T, size_t t_sAlign, bool t_bPlain, unsigned long N = 0>
constexpr bool c_bInstanceHolds =
    qCTVector<T, qCBasicAllocator, N>::c_sAlign == t_sAlign && qSTIsPlainType<T>::c_bValue == t_bPlain;
} // namespace

// Numbers: zero-filled, blocks at the number's own alignment.
static_assert(c_bInstanceHolds<bool, 1, true>);
static_assert(c_bInstanceHolds<unsigned char, 1, true>);
static_assert(c_bInstanceHolds<int, 4, true>);
static_assert(c_bInstanceHolds<unsigned int, 4, true>);
static_assert(c_bInstanceHolds<float, 4, true>);
static_assert(c_bInstanceHolds<double, 8, true>);
template class qCTVector<bool, qCBasicAllocator, 0>;
template class qCTVector<unsigned char, qCBasicAllocator, 0>;
template class qCTVector<int, qCBasicAllocator, 0>;
template class qCTVector<unsigned int, qCBasicAllocator, 0>;
template class qCTVector<float, qCBasicAllocator, 0>;
template class qCTVector<double, qCBasicAllocator, 0>;

// Pointers and function pointers: null when new; the pointees are never owned.
static_assert(c_bInstanceHolds<bool*, 8, true>);
static_assert(c_bInstanceHolds<char const*, 8, true>);
static_assert(c_bInstanceHolds<qIUndoAction*, 8, true>);
static_assert(c_bInstanceHolds<qICustomTextTypeFormat*, 8, true>);
static_assert(c_bInstanceHolds<void (*)(), 8, true>);
template class qCTVector<bool*, qCBasicAllocator, 0>;
template class qCTVector<char const*, qCBasicAllocator, 0>;
template class qCTVector<qIUndoAction*, qCBasicAllocator, 0>;
template class qCTVector<qICustomTextTypeFormat*, qCBasicAllocator, 0>;
template class qCTVector<void (*)(), qCBasicAllocator, 0>;

// Call records: new ones are empty, nothing to destroy; equal when the object
// and the member function are.
static_assert(c_bInstanceHolds<qCTCall1<bool, void>, 8, false>);
static_assert(c_bInstanceHolds<qCTCall1<unsigned int, void>, 8, false>);
template class qCTVector<qCTCall1<bool, void>, qCBasicAllocator, 0>;
template class qCTVector<qCTCall1<unsigned int, void>, qCBasicAllocator, 0>;

// Pairs: the map's pairs and the index vectors' key/value pairs (the latter
// compared by key alone).
static_assert(c_bInstanceHolds<qCTPair<int, qCTStr<char> >, 8, false>);
static_assert(c_bInstanceHolds<qCTPair<qCTString<char>, qCTString<char> >, 8, false>);
static_assert(c_bInstanceHolds<qSTIndexVectorPair<float, float>, 4, true>);
static_assert(c_bInstanceHolds<qSTIndexVectorPair<float, qCColor>, 4, false>);
static_assert(c_bInstanceHolds<qSTIndexVectorPair<int, unsigned int>, 4, true>);
template class qCTVector<qCTPair<int, qCTStr<char> >, qCBasicAllocator, 0>;
template class qCTVector<qCTPair<qCTString<char>, qCTString<char> >, qCBasicAllocator, 0>;
template class qCTVector<qSTIndexVectorPair<float, float>, qCBasicAllocator, 0>;
template class qCTVector<qSTIndexVectorPair<float, qCColor>, qCBasicAllocator, 0>;
template class qCTVector<qSTIndexVectorPair<int, unsigned int>, qCBasicAllocator, 0>;

// Strings: empty when new, destroyed when they leave.
static_assert(c_bInstanceHolds<qCTStr<char>, 8, false>);
static_assert(c_bInstanceHolds<qCTString<char>, 8, false>);
static_assert(c_bInstanceHolds<qCTString<wchar_t>, 8, false>);
template class qCTVector<qCTStr<char>, qCBasicAllocator, 0>;
template class qCTVector<qCTString<char>, qCBasicAllocator, 0>;
template class qCTVector<qCTString<wchar_t>, qCBasicAllocator, 0>;

// Nested vectors: empty when new, cleared when they leave, assigned by CopyFrom.
static_assert(c_bInstanceHolds<qCTVector<double, qCBasicAllocator, 0>, 8, false>);
template class qCTVector<qCTVector<double, qCBasicAllocator, 0>, qCBasicAllocator, 0>;

// Records stored by value: a new colour is opaque white.
static_assert(c_bInstanceHolds<qCColor, 4, false>);
template class qCTVector<qCColor, qCBasicAllocator, 0>;
