// Levels: the parts of level files in both encodings, older level versions,
// failed and refused reads, renaming, change notifications, the level
// resource and level optimisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIWindow.h"

// A level object kind; its save fails on request.
class qCLevelTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCLevelTestGo, qCGameObject, 920631)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // Loading and the pass that gathers objects go through to the base class, so a requested
        // failure comes in the writing pass, when part of the output may already exist.
        return !(m_bFailSave && a_roSerializer.IsSaving() && !a_roSerializer.IsGatheringObjects())
            && qCGameObject::Serialize(a_roSerializer);
    }
    bool m_bFailSave = false;
};
qIMPLEMENT_CLASS(qCLevelTestGo);

namespace
{
qCLevelTestGo* LevelTestAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    qCLevelTestGo* const p = q2dGraphCreate<qCLevelTestGo>();
    p->SetGoName(qCTStr<char>(a_szName));
    // From here the level owns the object; the returned pointer is good for as long as the object
    // stays in the level.
    a_roLevel.AddGameObject(*p);
    return p;
}

// Two objects, a graph node showing the first with a connector to a note's
// plug, and an extra object.
void LevelTestFill(qCGameLevel& a_roLevel)
{
    qCLevelTestGo* const pBox = LevelTestAdd(a_roLevel, "Box");
    // OptimizeLevelSwitchesSyncOffWhenAsked needs an object whose sync is on. The order matters
    // too: tests reach the box as object 0 and the crate as object 1.
    LevelTestAdd(a_roLevel, "Crate")->SetSyncEnabled(true);
    qCGoGraphNodeObject* const pNode = q2dGraphCreate<qCGoGraphNodeObject>();
    qI2dGraphPlug& roOut = pNode->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugBool>(), "open"_qs);
    // Ties the node to the box, which is how FindNodeFromGo finds it later. The other node gets no
    // object, so it outlives the removal of any game object.
    pNode->SetObject(*pBox);
    qCGoGraphNodeObject* const pOther = q2dGraphCreate<qCGoGraphNodeObject>();
    qI2dGraphPlug& roIn = pOther->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugBool>(), "in"_qs);
    a_roLevel.GetGoGraph()->AddNode(*pNode, ""_qs);
    a_roLevel.GetGoGraph()->AddNode(*pOther, "Other"_qs);
    a_roLevel.GetGoGraph()->AddConnector(&roOut, &roIn);
    // An identifier serves as the extra object because its folder string is easy to check after a
    // read. It has nothing to do with the identifier part of a level file.
    qCGameLevelIdentifier* const pExtra = q2dGraphCreate<qCGameLevelIdentifier>();
    pExtra->m_sLevelFolder = "extra"_qs;
    a_roLevel.AddExtraObject(*pExtra);
}

void LevelTestExpectFilled(qCGameLevel const& a_roLevel)
{
    // A failing ASSERT leaves this helper alone; the test that called it goes on.
    ASSERT_EQ(a_roLevel.GetGameObjects().GetLength(), 2u);
    qCGameObject* const pBox = a_roLevel.GetGameObjects()[0];
    EXPECT_STREQ(pBox->GetGoName().m_sz, "Box");
    EXPECT_EQ(pBox->GetLevel(), &a_roLevel);
    ASSERT_NE(a_roLevel.GetGoGraph(), nullptr);
    // Finding the node by the loaded box shows that the stored reference was resolved to the new
    // object.
    qI2dGraphNode* const pNode = a_roLevel.GetGoGraph()->FindNodeFromGo(*pBox);
    ASSERT_NE(pNode, nullptr);
    ASSERT_EQ(a_roLevel.GetGoGraph()->m_vConnectors.GetLength(), 1u);
    // Compares addresses: the connector must start at the very plug of the loaded node, not at an
    // equal one.
    EXPECT_EQ(a_roLevel.GetGoGraph()->m_vConnectors[0].m_pSource, pNode->m_vpOutPlugs[0]);
    ASSERT_EQ(a_roLevel.m_vpExtraObjects.GetLength(), 1u);
    // The cast relies on LevelTestFill having added a qCGameLevelIdentifier.
    EXPECT_STREQ(static_cast<qCGameLevelIdentifier*>(a_roLevel.m_vpExtraObjects[0])->m_sLevelFolder.m_sz, "extra");
}

// Fixed unique ids: the tests compare file lengths, and new ids are random.
void LevelTestSetUp(qCResourceUniqueId& a_roId, char const* a_szPath, unsigned int a_uId)
{
    a_roId.m_oRef = qCResourceRef("Levels"_qs, qCTStr<char>(a_szPath), nullptr);
    // The second word is seven times the first, 1001 giving 7007, so a check of both notices words
    // that were swapped or lost. The other two words keep their defaults.
    a_roId.m_oId.m_u32Val1 = a_uId;
    a_roId.m_oId.m_u32Val2 = a_uId * 7;
}

void LevelTestFillId(qCGameLevelIdentifier& a_roId)
{
    LevelTestSetUp(a_roId.m_oIdentifier, "Forest.level.ot", 1001);
    // Tests read this short id back to tell whether the identifier part was loaded.
    a_roId.UiSetLevelShortId("Forest"_qs);
}

void LevelTestFillLinks(qCGameLevelLinks& a_roLinks)
{
    // One sibling, one dependency and nothing in m_vOthers; EveryPartCombinationReadsBackAsAsked
    // counts on these lengths.
    LevelTestSetUp(a_roLinks.m_vSiblings.Add(), "Lake.level.ot", 1002);
    LevelTestSetUp(a_roLinks.m_vDependencies.Add(), "Common.level.ot", 1003);
}

