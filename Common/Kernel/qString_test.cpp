// Owning strings: sharing of constant text until written, the growth rule,
// width conversion, concatenation (also of the string's own text), formatted
// appending, reduction and the fatal path of an impossible length.
#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks owning strings through their text and through their raw state: the buffer address, the
// capacity and a word that combines the length with a constant bit, 0x40000000. A string either
// shares constant text, with capacity 0, or owns a buffer that it may write to, and most tests
// drive it from one state to the other and look at what was copied, grown or released. Tables of
// cases cover construction, growth, conversion and formatting. The allocator's block header and
// counters confirm buffer sizes and releases. The last test runs its fatal cases in child
// processes.
char const c_sz20[] = "abcdefghijklmnopqrst";
// An exit status keeps the low 8 bits of the code, so 1000 arrives as 1000 - 3 * 256 = 232.
int const c_iFatalExitStatusString = 1000 & 0xFF;

// The allocator's header records the block size: the buffer must be
// (capacity + 1) characters.
template <class T>
uint64_t _BlockBytes(qCTString<T> const& a_rs)
{
    // Valid for an owned buffer alone: shared constant text did not come from the allocator and
    // has no header to read.
    return qCRealignAllocator::_ReadSize(a_rs.m_sz);
}

// One way of constructing a string and the state it must leave behind.
struct SStringCase
{
    char const* m_szName;
    qCTString<char> m_s;
    // The whole word, not just the length: 0x40000014 is 20 shared characters, 0x00000014 is 20
    // owned ones.
    unsigned int m_uWord;
    // Counted in characters without the terminator, and 0 while the text is shared.
    unsigned int m_uCapacity;
    char const* m_szShared;      // the text the string must share, or null when it owns a copy
};

TEST(qCTString, ConstructionSharesConstantTextOnly)
{
    char const szAbc[] = "abc";
    qCTString<char> const sOwned(szAbc);
    qCTString<char> const sConstant = "abc"_qs;
    // Being empty does not settle the state. An empty pointer ends up sharing c_szaEmpty, while an
    // empty view without the constant mark gets an owned buffer of 15. A plain pointer to a
    // literal is copied as well, since nothing in its type marks the text as constant.
    SStringCase const aCases[] = {
        {"default", qCTString<char>(), 0x40000000u, 0, c_szaEmpty},
        {"constant view", qCTString<char>(qCTStr<char>(c_sz20, true, true)), 0x40000014u, 0, c_sz20},
        {"plain view", qCTString<char>(qCTStr<char>(szAbc)), 0x00000003u, 15, nullptr},
        {"pointer", qCTString<char>(szAbc), 0x00000003u, 15, nullptr},
        {"pointer to a literal", qCTString<char>("abc"), 0x00000003u, 15, nullptr},
        {"long pointer", qCTString<char>(c_sz20), 0x00000014u, 20, nullptr},
        {"empty pointer", qCTString<char>(""), 0x40000000u, 0, c_szaEmpty},
        {"empty plain view", qCTString<char>(qCTStr<char>("")), 0x00000000u, 15, nullptr},
        {"copy of a constant string", qCTString<char>(sConstant), 0x40000003u, 0, sConstant.m_sz},
        {"copy of an owned string", qCTString<char>(sOwned), 0x00000003u, 15, nullptr},
        {"view and pointer", qCTString<char>("ab"_qs, "cd"), 0x00000004u, 15, nullptr},
        {"empty view and constant", qCTString<char>(""_qs, "cd"), 0x00000002u, 15, nullptr},
        {"two pointers", qCTString<char>("ab", "cd"), 0x00000004u, 15, nullptr},
    };
    for (SStringCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        EXPECT_EQ(rCase.m_s.m_uStrWord, rCase.m_uWord);
        EXPECT_EQ(rCase.m_s.m_uCapacity, rCase.m_uCapacity);
        EXPECT_FALSE(rCase.m_s.IsPure());
        EXPECT_FALSE(rCase.m_s.m_bReserved);
        // The address proves sharing. The block size is read in the other branch only, because
        // shared text has no allocator header.
        if (rCase.m_szShared)
            EXPECT_EQ(rCase.m_s.m_sz, rCase.m_szShared);
        else
        {
            EXPECT_EQ(_BlockBytes(rCase.m_s), rCase.m_uCapacity + 1u);
            EXPECT_EQ(rCase.m_s.m_sz[rCase.m_s.GetLength()], 0);
        }
    }
    EXPECT_EQ(qCTString<char>("ab"_qs, "cd"), "abcd");
    EXPECT_EQ(qCTString<char>("ab", "cd"), "abcd");
    EXPECT_NE(sOwned.m_sz, szAbc);
}

