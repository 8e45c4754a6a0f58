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
};
static_assert(sizeof(CTexture) == sizeof(LwTexture), "the engine's texture adds no data");
