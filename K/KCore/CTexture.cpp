// Texture look-up by name for the game engine's references.
#include "K/KCore/CTexture.h"

#include <cstring>

#include "K/KCore/KGlobal.h"

CTexture* CTexture::ReadTexture(char const* a_szName)
{
    if (!a_szName || std::strlen(GetNameFromFileName(a_szName)) >= static_cast<size_t>(c_iNameSize))
    {
        return nullptr;
    }
    return Of(LwTextureRead(a_szName, nullptr));
}

CTexture* CTexture::AddRef(CTexture* a_pTexture)
{
    return Of(LwTextureAddRef(a_pTexture));
}
