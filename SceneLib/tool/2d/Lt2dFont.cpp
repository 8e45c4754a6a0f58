// Font records, code maps, the font dictionary and the font chunk (409). The
// chunk reader grows the glyph list as glyphs arrive, so a glyph count read
// from the stream never becomes an allocation; every map entry and texture
// index must name a glyph or slot the font has.

#include "SceneLib/tool/2d/Lt2dFont.h"

#include <cstring>

#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwSList.h"
#include "SceneLib/src/plcore/LwStream.h"

// Both block sizes are read when _lt2dFontOpen builds the free lists, so setting them later leaves
// the existing lists as they are.
LwInt32 _lt2dFontFreeListBlockSize = 8;
LwInt32 _lt2dFontDictNodeFreeListBlockSize = 16;
void Lt2dFontSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lt2dFontFreeListBlockSize = iEntriesPerBlock; }
void Lt2dFontDictNodeSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    _lt2dFontDictNodeFreeListBlockSize = iEntriesPerBlock;
}

namespace {

// Both lists exist from _lt2dFontOpen to _lt2dFontClose; fonts and dictionary nodes must not
// outlive them.
LwFreeList s_fontFreeList;
LwFreeList s_fontDictNodeFreeList;
constexpr LwUInt32 lt2dFONTHINT = 0x30190;
// Version, outline flag, three reals and four counts are 9 * 4 = 36 bytes; 128 map entries of two
// bytes add 256.
constexpr LwUInt32 lt2dFONTHEAD = 292;            // nine words and the ASCII map
// Four texture coordinates and the width, 20 bytes, plus one byte of texture index.
constexpr LwUInt32 lt2dBITMAPGLYPHBYTES = 21;
// Start tag, width, path end tag and end tag; a glyph with a path adds the path tag and the chunk.
constexpr LwUInt32 lt2dOUTLINEGLYPHBYTES = 16;
constexpr LwInt32 lt2dFONTTEXTURENAME = 32;

// These bracket an outline glyph in the order start, width, optional path with its chunk, path
// end, end.
enum : LwInt32 { lt2dGlyphTagStart = 2, lt2dGlyphTagEnd = 3, lt2dGlyphTagPath = 5, lt2dGlyphTagPathEnd = 6 };

// The null result also serves the bool readers, where returning it converts to false.
Lt2dFont *RefuseFont(const LwChar *pWhy) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Lt2dFont refused: %s", pWhy);
    return nullptr;
}

LwInt32 FontTextureSlots(const Lt2dFont *pFont) {
    LwInt32 n = 0;
    for (const LwTexture *pTexture : pFont->textures)
        n += pTexture ? 1 : 0;
    return n;
}

// Glyph indices in the maps name glyphs the font has; negatives are "none".
bool FontMapsFit(const Lt2dFont *pFont) {
    // Needs glyphCount, codeCount and both maps to be filled in already. Later lookups can then go
    // from a character to a glyph without meeting an index past the end.
    for (LwInt16 i : pFont->asciiMap)
        if (i >= pFont->glyphCount)
            return false;
    for (LwInt32 i = 0; i < pFont->codeCount; ++i)
        if (pFont->codeMap[i] >= pFont->glyphCount)
            return false;
    return true;
}

