// The texture module (0x408): textures and their names, sampling modes and
// references, dictionaries and the current one, lookup by name through the
// find and read callbacks, and the mipmap hooks. The default reader lives in
// LwTextureRead.cpp, the chunks in LwTextureStream.cpp.

#include "SceneLib/src/LwTexture.h"

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTextureModule.h"

// Keeps textures and dictionaries in two free lists whose entry sizes are taken from the plug-in
// registries when the module opens. Dictionaries hang on one global list, and a texture hangs on
// at most one dictionary's list through its own link. A read asks the find hook first and the read
// hook second, and a newly read texture joins the current dictionary without gaining a reference.
// This state sits in a globals block located through textureModule, so _lwTextureOpen has to run
// before the calls that use it.
LwPluginRegistry textureTKList = LwPluginRegistryMake(sizeof(LwTexture));
LwPluginRegistry texDictTKList = LwPluginRegistryMake(sizeof(LwTexDictionary));
// Offset of this module's globals within the engine's block. It is set by _lwTextureOpen, and
// _lwTextureGlobals depends on it.
LwInt32 textureModule = 0;

namespace {

// Both block sizes are read only while the module opens, so a later change waits for the next
// open.
LwInt32 s_iTextureFreeListBlockSize = 128;
LwInt32 s_iTexDictionaryFreeListBlockSize = 5;
LwFreeList s_textureFreeList;        // _lwTextureFreeList
LwFreeList s_texDictionaryFreeList;  // _lwTexDictionaryFreeList
// The dictionary made at open, which stays current until a caller selects another. The pointer is
// only compared at close, because a caller may have destroyed the dictionary by then.
LwTexDictionary *dummyTexDict = nullptr;

// Steps back from the embedded link to the texture holding it. It must not be given the list head,
// which lies inside a dictionary and not a texture.
LwTexture *Member(LwLLLink *pLink) { return LW_LINK_OWNER(pLink, LwTexture, dictionaryLink); }
LwTexDictionary *Dictionary(LwLLLink *pLink) { return LW_LINK_OWNER(pLink, LwTexDictionary, dictionaryLink); }

// Names keep 31 characters; a longer one is reported with its 32nd.
void SetName(LwChar (&aName)[lwTEXTURENAMELENGTH], const LwChar *pName) {
    size_t uLength = strlen(pName);
    // A name of 31 characters fits with its terminator. One of 32 is cut to 31, and the character
    // reported is pName[31], the first one dropped.
    if (uLength >= lwTEXTURENAMELENGTH) {
        _lwErrorRecord(E_LW_STRING_TRUNCATION, pName, lwTEXTURENAMELENGTH, lwTEXTURENAMELENGTH - 1,
                       int(pName[lwTEXTURENAMELENGTH - 1]));
        uLength = lwTEXTURENAMELENGTH - 1;
    }
    memcpy(aName, pName, uLength);
    aName[uLength] = '\0';
}

// Only the letters a to z fold.
bool SameName(const LwChar *pA, const LwChar *pB) {
    // Folding by hand keeps the result independent of the C locale: "Wall_a" equals "WALL_A",
    // while bytes outside a to z must match exactly.
    auto Fold = [](LwChar c) { return c >= 'a' && c <= 'z' ? LwChar(c - 'a' + 'A') : c; };
    for (; *pA && *pB; ++pA, ++pB) {
        if (Fold(*pA) != Fold(*pB)) {
            return false;
        }
    }
    // The loop stops at the end of the shorter name, so the names match only if both ended there.
    // "wall" against "wall2" compares the terminator with '2' and fails.
    return *pA == *pB;
}

// The dictionary pointer doubles as the membership flag: a new texture's link is zeroed and
// belongs to no list, so it must not be unlinked. The reference count is left alone.
void Detach(LwTexture *pTexture) {
    if (pTexture->dictionary) {
        _lwLinkListRemove(&pTexture->dictionaryLink);
        pTexture->dictionary = nullptr;
    }
}

}  // namespace

LwTextureGlobals *_lwTextureGlobals() { return static_cast<LwTextureGlobals *>(_lwEngineGlobals(textureModule)); }

