// Counters: integer adds and subtracts at their limits, time steps and
// rewinds, the message table, accessors, the service's start, restart and
// frame, game-state round trips and bad level data.
#include "K/KServices/KServiceCounter/CKSrvCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceCounter/CKCounters.h"

namespace
{
using Bytes = std::vector<unsigned char>;

// Appends the value's in-memory bytes, so the type of the argument sets the field width: a count
// or reference must be passed as uint32_t to take four bytes. T has to be a plain value with no
// pointers or padding.
template <class T>
void Put(Bytes& a_rOut, T a_Value)
{
    unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
    a_rOut.insert(a_rOut.end(), p, p + sizeof a_Value);
}

// Starters raise compared data of their own: each counter's starters get one
// event each (the trigger service's pool is absent, so they are set by hand).
struct SEvents
{
    CKComparedData m_aData[3];
    // The handles point into this object's own m_aData, so a copy of an SEvents would still refer
    // to the events of the one it was copied from.
    CKComparedData* m_apHandles[3] = {&m_aData[0], &m_aData[1], &m_aData[2]};
    // Points the starter at one element of m_apHandles as a list of length one. The starter only
    // borrows that storage, so a fixture has to detach it again before the events go away. a_i
    // runs from 0 to 2.
    void Attach(CTriggerStarter& a_rStarter, int a_i)
    {
        a_rStarter.m_ppEvents = &m_apHandles[a_i];
        a_rStarter.m_ui32Count = 1;
    }
    // Reading an event also consumes it: a second Take without a new activation gives false, which
    // lets a test check one step at a time.
    bool Take(int a_i) { return m_aData[a_i].TakeEvent(); }
};

// Runs a counter from 8 within 0 to 10, close enough to the maximum that small adds loop. Event
// slot 0 is the loop, 1 the minimum and 2 the maximum loop count.
class CIntegerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_C.m_i32Start = 8;
        m_C.m_i32Min = 0;
        m_C.m_i32Max = 10;
        m_E.Attach(m_C.m_oOnLoop, 0);
        m_E.Attach(m_C.m_oOnMinimum, 1);
        m_E.Attach(m_C.m_oOnMaxLoop, 2);
        // Init comes after the limits and the start value are set, since it takes the current
        // value from m_i32Start; the tests count on beginning at 8.
        m_C.Init();
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so m_E goes before m_C. Detaching here keeps the
        // counter's starters from holding pointers into events that no longer exist.
        for (CTriggerStarter* p : {&m_C.m_oOnLoop, &m_C.m_oOnMinimum, &m_C.m_oOnMaxLoop})
        {
            p->m_ppEvents = nullptr;
            p->m_ui32Count = 0;
        }
    }
    unsigned Send(unsigned short a_usMessage, int32_t a_i32Amount = 0)
    {
        // The payload is the address of the by-value parameter, valid only for the duration of the
        // call.
        return m_C.MessageProc(a_usMessage, &a_i32Amount);
    }
    CKTestWorld m_World;
    CKIntegerCounter m_C;
    SEvents m_E;
};

// 8 + 5 = 13 passes the maximum 10, so 10 is taken off, leaving 3 and one loop. With no loop limit
// reached, only the loop event is raised.
TEST_F(CIntegerTest, AddingPastTheMaximumLoopsOnceLessTheMaximum)
{
    EXPECT_EQ(Send(0x210B, 5), 0u);
    EXPECT_EQ(m_C.m_i32Value, 3);
    EXPECT_EQ(m_C.m_u32Loops, 1u);
    EXPECT_TRUE(m_E.Take(0));
    EXPECT_FALSE(m_E.Take(2));
}

