// The catalogue: the classes' identities and editor entries, the stored
// forms of the items at each minor version, lists stored shorter or longer
// than their arrays, what every kind answers, the figurines' meshes, and the
// menus' tables that registration fills and clears.
#include "bridge/qCZ4ShopItemDesc.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Common/AnimaticGame/qCBasicAnimaticMesh_testutil.h"
#include "Common/GameEntity/qGameEntity_testutil.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkillMenuGs.h"

namespace
{
// One row of expected values for a reflected class. The last member has a default, so a row may
// leave it out. When it stays null, the test builds the expected names itself as m_aoItemDescs[0],
// m_aoItemDescs[1] and so on, up to m_uEntries.
struct qSClassRow
{
    qIMetaClass const* m_pClass;
    unsigned int m_uId;
    unsigned int m_uMinor;
    char const* m_szLabel;
    unsigned int m_uEntries;          // list entries shown to the editor
    char const* m_szFirstEntryLabel;
    char const* m_szLastEntryLabel;
    char const* m_szProperties = nullptr;     // else the names of what an item shows, in order
};

// Gives every class in the table one common pointer type, so rows of unrelated classes fit in a
// single array. The same pointer later creates objects through the class, without a constructor
// call.
template <class T>
qIMetaClass const* _Class()
{
    return qCTRegisterClass<T>::MetaClass();
}

// The stored lines of a sentence of the test table.
std::string Sentence(char const* a_szId)
{
    // The tests search saved text for this block and cut it out, so it has to match the
    // serializer's output character for character, line ends included. The table and file named
    // here must stay the same as those SetSentence passes.
    return std::string("u|Version=2\ns|=Texts\ns|=Shop.txt\nu|Index=4294967295\ns|Id=") + a_szId + "\n";
}

// Only the id varies between sentences, so the id alone tells which stored sentence ended up in
// which field after a load.
void SetSentence(qCLocalSentence& a_ro, char const* a_szId) { a_ro.Set("Texts"_qs, "Shop.txt"_qs, qCTStr<char>(a_szId)); }
} // namespace