// A level file in memory with the parts a_uParts names (1 identifier, 2 links, 4 level).
std::string LevelTestSave(unsigned int a_uParts, bool a_bBinary)
{
    qCGameLevel oLevel;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    // All three parts are filled whatever the mask says; the mask decides which pointers reach the
    // serializer.
    LevelTestFill(oLevel);
    LevelTestFillId(oId);
    LevelTestFillLinks(oLinks);
    qCGameLevel* const pLevel = a_uParts & 4 ? &oLevel : nullptr;
    qCGameLevelIdentifier* const pId = a_uParts & 1 ? &oId : nullptr;
    qCGameLevelLinks* const pLinks = a_uParts & 2 ? &oLinks : nullptr;
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        // This save is checked for success and its bytes are dropped; the result comes from oAny
        // below. Without a level in the mask, its outcome does not count.
        EXPECT_TRUE(oLevel.SaveToBinaryStream(oStream, false, pId, pLinks) || !pLevel);
        qCBinarySaver oSaver;
        qCMemoryBinaryStream oAny;                  // the level's own writer always gives the level
        EXPECT_TRUE(oSaver.Open(oAny) && qCGameLevel::_ProcessSerializer(oSaver, pLevel, pId, pLinks));
        return std::string(reinterpret_cast<char const*>(oAny.m_vContent.m_ptData), oAny.m_vContent.GetLength());
    }
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream) && qCGameLevel::_ProcessSerializer(oSaver, pLevel, pId, pLinks));
    return oStream.m_sContent.m_sz;
}

// Reads the parts a_uAsk names; the level, identifier and links are the caller's.
bool LevelTestRead(std::string const& a_sBytes, bool a_bBinary, unsigned int a_uAsk, qCGameLevel& a_roLevel,
                   qCGameLevelIdentifier& a_roId, qCGameLevelLinks& a_roLinks)
{
    qCGameLevel* const pLevel = a_uAsk & 4 ? &a_roLevel : nullptr;
    qCGameLevelIdentifier* const pId = a_uAsk & 1 ? &a_roId : nullptr;
    qCGameLevelLinks* const pLinks = a_uAsk & 2 ? &a_roLinks : nullptr;
    if (a_bBinary)
    {
        qCMemoryBinaryStream oStream;
        oStream.m_vContent.CopyFrom(reinterpret_cast<unsigned char const*>(a_sBytes.data()),
                                    static_cast<unsigned int>(a_sBytes.size()));
        // When the level is asked, its own binary reader is tested. Otherwise the loader is opened
        // by hand, so that a null level can be passed.
        if (pLevel)
            return a_roLevel.LoadFromBinaryStream(oStream, pId, pLinks);
        qCBinaryLoader oLoader;
        return oLoader.Open(oStream) && qCGameLevel::_ProcessSerializer(oLoader, nullptr, pId, pLinks);
    }
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_sBytes.c_str();
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && qCGameLevel::_ProcessSerializer(oLoader, pLevel, pId, pLinks);
}

// Gives the same answer to whatever message arrives. ARefusedReadTouchesNothing installs it and
// expects its loads to fail while it is in place.
qPlatform::EProcessReturnMsg::Type LevelTestRefuse(qPlatform::EProcessMsg::Type, qSNotifyProcessParam const&)
{
    return static_cast<qPlatform::EProcessReturnMsg::Type>(2);
}
} // namespace

// Runs 8 written masks against 8 asked masks in both encodings, 128 reads in all. A read succeeds
// exactly when the parts asked were all written.
TEST(qCGameLevel, EveryPartCombinationReadsBackAsAsked)
{
    for (bool bBinary : {false, true})
        for (unsigned int uWritten = 0; uWritten < 8; ++uWritten)
        {
            // One file serves the eight reads below, since reading works on a copy of its bytes.
            std::string const sFile = LevelTestSave(uWritten, bBinary);
            for (unsigned int uAsked = 0; uAsked < 8; ++uAsked)
            {
                qCGameLevel oLevel;
                qCGameLevelIdentifier oId;
                qCGameLevelLinks oLinks;
                // The bits asked but not written must be none. Written 5 and asked 3 leaves 2, the
                // missing links, so the read must fail; written 5 and asked 4 leaves 0 and
                // succeeds. Asking nothing succeeds for any file.
                bool const bExpected = (uAsked & ~uWritten) == 0;
                SCOPED_TRACE(testing::Message() << "binary " << bBinary << " written " << uWritten << " asked " << uAsked);
                ASSERT_EQ(LevelTestRead(sFile, bBinary, uAsked, oLevel, oId, oLinks), bExpected);
                // What a failed read leaves in the identifier and links is not tested here.
                if (!bExpected)
                    continue;
                if (uAsked & 1)
                {
                    EXPECT_STREQ(oId.GetLevelShortId().m_sz, "Forest");
                }
                if (uAsked & 2)
                {
                    EXPECT_EQ(oLinks.m_vSiblings.GetLength(), 1u);
                    EXPECT_EQ(oLinks.m_vDependencies.GetLength(), 1u);
                    EXPECT_EQ(oLinks.m_vOthers.GetLength(), 0u);
                }
                if (uAsked & 4)
                {
                    LevelTestExpectFilled(oLevel);
                }
                else
                {
                    // A level that was not asked for must stay untouched even when the file holds
                    // one.
                    EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 0u);
                }
            }
        }
}

