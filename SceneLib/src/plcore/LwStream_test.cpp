// Streams of every kind, primitives, chunk headers and the version window,
// the chunk search, string chunks and chunk groups.
#include "SceneLib/src/plcore/LwChunkGroup.h"
#include "SceneLib/src/plcore/LwFile.h"
#include "SceneLib/src/plcore/LwStream.h"

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fetching the error also clears it. The loops below depend on that, since a refused case can be
// followed by one that expects E_LW_NOERROR.
LwInt32 PendingErrorStream() {
    LwError error;
    LwErrorGet(&error);
    return error.m_iErrorCode;
}

// A custom stream over a byte vector.
struct CustomBytes {
    std::vector<LwUInt8> m_bytes;
    // Moved by reads and skips only. Writes append to m_bytes and leave it alone, so an object
    // that has just been written can be read from its first byte.
    size_t m_uAt = 0;
    bool m_bClosed = false;
    // The callbacks get this object's address as their data pointer, so it must stay alive and in
    // place for as long as a stream uses the descriptor.
    LwStreamCustom Descriptor() {
        return {[](void *d) -> LwBool { static_cast<CustomBytes *>(d)->m_bClosed = true; return 1; },
                [](void *d, void *buffer, LwUInt32 length) -> LwUInt32 {
                    auto *self = static_cast<CustomBytes *>(d);
                    // A request beyond the end gives a short count instead of failing; the caller
                    // has to compare it with what it asked for.
                    size_t n = std::min<size_t>(length, self->m_bytes.size() - self->m_uAt);
                    std::memcpy(buffer, self->m_bytes.data() + self->m_uAt, n);
                    self->m_uAt += n;
                    return static_cast<LwUInt32>(n);
                },
                [](void *d, const void *buffer, LwUInt32 length) -> LwBool {
                    auto *self = static_cast<CustomBytes *>(d);
                    auto *p = static_cast<const LwUInt8 *>(buffer);
                    self->m_bytes.insert(self->m_bytes.end(), p, p + length);
                    return 1;
                },
                [](void *d, LwUInt32 offset) -> LwBool {
                    auto *self = static_cast<CustomBytes *>(d);
                    // Comparing with the bytes left, rather than adding offset to the position,
                    // cannot overflow. A refused skip leaves the position where it was.
                    if (offset > self->m_bytes.size() - self->m_uAt)
                        return 0;
                    self->m_uAt += offset;
                    return 1;
                },
                this};
    }
};

// The engine is a member, so it is running before SetUp and still there when TearDown closes the
// file system manager. The "std" system is made the default so that plain paths without a prefix
// reach it.
struct LwStreamTest : ::testing::Test {
    LwTestEngine m_engine;
    LtTestDir m_dir;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        LtFSManagerOpen(2, 0);
        LtFileSystem *pStd = LtCWFSystemInit(2, nullptr, 0, "", "std");
        LtFSManagerRegister(pStd);
        LtFSManagerSetDefaultFileSystem(pStd);
    }
    void TearDown() override { LtFSManagerClose(); }
};

// Writes one of every primitive; ReadAll checks them back.
void WriteAll(LwStream *s) {
    // The lengths passed below are byte counts, not element counts. ReadAll must take the items in
    // this same order, because the primitives carry no header to find them by. A failed ASSERT
    // leaves only this helper, not the test that called it.
    const LwInt16 shorts[3] = {-2, 0x1234, 0x7FFF};
    const LwInt32 ints[2] = {-7, 0x12345678};
    const LwReal reals[2] = {1.5f, -0.25f};
    ASSERT_NE(LwStreamWriteInt16(s, shorts, sizeof shorts), nullptr);
    ASSERT_NE(LwStreamWriteInt32(s, ints, sizeof ints), nullptr);
    ASSERT_NE(LwStreamWriteReal(s, reals, sizeof reals), nullptr);
    ASSERT_NE(_lwStringStreamWrite("hello", s), nullptr);
    // The payload length is announced up front and nothing patches it later, so exactly four bytes
    // have to follow.
    ASSERT_NE(_lwStreamWriteChunkHeader(s, 99, 4), nullptr);
    ASSERT_NE(LwStreamWrite(s, "wxyz", 4), nullptr);
    // A null string is written as an empty one: a header and four zero bytes. ReadAll expects ""
    // back, not a null pointer.
    ASSERT_NE(_lwStringStreamWrite(nullptr, s), nullptr);
}

