// Achievements against a local manager made the singleton: what reaches the
// manager, what the achieved values report, the stored forms, and links left
// clean whichever goes first.
#include "Common/Engine/qAchievement.h"

#include <gtest/gtest.h>

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// Counts what reaches the manager.
class qCCountingAchievementsManager : public qCLocalAchievementsManager
{
public:
    // Passing true makes this instance the one qIAchievementsManager::Get() returns for as long as
    // it lives, so the achievements in a test reach the counters below.
    qCCountingAchievementsManager() : qCLocalAchievementsManager(true) {}
    bool _IsAchievementCompleted(qCAchievement const& a_ro, bool& a_rb) override
    {
        // Counted before forwarding, so a question is recorded whatever the base class answers.
        ++m_uAsked;
        return qCLocalAchievementsManager::_IsAchievementCompleted(a_ro, a_rb);
    }
    bool _CompleteAchievement(qCAchievement const& a_ro) override
    {
        ++m_uCompleted;
        // With m_bAccepts false the base call is short-circuited: the attempt has been counted
        // above, but no name gets listed and the caller sees a failure.
        return m_bAccepts && qCLocalAchievementsManager::_CompleteAchievement(a_ro);
    }
    unsigned int m_uAsked = 0, m_uCompleted = 0;
    bool m_bAccepts = true;
};
}   // namespace

TEST(qCAchievement, TheSingletonFlagIsOffByDefault)
{
    // Stays alive through the whole test, so the null checks before and after oSingleton show that
    // a plain local manager never takes the singleton place, not even once that place is free
    // again.
    qCLocalAchievementsManager oLocal;
    EXPECT_EQ(nullptr, qIAchievementsManager::Get());
    {
        qCCountingAchievementsManager oSingleton;
        EXPECT_EQ(&oSingleton, qIAchievementsManager::Get());
    }
    EXPECT_EQ(nullptr, qIAchievementsManager::Get());
}

TEST(qCAchievement, AKnownTrueStateNeverReachesTheManager)
{
    qCCountingAchievementsManager oMgr;
    qCAchievement oA("Win");
    oA.Register();
    // Set by hand, as if the answer were already known; the zero counters below then prove that
    // TryComplete returned without asking or completing, while still setting the local flag.
    oA.m_oState = qCTriBool(true);
    EXPECT_TRUE(oA.TryComplete());
    EXPECT_EQ(0u, oMgr.m_uAsked);
    EXPECT_EQ(0u, oMgr.m_uCompleted);
    EXPECT_TRUE(oA.m_bCompletedLocally);
}

TEST(qCAchievement, CompletingTwiceListsTheNameOnce)
{
    qCCountingAchievementsManager oMgr;
    // Two objects share one name, but each has its own state. oB still knows nothing when oA
    // completes, which forces it to ask the manager.
    qCAchievement oA("Win"), oB("Win");
    oA.Register();
    oB.Register();
    EXPECT_TRUE(oA.TryComplete());
    EXPECT_EQ(qCTriBool(true), oA.m_oState);
    EXPECT_TRUE(oB.TryComplete());   // asks, finds it listed, completes nothing more
    ASSERT_EQ(1u, oMgr.m_vsCompleted.GetLength());
    EXPECT_STREQ("Win", oMgr.m_vsCompleted[0].m_sz);
    EXPECT_EQ(1u, oMgr.m_uCompleted);

    EXPECT_TRUE(oMgr.ResetProfile());
    EXPECT_EQ(0u, oMgr.m_vsCompleted.GetLength());
}

TEST(qCAchievement, AFailedCompletionLeavesTheStateAndAnswersFalse)
{
    qCCountingAchievementsManager oMgr;
    // Only the completion is refused; the question before it is still answered by the base class.
    // That is why the state ends as a known false rather than unknown, and the local flag is set
    // all the same.
    oMgr.m_bAccepts = false;
    qCAchievement oA("Win");
    oA.Register();
    EXPECT_FALSE(oA.TryComplete());
    EXPECT_EQ(qCTriBool(false), oA.m_oState);   // asked, answered not completed
    EXPECT_TRUE(oA.IsCompletedLocally());
}

