// Malformed-stream rows of the animation reader (chunk 0x1B): standard keys,
// compressed keys, and the older version without the reserved word.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace {

using namespace lwmalformed;

// Answers false both when the stream holds no animation chunk and when the reader refuses the
// chunk it finds. An accepted animation is written to out, then destroyed here, because the reader
// hands ownership to its caller.
bool ReadAnimation(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_ANIMANIMATION, nullptr, nullptr))
        return false;
    LtAnimAnimation *anim = LtAnimAnimationStreamRead(in);
    if (!anim)
        return false;
    LtAnimAnimationStreamWrite(anim, out);
    LtAnimAnimationDestroy(anim);
    return true;
}

// Two nodes, three keys each.
std::vector<TestKey> SeedKeys() {
    // All first keys come before any later key, and the rest follow in time order, so a prev index
    // points backwards: key 5 names key 3, which names key 1, the first key of the second node.
    return {{-1, 0, AxisAngle(1, 0, 0, 10), {0, 0, 0}}, {-1, 0, AxisAngle(0, 1, 0, 20), {1, 0, 0}},
            {0, 1, AxisAngle(1, 1, 0, 30), {0, 1, 0}},  {1, 1, AxisAngle(0, 1, 1, -40), {1, 1, 0}},
            {2, 2, AxisAngle(1, 0, 1, 50), {0, 0, 1}},  {3, 2, AxisAngle(1, 1, 1, 60), {1, 0, 1}}};
}

std::vector<Bytes> StandardSeeds() {
    LtAnimAnimation *anim = StandardAnimation(SeedKeys(), 2.0f);
    Bytes bytes = Written([&](LwStream *s) { LtAnimAnimationStreamWrite(anim, s); });
    LtAnimAnimationDestroy(anim);
    return {bytes};
}

std::vector<Bytes> CompressedSeeds() {
    std::vector<TestKey> keys = SeedKeys();
    // Flags of 3 rather than 0, so the flags word of this seed carries a value.
    LtAnimAnimation *anim = LtAnimAnimationCreate(ltCOMPRESSEDSCHEMEID, LwInt32(keys.size()), 3, 2.0f);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto *k = static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(anim, LwInt32(i)));
        k->prevFrame = keys[i].prev < 0 ? nullptr : static_cast<LtAnimKeyFrameBase *>(_ltAnimKeyFrame(anim, keys[i].prev));
        k->time = keys[i].time;
        // The four rotation parts come first, then the translation. Each lies within -1 to 1,
        // inside the range the 16-bit codes can hold.
        const float values[7] = {keys[i].q.imaginaryPart.x, keys[i].q.imaginaryPart.y, keys[i].q.imaginaryPart.z,
                                 keys[i].q.realPart, keys[i].t.x, keys[i].t.y, keys[i].t.z};
        for (int c = 0; c < 4; ++c)
            k->rotation[c] = LtCompressedKeyFrameCompressFloat(values[c]);
        for (int c = 0; c < 3; ++c)
            k->translation[c] = LtCompressedKeyFrameCompressFloat(values[4 + c]);
    }
    *static_cast<LtCompressedKeyFrameCustomData *>(anim->schemeData) = {{1, 2, 3}, {0.5f, 0.25f, 2}};
    Bytes bytes = Written([&](LwStream *s) { LtAnimAnimationStreamWrite(anim, s); });
    LtAnimAnimationDestroy(anim);
    return {bytes};
}

// Version 0x100 has no writer: the payload by hand, without the reserved word.
std::vector<Bytes> OldVersionSeeds() {
    std::vector<TestKey> keys = SeedKeys();
    return {Written([&](LwStream *s) {
        // The size leaves out the chunk header: 16 bytes of head words, 4 of duration and 36 for
        // each key, so 20 + 36 * 6 = 236 for the six seed keys.
        _lwStreamWriteChunkHeader(s, lwID_ANIMANIMATION, LwUInt32(20 + 36 * keys.size()));
        // Version, scheme, key count, flags. At version 0x101 the reserved word would stand
        // between the count and the flags.
        LwInt32 head[4] = {0x100, 1, LwInt32(keys.size()), 0};
        LwReal duration = 2.0f;
        LwStreamWriteInt32(s, head, sizeof head);
        LwStreamWriteReal(s, &duration, 4);
        for (const TestKey &k : keys) {
            LwReal reals[8] = {k.time, k.q.imaginaryPart.x, k.q.imaginaryPart.y, k.q.imaginaryPart.z, k.q.realPart,
                               k.t.x, k.t.y, k.t.z};
            // The stream names a previous key by a byte offset in units of 40, not by an index:
            // key 5 has prev 3 and stores 120. Offset 0 is a real link to key 0, so a first key
            // needs -1.
            LwInt32 prev = k.prev < 0 ? -1 : k.prev * 40;
            LwStreamWriteReal(s, reals, sizeof reals);
            LwStreamWriteInt32(s, &prev, 4);
        }
    })};
}

} // namespace

LW_MALFORMED_ROW(kStandardAnimationRow) = {
    .m_pName = "animation, standard keys",
    .m_fpSeeds = StandardSeeds,
    .m_fpRead = ReadAnimation,
    .m_fpAttach = LtAnimAttachForRows,
};

LW_MALFORMED_ROW(kCompressedAnimationRow) = {
    .m_pName = "animation, compressed keys",
    .m_fpSeeds = CompressedSeeds,
    .m_fpRead = ReadAnimation,
    .m_fpAttach = LtAnimAttachForRows,
};

// Written back at the current version, with the reserved word.
LW_MALFORMED_ROW(kOldAnimationRow) = {
    .m_pName = "animation, version 0x100",
    .m_fpSeeds = OldVersionSeeds,
    .m_fpRead = ReadAnimation,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = LtAnimAttachForRows,
};
