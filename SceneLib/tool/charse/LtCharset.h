// Character sets: a 128 x 128 texture holding a built-in two-colour 8 x 14
// bitmap font, and text printed with it as screen-space quads onto the
// current camera's raster, either at once or collected in a process-wide
// buffer of 1024 characters drawn in one indexed draw when flushed.
#pragma once

#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwRaster;

// The font's layout (the same for every character set).
struct CharsetLayout {
    LwInt32 glyphWidth, glyphHeight;
    LwInt32 cellWidth, cellHeight;
    LwInt32 glyphCount;
    LwInt32 cellsPerRow, cellRows;
};

constexpr LwInt32 ltCHARSETBUFFERCHARS = 1024;

// The print buffer, open between LtCharsetOpen and LtCharsetClose.
struct LtCharsetBuffer {
    LwInt32 bufferOpen;
    LwRaster *bufferedCharset;  // the set of the pending characters, null when none
    LwInt32 bufferedCount;
    _LwNull2DVertex *bufferVertices;  // 4 per character
    LwUInt16 *bufferIndices;          // 6 per character
};
extern LtCharsetBuffer _ltgBuffer;

LwInt32 LtCharsetOpen();
void LtCharsetClose();
LwRaster *LtCharsetCreate(const LwRGBA *pForeground, const LwRGBA *pBackground);
LwRaster *LtCharsetSetColors(LwRaster *pCharset, const LwRGBA *pForeground, const LwRGBA *pBackground);
LwInt32 LtCharsetDestroy(LwRaster *pCharset);
LwRaster *LtCharsetGetDesc(LwRaster *pCharset, CharsetLayout *pDesc);
const LwUInt8 *_ltCharsetClassicFontGet(CharsetLayout *pDesc, LwInt32 *pSize);
LwRaster *LtCharsetPrint(LwRaster *pCharset, const LwChar *pText, LwInt32 iX, LwInt32 iY, float fScale);
LwRaster *LtCharsetPrintBuffered(LwRaster *pCharset, const LwChar *pText, LwInt32 iX, LwInt32 iY, LwInt32 iHide,
                                 float fScale);
LwInt32 LtCharsetBufferFlush();

// Writes the quads of the first uLength characters; answers how many.
LwInt32 CharsetProcessString(const LwChar *pText, LwUInt32 uLength, const LwRaster *pCharset, LwInt32 iX, LwInt32 iY,
                             _LwNull2DVertex *pVertices, LwUInt16 *pIndices, LwUInt16 uFirstVertex, LwInt32 iHide,
                             float fScale);