// Bitmap glyphs and their texture names, read into the font texture dictionary.
bool ReadBitmapGlyphs(Lt2dFont *pFont, LwStream *pStream, LwInt32 iGlyphs) {
    for (LwInt32 j = 0; j < iGlyphs; ++j) {
        LwReal reals[5];
        LwUInt8 index;
        if (!LwStreamReadReal(pStream, reals, sizeof reals) || LwStreamRead(pStream, &index, 1) != 1)
            return false;
        // The index selects one of the four texture slots in the pass at the end, so it is checked
        // before it is stored.
        if (index > 3)
            return RefuseFont("texture index above 3");
        // Asking for glyph j adds it to the list, after its bytes have been read. A stream that
        // ends early therefore costs no more glyphs than it delivered.
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        if (!pGlyph)
            return false;
        std::memcpy(pGlyph->uv, reals, sizeof pGlyph->uv);
        pGlyph->width = reals[4];
        pGlyph->textureIndex = index;
    }
    LwInt32 n;
    if (!LwStreamReadInt32(pStream, &n, 4))
        return false;
    // Each name fills one slot of the font's texture array, which the loop below writes by index.
    if (n < 0 || n > 4)
        return RefuseFont("more than four texture names");
    for (LwInt32 i = 0; i < n; ++i) {
        LwChar name[lt2dFONTTEXTURENAME];
        if (LwStreamRead(pStream, name, sizeof name) != sizeof name) {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        // Names fill a fixed field, and one without a terminator would otherwise be read past the
        // buffer.
        name[lt2dFONTTEXTURENAME - 1] = '\0';
        pFont->textures[i] = LwTextureRead(name, nullptr);   // a missing one leaves its slot empty
    }
    // The names follow the glyphs in the stream, so texture pointers can be set only in this
    // second pass. An index beyond the names read finds an empty slot and gives a null texture.
    for (LwInt32 j = 0; j < iGlyphs; ++j) {
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        pGlyph->texture = pFont->textures[pGlyph->textureIndex];
    }
    pFont->show = lt2dFontShowBitmap;
    return true;
}

// Reads one tagged record per glyph. The second tag decides the layout: a path tag means a path
// chunk comes next, otherwise the glyph, such as a space, has a width but no outline.
bool ReadOutlineGlyphs(Lt2dFont *pFont, LwStream *pStream, LwInt32 iGlyphs) {
    for (LwInt32 j = 0; j < iGlyphs; ++j) {
        LwInt32 iTag;
        LwReal fWidth;
        if (!LwStreamReadInt32(pStream, &iTag, 4) || !LwStreamReadReal(pStream, &fWidth, 4) ||
            !LwStreamReadInt32(pStream, &iTag, 4))
            return false;
        Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        if (!pGlyph)
            return false;
        pGlyph->width = fWidth;
        if (iTag == lt2dGlyphTagPath) {
            // The path is stored in the glyph as soon as it is read, so if the tag after it fails,
            // Lt2dFontDestroy still frees it.
            if (!LwStreamFindChunk(pStream, lt2dID_PATH, nullptr, nullptr) ||
                !(pGlyph->path = Lt2dPathStreamRead(pStream)) || !LwStreamReadInt32(pStream, &iTag, 4))
                return false;
        }
        // With or without a path the path end tag has been consumed by now, and this takes the end
        // tag.
        if (!LwStreamReadInt32(pStream, &iTag, 4))
            return false;
    }
    pFont->show = lt2dFontShowOutline;
    return true;
}

}  // namespace

// ---- Records -------------------------------------------------------------------------

Lt2dFont *FontCreate2d() {
    auto *pFont = static_cast<Lt2dFont *>(LwFreeListAlloc(&s_fontFreeList, lt2dFONTHINT));
    if (!pFont) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(Lt2dFont)));
        return nullptr;
    }
    *pFont = {};
    pFont->outline = 1;
    pFont->height = 1.0f;
    // Zeroed entries would send every character to glyph 0; -1 stands for no glyph.
    for (LwInt16 &i : pFont->asciiMap)
        i = -1;
    pFont->show = lt2dFontShowBitmap;
    pFont->glyphs = _lwSListCreate(sizeof(Lt2dFontGlyph), lt2dFONTHINT);
    // Without a glyph list the record goes back to the free list, so a caller gets a complete font
    // or null.
    if (!pFont->glyphs) {
        LwFreeListFree(&s_fontFreeList, pFont);
        return nullptr;
    }
    return pFont;
}

// Copes with a half-read font, since each part is freed according to what is there. The dictionary
// is not touched: a font listed in it has to be removed first, or _lt2dFontClose would destroy it
// a second time.
LwBool Lt2dFontDestroy(Lt2dFont *pFont) {
    if (!pFont)
        return 0;
    // Goes by the entries in the list and not by glyphCount, which may be larger after a failed
    // read. It also keeps _lt2dFontGlyph from growing the list here.
    const LwInt32 n = _lwSListGetNumEntries(pFont->glyphs);
    for (LwInt32 j = 0; j < n; ++j)
        Lt2dPathDestroy(_lt2dFontGlyph(pFont, j)->path);
    _lwSListDestroy(pFont->glyphs);
    LwFree(pFont->codeMap);
    // The font's slots hold the references; the texture pointers in the glyphs only borrow them.
    for (LwTexture *pTexture : pFont->textures)
        if (pTexture)
            LwTextureDestroy(pTexture);
    LwFreeListFree(&s_fontFreeList, pFont);
    return 1;
}

