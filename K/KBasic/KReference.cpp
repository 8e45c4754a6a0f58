// Reading and writing object references.
#include "K/KBasic/KReference.h"

#include <cstring>

#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

namespace
{
// Set on the main thread before any load starts, read by loads.
IKLoadingInterfaces* g_pSampleReaderOwner = nullptr;
// Called without a null check, which holds because an owner is set only together with a reader.
KFnReadHandleAndSample g_pfReadHandleAndSample = nullptr;

bool ReadRaw(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount)
{
    // The whole run is checked up front, so a file too short for it fails before any entry is
    // read.
    if (!KReferencesFit(a_pFile, a_uCount))
    {
        return false;
    }
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        uint64_t u64Raw = 0;
        KFileReadExact(a_pFile, &u64Raw, sizeof u64Raw);
        std::memcpy(&a_ppRun[i], &u64Raw, sizeof a_ppRun[i]);
    }
    return true;
}

bool WriteRaw(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount)
{
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        uint64_t u64Raw = 0;
        std::memcpy(&u64Raw, &a_ppRun[i], sizeof a_ppRun[i]);
        // A short write ends the run at once; entries already written stay in the file.
        if (a_pFile->Write(&u64Raw, sizeof u64Raw) != sizeof u64Raw)
        {
            return false;
        }
    }
    return true;
}
}  // namespace

static_assert(sizeof(IKSerializable*) == 8, "a raw reference is 8 bytes");

bool KReferencesFit(IKFile* a_pFile, uint64_t a_u64Count)
{
    // A lower bound per reference: 3 references need 12 bytes through the interface, 24 raw. A
    // true answer does not promise that the read succeeds.
    uint64_t u64Least = a_pFile->m_pLoadingInterface ? 4 : 8;
    return KFileHasBytesLeft(a_pFile, a_u64Count * u64Least);
}

bool KReadReference(IKFile* a_pFile, IKSerializable*& a_pObject)
{
    // One handle, the commonest read of a load: the interface's own read
    // already fails when the file ends before its 4 bytes.
    if (IKLoadingInterfaces* pLoading = a_pFile->m_pLoadingInterface)
    {
        a_pObject = nullptr;
        return pLoading->ReadHandle(a_pFile, a_pObject) != 0;
    }
    return KReadReferences(a_pFile, &a_pObject, 1);
}

bool KReadReferenceAndSample(IKFile* a_pFile, IKSerializable*& a_pObject, IKSerializable*& a_rpSample)
{
    // Cleared first, so the plain read at the end reports no sample.
    a_rpSample = nullptr;
    IKLoadingInterfaces* pLoading = a_pFile->m_pLoadingInterface;
    // The null test matters: with no reader installed the owner is null too, and a raw file would
    // match it and call a null function.
    if (pLoading && pLoading == g_pSampleReaderOwner)
    {
        a_pObject = nullptr;
        return g_pfReadHandleAndSample(pLoading, a_pFile, a_pObject, a_rpSample) != 0;
    }
    return KReadReference(a_pFile, a_pObject);
}

void KInstallHandleSampleReader(IKLoadingInterfaces* a_pOwner, KFnReadHandleAndSample a_pfRead)
{
    // Without a reader the owner is dropped as well, so no file can match it.
    g_pSampleReaderOwner = a_pfRead ? a_pOwner : nullptr;
    g_pfReadHandleAndSample = a_pfRead;
}

void KUninstallHandleSampleReader(IKLoadingInterfaces* a_pOwner)
{
    // An interface that is not the current owner leaves the installed reader in place.
    if (g_pSampleReaderOwner == a_pOwner)
    {
        KInstallHandleSampleReader(nullptr, nullptr);
    }
}

bool KReadReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount)
{
    // Cleared before any check, so a run that does not fit comes back as nulls, not as stale
    // pointers.
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        a_ppRun[i] = nullptr;
    }
    // Must come before the code below, which touches a_ppRun[0]; an empty run may have no first
    // element.
    if (a_uCount == 0)
    {
        return true;
    }
    if (IKLoadingInterfaces* pLoading = a_pFile->m_pLoadingInterface)
    {
        if (!KReferencesFit(a_pFile, a_uCount))
        {
            return false;
        }
        // A longer run is handed over as its first element and a count, so its entries must lie
        // next to each other.
        return a_uCount == 1 ? pLoading->ReadHandle(a_pFile, a_ppRun[0]) != 0
                             : pLoading->ReadContiguousHandles(a_pFile, a_ppRun[0], a_uCount) != 0;
    }
    return ReadRaw(a_pFile, a_ppRun, a_uCount);
}

bool KWriteReference(IKFile* a_pFile, IKSerializable* a_pObject)
{
    // The parameter's own address serves as a run of one.
    return KWriteReferences(a_pFile, &a_pObject, 1);
}

bool KWriteReferences(IKFile* a_pFile, IKSerializable** a_ppRun, unsigned a_uCount)
{
    if (a_uCount == 0)
    {
        return true;
    }
    if (IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface)
    {
        return a_uCount == 1 ? pSaving->WriteAsHandle(a_pFile, a_ppRun[0]) != 0
                             : pSaving->WriteAsContiguousHandles(a_pFile, a_ppRun[0], a_uCount) != 0;
    }
    // Without a saving interface each pointer goes out as 8 bytes, the layout ReadRaw takes back.
    return WriteRaw(a_pFile, a_ppRun, a_uCount);
}
