// Team materials (per team a team texture, per player a texture, a dual
// texture and a colour) and the per-atomic render side of a team: the
// camera sphere test, the pipe definitions, the render-atomic hooks and a
// player's shadow render data. Only the materials and the sphere test have
// callers in this program; the rest is kept as a renderer would use it.
#include <cstring>

#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwVector.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMaterial.h"

// Stores team-specific textures and colours in a block of plugin data inside each material, and
// prepares the state a renderer needs for a player's atomics and shadows. Setters find or create
// the material's entry for the team, while getters look it up and fall back to the material's own
// values. A file-level list records which materials hold entries, so it must change in step with
// each material's entry count. Pipe switching shares one remembered definition between player and
// shadow rendering, so the open and close callbacks run when the definition changes. The shadow
// calculation stands apart from both and fills the player's record from the frames, the current
// camera and the team's shadow settings.
LwInt32 TeamMaterialDataOffset = -1;
PipeData _lpTeamPipeDefinitions[lpTEAMPIPEDEFINITIONS];

namespace {

constexpr LwUInt32 kTeamMaterialHint = 0x30124;
constexpr LwRGBA kTeamWhite = {255, 255, 255, 255};

// The definition that the last switch selected, or null when there is none. It points into the
// definition table or at whatever an atomic's pipeline field held, and is not owned.
const PipeData *s_pLastDefinition = nullptr;
// The materials that hold an entry for some team: destroying a team drops
// its entries from each, so that no entry outlives the team it names.
const void **s_ppTeamMaterials = nullptr;
// A material is in the list exactly while its teamCount is above zero, and it is there once. The
// array is allocated with the first material and freed with the last.
LwUInt32 s_uTeamMaterials = 0;
LwUInt32 s_uTeamMaterialRoom = 0;
LpTeamPlayer *s_pTeamPlayerRenderCurrent = nullptr;
void *s_pTeamShadowRenderData = nullptr;

TeamMaterialExt *TeamExt(const void *pMaterial, LwInt32 iOffset) {
    return reinterpret_cast<TeamMaterialExt *>(const_cast<LwUInt8 *>(static_cast<const LwUInt8 *>(pMaterial)) +
                                               iOffset);
}

bool TeamMaterialIsDual(const LpMaterial *pMaterial) {
    return LpMatFXMaterialGetEffects(pMaterial) == MatFXComboDualTexture;
}

// Teams are matched by address. The result points into the material's teams array, which is
// reallocated when another team is added, so do not hold it across a TeamMaterialSetupMaterial
// call for a different team.
TeamMaterialTeamExt *TeamMaterialFind(const LpMaterial *pMaterial, const LpTeam *pTeam) {
    TeamMaterialExt *pExt = _lpTeamMaterialGetExt(pMaterial);
    if (!pExt) {
        return nullptr;
    }
    for (LwUInt32 i = 0; i < pExt->teamCount; ++i) {
        if (pExt->teams[i].team == pTeam) {
            return &pExt->teams[i];
        }
    }
    return nullptr;
}

// Appends without looking for duplicates; the caller must call it just for a material that has no
// entries yet. The room goes 8, 16, 32 and so on. When the allocation fails the old list is left
// as it was.
bool TeamMaterialRemember(const void *pMaterial) {
    if (s_uTeamMaterials == s_uTeamMaterialRoom) {
        const LwUInt32 uRoom = s_uTeamMaterialRoom ? 2 * s_uTeamMaterialRoom : 8;
        const size_t uBytes = sizeof(const void *) * uRoom;
        auto *pp = static_cast<const void **>(LwMalloc(uBytes, kTeamMaterialHint));
        if (!pp) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
            return false;
        }
        if (s_uTeamMaterials) {
            std::memcpy(pp, s_ppTeamMaterials, sizeof(const void *) * s_uTeamMaterials);
        }
        LwFree(s_ppTeamMaterials);
        s_ppTeamMaterials = pp;
        s_uTeamMaterialRoom = uRoom;
    }
    s_ppTeamMaterials[s_uTeamMaterials++] = pMaterial;
    return true;
}

