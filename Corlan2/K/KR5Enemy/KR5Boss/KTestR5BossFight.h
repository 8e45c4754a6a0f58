// A boss ready to fight in a test: a led boss on an animated node in an
// arena built in memory, with a dictionary holding every animation and one
// walking sequence, placed by its sector's loading. Frame() runs one boss
// frame and then the scene graph's pass. Tests only.
#pragma once

#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace kr5boss
{
// A trap hanging over a cell: armed (1) it drops once when asked and is spent (2).
class CTestTrap : public TKTestClass<2, 261, IKSerializable>, public IR5BossTrap
{
public:
    uint8_t GetBossTrapState() const override { return m_u8State; }
    void Impact() override { ++m_uImpacts; }
    unsigned MessageProc(unsigned short a_u16Message, void*) override
    {
        if (a_u16Message != c_u16MsgDrop)
        {
            return 1;
        }
        ++m_uDrops;
        m_u8State = 2;
        return 0;
    }
    uint8_t m_u8State = 0;
    unsigned m_uDrops = 0;
    unsigned m_uImpacts = 0;
};

struct SBossOnNode
{
    static constexpr float c_fDt = 0.1f;

    // Every animation lasts a_fDuration; the boss walks one unit a frame.
    SBossOnNode(std::vector<std::string> const& a_Rows, std::vector<uint32_t> const& a_Words,
                float a_fDuration = 0.3f)
        : m_Arena(a_Rows, a_Words, CVector3(100.0f, 0.0f, 100.0f))
    {
        for (uint32_t i = 0; i < CKHkR5Boss::eAnimCount; ++i)
        {
            m_aAnims[i].duration = a_fDuration;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Anims.m_ppAnimations = m_apAnims;
        m_Anims.m_u32Count = CKHkR5Boss::eAnimCount;
        m_Sequence.m_u32Flags = CKR5BossSequence::eFlagWalk;
        m_Sequence.m_fAttackWait = 1000.0f;
        m_Sequence.m_fProjectileWait = 1000.0f;
        m_Boss.m_pGrid = &m_Arena.m_Grid;
        m_Boss.m_pAnims = &m_Anims;
        m_Boss.m_pBossNode = &m_Node;
        m_Boss.m_ppSequences = m_apSequences;
        m_Boss.m_u8SequenceCount = 1;
        m_Boss.m_fWalkSpeed = 1.0f / c_fDt;
        m_Boss.m_afAttackRanges[0] = 15.0f;
        m_Boss.m_afAttackRanges[1] = 35.0f;
        m_Boss.m_afAttackRanges[2] = 45.0f;
        m_Boss.PostLoad(eSerializationLevel);
        m_Boss.SetDefaultState(false);
        m_Boss.m_u32Flags &= ~uint32_t(eLifeSectorNotLoaded);
    }
    ~SBossOnNode()
    {
        m_Anims.m_ppAnimations = nullptr;
        m_Anims.m_u32Count = 0;
        m_Boss.m_ppSequences = nullptr;
        m_Boss.m_u8SequenceCount = 0;
    }
    SBossOnNode(SBossOnNode const&) = delete;
    SBossOnNode& operator=(SBossOnNode const&) = delete;

    CVector3 Centre(uint8_t a_u8Column, uint8_t a_u8Row) const
    {
        return m_Arena.m_Grid.GetCenterCell(CPFCellIndex{a_u8Column, a_u8Row});
    }
    // The boss placed at a cell's centre facing +Z, the leader at another's plus an offset.
    void Place(CPFCellIndex a_Boss, CPFCellIndex a_Leader, float a_fDx = 0.0f, float a_fDz = 0.0f)
    {
        m_Boss.m_vInitialPosition = Centre(a_Boss.x, a_Boss.z);
        Lead(a_Leader, a_fDx, a_fDz);
        m_Boss.SectorNowValid();
        ScenePass(m_Node);
    }
    void Lead(CPFCellIndex a_Leader, float a_fDx = 0.0f, float a_fDz = 0.0f)
    {
        CVector3 const v = Centre(a_Leader.x, a_Leader.z);
        m_Boss.m_vLeader = CVector3(v.x + a_fDx, v.y, v.z + a_fDz);
    }
    void Frame()
    {
        m_Boss.Update(&m_Time);
        ScenePass(m_Node);
    }
    CVector3 Position() const
    {
        LwMatrix const& m = m_Node.WorldMatrix();
        return CVector3(m.pos.x, m.pos.y, m.pos.z);
    }

    kgl::CGraphicWorld m_Graphic;  // the scene library's frames for the node
    CTestArena m_Arena;
    CAnimation m_aAnims[CKHkR5Boss::eAnimCount];
    CAnimation* m_apAnims[CKHkR5Boss::eAnimCount] = {};
    CAnimationDictionary m_Anims;
    CAnimatedNode m_Node;
    CKR5BossSequence m_Sequence;
    CKR5BossSequence* m_apSequences[1] = {&m_Sequence};
    CFrameTime m_Time{c_fDt};
    CLedBoss m_Boss;
};
}  // namespace kr5boss