TEST(qCGameLevel, ReadingStopsAfterTheLastPartAsked)
{
    for (bool bBinary : {false, true})
    {
        // Cut where the identifier ends: the flags take the same room whatever they say.
        std::string const sFull = LevelTestSave(7, bBinary);
        // The identifier is written first, so a file holding it alone is as long as the full file
        // up to the end of the identifier. The fixed ids of LevelTestSetUp keep the two lengths
        // comparable.
        std::string const sCut = sFull.substr(0, LevelTestSave(1, bBinary).size());
        // Mask 3 gives the end of the links in the same way, as they follow the identifier and
        // come before the level.
        std::string const sIdAndLinks = sFull.substr(0, LevelTestSave(3, bBinary).size());
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        // The added bytes make no valid links or level, so success shows that the reader stopped
        // after the identifier.
        EXPECT_TRUE(LevelTestRead(sCut + "garbage", bBinary, 1, oLevel, oId, oLinks)) << bBinary;
        EXPECT_STREQ(oId.GetLevelShortId().m_sz, "Forest");
        EXPECT_TRUE(LevelTestRead(sIdAndLinks, bBinary, 3, oLevel, oId, oLinks)) << bBinary;
        // The links can be asked without the identifier, although it stands before them in the
        // file.
        EXPECT_TRUE(LevelTestRead(sIdAndLinks, bBinary, 2, oLevel, oId, oLinks)) << bBinary;
        // Binary alone is certain to fail here: a text file cut short may read its missing values
        // as empty.
        if (bBinary)
        {
            EXPECT_FALSE(LevelTestRead(sCut, bBinary, 3, oLevel, oId, oLinks));
        }
    }
}

TEST(qCGameLevel, ACutReadFailsAndLeavesNothingAlive)
{
    std::string const sFull = LevelTestSave(7, true);
    // Tries each proper beginning of the file, the empty one included. The full length is left out
    // because that read would succeed.
    for (size_t u = 0; u < sFull.size(); ++u)
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        ASSERT_FALSE(LevelTestRead(sFull.substr(0, u), true, 7, oLevel, oId, oLinks)) << u;
        // Objects read before the cut must be gone from the level again, not left as a partial
        // load.
        EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 0u);
    }
    // A text file cut short may still read (values missing at the end read
    // empty); either way nothing is left behind (the leak checker watches).
    std::string const sText = LevelTestSave(7, false);
    for (size_t u = 0; u < sText.size(); u += 7)
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        // The result is ignored on purpose, as both outcomes are allowed; the calls matter for
        // what they might leave allocated.
        LevelTestRead(sText.substr(0, u), false, 7, oLevel, oId, oLinks);
    }
}

TEST(qCGameLevel, FilesRoundTripThroughEachWriterAndAFailedSaveKeepsTheOldFile)
{
    qCTestFolder oFolder;
    std::string const sText = oFolder / "Forest.level.ot";
    std::string const sBinary = oFolder / "Forest.level.ob";
    qCGameLevel oSaved;
    qCGameLevelIdentifier oId;
    LevelTestFill(oSaved);
    LevelTestFillId(oId);
    // The identifier is written and the links are not, which the read asking for links further
    // down depends on.
    ASSERT_TRUE(oSaved.SaveToTextFile(qCTStr<char>(sText.c_str()), false, &oId, nullptr));
    ASSERT_TRUE(oSaved.SaveToBinaryFile(qCTStr<char>(sBinary.c_str()), true, &oId, nullptr));
    {
        qCGameLevel oLoaded;
        qCGameLevelIdentifier oLoadedId;
        ASSERT_TRUE(oLoaded.LoadFromTextFile(qCTStr<char>(sText.c_str()), &oLoadedId, nullptr));
        LevelTestExpectFilled(oLoaded);
        EXPECT_STREQ(oLoadedId.GetLevelShortId().m_sz, "Forest");
        qCGameLevelLinks oLinks;
        // A part that was asked for but not written fails the read, even though the file holds a
        // good level.
        EXPECT_FALSE(oLoaded.LoadFromTextFile(qCTStr<char>(sText.c_str()), nullptr, &oLinks)) << "no links written";
    }
    {
        qCFileBinaryStream oFile;
        ASSERT_TRUE(oFile.OpenAsRead(qCTStr<char>(sBinary.c_str())));
        qCGameLevel oLoaded;
        // Asks for the level alone, so the reader has to get past the identifier that was saved
        // before it.
        ASSERT_TRUE(oLoaded.LoadFromBinaryStream(oFile, nullptr, nullptr));
        LevelTestExpectFilled(oLoaded);
    }
    std::string const sBefore = qCTestFolder::Read(sText);
    // Object 1 is the crate, so the save breaks after the box has had its turn. The cast holds
    // because LevelTestFill makes both objects of this class.
    static_cast<qCLevelTestGo*>(oSaved.GetGameObjects()[1])->m_bFailSave = true;
    EXPECT_FALSE(oSaved.SaveToTextFile(qCTStr<char>(sText.c_str()), false, &oId, nullptr));
    // The binary writer is aimed at the text file's path, so the one comparison below covers both
    // writers.
    EXPECT_FALSE(oSaved.SaveToBinaryFile(qCTStr<char>(sText.c_str()), false, &oId, nullptr));
    EXPECT_EQ(qCTestFolder::Read(sText), sBefore);
}