// Gets a glyph by index and grows the list with zeroed entries until the index exists. With two
// entries, index 4 adds three. The const font does not prevent this, so code that just wants to
// look has to check the count first.
Lt2dFontGlyph *_lt2dFontGlyph(const Lt2dFont *pFont, LwInt32 iIndex) {
    LwSList *pList = pFont->glyphs;
    while (iIndex >= _lwSListGetNumEntries(pList)) {
        auto *pNew = static_cast<Lt2dFontGlyph *>(_lwSListGetNewEntry(pList, lt2dFONTHINT));
        if (!pNew)
            return nullptr;
        *pNew = {};
    }
    // A negative index skips the loop and gives null.
    return iIndex < 0 ? nullptr : static_cast<Lt2dFontGlyph *>(_lwSListGetEntry(pList, iIndex));
}

// Finds the glyph for a character without growing the list. Codes below 128 use the ASCII map
// alone; others are looked up relative to codeBase, so with a base of 0x410 code 0x413 reads
// codeMap[3].
Lt2dFontGlyph *_lt2dFontGlyphOf(const Lt2dFont *pFont, LwInt32 iCode) {
    LwInt32 iIndex = -1;
    if (iCode >= 0 && iCode < 128)
        iIndex = pFont->asciiMap[iCode];
    else if (iCode - pFont->codeBase >= 0 && iCode - pFont->codeBase < pFont->codeCount)
        iIndex = pFont->codeMap[iCode - pFont->codeBase];
    // Covers characters without a glyph, and also a glyphCount that runs ahead of the entries
    // present.
    if (iIndex < 0 || iIndex >= pFont->glyphCount || iIndex >= _lwSListGetNumEntries(pFont->glyphs))
        return nullptr;
    return static_cast<Lt2dFontGlyph *>(_lwSListGetEntry(pFont->glyphs, iIndex));
}

// Notes which character a glyph stands for while a font is being built. Codes from 128 up wait in
// a scratch array shared by all fonts, so FontCompressIndex must run before another font is
// recorded. The code must not be negative, as it indexes the ASCII map directly, and glyphCount is
// left to the caller.
bool _lt2dFontRecordCode(Lt2dFont *pFont, LwInt32 iIndex, LwInt32 iCode) {
    Lt2dGlobals &g = lt2dGlobals;
    if (iIndex >= g.fontCodeScratchSize) {
        // Grows by 32 entries or up to the index, whichever is more: from 0, index 5 gives 32 and
        // index 100 gives 101.
        const LwInt32 iSize = g.fontCodeScratchSize + 32 > iIndex + 1 ? g.fontCodeScratchSize + 32 : iIndex + 1;
        auto *pGrown = static_cast<LwInt32 *>(LwRealloc(g.fontCodeScratch, sizeof(LwInt32) * size_t(iSize), lt2dFONTHINT));
        if (!pGrown)
            return false;
        // The new entries are undefined after the reallocation and must read as unused.
        for (LwInt32 i = g.fontCodeScratchSize; i < iSize; ++i)
            pGrown[i] = -1;
        g.fontCodeScratch = pGrown;
        g.fontCodeScratchSize = iSize;
    }
    if (!_lt2dFontGlyph(pFont, iIndex))
        return false;
    if (iCode < 128) {
        pFont->asciiMap[iCode] = LwInt16(iIndex);
    } else {
        pFont->fontFlags |= lt2dFontUnicode;
        g.fontCodeScratch[iIndex] = iCode;
    }
    return true;
}