// Fills the gap with the last material, so the order of the list changes and a loop that removes
// at an index must look at that index again. Needs a non-empty list.
void TeamMaterialForgetAt(LwUInt32 uAt) {
    s_ppTeamMaterials[uAt] = s_ppTeamMaterials[--s_uTeamMaterials];
    if (!s_uTeamMaterials) {
        LwFree(s_ppTeamMaterials);
        s_ppTeamMaterials = nullptr;
        s_uTeamMaterialRoom = 0;
    }
}

void TeamMaterialForget(const void *pMaterial) {
    for (LwUInt32 i = 0; i < s_uTeamMaterials; ++i) {
        if (s_ppTeamMaterials[i] == pMaterial) {
            TeamMaterialForgetAt(i);
            return;
        }
    }
}

// Releases an entry's textures and frees its arrays.
void TeamMaterialEntryRelease(TeamMaterialTeamExt &entry) {
    if (entry.teamTexture) {
        LwTextureDestroy(entry.teamTexture);
    }
    for (LwUInt32 i = 0; i < entry.textureCount; ++i) {
        if (entry.playerTextures[i]) {
            LwTextureDestroy(entry.playerTextures[i]);
        }
    }
    LwFree(entry.playerTextures);
}

// The index is the player's position in its team's array, so the pointer must come from that
// array. Callers compare the result with a count before using it.
LwUInt32 TeamPlayerIndexOf(const LpTeamPlayer *pPlayer) { return LwUInt32(pPlayer - pPlayer->team->players); }

// Stores a counted texture at one index of the player textures.
LpMaterial *TeamMaterialSetPlayerTexture(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer, LwTexture *pTexture,
                                         bool bDual) {
    if (!pPlayer || (bDual && !TeamMaterialIsDual(pMaterial))) {
        return nullptr;
    }
    // This creates the entry if the material has none for the team, even when the texture being
    // set is null.
    TeamMaterialTeamExt *pEntry = TeamMaterialSetupMaterial(pMaterial, pPlayer->team);
    const LwUInt32 i = TeamPlayerIndexOf(pPlayer);
    if (!pEntry || i >= pPlayer->team->playerCount) {
        return nullptr;
    }
    // Dual textures are filled from the back, so both halves share one array. With 4 players and a
    // count of 8, player 0 has its texture at 0 and its dual texture at 7, and player 3 has them
    // at 3 and 4.
    const LwUInt32 uIndex = bDual ? pEntry->textureCount - 1 - i : i;
    if (uIndex >= pEntry->textureCount) {
        return nullptr;
    }
    // The new reference is taken before the old one is dropped, so setting the same texture again
    // cannot destroy it in between.
    if (pTexture) {
        LwTextureAddRef(pTexture);
    }
    if (pEntry->playerTextures[uIndex]) {
        LwTextureDestroy(pEntry->playerTextures[uIndex]);
    }
    pEntry->playerTextures[uIndex] = pTexture;
    return pMaterial;
}

// Staying on the same definition calls nothing, so consecutive atomics with one definition share a
// single open. On a change the old one closes before the new one opens; a null definition just
// closes the old one.
void TeamPipeSwitch(const PipeData *pDefinition) {
    if (s_pLastDefinition != pDefinition) {
        if (s_pLastDefinition && s_pLastDefinition->close) {
            s_pLastDefinition->close();
        }
        if (pDefinition && pDefinition->open) {
            pDefinition->open();
        }
    }
    s_pLastDefinition = pDefinition;
}

}  // namespace

// ---- Team materials ----------------------------------------------------------------------

TeamMaterialExt *_lpTeamMaterialGetExt(const LpMaterial *pMaterial) {
    // The offset is negative until the plugin data has been registered, and then every lookup
    // gives null, so setters fail and getters fall back to the material.
    return pMaterial && TeamMaterialDataOffset >= 0 ? TeamExt(pMaterial, TeamMaterialDataOffset) : nullptr;
}

void *_lpTeamMaterialConstructor(void *pMaterial, LwInt32 iOffset, LwInt32) {
    TeamMaterialExt *pExt = TeamExt(pMaterial, iOffset);
    pExt->teamCount = 0;
    pExt->teams = nullptr;
    return pMaterial;
}

