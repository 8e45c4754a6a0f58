/*
 * Checks cameras from creation through synchronisation to their stream chunk, on a test engine
 * started for each test. The fixture hangs one camera on one frame; most geometry tests set it up
 * through Standard, whose begin/end pair triggers the sync, and then read the matrix, corners and
 * planes straight from the struct. The depth test swaps the device's range for a while and puts it
 * back. The chunk tests write the camera to bytes, alter or cut them, and read them again. Error
 * codes are taken after each expected failure so that they do not leak into later checks.
 */
#include "SceneLib/src/LwCamera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// The engine is a member, so it outlives TearDown, and the camera and frame are destroyed while it
// is still running.
struct LwCameraTest : ::testing::Test {
    LwTestEngine m_engine;
    LwFrame *m_pFrame = nullptr;
    LwCamera *m_pCamera = nullptr;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        m_pFrame = LwFrameCreate();
        m_pCamera = LwCameraSetFrame(LwCameraCreate(), m_pFrame);
        // Drops any error left over from set-up, so a test that looks at the code sees only its
        // own.
        LwTakeErrorCode();
    }
    void TearDown() override {
        // The camera goes first, because destroying it releases its frame, which has to exist
        // still.
        LwCameraDestroy(m_pCamera);
        LwFrameDestroy(m_pFrame);
    }
    // Window (1, 1), no offset, near 1, far 10, synchronised through a begin/end pair.
    void Standard(LwInt32 iProjection) {
        // The setters only dirty the frame; the begin call below is what rebuilds the view. A
        // failed ASSERT here ends this helper, not the test that called it.
        const LwV2d window = {1, 1};
        LwCameraSetViewWindow(m_pCamera, &window);
        LwCameraSetNearClipPlane(m_pCamera, 1.0f);
        LwCameraSetFarClipPlane(m_pCamera, 10.0f);
        LwCameraSetProjection(m_pCamera, iProjection);
        ASSERT_EQ(LwCameraBeginUpdate(m_pCamera), m_pCamera);
        ASSERT_EQ(LwCameraEndUpdate(m_pCamera), m_pCamera);
    }
    bool Inside(const LwV3d &p) const {
        for (const LwFrustumPlane &plane : m_pCamera->clipPlanes) {
            // Normals point out, so a point is inside when it lies strictly behind all six planes.
            // The negated comparison also counts a point on a plane, or one with a NaN, as
            // outside.
            if (!(plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z < plane.distance)) {
                return false;
            }
        }
        return true;
    }
};

