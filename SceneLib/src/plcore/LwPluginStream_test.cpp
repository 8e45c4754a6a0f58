// Extension chunks: writing, reading, skipping, unknown plug-ins, always and
// rights callbacks, and sub-chunks that lie about their size.
#include "SceneLib/src/plcore/LwPluginStream.h"
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Passes the error structure to LwErrorGet and keeps just its code, so SubChunkSizesAreEnforced
// can compare one number after each read.
LwInt32 PendingError() {
    LwError error;
    LwErrorGet(&error);
    return error.m_iErrorCode;
}

// An object of 16 bytes of its own with two plug-ins: 0x0101 keeps an int32
// and streams it, 0x0102 keeps 8 bytes and streams nothing unless asked.
struct Object {
    // Holds the 16 bytes of the object's own, both plug-in blocks and the validation words around
    // them. Plug-in functions get only a pointer and an offset, so a larger registration in SetUp
    // needs a larger array here.
    LwUInt8 m_aBytes[64];
};
LwPluginRegistry g_registry = LwPluginRegistryMake(16);
// Plug-in IDs in the order their always callbacks ran. It lives at file scope, like the two
// settings below, because the callbacks are captureless lambdas turned into plain function
// pointers and cannot reach the fixture.
std::vector<LwUInt32> g_always;
LwInt32 g_consume = -1;   // bytes 0x0102's reader takes; -1: all
// The answer of 0x0102's size callback. At 0 the plug-in gets no sub-chunk; tests that want its 8
// bytes written set it to 8 before calling Write.
LwInt32 g_size2 = 0;

// The offset must be one the registry returned. A refused registration gives -1, which is why
// SetUp asserts both offsets before a test can come here.
LwInt32 &Value(void *object, LwInt32 offset) { return *reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(object) + offset); }

struct LwPluginStreamTest : ::testing::Test {
    // Constructed but not yet open: SetUp has to register the plug-ins first, as registration is
    // refused once the engine is open.
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    LwInt32 m_offset1 = -1, m_offset2 = -1;
    Object m_object = {};

