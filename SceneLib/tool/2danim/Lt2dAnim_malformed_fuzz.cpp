// Malformed-stream rows of the 2D animation chunk (0x1A9, read for a fixed
// scene of three children) and of the Maestro chunk (0x1B1: the hand-built
// movie at its smallest, and a still movie of one filled shape; the scene row
// covers shapes with paths): the toolkit opened on a camera with the
// animation pools around each run. An accepted Maestro is written back, then played for ten frames and
// given pointer messages, so playing trusts only what the read let through.
#include "SceneLib/tool/2d/Lt2dTestRows.h"
#include "SceneLib/tool/2danim/Lt2dMaestroTestHost.h"

namespace {

struct AnimRowState {
    Lt2dObject *m_pScene = nullptr;
    Lt2dAnimProps *m_pProps = nullptr;
};

AnimRowState &AnimRow() {
    static AnimRowState s_state;
    return s_state;
}

// The scene the animation seeds were written for.
Lt2dObject *AnimRowScene() {
    Lt2dObject *pScene = Lt2dSceneCreate();
    for (LwInt32 i = 0; i < 3; ++i)
        Lt2dTestRectShape(pScene, i);
    return Lt2dSceneUnlock(pScene);
}

void AnimRowOpen() {
    Lt2dRowOpen();
    Lt2dAnimOpen();
    AnimRow().m_pScene = AnimRowScene();
    AnimRow().m_pProps = Lt2dAnimPropsCreate(AnimRow().m_pScene);
}

void AnimRowClose() {
    Lt2dAnimPropsDestroy(AnimRow().m_pProps);
    Lt2dSceneDestroy(AnimRow().m_pScene);
    AnimRow() = {};
    Lt2dAnimClose();
    Lt2dRowClose();
}

// The CTM stack makes its slots as traversals first reach them, and a
// movie's scene may hold filled shapes: both made here, outside what a run
// measures.
void MaestroRowOpen() {
    Lt2dRowOpen();
    Lt2dAnimOpen();
    Lt2dRowMakeShapeScratch();
    while (Lt2dCTMPush()) {
    }
    while (Lt2dCTMPop()) {
    }
}

void MaestroRowClose() {
    Lt2dAnimClose();
    Lt2dRowClose();
}

std::vector<lwmalformed::Bytes> AnimRowSeeds() {
    Lt2dTestDevice device;
    Lt2dAnimOpen();
    Lt2dObject *pScene = AnimRowScene();
    Lt2dAnimProps *pProps = Lt2dAnimPropsCreate(pScene);
    Lt2dAnim *pAnim = Lt2dTestAnim(
        {{0.0f, Lt2dTestKeyFrameList(pProps, {{0, Lt2dTestMoveTo(1, 2)}, {2, Lt2dTestShow(1, 3)}})},
         {0.25f, Lt2dTestKeyFrameList(pProps, {{1, Lt2dTestColours({1, 0.5f, 1, 1}, {0, 0, 0.25f, 0})},
                                              {2, [](Lt2dAnimObjectUpdate *u) {
                                                   const Lt2dKeyFrameMorph morph = {nullptr, nullptr, 0.5f};
                                                   Lt2dAnimObjectUpdateSetMorph(u, &morph);
                                               }}})},
         {0.5f, Lt2dTestKeyFrameList(pProps, {})}});
    const lwmalformed::Bytes bytes = lwmalformed::Written([&](LwStream *s) { Lt2dAnimStreamWrite(pAnim, s, pProps); });
    Lt2dAnimDestroy(pAnim);
    Lt2dAnimPropsDestroy(pProps);
    Lt2dSceneDestroy(pScene);
    Lt2dAnimClose();
    return {bytes};
}

bool AnimRowRead(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lt2dID_ANIM, nullptr, nullptr))
        return false;
    Lt2dAnim *pAnim = Lt2dAnimStreamRead(in, AnimRow().m_pProps);
    if (!pAnim)
        return false;
    Lt2dAnimStreamWrite(pAnim, out, AnimRow().m_pProps);
    Lt2dAnimSetInterpolate(pAnim, 1);
    Lt2dAnimReset(pAnim, AnimRow().m_pProps);
    for (int i = 0; i < 10; ++i) {
        Lt2dAnimAddDeltaTime(pAnim, AnimRow().m_pProps, 1.0f / 30);
        Lt2dAnimTimeUpdate(pAnim, AnimRow().m_pProps);
    }
    Lt2dAnimDestroy(pAnim);
    return true;
}