// Builds the module in dependency order: globals, free lists, hooks, then the first dictionary. A
// failure at any of the allocations ends in the same cleanup and a null return.
void *_lwTextureOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Must come first, since the next line finds the globals through this offset.
    textureModule = iOffset;
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    *pGlobals = LwTextureGlobals{};
    // An empty list is a head linked to itself, which the walks here rely on to stop. The zeroed
    // head left by the reset would not do.
    _lwLinkListInitialize(&pGlobals->m_lTexDictList);
    // The size comes from the registry rather than sizeof, so that registered plug-in data has
    // room, and is rounded up to a multiple of 4: 105 becomes 108.
    pGlobals->m_pTextureFreeList = LwFreeListCreateAndPreallocateSpace(
        (textureTKList.m_iSizeOfStruct + 3) & ~3, s_iTextureFreeListBlockSize, alignof(LwTexture), 0,
        &s_textureFreeList, 0x40006);
    pGlobals->m_pTexDictFreeList =
        pGlobals->m_pTextureFreeList
            ? LwFreeListCreateAndPreallocateSpace((texDictTKList.m_iSizeOfStruct + 3) & ~3,
                                                  s_iTexDictionaryFreeListBlockSize, alignof(LwTexDictionary), 0,
                                                  &s_texDictionaryFreeList, 0x40016)
            : nullptr;
    pGlobals->readTextureHook = TextureDefaultRead;
    pGlobals->findTextureHook = TextureDefaultFind;
    pGlobals->mipmapBuilderHook = TextureRasterDefaultBuildMipmaps;
    pGlobals->mipmapNamingHook = TextureDefaultMipmapName;
    // Creating the dictionary needs its free list and the initialised global list, so it comes
    // after both.
    dummyTexDict = pGlobals->m_pTexDictFreeList ? LwTexDictionaryCreate() : nullptr;
    // Reached when either free list or the dictionary could not be made. Only what exists is
    // destroyed, and the globals are zeroed so that no stale pointers remain.
    if (!dummyTexDict) {
        if (pGlobals->m_pTexDictFreeList) {
            LwFreeListDestroy(pGlobals->m_pTexDictFreeList);
        }
        if (pGlobals->m_pTextureFreeList) {
            LwFreeListDestroy(pGlobals->m_pTextureFreeList);
        }
        *pGlobals = LwTextureGlobals{};
        return nullptr;
    }
    pGlobals->m_pCurrentTexDict = dummyTexDict;
    return pInstance;
}

// Destroys only the dictionary made at open. Dictionaries created by callers are theirs to destroy
// before this runs.
void *_lwTextureClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    for (LwLLLink *pLink = pGlobals->m_lTexDictList.m_pNext; pLink != &pGlobals->m_lTexDictList;
         pLink = pLink->m_pNext) {
        // Looking for the pointer in the list shows whether the dictionary still exists without
        // reading through dummyTexDict.
        if (Dictionary(pLink) == dummyTexDict) {
            LwTexDictionaryDestroy(dummyTexDict);
            // Leaving at once is required: pLink lies inside the dictionary just freed, so the
            // loop must not step on from it.
            break;
        }
    }
    dummyTexDict = nullptr;
    // The lists go last because destroying the dictionary returns entries to them, its own and
    // those of textures whose last reference it held.
    LwFreeListDestroy(pGlobals->m_pTexDictFreeList);
    LwFreeListDestroy(pGlobals->m_pTextureFreeList);
    *pGlobals = LwTextureGlobals{};
    return pInstance;
}

// Being a static object, it passes the module's ID, globals size and open and close functions on
// during static initialisation, before main runs.
static LwEngineModuleProvider s_textureModule(
    {lwID_TEXTUREMODULE, LwInt32(sizeof(LwTextureGlobals)), _lwTextureOpen, _lwTextureClose});

// The value is stored unchecked and is used by the next _lwTextureOpen.
LwBool LwTextureSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    s_iTextureFreeListBlockSize = iEntriesPerBlock;
    return 1;
}

LwBool LwTexDictionarySetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    s_iTexDictionaryFreeListBlockSize = iEntriesPerBlock;
    return 1;
}

// ---- Textures ---------------------------------------------------------------------