TEST(qCAchievement, CompletingByNameTakesTheNewestOfEqualNames)
{
    qCCountingAchievementsManager oMgr;
    qCAchievement oOld("Win"), oNew("Win");
    oOld.Register();
    oNew.Register();
    // Registration order decides between equal names: the one registered last is found.
    EXPECT_EQ(&oNew, oMgr.FindAchievementByName("Win"));
    EXPECT_TRUE(oMgr.CompleteAchievementByName("Win"));
    EXPECT_EQ(qCTriBool(true), oNew.m_oState);
    // A default qCTriBool is the unknown state, so the older object was neither asked about nor
    // completed.
    EXPECT_EQ(qCTriBool(), oOld.m_oState);
    EXPECT_FALSE(oMgr.CompleteAchievementByName("Lose"));
}

TEST(qCAchievement, WhicheverGoesFirstTheLinksStayClean)
{
    // On the heap so that it can outlive the manager; oShort covers the opposite order by dying
    // while the manager still lives.
    qCAchievement* const pLate = new qCAchievement("Late");
    {
        qCCountingAchievementsManager oMgr;
        {
            qCAchievement oShort("Short");
            oShort.Register();
            pLate->Register();
            EXPECT_EQ(2u, oMgr.m_lAchievements.GetLength());
        }
        EXPECT_EQ(1u, oMgr.m_lAchievements.GetLength());
        {
            qCAchievedUInt oValue(qCAchievement("Value"), 3);
            // The member is what gets registered, not the temporary passed to the constructor, so
            // the link must go when oValue is destroyed.
            oValue.m_oAchievement.Register();
            EXPECT_EQ(2u, oMgr.m_lAchievements.GetLength());
        }
        EXPECT_EQ(1u, oMgr.m_lAchievements.GetLength());
    }
    // The manager's end has to reset the pointer and the link of whatever is still registered;
    // otherwise the delete below would unlink through freed memory.
    EXPECT_EQ(nullptr, pLate->m_pManager);
    EXPECT_FALSE(pLate->IsLinked());
    delete pLate;   // ASan sees any write into the gone manager
}

TEST(qCAchievedValue, ValuesCompleteTheirAchievementOnce)
{
    qCCountingAchievementsManager oMgr;
    qCAchievedFloat oFloat(qCAchievement("Far"), 10.0f);
    // 12 is past the target of 10 and completes the achievement. The repeated call must leave the
    // count at 1, and the later 5 is below the target, so the last reported value remains 12.
    oFloat.SetCurrent(12.0f);
    oFloat.SetCurrent(12.0f);
    EXPECT_EQ(1u, oMgr.m_uCompleted);
    EXPECT_FLOAT_EQ(12.0f, oFloat.m_fLastReported);
    oFloat.SetCurrent(5.0f);
    EXPECT_FLOAT_EQ(12.0f, oFloat.m_fLastReported) << "below the target: no report";

    qCAchievedUInt oUInt(qCAchievement("Many"), 3);
    // Against a target of 3, the first step gives 2 and completes nothing, the second gives 4 and
    // completes, and the third is ignored, so the value stays at 4 rather than 6.
    oUInt.Increment(2);
    EXPECT_EQ(1u, oMgr.m_uCompleted);
    oUInt.Increment(2);
    EXPECT_EQ(4u, oUInt.m_uCurrent);
    EXPECT_EQ(2u, oMgr.m_uCompleted);
    oUInt.Increment(2);   // completed in the manager: no more counting
    EXPECT_EQ(4u, oUInt.m_uCurrent);
    EXPECT_TRUE(oUInt.IsAchieved());

    qCAchievedBool oBool(qCAchievement("Yes"));
    oBool.SetCurrent(true);
    oBool.SetCurrent(true);
    EXPECT_EQ(3u, oMgr.m_uCompleted);
    // One entry for each of the names Far, Many and Yes.
    EXPECT_EQ(3u, oMgr.m_vsCompleted.GetLength());
}

