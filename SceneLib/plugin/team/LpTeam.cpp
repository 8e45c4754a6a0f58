// Teams and team dictionaries: the plug-in's module, players and their
// element slots, activity, the render groups rebuilt on unlock, levels of
// detail and the per-frame render flags.
#include "SceneLib/plugin/team/LpTeam.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

constexpr LwUInt32 kTeamHint = 0x3001C;
constexpr LwUInt32 kTeamDictHint = 0x30022;
constexpr LwUInt32 kTeamWorkHint = 0x30124;
constexpr LwUInt32 kTeamCacheHint = 0x30124;

// State of the plug-in shared by all teams. The list and its count are changed by creating and
// destroying teams, so both go wrong if a team's block is freed without LpTeamDestroy.
struct TeamModuleGlobals {
    LwInt32 openCount;
    LwLLLink teams;
    LwInt32 teamCount;
    LwInt32 secondCounter;  // reset by every creation and destruction
};
TeamModuleGlobals TeamModule = {0, {nullptr, nullptr}, 0, 0};

// Rounds a size up to a multiple of 16: 12 becomes 16, 16 stays 16 and 17 becomes 32.
size_t TeamAlign16(size_t u) { return (u + 15) & ~size_t(15); }
// Moves a pointer up by 0 to 15 bytes, so the block it points into needs 15 spare bytes behind its
// contents. The result may differ from the start of the allocation and must not be handed to
// LwFree.
template <typename T>
T *TeamAlignPointer(void *p) {
    return reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

void *TeamOpen(void *pInstance, LwInt32, LwInt32) {
    // Nested opens share one state: the list and counts are reset by the open that takes openCount
    // from 0 to 1, and later opens leave existing teams linked.
    if (TeamModule.openCount++ == 0) {
        _lwLinkListInitialize(&TeamModule.teams);
        TeamModule.teamCount = 0;
        TeamModule.secondCounter = 0;
    }
    return pInstance;
}

void *TeamClose(void *pInstance, LwInt32, LwInt32) {
    // The guard keeps openCount from going below zero on an unmatched close. A negative count
    // would make the next TeamOpen miss its reset.
    if (TeamModule.openCount > 0) {
        --TeamModule.openCount;
    }
    return pInstance;
}

// An atomic stream's rights entry for the team plug-in changes nothing.
LwBool TeamDictionaryAtomicRights(void *, LwInt32, LwInt32, LwUInt32) { return 1; }

void TeamAddTeamToList(LpTeam *pTeam) {
    // TeamModule starts with null links, and TeamOpen is what normally initialises them. A team
    // created before that would otherwise be linked through a null neighbour.
    if (!TeamModule.teams.m_pNext) {
        _lwLinkListInitialize(&TeamModule.teams);
    }
    _lwLinkListAddFront(&TeamModule.teams, &pTeam->link);
    ++TeamModule.teamCount;
    TeamModule.secondCounter = 0;
}

void TeamRemoveTeamFromList(LpTeam *pTeam) {
    _lwLinkListRemove(&pTeam->link);
    --TeamModule.teamCount;
    TeamModule.secondCounter = 0;
}

// The active counts sit at the very start of the work block, one per dictionary element. Without a
// dictionary there is no work block and the result is null, so callers test it before counting.
LwInt32 *TeamActiveUsers(const LpTeam *pTeam) { return static_cast<LwInt32 *>(pTeam->workBlock); }

// Marks the groups of the given element types as stale; iTypes is a mask and may name several at
// once. Nothing is rebuilt here: _lpTeamOptimizeCreate later rebuilds what is marked. The
// optimized field summarises the skinned and third flags and leaves the static one out, so a
// purely static change does not lower it.
void TeamInvalidateByType(LpTeam *pTeam, LwInt32 iTypes) {
    if (iTypes & lpTEAMELEMENTSTATIC) {
        pTeam->staticValid = 0;
    }
    if (iTypes & lpTEAMELEMENTSKINNED) {
        pTeam->skinnedValid = 0;
    }
    if (iTypes & lpTEAMELEMENTTHIRD) {
        pTeam->thirdValid = 0;
        pTeam->optimized = 0;
    } else {
        pTeam->optimized = pTeam->thirdValid && pTeam->skinnedValid;
    }
}

// matrices points inside the raw allocation, so raw is what gets freed, and all three fields are
// cleared together to leave no pointer into the released block.
void TeamFreeMatrixCache(LpTeamPlayer *pPlayer) {
    LwFree(pPlayer->matrixCache.raw);
    pPlayer->matrixCache.raw = nullptr;
    pPlayer->matrixCache.matrices = nullptr;
    pPlayer->matrixCache.count = 0;
}

// Releases what one player owns and gives its element references back. It reads the team's
// dictionary and work block, so LpTeamDestroy calls it before freeing or clearing either.
void TeamPlayerDestroy(LpTeamPlayer *pPlayer) {
    LwFrame *pFrame = pPlayer->hierarchyFrame;
    if (pFrame) {
        // A frame with a hierarchy owns the tree it lives in; any other
        // takes its whole subtree with it (grandchildren too).
        LwFrameDestroyHierarchy(LpHAnimFrameGetHierarchy(pFrame) ? LwFrameGetRoot(pFrame) : pFrame);
        pPlayer->hierarchyFrame = nullptr;
    }
    if (pPlayer->team->dictionary) {
        // Emptying each slot through the common setter lowers the dictionary's user counts, which
        // outlive the team, as well as the team's own active counts.
        for (LwUInt32 i = 0; i < pPlayer->team->elementCount; ++i) {
            _lpTeamDictionarySetElement(pPlayer, i, -1);
        }
    }
    TeamFreeMatrixCache(pPlayer);
}

// Empties one level of an element and does nothing if it is already empty. The element's type
// decides whether the frame goes too: a static level has a frame made for it by
// LpTeamDictionarySetLODElement, while for other types the frame is left alone.
void TeamDictionaryDestroyLODElement(TeamElementRecord *pElement, LwUInt32 uLevel) {
    LpAtomic *pAtomic = pElement->levelAtomics[uLevel];
    if (!pAtomic) {
        return;
    }
    if (pElement->type == lpTEAMELEMENTSTATIC) {
        if (LwFrame *pFrame = LpAtomicGetFrame(pAtomic)) {
            // Detached first, so that the atomic does not refer to a destroyed frame when it is
            // itself destroyed below.
            LpAtomicSetFrame(pAtomic, nullptr);
            LwFrameDestroy(pFrame);
        }
    }
    LpAtomicDestroy(pAtomic);
    pElement->levelAtomics[uLevel] = nullptr;
}

void TeamDictionaryDestroyElement(TeamElementRecord *pElement) {
    for (LwUInt32 k = 0; k < LwUInt32(lpTEAMELEMENTLEVELS); ++k) {
        TeamDictionaryDestroyLODElement(pElement, k);
    }
    // Cleared only after the levels are gone, because destroying a level reads the type to decide
    // about its frame.
    pElement->type = 0;
}

// The matrix a bone-attached element is drawn with for a player whose
// hierarchy frame carries pHierarchy (or none): the node's matrix whose id is
// on the element's level-0 atomic frame, else the frame's world matrix.
const LwMatrix *TeamStaticMatrix(LpHAnimHierarchy *pHierarchy, const LwMatrix *pWorld,
                                 const TeamElementRecord *pElement) {
    if (pHierarchy) {
        LpAtomic *pAtomic = pElement->levelAtomics[0];
        LwFrame *pAtomicFrame = pAtomic ? LpAtomicGetFrame(pAtomic) : nullptr;
        const LwInt32 iIndex = pAtomicFrame ? LpHAnimIDGetIndex(pHierarchy, LpHAnimFrameGetID(pAtomicFrame)) : -1;
        // An atomic without a frame, or an id the hierarchy does not know, falls through to the
        // player's world matrix. A match returns an address inside the hierarchy's array, which
        // the render items keep, so the array has to stay where it is while they are in use.
        if (iIndex >= 0) {
            return &LpHAnimHierarchyGetMatrixArray(pHierarchy)[iIndex];
        }
    }
    return pWorld;
}

// Bounds the stack arrays of the quicker path below; with 8-byte pointers the two arrays take 2 *
// 64 * 8 = 1024 bytes. Larger dictionaries take the path that counts in the groups themselves.
constexpr LwUInt32 kTeamCursorElements = 64;

// One pass of the optimisation over elements of one type into one area.
void TeamBuildGroups(LpTeam *pTeam, LwInt32 iType, TeamRenderGroup *pArea, bool bAlignItems, LwUInt32 *pGroupCount) {
    LpTeamDictionary *pDict = pTeam->dictionary;
    const LwInt32 *piActive = TeamActiveUsers(pTeam);
    // The active counts are known before any item is written, so one pass sizes everything. With
    // static elements used 2, 0 and 3 times, uSum is 5 and uGroups is 2.
    LwUInt32 uSum = 0, uGroups = 0;
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        if (pDict->elements[e].type == iType && piActive[e] > 0) {
            uSum += LwUInt32(piActive[e]);
            ++uGroups;
        }
    }
    *pGroupCount = 0;
    if (uSum == 0) {
        return;
    }
    // Items follow directly after the groups in the same area, which is why the number of groups
    // must be final before the first item address is taken.
    TeamRenderItem *pItems = reinterpret_cast<TeamRenderItem *>(pArea + uGroups);
    if (bAlignItems) {
        pItems = TeamAlignPointer<TeamRenderItem>(pItems);
    }
    // Every item below a group's count is written before it is read: only the groups are zeroed.
    std::memset(pArea, 0, sizeof(TeamRenderGroup) * uGroups);
    LwUInt32 uMade = 0;
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        // Written for every element, also those that get no group, so an entry means something
        // only for an element of this type with active users. For counts 2, 0 and 3 the entries
        // are 0, 1 and 1. The array belongs to the dictionary and the next pass overwrites it, so
        // passes over one dictionary must not run at the same time.
        pDict->groupIndex[e] = LwInt32(uMade);
        if (pDict->elements[e].type == iType && piActive[e] > 0) {
            TeamRenderGroup &group = pArea[uMade++];
            group.capacity = LwUInt32(piActive[e]);
            group.element = &pDict->elements[e];
            group.items = pItems;
            // Each group reserves a run as long as its active count: with counts 2, 0 and 3 the
            // first group gets items 0 and 1, the second items 2 to 4. The runs touch, so writing
            // past a capacity would land in the next group.
            pItems += group.capacity;
        }
    }
    *pGroupCount = uGroups;
    LpTeamPlayer *const pPlayers = pTeam->players;
    const LwUInt32 uPlayers = pTeam->playerCount, uSlots = pTeam->elementCount, uElements = pDict->elementCount;
    const TeamElementRecord *const pElements = pDict->elements;
    const LwInt32 *const piGroup = pDict->groupIndex;
    // Every (player, slot) of an active player holding an element of this type, in order.
    auto forEachSlot = [&](auto &&emit) {
        for (LwUInt32 p = 0; p < uPlayers; ++p) {
            LpTeamPlayer *pPlayer = &pPlayers[p];
            // elementTypes lets a player without this type be passed over without reading its
            // slots. It has to include the type of every element the player holds, or those
            // elements are missing from the groups.
            if (!(pPlayer->flags & lpTEAMPLAYERACTIVE) || !(pPlayer->elementTypes & iType)) {
                continue;
            }
            LwFrame *pFrame = pPlayer->hierarchyFrame;
            LpHAnimHierarchy *pHierarchy = pFrame ? LpHAnimFrameGetHierarchy(pFrame) : nullptr;
            // The items keep the address; the matrix is synchronised before anyone draws with it.
            const LwMatrix *pWorld = pFrame ? &pFrame->worldMatrix : nullptr;
            const LwInt32 *const piSlots = pPlayer->elements;
            for (LwUInt32 s = 0; s < uSlots; ++s) {
                const LwInt32 e = piSlots[s];
                // Rejects empty slots (-1) as well as indices beyond the dictionary. The element's
                // type is not tested here, so a player with mixed types also emits elements of
                // other types and the receivers below drop them.
                if (e >= 0 && LwUInt32(e) < uElements) {
                    emit(LwUInt32(e), pPlayer, pHierarchy, pWorld);
                }
            }
        }
    };
    auto itemOf = [&](LwUInt32 e, LpTeamPlayer *pPlayer, LpHAnimHierarchy *pHierarchy, const LwMatrix *pWorld) {
        // A static item points at one matrix, the bone's or the player's own, while any other type
        // gets the start of the player's matrix cache. That is null for a player whose frame has
        // no hierarchy.
        const LwMatrix *pMatrix = iType == lpTEAMELEMENTSTATIC ? TeamStaticMatrix(pHierarchy, pWorld, &pElements[e])
                                                               : pPlayer->matrixCache.matrices;
        return TeamRenderItem{pMatrix, pPlayer};
    };
    if (uElements <= kTeamCursorElements) {
        // Per-element write cursors on the stack: counts kept in the groups
        // would be reloaded after every item store (the two could alias).
        TeamRenderItem *apNext[kTeamCursorElements], *apEnd[kTeamCursorElements];
        for (LwUInt32 e = 0; e < uElements; ++e) {
            // Equal null cursors mark an element that is not part of the pass. The single
            // comparison in the loop below then rejects both a foreign type and a full run.
            apNext[e] = apEnd[e] = nullptr;
            if (pElements[e].type == iType && piActive[e] > 0) {
                TeamRenderGroup &group = pArea[piGroup[e]];
                apNext[e] = group.items;
                apEnd[e] = group.items + group.capacity;
            }
        }
        forEachSlot([&](LwUInt32 e, LpTeamPlayer *pPlayer, LpHAnimHierarchy *pHierarchy, const LwMatrix *pWorld) {
            TeamRenderItem *pNext = apNext[e];
            if (pNext != apEnd[e]) {
                *pNext = itemOf(e, pPlayer, pHierarchy, pWorld);
                apNext[e] = pNext + 1;
            }
        });
        for (LwUInt32 e = 0; e < uElements; ++e) {
            if (apNext[e]) {
                TeamRenderGroup &group = pArea[piGroup[e]];
                // The count comes from how far the cursor moved and can be below the capacity.
                // Elements left out of the pass still have a null cursor and are skipped, since
                // their group index may name another element's group.
                group.count = LwUInt32(apNext[e] - group.items);
            }
        }
        return;
    }
    forEachSlot([&](LwUInt32 e, LpTeamPlayer *pPlayer, LpHAnimHierarchy *pHierarchy, const LwMatrix *pWorld) {
        // Needed before the group is looked up: groupIndex of an element of another type names the
        // next group made, or one past the last.
        if (pElements[e].type != iType) {
            return;
        }
        TeamRenderGroup &group = pArea[piGroup[e]];
        if (group.count < group.capacity) {
            group.items[group.count++] = itemOf(e, pPlayer, pHierarchy, pWorld);
        }
    });
}