void ReadAll(LwStream *s) {
    LwInt16 shorts[3];
    LwInt32 ints[2];
    LwReal reals[2];
    ASSERT_NE(LwStreamReadInt16(s, shorts, sizeof shorts), nullptr);
    ASSERT_NE(LwStreamReadInt32(s, ints, sizeof ints), nullptr);
    ASSERT_NE(LwStreamReadReal(s, reals, sizeof reals), nullptr);
    EXPECT_EQ(shorts[0], -2);
    EXPECT_EQ(shorts[2], 0x7FFF);
    EXPECT_EQ(ints[1], 0x12345678);
    EXPECT_EQ(reals[1], -0.25f);
    char text[16];
    // With a buffer supplied, the reader returns that same buffer on success, hence the comparison
    // of pointers. The payload of "hello" is (5 + 4) & ~3 = 8 bytes and is consumed whole, which
    // leaves the stream at the header of chunk 99.
    ASSERT_EQ(_lwStringStreamFindAndRead(text, sizeof text, s), text);
    EXPECT_STREQ(text, "hello");
    LwUInt32 length = 0, version = 0;
    ASSERT_TRUE(LwStreamFindChunk(s, 99, &length, &version));
    EXPECT_EQ(length, 4u);
    // _lwStreamWriteChunkHeader puts the library's own stamp in the header, so the version found
    // is the current one.
    EXPECT_EQ(version, 0x37002u);
    char four[4];
    EXPECT_EQ(LwStreamRead(s, four, 4), 4u);
    EXPECT_EQ(std::memcmp(four, "wxyz", 4), 0);
    // The null buffer asks for an allocated result, which this function then has to destroy.
    LwChar *empty = _lwStringStreamFindAndRead(nullptr, 0, s);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    _lwStringDestroy(empty);
    EXPECT_EQ(PendingErrorStream(), LwInt32(E_LW_NOERROR));
}

TEST_F(LwStreamTest, EveryKindRoundTripsEveryPrimitive) {
    // Memory.
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    WriteAll(out);
    LwMemory mem;
    // Closing with a LwMemory hands the written block to the test. It is kept until the end, as
    // the reference for the bytes of the custom stream, and freed there.
    LwStreamClose(out, &mem);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ReadAll(in);
    LwStreamClose(in, nullptr);

    // File by name, through the standard file system.
    std::string path = m_dir / "prims.bin";
    out = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMWRITE, path.c_str());
    ASSERT_NE(out, nullptr);
    WriteAll(out);
    LwStreamClose(out, nullptr);
    in = LwStreamOpen(lwSTREAMFILENAME, lwSTREAMREAD, path.c_str());
    ASSERT_NE(in, nullptr);
    ReadAll(in);
    LwStreamClose(in, nullptr);

    // An already open file: the caller keeps it.
    LtFile *pFile = LwFopen(path.c_str(), "rb");
    in = LwStreamOpen(lwSTREAMFILE, lwSTREAMREAD, pFile);
    ASSERT_NE(in, nullptr);
    ReadAll(in);
    LwStreamClose(in, nullptr);
    // Closing the stream must leave the file open, otherwise the LwFclose below would act on a
    // file that is already closed.
    EXPECT_EQ(pFile->m_iStatus, ltFILESTATUSIDLE);
    LwFclose(pFile);

    // Custom.
    CustomBytes bytes;
    // One descriptor serves both the write and the read stream, since writing does not move the
    // read position.
    LwStreamCustom custom = bytes.Descriptor();
    out = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMWRITE, &custom);
    WriteAll(out);
    LwStreamClose(out, nullptr);
    EXPECT_TRUE(bytes.m_bClosed);
    ASSERT_EQ(bytes.m_bytes.size(), mem.length);
    // The layout must not depend on the kind of stream: the custom bytes equal the memory block in
    // length and content.
    EXPECT_EQ(std::memcmp(bytes.m_bytes.data(), mem.start, mem.length), 0);
    in = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &custom);
    ReadAll(in);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

// Stamps are plain arithmetic, so this test does without the engine fixture.
TEST(LwStreamStamp, DecodesNewAndOldStyle) {
    struct Case { LwUInt32 stamp, version, build; };
    // The first stamp shows the wrap in 32 bits: 0x370 << 22 is 0xDC000000, and adding 0x20000,
    // 0x65 and 0x40000000 gives 0x11C020065, of which 0x1C020065 remains. The two 16-bit stamps
    // are the old style: the version is the stamp shifted left by eight, and the build is 0.
    const Case cases[] = {{0x1C020065, 0x37002, 0x65}, {0x0310, 0x31000, 0}, {0xFFFF, 0xFFFF00, 0},
                          {_lwStreamMakeStamp(0x35000, 7), 0x35000, 7}, {_lwStreamMakeStamp(0x36003, 0xFFFF), 0x36003, 0xFFFF}};
    for (const Case &c : cases) {
        LwUInt32 version, build;
        _lwStreamDecodeStamp(c.stamp, &version, &build);
        EXPECT_EQ(version, c.version) << std::hex << c.stamp;
        EXPECT_EQ(build, c.build) << std::hex << c.stamp;
    }
    EXPECT_EQ(_lwStreamMakeStamp(0x37002, 0x65), 0x1C020065u);
}

