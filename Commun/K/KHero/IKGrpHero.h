// The hero group's interface: the group that owns the heroes, keeps the
// hero table indexed by hero index and answers, for the derived game, every
// count and state table the heroes size themselves by. Everything is left to
// the group that implements it; the heroes reach it only through here.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroStates.h"
#include "K/KCore/IKBaseGroup.h"

struct SHeroGroundMaterialProperties;

class IKGrpHero : public IKGroup<IKHkHero>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 85;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5444

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkHero>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    virtual void ChildFirstTimeInitializeDatas() = 0;
    virtual void ChildChangeLeader(uint8_t a_u8NewLeader) = 0;
    virtual uint8_t GetChildNumberOfHeros() const = 0;
    virtual uint8_t GetChildNumberOfHotSpots(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfParticles(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfBoundings(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfObjects(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfTrails(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfPlayers() const = 0;
    virtual char const* GetChildInputName() const = 0;
    virtual uint8_t GetChildNumberOfInputs() const = 0;
    virtual uint8_t GetChildNumberOfInputActions() const = 0;
    virtual uint8_t GetChildNumberOfInputCombos() const = 0;
    virtual uint8_t GetChildInputCommonIndex(uint8_t a_u8CommonAction) const = 0;
    virtual uint8_t GetChildNumberOfSpeedModes(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfClassicSpeedModes(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfJumps(uint8_t a_u8Hero) const = 0;
    virtual SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfDynamicStates() const = 0;
    virtual uint16_t GetChildNumberOfAnims() const = 0;
    virtual uint16_t GetChildNumberOfSounds() const = 0;
    virtual SHeroAnimStateProperties const* GetChildAnimStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfAnimStates() const = 0;
    virtual SHeroIAStateProperties const* GetChildIAStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfIAStates() const = 0;
    virtual SHeroFightStateProperties const* GetChildFightStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfFightStates() const = 0;
    virtual uint8_t GetChildCommonParticleFirstIndex(uint8_t a_u8Hero, uint8_t a_u8Kind) const = 0;
    virtual uint16_t GetChildCommonSoundFirstIndex(uint8_t a_u8Kind) const = 0;
    virtual uint8_t GetChildNumberOfGroundMaterial() const = 0;
    virtual SHeroGroundMaterialProperties const* GetChildGroundMaterialProperties(uint8_t a_u8Material) const = 0;
    virtual uint8_t GetChildGlobalBoundingIndex(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildSwimFirstSpeedMode(uint8_t a_u8Hero) const = 0;
    virtual void TransformLeaderPadActions() = 0;

    // The next hero after a_i32Start (cycling) that may become a leader, or -1.
    virtual int32_t FindNextLeader(int32_t a_i32Start) = 0;
    virtual void AttachVirtualMovableToLeader(IKHkHero* a_pHero) = 0;

    uint8_t ExtGetNumberOfHeros() const { return m_u8HeroCount; }
    IKHkHero* ExtGetHero(uint8_t a_u8Index) const { return m_ppHeros[a_u8Index]; }  // unchecked

    uint8_t m_u8StoredValue = 0;
    IKHkHero** m_ppHeros = nullptr;  // the hero table, by hero index
    uint8_t m_u8HeroCount = 0;
};