// Turns the scratch codes into a map that covers the lowest to the highest code. If glyph 3 has
// 0x410 and glyph 5 has 0x413, the base is 0x410, the count 4 and the map 3, -1, -1, 5.
void FontCompressIndex(Lt2dFont *pFont) {
    Lt2dGlobals &g = lt2dGlobals;
    const LwInt32 n = pFont->glyphCount < g.fontCodeScratchSize ? pFont->glyphCount : g.fontCodeScratchSize;
    LwInt32 iLow = 0x7FFFFFFF, iHigh = -1;
    for (LwInt32 j = 0; j < n; ++j) {
        const LwInt32 c = g.fontCodeScratch[j];
        if (c > 0) {
            iLow = c < iLow ? c : iLow;
            iHigh = c > iHigh ? c : iHigh;
        }
    }
    // A font without codes from 128 up keeps the map it had.
    if (iHigh >= 0) {
        LwFree(pFont->codeMap);
        pFont->codeBase = iLow;
        pFont->codeCount = iHigh - iLow + 1;
        pFont->codeMap = static_cast<LwInt16 *>(LwMalloc(sizeof(LwInt16) * size_t(pFont->codeCount), lt2dFONTHINT));
        // A count of 0 keeps later lookups away from the missing map.
        if (!pFont->codeMap) {
            pFont->codeCount = 0;
        } else {
            for (LwInt32 i = 0; i < pFont->codeCount; ++i)
                pFont->codeMap[i] = -1;
            // When two glyphs claim the same code, the higher index wins.
            for (LwInt32 j = 0; j < n; ++j)
                if (g.fontCodeScratch[j] > 0)
                    pFont->codeMap[g.fontCodeScratch[j] - iLow] = LwInt16(j);
        }
    }
    // Resets the whole scratch array, including entries past this font's glyphs, so that no code
    // leaks into the next font.
    for (LwInt32 j = 0; j < g.fontCodeScratchSize; ++j)
        g.fontCodeScratch[j] = -1;
}

// Decodes one character from zero-terminated text; the lead byte gives a length of one to six
// bytes. On failure the length is -1 and the code is left unwritten, so callers must test the
// length first.
void FontDecodeUTF8(LwInt32 *pCode, const LwUInt8 *pBytes, LwInt32 *pLength) {
    const LwUInt8 b0 = pBytes[0];
    LwInt32 n;
    if (b0 < 0x80)
        n = 1;
    else if ((b0 & 0xE0) == 0xC0)
        n = 2;
    else if ((b0 & 0xF0) == 0xE0)
        n = 3;
    else if ((b0 & 0xF8) == 0xF0)
        n = 4;
    else if ((b0 & 0xFC) == 0xF8)
        n = 5;
    else if ((b0 & 0xFE) == 0xFC)
        n = 6;
    else {
        *pLength = -1;
        return;
    }
    if (n == 1) {
        *pCode = b0;
        *pLength = 1;
        return;
    }
    // A text ending inside a sequence gives no character.
    for (LwInt32 i = 1; i < n; ++i)
        if (pBytes[i] == 0) {
            *pLength = -1;
            return;
        }
    // Keeps the payload bits of the lead byte, then adds six per following byte. For C3 A9 the
    // mask is 0x1F, which leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    LwInt32 c = b0 & ((1 << (7 - n)) - 1);
    for (LwInt32 i = 1; i < n; ++i)
        c = (c << 6) | (pBytes[i] & 0x3F);
    *pCode = c;
    *pLength = n;
}

Lt2dFont *Lt2dFontSetIntergapSpacing(Lt2dFont *pFont, LwReal fSpacing) {
    pFont->intergapSpacing = fSpacing;
    return pFont;
}
LwInt32 Lt2dFontIsOutline(const Lt2dFont *pFont) { return pFont->outline; }
// Answers 1 for any font, whether or not lt2dFontUnicode is set in its flags.
LwInt32 Lt2dFontIsUnicode(const Lt2dFont *) { return 1; }
LwInt32 _lt2dFontGetCharacterSetCount(const Lt2dFont *pFont) { return pFont->glyphCount; }

// Lists the characters that have a glyph, from the ASCII map first and then from the code map. The
// array needs room for up to 128 + codeCount entries, since each mapped code is written, even
// where several share a glyph.
LwInt32 _lt2dFontGetCharacterSet(const Lt2dFont *pFont, LwInt32 *pCodes) {
    LwInt32 n = 0;
    for (LwInt32 c = 0; c < 128; ++c)
        if (pFont->asciiMap[c] >= 0)
            pCodes[n++] = c;
    for (LwInt32 i = 0; i < pFont->codeCount; ++i)
        if (pFont->codeMap[i] >= 0)
            pCodes[n++] = pFont->codeBase + i;
    return n;
}

