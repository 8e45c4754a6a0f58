// The text tables: the authored sources' reader and its refusals, and the
// cooked tables of the generated tree read back in English and French.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qUnicode.h"
#include "Common/Localization/qLocalText.h"
#include "tools/qContentMake/qContentManifest_testutil.h"
#include "tools/qContentMake/qContentTexts.h"
#include "tools/qContentMake/qContentTree_testutil.h"

namespace
{
// The cooked tables that the tests below read back, each with its class and its user; the credits
// name comes from the shared constant so that it matches the builder's header.
qCContentManifestAdd const s_oTextTables({
    {"Texts", "Common~GAM.xls", &qContentClassOf<qCLocalText>, "game, common texts"},
    {"Texts", "Platform_Specific~GAM.xls", &qContentClassOf<qCLocalText>, "game, platform texts"},
    {"Texts", "Langs~GAM.xls", &qContentClassOf<qCLocalText>, "game, language names"},
    {"Texts", "KTexts~GAM.xls", &qContentClassOf<qCLocalText>, "bridge, game-engine texts"},
    {"Texts", c_szContentCreditsTable, &qContentClassOf<qCLocalText>, "root settings, credits"},
});

// The game's common text ids, in the order the game indexes them.
char const* const c_aszContentCommonIds[] = {
    "Popup_Warning", "Popup_PadDisconnect_Title", "Popup_PadDisconnect_Message_PC", "Popup_PadDisconnect_Message_PS4",
    "Popup_PadDisconnect_Message_Xbox", "Popup_PadDisconnect_Message_Switch", "Popup_BtnOk", "Popup_BtnYes",
    "Popup_BtnCancel", "Popup_ConfirmFastTravel", "Popup_NewGame", "Popup_NewGameConfirmMsg", "Popup_ExitGameTitle",
    "Popup_ExitGameCore", "Popup_DifficultyMenu_Title", "Popup_DifficultyMenu_ConfirmMsg", "Option_Sfx", "Option_Music",
    "Option_Speech", "Option_IsWindows", "Option_DisplayScreen", "Option_Resolution", "Option_Vsync", "Popup_ExitInPause",
    "Popup_ExitInPause_Core", "Option_SubtitleCinematic", "Popup_BtnNo", "Option_Vibration", "Option_Move",
    "Option_MoveUP", "Option_MoveDown", "Option_MoveLeft", "Option_MoveRight", "Option_Punch", "Option_Kick",
    "Option_Grab", "Option_Jump", "Option_Switch", "Option_Camera", "Option_CameraUp", "Option_CameraDown",
    "Option_CameraLeft", "Option_CameraRight", "Option_Pause", "Option_Snibbet", "Option_PressKey", "Option_Default",
    "Option_Low", "Option_Medium", "Option_High", "Option_GraphQuality", "Option_AntiAliasing", "Option_NeedReboot_Title",
    "Option_NeedReboot_Core", "Option_Language"};
// Ties the list to the 55 written out in the common table's test, whose loop indexes this array;
// adding an id means changing both.
static_assert(sizeof(c_aszContentCommonIds) / sizeof(c_aszContentCommonIds[0]) == 55);

// The row must exist in that column, as nothing here checks it. The text is copied into the
// returned string before the local buffer goes away.
std::string _qContentTextCell(qCLocalTextCookingContent const& a_ro, unsigned int a_uType, unsigned int a_uRow)
{
    qCTString<char> s;
    qSUnicode::EncodeToUtf8(s, a_ro.GetContent(a_uType)[a_uRow]);
    return s.m_sz;
}

// The cooked tables read in one language of the game's kind.
class qCContentTextTest : public qCContentTreeTest
{
protected:
    // The kind has to exist before its language can be read, and the language is saved before the
    // tree opens, so TearDown has a value to restore even when opening the tree fails.
    void SetUp() override
    {
        // Adding the kind is skipped when it is already registered, since the tests share one
        // process-wide set of kinds.
        m_bKind = qLocal::IsKindExisting("GAM"_qs);
        if (!m_bKind)
            qLocal::AddKind("GAM"_qs, qSLanguage::EN);
        m_eBefore = qLocal::GetKindCurrentLanguage("GAM"_qs);
        qCContentTreeTest::SetUp();
    }
    // The tree is closed first, then the language goes back to what SetUp found. A kind added by
    // SetUp stays registered for later tests, which then find it existing.
    void TearDown() override
    {
        qCContentTreeTest::TearDown();
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, m_eBefore);
    }
    // Every sentence of a table in that language, by id; a failed load names itself.
    static std::vector<std::pair<std::string, std::string>> Read(char const* a_szTable, qSLanguage::EType a_eLanguage)
    {
        // Set before the request, because the language loaded follows the kind's current one; the
        // check on GetLoadedLanguage below confirms it.
        qLocal::ChangeKindCurrentLanguage("GAM"_qs, a_eLanguage);
        std::vector<std::pair<std::string, std::string>> v;
        qCTResourcePtr<qCLocalText> const p = qCLocalText::Request(
            qCResourceRef("Texts"_qs, qCTStr<char>(a_szTable), qCTRegisterClass<qCLocalText>::MetaClass()),
            qCRscRequest::Default);
        if (!p.Get() || p->IsDefaultLoaded() || p->GetLoadedLanguage() != a_eLanguage)
            return {{"not loaded", a_szTable}};
        // Ids and sentences are separate lists matched by index.
        for (unsigned int u = 0; u < p->GetSentencesCount(); ++u)
            v.emplace_back(p->GetId(u).m_sz, p->GetSentence(u).m_sz);
        return v;
    }