TEST(qCGameLevel, ARefusedReadTouchesNothing)
{
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "Forest.level.ot";
    qCGameLevel oSaved;
    LevelTestFill(oSaved);
    ASSERT_TRUE(oSaved.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, nullptr, nullptr));
    qCGameLevel oLevel;
    // This object shows whether a refused load emptied the level before giving up.
    LevelTestAdd(oLevel, "Kept");
    unsigned int uChanges = 0;
    auto const Count = [&uChanges](qSGameLevelChangeEvent const&) { ++uChanges; };
    // The call is built from the addresses of the lambda and its call operator, so the lambda
    // needs a name and must still exist whenever the signal fires.
    qCTCall1<qSGameLevelChangeEvent const&> const oCall(&Count, &decltype(Count)::operator());
    oLevel.m_oChangeSignal.Add(oCall);
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(oSaved.SaveToBinaryStream(oBinary, false, nullptr, nullptr));
    // The handler is global. Between setting and resetting it the results go into variables,
    // because a failing ASSERT there would leave the test with the handler still installed for the
    // tests that follow.
    qPlatform::SetNotifyProcessFunction(&LevelTestRefuse);
    bool const bRead = oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr);
    // A read begun at the end of the stream would fail by itself and show nothing about the
    // refusal.
    oBinary.SeekToBeginning();
    bool const bBinaryRead = oLevel.LoadFromBinaryStream(oBinary, nullptr, nullptr);
    qPlatform::SetNotifyProcessFunction(nullptr);
    EXPECT_FALSE(bRead);
    EXPECT_FALSE(bBinaryRead);
    ASSERT_EQ(oLevel.GetGameObjects().GetLength(), 1u);
    EXPECT_STREQ(oLevel.GetGameObjects()[0]->GetGoName().m_sz, "Kept");
    // No event at all: the refusal comes before the level is cleared or its listeners are told.
    EXPECT_EQ(uChanges, 0u);
    // The same file now loads into the same level, so the failures above came from the handler and
    // not from the file. "Kept" is replaced, not added to.
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    LevelTestExpectFilled(oLevel);
    EXPECT_EQ(uChanges, 1u) << "post-load";
}

TEST(qCGameLevel, OlderLevelVersionsRead)
{
    qCGameLevel oSaved;
    LevelTestAdd(oSaved, "Box");
    std::string const sFile = LevelTestSave(0, false);      // header of a file without parts
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    // Saves the level alone as text, because the cases below are made by editing that text.
    ASSERT_TRUE(oSaver.Open(oStream) && qCGameLevel::_ProcessSerializer(oSaver, &oSaved, nullptr, nullptr));
    std::string const sText = oStream.m_sContent.m_sz;
    // End of a current level: the graph reference, an empty vector of extra objects and the
    // closing brace. The check comes before the cut, so a change of the format fails here and not
    // in some case below.
    std::string const sTail = "=&1\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n";
    ASSERT_EQ(sText.substr(sText.size() - sTail.size()), sTail);
    std::string const sBody = sText.substr(0, sText.size() - sTail.size());
    // In each row the tail replaces the cut end. Version 1.1 has no graph line and so yields no
    // graph; from 1.2 on the "=&1" line gives one. An empty bloc list is accepted, a list with one
    // bloc fails the read.
    struct
    {
        char const* m_szCase;
        char const* m_szVersion;
        std::string m_sTail;
        bool m_bRead;
        bool m_bGraph;
    } const aCases[] = {
        {"1.1, empty blocs", "(1.1)", "u|m_vpBlocs=0\n}\n", true, false},
        {"1.2, empty blocs", "(1.2)", "=&1\nu|m_vpBlocs=0\n}\n", true, true},
        {"1.2, a bloc", "(1.2)", "=&1\nu|m_vpBlocs=1\nVector[0]=NULL\n}\n", false, true},
        {"1.5, dropped references", "(1.5)", "=&1\nu|=0\nu|=0\n}\n", true, true},
        {"1.6", "(1.6)", sTail, true, true},
    };
    for (auto const& r : aCases)
    {
        // Changes the version in the class table and joins the older tail. The last row puts back
        // version 1.6 and the original tail, which shows that cutting and joining do no harm by
        // themselves.
        std::string const sOld = qTestReplace(sBody, "qCGameLevel[5776](1.6)", std::string("qCGameLevel[5776]") + r.m_szVersion)
            + r.m_sTail;
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        // Mask 4 asks for the level alone, the one part that was saved.
        ASSERT_EQ(LevelTestRead(sOld, false, 4, oLevel, oId, oLinks), r.m_bRead) << r.m_szCase;
        // After a failed read there is no object or graph to check.
        if (!r.m_bRead)
            continue;
        ASSERT_EQ(oLevel.GetGameObjects().GetLength(), 1u) << r.m_szCase;
        EXPECT_EQ(oLevel.GetGoGraph() != nullptr, r.m_bGraph) << r.m_szCase;
        oLevel.Clear();                     // without a graph as well
    }
    (void)sFile;
}