// ---- Module and dictionary --------------------------------------------------------------

LwBool _lt2dFontOpen() {
    Lt2dGlobals &g = lt2dGlobals;
    LwFreeListCreateAndPreallocateSpace(sizeof(Lt2dFont), _lt2dFontFreeListBlockSize, 4, 0, &s_fontFreeList,
                                        lt2dFONTHINT);
    LwFreeListCreateAndPreallocateSpace(sizeof(Lt2dFontDictNode), _lt2dFontDictNodeFreeListBlockSize, 4, 0,
                                        &s_fontDictNodeFreeList, lt2dFONTHINT);
    // Stays 0 until the path buffer exists, so the capacity matches the buffer if the allocation
    // fails.
    g.fontPathCapacity = 0;
    g.fontPath = static_cast<LwChar *>(LwMalloc(81, 0x1040190));
    if (!g.fontPath)
        return 0;
    g.fontPathCapacity = 81;
    std::strcpy(g.fontPath, "fonts\\");
    // Prepares indices for 64 quads of four vertices, two triangles each. Quad 1 starts at vertex
    // 4 and gets 4, 6, 7 and 4, 7, 5.
    for (LwInt32 k = 0; k < 64; ++k) {
        const LwUInt16 f = LwUInt16(4 * k);
        const LwUInt16 quad[6] = {f, LwUInt16(f + 2), LwUInt16(f + 3), f, LwUInt16(f + 3), LwUInt16(f + 1)};
        std::memcpy(g.quadIndices + 6 * k, quad, sizeof quad);
    }
    g.fontDictionary = nullptr;
    // Both names start on the same dictionary; the default is remembered separately because the
    // current one can be replaced.
    g.fontTexDictDefault = g.fontTexDictCurrent = LwTexDictionaryCreate();
    g.fontCodeScratch = nullptr;
    g.fontCodeScratchSize = 0;
    g.fontReadCallBack = FontDefaultRead;
    return 1;
}

// Destroys the fonts still in the dictionary before the free lists they return to. Fonts that were
// never added, or were removed again, have to be destroyed by their owner before this runs.
void _lt2dFontClose() {
    Lt2dGlobals &g = lt2dGlobals;
    for (Lt2dFontDictNode *pNode = g.fontDictionary; pNode;) {
        // Read before the node goes back to its free list.
        Lt2dFontDictNode *pNext = pNode->next;
        LwFree(pNode->name);
        Lt2dFontDestroy(pNode->font);
        LwFreeListFree(&s_fontDictNodeFreeList, pNode);
        pNode = pNext;
    }
    g.fontDictionary = nullptr;
    // A dictionary installed through Lt2dFontTexDictionarySet is not destroyed here and stays with
    // whoever made it.
    if (g.fontTexDictDefault)
        LwTexDictionaryDestroy(g.fontTexDictDefault);
    g.fontTexDictDefault = g.fontTexDictCurrent = nullptr;
    LwFreeListDestroy(&s_fontFreeList);
    LwFreeListDestroy(&s_fontDictNodeFreeList);
    LwFree(g.fontCodeScratch);
    g.fontCodeScratch = nullptr;
    g.fontCodeScratchSize = 0;
    LwFree(g.fontPath);
    g.fontPath = nullptr;
    g.fontPathCapacity = 0;
}

Lt2dFont *Lt2dFontRead(const LwChar *pName) { return lt2dGlobals.fontReadCallBack(pName); }

// The pointer is stored unchecked and Lt2dFontRead calls it directly, so it must not be null when
// a font is read.
LwBool Lt2dFontSetReadCallBack(Lt2dFontReadCallBack fpCallBack) {
    lt2dGlobals.fontReadCallBack = fpCallBack;
    return 1;
}

Lt2dFontReadCallBack Lt2dFontGetReadCallBack() { return lt2dGlobals.fontReadCallBack; }

