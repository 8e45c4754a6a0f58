// The buffered, disk and memory files against a byte vector: random reads,
// writes and seeks across 128 KB blocks (buffered and straight transfers
// alike), then the edges: short reads, seeks to and past the end, a disk file
// written without read access.
#include "K/KCore/CKFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KModules/KGL/KTestDisk.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"

namespace
{
using Bytes = std::vector<uint8_t>;
// Runs the same operations on a file and on a reference, then compares answers, bytes and state.
// ExerciseAgainstVector does the random mix for the buffered, memory and disk files, with a plain
// vector as the reference. CVectorFile puts a vector in place of the disk, so a test can inspect,
// count or cut what the device holds. The exact-read tests use twins instead: file 0 takes
// KFileReadExact, file 1 the bytes-left check and then Read. The generators have fixed seeds, so a
// failing operation number comes up again on the next run.
constexpr int c_iBlock = CKFile::c_iBlockSize;

// A buffered file over a byte vector, counting the straight transfers.
class CVectorFile : public IKSBufferFile
{
public:
    // The buffer is allocated here because Open does nothing in this class, whereas CKFile
    // allocates it in Open.
    CVectorFile() : IKSBufferFile(c_iBlock, 16) { AllocateBuffer(); }
    bool Open(char const*, EOpenFlags, void*) override { return true; }
    int Close() override { return Flush(); }
    int OperateBuffer(void const* a_pSource, void* a_pDestination, int a_iOffset, int a_iSize) override
    {
        if (a_pDestination)
        {
            // Gives what the device has: at offset 131072 a device of 131073 bytes yields 1. The
            // lower bound of 0 matters once a test has cut the device below the offset, as a
            // negative count would become a huge size for memcpy.
            int iCount = std::max(0, std::min(a_iSize, static_cast<int>(m_Device.size()) - a_iOffset));
            std::memcpy(a_pDestination, m_Device.data() + a_iOffset, static_cast<size_t>(iCount));
            // A transfer is straight when the memory is not the file's own buffer; the comparison
            // adds 0 or 1.
            m_iStraight += a_pDestination != m_pBuffer;
            return iCount;
        }
        // The device grows to the end of the write before the copy; resize fills a gap, if there
        // is one, with zeros.
        if (m_Device.size() < static_cast<size_t>(a_iOffset + a_iSize))
        {
            m_Device.resize(static_cast<size_t>(a_iOffset + a_iSize));
        }
        std::memcpy(m_Device.data() + a_iOffset, a_pSource, static_cast<size_t>(a_iSize));
        m_iStraight += a_pSource != m_pBuffer;
        return a_iSize;
    }
    Bytes m_Device;
    int m_iStraight = 0;
};

// One random operation at a time on the file and the model; every answer,
// byte, position and length must agree. a_iSeekRefusal is what the file
// answers for a seek outside it.
void ExerciseAgainstVector(IKFile& a_File, Bytes& a_Model, bool a_bWrites, uint32_t a_u32Seed, int a_iSeekRefusal)
{
    std::mt19937 random(a_u32Seed);
    // Sizes lie well below a block, just under it, on it and just over one and two blocks, so
    // transfers start, end and cross at different places in a block.
    static const unsigned c_auSizes[] = {1, 4, 7, 4096, c_iBlock - 3, c_iBlock, c_iBlock + 5, 2 * c_iBlock + 9, 300000};
    // Room for the largest size, 300000, plus up to 15 bytes to align and 1 to misalign: 3 *
    // 131072 + 64 is 393280.
    std::vector<uint8_t> storage(3 * c_iBlock + 64);
    // Moves up to the next multiple of 16: an address with remainder 5 advances by 11. The outer
    // remainder turns 16 into 0 for an address already aligned.
    uint8_t* pAligned = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    size_t uPosition = 0;
    // The read error sticks: after one short read the file must go on reporting it through later
    // full reads, as nothing here clears it.
    bool bShortSeen = false;
    for (int i = 0; i < 250; ++i)
    {
        unsigned uSize = c_auSizes[random() % std::size(c_auSizes)];
        uint8_t* pBuffer = pAligned + (random() % 2);  // straight transfers need the alignment
        // Kind 2 writes, so without writes the draw stops at kind 1 and the model stays as the
        // caller gave it.
        int iKind = static_cast<int>(random() % (a_bWrites ? 3 : 2));
        SCOPED_TRACE("operation " + std::to_string(i));
        if (iKind == 0)
        {
            // The pattern exposes bytes that Read leaves untouched, above all in the zero-filled
            // tail of a short read.
            std::memset(pBuffer, 0xAB, uSize);
            ASSERT_EQ(a_File.Read(pBuffer, uSize), uSize);
            size_t uCopied = std::min<size_t>(uSize, a_Model.size() - uPosition);
            Bytes expected(a_Model.begin() + long(uPosition), a_Model.begin() + long(uPosition + uCopied));
            // Beyond the end Read must deliver zeros: with 4 of 10 bytes left, the expectation is
            // those 4 and then 6 zeros.
            expected.resize(uSize, 0);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), pBuffer));
            ASSERT_EQ(a_File.GetLastReadCount(), uCopied);
            uPosition += uCopied;
            bShortSeen = bShortSeen || uCopied < uSize;
            ASSERT_EQ(a_File.HasReadError(), bShortSeen);
        }
        else if (iKind == 1)
        {
            int iOrigin = static_cast<int>(random() % 3);
            // Block edges often: straight transfers start there, and leave the buffer behind.
            int64_t i64Target = random() % 3 == 0
                                    ? static_cast<int64_t>(random() % (a_Model.size() / c_iBlock + 2)) * c_iBlock +
                                          static_cast<int>(random() % 4) - 1
                                    : static_cast<int64_t>(random() % (a_Model.size() + 2)) - (random() % 8 == 0 ? 1 : 0);
            // One target, told from three origins: with length 10, position 4 and target 7 the
            // offset is 7 from the start, 3 from the position, or 3 back from the end.
            int iOffset = iOrigin == 0   ? static_cast<int>(i64Target)
                          : iOrigin == 1 ? static_cast<int>(i64Target - static_cast<int64_t>(uPosition))
                                         : static_cast<int>(static_cast<int64_t>(a_Model.size()) - i64Target);
            // Targets range from -1 to beyond the length, so refusals on both sides can come up.
            // The length itself is a valid place to stand.
            bool bInside = i64Target >= 0 && i64Target <= static_cast<int64_t>(a_Model.size());
            ASSERT_EQ(a_File.Seek(iOffset, IKFile::ESeekPosition(iOrigin)), bInside ? 0 : a_iSeekRefusal);
            // A refused seek must leave the position alone, which the Tell check below confirms.
            uPosition = bInside ? static_cast<size_t>(i64Target) : uPosition;
        }
        else
        {
            for (unsigned u = 0; u < uSize; ++u)
            {
                // Fresh bytes for each write make an outdated block show up when it is read later.
                pBuffer[u] = static_cast<uint8_t>(random());
            }
            ASSERT_EQ(a_File.Write(pBuffer, uSize), uSize);
            if (a_Model.size() < uPosition + uSize)
            {
                a_Model.resize(uPosition + uSize);
            }
            std::memcpy(a_Model.data() + uPosition, pBuffer, uSize);
            uPosition += uSize;
        }
        // Checked after every operation, a refused seek included. The end depends on the position
        // alone: standing at the length is already the end, with no short read needed first, and a
        // seek back leaves it again.
        ASSERT_EQ(a_File.Tell(), static_cast<int>(uPosition));
        ASSERT_EQ(a_File.GetFileLength(), static_cast<int>(a_Model.size()));
        ASSERT_EQ(a_File.Eof(), uPosition >= a_Model.size());
    }
}