TEST(qCGameLevel, AFormat13FileHoldsOnlyTheLevel)
{
    qCGameLevel oSaved;
    LevelTestAdd(oSaved, "Box");
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    ASSERT_TRUE(oSaver.Open(oStream) && qCGameLevel::_ProcessSerializer(oSaver, &oSaved, nullptr, nullptr));
    // Format 1.3 has no part flags, so they are taken out before the header is changed. The flags
    // removed are 0, 0 and 1: no identifier, no links, a level.
    std::string const sOld = OldTextObjectFile(qTestReplace(oStream.m_sContent.m_sz, "u|=1\nb|=0\nb|=0\nb|=1\n", ""), "1.3");
    qCGameLevel oLevel;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    // Mask 5 also asks for the identifier. In a newer file its absence would fail the read; here
    // the read succeeds and the identifier stays empty, as checked below.
    ASSERT_TRUE(LevelTestRead(sOld, false, 5, oLevel, oId, oLinks)) << sOld;
    ASSERT_EQ(oLevel.GetGameObjects().GetLength(), 1u);
    EXPECT_STREQ(oLevel.GetGameObjects()[0]->GetGoName().m_sz, "Box");
    EXPECT_EQ(oId.GetLevelShortId().GetLength(), 0u) << "the identifier is not read";
    EXPECT_TRUE(LevelTestRead(sOld, false, 1, oLevel, oId, oLinks)) << "no level asked: nothing read";
}

TEST(qCGameLevel, RenamingFindsTheFirstFreeNumberedName)
{
    // A name ending in digits counts up from them; one without gets "_1", or just "1" after an
    // underscore. Leading zeros keep the width, so 007 gives 008, while 9 grows to 10. The long
    // numbers show that the count is not bound by the range of an integer type. With "Box" and
    // "Box_1" taken, "Box" goes on to "Box_2"; a free name is given unchanged.
    struct
    {
        std::vector<char const*> m_vTaken;
        char const* m_szWanted;
        char const* m_szGiven;
    } const aCases[] = {
        {{"Box"}, "Box", "Box_1"},
        {{"Box", "Box_1"}, "Box", "Box_2"},
        {{"Box_"}, "Box_", "Box_1"},
        {{"Box12"}, "Box12", "Box13"},
        {{"Box007"}, "Box007", "Box008"},
        {{"Box9"}, "Box9", "Box10"},
        {{"99"}, "99", "100"},
        {{"Crate", "Crate_1"}, "Crate", "Crate_2"},
        {{"Box12", "Box13"}, "Box12", "Box14"},
        {{"Box99999999999"}, "Box99999999999", "Box100000000000"},
        {{"Box000000000000000000009"}, "Box000000000000000000009", "Box000000000000000000010"},
        {{}, "Free", "Free"},
    };
    for (auto const& r : aCases)
    {
        qCGameLevel oLevel;
        for (char const* sz : r.m_vTaken)
            LevelTestAdd(oLevel, sz);
        // Added without a name, so the object does not itself occupy the name it is about to ask
        // for.
        qCLevelTestGo* const pObject = LevelTestAdd(oLevel, "");
        EXPECT_TRUE(oLevel.DoGameObjectNameChange(*pObject, qCTStr<char>(r.m_szWanted), true));
        EXPECT_STREQ(pObject->GetGoName().m_sz, r.m_szGiven) << r.m_szWanted;
    }
    qCGameLevel oLevel;
    LevelTestAdd(oLevel, "Box");
    qCLevelTestGo* const pObject = LevelTestAdd(oLevel, "Other");
    // With false a taken name is refused, and the object keeps the one it had.
    EXPECT_FALSE(oLevel.DoGameObjectNameChange(*pObject, "Box"_qs, false));
    EXPECT_STREQ(pObject->GetGoName().m_sz, "Other");
    // The object's present name is accepted even with false: it does not stand in its own way.
    EXPECT_TRUE(oLevel.DoGameObjectNameChange(*pObject, "Other"_qs, false));
}

TEST(qCGameLevel, ListenersHearEveryChange)
{
    qCGameLevel oLevel;
    std::string sChanges;
    // Turns each event into one digit, so a single string compare checks the number, kind and
    // order of the events.
    auto const Record = [&sChanges, &oLevel](qSGameLevelChangeEvent const& a_roEvent) {
        EXPECT_EQ(a_roEvent.m_pLevel, &oLevel);
        sChanges += std::to_string(a_roEvent.m_uType);
    };
    oLevel.m_oChangeSignal.Add(qCTCall1<qSGameLevelChangeEvent const&>(&Record, &decltype(Record)::operator()));
    qCLevelTestGo* const pA = LevelTestAdd(oLevel, "A");
    qCLevelTestGo* const pB = LevelTestAdd(oLevel, "B");
    LevelTestAdd(oLevel, "C")->SetExcludedFromPrefab(true);
    LevelTestAdd(oLevel, "D")->SetExcludedFromPrefab(true);
    LevelTestAdd(oLevel, "E");
    // Five objects give five events of type 4. Setting the exclusion flag on C and D afterwards
    // adds none.
    EXPECT_EQ(sChanges, "44444");
    sChanges.clear();
    // B is taken by the second object, so A becomes "B_1".
    oLevel.DoGameObjectNameChange(*pA, "B"_qs, true);
    EXPECT_STREQ(pA->GetGoName().m_sz, "B_1");
    qCTVector<qCGameObject*> vpRemoved;
    vpRemoved.AddParam(pA);
    vpRemoved.AddParam(pB);
    oLevel.RemoveGameObjects(vpRemoved);
    // RemoveGameObjects detaches the objects without destroying them, so pA is still valid here
    // and the test destroys both at the end. C, D and E stay the level's to destroy.
    EXPECT_EQ(pA->GetLevel(), nullptr);
    oLevel.RemoveGameObjectsExcludedFromPrefab();
    ASSERT_EQ(oLevel.GetGameObjects().GetLength(), 1u);
    EXPECT_STREQ(oLevel.GetGameObjects()[0]->GetGoName().m_sz, "E");
    oLevel.Clear();
    // The rename comes first as 6. The two removal calls and Clear then give 5551, four events for
    // five objects leaving, so the string also pins down that objects do not get one event each.
    EXPECT_EQ(sChanges, "65551");
    EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 0u);
    qISerializer::_DestroyObject(pA);
    qISerializer::_DestroyObject(pB);
}

