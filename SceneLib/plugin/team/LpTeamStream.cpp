// Team and team-dictionary chunks. Both struct chunks cover the rest of
// their chunk, so a reader takes the struct payload whole (a stream that
// cannot tell its length delivers it in pieces) and parses it from memory:
// every count it then meets is bounded by bytes that exist. A malformed
// chunk gives null with everything read so far destroyed.
#include <cstring>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

// Passed as the hint of the temporary blocks below, which are freed again before the read that
// allocated them returns.
constexpr LwUInt32 kTeamTempHint = 0x10124;
constexpr LwUInt32 kTeamTextureChunk = 6;
constexpr LwUInt32 kTeamClumpChunk = 0x10;

// The struct payload of a chunk, in memory.
struct TeamStructPayload {
    // Owned here and freed by the destructor. The stream is opened over this memory, so the block
    // has to stay until the stream is closed.
    LwUInt8 *block = nullptr;
    LwStream *stream = nullptr;
    // Leaves pStream behind the struct payload. When it returns false, whatever was already set
    // stays in the members and goes with the destructor, so a caller just returns.
    bool Open(LwStream *pStream) {
        LwUInt32 uLength = 0;
        if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
            return false;
        }
        // A null block counts as a failure only when the chunk claims to have bytes. An empty
        // struct goes on to an empty stream, where the caller's first read fails.
        block = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, uLength, kTeamTempHint));
        if (!block && uLength) {
            return false;
        }
        LwMemory memory = {block, uLength};
        stream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
        return stream != nullptr;
    }
    // The stream is closed first because it reads from the block freed after it.
    ~TeamStructPayload() {
        if (stream) {
            LwStreamClose(stream, nullptr);
        }
        LwFree(block);
    }
};

// The count is in words of four bytes, not in bytes. The pointer is untyped so that signed and
// unsigned arrays both fit.
bool TeamReadInts(LwStream *pStream, void *pValues, LwUInt32 uCount) {
    return LwStreamReadInt32(pStream, static_cast<LwInt32 *>(pValues), 4 * uCount) != nullptr;
}
bool TeamReadReals(LwStream *pStream, LwReal *pValues, LwUInt32 uCount) {
    return LwStreamReadReal(pStream, pValues, 4 * uCount) != nullptr;
}
// Records the read error and gives false, so a check on a value can end with it directly. It is
// used where the bytes were there but their meaning is not acceptable.
bool TeamFail() {
    _lwErrorRecord(E_LW_READ);
    return false;
}

// Type 0 must pass as well: it is what an element that never got an atomic is written with.
bool TeamTypeIsKnown(LwInt32 iType) {
    return iType == 0 || iType == lpTEAMELEMENTSTATIC || iType == lpTEAMELEMENTSKINNED || iType == lpTEAMELEMENTTHIRD;
}

// ---- Texture records ----------------------------------------------------------------------

struct TeamTextureStream {
    // The five words of a record, stored in this order. Kind 1 is a team texture, 2 a player
    // texture and 3 a player dual texture; kind 0 is left for the record that ends the list.
    LwInt32 kind, element, level, material, player;
    // Called once for a texture to be stored. False stops the walk.
    bool (*callBack)(TeamTextureStream *pData);
    const LpTeam *team;
    const LwTexture *texture;
    LwStream *stream;
    // Running total of the sizing pass; the writing pass does not touch it.
    LwUInt32 size;
    bool ok;
};

// The 32 is the record of five words (20 bytes) plus the 12-byte header of the texture chunk that
// follows it. It has to agree with what TeamStreamOutTexture puts out, or the chunk length is
// wrong.
bool TeamStreamSizeTexture(TeamTextureStream *pData) {
    pData->size += 32 + LwTextureStreamGetSize(pData->texture);
    return true;
}

// Writes the record first and the texture chunk behind it, the order TeamReadTextureRecords takes
// them in. After a failed write ok stays false and nothing more is written.
bool TeamStreamOutTexture(TeamTextureStream *pData) {
    const LwInt32 aRecord[5] = {pData->kind, pData->element, pData->level, pData->material, pData->player};
    pData->ok = pData->ok && LwStreamWriteInt32(pData->stream, aRecord, sizeof aRecord) &&
                LwTextureStreamWrite(pData->texture, pData->stream);
    return pData->ok;
}