TEST(qCTString, CopyOfAViewEndsAtItsLength)
{
    // The view stops inside a longer text: the copy is terminated at the
    // view's length, not at the character after it.
    qCTString<char> const s(qCTStr<char>("abcdef", 3));
    EXPECT_STREQ(s.m_sz, "abc");
    qCTString<char> t;
    // Assigning and appending have to place the terminator themselves too: the source goes on with
    // 'z' here and with '2' in the append below.
    t = qCTStr<char>("xyz", 2);
    EXPECT_STREQ(t.m_sz, "xy");
    t._AddStr(qCTStr<char>("123", 1));
    EXPECT_STREQ(t.m_sz, "xy1");
}

// Appending steps and the capacity after each.
TEST(qCTString, GrowthSequences)
{
    struct SStep
    {
        char const* m_szAdded;
        unsigned int m_uCapacity;
    };
    // The new capacity is the larger of the needed length and twice the old capacity, and at least
    // 15. With 15 characters in 15, "p" leads to 30; with capacity 15, a need of 41 beats 30.
    // Constant text counts as capacity 0, so adding one character to 20 shared ones gives exactly
    // 21, and the next one gives 42.
    struct SCase
    {
        char const* m_szName;
        // Held as a view so that a row can begin with shared constant text as well as with
        // nothing.
        qCTStr<char> m_sStart;
        std::vector<SStep> m_aSteps;
    } const aCases[] = {
        {"empty, then small pieces", qCTStr<char>(), {{"ab", 15}, {"c", 15}, {"defghijklmno", 15}, {"p", 30}}},
        {"capacity 15 length 10 plus 20", qCTStr<char>(), {{"0123456789", 15}, {c_sz20, 30}}},
        {"doubling beats the need", qCTStr<char>(), {{c_sz20, 20}, {"x", 40}, {"0123456789012345678", 40}, {"0123456789", 80}}},
        {"need beats doubling", qCTStr<char>(), {{"a", 15}, {"0123456789012345678901234567890123456789", 41}}},
        {"constant, short", "abc"_qs, {{"d", 15}}},
        {"constant, 20 long", qCTStr<char>(c_sz20, true, true), {{"u", 21}, {"v", 42}}},
    };
    for (SCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        qCTString<char> s = rCase.m_sStart;
        // The same appends are made to a std::string, which gives an independent record of what
        // must survive each reallocation.
        std::string sExpected(rCase.m_sStart.m_sz, rCase.m_sStart.GetLength());
        for (SStep const& rStep : rCase.m_aSteps)
        {
            s += rStep.m_szAdded;
            sExpected += rStep.m_szAdded;
            EXPECT_EQ(s.m_uCapacity, rStep.m_uCapacity) << "after " << rStep.m_szAdded;
            EXPECT_EQ(_BlockBytes(s), s.m_uCapacity + 1u);
            // An append has to write, so the string cannot still be sharing after it.
            EXPECT_FALSE(s.IsConst());
        }
        EXPECT_EQ(std::string(s.m_sz, s.GetLength()), sExpected);
        EXPECT_EQ(s.m_sz[s.GetLength()], 0);
    }
}

TEST(qCTString, CharacterAppendsDoubleFromFifteen)
{
    qCTString<char> s;
    std::vector<unsigned int> aCapacities;
    for (int i = 0; i < 100; ++i)
    {
        // The returned word equals the plain length because the first append already gave the
        // string its own buffer, which clears the constant bit.
        unsigned int const uWord = s._AddChar(static_cast<char>('a' + i % 26));
        EXPECT_EQ(uWord, static_cast<unsigned int>(i + 1));
        // Noting changes only turns 100 appends into the list of growth steps, so one reallocation
        // too many or too few shows up.
        if (aCapacities.empty() || aCapacities.back() != s.m_uCapacity)
            aCapacities.push_back(s.m_uCapacity);
    }
    EXPECT_EQ(aCapacities, (std::vector<unsigned int>{15, 30, 60, 120}));
    qCTString<wchar_t> w;
    for (int i = 0; i < 16; ++i)
        w._AddChar(L'x');
    EXPECT_EQ(w.m_uCapacity, 30u);
    // Capacity counts characters while the header counts bytes, hence 30 + 1 characters times the
    // width of wchar_t.
    EXPECT_EQ(_BlockBytes(w), 31u * sizeof(wchar_t));
}