// Copies the path into a buffer that grows when needed and is not shrunk. Success returns the
// caller's own pointer, not the copy; null means that the path was null or memory ran out, and
// then the old path stays in force.
const LwChar *Lt2dFontSetPath(const LwChar *pPath) {
    Lt2dGlobals &g = lt2dGlobals;
    if (!pPath)
        return nullptr;
    const size_t uLength = std::strlen(pPath);
    if (size_t(g.fontPathCapacity) < uLength + 1) {
        auto *pGrown = static_cast<LwChar *>(LwRealloc(g.fontPath, uLength + 1, 0x1040190));
        if (!pGrown)
            return nullptr;
        g.fontPath = pGrown;
        g.fontPathCapacity = LwInt32(uLength + 1);
    }
    std::memcpy(g.fontPath, pPath, uLength + 1);
    return pPath;
}

// Takes the font over under a private copy of the name, and _lt2dFontClose destroys it later. On
// null nothing was added and the font still belongs to the caller.
Lt2dFont *_lt2dFontDictionaryAddFont(Lt2dFont *pFont, const LwChar *pName) {
    // A duplicate name is reported but still added. As new nodes go to the front, lookups find the
    // newer font until it is removed.
    if (_lt2dFontDictionaryLookup(pName))
        _lwdbsprintf("Font is already in dictionary");
    auto *pNode = static_cast<Lt2dFontDictNode *>(LwFreeListAlloc(&s_fontDictNodeFreeList, lt2dFONTHINT));
    const size_t uLength = std::strlen(pName);
    auto *pCopy = pNode ? static_cast<LwChar *>(LwMalloc(uLength + 1, lt2dFONTHINT)) : nullptr;
    // Covers both failures: without a node the name was not allocated either.
    if (!pCopy) {
        if (pNode)
            LwFreeListFree(&s_fontDictNodeFreeList, pNode);
        return nullptr;
    }
    std::memcpy(pCopy, pName, uLength + 1);
    *pNode = {pCopy, pFont, lt2dGlobals.fontDictionary};
    lt2dGlobals.fontDictionary = pNode;
    return pFont;
}

// Unlinks the first node that holds the font and hands the font back undestroyed; from here on the
// caller owns it.
Lt2dFont *_lt2dFontDictionaryRemoveFont(Lt2dFont *pFont) {
    // Walking the links rather than the nodes lets the head be removed like any other node.
    for (Lt2dFontDictNode **ppNode = &lt2dGlobals.fontDictionary; *ppNode; ppNode = &(*ppNode)->next) {
        Lt2dFontDictNode *pNode = *ppNode;
        if (pNode->font != pFont)
            continue;
        *ppNode = pNode->next;
        LwFree(pNode->name);
        LwFreeListFree(&s_fontDictNodeFreeList, pNode);
        return pFont;
    }
    _lwdbsprintf("Tried to remove font from dictionary when font was not in dictionary");
    return nullptr;
}

// Names are compared exactly, including case.
Lt2dFontDictNode *_lt2dFontDictionaryLookup(const LwChar *pName) {
    for (Lt2dFontDictNode *pNode = lt2dGlobals.fontDictionary; pNode; pNode = pNode->next)
        if (std::strcmp(pNode->name, pName) == 0)
            return pNode;
    return nullptr;
}

Lt2dFont *Lt2dFontGetFont(const LwChar *pName) {
    Lt2dFontDictNode *pNode = _lt2dFontDictionaryLookup(pName);
    return pNode ? pNode->font : nullptr;
}

// Returns the dictionary just set, not the former one; to restore the former, fetch it with
// Lt2dFontTexDictionaryGet beforehand.
LwTexDictionary *Lt2dFontTexDictionarySet(LwTexDictionary *pDict) { return lt2dGlobals.fontTexDictCurrent = pDict; }
LwTexDictionary *Lt2dFontTexDictionaryGet() { return lt2dGlobals.fontTexDictCurrent; }

// ---- Chunk ----------------------------------------------------------------------------------

