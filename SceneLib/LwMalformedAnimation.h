// Readers and seeds of the malformed-stream harness for frame lists (chunk
// 14, plain and with hierarchy extensions) and animations (chunk 0x1B, both
// keyframe schemes and the older version without the reserved word). They
// need the hierarchy plug-in, the animation toolkit and the compressed scheme
// attached between engine init and open, as the game attaches them. Tests only.
#pragma once

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace lwmalformed {

inline bool AttachAnimationPlugins() {
    return LpHAnimPluginAttach() && LtAnimInitialize() && LtCompressedKeyFrameRegister();
}

// Writes back the list as read (same record order), then destroys every
// hierarchy read: frames only follow their parents, so going backwards only
// ever meets live frames.
inline bool ReadFrameList(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_FRAMELIST, nullptr, nullptr))
        return false;
    lwFrameList list;
    if (!_lwFrameListStreamRead(in, &list))
        return false;
    _lwFrameListStreamWrite(&list, out);
    for (LwInt32 i = list.frameCount - 1; i >= 0; --i) {
        if (!list.frames[i]->object.parent)
            LwFrameDestroyHierarchy(list.frames[i]);
    }
    _lwFrameListDeinitialize(&list);
    return true;
}

inline Bytes FrameListSeed(LwFrame *root) {
    lwFrameList list;
    _lwFrameListInitialize(&list, root);
    Bytes bytes = Written([&](LwStream *s) { _lwFrameListStreamWrite(&list, s); });
    _lwFrameListDeinitialize(&list);
    LwFrameDestroyHierarchy(root);
    _lwFrameSyncDirty();
    return bytes;
}

inline LwFrame *SeedFrame(LwFrame *parent, float x, float degrees) {
    LwFrame *f = LwFrameCreate();
    LwV3d axis = {0, 1, 1}, t = {x, 1, -x};
    LwFrameRotate(f, &axis, degrees, lwCOMBINEREPLACE);
    LwFrameTranslate(f, &t, lwCOMBINEPOSTCONCAT);
    if (parent)
        LwFrameAddChild(parent, f);
    return f;
}

inline std::vector<Bytes> FrameListSeeds() {
    // A plain tree: a root, two children, three grandchildren.
    LwFrame *r = SeedFrame(nullptr, 0, 10);
    LwFrame *p = SeedFrame(r, 1, 20), *q = SeedFrame(r, 2, 30);
    SeedFrame(p, 3, 40), SeedFrame(p, 4, 50), SeedFrame(q, 5, 60);
    Bytes plain = FrameListSeed(r);
    // A skeleton: its base frame carries a three-node hierarchy, every bone an id.
    LwFrame *top = SeedFrame(nullptr, 0, 0);
    LwFrame *base = SeedFrame(top, 1, 15);
    LwFrame *a = SeedFrame(base, 2, 25), *b = SeedFrame(base, 3, 35);
    const LwInt32 ids[3] = {10, 20, 30}, flags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};
    LpHAnimFrameSetID(base, 10), LpHAnimFrameSetID(a, 20), LpHAnimFrameSetID(b, 30);
    LpHAnimFrameSetHierarchy(base, LpHAnimHierarchyCreate(3, flags, ids, hAnimHierarchyUpdateWorld, 36));
    Bytes skeleton = FrameListSeed(top);
    return {plain, skeleton};
}

inline bool ReadAnimation(LwStream *in, LwStream *out) {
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
inline std::vector<TestKey> SeedKeys() {
    return {{-1, 0, AxisAngle(1, 0, 0, 10), {0, 0, 0}}, {-1, 0, AxisAngle(0, 1, 0, 20), {1, 0, 0}},
            {0, 1, AxisAngle(1, 1, 0, 30), {0, 1, 0}},  {1, 1, AxisAngle(0, 1, 1, -40), {1, 1, 0}},
            {2, 2, AxisAngle(1, 0, 1, 50), {0, 0, 1}},  {3, 2, AxisAngle(1, 1, 1, 60), {1, 0, 1}}};
}

inline std::vector<Bytes> StandardAnimationSeeds() {
    LtAnimAnimation *anim = StandardAnimation(SeedKeys(), 2.0f);
    Bytes bytes = Written([&](LwStream *s) { LtAnimAnimationStreamWrite(anim, s); });
    LtAnimAnimationDestroy(anim);
    return {bytes};
}

inline std::vector<Bytes> CompressedAnimationSeeds() {
    std::vector<TestKey> keys = SeedKeys();
    LtAnimAnimation *anim = LtAnimAnimationCreate(ltCOMPRESSEDSCHEMEID, LwInt32(keys.size()), 3, 2.0f);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto *k = static_cast<LtCompressedKeyFrame *>(_ltAnimKeyFrame(anim, LwInt32(i)));
        k->prevFrame = keys[i].prev < 0 ? nullptr : static_cast<LtAnimKeyFrameBase *>(_ltAnimKeyFrame(anim, keys[i].prev));
        k->time = keys[i].time;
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
inline std::vector<Bytes> OldAnimationSeeds() {
    std::vector<TestKey> keys = SeedKeys();
    return {Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, lwID_ANIMANIMATION, LwUInt32(20 + 36 * keys.size()));
        LwInt32 head[4] = {0x100, 1, LwInt32(keys.size()), 0};
        LwReal duration = 2.0f;
        LwStreamWriteInt32(s, head, sizeof head);
        LwStreamWriteReal(s, &duration, 4);
        for (const TestKey &k : keys) {
            LwReal reals[8] = {k.time, k.q.imaginaryPart.x, k.q.imaginaryPart.y, k.q.imaginaryPart.z, k.q.realPart,
                               k.t.x, k.t.y, k.t.z};
            LwInt32 prev = k.prev < 0 ? -1 : k.prev * 40;
            LwStreamWriteReal(s, reals, sizeof reals);
            LwStreamWriteInt32(s, &prev, 4);
        }
    })};
}

} // namespace lwmalformed
