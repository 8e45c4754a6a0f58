// What the text and binary loader fuzz targets share: the objects the input
// is loaded into (one per pass: a leaf of the test chain, a nesting node, a
// holder of every value layout, a reflected record, a synchronizable, an
// external-value set, a call signal), their use and release after a load, and
// the round trip every accepted input must keep. A broken promise aborts.
#pragma once

#include <cstdlib>

#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qSerializationTestClasses.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"

constexpr int c_iObjectFilePasses = 7;

namespace qObjectFileFuzz
{
template <class T>
void Prepare(T&)
{
}
inline void Prepare(qCSerTestFieldsHolder& a_ro) { a_ro.m_iWhich = 2; }   // the current record: stored fields it lacks are dropped

// After a load that succeeded, uses what it read as owners do; then frees
// what the object does not own itself.
template <class T>
void Release(T&, bool)
{
}
inline void Release(qCSerTestLeaf& a_ro, bool) { qDestroyLoadedParts(a_ro); }
inline void Release(qCSerTestValues& a_ro, bool) { qDestroyLoadedParts(a_ro); }
inline void Release(qCExtTestHolder& a_ro, bool a_bLoaded)
{
    qCExtTestDerived oTarget;
    if (a_bLoaded && a_ro.m_oSet.CanApplyToMetaClass(*qCTRegisterClass<qCExtTestDerived>::ms_pMetaClass))
        a_ro.m_oSet.ApplyValues(&oTarget);
    a_ro.m_oSet.Clear();
}
inline void Release(qCCallTestOwner& a_ro, bool a_bLoaded)
{
    if (a_bLoaded)
        a_ro.m_oSignal.Call();
    a_ro.m_oSignal.Clear();
}

// Loads the bytes into a T; an accepted input must round-trip exactly.
template <class T>
void Load(uint8_t const* a_pData, size_t a_sSize, bool a_bBinary)
{
    T oLoaded;
    Prepare(oLoaded);
    if (!LoadObjectFileBytesAs(a_pData, a_sSize, a_bBinary, oLoaded))
    {
        Release(oLoaded, false);
        return;
    }
    T oAgain;
    Prepare(oAgain);
    bool const bSame = SavesTheSameTwice(oLoaded, oAgain, a_bBinary);
    Release(oAgain, bSame);
    Release(oLoaded, true);
    if (!bSame)
        std::abort();
}
} // namespace qObjectFileFuzz

inline void qFuzzObjectFilePass(uint8_t const* a_pData, size_t a_sSize, bool a_bBinary, int a_iPass)
{
    using namespace qObjectFileFuzz;
    switch (a_iPass)
    {
    case 0: Load<qCSerTestLeaf>(a_pData, a_sSize, a_bBinary); break;
    case 1: Load<qCSerTestNest>(a_pData, a_sSize, a_bBinary); break;
    case 2: Load<qCSerTestValues>(a_pData, a_sSize, a_bBinary); break;
    case 3: Load<qCSerTestFieldsHolder>(a_pData, a_sSize, a_bBinary); break;
    case 4: Load<qCSyncTestObject>(a_pData, a_sSize, a_bBinary); break;
    case 5: Load<qCExtTestHolder>(a_pData, a_sSize, a_bBinary); break;
    default: Load<qCCallTestOwner>(a_pData, a_sSize, a_bBinary); break;
    }
}