// Walks the table and checks the identity, version, label and attribute list of each class.
// Attributes are compared as one joined string of names, so a missing, added or reordered entry
// shows up in a single readable difference.
TEST(qCZ4ShopItemDesc, ClassesAndEditorEntries)
{
    // Minor versions are written out as numbers instead of read from c_uCurrentMinor, so raising a
    // version without extending the tests makes a row fail. The entry counts of the lists equal
    // their array sizes, for example 13 techniques and 23 figurines.
    qSClassRow const aRows[] = {
        {_Class<qCZ4ObjectItemDesc>(), 261570026, 0, "Zorb ObjectItemDesc", 0, nullptr, nullptr},
        {_Class<qCZ4TechnicItemDesc>(), 261569561, 8, "Zorb TechnicItemDesc", 0, nullptr, nullptr},
        {_Class<qCZ4UpgradeItemDesc>(), 261569822, 2, "Zorb UpgradeItemDesc", 0, nullptr, nullptr},
        {_Class<qCZ4ObjectItemDescListGo>(), 261570022, 0, "Zorb ObjectItemDesc List GO", 6, "Object (RoastMeat)",
         "Object (LuckyCharm)"},
        {_Class<qCZ4TechnicItemDescListGo>(), 261569607, 0, "Zorb TechnicItemDesc List GO", 13,
         "Technic (TechniquePotion_01 Combo potion 1 - Twister)", "Technic (Technique_10 Marteau Pilon)"},
        {_Class<qCZ4UpgradeItemDescListGo>(), 261569859, 0, "Zorb UpgradeItemDesc List GO", 8, "Upgrade (Upgrade_01 Vie 1)",
         "Upgrade (Upgrade_08 Etourdissement+)"},
        {_Class<qCZ4FigurineItemDescListGo>(), 261583677, 1, "Zorb FigurineItemDesc List GO", 23, nullptr, nullptr},
        {_Class<qCZ4FigurineItemDesc>(), 261583671, 1, "Zorb FigurineItemDesc", 7, nullptr, nullptr,
         "m_lsTitle m_lsDesc m_rSmallPic m_rLargePic m_uPrice m_oOwnedMesh m_oNotOwnedMesh"},
        {_Class<qCZ4FigurineDesc>(), 259063362, 0, "Zorb FigurineDesc", 2, nullptr, nullptr, "m_oOwnedMesh m_oNotOwnedMesh"},
        {_Class<qCZ4FigurineDescListGo>(), 259063364, 0, "Zorb FigurineDesc List GO", 0, nullptr, nullptr},
    };
    for (qSClassRow const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szLabel;
        SCOPED_TRACE(r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        // The major part is 1 for all rows. The technique row therefore expects version 1.8, which
        // is the "(1.8)" that the saved text carries in the tests below.
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor));
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        // The attribute list is reached through the concrete metaclass, hence the cast down from
        // the interface pointer held in the row.
        auto const& rvAttributes = static_cast<qCMetaClass const*>(r.m_pClass)->GetAttributes();
        // This has to stop the test on a mismatch: the loop below indexes up to m_uEntries and
        // would run past a shorter attribute list.
        ASSERT_EQ(rvAttributes.GetLength(), r.m_uEntries);
        std::string sNames, sExpected;
        for (unsigned int u = 0; u < r.m_uEntries; ++u)
        {
            sNames += (u ? " " : "") + std::string(rvAttributes[u]->GetName().m_sz);
            sExpected += (u ? " m_aoItemDescs[" : "m_aoItemDescs[") + std::to_string(u) + "]";
        }
        // Rows with no entries compare two empty strings here. For the object list, both sides run
        // from m_aoItemDescs[0] to m_aoItemDescs[5], separated by single spaces.
        EXPECT_EQ(sNames, r.m_szProperties ? r.m_szProperties : sExpected);
        // Rows without labels skip this block. Rows with zero entries are among them, which keeps
        // the index m_uEntries - 1 from wrapping round to a huge number.
        if (r.m_szFirstEntryLabel)
        {
            EXPECT_STREQ(rvAttributes[0]->GetLabel().m_sz, r.m_szFirstEntryLabel);
            EXPECT_STREQ(rvAttributes[r.m_uEntries - 1]->GetLabel().m_sz, r.m_szLastEntryLabel);
        }
    }
    // The figurine labels come from their own table, whatever it holds.
    auto const& rvFigurines = static_cast<qCMetaClass const*>(_Class<qCZ4FigurineItemDescListGo>())->GetAttributes();
    // Index 22 is the last of the 23 figurines.
    EXPECT_EQ(std::string(rvFigurines[22]->GetLabel().m_sz),
              std::string("Figurine (") + qSZ4FigurineItems::GetLabel(22).m_sz + ")");
}

