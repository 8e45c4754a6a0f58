// Call signals: creating, cloning, removing and clearing calls with their
// notifications, firing order, and the stored form in old and new files.
#include <gtest/gtest.h>

#include <string>

#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qSyncAndSignal_testutil.h"
#include "Common/Serialization/qTextLoader.h"

namespace
{
// The tag is set only after CreateCall returns, so the notifications of a new call log an empty
// tag.
qCCallTest& _qCreate(qCSerializableCallSignal0& a_roSignal, char const* a_szTag)
{
    qISerializableCall0* const p = a_roSignal.CreateCall(*qCTRegisterClass<qCCallTest>::ms_pMetaClass);
    EXPECT_NE(p, nullptr);
    static_cast<qCCallTest*>(p)->m_sTag = a_szTag;
    return *static_cast<qCCallTest*>(p);
}

// Joins the tags in firing order, so one comparison checks both which calls are there and their
// order.
std::string _qTags(qCSerializableCallSignal0 const& a_roSignal)
{
    std::string s;
    for (unsigned int u = 0; u < a_roSignal.GetCallsCount(); ++u)
        s += static_cast<qCCallTest*>(a_roSignal.GetCall(u))->m_sTag.m_sz;
    return s;
}

// Returns the log and empties it, so each check sees only what happened since the last one.
// Calling it without using the result drops entries that don't matter.
std::string _qLog()
{
    std::string const s = g_sCallTestLog.m_sz;
    g_sCallTestLog.Clear();
    return s;
}

} // namespace

TEST(qCSerializableCallSignal0, CallsAreCreatedClonedAndRemovedWithTheirNotifications)
{
    qCCallTestSignal oSignal;
    _qLog();
    _qCreate(oSignal, "a");
    EXPECT_EQ(_qLog(), "added ;hook+new ;") << "told before its tag was set";
    _qCreate(oSignal, "b");
    _qCreate(oSignal, "c");
    _qLog();
    EXPECT_EQ(oSignal.CreateCall(*qCTRegisterClass<qCExternalValue>::ms_pMetaClass), nullptr) << "not a call";
    // This class passes the kind check, being the call class itself; it is the creation that
    // yields null.
    EXPECT_EQ(oSignal.CreateCall(*qCTRegisterClass<qISerializableCall0>::ms_pMetaClass), nullptr) << "abstract";

    // The list is a, b, c; the clone of index 1 goes in at index 2.
    ASSERT_TRUE(oSignal.CloneCall(1));
    EXPECT_EQ(_qTags(oSignal), "abbc");
    EXPECT_NE(oSignal.GetCall(1), oSignal.GetCall(2));
    // Unlike a new call, the clone already has its tag when it is told, and the hook doesn't see
    // it as created.
    EXPECT_EQ(_qLog(), "added b;hook+ b;");
    // There are four calls now, so 4 is the first index past the end.
    EXPECT_FALSE(oSignal.CloneCall(4));

    // Index 2 is the clone. Renaming it shows in the log that the copy and its original fire
    // separately; index 3 is c, which gets disabled.
    static_cast<qCCallTest*>(oSignal.GetCall(2))->m_sTag = "B";
    static_cast<qCCallTest*>(oSignal.GetCall(3))->m_bEnable = false;
    oSignal.Call();
    EXPECT_EQ(_qLog(), "call a;call b;call B;") << "first to last; a disabled call keeps quiet";

    qISerializableCall0* const pRemoved = oSignal._RemoveCall(0);
    EXPECT_EQ(_qLog(), "hook- a;removing a;");
    EXPECT_EQ(_qTags(oSignal), "bBc");
    // Three calls are left, so index 3 is out of range.
    EXPECT_EQ(oSignal._RemoveCall(3), nullptr);
    // The removed call is still alive and goes to the end, giving b, B, c, a; destroying index 1
    // then leaves b, c, a.
    oSignal.AddCall(*static_cast<qCCallTest*>(pRemoved), false);
    EXPECT_EQ(_qLog(), "added a;hook+ a;");
    oSignal.DestroyCall(1);
    EXPECT_EQ(_qTags(oSignal), "bca");
    _qLog();

    oSignal.Clear();
    EXPECT_EQ(_qLog(), "hook- a;removing a;hook- c;removing c;hook- b;removing b;") << "last first";
    EXPECT_EQ(oSignal.GetCallsCount(), 0u);
}

