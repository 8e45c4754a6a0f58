// Test help: the basic record every hook reads before its own fields (the
// life's flags, sector and next life; the next hook, the hook life and the
// scene leaf), for the writers of hooks below the common characters.
// Tests, the ".KWN" harness and the sample content only.
#pragma once

#include <cstdint>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace ktesthook
{
inline bool WriteHookBasics(IKFile* a_pFile, IKSerializable* a_pLeaf, int32_t a_i32Sector = 0,
                            IKSerializable* a_pNext = nullptr, uint32_t a_u32Flags = 0)
{
    return a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&a_i32Sector, 4) == 4 &&
           KWriteReference(a_pFile, a_pNext) && KWriteReference(a_pFile, a_pNext) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, a_pLeaf);
}
}  // namespace ktesthook