TEST_F(CIntegerTest, SubtractingBelowTheMinimumClampsAtLoopZeroElseUnloops)
{
    // 8 - 20 = -12 at loop 0: there is no loop to give back, so the value stops at the minimum 0.
    Send(0x210C, 20);
    EXPECT_EQ(m_C.m_i32Value, 0);
    EXPECT_TRUE(m_E.Take(1)) << "on-minimum fires even when clamping";
    // 2 - 5 = -3 with two loops counted: one loop is given back and the maximum added, so -3 + 10
    // = 7 and one loop remains.
    m_C.m_i32Value = 2;
    m_C.m_u32Loops = 2;
    Send(0x210C, 5);
    EXPECT_EQ(m_C.m_i32Value, 7);
    EXPECT_EQ(m_C.m_u32Loops, 1u);
    EXPECT_TRUE(m_E.Take(1));
}

TEST_F(CIntegerTest, AtTheMaximumLoopCountAddsAreIgnored)
{
    // Reaching the maximum exactly already counts as a loop: 8 + 2 = 10 gives loop 1 and wraps to
    // 0. Adding 10 gives loop 2, the limit, and there the value stays at 10 instead of wrapping.
    // The last add of 3 then changes nothing and raises nothing.
    m_C.m_u32MaxLoops = 2;
    Send(0x210B, 2);  // 10: loop 1
    Send(0x210B, 10);  // loop 2: holds the maximum
    EXPECT_EQ(m_C.m_u32Loops, 2u);
    EXPECT_EQ(m_C.m_i32Value, 10);
    EXPECT_TRUE(m_E.Take(2));
    EXPECT_TRUE(m_E.Take(0));
    Send(0x210B, 3);
    EXPECT_EQ(m_C.m_i32Value, 10);
    EXPECT_FALSE(m_E.Take(0));
    EXPECT_FALSE(m_E.Take(2));
}

// Checks each message's answer and its effect on value and loops, then each accessor's type and
// result. An answer of 0 means handled and 1 means not handled, in which case value and loops must
// be untouched.
TEST_F(CIntegerTest, MessagesAndAccessors)
{
    struct Case
    {
        unsigned short m_usMessage;
        unsigned m_uAnswer;
        int32_t m_i32Value;
        uint32_t m_u32Loops;
    };
    for (Case c : {Case{0x2100, 0, 8, 3}, Case{0x2101, 0, 0, 3}, Case{0x2102, 0, 10, 3}, Case{0x2103, 0, 5, 0},
                   Case{0x2104, 0, 8, 0}, Case{0x2105, 1, 5, 3}, Case{0x2108, 1, 5, 3}, Case{0x210A, 1, 5, 3},
                   Case{0x210D, 1, 5, 3}})
    {
        // Every case starts again from value 5 and 3 loops, values that differ from the start, the
        // limits and zero, so each change a message makes is visible.
        m_C.m_i32Value = 5;
        m_C.m_u32Loops = 3;
        EXPECT_EQ(Send(c.m_usMessage), c.m_uAnswer) << std::hex << c.m_usMessage;
        EXPECT_EQ(m_C.m_i32Value, c.m_i32Value) << std::hex << c.m_usMessage;
        EXPECT_EQ(m_C.m_u32Loops, c.m_u32Loops) << std::hex << c.m_usMessage;
    }
    // The value sits at its maximum and the loops at their limit, so the boolean accessors are
    // asked at both boundaries together. Accessor 8 uses its argument: with 3 loops it is true for
    // 3 and false for 4.
    m_C.m_i32Value = 10;
    m_C.m_u32Loops = 3;
    m_C.m_u32MaxLoops = 3;
    struct Accessor
    {
        uint32_t m_u32Id;
        uint32_t m_u32Type;
        uint32_t m_u32Argument;
        uint64_t m_u64Value;
    };
    for (Accessor a : {Accessor{1, eValueInt, 0, 10}, Accessor{2, eValueInt, 0, 3}, Accessor{3, eValueBool, 0, 0},
                       Accessor{4, eValueBool, 0, 1}, Accessor{5, eValueBool, 0, 0}, Accessor{6, eValueBool, 0, 1},
                       Accessor{7, eValueBool, 0, 0}, Accessor{8, eValueBool, 3, 1}, Accessor{8, eValueBool, 4, 0}})
    {
        CKAccessorPointerInfoData info(a.m_u32Id);
        ASSERT_EQ(m_C.GetInfo(&info, eGetInfoAccessor), 0) << a.m_u32Id;
        EXPECT_EQ(info.m_u32Result, a.m_u32Type) << a.m_u32Id;
        UKValue v = info.m_pfAccessor(&m_C, a.m_u32Argument);
        // A boolean fills only the first byte of the union, so only that byte is compared. The
        // integer goes through uint32_t first to keep a negative value from being sign-extended to
        // 64 bits.
        uint64_t u64 = a.m_u32Type == eValueBool ? v.m_au8[0] : uint64_t(uint32_t(v.m_i32));
        EXPECT_EQ(u64, a.m_u64Value) << a.m_u32Id << " " << a.m_u32Argument;
    }
    // Ids on either side of the valid range 1 to 8, and one far beyond it, must be refused with 1
    // and leave the accessor pointer null.
    for (uint32_t id : {0u, 9u, 999u})
    {
        CKAccessorPointerInfoData info(id);
        EXPECT_EQ(m_C.GetInfo(&info, eGetInfoAccessor), 1) << id;
        EXPECT_EQ(info.m_pfAccessor, nullptr);
    }
}