TEST(qCGameLevel, FindsObjectsButNeverByAnEmptyName)
{
    qCGameLevel oLevel;
    // Without an unnamed object in the level, the search for an empty name would have nothing to
    // match by mistake.
    qCLevelTestGo* const pUnnamed = LevelTestAdd(oLevel, "");
    qCLevelTestGo* const pBox = LevelTestAdd(oLevel, "Box");
    EXPECT_EQ(oLevel.FindGameObjectByName(""_qs), nullptr);
    EXPECT_EQ(oLevel.FindGameObjectByName("Box"_qs), pBox);
    // Both objects are of this class; the first one added is returned.
    EXPECT_EQ(oLevel.FindGameObjectByType(qCLevelTestGo::c_uClassId), pUnnamed);
    EXPECT_EQ(oLevel.Sc_FindGo(qCTString<char>()).m_pObject, nullptr);
    qCTypedPtr const oFound = oLevel.Sc_FindGo(qCTString<char>("Box"));
    EXPECT_EQ(oFound.m_pObject, pBox);
    // The typed pointer carries the object's actual class, not the base class qCGameObject.
    EXPECT_EQ(oFound.m_pMetaClass, qCTRegisterClass<qCLevelTestGo>::MetaClass());
    // The method is found by its number; the label then confirms that the number belongs to the
    // name look-up.
    qIMetaMethod const* const pMethod = qCTRegisterClass<qCGameLevel>::MetaClass()->FindMethod(1511716, false);
    ASSERT_NE(pMethod, nullptr);
    EXPECT_EQ(pMethod->GetLabel(), "Find game object by name"_qs);
    // Extra objects by kind.
    qCGameLevelLinks* const pLinks = q2dGraphCreate<qCGameLevelLinks>();
    oLevel.AddExtraObject(*pLinks);
    // Asking for the base class finds the links object, so derived classes match as well.
    EXPECT_EQ(oLevel.FindExtraObjectByMetaClass(*qCTRegisterClass<qISerializable>::MetaClass()), pLinks);
    EXPECT_EQ(oLevel.FindExtraObjectByMetaClass(*qCTRegisterClass<qCGameLevelIdentifier>::MetaClass()), nullptr);
    // Removing an extra object does not destroy it, so the test does that below.
    oLevel.RemoveExtraObject(*pLinks);
    EXPECT_EQ(oLevel.m_vpExtraObjects.GetLength(), 0u);
    qISerializer::_DestroyObject(pLinks);
}

TEST(qIGame, OptimizeLevelSwitchesSyncOffWhenAsked)
{
    qCGameLevel oLevel;
    LevelTestFill(oLevel);
    // LevelTestFill adds the crate second and switches its sync on, which the next line makes sure
    // of.
    qCGameObject* const pCrate = oLevel.GetGameObjects()[1];
    ASSERT_TRUE(pCrate->IsSyncEnabled());
    qIGame oGame;
    qCGameLevelLinks oLinks;
    qCResourceCookingInfo oInfo(*qCTRegisterClass<qCGameStream>::MetaClass(), g_oDynamicEntry, ""_qs, ""_qs, nullptr,
                                nullptr);
    oGame.m_bOptimizeLevel = false;
    // The switched-off run comes first, while sync is still on. The second run uses the same
    // arguments, so the flag alone explains the change.
    oGame.OptimizeLevel(oLevel, oInfo, oLinks);
    EXPECT_TRUE(pCrate->IsSyncEnabled());
    oGame.m_bOptimizeLevel = true;
    oGame.OptimizeLevel(oLevel, oInfo, oLinks);
    EXPECT_FALSE(pCrate->IsSyncEnabled());
}