// A technique saved whole, then rewritten as each older minor version: what
// the version lacks keeps its default, and the words minors 4-6 and 7 hold
// are read and dropped without shifting the fields after them.
TEST(qCZ4ShopItemDesc, TechniqueAtEveryMinor)
{
    // Each field gets a value that differs from its default, so a field that was not read can be
    // told from one that was.
    qCZ4TechnicItemDesc oSaved;
    SetSentence(oSaved.m_lsTitle, "T_TITLE");
    SetSentence(oSaved.m_lsDesc, "T_DESC");
    SetSentence(oSaved.m_lsDescInfo, "T_INFO");
    SetSentence(oSaved.m_lsUpgradeTitle, "T_UTITLE");
    SetSentence(oSaved.m_lsUpgradeDesc, "T_UDESC");
    SetSentence(oSaved.m_lsUpgradeDescInfo, "T_UINFO");
    oSaved.m_uPrice = 150;
    oSaved.m_bHasUpgrade = true;
    oSaved.m_eLinkedTechnicItem = 4;
    oSaved.m_bCanBeBought = true;
    oSaved.m_eTechnicItemDependence = 3;
    int const aiCombo[4] = {21, 22, 23, 24};
    for (unsigned int u = 0; u < 4; ++u)
        oSaved.m_aiComboInputs[u] = aiCombo[u];
    std::string const sFull = qTestSaveText(oSaved);
    // The later rewriting to older versions works by replacing this marker, so the test stops here
    // if the saved text does not hold it.
    ASSERT_NE(sFull.find("(1.8)"), std::string::npos) << sFull;

    // The fields that came together with minor 1, in stored order: the upgrade flag, the upgrade
    // title, the upgrade description and the linked technique. The upgrade's info sentence is not
    // among them; it belongs to minor 6 and sits in sInfos.
    std::string const sUpgradeBlock = "b|=1\n" + Sentence("T_UTITLE") +
                                      Sentence("T_UDESC") + "u|=4\n";
    std::string const sBuy = "b|=1\n";
    std::string const sDependence = "u|=3\n";
    std::string const sInfos = Sentence("T_INFO") +
                               Sentence("T_UINFO");
    std::string const sCombo = "i|=21\ni|=22\ni|=23\ni|=24\n";
    // Proves that the pieces follow one another without a gap. The loop swaps this exact run of
    // text for a shorter or different one, so if it were not found the older forms would not be
    // built.
    ASSERT_NE(sFull.find(sUpgradeBlock + sBuy + sDependence + sInfos + sCombo), std::string::npos) << sFull;

    // Builds the tail that each version stored. Minor 0 has none, 1 and 2 have the upgrade block,
    // and 3 adds the buy flag. Minor 4 adds a dropped word, 5 the dependence after it, 6 the two
    // infos. Minor 7 loses the dropped word but ends with four others, and 8 has the combo inputs
    // in their place.
    for (unsigned int uMinor = 0; uMinor <= 8; ++uMinor)
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor));
        std::string sTail;
        if (uMinor >= 1)
            sTail += sUpgradeBlock;
        if (uMinor >= 3)
            sTail += sBuy;
        // This word lies between the buy flag and the dependence. If it were not skipped at minor
        // 5 or 6, the dependence would come out as 999 instead of 3, and the fields after it would
        // shift by one.
        if (uMinor >= 4 && uMinor <= 6)
            sTail += "u|=999\n";
        if (uMinor >= 5)
            sTail += sDependence;
        if (uMinor >= 6)
            sTail += sInfos;
        // Four words stand where minor 8 keeps its four combo inputs. The value 7 would show up in
        // m_aiComboInputs if they were taken for inputs; the check below expects -1 in all four.
        if (uMinor == 7)
            sTail += "u|=7\nu|=7\nu|=7\nu|=7\n";
        if (uMinor >= 8)
            sTail += sCombo;
        // The version marker and the tail must change together, because the loader decides from
        // the version alone which fields to expect. At minor 8 both replacements put back the same
        // text, so that pass is a plain round trip.
        std::string s = qTestReplace(sFull, "(1.8)", "(1." + std::to_string(uMinor) + ")");
        s = qTestReplace(s, sUpgradeBlock + sBuy + sDependence + sInfos + sCombo, sTail);
        // A new object for each pass, so fields that the version lacks show their initial defaults
        // and not values left by the pass before.
        qCZ4TechnicItemDesc o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_STREQ(o.m_lsTitle.GetId().m_sz, "T_TITLE");
        EXPECT_STREQ(o.m_lsDesc.GetId().m_sz, "T_DESC");
        EXPECT_EQ(o.GetPrice(), 150u);
        EXPECT_EQ(o.m_bHasUpgrade, uMinor >= 1);
        EXPECT_EQ(qIZ4ShopItemDesc::IsSentenceSet(o.GetUpgradeTitle()), uMinor >= 1);
        EXPECT_STREQ(o.GetUpgradeDescription().GetId().m_sz, uMinor >= 1 ? "T_UDESC" : "");
        // 13 is the number of techniques, which c_uNone uses for "no technique"; valid indices end
        // at 12. The dependence check below expects the same value before minor 5.
        EXPECT_EQ(o.m_eLinkedTechnicItem, uMinor >= 1 ? 4u : 13u);
        EXPECT_EQ(o.CanBeBought(), uMinor >= 3);
        EXPECT_EQ(o.GetDependence(), uMinor >= 5 ? 3u : 13u);
        EXPECT_STREQ(o.GetDescriptionInfo().GetId().m_sz, uMinor >= 6 ? "T_INFO" : "");
        EXPECT_STREQ(o.GetUpgradeDescriptionInfo().GetId().m_sz, uMinor >= 6 ? "T_UINFO" : "");
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_EQ(o.m_aiComboInputs[u], uMinor >= 8 ? aiCombo[u] : -1) << u;
    }
    qCZ4TechnicItemDesc oBinary;
    // The binary form goes through the same Serialize, so checking the last combo input and one
    // field before it shows that the order holds there too.
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oSaved), oBinary));
    EXPECT_EQ(oBinary.m_aiComboInputs[3], 24);
    EXPECT_EQ(oBinary.GetDependence(), 3u);
    // Data ending inside the combo inputs stops the load.
    std::vector<unsigned char> vCut = qTestSaveBinary(oSaved);
    // The combo inputs are the last thing stored, so taking four bytes off the end leaves the
    // final one without its data while everything before it is still complete.
    vCut.resize(vCut.size() - 4);
    qCZ4TechnicItemDesc oCut;
    EXPECT_FALSE(qTestLoadBinary(vCut, oCut));
}