    void SetUp() override {
        // Starts each test with no entries. The registry is a global, and an ID left over from the
        // test before would count as a duplicate.
        g_registry = LwPluginRegistryMake(16);
        g_always.clear();
        g_consume = -1;
        g_size2 = 0;
        m_offset1 = _lwPluginRegistryAddPlugin(&g_registry, 4, 0x0101, nullptr, nullptr, nullptr);
        m_offset2 = _lwPluginRegistryAddPlugin(&g_registry, 8, 0x0102, nullptr, nullptr, nullptr);
        ASSERT_GE(m_offset1, 0);
        ASSERT_GE(m_offset2, 0);
        // The reader and writer move 4 bytes whatever length is passed, which matches the 4 that
        // the size callback answers.
        _lwPluginRegistryAddPluginStream(
            &g_registry, 0x0101,
            [](LwStream *s, LwInt32, void *o, LwInt32 off, LwInt32) { return LwStreamReadInt32(s, &Value(o, off), 4); },
            [](LwStream *s, LwInt32, const void *o, LwInt32 off, LwInt32) {
                return LwStreamWriteInt32(s, &Value(const_cast<void *>(o), off), 4);
            },
            [](const void *, LwInt32, LwInt32) -> LwInt32 { return 4; });
        // This reader can be made to take fewer or more bytes than its sub-chunk holds, through
        // g_consume. The writer trusts the length it is given, which comes from g_size2.
        _lwPluginRegistryAddPluginStream(
            &g_registry, 0x0102,
            [](LwStream *s, LwInt32 length, void *o, LwInt32 off, LwInt32) -> LwStream * {
                LwUInt32 take = g_consume < 0 ? static_cast<LwUInt32>(length) : static_cast<LwUInt32>(g_consume);
                LwUInt8 scratch[64] = {};
                // The bound is tested before the read, so a length beyond 64, or a negative one
                // turned unsigned, never reaches scratch.
                if (take > sizeof scratch || LwStreamRead(s, scratch, take) != take)
                    return nullptr;
                // At most 8 bytes go into the block even when 12 were read; more would run over
                // the validation word behind it.
                std::memcpy(static_cast<LwUInt8 *>(o) + off, scratch, take < 8 ? take : 8);
                // The reader only leaves a note of who wants rights and with what data. The rights
                // callback runs later, when the owner of the object calls
                // _lwPluginRegistryInvokeRights.
                _lwPluginRegistryRights()->m_uPluginID = 0x0102;
                _lwPluginRegistryRights()->m_uExtraData = scratch[0];
                return s;
            },
            [](LwStream *s, LwInt32 length, const void *o, LwInt32 off, LwInt32) {
                return LwStreamWrite(s, static_cast<const LwUInt8 *>(o) + off, static_cast<LwUInt32>(length));
            },
            [](const void *, LwInt32, LwInt32) -> LwInt32 { return g_size2; });
        _lwPluginRegistryAddPlgnStrmlwysCB(&g_registry, 0x0101, [](void *, LwInt32, LwInt32) -> LwBool {
            g_always.push_back(0x0101);
            return 1;
        });
        // Writes to the second int32 of the 8-byte block, so the result does not disturb the first
        // byte, from which the extra data came.
        _lwPluginRegistryAddPlgnStrmRightsCB(&g_registry, 0x0102, [](void *o, LwInt32 off, LwInt32, LwUInt32 extra) -> LwBool {
            Value(o, off + 4) = static_cast<LwInt32>(extra) * 10;
            return 1;
        });
        ASSERT_TRUE(m_engine.Open());
        ASSERT_TRUE(m_engine.Start());
        // Runs after both registrations, because the object is set up from the entries the
        // registry holds at this moment.
        ASSERT_NE(_lwPluginRegistryInitObject(&g_registry, &m_object), nullptr);
    }

    // Closing the stream hands its buffer to mem, and the caller must release mem.start with
    // LwFree. The check is an EXPECT because a gtest ASSERT returns without a value and cannot be
    // used in a function that returns one.
    LwMemory Write() {
        LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        EXPECT_NE(_lwPluginRegistryWriteDataChunks(&g_registry, out, &m_object), nullptr);
        LwMemory mem;
        LwStreamClose(out, &mem);
        return mem;
    }
};

TEST_F(LwPluginStreamTest, WritesOneSubChunkPerPluginWithData) {
    Value(&m_object, m_offset1) = 0x1234;
    EXPECT_EQ(_lwPluginRegistryGetSize(&g_registry, &m_object), 16);   // 0x0102 answers 0: nothing
    LwMemory mem = Write();
    // 12 bytes of extension header, then 16 of content: a 12-byte sub-chunk header and the int32.
    ASSERT_EQ(mem.length, 12u + 16u);
    // Seven words cover the 28 bytes. Words 0 to 2 are the extension header, 3 to 5 the sub-chunk
    // header and 6 the value; the third word of each header is not checked.
    LwUInt32 words[7];
    std::memcpy(words, mem.start, sizeof words);
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], 16u);
    EXPECT_EQ(words[3], 0x0101u);
    EXPECT_EQ(words[4], 4u);
    EXPECT_EQ(words[6], 0x1234u);

    Object copy = {};
    _lwPluginRegistryInitObject(&g_registry, &copy);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_NE(_lwPluginRegistryReadDataChunks(&g_registry, in, &copy), nullptr);
    EXPECT_EQ(Value(&copy, m_offset1), 0x1234);
    EXPECT_EQ(g_always, std::vector<LwUInt32>{0x0101});
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwPluginStreamTest, APluginThatSizesButCannotWriteAddsNothingToTheStatedSize) {
    // 0x0102 answers a size but has no writer: it writes no sub-chunk, so the
    // extension must not claim room for one, or the reader would take the
    // next object's bytes as this one's.
    g_size2 = 8;
    // Registering stream callbacks again for the same ID replaces the earlier ones, here with a
    // null writer.
    _lwPluginRegistryAddPluginStream(
        &g_registry, 0x0102, [](LwStream *s, LwInt32, void *, LwInt32, LwInt32) { return s; }, nullptr,
        [](const void *, LwInt32, LwInt32) -> LwInt32 { return g_size2; });
    // Counting the 8 bytes and their header would give 16 + 12 + 8 = 36.
    EXPECT_EQ(_lwPluginRegistryGetSize(&g_registry, &m_object), 16);
    LwMemory mem = Write();
    ASSERT_GE(mem.length, 8u);
    LwUInt32 words[2];
    std::memcpy(words, mem.start, sizeof words);
    EXPECT_EQ(words[1], mem.length - 12u);
    LwFree(mem.start);
}

