// The scene library's file systems for the game engine: registration, the
// "ZQB:" hand-over, chunk streams that share one game-engine file with its
// own fields, the seek methods, and two streamed files at once.
#include "K/KModules/KGL/KLwFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestDisk.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
// Checks that the scene library's streams and the game engine's own reads and writes can take
// turns on one file. The fixture points the file manager at a test disk, and WriteMixed stores a
// small file with a matrix chunk between two integers, which most tests then reopen. Opening with
// a stream passes through the file manager's hand-off slot, so the tests also look at that slot,
// at the limit of two open files and at the lock around the hand-over.
class CZqbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Disk.m_bOpen);
        m_World.m_Files.SetDataPath((m_Disk.m_Dir.m_path.string() + "/").c_str());
    }
    IKFile* Open(char const* a_szName, IKFile::EOpenFlags a_eFlags, bool a_bStream = true)
    {
        return m_World.m_Files.OpenFile(a_szName, a_eFlags, CFileIOManager::eFileDisk, CFileIOManager::ePathData,
                                        a_bStream, -1, nullptr);
    }
    // u32 1, a matrix chunk, u32 2: the file's fields around an embedded chunk.
    void WriteMixed(char const* a_szName)
    {
        IKFile* pFile = Open(a_szName, IKFile::eOpenWrite);
        ASSERT_NE(pFile, nullptr);
        ASSERT_NE(pFile->m_pLwStream, nullptr);
        uint32_t u32One = 1, u32Two = 2;
        pFile->Write(&u32One, 4);
        LwMatrix matrix;
        LwMatrixSetIdentity(&matrix);
        matrix.pos = {3.0f, 4.0f, 5.0f};
        // The chunk goes through the "ZQB:" write callback into pFile itself, so the next plain
        // Write lands right behind it.
        ASSERT_NE(LwMatrixStreamWrite(&matrix, pFile->m_pLwStream), nullptr);
        pFile->Write(&u32Two, 4);
        EXPECT_EQ(m_World.m_Files.CloseFile(pFile), 0);
    }

    CKTestWorld m_World;
    CKTestDisk m_Disk;
};

TEST_F(CZqbTest, BothFileSystemsRegisterOnceAndTheStandardOneIsTheDefault)
{
    EXPECT_NE(g_pLwFileSys, nullptr);
    EXPECT_NE(g_pZqbFileSys, nullptr);
    EXPECT_EQ(LtFSManagerGetDefaultFileSystem(), g_pLwFileSys);
    EXPECT_EQ(LtFSManagerGetFileSystemFromFileName("zqb:"), g_pZqbFileSys);
    // Refused because the name "ZQB" is registered already; the different device name does not
    // help.
    EXPECT_EQ(ZQBFSystemInit(1, "ZQB2:", "ZQB"), nullptr);
    EXPECT_EQ(LtFSManagerGetFileSystemFromName("ZQB"), g_pZqbFileSys);
    EXPECT_TRUE(SyncAllFileSystems());
    // The standard system is present here, so this 2 comes from the library and not from the
    // fallback for a missing system.
    EXPECT_EQ(GetLtFileSystemStatus(), 2);

    // No pending file: the open fails with status 3, and so does the stream.
    LtFile* pRecord = ZQBFSystemGetFileObject(g_pZqbFileSys, 0);
    ASSERT_NE(pRecord, nullptr);
    // Two files per system make 2 the first index out of range.
    EXPECT_EQ(ZQBFSystemGetFileObject(g_pZqbFileSys, 2), nullptr);
    EXPECT_EQ(ZqbFileOpenFunc(g_pZqbFileSys, pRecord, "ZQB:", 1), 3);
    EXPECT_EQ(LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, "ZQB:"), nullptr);
    EXPECT_FALSE(LwFexist("ZQB:GAME.KWN")) << "the device has no file by name";

    struct Case
    {
        unsigned m_uCode;
        bool m_bRetry;
    };
    // The status is 2, outside 3 to 7: code 200 is retried, 0xFFFFFFFF is not, and a code with no
    // rule of its own is.
    for (Case c : {Case{200, true}, Case{0xFFFFFFFF, false}, Case{5, true}})
    {
        EXPECT_EQ(CKFileTrcRetryFunc(nullptr, c.m_uCode, nullptr), c.m_bRetry) << c.m_uCode;
    }
}