// Repeats the version check for upgrades, then asks one item of each kind the same questions
// through the common interface. The point of the second half is that "no dependence" has a
// different value in different kinds.
TEST(qCZ4ShopItemDesc, UpgradeAtEveryMinorAndWhatEachKindAnswers)
{
    qCZ4UpgradeItemDesc oSaved;
    SetSentence(oSaved.m_lsTitle, "U_TITLE");
    SetSentence(oSaved.m_lsDescInfo, "U_INFO");
    oSaved.m_uPrice = 40;
    // This enumerator has the value 1, which is the "u|=1" line right after the price in the saved
    // text and the dependence expected back below.
    oSaved.m_eUpgradeItemDependence = qSZ4UpgradeItems::Vie2;
    std::string const sFull = qTestSaveText(oSaved);
    std::string const sInfo = Sentence("U_INFO");
    for (unsigned int uMinor = 0; uMinor <= 2; ++uMinor)
    {
        std::string s = qTestReplace(sFull, "(1.2)", "(1." + std::to_string(uMinor) + ")");
        // Minor 2 brought the info sentence and minor 1 the dependence, so minor 1 loses the first
        // and minor 0 loses both.
        if (uMinor < 2)
            s = qTestReplace(s, sInfo, "");
        // The price line is part of the search text to pin down the place, since a line holding
        // only the number 1 says nothing about which field it is.
        if (uMinor < 1)
            s = qTestReplace(s, "u|=40\nu|=1\n", "u|=40\n");
        qCZ4UpgradeItemDesc o;
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        // 8 is the number of upgrades and stands for none; the last real index is 7.
        EXPECT_EQ(o.GetDependence(), uMinor >= 1 ? 1u : 8u) << uMinor;
        EXPECT_STREQ(o.GetDescriptionInfo().GetId().m_sz, uMinor >= 2 ? "U_INFO" : "") << uMinor;
    }
    // A stored dependence past the last upgrade reads as none.
    qCZ4UpgradeItemDesc oFar;
    // The number still fits an unsigned 32-bit word, so reading it succeeds and only the range
    // check turns it into 8.
    ASSERT_TRUE(qTestLoadText(qTestReplace(sFull, "u|=40\nu|=1\n", "u|=40\nu|=4000000000\n"), oFar));
    EXPECT_EQ(oFar.GetDependence(), 8u);

    qCZ4ObjectItemDesc oObject;
    qCZ4FigurineItemDesc oFigurine;
    qCZ4TechnicItemDesc oTechnic;
    // Expected answers by kind. Objects and figurines say none with 0xFFFFFFFF, techniques with 13
    // and upgrades with 8. A caller should therefore test whether the value is at or past the
    // kind's count, and not compare it with one constant.
    struct
    {
        char const* m_szKind;
        qIZ4ShopItemDesc const* m_pItem;
        bool m_bCanBeBought;
        unsigned int m_uDependence;
    } const aKinds[] = {
        {"object", &oObject, true, 0xFFFFFFFFu},
        {"figurine", &oFigurine, true, 0xFFFFFFFFu},
        {"upgrade", &oSaved, true, 1u},
        {"technique (defaults)", &oTechnic, false, 13u},
    };
    for (auto const& r : aKinds)
    {
        EXPECT_EQ(r.m_pItem->CanBeBought(), r.m_bCanBeBought) << r.m_szKind;
        EXPECT_EQ(r.m_pItem->GetDependence(), r.m_uDependence) << r.m_szKind;
        // No item here was registered, so no picture has been loaded and the pointer is still
        // null.
        EXPECT_EQ(r.m_pItem->GetSmallTexture().m_pTexture.Get(), nullptr) << r.m_szKind;
    }
    // Upgrades answer their own title for the upgrade title, their info for both infos.
    EXPECT_EQ(&oSaved.GetUpgradeTitle(), &oSaved.m_lsTitle);
    // Comparing addresses shows that the getter returns the member itself, which equal text alone
    // would not prove.
    EXPECT_EQ(&oSaved.GetUpgradeDescriptionInfo(), &oSaved.m_lsDescInfo);
    EXPECT_EQ(&oObject.GetDescriptionInfo(), &oObject.m_lsDesc);
    EXPECT_EQ(&oObject.GetUpgradeDescriptionInfo(), &oObject.m_lsDesc);
}