void *_lpTeamMaterialDestructor(void *pMaterial, LwInt32 iOffset, LwInt32) {
    TeamMaterialExt *pExt = TeamExt(pMaterial, iOffset);
    // The list is searched just when there are entries, as a material without any is not in it.
    // Leaving a destroyed material there would let _lpTeamMaterialForgetTeam read freed memory.
    if (pExt->teamCount) {
        TeamMaterialForget(pMaterial);
    }
    for (LwUInt32 t = 0; t < pExt->teamCount; ++t) {
        TeamMaterialEntryRelease(pExt->teams[t]);
    }
    LwFree(pExt->teams);
    pExt->teams = nullptr;
    pExt->teamCount = 0;
    return pMaterial;
}

// Rebuilds the entries through the setters instead of copying the arrays, so the destination owns
// its own blocks, takes its own texture references and is recorded in the list. The teams are read
// for their players, so they must still exist.
void *_lpTeamMaterialCopy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32) {
    const TeamMaterialExt *pSource = TeamExt(pSrc, iOffset);
    auto *pDestination = static_cast<LpMaterial *>(pDst);
    const bool bDual = TeamMaterialIsDual(static_cast<const LpMaterial *>(pSrc));
    for (LwUInt32 t = 0; t < pSource->teamCount; ++t) {
        const TeamMaterialTeamExt &entry = pSource->teams[t];
        const LpTeam *pTeam = entry.team;
        for (LwUInt32 i = 0; i < pTeam->playerCount; ++i) {
            const LpTeamPlayer *pPlayer = &pTeam->players[i];
            TeamMaterialSetPlayerTexture(pDestination, pPlayer, entry.playerTextures[i], false);
            // The setter refuses a dual texture unless the destination is already a dual-texture
            // material, so the destination's effect has to be in place before this copy runs.
            if (bDual) {
                TeamMaterialSetPlayerTexture(pDestination, pPlayer, entry.playerTextures[entry.textureCount - 1 - i],
                                             true);
            }
            LpTeamMaterialSetPlayerColor(pDestination, pPlayer, &entry.playerColors[i]);
        }
    }
    return pDst;
}

// Returns the material's entry for the team, making one with null textures and white colours when
// there is none. Everything that can fail comes before the material is changed, so on failure it
// keeps its old entries and null is returned.
TeamMaterialTeamExt *TeamMaterialSetupMaterial(LpMaterial *pMaterial, const LpTeam *pTeam) {
    if (TeamMaterialTeamExt *pFound = TeamMaterialFind(pMaterial, pTeam)) {
        return pFound;
    }
    TeamMaterialExt *pExt = _lpTeamMaterialGetExt(pMaterial);
    if (!pExt) {
        return nullptr;
    }
    const size_t uArray = sizeof(TeamMaterialTeamExt) * (pExt->teamCount + 1);
    auto *pTeams = static_cast<TeamMaterialTeamExt *>(LwMalloc(uArray, kTeamMaterialHint));
    if (!pTeams) {
        _lwErrorRecord(E_LW_NOMEM, int(uArray));
        return nullptr;
    }
    // The dual half is reserved here and the count is not changed later, so a material should be
    // given its dual-texture effect before its first entry for a team is made.
    const LwUInt32 uCount = pTeam->playerCount * (TeamMaterialIsDual(pMaterial) ? 2 : 1);
    // One block holds the texture pointers first and the colours after them. A dual material and 4
    // players need 8 pointers followed by 4 colours.
    const size_t uBlock = sizeof(LwTexture *) * uCount + sizeof(LwRGBA) * pTeam->playerCount;
    // Zeroed memory gives null textures. A team without players still asks for one byte, so a null
    // result here means that memory ran out.
    auto *pBlock = static_cast<LwUInt8 *>(LwCalloc(1, uBlock ? uBlock : 1, kTeamMaterialHint));
    if (!pBlock) {
        LwFree(pTeams);
        _lwErrorRecord(E_LW_NOMEM, int(uBlock));
        return nullptr;
    }
    // The first entry puts the material on the list. This is the last step that can fail, and both
    // new blocks are given back if it does.
    if (!pExt->teamCount && !TeamMaterialRemember(pMaterial)) {
        LwFree(pBlock);
        LwFree(pTeams);
        return nullptr;
    }
    // The entries are moved bitwise: their texture references and blocks pass to the new array, so
    // freeing the old array must not release them.
    if (pExt->teamCount) {
        std::memcpy(pTeams, pExt->teams, sizeof(TeamMaterialTeamExt) * pExt->teamCount);
    }
    LwFree(pExt->teams);
    pExt->teams = pTeams;
    TeamMaterialTeamExt &entry = pTeams[pExt->teamCount++];
    entry.team = pTeam;
    entry.teamTexture = nullptr;
    entry.textureCount = uCount;
    entry.playerTextures = reinterpret_cast<LwTexture **>(pBlock);
    entry.playerColors = reinterpret_cast<LwRGBA *>(pBlock + sizeof(LwTexture *) * uCount);
    // From now on a player whose colour was never set reads as white, not as the material's own
    // colour.
    for (LwUInt32 i = 0; i < pTeam->playerCount; ++i) {
        entry.playerColors[i] = kTeamWhite;
    }
    return &entry;
}