namespace
{
template <class T>
bool qAchievementRoundTrip(T& a_roSaved, T& a_roLoaded)
{
    // One stream is written and then read back, so the load runs only if the save succeeded.
    qCMemoryBinaryStream oBinary;
    return qISerializable::SaveContentToBinaryStream(a_roSaved, oBinary) &&
           qISerializable::LoadContentFromBinaryStream(a_roLoaded, oBinary);
}

// A serializable holder for the plain stored forms (achievement, local manager).
class qCAchievementHolder : public qISerializable
{
    qDECLARE_CLASS(qCAchievementHolder, qISerializable, 919101)
    static void StaticConstructor(qCMetaClass& a_ro) { a_ro.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override
    {
        // The order here is the stored layout: the achievement first, then the manager's list.
        return m_oAchievement.Serialize(a_ro, "") && m_oMgr.Serialize(a_ro, "");
    }
    qCAchievement m_oAchievement{"Stored"};
    qCLocalAchievementsManager m_oMgr;
};
qIMPLEMENT_CLASS(qCAchievementHolder);
}   // namespace

TEST(qCAchievement, StoredFormsRoundTripAndVersionOneKeepsTheLocalFlag)
{
    qCAchievementHolder oSaved, oLoaded;
    oSaved.m_oAchievement.m_oState = qCTriBool(true);
    oSaved.m_oAchievement.m_bCompletedLocally = true;
    oSaved.m_oMgr.m_vsCompleted.AddParam("A");
    oSaved.m_oMgr.m_vsCompleted.AddParam("B");
    ASSERT_TRUE(qAchievementRoundTrip(oSaved, oLoaded));
    EXPECT_EQ(qCTriBool(true), oLoaded.m_oAchievement.m_oState);
    EXPECT_TRUE(oLoaded.m_oAchievement.m_bCompletedLocally);
    ASSERT_EQ(2u, oLoaded.m_oMgr.m_vsCompleted.GetLength());
    EXPECT_STREQ("B", oLoaded.m_oMgr.m_vsCompleted[1].m_sz);

    // Version 1: no flag stored; the one held stays.
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oText));
    std::string s = oText.m_sContent.m_sz;
    // Both saved values are true, which gives the state and the flag their 1 in this pattern. The
    // assertion after it stops the test if the stored layout changes, before anything is patched.
    size_t const uVersion = s.find("u|=2\nu|=1\nb|=1\n");
    ASSERT_NE(std::string::npos, uVersion) << s;
    s.replace(uVersion, 16, "u|=1\nu|=0\n");
    qCMemoryTextStream oOld;
    oOld.m_sContent = s.c_str();
    qCAchievementHolder oFromOld;
    // Set beforehand because the old form has no flag to read: a loader that reset it to false
    // would be caught by the last check.
    oFromOld.m_oAchievement.m_bCompletedLocally = true;
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oFromOld, oOld)) << s;
    // False comes from the patched text, since oSaved held true.
    EXPECT_EQ(qCTriBool(false), oFromOld.m_oAchievement.m_oState);
    EXPECT_TRUE(oFromOld.m_oAchievement.m_bCompletedLocally);
}

TEST(qCAchievedValue, ValuesAndStatisticsRoundTrip)
{
    qCAchievedFloat oFloat(qCAchievement("F"), 2.0f), oFloatLoaded;
    oFloat.m_fCurrent = 1.5f;
    // A stale value on purpose: loading must put it back to 0, since the last reported value does
    // not come back from the stream.
    oFloatLoaded.m_fLastReported = 9.0f;
    ASSERT_TRUE(qAchievementRoundTrip(oFloat, oFloatLoaded));
    EXPECT_FLOAT_EQ(1.5f, oFloatLoaded.m_fCurrent);
    EXPECT_FLOAT_EQ(0.0f, oFloatLoaded.m_fLastReported);

    qCAchievedUInt oUInt(qCAchievement("U"), 9), oUIntLoaded;
    oUInt.m_uCurrent = 7;
    ASSERT_TRUE(qAchievementRoundTrip(oUInt, oUIntLoaded));
    EXPECT_EQ(7u, oUIntLoaded.m_uCurrent);

    qCAchievedBool oBool, oBoolLoaded;
    oBool.m_bAchieved = true;
    ASSERT_TRUE(qAchievementRoundTrip(oBool, oBoolLoaded));
    EXPECT_TRUE(oBoolLoaded.m_bAchieved);

    qCLiveStatUInt oStat("Kills", 4), oStatLoaded;
    // 3 and 2 add up to the 5 expected after loading.
    oStat.Increment(3);
    oStat.Increment(2);
    ASSERT_TRUE(qAchievementRoundTrip(oStat, oStatLoaded));
    EXPECT_EQ(5u, oStatLoaded.m_uCurrent);
    qCLiveStatFloat oTime("Time", 5), oTimeLoaded;
    oTime.SetCurrent(2.5f);
    ASSERT_TRUE(qAchievementRoundTrip(oTime, oTimeLoaded));
    EXPECT_FLOAT_EQ(2.5f, oTimeLoaded.m_fCurrent);
    oTimeLoaded.Clear();
    EXPECT_FLOAT_EQ(0.0f, oTimeLoaded.m_fCurrent);
}
