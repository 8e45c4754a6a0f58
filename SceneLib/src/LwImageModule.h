// The image module's globals and its registry of file formats, shared by the
// image files of the library only.
#pragma once

#include "SceneLib/src/LwImage.h"

struct LwFreeList;

struct LwImageFormatEntry {  // ImageFormatEntry
    LwChar lowerExtension[20];  // '.', the extension in lower case, zero-filled
    LwChar upperExtension[20];
    LwImageCallBackRead readImage;
    LwImageCallBackWrite writeImage;
    LwImageFormatEntry *next;
};

struct LwImageGlobals {
    LwFreeList *m_pImageFreeList;
    LwChar *searchPath;
    LwInt32 searchPathSize;
    LwUInt8 gammaMap[256];
    LwUInt8 inverseGammaMap[256];
    LwReal gammaLevel;
    LwChar *scratchBuffer;  // full names of the path walk; grows, never shrinks
    LwInt32 scratchBufferSize;
    LwFreeList *m_pFormatFreeList;
    LwImageFormatEntry *m_pFormatList;  // newest first
};

LwImageGlobals *_lwImageGlobals();