// Must run while the team's address still identifies it, before that memory can be reused by
// another team.
void _lpTeamMaterialForgetTeam(const LpTeam *pTeam) {
    for (LwUInt32 m = 0; m < s_uTeamMaterials;) {
        TeamMaterialExt *pExt = _lpTeamMaterialGetExt(static_cast<const LpMaterial *>(s_ppTeamMaterials[m]));
        LwUInt32 uKept = 0;
        for (LwUInt32 t = 0; t < pExt->teamCount; ++t) {
            if (pExt->teams[t].team == pTeam) {
                TeamMaterialEntryRelease(pExt->teams[t]);
            } else {
                // Kept entries slide down over released ones. With entries A, B, C and B dropped,
                // C moves to index 1 and the count becomes 2; the array itself is not shrunk.
                pExt->teams[uKept++] = pExt->teams[t];
            }
        }
        pExt->teamCount = uKept;
        if (uKept) {
            // Advances just when the material stays listed. Otherwise TeamMaterialForgetAt has put
            // the last material at this index, and it still has to be visited.
            ++m;
            continue;
        }
        LwFree(pExt->teams);
        pExt->teams = nullptr;
        TeamMaterialForgetAt(m);
    }
}

LpMaterial *LpTeamMaterialSetTeamTexture(LpMaterial *pMaterial, const LpTeam *pTeam, LwTexture *pTexture) {
    TeamMaterialTeamExt *pEntry = TeamMaterialSetupMaterial(pMaterial, pTeam);
    if (!pEntry) {
        return nullptr;
    }
    // Counted: a team texture that only a stream read supplied must outlive the read.
    if (pTexture) {
        LwTextureAddRef(pTexture);
    }
    if (pEntry->teamTexture) {
        LwTextureDestroy(pEntry->teamTexture);
    }
    pEntry->teamTexture = pTexture;
    return pMaterial;
}

LwTexture *LpTeamMaterialGetTeamTexture(const LpMaterial *pMaterial, const LpTeam *pTeam) {
    const TeamMaterialTeamExt *pEntry = TeamMaterialFind(pMaterial, pTeam);
    // No reference is added for the caller, here or in the other texture getters.
    return pEntry && pEntry->teamTexture ? pEntry->teamTexture : LpMaterialGetTexture(pMaterial);
}

LpMaterial *LpTeamMaterialSetPlayerTexture(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer, LwTexture *pTexture) {
    return TeamMaterialSetPlayerTexture(pMaterial, pPlayer, pTexture, false);
}

// Looks for the player's own texture first, then the team texture, then the material's texture. A
// lookup never creates an entry.
LwTexture *LpTeamMaterialGetPlayerTexture(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer) {
    const TeamMaterialTeamExt *pEntry = pPlayer ? TeamMaterialFind(pMaterial, pPlayer->team) : nullptr;
    const LwUInt32 i = pPlayer ? TeamPlayerIndexOf(pPlayer) : 0;
    if (pEntry && i < pEntry->textureCount && pEntry->playerTextures[i]) {
        return pEntry->playerTextures[i];
    }
    if (pEntry && pEntry->teamTexture) {
        return pEntry->teamTexture;
    }
    return LpMaterialGetTexture(pMaterial);
}