// A list whose data holds fewer items leaves the rest at their defaults,
// even over earlier content; one holding more reads and drops the surplus.
TEST(qCZ4ShopItemDesc, ListsStoredShorterOrLonger)
{
    // Checks the rule for arrays of another length by editing saved text. Prices run from 100 to
    // 107, so a price tells which index an item was stored under, and the line with 107 marks the
    // last one.
    qCZ4UpgradeItemDescListGo oSaved;
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        oSaved.GrabItemDesc(u).m_uPrice = 100 + u;
    std::string const sFull = qTestSaveText(oSaved);
    ASSERT_NE(sFull.find("u|Array.Length=8\n"), std::string::npos) << sFull;
    ASSERT_NE(sFull.find("Array[7]"), std::string::npos) << sFull;

    // Shorter: the text cut after item 2, the count lowered.
    size_t const uItem3 = sFull.find("Array[3]");
    // An item's text begins one line above the line that names it. The inner search finds the end
    // of that earlier line, the outer one the line end before it, so the cut falls just ahead of
    // item 3 and keeps items 0 to 2.
    size_t const uItemStart = sFull.rfind('\n', sFull.rfind('\n', uItem3) - 1);
    std::string sShort = sFull.substr(0, uItemStart + 1);
    // What follows the last item closes the list as in the full text.
    size_t const uLast = sFull.find("Array[7]");
    size_t const uAfterItems = sFull.find("u|=107\n", uLast);
    ASSERT_NE(uAfterItems, std::string::npos);
    std::string const sClosing = sFull.substr(sFull.find('\n', uAfterItems) + 1);
    sShort += sClosing.substr(sClosing.find('}'));
    // The stored count has to agree with the items left in the text, because the loader reads as
    // many items as the count says.
    sShort = qTestReplace(sShort, "u|Array.Length=8\n", "u|Array.Length=3\n");
    qCZ4UpgradeItemDescListGo oShort;
    // Fills all eight items with a price that is neither stored nor the default. An item the load
    // left untouched would still show 5, while the expected result is 100, 101, 102 and then five
    // zeros.
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        oShort.GrabItemDesc(u).m_uPrice = 5;
    ASSERT_TRUE(qTestLoadText(sShort, oShort)) << sShort;
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        EXPECT_EQ(oShort.GetItemDesc(u).GetPrice(), u < 3 ? 100 + u : 0u) << u;

    // Longer: a copy of the last item appended under the next index.
    qCZ4UpgradeItemDescListGo oNine;
    // Filled exactly like oSaved, so both lists save to the same text. The searches below rely on
    // this: they use uLast, a position found in sFull, inside sNine.
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        oNine.GrabItemDesc(u).m_uPrice = 100 + u;
    std::string const sNine = qTestSaveText(oNine);
    size_t const uSeventhStart = sNine.rfind('\n', sNine.rfind('\n', uLast) - 1) + 1;
    // Starts at the last item's price, goes on to the next closing brace and then to the end of
    // that line, so the piece copied below is a complete item with its own closing brace.
    size_t const uSeventhEnd = sNine.find('\n', sNine.find('}', sNine.find("u|=107\n", uLast))) + 1;
    std::string sExtra = qTestReplace(sNine.substr(uSeventhStart, uSeventhEnd - uSeventhStart), "Array[7]", "Array[8]");
    // A price found nowhere else, so if the surplus item were written over one of the eight, 999
    // would show up in the check below.
    sExtra = qTestReplace(sExtra, "u|=107\n", "u|=999\n");
    std::string sLong = sNine.substr(0, uSeventhEnd) + sExtra + sNine.substr(uSeventhEnd);
    sLong = qTestReplace(sLong, "u|Array.Length=8\n", "u|Array.Length=9\n");
    qCZ4UpgradeItemDescListGo oLong;
    ASSERT_TRUE(qTestLoadText(sLong, oLong)) << sLong;
    // The load must succeed and all eight prices must survive, which shows that the ninth item was
    // consumed in full and that what follows it was read from the right place.
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        EXPECT_EQ(oLong.GetItemDesc(u).GetPrice(), 100 + u) << u;

    // A count the data cannot hold is refused before anything is read.
    qCZ4UpgradeItemDescListGo oHuge;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sFull, "u|Array.Length=8\n", "u|Array.Length=4000000000\n"), oHuge));

    // An index past the list ends the program with a fatal error rather than reading past the array.
    EXPECT_EXIT((void)oLong.GetItemDesc(qSZ4UpgradeItems::Count).GetPrice(), ::testing::ExitedWithCode(1000 & 0xFF),
                "A fatal error occurred");
}

