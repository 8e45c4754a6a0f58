// The octree palette quantizer: colour counting, node totals, variance-
// minimising box cuts, palette resolution and index matching.

#include "SceneLib/driver/common/LwPalQuant.h"

#include <initializer_list>

#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Red and blue count less than green and alpha.
constexpr LwReal lwREDFACTOR = 0.5093697f;
constexpr LwReal lwBLUEFACTOR = 0.19420783f;

// Bits kept per channel, which is also the number of tree levels below the root. One value serves
// all quantizers, and LwPalQuantInit builds splice from it, so it must not change between that
// call and the last match.
LwInt32 QuantDepth = 6;
// Spreads a channel value's bits four apart, top kept bit lowest, so that four channels interleave
// into one nibble per tree level.
uint64_t splice[256];

using Node = _lwPalQuantOctNode;
using Stats = _lwPalQuantLeafNode;

// Scales channel bytes to 0..1 and then by the channel's factor, so plain squared distances
// already count red and blue less. RepresentativeColor divides the factors out again.
void Weighted(const LwInt32 aBytes[4], LwReal aOut[4]) {
    aOut[0] = aBytes[0] / 255.0f * lwREDFACTOR;
    aOut[1] = aBytes[1] / 255.0f;
    aOut[2] = aBytes[2] / 255.0f * lwBLUEFACTOR;
    aOut[3] = aBytes[3] / 255.0f;
}

// The lowest nibble picks the root's child and each higher nibble one level further down, with red
// as bit 3 and alpha as bit 0. At depth 6, red 128 with the rest zero gives 32 after the shift,
// splice[32] is 1, and the address is 8: child 8 at the root, child 0 below.
uint64_t GetOctAdr(const LwRGBA &c) {
    LwInt32 s = 8 - QuantDepth;
    return splice[c.red >> s] << 3 | splice[c.green >> s] << 2 | splice[c.blue >> s] << 1 | splice[c.alpha >> s];
}

// A fresh node has no children and zero sums, which the adding code relies on. Null means that the
// free list had no memory to give.
Node *NewNode(LwFreeList *pList) {
    auto *pNode = static_cast<Node *>(LwFreeListAlloc(pList, 0x30411));
    if (pNode) {
        *pNode = Node{};
    }
    return pNode;
}

// The squared error gained by merging two groups: the squared distance of their means times wx *
// wy / (wx + wy). Weights 1 and 3 with means 0.2 apart in one channel give 0.04 / (1 + 1/3) =
// 0.03. An empty group adds nothing and must not reach the divisions.
LwReal MeanDistanceTerm(const Stats &x, const Stats &y) {
    if (!(x.weight > 0 && y.weight > 0)) {
        return 0;
    }
    LwReal dr = x.sumRed / x.weight - y.sumRed / y.weight;
    LwReal dg = x.sumGreen / x.weight - y.sumGreen / y.weight;
    LwReal db = x.sumBlue / x.weight - y.sumBlue / y.weight;
    LwReal da = x.sumAlpha / x.weight - y.sumAlpha / y.weight;
    return (dr * dr + dg * dg + db * db + da * da) / (1 / x.weight + 1 / y.weight);
}

void StatsAdd(Stats *pDest, const Stats &x, const Stats &y) {
    // Computed before any field is written, because callers pass the destination as x as well. The
    // variance here is a weighted sum of squared errors, not divided by the weight.
    LwReal fVariance = x.variance + y.variance + MeanDistanceTerm(x, y);
    pDest->weight = x.weight + y.weight;
    pDest->sumRed = x.sumRed + y.sumRed;
    pDest->sumGreen = x.sumGreen + y.sumGreen;
    pDest->sumBlue = x.sumBlue + y.sumBlue;
    pDest->sumAlpha = x.sumAlpha + y.sumAlpha;
    pDest->variance = fVariance;
}