TEST_F(LwStreamTest, FindChunkAppliesTheVersionWindow) {
    struct Case { LwUInt32 version; bool ok; bool oldNote; };
    // The cases sit on both sides of each limit: 0x35000 is the oldest version accepted, 0x37002
    // the newest, and the old-data note stops after 0x35FFF. A stamp has room for only six low
    // version bits, so 0x34FFF is stamped just like 0x34F3F and 0x35FFF like 0x35F3F; neither
    // crosses a limit by that.
    const Case cases[] = {{0x34FFF, false, false}, {0x35000, true, true}, {0x35FFF, true, true},
                          {0x36000, true, false}, {0x37002, true, false}, {0x37003, false, false}};
    for (const Case &c : cases) {
        LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
        _lwStreamWriteVersionedChunkHeader(out, 7, 0, c.version, 1);
        LwMemory mem;
        LwStreamClose(out, &mem);
        // Overwrites the diagnostic text, so that a note left by the case before cannot pass for
        // one from this case.
        _lwdbsprintf("-");
        LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        EXPECT_EQ(LwStreamFindChunk(in, 7, nullptr, nullptr), c.ok ? 1 : 0) << std::hex << c.version;
        EXPECT_EQ(PendingErrorStream(), c.ok ? LwInt32(E_LW_NOERROR) : E_LW_BADVERSION);
        // Sixteen characters are needed to tell the messages apart: the refusal of 0x34FFF also
        // starts with "Old version ", but goes on with the number instead of "data".
        EXPECT_EQ(std::strncmp(_lwdbGetDiagnostic(), "Old version data", 16) == 0, c.oldNote) << std::hex << c.version;
        LwStreamClose(in, nullptr);
        LwFree(mem.start);
    }
}