namespace
{
// Test models differ only in their stream name, which StreamOf reads back to identify them.
qCTResourceRef<qCGeometry> Model(char const* a_szStream) { return qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(a_szStream)); }
// An unset reference may hold a null pointer, and building a std::string from null is undefined,
// so null is turned into an empty string.
std::string StreamOf(qCBasicAnimaticMeshSettings const& a_ro)
{
    return a_ro.m_rrGeometry.m_sStreamId.m_sz ? a_ro.m_rrGeometry.m_sStreamId.m_sz : "";
}
} // namespace

// The figurine item's meshes and its list's pedestal come with minor 1: older
// data keeps default meshes, whether or not the later fields follow it; the
// models' list stores its pedestal before its array.
TEST(qCZ4ShopItemDesc, FigurinesAtEveryMinor)
{
    qCZ4FigurineItemDesc oItem;
    oItem.m_uPrice = 7;
    oItem.m_oOwnedMesh.m_rrGeometry = Model("Owned.qgeo");
    oItem.m_oNotOwnedMesh.m_rrGeometry = Model("NotOwned.qgeo");
    std::string const sItem = qTestSaveText(oItem);
    ASSERT_NE(sItem.find("[261583671](1.1)"), std::string::npos) << sItem;
    // As minor 0 wrote it: the item closes after its price.
    size_t const uPrice = sItem.find("u|=7\n") + 5;
    // Cuts the item off after the price, lowers its version and adds the closing brace that was
    // lost with the rest.
    std::string const sItem0 = qTestReplace(sItem.substr(0, uPrice), "(1.1)", "(1.0)") + "}\n";
    struct
    {
        char const* m_szWhat;
        std::string m_sText;
        bool m_bMeshes;
    } const aItems[] = {
        {"minor 1", sItem, true},
        {"minor 0", sItem0, false},
        {"minor 0, meshes left in", qTestReplace(sItem, "(1.1)", "(1.0)"), false},
    };
    for (auto const& r : aItems)
    {
        qCZ4FigurineItemDesc o;
        ASSERT_TRUE(qTestLoadText(r.m_sText, o)) << r.m_szWhat << "\n" << r.m_sText;
        EXPECT_EQ(o.GetPrice(), 7u) << r.m_szWhat;
        EXPECT_EQ(StreamOf(o.m_oOwnedMesh), r.m_bMeshes ? "Owned.qgeo" : "") << r.m_szWhat;
        EXPECT_EQ(StreamOf(o.m_oNotOwnedMesh), r.m_bMeshes ? "NotOwned.qgeo" : "") << r.m_szWhat;
    }

    qCZ4FigurineItemDescListGo oList;
    oList.m_oPedestalMesh.m_rrGeometry = Model("Pedestal.qgeo");
    oList.GrabItemDesc(22).m_oNotOwnedMesh.m_rrGeometry = Model("Last.qgeo");
    std::string const sList = qTestSaveText(oList);
    for (unsigned int uMinor : {0u, 1u})
    {
        qCZ4FigurineItemDescListGo o;
        // The class id is part of the search text so that only the list's version changes. The
        // figurine items inside stay at 1.1 and keep their meshes, which is why the last item's
        // model is expected at both versions.
        ASSERT_TRUE(qTestLoadText(qTestReplace(sList, "[261583677](1.1)", "[261583677](1." + std::to_string(uMinor) + ")"), o));
        EXPECT_EQ(StreamOf(o.m_oPedestalMesh), uMinor >= 1 ? "Pedestal.qgeo" : "") << uMinor;
        EXPECT_EQ(StreamOf(o.GetItemDesc(22).m_oNotOwnedMesh), "Last.qgeo") << uMinor;
    }
    qCZ4FigurineItemDescListGo oBinaryList;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oList), oBinaryList));
    EXPECT_EQ(StreamOf(oBinaryList.m_oPedestalMesh), "Pedestal.qgeo");

    qCZ4FigurineDescListGo oModels;
    oModels.m_oPedestalMesh.m_rrGeometry = Model("Pedestal.qgeo");
    oModels.m_aoFigurineDescs[1].m_oOwnedMesh.m_rrGeometry = Model("Second.qgeo");
    oModels.m_aoFigurineDescs[22].m_oNotOwnedMesh.m_rrGeometry = Model("Last.qgeo");
    std::string const sModels = qTestSaveText(oModels);
    // Comparing the two positions in the text pins the stored order: the pedestal comes ahead of
    // the array's length line.
    ASSERT_LT(sModels.find("Pedestal.qgeo"), sModels.find("u|Array.Length=23\n")) << sModels;
    for (bool bBinary : {false, true})
    {
        qCZ4FigurineDescListGo o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oModels), o) : qTestLoadText(sModels, o)) << bBinary;
        EXPECT_EQ(StreamOf(o.m_oPedestalMesh), "Pedestal.qgeo") << bBinary;
        EXPECT_EQ(StreamOf(o.m_aoFigurineDescs[1].m_oOwnedMesh), "Second.qgeo") << bBinary;
        EXPECT_EQ(StreamOf(o.m_aoFigurineDescs[22].m_oNotOwnedMesh), "Last.qgeo") << bBinary;
    }
    // Its array follows the lists' rule: a shorter one leaves the rest at their defaults.
    qCZ4FigurineDescListGo oShort;
    // Puts a model in the last entry before loading, so the final check shows that entries beyond
    // the stored two are reset and do not keep what they had.
    oShort.m_aoFigurineDescs[22].m_oNotOwnedMesh.m_rrGeometry = Model("Earlier.qgeo");
    // The same backward search as for the upgrades: the cut falls before the heading line of entry
    // 2, leaving entries 0 and 1. The closing brace of the list is then added by hand.
    size_t const uThird = sModels.rfind('\n', sModels.rfind('\n', sModels.find("Array[2]")) - 1);
    std::string const sTwo = qTestReplace(sModels.substr(0, uThird + 1), "u|Array.Length=23\n", "u|Array.Length=2\n") + "}\n";
    ASSERT_TRUE(qTestLoadText(sTwo, oShort)) << sTwo;
    EXPECT_EQ(StreamOf(oShort.m_aoFigurineDescs[1].m_oOwnedMesh), "Second.qgeo");
    EXPECT_EQ(StreamOf(oShort.m_aoFigurineDescs[22].m_oNotOwnedMesh), "");
}