TEST(qCGameStream, ALevelFileLoadsAsABinaryLevelInMemory)
{
    qCTestResourceTree oTree;
    {
        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        LevelTestFill(oLevel);
        LevelTestFillId(oId);
        // A third object that the binary level leaves out and the text file keeps. Loading then
        // gives two objects from memory and three from the file, which tells the two sources
        // apart.
        LevelTestAdd(oLevel, "Scaffold")->SetExcludedFromPrefab(true);
        oTree.AddFolder("Levels");
        // The resource reads all three parts.
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>((oTree / "Levels/Forest.level.ot").c_str()), false, &oId, &oLinks));
    }
    oTree.Write(oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    g_oArchiveManager.Init(qCTStr<char>(oTree.Path()));
    qStartLibrariesOnTree(oTree);
    {
        qCTResourcePtr<qCGameStream> const pStream =
            qCGameStream::Request(qCResourceRef("Levels"_qs, "Forest.level.ot"_qs, nullptr), qCRscRequest(9));
        ASSERT_NE(pStream.Get(), nullptr);
        qCGameStream& roStream = *pStream.Get();
        ASSERT_EQ(roStream.GetResourceState(), qIResource::Loaded);
        // The path depends on where the test tree lies, so just the file name is looked for.
        EXPECT_NE(std::string(roStream.m_sSourcePath.m_sz).find("Forest.level.ot"), std::string::npos);
        ASSERT_GT(roStream.m_oStream.m_vContent.GetLength(), 0u);
        unsigned int uRam = 0, uVram = 0;
        roStream.EstimateMemorySize(uRam, uVram);
        // The memory estimate must cover at least the level held in the buffer.
        EXPECT_GE(uRam, roStream.m_oStream.m_vContent.GetLength());

        qCGameLevel oLevel;
        qCGameLevelIdentifier oId;
        // Goes through the resource pointer, which demands a loaded resource. The later calls with
        // roStream itself do not, as the empty level near the end shows.
        ASSERT_TRUE(oLevel.LoadFromGameStream(pStream, &oId, nullptr));
        LevelTestExpectFilled(oLevel);          // the excluded object dropped
        EXPECT_STREQ(oId.GetLevelShortId().m_sz, "Forest");

        // Restored from cooked data: no conversion, only the path.
        roStream.m_oStream.m_vContent.Clear();
        // Set by hand with the buffer emptied: if LoadFromEntry converted the level anyway, the
        // buffer would be filled again and the next check would fail.
        roStream.m_uResourceFlags |= qCGameStream::c_uFlagRestoredFromCooking;
        ASSERT_TRUE(roStream.LoadFromEntry());
        EXPECT_EQ(roStream.m_oStream.m_vContent.GetLength(), 0u);
        qCGameLevel oFromText;                  // no data: the text file
        ASSERT_TRUE(oFromText.LoadFromGameStream(roStream, nullptr, nullptr));
        // Box, Crate and Scaffold: the text file is read as saved, with the excluded object still
        // in it.
        EXPECT_EQ(oFromText.GetGameObjects().GetLength(), 3u);

        roStream.Unload();
        EXPECT_EQ(roStream.m_sSourcePath.GetLength(), 0u);
        qCGameLevel oEmpty;                     // neither data nor path: an empty level
        EXPECT_TRUE(oEmpty.LoadFromGameStream(roStream, nullptr, nullptr));
        EXPECT_EQ(oEmpty.GetGameObjects().GetLength(), 0u);
        // The stream is the same as above, but after Unload the resource pointer no longer gives a
        // loaded resource, so this call fails where the direct one succeeded.
        EXPECT_FALSE(oEmpty.LoadFromGameStream(pStream, nullptr, nullptr)) << "no longer loaded";
    }
    // The reverse of the starting order: the libraries started after the archives and stop before
    // them.
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
}

TEST(qCGameStream, TheStoredBufferIsCheckedAgainstTheInput)
{
    qCGameStream oSaved;
    oSaved.m_sSourcePath = "Levels/Forest.level.ot"_qs;
    // 250 does not fit a signed byte, so it shows that bytes pass through storage without a change
    // of sign.
    for (unsigned char c : {1, 2, 3, 250})
        oSaved.m_oStream.m_vContent.AddParam(c);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    qCGameStream oLoaded;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oLoaded));
    ASSERT_EQ(oLoaded.m_oStream.m_vContent.GetLength(), 4u);
    EXPECT_EQ(oLoaded.m_oStream.m_vContent[3], 250);
    std::string const sText = qTestSaveText(oSaved);
    qCGameStream oFromText;
    ASSERT_TRUE(qTestLoadText(sText, oFromText));
    EXPECT_EQ(oFromText.m_oStream.m_vContent.GetLength(), 4u);

    // A length past the input fails before anything is sized by it.
    std::string sBytes(vBinary.begin(), vBinary.end());
    // The stored length, 4, stands right before the four bytes, the last being 250 or hex fa.
    // Searching for length and bytes together finds the length and not some other 4.
    size_t const uLength = sBytes.find(Word(4) + "\x01\x02\x03\xfa");
    ASSERT_NE(uLength, std::string::npos);
    // Claims the largest 32-bit length while four bytes follow. The load must fail on comparing it
    // with the input, without trying to allocate that much.
    SetWord(sBytes, uLength, 0xFFFFFFFFu);                  // "BufferLen"
    std::vector<unsigned char> const vHuge(sBytes.begin(), sBytes.end());
    qCGameStream oHuge;
    EXPECT_FALSE(qTestLoadBinary(vHuge, oHuge));
    // Version 1.0 stops after the path.
    std::string const sOld = qTestReplace(sText, "qCGameStream[21770687](1.1)", "qCGameStream[21770687](1.0)");
    qCGameStream oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld));
    EXPECT_STREQ(oOld.m_sSourcePath.m_sz, "Levels/Forest.level.ot");
    EXPECT_EQ(oOld.m_oStream.m_vContent.GetLength(), 0u);
}