TEST_F(LwStreamTest, FindChunkWalksNestedChunksBySize) {
    // 16 { 1 {int} 20 { 1 {int} 3 {} } } 13 {...}
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    const LwInt32 one = 1, two = 2;
    // A parent's length counts the headers of its children as well as their payloads: 12 + 4 for
    // the first integer chunk, then 12 + 28 for chunk 20 and its content, 56 in all. A wrong sum
    // would make the search below land between headers.
    _lwStreamWriteChunkHeader(out, 16, 12 + 4 + 12 + 12 + 4 + 12);
    _lwStreamWriteChunkHeader(out, 1, 4);
    LwStreamWriteInt32(out, &one, 4);
    _lwStreamWriteChunkHeader(out, 20, 12 + 4 + 12);
    _lwStreamWriteChunkHeader(out, 1, 4);
    LwStreamWriteInt32(out, &two, 4);
    _lwStreamWriteChunkHeader(out, 3, 0);
    _lwStreamWriteChunkHeader(out, 13, 0);
    LwMemory mem;
    LwStreamClose(out, &mem);

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_TRUE(LwStreamFindChunk(in, 13, nullptr, nullptr));   // skips the whole clump
    // Chunk 13 has no payload, so finding it leaves the stream exactly at its end.
    EXPECT_EQ(_lwStreamBytesLeft(in), 0u);
    LwStreamClose(in, nullptr);

    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwInt32 value;
    // A successful search stops at the start of the payload, not after it. The next search
    // therefore looks among the children, which is how nested chunks are entered.
    ASSERT_TRUE(LwStreamFindChunk(in, 16, nullptr, nullptr));
    ASSERT_TRUE(LwStreamFindChunk(in, 20, nullptr, nullptr));   // skips the clump's structure
    ASSERT_TRUE(LwStreamFindChunk(in, 1, nullptr, nullptr));
    LwStreamReadInt32(in, &value, 4);
    // Two chunks of type 1 exist. Getting 2 shows that the one directly inside chunk 16 was passed
    // over and the one inside chunk 20 was read.
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(LwStreamFindChunk(in, 99, nullptr, nullptr));   // runs off the end
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwStreamTest, StringSizesAndWideStrings) {
    struct Case { const char *text; LwUInt32 size; };
    // The size rounds up to a multiple of four and leaves room for at least one zero: "abc" gives
    // 7 & ~3 = 4, while "abcd" gives 8 & ~3 = 8, a full extra word for the terminator.
    const Case cases[] = {{"abc", 4}, {"abcd", 8}, {"", 4}, {nullptr, 4}, {"abcdefg", 8}};
    for (const Case &c : cases)
        EXPECT_EQ(_lwStringStreamGetSize(c.text), c.size) << (c.text ? c.text : "null");

    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    // Three 16-bit units, the last one zero. The length counts bytes, not characters.
    _lwStreamWriteChunkHeader(out, 19, 6);
    LwStreamWrite(out, "a\0b\0\0\0", 6);
    LwMemory mem;
    LwStreamClose(out, &mem);
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwChar *text = _lwStringStreamFindAndRead(nullptr, 0, in);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "ab");
    _lwStringDestroy(text);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwStreamTest, StringReaderHonoursTheBufferAndAlwaysTerminates) {
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    // The payload is (8 + 4) & ~3 = 12 bytes, the text and four zeros, which the skip further down
    // relies on.
    _lwStringStreamWrite("abcdefgh", out);          // 8 characters
    _lwStreamWriteChunkHeader(out, 2, 4);            // no terminator in the payload
    LwStreamWrite(out, "wxyz", 4);
    LwMemory mem;
    LwStreamClose(out, &mem);

    struct Case { LwUInt32 capacity; bool ok; };
    // Eight bytes are one too few: at the eighth character seven are stored, and 7 + 1 leaves no
    // room for the terminator. Nine fit exactly. 63 is the largest capacity that still leaves a
    // byte of the 64 to check behind it.
    for (Case c : {Case{8, false}, Case{9, true}, Case{63, true}}) {
        LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        LwChar *text = _lwStringStreamFindAndRead(buffer, c.capacity, in);
        EXPECT_EQ(text != nullptr, c.ok) << c.capacity;
        EXPECT_EQ(PendingErrorStream(), c.ok ? LwInt32(E_LW_NOERROR) : E_LW_READ);
        if (c.ok) {
            EXPECT_STREQ(buffer, "abcdefgh");
        }
        EXPECT_EQ(buffer[c.capacity], '#');   // nothing written past the capacity
        LwStreamClose(in, nullptr);
    }

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    // Steps over the header and the 12-byte payload of the first string, to the chunk without a
    // terminator.
    LwStreamSkip(in, 12 + 12);
    // The reader allocates one byte more than the payload can fill, here 4 + 1, so the text is
    // terminated even though the stream holds no zero.
    LwChar *unterminated = _lwStringStreamFindAndRead(nullptr, 0, in);
    ASSERT_NE(unterminated, nullptr);
    EXPECT_STREQ(unterminated, "wxyz");
    _lwStringDestroy(unterminated);
    LwStreamClose(in, nullptr);
    LwFree(mem.start);
}

TEST_F(LwStreamTest, StringOfAnUnboundedSizeOnAStreamWithoutLengthIsRefused) {
    // A custom stream cannot tell its length, so the announced size reaches
    // the allocation: 0xFFFFFFFF characters plus a terminator do not fit in 32 bits.
    CustomBytes bytes;
    // The header is put together by hand because no writer would announce such a length. The 64
    // bytes behind it are far fewer than it claims.
    const LwUInt32 header[3] = {lwID_STRING, 0xFFFFFFFFu, lwLIBRARYSTAMP};
    bytes.m_bytes.resize(sizeof header + 64, 0);
    std::memcpy(bytes.m_bytes.data(), header, sizeof header);
    LwStreamCustom custom = bytes.Descriptor();
    LwStream *in = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &custom);
    // Counted after the stream is open, so that the allocations made by opening it do not blur the
    // comparison.
    size_t live = LwTestMemory::s_Live.size();
    size_t requests = LwTestMemory::s_Requests.size();
    EXPECT_EQ(_lwStringStreamFindAndRead(nullptr, 0, in), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_NOMEM);
    EXPECT_EQ(LwTestMemory::s_Requests.size(), requests);   // no wrapped (0-byte) string buffer
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);
    LwStreamClose(in, nullptr);
}