// Runs a time counter with a period of one second. Slot 1 is the maximum loop count here, unlike
// slot 2 in the integer fixture.
class CTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_C.m_fPeriod = 1.0f;
        m_E.Attach(m_C.m_oOnLoop, 0);
        m_E.Attach(m_C.m_oOnMaxLoop, 1);
        m_C.Init();
    }
    void TearDown() override
    {
        // Same reason as in the integer fixture: m_E is destroyed before m_C, so the borrowed
        // lists are taken back first.
        for (CTriggerStarter* p : {&m_C.m_oOnLoop, &m_C.m_oOnMaxLoop})
        {
            p->m_ppEvents = nullptr;
            p->m_ui32Count = 0;
        }
    }
    unsigned Send(unsigned short a_usMessage, float a_fAmount = 0.0f) { return m_C.MessageProc(a_usMessage, &a_fAmount); }
    CKTestWorld m_World;
    CKTimeCounter m_C;
    SEvents m_E;
};

// A step removes at most one period: 0 + 2.5 becomes 1.5 with one loop, although 1.5 is still
// above the period. Going back 2.0 gives -0.5, which takes the loop back and becomes 0.5. Another
// 2.0 back gives -1.5 at loop 0 and is clamped to 0.
TEST_F(CTimeTest, AStepLongerThanTwoPeriodsCountsOneLoop)
{
    Send(0x210B, 2.5f);
    EXPECT_EQ(m_C.m_u32Loops, 1u);
    EXPECT_FLOAT_EQ(m_C.m_fTime, 1.5f);
    EXPECT_TRUE(m_E.Take(0));
    Send(0x210C, 2.0f);
    EXPECT_EQ(m_C.m_u32Loops, 0u);
    EXPECT_FLOAT_EQ(m_C.m_fTime, 0.5f);
    Send(0x210C, 2.0f);
    EXPECT_FLOAT_EQ(m_C.m_fTime, 0.0f) << "clamped at loop 0";
}

