// The file-system manager, the standard file system and the case-insensitive
// path resolver.
#include "SceneLib/tool/fsyst/LtFSManager.h"
#include "SceneLib/tool/fsyst/LtCWFSystem.h"
#include "SceneLib/tool/fsyst/LtPathCase.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwFile.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// Runs the manager, the standard file system and the path resolver against real files in a test
// folder and checks results, file records, error codes and diagnostics. The fixture opens a
// manager with room for two file systems, then registers the standard one as the default and a
// recording one behind "ZQB:". The standard pool holds a single file, so a test has to close its
// file before opening another there, and reuse or exhaustion of a slot shows at once. Callbacks
// are plain function pointers that cannot carry captures, so they append to globals that are
// cleared before use.
std::vector<LwInt32> g_errors;

// Once registered, m_pStd and m_pZqb belong to the manager, so a test that unregisters one sets
// its pointer to null. TearDown runs before the members are destroyed, which means the manager
// closes while the engine and the folder still exist.
struct LtFSManagerTest : ::testing::Test {
    LwTestEngine m_engine;
    LtTestDir m_dir;
    LtFileSystem *m_pStd = nullptr;
    LtFileSystem *m_pZqb = nullptr;

    void SetUp() override {
        g_errors.clear();
        ASSERT_TRUE(LtFSManagerOpen(2, 0));
        LtFSManagerSetCallBack(1, [](LwInt32 code) { g_errors.push_back(code); });
        // With an empty device name it cannot be chosen by prefix, because a prefix taken from a
        // file name holds at least the colon. File names reach it as the default.
        m_pStd = LtCWFSystemInit(1, nullptr, 0, "", "std");
        ASSERT_NE(m_pStd, nullptr);
        ASSERT_TRUE(LtFSManagerRegister(m_pStd));
        LtFSManagerSetDefaultFileSystem(m_pStd);
        m_pZqb = LtRecordingFS::Create("ZQB", "ZQB:", 1);
        ASSERT_NE(m_pZqb, nullptr);
        ASSERT_TRUE(LtFSManagerRegister(m_pZqb));
        // Both registrations looked up their own name first and reported code 6 when it was not
        // found, so the list is emptied again before the test body.
        g_errors.clear();
    }
    // Does nothing when the test has already closed the manager.
    void TearDown() override { LtFSManagerClose(); }
};