// The same size and seed give the same bytes, the low 8 bits of each draw, so a failure repeats.
Bytes RandomBytes(size_t a_uSize, uint32_t a_u32Seed)
{
    std::mt19937 random(a_u32Seed);
    Bytes bytes(a_uSize);
    for (uint8_t& b : bytes)
    {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// The random part begins with an empty file and an empty model, so the content comes from the
// writes alone. The scripted part after it aims at one order of transfers that random operations
// might miss.
TEST(IKSBufferFile, ReadsWritesAndSeeksAgreeWithAByteVector)
{
    for (uint32_t u32Seed : {1u, 2u, 3u})
    {
        CVectorFile file;
        Bytes model;
        ExerciseAgainstVector(file, model, true, u32Seed, -1);
        // The last written block may still be in the buffer alone, so the device can be compared
        // only after a flush.
        ASSERT_EQ(file.Flush(), 0);
        EXPECT_EQ(file.m_Device, model);
        // Without this a run that went through the buffer alone would pass and leave the other
        // path untested.
        EXPECT_GT(file.m_iStraight, 0) << "aligned whole blocks go straight";
    }
    // A straight transfer passes the buffer by: going back into that block
    // must not serve the buffer's older bytes.
    CVectorFile file;
    Bytes model = RandomBytes(3 * c_iBlock, 12);
    std::vector<uint8_t> storage(2 * c_iBlock + 16);
    uint8_t* pAligned = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    std::memcpy(pAligned, model.data(), c_iBlock);
    // Puts model[1] at position 0, the place of model[0], so that the buffer holds content which
    // the next write replaces.
    ASSERT_EQ(file.Write(model.data() + 1, 1), 1u);  // block 0 buffered first
    ASSERT_EQ(file.Seek(0, IKFile::eSeekBegin), 0);
    ASSERT_EQ(file.Write(pAligned, c_iBlock), static_cast<unsigned>(c_iBlock));
    ASSERT_EQ(file.Write(model.data() + c_iBlock, 2 * c_iBlock), static_cast<unsigned>(2 * c_iBlock));
    ASSERT_EQ(file.Seek(0, IKFile::eSeekBegin), 0);
    // Ends at 262144 after two whole blocks, the point from which the loop steps back.
    ASSERT_EQ(file.Read(pAligned, 2 * c_iBlock), static_cast<unsigned>(2 * c_iBlock));
    // From 262144 the first step lands on the last byte of block 1, the second on its byte 7, near
    // the start.
    for (int iBack : {1, c_iBlock - 7})
    {
        uint8_t u8Byte = 0;
        ASSERT_EQ(file.Seek(-iBack, IKFile::eSeekCurrent), 0);
        ASSERT_EQ(file.Read(&u8Byte, 1), 1u);
        EXPECT_EQ(u8Byte, model[2 * c_iBlock - iBack]) << iBack;
        // One byte was read, so the file stands iBack - 1 short of 262144; this returns it there
        // for the next round.
        ASSERT_EQ(file.Seek(iBack - 1, IKFile::eSeekCurrent), 0);
    }
    EXPECT_GE(file.m_iStraight, 3);
}

// An exact read answers, copies and leaves the file as the bytes-left check
// followed by Read did, wherever the file stands: inside, across and past
// blocks, at the end, behind a straight transfer, on a device that falls short.
TEST(IKSBufferFile, ExactReadsAgreeWithTheCheckThenRead)
{
    // The reference behaviour: when too few bytes are left nothing is read and the position stays,
    // and a size of 0 succeeds without calling Read, so the last read count is not touched either.
    auto checkThenRead = [](IKFile& a_File, void* a_pBuffer, unsigned a_uSize) {
        if (static_cast<uint64_t>(KFileBytesLeft(&a_File)) < a_uSize)
        {
            return false;
        }
        return a_uSize == 0 || a_File.Read(a_pBuffer, a_uSize) == a_uSize;
    };
    // Two whole blocks and a tail of 100 bytes, 262244 in all, so the file ends inside a block.
    int const iLength = 2 * c_iBlock + 100;
    Bytes const model = RandomBytes(static_cast<size_t>(iLength), 21);
    struct SCase
    {
        int m_iPosition;
        unsigned m_uSize;
        bool m_bStraightFirst;  // an aligned whole-block read just passed the buffer by
        int m_iDeviceCut;       // >= 0: the device keeps only this many bytes
    };
    unsigned const uBlock = c_iBlock;
    // Neighbouring cases differ by one byte on purpose: 4 bytes at c_iBlock - 4 end exactly on the
    // block edge, at c_iBlock - 3 they cross it. uBlock + 2 bytes from c_iBlock - 1 touch three
    // blocks. With a cut, the file still counts on its full length while the device gives less.
    SCase const aCases[] = {
        {0, 0, false, -1},          {0, 1, false, -1},
        {5, 4, false, -1},          {c_iBlock - 4, 4, false, -1},
        {c_iBlock - 3, 4, false, -1}, {c_iBlock - 1, uBlock + 2, false, -1},
        {c_iBlock, 64, false, -1},  {iLength - 4, 4, false, -1},
        {iLength - 4, 5, false, -1}, {iLength, 0, false, -1},
        {iLength, 1, false, -1},    {0, 4, true, -1},
        {c_iBlock, 4, true, -1},    {c_iBlock - 2, 8, false, c_iBlock + 1},
        {10, 4, false, 0},          {2 * c_iBlock - 1, 8, false, c_iBlock},
    };
    std::vector<uint8_t> storage(c_iBlock + 16);
    uint8_t* pAligned = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE("position " + std::to_string(c.m_iPosition) + ", size " + std::to_string(c.m_uSize) +
                     (c.m_bStraightFirst ? ", straight first" : "") + ", cut " + std::to_string(c.m_iDeviceCut));
        // Both files go through the same preparation, so a difference afterwards can come only
        // from the way of reading.
        CVectorFile files[2];
        Bytes out[2];
        bool abAnswer[2] = {};
        for (int k = 0; k < 2; ++k)
        {
            CVectorFile& f = files[k];
            ASSERT_EQ(f.Write(model.data(), static_cast<unsigned>(iLength)), static_cast<unsigned>(iLength));
            // The device must hold everything before it is cut, or a block still waiting in the
            // buffer could be written later and make it grow again.
            ASSERT_EQ(f.Flush(), 0);
            if (c.m_bStraightFirst)
            {
                ASSERT_EQ(f.Seek(0, IKFile::eSeekBegin), 0);
                // An aligned whole block from position 0 leaves the file at 131072, where the case
                // {c_iBlock, 4, true} reads on directly.
                ASSERT_EQ(f.Read(pAligned, uBlock), uBlock);
            }
            // A file already in place is not moved, so no other call comes between the straight
            // read and the read under test.
            if (f.Tell() != c.m_iPosition)
            {
                ASSERT_EQ(f.Seek(c.m_iPosition, IKFile::eSeekBegin), 0);
            }
            if (c.m_iDeviceCut >= 0)
            {
                // Cut only after the seek, so that the seek itself still meets a complete device.
                f.m_Device.resize(static_cast<size_t>(c.m_iDeviceCut));
            }
            // One byte more than asked: it must keep 0xCD, which reveals a write past the size.
            // After a refusal the whole pattern must survive.
            out[k].assign(c.m_uSize + 1, 0xCD);
            abAnswer[k] = k == 0 ? KFileReadExact(&f, out[k].data(), c.m_uSize) : checkThenRead(f, out[k].data(), c.m_uSize);
        }
        EXPECT_EQ(abAnswer[0], abAnswer[1]);
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(files[0].Tell(), files[1].Tell());
        EXPECT_EQ(files[0].GetLastReadCount(), files[1].GetLastReadCount());
        EXPECT_EQ(files[0].HasReadError(), files[1].HasReadError());
        EXPECT_EQ(files[0].GetReadErrorCount(), files[1].GetReadErrorCount());
        // Equal counts show that the exact read chose straight transfers in the same cases as
        // Read.
        EXPECT_EQ(files[0].m_iStraight, files[1].m_iStraight);
        // Both go on reading alike.
        uint8_t au8Next[2][3] = {};
        // The state of the buffer cannot be queried, so a further read has to show that both files
        // were left alike.
        EXPECT_EQ(files[0].Read(au8Next[0], 3), files[1].Read(au8Next[1], 3));
        EXPECT_EQ(std::memcmp(au8Next[0], au8Next[1], 3), 0);
    }
}

// Exact reads taken in place, mixed with every other operation, answer and
// leave both files as the bytes-left check followed by Read does on a twin:
// bytes, position, end, last count, errors; the scene-library file record on
// each file follows its position, also when another stream takes the file
// over between two reads or the stream is not a file's.
TEST(IKSBufferFile, ExactReadsInPlaceAgreeWithTheCheckThenReadAmongOtherOperations)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Seed;
        int m_iStreamType;      // -1: none
        int m_iSwapEvery;       // > 0: another stream record takes over every this many operations
    };
    SCase const aCases[] = {
        {"no stream", 31, -1, 0},
        {"a file stream", 32, lwSTREAMFILENAME, 0},
        {"a file stream swapped", 33, lwSTREAMFILE, 3},
        {"a memory stream", 34, lwSTREAMMEMORY, 0},
    };
    // Size 4 stands in the table three times, so it is drawn in about 3 of 11 operations; 0 tests
    // the exact read that has nothing to do.
    static unsigned const c_auSizes[] = {0, 1, 2, 4, 4, 4, 7, 64, 4096, c_iBlock - 1, c_iBlock + 3};
    int const iLength = 3 * c_iBlock + 77;
    Bytes const model = RandomBytes(static_cast<size_t>(iLength), 35);
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::mt19937 random(c.m_u32Seed);
        CVectorFile files[2];
        // Two records for each file: after a swap the one taking over has not followed the latest
        // moves and must be brought up to date.
        LtFile records[2][2] = {};
        LwStream streams[2][2] = {};
        int iStream = 0;
        for (int k = 0; k < 2; ++k)
        {
            ASSERT_EQ(files[k].Write(model.data(), static_cast<unsigned>(iLength)), static_cast<unsigned>(iLength));
            ASSERT_EQ(files[k].Seek(0, IKFile::eSeekBegin), 0);
            for (int j = 0; j < 2; ++j)
            {
                streams[k][j].type = c.m_iStreamType;
                streams[k][j].Type.file = &records[k][j];
            }
            files[k].m_pLwStream = c.m_iStreamType >= 0 ? &streams[k][0] : nullptr;
        }
        Bytes out[2];
        for (int i = 0; i < 600; ++i)
        {
            SCOPED_TRACE("operation " + std::to_string(i));
            // Kind, size and target are drawn before the loop over the twins, so both files
            // receive the same operation.
            int iKind = static_cast<int>(random() % 10);
            unsigned uSize = c_auSizes[random() % std::size(c_auSizes)];
            int iTarget = static_cast<int>(random() % static_cast<unsigned>(iLength + 1));
            // The condition holds at operations 0, 3, 6 and so on, so the second record takes over
            // from the very first operation.
            if (c.m_iSwapEvery > 0 && i % c.m_iSwapEvery == 0)
            {
                iStream = 1 - iStream;
            }
            for (int k = 0; k < 2; ++k)
            {
                CVectorFile& f = files[k];
                if (c.m_iStreamType >= 0)
                {
                    f.m_pLwStream = &streams[k][iStream];
                }
                out[k].assign(uSize + 1, 0xCD);
                unsigned uAnswer = 0;
                if (iKind < 6)  // exact reads are most of a load
                {
                    if (k == 0)
                    {
                        uAnswer = KFileReadExact(&f, out[k].data(), uSize);
                    }
                    else
                    {
                        uAnswer = static_cast<uint64_t>(KFileBytesLeft(&f)) >= uSize &&
                                  (uSize == 0 || f.Read(out[k].data(), uSize) == uSize);
                    }
                }
                else if (iKind == 6)
                {
                    uAnswer = f.Read(out[k].data(), uSize);
                }
                else if (iKind == 7)
                {
                    // The target is at most iLength, so it lies inside the file and the seek
                    // should not be refused.
                    uAnswer = static_cast<unsigned>(f.Seek(iTarget, IKFile::eSeekBegin));
                }
                else if (iKind == 8)
                {
                    // Written back as it is: the bytes stay those of the model.
                    int iAt = f.Tell();
                    // Keeps the write inside the file: with 4 bytes left, a size of 7 becomes 4,
                    // and at the end 0. The length therefore stays iLength and the model stays
                    // valid.
                    unsigned uFit = std::min<unsigned>(uSize, static_cast<unsigned>(iLength - iAt));
                    uAnswer = f.Write(model.data() + iAt, uFit);
                }
                else
                {
                    // Packs two answers into one number: the end flag in bit 0, the position above
                    // it.
                    uAnswer = static_cast<unsigned>(f.Eof()) + 2u * static_cast<unsigned>(f.Tell());
                }
                // Only the low byte of the answer is kept, behind the guard byte, so that one
                // comparison covers data, guard and answer. The full position is compared
                // separately below.
                out[k].push_back(static_cast<uint8_t>(uAnswer));
            }
            ASSERT_EQ(out[0], out[1]);
            ASSERT_EQ(files[0].Tell(), files[1].Tell());
            ASSERT_EQ(files[0].GetLastReadCount(), files[1].GetLastReadCount());
            ASSERT_EQ(files[0].HasReadError(), files[1].HasReadError());
            ASSERT_EQ(files[0].GetReadErrorCount(), files[1].GetReadErrorCount());
            // For an exact read back() is its answer, 1 or 0: it moved the file if it succeeded
            // with a size above 0. Kind 9 merely asks. Kinds 6 to 8 must bring the record up to
            // date whatever their size.
            bool const bMoved = iKind >= 6 ? iKind != 9 : out[0].back() != 0 && uSize != 0;
            if (bMoved && (c.m_iStreamType == lwSTREAMFILE || c.m_iStreamType == lwSTREAMFILENAME))
            {
                // After what reads, seeks or writes, the record of the stream on the file is where the file is.
                ASSERT_EQ(records[0][iStream].m_iPosition, files[0].Tell());
                ASSERT_EQ(records[0][iStream].m_iLength, files[0].GetFileLength());
            }
            if (files[0].HasReadError())
            {
                // The error sticks, so it is cleared on both files; otherwise the first short read
                // would hide whether later ones are reported.
                files[0].ClearReadError();
                files[1].ClearReadError();
            }
        }
        // A model read through both at the end: same bytes as the model.
        for (CVectorFile& f : files)
        {
            ASSERT_EQ(f.Seek(0, IKFile::eSeekBegin), 0);
            Bytes all(static_cast<size_t>(iLength));
            // One exact read over more than three blocks also confirms that writing the bytes back
            // changed nothing.
            ASSERT_TRUE(KFileReadExact(&f, all.data(), static_cast<unsigned>(iLength)));
            EXPECT_EQ(all, model);
        }
    }
}

