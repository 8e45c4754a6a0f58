/*
 * Checks the platform numbers, labels and kind queries against one table, then the loading of a
 * stored number. For the loading, a small serializer takes the place of a file and answers each
 * int read with a number the test picks, so the range check also sees values outside the enum. The
 * target starts at a known platform, which shows whether a refused number changed it.
 */
#include "Common/Serialization/qCookingPlatform.h"

#include <gtest/gtest.h>

TEST(qSCookingPlatform, LabelsAndKinds)
{
    struct qSRow
    {
        qSCookingPlatform::EType m_eType;
        char const* m_szLabel;
        bool m_bPc;
        bool m_bTablet;
    } const aRows[] = {
        {qSCookingPlatform::Win, "Win", true, false},     {qSCookingPlatform::Mac, "Mac", true, false},
        {qSCookingPlatform::Linux, "Linux", true, false}, {qSCookingPlatform::XOne, "XOne", false, false},
        {qSCookingPlatform::Ps4, "Ps4", false, false},    {qSCookingPlatform::Switch, "Switch", false, false},
        {qSCookingPlatform::Ios, "Ios", false, true},     {qSCookingPlatform::Android, "Android", false, true},
    };
    // The rows follow the enum, and the counter pins each name to its number, from 0 for Win to 7
    // for Android. These numbers are what gets stored, so a reordered enum would read older files
    // as other platforms.
    int iNumber = 0;
    for (qSRow const& r : aRows)
    {
        EXPECT_EQ(static_cast<int>(r.m_eType), iNumber++);
        EXPECT_STREQ(qSCookingPlatform::GetLabel(r.m_eType), r.m_szLabel);
        EXPECT_EQ(qSCookingPlatform::IsPc(r.m_eType), r.m_bPc) << r.m_szLabel;
        EXPECT_EQ(qSCookingPlatform::IsTablet(r.m_eType), r.m_bTablet) << r.m_szLabel;
    }
}

namespace
{
// Loads every int as the given number; nothing else is asked for.
class qCIntReader : public qISerializer
{
public:
    explicit qCIntReader(int a_iValue) : m_iValue(a_iValue) {}
    bool IsSaving() const override { return false; }
    using qISerializer::Serialize;
    // Succeeds for any number, so a refusal in the test can only come from the range check of the
    // code under test.
    bool Serialize(int& a_ri, char const*) override
    {
        a_ri = m_iValue;
        return true;
    }
    bool Serialize(qISerializable*&, char const*) override { return false; }
    bool Serialize(qISerializable&, char const*) override { return false; }
    bool Serialize(unsigned int&, char const*) override { return false; }
    bool Serialize(long long&, char const*) override { return false; }
    bool Serialize(unsigned long long&, char const*) override { return false; }
    bool Serialize(float&, char const*) override { return false; }
    bool Serialize(bool&, char const*) override { return false; }
    bool Serialize(unsigned char&, char const*) override { return false; }
    bool Serialize(qCTString<char>&, char const*) override { return false; }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return false; }
    bool Serialize(char*, unsigned int, char const*) override { return false; }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return false; }
    bool Serialize(void*, unsigned int, char const*) override { return false; }

    int m_iValue;
};
} // namespace

// A number outside the eight is refused and not stored.
TEST(qSCookingPlatform, LoadStoresOnlyNumbersInRange)
{
    struct qSRow
    {
        // Both edges of the range are covered: 0 and 7 still pass, while -1 and 8 are the nearest
        // numbers outside.
        int m_iRead;
        bool m_bOk;
        qSCookingPlatform::EType m_eAfter;
    } const aRows[] = {
        {0, true, qSCookingPlatform::Win},      {7, true, qSCookingPlatform::Android},
        {8, false, qSCookingPlatform::Switch},  {-1, false, qSCookingPlatform::Switch},
        {0x7FFFFFFF, false, qSCookingPlatform::Switch},
    };
    for (qSRow const& r : aRows)
    {
        qCIntReader oReader(r.m_iRead);
        // No accepted row expects Switch, so a load that returned true without storing would show
        // up too.
        qSCookingPlatform::EType e = qSCookingPlatform::Switch;
        EXPECT_EQ(qSTSerialize<qSCookingPlatform::EType>::Serialize(oReader, e, "Platform"), r.m_bOk) << r.m_iRead;
        EXPECT_EQ(e, r.m_eAfter) << r.m_iRead;
    }
}
