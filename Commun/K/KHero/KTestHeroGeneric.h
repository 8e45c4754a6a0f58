// A scripted hero stick and a hero whose tables hold the generic IA, fight
// and animation states at the priorities the game gives them (IA None 0,
// Leader 10, Tracker 20, Wait 30, GoToStaticPos 38; fight None 0; animation
// Static 0/0, AlternativeStatic 5/1, StaticTurn 10/6, SpeedMode 15/7, Jump
// 20/16, Swim 22/29, Skid 25/28, the impact evaluation with a state of the
// hero's own at 80/26). The hero records the moves the IA asks for. Tests and
// the benchmark only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace khero
{
// The hero stick and the key actions as a test sets them; installed for its lifetime.
class CHeroSticks : public IKVirtualSticks
{
public:
    CHeroSticks() : m_pPrevious(IKVirtualSticks::Get()) { IKVirtualSticks::Install(this); }
    ~CHeroSticks() override { IKVirtualSticks::Install(m_pPrevious); }
    CHeroSticks(CHeroSticks const&) = delete;
    CHeroSticks& operator=(CHeroSticks const&) = delete;
    CVector2 GetStickPosition(unsigned a_uStick) const override
    {
        ++m_uStickReads;
        return a_uStick == c_uHeroStick ? m_Hero : CVector2{};
    }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction < 16 && (m_u32Stroke >> a_uAction) & 1u; }
    bool GetPressed(unsigned a_uAction) const override { return a_uAction < 16 && (m_u32Pressed >> a_uAction) & 1u; }
    float GetHeldTime(unsigned a_uAction) const override { return a_uAction == eKeyPunchHeld ? m_fHeld : 0.0f; }
    bool GetComboComplete(unsigned a_uCombo) const override { return a_uCombo < 16 && (m_u32Combos >> a_uCombo) & 1u; }
    bool Debug_GetEnableInfiniteJump() const override { return m_bInfiniteJump; }
    float Debug_GetHeroSpeedMultiplier() const override { return m_fMultiplier; }

    CVector2 m_Hero;
    uint32_t m_u32Stroke = 0;   // bit per key action
    uint32_t m_u32Pressed = 0;  // bit per key action
    uint32_t m_u32Combos = 0;   // bit per combo completed this update
    float m_fHeld = 0.0f;
    bool m_bInfiniteJump = false;
    float m_fMultiplier = 1.0f;
    mutable unsigned m_uStickReads = 0;

private:
    IKVirtualSticks* m_pPrevious;
};

// Sorted rows of the generic animation table (highest priority first).
enum EGenericAnimRow : uint8_t
{
    eAnimRowImpact = 0,
    eAnimRowSkid,
    eAnimRowSwim,
    eAnimRowJump,
    eAnimRowSpeedMode,
    eAnimRowStaticTurn,
    eAnimRowAlternativeStatic,
    eAnimRowStatic,
    eAnimRowCount,
};
enum EGenericIARow : uint8_t
{
    eIARowGoToStaticPos = 0,
    eIARowWait,
    eIARowTracker,
    eIARowLeader,
    eIARowNone,
    eIARowCount,
};
inline constexpr uint16_t c_u16GenericAnimCount = 40;  // the dictionary's size

class CGenericHero : public CGroundHero
{
public:
    std::vector<std::string> m_Moves;  // the moves the IA asked for
    bool m_bArrive = false;            // what the static go-to answers
    bool m_bRecordMoves = true;
    uint8_t m_u8TrackMode = 3;         // what the track-lead test answers
    uint8_t ChildTestTrackLeadMode() override { return m_u8TrackMode; }
    // Recording: the moves asked for, none made; otherwise the hook's own moves.
    void TrackLeadWithPF(IKTime* a_pTime) override
    {
        if (!m_bRecordMoves)
        {
            IKHkHero::TrackLeadWithPF(a_pTime);
            return;
        }
        m_Moves.push_back("track " + std::to_string(m_u8TrackLeadMode));
    }
    bool GoToStaticPosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vDirection,
                             bool a_bNormal) override
    {
        if (!m_bRecordMoves)
        {
            return IKHkHero::GoToStaticPosWithPF(a_pTime, a_vGoal, a_vDirection, a_bNormal);
        }
        m_Moves.push_back("goto " + std::to_string(int(a_vGoal.x)) + (a_bNormal ? " leader" : " follower"));
        return m_bArrive;
    }
    // The game's impact state: the generic impact's animations.
    uint8_t AnimStateOwnImpact(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
    {
        return AnimStateImpact(a_pTime, a_eEvent, a_u8Index);
    }
};

