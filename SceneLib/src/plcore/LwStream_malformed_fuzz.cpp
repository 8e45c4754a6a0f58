// Malformed-stream rows of the string chunk readers.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwString.h"

namespace {

using namespace lwmalformed;

// The null buffer makes the reader allocate the text, so it has to go back through
// _lwStringDestroy once it is rewritten. A refused string leaves nothing to release.
bool ReadString(LwStream *in, LwStream *out) {
    LwChar *text = _lwStringStreamFindAndRead(nullptr, 0, in);
    if (!text)
        return false;
    _lwStringStreamWrite(text, out);
    _lwStringDestroy(text);
    return true;
}

// The bounded form, as texture-name readers call it.
bool ReadStringInBuffer(LwStream *in, LwStream *out) {
    // Room for 31 characters and the terminator. The 31-character seed fills it exactly, with a
    // payload of (31 + 4) & ~3 = 32 bytes; one character more would be refused.
    LwChar name[32];
    if (!_lwStringStreamFindAndRead(name, sizeof name, in))
        return false;
    _lwStringStreamWrite(name, out);
    return true;
}

} // namespace

LW_MALFORMED_ROW(kStringRow) = {
    .m_pName = "string",
    .m_fpSeeds = [] {
        return std::vector<Bytes>{Written([](LwStream *s) { _lwStringStreamWrite("texture_name", s); }),
                                  Written([](LwStream *s) { _lwStringStreamWrite("", s); })};
    },
    .m_fpRead = ReadString,
};

LW_MALFORMED_ROW(kStringInBufferRow) = {
    .m_pName = "string in a 32-byte buffer",
    .m_fpSeeds = [] {
        return std::vector<Bytes>{Written([](LwStream *s) { _lwStringStreamWrite("mask", s); }),
                                  Written([](LwStream *s) { _lwStringStreamWrite(std::string(31, 'm').c_str(), s); })};
    },
    .m_fpRead = ReadStringInBuffer,
};

// Read only: the bytes by hand behind a versioned header.
LW_MALFORMED_ROW(kUnicodeStringRow) = {
    .m_pName = "16-bit string",
    .m_fpSeeds = [] {
        return std::vector<Bytes>{Written([](LwStream *s) {
            _lwStreamWriteVersionedChunkHeader(s, lwID_UNICODESTRING, 8, 0x36003, 1);
            // Four 16-bit units, the last one zero. The reader keeps the low bytes as "abc", and
            // ReadString writes them back as a type 2 chunk with a 4-byte payload, so the output
            // cannot match the seed.
            LwStreamWrite(s, "a\0b\0c\0\0\0", 8);
        })};
    },
    .m_fpRead = ReadString,
    .m_bSeedsRewriteExactly = false,
};
