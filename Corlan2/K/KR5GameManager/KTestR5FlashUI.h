// Test kit of the game manager's interface half: the Flash test world (its
// Maestro, 2D world and Flash manager) under the two menus and a recording
// HUD, named outgoing messages whose posts are read back from the Maestro's
// queue by name, gauge animations of any frame count, Flash texts on the
// menus' pairs, a loc manager with one variable per text-variable id, a
// scripted message box, a recording of the option targets; a recording of
// the host's HUD, a test potion and the in-game HUD with every outgoing
// message named, on a clock the test steps. Tests only.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"

namespace r5fui
{
// The HUD's numbered notifications, in order.
class CR5FuiHud : public CKR5FlashInGame
{
public:
    void WarnMessageIn(unsigned int a_uNumber) override { m_Warned.push_back(a_uNumber); }
    std::vector<unsigned> m_Warned;
};

// What the options reach, as text.
class CR5FuiTargets : public IKR5OptionTargets
{
public:
    void ChangeCurrentLanguage(uint32_t a_uLanguage) override { Log("language " + std::to_string(a_uLanguage)); }
    void ActivateSubTitles(bool a_bOn) override { Log(std::string("subtitles ") + (a_bOn ? "on" : "off")); }
    void SetAllVolume(float, float a_fStreams, float a_fSpeech, float a_fSounds) override
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "volumes %.2f %.2f %.2f", double(a_fSounds), double(a_fSpeech), double(a_fStreams));
        Log(sz);
    }
    bool ActiveVibration(bool a_bOn) override
    {
        Log(std::string("vibration ") + (a_bOn ? "on" : "off"));
        return a_bOn;
    }
    void SetSoundOutputProperties(uint32_t) override {}
    bool GetSoundOutputProperties(uint32_t&) override { return false; }
    void SetScreenOffsetPosition(int, int) override {}
    void GetScreenOffsetPosition(int&, int&) override {}
    void Log(std::string const& a_s)
    {
        if (m_bRecord)
        {
            m_Log.push_back(a_s);
        }
    }
    bool m_bRecord = true;
    std::vector<std::string> m_Log;
};

// The loop's message box: records each box and answers as scripted (the
// box's default when nothing is scripted).
class CR5FuiBox : public TKTestClass<0, 1661, IKModule>, public IKGraphicLoopServices
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    IKSerializable* CreateRender(CKParams*) override { return nullptr; }
    uint32_t* GetRendererFlags() override { return nullptr; }
    void UpdateAllWorldMatrices() override {}
    void InitializeVideoModule() override {}
    void TrcModalBox(uint32_t, bool, float) override {}
    void HideMessageBox() override {}
    void SyncAllFileSystems() override {}
    void CloseLwFileSystem() override {}
    void PurgeAllFreeList() override {}
    bool AttachSectorRoot(IKSerializable*) override { return false; }
    void DetachSectorRoot(IKSerializable*) override {}
    void RecursiveNodeReach(unsigned char, void*) override {}
    int ModalPromptText(uint16_t const* a_pText, int a_iCombine, int a_iDefault, bool (*)(), float) override
    {
        std::string sText;
        for (uint16_t const* p = a_pText; p && *p; ++p)
        {
            sText += char(*p);
        }
        m_Boxes.push_back((a_iCombine == 3 ? "yes/no " : "ok ") + sText);
        return m_iAnswer >= 0 ? m_iAnswer : a_iDefault;
    }
    int m_iAnswer = -1;
    std::vector<std::string> m_Boxes;
};

// A video that only records what it is asked.
class CR5FuiVideo : public IKVideo
{
public:
    LwRaster* CreateRaster(unsigned, unsigned, unsigned) override { return nullptr; }
    int PlayVideo(unsigned int a_uMode, bool a_bLoop) override
    {
        m_Log.push_back("play " + std::to_string(a_uMode) + (a_bLoop ? " loop" : ""));
        return 1;
    }
    void StopVideo() override { m_Log.push_back("stop"); }
    void Pause() override { m_Log.push_back("pause"); }
    void Resume() override { m_Log.push_back("resume"); }
    std::vector<std::string> m_Log;
};

inline constexpr unsigned c_uVarCount = CKR5GameManager::c_uTextIdCount;