TEST_F(CZqbTest, ChunkStreamsAndTheFilesOwnFieldsShareOnePosition)
{
    WriteMixed("MIX.KWN");
    IKFile* pFile = Open("MIX.KWN", IKFile::eOpenRead);
    ASSERT_NE(pFile, nullptr);
    ASSERT_NE(pFile->m_pLwStream, nullptr);
    uint32_t u32Field = 0;
    ASSERT_EQ(pFile->Read(&u32Field, 4), 4u);
    EXPECT_EQ(u32Field, 1u);
    LwMatrix matrix;
    // The search starts at byte 4, where the plain Read stopped, because the stream reads at the
    // file's own position.
    ASSERT_TRUE(LwStreamFindChunk(pFile->m_pLwStream, lwID_MATRIX, nullptr, nullptr));
    ASSERT_NE(LwMatrixStreamRead(pFile->m_pLwStream, &matrix), nullptr);
    EXPECT_EQ(matrix.pos.z, 5.0f);
    int iChunkEnd = pFile->Tell();
    // Only the second 4-byte integer is left, so the stream has read nothing beyond its chunk.
    EXPECT_EQ(iChunkEnd, pFile->GetFileLength() - 4);
    // Closing the stream leaves the file open where the chunk ended.
    LwStreamClose(pFile->m_pLwStream, nullptr);
    // The stream is gone, so the pointer must not be left for CloseFile to find.
    pFile->m_pLwStream = nullptr;
    EXPECT_EQ(pFile->Tell(), iChunkEnd);
    ASSERT_EQ(pFile->Read(&u32Field, 4), 4u);
    EXPECT_EQ(u32Field, 2u);
    EXPECT_FALSE(pFile->HasReadError());
    EXPECT_EQ(m_World.m_Files.CloseFile(pFile), 0);
}

TEST_F(CZqbTest, SeekMethodsReadsAndTheEnd)
{
    WriteMixed("MIX.KWN");
    IKFile* pFile = Open("MIX.KWN", IKFile::eOpenRead);
    ASSERT_NE(pFile, nullptr);
    // This is the "ZQB:" record inside the stream; library calls on it end up in the callbacks.
    LtFile* pRecord = pFile->m_pLwStream->Type.file;
    int iLength = pFile->GetFileLength();
    struct Case
    {
        int m_iOffset;
        int m_iOrigin;  // LwFseek's: 0 start, 1 current, 2 end
        int m_iResult;
        int m_iPosition;
    };
    // The cases run in order, each from where the last one stopped: 8, then 8 + 3 = 11, then 4
    // before the end, then the end. The last two aim 4 past the end and 1 before the start; both
    // are refused and the position stays at the end.
    const Case cases[] = {{8, 0, 0, 8}, {3, 1, 0, 11}, {-4, 2, 0, iLength - 4}, {0, 2, 0, iLength},
                          {4, 2, -1, iLength}, {-1, 0, -1, iLength}};
    for (Case const& c : cases)
    {
        EXPECT_EQ(LwFseek(pRecord, c.m_iOffset, c.m_iOrigin), c.m_iResult) << c.m_iOffset << " " << c.m_iOrigin;
        EXPECT_EQ(pFile->Tell(), c.m_iPosition);
        EXPECT_EQ(LwFtell(pRecord), c.m_iPosition);
    }
    // A read past the end answers what was there; the record follows the file.
    ASSERT_EQ(pFile->Seek(2, IKFile::eSeekFromEnd), 0);
    uint8_t au8Buffer[8];
    // Two bytes are left, so 2 of the 8 asked for are reported.
    EXPECT_EQ(LwFread(au8Buffer, 1, 8, pRecord), 2u);
    EXPECT_TRUE(LwFeof(pRecord));
    EXPECT_EQ(pRecord->m_iPosition, iLength);
    EXPECT_EQ(m_World.m_Files.CloseFile(pFile), 0);
}