    bool m_bKind = false;
    qSLanguage::EType m_eBefore = qSLanguage::None;
};
} // namespace

// FR stands before EN in the header, so a reader that relied on a fixed column order would swap
// the two.
TEST(qContentTexts, TheReaderTakesCellsByTheirColumns)
{
    qCLocalTextCookingContent o;
    std::string sError;
    ASSERT_TRUE(qContentReadTextTable("ID\tFR\tEN\r\nA\tÉté\tSummer\r\nB\t\tWinter\r\n", o, sError)) << sError;
    // The text ends in a line break, so its last piece is empty and must not count as a third row.
    // The "\r" must be gone too, or the EN cells would end with it.
    ASSERT_EQ(o.GetRowsCount(), 2u);
    EXPECT_EQ(_qContentTextCell(o, c_uLocalTextColumnId, 1), "B");
    EXPECT_EQ(_qContentTextCell(o, qSLanguage::FR, 0), "Été");
    // Row 1 has an empty FR cell: it must read as empty without shifting "Winter" out of EN.
    EXPECT_EQ(_qContentTextCell(o, qSLanguage::FR, 1), "");
    EXPECT_EQ(_qContentTextCell(o, qSLanguage::EN, 1), "Winter");
}

// Whole messages are compared, so changing the wording or the line numbering in the reader means
// changing this table. Each source breaks one rule. The blank line between two rows is reported as
// 1 cell against 2, and the lone C3 byte fails because a newline follows it where a continuation
// byte is due.
TEST(qContentTexts, TheReaderRefusesMalformedSources)
{
    struct
    {
        char const* m_szText;
        char const* m_szError;
    } const aCases[] = {
        {"", "line 1: no header"},
        {"ID\tXX\nA\tb\n", "line 1: column \"XX\" names nothing"},
        {"ID\tEN\tEN\nA\tb\tc\n", "line 1: column \"EN\" named twice"},
        {"EN\tFR\nHello\tBonjour\n", "line 1: no ID column"},
        {"ID\tEN\nA\tb\nB\n", "line 3: 1 cells, the header has 2"},
        {"ID\tEN\nA\tb\n\nB\tc\n", "line 3: 1 cells, the header has 2"},
        {"ID\tEN\nA\tb\tc\n", "line 2: 3 cells, the header has 2"},
        {"ID\tEN\n\tb\n", "line 2: empty id"},
        {"ID\tEN\nA\tb\nA\tc\n", "line 3: id A repeated"},
        {"ID\tEN\nA\t\xC3\n", "line 0: not UTF-8"},
        {"ID\tEN\nA\t\xFF\xFE\n", "line 0: not UTF-8"},
    };
    for (auto const& ro : aCases)
    {
        // Fresh for each case, since a refused source can leave rows behind.
        qCLocalTextCookingContent o;
        std::string sError;
        EXPECT_FALSE(qContentReadTextTable(ro.m_szText, o, sError)) << ro.m_szText;
        EXPECT_EQ(sError, ro.m_szError) << ro.m_szText;
    }
}

