// The water work: a body of water raised and lowered between two heights by
// the level logic (0x996 moves it, 0x997 and 0x998 put it at the bottom or
// the top at once). Its surface nodes follow the height and fade from the
// bottom alpha to the top one; its water grounds take the height as their
// water line; a loop sound plays while it moves and a trigger fires on
// arrival. It never allocates once loaded.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CKMecaOutlet;
class CKSoundDictionaryID;
class CNode;
class ICollisionMesh;

class CKHkWaterWork : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 237;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15170
    static constexpr unsigned short c_usMove = 0x996;
    static constexpr unsigned short c_usToBottom = 0x997;
    static constexpr unsigned short c_usToTop = 0x998;
    static constexpr uint32_t c_u32AccessorIsMaxLevel = 153;
    static constexpr uint32_t c_u32GameStateLevel = 1;
    static constexpr float c_fLoopFade = 0.1f;        // volume per second
    static constexpr float c_fFallLoopFloor = 0.2f;  // the falling loop fades no lower

    enum ESound : unsigned
    {
        eSoundRise = 0,
        eSoundFall = 1,
        eSoundTop = 2,
        eSoundBottom = 3,
    };
    enum EMove : uint8_t
    {
        eStill = 0,
        eRising = 1,
        eFalling = 2,
    };

    CKHkWaterWork();
    ~CKHkWaterWork() override { ReleaseMemory(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Deactivated: the base's answer. Activated: the three commands are
    // handled; any other id answers the base's 2 or 3, else 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The hook's record; type 0 then the water work's own. 0 when the file
    // ends first, a reference names another kind or a count passes the bytes
    // left; nothing is kept then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;              // the bottom, not yet applied
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 1 only: value 1 the top
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;  // the alpha range and the inverse height range
    void Restart() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;  // whatever the activation
    void SectorNowValid() override;
    void ReleaseMemory() override;  // both arrays

    void ModuleInit_StateHeightMinimale();  // the bottom's values, not drawn
    void ModuleInit_StateHeightMaximale();  // the top's values, not drawn
    void SetAllNodeHeightAndAlpha(float a_fHeight, float a_fAlpha);
    void SetAllGroundWaterHeight(float a_fHeight);
    // The node's geometries take the alpha; those that keep opaque stay at 255.
    static void SetNodeAlpha(CNode* a_pNode, unsigned char a_u8Alpha);
    // The alpha a node is given: truncated to an integer, its low 8 bits
    // (0 for a value no integer holds).
    static uint8_t AlphaByte(float a_fAlpha);
    bool ACCES_IsMaxLevel(unsigned) const { return m_bAtMax != 0; }

    CKSoundDictionaryID* m_pWaterSounds = nullptr;
    CTriggerStarter m_oTriggerMaxReached;
    CTriggerStarter m_oTriggerMinReached;
    ICollisionMesh** m_apWaterGrounds = nullptr;  // owned array; the meshes are not
    CNode** m_apWaterNodes = nullptr;             // owned array; the nodes are not
    uint8_t m_uGroundCount = 0;
    uint8_t m_uNodeCount = 0;
    float m_fMinHeight = 0.0f;
    float m_fMaxHeight = 0.0f;
    float m_fWaterSpeed = 0.0f;
    float m_fHeight = 0.0f;
    float m_fMinAlpha = 0.0f;
    float m_fMaxAlpha = 0.0f;
    float m_fAlpha = 0.0f;
    float m_fInvHeightRange = 0.0f;
    float m_fAlphaRange = 0.0f;
    float m_fLoopVolume = 0.0f;
    CVector3 m_vSoundPos;
    uint8_t m_uMove = eStill;
    uint8_t m_bAtMax = 0;
    uint8_t m_bInitAtMax = 0;
    uint8_t m_bInitDone = 0;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    void ApplyInitialLevel();
    void Draw();
    void StartLoop(unsigned a_uSound, float a_fVolume);
    void Arrive(bool a_bTop);
};
