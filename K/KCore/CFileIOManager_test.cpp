// The file manager: paths and name helpers, the kinds of files it opens and
// the flags it refuses, the stdio-like calls.
#include "K/KCore/CFileIOManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestDisk.h"

namespace
{
// Needs neither disk nor engine: the manager stands alone and the helpers only work on text.
TEST(CFileIOManager, PathsAndNames)
{
    CFileIOManager files;
    files.SetDataPath("Data\\");

    char szPath[CFileIOManager::c_iPathSize];
    struct Case
    {
        char const* m_szName;
        CFileIOManager::EPathType m_ePath;
        char const* m_szResult;
    };
    // In order: base added, base already present, colon in the name, and two cases where the base
    // is empty.
    const Case cases[] = {
        {"GAME.KWN", CFileIOManager::ePathData, "Data\\GAME.KWN"},
        {"Data\\GAME.KWN", CFileIOManager::ePathData, "Data\\GAME.KWN"},
        {"ZQB:", CFileIOManager::ePathData, "ZQB:"},
        {"GAME.KWN", CFileIOManager::ePathUnchanged, "GAME.KWN"},
        {"GAME.KWN", CFileIOManager::ePathExecutable, "GAME.KWN"},  // no executable path is ever set
    };
    for (Case const& c : cases)
    {
        EXPECT_TRUE(files.CreateFullPath(szPath, c.m_szName, c.m_ePath));
        EXPECT_STREQ(szPath, c.m_szResult) << c.m_szName;
    }
    // 1020 characters and the five of "Data\" make 1025, over the limit of 1023, so the output
    // must come back empty.
    EXPECT_FALSE(files.CreateFullPath(szPath, std::string(1020, 'n').c_str(), CFileIOManager::ePathData));
    EXPECT_STREQ(szPath, "");

    // The array is larger than its text because SetSavePath writes the added backslash into it.
    char szSave[16] = "Saves";
    files.SetSavePath(szSave);
    EXPECT_STREQ(szSave, "Saves\\");
    EXPECT_STREQ(files.GetSavePath(), "Saves\\");

    char szA[64], szB[64];
    CFileIOManager::GetPathFolder("a/b\\c.txt", szA);
    EXPECT_STREQ(szA, "a/b\\");
    CFileIOManager::GetPathName("a/b\\c.txt", szA);
    EXPECT_STREQ(szA, "c.txt");
    CFileIOManager::SplitFileNameExt("dir\\tex.old.tga", szA, szB);
    EXPECT_STREQ(szA, "tex.old");
    EXPECT_STREQ(szB, ".tga");
    CFileIOManager::SplitFileNameExt("dir/noext", szA, szB);
    EXPECT_STREQ(szA, "noext");
    EXPECT_STREQ(szB, "");
    CFileIOManager::GetFileNameWithoutExt("x\\y.KWN", szA);
    EXPECT_STREQ(szA, "y");
    // The last backslash is at index 6, so the folder takes seven characters and the name starts
    // at the eighth.
    CFileIOManager::DecomposeFileName(szA, szB, "LVL003\\LVL03.KWN");
    EXPECT_STREQ(szA, "LVL003\\");
    EXPECT_STREQ(szB, "LVL03.KWN");
    CFileIOManager::DecomposeFileName(szA, szB, "GAME.KWN");
    EXPECT_STREQ(szA, "");
    EXPECT_STREQ(szB, "GAME.KWN");
    // Skipping stops at 'L', the first character that does not occur in "Data\".
    files.ExtractFullPath(szA, "Data\\LVL.KWN", CFileIOManager::ePathData);
    EXPECT_STREQ(szA, "LVL.KWN");
    files.GetToolsDirectory(szA);
    EXPECT_STREQ(szA, "Tools\\");
}

TEST(CFileIOManager, OpensEachKindAndRefusesTheFlagsItMust)
{
    CKTestWorld world;
    CKTestDisk disk;
    CFileIOManager& files = world.m_Files;
    // The path already ends in '/', so SetDataPath adds no backslash.
    files.SetDataPath((disk.m_Dir.m_path.string() + "/").c_str());
    disk.m_Dir.Write("A.KWN", "abc");

    IKFile* pFile = files.OpenFile("A.KWN", IKFile::eOpenReadNoStream, CFileIOManager::eFileDisk,
                                   CFileIOManager::ePathData, false, -1, nullptr);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetFileLength(), 3);
    // The NoStream flag must map to the same internal mode as plain reading.
    EXPECT_EQ(pFile->m_eInternalOpenMode, IKFile::eModeRead);
    EXPECT_EQ(files.CloseFile(pFile), 0);
    EXPECT_TRUE(files.Exist("A.KWN", CFileIOManager::eFileDisk, CFileIOManager::ePathData));
    EXPECT_FALSE(files.Exist("B.KWN", CFileIOManager::eFileDisk, CFileIOManager::ePathData));
    // kfexist finds its manager through the yellow pages, so this also relies on the world's
    // manager being the one reached there.
    EXPECT_TRUE(kfexist("A.KWN"));

