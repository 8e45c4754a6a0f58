// Malformed-stream rows of the 2D object chunks: a shape (420) with a filled
// node and an empty one, a scene (421) whose shapes share a representation
// across a nested scene, a pick region (422) and an object string (423).
#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestRows.h"

namespace {

// The reader and writer are template arguments, so each instance is a plain function of two
// streams that a row can point to. _lt2dObjectDestroy releases the result whatever its kind.
template <LwUInt32 uType, Lt2dObject *(*fpRead)(LwStream *), Lt2dObject *(*fpWrite)(Lt2dObject *, LwStream *)>
bool ObjectRowRead(LwStream *in, LwStream *out) {
    return Lt2dRowRead<Lt2dObject>(in, out, uType, fpRead, fpWrite, _lt2dObjectDestroy);
}

// Kept small: every mutation of a shape builds its geometry again.
std::vector<lwmalformed::Bytes> ObjectRowShapeSeeds() {
    // The object lives just inside the lambda; what remains as the seed is the bytes written to s.
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dObject *pShape = Lt2dShapeCreate();
        Lt2dBrush *pBrush = Lt2dBrushCreate();
        const LwRGBA c = {200, 100, 50, 255};
        Lt2dBrushSetRGBA(pBrush, &c, &c, &c, &c);
        Lt2dShapeAddNode(pShape, lt2dShapeNodeFill, Lt2dPathUnlock(Lt2dPathRect(Lt2dPathCreate(), 0, 0, 3, 2)), pBrush);
        Lt2dShapeAddNode(pShape, 0, nullptr, nullptr);
        // The brush goes before the shape is written, so the node must not depend on the caller
        // keeping it.
        Lt2dBrushDestroy(pBrush);
        Lt2dShapeStreamWrite(pShape, s);
        Lt2dShapeDestroy(pShape);
    });
}

std::vector<lwmalformed::Bytes> ObjectRowSceneSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        static const LwChar text[] = "start\0\0";
        Lt2dObject *pScene = Lt2dSceneCreate();
        Lt2dObject *pOwner = Lt2dTestRectShape(pScene, 30);
        Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pScene);
        Lt2dObjectMTMTranslate(pNested, 2, 3);
        // Both shared shapes point at pOwner's representation, one inside the nested scene and one
        // after it, so the pool index is used at two levels.
        Lt2dTestShareRep(Lt2dSceneGetNewChildShape(pNested), pOwner);
        Lt2dObjectSetDepth(Lt2dSceneGetNewChildObjectString(pNested, text, nullptr), 1);
        Lt2dTestShareRep(Lt2dSceneGetNewChildShape(pScene), pOwner);
        // Unlocking comes after the last change to the tree; pOwner and pNested are not used
        // beyond it.
        Lt2dTestUnlockTree(pScene);
        Lt2dSceneStreamWrite(pScene, s);
        Lt2dSceneDestroy(pScene);
    });
}

std::vector<lwmalformed::Bytes> ObjectRowPickRegionSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        Lt2dObject *pRegion = Lt2dPickRegionCreate();
        // Corners of radius 1 on a 4 by 3 rectangle give the path more than four straight sides.
        Lt2dPathRoundRect(Lt2dPickRegionGetPath(pRegion), 0, 0, 4, 3, 1);
        Lt2dPathUnlock(Lt2dPickRegionGetPath(pRegion));
        Lt2dPickRegionStreamWrite(pRegion, s);
        Lt2dPickRegionDestroy(pRegion);
    });
}

std::vector<lwmalformed::Bytes> ObjectRowStringSeeds() {
    return Lt2dRowSeed([](LwStream *s) {
        static const LwChar text[] = "press start\0\0";
        // Registered here too, so building the seed does not depend on ObjectRowStringOpen having
        // run.
        _lt2dFontDictionaryAddFont(Lt2dTestFont({{'p', 1}}, true), "title");
        Lt2dObject *pString = Lt2dObjectStringCreate(text, "title");
        Lt2dObjectStringSetHeight(pString, 12);
        Lt2dObjectStringStreamWrite(pString, s);
        Lt2dObjectStringDestroy(pString);
    });
}

void ObjectRowShapeOpen() {
    Lt2dRowOpen();
    // The shape scratch comes on top of the plain opening; the shape and scene rows both use this.
    Lt2dRowMakeShapeScratch();
}

// Strings name a font the reader finds in the dictionary, so they write back whole.
void ObjectRowStringOpen() {
    Lt2dRowOpen();
    _lt2dFontDictionaryAddFont(Lt2dTestFont({{'p', 1}}, true), "title");
}

}  // namespace

LW_MALFORMED_ROW(kObjectShapeRow) = {
    .m_pName = "2d shape",
    .m_fpSeeds = ObjectRowShapeSeeds,
    .m_fpRead = ObjectRowRead<lt2dID_SHAPE, Lt2dShapeStreamRead, Lt2dShapeStreamWrite>,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = ObjectRowShapeOpen,
    .m_fpClose = Lt2dRowClose,
};

// Shares the shape row's opening because its scenes hold shapes, whose representation is read as
// well.
LW_MALFORMED_ROW(kObjectSceneRow) = {
    .m_pName = "2d scene, shared representation and nested scene",
    .m_fpSeeds = ObjectRowSceneSeeds,
    .m_fpRead = ObjectRowRead<lt2dID_SCENE, Lt2dSceneStreamRead, Lt2dSceneStreamWrite>,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = ObjectRowShapeOpen,
    .m_fpClose = Lt2dRowClose,
};

// Has no shapes, so the plain Lt2dRowOpen is enough.
LW_MALFORMED_ROW(kObjectPickRegionRow) = {
    .m_pName = "2d pick region",
    .m_fpSeeds = ObjectRowPickRegionSeeds,
    .m_fpRead = ObjectRowRead<lt2dID_PICKREGION, Lt2dPickRegionStreamRead, Lt2dPickRegionStreamWrite>,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = Lt2dRowOpen,
    .m_fpClose = Lt2dRowClose,
};

// Needs its own opening, since the chunk refers to its font by the name "title".
LW_MALFORMED_ROW(kObjectStringRow) = {
    .m_pName = "2d object string",
    .m_fpSeeds = ObjectRowStringSeeds,
    .m_fpRead = ObjectRowRead<lt2dID_OBJECTSTRING, Lt2dObjectStringStreamRead, Lt2dObjectStringStreamWrite>,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = ObjectRowStringOpen,
    .m_fpClose = Lt2dRowClose,
};