TEST(qCSerializableCallSignal0, StoredCallsRoundTripInOldAndNewFiles)
{
    qCCallTestOwner oSaved;
    _qCreate(oSaved.m_oSignal, "x");
    // Disabled because a flag is true by default: a load that skipped it would otherwise go
    // unnoticed.
    _qCreate(oSaved.m_oSignal, "y").m_bEnable = false;
    std::string const sText = qTestSaveText(oSaved);
    EXPECT_NE(sText.find("u|Version=1"), std::string::npos);

    qCCallTestOwner oLoaded;
    _qCreate(oLoaded.m_oSignal, "old");     // destroyed by the load
    _qLog();
    ASSERT_TRUE(qTestLoadText(sText, oLoaded)) << sText;
    EXPECT_EQ(_qTags(oLoaded.m_oSignal), "xy");
    EXPECT_FALSE(oLoaded.m_oSignal.GetCall(1)->m_bEnable);
    // The old call is removed during the load itself, while x and y are announced afterwards with
    // their tags already read.
    EXPECT_EQ(_qLog(), "hook- old;removing old;added x;hook+ x;added y;hook+ y;") << "told at post-load";

    qCCallTestOwner oBinary;
    qCMemoryBinaryStream oBytes;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBytes));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oBytes));
    EXPECT_EQ(_qTags(oBinary.m_oSignal), "xy");

    // Format 1.7 stores no version word; a call of minor 0 no enable flag.
    std::string const sCall = "qCCallTest[910380](1.0)<qISerializableCall0[8230](1.0)<qISerializable[1941868](1.0)\n";
    // The head stops right after the owner's own line, so the text appended to it becomes the
    // owner's content and a version line can be put in between.
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.7\n//FLAGS=0\n*Objects=2\n*SingleObject0=" + sCall
                              + "*SingleObject1=" + sCall + "SingleObject0=" + sCall + "s|Tag=x\nSingleObject1=" + sCall
                              + "s|Tag=y\nObject=qCCallTestOwner[910390](1.0)<qISerializable[1941868](1.0)\n";
    std::string const sCalls = "// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=&0\nVector[1]=&1\n";
    qCCallTestOwner oOld;
    ASSERT_TRUE(qTestLoadText(sHead + sCalls, oOld)) << sHead + sCalls;
    EXPECT_EQ(_qTags(oOld.m_oSignal), "xy");
    EXPECT_TRUE(oOld.m_oSignal.GetCall(1)->m_bEnable) << "true at construction";
    // The same file with a version word reads it as the call count.
    qCCallTestOwner oRefused;
    EXPECT_FALSE(qTestLoadText(sHead + "u|Version=1\n" + sCalls, oRefused));
    // One call listed twice, or no call, would be destroyed twice or called through null.
    for (char const* szSecond : {"Vector[1]=&0\n", "Vector[1]=NULL\n"})
    {
        std::string sTwice = sHead + sCalls;
        // 13 is the length of the replaced line with its line break.
        sTwice.replace(sTwice.find("Vector[1]=&1\n"), 13, szSecond);
        EXPECT_FALSE(qTestLoadText(sTwice, oRefused)) << szSecond;
        // The refused load must leave no call behind in the signal, as the same owner is loaded
        // again in the next pass.
        EXPECT_EQ(oRefused.m_oSignal.GetCallsCount(), 0u);
    }

    // A signal's destructor releases only its list, so the calls must be cleared by hand here. The
    // refused owner has none left.
    for (qCCallTestOwner* p : {&oSaved, &oLoaded, &oBinary, &oOld})
        p->m_oSignal.Clear();
    _qLog();
}