LwUInt32 Lt2dFontStreamGetSize(const Lt2dFont *pFont) {
    // Must add up to what Lt2dFontStreamWrite puts after the header, as the result goes into that
    // header. A bitmap font with two glyphs, no code map and one texture takes 292 + 42 + 4 + 32 =
    // 370 bytes.
    if (!pFont)
        return 0;
    // Takes the smaller count so that _lt2dFontGlyph finds entries and does not add blank ones
    // while the font is being measured.
    const LwInt32 n = pFont->glyphCount < _lwSListGetNumEntries(pFont->glyphs) ? pFont->glyphCount
                                                                                 : _lwSListGetNumEntries(pFont->glyphs);
    LwUInt32 uSize = lt2dFONTHEAD + 2 * LwUInt32(pFont->codeCount > 0 ? pFont->codeCount : 0);
    if (pFont->outline) {
        for (LwInt32 j = 0; j < n; ++j) {
            const Lt2dPath *pPath = _lt2dFontGlyph(pFont, j)->path;
            // A path adds its tag, its own chunk header and its data.
            uSize += lt2dOUTLINEGLYPHBYTES + (pPath ? 4 + lwCHUNKHEADERSIZE + Lt2dPathStreamGetSize(pPath) : 0);
        }
    } else {
        uSize += lt2dBITMAPGLYPHBYTES * LwUInt32(n) + 4 + lt2dFONTTEXTURENAME * LwUInt32(FontTextureSlots(pFont));
    }
    return uSize;
}

Lt2dFont *Lt2dFontStreamWrite(Lt2dFont *pFont, LwStream *pStream) {
    if (!pFont || !pStream)
        return nullptr;
    const LwInt32 n = pFont->glyphCount < _lwSListGetNumEntries(pFont->glyphs) ? pFont->glyphCount
                                                                                 : _lwSListGetNumEntries(pFont->glyphs);
    const LwInt32 head[2] = {lt2dFONTVERSION, pFont->outline};
    const LwReal reals[3] = {pFont->height, pFont->baseline, pFont->intergapSpacing};
    // Writes the clamped glyph count, so the stream promises no more glyphs than follow.
    const LwInt32 words[4] = {pFont->fontFlags, pFont->codeBase, n, pFont->codeCount};
    if (!_lwStreamWriteChunkHeader(pStream, lt2dID_FONT, Lt2dFontStreamGetSize(pFont)) ||
        !LwStreamWriteInt32(pStream, head, sizeof head) || !LwStreamWriteReal(pStream, reals, sizeof reals) ||
        !LwStreamWriteInt32(pStream, words, sizeof words))
        return nullptr;
    // The code map goes ahead of the ASCII map, the order in which Lt2dFontStreamRead takes them.
    if (pFont->codeCount > 0 &&
        !LwStreamWriteInt16(pStream, pFont->codeMap, 2 * LwUInt32(pFont->codeCount)))
        return pFont;
    if (!LwStreamWriteInt16(pStream, pFont->asciiMap, sizeof pFont->asciiMap))
        return pFont;
    for (LwInt32 j = 0; j < n; ++j) {
        const Lt2dFontGlyph *pGlyph = _lt2dFontGlyph(pFont, j);
        if (pFont->outline) {
            const LwInt32 start = lt2dGlyphTagStart, path = lt2dGlyphTagPath, pathEnd = lt2dGlyphTagPathEnd,
                          end = lt2dGlyphTagEnd;
            if (!LwStreamWriteInt32(pStream, &start, 4) || !LwStreamWriteReal(pStream, &pGlyph->width, 4) ||
                (pGlyph->path && (!LwStreamWriteInt32(pStream, &path, 4) ||
                                  !Lt2dPathStreamWrite(pGlyph->path, pStream))) ||
                !LwStreamWriteInt32(pStream, &pathEnd, 4) || !LwStreamWriteInt32(pStream, &end, 4))
                return pFont;
        } else {
            const LwReal glyph[5] = {pGlyph->uv[0], pGlyph->uv[1], pGlyph->uv[2], pGlyph->uv[3], pGlyph->width};
            if (!LwStreamWriteReal(pStream, glyph, sizeof glyph) || !LwStreamWrite(pStream, &pGlyph->textureIndex, 1))
                return pFont;
        }
    }
    if (!pFont->outline) {
        const LwInt32 iSlots = FontTextureSlots(pFont);
        if (!LwStreamWriteInt32(pStream, &iSlots, 4))
            return pFont;
        for (LwInt32 i = 0; i < iSlots; ++i) {
            // Zeroed so that the rest of the field is defined in the stream. At most 31 characters
            // are copied, which leaves the terminator in place.
            LwChar name[lt2dFONTTEXTURENAME] = {};
            if (pFont->textures[i])
                std::memcpy(name, pFont->textures[i]->name, strnlen(pFont->textures[i]->name, sizeof name - 1));
            if (!LwStreamWrite(pStream, name, sizeof name))
                return pFont;
        }
    }
    return pFont;
}

