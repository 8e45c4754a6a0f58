// Whole-graph entry points: files that survive a failed save, clones, value
// copies with their extra post-load, and text copies of several objects.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Common/Kernel/qFile.h"
#include "Common/Serialization/qSerialization_testutil.h"

namespace
{
// Opened in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty string.
std::string ReadFile(std::string const& a_sPath)
{
    std::ifstream o(a_sPath, std::ios::binary);
    std::stringstream s;
    s << o.rdbuf();
    return s.str();
}

std::string TempPath(char const* a_szName)
{
    return testing::TempDir() + "qSerializableContent_" + a_szName;
}

// Comparing saved bytes compares whole objects through their own Serialize, without a comparison
// operator in each test class.
std::string SavedBytes(qISerializable& a_ro)
{
    qCTVector<unsigned char> v;
    EXPECT_TRUE(qISerializable::CopyInstanceToMemory(a_ro, v));
    return std::string(reinterpret_cast<char const*>(v.m_ptData), v.GetLength());
}
} // namespace

TEST(qISerializable, FilesRoundTripAndAFailedSaveKeepsThePreviousFile)
{
    for (bool bBinary : {false, true})
    {
        std::string const sPath = TempPath(bBinary ? "file.bin" : "file.txt");
        qCSerTestRoot oSaved;
        oSaved.m_i = 12;
        oSaved.m_f = 0.75f;
        ASSERT_TRUE(qISerializable::SaveContentToFile(oSaved, sPath.c_str(), bBinary));
        qCSerTestRoot oLoaded;
        ASSERT_TRUE(qISerializable::LoadContentFromFile(oLoaded, sPath.c_str(), bBinary));
        EXPECT_EQ(oLoaded.m_i, 12);
        // 0.75 has an exact float value, so plain equality is enough for the text format as well.
        EXPECT_EQ(oLoaded.m_f, 0.75f);

        // A save that fails half-way (a non-empty wide shared string) leaves the file as it was.
        std::string const sBefore = ReadFile(sPath);
        qCSerTestValues oBad;
        // The shared string is destroyed and rebuilt in place, so the holder's destructor still
        // destroys exactly one. Being non-empty it makes Serialize return false after the date,
        // the hash and the other earlier values were handled.
        oBad.m_wsShared.~qCTSharedString();
        new (&oBad.m_wsShared) qCTSharedString<wchar_t>(qCTString<wchar_t>(L"w"));
        EXPECT_FALSE(qISerializable::SaveContentToFile(oBad, sPath.c_str(), bBinary));
        EXPECT_EQ(ReadFile(sPath), sBefore);
        // The temporary has to be gone too, not only the target unchanged.
        EXPECT_FALSE(std::ifstream(sPath + ".tmp").good());

        // A missing file: false, the object unchanged.
        qCSerTestRoot oUntouched;
        // 5 differs from the member's default of 0, so a load that reset the object would show as
        // well as one that filled it.
        oUntouched.m_i = 5;
        EXPECT_FALSE(qISerializable::LoadContentFromFile(oUntouched, (sPath + ".missing").c_str(), bBinary));
        EXPECT_EQ(oUntouched.m_i, 5);
        std::remove(sPath.c_str());
    }
}

namespace
{
// The replaced steps are plain function pointers without a context argument, so they log to a
// global.
std::string g_sSerializableReplaceLog;
// Does the real fsync after logging, so the save under test still runs to its end.
int SerializableLogSync(int a_iFd)
{
    g_sSerializableReplaceLog += "sync ";
    return fsync(a_iFd);
}
// The real rename has to happen, as the test reads the target file afterwards.
int SerializableLogRename(char const* a_szFrom, char const* a_szTo)
{
    g_sSerializableReplaceLog += "rename ";
    return std::rename(a_szFrom, a_szTo);
}
int SerializableLogSyncFolder(int a_iFd)
{
    // Without a trailing space, so a complete save reads "sync rename folder".
    g_sSerializableReplaceLog += "folder";
    return fsync(a_iFd);
}
// Fails the way fsync does, with errno set and -1 returned. It logs nothing itself.
int SerializableFailSync(int)
{
    errno = EIO;
    return -1;
}
} // namespace

