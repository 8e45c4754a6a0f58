// The texture manager: the level's dynamic textures, created empty in a
// texture dictionary at each level load and looked up by name while
// playing, the localized images of the text files applied to textures found
// by name, and the rasters made from images (none on the null device).
// Created by the graphics module and published in the yellow pages.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CTexture;
class CTextureDictionary;
class IKFile;
struct LwImage;
struct LwRaster;

struct SDynamicTextureData
{
    static constexpr int c_iNameSize = 1024;
    static constexpr unsigned c_uMinSize = 2 + 1 + 16;  // length, create byte, four words

    bool Load(IKFile* a_pFile);        // false when the file ends first
    bool Save(IKFile* a_pFile) const;  // the name only when its length is not 0

    char m_szName[c_iNameSize] = {};
    int16_t m_i16NameLength = 0;
    uint8_t m_u8CreateRaster = 0;
    uint32_t m_u32Width = 0;
    uint32_t m_u32Height = 0;
    uint32_t m_u32Depth = 0;
    uint32_t m_u32Format = 0;  // the raster is made with this or 4 (texture)
    CTexture* m_pTexture = nullptr;
};

class CTextureManager
{
public:
    static constexpr unsigned c_uImageChunk = 24;

    // a_pRenderOptions: the graphics module's render options (null: none set).
    explicit CTextureManager(uint32_t const* a_pRenderOptions = nullptr) : m_pRenderOptions(a_pRenderOptions) {}
    virtual ~CTextureManager();  // Destroy
    CTextureManager(CTextureManager const&) = delete;
    CTextureManager& operator=(CTextureManager const&) = delete;

    virtual void Destroy();  // every record's texture taken out of its dictionary, then the records
    virtual int RecursiveRegistration(ESerializationType) { return 1; }
    virtual int Save(IKFile*, ESerializationType) { return 1; }
    // Type 0: the dynamic textures and their dictionary; type 2: localized
    // images onto textures found by name. 0 on bad data.
    virtual int Load(IKFile* a_pFile, ESerializationType a_eType);
    virtual int PostLoad(ESerializationType) { return 1; }
    virtual unsigned MessageProc(unsigned short, void*) { return 1; }
    void PostDestroy() {}

    void BuildExistingDynamicTextures(CTextureDictionary* a_pDictionary);
    // A new texture of that name (with a raster when asked) in the dictionary,
    // which holds a reference of its own; the one returned is the caller's.
    // Null when it cannot be made.
    static CTexture* KReferenceNewTexture(char const* a_szName, bool a_bCreateRaster, unsigned a_uWidth,
                                          unsigned a_uHeight, unsigned a_uDepth, unsigned a_uFormat,
                                          CTextureDictionary* a_pDictionary);
    CTexture* GetDynamicTextureByName(char const* a_szName) const;  // exact, the first record
    SDynamicTextureData* GetAllDynamicTexture(unsigned& a_ruCount) const;  // null when none
    SDynamicTextureData* GetTextureData(CTexture const* a_pTexture) const;
    static void SetCurrentTextureDictionary(CTextureDictionary* a_pDictionary);
    static void AddTextureToDictionnary(CTextureDictionary* a_pDictionary, CTexture* a_pTexture);
    static CTextureDictionary* GetCommunTextureDictionnary();  // the common sector root's
    void AutoApplyFiltering(CTexture* a_pTexture) const;
    // Its raster detached, out of its dictionary (with the dictionary's
    // reference), the caller's reference released; the detached raster, the
    // texture's own, is destroyed with it.
    static void RemoveTextureFromDicoAndSetRasterToNULL(CTexture* a_pTexture);
    static LwRaster* CreateRasterFromImage(LwImage*, bool) { return nullptr; }  // the null device makes none
    static CTexture* CreateTextureFromImage(LwImage*, bool) { return nullptr; }

    SDynamicTextureData* m_pDynamicTextures = nullptr;
    uint32_t m_u32DynamicTextureCount = 0;
    uint32_t const* m_pRenderOptions;

private:
    bool LoadDynamicTextures(IKFile* a_pFile);
    bool LoadLocalizedImages(IKFile* a_pFile);
};