TEST(CKFileMem, ReadsWritesAndSeeksAgreeWithAByteVector)
{
    for (uint32_t u32Seed : {4u, 5u})
    {
        CFileInMem block;
        ASSERT_TRUE(block.Create(16, 4096));
        CKFileMem file;
        ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenReadWrite, nullptr));
        Bytes model;
        // A memory file refuses a seek with 1 where the buffered and disk files answer -1. It
        // starts at length 0, like the empty model.
        ExerciseAgainstVector(file, model, true, u32Seed, 1);
        // Compares up to the block's length, since its capacity may be larger.
        EXPECT_EQ(Bytes(block.m_pData, block.m_pData + block.m_i32Length), model);
    }
}

TEST(CKFile, WrittenFilesReadBackThroughRandomReadsAndSeeks)
{
    CKTestDisk disk;
    ASSERT_TRUE(disk.m_bOpen);
    std::string const sPath = disk.Path("data.bin");
    Bytes model = RandomBytes(5 * c_iBlock + 123, 7);
    {
        CKFile file;
        ASSERT_TRUE(file.Open(sPath.c_str(), IKFile::eOpenWrite, nullptr));
        std::mt19937 random(8);
        Bytes storage(model.size() + 16);
        for (size_t uAt = 0; uAt < model.size();)
        {
            // Pieces are shorter than two blocks. A draw of 0 makes no progress but checks that an
            // empty write returns 0.
            size_t uSize = std::min<size_t>(model.size() - uAt, random() % (2 * c_iBlock));
            // A start offset of 0 to 15 mixes aligned and unaligned sources; the 16 extra bytes of
            // storage make room for it.
            uint8_t* pSource = storage.data() + random() % 16;
            std::memcpy(pSource, model.data() + uAt, uSize);
            ASSERT_EQ(file.Write(pSource, static_cast<unsigned>(uSize)), uSize);
            uAt += uSize;
        }
        // Close flushes the last, partly filled block, so 0 here also means that this write
        // succeeded.
        EXPECT_EQ(file.Close(), 0);
    }
    // Read through the standard library, so that matching mistakes in the class's own writing and
    // reading cannot cancel out.
    std::ifstream stored(sPath, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()), model);

    CKFile file;
    ASSERT_TRUE(file.Open(sPath.c_str(), IKFile::eOpenRead, nullptr));
    ExerciseAgainstVector(file, model, false, 9, -1);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_TRUE(CKFile::Exist(sPath.c_str()));
    EXPECT_FALSE(CKFile::Exist(disk.Path("none.bin").c_str()));
    // Reuses the closed object: a failed Open returns false and leaves no handle for the
    // destructor to close.
    EXPECT_FALSE(file.Open(disk.Path("none.bin").c_str(), IKFile::eOpenRead, nullptr));
}

