// The interfaces' own records after the base's: the out-of-game menu's
// sound dictionary, nothing for the in-game menu and the boss HUD, the HUD's
// challenge timers, dictionary, helmet text and acknowledgements; and the
// challenge timer's own record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Reference word that resolves to a null pointer; the HUD rows use it for an empty timer slot and
// an empty acknowledgement.
constexpr uint32_t c_uRecNull = 0xFFFFFFFF;

// Handles: 0 player, 1 hot spot, 2 plain object, 3 dictionary, 4 2D text,
// 5-7 incoming messages, 8 a challenge timer.
struct SRecWorld
{
    SRecWorld()
    {
        // A handle in a record is an index into this list, so the order must match the numbers the
        // rows write: 3 has to stay the dictionary and 4 the text. The loading interface keeps a
        // pointer to this member, so a copied world would still resolve through the original's
        // list.
        m_Objects = {&m_UI, &m_HotSpot, &m_Plain, &m_Dictionary, &m_Text, &m_aIn[0], &m_aIn[1], &m_aIn[2], &m_Timer};
        m_Loading.m_pObjects = &m_Objects;
    }
    CKTestWorld m_World;
    CKFlashUI m_UI;
    CFlashHotSpot m_HotSpot;
    TKTestClass<12, 1601, IKSerializable> m_Plain;
    CKSoundDictionaryID m_Dictionary;
    CText2d m_Text;
    CKFlashMessageIn m_aIn[3];
    CKR5ChallengeTimer m_Timer;
    std::vector<IKSerializable*> m_Objects;
    CKTestLoadingInterface m_Loading;
};

struct SRecBytes
{
    std::vector<unsigned char> m_Bytes;
    SRecBytes& U32(uint32_t a_u)
    {
        // Appends the word in the machine's own byte order and returns the builder, so a whole
        // record can be chained in one expression.
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_u);
        m_Bytes.insert(m_Bytes.end(), p, p + 4);
        return *this;
    }
    // The base record: the player, no names, a_uPairs pairs of (hot spot,
    // plain object) except the last pair (written first), whose node is
    // a_uLastNode; no decoration, no trigger.
    SRecBytes& Base(uint32_t a_uPairs, uint32_t a_uLastNode = 2)
    {
        // Base(9, 4) gives two words here, eighteen for the pairs and two closing zeros: 22 words,
        // or 88 bytes. Base(0) is just the four words around an empty pair list.
        U32(0).U32(0);
        for (uint32_t u = 0; u < a_uPairs; ++u)
        {
            // The first pair written gets its own node because the loader fills the array from its
            // end; that lets the checks tell the last element from the first.
            U32(1).U32(u == 0 ? a_uLastNode : 2);
        }
        return U32(0).U32(0);
    }
};