TEST(qISerializable, AFileSaveSyncsItsTemporaryBeforeTheRenameAndTheFolderAfter)
{
    for (bool bBinary : {false, true})
    {
        std::string const sPath = TempPath(bBinary ? "synced.bin" : "synced.txt");
        qCSerTestRoot oSaved;
        oSaved.m_i = 12;
        qSFileReplaceSteps oSteps;
        oSteps.m_pfSync = &SerializableLogSync;
        oSteps.m_pfRename = &SerializableLogRename;
        oSteps.m_pfSyncFolder = &SerializableLogSyncFolder;
        // The steps hold for later saves too, until they are set again; each round of the loop
        // therefore installs its own.
        _qSetFileReplaceSteps(oSteps);
        g_sSerializableReplaceLog.clear();
        EXPECT_TRUE(qISerializable::SaveContentToFile(oSaved, sPath.c_str(), bBinary));
        EXPECT_EQ(g_sSerializableReplaceLog, "sync rename folder");

        // A temporary that cannot reach the disk never takes the file's place.
        std::string const sBefore = ReadFile(sPath);
        oSteps.m_pfSync = &SerializableFailSync;
        // Only the sync is exchanged. The logging rename and folder steps stay, so a call to
        // either after the failed sync would appear in the log.
        _qSetFileReplaceSteps(oSteps);
        g_sSerializableReplaceLog.clear();
        // A changed value makes the new content differ, so a file replaced by mistake could not
        // pass the byte comparison.
        oSaved.m_i = 13;
        EXPECT_FALSE(qISerializable::SaveContentToFile(oSaved, sPath.c_str(), bBinary));
        // The default steps go back before the checks, so later saves do not fail with the step
        // set here.
        _qSetFileReplaceSteps(qSFileReplaceSteps());
        EXPECT_EQ(g_sSerializableReplaceLog, "");
        EXPECT_EQ(ReadFile(sPath), sBefore);
        EXPECT_FALSE(std::ifstream(sPath + ".tmp").good());
        std::remove(sPath.c_str());
    }
}

TEST(qISerializable, ClonesAreDistinctWithIdenticalSavedBytes)
{
    qCSerTestMiddle oSource;
    oSource.m_i = -3;
    oSource.m_s = "clone me";
    // 2 to the power of 60 does not fit in 32 bits, so a value cut short on the way would be
    // noticed.
    oSource.m_ull = 1ull << 60;
    qISerializable* apClones[3] = {};
    qCTBuffer<qISerializable*> aClones(apClones, 3);
    ASSERT_TRUE(qISerializable::CloneObject(oSource, 3, aClones));
    std::string const sSource = SavedBytes(oSource);
    for (unsigned int u = 0; u < 3; ++u)
    {
        ASSERT_NE(apClones[u], nullptr);
        EXPECT_NE(apClones[u], &oSource);
        EXPECT_EQ(apClones[u]->GetMetaClass(), oSource.GetMetaClass());
        // Compares each clone with the ones before it, which covers all pairs: 1 with 0, then 2
        // with 0 and 1.
        for (unsigned int v = 0; v < u; ++v)
            EXPECT_NE(apClones[u], apClones[v]);
        EXPECT_EQ(SavedBytes(*apClones[u]), sSource);
    }
    // The clones belong to the caller and are destroyed through their meta-class.
    for (qISerializable* p : apClones)
        p->GetMetaClass()->DestroyObject(p);

    qISerializable* pOne = nullptr;
    ASSERT_TRUE(qISerializable::CloneObject(oSource, pOne));
    EXPECT_EQ(SavedBytes(*pOne), sSource);
    pOne->GetMetaClass()->DestroyObject(pOne);

    // An object that cannot be saved gives no clone.
    qCSerTestValues oBad;
    oBad.m_wsShared.~qCTSharedString();
    new (&oBad.m_wsShared) qCTSharedString<wchar_t>(qCTString<wchar_t>(L"w"));
    qISerializable* pNone = nullptr;
    EXPECT_FALSE(qISerializable::CloneObject(oBad, pNone));
    EXPECT_EQ(pNone, nullptr);
}

TEST(qISerializable, CopyValuesPostLoadsTheDestinationOnceMore)
{
    qCSerTestLeaf oSource;
    oSource.m_i = 8;
    oSource.m_s = "copied";
    qCSerTestLeaf oDestination;
    // Clear also sets the count of living parts to 0 while the two leaves' embedded parts exist,
    // so that count is of no use in this test.
    g_oSerTestLog.Clear();
    ASSERT_TRUE(qISerializable::CopyValues(oDestination, oSource));
    EXPECT_EQ(oDestination.m_i, 8);
    EXPECT_TRUE(oDestination.m_s == qCTStr<char>("copied"));
    // The embedded part's post-load, the leaf's own, then the extra one.
    unsigned int uLeaf = 0;
    // The embedded part logs its tag, 0 here, and the leaf logs 1000. The expected log is 0, 1000,
    // 1000, of which two entries match.
    for (unsigned int u = 0; u < g_oSerTestLog.m_uPostLoads; ++u)
        uLeaf += g_oSerTestLog.m_auPostLoads[u] == 1000;
    EXPECT_EQ(uLeaf, 2u);
    EXPECT_EQ(g_oSerTestLog.m_auPostLoads[g_oSerTestLog.m_uPostLoads - 1], 1000u);
}

