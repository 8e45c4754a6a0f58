// Test doubles of the file layer: a file in memory, and loading and saving
// interfaces that write 4-byte handles (an index into a table of objects;
// 0xFFFFFFFF null; 0xFFFFFFFD and a 16-byte GUID for objects that have one)
// and record what they read. Tests only.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "K/KBasic/CGuid.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Keeps a file as one byte vector and one position shared by reading, writing and seeking, so a
// test can write a record, seek back to the start and read it again. The saving interface turns
// object pointers into handles and the loading interface turns them back; a round trip needs both
// pointed at the same object and GUID tables, which they borrow and do not own. The constructor
// attaches a loading interface only, so a saving one has to be set on the file separately. The
// prefix helper feeds a reader cut-off copies of a record.
class CKTestMemFile : public IKFile
{
public:
    explicit CKTestMemFile(std::vector<unsigned char> a_Bytes = {}, IKLoadingInterfaces* a_pLoading = nullptr)
        : m_Bytes(std::move(a_Bytes))
    {
        m_pLoadingInterface = a_pLoading;
    }

    bool Open(char const*, EOpenFlags, void*) override { return true; }
    int Close() override { return 0; }
    unsigned Read(void* a_pBuffer, unsigned a_uSize) override
    {
        // Seek refuses targets past the end and Write grows the vector, so this does not wrap
        // below zero. A test that shrinks m_Bytes directly must also move m_uPosition back.
        size_t uLeft = m_Bytes.size() - m_uPosition;
        size_t uCount = a_uSize < uLeft ? a_uSize : uLeft;
        if (uCount)
        {
            std::memcpy(a_pBuffer, m_Bytes.data() + m_uPosition, uCount);
        }
        m_uPosition += uCount;
        return static_cast<unsigned>(uCount);
    }
    unsigned Write(void const* a_pBuffer, unsigned a_uSize) override
    {
        // Bytes are overwritten in place and the vector grows only by what passes its end: with 10
        // bytes and position 8, writing 4 resizes to 12. Patching an earlier field therefore keeps
        // what follows it.
        if (m_uPosition + a_uSize > m_Bytes.size())
        {
            m_Bytes.resize(m_uPosition + a_uSize);
        }
        if (a_uSize)
        {
            std::memcpy(m_Bytes.data() + m_uPosition, a_pBuffer, a_uSize);
        }
        m_uPosition += a_uSize;
        return a_uSize;
    }
    int Seek(int a_iOffset, ESeekPosition a_ePosition) override
    {
        // An offset from the end counts backwards: with 10 bytes, 4 lands on 6, and -1 gives 11,
        // which is refused. The sum is 64-bit so that it cannot overflow an int.
        long long llTarget = a_ePosition == eSeekBegin     ? a_iOffset
                             : a_ePosition == eSeekCurrent ? static_cast<long long>(m_uPosition) + a_iOffset
                                                           : static_cast<long long>(m_Bytes.size()) - a_iOffset;
        // The end itself is a valid target, for appending. A refused seek leaves the position
        // unchanged.
        if (llTarget < 0 || llTarget > static_cast<long long>(m_Bytes.size()))
        {
            return -1;
        }
        m_uPosition = static_cast<size_t>(llTarget);
        return 0;
    }
    bool Eof() override { return m_uPosition >= m_Bytes.size(); }
    int Flush() override { return 0; }
    int Tell() override { return static_cast<int>(m_uPosition); }

    std::vector<unsigned char> m_Bytes;
    size_t m_uPosition = 0;
};

// Objects that answer a GUID for the 0xFFFFFFFD form.
struct SKTestGuidTable
{
    std::map<IKSerializable const*, CGuid> m_Guids;
};