    // 3 is the refused flag inside the range; 7 and -1 lie just outside it and would index past
    // c_aeModes.
    for (int iFlags : {3, 7, -1})
    {
        EXPECT_EQ(files.OpenFile("A.KWN", IKFile::EOpenFlags(iFlags), CFileIOManager::eFileDisk,
                                 CFileIOManager::ePathData, false, -1, nullptr),
                  nullptr)
            << iFlags;
    }
    EXPECT_EQ(files.OpenFile("", IKFile::eOpenRead, CFileIOManager::eFileDisk, CFileIOManager::ePathData, false, -1,
                             nullptr),
              nullptr);
    EXPECT_EQ(files.OpenFile("A.KWN", IKFile::eOpenRead, CFileIOManager::eFileMemoryCard, CFileIOManager::ePathData,
                             false, -1, nullptr),
              nullptr);

    CFileInMem block;
    block.Create(64, 64);
    // A length other than 0 is set first, so that the emptying on open can be seen.
    block.SetLengthOfFile(5);
    IKFile* pMemory = files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenWrite,
                                     CFileIOManager::eFileMemory, CFileIOManager::ePathData, false, -1, nullptr);
    ASSERT_NE(dynamic_cast<CKFileMem*>(pMemory), nullptr);
    EXPECT_EQ(block.m_i32Length, 0) << "opened for writing, the block is emptied";
    EXPECT_EQ(pMemory->Printf("%d-%s", 12, "ab"), 5);
    EXPECT_EQ(files.CloseFile(pMemory), 0);
    // Read after CloseFile has deleted the file object: the written bytes belong to the block,
    // which outlives it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.m_pData), 5), "12-ab");
    // A block on which Create was not called cannot be opened for reading.
    CFileInMem empty;
    EXPECT_EQ(files.OpenFile(reinterpret_cast<char const*>(&empty), IKFile::eOpenRead, CFileIOManager::eFileMemory,
                             CFileIOManager::ePathData, false, -1, nullptr),
              nullptr);

    // The stdio-like calls: relative to the executable path, no stream.
    struct Mode
    {
        char const* m_szMode;
        bool m_bOpens;
    };
    std::string const sPath = disk.Path("k.txt");
    // The order matters: the write modes come first and leave the 11 bytes that the read modes
    // expect. "ab" is in kfopen's table but maps to a refused flag; "r+" and "x" are not in it.
    const Mode modes[] = {{"wb", true}, {"w", true}, {"wt", true}, {"rb", true}, {"rt", true},
                          {"r", true},  {"r+", false}, {"ab", false}, {"x", false}};
    for (Mode const& m : modes)
    {
        IKFile* pK = kfopen(sPath.c_str(), m.m_szMode);
        EXPECT_EQ(pK != nullptr, m.m_bOpens) << m.m_szMode;
        if (pK)
        {
            EXPECT_EQ(pK->m_pLwStream, nullptr);
            if (m.m_szMode[0] == 'w')
            {
                // Nine bytes go out as three items of three, without the literal's terminator.
                EXPECT_EQ(kfwrite("line\nmore", 3, 3, pK), 3u);
                // The line end counts as two bytes, which brings the file to 11.
                EXPECT_EQ(kfputs("\n", pK), 2);
            }
            else
            {
                char acBuffer[16] = {};
                // 16 bytes are asked for and 11 are there, which makes five whole items of two.
                // The odd byte is consumed as well, so the position below is 11, not 10.
                EXPECT_EQ(kfread(acBuffer, 2, 8, pK), 5u) << "whole items really read";
                EXPECT_EQ(kftell(pK), 11);
                EXPECT_TRUE(kfeof(pK));
                EXPECT_EQ(kfseek(pK, 0, 0), 0);
            }
            EXPECT_EQ(kfflush(pK), 0);
            EXPECT_EQ(kfclose(pK), 0);
        }
    }
}
}  // namespace