// iLevel counts the levels left below the node: QuantDepth at the root, 0 at a leaf.
void CalcNodeWeights(Node *pNode, const LwInt32 aOrigin[4], LwInt32 iLevel) {
    Stats &s = pNode->stats;
    if (iLevel == 0) {
        if (s.weight > 0) {
            // Until now the leaf's variance held the plain sum of weighted squares; taking off the
            // squared sums over the weight leaves the error about the mean. This must come before
            // the origin is added to the sums below, as the squares were taken without it.
            LwReal fSpread = s.variance - (s.sumRed * s.sumRed + s.sumGreen * s.sumGreen + s.sumBlue * s.sumBlue +
                                           s.sumAlpha * s.sumAlpha) / s.weight;
            // Rounding can push a spread near zero below it.
            s.variance = fSpread > 0 ? fSpread : 0;
        }
        LwReal aPlace[4];
        Weighted(aOrigin, aPlace);
        // The sums so far cover only the low bits the tree drops, so the cell's origin is added
        // once per unit of weight. A second pass over the same leaf would add it again, so a
        // filled tree is resolved once.
        s.sumRed += s.weight * aPlace[0];
        s.sumGreen += s.weight * aPlace[1];
        s.sumBlue += s.weight * aPlace[2];
        s.sumAlpha += s.weight * aPlace[3];
        return;
    }
    s = Stats{};
    // Origins here are in byte units: at depth 6 the root's children lie 1 << 7 = 128 apart and
    // the leaves 1 << 2 = 4 apart.
    LwInt32 iShift = iLevel - 1 + 8 - QuantDepth;
    for (LwInt32 i = 0; i < 16; ++i) {
        if (Node *pChild = pNode->children[i]) {
            LwInt32 aChild[4] = {aOrigin[0] + ((i >> 3 & 1) << iShift), aOrigin[1] + ((i >> 2 & 1) << iShift),
                                 aOrigin[2] + ((i >> 1 & 1) << iShift), aOrigin[3] + ((i & 1) << iShift)};
            CalcNodeWeights(pChild, aChild, iLevel - 1);
            StatsAdd(&s, s, pChild->stats);
        }
    }
}

// Cells [origin, origin + (1 << level)) per channel against the box.
void AddVolume(const Node *pNode, const LwInt32 aOrigin[4], LwInt32 iLevel, const _lwPalQuantRGBABox &box,
               Stats *pResult) {
    // A node outside the box on any channel is dropped, one wholly inside adds its ready total,
    // and only one cut by the border is descended into. A leaf is one cell wide and the bounds are
    // whole cells, so recursion ends at level 0 at the latest.
    bool bInside = true;
    for (LwInt32 c = 0; c < 4; ++c) {
        LwInt32 iEnd = aOrigin[c] + (1 << iLevel);
        if (iEnd <= box.lower[c] || aOrigin[c] >= box.upper[c]) {
            return;
        }
        bInside = bInside && aOrigin[c] >= box.lower[c] && iEnd <= box.upper[c];
    }
    if (bInside) {
        StatsAdd(pResult, *pResult, pNode->stats);
        return;
    }
    for (LwInt32 i = 0; i < 16; ++i) {
        if (const Node *pChild = pNode->children[i]) {
            LwInt32 iStep = 1 << (iLevel - 1);
            LwInt32 aChild[4] = {aOrigin[0] + (i >> 3 & 1) * iStep, aOrigin[1] + (i >> 2 & 1) * iStep,
                                 aOrigin[2] + (i >> 1 & 1) * iStep, aOrigin[3] + (i & 1) * iStep};
            AddVolume(pChild, aChild, iLevel - 1, box, pResult);
        }
    }
}

// Reads the totals CalcNodeWeights leaves in the nodes, so that must have run first. Box bounds
// count cells, 0 to 1 << QuantDepth, not byte values.
Stats BoxStats(const Node *pRoot, const _lwPalQuantRGBABox &box) {
    Stats result = {};
    const LwInt32 aZero[4] = {0, 0, 0, 0};
    AddVolume(pRoot, aZero, QuantDepth, box, &result);
    return result;
}