inline SHeroIAStateProperties const* GenericIATable()
{
    static SHeroIAStateProperties const s_a[eIARowCount] = {
        {KHeroState(&IKHkHero::IAStateNone), KHeroEvaluate(&IKHkHero::EvaluateIAStateNone), 0},
        {KHeroState(&IKHkHero::IAStateLeader), KHeroEvaluate(&IKHkHero::EvaluateIAStateLeader), 10},
        {KHeroState(&IKHkHero::IAStateTracker), KHeroEvaluate(&IKHkHero::EvaluateIAStateTracker), 20},
        {KHeroState(&IKHkHero::IAStateWait), KHeroEvaluate(&IKHkHero::EvaluateIAStateWait), 30},
        {KHeroState(&IKHkHero::IAStateGoToStaticPos), KHeroEvaluate(&IKHkHero::EvaluateIAStateGoToStaticPos), 38},
    };
    return s_a;
}
inline SHeroFightStateProperties const* GenericFightTable()
{
    static SHeroFightStateProperties const s_a[1] = {
        {KHeroState(&IKHkHero::FightStateNone), KHeroEvaluate(&IKHkHero::EvaluateFightStateNone), 0}};
    return s_a;
}
inline SHeroAnimStateProperties const* GenericAnimTable()
{
    static SHeroAnimStateProperties const s_a[eAnimRowCount] = {
        {KHeroState(&IKHkHero::AnimStateStatic), KHeroEvaluate(&IKHkHero::EvaluateAnimStateStatic), 0, 0},
        {KHeroState(&IKHkHero::AnimStateAlternativeStatic),
         KHeroEvaluate(&IKHkHero::EvaluateAnimStateAlternativeStatic), 1, 5},
        {KHeroState(&IKHkHero::AnimStateStaticTurn), KHeroEvaluate(&IKHkHero::EvaluateAnimStateStaticTurn), 6, 10},
        {KHeroState(&IKHkHero::AnimStateSpeedMode), KHeroEvaluate(&IKHkHero::EvaluateAnimStateSpeedMode), 7, 15},
        {KHeroState(&IKHkHero::AnimStateJump), KHeroEvaluate(&IKHkHero::EvaluateAnimStateJump), 16, 20},
        {KHeroState(&IKHkHero::AnimStateSwim), KHeroEvaluate(&IKHkHero::EvaluateAnimStateSwim), 29, 22},
        {KHeroState(&IKHkHero::AnimStateSkid), KHeroEvaluate(&IKHkHero::EvaluateAnimStateSkid), 28, 25},
        {KHeroState(&CGenericHero::AnimStateOwnImpact), KHeroEvaluate(&IKHkHero::EvaluateAnimStateImpact), 26, 80},
    };
    return s_a;
}

// The ground group with the generic tables; swim rows from speed mode 3.
class CGenericHeroGroup : public CGroundHeroGroup
{
public:
    SHeroIAStateProperties const* GetChildIAStateProperties() const override { return GenericIATable(); }
    uint8_t GetChildNumberOfIAStates() const override { return eIARowCount; }
    SHeroFightStateProperties const* GetChildFightStateProperties() const override { return GenericFightTable(); }
    uint8_t GetChildNumberOfFightStates() const override { return 1; }
    SHeroAnimStateProperties const* GetChildAnimStateProperties() const override { return GenericAnimTable(); }
    uint8_t GetChildNumberOfAnimStates() const override { return eAnimRowCount; }
    uint16_t GetChildNumberOfAnims() const override { return c_u16GenericAnimCount; }
    // The input layout: actions and combos per player, players, input states.
    uint8_t m_u8Actions = 4;
    uint8_t m_u8Combos = 2;
    uint8_t m_u8Players = 1;
    uint8_t GetChildNumberOfInputActions() const override { return m_u8Actions; }
    uint8_t GetChildNumberOfInputCombos() const override { return m_u8Combos; }
    uint8_t GetChildNumberOfPlayers() const override { return m_u8Players; }
    uint8_t GetChildNumberOfInputs() const override { return uint8_t(m_u8Actions + m_u8Combos); }
};