TEST(qISerializable, TextCopiesOfOneOrSeveralObjects)
{
    // Counts are compared with this starting value and not with 0, because an earlier test may
    // have cleared the log while parts were alive and so moved the count.
    int const iAlive = g_oSerTestLog.m_iPartsAlive;
    qCSerTestPart oA, oB;
    oA.m_uTag = 1;
    oB.m_uTag = 2;
    qCTString<char> sEmpty;
    qCTBuffer<qISerializable*> aNone;
    EXPECT_FALSE(qISerializable::CopyToString(aNone, sEmpty));

    qISerializable* apTwo[2] = {&oA, &oB};
    qCTBuffer<qISerializable*> aTwo(apTwo, 2);
    qCTString<char> sTwo;
    ASSERT_TRUE(qISerializable::CopyToString(aTwo, sTwo));
    EXPECT_NE(std::string(sTwo.m_sz).find("Object Vector="), std::string::npos) << sTwo.m_sz;

    qCTVector<qISerializable*> vpPasted;
    ASSERT_TRUE(qISerializable::PasteFromString(sTwo, vpPasted));
    ASSERT_EQ(vpPasted.GetLength(), 2u);
    // The second object has tag 2, so the paste kept the order of the copy.
    EXPECT_EQ(dynamic_cast<qCSerTestPart*>(vpPasted[1])->m_uTag, 2u);
    for (qISerializable* p : vpPasted)
        p->GetMetaClass()->DestroyObject(p);

    // Two objects where one is asked for: false, and none is left alive.
    qISerializable* pOne = nullptr;
    EXPECT_FALSE(qISerializable::PasteFromString(sTwo, pOne));
    EXPECT_EQ(pOne, nullptr);
    // The 2 are oA and oB; both objects read from the text were destroyed again.
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + 2);

    qCTString<char> sSingle;
    ASSERT_TRUE(qISerializable::CopyToString(oB, sSingle));
    ASSERT_TRUE(qISerializable::PasteFromString(sSingle, pOne));
    EXPECT_EQ(dynamic_cast<qCSerTestPart*>(pOne)->m_uTag, 2u);
    pOne->GetMetaClass()->DestroyObject(pOne);

    // An instance copy goes into an existing object.
    qCTString<char> sInstance;
    ASSERT_TRUE(qISerializable::CopyInstanceToString(oA, sInstance));
    // A third living part from here on, which the last count of this test includes.
    qCSerTestPart oInto;
    ASSERT_TRUE(qISerializable::PasteInstanceFromString(sInstance, oInto));
    EXPECT_EQ(oInto.m_uTag, 1u);
    qCTVector<unsigned char> vBytes;
    ASSERT_TRUE(qISerializable::CopyInstanceToMemory(oB, vBytes));
    // The tag goes from 1 to 2, so the bytes really replaced what the text paste had set.
    ASSERT_TRUE(qISerializable::PasteInstanceFromMemory(vBytes, oInto));
    EXPECT_EQ(oInto.m_uTag, 2u);
    EXPECT_FALSE(qISerializable::PasteFromString("not a file"_qs, pOne));

    // Every object read, the carrier's own block cut: false, the carrier
    // left whole (it is not rebuilt as a bare root), nothing left alive.
    std::string const sFull = sTwo.m_sz;
    // The last match is taken, as it starts the carrier's own block after those of the objects.
    size_t const uMain = sFull.rfind("Object Vector=");
    ASSERT_NE(uMain, std::string::npos);
    // The inner search finds the end of the "Object Vector=" line, the outer one the end of the
    // line after it. The cut text therefore keeps that heading and one further line, and loses the
    // rest of the block.
    size_t const uCut = sFull.find('\n', sFull.find('\n', uMain) + 1);
    ASSERT_NE(uCut, std::string::npos);
    qCTString<char> sCut;
    sCut = qCTStr<char>(sFull.c_str(), static_cast<unsigned int>(uCut));
    // The assignment empties vpPasted before the call, because it still holds pointers to the
    // objects destroyed above.
    EXPECT_FALSE(qISerializable::PasteFromString(sCut, vpPasted = qCTVector<qISerializable*>()));
    EXPECT_EQ(g_oSerTestLog.m_iPartsAlive, iAlive + 3);   // oA, oB, oInto
}
