// The file base's strings and default operations, the open mode's interfaces,
// the yellow pages, the file manager's data path and a reference read.
#include "K/KCore/IKFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"

namespace
{
// Checks the file base against files held in memory, comparing returned values, buffer contents
// and the position left behind, since a wrong position would spoil whatever is read next.
// StoredString builds the stored form of a string and lets the length disagree with the text,
// which yields the damaged inputs. Other tests cover the global yellow pages, the limits of the
// data path and references cut short at each byte. Tests that change the global yellow pages put
// them back before they end, because later tests share them.
std::vector<unsigned char> StoredString(int16_t a_i16Length, std::string const& a_sText)
{
    CKTestMemFile file;
    file.Write(&a_i16Length, 2);
    file.Write(a_sText.data(), static_cast<unsigned>(a_sText.size()));
    return file.m_Bytes;
}

TEST(IKFile, ReadStringCutsToTheBufferAndSkipsTheRest)
{
    std::string const s40(40, 'x');
    struct Case
    {
        char const* m_szName;
        std::vector<unsigned char> m_Bytes;
        int m_iSize;
        int m_iResult;
        std::string m_sText;
        int m_iPosition;
    };
    // The result counts consumed bytes, not kept ones: "cut" answers 2 + 40 = 42 though only 31
    // characters stay. In "text shorter than its length" the two length bytes are already read
    // when the check fails, so the result is 0 but the position is 2.
    const Case cases[] = {
        {"cut", StoredString(40, s40), 32, 42, std::string(31, 'x'), 42},
        {"the largest length", StoredString(32767, std::string(32767, 'y')), 32, 32769, std::string(31, 'y'), 32769},
        {"fits", StoredString(5, "hello"), 32, 7, "hello", 7},
        {"exactly the size", StoredString(4, "abcd"), 4, 6, "abc", 6},
        {"negative size trusts the length", StoredString(5, "hello"), -1, 7, "hello", 7},
        {"empty", StoredString(0, ""), 32, 2, "", 2},
        {"negative length", StoredString(-3, "abc"), 32, 2, "", 2},
        {"text shorter than its length", StoredString(9, "abc"), 32, 0, "", 2},
        {"no length", {7}, 32, 0, "", 0},
    };
    for (Case const& c : cases)
    {
        CKTestMemFile file(c.m_Bytes);
        char szBuffer[64];
        // The filler makes a missing terminator visible, as the comparison would then run on into
        // question marks.
        std::memset(szBuffer, '?', sizeof szBuffer);
        EXPECT_EQ(file.ReadString(szBuffer, c.m_iSize), c.m_iResult) << c.m_szName;
        EXPECT_EQ(std::string(szBuffer), c.m_sText) << c.m_szName;
        EXPECT_EQ(file.Tell(), c.m_iPosition) << c.m_szName;
    }
    // A size of 0 takes the cutting branch without a read: the seek skips all 3 characters, and 2
    // + 3 = 5 bytes are consumed.
    CKTestMemFile file(StoredString(3, "abc"));
    char cUntouched = '?';
    EXPECT_EQ(file.ReadString(&cUntouched, 0), 5);  // no room at all: nothing written
    EXPECT_EQ(cUntouched, '?');
}

TEST(IKFile, WideStringsLinesAndLength)
{
    CKTestMemFile file;
    unsigned short const awText[] = {'K', 0x00E9, 0};
    EXPECT_EQ(file.WriteWString(awText), 8);
    EXPECT_EQ(file.WriteWString(nullptr), 4);
    std::vector<unsigned char> const expected = {2, 0, 0, 0, 'K', 0, 0xE9, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(file.m_Bytes, expected);

    CKTestMemFile lines;
    EXPECT_EQ(lines.PutString("a\nbc\n"), 7);
    EXPECT_EQ(std::string(lines.m_Bytes.begin(), lines.m_Bytes.end()), "a\r\nbc\r\n");
    // The file now holds 7 bytes. GetString stops at the '\r' of the first line, so the position
    // is 2 and 7 - 2 = 5 bytes are left.
    lines.Seek(0, IKFile::eSeekBegin);
    char szLine[8] = {};
    EXPECT_EQ(lines.GetString(szLine, 8), nullptr);
    EXPECT_STREQ(szLine, "a\r") << "stops after the line end, which stays";
    EXPECT_EQ(lines.Tell(), 2);
    EXPECT_EQ(lines.GetFileLength(), 7);
    EXPECT_EQ(lines.Tell(), 2) << "the length is taken without moving";
    EXPECT_EQ(KFileBytesLeft(&lines), 5);
    EXPECT_EQ(lines.Printf("%d", 3), 0);
    EXPECT_TRUE(lines.CheckIntegrity());
}


TEST(IKFile, OpenModeTakesTheInterfacesFromTheYellowPages)
{
    ASSERT_NE(g_pYellowPages, nullptr);
    CKTestLoadingInterface loading;
    CKTestSavingInterface saving;
    g_pYellowPages->SetLoadingInterface(&loading);
    g_pYellowPages->SetSavingInterface(&saving);
    struct Case
    {
        IKFile::EInternalOpenMode m_eMode;
        bool m_bLoading, m_bSaving;
    };
    const Case cases[] = {{IKFile::eModeRead, true, false},
                          {IKFile::eModeWrite, false, true},
                          {IKFile::eModeReadWrite, true, true},
                          {IKFile::eModeRaw, false, false}};
    for (Case const& c : cases)
    {
        CKTestMemFile file;
        // Both interfaces are attached first, so each case also proves that its mode takes away
        // the one it does not use.
        file.SetInternalOpenMode(IKFile::eModeReadWrite);
        file.SetInternalOpenMode(c.m_eMode);
        EXPECT_EQ(file.m_eInternalOpenMode, c.m_eMode);
        EXPECT_EQ(file.m_pLoadingInterface, c.m_bLoading ? &loading : nullptr) << c.m_eMode;
        EXPECT_EQ(file.m_pSavingInterface, c.m_bSaving ? &saving : nullptr) << c.m_eMode;
    }
    // Both interfaces are locals of this test; the global pages must not keep pointers to them
    // after it returns.
    g_pYellowPages->SetLoadingInterface(nullptr);
    g_pYellowPages->SetSavingInterface(nullptr);
}

TEST(CKYellowPages, TheNewestIsCurrentUntilItGoes)
{
    // The inner object makes itself current and leaves null behind when it goes, so the former
    // pages have to be remembered and set again for the tests that follow.
    CKYellowPages* pSaved = g_pYellowPages;
    {
        CKYellowPages pages;
        EXPECT_EQ(CKYellowPages::GetInstance(), &pages);
        EXPECT_EQ(pages.GetCoreFactory(), nullptr);
        EXPECT_EQ(pages.GetErrorManager(), nullptr);
        CFileIOManager files;
        pages.SetFileIOManager(&files);
        EXPECT_EQ(g_pYellowPages->GetFileIOManager(), &files);
    }
    EXPECT_EQ(g_pYellowPages, nullptr);
    CKYellowPages::SetInstance(pSaved);
}

TEST(CFileIOManager, DataPathGetsItsSeparatorAndRefusesWhatDoesNotFit)
{
    struct Case
    {
        std::string m_sIn;
        bool m_bOk;
        std::string m_sOut;
    };
    // The longest path accepted here has 1023 characters, separator included. So 1022 characters
    // pass with or without a closing slash, while 1023 without one would grow to 1024 and are
    // refused.
    const Case cases[] = {
        {"Data/", true, "Data/"},
        {"Data", true, "Data\\"},
        {"K\\", true, "K\\"},
        {"", true, ""},
        {std::string(1022, 'd'), true, std::string(1022, 'd') + "\\"},
        {std::string(1023, 'd'), false, "before"},
        {std::string(1022, 'd') + "/", true, std::string(1022, 'd') + "/"},
        {std::string(1024, 'd'), false, "before"},
    };
    for (Case const& c : cases)
    {
        CFileIOManager files;
        files.SetDataPath("before");
        // Setting "before" appended a separator at index 6. Cutting it off leaves the plain word,
        // which a refused path must leave unchanged.
        files.m_szDataPath[6] = '\0';
        EXPECT_EQ(files.SetDataPath(c.m_sIn.c_str()), c.m_bOk) << c.m_sIn.size();
        EXPECT_EQ(std::string(files.GetDataPath()), c.m_sOut) << c.m_sIn.size();
    }
}

TEST(KReference, OneReferenceCutShortFailsAndLeavesNull)
{
    // A handle is 4 bytes through the loading interface, a raw pointer 8.
    IKSerializable* const pTarget = reinterpret_cast<IKSerializable*>(uintptr_t(0x1000));
    std::vector<IKSerializable*> objects = {pTarget};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    std::vector<unsigned char> const handle = {0, 0, 0, 0};
    std::vector<unsigned char> raw(8);
    std::memcpy(raw.data(), &pTarget, 8);
    for (bool bHandles : {true, false})
    {
        std::vector<unsigned char> const& whole = bHandles ? handle : raw;
        // The file is cut at each length from 0 bytes up to the whole reference, and only the last
        // must succeed.
        for (size_t uKept = 0; uKept <= whole.size(); ++uKept)
        {
            CKTestMemFile file({whole.begin(), whole.begin() + static_cast<long>(uKept)},
                               bHandles ? &loading : nullptr);
            // A start value that is neither null nor the target shows that a failed read really
            // writes null, rather than leaving the pointer as it was.
            IKSerializable* pObject = reinterpret_cast<IKSerializable*>(uintptr_t(0x2000));
            bool const bWhole = uKept == whole.size();
            EXPECT_EQ(KReadReference(&file, pObject), bWhole) << bHandles << " " << uKept;
            EXPECT_EQ(pObject, bWhole ? pTarget : nullptr) << bHandles << " " << uKept;
        }
    }
}
}  // namespace