LwTexture *LwTextureCreate(LwRaster *pRaster) {
    // The new texture starts with one reference and takes over the raster. When creation fails the
    // raster still belongs to the caller, who must release it.
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    auto *pTexture = static_cast<LwTexture *>(LwFreeListAlloc(pGlobals->m_pTextureFreeList, 0x30006));
    if (!pTexture) {
        return nullptr;
    }
    *pTexture = LwTexture{};
    pTexture->raster = pRaster;
    // By the field layout of samplingModes, 0x1101 is filter 1, U addressing 1 and V addressing 1.
    pTexture->samplingModes = 0x1101;
    pTexture->referenceCount = 1;
    // Runs after the fields are filled, so plug-in constructors see a complete texture. A failure
    // returns only the entry and leaves the raster untouched.
    if (!_lwPluginRegistryInitObject(&textureTKList, pTexture)) {
        LwFreeListFree(pGlobals->m_pTextureFreeList, pTexture);
        return nullptr;
    }
    return pTexture;
}

LwBool LwTextureDestroy(LwTexture *pTexture) {
    // Gives up one reference. With a count of 2 the texture stays alive with 1, keeping its raster
    // and its place in the dictionary.
    if (--pTexture->referenceCount > 0) {
        return 1;
    }
    // Plug-in data goes first, while the raster and dictionary are still there for the destructors
    // to use.
    _lwPluginRegistryDeInitObject(&textureTKList, pTexture);
    // Unlinking before the entry is freed keeps the dictionary's list from running through
    // released memory.
    Detach(pTexture);
    if (pTexture->raster) {
        LwRasterDestroy(pTexture->raster);
    }
    LwFreeListFree(_lwTextureGlobals()->m_pTextureFreeList, pTexture);
    return 1;
}

// Each added reference has to be matched by one LwTextureDestroy.
LwTexture *LwTextureAddRef(LwTexture *pTexture) {
    ++pTexture->referenceCount;
    return pTexture;
}

LwTexture *LwTextureSetName(LwTexture *pTexture, const LwChar *pName) {
    SetName(pTexture->name, pName);
    return pTexture;
}

LwTexture *LwTextureSetMaskName(LwTexture *pTexture, const LwChar *pMaskName) {
    SetName(pTexture->maskName, pMaskName);
    return pTexture;
}

// The pointer leads into the texture itself, so it follows later renames and ends with the
// texture.
LwChar *LwTextureGetName(LwTexture *pTexture) { return pTexture->name; }
LwChar *LwTextureGetMaskName(LwTexture *pTexture) { return pTexture->maskName; }
LwRaster *LwTextureGetRaster(const LwTexture *pTexture) { return pTexture->raster; }
LwTexDictionary *LwTextureGetDictionary(const LwTexture *pTexture) { return pTexture->dictionary; }

LwTexture *LwTextureSetRaster(LwTexture *pTexture, LwRaster *pRaster) {
    // Clearing needs no device. A real raster goes through the device's standard call, which may
    // refuse it, and null then reports the refusal.
    if (!pRaster) {
        pTexture->raster = nullptr;
        return pTexture;
    }
    return _lwStandardCall(lwSTANDARDTEXTURESETRASTER, pTexture, pRaster, 0) ? pTexture : nullptr;
}

LwTexture *LwTextureSetFilterMode(LwTexture *pTexture, LwInt32 iFilter) {
    // Replaces the low byte only: filter 2 turns 0x1101 into 0x1102. Higher bits of iFilter are
    // masked off so they cannot spill into the addressing fields.
    pTexture->samplingModes = (pTexture->samplingModes & ~0xFFu) | (LwUInt32(iFilter) & 0xFF);
    return pTexture;
}

LwInt32 LwTextureGetFilterMode(const LwTexture *pTexture) { return LwInt32(pTexture->samplingModes & 0xFF); }

LwTexture *LwTextureSetAddressingU(LwTexture *pTexture, LwInt32 iAddressing) {
    // Replaces bits 8 to 11 only: U addressing 3 turns 0x1101 into 0x1301, and V keeps its value.
    pTexture->samplingModes = (pTexture->samplingModes & ~0xF00u) | (LwUInt32(iAddressing) & 0xF) << 8;
    return pTexture;
}

LwTexture *LwTextureSetAddressingV(LwTexture *pTexture, LwInt32 iAddressing) {
    // The same for bits 12 to 15: V addressing 3 turns 0x1101 into 0x3101.
    pTexture->samplingModes = (pTexture->samplingModes & ~0xF000u) | (LwUInt32(iAddressing) & 0xF) << 12;
    return pTexture;
}

LwTexture *LwTextureSetAddressing(LwTexture *pTexture, LwInt32 iAddressing) {
    return LwTextureSetAddressingV(LwTextureSetAddressingU(pTexture, iAddressing), iAddressing);
}