// Offsets of the work block's areas for N elements, E slots and P players.
struct TeamWorkLayout {
    size_t staticOffset, skinnedOffset, size;
};
TeamWorkLayout TeamWorkBlockLayout(LwUInt32 uElements, LwUInt32 uSlots, LwUInt32 uPlayers) {
    // Sized for the worst case, in which all elements are of one type and every slot of every
    // player is active; 4 players with 2 slots need room for 8 items. Either area may meet that
    // case, so both get the full size. The 16 bytes in the middle cover aligning the items after
    // the groups.
    const size_t uArea = sizeof(TeamRenderGroup) * uElements + 16 + sizeof(TeamRenderItem) * uSlots * uPlayers;
    TeamWorkLayout layout;
    // Both offsets are multiples of 16, so aligning them within the real block shifts both areas
    // by the same amount and they cannot overlap. The extra 16 bytes at the end of the size take
    // up that shift.
    layout.staticOffset = TeamAlign16(sizeof(LwInt32) * uElements);
    layout.skinnedOffset = layout.staticOffset + TeamAlign16(uArea);
    layout.size = layout.skinnedOffset + uArea + 16;
    return layout;
}

}  // namespace

// ---- Plug-in -------------------------------------------------------------------------

LwBool LpTeamPluginAttach() {
    // Registered with size 0: the engine stores no data for teams, and the call is made for the
    // open and close functions.
    if (LwEngineRegisterPlugin(0, lwID_TEAMPLUGIN, TeamOpen, TeamClose) < 0) {
        return 0;
    }
    // The offset is kept in a global because it locates the team's data inside a material. A
    // negative value means the registration failed, and the attach fails with it.
    TeamMaterialDataOffset = LpMaterialRegisterPlugin(LwInt32(sizeof(TeamMaterialExt)), lwID_TEAMPLUGIN,
                                                      _lpTeamMaterialConstructor, _lpTeamMaterialDestructor,
                                                      _lpTeamMaterialCopy);
    if (TeamMaterialDataOffset < 0) {
        return 0;
    }
    // Also of size 0, there so that the rights callback can be set for atomics. A failure here
    // does not fail the attach.
    if (LpAtomicRegisterPlugin(0, lwID_TEAMPLUGIN, nullptr, nullptr, nullptr) >= 0) {
        LpAtomicSetStreamRightsCallBack(lwID_TEAMPLUGIN, TeamDictionaryAtomicRights);
    }
    return 1;
}