// Halves the range towards the side with the larger error instead of trying each plane, so the
// result is the best of the planes visited. Returns the summed error of the two halves; if no
// plane improves on the whole box, it returns the whole's variance and leaves aCut untouched. The
// whole must be the stats of this same box.
LwReal FindBestCut(const Node *pRoot, const _lwPalQuantRGBABox &box, LwInt32 iChannel, LwInt32 aCut[4],
                   const Stats &whole) {
    LwReal fBest = whole.variance;
    LwInt32 lo = box.lower[iChannel], hi = box.upper[iChannel];
    while (hi - lo > 1) {
        LwInt32 mid = lo + (hi - lo) / 2;
        _lwPalQuantRGBABox lower = box;
        lower.upper[iChannel] = mid;
        Stats l = BoxStats(pRoot, lower);
        Stats u = {};
        u.weight = whole.weight - l.weight;
        u.sumRed = whole.sumRed - l.sumRed;
        u.sumGreen = whole.sumGreen - l.sumGreen;
        u.sumBlue = whole.sumBlue - l.sumBlue;
        u.sumAlpha = whole.sumAlpha - l.sumAlpha;
        // StatsAdd solved for the upper half, which saves a second walk of the tree.
        u.variance = whole.variance - l.variance - MeanDistanceTerm(l, u);
        // A plane with all the weight on one side is no cut; the search goes on in the side that
        // holds the weight.
        if (l.weight != 0 && u.weight != 0) {
            if (l.variance + u.variance < fBest) {
                fBest = l.variance + u.variance;
                aCut[iChannel] = mid;
            }
            if (l.variance < u.variance) {
                lo = mid;
            } else {
                hi = mid;
            }
        } else if (u.weight == 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return fBest;
}

LwUInt8 ChannelByte(LwReal fMean) {
    LwInt32 v = _lwRealToInt32(fMean * 255.99f);
    // Without the clamp, a mean that rounding pushed slightly out of 0..1 could wrap in the byte
    // cast, -1 becoming 255.
    return LwUInt8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The weight must not be zero, as the means are divided by it.
LwRGBA RepresentativeColor(const Stats &s) {
    return {ChannelByte(s.sumRed / s.weight / lwREDFACTOR), ChannelByte(s.sumGreen / s.weight),
            ChannelByte(s.sumBlue / s.weight / lwBLUEFACTOR), ChannelByte(s.sumAlpha / s.weight)};
}

// Leaves exist only where a pixel was added, so this counts the distinct colours at the current
// depth.
LwInt32 CountLeaves(const Node *pNode, LwInt32 iLevel) {
    if (iLevel == 0) {
        return 1;
    }
    LwInt32 iCount = 0;
    for (const Node *pChild : pNode->children) {
        if (pChild) {
            iCount += CountLeaves(pChild, iLevel - 1);
        }
    }
    return iCount;
}

// Gives each leaf its own palette entry. The caller has checked that the leaves fit the palette,
// at most 256, so the byte index cannot wrap.
void NumberLeaves(Node *pNode, LwInt32 iLevel, LwRGBA *pPalette, LwInt32 *piNext) {
    if (iLevel == 0) {
        pNode->stats.paletteIndex = LwUInt8(*piNext);
        pPalette[(*piNext)++] = RepresentativeColor(pNode->stats);
        return;
    }
    for (Node *pChild : pNode->children) {
        if (pChild) {
            NumberLeaves(pChild, iLevel - 1, pPalette, piNext);
        }
    }
}

// Unlike AddVolume this has no shortcut for a node wholly inside, since the index has to be
// written into the leaves themselves.
void AssignIndex(Node *pNode, const LwInt32 aOrigin[4], LwInt32 iLevel, const _lwPalQuantRGBABox &box,
                 LwUInt8 uIndex) {
    for (LwInt32 c = 0; c < 4; ++c) {
        if (aOrigin[c] + (1 << iLevel) <= box.lower[c] || aOrigin[c] >= box.upper[c]) {
            return;
        }
    }
    if (iLevel == 0) {
        pNode->stats.paletteIndex = uIndex;
        return;
    }
    for (LwInt32 i = 0; i < 16; ++i) {
        if (Node *pChild = pNode->children[i]) {
            LwInt32 iStep = 1 << (iLevel - 1);
            LwInt32 aChild[4] = {aOrigin[0] + (i >> 3 & 1) * iStep, aOrigin[1] + (i >> 2 & 1) * iStep,
                                 aOrigin[2] + (i >> 1 & 1) * iStep, aOrigin[3] + (i & 1) * iStep};
            AssignIndex(pChild, aChild, iLevel - 1, box, uIndex);
        }
    }
}

// Children go first, as their pointers are read from the node before it returns to the list.
void DeleteOctTree(Node *pNode, LwFreeList *pList) {
    for (Node *pChild : pNode->children) {
        if (pChild) {
            DeleteOctTree(pChild, pList);
        }
    }
    LwFreeListFree(pList, pNode);
}

// Depth 4 takes one pixel per byte and uses its low nibble. Any other depth than 4, 8 or 32, or a
// missing palette, answers false.
bool ColourOf(const LwImage *pImage, const LwUInt8 *pRow, LwInt32 x, LwRGBA *pColour) {
    if (pImage->depth == 32) {
        *pColour = reinterpret_cast<const LwRGBA *>(pRow)[x];
        return true;
    }
    if ((pImage->depth == 4 || pImage->depth == 8) && pImage->palette) {
        *pColour = pImage->palette[pImage->depth == 4 ? pRow[x] & 0xF : pRow[x]];
        return true;
    }
    return false;
}

// Index bits of a child differ from the wanted ones in as few channels as possible.
const Node *NearestChild(const Node *pNode, LwInt32 iWanted) {
    const Node *pBest = nullptr;
    // Four-bit indices differ in at most 4 bits, so any child beats 5 and null comes back only for
    // a node without children. On a tie the lowest index stays.
    LwInt32 iBestDistance = 5;
    for (LwInt32 i = 0; i < 16; ++i) {
        if (pNode->children[i]) {
            LwInt32 iDistance = __builtin_popcount(unsigned(i ^ iWanted));
            if (iDistance < iBestDistance) {
                iBestDistance = iDistance;
                pBest = pNode->children[i];
            }
        }
    }
    return pBest;
}

}  // namespace

LwInt32 LwPalQuantSetMaxDepth(LwInt32 iDepth) {
    // Only the low byte is checked and kept, so 0x106 sets depth 6. A refused value leaves the
    // depth as it was.
    if ((iDepth & 0xFF) < 1 || (iDepth & 0xFF) > 8) {
        _lwErrorRecord(E_LW_RANGE);
        return 0;
    }
    return QuantDepth = iDepth & 0xFF;
}

LwInt32 LwPalQuantGetMaxDepth() { return QuantDepth; }

LwBool LwPalQuantInit(LwPalQuant *pQuant) {
    for (LwUInt32 v = 0; v < 256; ++v) {
        uint64_t uSpread = 0;
        for (LwInt32 j = 0; j < QuantDepth; ++j) {
            // At depth 6, bit 5 goes to bit 0 and bit 0 to bit 20, matching a walk that starts at
            // the root with the lowest nibble.
            uSpread |= uint64_t(v >> j & 1) << (4 * (QuantDepth - 1 - j));
        }
        splice[v] = uSpread;
    }
    pQuant->nodeFreeList = LwFreeListCreateAndPreallocateSpace(sizeof(Node), 1024, alignof(Node), 0, nullptr,
                                                               0x30411);
    if (!pQuant->nodeFreeList) {
        pQuant->treeRoot = nullptr;
        return 0;
    }
    pQuant->treeRoot = NewNode(pQuant->nodeFreeList);
    if (!pQuant->treeRoot) {
        LwFreeListDestroy(pQuant->nodeFreeList);
        pQuant->nodeFreeList = nullptr;
        return 0;
    }
    return 1;
}

// Adds to what the tree already holds, so several images can share a palette, each pixel counting
// fWeight. It returns 0 only when a node cannot be allocated, and the pixels added before that
// stay counted.
LwBool LwPalQuantAddImage(LwPalQuant *pQuant, const LwImage *pImage, LwReal fWeight) {
    if (QuantDepth > 7) {
        _lwdbsprintf("Palettising image for maximum color quality.");
    } else {
        _lwdbsprintf("Palettising image with only %i bits of color precision. Use LwPalQuantSetMaxDepth to "
                     "improve color quality.",
                     QuantDepth);
    }
    if (!pImage->pixels) {
        return 1;
    }
    // The bits below the cell size. At depth 6 the mask is 3, so red 203 lands in cell 50 with
    // remainder 3, and CalcNodeWeights later adds the origin 200.
    const LwInt32 iMask = (1 << (8 - QuantDepth)) - 1;
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        const LwUInt8 *pRow = pImage->pixels + size_t(y) * size_t(pImage->stride);
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            LwRGBA c;
            if (!ColourOf(pImage, pRow, x, &c)) {
                return 1;  // other depths add nothing
            }
            Node *pNode = pQuant->treeRoot;
            uint64_t uAddress = GetOctAdr(c);
            for (LwInt32 l = 0; l < QuantDepth; ++l, uAddress >>= 4) {
                Node *&pChild = pNode->children[uAddress & 15];
                if (!pChild && !(pChild = NewNode(pQuant->nodeFreeList))) {
                    return 0;
                }
                pNode = pChild;
            }
            const LwInt32 aLow[4] = {c.red & iMask, c.green & iMask, c.blue & iMask, c.alpha & iMask};
            LwReal v[4];
            Weighted(aLow, v);
            Stats &s = pNode->stats;
            s.weight += fWeight;
            s.sumRed += fWeight * v[0];
            s.sumGreen += fWeight * v[1];
            s.sumBlue += fWeight * v[2];
            s.sumAlpha += fWeight * v[3];
            s.variance += fWeight * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
        }
    }
    return 1;
}

