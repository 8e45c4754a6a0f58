// The inline/heap storage policy through a sequence of requests, and the
// container kind names.
#include "Common/Kernel/qDynamicPlaceHolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// An owner with a 32-byte, 16-aligned inline area.
struct qSOwner
{
    union
    {
        _qCDynamicPlaceHolder::_qUPlace m_oPlace;
        alignas(16) unsigned char m_au8Area[32];
    };
    _qCDynamicPlaceHolder m_oHolder{m_oPlace};

    static constexpr qCSizeAlign c_oInline = {32, 16};

    void Resize(uint64_t a_uSize, uint64_t a_uAlign) { m_oHolder._Resize({a_uSize, a_uAlign}, c_oInline, m_oPlace); }
    bool IsInline() const { return m_oHolder._IsInline(m_oPlace); }
    ~qSOwner() { Resize(0, 1); }  // back inline: the heap block is released
};

TEST(_qCDynamicPlaceHolder, MovesBetweenInlineAndHeapAsRequestsChange)
{
    struct
    {
        uint64_t m_uSize, m_uAlign;
        bool     m_bInline;
        uint64_t m_uRecordedSize, m_uRecordedAlign;  // when on the heap
        bool     m_bSameBlock;                       // heap block kept from the step before
    } const steps[] = {
        {32, 16, true, 0, 0, false},     // equal to the inline capacity: stays inline
        {33, 16, false, 33, 16, false},  // one byte more: a heap block
        {100, 8, false, 100, 16, false}, // grows, keeps the block's alignment
        {50, 16, false, 100, 16, true},  // smaller, aligned enough: kept as it is
        {40, 64, false, 40, 64, false},  // larger alignment: replaced although smaller
        {16, 8, true, 0, 0, false},      // fits inline again: released
        {8, 32, false, 8, 32, false},    // alignment above the inline one: heap
    };
    qSOwner owner;
    void*   previous = nullptr;
    for (auto const& s : steps)
    {
        SCOPED_TRACE(::testing::Message() << s.m_uSize << "/" << s.m_uAlign);
        owner.Resize(s.m_uSize, s.m_uAlign);
        ASSERT_EQ(owner.IsInline(), s.m_bInline);
        if (s.m_bInline)
        {
            EXPECT_EQ(owner.m_oHolder.m_pData, &owner.m_oPlace);
            continue;
        }
        void* const block = owner.m_oHolder.m_pData;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % s.m_uRecordedAlign, 0u);
        EXPECT_EQ(owner.m_oPlace.m_oHeapBlock.m_uSize, s.m_uRecordedSize);
        EXPECT_EQ(owner.m_oPlace.m_oHeapBlock.m_uAlign, s.m_uRecordedAlign);
        if (s.m_bSameBlock)
        {
            EXPECT_EQ(block, previous);
        }
        std::memset(block, 0xA5, s.m_uRecordedSize);  // the whole recorded block is usable
        previous = block;
    }
}

TEST(_qCDynamicPlaceHolder, GrowingKeepsTheValueBytes)
{
    qSOwner owner;
    owner.Resize(48, 8);
    std::memset(owner.m_oHolder.m_pData, 0x3C, 48);
    owner.Resize(4096, 8);
    unsigned char const* p = static_cast<unsigned char const*>(owner.m_oHolder.m_pData);
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(p[i], 0x3C) << i;
}

TEST(qEContainer, NamesOfTheContainerKinds)
{
    struct
    {
        unsigned    m_uType;
        char const* m_szName;
    } const cases[] = {{0, "Vector"}, {1, "Map"}, {2, "Free-list"}, {3, "String"}, {4, "Vector"},
                       {7, "Vector"}, {0xFFFFFFFFu, "Vector"}};
    for (auto const& c : cases)
        EXPECT_TRUE(qEContainer::GetName(qEContainer::Type(c.m_uType)).Equals(c.m_szName)) << c.m_uType;
    EXPECT_EQ(&qEContainer::GetName(qEContainer::Map), &qEContainer::GetName(qEContainer::Map));
    EXPECT_TRUE(qEContainer::GetName(qEContainer::String).IsConst());
}
} // namespace