TEST_F(LwPluginStreamTest, EmptyExtensionStillRunsAlwaysCallbacksAndSkipWorks) {
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    // A size of 0 means no sub-chunk follows, yet the always callback of 0x0101 must still run
    // once.
    _lwStreamWriteChunkHeader(out, 3, 0);
    const LwInt32 marker = 77;
    LwStreamWriteInt32(out, &marker, 4);
    LwMemory mem;
    LwStreamClose(out, &mem);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_NE(_lwPluginRegistryReadDataChunks(&g_registry, in, &m_object), nullptr);
    EXPECT_EQ(g_always.size(), 1u);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);

    // Now both plug-ins write: 16 bytes for 0x0101 and 12 + 8 for 0x0102, so the skip has 36 bytes
    // to pass after the header.
    g_size2 = 8;
    mem = Write();
    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_NE(_lwPluginRegistrySkipDataChunks(&g_registry, in), nullptr);
    EXPECT_EQ(_lwStreamBytesLeft(in), 0u);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwPluginStreamTest, AnAlwaysCallbackAnsweringZeroFailsTheReadAfterTheData) {
    _lwPluginRegistryAddPlgnStrmlwysCB(&g_registry, 0x0102, [](void *, LwInt32, LwInt32) -> LwBool {
        g_always.push_back(0x0102);
        return 0;
    });
    Value(&m_object, m_offset1) = 99;
    LwMemory mem = Write();
    Object copy = {};
    _lwPluginRegistryInitObject(&g_registry, &copy);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    // The data of 0x0101 is read first and the always callbacks run afterwards, so a refusal fails
    // the call without undoing the value or leaving bytes in the stream.
    EXPECT_EQ(_lwPluginRegistryReadDataChunks(&g_registry, in, &copy), nullptr);
    EXPECT_EQ(g_always, (std::vector<LwUInt32>{0x0101, 0x0102}));   // in registration order, to the refusal
    EXPECT_EQ(Value(&copy, m_offset1), 99);                          // left as far as it was read
    EXPECT_EQ(_lwStreamBytesLeft(in), 0u);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwPluginStreamTest, UnknownPluginDataIsSkippedWithADiagnostic) {
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    const LwInt32 value = 99;
    // Two sub-chunks make 33 bytes. The 5-byte one is not padded, so the next header starts at
    // byte 29 of the stream, and a skip that rounded up would miss it.
    _lwStreamWriteChunkHeader(out, 3, 12 + 5 + 12 + 4);
    _lwStreamWriteChunkHeader(out, 0x0777, 5);
    LwStreamWrite(out, "xxxxx", 5);
    _lwStreamWriteChunkHeader(out, 0x0101, 4);
    LwStreamWriteInt32(out, &value, 4);
    LwMemory mem;
    LwStreamClose(out, &mem);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_NE(_lwPluginRegistryReadDataChunks(&g_registry, in, &m_object), nullptr);
    // The ID 0x0777 is shown in two parts, the low eight bits as object 0x77 and the rest as
    // vendor 0x7.
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Plugin [Vendor ID 0x7, Object ID 0x77] data found but not attached. Data will "
                                       "be skipped and not read. ");
    EXPECT_EQ(Value(&m_object, m_offset1), 99);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwPluginStreamTest, RightsAreSetByTheReaderAndInvokedByTheOwner) {
    g_size2 = 8;
    // This byte travels through the stream, becomes scratch[0] in the reader and then
    // m_uExtraData; the rights callback turns 6 into 60.
    m_object.m_aBytes[m_offset2] = 6;
    LwMemory mem = Write();
    *_lwPluginRegistryRights() = {};
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    Object copy = {};
    _lwPluginRegistryInitObject(&g_registry, &copy);
    ASSERT_NE(_lwPluginRegistryReadDataChunks(&g_registry, in, &copy), nullptr);
    LwPluginRights rights = *_lwPluginRegistryRights();
    EXPECT_EQ(rights.m_uPluginID, 0x0102u);
    ASSERT_NE(_lwPluginRegistryInvokeRights(&g_registry, rights.m_uPluginID, &copy, rights.m_uExtraData), nullptr);
    EXPECT_EQ(Value(&copy, m_offset2 + 4), 60);
    EXPECT_EQ(_lwPluginRegistryInvokeRights(&g_registry, 0x0101, &copy, 0), nullptr);   // no rights callback
    EXPECT_EQ(_lwPluginRegistryInvokeRights(&g_registry, 0x0999, &copy, 0), nullptr);   // no entry
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

// Sub-chunks whose size field or reader disagree with the bytes.
TEST_F(LwPluginStreamTest, SubChunkSizesAreEnforced) {
    // consume is copied to g_consume, and ok says whether the read must succeed and leave the
    // stream right behind the extension.
    struct Case { const char *what; LwUInt32 extSize, subSize; LwInt32 consume; bool ok; };
    // An extension of 20 bytes leaves 8 after the sub-chunk header, so 9 is too many. For
    // 0xFFFFFFF8, adding the 12 header bytes in 32 bits would wrap to 4 and seem to fit.
    const Case cases[] = {
        {"exact", 12 + 8, 8, -1, true},
        {"reader takes less: re-synchronised", 12 + 8, 8, 3, true},
        {"reader takes more than the sub-chunk", 12 + 8, 8, 12, false},
        {"sub-chunk larger than the extension", 12 + 8, 9, -1, false},
        {"sub-chunk size near 2^32", 12 + 8, 0xFFFFFFF8u, -1, false},
        {"trailing bytes shorter than a header", 12 + 8 + 4, 8, -1, false},
    };
    for (const Case &c : cases) {
        g_consume = c.consume;
        LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        _lwStreamWriteChunkHeader(out, 3, c.extSize);
        _lwStreamWriteChunkHeader(out, 0x0102, c.subSize);
        // Writes the 8 bytes of the sub-chunk plus whatever the extension claims beyond 20, which
        // is 4 in the last case. With the int32 behind it, a reader that takes 12 finds enough
        // bytes, so the registry itself must notice the excess.
        LwStreamWrite(out, "ABCDEFGHIJKLMNOP", 8 + (c.extSize - 20));
        const LwInt32 after = 4242;
        LwStreamWriteInt32(out, &after, 4);
        LwMemory mem;
        LwStreamClose(out, &mem);
        LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        EXPECT_EQ(_lwPluginRegistryReadDataChunks(&g_registry, in, &m_object) != nullptr, c.ok) << c.what;
        EXPECT_EQ(PendingError(), c.ok ? LwInt32(E_LW_NOERROR) : E_LW_READ) << c.what;
        // Only a successful read promises a position. After a reader that took 3 of 8 bytes, the
        // other 5 must have been skipped for 4242 to come next.
        if (c.ok) {
            LwInt32 next = 0;
            LwStreamReadInt32(in, &next, 4);
            EXPECT_EQ(next, 4242) << c.what;
        }
        LwStreamClose(in, nullptr);
        LwFree(mem.start);
    }
}

} // namespace
