// The activator: a lever or target that switches on when an attack volume
// hits it, plays its animation forward with its particles and running
// loops, fires its trigger once, and may switch back off (by itself or by
// message), playing the animation backwards. While on it may give its
// ground meshes the knock-back property.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KCore/CTriggerStarter.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKMecaCpnt;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class IKBoundingVolume;

class CKHkActivator : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 52;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3330
    static constexpr unsigned short c_usSwitch = 0x996;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr uint32_t c_u32FlagMomentary = 0x10;    // data
    static constexpr uint32_t c_u32FlagMeshFollows = 0x20;  // data
    static constexpr uint32_t c_u32FlagOffered = 0x40;      // data
    static constexpr uint32_t c_u32FlagOn = 0x80;
    static constexpr uint32_t c_u32FlagTriggered = 0x100;
    static constexpr uint32_t c_u32AccessorIsOn = 152;
    static constexpr uint32_t c_u32GameStateOn = 153;
    static constexpr uint16_t c_u16HittingVolume = 0x2;   // property of the volume that switches it
    static constexpr uint16_t c_u16KnockBackGround = 0x8;  // ground property while on
    static constexpr float c_fOfferDistance = 1.5f;
    static constexpr unsigned c_uContacts = 8;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // While activated: 0x996 switches on (non-zero) or off; 0x2603 writes
    // the action, the value untouched. 0x93F is left unhandled.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record, then for type 0 only: action, eight
    // references, trigger. 0 when the file ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;              // off, trigger marked fired
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 153: on when 1; trigger marked fired
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 152: on
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    bool ExtIsHitable() const override { return true; }

    void UpdateCollision();
    bool IsOnAccessor(unsigned) const { return IsOn(); }
    bool IsOn() const { return (m_u32Flags & c_u32FlagOn) != 0; }
    CAnimatedNode* AnimatedNode() const;  // the hook's node when animated, else null

    uint32_t m_uContextAction = 0;
    CTriggerStarter m_oTriggerOn;
    CAnimationDictionary* m_pAnimations = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    IKBoundingVolume* m_pBodyVolume = nullptr;
    IKBoundingVolume* m_pHitVolume = nullptr;
    CKMecaCpnt* m_pActivationCpnt = nullptr;
    ICollisionMesh* m_pCollisionMesh = nullptr;
    CParticlesNodeFx* m_pParticles = nullptr;
    ICollisionMesh* m_pCollisionMesh2 = nullptr;
    // The on end's work is done (loops, trigger, meshes) and the off end's is
    // not: a switching animation of no length reaches each end at once.
    bool m_bAtOnEnd = false;

private:
    void SetOn(bool a_bOn);
    void SetMeshesKnockBack(bool a_bOn);
    void WakeVolumes(bool a_bAwake, bool a_bBody);
    void OfferToLeaders();
};
