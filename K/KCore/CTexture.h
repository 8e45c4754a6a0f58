// The game engine's texture: the scene library's texture under the engine's
// name, same layout and no data of its own, so the two convert freely.
// References are counted as the scene library counts them (LwTextureDestroy
// releases one). The graphics module adds its raster operations.
#pragma once

#include "SceneLib/src/LwTexture.h"

class CTexture : public LwTexture
{
public:
    static constexpr int c_iNameSize = 32;  // a name and its terminator

    // The texture of that name (only its file-name part counts for the
    // length), with one reference added; null for a name of 32 characters or
    // more, without looking.
    static CTexture* ReadTexture(char const* a_szName);
    static CTexture* AddRef(CTexture* a_pTexture);
    static CTexture* Of(LwTexture* a_pTexture) { return static_cast<CTexture*>(a_pTexture); }

    // The raster operations, defined by the graphics module (K/KModules/KGL).
    // The raster format of the current video mode's depth (4, 8, ... 32),
    // else 0.
    static unsigned GetCurrentDeviceTextureFormat(bool a_bWithAlpha);
    bool SwitchTextureRasterWithTexture(CTexture* a_pOther);  // true
    // A raster from the texture manager; without one false and nothing changes.
    bool ReplaceTextureRasterFromImage(LwImage* a_pImage);
    // The image file's raster, the texture renamed after the file; false without an image.
    bool ReplaceTextureRasterFromFile(char const* a_szPath);
};
static_assert(sizeof(CTexture) == sizeof(LwTexture), "the engine's texture adds no data");
