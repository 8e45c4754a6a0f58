// Malformed-stream row of the frame-list reader (chunk 14): a plain tree, and
// a skeleton whose base frame carries a hierarchy extension (0x11E).
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace {

using namespace lwmalformed;

// Writes back the list as read (same record order), then destroys every
// hierarchy read: frames only follow their parents, so going backwards only
// ever meets live frames.
bool ReadFrameList(LwStream *in, LwStream *out) {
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

Bytes FrameListSeed(LwFrame *root) {
    lwFrameList list;
    _lwFrameListInitialize(&list, root);
    Bytes bytes = Written([&](LwStream *s) { _lwFrameListStreamWrite(&list, s); });
    _lwFrameListDeinitialize(&list);
    LwFrameDestroyHierarchy(root);
    _lwFrameSyncDirty();
    return bytes;
}

LwFrame *SeedFrame(LwFrame *parent, float x, float degrees) {
    LwFrame *f = LwFrameCreate();
    LwV3d axis = {0, 1, 1}, t = {x, 1, -x};
    LwFrameRotate(f, &axis, degrees, lwCOMBINEREPLACE);
    LwFrameTranslate(f, &t, lwCOMBINEPOSTCONCAT);
    if (parent)
        LwFrameAddChild(parent, f);
    return f;
}

std::vector<Bytes> FrameListSeeds() {
    LwFrame *r = SeedFrame(nullptr, 0, 10);
    LwFrame *p = SeedFrame(r, 1, 20), *q = SeedFrame(r, 2, 30);
    SeedFrame(p, 3, 40), SeedFrame(p, 4, 50), SeedFrame(q, 5, 60);
    Bytes plain = FrameListSeed(r);
    LwFrame *top = SeedFrame(nullptr, 0, 0);
    LwFrame *base = SeedFrame(top, 1, 15);
    LwFrame *a = SeedFrame(base, 2, 25), *b = SeedFrame(base, 3, 35);
    const LwInt32 ids[3] = {10, 20, 30}, flags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};
    LpHAnimFrameSetID(base, 10), LpHAnimFrameSetID(a, 20), LpHAnimFrameSetID(b, 30);
    LpHAnimFrameSetHierarchy(base, LpHAnimHierarchyCreate(3, flags, ids, hAnimHierarchyUpdateWorld, 36));
    Bytes skeleton = FrameListSeed(top);
    return {plain, skeleton};
}

} // namespace

// Records come back with measured matrix flags and a stored interpolated size
// of 36 as 48, so the seeds rewrite stably only from the second trip.
LW_MALFORMED_ROW(kFrameListRow) = {
    .m_pName = "frame list",
    .m_fpSeeds = FrameListSeeds,
    .m_fpRead = ReadFrameList,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = LtAnimAttachForRows,
};