LwInt32 LwTextureGetAddressingU(const LwTexture *pTexture) { return LwInt32(pTexture->samplingModes >> 8 & 0xF); }
LwInt32 LwTextureGetAddressingV(const LwTexture *pTexture) { return LwInt32(pTexture->samplingModes >> 12 & 0xF); }

LwInt32 LwTextureGetAddressing(const LwTexture *pTexture) {
    LwInt32 iU = LwTextureGetAddressingU(pTexture);
    // Two fields that are both 0 also give 0, so that result alone does not prove that U and V
    // differ.
    return iU == LwTextureGetAddressingV(pTexture) ? iU : 0;
}

// ---- Lookup and hooks ---------------------------------------------------------------

LwTexture *LwTextureRead(const LwChar *pName, const LwChar *pMaskName) {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    // A hit gains a reference, so the caller owes one LwTextureDestroy whether the texture was
    // found or read. The mask name plays no part in the lookup.
    if (LwTexture *pFound = pGlobals->findTextureHook(pName)) {
        return LwTextureAddRef(pFound);
    }
    LwTexture *pTexture = pGlobals->readTextureHook(pName, pMaskName);
    if (!pTexture) {
        _lwErrorRecord(E_LW_READTEXMASK, pName, pMaskName ? pMaskName : "(null)");
        return nullptr;
    }
    // Lets the next read of the name find this texture. The dictionary adds no reference: after a
    // first read the count is 1, after a second it is 2. With no current dictionary the texture is
    // left unlisted.
    if (pGlobals->m_pCurrentTexDict) {
        LwTexDictionaryAddTexture(pGlobals->m_pCurrentTexDict, pTexture);
    }
    return pTexture;
}

LwTexture *TextureDefaultFind(const LwChar *pName) {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    // A current dictionary is searched alone, and a miss there is final. The global list, newest
    // dictionary first, is searched only when none is current.
    if (pGlobals->m_pCurrentTexDict) {
        return LwTexDictionaryFindNamedTexture(pGlobals->m_pCurrentTexDict, pName);
    }
    for (LwLLLink *pLink = pGlobals->m_lTexDictList.m_pNext; pLink != &pGlobals->m_lTexDictList;
         pLink = pLink->m_pNext) {
        if (LwTexture *pFound = LwTexDictionaryFindNamedTexture(Dictionary(pLink), pName)) {
            return pFound;
        }
    }
    return nullptr;
}

// The pointer is stored as given. Null does not bring back the default, and LwTextureRead calls
// the hook without testing it; the read hook follows the same rule.
LwBool LwTextureSetFindCallBack(LwTextureCallBackFind fpCallBack) {
    _lwTextureGlobals()->findTextureHook = fpCallBack;
    return 1;
}
LwTextureCallBackFind LwTextureGetFindCallBack() { return _lwTextureGlobals()->findTextureHook; }

LwBool LwTextureSetReadCallBack(LwTextureCallBackRead fpCallBack) {
    _lwTextureGlobals()->readTextureHook = fpCallBack;
    return 1;
}
LwTextureCallBackRead LwTextureGetReadCallBack() { return _lwTextureGlobals()->readTextureHook; }

// TextureDefaultRead consults this flag at each read, so a change affects later reads and not
// textures already loaded.
LwBool LwTextureSetMipmapping(LwBool bEnable) {
    _lwTextureGlobals()->mipmapping = bEnable;
    return 1;
}
LwBool LwTextureGetMipmapping() { return _lwTextureGlobals()->mipmapping; }

LwBool LwTextureSetAutoMipmapping(LwBool bEnable) {
    _lwTextureGlobals()->autoMipmapping = bEnable;
    return 1;
}
LwBool LwTextureGetAutoMipmapping() { return _lwTextureGlobals()->autoMipmapping; }

// Moves both flags together, whereas the setters above change one at a time. The matching getter
// reports autoMipmapping only.
LwBool _lwTextureSetAutoMipMapState(LwInt32 iState) {
    _lwTextureGlobals()->mipmapping = iState;
    _lwTextureGlobals()->autoMipmapping = iState;
    return 1;
}
LwInt32 _lwTextureGetAutoMipMapState() { return _lwTextureGlobals()->autoMipmapping; }