TEST_F(CTimeTest, RunningAtTheMaximumLoopCountRefiresEveryFrame)
{
    CKSrvCounter service;
    service.m_ppTimes = new CKTimeCounter*[1]{&m_C};
    service.m_u32TimeCount = 1;
    m_C.m_u32MaxLoops = 1;
    EXPECT_EQ(Send(0x2105), 0u);
    // A minimal clock whose overrides do nothing; the test drives the service through the game
    // delta alone.
    struct CClock : IKTime
    {
        double KGetExactTime() const override { return 0.0; }
        int Initialize() override { return 1; }
        void Destroy() override {}
    } clock;
    // Two frames of 0.6 make 1.2, which passes the period of 1.0 and counts the only permitted
    // loop, so the time is held at 1.0. Every later frame passes the period again with the limit
    // already reached, and raises the maximum-loop event each time.
    clock.m_afDeltas[IKTime::eGame] = 0.6f;
    service.Update(&clock);
    EXPECT_FALSE(m_E.Take(0));
    service.Update(&clock);
    EXPECT_TRUE(m_E.Take(0));
    EXPECT_FALSE(m_E.Take(1)) << "reaching the count only holds the period";
    EXPECT_FLOAT_EQ(m_C.m_fTime, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        service.Update(&clock);
        EXPECT_TRUE(m_E.Take(1)) << "frame " << i;
        EXPECT_FALSE(m_E.Take(0));
    }
    EXPECT_TRUE(m_C.IsRunning()) << "reaching the count does not stop it";
    // Restart is what ends the refiring: it stops the counter and clears its loops.
    service.Restart();
    EXPECT_FALSE(m_C.IsRunning());
    EXPECT_EQ(m_C.m_u32Loops, 0u);
}

TEST_F(CTimeTest, OddPeriodsNeverHang)
{
    // A zero period could be subtracted forever without progress, a negative one would make the
    // time grow, and NaN fails every ordered comparison. Each add may count one loop at most, so
    // four adds can never give more than 4.
    for (float fPeriod : {0.0f, -1.0f, std::nanf("")})
    {
        // Init clears the loops left by the previous period; otherwise the limit of 4 would not
        // hold for the next one.
        m_C.Init();
        m_C.m_fPeriod = fPeriod;
        for (int i = 0; i < 4; ++i)
        {
            Send(0x210B, 0.5f);
            Send(0x210C, 3.0f);
        }
        EXPECT_LE(m_C.m_u32Loops, 4u) << fPeriod;
    }
}

TEST_F(CTimeTest, MessagesAndAccessors)
{
    struct Case
    {
        unsigned short m_usMessage;
        unsigned m_uAnswer;
        float m_fTime;
        uint32_t m_u32Loops;
        bool m_bRunning;
    };
    for (Case c : {Case{0x2100, 0, 0.0f, 3, false}, Case{0x2101, 1, 0.5f, 3, false}, Case{0x2102, 1, 0.5f, 3, false},
                   Case{0x2103, 0, 0.5f, 0, false}, Case{0x2104, 0, 0.0f, 0, false}, Case{0x2105, 0, 0.5f, 3, true},
                   Case{0x2106, 0, 0.0f, 3, true}, Case{0x2107, 0, 0.0f, 0, true}, Case{0x2108, 0, 0.5f, 3, false},
                   Case{0x2109, 0, 0.0f, 3, false}, Case{0x210A, 0, 0.0f, 0, false}, Case{0x2110, 1, 0.5f, 3, false}})
    {
        m_C.m_fTime = 0.5f;
        m_C.m_u32Loops = 3;
        // The three stopping messages begin with a running counter and the others with a stopped
        // one, so each start or stop shows as a change.
        m_C.SetRunning(c.m_usMessage >= 0x2108 && c.m_usMessage <= 0x210A);
        EXPECT_EQ(Send(c.m_usMessage), c.m_uAnswer) << std::hex << c.m_usMessage;
        EXPECT_EQ(m_C.m_fTime, c.m_fTime) << std::hex << c.m_usMessage;
        EXPECT_EQ(m_C.m_u32Loops, c.m_u32Loops) << std::hex << c.m_usMessage;
        EXPECT_EQ(m_C.IsRunning(), c.m_bRunning) << std::hex << c.m_usMessage;
    }
    m_C.m_fTime = 0.25f;
    m_C.m_u32Loops = 2;
    m_C.SetRunning(true);
    struct Accessor
    {
        uint32_t m_u32Id;
        uint32_t m_u32Type;
        uint32_t m_u32Argument;
        uint32_t m_u32Bits;
    };
    float const fQuarter = 0.25f;
    uint32_t u32Quarter;
    // The accessor's float is compared by its bit pattern, read through the integer member of the
    // union, so the expected value is turned into bits as well. 0.25 is exact in binary, so no
    // tolerance is needed.
    std::memcpy(&u32Quarter, &fQuarter, 4);
    for (Accessor a : {Accessor{1, eValueFloat, 0, u32Quarter}, Accessor{2, eValueInt, 0, 2}, Accessor{3, eValueBool, 0, 1},
                       Accessor{4, eValueBool, 0, 0}, Accessor{5, eValueBool, 0, 0}, Accessor{6, eValueBool, 2, 1},
                       Accessor{6, eValueBool, 3, 0}})
    {
        CKAccessorPointerInfoData info(a.m_u32Id);
        ASSERT_EQ(m_C.GetInfo(&info, eGetInfoAccessor), 0) << a.m_u32Id;
        EXPECT_EQ(info.m_u32Result, a.m_u32Type) << a.m_u32Id;
        UKValue v = info.m_pfAccessor(&m_C, a.m_u32Argument);
        EXPECT_EQ(a.m_u32Type == eValueBool ? v.m_au8[0] : uint32_t(v.m_i32), a.m_u32Bits) << a.m_u32Id;
    }
    // The range ends at 6 for time counters; 8 is valid for an integer counter but must be refused
    // here.
    for (uint32_t id : {7u, 8u, 0u})
    {
        CKAccessorPointerInfoData info(id);
        EXPECT_EQ(m_C.GetInfo(&info, eGetInfoAccessor), 1) << id;
    }
}