// Each row builds a fresh interface, loads its bytes as a level record and compares the result. A
// success must use up the whole record, so a field added to a loader without its word here fails.
// The same object then loads as a game record, which must succeed without moving the file
// position, even after a refused level load.
TEST(CKR5FlashRecords, EachInterfaceReadsTheBaseWithItsPairsThenItsOwnFields)
{
    struct SCase
    {
        char const* m_szCase;
        std::function<CKR5FlashInterface*()> m_fMake;
        SRecBytes m_Bytes;
        int m_iResult;
        std::function<void(SRecWorld&, CKR5FlashInterface&)> m_fCheck;
    };
    // Shared by the two out-of-game rows that succeed: they differ only in the dictionary word, 3
    // for the real one and 2 for an object of another class, which must load as null without
    // failing.
    auto const outGame = [](SRecWorld& w, CKR5FlashInterface& r, CKSoundDictionaryID* a_pExpected) {
        auto& m = dynamic_cast<CKR5FlashMenuOutGame&>(r);
        EXPECT_EQ(m.m_pSoundDictionary, a_pExpected);
        EXPECT_EQ(m.m_aPairs[43].m_pNode, &w.m_Text) << "the pair written first is the last";
        EXPECT_EQ(m.m_aPairs[0].m_pNode, &w.m_Plain);
        EXPECT_EQ(m.m_aPairs[0].m_pHotSpot, &w.m_HotSpot);
    };
    // The refused rows run out of words. With one pair short, the ninth pair eats the two closing
    // zeros and nothing is left for what follows. With six timers announced, the six words after
    // the count all go to timers, leaving none for the dictionary, the text and the three
    // acknowledgements.
    std::vector<SCase> const aCases = {
        {"out-of-game menu", [] { return new CKR5FlashMenuOutGame; }, SRecBytes().Base(44, 4).U32(3), 1,
         [&](SRecWorld& w, CKR5FlashInterface& r) { outGame(w, r, &w.m_Dictionary); }},
        {"out-of-game menu, a dictionary of another class", [] { return new CKR5FlashMenuOutGame; },
         SRecBytes().Base(44, 4).U32(2), 1, [&](SRecWorld& w, CKR5FlashInterface& r) { outGame(w, r, nullptr); }},
        {"out-of-game menu without its dictionary", [] { return new CKR5FlashMenuOutGame; }, SRecBytes().Base(44, 4),
         0, nullptr},
        {"in-game menu", [] { return new CKR5FlashMenuInGame; }, SRecBytes().Base(9, 4), 1,
         [](SRecWorld& w, CKR5FlashInterface& r) {
             auto& m = dynamic_cast<CKR5FlashMenuInGame&>(r);
             EXPECT_EQ(m.m_aPairs[8].m_pNode, &w.m_Text);
             EXPECT_EQ(m.m_aPairs[0].m_pNode, &w.m_Plain);
         }},
        {"in-game menu, a pair short", [] { return new CKR5FlashMenuInGame; }, SRecBytes().Base(8, 4), 0, nullptr},
        {"boss HUD", [] { return new CKR5FlashInGameBoss; }, SRecBytes().Base(0), 1, nullptr},
        {"HUD", [] { return new CKR5FlashInGame; },
         SRecBytes().Base(31, 4).U32(3).U32(8).U32(c_uRecNull).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7), 1,
         [](SRecWorld& w, CKR5FlashInterface& r) {
             auto& m = dynamic_cast<CKR5FlashInGame&>(r);
             EXPECT_EQ(m.m_aPairs[30].m_pNode, &w.m_Text);
             // The record says 3, then 8, null and 2. The count keeps all three slots although
             // only the first resolves to a timer. The assertion stops this check before the array
             // is indexed if the count is wrong.
             ASSERT_EQ(m.m_uChallengeTimerCount, 3u);
             EXPECT_EQ(m.m_ppChallengeTimers[0], &w.m_Timer);
             EXPECT_EQ(m.m_ppChallengeTimers[1], nullptr);
             EXPECT_EQ(m.m_ppChallengeTimers[2], nullptr) << "an object of another class is no timer";
             EXPECT_EQ(m.m_pSoundDictionary, &w.m_Dictionary);
             EXPECT_EQ(m.m_pDiamondHelmetText, &w.m_Text);
             EXPECT_EQ(m.m_apAcknowledgements[0], &w.m_aIn[0]);
             EXPECT_EQ(m.m_apAcknowledgements[1], &w.m_aIn[1]);
             EXPECT_EQ(m.m_apAcknowledgements[2], &w.m_aIn[2]);
             // The loop destroys the same interface again after this, so a second Destroy on an
             // emptied HUD has to be harmless.
             m.Destroy();
             EXPECT_EQ(m.m_uChallengeTimerCount, 0u);
             EXPECT_EQ(m.m_ppChallengeTimers, nullptr);
         }},
        {"HUD, no timer and wrong classes", [] { return new CKR5FlashInGame; },
         SRecBytes().Base(31).U32(0).U32(4).U32(3).U32(2).U32(c_uRecNull).U32(5), 1,
         [](SRecWorld& w, CKR5FlashInterface& r) {
             auto& m = dynamic_cast<CKR5FlashInGame&>(r);
             // Handles 4 and 3 are swapped here, the text in the dictionary's place and the
             // reverse, so both pointers must come out null while the load still succeeds.
             EXPECT_EQ(m.m_uChallengeTimerCount, 0u);
             EXPECT_EQ(m.m_pSoundDictionary, nullptr);
             EXPECT_EQ(m.m_pDiamondHelmetText, nullptr);
             EXPECT_EQ(m.m_apAcknowledgements[0], nullptr);
             EXPECT_EQ(m.m_apAcknowledgements[2], &w.m_aIn[0]);
         }},
        {"HUD, timers past the bytes", [] { return new CKR5FlashInGame; },
         SRecBytes().Base(31).U32(0xFFFFFFFF).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7), 0, nullptr},
        {"HUD, one timer too many", [] { return new CKR5FlashInGame; },
         SRecBytes().Base(31).U32(6).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7), 0, nullptr},
        {"HUD, cut in its acknowledgements", [] { return new CKR5FlashInGame; },
         SRecBytes().Base(31).U32(0).U32(3).U32(4).U32(5).U32(6), 0, nullptr},
    };
    for (SCase const& c : aCases)
    {
        SRecWorld w;
        CKR5FlashInterface* pUI = c.m_fMake();
        CKTestMemFile file(c.m_Bytes.m_Bytes, &w.m_Loading);
        EXPECT_EQ(pUI->Load(&file, eSerializationLevel), c.m_iResult) << c.m_szCase;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(file.m_uPosition, c.m_Bytes.m_Bytes.size()) << c.m_szCase << ": every byte read";
            EXPECT_EQ(pUI->m_pFlashUI, &w.m_UI) << c.m_szCase;
        }
        else if (auto* pHud = dynamic_cast<CKR5FlashInGame*>(pUI))
        {
            // A HUD refused halfway must not keep a count for timers it does not hold.
            EXPECT_EQ(pHud->m_uChallengeTimerCount, 0u) << c.m_szCase;
        }
        if (c.m_fCheck && c.m_iResult == 1)
        {
            c.m_fCheck(w, *pUI);
        }
        // Other serialization types read nothing.
        CKTestMemFile game(c.m_Bytes.m_Bytes, &w.m_Loading);
        EXPECT_EQ(pUI->Load(&game, eSerializationGame), 1) << c.m_szCase;
        EXPECT_EQ(game.m_uPosition, 0u) << c.m_szCase;
        pUI->Destroy();
        delete pUI;
    }
}

