// The platform store as the store wrapper calls it: a user, the game's
// achievements with their icons and statistics, overlay, friends and rich
// presence, and a screenshot hook. Two backends: the null store (the
// default), whose Init fails so nobody ever logs in, and the local-file
// store, which keeps one user and the achievement list in "store.ini" and
// what was achieved in "state.ini" of a folder; its icons are given by code. Callbacks are queued and delivered only inside
// RunCallbacks. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pf
{
    enum class StoreCallbackKind
    {
        StatsReceived,          // m_u64GameId, m_iResult (1: OK)
        OverlayActivated,       // m_bActive
        ServersDisconnected,
        PersonaChanged,         // m_u64UserId, m_uChangeFlags
        ScreenshotRequested,
    };

    struct StoreCallback
    {
        StoreCallbackKind m_eKind = StoreCallbackKind::ServersDisconnected;
        uint64_t m_u64GameId = 0;
        int m_iResult = 0;
        bool m_bActive = false;
        uint64_t m_u64UserId = 0;
        uint32_t m_uChangeFlags = 0;
    };

    // Every operation of the store. The bodies here are the null store's
    // answers: nothing logs in, every query answers nothing and every change
    // fails.
    class IStore
    {
    public:
        virtual ~IStore() = default;

        virtual bool Init() { return false; }
        virtual void Shutdown() {}
        // Hands each queued callback to a_rfHandler in order; those queued
        // while it runs wait for the next run.
        virtual void RunCallbacks(const std::function<void(const StoreCallback&)>& a_rfHandler) { (void)a_rfHandler; }

        // User and utilities.
        virtual bool        LoggedOn() { return false; }
        virtual uint64_t    GetUserId() { return 0; }
        virtual std::string GetPersonaName(uint64_t a_u64UserId) { (void)a_u64UserId; return {}; }
        virtual void        SetOverlayNotificationPosition(int a_iPosition) { (void)a_iPosition; }
        virtual uint32_t    GetAppId() { return 0; }
        virtual const char* GetIpCountry() { return nullptr; }
        virtual const char* GetUiLanguage() { return nullptr; }
        virtual const char* GetCurrentGameLanguage() { return nullptr; }

        // Statistics and achievements.
        virtual bool        RequestCurrentStats() { return false; }
        virtual uint32_t    GetNumAchievements() { return 0; }
        virtual const char* GetAchievementName(uint32_t a_uIndex) { (void)a_uIndex; return nullptr; }
        // "name", "desc" or "hidden"; "" for an unknown name or key.
        virtual const char* GetAchievementDisplayAttribute(const char* a_szName, const char* a_szKey)
        {
            (void)a_szName, (void)a_szKey;
            return "";
        }
        virtual bool GetAchievement(const char* a_szName, bool& a_rbAchieved) { (void)a_szName; a_rbAchieved = false; return false; }
        virtual bool SetAchievement(const char* a_szName) { (void)a_szName; return false; }
        virtual bool IndicateAchievementProgress(const char* a_szName, uint32_t a_uCurrent, uint32_t a_uMax)
        {
            (void)a_szName, (void)a_uCurrent, (void)a_uMax;
            return false;
        }
        virtual bool SetStat(const char* a_szName, int32_t a_iValue) { (void)a_szName, (void)a_iValue; return false; }
        virtual bool SetStat(const char* a_szName, float a_fValue) { (void)a_szName, (void)a_fValue; return false; }
        virtual bool StoreStats() { return false; }
        virtual bool ResetAllStats(bool a_bAchievementsToo) { (void)a_bAchievementsToo; return false; }

        // Achievement icons: an image handle (0 when the achievement has
        // none), the image's size, and its pixels as width x height x 4 bytes
        // RGBA, first row at the top; a_uSize must be exactly that.
        virtual int  GetAchievementIcon(const char* a_szName) { (void)a_szName; return 0; }
        virtual bool GetImageSize(int a_iImage, uint32_t& a_ruWidth, uint32_t& a_ruHeight)
        {
            (void)a_iImage;
            a_ruWidth = a_ruHeight = 0;
            return false;
        }
        virtual bool GetImageRGBA(int a_iImage, uint8_t* a_pRgba, uint32_t a_uSize)
        {
            (void)a_iImage, (void)a_pRgba, (void)a_uSize;
            return false;
        }

        // Screenshots: once hooked, the store asks the game for the image
        // (ScreenshotRequested) and the game hands it back here, RGB.
        virtual void HookScreenshots(bool a_bHook) { (void)a_bHook; }
        virtual bool WriteScreenshot(const uint8_t* a_pRgb, uint32_t a_uSize, int a_iWidth, int a_iHeight)
        {
            (void)a_pRgb, (void)a_uSize, (void)a_iWidth, (void)a_iHeight;
            return false;
        }

        // Friends, rich presence and overlay: both backends answer nothing.
        virtual int         GetFriendPersonaState(uint64_t) { return 0; }
        virtual bool        HasFriend(uint64_t, int) { return false; }
        virtual int         GetFriendCount(int) { return 0; }
        virtual uint64_t    GetFriendByIndex(int, int) { return 0; }
        virtual void        SetPlayedWith(uint64_t) {}
        virtual bool        SetRichPresence(const char*, const char*) { return false; }
        virtual void        ClearRichPresence() {}
        virtual const char* GetFriendRichPresence(uint64_t, const char*) { return ""; }
        virtual int         GetFriendRichPresenceKeyCount(uint64_t) { return 0; }
        virtual const char* GetFriendRichPresenceKeyByIndex(uint64_t, int) { return ""; }
        virtual void        RequestFriendRichPresence(uint64_t) {}
        virtual void        ActivateGameOverlay(const char*) {}
        virtual void        ActivateGameOverlayToUser(const char*, uint64_t) {}
        virtual void        ActivateGameOverlayToWebPage(const char*) {}
        virtual void        ActivateGameOverlayToStore(uint32_t, int) {}
    };

    // The store every caller uses; the null store until one is installed.
    IStore& Store();
    // Installs a backend (null: the null store again); answers the previous one.
    std::unique_ptr<IStore> SetStore(std::unique_ptr<IStore> a_pStore);

    // ---- INI text, as both store files are written ----

    // Sections of "key=value" lines. Blank lines and lines starting with ';'
    // or '#' are skipped; spaces around names and values are trimmed.
    struct IniSection
    {
        std::string m_sName;
        std::vector<std::pair<std::string, std::string>> m_vEntries;   // in file order
        const std::string* Find(const std::string& a_rsKey) const;
    };

    // False, with the line number and the reason in a_rsError, for a line that
    // is neither a section header nor "key=value", a key before any section,
    // an empty section name or key, a repeated section or a repeated key.
    bool ParseIni(const std::string& a_rsText, std::vector<IniSection>& a_rvSections, std::string& a_rsError);

    // ---- The local-file store ----

    struct LocalStoreAchievement
    {
        std::string m_sApiName, m_sDisplayName, m_sDescription;
        bool m_bHidden = false;
        std::string m_sStat;          // "" when no statistic completes it
        int32_t m_iThreshold = 0;     // the statistic's value that completes it (> 0)
        bool m_bFail = false;         // failure injection: every change to it fails
        bool m_bAchieved = false;
    };

    struct LocalStoreConfig
    {
        std::string m_sUser;
        uint64_t m_u64UserId = 0;
        uint32_t m_uAppId = 0;
        std::string m_sLanguage;      // the store's language name ("french")
        std::string m_sCountry;       // two letters
        std::vector<LocalStoreAchievement> m_vAchievements;
    };

    // "store.ini": section [store] with user, userid (optional), appid (> 0),
    // language and country; then one [achievement] section each with api,
    // name, desc, hidden (0/1), optional stat and threshold (> 0, both or
    // neither) and optional fail (0/1). Unknown keys or sections, bad numbers
    // and repeated API names are refused with a reason.
    bool ParseLocalStoreConfig(const std::string& a_rsText, LocalStoreConfig& a_roConfig, std::string& a_rsError);

    // "state.ini": [achieved] holds "API=1" per achieved one, [stats] the
    // integer statistics. Names unknown to the config are refused.
    bool ParseLocalStoreState(const std::string& a_rsText, LocalStoreConfig& a_roConfig,
                              std::map<std::string, int32_t>& a_rmStats, std::string& a_rsError);

    class LocalStore final : public IStore
    {
    public:
        explicit LocalStore(std::string a_sFolder);

        // Reads "store.ini" and "state.ini" (optional); a missing or malformed
        // file leaves the user logged out and the reason in GetLastError.
        bool Init() override;
        void Shutdown() override;
        void RunCallbacks(const std::function<void(const StoreCallback&)>& a_rfHandler) override;

        bool        LoggedOn() override { return m_bLogged; }
        uint64_t    GetUserId() override { return m_bLogged ? m_oConfig.m_u64UserId : 0; }
        std::string GetPersonaName(uint64_t a_u64UserId) override;
        void        SetOverlayNotificationPosition(int a_iPosition) override { m_iNotificationPosition = a_iPosition; }
        uint32_t    GetAppId() override { return m_bLogged ? m_oConfig.m_uAppId : 0; }
        const char* GetIpCountry() override { return m_bLogged ? m_oConfig.m_sCountry.c_str() : nullptr; }
        const char* GetUiLanguage() override { return m_bLogged ? m_oConfig.m_sLanguage.c_str() : nullptr; }
        const char* GetCurrentGameLanguage() override { return m_bLogged ? m_oConfig.m_sLanguage.c_str() : nullptr; }

        bool        RequestCurrentStats() override;
        uint32_t    GetNumAchievements() override;
        const char* GetAchievementName(uint32_t a_uIndex) override;
        const char* GetAchievementDisplayAttribute(const char* a_szName, const char* a_szKey) override;
        bool GetAchievement(const char* a_szName, bool& a_rbAchieved) override;
        bool SetAchievement(const char* a_szName) override;
        bool IndicateAchievementProgress(const char* a_szName, uint32_t a_uCurrent, uint32_t a_uMax) override;
        bool SetStat(const char* a_szName, int32_t a_iValue) override;
        bool SetStat(const char* a_szName, float a_fValue) override;
        // Writes "state.ini" through a temporary file renamed over it.
        bool StoreStats() override;
        bool ResetAllStats(bool a_bAchievementsToo) override;

        // The icons set below, while logged.
        int  GetAchievementIcon(const char* a_szName) override;
        bool GetImageSize(int a_iImage, uint32_t& a_ruWidth, uint32_t& a_ruHeight) override;
        bool GetImageRGBA(int a_iImage, uint8_t* a_pRgba, uint32_t a_uSize) override;

        void HookScreenshots(bool a_bHook) override { m_bScreenshotsHooked = a_bHook; }
        // Writes "screenshot<n>.ppm" (binary RGB) in the folder.
        bool WriteScreenshot(const uint8_t* a_pRgb, uint32_t a_uSize, int a_iWidth, int a_iHeight) override;

        // What the store's own side does: the user presses the screenshot key
        // (queued only while hooked), the overlay opens or closes, the
        // persona changes.
        void PressScreenshotKey();
        void QueueCallback(const StoreCallback& a_roCallback) { m_vQueue.push_back(a_roCallback); }
        // Gives the achievement an icon, replacing any; the pixels are kept as
        // given, so fewer than width x height x 4 bytes make the fetch fail.
        void SetAchievementIcon(const std::string& a_rsApiName, uint32_t a_uWidth, uint32_t a_uHeight,
                                std::vector<uint8_t> a_vRgba);

        const std::string& GetLastError() const { return m_sLastError; }
        const std::string& GetFolder() const { return m_sFolder; }
        int GetNotificationPosition() const { return m_iNotificationPosition; }
        // Calls made per operation name ("SetAchievement", "StoreStats", ...),
        // successful or not, while logged.
        unsigned int GetCallCount(const std::string& a_rsOperation) const;
        const std::vector<std::string>& GetScreenshots() const { return m_vsScreenshots; }

    private:
        LocalStoreAchievement* _Find(const char* a_szName);
        bool _Count(const char* a_szOperation);   // counts; answers whether logged

        std::string m_sFolder;
        std::string m_sLastError;
        LocalStoreConfig m_oConfig;
        std::map<std::string, int32_t> m_mStats;
        std::vector<StoreCallback> m_vQueue;
        std::map<std::string, unsigned int> m_mCalls;
        std::vector<std::string> m_vsScreenshots;
        struct Icon
        {
            std::string m_sApiName;
            uint32_t m_uWidth = 0, m_uHeight = 0;
            std::vector<uint8_t> m_vRgba;
        };
        std::vector<Icon> m_vIcons;   // an image's handle is its index + 1
        bool m_bLogged = false;
        bool m_bScreenshotsHooked = false;
        int m_iNotificationPosition = 0;
    };
}