// Fills in the fields that vary per texture; the walk has already set element, level and material.
bool TeamEmit(TeamTextureStream *pData, LwInt32 iKind, LwInt32 iPlayer, const LwTexture *pTexture) {
    pData->kind = iKind;
    pData->player = iPlayer;
    pData->texture = pTexture;
    return pData->callBack(pData);
}

// Every team, player and player dual texture of the dictionary's materials
// that differs from what the material itself would give.
bool TeamDictionaryForAllAtomics(const LpTeamDictionary *pDict, TeamTextureStream *pData) {
    const LpTeam *pTeam = pData->team;
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        // Just levels 0 to 4 are walked although an element has more. TeamRecordMaterial accepts
        // the same range, so the two must change together.
        for (LwInt32 k = 0; k < 5; ++k) {
            const LpAtomic *pAtomic = pDict->elements[e].levelAtomics[k];
            if (!pAtomic || !pAtomic->geometry) {
                continue;
            }
            const LpMaterialList &list = pAtomic->geometry->materialList;
            // A null entry ends the list early, so materials behind a gap get no records.
            for (LwInt32 m = 0; m < list.count && list.materials[m]; ++m) {
                const LpMaterial *pMaterial = list.materials[m];
                pData->element = LwInt32(e);
                pData->level = k;
                pData->material = m;
                LwTexture *pBase = LpMaterialGetTexture(pMaterial);
                // Without the dual texture effect the material has no dual texture to compare
                // with, and the player dual textures are not asked for at all.
                const bool bDual = LpMatFXMaterialGetEffects(pMaterial) == MatFXComboDualTexture;
                const LwTexture *pDual = bDual ? LpMatFXMaterialGetDualTexture(pMaterial) : nullptr;
                // Kept for the player loop too, where a player texture equal to the team's is left
                // out.
                const LwTexture *pTeamTexture = LpTeamMaterialGetTeamTexture(pMaterial, pTeam);
                if (pTeamTexture && pTeamTexture != pBase && !TeamEmit(pData, 1, 0, pTeamTexture)) {
                    return false;
                }
                for (LwUInt32 p = 0; p < pTeam->playerCount; ++p) {
                    const LpTeamPlayer *pPlayer = &pTeam->players[p];
                    const LwTexture *pPlayerTexture = LpTeamMaterialGetPlayerTexture(pMaterial, pPlayer);
                    // A player texture that is the material's own or the team's needs no record.
                    // With no team texture the last comparison holds by itself, as the player
                    // texture is not null here.
                    if (pPlayerTexture && pPlayerTexture != pBase && pPlayerTexture != pTeamTexture &&
                        !TeamEmit(pData, 2, LwInt32(p), pPlayerTexture)) {
                        return false;
                    }
                    if (bDual) {
                        const LwTexture *pQ = LpTeamMaterialGetPlayerDualTexture(pMaterial, pPlayer);
                        if (pQ && pQ != pDual && !TeamEmit(pData, 3, LwInt32(p), pQ)) {
                            return false;
                        }
                    }
                }
            }
        }
    }
    return true;
}

// A texture chunk taken whole: a texture no one supplies, or a chunk that
// cannot be read, gives none and the next record follows.
bool TeamReadTextureChunk(LwStream *pStream, LwTexture **ppTexture) {
    *ppTexture = nullptr;
    // False is kept for a chunk that is not there or cannot be taken whole, which ends the team
    // read. A texture that fails to load returns true with a null texture.
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, kTeamTextureChunk, &uLength, nullptr)) {
        return false;
    }
    // The whole chunk is taken from the outer stream before any parsing. However far the texture
    // reader gets, the outer stream stands at the next record.
    auto *pBlock = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, uLength, kTeamTempHint));
    if (!pBlock && uLength) {
        return false;
    }
    // The error that was pending is fetched before the texture is read and put back afterwards, so
    // a missing texture does not replace an earlier error.
    LwError pending;
    LwErrorGet(&pending);
    LwMemory memory = {pBlock, uLength};
    LwStream *pTextureStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LwBool bMissed = 0;
    *ppTexture = pTextureStream ? _lwTextureStreamReadOrMiss(pTextureStream, &bMissed) : nullptr;
    if (pTextureStream) {
        LwStreamClose(pTextureStream, nullptr);
    }
    LwFree(pBlock);
    LwError error;
    LwErrorGet(&error);
    if (pending.m_iErrorCode != E_LW_NOERROR) {
        LwErrorSet(&pending);
    }
    return true;
}

