// The dynamic textures' records and their textures, localized images, and
// texture filtering.
#include "K/KModules/KGL/Main/CTextureManager.h"

#include <cstring>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/KStoredName.h"
#include "K/KModules/KGL/Material/CTextureDictionary.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwStream.h"

// Keeps one record for each dynamic texture of a level and makes the textures from them. A level
// load drops the earlier records, reads the new ones, then the dictionary reference, and only then
// builds the textures, since each goes into that dictionary. The manager holds one reference to
// each texture and the dictionary another, so either may go first. A text load instead applies
// images to textures that already exist. Record fields are read and written in one fixed order,
// and the first short read or write ends the chain with false.
bool SDynamicTextureData::Load(IKFile* a_pFile)
{
    return KReadStoredName(a_pFile, m_szName, c_iNameSize, m_i16NameLength) &&
           KFileReadExact(a_pFile, &m_u8CreateRaster, 1) && KFileReadExact(a_pFile, &m_u32Width, 4) &&
           KFileReadExact(a_pFile, &m_u32Height, 4) && KFileReadExact(a_pFile, &m_u32Depth, 4) &&
           KFileReadExact(a_pFile, &m_u32Format, 4);
}

bool SDynamicTextureData::Save(IKFile* a_pFile) const
{
    // A negative length is treated as 0 for the name bytes, though the length field itself is
    // written as it stands.
    unsigned const uLength = m_i16NameLength > 0 ? unsigned(m_i16NameLength) : 0;
    return a_pFile->Write(&m_i16NameLength, 2) == 2 && (uLength == 0 || a_pFile->Write(m_szName, uLength) == uLength) &&
           a_pFile->Write(&m_u8CreateRaster, 1) == 1 && a_pFile->Write(&m_u32Width, 4) == 4 &&
           a_pFile->Write(&m_u32Height, 4) == 4 && a_pFile->Write(&m_u32Depth, 4) == 4 &&
           a_pFile->Write(&m_u32Format, 4) == 4;
}

CTextureManager::~CTextureManager()
{
    Destroy();
}

void CTextureManager::Destroy()
{
    // The records hold plain pointers, so the textures must be released before the array is
    // deleted. A record whose texture was never made has null here.
    for (uint32_t i = 0; i < m_u32DynamicTextureCount; ++i)
    {
        if (m_pDynamicTextures[i].m_pTexture)
        {
            RemoveTextureFromDicoAndSetRasterToNULL(m_pDynamicTextures[i].m_pTexture);
        }
    }
    delete[] m_pDynamicTextures;
    m_pDynamicTextures = nullptr;
    m_u32DynamicTextureCount = 0;
}

int CTextureManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    switch (a_eType)
    {
    case eSerializationLevel: return LoadDynamicTextures(a_pFile) ? 1 : 0;
    case eSerializationLevelTexts: return LoadLocalizedImages(a_pFile) ? 1 : 0;
    default: return 1;
    }
}

bool CTextureManager::LoadDynamicTextures(IKFile* a_pFile)
{
    // The earlier textures go first, so a load that fails further down does not leave the previous
    // level's records behind.
    Destroy();
    uint32_t u32Count = 0;
    // The product is taken in 64 bits: a count of 0x10000000 times 19 bytes is 0x130000000, which
    // 32 bits would cut to 0x30000000. The check comes before the allocation, so a bad count
    // cannot ask for a huge array.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        uint64_t(u32Count) * SDynamicTextureData::c_uMinSize > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return false;
    }
    if (u32Count)
    {
        if ((m_pDynamicTextures = new (std::nothrow) SDynamicTextureData[u32Count]) == nullptr)
        {
            return false;
        }
        // Set before the records are read. If one of them fails, all textures are still null, and
        // a later Destroy only deletes the array.
        m_u32DynamicTextureCount = u32Count;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!m_pDynamicTextures[i].Load(a_pFile))
        {
            return false;
        }
    }
    CTextureDictionary* pDictionary = nullptr;
    // This reference follows the records even when their count is 0, so it must be read in that
    // case too.
    if (!KReadTypedReference(a_pFile, pDictionary, CTextureDictionary::c_uIdent))
    {
        return false;
    }
    BuildExistingDynamicTextures(pDictionary);
    return true;
}

bool CTextureManager::LoadLocalizedImages(IKFile* a_pFile)
{
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return false;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        char szName[SDynamicTextureData::c_iNameSize];
        int16_t i16Length = 0;
        if (!KReadStoredName(a_pFile, szName, sizeof szName, i16Length))
        {
            return false;
        }
        // Without a stream the images cannot be read: the loader's end offset skips them.
        LwStream* pStream = a_pFile->m_pLwStream;
        if (!pStream)
        {
            return true;
        }
        if (!LwStreamFindChunk(pStream, c_uImageChunk, nullptr, nullptr))
        {
            return false;
        }
        // The image is read before its texture is looked up, so the stream moves past it even when
        // no texture has that name.
        LwImage* pImage = LwImageStreamRead(pStream);
        if (!pImage)
        {
            return false;
        }
        if (CTexture* pTexture = CTexture::ReadTexture(szName))
        {
            pTexture->ReplaceTextureRasterFromImage(pImage);
            // Gives back the reference that the look-up returned; the texture itself stays with
            // its other holders.
            LwTextureDestroy(pTexture);
        }
        LwImageDestroy(pImage);
    }
    return true;
}

