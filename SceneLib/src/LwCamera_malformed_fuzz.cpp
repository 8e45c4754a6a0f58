// Malformed-stream row of the camera chunk.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwCamera.h"

namespace {

using namespace lwmalformed;

// One seed for each projection, with the other fields set to values unlike the defaults, so that
// mutations start from chunks the reader accepts.
std::vector<Bytes> CameraSeeds() {
    std::vector<Bytes> seeds;
    for (LwInt32 iProjection : {lwPERSPECTIVE, lwPARALLEL}) {
        LwCamera *pCamera = LwCameraCreate();
        const LwV2d window = {0.8f, 0.6f}, offset = {0.125f, -0.25f};
        LwCameraSetViewOffset(LwCameraSetViewWindow(pCamera, &window), &offset);
        LwCameraSetFarClipPlane(LwCameraSetNearClipPlane(pCamera, 0.5f), 400.0f);
        LwCameraSetProjection(LwCameraSetFogDistance(pCamera, 200.0f), iProjection);
        seeds.push_back(Written([&](LwStream *s) { LwCameraStreamWrite(pCamera, s); }));
        LwCameraDestroy(pCamera);
    }
    return seeds;
}

// Writes back whatever the reader accepts, which also runs the writer over values from damaged
// input. A missing chunk or a refused camera returns false, with nothing left to destroy.
bool ReadCamera(LwStream *in, LwStream *out) {
    // LwCameraStreamRead expects the camera header to be consumed already.
    if (!LwStreamFindChunk(in, lwID_CAMERA, nullptr, nullptr))
        return false;
    LwCamera *pCamera = LwCameraStreamRead(in);
    if (!pCamera)
        return false;
    LwCameraStreamWrite(pCamera, out);
    LwCameraDestroy(pCamera);
    return true;
}

} // namespace

LW_MALFORMED_ROW(kCameraRow) = {
    .m_pName = "camera",
    .m_fpSeeds = CameraSeeds,
    .m_fpRead = ReadCamera,
};
