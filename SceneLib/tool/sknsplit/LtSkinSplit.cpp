// Skin splitting. Triangles are grouped per material, groups with too many
// bones are cut along hierarchy subtrees into new groups (each with a clone
// of the material, so that the mesh builder keeps them apart), bones shared
// by groups get one slot in all of them, and the rebuilt meshes get their
// runs of bones in the skin's split data. Every check on the skin and the
// hierarchy comes before the geometry is touched; a late failure rebuilds
// the meshes as they were.
#include "SceneLib/tool/sknsplit/LtSkinSplit.h"

#include <cstring>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

// Divides a skinned geometry into triangle lists that each use no more bones than a limit, and
// records per mesh which runs of bones it needs and per bone which slot it takes.
// LtSkinSplitAtomicSplitGeometry measures the hierarchy's subtrees, builds one list per used
// material, and cuts lists from the pending chain until they can move to the done chain. It then
// assigns slots and has the geometry rebuild its meshes. SkinSplitContext carries both chains and
// the subtree tables through these steps. Cloned materials are temporary keys: on success each
// mesh gets its source material back.
const LwUInt8 _ltSkinSplitBitTable[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

namespace {

constexpr LwInt32 c_iSkinSplitStack = 256;  // the deepest push nesting a hierarchy walk follows

// 256 bones as bits.
struct SkinSplitSet {
    LwUInt32 w[8] = {};
    // The upper bits of b pick the word and the lower five the bit: bone 37 is bit 5 of w[1].
    // There is no range check, so b must be below 256.
    bool Has(LwUInt32 b) const { return (w[b >> 5] >> (b & 31)) & 1u; }
    void Add(LwUInt32 b) { w[b >> 5] |= 1u << (b & 31); }
    LwInt32 Count() const {
        LwInt32 n = 0;
        for (LwUInt32 x : w) {
            for (; x; x >>= 4) {
                // The table holds the number of set bits of a four-bit value: 0x13 adds 2 for the
                // 3, then 1 for the 1, giving 3.
                n += _ltSkinSplitBitTable[x & 15];
            }
        }
        return n;
    }
    SkinSplitSet And(const SkinSplitSet &o) const {
        SkinSplitSet r;
        for (int i = 0; i < 8; ++i) {
            r.w[i] = w[i] & o.w[i];
        }
        return r;
    }
    void Or(const SkinSplitSet &o) {
        for (int i = 0; i < 8; ++i) {
            w[i] |= o.w[i];
        }
    }
    bool Any() const {
        for (LwUInt32 x : w) {
            if (x) {
                return true;
            }
        }
        return false;
    }
};

// One group of triangles of one source material.
struct SkinSplitList {
    SkinSplitList *next;
    LwInt32 boneCount;
    LwInt32 lowestBone;
    // bones and locked are indexed by bone, taken by slot. locked marks the bones that another
    // list uses as well.
    SkinSplitSet bones, locked, taken;
    // Slot of each bone, meaningful just for members of bones; other entries stay zero.
    LwUInt8 local[256];
    LwInt32 runCount;
    LwUInt8 runFirst[256], runLength[256];
    LpMaterial *material;   // the source material, or a clone this call owns
    LwInt32 materialIndex;  // in the geometry's list; -1 for a clone until the meshes are rebuilt
    // A clone inherits this from the list it was cut from, so even a clone of a clone leads back
    // to the original material.
    LwInt32 sourceIndex;
    LwUInt32 capacity, count;
    LwUInt32 triangles[1];  // capacity entries
};

// The working state of one call. Both chains own their lists and link them through the same next
// field, so a list can be on one chain at a time. SkinSplitFail releases the chains and the two
// tables.
struct SkinSplitContext {
    LpGeometry *g;
    LpSkin *skin;
    LpHAnimHierarchy *h;
    LwUInt32 limit;
    LwUInt32 bones;
    SkinSplitSet *subtree;  // per bone
    LwInt32 *subtreeSize;
    SkinSplitList *pending = nullptr, *done = nullptr;
};

const LwChar c_aSkinSplitNoMemory[] = "Unable to split geometry. Memory allocation failure.";

// The bones of a triangle's used weight slots; false for a bone past the skin's.
bool SkinSplitTriangleBones(const SkinSplitContext &c, LwUInt32 t, SkinSplitSet &s, LwInt32 *piSlots = nullptr) {
    const LpGeometryTriangle &tri = c.g->triangles[t];
    for (LwUInt16 v : tri.vertexIndices) {
        // Tested before the weights and bone indices are read, because v indexes both arrays.
        if (LwInt32(v) >= c.g->vertexCount) {
            return false;
        }
        const LwMatrixWeights &w = c.skin->vertexWeights[v];
        const LwReal aW[4] = {w.w0, w.w1, w.w2, w.w3};
        for (LwUInt32 k = 0; k < 4; ++k) {
            // A slot without weight is skipped together with its bone index, which may then hold
            // any value.
            if (aW[k] > 0.0f) {
                // Bone indices are packed one per byte, lowest first: 0x00000703 gives bone 3 for
                // k = 0 and bone 7 for k = 1.
                const LwUInt32 b = (c.skin->vertexBones[v] >> (8 * k)) & 0xFF;
                if (b >= c.bones) {
                    return false;
                }
                s.Add(b);
                // This keeps the highest used slot plus one, not the number of weights: 0.5, 0,
                // 0.5, 0 gives 3.
                if (piSlots && LwInt32(k) + 1 > *piSlots) {
                    *piSlots = LwInt32(k) + 1;
                }
            }
        }
    }
    return true;
}

// The nodes below bone b, b included: the walk ends where a pop finds no push of the subtree left.
bool _ltSkinSplitHierarchyGetChildFlag(const LpHAnimHierarchy *h, LwInt32 b, SkinSplitSet &s, LwInt32 &n,
                                       LwInt32 &iEnd) {
    LwInt32 iDepth = 0;
    n = 0;
    for (LwInt32 j = b; j < h->nodeCount; ++j) {
        s.Add(LwUInt32(j));
        ++n;
        iEnd = j;
        const LwInt32 f = h->nodes[j].flags;
        // The push of b itself is left out, since it is matched by nodes after the subtree. Take a
        // root 0 with leaf children 1 (push and pop) and 2 (pop). From node 1 the first pop finds
        // depth 0 and the subtree is node 1 alone; counting its own push would pull in node 2.
        if (j != b && (f & hAnimNodePush) && ++iDepth > c_iSkinSplitStack) {
            return false;
        }
        if (f & hAnimNodePop) {
            if (iDepth == 0) {
                return true;
            }
            --iDepth;
        }
    }
    return true;
}

// Rebuilds the bone set from nothing, because a list that lost triangles in a cut may have lost
// bones too. lowestBone is -1 when no bone is used.
void _ltSkinSplitMatTriListGetBoneFlag(const SkinSplitContext &c, SkinSplitList *l) {
    l->bones = SkinSplitSet{};
    for (LwUInt32 i = 0; i < l->count; ++i) {
        // The result can be ignored: the entry function has checked every triangle before the
        // first list is made.
        SkinSplitTriangleBones(c, l->triangles[i], l->bones);
    }
    l->boneCount = l->bones.Count();
    l->lowestBone = -1;
    for (LwUInt32 b = 0; b < 256 && l->lowestBone < 0; ++b) {
        l->lowestBone = l->bones.Has(b) ? LwInt32(b) : -1;
    }
}

SkinSplitList *_ltSkinSplitMatTriListCreate(LwUInt32 uCapacity) {
    // The struct already contains one triangle entry, so uCapacity more are enough. The zero fill
    // provides the empty sets, the zero count and the null next.
    const size_t uBytes = sizeof(SkinSplitList) + 4 * size_t(uCapacity);
    return static_cast<SkinSplitList *>(LwCalloc(1, uBytes, 0x301B8));
}

void _ltSkinSplitMatTriListDestroy(SkinSplitList *l) {
    while (l) {
        SkinSplitList *pNext = l->next;
        // A negative index marks a clone owned by the list; source materials belong to the
        // geometry and are left alone. Storing a clone's real index in the list would therefore
        // leak it.
        if (l->materialIndex < 0 && l->material) {
            LpMaterialDestroy(l->material);
        }
        LwFree(l);
        l = pNext;
    }
}

void _ltSkinSplitMatTriListPush(SkinSplitList *&rpHead, SkinSplitList *l) {
    // Overwrites next, so the list must already be off its former chain.
    l->next = rpHead;
    rpHead = l;
}

// Cuts the triangles that use a chosen subtree into a new list; null when no subtree divides the list.
SkinSplitList *_ltSkinSplitMatTriListSplit(SkinSplitContext &c, SkinSplitList *l, bool &bNoMemory) {
    // Subtrees found not to divide the list. The list does not change until a cut succeeds, so
    // they stay excluded, and as each retry adds one bone the loop ends.
    SkinSplitSet excluded;
    for (;;) {
        LwInt32 iChosen = -1;
        for (LwUInt32 b = 0; b < c.bones && iChosen < 0; ++b) {
            if (LwInt32(b) < l->lowestBone || excluded.Has(b)) {
                continue;
            }
            const SkinSplitSet shared = c.subtree[b].And(l->bones);
            // The shared bones are part of the subtree, so a small subtree passes without counting
            // them. A larger one passes when the list uses few enough of its bones: with a limit
            // of 20, a subtree of 30 of which 12 are used qualifies.
            if (shared.Any() && (c.subtreeSize[b] <= LwInt32(c.limit) || shared.Count() <= LwInt32(c.limit))) {
                iChosen = LwInt32(b);
            }
        }
        if (iChosen < 0) {
            return nullptr;
        }
        LwUInt32 nInside = 0;
        for (LwUInt32 i = 0; i < l->count; ++i) {
            SkinSplitSet s;
            SkinSplitTriangleBones(c, l->triangles[i], s);
            // One bone in the subtree is enough to count a triangle as inside. A triangle across
            // the border brings its outside bones along, so the new list can itself exceed the
            // limit.
            nInside += s.And(c.subtree[iChosen]).Any() ? 1 : 0;
        }
        // A cut must leave triangles on both sides. Otherwise one list would equal the old one and
        // the caller's pending loop would make no progress.
        if (nInside == 0 || nInside == l->count) {
            excluded.Add(LwUInt32(iChosen));
            continue;
        }
        SkinSplitList *n = _ltSkinSplitMatTriListCreate(nInside);
        LpMaterial *pClone = n ? LpMaterialClone(l->material) : nullptr;
        if (!pClone) {
            // No triangle has moved yet, so l is still whole and the caller can put it back on a
            // chain.
            LwFree(n);
            bNoMemory = true;
            return nullptr;
        }
        n->capacity = nInside;
        n->material = pClone;
        n->materialIndex = -1;
        n->sourceIndex = l->sourceIndex;
        LwUInt32 uKeep = 0;
        for (LwUInt32 i = 0; i < l->count; ++i) {
            SkinSplitSet s;
            SkinSplitTriangleBones(c, l->triangles[i], s);
            if (s.And(c.subtree[iChosen]).Any()) {
                n->triangles[n->count++] = l->triangles[i];
            } else {
                // Compacts in place: uKeep does not pass i, so no unread entry is overwritten.
                // With 10 triangles of which 4 are inside, l keeps 6 in their old order.
                l->triangles[uKeep++] = l->triangles[i];
            }
        }
        l->count = uKeep;
        // Both sets are recounted, since a bone can be used on both sides of the cut.
        _ltSkinSplitMatTriListGetBoneFlag(c, l);
        _ltSkinSplitMatTriListGetBoneFlag(c, n);
        return n;
    }
}

// Shared bones get the lowest slot free in every list using them; the rest take each list's next free slot.
bool _ltSkinSplitMatTriListRemapBoneIndex(SkinSplitContext &c, LwUInt8 *pGlobal) {
    // Compares each pair of lists once and locks their common bones in both. A bone used by the
    // first and third list is locked there but not in the second.
    for (SkinSplitList *a = c.done; a; a = a->next) {
        for (SkinSplitList *b = a->next; b; b = b->next) {
            const SkinSplitSet common = a->bones.And(b->bones);
            a->locked.Or(common);
            b->locked.Or(common);
        }
    }
    for (LwUInt32 bone = 0; bone < c.bones; ++bone) {
        bool bLocked = false;
        for (SkinSplitList *l = c.done; l && !bLocked; l = l->next) {
            bLocked = l->locked.Has(bone);
        }
        if (!bLocked) {
            continue;
        }
        LwUInt32 uSlot = 0;
        // Tries slots upwards until one is free in each list that uses the bone. If one such list
        // has slot 0 taken and another slots 0 and 1, the bone gets slot 2.
        for (bool bFree = false; !bFree && uSlot < c.limit;) {
            bFree = true;
            for (SkinSplitList *l = c.done; l && bFree; l = l->next) {
                bFree = !(l->bones.Has(bone) && l->taken.Has(uSlot));
            }
            uSlot += bFree ? 0 : 1;
        }
        // This can fail although each list fits the limit. With a limit of 2 and lists {1,2},
        // {2,3} and {1,3}, bone 1 takes slot 0 and bone 2 slot 1; bone 3 then finds slot 1 taken
        // in the second list and slot 0 in the third.
        if (uSlot >= c.limit) {
            return false;
        }
        for (SkinSplitList *l = c.done; l; l = l->next) {
            if (l->bones.Has(bone)) {
                l->local[bone] = LwUInt8(uSlot);
                l->taken.Add(uSlot);
            }
        }
    }
    for (SkinSplitList *l = c.done; l; l = l->next) {
        // Unshared bones come after the shared ones, because they can use whatever gaps remain in
        // their own list. Filling them in first could block a slot that several lists need in
        // common.
        LwUInt32 uCursor = 0;
        for (LwUInt32 bone = 0; bone < c.bones; ++bone) {
            if (!l->bones.Has(bone) || l->locked.Has(bone)) {
                continue;
            }
            while (uCursor < c.limit && l->taken.Has(uCursor)) {
                ++uCursor;
            }
            if (uCursor >= c.limit) {
                return false;
            }
            l->local[bone] = LwUInt8(uCursor);
            l->taken.Add(uCursor++);
        }
        l->runCount = 0;
        for (LwUInt32 bone = 0; bone < c.bones; ++bone) {
            if (!l->bones.Has(bone)) {
                continue;
            }
            // Bones come in ascending order, so each one extends the last run or opens a new one:
            // bones 3, 4, 5 and 9 give the runs (3, 3) and (9, 1).
            if (l->runCount && l->runFirst[l->runCount - 1] + l->runLength[l->runCount - 1] == LwInt32(bone)) {
                ++l->runLength[l->runCount - 1];
            } else {
                l->runFirst[l->runCount] = LwUInt8(bone);
                l->runLength[l->runCount++] = 1;
            }
        }
    }
    // Bones that no list uses keep 0xFF.
    std::memset(pGlobal, 0xFF, 256);
    bool aSet[256] = {};
    for (SkinSplitList *l = c.done; l; l = l->next) {
        for (LwUInt32 bone = 0; bone < c.bones; ++bone) {
            // The first list using a bone decides its entry. A shared bone has the same slot in
            // the other lists, so the choice of list does not matter.
            if (l->bones.Has(bone) && !aSet[bone]) {
                aSet[bone] = true;
                pGlobal[bone] = l->local[bone];
            }
        }
    }
    return true;
}

// Releases everything the context owns and answers null. The successful path also ends here, with
// a null message and the result dropped. SkinSplitRestore has to come first where it is needed,
// because it reads the done chain that is freed here.
LpAtomic *SkinSplitFail(SkinSplitContext &c, const LwChar *pMessage) {
    if (pMessage) {
        _lwdbsprintf("%s", pMessage);
    }
    _ltSkinSplitMatTriListDestroy(c.pending);
    _ltSkinSplitMatTriListDestroy(c.done);
    LwFree(c.subtree);
    LwFree(c.subtreeSize);
    return nullptr;
}

// Gives the triangles their lists' source indices back and drops the clones from the material list.
void SkinSplitRestore(SkinSplitContext &c, LwInt32 iMaterials) {
    for (SkinSplitList *l = c.done; l; l = l->next) {
        for (LwUInt32 i = 0; i < l->count; ++i) {
            c.g->triangles[l->triangles[i]].materialIndex = LwUInt16(l->sourceIndex);
        }
    }
    LpMaterialList &ml = c.g->materialList;
    // Clones are appended behind the original materials, so cutting the list back to its old count
    // removes just them, even when the appending stopped halfway.
    while (ml.count > iMaterials) {
        LpMaterialDestroy(ml.materials[--ml.count]);
        ml.materials[ml.count] = nullptr;
    }
}

const LwChar c_aSkinSplitTooManyRuns[] = "Unable to split geometry. Too many bone runs for the split data.";

// A mesh's first run is stored in a byte: the runs of the meshes before the
// last one must number at most 255, or the split data would name wrong runs.
bool SkinSplitRunStartsFitBytes(const SkinSplitContext &c, LpMeshHeader *pHeader) {
    const LpMesh *pMeshes = LpMeshHeaderMeshes(pHeader);
    LwInt32 iRun = 0;
    for (LwUInt32 m = 0; m < pHeader->meshCount; ++m) {
        const SkinSplitList *l = c.done;
        // Finds the list by material pointer, so the meshes may come in a different order from the
        // lists.
        while (l && l->material != pMeshes[m].material) {
            l = l->next;
        }
        if (l) {
            // Tests where a mesh starts, before its own runs are added. Run counts of 200, 55 and
            // 40 start at 0, 200 and 255 and pass; with 56 in the middle the third would start at
            // 256 and is refused.
            if (iRun > 255) {
                return false;
            }
            iRun += l->runCount;
        }
    }
    return true;
}

}  // namespace

LpAtomic *LtSkinSplitAtomicSplitGeometry(LpAtomic *pAtomic, LwUInt32 uLimit) {
    SkinSplitContext c{};
    c.g = pAtomic ? pAtomic->geometry : nullptr;
    c.skin = c.g ? LpSkinGeometryGetSkin(c.g) : nullptr;
    if (!c.skin) {
        _lwdbsprintf("Unable to split geometry. No skin data found.");
        return nullptr;
    }
    c.h = LpSkinAtomicGetHAnimHierarchy(pAtomic);
    if (!c.h) {
        _lwdbsprintf("Unable to split geometry. No hierarchical animation found.");
        return nullptr;
    }
    if (c.g->flags & GeometryNative) {
        _lwdbsprintf("Unable to split geometry. Geometry is in native format.");
        return nullptr;
    }
    c.bones = c.skin->boneCount;
    c.limit = uLimit;
    // The whole skin already fits, so the atomic is returned unchanged and without split data.
    // Past this point c.bones is at least 1.
    if (uLimit >= c.bones) {
        return pAtomic;
    }
    // Bone b is node b: a hierarchy shorter than the skin, or whose flags run
    // past the walk's stack or leave the root early, would be read past its nodes.
    if (c.h->nodeCount < LwInt32(c.bones) || !c.h->nodes) {
        _lwdbsprintf("Unable to split geometry. The hierarchy has fewer nodes than the skin has bones.");
        return nullptr;
    }
    c.subtree = static_cast<SkinSplitSet *>(LwCalloc(c.bones, sizeof(SkinSplitSet), 0x101B8));
    c.subtreeSize = static_cast<LwInt32 *>(LwCalloc(c.bones, sizeof(LwInt32), 0x101B8));
    if (!c.subtree || !c.subtreeSize) {
        return SkinSplitFail(c, c_aSkinSplitNoMemory);
    }
    {
        SkinSplitSet all;
        LwInt32 n = 0, iEnd = 0;
        // The walk from the root must finish on the last node; ending earlier means that a pop has
        // no matching push.
        if (!_ltSkinSplitHierarchyGetChildFlag(c.h, 0, all, n, iEnd) || iEnd != c.h->nodeCount - 1) {
            return SkinSplitFail(c, "Unable to split geometry. The hierarchy's push and pop flags do not match.");
        }
    }
    for (LwUInt32 b = 0; b < c.bones; ++b) {
        LwInt32 iEnd = 0;
        // The walk adds to the set without clearing it and relies on the zeroed table.
        if (!_ltSkinSplitHierarchyGetChildFlag(c.h, LwInt32(b), c.subtree[b], c.subtreeSize[b], iEnd)) {
            return SkinSplitFail(c, "Unable to split geometry. The hierarchy's push and pop flags do not match.");
        }
    }
    // Statistics: the weights a vertex uses and the bones of one triangle.
    LwInt32 iMaxSlots = 0, iMaxTriangleBones = 0;
    const LwInt32 iMaterials = c.g->materialList.count;
    for (LwInt32 t = 0; t < c.g->triangleCount; ++t) {
        SkinSplitSet s;
        // iMaxSlots grows across all triangles, while s starts empty for each one.
        if (!SkinSplitTriangleBones(c, LwUInt32(t), s, &iMaxSlots) ||
            c.g->triangles[t].materialIndex >= iMaterials) {
            return SkinSplitFail(c, "Unable to split geometry. A triangle names a bone, vertex or material it lacks.");
        }
        iMaxTriangleBones = s.Count() > iMaxTriangleBones ? s.Count() : iMaxTriangleBones;
    }
    if (LwInt32(uLimit) < iMaxSlots) {
        return SkinSplitFail(
            c, "Unable to split geometry. Max number of weights used by a vertex is higher than the bone limit.");
    }
    // A triangle is never divided, so its bones must fit into one list: with a limit of 4, a
    // triangle using 5 bones cannot be placed.
    if (LwInt32(uLimit) < iMaxTriangleBones) {
        return SkinSplitFail(
            c, "Unable to split geometry. Max number of bones used by a triangle is higher than bone the limit.");
    }
    for (LwInt32 m = 0; m < iMaterials; ++m) {
        // Counted first because a list is a single block whose size is fixed when it is created.
        LwUInt32 n = 0;
        for (LwInt32 t = 0; t < c.g->triangleCount; ++t) {
            n += c.g->triangles[t].materialIndex == m ? 1 : 0;
        }
        if (n == 0) {
            continue;  // a material without triangles makes no mesh
        }
        SkinSplitList *l = _ltSkinSplitMatTriListCreate(n);
        if (!l) {
            return SkinSplitFail(c, c_aSkinSplitNoMemory);
        }
        l->capacity = n;
        l->material = c.g->materialList.materials[m];
        l->materialIndex = l->sourceIndex = m;
        for (LwInt32 t = 0; t < c.g->triangleCount; ++t) {
            if (c.g->triangles[t].materialIndex == m) {
                l->triangles[l->count++] = LwUInt32(t);
            }
        }
        _ltSkinSplitMatTriListGetBoneFlag(c, l);
        // Lists within the limit skip the cutting. An oversized one waits on the pending chain.
        _ltSkinSplitMatTriListPush(l->boneCount > LwInt32(uLimit) ? c.pending : c.done, l);
    }
    while (c.pending) {
        SkinSplitList *l = c.pending;
        // From here l is on no chain, so each way out of this pass must push it somewhere or it
        // would leak.
        c.pending = l->next;
        if (l->boneCount <= LwInt32(uLimit)) {
            _ltSkinSplitMatTriListPush(c.done, l);
            continue;
        }
        bool bNoMemory = false;
        SkinSplitList *n = _ltSkinSplitMatTriListSplit(c, l, bNoMemory);
        if (!n) {
            // Put on the done chain just so that SkinSplitFail frees it.
            _ltSkinSplitMatTriListPush(c.done, l);
            return SkinSplitFail(c, c_aSkinSplitNoMemory);
        }
        // Either part may still be over the limit, so both go back. A cut leaves two non-empty
        // lists, so there can be no more lists than triangles and the loop ends.
        _ltSkinSplitMatTriListPush(c.pending, l);
        _ltSkinSplitMatTriListPush(c.pending, n);
    }
    LwUInt8 aGlobal[256];
    // The geometry has not been changed so far, so a failure here needs no SkinSplitRestore.
    if (!_ltSkinSplitMatTriListRemapBoneIndex(c, aGlobal)) {
        return SkinSplitFail(c, nullptr);
    }
    // The clones join the material list so that the mesh builder keeps each list apart.
    LwInt32 nLists = 0, nRuns = 0;
    for (SkinSplitList *l = c.done; l; l = l->next) {
        ++nLists;
        nRuns += l->runCount;
        if (l->materialIndex < 0 && _lpMaterialListAppendMaterial(&c.g->materialList, l->material) < 0) {
            SkinSplitRestore(c, iMaterials);
            return SkinSplitFail(c, c_aSkinSplitNoMemory);
        }
    }
    LpGeometryLock(c.g, GeometryLockPolygons);
    for (SkinSplitList *l = c.done; l; l = l->next) {
        // A clone's place in the material list is looked up rather than stored, which keeps the
        // list's -1 as its mark of ownership.
        const LwInt32 iIndex = l->materialIndex >= 0 ? l->materialIndex
                                                     : _lpMaterialListFindMaterialIndex(&c.g->materialList, l->material);
        for (LwUInt32 i = 0; i < l->count; ++i) {
            c.g->triangles[l->triangles[i]].materialIndex = LwUInt16(iIndex);
        }
    }
    LpMeshHeader *pHeader = LpGeometryUnlock(c.g) ? c.g->meshHeader : nullptr;
    const bool bRunsFit = pHeader && SkinSplitRunStartsFitBytes(c, pHeader);
    // There must be one mesh per list, as the split data is sized by the number of lists and
    // filled by mesh index. Creating that data comes last in the condition, so an earlier failed
    // check leaves the skin as it was.
    if (!pHeader || pHeader->meshCount != LwUInt32(nLists) || !bRunsFit ||
        !_lpSkinSplitDataCreate(c.skin, uLimit, c.bones, LwUInt32(nLists), LwUInt32(nRuns))) {
        // The old material indices must be back before the lock and unlock, since that rebuild
        // works from them.
        SkinSplitRestore(c, iMaterials);
        LpGeometryLock(c.g, GeometryLockPolygons);
        LpGeometryUnlock(c.g);
        return SkinSplitFail(c, pHeader && !bRunsFit ? c_aSkinSplitTooManyRuns : c_aSkinSplitNoMemory);
    }
    std::memcpy(c.skin->boneRemap, aGlobal, c.bones);
    LpMesh *pMeshes = LpMeshHeaderMeshes(pHeader);
    LwInt32 iRun = 0;
    for (LwUInt32 m = 0; m < pHeader->meshCount; ++m) {
        SkinSplitList *l = c.done;
        while (l && l->material != pMeshes[m].material) {
            l = l->next;
        }
        if (!l) {
            continue;  // every list has its own material: not reached
        }
        // Stores the mesh's first run and its number of runs: meshes with 3, 2 and 4 runs get (0,
        // 3), (3, 2) and (5, 4). The first value fits its byte because SkinSplitRunStartsFitBytes
        // passed.
        c.skin->meshRleCount[m] = {LwUInt8(iRun), LwUInt8(l->runCount)};
        for (LwInt32 r = 0; r < l->runCount; ++r, ++iRun) {
            c.skin->meshRle[iRun] = {l->runFirst[r], l->runLength[r]};
        }
        // Must happen before SkinSplitRestore drops the clones, or the mesh would keep pointing to
        // a material that is going away.
        pMeshes[m].material = c.g->materialList.materials[l->sourceIndex];
    }
    // Triangles get their source indices back, but no lock and unlock follows, so the meshes stay
    // divided.
    SkinSplitRestore(c, iMaterials);
    SkinSplitFail(c, nullptr);  // frees what the call made
    return pAtomic;
}
