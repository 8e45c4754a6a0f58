// Test help of the life service: the writer of a bundle's level data, for
// files whose bundles, groups or lives are stand-ins a real bundle's Save
// cannot point at. Used by the malformed-input harness and the sample
// content. Tests and the sample content only.
#pragma once

#include <cstdint>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace klife
{
// A bundle's record: its place in the life service's list, its group and
// the heads of its two life lists (the lives' own next links come with each life).
struct SBundleData
{
    IKSerializable* m_pNext = nullptr;
    int32_t m_i32Priority = INT32_MAX;
    IKSerializable* m_pGroup = nullptr;
    IKSerializable* m_pFirstAwake = nullptr;
    IKSerializable* m_pFirstAsleep = nullptr;
};

inline bool WriteBundleRecord(IKFile* a_pFile, SBundleData const& d)
{
    return KWriteReference(a_pFile, d.m_pNext) && a_pFile->Write(&d.m_i32Priority, 4) == 4 &&
           KWriteReference(a_pFile, d.m_pGroup) && KWriteReference(a_pFile, d.m_pFirstAwake) &&
           KWriteReference(a_pFile, d.m_pFirstAsleep);
}
}  // namespace klife
