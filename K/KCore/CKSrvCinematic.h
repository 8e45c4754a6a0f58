// The cinematic service (1, 4): the level's cutscenes, updated once per
// frame while they play, the player's skip through its input dictionary,
// the three screen billboards of the bands and the fade, the listeners told
// when a scene starts and ends, the sector cameras switched off while a
// scene asks it, and one named video scene chained to another. The game
// engine core starts a stage's scene and sets the input configuration
// through it. Its code is the cinematic service library's.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CBillboard2d;
class CKCinematicScene;
class CKInputDico;
class IKNode2d;

class CKSrvCinematic : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 4;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 257
    static constexpr int32_t c_i32Priority = 110;

    enum EFlag : uint8_t
    {
        eFlagBandsShown = 0x1,      // bands A and B are in the picture scene
        eFlagSectorCameraOff = 0x2, // the camera service's sector cameras are off
    };

    // An optional notification: a function called with its object.
    struct SCallback
    {
        void* m_pObject = nullptr;
        void (*m_pfCall)(void*) = nullptr;
        void operator()() const
        {
            if (m_pfCall)
            {
                m_pfCall(m_pObject);
            }
        }
    };

    CKSrvCinematic();
    ~CKSrvCinematic() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the scene array; billboards and flags cleared
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: the fields Load reads, in its order.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: scenes, billboards, listeners, spare value; 0 when the file
    // ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool a_bRestart) override;
    void Start() override {}
    void Restart() override {}
    void PreRestart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    int InitializeService() override;
    void DestroyService() override;

    // The dictionary "Service Cin\xE9matique" of the configuration; null without one.
    virtual void SetInputConfig(uint8_t a_u8Config);
    // The scene's start; "video_la_foret" arms the video chain. Anything
    // but a scene is ignored.
    virtual void StartCinematic(IKSerializable* a_pScene);

    void StartCinematic(unsigned short a_usIndex);
    void StopCinematic(unsigned short a_usIndex);
    CKCinematicScene** GetSceneList(unsigned& a_ruCount) const
    {
        a_ruCount = m_u32SceneCount;
        return m_ppScenes;
    }
    CKInputDico* GetInputDico() const { return m_pInputDico; }
    void WarnSerializable(CKCinematicScene* a_pScene, unsigned char a_u8What);  // 0x0500 | what to every listener
    void EnableSectorCamera(CKCinematicScene* a_pScene, bool a_bEnable);
    void ShowBlackBands();
    void HideBlackBands();
    void ShowFadeBand();
    void HideFadeBand();
    // Whether the node is band A or band B (the fade band is not): a mirror
    // of the picture scene draws the bands its own way.
    virtual bool IsBandNode(IKNode2d const* a_pNode) const;
    // The video chain forgotten: no chained scene can start from a game that has ended.
    void ResetVideoChain()
    {
        m_u8VideoChainPending = 0;
        m_i32VideoChainIndex = -1;
    }

    SCallback m_BandsShown;
    SCallback m_BandsHidden;
    uint8_t m_u8Flags = 0;
    CKCinematicScene** m_ppScenes = nullptr;
    uint32_t m_u32SceneCount = 0;
    CKInputDico* m_pInputDico = nullptr;
    CBillboard2d* m_pBandA = nullptr;
    CBillboard2d* m_pBandB = nullptr;
    CBillboard2d* m_pFadeBand = nullptr;
    uint32_t m_u32TargetColour = 0;
    uint32_t m_u32CurrentColour = 0;
    float m_fColourSpeed = 0.0f;
    float m_afColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    IKSerializable** m_ppListeners = nullptr;
    uint32_t m_u32ListenerCount = 0;
    uint32_t m_u32ListenerCapacity = 0;
    uint32_t m_u32Spare = 0;
    uint8_t m_u8VideoChainPending = 0;
    int32_t m_i32VideoChainIndex = -1;

private:
    void FreeListeners();
};