LwUInt32 _lpTeamGetNumberOfTeams() { return LwUInt32(TeamModule.teamCount); }

// ---- Teams --------------------------------------------------------------------------------

LpTeam *LpTeamCreate(LwUInt32 uPlayers, LwUInt32 uElements) {
    const size_t uPlayersOffset = TeamAlign16(sizeof(LpTeam));
    const size_t uSize = sizeof(LpTeam) + 15 + sizeof(LpTeamPlayer) * uPlayers +
                         sizeof(LwInt32) * size_t(uElements) * uPlayers;
    // Both counts are bounded before anything is allocated. The size in the error is clamped
    // because the record takes an int.
    if (uPlayers > 0xFFFFFu || uElements > 0xFFFFu) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize > 0x7FFFFFFF ? 0x7FFFFFFF : uSize));
        return nullptr;
    }
    auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(uSize, kTeamHint));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    auto *pTeam = reinterpret_cast<LpTeam *>(pBlock);
    std::memset(pTeam, 0, sizeof *pTeam);
    pTeam->players = TeamAlignPointer<LpTeamPlayer>(pBlock + sizeof(LpTeam));
    (void)uPlayersOffset;
    std::memset(pTeam->players, 0, sizeof(LpTeamPlayer) * uPlayers);
    auto *piElements = reinterpret_cast<LwInt32 *>(pTeam->players + uPlayers);
    for (LwUInt32 p = 0; p < uPlayers; ++p) {
        LpTeamPlayer &player = pTeam->players[p];
        // Slots lie player after player: with 3 slots each, player 2 starts at index 6. They are
        // set to -1, the mark for empty, because 0 is a valid element.
        player.elements = piElements + size_t(p) * uElements;
        for (LwUInt32 s = 0; s < uElements; ++s) {
            player.elements[s] = -1;
        }
        player.team = pTeam;
    }
    // A new team counts as fully locked, so its first LpTeamUnlock builds the groups without a
    // lock before it.
    pTeam->lockFlags = 0xFF;
    pTeam->playerCount = uPlayers;
    pTeam->elementCount = uElements;
    pTeam->lodCallBack = _lpTeamPlayerLODDefaultSelectLODCallBack;
    pTeam->testSphereCallBack = _lpTeamCameraCustomTestSphere;
    TeamAddTeamToList(pTeam);
    return pTeam;
}

