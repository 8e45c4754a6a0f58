// What the atomic, light and clump files share inside the library: the
// modules' globals in the engine record and the structure-record reader
// (which the world reader uses too).
#pragma once

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"

struct LpClumpGlobals {
    LwFreeList *atomicFreeList;
    LwFreeList *clumpFreeList;
};
static_assert(sizeof(LpClumpGlobals) == 16, "the clump module's 16 bytes");

struct LpLightGlobals {
    LwFreeList *lightFreeList;
};
static_assert(sizeof(LpLightGlobals) == 8, "the light module's 8 bytes");

inline LpClumpGlobals *_lpClumpGlobals() { return static_cast<LpClumpGlobals *>(_lwEngineGlobals(clumpModule)); }
inline LpLightGlobals *_lpLightGlobals() { return static_cast<LpLightGlobals *>(_lwEngineGlobals(lightModule)); }

// A structure of uLength bytes into a zeroed record of 32-bit words: a
// shorter one leaves the rest zero, a longer one is read in part and its
// surplus skipped, so the stream always stands after the structure.
inline bool _lpReadStructRecord(LwStream *pStream, void *pRecord, LwUInt32 uRecordSize, LwUInt32 uLength) {
    std::memset(pRecord, 0, uRecordSize);
    const LwUInt32 uTake = uLength < uRecordSize ? uLength : uRecordSize;
    if (uTake && LwStreamRead(pStream, pRecord, uTake) != uTake) {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    LwMemNative32(pRecord, uRecordSize);
    return uLength == uTake || LwStreamSkip(pStream, uLength - uTake);
}

// An error a part's reader left while still accepting the part (an unsorted
// geometry, a camera's refused projection) is held aside while the whole is
// read: a later failure of the whole then records its read error, and a
// whole that succeeds puts the first held error back.
struct LpHeldError {
    LwError m_error = {0, E_LW_NOERROR};
    void Hold() {
        LwError error;
        LwErrorGet(&error);
        if (m_error.m_iErrorCode == E_LW_NOERROR) {
            m_error = error;
        }
    }
    void Restore() const {
        if (m_error.m_iErrorCode != E_LW_NOERROR) {
            LwError error = m_error;
            LwErrorSet(&error);
        }
    }
};