// A dictionary of c_u16GenericAnimCount animations, animation i lasting 1 + i/10
// seconds; the entries listed in a_Unresolved stay null.
class CGenericAnims
{
public:
    explicit CGenericAnims(std::vector<unsigned> const& a_Unresolved = {})
    {
        for (unsigned i = 0; i < c_u16GenericAnimCount; ++i)
        {
            m_aAnims[i].duration = 1.0f + float(i) * 0.1f;
            m_apAnims[i] = &m_aAnims[i];
        }
        for (unsigned i : a_Unresolved)
        {
            m_apAnims[i] = nullptr;
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_u16GenericAnimCount;
    }
    ~CGenericAnims()
    {
        m_Dictionary.m_ppAnimations = nullptr;  // not the dictionary's to free
        m_Dictionary.m_u32Count = 0;
    }
    CGenericAnims(CGenericAnims const&) = delete;
    CGenericAnims& operator=(CGenericAnims const&) = delete;
    // The index of the node's animation, -1 for none or a foreign one.
    int IndexOf(CAnimation const* a_pAnimation) const
    {
        for (unsigned i = 0; i < c_u16GenericAnimCount; ++i)
        {
            if (a_pAnimation == &m_aAnims[i])
            {
                return int(i);
            }
        }
        return -1;
    }

    CAnimation m_aAnims[c_u16GenericAnimCount];
    CAnimation* m_apAnims[c_u16GenericAnimCount] = {};
    CAnimationDictionary m_Dictionary;
};

// A leader (hero 0) and a follower (hero 1) of the generic group, each on an
// animated node playing from the generic dictionary, with the ground tuning;
// no level: the engines and states are driven directly.
class CGenericHeroes
{
public:
    explicit CGenericHeroes(std::vector<unsigned> const& a_Unresolved = {}) : m_Anims(a_Unresolved) { Build(); }
    ~CGenericHeroes() { Free(); }
    CGenericHeroes(CGenericHeroes const&) = delete;
    CGenericHeroes& operator=(CGenericHeroes const&) = delete;

    // Again from the group's current counts.
    void Build()
    {
        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        CAnimatedNode* apNodes[2] = {&m_LeaderNode, &m_FollowerNode};
        int i = 0;
        for (CGenericHero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_pHeroGroup = &m_Group;
            SetGroundHeroTuning(*pHero);
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            pHero->m_apRefs[1] = apNodes[i++];
            pHero->m_pAnimDictionary = &m_Anims.m_Dictionary;
        }
    }
    void Free()
    {
        for (CGenericHero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_apRefs[1] = nullptr;
            pHero->m_pAnimDictionary = nullptr;
            pHero->Destroy();
        }
    }
    // The clock one frame on.
    void Tick(float a_fDelta)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fDelta;
        m_Time.m_afTotals[IKTime::eGame] += a_fDelta;
    }
    // The index of a hero's node animation (-1: none).
    int NodeAnim(CGenericHero const& a_Hero) const
    {
        CAnimatedNode const* pNode = &a_Hero == &m_Leader ? &m_LeaderNode : &m_FollowerNode;
        return m_Anims.IndexOf(pNode->m_pNextAnimation);
    }

    kgl::CGraphicWorld m_Graphic;
    CGenericAnims m_Anims;
    CGenericHeroGroup m_Group;
    CGenericHero m_Leader;
    CGenericHero m_Follower;
    CAnimatedNode m_LeaderNode;
    CAnimatedNode m_FollowerNode;
    kil::CTestTime m_Time;
};
}  // namespace khero