LwBool LpTeamDestroy(LpTeam *pTeam) {
    pTeam->lockFlags = (pTeam->lockFlags & ~0xFF) | 0xFF;
    pTeam->optimized = pTeam->thirdValid = pTeam->staticValid = pTeam->skinnedValid = 0;
    pTeam->firstSkin = nullptr;
    // Players go first, while the dictionary and the active counts can still be reached. With the
    // dictionary cleared beforehand, its user counts would keep references from a team that no
    // longer exists.
    for (LwUInt32 p = 0; p < pTeam->playerCount; ++p) {
        TeamPlayerDestroy(&pTeam->players[p]);
    }
    LwFree(pTeam->workBlock);
    pTeam->workBlock = nullptr;
    pTeam->dictionary = nullptr;
    _lpTeamMaterialForgetTeam(pTeam);
    TeamRemoveTeamFromList(pTeam);
    LwFree(pTeam);
    return 1;
}

// Attaches a dictionary and makes a work block sized for it and for this team. Passing null just
// detaches. The old block is freed before the new one is requested, so a failed allocation leaves
// the team with no dictionary and returns null. The dictionary is referenced, not owned:
// LpTeamDestroy does not destroy it.
LpTeam *LpTeamSetDictionary(LpTeam *pTeam, LpTeamDictionary *pDict) {
    LwFree(pTeam->workBlock);
    pTeam->workBlock = nullptr;
    pTeam->staticGroups = pTeam->skinnedGroups = nullptr;
    pTeam->staticGroupCount = pTeam->skinnedGroupCount = 0;
    pTeam->staticValid = pTeam->skinnedValid = pTeam->thirdValid = pTeam->optimized = 0;
    if (pDict) {
        const TeamWorkLayout layout = TeamWorkBlockLayout(pDict->elementCount, pTeam->elementCount, pTeam->playerCount);
        // The zeroed block makes the active counts start at 0; assigning slots and changing
        // activity raise them from there.
        auto *pBlock = static_cast<LwUInt8 *>(LwCalloc(1, layout.size, kTeamWorkHint));
        if (!pBlock) {
            _lwErrorRecord(E_LW_NOMEM, int(layout.size));
            pTeam->dictionary = nullptr;
            return nullptr;
        }
        pTeam->workBlock = pBlock;
        pTeam->staticGroups = TeamAlignPointer<TeamRenderGroup>(pBlock + layout.staticOffset);
        pTeam->skinnedGroups = TeamAlignPointer<TeamRenderGroup>(pBlock + layout.skinnedOffset);
    }
    pTeam->dictionary = pDict;
    return pTeam;
}

LpTeamDictionary *LpTeamGetDictionary(const LpTeam *pTeam) { return pTeam->dictionary; }
LwUInt32 LpTeamGetNumberOfPlayers(const LpTeam *pTeam) { return pTeam->playerCount; }
LwUInt32 LpTeamGetNumberOfElements(const LpTeam *pTeam) { return pTeam->elementCount; }
LpTeamPlayer *LpTeamGetPlayer(const LpTeam *pTeam, LwUInt32 uPlayer) {
    return uPlayer < pTeam->playerCount ? &pTeam->players[uPlayer] : nullptr;
}

LpTeam *LpTeamLock(LpTeam *pTeam, LwInt32 iFlags) {
    pTeam->lockFlags |= iFlags;
    return pTeam;
}

// Ends a lock and rebuilds whatever groups went stale. Bits 0x2 and 0x4 ask for the rebuild, which
// covers all types whichever of the two was set. With neither of them nor 0x10 nothing is rebuilt
// and the result is null, though the lock is still cleared.
LpTeam *LpTeamUnlock(LpTeam *pTeam) {
    const LwInt32 iFlags = pTeam->lockFlags;
    bool bOptimised = false;
    if (iFlags & 0x6) {
        bOptimised = _lpTeamOptimizeCreate(pTeam, 0xFF) != nullptr;
    }
    pTeam->lockFlags = 0;
    return (iFlags & 0x10) || bOptimised ? pTeam : nullptr;
}