TEST(CCounterServiceTest, StartRestartGameStateAndLevelData)
{
    CKTestWorld world;
    CKIntegerCounter integer;
    CKTimeCounter time;
    // References in the test data are indices into this list: 0 is the integer counter and 1 the
    // time counter.
    std::vector<IKSerializable*> objects{&integer, &time};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;

    Bytes intData;
    // The first word is the start value, as the 4 after Start shows, and the third is the maximum,
    // 9. Three zero words follow, making 28 bytes in all.
    for (int32_t v : {4, -2, 9, 0})
    {
        Put(intData, v);
    }
    for (int i = 0; i < 3; ++i)
    {
        Put(intData, uint32_t(0));
    }
    CKTestMemFile intFile(intData, &loading);
    ASSERT_EQ(integer.Load(&intFile, eSerializationLevel), 1);
    EXPECT_EQ(integer.m_i32Max, 9);
    // Cutting the data at any point must make the load fail; a fresh counter for each prefix keeps
    // one failure from affecting the next.
    KForEachStrictPrefix(intData, [&](Bytes const& a_Prefix, size_t a_uLength) {
        CKIntegerCounter c;
        CKTestMemFile f(a_Prefix, &loading);
        EXPECT_EQ(c.Load(&f, eSerializationLevel), 0) << a_uLength;
    });

    CKSrvCounter service;
    Bytes serviceData;
    // One integer counter, reference 0, then one time counter, reference 1: each list is a count
    // followed by its references.
    Put(serviceData, uint32_t(1));
    Put(serviceData, uint32_t(0));
    Put(serviceData, uint32_t(1));
    Put(serviceData, uint32_t(1));
    CKTestMemFile serviceFile(serviceData, &loading);
    ASSERT_EQ(service.Load(&serviceFile, eSerializationLevel), 1);
    KForEachStrictPrefix(serviceData, [&](Bytes const& a_Prefix, size_t a_uLength) {
        CKSrvCounter s;
        CKTestMemFile f(a_Prefix, &loading);
        EXPECT_EQ(s.Load(&f, eSerializationLevel), 0) << a_uLength;
    });
    Bytes swapped = serviceData;
    // Byte 4 is the low byte of the first reference on a little-endian machine, so this changes it
    // from 0 to 1.
    swapped[4] = 1;  // a time counter in the integer list
    CKSrvCounter wrong;
    CKTestMemFile wrongFile(swapped, &loading);
    EXPECT_EQ(wrong.Load(&wrongFile, eSerializationLevel), 0);
    // A count with no references behind it has to be refused against the file's size, not used to
    // size an allocation. It is loaded into the service whose previous load failed, so that state
    // must be reusable too.
    Bytes huge;
    Put(huge, uint32_t(0xFFFFFFFF));
    CKTestMemFile hugeFile(huge, &loading);
    EXPECT_EQ(wrong.Load(&hugeFile, eSerializationLevel), 0);

    service.Start();
    EXPECT_EQ(integer.m_i32Value, 4);
    int32_t i32Three = 3;
    integer.MessageProc(0x210B, &i32Three);
    time.MessageProc(0x2105, nullptr);
    float fHalf = 0.5f;
    time.MessageProc(0x210B, &fHalf);
    service.Restart();
    EXPECT_EQ(integer.m_i32Value, 7) << "integer counters keep their values";
    EXPECT_EQ(time.m_fTime, 0.0f);
    EXPECT_FALSE(time.IsRunning());

    // Game state: value and loops, both kinds, written then read back.
    integer.m_u32Loops = 2;
    // The saved values differ from what Init leaves, so a load that restored nothing would be
    // noticed.
    time.m_fTime = 0.75f;
    time.m_u32Loops = 5;
    CKTestMemFile saved;
    integer.Save(&saved, eSerializationActivePlayer);
    time.Save(&saved, eSerializationActivePlayer);
    // Both counters share one file without any marker between them, so they must be loaded in the
    // order they were saved.
    saved.Seek(0, IKFile::eSeekBegin);
    integer.Init();
    time.Init();
    ASSERT_EQ(integer.Load(&saved, eSerializationActivePlayer), 1);
    ASSERT_EQ(time.Load(&saved, eSerializationActivePlayer), 1);
    EXPECT_EQ(integer.m_i32Value, 7);
    EXPECT_EQ(integer.m_u32Loops, 2u);
    EXPECT_EQ(time.m_fTime, 0.75f);
    EXPECT_EQ(time.m_u32Loops, 5u);
    // Both records have been consumed, so this read begins at the end of the file. It must fail
    // without overwriting the loops already restored.
    EXPECT_EQ(time.Load(&saved, eSerializationActivePlayer), 0) << "short: nothing changes";
    EXPECT_EQ(time.m_u32Loops, 5u);
}

// Creates each class through the factory and asks for its own ident, its bases and a foreign kind.
// The own ident combines both numbers: 17 * 64 + 1 = 1089, 135 * 64 + 12 = 8652 and 136 * 64 + 12
// = 8716.
TEST(CCounterServiceTest, KindsAnswerTheirIdentsAndBases)
{
    CKTestWorld world;
    struct Case
    {
        unsigned m_uType;
        unsigned m_uId;
        std::vector<unsigned> m_Kinds;
    };
    for (Case const& c : {Case{1, 17, {1089, 1}}, Case{12, 135, {8652, 8588, 12}}, Case{12, 136, {8716, 8588, 12}}})
    {
        IKBaseClass* p = world.m_Factory.CreateClass(c.m_uType, c.m_uId);
        ASSERT_NE(p, nullptr) << c.m_uId;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << c.m_uId << " " << uKind;
        }
        // Each time and integer counter is asked for the other's ident, which must be refused
        // although both share the base 8588.
        EXPECT_FALSE(p->IsKindOfClass(c.m_uId == 135 ? 8716 : 8652)) << c.m_uId;
        world.m_Factory.DeleteClass(p);
    }
}
}  // namespace