LpMaterial *LpTeamMaterialSetPlayerDualTexture(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer,
                                               LwTexture *pTexture) {
    return TeamMaterialSetPlayerTexture(pMaterial, pPlayer, pTexture, true);
}

LwTexture *LpTeamMaterialGetPlayerDualTexture(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer) {
    const TeamMaterialTeamExt *pEntry = pPlayer ? TeamMaterialFind(pMaterial, pPlayer->team) : nullptr;
    if (pEntry && TeamMaterialIsDual(pMaterial)) {
        const LwUInt32 i = TeamPlayerIndexOf(pPlayer);
        if (i < pPlayer->team->playerCount && pEntry->playerTextures[pEntry->textureCount - 1 - i]) {
            return pEntry->playerTextures[pEntry->textureCount - 1 - i];
        }
    }
    // Without a dual texture for this player, the one stored in the material's own effect data is
    // used, provided its first effect is a dual one; otherwise the result is null.
    const lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(pMaterial);
    return pData && pData->data[0].type == MatFXEffectDual ? pData->data[0].data.dual.texture : nullptr;
}

LpMaterial *LpTeamMaterialSetPlayerColor(LpMaterial *pMaterial, const LpTeamPlayer *pPlayer, const LwRGBA *pColor) {
    if (!pPlayer) {
        return nullptr;
    }
    TeamMaterialTeamExt *pEntry = TeamMaterialSetupMaterial(pMaterial, pPlayer->team);
    const LwUInt32 i = TeamPlayerIndexOf(pPlayer);
    if (!pEntry || i >= pPlayer->team->playerCount) {
        return nullptr;
    }
    // A null colour sets the player back to white; it does not bring back the material's colour.
    pEntry->playerColors[i] = pColor ? *pColor : kTeamWhite;
    return pMaterial;
}

const LwRGBA *LpTeamMaterialGetPlayerColor(const LpMaterial *pMaterial, const LpTeamPlayer *pPlayer) {
    const TeamMaterialTeamExt *pEntry = pPlayer ? TeamMaterialFind(pMaterial, pPlayer->team) : nullptr;
    const LwUInt32 i = pPlayer ? TeamPlayerIndexOf(pPlayer) : 0;
    if (pEntry && i < pPlayer->team->playerCount) {
        // Points straight into the entry, so a later change of the colour shows through it. It
        // stays valid until the entry is released with its team or material.
        return &pEntry->playerColors[i];
    }
    return LpMaterialGetColor(pMaterial);
}

// ---- Camera sphere test ------------------------------------------------------------------

LwInt32 _lpTeamCameraCustomTestSphere(void *, void *, LwCamera *pCamera, const LwSphere *pSphere) {
    if (!pCamera) {
        return 2;  // nothing to cull against
    }
    LwInt32 iResult = 2;
    for (LwInt32 i = 0; i < 6; ++i) {
        const LwFrustumPlane &plane = pCamera->clipPlanes[i];
        // Plane normals point out of the view, so a positive distance is outside. With radius 3, a
        // distance of 4 is wholly outside, -4 is wholly inside, and 2 means the sphere crosses the
        // plane.
        const LwReal fDistance = LwV3dDotProduct(&plane.normal, &pSphere->center) - plane.distance;
        if (fDistance > pSphere->radius) {
            return 0;
        }
        if (fDistance > -pSphere->radius) {
            if (i < 2) {
                return 0;
            }
            // Crossing one of these planes lowers the result to 1 but does not end the loop,
            // because a later plane may still put the sphere wholly outside.
            iResult = 1;
        }
    }
    return iResult;
}

// ---- Pipe definitions and render-atomic hooks --------------------------------------------