LpTeam *_lpTeamOptimizeCreate(LpTeam *pTeam, LwInt32 iFlags) {
    // Without a dictionary there is nothing to group, and that counts as success, so LpTeamUnlock
    // returns the team.
    if (!pTeam->dictionary || !pTeam->workBlock) {
        return pTeam;
    }
    // A type whose flag is still valid keeps its groups, so repeated unlocks without changes cost
    // almost nothing. It also means that a change which skips TeamInvalidateByType goes unnoticed
    // here.
    if ((iFlags & 0x1) && !pTeam->staticValid) {
        TeamBuildGroups(pTeam, lpTEAMELEMENTSTATIC, pTeam->staticGroups, true, &pTeam->staticGroupCount);
        pTeam->staticValid = 1;
        pTeam->optimized = pTeam->thirdValid && pTeam->skinnedValid;
    }
    if ((iFlags & 0x2) && !pTeam->skinnedValid) {
        pTeam->firstSkin = nullptr;
        LpTeamDictionary *pDict = pTeam->dictionary;
        // The skin comes from the first skinned element in dictionary order, at level 0. The
        // search ends there even if that element has no atomic or geometry, and firstSkin is then
        // null.
        for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
            if (pDict->elements[e].type == lpTEAMELEMENTSKINNED) {
                LpAtomic *pAtomic = pDict->elements[e].levelAtomics[0];
                pTeam->firstSkin = pAtomic && pAtomic->geometry ? LpSkinGeometryGetSkin(pAtomic->geometry) : nullptr;
                break;
            }
        }
        TeamBuildGroups(pTeam, lpTEAMELEMENTSKINNED, pTeam->skinnedGroups, false, &pTeam->skinnedGroupCount);
        pTeam->skinnedValid = 1;
        pTeam->optimized = pTeam->thirdValid;
    }
    if ((iFlags & 0x4) && !pTeam->thirdValid) {
        pTeam->thirdValid = 1;
        // thirdValid has just been set, so the summary depends on the skinned flag alone.
        pTeam->optimized = pTeam->skinnedValid;
    }
    return pTeam;
}

LpTeam *_lpTeamOptimizeDestroy(LpTeam *pTeam, LwInt32 iFlags) {
    if (iFlags & 0x1) {
        pTeam->staticValid = 0;
        pTeam->staticGroupCount = 0;
    }
    if (iFlags & 0x2) {
        pTeam->skinnedValid = 0;
        pTeam->firstSkin = nullptr;
    }
    if (iFlags & 0x4) {
        pTeam->thirdValid = 0;
        pTeam->optimized = 0;
    } else {
        pTeam->optimized = pTeam->thirdValid && pTeam->skinnedValid;
    }
    return (iFlags & 0x7) ? pTeam : nullptr;
}

// Writes the flags directly and leaves the groups as they are. A value of 1 makes
// _lpTeamOptimizeCreate skip that type, and 0 makes it rebuild.
LpTeam *_lpTeamSetElementTypeOptimized(LpTeam *pTeam, LwInt32 iFlags, LwInt32, LwInt32 iValue) {
    if (iFlags & 0x1) {
        pTeam->staticValid = iValue;
    }
    if (iFlags & 0x2) {
        pTeam->skinnedValid = iValue;
    }
    if (iFlags & 0x4) {
        pTeam->thirdValid = iValue;
    }
    pTeam->optimized = pTeam->thirdValid && pTeam->skinnedValid;
    return pTeam;
}

// Not vectorised: with records 320 bytes apart, the vector form gathers
// four players' flags through the stack and stalls on every group of four.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
LpTeam *LpTeamRender(LpTeam *pTeam, LwInt32 iFlags) {
    // Bit 0x1 selects levels of detail. Inactive players and those with lodEachRender off keep the
    // lodIndex they have, for instance one set by LpTeamPlayerSetCurrentLOD. A null callback means
    // level 0.
    if (iFlags & 0x1) {
        for (LwUInt32 p = 0; p < pTeam->playerCount; ++p) {
            LpTeamPlayer &player = pTeam->players[p];
            if ((player.flags & lpTEAMPLAYERACTIVE) && player.lodEachRender) {
                player.lodIndex =
                    pTeam->lodCallBack ? pTeam->lodCallBack(pTeam, LwInt32(p), pTeam->lodCallBackData) : 0;
            }
        }
    }
    if (iFlags & 0x2) {
        // Without branches: activity changes from frame to frame, unpredictably.
        // The team's fields are read once: the stores below could alias them.
        LpTeamPlayer *const pPlayers = pTeam->players;
        const LpTeamShadows *const pShadows = pTeam->shadows;
        const LwUInt32 uPlayers = pTeam->playerCount;
        for (LwUInt32 p = 0; p < uPlayers; ++p) {
            LpTeamPlayer &player = pPlayers[p];
            const LwInt32 iFlags = player.flags, iActive = iFlags & lpTEAMPLAYERACTIVE;
            player.shadows = pShadows;
            // Replaces the previous frame's rendered bit with the current activity. The shift
            // relies on the rendered bit lying directly above the active one.
            player.flags = (iFlags & ~lpTEAMPLAYERRENDERED) | (iActive << 1);
            // The product gives 0 for an inactive player, whatever its other flags. It relies on
            // the active bit having the value 1.
            player.clip = iActive * (1 + ((iFlags >> 3) & 2));  // 1, or 3 with 0x10
        }
    }
    return pTeam;
}

// Turns the player's depth along the camera's view direction into a level from 0 to 4. The team's
// own LOD camera is preferred to the current one. If there is no camera, camera frame, player or
// player frame, the answer is level 0.
LwInt32 _lpTeamPlayerLODDefaultSelectLODCallBack(LpTeam *pTeam, LwInt32 iPlayer, void *) {
    LwCamera *pCamera = pTeam->lodCamera ? pTeam->lodCamera : LwCameraGetCurrentCamera();
    LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, LwUInt32(iPlayer));
    LwFrame *pCameraFrame = pCamera ? LwCameraGetFrame(pCamera) : nullptr;
    if (!pPlayer || !pPlayer->hierarchyFrame || !pCameraFrame) {
        return 0;
    }
    const LwMatrix *pCam = LwFrameGetLTM(pCameraFrame);
    const LwMatrix *pAt = LwFrameGetLTM(pPlayer->hierarchyFrame);
    const LwV3d delta = {pAt->pos.x - pCam->pos.x, pAt->pos.y - pCam->pos.y, pAt->pos.z - pCam->pos.z};
    // The dot product is the depth in front of the camera, not the distance. With a far range of
    // 100 the scale is 0.05, so depth 50 gives 2.5 and level 2, while depth 80 and beyond give
    // level 4. A player behind the camera has a negative depth and gets level 0.
    const LwReal fLevel = (pCam->at.x * delta.x + pCam->at.y * delta.y + pCam->at.z * delta.z) * pTeam->lodScale;
    // Clamped in float: a far range of 0 or a non-finite depth must not reach an int conversion.
    if (!(fLevel > 0.0f)) {
        return 0;
    }
    return fLevel >= 4.0f ? 4 : LwInt32(fLevel);
}