TEST_F(LwStreamTest, SizesFromAStreamWithoutLengthNeverBecomeAllocations) {
    // A 76-byte custom stream: a string chunk claiming 2 GB, then a block of the same claim.
    CustomBytes bytes;
    const LwUInt32 header[3] = {lwID_STRING, 0x80000000u, lwLIBRARYSTAMP};
    // 12 bytes of header and 64 of text. The reader starts with a 256-byte block, gets its first
    // 64 characters, and fails on the next piece because nothing is left; the block never has to
    // grow.
    bytes.m_bytes.resize(76, 'a');
    std::memcpy(bytes.m_bytes.data(), header, sizeof header);
    LwStreamCustom custom = bytes.Descriptor();
    LwStream *in = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMREAD, &custom);
    size_t live = LwTestMemory::s_Live.size(), requests = LwTestMemory::s_Requests.size();
    EXPECT_EQ(_lwStringStreamFindAndRead(nullptr, 0, in), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_READ);
    // Puts the custom stream back behind the header, so the same 64 bytes serve the next read.
    bytes.m_uAt = 12;
    EXPECT_EQ(_lwStreamReadAllocated(in, 0x80000000u, 0x30001), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_READ);
    // Looks at the requests made since the stream was opened. None may come near the claimed 2 GB,
    // including those whose block has already been freed.
    for (size_t i = requests; i < LwTestMemory::s_Requests.size(); ++i)
        EXPECT_LE(LwTestMemory::s_Requests[i].m_uSize, 1024u);
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);

    // What the stream does hold is read whole, the block grown as it came.
    bytes.m_uAt = 12;
    auto *block = static_cast<LwUInt8 *>(_lwStreamReadAllocated(in, 64, 0x30001));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[63], 'a');
    LwFree(block);
    LwStreamClose(in, nullptr);

    // A stream that knows its length refuses before allocating.
    LwMemory mem = {bytes.m_bytes.data(), 76};
    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    requests = LwTestMemory::s_Requests.size();
    // One byte more than the 76 the memory stream holds. The error is the end of the stream
    // instead of a failed read, because the length is checked before anything is allocated or
    // read.
    EXPECT_EQ(_lwStreamReadAllocated(in, 77, 0x30001), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_ENDOFSTREAM);
    EXPECT_EQ(LwTestMemory::s_Requests.size(), requests);
    LwStreamClose(in, nullptr);
}

