// Object references in files: through the file's loading or saving interface
// when it has one, else as the 8 raw bytes of a pointer. Raw references are
// only ever read back from bytes this process wrote; data files always carry
// the loading interface.
#pragma once

#include <cstdint>

class IKFile;
class IKSerializable;

bool KReadReference(IKFile* a_pFile, IKSerializable*& a_pObject);  // false when the file ends first
bool KReadReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount);
bool KWriteReference(IKFile* a_pFile, IKSerializable* a_pObject);
bool KWriteReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount);
// Whether a_u64Count references can still be in the file (4 bytes at least each
// through the loading interface, 8 raw): checked before allocating for them.
bool KReferencesFit(IKFile* a_pFile, uint64_t a_u64Count);