LpTeam *LpTeamSetLODCamera(LpTeam *pTeam, LwCamera *pCamera) {
    pTeam->lodCamera = pCamera;
    return pTeam;
}
LwCamera *LpTeamGetLODCamera(const LpTeam *pTeam) { return pTeam->lodCamera; }
LpTeam *LpTeamSetLODFarRange(LpTeam *pTeam, LwReal fFarRange) {
    pTeam->lodFarRange = fFarRange;
    // Stored as a factor so that the callback multiplies instead of dividing for each player. The
    // 5 splits the range into five equal bands, one for each of the levels 0 to 4. Until it is
    // set, the scale of a new team is 0 and the default callback returns level 0.
    pTeam->lodScale = 5.0f / fFarRange;
    return pTeam;
}
LwReal LpTeamGetLODFarRange(const LpTeam *pTeam) { return pTeam->lodFarRange; }
LpTeam *LpTeamSetLODCallBack(LpTeam *pTeam, LpTeamLODCallBack fpCallBack, void *pData) {
    pTeam->lodCallBack = fpCallBack;
    pTeam->lodCallBackData = pData;
    return pTeam;
}
const LpTeam *LpTeamGetLODCallBack(const LpTeam *pTeam, LpTeamLODCallBack *pfpCallBack, void **ppData) {
    if (pfpCallBack) {
        *pfpCallBack = pTeam->lodCallBack;
    }
    if (ppData) {
        *ppData = pTeam->lodCallBackData;
    }
    return pTeam;
}
LpTeam *LpTeamSetCameraTestSphereCallBack(LpTeam *pTeam, LpTeamCameraTestSphere fpCallBack, void *pData) {
    // Null brings back the default test, so the field holds a callback after this call. The LOD
    // callback differs: there null is stored and means level 0.
    pTeam->testSphereCallBack = fpCallBack ? fpCallBack : _lpTeamCameraCustomTestSphere;
    pTeam->testSphereData = pData;
    return pTeam;
}
const LpTeam *LpTeamGetCameraTestSphereCallBack(const LpTeam *pTeam, LpTeamCameraTestSphere *pfpCallBack,
                                                void **ppData) {
    if (pfpCallBack) {
        *pfpCallBack = pTeam->testSphereCallBack;
    }
    if (ppData) {
        *ppData = pTeam->testSphereData;
    }
    return pTeam;
}
LpTeam *LpTeamSetPersistentLights(LpTeam *pTeam, void *pLights, void *pAux) {
    // The pointers are kept as given and LpTeamDestroy does not free them, so they stay the
    // caller's.
    pTeam->persistentLights = pLights;
    pTeam->persistentLightsAux = pAux;
    pTeam->persistentLightsCount = 0;
    return pTeam;
}
const LpTeam *LpTeamGetPersistentLights(const LpTeam *pTeam, void **ppLights, void **ppAux) {
    if (ppLights) {
        *ppLights = pTeam->persistentLights;
    }
    if (ppAux) {
        *ppAux = pTeam->persistentLightsAux;
    }
    return pTeam;
}
LpTeam *LpTeamSetShadows(LpTeam *pTeam, const LpTeamShadows *pShadows) {
    // Players take the pointer over in LpTeamRender with bit 0x2, so a change reaches them at the
    // next such call.
    pTeam->shadows = pShadows;
    return pTeam;
}
const LpTeamShadows *LpTeamGetShadows(const LpTeam *pTeam) { return pTeam->shadows; }

// ---- Players ----------------------------------------------------------------------------

LpTeamPlayer *_lpTeamDictionarySetElement(LpTeamPlayer *pPlayer, LwUInt32 uSlot, LwInt32 iElement) {
    LpTeam *pTeam = pPlayer->team;
    LpTeamDictionary *pDict = pTeam->dictionary;
    LwInt32 *piActive = TeamActiveUsers(pTeam);
    const bool bActive = pPlayer->flags & lpTEAMPLAYERACTIVE;
    const LwInt32 iOld = pPlayer->elements[uSlot];
    if (iOld >= 0 && pDict && LwUInt32(iOld) < pDict->elementCount) {
        --pDict->elements[iOld].userCount;
        pPlayer->elements[uSlot] = -1;
        if (bActive && piActive) {
            // Counts are per slot, not per player: an element held in two slots of one player
            // counts twice, and its group then has room for two items.
            --piActive[iOld];
            TeamInvalidateByType(pTeam, pDict->elements[iOld].type);
        }
    }
    if (iElement >= 0 && pDict && LwUInt32(iElement) < pDict->elementCount) {
        ++pDict->elements[iElement].userCount;
        if (bActive && piActive) {
            ++piActive[iElement];
            TeamInvalidateByType(pTeam, pDict->elements[iElement].type);
        }
    }
    pPlayer->elements[uSlot] = iElement;
    return pPlayer;
}

// The checked way to fill a slot, with -1 to empty it. Any other element needs a dictionary that
// contains it; otherwise a range error is recorded and nothing changes.
LpTeamPlayer *LpTeamPlayerSetElement(LpTeamPlayer *pPlayer, LwUInt32 uSlot, LwInt32 iElement) {
    LpTeamDictionary *pDict = pPlayer->team->dictionary;
    if (uSlot >= pPlayer->team->elementCount ||
        (iElement != -1 && (iElement < 0 || !pDict || LwUInt32(iElement) >= pDict->elementCount))) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    // Setting slot 0 starts the type mask over and the other slots add to it, so slots are to be
    // filled from 0 upwards. Filling slot 1 with a skinned element and then slot 0 with a static
    // one would leave just the static bit.
    if (uSlot == 0) {
        pPlayer->elementTypes = 0;
    }
    if (iElement >= 0) {
        pPlayer->elementTypes |= pDict->elements[iElement].type;
    }
    return _lpTeamDictionarySetElement(pPlayer, uSlot, iElement);
}

