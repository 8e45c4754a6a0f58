// Chunk-group records, their module, and their start and end chunks.
#include "SceneLib/src/plcore/LwChunkGroup.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/plcore/LwStream.h"

#include <cstring>

// Takes chunk-group records from a free list held in the module's slot of the engine globals, and
// writes and reads the chunks that bracket a group. The open callback has to run before a group is
// created or destroyed, because both find the list through the offset kept here. Writing emits a
// start chunk holding a marker and the name, then an empty end chunk once the caller has written
// the content between them.
LwInt32 chunkGroupModule = 0;
static LwInt32 s_chunkGroupInstances = 0;
static LwInt32 _lwChunkGroupFListBlockSize = 16;
static LwFreeList s_chunkGroupFreeList;

static LwChunkGroupGlobals *ChunkGroupGlobals()
{
    return static_cast<LwChunkGroupGlobals *>(_lwEngineGlobals(chunkGroupModule));
}

static void *_lwChunkGroupOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/)
{
    // Stored first, because ChunkGroupGlobals() needs the offset to find the slot that receives
    // the list below.
    chunkGroupModule = iOffset;
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace(sizeof(LwChunkGroup), _lwChunkGroupFListBlockSize, 4, 0,
                                                            &s_chunkGroupFreeList, 0x40412);
    if (!pList)
        return nullptr;
    ChunkGroupGlobals()->m_pGroupFreeList = pList;
    ++s_chunkGroupInstances;
    return pInstance;
}

static void *_lwChunkGroupClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/)
{
    LwChunkGroupGlobals *pGlobals = ChunkGroupGlobals();
    if (pGlobals->m_pGroupFreeList)
    {
        LwFreeListDestroy(pGlobals->m_pGroupFreeList);
        pGlobals->m_pGroupFreeList = nullptr;
    }
    --s_chunkGroupInstances;
    return pInstance;
}

static LwEngineModuleProvider s_chunkGroupModule({lwID_CHUNKGROUPMODULE,
                                                  static_cast<LwInt32>(sizeof(LwChunkGroupGlobals)),
                                                  _lwChunkGroupOpen, _lwChunkGroupClose});

void LwChunkGroupSetFreeListCreateParams(LwInt32 iEntriesPerBlock)
{
    // Takes effect at the next open, since the block size is read only when the list is created.
    _lwChunkGroupFListBlockSize = iEntriesPerBlock;
}

LwChunkGroup *LwChunkGroupCreate()
{
    auto *pGroup = static_cast<LwChunkGroup *>(LwFreeListAlloc(ChunkGroupGlobals()->m_pGroupFreeList, 0x30412));
    if (!pGroup)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(sizeof(LwChunkGroup)));
        return nullptr;
    }
    std::memset(pGroup->name, 0, sizeof pGroup->name);
    return pGroup;
}

LwBool LwChunkGroupDestroy(LwChunkGroup *pGroup)
{
    if (pGroup)
        LwFreeListFree(ChunkGroupGlobals()->m_pGroupFreeList, pGroup);
    return 1;
}

LwChunkGroup *LwChunkGroupSetName(LwChunkGroup *pGroup, const LwChar *pName)
{
    if (!pName)
    {
        pGroup->name[0] = '\0';
        return pGroup;
    }
    // A name of 31 characters passes and one of 32 is refused. On refusal the old name stays, and
    // only the null return and the diagnostic text tell of it, as no error code is recorded.
    if (std::strlen(pName) >= static_cast<size_t>(lwCHUNKGROUPMAXNAME))
    {
        _lwdbsprintf("Name must be less than %d characters.", lwCHUNKGROUPMAXNAME);
        return nullptr;
    }
    std::strcpy(pGroup->name, pName);
    return pGroup;
}

LwUInt32 LwChunkGroupStreamGetSize(const LwChunkGroup *pGroup)
{
    // This is 16 fixed bytes plus the name with its terminator, rounded up to 4: 10 characters
    // give 30 & ~3 = 28, and 4 characters give 24 & ~3 = 24.
    return (static_cast<LwUInt32>(std::strlen(pGroup->name)) + 20) & ~3u;
}

const LwChunkGroup *LwChunkGroupBeginStreamWrite(const LwChunkGroup *pGroup, LwStream *pStream)
{
    const LwInt32 iMarker = 1;
    if (!_lwStreamWriteChunkHeader(pStream, lwID_CHUNKGROUPSTART, LwChunkGroupStreamGetSize(pGroup)) ||
        !LwStreamWriteInt32(pStream, &iMarker, sizeof iMarker) || !_lwStringStreamWrite(pGroup->name, pStream))
        return nullptr;
    return pGroup;
}

const LwChunkGroup *LwChunkGroupEndStreamWrite(const LwChunkGroup *pGroup, LwStream *pStream)
{
    return _lwStreamWriteChunkHeader(pStream, lwID_CHUNKGROUPEND, 0) ? pGroup : nullptr;
}

LwChunkGroup *LwChunkGroupBeginStreamRead(LwStream *pStream)
{
    LwChunkGroup *pGroup = LwChunkGroupCreate();
    if (!pGroup)
        return nullptr;
    LwInt32 iMarker;
    if (!LwStreamReadInt32(pStream, &iMarker, sizeof iMarker) ||
        !_lwStringStreamFindAndRead(pGroup->name, sizeof pGroup->name, pStream))
    {
        // A half-read group goes back to the free list, so the caller gets either a filled group
        // or null with nothing to release.
        LwChunkGroupDestroy(pGroup);
        return nullptr;
    }
    return pGroup;
}

LwChunkGroup *LwChunkGroupEndStreamRead(LwChunkGroup *pGroup)
{
    return pGroup;
}