// Null means that the record names no material, which the caller passes over. iElement is used as
// an index unchecked, so the caller must have compared it with elementCount.
LpMaterial *TeamRecordMaterial(const LpTeamDictionary *pDict, LwInt32 iElement, LwInt32 iLevel, LwInt32 iMaterial) {
    if (iMaterial < 0 || iLevel < 0 || iLevel > 4) {
        return nullptr;
    }
    const LpAtomic *pAtomic = pDict->elements[iElement].levelAtomics[iLevel];
    if (!pAtomic || !pAtomic->geometry) {
        return nullptr;
    }
    const LpMaterialList &list = pAtomic->geometry->materialList;
    // The index is checked against the list as it is now: with three materials, 0 to 2 are found
    // and 3 gives null.
    return iMaterial < list.count ? list.materials[iMaterial] : nullptr;
}

// Reads records until one of kind 0. Running out of bytes before that is a failure, so the end
// record is required even when there are no textures.
bool TeamReadTextureRecords(LwStream *pStream, LpTeam *pTeam) {
    const LpTeamDictionary *pDict = pTeam->dictionary;
    for (;;) {
        LwInt32 aRecord[5];
        if (!TeamReadInts(pStream, aRecord, 5)) {
            return false;
        }
        const LwInt32 iKind = aRecord[0], iElement = aRecord[1], iPlayer = aRecord[4];
        if (iKind == 0) {
            return true;
        }
        // A wrong kind, element or player fails the whole team, while a wrong level or material
        // merely drops its record further down. The signs are checked before the casts, because a
        // negative number would turn into a huge unsigned one.
        if (iKind < 1 || iKind > 3 || !pDict || iElement < 0 || LwUInt32(iElement) >= pDict->elementCount ||
            iPlayer < 0 || LwUInt32(iPlayer) >= pTeam->playerCount) {
            return TeamFail();
        }
        LwTexture *pTexture = nullptr;
        // The texture chunk is consumed before the material is looked up, so that a record without
        // a material still leaves the stream at the next one.
        if (!TeamReadTextureChunk(pStream, &pTexture)) {
            return false;
        }
        if (!pTexture) {
            continue;
        }
        LpMaterial *pMaterial = TeamRecordMaterial(pDict, iElement, aRecord[2], aRecord[3]);
        const LpTeamPlayer *pPlayer = &pTeam->players[iPlayer];
        if (pMaterial) {
            if (iKind == 3) {
                LpTeamMaterialSetPlayerDualTexture(pMaterial, pPlayer, pTexture);
            } else if (iKind == 2) {
                LpTeamMaterialSetPlayerTexture(pMaterial, pPlayer, pTexture);
            } else {
                LpTeamMaterialSetTeamTexture(pMaterial, pTeam, pTexture);
            }
        }
        // Reached with or without a material, so the texture the read returned is given up in both
        // cases.
        LwTextureDestroy(pTexture);
    }
}

// ---- Players -------------------------------------------------------------------------------

// The first frame, depth first from pFrame, that carries an animation
// hierarchy goes to *ppResult (null then, else pFrame). The walk climbs
// parent links instead of recursing: a stream may make the tree deep.
LwFrame *GetHierarchyFrameRecurse(LwFrame *pFrame, LwFrame **ppResult) {
    LwInt32 iDepth = 0;
    for (LwFrame *p = pFrame; p; p = _lwFrameWalkNext(pFrame, p, &iDepth)) {
        if (LpHAnimFrameGetHierarchy(p)) {
            *ppResult = p;
            return nullptr;
        }
    }
    return pFrame;
}

// Gives the frame a player should hang on: the one with the hierarchy if the tree has one, else
// the top frame. The writer stores the tree from its root, so this search is what finds a
// hierarchy frame that lay below it.
LwFrame *TeamHierarchyFrameOf(LwFrame *pClumpFrame) {
    LwFrame *pFound = nullptr;
    GetHierarchyFrameRecurse(pClumpFrame, &pFound);
    return pFound ? pFound : pClumpFrame;
}

