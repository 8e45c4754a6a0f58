/*
 * Writes team dictionaries and teams to memory, checks single words at computed offsets, then
 * reads the bytes back and compares objects and rewritten bytes. Small helpers turn a writer into
 * a byte vector and a byte vector into an object, and a scene with one texture of each record kind
 * supplies the larger cases. The last test patches words in a good chunk to see which values drop
 * a record and which fail the whole read. A dictionary has to be read before the team that refers
 * to it and destroyed after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "SceneLib/plugin/matfx/LpMatFXTestHost.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/plugin/team/LpTestTeam.h"
#include "SceneLib/src/LwImageTestHost.h"

namespace {

using Bytes = std::vector<LwUInt8>;

// The engine is built anew for each test, and a test does not run when it failed to start.
struct LpTeamStreamTest : ::testing::Test {
    LpMatFXTestEngine engine;
    void SetUp() override { ASSERT_TRUE(engine.m_bReady); }
};

// Gives the length of the shorter vector when one is the start of the other. Comparing the result
// with a size makes a failing test print the offset where the bytes part.
size_t FirstDifference(const Bytes &a, const Bytes &b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Closing the stream hands its buffer over in mem. The bytes are copied out, and the buffer is
// then freed here.
Bytes Written(const std::function<void(LwStream *)> &write) {
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    write(pOut);
    LwMemory mem = {nullptr, 0};
    LwStreamClose(pOut, &mem);
    Bytes bytes(mem.start, mem.start + mem.length);
    LwFree(mem.start);
    return bytes;
}

LpTeam *ReadTeam(const Bytes &bytes, LpTeamDictionary *pDict);

// A team read from the bytes, unlocked and written again.
Bytes RoundTrip(const Bytes &bytes, LpTeamDictionary *pDict) {
    LpTeam *pTeam = ReadTeam(bytes, pDict);
    // An empty result shows up in the caller as a difference at offset 0.
    if (!pTeam) {
        return {};
    }
    LpTeamUnlock(pTeam);
    Bytes again = Written([&](LwStream *s) { LpTeamStreamWrite(pTeam, s); });
    LpTeamDestroy(pTeam);
    return again;
}

LpTeamDictionary *ReadDictionary(const Bytes &bytes) {
    return LwTestReadChunk(bytes, lwID_TEAMDICTIONARYCHUNK, [](LwStream *s) { return LpTeamDictionaryStreamRead(s); });
}
LpTeam *ReadTeam(const Bytes &bytes, LpTeamDictionary *pDict) {
    return LwTestReadChunk(bytes, lwID_TEAMCHUNK, [&](LwStream *s) { return LpTeamStreamRead(s, pDict); });
}

// Element 0 has atomics at levels 0 and 5 and element 1 has none, so that gaps between levels and
// an empty element are both covered.
TEST_F(LpTeamStreamTest, DictionaryMasksTypesAndAtomics) {
    LpTeamDictionary *pDict = LpTeamDictionaryCreate(2);
    LpAtomic *pAtomic = LpTestTeamAtomic();
    LpTeamDictionarySetLODElement(pDict, pAtomic, lpTEAMELEMENTSKINNED, 0, 0);
    LpTeamDictionarySetLODElement(pDict, pAtomic, lpTEAMELEMENTSKINNED, 5, 0);
    // Destroyed before anything is written: the dictionary must not need the atomic it was given.
    LpTestTeamAtomicDestroy(pAtomic);
    const Bytes bytes = Written([&](LwStream *s) { LpTeamDictionaryStreamWrite(pDict, s); });
    ASSERT_EQ(bytes.size(), LpTeamDictionaryStreamGetSize(pDict));
    EXPECT_EQ(LwUInt32(LpTestWordAt(bytes, 0)), lwID_TEAMDICTIONARYCHUNK);
    // The outer length leaves out its own 12-byte header; the inner one at offset 16 leaves out
    // both, hence 24.
    EXPECT_EQ(LpTestWordAt(bytes, 4), LwInt32(bytes.size()) - 12);
    EXPECT_EQ(LpTestWordAt(bytes, 16), LwInt32(bytes.size()) - 24);
    EXPECT_EQ(LpTestWordAt(bytes, 24), 2);
    EXPECT_EQ(LpTestWordAt(bytes, 28), 7);
    // Levels 0 and 5 are bits 1 and 32. The empty element has mask 0 in the next word, and the
    // type of element 0 follows at 40.
    EXPECT_EQ(LpTestWordAt(bytes, 32), 0x21);
    EXPECT_EQ(LpTestWordAt(bytes, 36), 0);
    EXPECT_EQ(LpTestWordAt(bytes, 40), 2);
    EXPECT_EQ(LpTestWordAt(bytes, 44), LwInt32(lpID_ATOMIC));
    // Start of the first atomic chunk, plus its header, plus its length. The second follows at
    // once, because skinned atomics have no frame id behind them.
    const size_t uSecond = 44 + 12 + size_t(LpTestWordAt(bytes, 48));
    EXPECT_EQ(LpTestWordAt(bytes, uSecond), LwInt32(lpID_ATOMIC));
    const size_t uEnd = uSecond + 12 + size_t(LpTestWordAt(bytes, uSecond + 4));
    // The type of the empty element is the last word of the chunk.
    EXPECT_EQ(LpTestWordAt(bytes, uEnd), 0);
    EXPECT_EQ(uEnd + 4, bytes.size());

    LpTeamDictionary *pRead = ReadDictionary(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(_lpTeamLODNumOf(pRead, 0), 2);
    EXPECT_EQ(Written([&](LwStream *s) { LpTeamDictionaryStreamWrite(pRead, s); }), bytes);
    LpTeamDictionaryDestroy(pRead);
    LpTeamDictionaryDestroy(pDict);
}

// The smallest useful team: no dictionary, one player and two empty slots, so the sizes can be
// added up by hand.
TEST_F(LpTeamStreamTest, OnePlayerWithoutFramesOrTextures) {
    LpTeam *pTeam = LpTeamCreate(1, 2);
    // 5 / 40 is 0.125, which a float holds exactly, so the scale can be compared with EXPECT_EQ.
    LpTeamSetLODFarRange(pTeam, 40.0f);
    const Bytes bytes = Written([&](LwStream *s) { LpTeamStreamWrite(pTeam, s); });
    ASSERT_EQ(bytes.size(), LpTeamStreamGetSize(pTeam));
    // The clump chunk starts at 24 + 16 + 28 + 8 = 76, and its length is in the word at 80. The 12
    // adds its header.
    const LwInt32 iClump = LpTestWordAt(bytes, 24 + 16 + 28 + 8 + 4) + 12;
    EXPECT_EQ(LpTestWordAt(bytes, 16), 16 + 28 + 8 + iClump + 20);
    // Offset 68 is the player's first slot, which starts out as -1.
    EXPECT_EQ(LpTestWordAt(bytes, 24 + 16 + 28), -1);
    float fScale = 0;
    // The scale is the fourth word of the content, at offset 36.
    std::memcpy(&fScale, bytes.data() + 24 + 12, 4);
    EXPECT_EQ(fScale, 5.0f / 40.0f);
    LpTeam *pRead = ReadTeam(bytes, nullptr);
    ASSERT_NE(pRead, nullptr);
    // The player without frames was written with one empty frame, which it now has.
    ASSERT_NE(LpTeamGetPlayer(pRead, 0)->hierarchyFrame, nullptr);
    EXPECT_EQ(LpTeamGetPlayer(pRead, 0)->hierarchyFrame->firstChild, nullptr);
    // The team read back has a real frame, so its bytes are compared with the first ones by size
    // only. From this rewrite on they have to repeat exactly.
    const Bytes once = Written([&](LwStream *s) { LpTeamStreamWrite(pRead, s); });
    EXPECT_EQ(once.size(), bytes.size());
    EXPECT_EQ(FirstDifference(RoundTrip(once, nullptr), once), once.size());

    LpTeamDestroy(pRead);
    LpTeamDestroy(pTeam);
}

// A dictionary (bone element on node 20 with a three-material geometry,
// skinned element) and a team of three players whose textures differ.
struct TeamScene {
    LwTexDictionary *textures = LwTexDictionaryCreate();
    LwTexture *tTeam, *tPlayer, *tDual;
    LpTeamDictionary *dict = LpTeamDictionaryCreate(2);
    LpTeam *team = nullptr;
    TeamScene() {
        // Made current so that the texture chunks read later resolve to these same objects; the
        // tests compare pointers.
        LwTexDictionarySetCurrent(textures);
        tTeam = LwTexDictionaryAddTexture(textures, LpTestNamedTexture("teamtex"));
        tPlayer = LwTexDictionaryAddTexture(textures, LpTestNamedTexture("playertex"));
        tDual = LwTexDictionaryAddTexture(textures, LpTestNamedTexture("dualtex"));
        LpAtomic *pBone = LpTestTeamAtomic(20, 3), *pSkin = LpTestTeamAtomic();
        LpTeamDictionarySetElement(dict, pBone, lpTEAMELEMENTSTATIC, 0);
        LpTeamDictionarySetElement(dict, pSkin, lpTEAMELEMENTSKINNED, 1);
        LpTestTeamAtomicDestroy(pBone);
        LpTestTeamAtomicDestroy(pSkin);
        // Taken from the dictionary once its elements are set, because the effect and the textures
        // must go on the dictionary's own materials.
        LpMaterial *pDualMaterial = Material(2);
        LpMatFXMaterialSetEffects(pDualMaterial, MatFXComboDualTexture);
        team = LpTeamCreate(3, 2);
        LpTeamSetDictionary(team, dict);
        LpTeamSetLODFarRange(team, 60.0f);
        for (LwUInt32 p = 0; p < 3; ++p) {
            LpTeamPlayer *pPlayer = LpTeamGetPlayer(team, p);
            *LpTeamPlayerGetBoundingSphere(pPlayer) = {{float(p), 1.0f, 2.0f}, 0.5f + float(p)};
            // Player 2 leaves the bone slot empty, which separates the group counts checked later.
            LpTeamPlayerSetElement(pPlayer, 0, p == 2 ? -1 : 0);
            LpTeamPlayerSetElement(pPlayer, 1, 1);
            LpTeamPlayerSetCurrentLOD(pPlayer, LwInt32(p));
            LpTeamPlayerSetSyncLODPerFrame(pPlayer, 1);
            LpTeamPlayerSetShadows(pPlayer, p == 1);
            // Player 0 hangs on a child of its tree's root, so writing has to climb to the root
            // and reading has to find the hierarchy frame again.
            LpTeamPlayerSetHierarchyFrame(pPlayer, p == 0 ? LpTestTeamSkeletonTree()->firstChild : LwFrameCreate());
            // Player 1 stays inactive and is the one with shadows, so the two flags are told
            // apart.
            if (p != 1) {
                LpTeamPlayerSetActivity(pPlayer, 1);
            }
        }
        // One texture of each kind, each on its own material, which makes exactly three records.
        LpTeamMaterialSetTeamTexture(Material(0), team, tTeam);
        LpTeamMaterialSetPlayerTexture(Material(1), LpTeamGetPlayer(team, 1), tPlayer);
        LpTeamMaterialSetPlayerDualTexture(pDualMaterial, LpTeamGetPlayer(team, 2), tDual);
    }
    LpMaterial *Material(LwInt32 i) const { return dict->elements[0].levelAtomics[0]->geometry->materialList.materials[i]; }
    // The team goes before the dictionary it uses, and the textures go last, once they are no
    // longer current.
    ~TeamScene() {
        LpTeamDestroy(team);
        LpTeamDictionaryDestroy(dict);
        LwTexDictionarySetCurrent(nullptr);
        LwTexDictionaryDestroy(textures);
    }
};

TEST_F(LpTeamStreamTest, WrittenAndReadBackTheSameAfterUnlock) {
    TeamScene scene;
    const Bytes dictBytes = Written([&](LwStream *s) { LpTeamDictionaryStreamWrite(scene.dict, s); });
    const Bytes teamBytes = Written([&](LwStream *s) { LpTeamStreamWrite(scene.team, s); });
    ASSERT_EQ(teamBytes.size(), LpTeamStreamGetSize(scene.team));
    // Three texture records: kinds 1, 2 and 3, then the end.
    EXPECT_EQ(LpTestWordAt(teamBytes, teamBytes.size() - 20), 0);

    LpTeamDictionary *pDict = ReadDictionary(dictBytes);
    ASSERT_NE(pDict, nullptr);
    LpTeam *pTeam = ReadTeam(teamBytes, pDict);
    ASSERT_NE(pTeam, nullptr);
    EXPECT_EQ(pTeam->lockFlags & 0xFF, 0xFF);  // left locked
    EXPECT_EQ(pTeam->staticValid, 0);
    ASSERT_EQ(LpTeamUnlock(pTeam), pTeam);
    // Unlocked only after it was written, so that its groups can be compared with those of the
    // team read back.
    LpTeamUnlock(scene.team);
    EXPECT_EQ(pTeam->lodFarRange, 60.0f);
    for (LwUInt32 p = 0; p < 3; ++p) {
        const LpTeamPlayer *a = LpTeamGetPlayer(scene.team, p), *b = LpTeamGetPlayer(pTeam, p);
        EXPECT_EQ(std::memcmp(&a->playerSphere, &b->playerSphere, sizeof(LwSphere)), 0) << p;
        EXPECT_EQ(a->flags, b->flags) << p;
        EXPECT_EQ(a->lodIndex, b->lodIndex);
        EXPECT_EQ(a->lodEachRender, b->lodEachRender);
        EXPECT_EQ(a->elements[0], b->elements[0]);
        EXPECT_EQ(a->elements[1], b->elements[1]);
        EXPECT_EQ(a->elementTypes, b->elementTypes);
        EXPECT_EQ(a->matrixCache.count, b->matrixCache.count);
    }
    // The skeleton player's hierarchy frame is the skeleton, found below the clump frame.
    EXPECT_NE(LpHAnimFrameGetHierarchy(LpTeamGetPlayer(pTeam, 0)->hierarchyFrame), nullptr);
    EXPECT_EQ(pTeam->staticGroupCount, scene.team->staticGroupCount);
    EXPECT_EQ(pTeam->staticGroups[0].count, 1u);  // player 2 has no bone element
    // The three players share the skinned element, but player 1 is inactive, so players 0 and 2
    // remain.
    EXPECT_EQ(pTeam->skinnedGroups[0].count, 2u);
    const LpTeamDictionary *pD = pDict;
    auto material = [&](LwInt32 i) { return pD->elements[0].levelAtomics[0]->geometry->materialList.materials[i]; };
    EXPECT_EQ(LpTeamMaterialGetTeamTexture(material(0), pTeam), scene.tTeam);
    EXPECT_EQ(LpTeamMaterialGetPlayerTexture(material(1), LpTeamGetPlayer(pTeam, 1)), scene.tPlayer);
    // A record for player 1 must not reach another player on the same material.
    EXPECT_EQ(LpTeamMaterialGetPlayerTexture(material(1), LpTeamGetPlayer(pTeam, 0)), nullptr);
    EXPECT_EQ(LpTeamMaterialGetPlayerDualTexture(material(2), LpTeamGetPlayer(pTeam, 2)), scene.tDual);
    // Reading drops the identity bit of frames and reverses siblings (the
    // frame list's own ways): the bytes repeat from the first rewrite on.
    const Bytes once = Written([&](LwStream *s) { LpTeamStreamWrite(pTeam, s); });
    EXPECT_EQ(once.size(), teamBytes.size());
    // Two rounds are needed because each read reverses siblings: the first turns their order round
    // and the second turns it back.
    const Bytes thrice = RoundTrip(RoundTrip(once, pDict), pDict);
    EXPECT_EQ(FirstDifference(thrice, once), once.size());
    LpTeamDestroy(pTeam);
    LpTeamDictionaryDestroy(pDict);
}

// The offset of the first texture record of a written team.
size_t FirstRecord(const Bytes &bytes, LwUInt32 uPlayers, LwUInt32 uSlots) {
    // Steps over both headers and the 16 bytes of counts and range, then over each player by the
    // length in its clump header. With two slots the first clump chunk starts at 40 + 36 = 76.
    size_t at = 24 + 16;
    for (LwUInt32 p = 0; p < uPlayers; ++p) {
        at += 28 + 4 * uSlots;
        at += 12 + size_t(LpTestWordAt(bytes, at + 4));
    }
    return at;
}

TEST_F(LpTeamStreamTest, TextureRecordsThatNameNothingOrTooMuch) {
    TeamScene scene;
    const Bytes dictBytes = Written([&](LwStream *s) { LpTeamDictionaryStreamWrite(scene.dict, s); });
    const Bytes teamBytes = Written([&](LwStream *s) { LpTeamStreamWrite(scene.team, s); });
    const size_t uFirst = FirstRecord(teamBytes, 3, 2);
    ASSERT_EQ(LpTestWordAt(teamBytes, uFirst), 1);  // the team texture comes first
    struct Case {
        // Index of the word in the record: 0 kind, 1 element, 2 level, 3 material, 4 player.
        size_t field;
        LwInt32 value;
        bool read;
    };
    const Case aCases[] = {
        {3, 3, true},     // material 3 of three: nothing set
        {2, 5, true},     // a shadow level names no material
        {1, 2, false},    // an element outside the dictionary
        {0, 7, false},    // an unknown kind
    };
    for (const Case &c : aCases) {
        Bytes bytes = teamBytes;
        for (int i = 0; i < 4; ++i) {
            // Puts the value in as four bytes, lowest first, over the chosen word of the first
            // record.
            bytes[uFirst + 4 * c.field + size_t(i)] = LwUInt8(LwUInt32(c.value) >> (8 * i));
        }
        // Read afresh for each case, because reading a team sets textures on the dictionary's
        // materials.
        LpTeamDictionary *pDict = ReadDictionary(dictBytes);
        LpTeam *pTeam = ReadTeam(bytes, pDict);
        EXPECT_EQ(pTeam != nullptr, c.read) << c.field;
        if (pTeam) {
            // The patched record was the only one of kind 1, so no material may have a team
            // texture now.
            for (LwInt32 m = 0; m < 3; ++m) {  // the record set nothing
                const LpMaterial *pMaterial = pDict->elements[0].levelAtomics[0]->geometry->materialList.materials[m];
                EXPECT_EQ(LpTeamMaterialGetTeamTexture(pMaterial, pTeam), nullptr) << m;
            }
            LpTeamDestroy(pTeam);
        } else {
            EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
        }
        LpTeamDictionaryDestroy(pDict);
    }
    // A player beyond the team.
    Bytes bytes = teamBytes;
    // Word 4 of the record is the player. It was 0, so changing the low byte makes it 3, one past
    // the last of three players.
    bytes[uFirst + 16] = 3;
    LpTeamDictionary *pDict = ReadDictionary(dictBytes);
    EXPECT_EQ(ReadTeam(bytes, pDict), nullptr);
    LpTeamDictionaryDestroy(pDict);
    // An element index beyond the dictionary in a player's slot.
    bytes = teamBytes;
    // Offset 68 is slot 0 of the first player. It held element 0, and 9 is beyond the two elements
    // of the dictionary.
    bytes[24 + 16 + 28] = 9;
    pDict = ReadDictionary(dictBytes);
    EXPECT_EQ(ReadTeam(bytes, pDict), nullptr);
    LpTeamDictionaryDestroy(pDict);
}

}  // namespace
