// Clones: nodes that carry no geometry of their own but stand for a player
// of the scene library's player group, which draws every copy of a level's
// repeated models. The static clone (11, 12) is a node, the animated clone
// (11, 22) an animated node posing its player's skeleton. Each names the
// converted model the host shows in its place, and reports its loading and
// unloading. The clone manager links each clone to its player; a clone in
// view stamps its player with the render frame for the manager to switch on.
#pragma once

#include <cstdint>

#include "Common/Resource/qResourceRef.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/team/LpTeam.h"
#include "SceneLib/src/plcore/LwBBox.h"


// What both clone kinds add to their node: the player they stand for and the
// model the host shows.
class CCloneLink
{
public:
    static constexpr int c_iGeomNameSize = 1024;  // 1023 characters and the terminator

    void SetNbLodsOf(uint16_t a_u16Lods) { m_ui16NbLods = a_u16Lods; }
    // The name (IKFile::ReadString's reading), its id and the host's model
    // for it (asked only for a non-zero id). False when the file ends.
    bool LoadGeomName(IKFile* a_pFile);
    bool LoadCloneWord(IKFile* a_pFile);  // the clone word and the level count
    // The world sphere of the player's sphere: centre through the matrix,
    // radius as stored.
    static void PlayerSphereToWorld(LwSphere& a_rOut, LwSphere const& a_Player, LwMatrix const& a_mWorld);

    uint16_t m_ui16CloneWord = 0;
    uint16_t m_ui16NbLods = 0;
    LwSphere* m_pPlayerSphere = nullptr;  // set by the manager
    LpTeamPlayer* m_pPlayer = nullptr;    // set by the manager
    char m_szGeomName[c_iGeomNameSize] = {};
    int16_t m_i16GeomNameLength = 0;
    uint32_t m_uiGeomNameId = 0;  // 0 for an empty name
    qCResourceRef m_rrGeom;
};

class CClone : public CNode, public CCloneLink
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 12);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // reported first; the player sphere forgotten; the node's
    unsigned GetClassID() const override { return 12; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the node, the name, the clone word
    int PostLoad(ESerializationType a_eType) override;                // reported first; the node's
    unsigned GetSerializationFlags() const override { return 1; }
    // Hidden: nothing. Else stamped, with its player, when the player's
    // sphere is in view (a clone without player is not): the player's clip
    // flag set when the sphere crosses the frustum, cleared inside. Its
    // children extracted either way, its frame's objects flag cleared. It
    // hands nothing over itself.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void SetNbLods(unsigned short a_u16Lods) override { SetNbLodsOf(a_u16Lods); }
    unsigned short GetNbLods() override { return m_ui16NbLods; }
};

class CAnimatedClone : public CAnimatedNode, public CCloneLink
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 22);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CAnimatedNode::IsKindOfClass(a_uIdent);
    }
    // Reported first; the player's skeleton left without animation and
    // forgotten (the player group owns it); the animated node's.
    void Destroy() override;
    unsigned GetClassID() const override { return 22; }
    // Times zeroed; the node, the animation index (flag 0x001), the name,
    // the first bone child, the clone word, the bone names. No skeleton.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // reported first; the animated node's
    unsigned GetSerializationFlags() const override { return 1; }
    // Hidden: nothing. Else the animated node's frame into the player's
    // sphere (one of its own while unlinked), stamped with its player as a
    // static clone is when in view and linked; the frame's objects flag cleared.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void SetNbLods(unsigned short a_u16Lods) override { SetNbLodsOf(a_u16Lods); }
    unsigned short GetNbLods() override { return m_ui16NbLods; }

    LwSphere m_oOwnSphere = {};  // filled while no player lends its own
};
