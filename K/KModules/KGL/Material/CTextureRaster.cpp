// The game engine texture's raster operations: its format for the current
// video mode, raster exchange and replacement from images.
#include <cstring>

#include "K/KCore/CFileIOManager.h"
#include "K/KCore/CTexture.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"

// Picks a raster format to match the screen's colour depth, and exchanges or replaces the raster a
// texture holds. The format lookup answers 0 when there is no usable video mode. Replacement from
// a file reads the image and hands it to the replacement from an image, which gets its raster from
// the texture manager.
unsigned CTexture::GetCurrentDeviceTextureFormat(bool a_bWithAlpha)
{
    // Depths 4 to 32 by steps of 4: palettes, 4444 or 565, 888, 8888 or 888.
    static unsigned const s_aauFormats[2][8] = {{0x4000, 0x2000, 0, 0x300, 0, 0x600, 0, 0x500},   // with alpha
                                                {0x4000, 0x2000, 0, 0x200, 0, 0x600, 0, 0x600}};  // without
    LwVideoMode mode;
    LwInt32 iMode = LwEngineGetCurrentVideoMode();
    if (iMode < 0 || !LwEngineGetVideoModeInfo(&mode, iMode))
    {
        return 0;
    }
    LwInt32 iDepth = mode.m_iDepth;
    if (iDepth < 4 || iDepth > 32 || iDepth % 4 != 0)
    {
        return 0;
    }
    // Depth 16 gives column 3, so 0x300 with alpha and 0x200 without; depths 12, 20 and 28 land on
    // columns holding 0.
    unsigned const uColumn = unsigned(iDepth - 4) / 4;
    return s_aauFormats[a_bWithAlpha ? 0 : 1][uColumn];
}

bool CTexture::SwitchTextureRasterWithTexture(CTexture* a_pOther)
{
    // Only the pointers change hands; no raster is made or destroyed.
    LwRaster* pMine = raster;
    raster = a_pOther->raster;
    a_pOther->raster = pMine;
    return true;
}

bool CTexture::ReplaceTextureRasterFromImage(LwImage* a_pImage)
{
    LwRaster* pRaster = CTextureManager::CreateRasterFromImage(a_pImage, false);
    if (!pRaster)
    {
        return false;
    }
    // The old raster is destroyed only after the new one is set, so a failed creation leaves the
    // texture as it was.
    LwRaster* pOld = raster;
    LwTextureSetRaster(this, pRaster);
    if (pOld)
    {
        LwRasterDestroy(pOld);
    }
    return true;
}

bool CTexture::ReplaceTextureRasterFromFile(char const* a_szPath)
{
    LwImage* pImage = LwImageRead(a_szPath);
    if (!pImage)
    {
        return false;
    }
    bool bReplaced = ReplaceTextureRasterFromImage(pImage);
    char szName[1024];
    if (std::strlen(a_szPath) < sizeof szName)  // the name part fits whenever the path does
    {
        CFileIOManager::GetFileNameWithoutExt(a_szPath, szName);
        LwTextureSetName(this, szName);
    }
    // The image was read here, so it is released here whether or not the replacement worked.
    LwImageDestroy(pImage);
    return bReplaced;
}
