// Texture references of the screen effects' data, and the billboards' built flag.
#pragma once

#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/2d/IKBillboard2d.h"

inline void FxReleaseTexture(CTexture*& a_rpTexture)
{
    if (a_rpTexture)
    {
        LwTextureDestroy(a_rpTexture);
        a_rpTexture = nullptr;
    }
}

// A texture by name, with a reference of its own (null for an empty or
// unknown name). Through a loading interface the name must be there.
inline bool FxReadTexture(IKFile* a_pFile, CTexture*& a_rpTexture)
{
    return a_pFile->ReadTexture(a_rpTexture, true) != 0 || !a_pFile->m_pLoadingInterface;
}

inline bool FxWriteTexture(IKFile* a_pFile, CTexture* a_pTexture)
{
    IKSavingInterfaces* pSaving = a_pFile->m_pSavingInterface;
    return !pSaving || pSaving->WriteTexture(a_pFile, a_pTexture) != 0;
}

// The flag a billboard's memory release clears: set once the effect has made it up.
inline void FxMarkBuilt(IKBillboard2d* a_pBoard)
{
    a_pBoard->m_bStretch = true;
}
