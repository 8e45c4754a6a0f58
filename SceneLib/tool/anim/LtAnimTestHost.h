// Test host of the animation code: an engine started as the game starts it,
// with the hierarchy plug-in, the toolkit and the compressed scheme attached
// between init and open, and builders of small animations. Tests only.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/prtstd/LpPrtAdv.h"
#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/tool/anim/LtCompressedKeyFrame.h"

// The attaches as the game makes them, between init and open.
inline bool LtAnimAttachAsTheGame() {
    return LpHAnimPluginAttach() && LpMatFXPluginAttach() && LpPTankPluginAttach() && LpPrtStdPluginAttach() &&
           LpPrtAdvPluginAttach() && LpTeamPluginAttach() && LtAnimInitialize() && LtCompressedKeyFrameRegister();
}

// The same for the malformed-stream rows: one function for every row, so the
// harness attaches once however many rows name it.
inline void LtAnimAttachForRows() { LtAnimAttachAsTheGame(); }

struct LtAnimTestEngine : LwTestEngine {
    bool m_bAttached = false;
    LtAnimTestEngine() : LwTestEngine(lwENGINEFLAG_FREELISTSOFF, false) {
        m_bAttached = m_bInit && LtAnimAttachAsTheGame();
        if (m_bAttached) {
            Open();
            Start();
        }
    }
    bool Ready() const { return m_bAttached && m_bStart; }
};

// One standard key as the tests write them: node, time, rotation (axis-angle
// in degrees about a unit-ish axis), translation.
struct TestKey {
    LwInt32 prev;  // index of the previous key, -1 for a first key
    float time;
    LtQuat q;
    LwV3d t;
};

inline LtQuat AxisAngle(float x, float y, float z, float degrees) {
    float len = std::sqrt(x * x + y * y + z * z), h = degrees * 3.14159265f / 360.0f;
    LtQuat q;
    LtQuatInit(&q, x / len * std::sin(h), y / len * std::sin(h), z / len * std::sin(h), std::cos(h));
    return q;
}

inline LtAnimAnimation *StandardAnimation(const std::vector<TestKey> &keys, float duration) {
    LtAnimAnimation *a = LtAnimAnimationCreate(1, LwInt32(keys.size()), 0, duration);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto *k = static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, LwInt32(i)));
        k->prevFrame = keys[i].prev < 0 ? nullptr : static_cast<LpHAnimKeyFrame *>(_ltAnimKeyFrame(a, keys[i].prev));
        k->time = keys[i].time;
        k->rotation = keys[i].q;
        k->translation = keys[i].t;
    }
    return a;
}

// Little-endian bytes written by hand, so a stored form is pinned by a file
// that its own writer did not make.
struct HandBytes {
    std::vector<LwUInt8> bytes;
    template <typename T>
    HandBytes &Put(T value) {
        size_t at = bytes.size();
        bytes.resize(at + sizeof value);
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return *this;
    }
};