TEST(qCTString, ConstantTextIsSharedUntilWritten)
{
    qCTStr<char> const sLiteral = "shared"_qs;
    // Appending a constant view to an empty string shares it.
    qCTString<char> sEmpty;
    sEmpty._AddStr(sLiteral);
    EXPECT_EQ(sEmpty.m_sz, sLiteral.m_sz);
    EXPECT_EQ(sEmpty.m_uStrWord, 0x40000006u);
    // Appending it to a non-empty string copies it.
    qCTString<char> sNonEmpty("x");
    sNonEmpty._AddStr(sLiteral);
    EXPECT_EQ(sNonEmpty, "xshared");
    // Writing into the shared text copies it first; the literal is unchanged.
    sEmpty._AddChar('!');
    EXPECT_NE(sEmpty.m_sz, sLiteral.m_sz);
    EXPECT_EQ(sEmpty, "shared!");
    EXPECT_EQ(sLiteral, "shared");
    // Assigning a constant view releases the owned buffer and shares.
    sNonEmpty = sLiteral;
    EXPECT_EQ(sNonEmpty.m_sz, sLiteral.m_sz);
    // Capacity 0 shows that the string has given up its own buffer. The next write has to allocate
    // again.
    EXPECT_EQ(sNonEmpty.m_uCapacity, 0u);
}

TEST(qCTString, AssigningAnEmptyTextReleasesTheBuffer)
{
    // Allocated minus released is what is live now. Comparing differences cancels whatever else
    // the process holds.
    uint64_t const uLiveBefore = g_sTotalAlloc.load() - g_sTotalDealloc.load();
    qCTString<char> s(c_sz20);
    EXPECT_GT(g_sTotalAlloc.load() - g_sTotalDealloc.load(), uLiveBefore);
    // Emptying a string does not keep its capacity for later use: it goes back to sharing
    // c_szaEmpty, and refilling it allocates again.
    s = "";
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    EXPECT_EQ(s.m_uCapacity, 0u);
    EXPECT_EQ(s.m_sz, c_szaEmpty);
    EXPECT_EQ(g_sTotalAlloc.load() - g_sTotalDealloc.load(), uLiveBefore);

    // The string is refilled before each way of emptying it, so each one has a real buffer to
    // release. A leak in one of them would upset the balance checked at the end.
    s = c_sz20;
    s = qCTStr<char>();
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    s = c_sz20;
    s.Clear();
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    s = c_sz20;
    // The result is null and not the address of the empty text, so a caller must not write through
    // it after asking for 0.
    EXPECT_EQ(s.Resize(0), nullptr);
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    EXPECT_EQ(s.m_uCapacity, 0u);
    EXPECT_EQ(g_sTotalAlloc.load() - g_sTotalDealloc.load(), uLiveBefore);
}

TEST(qCTString, ResizeKeepsTheLengthWord)
{
    qCTString<char> s("abc");
    // Resize makes room and leaves the length alone: 10 fits into 15, so the buffer stays and the
    // word still says 3.
    char* const pBuffer = s.Resize(10);
    EXPECT_EQ(pBuffer, s.m_sz);
    EXPECT_EQ(s.m_uStrWord, 3u);
    EXPECT_EQ(s.m_uCapacity, 15u);
    // One more than the capacity doubles it to 30. A pointer from an earlier Resize must not be
    // used after such a step.
    s.Resize(16);
    EXPECT_EQ(s.m_uCapacity, 30u);
    EXPECT_EQ(s, "abc");
    // _Grow reallocates even when the capacity would do.
    s._Grow(1);
    EXPECT_EQ(s.m_uCapacity, 60u);
    EXPECT_EQ(s, "abc");
}

TEST(qCTString, SelfAssignmentAndOwnTextAsSource)
{
    qCTString<char> s("0123456789abcde");   // length 15, capacity 15: every append below grows
    // The source lies inside the buffer that has to be replaced, so the old text must stay
    // readable until its 14 characters are copied: 15 + 14 = 29.
    s._AddStr(s + 1);
    EXPECT_EQ(s, "0123456789abcde123456789abcde");
    s = s;
    EXPECT_EQ(s, "0123456789abcde123456789abcde");
    // The new text is the tail of the old one, so source and destination are the same buffer.
    s._Assign(s + 10);
    EXPECT_EQ(s, "abcde123456789abcde");
    s._Assign(s, s);
    EXPECT_EQ(s, "abcde123456789abcdeabcde123456789abcde");
    // Both sources are the string itself, 8 characters from index 30 and then all 38. Writing the
    // tail to the front first would spoil the second source. The result has 46.
    s._Assign(s + 30, s);
    EXPECT_EQ(s, "789abcdeabcde123456789abcdeabcde123456789abcde");

    qCTString<char> t("0123456789abcde");
    // Five characters from index 10 bring the length to 20, so the next call appends the complete
    // text to itself and ends at 40.
    t.AddRange(t, 10, 5);
    t.AddRange(t, 0, 20);
    EXPECT_EQ(t, "0123456789abcdeabcde0123456789abcdeabcde");
    qCTString<char> u("abcdefghijklmno");
    u._AddStr(u);
    EXPECT_EQ(u, "abcdefghijklmnoabcdefghijklmno");
    qCTString<char> e("abcdefghijklmno");
    // The source is the last character, 'o' or 0x6F, which becomes two letters, low half first: 15
    // is 'p' and 6 is 'g'. The buffer is full, so it has to grow while its own text is being read.
    e.EncodeSimple16(e + 14);
    EXPECT_EQ(e, "abcdefghijklmnopg");
}