TEST_F(qCContentTextTest, TheCommonTableHoldsTheGamesIdsInOrderInBothLanguages)
{
    for (qSLanguage::EType e : {qSLanguage::EN, qSLanguage::FR})
    {
        std::vector<std::pair<std::string, std::string>> const v = Read("Common~GAM.xls", e);
        // Asserted, not expected: the loop below indexes 55 rows. After a failed load the message
        // ends with the table's name, held in the placeholder row's second part.
        ASSERT_EQ(v.size(), 55u) << qLocal::GetKindCurrentLanguage("GAM"_qs) << (v.empty() ? "" : v[0].second);
        for (unsigned int u = 0; u < 55; ++u)
        {
            EXPECT_EQ(v[u].first, c_aszContentCommonIds[u]) << u;
            // A sentence equal to its id is taken as a missing translation.
            EXPECT_NE(v[u].second, v[u].first) << "no sentence for " << v[u].first << " in " << unsigned(e);
        }
    }
    // Index 7 is "Popup_BtnYes" in the id list above. The assertion in the loop has already ended
    // the test if the table had fewer rows.
    EXPECT_EQ(Read("Common~GAM.xls", qSLanguage::EN)[7].second, "Yes");
    EXPECT_EQ(Read("Common~GAM.xls", qSLanguage::FR)[7].second, "Oui");
}

TEST_F(qCContentTextTest, EveryTableHasItsRowsInEnglishAndFrench)
{
    struct
    {
        char const* m_szTable;
        std::vector<char const*> m_vIds;  // each must be there, in this order among the rows
    } const aCases[] = {
        {"Platform_Specific~GAM.xls", {"PROFILE_DISCO_Consoles"}},
        {"Langs~GAM.xls", {"EN", "FR", "ES", "IT", "DE", "RU", "KO", "ZH-T"}},
        {"KTexts~GAM.xls", {"1", "2", "3", "4", "22", "23", "24", "25", "30", "31"}},
    };
    for (auto const& ro : aCases)
        for (qSLanguage::EType e : {qSLanguage::EN, qSLanguage::FR})
        {
            std::vector<std::pair<std::string, std::string>> const v = Read(ro.m_szTable, e);
            // The count must match exactly, so a row added to one of these sources needs its id in
            // the list above. It also keeps the indexing of m_vIds in range.
            ASSERT_EQ(v.size(), ro.m_vIds.size()) << ro.m_szTable << (v.empty() ? "" : " " + v[0].first);
            for (size_t u = 0; u < v.size(); ++u)
            {
                EXPECT_EQ(v[u].first, ro.m_vIds[u]) << ro.m_szTable;
                EXPECT_NE(v[u].second, v[u].first) << ro.m_szTable << " " << v[u].first << " in " << unsigned(e);
            }
        }
    // Row 4 is the id "22", the fifth in the list above, not the text with id 4.
    EXPECT_EQ(Read("KTexts~GAM.xls", qSLanguage::FR)[4].second, "Casque de diamant :");
}

// The credits page builds one line per row whose id names a style: at least
// one of each, big title first.
TEST_F(qCContentTextTest, TheCreditsHaveALineOfEachStyle)
{
    std::vector<std::pair<std::string, std::string>> const v = Read(c_szContentCreditsTable, qSLanguage::FR);
    // Stops the test before front() is called on an empty list. A failed load does get past this,
    // then fails below because "not loaded" names no style.
    ASSERT_FALSE(v.empty());
    EXPECT_NE(v.front().first.find("BigTitle"), std::string::npos) << v.front().first;
    unsigned int uBig = 0, uTitle = 0, uName = 0;
    for (auto const& ro : v)
    {
        EXPECT_NE(ro.second, ro.first) << "no French sentence for " << ro.first;
        // "BigTitle" contains "Title", so it must be tested first; otherwise big titles would be
        // counted as titles and uBig would stay 0.
        if (ro.first.find("BigTitle") != std::string::npos)
            ++uBig;
        else if (ro.first.find("Title") != std::string::npos)
            ++uTitle;
        else if (ro.first.find("Name") != std::string::npos)
            ++uName;
        else
            ADD_FAILURE() << ro.first << " names no line style";
    }
    // The three counts are checked apart, so a missing style shows up by its own line.
    EXPECT_GT(uBig, 0u);
    EXPECT_GT(uTitle, 0u);
    EXPECT_GT(uName, 0u);
}
