// Tests only: the hand-built movie. Root scene: [0] nested scene N (shapes
// 10, 11), [1] button scene B (hit, up, over, down), [2] shape 20. Labels:
// "intro" of type 2 (frame 1) and "x" of type 1 (node 1). Message lists:
// 0 = one host event 100 (frame 0 of the root), 1 = host events 1, 2, 3
// (frame 1 of the root), 2 = host event 400 (the button's release).
// Button 0: display version 7 on B, display children, answers 0x400.
// Node 0 animates the root (lists at 0, 1/16, 1/8; frame 0 shows N at depth
// 5); node 1 animates N (lists at 0, 1/16, 1/8 moving shape 10).
#pragma once

#include <vector>

#include "SceneLib/tool/2danim/Lt2dAnimTestHost.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

constexpr LwReal lt2dTESTFRAME = 0.0625f;
constexpr LwInt32 lt2dTESTBUTTONFLAGS = 0x1 | 0x2 | 0x4 | 0x8 | 0x400;

inline Lt2dMessage Lt2dTestMessage(LwInt32 iType, LwInt32 iIndex, LwInt32 iParam0, LwInt32 iParam1 = 0) {
    return {iType, iIndex, iParam0, iParam1};
}

// The movie as code builds it: unlocked, not yet written or read. Without
// paths its shapes are empty, which keeps the malformed-stream row quick.
inline Lt2dMaestro *Lt2dTestBuildMaestro(LwInt32 iButtonFlags = lt2dTESTBUTTONFLAGS, bool bPaths = true) {
    auto shape = [&](Lt2dObject *pScene, LwInt32 iRed) {
        if (bPaths)
            Lt2dTestRectShape(pScene, iRed);
        else
            Lt2dSceneGetNewChildShape(pScene);
    };
    Lt2dObject *pRoot = Lt2dSceneCreate();
    Lt2dObject *pNested = Lt2dSceneGetNewChildScene(pRoot);
    shape(pNested, 10);
    shape(pNested, 11);
    Lt2dObject *pButton = Lt2dSceneGetNewChildScene(pRoot);
    for (LwInt32 i = 0; i < 4; ++i)
        shape(pButton, 30 + i);
    shape(pRoot, 20);
    Lt2dTestUnlockTree(pRoot);

    Lt2dMaestro *pMaestro = Lt2dMaestroCreate();
    Lt2dMaestroSetScene(pMaestro, pRoot);
    const Lt2dBBox box = {0, 0, 640, 480};
    Lt2dMaestroSetBBox(pMaestro, &box);
    Lt2dMaestroAddStringLabel(pMaestro, 2, "intro", reinterpret_cast<void *>(uintptr_t(1)), nullptr);
    Lt2dMaestroAddStringLabel(pMaestro, 1, "x", reinterpret_cast<void *>(uintptr_t(1)), nullptr);
    const Lt2dMessage enter[] = {Lt2dTestMessage(lt2dMessageHostEvent, -1, 100)};
    const Lt2dMessage three[] = {Lt2dTestMessage(lt2dMessageHostEvent, -1, 1), Lt2dTestMessage(lt2dMessageHostEvent, -1, 2),
                                 Lt2dTestMessage(lt2dMessageHostEvent, -1, 3)};
    const Lt2dMessage release[] = {Lt2dTestMessage(lt2dMessageHostEvent, -1, 400)};
    Lt2dMaestroAddMessageList(pMaestro, enter, 1, nullptr);
    Lt2dMaestroAddMessageList(pMaestro, three, 3, nullptr);
    Lt2dMaestroAddMessageList(pMaestro, release, 1, nullptr);
    LwInt32 transitions[lt2dBUTTONTRANSITIONS];
    for (LwInt32 &t : transitions)
        t = -1;
    transitions[0] = 2;
    Lt2dMaestroAddButton(pMaestro, 7, 1, iButtonFlags, transitions, nullptr);

    Lt2dAnimProps *pRootProps = Lt2dAnimPropsCreate(pRoot);
    Lt2dAnim *pRootAnim = Lt2dTestAnim(
        {{0.0f, Lt2dTestKeyFrameList(pRootProps, {{0, Lt2dTestShow(1, 5)}, {2, Lt2dTestMoveTo(0, 0)}})},
         {lt2dTESTFRAME, Lt2dTestKeyFrameList(pRootProps, {{2, Lt2dTestMoveTo(1, 0)}})},
         {2 * lt2dTESTFRAME, Lt2dTestKeyFrameList(pRootProps, {{2, Lt2dTestMoveTo(2, 0)}})}});
    Lt2dCelList *pRootCels = Lt2dCelListCreate();
    Lt2dCel *pCel = Lt2dCelCreate(pMaestro, "intro", 0, 0);
    Lt2dCelAddButtonIndex(pCel, 0, nullptr);
    Lt2dCelListAddCel(pRootCels, pCel, nullptr);
    Lt2dCelDestroy(pCel);
    pCel = Lt2dCelCreate(pMaestro, nullptr, 1, 1);
    Lt2dCelAddButtonIndex(pCel, 0, nullptr);
    Lt2dCelListAddCel(pRootCels, pCel, nullptr);
    Lt2dCelDestroy(pCel);
    pCel = Lt2dCelCreate(pMaestro, nullptr, 2, -1);
    Lt2dCelListAddCel(pRootCels, pCel, nullptr);
    Lt2dCelDestroy(pCel);
    Lt2dMaestroAddAnimations(pMaestro, -1, -1, pRootAnim, nullptr, pRootCels, nullptr);

    Lt2dAnimProps *pNestedProps = Lt2dAnimPropsCreate(Lt2dSceneGetChildByIndex(pRoot, 0));
    Lt2dAnim *pNestedAnim = Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(pNestedProps, {{0, Lt2dTestMoveTo(0, 0)}})},
                                          {lt2dTESTFRAME, Lt2dTestKeyFrameList(pNestedProps, {{0, Lt2dTestMoveTo(0, 1)}})},
                                          {2 * lt2dTESTFRAME, Lt2dTestKeyFrameList(pNestedProps, {{0, Lt2dTestMoveTo(0, 2)}})}});
    Lt2dCelList *pNestedCels = Lt2dCelListCreate();
    for (LwInt32 i = 0; i < 3; ++i) {
        pCel = Lt2dCelCreate(pMaestro, nullptr, i, -1);
        Lt2dCelListAddCel(pNestedCels, pCel, nullptr);
        Lt2dCelDestroy(pCel);
    }
    Lt2dMaestroAddAnimations(pMaestro, 0, 0, pNestedAnim, nullptr, pNestedCels, nullptr);

    Lt2dCelListDestroy(pRootCels);
    Lt2dCelListDestroy(pNestedCels);
    Lt2dAnimDestroy(pRootAnim);
    Lt2dAnimDestroy(pNestedAnim);
    Lt2dAnimPropsDestroy(pRootProps);
    Lt2dAnimPropsDestroy(pNestedProps);
    return pMaestro;
}

inline Lt2dMaestro *Lt2dTestReadMaestro(const std::vector<LwUInt8> &bytes) {
    return Lt2dTestRead(bytes, lt2dID_MAESTRO, [](LwStream *s) { return Lt2dMaestroStreamRead(nullptr, s); });
}

// The movie written by the library's writer and read back.
inline std::vector<LwUInt8> Lt2dTestMaestroBytes(LwInt32 iButtonFlags = lt2dTESTBUTTONFLAGS, bool bPaths = true) {
    Lt2dMaestro *pBuilt = Lt2dTestBuildMaestro(iButtonFlags, bPaths);
    auto bytes = Lt2dTestWritten([&](LwStream *s) { Lt2dMaestroStreamWrite(pBuilt, s); });
    Lt2dMaestroDestroy(pBuilt);
    return bytes;
}