// piIndices is the caller's scratch array with room for elementCount words, reused from player to
// player. On failure the player may be half filled; the caller then destroys the team.
bool TeamReadPlayer(LwStream *pStream, LpTeam *pTeam, LpTeamPlayer *pPlayer, LwInt32 *piIndices) {
    LwReal aSphere[4];
    LwInt32 aState[3];
    // The fixed part is 16 bytes of sphere and 12 of state, then one word per slot. With two slots
    // that makes 36 bytes before the clump chunk.
    if (!TeamReadReals(pStream, aSphere, 4) || !TeamReadInts(pStream, aState, 3) ||
        (pTeam->elementCount && !TeamReadInts(pStream, piIndices, pTeam->elementCount))) {
        return false;
    }
    pPlayer->playerSphere = {{aSphere[0], aSphere[1], aSphere[2]}, aSphere[3]};
    // Just these two bits are taken from the stored word, and others in it are ignored. Activity
    // goes through its setter, the shadow bit is set directly.
    if (aState[0] & lpTEAMPLAYERACTIVE) {
        LpTeamPlayerSetActivity(pPlayer, 1);
    }
    if (aState[0] & lpTEAMPLAYERSHADOWS) {
        pPlayer->flags |= lpTEAMPLAYERSHADOWS;
    }
    pPlayer->lodIndex = aState[1];
    pPlayer->lodEachRender = aState[2];
    const LpTeamDictionary *pDict = pTeam->dictionary;
    for (LwUInt32 s = 0; s < pTeam->elementCount; ++s) {
        const LwInt32 e = piIndices[s];
        // Minus one is an empty slot. Other values must index the dictionary, so a team read
        // without one can have empty slots only.
        if (e != -1 && (e < 0 || !pDict || LwUInt32(e) >= pDict->elementCount)) {
            return TeamFail();
        }
        LpTeamPlayerSetElement(pPlayer, s, e);
    }
    if (!LwStreamFindChunk(pStream, kTeamClumpChunk, nullptr, nullptr)) {
        return false;
    }
    LpClump *pClump = LpClumpStreamRead(pStream);
    if (!pClump) {
        return false;
    }
    LwFrame *pClumpFrame = LpClumpGetFrame(pClump);
    // The clump is just the carrier of the frame tree. The tree is detached first so that it
    // outlives the clump.
    LpClumpSetFrame(pClump, nullptr);
    LpClumpDestroy(pClump);
    if (pClumpFrame) {
        LwFrame *pFrame = TeamHierarchyFrameOf(pClumpFrame);
        if (!LpTeamPlayerSetHierarchyFrame(pPlayer, pFrame)) {
            // If the player already holds the frame, the tree goes with the team. Otherwise nobody
            // else has it and it is destroyed here, from the root because pFrame may lie below the
            // top.
            if (pPlayer->hierarchyFrame != pFrame) {
                LwFrameDestroyHierarchy(LwFrameGetRoot(pFrame));
            }
            return false;
        }
        LwFrameUpdateObjects(LwFrameGetRoot(pFrame));
    }
    return true;
}

// The temporary clump a player's frame tree is written through; its frame
// is taken back before the clump goes. A player without frames is written
// with one empty frame: a clump chunk always carries a frame list.
struct TeamPlayerClump {
    LpClump *clump = nullptr;
    // Set only for a player without frames. This struct owns it, unlike the player's own tree,
    // which must survive.
    LwFrame *stand = nullptr;
    explicit TeamPlayerClump(const LpTeamPlayer *pPlayer) {
        clump = LpClumpCreate();
        if (!clump) {
            return;
        }
        // The clump takes the root and not the hierarchy frame itself, so frames above the
        // hierarchy are stored as well.
        if (pPlayer->hierarchyFrame) {
            LpClumpSetFrame(clump, LwFrameGetRoot(pPlayer->hierarchyFrame));
        } else if ((stand = LwFrameCreate())) {
            LpClumpSetFrame(clump, stand);
        } else {
            LpClumpDestroy(clump);
            clump = nullptr;
        }
    }
    // The frame is detached before the clump is destroyed, and the empty frame goes last, when
    // nothing points to it any more.
    ~TeamPlayerClump() {
        if (clump) {
            LpClumpSetFrame(clump, nullptr);
            LpClumpDestroy(clump);
        }
        if (stand) {
            LwFrameDestroy(stand);
        }
    }
};

