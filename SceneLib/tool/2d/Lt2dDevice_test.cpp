/*
 * Checks how user coordinates reach camera space through the transform stack, the metric and the
 * device scaling, and when the values cached along that way are dropped. The tests read and set
 * the one global record directly, so each works on a device of its own and the stack height left
 * by one step matters to the next. The matrix tests rebuild the expected result with the general
 * product and compare bytes. The leaf entry test runs two ways of entering the same leaf and
 * compares what each leaves in the globals. The last test covers a camera without a raster, and no
 * camera.
 */
#include "SceneLib/tool/2d/Lt2dDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

// GoogleTest builds a new fixture for each test, so no engine state carries over. Devices declared
// inside a test body are destroyed before m_engine, which they need to outlive them.
struct Lt2dDeviceTest : ::testing::Test {
    LwTestEngine m_engine;
};

// Maps a user point through whatever stack, metric and camera are current at the call, so the same
// point can be checked again after a change. The z of the result is not compared.
void ExpectCamera(LwReal x, LwReal y, LwReal cx, LwReal cy) {
    const LwV3d p = Lt2dTestToCamera(x, y);
    EXPECT_NEAR(p.x, cx, 1e-4f) << "user (" << x << ", " << y << ")";
    EXPECT_NEAR(p.y, cy, 1e-4f) << "user (" << x << ", " << y << ")";
}