TEST_F(LwStreamTest, FileReadAlternatelyByChunkStreamAndDirectlyKeepsOnePosition) {
    // Chunks with the host's own fields between them, over several read buffers.
    std::vector<LwUInt8> file;
    std::vector<long> fieldAt;
    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    // An odd size, so that the header of the 0x99 chunk starts at an odd offset: 12 + 3001 = 3013
    // bytes into the unit.
    std::vector<LwUInt8> payload(3001);
    for (LwInt32 i = 0; i < 100; ++i) {
        for (size_t b = 0; b < payload.size(); ++b)
            payload[b] = LwUInt8(i + b);
        _lwStreamWriteChunkHeader(out, lwID_STRUCT, LwUInt32(payload.size()));
        LwStreamWrite(out, payload.data(), LwUInt32(payload.size()));
        _lwStreamWriteChunkHeader(out, 0x99, 7);   // skipped by the search
        LwStreamWrite(out, "skipped", 7);
        LwStreamWriteInt32(out, &i, 4);            // read directly
    }
    LwMemory mem;
    LwStreamClose(out, &mem);
    m_dir.Write("mixed.bin", std::string(reinterpret_cast<char *>(mem.start), mem.length));
    LwFree(mem.start);

    LtFile *pFile = LwFopen((m_dir / "mixed.bin").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    LwStream *in = LwStreamOpen(lwSTREAMFILE, lwSTREAMREAD, pFile);
    ASSERT_NE(in, nullptr);
    // One round of the writing loop in bytes: both headers, both payloads and the direct integer,
    // 3036 in all. The positions expected below are multiples of it.
    const long unit = 12 + 3001 + 12 + 7 + 4;
    for (LwInt32 i = 0; i < 100; ++i) {
        LwUInt32 length = 0;
        ASSERT_TRUE(LwStreamFindChunk(in, lwID_STRUCT, &length, nullptr)) << i;
        ASSERT_EQ(length, 3001u);
        // Stops inside the payload on purpose: the stream takes 1000 bytes and the direct read the
        // other 2001.
        ASSERT_EQ(LwStreamRead(in, payload.data(), 1000), 1000u);
        EXPECT_EQ(payload[999], LwUInt8(i + 999)) << i;
        // The file must report the position the stream's reader has reached, however far ahead
        // data was buffered. Without that, the direct read below would start at the wrong byte.
        EXPECT_EQ(LwFtell(pFile), i * unit + 12 + 1000);
        char direct[2001];
        // The same check in the other direction: bytes taken directly must count for the stream,
        // or its next search would take payload for a header. The last byte is number 1000 + 2000
        // = 3000 of the payload.
        ASSERT_EQ(LwFread(direct, 1, 2001, pFile), 2001u);   // the rest of the payload, directly
        EXPECT_EQ(LwUInt8(direct[2000]), LwUInt8(i + 3000)) << i;
        ASSERT_TRUE(LwStreamFindChunk(in, 0x99, nullptr, nullptr));
        ASSERT_EQ(LwFseek(pFile, 7, 1), 0);   // the host skips what the stream found
        LwInt32 value = -1;
        ASSERT_EQ(LwFread(&value, 4, 1, pFile), 1u);
        EXPECT_EQ(value, i);
        EXPECT_EQ(LwFtell(pFile), (i + 1) * unit);
    }
    // Back to the start and through the stream again.
    ASSERT_EQ(LwFseek(pFile, 12, 0), 0);
    // Offset 12 is the first payload, right behind its header. There i is 0, so byte 3 holds 3.
    ASSERT_EQ(LwStreamRead(in, payload.data(), 4), 4u);
    EXPECT_EQ(payload[3], 3);
    // This search starts inside a payload, so the counting bytes 4 to 15 are taken for a header:
    // type 0x07060504 and length 0x0B0A0908. The skip runs far beyond the file and fails, and the
    // position must then stand at the end.
    EXPECT_FALSE(LwStreamFindChunk(in, 0x1234, nullptr, nullptr));   // to the end, and no further
    EXPECT_EQ(LwFtell(pFile), 100 * unit);
    EXPECT_EQ(LwFeof(pFile), 1);
    LwStreamClose(in, nullptr);
    LwFclose(pFile);
    // Takes the error that the failed search left pending.
    PendingErrorStream();
}

TEST_F(LwStreamTest, MemoryStreamEdges) {
    LwUInt8 block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    LwMemory mem = {block, 10};
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwUInt8 buffer[16];
    // A request that is too long still delivers the ten bytes there are, along with the error.
    EXPECT_EQ(LwStreamRead(in, buffer, 16), 10u);
    EXPECT_EQ(PendingErrorStream(), E_LW_ENDOFSTREAM);
    LwStreamClose(in, nullptr);

    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    EXPECT_EQ(LwStreamSkip(in, 11), nullptr);
    // A skip that is too long fails but does move, to the end of the block. The custom stream
    // above stays where it was instead.
    EXPECT_EQ(in->Type.memory.position, 10u);
    EXPECT_EQ(PendingErrorStream(), E_LW_ENDOFSTREAM);
    LwStreamClose(in, nullptr);

    // The caller's block behind a read stream is not written to.
    in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    EXPECT_EQ(LwStreamWrite(in, "wxyz", 4), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_WRITE);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(in->Type.memory.position, 0u);
    LwStreamClose(in, nullptr);

    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LwStreamWrite(out, block, 3);
    // The first write makes a block of 512 bytes, although only three are used.
    EXPECT_EQ(out->Type.memory.nSize, 512u);
    std::vector<LwUInt8> big(600, 0x5A);
    LwStreamWrite(out, big.data(), 600);
    // 600 bytes do not fit into the 509 left, so the block grows by the size of the write, to
    // 1112. The length handed over at close is the 603 bytes written, not that capacity.
    EXPECT_EQ(out->Type.memory.nSize, 512u + 600u);
    LwMemory written;
    LwStreamClose(out, &written);
    EXPECT_EQ(written.length, 603u);

    // Append continues after the caller's bytes.
    out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMAPPEND, &written);
    LwStreamWrite(out, "!", 1);
    LwStreamClose(out, &written);
    EXPECT_EQ(written.length, 604u);
    EXPECT_EQ(written.start[603], '!');
    LwFree(written.start);

    // A written block nobody takes is freed at close.
    size_t live = LwTestMemory::s_Live.size();
    out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LwStreamWrite(out, block, 10);
    LwStreamClose(out, nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);

    // Appending to a caller's block without taking it back: the block stays
    // the caller's unless the stream had to grow it, which made it the stream's.
    auto *callers = static_cast<LwUInt8 *>(LwMalloc(8, 0));
    // The block has eight bytes but the descriptor admits to four, so the stream has to treat it
    // as full.
    LwMemory owned = {callers, 4};
    out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMAPPEND, &owned);
    LwStreamWrite(out, "ab", 2);   // the stream knows only the 4 bytes given: it grows the block
    LwStreamClose(out, nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);   // grown, so the stream's, and freed
    callers = static_cast<LwUInt8 *>(LwMalloc(8, 0));
    owned = {callers, 4};
    out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMAPPEND, &owned);
    // An empty write needs no room, so the block is not grown and stays with the caller after the
    // close.
    LwStreamWrite(out, "", 0);
    LwStreamClose(out, nullptr);
    ASSERT_EQ(LwTestMemory::s_Live.count(callers), 1u);   // never grown: still the caller's
    callers[0] = 1;
    LwFree(callers);

    // A descriptor claiming bytes without a block has nothing to read or to
    // append after: refused, rather than read from or written past nothing.
    LwMemory hollow = {nullptr, 1000};
    for (LwInt32 access : {lwSTREAMREAD, lwSTREAMAPPEND}) {
        // The refusal must also give back whatever the open had allocated, which the count of live
        // blocks after the loop confirms.
        EXPECT_EQ(LwStreamOpen(lwSTREAMMEMORY, access, &hollow), nullptr) << access;
        EXPECT_EQ(PendingErrorStream(), E_LW_NULLP) << access;
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);
}