// Turns the filled tree into a palette and leaves in each leaf the index that LwPalQuantMatchImage
// reads, so it runs after the last image is added and before any match.
LwInt32 LwPalQuantResolvePalette(LwRGBA *pPalette, LwInt32 iMaxCols, LwPalQuant *pQuant) {
    if (iMaxCols < 1 || iMaxCols > 256) {
        _lwErrorRecord(E_LW_RANGE);
        return 0;
    }
    Node *pRoot = pQuant->treeRoot;
    const LwInt32 aZero[4] = {0, 0, 0, 0};
    CalcNodeWeights(pRoot, aZero, QuantDepth);
    for (LwInt32 i = 0; i < iMaxCols; ++i) {
        pPalette[i] = LwRGBA{0, 0, 0, 0};
    }
    LwInt32 iLeaves = CountLeaves(pRoot, QuantDepth);
    // With enough entries each occupied cell keeps its own mean colour and no boxes are needed.
    if (iLeaves <= iMaxCols) {
        LwInt32 iNext = 0;
        NumberLeaves(pRoot, QuantDepth, pPalette, &iNext);
        return iLeaves;
    }
    const LwInt32 iCells = 1 << QuantDepth;
    pQuant->boxes[0] = {{0, 0, 0, 0}, {iCells, iCells, iCells, iCells}};
    pQuant->boxStats[0] = BoxStats(pRoot, pQuant->boxes[0]);
    pQuant->boxVariance[0] = pQuant->boxStats[0].variance;
    LwInt32 iBoxes = 1;
    while (iBoxes < iMaxCols) {
        LwInt32 iPick = -1;
        // Starting at zero with a strict comparison skips boxes of one colour and those marked
        // below as not worth cutting.
        LwReal fLargest = 0;
        for (LwInt32 b = 0; b < iBoxes; ++b) {
            if (pQuant->boxVariance[b] > fLargest) {
                fLargest = pQuant->boxVariance[b];
                iPick = b;
            }
        }
        if (iPick < 0) {
            break;  // the boxes left unset keep zero entries and no leaves
        }
        _lwPalQuantRGBABox &box = pQuant->boxes[iPick];
        LwInt32 iChannel = 0;
        LwInt32 aChosenCut[4] = {0, 0, 0, 0};
        LwReal fBest = 0;
        for (LwInt32 c = 0; c < 4; ++c) {
            LwInt32 aCut[4] = {0, 0, 0, 0};
            LwReal fResult = FindBestCut(pRoot, box, c, aCut, pQuant->boxStats[iPick]);
            if (c == 0 || fResult < fBest) {
                fBest = fResult;
                iChannel = c;
                aChosenCut[c] = aCut[c];
            }
        }
        if (fBest < pQuant->boxVariance[iPick]) {
            // The new box is copied before the old one's upper bound moves, because box refers to
            // the entry being shrunk. The old box keeps the lower half, and as bounds are
            // half-open the two share no cell.
            pQuant->boxes[iBoxes] = box;
            pQuant->boxes[iBoxes].lower[iChannel] = aChosenCut[iChannel];
            box.upper[iChannel] = aChosenCut[iChannel];
            for (LwInt32 b : {iPick, iBoxes}) {
                pQuant->boxStats[b] = BoxStats(pRoot, pQuant->boxes[b]);
                pQuant->boxVariance[b] = pQuant->boxStats[b].variance;
            }
            ++iBoxes;
        } else {
            // Takes the box out of later picks. Every pass thus adds a box or retires one, so the
            // loop ends.
            pQuant->boxVariance[iPick] = 0;
        }
    }
    for (LwInt32 b = 0; b < iBoxes; ++b) {
        // The boxes split the whole space without overlap, so each leaf receives exactly one
        // index.
        AssignIndex(pRoot, aZero, QuantDepth, pQuant->boxes[b], LwUInt8(b));
        pPalette[b] = RepresentativeColor(pQuant->boxStats[b]);
    }
    return iMaxCols;
}

