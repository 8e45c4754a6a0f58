// The clone manager (13, 3): the renderer's managed object that holds a
// level's clones in file order (clone i stands for player i of the player
// group), links each clone to its player's frame and, once the player group
// exists, switches players on and off by their clones' stamps. Until the
// player group's plug-in comes, a level's manager reads its clone list and
// no player group: its frame work does nothing.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"
#include "K/KModules/KGL/Material/CMaterial.h"

class CNode;
struct LpTeam;
struct LpTeamPlayer;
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
    void Destroy() override;  // the renderable's; the clone array freed, counts 0
    unsigned GetClassID() const override { return 3; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself, then every clone's
    // The renderable part, then for every type: N (0: nothing more), 16
    // bytes, the light set (replacing the renderable's), N clone references
    // (clones of either kind, or none). 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;  // nothing without a player group
    void Render(IKTime* a_pTime) override;  // render states pushed, culling off, popped
    bool CanBeUpdated() override;           // false while 3D extraction is suspended
    void GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                CMaterial::EBlendMode& a_reBlendMode);

    // Clone i stands for the player whose hierarchy frame is a_pFrame: a
    // frame carrying a skeleton makes an animated clone posing it, under the
    // frame's parent; a bare frame gets a new parent frame. That parent
    // becomes a child frame of the clone's. A missing clone, or one of the
    // other kind, stays unlinked (false).
    bool LinkClone(uint32_t a_u32Index, LwFrame* a_pFrame, LwSphere* a_pSphere, LpTeamPlayer* a_pPlayer);
    // Undoes the link's frame work: the skeleton left without animation, or
    // the parent frame made at the link destroyed.
    void UnlinkClone(uint32_t a_u32Index, LwFrame* a_pFrame);
    CNode* GetClone(uint32_t a_u32Index) const;  // null beyond the count

    LpTeam* m_pTeam = nullptr;  // the player group; none until its plug-in exists
    uint32_t m_ui32NbClones = 0;
    CNode** m_vpClones = nullptr;  // each a CClone or a CAnimatedClone
    uint32_t m_ui32ClonesCapacity = c_u32InitialCapacity;
    uint8_t m_aui8Extra[16] = {};
};