TEST_F(Lt2dDeviceTest, OpenGivesTheViewsMetricAndItsCorners) {
    Lt2dTestDevice device;
    ASSERT_TRUE(device.m_bOpen);
    LwReal x, y, w, h;
    Lt2dDeviceGetMetric(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FLOAT_EQ(w, 1.3333334f);
    EXPECT_EQ(h, 1);
    // User x runs against camera x (the device scaling), y with it.
    ExpectCamera(0, 0, 1, -0.75f);
    // The two corners lie 2 by 1.5 camera units apart, so one user unit is 1.5 camera units: x
    // runs from 1 to 1 - 1.3333334 * 1.5 = -1, and y from -0.75 to -0.75 + 1.5 = 0.75.
    ExpectCamera(1.3333334f, 1, -1, 0.75f);
    const LwMatrix *pIdentity = _lt2dCTMGetDirect();
    EXPECT_EQ(pIdentity->flags, 0x20003u);
}

TEST_F(Lt2dDeviceTest, PixelMetricCoversTheViewWhateverTheRaster) {
    // Rasters of 320 by 240 and 1280 by 960 share the 4:3 shape, so the same 640 by 480 metric has
    // to land on the same camera corners for both.
    for (LwInt32 iWidth : {320, 1280}) {
        Lt2dTestDevice device(iWidth, iWidth * 3 / 4);
        ASSERT_TRUE(device.m_bOpen);
        EXPECT_EQ(Lt2dDeviceSetMetric(0, 0, 640, 480), 1);
        ExpectCamera(0, 0, 1, -0.75f);
        ExpectCamera(640, 480, -1, 0.75f);
        ExpectCamera(320, 240, 0, 0);
        // Setting the metric must leave the stack at the height it found.
        EXPECT_EQ(lt2dGlobals.ctmTop, 0);
    }
}

TEST_F(Lt2dDeviceTest, StackDepthAndRefusedSettings) {
    Lt2dTestDevice device;
    EXPECT_EQ(Lt2dCTMPop(), 0);
    // ctmTop is the index of the current top and starts at 0, so the 32 slots allow 31 pushes. The
    // next push is refused and leaves the height at 31.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(Lt2dCTMPush(), 1) << i;
    EXPECT_EQ(Lt2dCTMPush(), 0);
    EXPECT_EQ(lt2dGlobals.ctmTop, 31);
    // The metric measures on a borrowed level even with the stack full.
    EXPECT_EQ(Lt2dDeviceSetMetric(0, 0, 640, 480), 1);
    EXPECT_EQ(lt2dGlobals.ctmTop, 31);

    // Reading the tolerance first makes its cache valid. The check of toleranceValid below then
    // shows that a refused setting returns before it drops the cache, not just that it keeps the
    // old value.
    const LwReal fTolerance = _lt2dGetTolerance(), fDepth = lt2dGlobals.layerDepth;
    EXPECT_EQ(Lt2dDeviceSetFlat(0), 0);
    EXPECT_EQ(Lt2dDeviceSetLayerDepth(-1), 0);
    EXPECT_EQ(lt2dGlobals.toleranceValid, 1);
    EXPECT_EQ(_lt2dGetTolerance(), fTolerance);
    EXPECT_EQ(lt2dGlobals.layerDepth, fDepth);
    EXPECT_EQ(lt2dGlobals.flatness, 0.5f);
}

TEST_F(Lt2dDeviceTest, TransformsActInTheCurrentUserSpace) {
    Lt2dTestDevice device;
    // Taken before the stack changes, as the reference. The scale is applied to the point ahead of
    // the earlier translation, so user x 1 becomes 1 * 2 + 10 = 12; the other order would give (1
    // + 10) * 2 = 22.
    const LwV3d before = Lt2dTestToCamera(12, 0);
    Lt2dCTMTranslate(10, 0);
    Lt2dCTMScale(2, 2);
    const LwV3d after = Lt2dTestToCamera(1, 0);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    LwV2d back;
    // The point is given in the space outside the current top, not in camera units: (12 - 10) / 2
    // = 1.
    const LwV2d in = {12, 0};
    LwV2dInvertTransform(&back, &in);
    EXPECT_NEAR(back.x, 1, 1e-5f);
}

TEST_F(Lt2dDeviceTest, CacheFlagsFollowTheTable) {
    Lt2dTestDevice device;
    struct Row {
        const char *m_pName;
        std::function<void()> m_op;
        bool m_bDeviceKept, m_bToleranceKept;
    };
    // The rows run in order on one device, and pop relies on the level that push made: at height 0
    // it would be refused and keep the caches. Internal set passes the current top and camera the
    // camera already in use, so the caches drop even when the value stays the same.
    const Row rows[] = {
        {"translate", [] { Lt2dCTMTranslate(1, 2); }, false, false},
        {"scale", [] { Lt2dCTMScale(2, 3); }, false, false},
        {"rotate", [] { Lt2dCTMRotate(30); }, false, false},
        {"identity", [] { Lt2dCTMSetIdentity(); }, false, false},
        {"push", [] { Lt2dCTMPush(); }, true, true},
        {"pop", [] { Lt2dCTMPop(); }, false, false},
        {"internal push", [] { _lt2dCTMPush(nullptr); }, false, false},
        {"internal set", [] { _lt2dCTMSet(_lt2dCTMGetDirect()); }, false, false},
        {"camera", [&] { Lt2dDeviceSetCamera(device.m_pCamera); }, false, true},
        {"layer depth", [] { Lt2dDeviceSetLayerDepth(2); }, false, true},
        {"flatness", [] { Lt2dDeviceSetFlat(0.25f); }, true, false},
        {"metric", [] { Lt2dDeviceSetMetric(0, 0, 10, 10); }, false, false},
    };
    for (const Row &row : rows) {
        // Both caches are refreshed before each operation. Otherwise a flag cleared by the
        // previous row would look as if this row had cleared it.
        _lt2dCTMGet();   // both caches up to date
        _lt2dGetTolerance();
        ASSERT_EQ(lt2dGlobals.deviceValid, 1);
        row.m_op();
        EXPECT_EQ(lt2dGlobals.deviceValid, row.m_bDeviceKept ? 1 : 0) << row.m_pName;
        EXPECT_EQ(lt2dGlobals.toleranceValid, row.m_bToleranceKept ? 1 : 0) << row.m_pName;
    }
    // The internal pushes drop the caches even when nothing could be pushed.
    while (Lt2dCTMPush()) {
    }
    // Makes the tolerance valid again, so the refused push below has something to drop.
    _lt2dGetTolerance();
    EXPECT_EQ(_lt2dCTMPush(nullptr), 0);
    EXPECT_EQ(lt2dGlobals.deviceValid + lt2dGlobals.toleranceValid, 0);
}

TEST_F(Lt2dDeviceTest, VisibilityAndClipPath) {
    Lt2dTestDevice device;
    EXPECT_EQ(Lt2dVisible(-0.5f, 0.2f, 1, 0.2f), 1);    // across the left edge
    EXPECT_EQ(Lt2dVisible(0.2f, 0.2f, 0.2f, 0.2f), 1);  // inside
    // This rectangle and the next each overlap the view along one axis, x 1.5 to 2 lying past
    // 1.3333334 and y 1.2 to 2.2 past 1, so a test of a single axis would wrongly accept one of
    // them.
    EXPECT_EQ(Lt2dVisible(1.5f, -1, 0.5f, 3), 0);       // beyond the right edge, spanning the height
    EXPECT_EQ(Lt2dVisible(-1, 1.2f, 4, 1), 0);          // above, spanning the width
    Lt2dPath *pPath = Lt2dPathCreate();
    EXPECT_EQ(Lt2dDeviceGetClippath(pPath), 1);
    EXPECT_EQ(pPath->next, nullptr);
    EXPECT_EQ(pPath->closed, 1);
    const std::vector<Lt2dPathSegment> points = Lt2dTestSegments(pPath);
    ASSERT_EQ(points.size(), 5u);
    // The box equals the default metric rectangle, which shows that the clip path comes back in
    // user units and not in camera units or pixels.
    Lt2dBBox box;
    Lt2dPathGetBBox(pPath, &box);
    EXPECT_NEAR(box.x, 0, 1e-5f);
    EXPECT_NEAR(box.y, 0, 1e-5f);
    EXPECT_NEAR(box.w, 1.3333334f, 1e-5f);
    EXPECT_NEAR(box.h, 1, 1e-5f);
    Lt2dPathDestroy(pPath);
}

TEST_F(Lt2dDeviceTest, PixelStepsAndTolerance) {
    Lt2dTestDevice device;
    Lt2dDeviceSetMetric(0, 0, 640, 480);
    LwV2d xs, ys, o;
    EXPECT_EQ(Lt2dDeviceGetStep(&xs, &ys, &o), 1);
    EXPECT_NEAR(xs.x, 1, 1e-3f);
    EXPECT_NEAR(ys.y, 1, 1e-3f);
    EXPECT_NEAR(o.x, 0, 1e-3f);
    EXPECT_NEAR(o.y, 0, 1e-3f);
    EXPECT_NEAR(_lt2dGetTolerance(), 0.25f, 1e-3f);   // half a pixel, squared
}

// A matrix from its rows and flags, padding cleared so byte comparisons hold.
LwMatrix Lt2dDeviceTestMatrix(LwV3d r, LwV3d u, LwV3d a, LwV3d p, LwUInt32 flags) {
    LwMatrix m;
    std::memset(&m, 0, sizeof m);
    m.right = r, m.up = u, m.at = a, m.pos = p, m.flags = flags;
    return m;
}

// D (top x metric, x and y scaled, the position placed) and R = D x the
// camera's LTM are, byte for byte, the general products followed by the
// scaling a lane at a time, whichever operands are flagged identities, for
// signed zeros, NaN and infinities too.
TEST_F(Lt2dDeviceTest, DeviceAndResultMatricesAreTheProductsThenTheScaling) {
    const LwReal nan = std::numeric_limits<LwReal>::quiet_NaN(), inf = std::numeric_limits<LwReal>::infinity();
    // Products go by the identity flag, not by the values. The second matrix equals identity but
    // has no flag, so it must really be multiplied, while the last has the flag on other values
    // and must yield the other operand unchanged.
    const LwMatrix tops[] = {
        Lt2dDeviceTestMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0x20003),   // flagged identity
        Lt2dDeviceTestMatrix({1, -0.0f, 0}, {-0.0f, 1, 0}, {0, 0, 1}, {-0.0f, 0, 0}, 0),
        Lt2dDeviceTestMatrix({0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}, {12.5f, -3, 0}, 0x1),
        Lt2dDeviceTestMatrix({2, 0, 0}, {0, -3, 0}, {0, 0, 1}, {nan, inf, -inf}, 0),
        Lt2dDeviceTestMatrix({1e-40f, 7, 0}, {3, -1e30f, 0}, {0, 0, -1}, {0.1f, 0.2f, 0.3f}, 0x20000),
    };
    // The row of zeros stands for leaving the default metric in place: the width test below skips
    // the setting. A camera move with x 0 is skipped in the same way.
    const LwReal metrics[][4] = {{0, 0, 0, 0}, {0, 0, 640, 480}, {10, -5, 2, 2}};
    const LwV3d cameraMoves[] = {{0, 0, 0}, {1.5f, -2, 0.25f}};
    for (const LwReal *metric : metrics)
        for (const LwV3d &move : cameraMoves)
            for (const LwMatrix &top : tops) {
                Lt2dTestDevice device;
                ASSERT_TRUE(device.m_bOpen);
                if (metric[2] > 0)
                    Lt2dDeviceSetMetric(metric[0], metric[1], metric[2], metric[3]);
                if (move.x != 0)
                    LwFrameTranslate(device.m_pFrame, &move, lwCOMBINEREPLACE);
                // The set takes a new stack level with this matrix as its top, which is why a pop
                // ends the loop body.
                ASSERT_EQ(_lt2dCTMSet(&top), 1);
                // _lt2dCTMGet brings deviceMatrix and ctmResult up to date, so deviceMatrix is
                // read after it. Both are copied because they live in the shared record.
                const LwMatrix r = *_lt2dCTMGet();
                const LwMatrix d = lt2dGlobals.deviceMatrix;

                const Lt2dGlobals &g = lt2dGlobals;
                LwMatrix expectedD;
                LwMatrixMultiply(&expectedD, &top, &g.metricMatrix);
                // The smaller view side sets the scale for both axes, which keeps user units
                // square. With a 2 by 1.5 view and depth 1, m is 1.5, and a position of x
                // 1.3333334 goes to 1 - 2 = -1.
                const LwReal m = g.viewWidth < g.viewHeight ? g.viewWidth : g.viewHeight;
                const LwReal depth = LwCameraGetProjection(g.camera) == lwPARALLEL ? 1.0f : g.layerDepth;
                const LwReal sx = -m * depth, sy = m * depth;
                for (LwV3d *v : {&expectedD.right, &expectedD.up, &expectedD.at}) {
                    v->x = v->x * sx;
                    v->y = v->y * sy;
                }
                // After the scaling the matrix is no identity even if both operands were. With the
                // flag left on, the product below would return the camera's LTM and lose the
                // scaling.
                expectedD.flags &= ~LwUInt32(lwMATRIXTYPEMASK);
                // The grouping matters because the results are compared bit by bit: a regrouped
                // expression may round differently in the last place.
                const LwReal px = depth * g.viewWidth / 2 - sy * expectedD.pos.x;
                const LwReal py = sy * expectedD.pos.y - depth * g.viewHeight / 2;
                expectedD.pos.x = px;
                expectedD.pos.y = py;
                LwMatrix expectedR;
                LwMatrixMultiply(&expectedR, &expectedD, LwFrameGetLTM(device.m_pFrame));
                // Bytes are compared because float equality would fail on equal NaNs and would
                // pass 0 against -0. The flags and pad words are covered as well.
                EXPECT_EQ(std::memcmp(&d, &expectedD, sizeof d), 0) << metric[2] << " " << top.right.x << " " << move.x;
                EXPECT_EQ(std::memcmp(&r, &expectedR, sizeof r), 0) << metric[2] << " " << top.right.x << " " << move.x;
                Lt2dCTMPop();
            }
}