TEST_F(LwStreamTest, OpenRefusesBadTypesAccessAndMissingFiles) {
    struct Case { LwInt32 type, access; const void *data; LwInt32 error; };
    LwMemory mem = {nullptr, 0};
    // The first four rows break one thing each: the type while the access is valid, or the access
    // while the type is valid. The last row is well formed and fails only because the file cannot
    // be opened.
    const Case cases[] = {{5, 1, &mem, E_LW_INVSTREAMTYPE}, {0, 1, &mem, E_LW_INVSTREAMTYPE},
                          {3, 4, &mem, E_LW_INVSTREAMACCESSTYPE}, {2, 0, "x", E_LW_INVSTREAMACCESSTYPE},
                          {2, 1, "/nonexistent/zz.bin", E_LW_BADOPEN}};
    size_t live = LwTestMemory::s_Live.size();
    for (const Case &c : cases) {
        EXPECT_EQ(LwStreamOpen(c.type, c.access, c.data), nullptr);
        EXPECT_EQ(PendingErrorStream(), c.error) << c.type << "/" << c.access;
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), live);   // refused records went back
}

TEST_F(LwStreamTest, ShortTypedReadsAndFailedTypedWritesFail) {
    LwUInt8 six[6] = {1, 0, 0, 0, 2, 0};
    LwMemory mem = {six, 6};
    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    LwInt32 values[2];
    // Eight bytes are asked for and six exist. The failed read still uses those six up, which is
    // why the two-byte read after it finds nothing.
    EXPECT_EQ(LwStreamReadInt32(in, values, 8), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_ENDOFSTREAM);
    EXPECT_EQ(LwStreamReadInt16(in, reinterpret_cast<LwInt16 *>(values), 2), nullptr);   // nothing left
    EXPECT_EQ(PendingErrorStream(), E_LW_ENDOFSTREAM);
    LwStreamClose(in, nullptr);

    std::string path = m_dir / "ro.bin";
    m_dir.Write("ro.bin", "data");
    LtFile *pFile = LwFopen(path.c_str(), "rb");
    // Opening a write stream over a file opened with "rb" succeeds; the refusal comes from the
    // file at the first write, and each typed writer has to pass it on.
    LwStream *out = LwStreamOpen(lwSTREAMFILE, lwSTREAMWRITE, pFile);
    const LwInt32 v = 5;
    const LwInt16 h = 5;
    EXPECT_EQ(LwStreamWriteInt32(out, &v, 4), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_WRITE);
    EXPECT_EQ(LwStreamWriteInt16(out, &h, 2), nullptr);
    EXPECT_EQ(PendingErrorStream(), E_LW_WRITE);
    LwStreamClose(out, nullptr);
    LwFclose(pFile);
}