LwInt32 _lpTeamPipeAddPipeDefinition(LxPipeline *pPipeline, LpTeamPipeOpenCallBack fpOpen,
                                     LpTeamPipeCloseCallBack fpClose) {
    for (LwInt32 i = 0; i < lpTEAMPIPEDEFINITIONS; ++i) {
        PipeData &entry = _lpTeamPipeDefinitions[i];
        // A slot is free when all three fields are null, so adding three nulls returns an index
        // without taking the slot. The result is -1 when the table is full.
        if (!entry.pipeline && !entry.open && !entry.close) {
            entry = {pPipeline, fpOpen, fpClose};
            return i;
        }
    }
    return -1;
}

LwBool _lpTeamPipeRemovePipeDefinition(LwInt32 iIndex) {
    if (iIndex < 0 || iIndex >= lpTEAMPIPEDEFINITIONS) {
        return 0;
    }
    PipeData &entry = _lpTeamPipeDefinitions[iIndex];
    // The table owns the pipeline once it has been added, so the caller must not destroy it as
    // well.
    if (entry.pipeline) {
        _lxPipelineDestroy(entry.pipeline);
    }
    // The slot can be reused at the same address. If it were still remembered, a new definition
    // placed there would look like the current one and its open callback would be skipped. The old
    // close callback is not called here.
    if (s_pLastDefinition == &entry) {
        s_pLastDefinition = nullptr;
    }
    entry = {nullptr, nullptr, nullptr};
    return 1;
}

// Makes the next switch run its open callback even for the definition used last. No close callback
// is called, so this suits a point where the pipe state is already gone.
void _lpTeamPipeResetLastDefinition() { s_pLastDefinition = nullptr; }

LpAtomic *_lpTeamPlayerRenderAtomic(LpAtomic *pAtomic, void *pContext, LpTeamPlayer *pPlayer) {
    const LwInt32 iPlayer = LwInt32(TeamPlayerIndexOf(pPlayer));
    LwInt32 iGoOn = 0;
    if (pPlayer->beforeRenderCallBack) {
        iGoOn = pPlayer->beforeRenderCallBack(pContext, iPlayer, pAtomic, pPlayer->renderCallBackData);
    }
    s_pTeamPlayerRenderCurrent = pPlayer;
    TeamPipeSwitch(reinterpret_cast<const PipeData *>(pAtomic->pipeline));
    if (iGoOn && pPlayer->afterRenderCallBack) {
        pPlayer->afterRenderCallBack(pContext, iPlayer, pAtomic, pPlayer->renderCallBackData);
    }
    return pAtomic;
}

LpAtomic *_lpTeamShadowRenderAtomic(LpAtomic *pAtomic, void *pShadowData) {
    s_pTeamShadowRenderData = pShadowData;
    TeamPipeSwitch(reinterpret_cast<const PipeData *>(pAtomic->pipeline));
    return pAtomic;
}

LpAtomic *_lpTeamAtomicSetFrame(LpAtomic *pAtomic, LwFrame *pFrame) {
    LpAtomicSetFrame(pAtomic, pFrame);  // leaves the old frame's object list, marks the atomic dirty
    return pAtomic;
}

// ---- Shadow render data -------------------------------------------------------------------