// What a drawn leaf's entry leaves behind: the new top, the LTM written,
// D, R, the stack height, the cache flags and what was returned.
struct DeviceEntryState {
    LwMatrix top, ltm, d, r;
    LwInt32 ctmTop, deviceValid, toleranceValid, deviceInverseValid;
    // True when the call returned the address of the shared ctmResult, false when the entry failed
    // and returned null.
    bool bResult;
};

// Enters one leaf by either route, records the outcome and leaves again, so that two calls in a
// row start from the same stack height. The LTM is an output with bRecompute and the input without
// it, so the run works on its own copy.
DeviceEntryState DeviceEntryRun(bool bOnePass, const LwMatrix &mtm, const LwMatrix &ltm, bool bRecompute) {
    Lt2dGlobals &g = lt2dGlobals;
    // Both flags start at 1, so a route that forgets to clear one differs from the other route.
    g.deviceInverseValid = 1;
    g.toleranceValid = 1;
    DeviceEntryState s;
    // Clears the padding too, since the whole record is compared with memcmp.
    std::memset(&s, 0, sizeof s);
    s.ltm = ltm;
    const LwMatrix *pResult = nullptr;
    if (bOnePass) {
        pResult = _lt2dCTMEnterResult(&mtm, &s.ltm, bRecompute);
    } else if (bRecompute ? _lt2dCTMPush(&mtm) : _lt2dCTMSet(&s.ltm)) {
        if (bRecompute)
            LwMatrixCopy(&s.ltm, _lt2dCTMGetDirect());
        pResult = _lt2dCTMGet();
    }
    s.bResult = pResult == &g.ctmResult;
    s.top = *_lt2dCTMGetDirect();
    s.d = g.deviceMatrix;
    s.r = g.ctmResult;
    s.ctmTop = g.ctmTop;
    s.deviceValid = g.deviceValid;
    s.toleranceValid = g.toleranceValid;
    s.deviceInverseValid = g.deviceInverseValid;
    // A failed entry took no level. Popping anyway would remove one of the caller's, and the
    // second run would then find room on a stack meant to be full.
    if (pResult)
        Lt2dCTMPop();
    return s;
}