// The timer's record is its flag word and two times; a negative or
// non-finite time refuses it and keeps what the timer held.
TEST(CKR5FlashRecords, TheChallengeTimerReadsItsActiveBitAndTwoTimes)
{
    struct SRow
    {
        char const* m_szCase;
        std::vector<float> m_Times;
        int m_iResult;
    };
    // Division by zero gives infinity in IEEE arithmetic; together with the NaN row it covers both
    // kinds of non-finite time.
    float const fInf = 1.0f / 0.0f;
    SRow const aRows[] = {
        {"active, 3 of 8 s", {3.0f, 8.0f}, 1}, {"cut in its whole time", {3.0f}, 0},
        {"a negative time", {-1.0f, 8.0f}, 0}, {"an endless whole time", {3.0f, fInf}, 0},
        {"not a number", {3.0f, std::nanf("")}, 0},
    };
    for (SRow const& r : aRows)
    {
        CKTestWorld world;
        SRecBytes bytes;
        // The top and bottom bits are both set, so the check below shows the whole word is kept,
        // not just one bit of it.
        bytes.U32(0x80000001u);
        for (float f : r.m_Times)
        {
            uint32_t u = 0;
            // Copies the float's bits into a word; a numeric conversion would turn 3.0 into the
            // integer 3.
            std::memcpy(&u, &f, 4);
            bytes.U32(u);
        }
        CKR5ChallengeTimer timer;
        // A value no row writes, so a refused load that still stored its total time would show up
        // as something other than 9.
        timer.m_fTotalTime = 9.0f;
        CKTestMemFile file(bytes.m_Bytes);
        EXPECT_EQ(timer.Load(&file, eSerializationLevel), r.m_iResult) << r.m_szCase;
        if (r.m_iResult == 1)
        {
            EXPECT_TRUE(timer.IsActive());
            EXPECT_EQ(timer.m_u32Flags, 0x80000001u);
            EXPECT_EQ(timer.m_fRemainingTime, 3.0f);
            EXPECT_EQ(timer.m_fTotalTime, 8.0f);
            CKTestMemFile out;
            EXPECT_EQ(timer.Save(&out, eSerializationLevel), 1);
            EXPECT_EQ(out.m_Bytes, bytes.m_Bytes) << "it saves what it read";
        }
        else
        {
            // The flag word comes before the times and was read successfully, so this holds only
            // if the timer takes nothing until both times have passed.
            EXPECT_FALSE(timer.IsActive()) << r.m_szCase;
            EXPECT_EQ(timer.m_fTotalTime, 9.0f) << r.m_szCase;
        }
    }
}
}  // namespace