TEST_F(LwStreamTest, ChunkGroupsWriteAndReadTheirName) {
    LwChunkGroup *group = LwChunkGroupCreate();
    ASSERT_NE(group, nullptr);
    // A name may have 31 characters; 32 are refused with null. Success returns the group itself.
    EXPECT_EQ(LwChunkGroupSetName(group, std::string(32, 'n').c_str()), nullptr);
    EXPECT_EQ(LwChunkGroupSetName(group, std::string(31, 'n').c_str()), group);
    EXPECT_EQ(LwChunkGroupSetName(group, "grp"), group);
    EXPECT_EQ(LwChunkGroupStreamGetSize(group), 20u);   // (3 + 20) & ~3

    LwStream *out = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    ASSERT_NE(LwChunkGroupBeginStreamWrite(group, out), nullptr);
    ASSERT_NE(LwChunkGroupEndStreamWrite(group, out), nullptr);
    LwMemory mem;
    LwStreamClose(out, &mem);
    // The begin chunk with its 20 bytes of content, then the end chunk, which is a header alone.
    ASSERT_EQ(mem.length, 12u + 20u + 12u);
    LwUInt32 words[3];
    // The header words are read straight from the block. The writer stores them in little-endian
    // order, so the comparison expects a host of that order.
    std::memcpy(words, mem.start, 12);
    EXPECT_EQ(words[0], 41u);
    EXPECT_EQ(words[1], 20u);

    LwStream *in = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_TRUE(LwStreamFindChunk(in, 41, nullptr, nullptr));
    LwChunkGroup *read = LwChunkGroupBeginStreamRead(in);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->name, "grp");
    EXPECT_EQ(LwChunkGroupEndStreamRead(read), read);
    // Starts at a value other than the expected one, so the 0 checked below must have come from
    // the search.
    LwUInt32 length = 1;
    ASSERT_TRUE(LwStreamFindChunk(in, 42, &length, nullptr));
    EXPECT_EQ(length, 0u);
    LwStreamClose(in, nullptr);
    LwChunkGroupDestroy(read);
    LwChunkGroupDestroy(group);
    EXPECT_EQ(LwChunkGroupDestroy(nullptr), 1);
    LwFree(mem.start);
}

TEST_F(LwStreamTest, FileCallsMapModesOriginsAndLines) {
    // Paths that start with "REC:" go to this system, which records the flags and the seek method
    // it was called with.
    LtFileSystem *pRec = LtRecordingFS::Create("rec", "REC:", 1);
    ASSERT_TRUE(LtFSManagerRegister(pRec));
    LtRecordingFS *rec = LtRecordingFS::Of(pRec);
    (*rec->m_pFiles)["f"] = {'a', 'b', '\r', '\n', 'c', 'd'};
    struct ModeCase { const char *mode; LwUInt32 flags; };
    // Each mode string must reach the file system as the flags beside it. "r+" and "rb+" give the
    // same 11, whereas "ab" and "a" differ, 14 against 10.
    for (ModeCase c : {ModeCase{"rb", 1}, ModeCase{"wb", 6}, ModeCase{"ab", 14}, ModeCase{"r+", 11},
                       ModeCase{"w+", 7}, ModeCase{"a", 10}, ModeCase{"rb+", 11}}) {
        (*rec->m_pFiles)["f"].resize(6);
        LtFile *pFile = LwFopen("REC:f", c.mode);
        ASSERT_NE(pFile, nullptr) << c.mode;
        EXPECT_EQ(rec->m_uLastFlags, c.flags) << c.mode;
        LwFclose(pFile);
    }
    (*rec->m_pFiles)["f"] = {'a', 'b', '\r', '\n', 'c', 'd'};
    LtFile *pFile = LwFopen("REC:f", "rb");
    for (LwInt32 origin : {0, 1, 2}) {
        EXPECT_EQ(LwFseek(pFile, 0, origin), 0);
        // The origins 0, 1 and 2 of the C library are passed on as the methods 1, 2 and 3. An
        // origin outside them is refused with -1.
        EXPECT_EQ(rec->m_iLastMethod, origin + 1);
    }
    EXPECT_EQ(LwFseek(pFile, 0, 7), -1);
    LwFseek(pFile, 0, 0);
    char line[16];
    // Carriage return and line feed arrive as a single newline. The line has three characters, yet
    // the position moves on by the four bytes in the file.
    ASSERT_EQ(LwFgets(line, sizeof line, pFile), line);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(LwFtell(pFile), 4);
    // The last line ends with the file and has no newline, so none is added. Only the call after
    // it returns null.
    ASSERT_EQ(LwFgets(line, sizeof line, pFile), line);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(LwFgets(line, sizeof line, pFile), nullptr);
    EXPECT_EQ(LwFgets(line, 1, pFile), nullptr);
    LwFclose(pFile);
    pFile = LwFopen("REC:g", "wb");
    // The result is the number of characters written, so 0 for an empty string is a success, not a
    // failure.
    EXPECT_EQ(LwFputs("", pFile), 0);
    EXPECT_EQ(LwFputs("xyz", pFile), 3);
    LwFclose(pFile);
    EXPECT_EQ(LwFexist("REC:g"), 1);
}

} // namespace