TEST(qCTString, WidthConversion)
{
    // Narrowing keeps the low 8 bits: 0x141 becomes 0x41, and 0x1F600 becomes a zero byte in the
    // middle of the text.
    struct SNarrowCase
    {
        wchar_t m_cWide;
        unsigned char m_uByte;
    } const aNarrow[] = {{L'A', 0x41}, {0x141, 0x41}, {0xE9, 0xE9}, {0x1F600, 0x00}, {0xFF, 0xFF}};
    for (auto const& rCase : aNarrow)
    {
        SCOPED_TRACE(static_cast<unsigned int>(rCase.m_cWide));
        // The brackets show that the neighbours of the converted character stay in place.
        wchar_t const szWide[] = {L'<', rCase.m_cWide, L'>', 0};
        qCTString<char> s;
        s._Assign(qCTStr<wchar_t>(szWide, 3));
        // The length must be 3 even where the middle byte is 0, so it comes from the view and not
        // from a search for a terminator. ASSERT stops before the indexing below could go past a
        // shorter text.
        ASSERT_EQ(s.GetLength(), 3u);
        EXPECT_EQ(static_cast<unsigned char>(s[1]), rCase.m_uByte);
        EXPECT_EQ(s[3], 0);
        qCTString<char> sAdded("x");
        sAdded._AddStr(qCTStr<wchar_t>(szWide, 3));
        EXPECT_EQ(static_cast<unsigned char>(sAdded[2]), rCase.m_uByte);
        qCTString<char> sChar;
        sChar._AddChar(rCase.m_cWide);
        EXPECT_EQ(static_cast<unsigned char>(sChar[0]), rCase.m_uByte);
    }
    // Widening takes each byte as its code point (zero-extended): 0xE9 is é.
    struct SWidenCase
    {
        char m_c;
        wchar_t m_cWide;
    } const aWiden[] = {{'A', L'A'}, {'\xE9', 0xE9}, {'\x80', 0x80}, {'\xFF', 0xFF}, {'\x7F', 0x7F}};
    for (auto const& rCase : aWiden)
    {
        SCOPED_TRACE(static_cast<int>(rCase.m_c));
        // A byte such as 0xE9 is negative where char is signed, and sign extension would turn it
        // into a huge code instead of 0xE9.
        char const szNarrow[] = {'<', rCase.m_c, '>', 0};
        qCTString<wchar_t> w;
        w._Assign(qCTStr<char>(szNarrow));
        EXPECT_EQ(w[1], rCase.m_cWide);
        EXPECT_EQ(w[3], 0);
        qCTString<wchar_t> wAdded(L"x");
        wAdded += szNarrow;
        EXPECT_EQ(wAdded[2], rCase.m_cWide);
        qCTString<wchar_t> wChar;
        wChar._AddChar(rCase.m_c);
        EXPECT_EQ(wChar[0], rCase.m_cWide);
    }
    // Converting never shares, and an empty source gives the empty constant string.
    qCTString<wchar_t> w(L"abc");
    w += L"def";
    EXPECT_EQ(w, L"abcdef");
    w._Assign(""_qs);
    EXPECT_EQ(w.m_uStrWord, 0x40000000u);
    qCTString<char> s;
    s._Assign(L"wide"_qs);
    EXPECT_FALSE(s.IsConst());
    EXPECT_EQ(s, "wide");
}