// A drawn leaf's entry in one pass (push or set, the LTM, D and R) leaves,
// byte for byte, what the separate push, copy and _lt2dCTMGet leave: for
// flagged and unflagged identities, signed zeros, NaN, infinities and
// denormals on either side, with and without a metric, a moved camera, a 3D
// matrix or a camera without frame, and on a full stack.
TEST_F(Lt2dDeviceTest, LeafEntryInOnePassLeavesWhatTheSeparateStepsLeave) {
    const LwReal nan = std::numeric_limits<LwReal>::quiet_NaN(), inf = std::numeric_limits<LwReal>::infinity();
    const LwMatrix operands[] = {
        Lt2dDeviceTestMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0x20003),   // flagged identity
        Lt2dDeviceTestMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0x3),       // unflagged identity
        Lt2dDeviceTestMatrix({1, -0.0f, 0}, {-0.0f, 1, 0}, {0, 0, 1}, {-0.0f, 0, 0}, 0),
        Lt2dDeviceTestMatrix({0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}, {12.5f, -3, 0}, 0x1),
        Lt2dDeviceTestMatrix({2, 0, 0}, {0, -3, 0}, {0, 0, 1}, {nan, inf, -inf}, 0),
        Lt2dDeviceTestMatrix({1e-40f, 7, 0}, {3, -1e30f, 0}, {0, 0, -1}, {-0.1f, 0.2f, 0.3f}, 0x20000),
    };
    enum Setting { plain, metric, movedCamera, matrix3d, noCameraFrame, fullStack };
    // A copy that can be changed is needed because Lt2d3dMatrix points to a non-const matrix,
    // while the operands are const.
    LwMatrix matrix3dValue = operands[3];
    for (Setting setting : {plain, metric, movedCamera, matrix3d, noCameraFrame, fullStack})
        for (const LwMatrix &parent : operands)
            for (const LwMatrix &mtm : operands)
                for (bool bRecompute : {true, false}) {
                    Lt2dTestDevice device;
                    ASSERT_TRUE(device.m_bOpen);
                    if (setting == metric)
                        Lt2dDeviceSetMetric(10, -5, 2, 2);
                    if (setting == movedCamera) {
                        const LwV3d move = {1.5f, -2, 0.25f};
                        LwFrameTranslate(device.m_pFrame, &move, lwCOMBINEREPLACE);
                    }
                    if (setting == matrix3d)
                        Lt2d3dMatrix = &matrix3dValue;
                    if (setting == noCameraFrame)
                        LwCameraSetFrame(device.m_pCamera, nullptr);
                    ASSERT_EQ(_lt2dCTMSet(&parent), 1);
                    while (setting == fullStack && Lt2dCTMPush()) {
                    }
                    // Starts the LTM from the operand two places on, wrapping at six: index 5
                    // takes (5 + 2) % 6 = 1. It is thus never the same operand as mtm, and a route
                    // that reads the wrong one shows up.
                    const LwMatrix ltm = operands[(&mtm - operands + 2) % std::size(operands)];
                    const DeviceEntryState separate = DeviceEntryRun(false, mtm, ltm, bRecompute);
                    const DeviceEntryState onePass = DeviceEntryRun(true, mtm, ltm, bRecompute);
                    EXPECT_EQ(std::memcmp(&separate, &onePass, sizeof separate), 0)
                        << "setting " << setting << ", parent " << (&parent - operands) << ", mtm " << (&mtm - operands)
                        << ", recompute " << bRecompute;
                    // A full stack is the one setting here that refuses the entry, for the set as
                    // well as the push. A camera without a frame still gives a result.
                    EXPECT_EQ(separate.bResult, setting != fullStack);
                    // The global points at a local of this test, so it is cleared before the next
                    // combination and before that local goes away.
                    Lt2d3dMatrix = nullptr;
                    if (setting == noCameraFrame)
                        LwCameraSetFrame(device.m_pCamera, device.m_pFrame);
                }
}