class CKTestLoadingInterface : public IKLoadingInterfaces
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 7; }

    // Returns the bytes consumed: 4 for an index or null, 20 for a GUID form, 0 on failure, with
    // a_pObject left null. An index needs m_pObjects set and a GUID needs m_pGuids.
    unsigned ReadHandle(IKFile* a_pFile, IKSerializable*& a_pObject) override
    {
        a_pObject = nullptr;
        uint32_t u32Handle = 0;
        if (!KFileReadExact(a_pFile, &u32Handle, 4))
        {
            return 0;
        }
        // Recorded before it is resolved, so a handle that is then refused is in the list too. For
        // a GUID form only the marker is recorded.
        m_Handles.push_back(u32Handle);
        if (u32Handle == 0xFFFFFFFF)
        {
            return 4;
        }
        if (u32Handle == 0xFFFFFFFD)
        {
            CGuid guid;
            if (guid.Load(a_pFile) != 1)
            {
                return 0;
            }
            for (auto const& [pObject, g] : m_pGuids->m_Guids)
            {
                if (g == guid)
                {
                    a_pObject = const_cast<IKSerializable*>(pObject);
                }
            }
            // A GUID that matches no entry is still a successful read, with a null object.
            return 20;
        }
        if (u32Handle >= m_pObjects->size())
        {
            return 0;
        }
        a_pObject = (*m_pObjects)[u32Handle];
        return 4;
    }
    // a_pFirst must be the first element of an array of at least a_uCount pointers. On failure the
    // elements already read stay set, and a run of zero handles also returns 0.
    unsigned ReadContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override
    {
        ++m_iRuns;
        IKSerializable** ppRun = &a_pFirst;
        unsigned uTotal = 0;
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            unsigned uRead = ReadHandle(a_pFile, ppRun[i]);
            if (uRead == 0)
            {
                return 0;
            }
            uTotal += uRead;
        }
        return uTotal;
    }
    unsigned ReadTexture(IKFile*, CTexture*&) override { return 0; }

    std::vector<IKSerializable*>* m_pObjects = nullptr;
    SKTestGuidTable* m_pGuids = nullptr;
    std::vector<uint32_t> m_Handles;
    int m_iRuns = 0;
};

class CKTestSavingInterface : public IKSavingInterfaces
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 6; }

    int RegisterSerializableObject(IKSerializable*, IKSerializable*) override { return 1; }
    void SetCurrentlyRegisteringStream(char) override {}
    char GetCurrentlyRegisteringStream() override { return 0; }
    bool KUIsClassRegistered(IKSerializable*) override { return false; }
    bool KUSaveFileName(IKFile*, char const*) override { return false; }
    int KUWriteGuidHandle(IKSerializable*) override { return 0; }
    int KUGetCurrentGuidFile() override { return 0; }
    int GetTargetPlateform() override { return 0; }
    unsigned WriteAsHandle(IKFile* a_pFile, IKSerializable* a_pObject) override
    {
        uint32_t u32Handle = 0xFFFFFFFF;
        // The GUID form wins over an index when an object is in both tables. An object in neither
        // is written as null, not reported as an error.
        if (a_pObject && m_pGuids && m_pGuids->m_Guids.count(a_pObject))
        {
            u32Handle = 0xFFFFFFFD;
            a_pFile->Write(&u32Handle, 4);
            return 4 + (m_pGuids->m_Guids[a_pObject].Save(a_pFile) ? 16 : 0);
        }
        // The search does not stop at a match, so the last duplicate wins: in a table {A, B, A}, A
        // is written as 2.
        for (size_t i = 0; a_pObject && i < m_pObjects->size(); ++i)
        {
            if ((*m_pObjects)[i] == a_pObject)
            {
                u32Handle = static_cast<uint32_t>(i);
            }
        }
        return a_pFile->Write(&u32Handle, 4);
    }
    unsigned WriteAsContiguousHandles(IKFile* a_pFile, IKSerializable*& a_pFirst, unsigned a_uCount) override
    {
        IKSerializable** ppRun = &a_pFirst;
        unsigned uTotal = 0;
        for (unsigned i = 0; i < a_uCount; ++i)
        {
            uTotal += WriteAsHandle(a_pFile, ppRun[i]);
        }
        return uTotal;
    }
    unsigned WriteTexture(IKFile*, CTexture*) override { return 0; }
    int ExportMemoryCard(IKFile*, ESerializationType, unsigned) override { return 0; }

    std::vector<IKSerializable*>* m_pObjects = nullptr;
    SKTestGuidTable* m_pGuids = nullptr;
};

// Every strict prefix of a record: the reader must fail cleanly on each.
template <class TReader>
void KForEachStrictPrefix(std::vector<unsigned char> const& a_Record, TReader a_Reader)
{
    // A 4-byte record gives lengths 0 to 3; the whole record is not passed.
    for (size_t uLength = 0; uLength < a_Record.size(); ++uLength)
    {
        a_Reader(std::vector<unsigned char>(a_Record.begin(), a_Record.begin() + static_cast<long>(uLength)), uLength);
    }
}