TEST(qCTString, SetConcatenatesViews)
{
    // Each row is run through both forms of Set, an array of views and an array of pointers to
    // views. Set copies even when a single constant view has text: "ab" with an empty view gives
    // word 2, without the constant bit. A total of zero gives the shared empty text.
    struct SCase
    {
        std::vector<qCTStr<char>> m_aViews;
        char const* m_szResult;
        unsigned int m_uWord;
    } const aCases[] = {
        {{"ab"_qs, qCTStr<char>()}, "ab", 2},
        {{qCTStr<char>(), qCTStr<char>()}, "", 0x40000000u},
        {{}, "", 0x40000000u},
        {{"a"_qs, qCTStr<char>("bc"), ""_qs, "def"_qs}, "abcdef", 6},
        {std::vector<qCTStr<char>>(40, "xy"_qs), "xyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxyxy", 80},
    };
    for (auto const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szResult);
        // Old text is present in both runs, owned here and constant in the second, to show that
        // Set replaces and does not append.
        qCTString<char> sFromArray("old text");
        sFromArray.Set(rCase.m_aViews.data(), static_cast<unsigned int>(rCase.m_aViews.size()));
        EXPECT_EQ(sFromArray, rCase.m_szResult);
        EXPECT_EQ(sFromArray.m_uStrWord, rCase.m_uWord);
        // The pointers refer to elements of the row's own vector, which stays unchanged while they
        // are in use.
        std::vector<qCTStr<char> const*> apViews;
        for (qCTStr<char> const& rView : rCase.m_aViews)
            apViews.push_back(&rView);
        qCTString<char> sFromPointers = "old"_qs;
        sFromPointers.Set(apViews.data(), static_cast<unsigned int>(apViews.size()));
        EXPECT_EQ(sFromPointers, rCase.m_szResult);
        EXPECT_EQ(sFromPointers.m_uStrWord, rCase.m_uWord);
    }
    // Records that begin with a view, a stride apart.
    struct SRecord
    {
        qCTStr<char> m_sName;
        int m_iOther;
    } const aRecords[] = {{"one"_qs, 1}, {"two"_qs, 2}};
    qCTString<char> s;
    // The step is given in bytes. Stepping by the size of a view would land on m_iOther instead of
    // on the second name.
    s._Assign(&aRecords[0].m_sName, 2, sizeof(SRecord));
    EXPECT_EQ(s, "onetwo");
}

TEST(qCTString, PrintRetriesWithDoubledCapacity)
{
    std::string const sLong(100, 'z');
    qCTString<char> s("abc");                  // capacity 15
    s.Print("%s", sLong.c_str());
    EXPECT_EQ(s.GetLength(), 100u);
    EXPECT_EQ(s.m_uCapacity, 120u);            // 15 -> 30 -> 60 -> 120
    EXPECT_EQ(std::string(s.m_sz), sLong);
    // AddPrint goes on from length 100, and the four new characters fit into 120 without another
    // growth.
    s.AddPrint("<%d>", 42);
    EXPECT_EQ(std::string(s.m_sz), sLong + "<42>");
    EXPECT_EQ(s.GetLength(), 104u);

    struct SCase
    {
        qCTStr<char> m_sStart;
        char const* m_szExpected;
        unsigned int m_uCapacity;
    } const aCases[] = {
        {qCTStr<char>(), "7-x", 15},                  // empty constant: 15
        {"0123456789"_qs, "01234567897-x", 20},       // constant: twice the length
        {qCTStr<char>("ab"), "ab7-x", 15},            // fits in place
    };
    for (auto const& rCase : aCases)
    {
        // Copying a constant view shares it, so AddPrint has to move the text to a buffer of its
        // own before it can write behind it.
        qCTString<char> t = rCase.m_sStart;
        t.AddPrint("%d-%s", 7, "x");
        EXPECT_EQ(t, rCase.m_szExpected);
        EXPECT_EQ(t.m_uCapacity, rCase.m_uCapacity);
    }
    qCTString<char> sConstant = "literal"_qs;
    // Print discards the old text but must not write over it in place, as it belongs to a literal.
    sConstant.Print("%c", 'q');
    EXPECT_EQ(sConstant, "q");
    EXPECT_EQ("literal"_qs, "literal");

    qCTString<wchar_t> w;
    w.Print(L"%d:%ls", 12, L"wide");
    EXPECT_EQ(w, L"12:wide");
    // 7 characters plus 40 make 47, too many for the first buffer of 15, so the wide form has to
    // grow as well.
    w.AddPrint(L"%ls", std::wstring(40, L'w').c_str());
    EXPECT_EQ(w.GetLength(), 47u);
}

TEST(qCTString, PrintEncodingErrorAppendsNothing)
{
    // In the C locale 0xFF is no character: the wide printer fails, and
    // retrying with more room would never succeed.
    qCTString<wchar_t> w(L"keep");
    w.AddPrint(L"%s", "\xFF");
    EXPECT_EQ(w, L"keep");
    // An unchanged capacity shows that the failure was not mistaken for a lack of room.
    EXPECT_EQ(w.m_uCapacity, 15u);
    qCTString<wchar_t> wConstant = L"c"_qs;
    wConstant.AddPrint(L"%s", "\xFF");
    EXPECT_EQ(wConstant, L"c");
    qCTString<char> s("keep");
    // 0xD800 is a surrogate and no character by itself, so the narrow printer cannot convert it
    // either. The old text must still end right after "keep".
    wchar_t const szBad[] = {0xD800, 0};
    s.AddPrint("%ls", szBad);
    EXPECT_EQ(s, "keep");
}