void CTextureManager::BuildExistingDynamicTextures(CTextureDictionary* a_pDictionary)
{
    for (uint32_t i = 0; i < m_u32DynamicTextureCount; ++i)
    {
        SDynamicTextureData& r = m_pDynamicTextures[i];
        // The returned reference belongs to the record until Destroy. A texture that could not be
        // made leaves null, and the load still succeeds.
        r.m_pTexture = KReferenceNewTexture(r.m_szName, r.m_u8CreateRaster != 0, r.m_u32Width, r.m_u32Height,
                                            r.m_u32Depth, r.m_u32Format, a_pDictionary);
    }
}

CTexture* CTextureManager::KReferenceNewTexture(char const* a_szName, bool a_bCreateRaster, unsigned a_uWidth,
                                                unsigned a_uHeight, unsigned a_uDepth, unsigned a_uFormat,
                                                CTextureDictionary* a_pDictionary)
{
    LwRaster* pRaster = nullptr;
    if (a_bCreateRaster)
    {
        // The type is merged into the format word: a record format of 0x500 is passed as 0x504.
        pRaster = LwRasterCreate(LwInt32(a_uWidth), LwInt32(a_uHeight), LwInt32(a_uDepth),
                                 LwInt32(a_uFormat | lwRASTERTYPETEXTURE));
    }
    LwTexture* pTexture = LwTextureCreate(pRaster);
    if (!pTexture)
    {
        // No texture took the raster over, so it has to be destroyed here.
        if (pRaster)
        {
            LwRasterDestroy(pRaster);
        }
        return nullptr;
    }
    LwTextureSetName(pTexture, a_szName);
    // The dictionary releases its members when it is destroyed: it gets a
    // reference of its own, and the one made here stays the caller's, so a
    // texture outlives a dictionary unloaded first.
    if (a_pDictionary && a_pDictionary->m_pTexDictionary)
    {
        AddTextureToDictionnary(a_pDictionary, CTexture::Of(LwTextureAddRef(pTexture)));
    }
    return CTexture::Of(pTexture);
}

CTexture* CTextureManager::GetDynamicTextureByName(char const* a_szName) const
{
    for (uint32_t i = 0; i < m_u32DynamicTextureCount; ++i)
    {
        if (std::strcmp(m_pDynamicTextures[i].m_szName, a_szName) == 0)
        {
            return m_pDynamicTextures[i].m_pTexture;
        }
    }
    return nullptr;
}

SDynamicTextureData* CTextureManager::GetAllDynamicTexture(unsigned& a_ruCount) const
{
    a_ruCount = m_u32DynamicTextureCount;
    return m_u32DynamicTextureCount ? m_pDynamicTextures : nullptr;
}

SDynamicTextureData* CTextureManager::GetTextureData(CTexture const* a_pTexture) const
{
    for (uint32_t i = 0; i < m_u32DynamicTextureCount; ++i)
    {
        if (m_pDynamicTextures[i].m_pTexture == a_pTexture)
        {
            return &m_pDynamicTextures[i];
        }
    }
    return nullptr;
}

void CTextureManager::SetCurrentTextureDictionary(CTextureDictionary* a_pDictionary)
{
    LwTexDictionarySetCurrent(a_pDictionary ? a_pDictionary->m_pTexDictionary : nullptr);
}

void CTextureManager::AddTextureToDictionnary(CTextureDictionary* a_pDictionary, CTexture* a_pTexture)
{
    if (a_pDictionary && a_pDictionary->m_pTexDictionary && a_pTexture)
    {
        // No reference is added here: the one the caller passes in becomes the dictionary's, which
        // is why KReferenceNewTexture adds one before calling.
        LwTexDictionaryAddTexture(a_pDictionary->m_pTexDictionary, a_pTexture);
    }
}

CTextureDictionary* CTextureManager::GetCommunTextureDictionnary()
{
    CSGSectorRoot* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGSectorRoot>() : nullptr;
    return pRoot ? pRoot->m_pTextureDictionary : nullptr;
}

void CTextureManager::AutoApplyFiltering(CTexture* a_pTexture) const
{
    // Read through the pointer at each call, so a change to the module's options counts from the
    // next call on.
    uint32_t const u32Options = m_pRenderOptions ? *m_pRenderOptions : 0;
    LwRaster const* pRaster = a_pTexture->raster;
    bool const bMipmapped = pRaster && (pRaster->m_uFormat & 0x80);  // format word bit 15
    // Bit 0 picks 2 over 1. Only a mipmapped raster with bit 1 set goes on to 5 or 6, chosen by
    // bit 2. Options 7 give 6 with mipmaps and 2 without them.
    LwInt32 iMode = u32Options & 1 ? 2 : 1;
    if (bMipmapped && (u32Options & 2))
    {
        iMode = u32Options & 4 ? 6 : 5;
    }
    LwTextureSetFilterMode(a_pTexture, iMode);
}

void CTextureManager::RemoveTextureFromDicoAndSetRasterToNULL(CTexture* a_pTexture)
{
    // Detached before the release: the last reference frees the texture.
    LwRaster* pRaster = a_pTexture->raster;
    LwTextureSetRaster(a_pTexture, nullptr);
    // A dictionary destroyed earlier has already given up its reference and left this pointer
    // null. Releasing twice would then take one reference too many.
    if (a_pTexture->dictionary)
    {
        LwTexDictionaryRemoveTexture(a_pTexture);
        LwTextureDestroy(a_pTexture);  // the dictionary's reference
    }
    LwTextureDestroy(a_pTexture);
    // The texture no longer knows its raster since the detachment above, so releasing it cannot
    // free the raster.
    if (pRaster)
    {
        LwRasterDestroy(pRaster);
    }
}