LwInt32 _lpTeamShadowCalcRenderData(LpTeamPlayer *pPlayer) {
    LpTeam *pTeam = pPlayer->team;
    pPlayer->shadows = pTeam->shadows;
    if (!pPlayer->hierarchyFrame) {
        pPlayer->clip = 0;
        return 0;
    }
    LwMatrix world = *LwFrameGetLTM(pPlayer->hierarchyFrame);
    // Normalizing is skipped when both low flag bits are set. It works on a copy, so the frame's
    // own matrix is not altered.
    if ((world.flags & 0x3) != 0x3) {
        LwMatrixOrthoNormalize(&world, &world);
    }
    LwSphere sphere = pPlayer->playerSphere;
    LwV3dTransformPoint(&sphere.center, &pPlayer->playerSphere.center, &world);
    LwCamera *pCamera = LwCameraGetCurrentCamera();
    // Turns a sphere test result into a clip value: 0 becomes culled, 1 becomes visible and
    // clipped, 2 becomes visible. A team without a test callback counts as 2.
    static constexpr LwInt32 kPlayerClip[3] = {0, 3, 1};
    LwInt32 iTest = pTeam->testSphereCallBack ? pTeam->testSphereCallBack(pTeam, pTeam->testSphereData, pCamera, &sphere)
                                              : 2;
    // The callback is supplied from outside and may return any number, so the result is clamped
    // before it indexes the table.
    iTest = iTest < 0 ? 0 : iTest > 2 ? 2 : iTest;
    pPlayer->clip = kPlayerClip[iTest];
    LpTeamShadowRenderData &data = pPlayer->shadowData;
    // Cleared before the early return below, so a player without shadows does not keep the casters
    // of an earlier call.
    data.casterCount = 0;
    data.clipMask = 0;
    const LpTeamShadows *pShadows = pPlayer->shadows;
    if (!(pPlayer->flags & lpTEAMPLAYERSHADOWS) || !pShadows || !pShadows->lightFrame) {
        return pPlayer->clip;
    }
    // Brings world positions into the player's space. It is taken from the normalized matrix, so
    // scale in the hierarchy frame does not reach the light or caster data.
    LwMatrix inverse;
    LwMatrixInvert(&inverse, &world);
    const LwMatrix *pLight = LwFrameGetLTM(pShadows->lightFrame);
    LwV3d up = pLight->up;
    // The projection below subtracts a multiple of this vector, which is right just for unit
    // length.
    LwV3dNormalize(&up, &up);
    LwV3dTransformVector(&data.lightDirection, &up, &inverse);
    LwV3dTransformPoint(&data.lightPosition, &pLight->pos, &inverse);
    static constexpr LwInt32 kShadowClip[3] = {1, 1, 0};
    // The caller's count is capped to the size of the arrays; zero or a negative count skips the
    // loop.
    const LwInt32 iCasters = pShadows->casterCount < lpTEAMMAXSHADOWCASTERS ? pShadows->casterCount
                                                                             : lpTEAMMAXSHADOWCASTERS;
    for (LwInt32 c = 0; c < iCasters; ++c) {
        if (!pShadows->casterFrames[c]) {
            continue;
        }
        const LwV3d caster = LwFrameGetLTM(pShadows->casterFrames[c])->pos;
        // The sphere's centre dropped along the light's up vector onto the
        // plane through the caster.
        const LwV3d rel = {sphere.center.x - caster.x, sphere.center.y - caster.y, sphere.center.z - caster.z};
        // With up (0, 1, 0), centre (2, 5, 3) and caster (0, 1, 0), the distance along up is 4 and
        // the projected centre is (2, 1, 3), level with the caster.
        const LwReal fAlong = LwV3dDotProduct(&rel, &up);
        LwSphere projected = {{sphere.center.x - up.x * fAlong, sphere.center.y - up.y * fAlong,
                               sphere.center.z - up.z * fAlong},
                              sphere.radius};
        // The built-in test is used here, not the team's callback. Without a current camera it
        // returns 2, so the caster is kept.
        const LwInt32 iResult = _lpTeamCameraCustomTestSphere(nullptr, nullptr, pCamera, &projected);
        if (iResult <= 0) {
            continue;
        }
        // Kept casters are packed, so n can fall behind c. If caster 1 has no frame, caster 2 may
        // land in slot 1 and takes its value from index 2 of the caller's record.
        const LwInt32 n = data.casterCount++;
        LwV3dTransformPoint(&data.casterOffsets[n], &caster, &inverse);
        // Projections stay in world space, whereas casterOffsets are in the player's space.
        data.projections[n][0] = projected.center.x;
        data.projections[n][1] = projected.center.y;
        data.projections[n][2] = projected.center.z;
        data.casterValues[n] = pShadows->casterValues[c];
        // Bit n is set when the projected sphere is not wholly in view. If slots 0 and 2 need
        // clipping, the mask is 5.
        data.clipMask |= kShadowClip[iResult > 2 ? 2 : iResult] << n;
    }
    data.lightWorldUp = up;
    data.lightWorldPosition = pLight->pos;
    return pPlayer->clip + data.casterCount;
}