void ExpectV3(const LwV3d &v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

TEST_F(LwCameraTest, NewCameraDefaults) {
    // A camera of its own rather than the fixture's, which already has a frame.
    LwCamera *pCamera = LwCameraCreate();
    EXPECT_EQ(pCamera->object.object.objectType, lwCAMERA);
    EXPECT_EQ(LwCameraGetProjection(pCamera), lwPERSPECTIVE);
    EXPECT_EQ(LwCameraGetViewWindow(pCamera)->x, 1.0f);
    EXPECT_EQ(pCamera->inverseWindowExtent.y, 1.0f);
    EXPECT_EQ(LwCameraGetViewOffset(pCamera)->x, 0.0f);
    EXPECT_EQ(LwCameraGetNearClipPlane(pCamera), 0.05f);
    EXPECT_EQ(LwCameraGetFarClipPlane(pCamera), 10.0f);
    EXPECT_EQ(LwCameraGetFogDistance(pCamera), 5.0f);
    // No sync has run, so the view matrix is still all zero.
    EXPECT_EQ(pCamera->worldToViewMatrix.flags, 0u);
    EXPECT_EQ(LwCameraGetFrame(pCamera), nullptr);
    EXPECT_EQ(LwCameraGetRaster(pCamera), nullptr);
    EXPECT_NE(pCamera->depthScale, 0.0f);
    EXPECT_EQ(LwCameraGetClump(pCamera), nullptr);  // no clump extension registered
    LwCameraDestroy(pCamera);
}

TEST_F(LwCameraTest, PerspectiveFrustumOfTheIdentityFrame) {
    Standard(lwPERSPECTIVE);
    const LwV3d *c = m_pCamera->cornerPoints;
    const float aSigma[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        // With extent 1 the half-width equals the depth: 1 at the near plane and 10 at the far
        // one.
        ExpectV3(c[k], aSigma[k][0], aSigma[k][1], 1);
        ExpectV3(c[k + 4], 10 * aSigma[k][0], 10 * aSigma[k][1], 10);
    }
    ExpectV3(m_pCamera->clipPlanes[0].normal, 0, 0, 1);
    EXPECT_NEAR(m_pCamera->clipPlanes[0].distance, 10, 1e-4f);
    ExpectV3(m_pCamera->clipPlanes[1].normal, 0, 0, -1);
    // The near normal faces back along z, so its distance is (0, 0, -1) . (x, y, 1) = -1.
    EXPECT_NEAR(m_pCamera->clipPlanes[1].distance, -1, 1e-4f);
    EXPECT_EQ(m_pCamera->clipPlanes[1].cornerSelectZ, 0);
    EXPECT_EQ(m_pCamera->clipPlanes[0].cornerSelectZ, 1);
    EXPECT_TRUE(Inside({0, 0, 5}));
    // At depth 5 the half-width is 5, so x = 6 falls just outside.
    EXPECT_FALSE(Inside({6, 0, 5}));   // beyond the +right side
    EXPECT_FALSE(Inside({0, 0, 0.5f}));  // before the near plane
    EXPECT_FALSE(Inside({0, 0, 11}));
    ExpectV3(m_pCamera->frustumBox.sup, 10, 10, 10);
    ExpectV3(m_pCamera->frustumBox.inf, -10, -10, 1);

    // A point on the view axis maps to the middle of the view after division by its depth.
    LwV3d p = {0, 0, 7};
    // The matrix gives (3.5, 3.5, 7) here: half the depth in x and y, so the division by z yields
    // 0.5.
    LwV3dTransformPoint(&p, &p, LwCameraGetViewMatrix(m_pCamera));
    EXPECT_NEAR(p.x / p.z, 0.5f, 1e-5f);
    EXPECT_NEAR(p.y / p.z, 0.5f, 1e-5f);
    EXPECT_EQ(LwCameraGetViewMatrix(m_pCamera)->flags & lwMATRIXTYPEORTHONORMAL, 0u);  // scaled axes
}

TEST_F(LwCameraTest, ParallelFrustumOfTheIdentityFrame) {
    Standard(lwPARALLEL);
    const LwV3d *c = m_pCamera->cornerPoints;
    const float aSigma[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        ExpectV3(c[k], aSigma[k][0], aSigma[k][1], 1);
        // The far corners keep the near ones' x and y; only z differs.
        ExpectV3(c[k + 4], aSigma[k][0], aSigma[k][1], 10);
    }
    // In the order of planes 2 to 5: -right, +up, +right, -up. Each side lies 1 from the axis,
    // hence the equal distances below.
    const float aSides[4][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i) {
        ExpectV3(m_pCamera->clipPlanes[2 + i].normal, aSides[i][0], aSides[i][1], aSides[i][2]);
        EXPECT_NEAR(m_pCamera->clipPlanes[2 + i].distance, 1, 1e-4f);
    }
    EXPECT_TRUE(Inside({0.5f, -0.5f, 5}));
    EXPECT_FALSE(Inside({1.5f, 0, 5}));
}

TEST_F(LwCameraTest, DepthMapsNearAndFarIntoTheDeviceRange) {
    LwDevice &device = LwEngineInstance->m_dDevice;
    const float fNear = device.m_fZBufferNear, fFar = device.m_fZBufferFar;
    // Has to be changed before the setters run, since they read the device range when they compute
    // scale and shift.
    device.m_fZBufferNear = 0.0f;
    device.m_fZBufferFar = 1.0f;
    LwCameraSetFarClipPlane(LwCameraSetNearClipPlane(m_pCamera, 1.0f), 10.0f);
    // Perspective maps 1/z, so far 10 enters as 0.1. The range 0 to 1 loses a margin of 0.0001 at
    // each end.
    EXPECT_NEAR((1.0f / 10) * m_pCamera->depthScale + m_pCamera->depthShift, 0.9999f, 1e-6f);
    EXPECT_NEAR(1.0f * m_pCamera->depthScale + m_pCamera->depthShift, 0.0001f, 1e-6f);
    LwCameraSetProjection(m_pCamera, lwPARALLEL);
    // Parallel maps z itself, so far enters as 10, not as 0.1.
    EXPECT_NEAR(10.0f * m_pCamera->depthScale + m_pCamera->depthShift, 0.9999f, 1e-5f);
    device.m_fZBufferNear = fNear;
    device.m_fZBufferFar = fFar;
    // The null device's range runs 65535 -> 0: near maps high.
    LwCameraSetProjection(m_pCamera, lwPERSPECTIVE);
    // The range is -65535 long, so the margin is 6.5535 and near lands that far below 65535.
    EXPECT_NEAR(1.0f * m_pCamera->depthScale + m_pCamera->depthShift, 65535.0f - 6.5535f, 1e-1f);
}

TEST_F(LwCameraTest, InvalidProjectionsChangeNothing) {
    // The values just below and just above the two valid ones.
    for (LwInt32 iProjection : {0, 3}) {
        // Starts from parallel, not the default, so a refusal that reset the projection would
        // show.
        LwCameraSetProjection(m_pCamera, lwPARALLEL);
        const float fScale = m_pCamera->depthScale;
        EXPECT_EQ(LwCameraSetProjection(m_pCamera, iProjection), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_BADPARAM);
        EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("Invalid projection type specified"), std::string::npos);
        EXPECT_EQ(LwCameraGetProjection(m_pCamera), lwPARALLEL);
        EXPECT_EQ(m_pCamera->depthScale, fScale);
    }
}