// Must match LpTeamStreamWrite byte for byte, because the length goes into the header before the
// content. The first 16 bytes are two counts and two reals. One player with two slots and no
// dictionary gives 16 + 28 + 8 + 12 + the clump's size + 20.
LwUInt32 TeamContentSize(const LpTeam *pTeam) {
    LwUInt32 uSize = 16;
    for (LwUInt32 p = 0; p < pTeam->playerCount; ++p) {
        TeamPlayerClump temp(&pTeam->players[p]);
        uSize += 16 + 12 + 4 * pTeam->elementCount + 12 + (temp.clump ? LpClumpStreamGetSize(temp.clump) : 0);
    }
    if (pTeam->dictionary) {
        TeamTextureStream data = {};
        data.callBack = TeamStreamSizeTexture;
        data.team = pTeam;
        data.ok = true;
        // The result can be ignored: the sizing callback never returns false.
        TeamDictionaryForAllAtomics(pTeam->dictionary, &data);
        uSize += data.size;
    }
    // The 20 bytes are the end record of five zero words.
    return uSize + 20;
}

// Counts 8 bytes of head, a mask and a type word per element, and a 12-byte header with the data
// of each atomic. Static atomics add 4 for the frame id. Two elements without atomics come to 8 +
// 8 + 8 = 24.
LwUInt32 TeamDictionaryContentSize(const LpTeamDictionary *pDict) {
    LwUInt32 uSize = 8 + 4 * pDict->elementCount;
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        uSize += 4;
        for (const LpAtomic *pAtomic : pDict->elements[e].levelAtomics) {
            if (pAtomic) {
                uSize += 12 + LpAtomicStreamGetSize(pAtomic) + (pDict->elements[e].type == lpTEAMELEMENTSTATIC ? 4 : 0);
            }
        }
    }
    return uSize;
}

}  // namespace

// ---- Dictionary chunk ------------------------------------------------------------------------

LwUInt32 LpTeamDictionaryStreamGetSize(const LpTeamDictionary *pDict) { return TeamDictionaryContentSize(pDict) + 12 + 12; }

// The masks of all elements come first, then per element its type and its atomics. The outer
// length is 12 more than the content because it includes the header of the struct chunk.
const LpTeamDictionary *LpTeamDictionaryStreamWrite(const LpTeamDictionary *pDict, LwStream *pStream) {
    const LwUInt32 uContent = TeamDictionaryContentSize(pDict);
    const LwInt32 aHead[2] = {LwInt32(pDict->elementCount), lpTEAMELEMENTLEVELS};
    if (!_lwStreamWriteChunkHeader(pStream, lwID_TEAMDICTIONARYCHUNK, uContent + 12) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, uContent) || !LwStreamWriteInt32(pStream, aHead, 8)) {
        return nullptr;
    }
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        // Bit k is set when level k has an atomic: levels 0 and 5 give 1 + 32 = 0x21. The reader
        // knows from this which atomics to expect.
        LwInt32 iMask = 0;
        for (LwInt32 k = 0; k < lpTEAMELEMENTLEVELS; ++k) {
            iMask |= pDict->elements[e].levelAtomics[k] ? 1 << k : 0;
        }
        if (!LwStreamWriteInt32(pStream, &iMask, 4)) {
            return nullptr;
        }
    }
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        const TeamElementRecord &element = pDict->elements[e];
        // Written even for an element without atomics, since the reader takes a type for each
        // mask.
        if (!LwStreamWriteInt32(pStream, &element.type, 4)) {
            return nullptr;
        }
        for (const LpAtomic *pAtomic : element.levelAtomics) {
            if (!pAtomic) {
                continue;
            }
            if (!LpAtomicStreamWrite(pAtomic, pStream)) {
                return nullptr;
            }
            // The id of the atomic's frame follows a static atomic, as the reader gives the atomic
            // a new frame and needs the id for it. Minus one stands for no frame.
            if (element.type == lpTEAMELEMENTSTATIC) {
                LwFrame *pFrame = LpAtomicGetFrame(pAtomic);
                const LwInt32 iId = pFrame ? LpHAnimFrameGetID(pFrame) : -1;
                if (!LwStreamWriteInt32(pStream, &iId, 4)) {
                    return nullptr;
                }
            }
        }
    }
    return pDict;
}