TEST_F(CZqbTest, TwoStreamedFilesAtOnceAndAThirdWithoutAStream)
{
    WriteMixed("MIX.KWN");
    IKFile* apFiles[3];
    for (IKFile*& pFile : apFiles)
    {
        pFile = Open("MIX.KWN", IKFile::eOpenRead, true);
        // pFile refers to the array element itself, so comparing addresses singles out the third
        // open, which is expected to fail.
        if (&pFile != &apFiles[2])
        {
            ASSERT_NE(pFile, nullptr);
        }
    }
    EXPECT_NE(apFiles[0]->m_pLwStream, nullptr);
    EXPECT_NE(apFiles[1]->m_pLwStream, nullptr);
    // The disk system's two files are taken: the third cannot open at all.
    EXPECT_EQ(apFiles[2], nullptr);
    EXPECT_EQ(m_World.m_Files.m_pStreamHandOff, nullptr);
    // Gives back one disk file and one "ZQB:" record, which the next open takes again.
    m_World.m_Files.CloseFile(apFiles[1]);

    // A memory file takes no disk file: with both "ZQB:" files busy it opens without a stream.
    IKFile* pStreamed = Open("MIX.KWN", IKFile::eOpenRead, true);
    ASSERT_NE(pStreamed, nullptr);
    CFileInMem block;
    // The cast only satisfies Create's parameter type; the block is opened for reading, so the
    // literal is not written to.
    block.Create(const_cast<char*>("abcd"), 4);
    // For a memory file the name argument carries the address of the CFileInMem, so block has to
    // outlive pMemory.
    IKFile* pMemory = m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenRead,
                                               CFileIOManager::eFileMemory, CFileIOManager::ePathData, true, -1, nullptr);
    ASSERT_NE(pMemory, nullptr);
    // Lacking a free "ZQB:" record costs the file its stream, not the open itself.
    EXPECT_EQ(pMemory->m_pLwStream, nullptr);
    EXPECT_EQ(m_World.m_Files.m_pStreamHandOff, nullptr) << "no stale file waits in the slot";
    char acText[4];
    EXPECT_EQ(pMemory->Read(acText, 4), 4u);
    EXPECT_EQ(std::string(acText, 4), "abcd");
    for (IKFile* pFile : {apFiles[0], pStreamed, pMemory})
    {
        m_World.m_Files.CloseFile(pFile);
    }
}

TEST_F(CZqbTest, AnOpenerWaitsWhileAnotherHoldsTheHandOver)
{
    WriteMixed("MIX.KWN");
    // Holding the file manager's mutex here stands in for another thread in the middle of an open.
    m_World.m_Files.m_oMutex.Lock();
    std::atomic<IKFile*> pOpened{nullptr};
    std::atomic<bool> bDone{false};
    std::thread opener([&] {
        pOpened = Open("MIX.KWN", IKFile::eOpenRead, true);
        // Set after OpenFile has returned, so a false value means the opener is not through yet.
        bDone = true;
    });
    // Gives the opener time to reach the lock; an open that did not wait would normally be
    // finished by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bDone) << "the opener must wait for the hand-over slot's lock";
    // Must come before the join, or both threads would wait for each other forever.
    m_World.m_Files.m_oMutex.Unlock();
    opener.join();
    ASSERT_NE(pOpened.load(), nullptr);
    EXPECT_NE(pOpened.load()->m_pLwStream, nullptr);
    m_World.m_Files.CloseFile(pOpened);
}
}  // namespace