TEST_F(LwCameraTest, TheViewFollowsTheFrameOnlyAtTheNextSync) {
    Standard(lwPERSPECTIVE);
    // The sync inside Standard has cleaned the frame, which gives the checks below a known start.
    EXPECT_EQ(LwFrameDirty(m_pFrame), 0);
    LwCameraSetFogDistance(m_pCamera, 42.0f);
    EXPECT_EQ(LwFrameDirty(m_pFrame), 0);  // fog leaves a clean frame clean
    EXPECT_EQ(LwCameraGetFogDistance(m_pCamera), 42.0f);

    const LwMatrixTag before = m_pCamera->worldToViewMatrix;
    const LwV3d move = {0, 0, 3};
    LwFrameTranslate(m_pFrame, &move, lwCOMBINEREPLACE);
    EXPECT_NE(LwFrameDirty(m_pFrame), 0);
    // Compares the whole matrix, flags included: moving the frame marks it dirty but does not
    // rebuild the view.
    EXPECT_EQ(std::memcmp(&before, &m_pCamera->worldToViewMatrix, sizeof before), 0);  // not yet
    LwCameraBeginUpdate(m_pCamera);
    EXPECT_EQ(LwCameraGetCurrentCamera(), m_pCamera);
    // With the frame at (0, 0, 3) and unturned axes, the view's z offset is minus that position
    // along the at axis, -3; the near corner moves to depth 3 + 1 = 4.
    EXPECT_NEAR(m_pCamera->worldToViewMatrix.pos.z, -3.0f, 1e-6f);
    ExpectV3(m_pCamera->cornerPoints[0], 1, 1, 4);
    LwCameraEndUpdate(m_pCamera);
    EXPECT_EQ(LwCameraGetCurrentCamera(), nullptr);

    // Window, offset and planes dirty the frame.
    const LwV2d offset = {0.5f, 0};
    LwCameraSetViewOffset(m_pCamera, &offset);
    EXPECT_NE(LwFrameDirty(m_pFrame), 0);
}

TEST_F(LwCameraTest, OrthonormalFrameWithoutFlagsIsReportedOncePerRun) {
    // The only test that makes the message: it must appear exactly once.
    LwMatrixTag *pLocal = LwFrameGetMatrix(m_pFrame);
    // A quarter turn about z, written straight into the axes: right (0, 1, 0) and up (-1, 0, 0)
    // with at unchanged are orthonormal, but the matrix does not carry the flags that say so.
    pLocal->right = {0, 1, 0};
    pLocal->up = {-1, 0, 0};
    LwMatrixUpdate(pLocal);
    LwFrameUpdateObjects(m_pFrame);
    int iSeen = 0;
    for (int i = 0; i < 3; ++i) {
        // Puts a new text in place of the last diagnostic, so a message from an earlier round is
        // not counted twice.
        _lwdbsprintf("marker");
        LwFrameUpdateObjects(m_pFrame);
        ASSERT_EQ(LwCameraBeginUpdate(m_pCamera), m_pCamera);
        LwCameraEndUpdate(m_pCamera);
        iSeen += std::string(_lwdbGetDiagnostic()).find("orthonormal but the matching matrix flags") != std::string::npos;
    }
    // The reported flag lasts for the whole process, so the count is 1 only if no other test has
    // raised the message before.
    EXPECT_EQ(iSeen, 1);
}

TEST_F(LwCameraTest, BeginUpdateOfAFramelessCameraFails) {
    LwCamera *pCamera = LwCameraCreate();
    // The frame is checked before the camera is made current, which is why no camera is current
    // afterwards.
    EXPECT_EQ(LwCameraBeginUpdate(pCamera), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOFRAME);
    EXPECT_EQ(LwCameraGetCurrentCamera(), nullptr);
    LwCameraDestroy(pCamera);
}