TEST(qCTString, Hexadecimal)
{
    // The number of digits follows the argument's type, two for each byte and padded with zeros: a
    // short of -2 gives "fffe" and an int of -1 gives eight digits. A negative value must not
    // spread beyond its own width. A lambda without captures converts to the function pointer, so
    // each row can pick its own overload.
    struct SCase
    {
        void (*m_pfAdd)(qCTString<char>&);
        char const* m_szExpected;
    } const aCases[] = {
        {[](qCTString<char>& s) { s.AddHexadecimal(static_cast<signed char>(-1)); }, "ff"},
        {[](qCTString<char>& s) { s.AddHexadecimal(static_cast<unsigned char>(10)); }, "0a"},
        {[](qCTString<char>& s) { s.AddHexadecimal(static_cast<short>(-2)); }, "fffe"},
        {[](qCTString<char>& s) { s.AddHexadecimal(static_cast<unsigned short>(0x1234)); }, "1234"},
        {[](qCTString<char>& s) { s.AddHexadecimal(-1); }, "ffffffff"},
        {[](qCTString<char>& s) { s.AddHexadecimal(0xABCDu); }, "0000abcd"},
        {[](qCTString<char>& s) { s.AddHexadecimal(1L); }, "0000000000000001"},
        {[](qCTString<char>& s) { s.AddHexadecimal(0xFEDCBA9876543210UL); }, "fedcba9876543210"},
        {[](qCTString<char>& s) { s.AddHexadecimal(-1LL); }, "ffffffffffffffff"},
        {[](qCTString<char>& s) { s.AddHexadecimal(0x10ULL); }, "0000000000000010"},
        {[](qCTString<char>& s) { s.AddHexadecimal(reinterpret_cast<void const*>(0xBEEF)); }, "000000000000beef"},
    };
    for (auto const& rCase : aCases)
    {
        // Starting from shared text makes each overload copy the "#" before it adds digits.
        qCTString<char> s = "#"_qs;
        rCase.m_pfAdd(s);
        EXPECT_EQ(std::string(s.m_sz), std::string("#") + rCase.m_szExpected);
    }
    qCTString<wchar_t> w;
    w.AddHexadecimal(0x2Au);
    EXPECT_EQ(w, L"0000002a");
}

TEST(qCTString, Simple16)
{
    qCTString<char> s("x");
    // Each byte becomes two letters from 'a' to 'p', low half first: 'A' is 0x41, which gives 'b'
    // for 1 and 'e' for 4; 'B' is 0x42 and gives "ce".
    s.EncodeSimple16("AB"_qs);
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(s, "xbece");
    qCTString<char> sDecoded("y");
    // Adding 1 skips the 'x' that was there before encoding. Decoding appends as well, so the 'y'
    // stays.
    sDecoded.DecodeSimple16(s + 1);
    EXPECT_EQ(sDecoded, "yAB");
    sDecoded.DecodeSimple16("bec"_qs);         // an odd letter is left out
    EXPECT_EQ(sDecoded, "yABA");
    // The values 1 to 255 include the bytes that are negative as signed char, whose halves must
    // still map to letters from 'a' to 'p'. The 255 bytes become 510 letters and have to come back
    // unchanged.
    std::string const sAll = [] {
        std::string sBytes;
        for (int i = 1; i < 256; ++i)
            sBytes += static_cast<char>(i);
        return sBytes;
    }();
    qCTString<char> sEncoded;
    sEncoded.EncodeSimple16(qCTStr<char>(sAll));
    qCTString<char> sRoundTrip;
    sRoundTrip.DecodeSimple16(sEncoded);
    EXPECT_EQ(std::string(sRoundTrip.m_sz, sRoundTrip.GetLength()), sAll);
    // An empty source changes nothing, not even a shared constant text.
    qCTString<char> sConstant = "k"_qs;
    sConstant.EncodeSimple16(""_qs);
    // A single letter is half a pair and yields no byte, so this counts as nothing to append too.
    sConstant.DecodeSimple16("a"_qs);
    EXPECT_TRUE(sConstant.IsConst());
}

