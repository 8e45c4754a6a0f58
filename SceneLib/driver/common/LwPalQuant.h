// Palette quantization: colours are counted in a 16-way tree (one bit of
// red, green, blue and alpha per level), then the colour space is cut into
// at most 256 boxes of least summed variance, in a space where red and blue
// weigh less than green and alpha. The quantizer lives in caller memory:
// init, add images, resolve once, match, term.
#pragma once

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwFreeList;
struct LwImage;

struct _lwPalQuantLeafNode {
    LwReal weight;
    LwReal sumRed, sumGreen, sumBlue, sumAlpha;  // weighted colour space
    LwReal variance;
    LwUInt8 paletteIndex;
};

struct _lwPalQuantOctNode {
    _lwPalQuantLeafNode stats;
    _lwPalQuantOctNode *children[16];  // null where no colour was added
};

struct _lwPalQuantRGBABox {
    LwInt32 lower[4], upper[4];  // red, green, blue, alpha tree cells, [lower, upper)
};

struct LwPalQuant {
    _lwPalQuantRGBABox boxes[256];
    LwReal boxVariance[256];
    _lwPalQuantLeafNode boxStats[256];
    _lwPalQuantOctNode *treeRoot;
    LwFreeList *nodeFreeList;
};

// Depths 1 to 8; another is refused (0, E_LW_RANGE). Takes effect at the next init.
LwInt32 LwPalQuantSetMaxDepth(LwInt32 iDepth);
LwInt32 LwPalQuantGetMaxDepth();
LwBool LwPalQuantInit(LwPalQuant *pQuant);
// 0 when a node cannot be allocated; the colours added before stay counted.
LwBool LwPalQuantAddImage(LwPalQuant *pQuant, const LwImage *pImage, LwReal fWeight);
// Entries produced; a maximum outside 1-256 is refused (0, E_LW_RANGE).
LwInt32 LwPalQuantResolvePalette(LwRGBA *pPalette, LwInt32 iMaxCols, LwPalQuant *pQuant);
// With depth 4 and packing 1, two indices share a byte: even pixels low nibble, odd high.
// A colour never added takes the nearest existing branch of the tree.
LwBool LwPalQuantMatchImage(LwUInt8 *pDstPixels, LwInt32 iDstStride, LwInt32 iDstDepth, LwInt32 iDstPacking,
                            const LwPalQuant *pQuant, const LwImage *pImage);
LwBool LwPalQuantTerm(LwPalQuant *pQuant);
