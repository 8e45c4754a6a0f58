// The game's wrapper around the platform store: starting and stopping it,
// the user's name, the game's achievement list, and the store calls the game
// may need (achievements, statistics, friends, rich presence, overlay,
// language, country). When the store is absent or nobody is logged in every
// operation answers false or nothing and the game runs without achievements.
// The store's callbacks arrive inside Update. Main thread only.
//
// The store is the platform layer's; "-localstore=DIR" on the command line
// selects the local-file store of that folder, else the null store stays.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Engine/qAchievement.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Render/qTexture.h"

class qCSteamAchievement
{
public:
    qCTString<char> m_sApiName;
    qCTString<char> m_sDisplayName;
    qCTString<char> m_sDescription;
    bool m_bHidden = false;
    bool m_bAchieved = false;
    qCTResourcePtr<qCTexture> m_pIcon;   // RGBA; null when the store has none
};

class qCSteamApi : public qCTSingleton<qCSteamApi>
{
public:
    // Fills the pixel pointer, width and height with an RGB image allocated
    // through qCBasicAllocator; the wrapper frees it.
    using tScreenshotProvider = qCTCall3<unsigned char*&, unsigned int&, unsigned int&>;

    qCSteamApi() : qCTSingleton<qCSteamApi>(this) {}
    static qCSteamApi* Get() { return *_GrabPointer(); }

    void Init();
    void Update();
    void ShutDown();
    bool IsLogged() const { return m_bLogged; }

    bool DownloadData();
    bool IsDataAvailable() const { return m_vAchievements.GetLength() != 0; }
    void OverrideScreenshotRequest(tScreenshotProvider const& a_roProvider);

    qCSteamAchievement* TryFindAchievement(qCTStr<char> const& a_rsApiName);
    bool SetAchievementComplete(qCSteamAchievement& a_roAchievement);
    bool TrySetAchievementComplete(qCTStr<char> const& a_rsApiName);
    bool SetAchievementProgress(qCSteamAchievement& a_roAchievement, unsigned int a_uCurrent, unsigned int a_uMax);
    bool TrySetAchievementProgress(qCTStr<char> const& a_rsApiName, unsigned int a_uCurrent, unsigned int a_uMax);
    bool SetAchievementProgressUnnotify(qCSteamAchievement& a_roAchievement, qCTStr<char> const& a_rsStat,
                                        unsigned int a_uCurrent, unsigned int a_uMax);
    bool TrySetAchievementProgressUnnotify(qCTStr<char> const& a_rsApiName, qCTStr<char> const& a_rsStat,
                                           unsigned int a_uCurrent, unsigned int a_uMax);
    qSLanguage::EType GetGameLanguageEnum() const;
    void Debug_ResetAllData();