// A camera without raster, or none: identity result, zero steps, nothing drawn.
TEST_F(Lt2dDeviceTest, WithoutADeviceNothingIsDerivedOrDrawn) {
    LwCamera *pCamera = LwCameraCreate();
    // The 0 reports that no device is ready, yet the toolkit keeps the camera and answers the
    // calls below, and Lt2dClose is still called at the end.
    EXPECT_EQ(Lt2dOpen(pCamera), 0);
    EXPECT_EQ(Lt2dDeviceGetCamera(), pCamera);
    for (LwCamera *pSet : {pCamera, static_cast<LwCamera *>(nullptr)}) {
        Lt2dDeviceSetCamera(pSet);
        const LwMatrix *r = _lt2dCTMGet();
        EXPECT_EQ(r->right.x, 1);
        EXPECT_EQ(r->pos.x, 0);
        LwV2d xs, ys, o;
        EXPECT_EQ(Lt2dDeviceGetStep(&xs, &ys, &o), 0);
        EXPECT_EQ(xs.x + ys.y + o.x, 0);
        EXPECT_EQ(Lt2dVisible(0, 0, 1, 1), 0);
        EXPECT_GT(_lt2dGetTolerance(), 0);
        // The recorder has to exist before the fill and the stroke, or there would be no record of
        // a batch they handed over.
        Lt2dBatchRecorder recorder;
        Lt2dPath *pPath = Lt2dPathRect(Lt2dPathCreate(), 0, 0, 1, 1);
        Lt2dBrush *pBrush = Lt2dBrushCreate();
        Lt2dPathFill(pPath, pBrush);
        Lt2dPathStroke(pPath, pBrush);
        EXPECT_TRUE(Lt2dBatchRecorder::s_batches.empty());
        // The metric is accepted without a device, unlike the step query, which returns 0.
        EXPECT_EQ(Lt2dDeviceSetMetric(0, 0, 10, 10), 1);
        Lt2dBrushDestroy(pBrush);
        Lt2dPathDestroy(pPath);
    }
    Lt2dClose();
    LwCameraDestroy(pCamera);
}

}  // namespace