// The menus over the Flash test world with the game manager that owns them.
// Slot u of the message table is the name "slot<u>"; text variable k is
// the loc manager's variable k.
struct CR5FuiKit
{
    CR5FuiKit() : m_World(1280, 720, Texts())
    {
        m_bWorld = m_World.Load() == 1;
        // One variable per text-variable id, and two languages.
        std::vector<std::pair<uint32_t, std::string>> vars;
        for (unsigned u = 0; u < c_uVarCount; ++u)
        {
            vars.push_back({0, "VAR" + std::to_string(u)});
        }
        CKTestMemFile game, texts;
        kwn::LocGameData(10, 0, uint32_t(Texts().size()), vars)(&game);
        kwn::LocGlobalTexts({100}, {1}, {}, Texts())(&texts);
        game.m_uPosition = texts.m_uPosition = 0;
        m_bLoc = m_Loc.Load(&game, eSerializationGame) == 1 && m_Loc.Load(&texts, eSerializationGlobalTexts) == 1;
        m_Loc.m_ui16NbLanguages = 2;
        g_pYellowPages->SetLocManager(&m_Loc);
        m_pWorldGraphic = g_pYellowPages->GetGraphicModule<IKModule>();
        g_pYellowPages->SetGraphicModule(&m_Box);

        m_bManager = m_Manager.InitializeManager() == 1;
        m_pStructure = m_Manager.GetR5GameStructure();
        m_Manager.m_pOptionTargets = &m_Targets;
        m_Manager.m_pFlashMenuOutGame = &m_Out;
        m_Manager.m_pFlashMenuInGame = &m_In;
        m_Manager.m_pFlashInGame = &m_Hud;
        for (unsigned u = 0; u < CKR5GameManager::c_uFUIMessageIdCount; ++u)
        {
            m_Manager.m_aFUIMessageIds[u] = GetIdFromString(SlotName(u).c_str());
        }
        for (unsigned u = 0; u < c_uVarCount; ++u)
        {
            m_Manager.m_auTextIds[u] = u;
        }
        for (CKR5FlashInterface* p : {static_cast<CKR5FlashInterface*>(&m_Out), static_cast<CKR5FlashInterface*>(&m_In)})
        {
            p->m_pFlashUI = &m_World.m_UI;
        }
    }
    ~CR5FuiKit()
    {
        m_Manager.m_pFlashMenuOutGame = nullptr;
        m_Manager.m_pFlashMenuInGame = nullptr;
        m_Manager.m_pFlashInGame = nullptr;
        m_Manager.m_pOptionTargets = nullptr;
        m_Manager.DestroyManager();
        for (CKR5FlashInterface* p : {static_cast<CKR5FlashInterface*>(&m_Out), static_cast<CKR5FlashInterface*>(&m_In)})
        {
            p->Destroy();
            p->m_pFlashUI = nullptr;
        }
        for (CKFlashAnimation& r : m_Animations)
        {
            Lt2dAnimDestroy(r.m_pInstances[0].m_pAnim);
            Lt2dAnimPropsDestroy(r.m_pInstances[0].m_pProps);
            r.m_pInstances[0].m_pAnim = nullptr;
            r.m_pInstances[0].m_pProps = nullptr;
        }
        g_pYellowPages->SetGraphicModule(m_pWorldGraphic);
        g_pYellowPages->SetLocManager(&m_World.m_2d.m_Loc);
    }
    static std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> texts;
        for (unsigned u = 0; u < 800; ++u)
        {
            std::string const s = "T" + std::to_string(u);
            texts.push_back(std::u16string(s.begin(), s.end()));
        }
        return texts;
    }
    static std::string SlotName(unsigned a_uSlot) { return "slot" + std::to_string(a_uSlot); }

    // Named objects are collected per menu, then handed over by Install.
    CKFlashAnimation* AddAnimation(CKR5FlashInterface* a_pMenu, char const* a_szName, int a_iFrames)
    {
        CKFlashAnimation& r = m_Animations.emplace_back();
        std::snprintf(r.m_szName, sizeof r.m_szName, "%s", a_szName);
        CKFlashAnimation::SFlashAnimInstanceProp* pInstance = r.AddInstance();
        pInstance->m_pProps = Lt2dAnimPropsCreate(m_World.Child(2));
        std::vector<std::pair<LwReal, Lt2dKeyFrameList*>> frames;
        for (int i = 0; i < a_iFrames; ++i)
        {
            frames.push_back({LwReal(i) / 16.0f,
                              Lt2dTestKeyFrameList(pInstance->m_pProps, {{0, Lt2dTestMoveTo(0, LwReal(i))}})});
        }
        pInstance->m_pAnim = Lt2dTestAnim(frames);
        // Resting on its first frame, as an animation the Maestro has started.
        Lt2dAnimAddDeltaFrameIndex(pInstance->m_pAnim, pInstance->m_pProps, 1);
        Entries(a_pMenu).push_back({GetIdFromString(a_szName), &r});
        return &r;
    }
    // Posts land in the Maestro's queue under one of its eight layout labels.
    void AddPost(CKR5FlashInterface* a_pMenu, char const* a_szName)
    {
        CKFlashMessageOut& r = m_Posts.emplace_back();
        std::snprintf(r.m_szName, sizeof r.m_szName, "%s", a_szName);
        r.m_pInterface = &m_World.m_UI;
        r.m_i32LabelIndex = kgl::c_iFlashLabelLayout0 + int32_t(m_PostNames.size() % 8);
        m_PostNames[r.m_i32LabelIndex] = std::string(a_szName) + (a_pMenu == &m_In ? " (in-game)" : "");
        Entries(a_pMenu).push_back({GetIdFromString(a_szName), &r});
    }
    CKFlashText* TextPair(CKR5FlashInterface* a_pMenu, unsigned a_uPair)
    {
        CKFlashText& r = m_Texts.emplace_back();
        a_pMenu->GetCompAttObjArray()[a_uPair].m_pNode = &r;
        return &r;
    }
    void Install()
    {
        for (CKR5FlashInterface* p : {static_cast<CKR5FlashInterface*>(&m_Out), static_cast<CKR5FlashInterface*>(&m_In)})
        {
            std::vector<CKR5FlashInterface::SFlashObjectEntry>& r = Entries(p);
            delete[] p->m_aFlashObjects;
            p->m_aFlashObjects = new CKR5FlashInterface::SFlashObjectEntry[r.size() + 1];
            std::copy(r.begin(), r.end(), p->m_aFlashObjects);
            p->m_uFlashObjectCount = uint32_t(r.size());
        }
        ClearPosted();
    }
    std::vector<CKR5FlashInterface::SFlashObjectEntry>& Entries(CKR5FlashInterface* a_pMenu)
    {
        return a_pMenu == &m_In ? m_InEntries : m_OutEntries;
    }

    // An incoming interface message, through the manager's message handler.
    unsigned Send(std::string const& a_sName)
    {
        CKFlashMessageIn message;
        std::snprintf(message.m_szName, sizeof message.m_szName, "%s", a_sName.c_str());
        return m_Manager.MessageProc(CKFlashUI::c_u16MessageIn, &message);
    }
    unsigned SendSlot(unsigned a_uSlot) { return Send(SlotName(a_uSlot)); }

    // The names posted since the last call, oldest first.
    std::vector<std::string> Posted()
    {
        std::vector<std::string> out;
        for (std::vector<int> const& r : m_World.Queue())
        {
            auto it = m_PostNames.find(r[2]);
            if (r[0] == lt2dMessageButtonTransition && it != m_PostNames.end())
            {
                out.push_back(it->second);
            }
        }
        ClearPosted();
        return out;
    }
    void ClearPosted()
    {
        if (m_World.m_UI.m_pMaestro && m_World.m_UI.m_pMaestro->messageQueue)
        {
            m_World.m_UI.m_pMaestro->messageQueue->count = m_World.m_UI.m_pMaestro->messageQueue->readIndex = 0;
        }
    }
    uint32_t Var(unsigned a_uVar) const { return m_Loc.GetVarValue(a_uVar); }
    static uint32_t Frame(CKFlashAnimation const* a_pAnimation) { return a_pAnimation->GetAnimationCurrentFrameIndex(); }

    kgl::CFlashWorld m_World;
    CLocManager m_Loc;
    CR5FuiBox m_Box;
    IKModule* m_pWorldGraphic = nullptr;
    CR5FuiTargets m_Targets;
    CKR5FlashMenuOutGame m_Out;
    CKR5FlashMenuInGame m_In;
    CR5FuiHud m_Hud;
    CKR5GameManager m_Manager;
    CKR5GameStructure* m_pStructure = nullptr;
    std::deque<CKFlashAnimation> m_Animations;
    std::deque<CKFlashMessageOut> m_Posts;
    std::deque<CKFlashText> m_Texts;
    std::map<int32_t, std::string> m_PostNames;
    std::vector<CKR5FlashInterface::SFlashObjectEntry> m_OutEntries, m_InEntries;
    bool m_bWorld = false, m_bLoc = false, m_bManager = false;
};
// Every call of the host's HUD, with its arguments, oldest first.
class CHudLog : public qIZ4HudCallback
{
public:
    CHudLog() { qCZ4HudBridge::SetHudCallback(this); }
    ~CHudLog() { qCZ4HudBridge::SetHudCallback(nullptr); }
    CHudLog(CHudLog const&) = delete;
    CHudLog& operator=(CHudLog const&) = delete;
    void OnKHideLock() override { m_Log.push_back("HideLock"); }
    void OnKShowLock() override { m_Log.push_back("ShowLock"); }
    void OnKRefreshLockValue(unsigned int a_u) override { m_Log.push_back("RefreshLockValue " + std::to_string(a_u)); }
    void OnKShowChallengeTimer() override { m_Log.push_back("ShowChallengeTimer"); }
    void OnKHideChallengeTimer() override { m_Log.push_back("HideChallengeTimer"); }
    void OnKChallengeTimerUpdate(float a_f) override { m_Log.push_back("ChallengeTimerUpdate " + Fixed(a_f)); }
    void OnKShowTipsBonus() override { m_Log.push_back("ShowTipsBonus"); }
    void OnKHideTipsBonus(bool a_b) override { m_Log.push_back(std::string("HideTipsBonus ") + (a_b ? "passed" : "failed")); }
    void OnKShowTipsBonusCombination() override { m_Log.push_back("ShowTipsBonusCombination"); }
    void OnKHideTipsBonusCombination() override { m_Log.push_back("HideTipsBonusCombination"); }
    void OnKGotDiamondHelmet(CKR5DiamondHelmet*) override { m_Log.push_back("GotDiamondHelmet"); }
    void OnKHideFlame() override { m_Log.push_back("HideFlame"); }
    void OnKShowFlame() override { m_Log.push_back("ShowFlame"); }
    void OnKNotifyPunchLevel(unsigned int a_u, float a_f) override
    {
        m_Log.push_back("NotifyPunchLevel " + std::to_string(a_u) + " " + Fixed(a_f));
    }
    void OnKHidePotion() override { m_Log.push_back("HidePotion"); }
    void OnKShowPotion() override { m_Log.push_back("ShowPotion"); }
    void OnKUpdatePotionRatio(float a_f) override { m_Log.push_back("UpdatePotionRatio " + Fixed(a_f)); }
    void OnNewBonusTip(unsigned char a_ucRow, unsigned int a_uHero, unsigned int a_uType) override
    {
        m_Log.push_back("NewBonusTip " + std::to_string(a_ucRow) + " " + std::to_string(a_uHero) + " " +
                        std::to_string(a_uType));
    }
    void OnSuccessBonusTip() override { m_Log.push_back("SuccessBonusTip"); }
    void OnFailureBonusTip() override { m_Log.push_back("FailureBonusTip"); }
    void OnUpdateCurrentBonusTip(unsigned char a_uc) override
    {
        m_Log.push_back("UpdateCurrentBonusTip " + std::to_string(a_uc));
    }
    static std::string Fixed(float a_f)
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, "%.3f", double(a_f));
        return sz;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_Log);
        return out;
    }
    std::vector<std::string> m_Log;
};