// Null is allowed here and turns generation off: LwTextureRasterGenerateMipmaps then returns 0.
LwBool LwTextureSetMipmapGenerationCallBack(LwTextureCallBackMipmapGeneration fpCallBack) {
    _lwTextureGlobals()->mipmapBuilderHook = fpCallBack;
    return 1;
}
LwTextureCallBackMipmapGeneration LwTextureGetMipmapGenerationCallBack() {
    return _lwTextureGlobals()->mipmapBuilderHook;
}

// With null, LwTextureGenerateMipmapName returns 0 and the default reader uses the names without a
// suffix.
LwBool LwTextureSetMipmapNameCallBack(LwTextureCallBackMipmapName fpCallBack) {
    _lwTextureGlobals()->mipmapNamingHook = fpCallBack;
    return 1;
}
LwTextureCallBackMipmapName LwTextureGetMipmapNameCallBack() { return _lwTextureGlobals()->mipmapNamingHook; }

LwBool LwTextureRasterGenerateMipmaps(LwRaster *pRaster, LwImage *pImage) {
    LwTextureCallBackMipmapGeneration fpBuild = _lwTextureGlobals()->mipmapBuilderHook;
    // The hook returns a raster pointer, which is reduced to 1 or 0 here.
    return fpBuild && fpBuild(pRaster, pImage) ? 1 : 0;
}

LwBool LwTextureGenerateMipmapName(LwChar *pName, LwChar *pMaskName, LwUInt8 uMipLevel, LwInt32 iFormat) {
    LwTextureCallBackMipmapName fpName = _lwTextureGlobals()->mipmapNamingHook;
    return fpName ? fpName(pName, pMaskName, uMipLevel, iFormat) : 0;
}

LwBool TextureDefaultMipmapName(LwChar *pName, LwChar *pMaskName, LwUInt8 uMipLevel, LwInt32 /*iFormat*/) {
    // Level 0 keeps the plain name, level 10 turns "wall" into "wallma". Levels above 15 have no
    // single hex digit and leave the names alone, yet the result is still 1.
    if (uMipLevel >= 1 && uMipLevel <= 15) {
        const LwChar aSuffix[3] = {'m', "0123456789abcdef"[uMipLevel], '\0'};
        // Appends in place, so both buffers need room for two more characters.
        strcat(pName, aSuffix);
        // An empty mask name means no mask and must stay empty, or the suffix alone would be taken
        // for a file name.
        if (pMaskName && pMaskName[0]) {
            strcat(pMaskName, aSuffix);
        }
    }
    return 1;
}

// ---- Dictionaries ---------------------------------------------------------------------

LwTexDictionary *LwTexDictionaryCreate() {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    auto *pDict = static_cast<LwTexDictionary *>(LwFreeListAlloc(pGlobals->m_pTexDictFreeList, 0x30016));
    if (!pDict) {
        return nullptr;
    }
    *pDict = LwTexDictionary{};
    pDict->object.objectType = lwTEXDICTIONARY;
    // Done before the plug-in constructors run, so that they meet a valid empty list.
    _lwLinkListInitialize(&pDict->textureList);
    if (!_lwPluginRegistryInitObject(&texDictTKList, pDict)) {
        LwFreeListFree(pGlobals->m_pTexDictFreeList, pDict);
        return nullptr;
    }
    // Linked only once construction has succeeded, so a failed dictionary never shows up in the
    // global list. The current dictionary is not changed.
    _lwLinkListAddFront(&pGlobals->m_lTexDictList, &pDict->dictionaryLink);
    return pDict;
}

LwBool LwTexDictionaryDestroy(LwTexDictionary *pDict) {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    // Stops later reads and lookups from reaching the freed dictionary. With none current, the
    // default find searches the remaining ones.
    if (pGlobals->m_pCurrentTexDict == pDict) {
        pGlobals->m_pCurrentTexDict = nullptr;
    }
    // Members that outlive the dictionary must not point at it afterwards.
    while (!_lwLinkListEmpty(&pDict->textureList)) {
        LwTexture *pTexture = Member(pDict->textureList.m_pNext);
        // Detaching first shortens the list on each pass, so the loop ends even if the texture
        // survives. One with count 2 lives on with count 1 and a null dictionary.
        Detach(pTexture);
        LwTextureDestroy(pTexture);
    }
    _lwPluginRegistryDeInitObject(&texDictTKList, pDict);
    _lwLinkListRemove(&pDict->dictionaryLink);
    LwFreeListFree(pGlobals->m_pTexDictFreeList, pDict);
    return 1;
}

