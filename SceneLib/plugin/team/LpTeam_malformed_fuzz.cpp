// Malformed-stream rows of the team chunks: a team dictionary alone (0x22),
// and a dictionary followed by a team (0x1C) read against it, as the game's
// clone manager reads them. Frame lists come back with their siblings
// reversed and a frame read loses its identity bit (a frameless player is
// written with a new empty frame), so team chunks settle within two more
// trips: to a fixed point or to the two-trip cycle of the siblings.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/plugin/team/LpTestTeam.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"
#include "SceneLib/world/LpTestTextures.h"

namespace {

using namespace lwmalformed;

std::vector<Bytes> TeamDictionarySeeds() {
    LpTeamDictionary *pDict = LpTestTeamDictionary();
    Bytes seed = Written([&](LwStream *s) { LpTeamDictionaryStreamWrite(pDict, s); });
    LpTeamDictionaryDestroy(pDict);
    return {seed};
}

bool ReadTeamDictionary(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_TEAMDICTIONARYCHUNK, nullptr, nullptr)) {
        return false;
    }
    LpTeamDictionary *pDict = LpTeamDictionaryStreamRead(in);
    if (!pDict) {
        return false;
    }
    const bool bWritten = LpTeamDictionaryStreamWrite(pDict, out) != nullptr;
    LpTeamDictionaryDestroy(pDict);
    return bWritten;
}

// The dictionary, then a team of a skeleton player and a plain one, with a
// player texture (rasterless, as the read callback makes it).
std::vector<Bytes> TeamSeeds() {
    // Kept small: the harness's mutations grow with the seed's bytes.
    LpTeamDictionary *pDict = LpTeamDictionaryCreate(2);
    LpAtomic *pBone = LpTestTeamAtomic(20), *pSkin = LpTestTeamAtomic();
    LpTeamDictionarySetElement(pDict, pBone, lpTEAMELEMENTSTATIC, 0);
    LpTeamDictionarySetElement(pDict, pSkin, lpTEAMELEMENTSKINNED, 1);
    LpTestTeamAtomicDestroy(pBone);
    LpTestTeamAtomicDestroy(pSkin);
    LpTeam *pTeam = LpTeamCreate(2, 2);
    LpTeamSetDictionary(pTeam, pDict);
    for (LwUInt32 p = 0; p < 2; ++p) {
        LpTeamPlayer *pPlayer = LpTeamGetPlayer(pTeam, p);
        *LpTeamPlayerGetBoundingSphere(pPlayer) = {{1.0f, 2.0f, float(p)}, 3.0f};
        LpTeamPlayerSetHierarchyFrame(pPlayer, p == 0 ? LpTestTeamSkeletonTree()->firstChild : LwFrameCreate());
        LpTeamPlayerSetElement(pPlayer, 0, LwInt32(p));
        LpTeamPlayerSetActivity(pPlayer, 1);
    }
    LwTexture *pTexture = LpTestRasterlessTexture("shirt", "");
    LpTeamMaterialSetPlayerTexture(pDict->elements[0].levelAtomics[0]->geometry->materialList.materials[0],
                                   LpTeamGetPlayer(pTeam, 1), pTexture);
    LwTextureDestroy(pTexture);
    Bytes seed = Written([&](LwStream *s) {
        LpTeamDictionaryStreamWrite(pDict, s);
        LpTeamStreamWrite(pTeam, s);
    });
    LpTeamDestroy(pTeam);
    LpTeamDictionaryDestroy(pDict);
    return {seed};
}

bool ReadTeam(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lwID_TEAMDICTIONARYCHUNK, nullptr, nullptr)) {
        return false;
    }
    LpTeamDictionary *pDict = LpTeamDictionaryStreamRead(in);
    if (!pDict) {
        return false;
    }
    LpTeam *pTeam = LwStreamFindChunk(in, lwID_TEAMCHUNK, nullptr, nullptr)
                        ? LpTestWithTextures([&] { return LpTeamStreamRead(in, pDict); })
                        : nullptr;
    bool bWritten = false;
    if (pTeam) {
        LpTeamUnlock(pTeam);
        bWritten = LpTeamDictionaryStreamWrite(pDict, out) && LpTeamStreamWrite(pTeam, out);
        LpTeamDestroy(pTeam);
    }
    LpTeamDictionaryDestroy(pDict);
    return bWritten;
}

bool SameTeamAfterASecondTrip(const Bytes &a, const Bytes &b);

}  // namespace

LW_MALFORMED_ROW(kTeamDictionaryRow) = {
    .m_pName = "team dictionary",
    .m_fpSeeds = TeamDictionarySeeds,
    .m_fpRead = ReadTeamDictionary,
    .m_fpAttach = LtAnimAttachForRows,
};

LW_MALFORMED_ROW(kTeamRow) = {
    .m_pName = "team",
    .m_fpSeeds = TeamSeeds,
    .m_fpRead = ReadTeam,
    .m_bSeedsRewriteExactly = false,
    .m_fpSame = SameTeamAfterASecondTrip,
    .m_fpAttach = LtAnimAttachForRows,
};

namespace {
bool SameTeamAfterASecondTrip(const Bytes &a, const Bytes &b) {
    if (a == b) {
        return true;
    }
    const Bytes c = RunReader(kTeamRow, a).m_written;
    return c == b || c == a || RunReader(kTeamRow, c).m_written == a;
}
}  // namespace
