// The clone manager (13, 3): the renderer's managed object that holds a
// level's clones in file order (clone i stands for player i of the player
// group), links each clone to its player's frame and switches players on and
// off by their clones' stamps. The player group, its dictionary and the
// players' frames belong to the manager; once linked, a player's frames hang
// in the clone's scene frames and are released without touching the rest.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/plugin/team/LpTeam.h"

class CNode;
struct LwFrame;
struct LwSphere;

class CCloneManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 3);
    static constexpr uint32_t c_u32InitialCapacity = 10;

    CCloneManager();
    ~CCloneManager() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    // The renderable's; the player group released with its frames (never
    // through the scene's root), then the clone array freed, counts 0.
    void Destroy() override;
    unsigned GetClassID() const override { return 3; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself, then every clone's
    // The renderable part, then for every type: N (0: nothing more), 16
    // bytes, the light set (replacing the renderable's), N clone references
    // (clones of either kind, or none), then on the file's chunk stream the
    // player group's dictionary and the player group, and one sphere per
    // player. Missing chunks: no player group. 0 on bad data, nothing kept.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    // Players stamped this frame on, the others off (stamp reset); itself in
    // accumulator 6 when one is on. Nothing without a player group.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void Render(IKTime* a_pTime) override;  // render states pushed, culling off, the group rendered, popped
    bool CanBeUpdated() override;           // false while 3D extraction is suspended
    void GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                CMaterial::EBlendMode& a_reBlendMode);

    // Clone i stands for the player whose hierarchy frame is a_pFrame: a
    // frame carrying a skeleton makes an animated clone posing it, under the
    // frame's parent (the frame itself when it is a root); a bare frame gets
    // a new parent frame. That parent
    // becomes a child frame of the clone's. A missing clone, or one of the
    // other kind, stays unlinked (false).
    bool LinkClone(uint32_t a_u32Index, LwFrame* a_pFrame, LwSphere* a_pSphere, LpTeamPlayer* a_pPlayer);
    // Undoes the link's frame work: the skeleton left without animation, or
    // the parent frame made at the link destroyed.
    void UnlinkClone(uint32_t a_u32Index, LwFrame* a_pFrame);
    CNode* GetClone(uint32_t a_u32Index) const;  // null beyond the count

    LpTeam* m_pTeam = nullptr;  // the player group
    LpTeamShadows m_oShadows = {};  // handed to the group; its own words 0 and 5 at load
    uint32_t m_ui32NbClones = 0;
    CNode** m_vpClones = nullptr;  // each a CClone or a CAnimatedClone
    uint32_t m_ui32ClonesCapacity = c_u32InitialCapacity;
    uint8_t m_aui8Extra[16] = {};

private:
    bool LoadTeam(IKFile* a_pFile);
    void ReleaseTeam();
};