TEST(qCTString, ReduceLength)
{
    qCTString<char> s = qCTStr<char>(c_sz20, true, true);
    // A limit equal to the length changes nothing, so the text can stay shared.
    s.ReduceLength(20);
    EXPECT_TRUE(s.IsConst());
    // Shortening needs a terminator after the fifth character, which cannot be written into
    // constant text, so the string takes a copy first.
    s.ReduceLength(5);
    EXPECT_FALSE(s.IsConst());
    EXPECT_EQ(s.m_uCapacity, 15u);
    EXPECT_EQ(s, "abcde");
    EXPECT_STREQ(c_sz20, "abcdefghijklmnopqrst");
    // Owned text is cut in place and keeps its capacity; a limit of 0 below releases the buffer
    // instead.
    s.ReduceLength(2);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(s.m_uCapacity, 15u);
    s.ReduceLength(0);
    EXPECT_EQ(s.m_uStrWord, 0x40000000u);
    EXPECT_EQ(s.m_uCapacity, 0u);

    // Three code points in five bytes, as the middle one takes three. The literal is split because
    // 'b' would otherwise be read as another digit of the \xA6 escape.
    qCTString<char> sUtf8("a\xE2\x80\xA6" "b");
    sUtf8.ReduceToCodepointsCount(3);
    EXPECT_EQ(sUtf8.GetLength(), 5u);
    // The limit counts code points: 1 + 3 = 4 bytes remain, and the three-byte sequence is not cut
    // apart.
    sUtf8.ReduceToCodepointsCount(2);
    EXPECT_EQ(sUtf8, "a\xE2\x80\xA6");
    qCTString<wchar_t> w(L"abcd");
    // In wide text each character counts as one code point, so this cuts after two characters.
    w.ReduceToCodepointsCount(2);
    EXPECT_EQ(w, L"ab");
}

TEST(qCTString, UnConstBuffer)
{
    qCTString<char> s = "abc"_qs;
    // The copy is made because the caller gets a writable pointer. A short text receives the usual
    // minimum of 15, while the 20 characters further down receive exactly 20.
    char* const pBuffer = s.UnConstBufferIfNeeded();
    EXPECT_FALSE(s.IsConst());
    EXPECT_EQ(s.m_uCapacity, 15u);
    EXPECT_EQ(pBuffer, s.m_sz);
    EXPECT_EQ(s, "abc");
    // Once the text is owned, both functions return the same buffer and copy nothing, so a pointer
    // obtained before stays good.
    EXPECT_EQ(s.UnConstBufferIfNeeded(), pBuffer);
    EXPECT_EQ(s.UnConstBuffer(), pBuffer);
    qCTString<char> sLong = qCTStr<char>(c_sz20, true, true);
    sLong.UnConstBuffer();
    EXPECT_EQ(sLong.m_uCapacity, 20u);
    EXPECT_EQ(sLong, c_sz20);
    // A constant view cut short of its text's end is copied to its length.
    qCTString<char> sCut = qCTStr<char>(c_sz20, 4u, true, true);
    sCut.UnConstBuffer();
    EXPECT_STREQ(sCut.m_sz, "abcd");
}

TEST(qCTString, AddUtf8ToSingleByteText)
{
    struct SCase
    {
        // Some literals are split after \xAD because a following 'b' would be taken as part of the
        // escape.
        char const* m_szUtf8;
        // Values 0 to 3 select a mode instead of a character, so they cannot serve as replacement
        // characters.
        char m_cFallback;
        char const* m_szAdded;
        // Number of characters that could not be converted as they are, including those replaced
        // or left out. Invalid UTF-8 adds one and ends the conversion.
        unsigned int m_uCount;
        // Byte offset at which the first problem is noticed, not where its character starts:
        // U+4E2D after 'a' fills bytes 1 to 3 and gives 3. A sequence cut off by the end gives the
        // length of the text. 0xFFFFFFFF stands for no problem.
        unsigned int m_uFirst;
    } const aCases[] = {
        {"caf\xC3\xA9", '?', "caf\xE9", 0, 0xFFFFFFFFu},
        {"a\xE4\xB8\xAD" "b\xE4\xB8\xAD", '?', "a?b?", 2, 3},   // U+4E2D has no single byte
        {"a\xE4\xB8\xAD" "b", 0, "a", 1, 3},                    // mode 0 stops
        {"a\xE4\xB8\xAD" "b", 1, "a\x2D" "b", 1, 3},            // mode 1: low 8 bits of U+4E2D
        {"a\xE4\xB8\xAD" "b", 2, "ab", 1, 3},                   // modes 2 and 3: nothing
        {"a\xE4\xB8\xAD" "b", 3, "ab", 1, 3},
        {"\xC3\x28z", '?', "", 1, 1},                           // invalid: stops at the offending byte
        {"ab\xC3", '?', "ab", 1, 3},                            // cut at the end
        {"\xC0\x80", '?', "", 1, 0},                            // overlong
    };
    for (SCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szUtf8);
        qCTString<char> s(">");
        // A value that no row expects, which shows that the position is also written when the
        // conversion succeeds.
        unsigned int uFirst = 12345;
        EXPECT_EQ(s.AddUtf8(rCase.m_szUtf8, rCase.m_cFallback, &uFirst), rCase.m_uCount);
        EXPECT_EQ(uFirst, rCase.m_uFirst);
        // What was converted before an error stays appended: "ab\xC3" still adds "ab".
        EXPECT_EQ(std::string(s.m_sz, s.GetLength()), std::string(">") + rCase.m_szAdded);
    }
    qCTString<char> s = "k"_qs;
    unsigned int uFirst = 7;
    // An empty source returns before touching the position, so a caller who reads it must set it
    // beforehand.
    EXPECT_EQ(s.AddUtf8("", '?', &uFirst), 0u);
    EXPECT_EQ(uFirst, 7u);
    EXPECT_TRUE(s.IsConst());
    // The position is optional, and null is accepted even when there is a failure to report.
    EXPECT_EQ(s.AddUtf8("\xE4\xB8\xAD", '?', nullptr), 1u);
    EXPECT_EQ(s, "k?");
}