LwInt32 LpTeamPlayerGetElement(const LpTeamPlayer *pPlayer, LwUInt32 uSlot) {
    return uSlot < pPlayer->team->elementCount ? pPlayer->elements[uSlot] : -1;
}

// Hands the frame over to the player, which destroys it together with the player or when another
// is set. For a frame with a hierarchy it also allocates a matrix cache with one matrix per node.
LpTeamPlayer *LpTeamPlayerSetHierarchyFrame(LpTeamPlayer *pPlayer, LwFrame *pFrame) {
    if (pPlayer->hierarchyFrame) {
        LwFrameDestroyHierarchy(LwFrameGetRoot(pPlayer->hierarchyFrame));
        pPlayer->hierarchyFrame = nullptr;
        // The cache was sized by the old hierarchy's node count, so it goes along with that
        // hierarchy.
        TeamFreeMatrixCache(pPlayer);
    }
    if (!pFrame) {
        return pPlayer;
    }
    pPlayer->hierarchyFrame = pFrame;
    if (LpHAnimHierarchy *pHierarchy = LpHAnimFrameGetHierarchy(pFrame)) {
        // The 15 extra bytes let the matrices start on a 16-byte boundary; raw keeps the address
        // that must be freed.
        const size_t uSize = sizeof(LwMatrix) * size_t(pHierarchy->nodeCount) + 15;
        void *pRaw = LwCalloc(1, uSize, kTeamCacheHint);
        if (!pRaw) {
            _lwErrorRecord(E_LW_NOMEM, int(uSize));
            return nullptr;
        }
        pPlayer->matrixCache.raw = pRaw;
        pPlayer->matrixCache.matrices = TeamAlignPointer<LwMatrix>(pRaw);
        pPlayer->matrixCache.count = pHierarchy->nodeCount;
    }
    return pPlayer;
}

LwFrame *LpTeamPlayerGetHierarchyFrame(const LpTeamPlayer *pPlayer) { return pPlayer->hierarchyFrame; }

// Switches a player on or off and adjusts the active count of every element it holds. The groups
// are marked stale here and rebuilt by a later LpTeamUnlock or _lpTeamOptimizeCreate.
LpTeamPlayer *LpTeamPlayerSetActivity(LpTeamPlayer *pPlayer, LwInt32 iActive) {
    const bool bActive = pPlayer->flags & lpTEAMPLAYERACTIVE;
    // A call that changes nothing is refused with null, as is any value but 0 and 1. Activating an
    // active player again would count its slots twice.
    if ((iActive != 0 && iActive != 1) || bActive == (iActive == 1)) {
        return nullptr;
    }
    LpTeam *pTeam = pPlayer->team;
    if (iActive) {
        pPlayer->flags |= lpTEAMPLAYERACTIVE;
    } else {
        pPlayer->flags &= ~lpTEAMPLAYERACTIVE;
    }
    LpTeamDictionary *pDict = pTeam->dictionary;
    LwInt32 *piActive = TeamActiveUsers(pTeam);
    LwInt32 iTypes = 0;
    for (LwUInt32 s = 0; s < pTeam->elementCount; ++s) {
        const LwInt32 e = pPlayer->elements[s];
        if (e < 0 || !pDict || LwUInt32(e) >= pDict->elementCount) {
            continue;
        }
        if (piActive) {
            piActive[e] += iActive ? 1 : -1;
        }
        // Types are gathered first and invalidated once after the loop, so a player holding just
        // static elements leaves the skinned groups valid.
        iTypes |= pDict->elements[e].type;
    }
    TeamInvalidateByType(pTeam, iTypes);
    return pPlayer;
}

LwInt32 LpTeamPlayerGetActivity(const LpTeamPlayer *pPlayer) { return pPlayer->flags & lpTEAMPLAYERACTIVE; }

LpTeamPlayer *LpTeamPlayerSetRenderCallBack(LpTeamPlayer *pPlayer, LpTeamPlayerRenderCallBack fpBefore,
                                            LpTeamPlayerRenderCallBack fpAfter, void *pData) {
    pPlayer->beforeRenderCallBack = fpBefore;
    pPlayer->afterRenderCallBack = fpAfter;
    pPlayer->renderCallBackData = pData;
    return pPlayer;
}
const LpTeamPlayer *LpTeamPlayerGetRenderCallBack(const LpTeamPlayer *pPlayer, LpTeamPlayerRenderCallBack *pfpBefore,
                                                  LpTeamPlayerRenderCallBack *pfpAfter, void **ppData) {
    if (pfpBefore) {
        *pfpBefore = pPlayer->beforeRenderCallBack;
    }
    if (pfpAfter) {
        *pfpAfter = pPlayer->afterRenderCallBack;
    }
    if (ppData) {
        *ppData = pPlayer->renderCallBackData;
    }
    return pPlayer;
}
LwSphere *LpTeamPlayerGetBoundingSphere(LpTeamPlayer *pPlayer) { return &pPlayer->playerSphere; }
LpTeamPlayer *LpTeamPlayerSetShadows(LpTeamPlayer *pPlayer, LwInt32 iOn) {
    if (iOn) {
        pPlayer->flags |= lpTEAMPLAYERSHADOWS;
    } else {
        pPlayer->flags &= ~lpTEAMPLAYERSHADOWS;
    }
    return pPlayer;
}
LwInt32 LpTeamPlayerGetShadows(const LpTeamPlayer *pPlayer) { return (pPlayer->flags & lpTEAMPLAYERSHADOWS) ? 1 : 0; }
LpTeamPlayer *LpTeamPlayerSetCurrentLOD(LpTeamPlayer *pPlayer, LwInt32 iLOD) {
    // Lasts until LpTeamRender selects levels again, which it does for an active player whose
    // lodEachRender is set.
    pPlayer->lodIndex = iLOD;
    return pPlayer;
}
LwInt32 LpTeamPlayerGetCurrentLOD(const LpTeamPlayer *pPlayer) { return pPlayer->lodIndex; }
LpTeamPlayer *LpTeamPlayerSetSyncLODPerFrame(LpTeamPlayer *pPlayer, LwInt32 iSync) {
    pPlayer->lodEachRender = iSync;
    return pPlayer;
}
LwInt32 LpTeamPlayerGetSyncLODPerFrame(const LpTeamPlayer *pPlayer) { return pPlayer->lodEachRender; }