TEST(qCGameLevel, ObjectsAndComponentsReachTheirLevel)
{
    qCGameLevel oLevel;
    qCLevelTestGo* const pBox = LevelTestAdd(oLevel, "Box");
    qCTypedPtr const oLevelPtr = pBox->Sc_GetLevel();
    EXPECT_EQ(oLevelPtr.m_pObject, &oLevel);
    EXPECT_EQ(oLevelPtr.m_pMetaClass, qCTRegisterClass<qCGameLevel>::MetaClass());
    // An object that was added to no level must give a null level.
    qCLevelTestGo oLoose;
    EXPECT_EQ(oLoose.Sc_GetLevel().m_pObject, nullptr);

    // Pasting onto a component of an object in a level re-registers the object and tells the level.
    std::string sChanges;
    auto const Record = [&sChanges](qSGameLevelChangeEvent const& a_roEvent) { sChanges += std::to_string(a_roEvent.m_uType); };
    oLevel.m_oChangeSignal.Add(qCTCall1<qSGameLevelChangeEvent const&>(&Record, &decltype(Record)::operator()));
    qCGoComponent oComponent;
    // The component is a local of this test and the box outlives it, so it has to be taken off
    // again before the test ends.
    pBox->AddExistingComponent(oComponent, "Part"_qs);
    qCUIWindow oWindow;
    qCUIEvent const oEvent(oWindow);
    // Copying first puts a matching component on the clipboard for both pastes in this test.
    oComponent.Ui_CopyToClipboard(oEvent);
    oComponent.Ui_PasteFromClipboard(oEvent);
    EXPECT_EQ(sChanges, "1");
    pBox->RemoveComponent(oComponent);
    qCGoComponent oLooseComponent;
    oLoose.AddExistingComponent(oLooseComponent, "Part"_qs);
    // The same paste on an object without a level: there is no level to tell, and the recorded
    // string stays at one event.
    oLooseComponent.Ui_PasteFromClipboard(oEvent);
    EXPECT_EQ(sChanges, "1");
    oLoose.RemoveComponent(oLooseComponent);
}
// Links written by hand, a different level and count in each list, so a
// swap of two lists in the stored form fails here.
TEST(qCGameLevelLinks, AHandWrittenFileFillsEachListInOrder)
{
    // Builds the text of one list element by the rule of LevelTestSetUp: id 1002 is followed by
    // 7014, and the last two words are 0.
    auto const Element = [](char const* a_szPath, unsigned int a_uId) {
        return std::string("u|=1\ns|=Levels\ns|=") + a_szPath + "\nu|m_u32Val1=" + std::to_string(a_uId) +
               "\nu|m_u32Val2=" + std::to_string(a_uId * 7) + "\nu|m_u32Val3=0\nu|m_u32Val4=0\n";
    };
    // The counts are 2, 1 and 0 in stored order: siblings, dependencies, others. No two lists have
    // the same length, so exchanging any two shows in the length check already.
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                              "*Class0=qCGameLevelLinks[105465219](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                              "*Objects=0\nObject=C0\n{\nu|Vector.Length=2\n" +
                              Element("Lake.level.ot", 1002) + Element("River.level.ot", 1005) +
                              "u|Vector.Length=1\n" + Element("Common.level.ot", 1003) + "u|Vector.Length=0\n}\n";
    qCMemoryTextStream oText;
    oText.m_sContent = sFile.c_str();
    qCGameLevelLinks oLinks;
    LevelTestSetUp(oLinks.m_vOthers.Add(), "Stale.level.ot", 1);   // replaced by the read
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLinks, oText));
    struct
    {
        qCTVector<qCResourceUniqueId> const* m_pv;
        std::vector<std::pair<char const*, unsigned int>> m_vExpected;
    } const aLists[] = {{&oLinks.m_vSiblings, {{"Lake.level.ot", 1002}, {"River.level.ot", 1005}}},
                        {&oLinks.m_vDependencies, {{"Common.level.ot", 1003}}},
                        {&oLinks.m_vOthers, {}}};
    for (auto const& l : aLists)
    {
        // The lengths are compared with ASSERT because the loop below indexes the expected values
        // by the length of the loaded list.
        ASSERT_EQ(l.m_vExpected.size(), l.m_pv->GetLength());
        for (unsigned int u = 0; u < l.m_pv->GetLength(); ++u)
        {
            qCResourceUniqueId const& ro = (*l.m_pv)[u];
            EXPECT_STREQ(l.m_vExpected[u].first, ro.m_oRef.m_sStreamId.m_sz);
            EXPECT_EQ(l.m_vExpected[u].second, ro.m_oId.m_u32Val1);
            EXPECT_EQ(l.m_vExpected[u].second * 7, ro.m_oId.m_u32Val2);
        }
    }
}
// The level resource saves a level after taking out what prefabs exclude: a
// graph node that showed such an object goes with it, its connector too.
TEST(qCGameLevel, AnObjectExcludedFromPrefabsLeavesTheGraphWithIt)
{
    qCGameLevel oLevel;
    // Gives the box a node with a connector to the other node, which shows no object.
    LevelTestFill(oLevel);
    qCGameObject* const pBox = oLevel.GetGameObjects()[0];
    pBox->SetExcludedFromPrefab(true);
    // With two nodes showing the box, a removal that stopped at the first match would leave one
    // behind.
    qCGoGraphNodeObject* const pSecond = q2dGraphCreate<qCGoGraphNodeObject>();
    pSecond->SetObject(*pBox);                 // a second node showing it
    oLevel.GetGoGraph()->AddNode(*pSecond, ""_qs);
    oLevel.RemoveGameObjectsExcludedFromPrefab();
    ASSERT_EQ(1u, oLevel.GetGameObjects().GetLength());
    ASSERT_EQ(1u, oLevel.GetGoGraph()->m_vpNodes.GetLength());   // the note's node alone
    // The connector started at the box's first node and must not outlast it.
    EXPECT_EQ(0u, oLevel.GetGoGraph()->m_vConnectors.GetLength());
    qCMemoryBinaryStream oStream;
    // Saving and reading again shows that nothing left in the graph still refers to the removed
    // box.
    ASSERT_TRUE(oLevel.SaveToBinaryStream(oStream, true, nullptr, nullptr));
    qCGameLevel oRead;
    ASSERT_TRUE(oRead.LoadFromBinaryStream(oStream, nullptr, nullptr));
    ASSERT_EQ(1u, oRead.GetGameObjects().GetLength());
    EXPECT_STREQ("Crate", oRead.GetGameObjects()[0]->GetGoName().m_sz);
}