// Expects the header of the dictionary chunk to be consumed already, as it looks straight for the
// struct inside. The caller owns the result.
LpTeamDictionary *LpTeamDictionaryStreamRead(LwStream *pStream) {
    TeamStructPayload payload;
    if (!payload.Open(pStream)) {
        return nullptr;
    }
    LwStream *pIn = payload.stream;
    LwInt32 aHead[2];
    if (!TeamReadInts(pIn, aHead, 2)) {
        return nullptr;
    }
    // Each element takes a mask and a type word at least.
    if (aHead[0] < 0 || LwUInt32(aHead[0]) > _lwStreamBytesLeft(pIn) / 8) {
        TeamFail();
        return nullptr;
    }
    const LwUInt32 uCount = LwUInt32(aHead[0]);
    LpTeamDictionary *pDict = LpTeamDictionaryCreate(uCount);
    if (!pDict) {
        return nullptr;
    }
    // The extra 4 bytes keep the request above zero for an empty dictionary, so null can be taken
    // as a failure.
    auto *piMasks = static_cast<LwInt32 *>(LwMalloc(4 * size_t(uCount) + 4, kTeamTempHint));
    // From here on a failure only clears bOk, and the masks and the dictionary are released in one
    // place at the end.
    bool bOk = piMasks && (uCount == 0 || TeamReadInts(pIn, piMasks, uCount));
    for (LwUInt32 e = 0; bOk && e < uCount; ++e) {
        LwInt32 iType = 0;
        // Mask bits above the seven levels (0x7F) and unknown types are refused. A failed read
        // ends the expression before TeamFail, which is meant for bad values.
        bOk = TeamReadInts(pIn, &iType, 1) && ((piMasks[e] & ~0x7F) == 0 && TeamTypeIsKnown(iType) ? true : TeamFail());
        for (LwInt32 k = 0; bOk && k < lpTEAMELEMENTLEVELS; ++k) {
            if (!(piMasks[e] & (1 << k))) {
                continue;
            }
            LpAtomic *pAtomic = LwStreamFindChunk(pIn, lpID_ATOMIC, nullptr, nullptr)
                                    ? ClumpAtomicStreamRead(pIn, nullptr, nullptr)
                                    : nullptr;
            if (!pAtomic) {
                bOk = false;
                break;
            }
            LwFrame *pFrame = nullptr;
            if (iType == lpTEAMELEMENTSTATIC) {
                LwInt32 iId = 0;
                // The frame is temporary and carries the id just while the element is being set.
                bOk = TeamReadInts(pIn, &iId, 1) && (pFrame = LwFrameCreate()) != nullptr;
                if (bOk) {
                    LpHAnimFrameSetID(pFrame, iId);
                    LpAtomicSetFrame(pAtomic, pFrame);
                }
            }
            bOk = bOk && LpTeamDictionarySetLODElement(pDict, pAtomic, iType, LwUInt32(k), e) != nullptr;
            // Runs after a failure too. The atomic lets go of its frame before either is
            // destroyed, and the dictionary does not depend on the atomic passed in.
            LpAtomicSetFrame(pAtomic, nullptr);
            LpAtomicDestroy(pAtomic);
            if (pFrame) {
                LwFrameDestroy(pFrame);
            }
        }
        if (bOk) {
            // Stored directly, so an element with an empty mask gets its type back as well.
            pDict->elements[e].type = iType;
        }
    }
    LwFree(piMasks);
    if (!bOk) {
        LpTeamDictionaryDestroy(pDict);
        return nullptr;
    }
    return pDict;
}

// ---- Team chunk -------------------------------------------------------------------------------

LwUInt32 LpTeamStreamGetSize(const LpTeam *pTeam) { return TeamContentSize(pTeam) + 12 + 12; }