// ---- Dictionaries -----------------------------------------------------------------------

LpTeamDictionary *LpTeamDictionaryCreate(LwUInt32 uElements) {
    const size_t uSize = sizeof(LpTeamDictionary) + (sizeof(TeamElementRecord) + sizeof(LwInt32)) * size_t(uElements);
    auto *pBlock = static_cast<LwUInt8 *>(uElements > 0xFFFFFFu ? nullptr : LwCalloc(1, uSize, kTeamDictHint));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize > 0x7FFFFFFF ? 0x7FFFFFFF : uSize));
        return nullptr;
    }
    auto *pDict = reinterpret_cast<LpTeamDictionary *>(pBlock);
    pDict->elementCount = uElements;
    pDict->elements = reinterpret_cast<TeamElementRecord *>(pDict + 1);
    pDict->groupIndex = reinterpret_cast<LwInt32 *>(pDict->elements + uElements);
    return pDict;
}

// Destroys the atomics held by the elements, then the single block. Teams that use the dictionary
// must be destroyed or given another one first, since destroying a team writes to the user counts
// in these records.
LwBool LpTeamDictionaryDestroy(LpTeamDictionary *pDict) {
    for (LwUInt32 e = 0; e < pDict->elementCount; ++e) {
        TeamDictionaryDestroyElement(&pDict->elements[e]);
    }
    LwFree(pDict);
    return 1;
}

LpTeamDictionary *LpTeamDictionarySetElement(LpTeamDictionary *pDict, LpAtomic *pAtomic, LwInt32 iType,
                                             LwUInt32 uElement) {
    return LpTeamDictionarySetLODElement(pDict, pAtomic, iType, 0, uElement);
}

// Stores a clone of the atomic as one level of an element, so the caller keeps the original. A
// null atomic just empties the level. The type is held once per element, so all its levels should
// be given the same one: it decides at destruction whether a level's frame is destroyed too.
LpTeamDictionary *LpTeamDictionarySetLODElement(LpTeamDictionary *pDict, LpAtomic *pAtomic, LwInt32 iType,
                                                LwUInt32 uLevel, LwUInt32 uElement) {
    if (uElement >= pDict->elementCount || uLevel >= LwUInt32(lpTEAMELEMENTLEVELS)) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    TeamElementRecord &element = pDict->elements[uElement];
    // The old atomic goes before the clone is made, so if cloning fails the level ends up empty
    // rather than holding its former atomic.
    TeamDictionaryDestroyLODElement(&element, uLevel);
    if (!pAtomic) {
        return pDict;
    }
    LpAtomic *pClone = LpAtomicClone(pAtomic);
    if (!pClone) {
        return nullptr;
    }
    pClone->renderCallBack = nullptr;
    if (iType == lpTEAMELEMENTSTATIC) {
        LwFrame *pFrame = LwFrameCreate();
        LwFrame *pSource = LpAtomicGetFrame(pAtomic);
        if (!pFrame) {
            LpAtomicDestroy(pClone);
            return nullptr;
        }
        // The static clone gets a frame of its own, and the source frame's hierarchy id is copied
        // to it. TeamStaticMatrix later uses the id on level 0 to find the bone the element
        // follows.
        LpHAnimFrameSetID(pFrame, pSource ? LpHAnimFrameGetID(pSource) : -1);
        LpAtomicSetFrame(pClone, pFrame);
    }
    element.levelAtomics[uLevel] = pClone;
    element.type = iType;
    // Levels 0 to 4 are those the default LOD callback can return; levels above them have their
    // pipeline cleared.
    if (uLevel >= 5) {
        pClone->pipeline = nullptr;
    } else {
        _lpTeamMatFXEffectsEnabled(pClone);  // selects no pipeline here
    }
    return pDict;
}

LpAtomic *LpTeamDictionaryGetElement(const LpTeamDictionary *pDict, LwUInt32 uElement) {
    return LpTeamDictionaryGetLODElement(pDict, uElement, 0);
}
LpAtomic *LpTeamDictionaryGetLODElement(const LpTeamDictionary *pDict, LwUInt32 uElement, LwUInt32 uLevel) {
    if (uElement >= pDict->elementCount || uLevel >= LwUInt32(lpTEAMELEMENTLEVELS)) {
        return nullptr;
    }
    return pDict->elements[uElement].levelAtomics[uLevel];
}
LwUInt32 LpTeamDictionaryGetNumOfElements(const LpTeamDictionary *pDict) { return pDict->elementCount; }

LpTeamDictionary *LpTeamDictionaryInstance(LpTeamDictionary *pDict) {
    if (LwFrame *pFrame = LwFrameCreate()) {
        LwFrameDestroy(pFrame);
    }
    return pDict;
}

// Counts the filled levels and does not give the highest one: atomics at levels 0 and 3 make 2.
// The element index is not checked, so it must be below the dictionary's element count.
LwInt32 _lpTeamLODNumOf(const LpTeamDictionary *pDict, LwUInt32 uElement) {
    LwInt32 n = 0;
    for (LpAtomic *pAtomic : pDict->elements[uElement].levelAtomics) {
        n += pAtomic != nullptr;
    }
    return n;
}

// Returns 1 as soon as one material has an effect, and 0 for an atomic without geometry.
LwBool _lpTeamMatFXEffectsEnabled(const LpAtomic *pAtomic) {
    const LpGeometry *pGeometry = pAtomic->geometry;
    if (!pGeometry) {
        return 0;
    }
    const LpMaterialList &list = pGeometry->materialList;
    // A null entry ends the search even below the count, so materials behind a gap are not looked
    // at.
    for (LwInt32 i = 0; i < list.count && list.materials[i]; ++i) {
        if (LpMatFXMaterialGetEffects(list.materials[i]) != MatFXComboNone) {
            return 1;
        }
    }
    return 0;
}