TEST(qCTString, AddUtf8ToWideText)
{
    // A wide character holds any code point here, so U+1F600 becomes one element and the fallback
    // is not used in these rows. What remains are the invalid sequences.
    struct SCase
    {
        char const* m_szUtf8;
        std::wstring m_sAdded;
        unsigned int m_uCount;
        // Again the offending byte: ED at offset 2 does not allow A0 after it, which gives 3, and
        // F4 at offset 1 does not allow 90, which gives 2.
        unsigned int m_uFirst;
    } const aCases[] = {
        {"a\xE4\xB8\xAD", L"a\x4E2D", 0, 0xFFFFFFFFu},
        {"\xF0\x9F\x98\x80" "x", L"\x1F600x", 0, 0xFFFFFFFFu},
        {"\xC3\xA9\xED\xA0\x80", L"\xE9", 1, 3},                 // a surrogate is invalid
        {"a\xF4\x90\x80\x80", L"a", 1, 2},                        // past U+10FFFF
        {"a\xE4\xB8", L"a", 1, 3},                                // cut at the end
        {"\x80", L"", 1, 0},                                      // lone continuation byte
    };
    for (auto const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szUtf8);
        qCTString<wchar_t> w;
        unsigned int uFirst = 0;
        EXPECT_EQ(w.AddUtf8(rCase.m_szUtf8, L'?', &uFirst), rCase.m_uCount);
        EXPECT_EQ(uFirst, rCase.m_uFirst);
        EXPECT_EQ(std::wstring(w.m_sz, w.GetLength()), rCase.m_sAdded);
    }
}

TEST(qCTString, SelfCheckAcceptsSafeFileNameCharacters)
{
    // Both slashes, blanks, '%' and '@' pass. Refused are characters with a special meaning in
    // file names or patterns, control characters including 0x7F, and bytes above it.
    struct SCase
    {
        char const* m_sz;
        bool m_bSafe;
    } const aCases[] = {
        {"", true},
        {"dir/sub\\file name.txt", true},
        {"100%@home", true},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"\"q\"", false},
        {"<a>", false},
        {"a|b", false},
        {"tab\there", false},
        {"\x7F", false},
        {"caf\xC3\xA9", false},
    };
    for (auto const& rCase : aCases)
    {
        EXPECT_EQ(qCTString<char>(rCase.m_sz).SelfCheck(), rCase.m_bSafe) << rCase.m_sz;
        qCTString<wchar_t> w;
        // Widening byte by byte keeps 0xC3 and 0xA9 as two characters above 0x7F, so the wide
        // check has to agree with the narrow one.
        w._Assign(qCTStr<char>(rCase.m_sz));
        EXPECT_EQ(w.SelfCheck(), rCase.m_bSafe) << rCase.m_sz;
    }
    // The low byte of U+4E2D is 0x2D, plain ASCII, so the check has to look at the whole character
    // and not at a narrowed one.
    EXPECT_FALSE(qCTString<wchar_t>(L"\x4E2D").SelfCheck());
}

void _ResizePastTheLongestLength()
{
    qCTString<char> s;
    // 0x40000000 is the constant bit of the length word, so the longest length that can be stored
    // is 0x3FFFFFFF, and this asks for one more.
    s.Resize(0x40000000u);
}

void _ConcatenatePastTheLongestLength()
{
    // Each length is possible alone, but 1 + 0x3FFFFFFF = 0x40000000 is one too many, so the sum
    // has to be checked and not just the parts.
    qCTString<char> s("x");
    qCTStr<char> const sHuge("y", nullptr, 0x3FFFFFFFu, false, true);   // never read: the total is checked first
    qCTStr<char> const* const apsViews[] = {&s, &sHuge};
    s.Set(apsViews, 2);
}

TEST(qCTStringDeathTest, ImpossibleLengthIsFatal)
{
    // The call runs in a child process, which must end with status 232 and write the message to
    // its error output. The test process itself goes on.
    EXPECT_EXIT(_ResizePastTheLongestLength(), ::testing::ExitedWithCode(c_iFatalExitStatusString), "A fatal error occurred");
    EXPECT_EXIT(_ConcatenatePastTheLongestLength(), ::testing::ExitedWithCode(c_iFatalExitStatusString),
                "A fatal error occurred");
}
} // namespace
