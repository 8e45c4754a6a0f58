// The texture dictionary's records and the scene library's dictionary.
#include "K/KModules/KGL/Material/CTextureDictionary.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Main/CTextureManager.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwStream.h"

K_REGISTER_CLASS(CTextureDictionary, 9, 2, 1);

void CTextureDictionary::Destroy()
{
    if (m_pTexDictionary)
    {
        LwTexDictionaryDestroy(m_pTexDictionary);
        m_pTexDictionary = nullptr;
    }
}

int CTextureDictionary::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    LwTexDictionarySetCurrent(nullptr);
    bool bRead = a_eType != eSerializationLevel || WindowsLoadIndependantDictionary(a_pFile, false);
    LwTexDictionarySetCurrent(nullptr);
    return bRead ? 1 : 0;
}

bool CTextureDictionary::WindowsLoadIndependantDictionary(IKFile* a_pFile, bool)
{
    Destroy();  // a slot loaded again keeps no dictionary of its last load
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * c_uMinRecordSize > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return false;
    }
    if ((m_pTexDictionary = LwTexDictionaryCreate()) == nullptr)
    {
        return false;
    }
    CTextureManager* pManager = g_pYellowPages ? g_pYellowPages->GetTextureManager() : nullptr;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        char szName[32];
        int32_t ai32Words[3];  // the skipped word, addressing U and V
        if (!KFileReadExact(a_pFile, szName, 32) || !KFileReadExact(a_pFile, ai32Words, 12))
        {
            return false;
        }
        szName[31] = '\0';  // a full name has no terminator
        // Without a stream the images cannot be read: the loader's end offset
        // skips the rest of the block.
        LwStream* pStream = a_pFile->m_pLwStream;
        if (!pStream)
        {
            return true;
        }
        // No image chunk before the file ends, or one the file ends inside,
        // fails the dictionary; a malformed one passes its record over.
        LwUInt32 uLength = 0;
        if (!LwStreamFindChunk(pStream, CTextureManager::c_uImageChunk, &uLength, nullptr) ||
            uLength > uint64_t(KFileBytesLeft(a_pFile)))
        {
            return false;
        }
        int const iChunkEnd = a_pFile->Tell() + int(uLength);
        LwImage* pImage = LwImageStreamRead(pStream);
        if (!pImage)
        {
            a_pFile->Seek(iChunkEnd, IKFile::eSeekBegin);
            continue;
        }
        LwRaster* pRaster = CTextureManager::CreateRasterFromImage(pImage, true);
        LwImageDestroy(pImage);
        if (!pRaster)
        {
            continue;
        }
        LwTexture* pTexture = LwTextureCreate(pRaster);
        if (!pTexture)
        {
            LwRasterDestroy(pRaster);
            continue;
        }
        LwTextureSetName(pTexture, szName);
        if (pManager)
        {
            pManager->AutoApplyFiltering(CTexture::Of(pTexture));
        }
        LwTextureSetAddressingU(pTexture, ai32Words[1]);
        LwTextureSetAddressingV(pTexture, ai32Words[2]);
        LwTexDictionaryAddTexture(m_pTexDictionary, pTexture);
    }
    return true;
}
