// Test host of the particle tanks: an engine started as the game starts it
// (world, skin, animation, tank and standard-particle plug-ins), a render-state double that
// records every set and answers gets from a table, and readers of a tank's
// geometry. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/plugin/skin2/LpTestSkin.h"

// Replaces the device's render-state functions while it lives.
struct LpPTankRenderStates {
    static inline std::vector<std::pair<LwInt32, LwInt32>> s_Sets;
    static inline std::map<LwInt32, LwInt32> s_Values;
    LwRenderStateSetFunction m_fpSet;
    LwRenderStateGetFunction m_fpGet;
    LpPTankRenderStates() : m_fpSet(LwEngineInstance->m_dDevice.m_fpRenderStateSet),
                            m_fpGet(LwEngineInstance->m_dDevice.m_fpRenderStateGet) {
        s_Sets.clear();
        s_Values.clear();
        LwEngineInstance->m_dDevice.m_fpRenderStateSet = [](LwInt32 iState, void *pValue) -> LwBool {
            s_Sets.push_back({iState, LwInt32(reinterpret_cast<intptr_t>(pValue))});
            s_Values[iState] = LwInt32(reinterpret_cast<intptr_t>(pValue));
            return 1;
        };
        LwEngineInstance->m_dDevice.m_fpRenderStateGet = [](LwInt32 iState, void *pValue) -> LwBool {
            if (s_Values.count(iState)) {
                *static_cast<LwInt32 *>(pValue) = s_Values[iState];
            }
            return 1;
        };
    }
    ~LpPTankRenderStates() {
        LwEngineInstance->m_dDevice.m_fpRenderStateSet = m_fpSet;
        LwEngineInstance->m_dDevice.m_fpRenderStateGet = m_fpGet;
    }
};

struct LpPTankTest : ::testing::Test {
    LpSkinTestEngine m_engine;
    void SetUp() override { ASSERT_TRUE(m_engine.Ready()); }
};

inline LwV3d *LpPTankTestPositions(LpAtomic *pAtomic) { return pAtomic->geometry->morphTargets[0].vertexPositions; }

inline void LpPTankExpectV3(const LwV3d &v, const LwV3d &want, const std::string &where) {
    EXPECT_NEAR(v.x, want.x, 1e-5f) << where;
    EXPECT_NEAR(v.y, want.y, 1e-5f) << where;
    EXPECT_NEAR(v.z, want.z, 1e-5f) << where;
}

// Writes per-particle data of one kind through a write lock (no unlock).
template <typename T>
void LpPTankFill(LpAtomic *pAtomic, LwUInt32 uKind, const std::vector<T> &values) {
    LpPTankPiece piece;
    ASSERT_TRUE(LpPTankAtomicLock(pAtomic, &piece, uKind, lpPTANKLOCKFORWRITE));
    for (size_t i = 0; i < values.size(); ++i) {
        *reinterpret_cast<T *>(static_cast<LwUInt8 *>(piece.data) + i * size_t(piece.stride)) = values[i];
    }
}