// Follows the address used when adding, at the same depth. A colour that was never added goes to
// the nearest child at each missing step. Unlike LwPalQuantAddImage, it returns 0 for an image
// without pixels or of a depth it cannot read.
LwBool LwPalQuantMatchImage(LwUInt8 *pDstPixels, LwInt32 iDstStride, LwInt32 iDstDepth, LwInt32 iDstPacking,
                            const LwPalQuant *pQuant, const LwImage *pImage) {
    if (!pImage->pixels) {
        return 0;
    }
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        const LwUInt8 *pRow = pImage->pixels + size_t(y) * size_t(pImage->stride);
        LwUInt8 *pOut = pDstPixels + size_t(y) * size_t(iDstStride);
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            LwRGBA c;
            if (!ColourOf(pImage, pRow, x, &c)) {
                return 0;
            }
            const Node *pNode = pQuant->treeRoot;
            uint64_t uAddress = GetOctAdr(c);
            for (LwInt32 l = 0; l < QuantDepth && pNode; ++l, uAddress >>= 4) {
                LwInt32 iWanted = LwInt32(uAddress & 15);
                const Node *pChild = pNode->children[iWanted] ? pNode->children[iWanted] : NearestChild(pNode, iWanted);
                if (!pChild) {
                    break;  // nothing was added below: the node's own index
                }
                pNode = pChild;
            }
            LwUInt8 uIndex = pNode->stats.paletteIndex;
            if (iDstDepth == 4 && iDstPacking == 1) {
                LwUInt8 &byte = pOut[x >> 1];
                // Even pixels take the low nibble and odd ones the high nibble, so pixels 0 and 1
                // share byte 0; the neighbour's nibble is kept.
                byte = (x & 1) ? LwUInt8((byte & 0x0F) | uIndex << 4) : LwUInt8((byte & 0xF0) | (uIndex & 0x0F));
            } else {
                pOut[x] = uIndex;
            }
        }
    }
    return 1;
}

LwBool LwPalQuantTerm(LwPalQuant *pQuant) {
    if (pQuant->treeRoot) {
        DeleteOctTree(pQuant->treeRoot, pQuant->nodeFreeList);
        pQuant->treeRoot = nullptr;
    }
    // The list goes after its nodes. With both pointers cleared, a second call touches nothing and
    // returns 0.
    LwBool bResult = pQuant->nodeFreeList ? LwFreeListDestroy(pQuant->nodeFreeList) : 0;
    pQuant->nodeFreeList = nullptr;
    return bResult;
}
