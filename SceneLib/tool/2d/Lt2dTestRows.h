// Tests only: what the 2D toolkit's malformed-stream rows share: the toolkit
// opened on a camera around every run, and one reader road per chunk type.
#pragma once

#include <cmath>
#include <cstring>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"
#include "SceneLib/world/LpTestTextures.h"

inline Lt2dTestDevice *&Lt2dRowDevice() {
    static Lt2dTestDevice *s_pDevice = nullptr;
    return s_pDevice;
}
inline void Lt2dRowOpen() { Lt2dRowDevice() = new Lt2dTestDevice(); }
inline void Lt2dRowClose() {
    delete Lt2dRowDevice();
    Lt2dRowDevice() = nullptr;
}

// Seeds are written with the toolkit open on its own device.
template <typename Writer>
std::vector<lwmalformed::Bytes> Lt2dRowSeed(Writer &&write) {
    Lt2dTestDevice device;
    return {lwmalformed::Written(write)};
}

// Finds the chunk, reads it with the tests' texture callback, writes it back
// and destroys it.
template <typename Object>
bool Lt2dRowRead(LwStream *in, LwStream *out, LwUInt32 uType, Object *(*fpRead)(LwStream *),
                 Object *(*fpWrite)(Object *, LwStream *), LwBool (*fpDestroy)(Object *)) {
    if (!LwStreamFindChunk(in, uType, nullptr, nullptr))
        return false;
    Object *pObject = LpTestWithTextures([&] { return fpRead(in); });
    if (!pObject)
        return false;
    fpWrite(pObject, out);
    fpDestroy(pObject);
    return true;
}

// Write-back comparison of chunks that hold matrix chunks (type 13): matrices
// flagged orthonormal are made so again at every write, so their axes may
// drift by rounding; everything else must be exact.
inline bool Lt2dRowSameAllowingMatrixDrift(const lwmalformed::Bytes &a, const lwmalformed::Bytes &b) {
    if (a.size() != b.size())
        return false;
    auto word = [&](const lwmalformed::Bytes &x, size_t at) {
        LwUInt32 u;
        std::memcpy(&u, x.data() + at, 4);
        return u;
    };
    auto real = [&](const lwmalformed::Bytes &x, size_t at) {
        float f;
        std::memcpy(&f, x.data() + at, 4);
        return f;
    };
    std::vector<bool> tolerant(a.size(), false);
    for (size_t p = 0; p + 24 + 48 <= a.size(); ++p)
        if (word(a, p) == 13 && word(a, p + 4) == 64 && word(a, p + 12) == 1 && word(a, p + 16) == 52)
            for (size_t i = p + 24; i < p + 24 + 48; ++i)
                tolerant[i] = true;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (!tolerant[i])
            return false;
    }
    // Compare the tolerant reals numerically.
    for (size_t p = 0; p + 24 + 48 <= a.size(); ++p) {
        if (!(word(a, p) == 13 && word(a, p + 4) == 64 && word(a, p + 12) == 1 && word(a, p + 16) == 52))
            continue;
        bool bFiniteAxes = true;   // orthonormalising overflowing axes gives anything
        for (size_t at = p + 24; at < p + 24 + 36; at += 4)
            bFiniteAxes = bFiniteAxes && std::isfinite(real(a, at)) && std::isfinite(real(b, at));
        for (size_t at = p + 24; at < p + 24 + 48; at += 4) {
            const float fa = real(a, at), fb = real(b, at);
            if (std::memcmp(a.data() + at, b.data() + at, 4) == 0 || (std::isnan(fa) && std::isnan(fb)) ||
                (at < p + 24 + 36 && !bFiniteAxes))
                continue;
            if (!(std::fabs(fa - fb) <= 1e-3f * (1.0f + std::fabs(fa))))
                return false;
        }
    }
    return true;
}