TEST_F(LtFSManagerTest, PrefixChoosesTheFileSystemCaseInsensitively) {
    struct Case { const char *name; LtFileSystem *LtFSManagerTest::*fs; };
    const Case cases[] = {
        {"ZQB:level.kwn", &LtFSManagerTest::m_pZqb},
        {"zqb:level.kwn", &LtFSManagerTest::m_pZqb},
        {"level.kwn", &LtFSManagerTest::m_pStd},
        {"QQ:level.kwn", &LtFSManagerTest::m_pStd},
        {"a:ZQB:x", &LtFSManagerTest::m_pStd},   // "a:" then "a:ZQB:": neither is a device name
    };
    for (const Case &c : cases)
        EXPECT_EQ(LtFSManagerGetFileSystemFromFileName(c.name), this->*c.fs) << c.name;
    // An unknown device such as "QQ:" falls back to the default, and that is not reported as an
    // error.
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(LtFSManagerTest, SecondColonIsTriedAfterTheFirst) {
    // Closing frees the fixture's two file systems and clears the default, so m_pStd and m_pZqb
    // must not be used in the rest of this test.
    LtFSManagerClose();
    LtFSManagerOpen(0, 0);
    LtFileSystem *pLong = LtRecordingFS::Create("long", "AB:CD:", 1);
    ASSERT_TRUE(LtFSManagerRegister(pLong));
    // Tried first as "ab:" with 3 characters, then as "ab:cd:" with 6, which equals the device
    // name when case is ignored.
    EXPECT_EQ(LtFSManagerGetFileSystemFromFileName("ab:cd:file"), pLong);
    EXPECT_EQ(LtFSManagerGetFileSystemFromFileName("ab:file"), nullptr);   // no default
    // With its colon this prefix has 501 characters, so the length comparison alone rules out the
    // 6-character device name.
    std::string longPrefix(500, 'x');
    EXPECT_EQ(LtFSManagerGetFileSystemFromFileName((longPrefix + ":f").c_str()), nullptr);
}

TEST_F(LtFSManagerTest, RegistrationLimitsAndNames) {
    // The limit of 2 is reached.
    LtFileSystem *pThird = LtCWFSystemInit(1, nullptr, 0, "C:", "third");
    EXPECT_EQ(pThird, nullptr);
    // Code 5 is ltFSERRNOTREGISTRABLE. The refusal already comes from the creator, before there is
    // a record to register.
    EXPECT_EQ(g_errors, std::vector<LwInt32>{5});

    // This brings the count down to 1, so the refusals that follow are due to the names and not to
    // the limit.
    LtFSManagerUnregister(m_pZqb);
    m_pZqb = nullptr;
    g_errors.clear();
    EXPECT_EQ(LtCWFSystemInit(1, nullptr, 0, "D:", "std"), nullptr);   // name in use
    EXPECT_EQ(LtCWFSystemInit(1, nullptr, 0, "D:", "eightchr"), nullptr);   // longer than 7
    // Seven characters and the terminator fill the 8 characters of m_acName exactly.
    LtFileSystem *pSeven = LtCWFSystemInit(1, nullptr, 0, "D:", "sevench");
    ASSERT_NE(pSeven, nullptr);
    EXPECT_STREQ(pSeven->m_acName, "sevench");
    EXPECT_TRUE(LtFSManagerRegister(pSeven));
    EXPECT_EQ(LtFSManagerGetFileSystemFromName("sevench"), pSeven);
    // File system names are case-sensitive, unlike device prefixes.
    EXPECT_EQ(LtFSManagerGetFileSystemFromName("SEVENCH"), nullptr);
}

TEST_F(LtFSManagerTest, ExhaustedPoolSetsLastErrorButExistenceStillAnswers) {
    m_dir.Write("a.bin", "0123456789");
    m_dir.Write("b.bin", "x");
    LtFile *pFile = LwFopen((m_dir / "a.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(LwFopen((m_dir / "b.bin").c_str(), "rb"), nullptr);
    // Code 8 is ltFSERRNOFREEFILE. It is both kept in the manager record and sent to the callback.
    EXPECT_EQ(_ltGetFSManager()->m_iLastError, 8);
    EXPECT_EQ(g_errors, std::vector<LwInt32>{8});
    // The pool is busy, yet an existing file is reported as existing.
    EXPECT_EQ(LwFexist((m_dir / "b.bin").c_str()), 1);
    EXPECT_EQ(LwFexist((m_dir / "none.bin").c_str()), 0);
    LwFclose(pFile);
    // The close gave the only slot back, so the open that failed above now succeeds.
    EXPECT_NE(pFile = LwFopen((m_dir / "b.bin").c_str(), "rb"), nullptr);
    LwFclose(pFile);
}

TEST_F(LtFSManagerTest, StandardFileSystemReadsAtTheEnd) {
    m_dir.Write("hundred.bin", std::string(100, 'h'));
    LtFile *pFile = LwFopen((m_dir / "hundred.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_iPosition, 0);
    EXPECT_EQ(pFile->m_iLength, 100);
    ASSERT_EQ(LwFseek(pFile, 95, 0), 0);
    char buffer[10];
    // From 95, only 5 of the 10 requested bytes lie before the length of 100, so the read returns
    // 5 and the position stops at 100.
    EXPECT_EQ(LwFread(buffer, 1, 10, pFile), 5u);
    EXPECT_EQ(LwFtell(pFile), 100);
    EXPECT_EQ(LwFeof(pFile), 1);
    // Relative to 100 this would land at -900, before the start of the file.
    EXPECT_EQ(LwFseek(pFile, -1000, 1), -1);   // a failed seek is reported and changes nothing
    EXPECT_EQ(LwFtell(pFile), 100);
    LwFclose(pFile);

    // The same pool slot opened again starts at 0, not where the last file stood.
    m_dir.Write("short.bin", "abc");
    LtFile *pAgain = LwFopen((m_dir / "short.bin").c_str(), "rb");
    // With a pool of one the same record has to come back, which is what gives the two checks
    // after it their meaning.
    ASSERT_EQ(pAgain, pFile);
    EXPECT_EQ(LwFtell(pAgain), 0);
    EXPECT_EQ(LwFeof(pAgain), 0);
    LwFclose(pAgain);
}

TEST_F(LtFSManagerTest, StandardFileSystemModesBackslashesAndCase) {
    LtFile *pFile = LwFopen((m_dir / "Sub\\Out.BIN").c_str(), "wb");   // no folder yet
    EXPECT_EQ(pFile, nullptr);
    m_dir.Write("Sub/keep.txt", "");
    pFile = LwFopen((m_dir / "sub\\Out.BIN").c_str(), "wb");   // folder found ignoring case
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(LwFwrite("abc", 1, 3, pFile), 3u);
    LwFclose(pFile);
    // The folder keeps its spelling on disk, while the new file takes the spelling that was asked
    // for.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Sub/Out.BIN"));

    pFile = LwFopen((m_dir / "SUB/out.bin").c_str(), "ab");   // flags 0xE: append to the existing file
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(LwFtell(pFile), 3);   // appending stands at the end
    LwFwrite("de", 1, 2, pFile);
    // The 3 bytes already there plus the 2 appended: position and length both have to reach 5.
    EXPECT_EQ(LwFtell(pFile), 5);
    EXPECT_EQ(pFile->m_iLength, 5);
    LwFclose(pFile);
    pFile = LwFopen((m_dir / "sub/OUT.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    char text[8] = {};
    EXPECT_EQ(LwFread(text, 1, 8, pFile), 5u);
    EXPECT_STREQ(text, "abcde");
    LwFclose(pFile);

    // The last component alone has 300 characters, above the 255 of ltCWFSMAXNAME.
    std::string tooLong = m_dir / (std::string(300, 'n'));
    EXPECT_EQ(LwFopen(tooLong.c_str(), "wb"), nullptr);
    EXPECT_EQ(LwFexist(tooLong.c_str()), 0);
}

TEST_F(LtFSManagerTest, AppendingFileAgreesWithItsRecordBeforeTheFirstWrite) {
    m_dir.Write("log.bin", "abc");
    LtFile *pFile = LwFopen((m_dir / "log.bin").c_str(), "ab");
    ASSERT_NE(pFile, nullptr);
    // The C standard leaves open whether an appending stream first stands at the start or the end
    // of the file. A relative seek before any write therefore shows whether the C file and the
    // record agree: from 3, -1 has to give 2.
    EXPECT_EQ(LwFseek(pFile, -1, 1), 0);   // relative, before any write: lands at 2
    EXPECT_EQ(LwFtell(pFile), 2);
    EXPECT_EQ(LwFseek(pFile, 1, 1), 0);
    EXPECT_EQ(LwFtell(pFile), 3);
    EXPECT_EQ(LwFwrite("de", 1, 2, pFile), 2u);
    // From 5 this lands at 2, but a C stream opened for appending writes at the end wherever it
    // stands. The next byte therefore goes to offset 5, and position and length become 6.
    EXPECT_EQ(LwFseek(pFile, -3, 1), 0);
    EXPECT_EQ(LwFwrite("f", 1, 1, pFile), 1u);   // still appended at the end
    EXPECT_EQ(LwFtell(pFile), 6);
    EXPECT_EQ(pFile->m_iLength, 6);
    LwFclose(pFile);
    pFile = LwFopen((m_dir / "log.bin").c_str(), "rb");
    char text[8] = {};
    EXPECT_EQ(LwFread(text, 1, 8, pFile), 6u);
    EXPECT_STREQ(text, "abcdef");
    LwFclose(pFile);
}

// The arguments of one callback, kept so that they can be compared after the trigger returns.
struct Outstanding {
    LtFile *pFile;
    LwInt32 iValue, iStatus, iOperation;
    void *pUserData;
};
std::vector<Outstanding> g_outstanding;
void NoteOutstanding(LtFile *pFile, LwInt32 iValue, LwInt32 iStatus, LwInt32 iOperation, void *pUserData) {
    g_outstanding.push_back({pFile, iValue, iStatus, iOperation, pUserData});
}

TEST_F(LtFSManagerTest, AsynchronousOpensAndSeeksReportTheirOutstandingOperation) {
    m_dir.Write("async.bin", "0123456789");
    g_outstanding.clear();
    int userData = 0;
    LtFile *pFile = LtFSManagerFOpen((m_dir / "async.bin").c_str(), ltFILEFLAGREAD | ltFILEFLAGASYNC, NoteOutstanding,
                                     &userData);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_iAsync, 1);
    EXPECT_EQ(pFile->m_iStatus, ltFILESTATUSBUSY);
    EXPECT_EQ(pFile->m_iPendingOp, ltFILEOPOPEN);
    // Set by hand so that the value passed to the callback is known: 10 is expected back as
    // iValue.
    pFile->m_iResultBytes = 10;
    ltFSTriggerFileOutstandingOpCallback(pFile);
    ltFSTriggerFileOutstandingOpCallback(pFile);   // nothing pending any more
    ASSERT_EQ(g_outstanding.size(), 1u);
    EXPECT_EQ(g_outstanding[0].iValue, 10);
    EXPECT_EQ(g_outstanding[0].iStatus, ltFILESTATUSBUSY);
    EXPECT_EQ(g_outstanding[0].iOperation, ltFILEOPOPEN);
    EXPECT_EQ(g_outstanding[0].pUserData, &userData);

    // A seek is pending too, and reports the position it reached; reads still see the bytes.
    ASSERT_EQ(LwFseek(pFile, 4, 0), 0);
    EXPECT_EQ(pFile->m_iPendingOp, ltFILEOPSEEK);
    ltFSTriggerFileOutstandingOpCallback(pFile);
    ASSERT_EQ(g_outstanding.size(), 2u);
    EXPECT_EQ(g_outstanding[1].iValue, 4);
    EXPECT_EQ(g_outstanding[1].iOperation, ltFILEOPSEEK);
    EXPECT_EQ(pFile->m_iPendingOp, ltFILEOPNONE);
    char c = 0;
    EXPECT_EQ(LwFread(&c, 1, 1, pFile), 1u);
    EXPECT_EQ(c, '4');
    LwFclose(pFile);

    // A file system that defaults to asynchronous makes every open so; a
    // synchronous file reports nothing.
    LtFileSystemDefaultToAsync(m_pStd, 1);
    pFile = LwFopen((m_dir / "async.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_iAsync, 1);
    EXPECT_EQ(pFile->m_iPendingOp, ltFILEOPOPEN);
    LwFclose(pFile);
    LtFileSystemDefaultToAsync(m_pStd, 0);
    // The slot was asynchronous in its previous use. The count staying at 2 shows that neither
    // this open nor the seek left an operation to report.
    pFile = LwFopen((m_dir / "async.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    LwFseek(pFile, 2, 0);
    ltFSTriggerFileOutstandingOpCallback(pFile);
    EXPECT_EQ(g_outstanding.size(), 2u);
    LwFclose(pFile);
}

std::vector<std::pair<LtFile *, LwInt32>> g_synced;
std::vector<LtFile *> g_aborted;

TEST_F(LtFSManagerTest, SyncCancelAndStatusReachTheFileSystemOperations) {
    g_synced.clear();
    g_aborted.clear();
    // Lambdas without captures convert to the plain function pointers of the operation table, so
    // single operations can be replaced on a live file system.
    m_pZqb->m_fpSync = [](LtFile *pFile, LwInt32 iBlocking) { g_synced.push_back({pFile, iBlocking}); };
    m_pZqb->m_fpAbort = [](LtFile *pFile) { g_aborted.push_back(pFile); };
    // 42 is not an LtFileStatus value, so seeing it later proves that the answer came from this
    // operation.
    m_pZqb->m_fpGetStatus = [](LtFile *) -> LwInt32 { return 42; };

    LtFSManagerSyncAllFiles();   // no file open: nothing to sync
    EXPECT_TRUE(g_synced.empty());
    LtFile *pZqb = LwFopen("ZQB:data", "wb");
    ASSERT_NE(pZqb, nullptr);
    m_dir.Write("std.bin", "x");
    LtFile *pStd = LwFopen((m_dir / "std.bin").c_str(), "rb");   // a file system without sync
    ASSERT_NE(pStd, nullptr);
    LtFSManagerSyncAllFiles();
    LtFSManagerSyncAllFilesOnFileSystem(m_pZqb);
    LtFSManagerSyncAllFilesOnFileSystemBlocking(m_pZqb);
    LtFSManagerSyncAllFilesOnFileSystemBlocking(m_pStd);
    // One entry for each of the three calls that reach pZqb, in order, and only the last one is
    // blocking.
    EXPECT_EQ(g_synced, (std::vector<std::pair<LtFile *, LwInt32>>{{pZqb, 0}, {pZqb, 0}, {pZqb, 1}}));

    LwFAsyncCancel(pZqb);
    LwFAsyncCancel(pStd);   // no abort operation: nothing happens
    EXPECT_EQ(g_aborted, std::vector<LtFile *>{pZqb});
    EXPECT_EQ(LwFGetFileStatus(pZqb), 42);
    EXPECT_EQ(LwFGetFileStatus(pStd), ltFILESTATUSIDLE);   // no status operation: the file's own
    LwFclose(pZqb);
    LwFclose(pStd);
}

TEST(LtPathCase, ResolvesEachComponentAndPrefersExactNames) {
    LtTestDir dir;
    dir.Write("Data/Level1/MAP.kwn", "m");
    // The two names differ only in case, so the folder has to be on a case-sensitive disk.
    // Elsewhere the second write would replace the first file.
    dir.Write("Data/Level1/map.KWN", "n");
    char out[256];
    EXPECT_TRUE(_ltFSResolvePathCase((dir / "data/level1/Map.kwn").c_str(), out, sizeof out, 0));
    // Capital letters come before small ones in byte order, which makes MAP.kwn the smaller name.
    EXPECT_EQ(std::string(out), dir / "Data/Level1/MAP.kwn");   // smallest of the case variants
    EXPECT_TRUE(_ltFSResolvePathCase((dir / "Data/Level1/map.KWN").c_str(), out, sizeof out, 0));
    EXPECT_EQ(std::string(out), dir / "Data/Level1/map.KWN");   // exact path wins
    // A folder in the middle of the path is missing, so the result is false even with a last
    // argument of 1, and the path comes back as given, with "data" left uncorrected.
    EXPECT_FALSE(_ltFSResolvePathCase((dir / "data/none/map.kwn").c_str(), out, sizeof out, 1));
    EXPECT_EQ(std::string(out), dir / "data/none/map.kwn");
    // With 1 as the last argument a missing final component is accepted: the folder resolves to
    // Data and the new name is kept as written.
    EXPECT_TRUE(_ltFSResolvePathCase((dir / "DATA/new.kwn").c_str(), out, sizeof out, 1));
    EXPECT_EQ(std::string(out), dir / "Data/new.kwn");
    // "abc" needs 4 characters with its terminator, one more than the 3 offered, and the output is
    // left empty rather than cut short.
    EXPECT_FALSE(_ltFSResolvePathCase("abc", out, 3, 0));
    EXPECT_STREQ(out, "");
}

TEST(LtFSBuildFileName, FitsOrRefuses) {
    char buffer[8];
    // "ab:" and "c/d" make 6 characters, 7 with the terminator: a size of 7 just fits and 6 is
    // refused. The slash becomes the separator that was passed in.
    EXPECT_EQ(_ltFSBuildFileName(buffer, 7, "ab:", "c/d", '\\'), buffer);
    EXPECT_STREQ(buffer, "ab:c\\d");
    EXPECT_EQ(_ltFSBuildFileName(buffer, 6, "ab:", "c/d", '\\'), nullptr);
    // Only the first colon ends the device prefix; later ones belong to the file name.
    EXPECT_STREQ(_ltGetFileNameFromDeviceName("ZQB:x:y"), "x:y");
    EXPECT_STREQ(_ltGetFileNameFromDeviceName("plain"), "plain");
}

// A folder opens for reading with the C library, with no bytes and a length
// of about 2^63 that stream bounds would trust, and opening a pipe waits for
// its other end: neither is opened, and the slot stays free.
TEST_F(LtFSManagerTest, OnlyRegularFilesAreOpened) {
    m_dir.Write("Folder/inside.bin", "x");
    ASSERT_EQ(mkfifo((m_dir / "Pipe").c_str(), 0600), 0);
    // The names differ in case from those on disk, so the refusal has to hold for what the
    // case-insensitive lookup finds.
    for (const char *pName : {"folder", "pipe"}) {
        for (const char *pMode : {"rb", "wb", "ab"})
            EXPECT_EQ(LwFopen((m_dir / pName).c_str(), pMode), nullptr) << pName << " " << pMode;
        EXPECT_EQ(LwFexist((m_dir / pName).c_str()), 0) << pName;
    }
    // Six refused opens came before this one. With a single slot it can succeed only if none of
    // them kept it.
    LtFile *pFile = LwFopen((m_dir / "folder/inside.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_iLength, 1);
    LwFclose(pFile);
}

// The manager's own texts, each after the step that leaves it.
TEST_F(LtFSManagerTest, DiagnosticsNameTheFileSystem) {
    m_dir.Write("one.bin", "1");
    LtFile *pOpen = nullptr;
    LtFileSystem *pNew = nullptr;
    struct Step {
        std::function<void()> run;
        const char *text;
    };
    // The steps run in order and build on one another: the third frees a place for the file system
    // that the fifth registers, and the last closes the manager.
    const Step steps[] = {
        {[] { LtFSManagerOpen(2, 0); }, "The file system manager is already opened"},
        {[] { EXPECT_EQ(LtCWFSystemInit(1, nullptr, 0, "C:", "third"), nullptr); },
         "FileSystem third Failed to Initialise (file system is not registrable)"},
        {[&] {
             LtFSManagerUnregister(m_pZqb);
             m_pZqb = nullptr;
             ASSERT_NE(pNew = LtCWFSystemInit(1, nullptr, 0, "D:", "new"), nullptr);
         },
         "FileSystem new Successfully Initialised"},
        {[&] { EXPECT_FALSE(LtFSManagerRegister(m_pStd)); },   // below the limit again
         "FileSystem std Failed to Register (a file system with the same name is already registered)"},
        {[&] { EXPECT_TRUE(LtFSManagerRegister(pNew)); }, "FileSystem new Successfully Registered"},
        {[&] {
             ASSERT_NE(pOpen = LwFopen((m_dir / "one.bin").c_str(), "rb"), nullptr);
             LtFSManagerClose();   // the list, newest first, ends with the standard one
         },
         "Number of opened files on std (device name: ): 1"},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_STREQ(_lwdbGetDiagnostic(), step.text);
    }
}

// The pool goes with the unregistered record, so files still open on it are
// closed first: their C file and read buffer are not left behind.
TEST_F(LtFSManagerTest, UnregisteringClosesTheFilesStillOpen) {
    m_dir.Write("open.bin", "abc");
    const size_t uLiveBefore = LwTestMemory::s_Live.size();
    LtFile *pFile = LwFopen((m_dir / "open.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    ASSERT_NE(pFile->m_pBuffer, nullptr);
    // The open adds one live allocation, the read buffer.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLiveBefore + 1);
    LtFSManagerUnregister(m_pStd);   // frees its record, pool and device name
    m_pStd = nullptr;
    // The record, the pool and the device name were already counted in uLiveBefore, so freeing
    // them goes 3 below it. A read buffer left behind would make it only 2 below.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLiveBefore - 3);
    EXPECT_EQ(LtFSManagerGetDefaultFileSystem(), nullptr);
}

TEST(LtFSManagerLifecycle, OpenWithoutManagerOrFileSystemsFails) {
    LwTestEngine engine;
    EXPECT_EQ(LtFSManagerFOpen("x", 1, nullptr, nullptr), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "The file system manager hasn't been initialised.");
    LtFSManagerOpen(0, 7);
    EXPECT_EQ(LtFSManagerIsMediaOnBoard(), 7);
    EXPECT_EQ(LtFSManagerFOpen("x", 1, nullptr, nullptr), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "There are no file system registered.");
    // Static, so that the lambdas below can use it without a capture.
    static std::vector<std::string> s_notes;
    LtFileSystem *pFS = LtRecordingFS::Create("rec", "R:", 2);
    // Both callbacks are set before registration, because LtFSManagerRegister itself sends the
    // type 1 notification.
    LtFileSystemSetCallBack(pFS, 1, [](const LwChar *n) { s_notes.push_back(std::string("+") + n); });
    LtFileSystemSetCallBack(pFS, 2, [](const LwChar *n) { s_notes.push_back(std::string("-") + n); });
    EXPECT_TRUE(LtFSManagerRegister(pFS));
    // Refused at the name check, before the notification, so "+rec" is noted only once.
    EXPECT_FALSE(LtFSManagerRegister(pFS));   // same name again
    LtFile *pFile = LtFSManagerFOpen("R:new", ltFILEFLAGWRITE, nullptr, nullptr);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_iOpenMode, 2);
    LtFSManagerClose();   // closes the open file and frees the file system
    EXPECT_EQ(s_notes, (std::vector<std::string>{"+rec", "-rec"}));
}

} // namespace