// A potion the test runs: active or not, and its elapsed fraction.
class CHudPotion : public TKTestClass<12, 252, IKSerializable>, public IKR5LevelPotion
{
public:
    bool ExtActivatePotion() override { return m_bActive = true; }
    bool IsAPotionActivable() const override { return m_bActivable && !m_bActive; }
    bool IsPotionActive(unsigned) const override { return m_bActive; }
    void PausePotion() override {}
    void ResumePotion() override {}
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    float ExtGetPotionRatioTime() const override { return m_fRatio; }
    bool m_bActive = false;
    bool m_bActivable = true;  // false: within its re-use delay
    float m_fRatio = 0.0f;
};

// The HUD on the kit's manager, with every outgoing message named in the
// Maestro's queue, a clock the test steps and the host's HUD recorded.
// Further named objects join by Add.
struct SHud
{
    using H = CKR5FlashInGame;
    SHud()
    {
        m_Time.m_pTime = &m_Clock;
        for (uint32_t i = 0; i < H::eMsgCount; ++i)
        {
            CKFlashMessageOut& r = m_Posts.emplace_back();
            std::snprintf(r.m_szName, sizeof r.m_szName, "%s", H::s_aszMessageNames[i]);
            r.m_pInterface = &m_K.m_World.m_UI;
            r.m_i32LabelIndex = int32_t(100 + i);
            m_K.m_PostNames[r.m_i32LabelIndex] = H::s_aszMessageNames[i];
            m_Entries.push_back({GetIdFromString(H::s_aszMessageNames[i]), &r});
        }
        Install();
        m_K.m_Manager.m_pFlashInGame = &m_Hud;
        m_K.m_Manager.m_pLevelPotionGroup = &m_Potion;
        m_K.m_pStructure->m_uPlayerHealth = 8;
        m_pSavedManager = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_K.m_Manager);
        m_Hud.m_ui32Flags = H::eFlagFlameHidden;  // kept by the start: no flame to hide in the first frame
        m_Hud.Start();
        m_K.ClearPosted();
        m_Log.Take();
    }
    ~SHud()
    {
        m_K.m_Manager.m_pFlashInGame = &m_K.m_Hud;
        m_K.m_Manager.m_pLevelPotionGroup = nullptr;
        m_Hud.Destroy();
        g_pYellowPages->SetKGameManager(m_pSavedManager);
        m_Time.m_pTime = nullptr;  // the test's clock, not the manager's to free
    }
    SHud(SHud const&) = delete;
    SHud& operator=(SHud const&) = delete;

    void Install()
    {
        delete[] m_Hud.m_aFlashObjects;
        m_Hud.m_aFlashObjects = new CKR5FlashInterface::SFlashObjectEntry[m_Entries.size()];
        std::copy(m_Entries.begin(), m_Entries.end(), m_Hud.m_aFlashObjects);
        m_Hud.m_uFlashObjectCount = uint32_t(m_Entries.size());
        m_Hud.RetrieveFUIObjects();
    }
    void Add(char const* a_szName, IKFlashObject* a_pObject)
    {
        m_Entries.push_back({GetIdFromString(a_szName), a_pObject});
        Install();
    }
    // The clock moves by dt (the scaled game clock's total with it).
    void Step(float a_fDt)
    {
        m_Clock.m_afDeltas[IKTime::eGame] = a_fDt;
        m_Clock.m_afTotals[IKTime::eGame] += a_fDt;
    }
    // One frame of dt: the interface time, then the HUD's own update.
    void Frame(float a_fDt = 0.25f)
    {
        Step(a_fDt);
        m_Hud.Update();
        m_Hud.UpdateInGameUI();
    }
    void Frames(int a_iCount, float a_fDt = 0.25f)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            Frame(a_fDt);
        }
    }
    bool Hidden(uint32_t a_u32Bit) const { return (m_Hud.m_ui32Flags & a_u32Bit) != 0; }
    std::vector<std::string> Posted() { return m_K.Posted(); }
    std::vector<uint32_t> Queue() const
    {
        return std::vector<uint32_t>(m_Hud.m_au32LockQueue, m_Hud.m_au32LockQueue + m_Hud.m_u32LockCount);
    }

    CR5FuiKit m_K;
    CHudLog m_Log;
    kgl::CFxClock m_Clock{IKTime::eRunning, 0.0f, 0.0f, 0.0f};
    CTimeManager m_Time;
    CHudPotion m_Potion;
    std::deque<CKFlashMessageOut> m_Posts;
    std::vector<CKR5FlashInterface::SFlashObjectEntry> m_Entries;
    IKGameManager* m_pSavedManager = nullptr;
    H m_Hud;
};
}  // namespace r5fui