// Expects the stream just past the font's chunk header. The font is filled in step by step, and
// each failing branch ends up at the shared clean-up below because bRead is still false.
Lt2dFont *Lt2dFontStreamRead(LwStream *pStream) {
    Lt2dFont *pFont = FontCreate2d();
    if (!pFont)
        return nullptr;
    LwInt32 version;
    LwInt32 words[2];
    LwReal reals[3];
    LwInt32 counts[4];
    bool bRead = false;
    if (!LwStreamReadInt32(pStream, &version, 4)) {
    } else if (version <= 0xFFFFFF) {
        _lwErrorRecord(E_LW_BADVERSION);
        _lwdbsprintf("Old version font found. Font cannot be read.");
    } else if (LwStreamReadInt32(pStream, words, 4) && LwStreamReadReal(pStream, reals, sizeof reals) &&
               LwStreamReadInt32(pStream, counts, sizeof counts)) {
        pFont->outline = words[0];
        pFont->height = reals[0];
        pFont->baseline = reals[1];
        pFont->intergapSpacing = reals[2];
        pFont->fontFlags = counts[0];
        pFont->codeBase = counts[1];
        const LwInt32 iGlyphs = counts[2], iCodes = counts[3];
        const LwUInt32 uGlyphBytes = pFont->outline ? lt2dOUTLINEGLYPHBYTES : lt2dBITMAPGLYPHBYTES;
        const LwUInt32 uLeft = _lwStreamBytesLeft(pStream);
        // Glyph indices are 16-bit signed, hence the limit of 0x7FFF. The sum is done in 64 bits
        // so that it cannot wrap, and 256 is the ASCII map: two bitmap glyphs and ten codes need
        // 42 + 20 + 256 = 318 bytes left.
        if (iGlyphs < 0 || iCodes < 0 || iGlyphs > 0x7FFF || iCodes > 0x10000 ||
            uint64_t(iGlyphs) * uGlyphBytes + 2 * uint64_t(iCodes) + 256 > uLeft) {
            RefuseFont("glyph or code count beyond the chunk");
        } else if (iCodes > 0 &&
                   !(pFont->codeMap = static_cast<LwInt16 *>(_lwStreamReadAllocated(pStream, 2 * LwUInt32(iCodes), lt2dFONTHINT)))) {
        } else {
            // The block was read as raw bytes, so its entries still have to be put into native
            // byte order before they are compared.
            if (pFont->codeMap)
                LwMemNative16(pFont->codeMap, 2 * LwUInt32(iCodes));
            // The counts are set once the map is in place, so a font that fails earlier has no
            // count without a map. FontMapsFit needs both.
            pFont->codeCount = iCodes;
            pFont->glyphCount = iGlyphs;
            if (!LwStreamReadInt16(pStream, pFont->asciiMap, sizeof pFont->asciiMap)) {
            } else if (!FontMapsFit(pFont)) {
                RefuseFont("code map entry past the glyphs");
            } else if (pFont->outline) {
                bRead = ReadOutlineGlyphs(pFont, pStream, iGlyphs);
            } else {
                // Texture names are to be resolved in the font dictionary. The caller's dictionary
                // is put back whether or not the glyphs could be read.
                LwTexDictionary *pSaved = LwTexDictionaryGetCurrent();
                LwTexDictionarySetCurrent(lt2dGlobals.fontTexDictCurrent);
                bRead = ReadBitmapGlyphs(pFont, pStream, iGlyphs);
                LwTexDictionarySetCurrent(pSaved);
            }
        }
    }
    if (!bRead) {
        // Frees whatever was read so far: code map, paths, textures and glyph list.
        Lt2dFontDestroy(pFont);
        return nullptr;
    }
    return pFont;
}