    // One store call each; a logged user is required unless said otherwise.
    qCTStr<char> GetPlayerName() const { return m_sPlayerName; }
    bool IsLoggedAndConnectedToNetwork() const;
    bool IsOverlayVisible() const { return m_bOverlayVisible; }
    bool SetStat(qCTStr<char> const& a_rsName, int a_iValue);      // not stored
    bool SetStat(qCTStr<char> const& a_rsName, float a_fValue);    // not stored
    int GetFriendPersonaState(uint64_t a_u64Friend) const;
    qCTString<char> GetFriendPersonaName(uint64_t a_u64Friend) const;
    bool IsImmediateFriend(uint64_t a_u64Friend) const;
    int GetImmediateFriendsCount() const;
    uint64_t GetImmediateFriend(int a_iIndex) const;
    void GetAllImmediateFriends(qCTVector<uint64_t>& a_rvFriends) const;
    void SetPlayedWithOtherUser(uint64_t a_u64User);
    bool SetRichPresence(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsValue);
    bool SetStatusRichPresence(qCTStr<char> const& a_rsValue);
    void ClearRichPresence();
    qCTString<char> GetFriendRichPresence(uint64_t a_u64Friend, qCTStr<char> const& a_rsKey) const;
    qCTString<char> GetFriendStatusRichPresence(uint64_t a_u64Friend) const;
    int GetFriendRichPresenceKeyCount(uint64_t a_u64Friend) const;
    qCTString<char> GetFriendRichPresenceKeyByIndex(uint64_t a_u64Friend, int a_iIndex) const;
    void RequestFriendRichPresence(uint64_t a_u64Friend);
    void ActivateGameOverlayToSettings() { _Overlay("Settings"); }
    void ActivateGameOverlayToFriends() { _Overlay("Friends"); }
    void ActivateGameOverlayToStats() { _Overlay("Stats"); }
    void ActivateGameOverlayToAchievements() { _Overlay("Achievements"); }
    void ActivateGameOverlayToOfficialGameGroup() { _Overlay("OfficialGameGroup"); }
    void ActivateGameOverlayToUserProfile(uint64_t a_u64User) { _OverlayToUser("steamid", a_u64User); }
    void ActivateGameOverlayToUserChat(uint64_t a_u64User) { _OverlayToUser("chat", a_u64User); }
    void ActivateGameOverlayToUserStats(uint64_t a_u64User) { _OverlayToUser("stats", a_u64User); }
    void ActivateGameOverlayToFriendAdd(uint64_t a_u64User) { _OverlayToUser("friendadd", a_u64User); }
    void ActivateGameOverlayToFriendRemove(uint64_t a_u64User) { _OverlayToUser("friendremove", a_u64User); }
    void ActivateGameOverlayToWebPage(qCTStr<char> const& a_rsUrl);
    void ActivateGameOverlayToAppStorePage(uint32_t a_uAppId, bool a_bAddToCart, bool a_bShow);
    char const* GetGameLanguage() const;      // the store's raw name; null when not logged
    char const* GetIpCountryCode() const;     // null when not logged
    bool IsAmericaIpCountryCode() const;

    // Callbacks, forwarded by qCSteamNotify.
    void OnUserStatsReceived(uint64_t a_u64GameId, int a_iResult);
    void OnOverlayActivated(bool a_bActive) { m_bOverlayVisible = a_bActive; }
    void OnServersDisconnected() {}
    void OnPersonaStateChange(uint64_t a_u64User, uint32_t a_uFlags);
    void OnScreenshotRequested();

    bool m_bLogged = false;
    bool m_bOverlayVisible = false;
    qCTString<char> m_sPlayerName;
    qCTCall0<> m_oDataReceivedCallback;
    qCTCall2<uint64_t, uint32_t> m_oPersonaChangedCallback;
    tScreenshotProvider m_oScreenshotProvider;
    qCTVector<qCSteamAchievement> m_vAchievements;

private:
    // The store's image as a new RGBA texture; the pointer is left alone when
    // there is no image, it has no size or its pixels cannot be fetched.
    static void _FetchIcon(int a_iImage, qCTResourcePtr<qCTexture>& a_rpIcon);
    void _Overlay(char const* a_szDialog);
    void _OverlayToUser(char const* a_szDialog, uint64_t a_u64User);
};

// Receives the store's callbacks during qCSteamApi::Update and forwards them.
class qCSteamNotify : public qCTSingleton<qCSteamNotify>
{
public:
    qCSteamNotify() : qCTSingleton<qCSteamNotify>(this) {}
    static qCSteamNotify* Get() { return *_GrabPointer(); }
    void Deliver(qCSteamApi& a_roApi);   // runs the store's pending callbacks
};

// The engine's achievements manager on the store.
class qCSteamAchievementsManager : public qIAchievementsManager
{
public:
    explicit qCSteamAchievementsManager(bool a_bSingleton = true) : qIAchievementsManager(a_bSingleton) {}
    bool CanResetProfile() const override { return true; }
    bool ResetProfile() override;
    bool _IsAchievementCompleted(qCAchievement const& a_roAchievement, bool& a_rbCompleted) override;
    bool _CompleteAchievement(qCAchievement const& a_roAchievement) override;
};

// The store's controller: present but inert; its creator answers no driver,
// so the input module never uses it.
class qCSteamInputPadDriver : public qIInputPadDriver
{
public:
    static constexpr uint32_t c_uDriverId = 139236308;
    static constexpr uint32_t c_uButtonCount = 24;

    qCSteamInputPadDriver();
    qCTString<char> GetButtonLabel(uint32_t a_uButton) const override;
    bool UpdateState(qCInputPadState&) override { return false; }
    static qIInputPadDriver* CreateSteamPadDriver(qIInputPadDriver**, uint32_t) { return nullptr; }
};