LwTexture *LwTexDictionaryAddTexture(LwTexDictionary *pDict, LwTexture *pTexture) {
    // A duplicate name is only reported and both textures stay; lookups then give the newer, which
    // sits at the front. Adding a texture again to its own dictionary also triggers the message,
    // as the check precedes the detach.
    if (LwTexDictionaryFindNamedTexture(pDict, pTexture->name)) {
        _lwdbsprintf("Texture name \"%s\" already exist in the dictionary.", pTexture->name);
    }
    // A texture has a single link, so it must leave its old list before entering another. Its
    // reference count does not change.
    Detach(pTexture);
    _lwLinkListAddFront(&pDict->textureList, &pTexture->dictionaryLink);
    pTexture->dictionary = pDict;
    return pTexture;
}

// The reference the dictionary would have dropped is now the caller's to release. A texture in no
// dictionary passes through unchanged.
LwTexture *LwTexDictionaryRemoveTexture(LwTexture *pTexture) {
    Detach(pTexture);
    return pTexture;
}

LwTexture *LwTexDictionaryFindNamedTexture(LwTexDictionary *pDict, const LwChar *pName) {
    for (LwLLLink *pLink = pDict->textureList.m_pNext; pLink != &pDict->textureList; pLink = pLink->m_pNext) {
        if (SameName(Member(pLink)->name, pName)) {
            return Member(pLink);
        }
    }
    return nullptr;
}

LwTexDictionary *LwTexDictionaryForAllTextures(LwTexDictionary *pDict, LwTextureCallBack fpCallBack, void *pData) {
    LwLLLink *pLink = pDict->textureList.m_pNext;
    while (pLink != &pDict->textureList) {
        // The next link is saved first, so the callback may remove or destroy the texture it is
        // given. It must not do so to the following one. A null return ends the walk.
        LwLLLink *pNext = pLink->m_pNext;
        if (!fpCallBack(Member(pLink), pData)) {
            break;
        }
        pLink = pNext;
    }
    return pDict;
}

LwBool LwTexDictionaryForAllTexDictionaries(LwTexDictionaryCallBack fpCallBack, void *pData) {
    LwLLLink *pHead = &_lwTextureGlobals()->m_lTexDictList;
    LwLLLink *pLink = pHead->m_pNext;
    while (pLink != pHead) {
        // As with textures, the callback may destroy the dictionary it receives but not the next
        // in line. The function returns 1 even when a null return stops it early.
        LwLLLink *pNext = pLink->m_pNext;
        if (!fpCallBack(Dictionary(pLink), pData)) {
            break;
        }
        pLink = pNext;
    }
    return 1;
}

LwTexDictionary *LwTexDictionaryGetCurrent() { return _lwTextureGlobals()->m_pCurrentTexDict; }

// Null is accepted: new textures then join no dictionary, and the default find covers the whole
// global list.
LwTexDictionary *LwTexDictionarySetCurrent(LwTexDictionary *pDict) {
    _lwTextureGlobals()->m_pCurrentTexDict = pDict;
    return pDict;
}

// ---- Plug-ins ---------------------------------------------------------------------------

LwInt32 LwTextureRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    // Plug-ins belong before _lwTextureOpen, because the free list's entry size is fixed there
    // from this registry.
    return _lwPluginRegistryAddPlugin(&textureTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}
LwInt32 LwTextureRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                      LwPluginDataChunkWriteCallBack fpWrite,
                                      LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&textureTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}
LwInt32 LwTextureSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&textureTKList, uPluginID, fpAlways);
}
LwInt32 LwTextureGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&textureTKList, uPluginID);
}
LwBool LwTextureValidatePlugins(const LwTexture *pTexture) {
    return _lwPluginRegistryValidateObject(&textureTKList, pTexture);
}
LwInt32 LwTexDictionaryRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                      LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    // Dictionaries have a registry of their own, so an offset obtained for textures does not apply
    // to them. The rule about registering before open is the same.
    return _lwPluginRegistryAddPlugin(&texDictTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}
LwInt32 LwTexDictionaryRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                            LwPluginDataChunkWriteCallBack fpWrite,
                                            LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&texDictTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}
LwInt32 LwTexDictionarySetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&texDictTKList, uPluginID, fpAlways);
}
LwInt32 LwTexDictionaryGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&texDictTKList, uPluginID);
}
LwBool LwTexDictionaryValidatePlugins(const LwTexDictionary *pDict) {
    return _lwPluginRegistryValidateObject(&texDictTKList, pDict);
}
