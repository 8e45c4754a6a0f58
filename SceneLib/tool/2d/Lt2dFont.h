// Fonts: bitmap glyphs (a box of one of four textures) or outline glyphs (a
// path, stroked), addressed by 8-bit or 16-bit codes; the font chunk (409),
// the metrics-file reader, the font dictionary of names, and text measuring,
// flow and drawing. Every count and index a reader takes is checked against
// what the font and the stream hold.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

struct LwSList;
struct LwTexture;
struct LwTexDictionary;

enum Lt2dFontFlag : LwInt32 { lt2dFontUnicode = 0x2 };

struct Lt2dFontGlyph {
    LwReal width;          // advance, in glyph heights
    LwTexture *texture;
    LwReal uv[4];          // left u, top v, right u, bottom v
    Lt2dPath *path;        // owned
    LwUInt8 textureIndex;  // 0 to 3
};

typedef Lt2dFont *(*Lt2dFontShowFn)(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen,
                                    Lt2dBrush *pBrush);

struct Lt2dFont {
    LwInt32 outline;
    LwReal height;
    LwReal baseline;
    LwReal intergapSpacing;
    LwInt32 fontFlags;
    LwTexture *textures[4];
    LwInt16 asciiMap[128];
    LwInt32 codeBase;
    LwInt32 codeCount;
    LwInt16 *codeMap;
    LwInt32 glyphCount;
    LwSList *glyphs;       // of Lt2dFontGlyph
    Lt2dFontShowFn show;
};

struct Lt2dFontDictNode {
    LwChar *name;
    Lt2dFont *font;
    Lt2dFontDictNode *next;
};

constexpr LwUInt32 lt2dID_FONT = 409;
constexpr LwInt32 lt2dFONTVERSION = 0x01000001;

extern LwInt32 _lt2dFontFreeListBlockSize;
extern LwInt32 _lt2dFontDictNodeFreeListBlockSize;
void Lt2dFontSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
void Lt2dFontDictNodeSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

Lt2dFont *Lt2dFontRead(const LwChar *pName);
LwBool Lt2dFontSetReadCallBack(Lt2dFontReadCallBack fpCallBack);
Lt2dFontReadCallBack Lt2dFontGetReadCallBack();
const LwChar *Lt2dFontSetPath(const LwChar *pPath);
Lt2dFont *FontDefaultRead(const LwChar *pName);
Lt2dFont *FontCreate2d();
LwBool Lt2dFontDestroy(Lt2dFont *pFont);
LwUInt32 Lt2dFontStreamGetSize(const Lt2dFont *pFont);
Lt2dFont *Lt2dFontStreamWrite(Lt2dFont *pFont, LwStream *pStream);
Lt2dFont *Lt2dFontStreamRead(LwStream *pStream);   // after the header of a 409 chunk
Lt2dFont *Lt2dFontSetIntergapSpacing(Lt2dFont *pFont, LwReal fSpacing);
LwInt32 Lt2dFontIsOutline(const Lt2dFont *pFont);
LwInt32 Lt2dFontIsUnicode(const Lt2dFont *pFont);   // 1 for every font
LwInt32 _lt2dFontGetCharacterSetCount(const Lt2dFont *pFont);
LwInt32 _lt2dFontGetCharacterSet(const Lt2dFont *pFont, LwInt32 *pCodes);   // room for the glyph count
Lt2dFont *_lt2dFontDictionaryAddFont(Lt2dFont *pFont, const LwChar *pName);
Lt2dFont *_lt2dFontDictionaryRemoveFont(Lt2dFont *pFont);
Lt2dFontDictNode *_lt2dFontDictionaryLookup(const LwChar *pName);
Lt2dFont *Lt2dFontGetFont(const LwChar *pName);
LwTexDictionary *Lt2dFontTexDictionarySet(LwTexDictionary *pDict);
LwTexDictionary *Lt2dFontTexDictionaryGet();
LwBool _lt2dFontOpen();
void _lt2dFontClose();

// Length -1 (code unchanged) for a first byte that starts no sequence.
void FontDecodeUTF8(LwInt32 *pCode, const LwUInt8 *pBytes, LwInt32 *pLength);
void FontCompressIndex(Lt2dFont *pFont);
// The glyph of a code, or null.
Lt2dFontGlyph *_lt2dFontGlyphOf(const Lt2dFont *pFont, LwInt32 iCode);
Lt2dFontGlyph *_lt2dFontGlyph(const Lt2dFont *pFont, LwInt32 iIndex);
// Records glyph iIndex's code in the maps being built (grows the glyph list).
bool _lt2dFontRecordCode(Lt2dFont *pFont, LwInt32 iIndex, LwInt32 iCode);

// ---- Text -------------------------------------------------------------------------

LwReal Lt2dFontGetStringWidth(const Lt2dFont *pFont, const LwChar *pText, LwReal fHeight);
const Lt2dFont *_lt2dFontGetStringInfo(const Lt2dFont *pFont, const LwChar *pText, LwReal *pWidth, LwInt32 *pCount);
LwInt32 Lt2dFontHasCharacter(const Lt2dFont *pFont, const LwChar *pText);
LwReal Lt2dFontGetHeight(const Lt2dFont *pFont);
Lt2dFont *Lt2dFontShow(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush);
Lt2dFont *lt2dFontShowBitmap(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush);
Lt2dFont *lt2dFontShowOutline(Lt2dFont *pFont, const LwChar *pText, LwReal fHeight, LwV2d *pPen, Lt2dBrush *pBrush);
Lt2dFont *Lt2dFontFlow(Lt2dFont *pFont, LwChar *pText, LwReal fHeight, const Lt2dBBox *pBox, LwInt32 iJustify,
                       Lt2dBrush *pBrush);
