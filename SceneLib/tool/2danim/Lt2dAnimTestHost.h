// Tests only: the 2D toolkit on a 640 x 480 camera with the animation pools
// open, and builders of keyframe lists and animations over a scene's children.
#pragma once

#include <functional>
#include <vector>

#include "SceneLib/tool/2d/Lt2dSceneTestHost.h"
#include "SceneLib/tool/2danim/Lt2dAnim.h"

struct Lt2dAnimTestHost {
    Lt2dTestWorldEngine m_engine;
    Lt2dTestDevice m_device;
    bool m_bOpen = m_engine.m_bStarted && m_device.m_bOpen && Lt2dAnimOpen();
    ~Lt2dAnimTestHost() { Lt2dAnimClose(); }
};

// One change of a keyframe list: the child it names and what it sets.
struct Lt2dTestUpdate {
    LwInt32 child;
    std::function<void(Lt2dAnimObjectUpdate *)> set;
};

// A packed keyframe list holding the given changes.
inline Lt2dKeyFrameList *Lt2dTestKeyFrameList(Lt2dAnimProps *pProps, const std::vector<Lt2dTestUpdate> &updates) {
    Lt2dKeyFrameList *pList = Lt2dKeyFrameListCreate(pProps);
    for (const Lt2dTestUpdate &u : updates) {
        Lt2dAnimObjectUpdate update;
        update.object = _lt2dAnimPropsGet2dObjectByIndex(pProps, u.child);
        Lt2dAnimObjectUpdateClear(&update);
        u.set(&update);
        Lt2dKeyFrameListAddUpdateObject(pList, &update);
    }
    return Lt2dKeyFrameListUnlock(pList, pProps);
}

inline std::function<void(Lt2dAnimObjectUpdate *)> Lt2dTestMoveTo(LwReal x, LwReal y) {
    return [=](Lt2dAnimObjectUpdate *u) {
        LwMatrixTag m;
        LwMatrixSetIdentity(&m);
        m.pos = {x, y, 0};
        m.flags &= ~lwMATRIXINTERNALIDENTITY;
        Lt2dAnimObjectUpdateSetTransform(u, &m);
    };
}

inline std::function<void(Lt2dAnimObjectUpdate *)> Lt2dTestShow(LwInt32 iVisible, LwInt32 iDepth) {
    return [=](Lt2dAnimObjectUpdate *u) {
        const Lt2dKeyFrameShow show = {iVisible, iDepth, {0, 0}};
        Lt2dAnimObjectUpdateSetShow(u, &show);
    };
}

// The offset in object units (0-1); the locked form keeps it / 255.
inline std::function<void(Lt2dAnimObjectUpdate *)> Lt2dTestColours(Lt2dKeyFrameColor mult, Lt2dKeyFrameColor offs) {
    return [=](Lt2dAnimObjectUpdate *u) {
        const Lt2dKeyFrameColor locked = {offs.r / 255, offs.g / 255, offs.b / 255, offs.a / 255};
        Lt2dAnimObjectUpdateSetColorMult(u, &mult);
        Lt2dAnimObjectUpdateSetColorOffs(u, &locked);
    };
}

// An animation of the lists at the given times.
inline Lt2dAnim *Lt2dTestAnim(const std::vector<std::pair<LwReal, Lt2dKeyFrameList *>> &lists) {
    Lt2dAnim *pAnim = Lt2dAnimCreate();
    for (const auto &[fTime, pList] : lists)
        Lt2dAnimAddKeyFrameList(pAnim, pList, fTime);
    pAnim->flags &= ~lt2dAnimLocked;
    return pAnim;
}