TEST_F(LwCameraTest, ClearShowAndClone) {
    LwRGBA colour = {1, 2, 3, 4};
    EXPECT_EQ(LwCameraClear(m_pCamera, &colour, 3), m_pCamera);
    EXPECT_EQ(LwCameraShowRaster(m_pCamera, nullptr, 0), nullptr);  // no raster
    // Any address that is not null will do, as the raster is only stored and passed on.
    auto *pRaster = reinterpret_cast<LwRaster *>(&colour);  // never dereferenced by the null device
    LwCameraSetRaster(m_pCamera, pRaster);
    EXPECT_EQ(LwCameraShowRaster(m_pCamera, nullptr, 0), m_pCamera);

    const LwV2d window = {2, 4}, offset = {0.25f, -0.5f};
    LwCameraSetViewOffset(LwCameraSetViewWindow(m_pCamera, &window), &offset);
    // Sets near, fog and projection away from their defaults, so a field the clone failed to copy
    // would differ.
    LwCameraSetProjection(LwCameraSetFogDistance(LwCameraSetNearClipPlane(m_pCamera, 2), 7), lwPARALLEL);
    LwCamera *pClone = LwCameraClone(m_pCamera);
    EXPECT_EQ(LwCameraGetFrame(pClone), m_pFrame);
    EXPECT_EQ(pClone->inverseWindowExtent.y, 0.25f);
    EXPECT_EQ(pClone->windowOffset.y, -0.5f);
    EXPECT_EQ(pClone->nearClip, 2.0f);
    EXPECT_EQ(pClone->fogDistance, 7.0f);
    EXPECT_EQ(pClone->projection, lwPARALLEL);
    EXPECT_EQ(pClone->colourRaster, pRaster);
    EXPECT_EQ(pClone->depthScale, m_pCamera->depthScale);
    // The clone shares the fixture's frame, so destroying it must leave that frame usable for the
    // fixture's own camera.
    LwCameraDestroy(pClone);
    // The pointer refers to a local variable, so it is taken out before that goes out of scope.
    LwCameraSetRaster(m_pCamera, nullptr);
}

Bytes CameraChunk(LwCamera *pCamera) { return Written([&](LwStream *s) { LwCameraStreamWrite(pCamera, s); }); }

TEST_F(LwCameraTest, ChunkRewritesByteForByte) {
    const LwV2d window = {0.75f, 0.5f}, offset = {0.1f, -0.2f};
    LwCameraSetViewOffset(LwCameraSetViewWindow(m_pCamera, &window), &offset);
    LwCameraSetProjection(LwCameraSetFarClipPlane(LwCameraSetNearClipPlane(m_pCamera, 0.5f), 500), lwPARALLEL);
    LwCameraSetFogDistance(m_pCamera, 123);
    const Bytes first = CameraChunk(m_pCamera);
    // The camera header takes 12 bytes. The 56 after it are the struct header (12), its payload
    // (32) and an empty extension's header (12); LwCameraStreamGetSize leaves out the first 12.
    ASSERT_EQ(first.size(), 12 + 56u);
    EXPECT_EQ(LwCameraStreamGetSize(m_pCamera), 56u);
    LwCamera *pRead = LwTestReadChunk(first, lwID_CAMERA, LwCameraStreamRead);
    ASSERT_NE(pRead, nullptr);
    // The inverse is not in the chunk; the reader works it out from the window.
    EXPECT_EQ(pRead->inverseWindowExtent.x, 1 / 0.75f);
    EXPECT_EQ(CameraChunk(pRead), first);
    LwCameraDestroy(pRead);

    LwCameraChunkInfo info;
    LwInt32 iBytes = 0;
    EXPECT_NE(LwTestReadChunk(first, lwID_CAMERA,
                              [&](LwStream *s) { return LwCameraChunkInfoRead(s, &info, &iBytes); }),
              nullptr);
    // The count covers the struct chunk with its header, not the extension behind it.
    EXPECT_EQ(iBytes, 32 + 12);
    EXPECT_EQ(info.fogPlane, 123.0f);
    EXPECT_EQ(info.projection, lwPARALLEL);
}