// The hand-built movie's parts at their smallest, as every mutation reads,
// plays and writes it: root [nested N (one empty shape), button B (hit and
// three display children)], labels of types 1 and 2, two message lists, the
// button answering 0x400 and 0x80, a root animation showing N and a nested
// one recolouring its child.
std::vector<lwmalformed::Bytes> MaestroRowSeeds() {
    Lt2dTestDevice device;
    Lt2dAnimOpen();
    Lt2dObject *pRoot = Lt2dSceneCreate();
    Lt2dSceneGetNewChildScene(Lt2dSceneGetNewChildScene(pRoot));
    Lt2dObject *pButton = Lt2dSceneGetNewChildScene(pRoot);
    for (LwInt32 i = 0; i < 4; ++i)
        Lt2dSceneGetNewChildScene(pButton);
    Lt2dTestUnlockTree(pRoot);
    Lt2dMaestro *pMaestro = Lt2dMaestroCreate();
    Lt2dMaestroSetScene(pMaestro, pRoot);
    Lt2dMaestroAddStringLabel(pMaestro, 2, "in", reinterpret_cast<void *>(uintptr_t(1)), nullptr);
    Lt2dMaestroAddStringLabel(pMaestro, 1, "x", reinterpret_cast<void *>(uintptr_t(1)), nullptr);
    const Lt2dMessage enter[] = {{lt2dMessageTellTarget, 1, -1, 1}, {lt2dMessageGotoLabel, -1, 0, 0}};
    const Lt2dMessage click[] = {{lt2dMessagePostList, -1, 0, 0}, {lt2dMessageStop, 1, 0, 0}};
    Lt2dMaestroAddMessageList(pMaestro, enter, 2, nullptr);
    Lt2dMaestroAddMessageList(pMaestro, click, 2, nullptr);
    LwInt32 transitions[lt2dBUTTONTRANSITIONS];
    for (LwInt32 &t : transitions)
        t = -1;
    transitions[0] = 1;
    transitions[1] = 0;
    Lt2dMaestroAddButton(pMaestro, 7, 1, 0xF | 0x80 | 0x400, transitions, nullptr);
    Lt2dAnimProps *pRootProps = Lt2dAnimPropsCreate(pRoot);
    Lt2dAnim *pRootAnim = Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(pRootProps, {{0, Lt2dTestShow(1, 2)}})},
                                        {lt2dTESTFRAME, Lt2dTestKeyFrameList(pRootProps, {})}});
    Lt2dCelList *pCels = Lt2dCelListCreate();
    Lt2dCel *pCel = Lt2dCelCreate(pMaestro, "in", 0, 0);
    Lt2dCelAddButtonIndex(pCel, 0, nullptr);
    Lt2dCelListAddCel(pCels, pCel, nullptr);
    Lt2dCelListAddCel(pCels, pCel, nullptr);
    Lt2dCelDestroy(pCel);
    Lt2dMaestroAddAnimations(pMaestro, -1, -1, pRootAnim, nullptr, pCels, nullptr);
    Lt2dAnimProps *pNestedProps = Lt2dAnimPropsCreate(Lt2dSceneGetChildByIndex(pRoot, 0));
    Lt2dAnim *pNestedAnim =
        Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(pNestedProps, {{0, Lt2dTestColours({1, 1, 1, 1}, {0, 0, 0, 0})}})},
                      {lt2dTESTFRAME, Lt2dTestKeyFrameList(pNestedProps, {{0, Lt2dTestColours({1, 0.5f, 1, 1}, {0, 0, 0, 0})}})}});
    Lt2dMaestroAddAnimations(pMaestro, 0, 0, pNestedAnim, nullptr, nullptr, nullptr);
    const auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pMaestro, s); });
    Lt2dCelListDestroy(pCels);
    Lt2dAnimDestroy(pRootAnim);
    Lt2dAnimDestroy(pNestedAnim);
    Lt2dAnimPropsDestroy(pRootProps);
    Lt2dAnimPropsDestroy(pNestedProps);
    Lt2dMaestroDestroy(pMaestro);
    // A movie whose scene holds a filled shape and nothing else: its read
    // builds the shape's geometry, and its prefixes cut it after the scene.
    Lt2dObject *pFilled = Lt2dSceneCreate();
    Lt2dTestRectShape(pFilled, 40, 3, 2);
    Lt2dTestUnlockTree(pFilled);
    Lt2dMaestro *pStill = Lt2dMaestroCreate();
    Lt2dMaestroSetScene(pStill, pFilled);
    const auto still = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pStill, s); });
    Lt2dMaestroDestroy(pStill);
    Lt2dAnimClose();
    return {lwmalformed::Bytes(bytes.begin(), bytes.end()), lwmalformed::Bytes(still.begin(), still.end())};
}

bool MaestroRowRead(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lt2dID_MAESTRO, nullptr, nullptr))
        return false;
    Lt2dMaestro *pMaestro = Lt2dMaestroStreamRead(nullptr, in);
    if (!pMaestro)
        return false;
    Lt2dMaestroStreamWrite(pMaestro, out);
    const Lt2dMessage pointer[] = {{lt2dMessagePointerPosition, -1, 320, 240}, {lt2dMessagePointerButtons, -1, 1, 0}};
    const Lt2dMessage release[] = {{lt2dMessagePointerButtons, -1, 0, 0}, {lt2dMessageButtonTransition, 0, 7, 0x80}};
    for (int i = 0; i < 10; ++i) {
        if (i == 3)
            Lt2dMaestroPostMessages(pMaestro, pointer, 2);
        if (i == 6)
            Lt2dMaestroPostMessages(pMaestro, release, 2);
        Lt2dMaestroAddDeltaTime(pMaestro, 1.0f / 60);
        Lt2dMaestroUpdateAnimations(pMaestro);
        Lt2dMaestroRender(pMaestro);
    }
    Lt2dMaestroProcessMessages(pMaestro);
    Lt2dMaestroDestroy(pMaestro);
    return true;
}

}  // namespace

LW_MALFORMED_ROW(kAnim2dRow) = {
    .m_pName = "2d animation",
    .m_fpSeeds = AnimRowSeeds,
    .m_fpRead = AnimRowRead,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = AnimRowOpen,
    .m_fpClose = AnimRowClose,
};

LW_MALFORMED_ROW(kMaestroRow) = {
    .m_pName = "2d maestro",
    .m_fpSeeds = MaestroRowSeeds,
    .m_fpRead = MaestroRowRead,
    .m_fpSame = lwmalformed::SameAllowingMatrixDrift,
    .m_fpOpen = MaestroRowOpen,
    .m_fpClose = MaestroRowClose,
};
