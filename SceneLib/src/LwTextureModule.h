// The texture module's globals, shared by the texture files of the library only.
#pragma once

#include "SceneLib/src/LwTexture.h"

struct LwFreeList;

struct LwTextureGlobals {
    LwLLLink m_lTexDictList;  // every dictionary, newest first
    LwFreeList *m_pTextureFreeList;
    LwFreeList *m_pTexDictFreeList;
    LwTexDictionary *m_pCurrentTexDict;
    LwTextureCallBackRead readTextureHook;
    LwTextureCallBackFind findTextureHook;
    LwInt32 mipmapping;
    LwInt32 autoMipmapping;
    LwTextureCallBackMipmapGeneration mipmapBuilderHook;
    LwTextureCallBackMipmapName mipmapNamingHook;
};

LwTextureGlobals *_lwTextureGlobals();