// Both figurine lists load their meshes while registered (the pedestal, then
// every figurine's) and release them when they leave.
TEST(qCZ4ShopItemDesc, FigurineListsRegisterTheirMeshes)
{
    // Declared ahead of the two lists, so it is destroyed after them and is in place for as long
    // as they can hold a loaded mesh.
    qCMeshSettingsResourceScope oResources;
    qCZ4FigurineItemDescListGo oItems;
    oItems.m_oPedestalMesh.m_rrGeometry = Model("Pedestal.qgeo");
    oItems.GrabItemDesc(5).m_oOwnedMesh.m_rrGeometry = Model("Owned.qgeo");
    oItems.GrabItemDesc(22).m_oNotOwnedMesh.m_rrGeometry = Model("NotOwned.qgeo");
    qCZ4FigurineDescListGo oModels;
    oModels.m_oPedestalMesh.m_rrGeometry = Model("Pedestal.qgeo");
    oModels.m_aoFigurineDescs[0].m_oOwnedMesh.m_rrGeometry = Model("Owned.qgeo");
    oModels.m_aoFigurineDescs[22].m_oNotOwnedMesh.m_rrGeometry = Model("NotOwned.qgeo");
    // Addresses of the meshes inside the lists. They stay valid because the arrays are fixed
    // members of objects that live to the end of the test.
    qCBasicAnimaticMeshSettings const* const apMeshes[] = {
        &oItems.m_oPedestalMesh, &oItems.GetItemDesc(5).m_oOwnedMesh, &oItems.GetItemDesc(22).m_oNotOwnedMesh,
        &oModels.m_oPedestalMesh, &oModels.m_aoFigurineDescs[0].m_oOwnedMesh, &oModels.m_aoFigurineDescs[22].m_oNotOwnedMesh,
    };
    oItems.OnGameRegister();
    // The models' list registers second on purpose for the checks below: if it did enter a table,
    // it would replace the item list there and the comparison with oItems would fail.
    oModels.OnGameRegister();
    for (qCBasicAnimaticMeshSettings const* p : apMeshes)
        EXPECT_NE(p->m_rrGeometry.GetResource(), nullptr) << StreamOf(*p);
    // The models' list enters no table: the figurine entries stay the item list's.
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Figurine), &oItems);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, &oItems);
    oModels.OnGameUnregister();
    oItems.OnGameUnregister();
    for (qCBasicAnimaticMeshSettings const* p : apMeshes)
        EXPECT_EQ(p->m_rrGeometry.GetResource(), nullptr) << StreamOf(*p);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, nullptr);
}

