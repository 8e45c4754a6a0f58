// Chunk groups: a named bracket (type 41 ... type 42) around chunks in a
// stream. In memory a group is only its name.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwStream;
struct LwFreeList;

constexpr LwInt32 lwCHUNKGROUPMAXNAME = 32;   // the name field holds 32 characters and a terminator

struct LwChunkGroup
{
    LwChar name[lwCHUNKGROUPMAXNAME + 1];
};

struct LwChunkGroupGlobals
{
    LwFreeList *m_pGroupFreeList;
};
extern LwInt32 chunkGroupModule;

LwChunkGroup *LwChunkGroupCreate();                          // empty name
LwBool LwChunkGroupDestroy(LwChunkGroup *pGroup);            // null allowed
LwChunkGroup *LwChunkGroupSetName(LwChunkGroup *pGroup, const LwChar *pName);   // at most 31 characters; null clears
void LwChunkGroupSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

LwUInt32 LwChunkGroupStreamGetSize(const LwChunkGroup *pGroup);   // payload of the start chunk
const LwChunkGroup *LwChunkGroupBeginStreamWrite(const LwChunkGroup *pGroup, LwStream *pStream);
const LwChunkGroup *LwChunkGroupEndStreamWrite(const LwChunkGroup *pGroup, LwStream *pStream);
LwChunkGroup *LwChunkGroupBeginStreamRead(LwStream *pStream);    // after the type-41 header; a new group
LwChunkGroup *LwChunkGroupEndStreamRead(LwChunkGroup *pGroup);   // the caller reads the type-42 chunk
