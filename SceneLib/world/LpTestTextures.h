// Tests only: the texture read callback of the tests, which makes any asked
// texture without raster, and a way to run a read with it in place.
#pragma once

#include "SceneLib/src/LwTexture.h"

// The texture read callback of the tests: a texture without raster of the asked name.
inline LwTexture *LpTestRasterlessTexture(const LwChar *pName, const LwChar *pMaskName) {
    LwTexture *pTexture = LwTextureCreate(nullptr);
    if (pTexture) {
        LwTextureSetMaskName(LwTextureSetName(pTexture, pName), pMaskName ? pMaskName : "");
    }
    return pTexture;
}

// Runs a read with the tests' texture callback in place.
template <typename Reader>
auto LpTestWithTextures(Reader &&read) {
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(LpTestRasterlessTexture);
    auto result = read();
    LwTextureSetReadCallBack(fpPrevious);
    return result;
}