// Follows the menus' shared tables through a whole cycle: empty before registration, filled by it,
// overwritten by a list from a second level, and cleared when the first level leaves.
TEST(qCZ4ShopItemDesc, RegistrationFillsAndClearsTheMenusTables)
{
    qCEntityTestScene oScene;
    auto* const pObjects = _Class<qCZ4ObjectItemDescListGo>()->CreateObjectPtrT<qCZ4ObjectItemDescListGo>();
    auto* const pTechnics = _Class<qCZ4TechnicItemDescListGo>()->CreateObjectPtrT<qCZ4TechnicItemDescListGo>();
    auto* const pUpgrades = _Class<qCZ4UpgradeItemDescListGo>()->CreateObjectPtrT<qCZ4UpgradeItemDescListGo>();
    auto* const pFigurines = _Class<qCZ4FigurineItemDescListGo>()->CreateObjectPtrT<qCZ4FigurineItemDescListGo>();
    // The element type is spelled out because the four pointers have different types, from which
    // no common list type could be deduced.
    for (qCGameObject* p : std::initializer_list<qCGameObject*>{pObjects, pTechnics, pUpgrades, pFigurines})
        oScene.m_oLevel.AddGameObject(*p);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(u), nullptr) << u;

    // One registration fills several places. The technique and upgrade lists are entered for the
    // shop menu and the skill menu, and the figurine list for the shop menu and the progression
    // menu.
    oScene.RegisterAll();
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Object), pObjects);
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Technic), pTechnics);
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Upgrade), pUpgrades);
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Figurine), pFigurines);
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Postcard), nullptr) << "no table entry";
    EXPECT_EQ(qCZ4SkillMenuGs::GetTechnicItemDescListGo(), pTechnics);
    EXPECT_EQ(qCZ4SkillMenuGs::GetUpgradeItemDescListGo(), pUpgrades);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, pFigurines);

    // A second technique list replaces the first; either leaving clears the entry.
    auto* const pSecond = _Class<qCZ4TechnicItemDescListGo>()->CreateObjectPtrT<qCZ4TechnicItemDescListGo>();
    oScene.m_oLevel2.AddGameObject(*pSecond);
    oScene.RegisterSecondLevel();
    EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(qSZ4CategoryItems::Technic), pSecond);
    EXPECT_EQ(qCZ4SkillMenuGs::GetTechnicItemDescListGo(), pSecond);
    // Only the first level leaves, yet the technique entry ends up null while it was pointing at
    // pSecond. A leaving list clears its kind's entry without comparing it with itself, so code
    // reading the table has to accept null even while another list is registered.
    oScene.RemoveLevel(oScene.m_oLevel);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(qCZ4ShopMenuGs::GetItemDescListGo(u), nullptr) << u;
    EXPECT_EQ(qCZ4SkillMenuGs::GetTechnicItemDescListGo(), nullptr);
    EXPECT_EQ(qCZ4SkillMenuGs::GetUpgradeItemDescListGo(), nullptr);
    EXPECT_EQ(qCZ4ProgressionMenuGs::g_pFigurineDescListGo, nullptr);
}
