// Malformed-stream row of the chunk group reader.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/plcore/LwChunkGroup.h"
#include "SceneLib/src/plcore/LwString.h"

namespace {

using namespace lwmalformed;

// Supplies a test row whose seed is a group bracketing one string, and whose reader parses such a
// stream and writes it out again. Input is accepted only if the start chunk, the marker and name,
// the inner string and the end chunk are found in that order; otherwise nothing is written. The
// group and the string are released on either outcome.
bool ReadChunkGroup(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_CHUNKGROUPSTART, nullptr, nullptr))
        return false;
    LwChunkGroup *group = LwChunkGroupBeginStreamRead(in);
    if (!group)
        return false;
    LwChar *inner = _lwStringStreamFindAndRead(nullptr, 0, in);
    bool ok = inner && LwStreamFindChunk(in, lwID_CHUNKGROUPEND, nullptr, nullptr);
    if (ok) {
        LwChunkGroupEndStreamRead(group);
        LwChunkGroupBeginStreamWrite(group, out);
        _lwStringStreamWrite(inner, out);
        LwChunkGroupEndStreamWrite(group, out);
    }
    if (inner)
        _lwStringDestroy(inner);
    LwChunkGroupDestroy(group);
    return ok;
}

} // namespace

LW_MALFORMED_ROW(kChunkGroupRow) = {
    .m_pName = "chunk group",
    .m_fpSeeds = [] {
        LwChunkGroup *group = LwChunkGroupCreate();
        LwChunkGroupSetName(group, "group-name");
        Bytes bytes = Written([&](LwStream *s) {
            LwChunkGroupBeginStreamWrite(group, s);
            // The seed needs a string between the brackets, because ReadChunkGroup rejects a group
            // without one.
            _lwStringStreamWrite("inside", s);
            LwChunkGroupEndStreamWrite(group, s);
        });
        LwChunkGroupDestroy(group);
        return std::vector<Bytes>{bytes};
    },
    .m_fpRead = ReadChunkGroup,
};
