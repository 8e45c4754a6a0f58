/*
 * Checks how a stack of text producers turns its entries into one string, how it counts pushes it
 * no longer stores, and how a scope object pushes on construction and pops on destruction. The
 * tests see the stack only through the appended text, the count and the stored entries.
 */
#include "Common/Kernel/qContextStack.h"

#include <gtest/gtest.h>

TEST(qCContextStack, AppendAllSkipsRepeatedEntriesAndSeparatesWhatWasWritten)
{
    qCContextStack oStack;
    char const szFirst[] = "loading";
    char const szSecond[] = "level";
    qCTStr<char> const sThird("menu");
    oStack.Push(&qCContextStack::AppendSz, szFirst);
    oStack.Push(&qCContextStack::AppendSz, szFirst);   // same producer and data: skipped
    oStack.Push(&qCContextStack::AppendSz, szSecond);
    oStack.Push(&qCContextStack::AppendSz, "");        // writes nothing: no separator
    oStack.Push(&qCContextStack::AppendStr, &sThird);
    qCTString<char> s;
    oStack.AppendAll(s, " / "_qs);
    EXPECT_TRUE(s.Equals("loading / level / menu / "));

    qCTString<char> sOne;
    oStack.Append(sOne, 2);
    EXPECT_TRUE(sOne.Equals("level"));
    // The skipped repeat still takes a slot, so the fifth push sits at index 4 and "level" at
    // index 2.
    EXPECT_EQ(oStack.GetData(4).m_pData, &sThird);
}

TEST(qCContextStack, PushesBeyondTheCapacityAreIgnoredButBalanced)
{
    qCContextStack oStack;
    char const szBottom[] = "b";
    char const szOver[] = "x";
    for (unsigned int u = 0; u < 256; ++u)
        oStack.Push(&qCContextStack::AppendSz, u == 0 ? szBottom : nullptr);
    oStack.Push(&qCContextStack::AppendSz, szOver);
    oStack.Push(&qCContextStack::AppendSz, szOver);
    EXPECT_EQ(oStack.GetCount(), 258u);
    EXPECT_EQ(oStack.GetData(257).m_pfProducer, nullptr);
    qCTString<char> s;
    oStack.Append(s, 300);  // nothing there: nothing written
    EXPECT_EQ(s.GetLength(), 0u);
    // Ignored pushes are counted too, so 256 from the loop and 2 after it need 258 pops to reach
    // 0.
    for (int i = 0; i < 258; ++i)
        oStack.Pop();
    EXPECT_EQ(oStack.GetCount(), 0u);
    oStack.Pop();
    EXPECT_EQ(oStack.GetCount(), 0u);
}

TEST(qCContextStackScope, PushesForItsLifetime)
{
    qCContextStack oStack;
    {
        qCContextStackScope oScope(nullptr, oStack, "saving"_qs);
        EXPECT_EQ(oStack.GetCount(), 1u);
        qCTString<char> s;
        oStack.AppendAll(s, ""_qs);
        EXPECT_TRUE(s.Equals("saving"));
    }
    EXPECT_EQ(oStack.GetCount(), 0u);
}
