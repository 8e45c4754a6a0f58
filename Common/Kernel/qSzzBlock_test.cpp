// Multi-string blocks: appending texts and blocks, copying, the empty block, in
// both character types.
#include "Common/Kernel/qSzzBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
template <class T> std::basic_string<T> Chars(qCTSzzBlock<T> const& a_rB)
{
    return std::basic_string<T>(a_rB.m_vBlock.m_ptData, a_rB.m_vBlock.m_uLength);
}

TEST(qCTSzzBlock, AppendingTextsKeepsOneFinalExtraZero)
{
    qCTSzzBlock<char> b;
    EXPECT_TRUE(b.IsEmpty());
    b.InsertLastString("ab"_qs);
    EXPECT_EQ(Chars(b), std::string("ab\0\0", 4));
    b.InsertLastString("c"_qs);
    EXPECT_EQ(Chars(b), std::string("ab\0c\0\0", 6));
    EXPECT_EQ(qCTSzzBlock<char>::ComputeBlockLength(b.Szz()), 6u);

    qCTSzzBlock<wchar_t> w;
    w.InsertLastString(L"ab"_qs);
    w.InsertLastString(L"c"_qs);
    EXPECT_EQ(Chars(w), std::wstring(L"ab\0c\0\0", 6));
}

// A view into a longer text ends at its length: the character after it is not
// taken for its terminator, so the block still ends with two zeros.
TEST(qCTSzzBlock, AppendingAViewStopsAtItsLength)
{
    char const acLonger[] = "abcdef";
    qCTSzzBlock<char> b;
    b.InsertLastString(qCTStr<char>(acLonger, 3));
    EXPECT_EQ(Chars(b), std::string("abc\0\0", 5));
    b.InsertLastString(qCTStr<char>(acLonger + 4, 1));
    EXPECT_EQ(Chars(b), std::string("abc\0e\0\0", 7));
    EXPECT_EQ(qCTSzzBlock<char>::ComputeBlockLength(b.Szz()), 7u);
    b.InsertLastString(qCTStr<char>());  // an empty text adds its terminator only
    EXPECT_EQ(Chars(b), std::string("abc\0e\0\0\0", 8));

    wchar_t const awcLonger[] = L"xyz";
    qCTSzzBlock<wchar_t> w;
    w.InsertLastString(qCTStr<wchar_t>(awcLonger, 2));
    EXPECT_EQ(Chars(w), std::wstring(L"xy\0\0", 4));
}

TEST(qCTSzzBlock, AppendingABlockAppendsEachOfItsTexts)
{
    qCTSzzBlock<char> src, dst;
    src.InsertLastString("x"_qs);
    src.InsertLastString("yz"_qs);
    dst.InsertLastString("a"_qs);
    dst.InsertLastBlock(src.Szz());
    EXPECT_EQ(Chars(dst), std::string("a\0x\0yz\0\0", 8));

    qCTSzzBlock<char> fresh;
    fresh.InsertLastBlock(src.Szz());
    EXPECT_EQ(Chars(fresh), Chars(src));

    dst.InsertLastBlock(qCTSzzBlock<char>::_GetEmptyString());  // no texts: nothing added
    EXPECT_EQ(Chars(dst), std::string("a\0x\0yz\0\0", 8));

    dst.InsertLastBlock(dst.Szz());  // its own texts, although growing moves them
    EXPECT_EQ(Chars(dst), std::string("a\0x\0yz\0a\0x\0yz\0\0", 15));
}

TEST(qCTSzzBlock, BlockLengthEndsAtTheFirstTwoZeros)
{
    struct
    {
        std::string  m_s;
        unsigned int m_uLength;
    } const cases[] = {
        {std::string("\0\0", 2), 2},
        {std::string("a\0\0", 3), 3},
        {std::string("ab\0cd\0\0", 7), 7},
        {std::string("a\0\0b\0\0", 6), 3},  // an empty text ends the block
    };
    for (auto const& c : cases)
        EXPECT_EQ(qCTSzzBlock<char>::ComputeBlockLength(c.m_s.c_str()), c.m_uLength) << c.m_s.size();
}

TEST(qCTSzzBlock, CopyFromBlockAndTheEmptyBlock)
{
    qCTSzzBlock<char> b;
    b.CopyFromBlock("\0\0");
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(Chars(b), std::string("\0\0", 2));

    b.CopyFromBlock("one\0two\0\0tail");
    EXPECT_EQ(Chars(b), std::string("one\0two\0\0", 9));

    qCTSzzBlock<wchar_t> const empty;
    EXPECT_EQ(empty.Szz()[0], L'\0');
    EXPECT_EQ(empty.Szz()[1], L'\0');
    qCTSzzBlock<char> const emptyA;
    EXPECT_EQ(emptyA.Szz()[0], '\0');
    EXPECT_EQ(emptyA.Szz()[1], '\0');
    EXPECT_EQ(sizeof(c_iSzzBlockEmptyStringBuffer), 16u);
}
} // namespace