// Struct payload sizes other than 32: a longer one is read in part and
// skipped, a shorter one leaves zeros; an invalid projection keeps the default.
TEST_F(LwCameraTest, ChunkStructsOfOtherSizes) {
    // Unlike the default 10, so the checks below show that the value came from the chunk.
    LwCameraSetFarClipPlane(m_pCamera, 99);
    Bytes chunk = CameraChunk(m_pCamera);
    auto SetWord = [](Bytes &b, size_t at, LwUInt32 u) { std::memcpy(&b[at], &u, 4); };
    Bytes longer = chunk;
    // Byte 56 is the end of the struct payload: 12 for the camera header, 12 for the struct header
    // and 32 of data. If the reader did not skip the extra 8 bytes, it would look for the
    // extension in the wrong place.
    longer.insert(longer.begin() + 56, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22});
    // Each header holds its length at byte 4, so the camera's is at 4 and the struct's at 12 + 4 =
    // 16; both have to grow with the payload.
    SetWord(longer, 4, 56 + 8);
    SetWord(longer, 16, 32 + 8);
    LwCamera *pRead = LwTestReadChunk(longer, lwID_CAMERA, LwCameraStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->farClip, 99.0f);
    // The extra bytes are not kept, so writing the camera gives the 32-byte form again.
    EXPECT_EQ(CameraChunk(pRead), chunk);
    LwCameraDestroy(pRead);

    Bytes shorter = chunk;
    // The projection is the last of the eight words, at 24 + 28 = 52.
    shorter.erase(shorter.begin() + 52, shorter.begin() + 56);  // no projection word
    SetWord(shorter, 4, 56 - 4);
    SetWord(shorter, 16, 28);
    pRead = LwTestReadChunk(shorter, lwID_CAMERA, LwCameraStreamRead);
    ASSERT_NE(pRead, nullptr);
    // The missing word reads as 0, which LwCameraSetProjection refuses; the camera is still
    // returned with the projection LwCameraCreate gave it.
    EXPECT_EQ(LwTakeErrorCode(), E_LW_BADPARAM);  // projection 0 refused
    EXPECT_EQ(pRead->projection, lwPERSPECTIVE);
    EXPECT_EQ(pRead->farClip, 99.0f);
    LwCameraDestroy(pRead);
}

TEST_F(LwCameraTest, RefusedChunksLeaveAReadErrorAndNoCamera) {
    const Bytes chunk = CameraChunk(m_pCamera);
    // Taken after the chunk is written, so the comparison at the end covers just the two refused
    // reads.
    const size_t uLive = LwTestMemory::s_Live.size();
    // Ends 16 bytes into the 32-byte payload, so the read fails before a camera is created.
    Bytes cut(chunk.begin(), chunk.begin() + 40);
    EXPECT_EQ(LwTestReadChunk(cut, lwID_CAMERA, LwCameraStreamRead), nullptr);
    EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
    // Keeps the whole struct but no extension header, so the failure comes only after the camera
    // exists.
    Bytes noExtension(chunk.begin(), chunk.begin() + 56);
    EXPECT_EQ(LwTestReadChunk(noExtension, lwID_CAMERA, LwCameraStreamRead), nullptr);  // camera made, then freed
    EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// A chunk written by hand, a different value in every field, so a reader
// that takes two fields from each other's place fails here even where it
// agrees with its own writer.
TEST_F(LwCameraTest, HandWrittenChunkLandsFieldByField) {
    // The camera header and the struct header, three words each, with lengths 56 and 32 as the
    // writer produces them.
    std::vector<LwUInt32> words = {5, 56, 0x1C020065, 1, 32, 0x1C020065};
    // Window, offset, near, far and fog, in payload order. The window values are powers of two, so
    // their inverses 4 and 2 come out exact and can be compared with EXPECT_EQ.
    for (float f : {0.25f, 0.5f, 0.125f, -0.375f, 2.0f, 300.0f, 40.0f}) {
        LwUInt32 u;
        std::memcpy(&u, &f, 4);
        words.push_back(u);
    }
    // The projection closes the struct payload; the three words after it are the header of an
    // empty extension.
    words.insert(words.end(), {lwPARALLEL, 3, 0, 0x1C020065});
    Bytes bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    LwCamera *pRead = LwTestReadChunk(bytes, lwID_CAMERA, LwCameraStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->windowExtent.x, 0.25f);
    EXPECT_EQ(pRead->windowExtent.y, 0.5f);
    EXPECT_EQ(pRead->inverseWindowExtent.x, 4.0f);
    EXPECT_EQ(pRead->inverseWindowExtent.y, 2.0f);
    EXPECT_EQ(pRead->windowOffset.x, 0.125f);
    EXPECT_EQ(pRead->windowOffset.y, -0.375f);
    EXPECT_EQ(pRead->nearClip, 2.0f);
    EXPECT_EQ(pRead->farClip, 300.0f);
    EXPECT_EQ(pRead->fogDistance, 40.0f);
    EXPECT_EQ(pRead->projection, lwPARALLEL);
    LwCameraDestroy(pRead);
}

}  // namespace
