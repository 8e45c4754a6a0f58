// The toll: a booth offered to the leading hero standing in front of it and
// facing it. Using it opens the window and plays a speech; enough money pays
// the price (withdrawn through the game manager) and fires the trigger that
// opens the way, and the toll stays open; too little is refused and the
// toll stays usable. Four states over the state table.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KCore/CTriggerStarter.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKSoundDictionaryID;
class IKBoundingVolume;
class IKCommonGameManager;
class IKHkHero;

class CKHkToll : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 259;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16578
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr uint32_t c_u32GameStateOpen = 1;

    enum EState : uint8_t
    {
        eStateStatique = 0,
        eStateOpenWindow = 1,
        eStateSpeek = 2,
        eStateCloseWindow = 3,
        eStateCount = 4,
    };
    enum ESound : uint8_t
    {
        eSoundOpening = 0,
        eSoundOpen = 1,
        eSoundPaid = 2,
        eSoundRefused = 3,
        eSoundClosing = 4,
        eSoundCount = 5,
    };
    enum EAnimation : uint8_t
    {
        eAnimIdle = 0,
        eAnimOpening = 1,
        eAnimOpen = 2,
        eAnimSpeech = 3,
        eAnimClosing = 4,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x2603 while activated: {action, price} written, the money shown; 0.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: the hook's record, then the toll's; other types the hook's
    // only. 0 when the file ends first, a reference names another kind, or a
    // float is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // 1: open when the value is 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    virtual uint8_t UpdateStateStatique(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateOpenWindow(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateSpeek(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateCloseWindow(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    void ModuleInit_OnClosePosition() { m_bOpen = 0; }
    void ModuleInit_OnOpenPosition() { m_bOpen = 1; }
    // The leader stands within reach, faces the booth and is in front of it.
    bool UpdateCollision() const;
    uint8_t GetState() const { return m_States.GetCurrent(); }

    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CAnimatedNode* m_pAnimatedNode = nullptr;
    CAnimationDictionary* m_pAnimationDictionary = nullptr;
    IKBoundingVolume* m_pCollisionVolume = nullptr;
    TStateTable<CKHkToll> m_States;
    CTriggerStarter m_oPaidTrigger;
    uint32_t m_uPrice = 0;
    uint32_t m_uContextAction = 0;
    float m_fUseDistanceSq = 0.0f;
    float m_fFrontThreshold = 0.0f;
    float m_fSpeakDuration = 0.0f;
    uint8_t m_bInitiallyOpen = 0;
    uint8_t m_bInitialized = 0;
    uint8_t m_bPaid = 0;
    uint8_t m_bOpen = 0;

private:
    bool InitStateTable();
    void StartAnimation(uint8_t a_u8Index);
    bool ShowsAnimation(uint8_t a_u8Index) const;
    bool AnimationEnds(float a_fStep) const;
    void PlaySound(uint8_t a_u8Index);
    void ParkVolume(CSGLeaf* a_pParent, bool a_bAwake);
    void SetVolumeAwake(bool a_bAwake);
    float m_fStep = 0.0f;  // this frame's scaled step, for the states' animation tests
};