TEST(CKFile, ShortReadsAndTheEndOfTheFile)
{
    struct Case
    {
        char const* m_szWhat;
        int m_iStart;
        unsigned m_uCopied;
    };
    // Ten bytes in the file: starting at 6 leaves 4 to copy, starting at 10 leaves none.
    const Case cases[] = {{"4 left", 6, 4}, {"none left", 10, 0}};
    CKTestDisk disk;
    disk.m_Dir.Write("ten.bin", "0123456789");
    for (Case const& c : cases)
    {
        CKFile disk10;
        ASSERT_TRUE(disk10.Open(disk.Path("ten.bin").c_str(), IKFile::eOpenRead, nullptr));
        CFileInMem block;
        // The block lies directly on a string literal, so this test must not write through it;
        // both files are opened for reading.
        block.Create(const_cast<char*>("0123456789"), 10);
        CKFileMem mem10;
        ASSERT_TRUE(mem10.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
        for (IKFile* pFile : {static_cast<IKFile*>(&disk10), static_cast<IKFile*>(&mem10)})
        {
            ASSERT_EQ(pFile->Seek(c.m_iStart, IKFile::eSeekBegin), 0);
            char acBuffer[10];
            std::memset(acBuffer, '?', sizeof acBuffer);
            EXPECT_EQ(pFile->Read(acBuffer, 10), 10u) << c.m_szWhat;
            // The first part takes m_uCopied characters of 6789, all four or none, and zeros fill
            // the rest up to 10.
            EXPECT_EQ(std::string(acBuffer, 10), std::string("6789", c.m_uCopied) + std::string(10 - c.m_uCopied, '\0'))
                << c.m_szWhat;
            EXPECT_TRUE(pFile->HasReadError());
            // The error count gives the bytes that did arrive, 4 or 0, not the number that fell
            // short.
            EXPECT_EQ(pFile->GetReadErrorCount(), c.m_uCopied);
            EXPECT_EQ(pFile->Tell(), 10);
        }
        // To the length succeeds; one further fails and moves nothing.
        for (auto [pFile, iRefusal] : {std::pair<IKFile*, int>{&disk10, -1}, {&mem10, 1}})
        {
            // Starts from a known place, since the reads above left both files at 10.
            ASSERT_EQ(pFile->Seek(3, IKFile::eSeekBegin), 0);
            EXPECT_EQ(pFile->Seek(10, IKFile::eSeekBegin), 0);
            EXPECT_EQ(pFile->Seek(0, IKFile::eSeekFromEnd), 0);
            // Three back from the end of 10 is 7, the position the refused seeks below must
            // preserve.
            EXPECT_EQ(pFile->Seek(3, IKFile::eSeekFromEnd), 0);
            EXPECT_EQ(pFile->Tell(), 7);
            // The three refusals aim at 11 from the start, 11 by going 1 beyond the end, and -1 by
            // going 8 back from 7.
            EXPECT_EQ(pFile->Seek(11, IKFile::eSeekBegin), iRefusal);
            EXPECT_EQ(pFile->Seek(-1, IKFile::eSeekFromEnd), iRefusal);
            EXPECT_EQ(pFile->Seek(-8, IKFile::eSeekCurrent), iRefusal);
            EXPECT_EQ(pFile->Tell(), 7);
        }
    }
}

TEST(CKFile, AFileOpenedForWritingFailsCleanlyToGoBackToAnEarlierBlock)
{
    // The disk file system opens a written file without read access, so a
    // block cannot be loaded again: within the buffered block a writer goes
    // back and forth, beyond it the seek fails, and what was written stays.
    CKTestDisk disk;
    std::string const sPath = disk.Path("w.bin");
    Bytes model = RandomBytes(2 * c_iBlock + 10, 11);
    CKFile file;
    ASSERT_TRUE(file.Open(sPath.c_str(), IKFile::eOpenWrite, nullptr));
    // Writes 262150 of 262154 bytes, which leaves the first 6 bytes of block 2 in the buffer.
    ASSERT_EQ(file.Write(model.data(), static_cast<unsigned>(model.size() - 4)), model.size() - 4);
    // Six back from 262150 is 262144, the very first byte of the buffered block, so no earlier
    // block is needed.
    ASSERT_EQ(file.Seek(6, IKFile::eSeekFromEnd), 0);  // a placeholder patched within the block
    ASSERT_EQ(file.Write(model.data() + model.size() - 10, 6), 6u);
    ASSERT_EQ(file.Write(model.data() + model.size() - 4, 4), 4u);
    // Position 8 lies in block 0, which would have to be read from the disk again.
    EXPECT_EQ(file.Seek(8, IKFile::eSeekBegin), -1);
    EXPECT_EQ(file.Tell(), static_cast<int>(model.size()));
    // The failed seek must not spoil the file: the buffered tail still has to be written, and the
    // comparison below covers it.
    EXPECT_EQ(file.Close(), 0);
    std::ifstream stored(sPath, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()), model);
}
}  // namespace