// Order: counts, range, players, texture records, end record. Both headers already hold the final
// length, so a failure halfway leaves an incomplete chunk in the stream and returns null.
const LpTeam *LpTeamStreamWrite(const LpTeam *pTeam, LwStream *pStream) {
    const LwUInt32 uContent = TeamContentSize(pTeam);
    const LwInt32 aCounts[2] = {LwInt32(pTeam->elementCount), LwInt32(pTeam->playerCount)};
    const LwReal aRange[2] = {pTeam->lodFarRange, pTeam->lodScale};
    if (!_lwStreamWriteChunkHeader(pStream, lwID_TEAMCHUNK, uContent + 12) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, uContent) || !LwStreamWriteInt32(pStream, aCounts, 8) ||
        !LwStreamWriteReal(pStream, aRange, 8)) {
        return nullptr;
    }
    for (LwUInt32 p = 0; p < pTeam->playerCount; ++p) {
        const LpTeamPlayer &player = pTeam->players[p];
        const LwReal aSphere[4] = {player.playerSphere.center.x, player.playerSphere.center.y,
                                   player.playerSphere.center.z, player.playerSphere.radius};
        const LwInt32 aState[3] = {player.flags, player.lodIndex, player.lodEachRender};
        // Leaving the loop early still runs the destructor, which takes the player's tree back out
        // of the clump.
        TeamPlayerClump temp(&player);
        if (!temp.clump || !LwStreamWriteReal(pStream, aSphere, 16) || !LwStreamWriteInt32(pStream, aState, 12) ||
            (pTeam->elementCount && !LwStreamWriteInt32(pStream, player.elements, 4 * pTeam->elementCount)) ||
            !LpClumpStreamWrite(temp.clump, pStream)) {
            return nullptr;
        }
    }
    if (pTeam->dictionary) {
        TeamTextureStream data = {};
        data.callBack = TeamStreamOutTexture;
        data.team = pTeam;
        data.stream = pStream;
        data.ok = true;
        if (!TeamDictionaryForAllAtomics(pTeam->dictionary, &data)) {
            return nullptr;
        }
    }
    // Kind 0 ends the list. The other four words are there because the reader takes five before it
    // looks at the kind.
    const LwInt32 aEnd[5] = {0, 0, 0, 0, 0};
    return LwStreamWriteInt32(pStream, aEnd, sizeof aEnd) ? pTeam : nullptr;
}

// The dictionary stays the caller's, also on failure, and its materials receive the textures. It
// may be null for a team with empty slots and no texture records.
LpTeam *LpTeamStreamRead(LwStream *pStream, LpTeamDictionary *pDict) {
    TeamStructPayload payload;
    if (!payload.Open(pStream)) {
        return nullptr;
    }
    LwStream *pIn = payload.stream;
    LwInt32 aCounts[2];
    LwReal aRange[2];
    if (!TeamReadInts(pIn, aCounts, 2) || !TeamReadReals(pIn, aRange, 2)) {
        return nullptr;
    }
    // A player takes its sphere, state, slots and a clump header at least.
    const LwUInt32 uLeft = _lwStreamBytesLeft(pIn);
    // The 40 is 28 bytes of sphere and state plus a 12-byte clump header. Three players with two
    // slots need at least 3 * 48 = 144 bytes. The product is taken in 64 bits so it cannot wrap,
    // and the slot count has its own test because with no players the product is zero.
    if (aCounts[0] < 0 || aCounts[1] < 0 || LwUInt32(aCounts[0]) > uLeft / 4 ||
        uint64_t(aCounts[1]) * (40 + 4 * uint64_t(aCounts[0])) > uLeft) {
        TeamFail();
        return nullptr;
    }
    // The stream has the slot count first, while the call takes the player count first.
    LpTeam *pTeam = LpTeamCreate(LwUInt32(aCounts[1]), LwUInt32(aCounts[0]));
    if (!pTeam) {
        return nullptr;
    }
    // Has to come before the players, whose slots are checked against the dictionary.
    if (!LpTeamSetDictionary(pTeam, pDict)) {
        LpTeamDestroy(pTeam);
        return nullptr;
    }
    pTeam->lodFarRange = aRange[0];
    // Computed from the range instead of taken from the stored second real: a range of 40 gives
    // 0.125.
    pTeam->lodScale = 5.0f / aRange[0];
    auto *piIndices = static_cast<LwInt32 *>(LwMalloc(4 * size_t(pTeam->elementCount) + 4, kTeamTempHint));
    bool bOk = piIndices != nullptr;
    for (LwUInt32 p = 0; bOk && p < pTeam->playerCount; ++p) {
        bOk = TeamReadPlayer(pIn, pTeam, &pTeam->players[p], piIndices);
    }
    LwFree(piIndices);
    // The records follow the last player in the stream, so they can be read only when each player
    // was read to its end.
    bOk = bOk && TeamReadTextureRecords(pIn, pTeam);
    if (!bOk) {
        LpTeamDestroy(pTeam);
        return nullptr;
    }
    return pTeam;
}
