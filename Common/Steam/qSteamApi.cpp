/*
 * Connects the game to the platform's store: achievements, stats, friends, rich presence, overlay
 * and screenshots. Init sets m_bLogged, and without it the queries give an empty value and the
 * actions do nothing. Answers from the store arrive later: Update lets qCSteamNotify::Deliver run
 * the waiting callbacks, which end in the On... handlers. One of these, OnUserStatsReceived, fills
 * the achievement list that the lookups by name search, so an achievement can be completed by name
 * only after DownloadData and a later Update. The achievements manager works through this
 * interface, while the pad driver only supplies names and button labels.
 */
#include "Common/Steam/qSteamApi.h"

#include <cstring>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qMemory.h"
#include "Platform/Store/PfStore.h"

namespace
{
    // The program's global store objects.
    qCSteamApi g_oSteamApi;
    // Globals of one file are constructed in the order they are declared and destroyed in reverse,
    // so the interface object exists before these two and outlives them.
    qCSteamNotify g_oSteamNotify;
    qCSteamAchievementsManager g_oSteamAchievementsManager;

    constexpr int c_iNotificationBottomRight = 3;
    constexpr int c_iFriendFlagImmediate = 4;
    constexpr uint32_t c_uStoreFlagNone = 0, c_uStoreFlagAddToCart = 1;

    // Two-letter country codes of North, Central and South America and the Caribbean, territories
    // included. IsAmericaIpCountryCode compares them exactly, so they must stay in upper case.
    char const* const c_aszAmericanCountries[] = {
        "US", "CA", "AI", "AG", "AR", "AW", "BS", "BB", "BZ", "BM", "BO", "BQ", "BR", "VG", "KY", "CL", "CO", "CR", "CU",
        "CW", "DM", "DO", "EC", "SV", "FK", "GF", "GL", "GD", "GP", "GT", "GY", "HT", "HN", "JM", "MQ", "MX", "MS", "NI",
        "PA", "PY", "PE", "PR", "KN", "LC", "MF", "PM", "VC", "BL", "SX", "SR", "TT", "TC", "VI", "UY", "VE",
    };

    // Turns a null string from the store into an empty one, so the results built from it need no
    // null check.
    qCTString<char> _Text(char const* a_sz) { return qCTString<char>(a_sz ? a_sz : ""); }
}

void qCSteamApi::Init()
{
    // The local store has to be put in place before Pf::Store() is fetched below, or the rest of
    // Init would work on the store it replaces. With no command line, or an empty folder, the
    // current store stays.
    if (qCCommandLine const* pCommandLine = qCCommandLine::_GrabPointer()[0])
        if (char const* szFolder = pCommandLine->FindValue("-localstore="); szFolder && *szFolder)
            Pf::SetStore(std::make_unique<Pf::LocalStore>(szFolder));
    Pf::IStore& rStore = Pf::Store();
    // A failed start leaves m_bLogged false, which turns the calls guarded by it into no-ops; the
    // game runs on without the store.
    if (!rStore.Init())
        return;
    rStore.SetOverlayNotificationPosition(c_iNotificationBottomRight);
    m_bLogged = true;
    m_sPlayerName = _Text(rStore.GetPersonaName(rStore.GetUserId()).c_str());
}

void qCSteamApi::Update()
{
    // Store answers and requests reach the handlers only from here, so nothing asked for arrives
    // unless Update keeps being called.
    if (m_bLogged && qCSteamNotify::Get())
        qCSteamNotify::Get()->Deliver(*this);
}

void qCSteamApi::ShutDown()
{
    if (!m_bLogged)
        return;
    // The list is emptied while the store is still up. Pointers obtained from TryFindAchievement
    // are invalid from here on. The guard above makes a second call harmless.
    m_vAchievements.Clear();
    Pf::Store().Shutdown();
    m_bLogged = false;
    m_sPlayerName = qCTString<char>();
}

// True means that the data is there or has been asked for, not that it has arrived. The
// achievements can be read once OnUserStatsReceived has run from a later Update.
bool qCSteamApi::DownloadData()
{
    if (IsDataAvailable())
        return true;
    if (!m_bLogged)
        return false;
    Pf::Store().RequestCurrentStats();
    return true;
}

// With screenshots hooked, the store no longer takes the picture itself but sends a request, which
// OnScreenshotRequested answers with this provider. The provider is stored first so that a request
// finds it.
void qCSteamApi::OverrideScreenshotRequest(tScreenshotProvider const& a_roProvider)
{
    m_oScreenshotProvider = a_roProvider;
    if (m_bLogged)
        Pf::Store().HookScreenshots(true);
}

// Gives null while no stats have been received. The pointer leads into m_vAchievements, so it must
// not be kept across an Update or ShutDown, either of which can clear the list.
qCSteamAchievement* qCSteamApi::TryFindAchievement(qCTStr<char> const& a_rsApiName)
{
    for (unsigned int u = 0; u < m_vAchievements.GetLength(); ++u)
        if (m_vAchievements[u].m_sApiName.Equals(a_rsApiName))
            return &m_vAchievements[u];
    return nullptr;
}

bool qCSteamApi::SetAchievementComplete(qCSteamAchievement& a_roAchievement)
{
    // An achievement already completed counts as success and costs no call to the store.
    if (a_roAchievement.m_bAchieved)
        return true;
    Pf::IStore& rStore = Pf::Store();
    if (!rStore.SetAchievement(a_roAchievement.m_sApiName.m_sz))
        return false;
    // The flag is set only after the store has accepted the change, so a refused one can be tried
    // again. StoreStats then sends the change; SetAchievement alone alters only the client's copy.
    a_roAchievement.m_bAchieved = true;
    rStore.StoreStats();
    return true;
}

bool qCSteamApi::TrySetAchievementComplete(qCTStr<char> const& a_rsApiName)
{
    qCSteamAchievement* pAchievement = TryFindAchievement(a_rsApiName);
    return pAchievement && SetAchievementComplete(*pAchievement);
}

// Shows the player a progress notice, such as 5 of 10, and does not complete the achievement:
// m_bAchieved stays as it is even when current equals maximum.
bool qCSteamApi::SetAchievementProgress(qCSteamAchievement& a_roAchievement, unsigned int a_uCurrent, unsigned int a_uMax)
{
    if (a_roAchievement.m_bAchieved)
        return true;
    Pf::IStore& rStore = Pf::Store();
    if (!rStore.IndicateAchievementProgress(a_roAchievement.m_sApiName.m_sz, a_uCurrent, a_uMax))
        return false;
    rStore.StoreStats();
    return true;
}

bool qCSteamApi::TrySetAchievementProgress(qCTStr<char> const& a_rsApiName, unsigned int a_uCurrent, unsigned int a_uMax)
{
    qCSteamAchievement* pAchievement = TryFindAchievement(a_rsApiName);
    return pAchievement && SetAchievementProgress(*pAchievement, a_uCurrent, a_uMax);
}

// Records progress as the value of a stat and makes no notification call: progress of 5 out of 10
// stores 5 under a_rsStat.
bool qCSteamApi::SetAchievementProgressUnnotify(qCSteamAchievement& a_roAchievement, qCTStr<char> const& a_rsStat,
                                                unsigned int a_uCurrent, unsigned int)
{
    if (a_roAchievement.m_bAchieved)
        return true;
    Pf::IStore& rStore = Pf::Store();
    // The temporary string lives until the call has returned, which keeps its characters valid for
    // the store. The other calls that pass a name or text this way rely on the same rule.
    if (!rStore.SetStat(qCTString<char>(a_rsStat).m_sz, int32_t(a_uCurrent)))
        return false;
    rStore.StoreStats();
    return true;
}

bool qCSteamApi::TrySetAchievementProgressUnnotify(qCTStr<char> const& a_rsApiName, qCTStr<char> const& a_rsStat,
                                                   unsigned int a_uCurrent, unsigned int a_uMax)
{
    qCSteamAchievement* pAchievement = TryFindAchievement(a_rsApiName);
    return pAchievement && SetAchievementProgressUnnotify(*pAchievement, a_rsStat, a_uCurrent, a_uMax);
}

qSLanguage::EType qCSteamApi::GetGameLanguageEnum() const
{
    if (!m_bLogged)
        return qSLanguage::None;
    Pf::IStore& rStore = Pf::Store();
    char const* szName = rStore.GetCurrentGameLanguage();
    // The interface language is asked only when the game language is null. An empty game language
    // does not fall back but gives None below.
    if (!szName)
        szName = rStore.GetUiLanguage();
    if (!szName || !*szName)
        return qSLanguage::None;
    return qSLanguage::FindLanguageFromSteamName(qCTStr<char>(szName));
}

void qCSteamApi::Debug_ResetAllData()
{
    // The argument true resets the achievements along with the stats.
    if (m_bLogged)
        Pf::Store().ResetAllStats(true);
}

bool qCSteamApi::IsLoggedAndConnectedToNetwork() const { return m_bLogged && Pf::Store().LoggedOn(); }

bool qCSteamApi::SetStat(qCTStr<char> const& a_rsName, int a_iValue)
{
    return m_bLogged && Pf::Store().SetStat(qCTString<char>(a_rsName).m_sz, int32_t(a_iValue));
}

bool qCSteamApi::SetStat(qCTStr<char> const& a_rsName, float a_fValue)
{
    return m_bLogged && Pf::Store().SetStat(qCTString<char>(a_rsName).m_sz, a_fValue);
}

// Without a session the result is 0, which is also Steam's value for offline.
int qCSteamApi::GetFriendPersonaState(uint64_t a_u64Friend) const
{
    return m_bLogged ? Pf::Store().GetFriendPersonaState(a_u64Friend) : 0;
}

qCTString<char> qCSteamApi::GetFriendPersonaName(uint64_t a_u64Friend) const
{
    return m_bLogged ? _Text(Pf::Store().GetPersonaName(a_u64Friend).c_str()) : qCTString<char>();
}

bool qCSteamApi::IsImmediateFriend(uint64_t a_u64Friend) const
{
    return m_bLogged && Pf::Store().HasFriend(a_u64Friend, c_iFriendFlagImmediate);
}

int qCSteamApi::GetImmediateFriendsCount() const
{
    return m_bLogged ? Pf::Store().GetFriendCount(c_iFriendFlagImmediate) : 0;
}

// Uses the same friend flag as GetImmediateFriendsCount, so valid indexes run from 0 to that count
// minus 1; another flag would number another list. Without a session the result is 0.
uint64_t qCSteamApi::GetImmediateFriend(int a_iIndex) const
{
    return m_bLogged ? Pf::Store().GetFriendByIndex(a_iIndex, c_iFriendFlagImmediate) : 0;
}

// Appends to the vector and does not clear it, so entries the caller already had stay in front.
// Without a session the count is 0 and nothing is added.
void qCSteamApi::GetAllImmediateFriends(qCTVector<uint64_t>& a_rvFriends) const
{
    const int iCount = GetImmediateFriendsCount();
    for (int i = 0; i < iCount; ++i)
        a_rvFriends.Add() = GetImmediateFriend(i);
}

void qCSteamApi::SetPlayedWithOtherUser(uint64_t a_u64User)
{
    if (m_bLogged)
        Pf::Store().SetPlayedWith(a_u64User);
}

bool qCSteamApi::SetRichPresence(qCTStr<char> const& a_rsKey, qCTStr<char> const& a_rsValue)
{
    return m_bLogged && Pf::Store().SetRichPresence(qCTString<char>(a_rsKey).m_sz, qCTString<char>(a_rsValue).m_sz);
}

bool qCSteamApi::SetStatusRichPresence(qCTStr<char> const& a_rsValue) { return SetRichPresence("status", a_rsValue); }

void qCSteamApi::ClearRichPresence()
{
    if (m_bLogged)
        Pf::Store().ClearRichPresence();
}

// A missing session and a null answer from the store both come back as an empty string, so the
// caller cannot tell them apart.
qCTString<char> qCSteamApi::GetFriendRichPresence(uint64_t a_u64Friend, qCTStr<char> const& a_rsKey) const
{
    return m_bLogged ? _Text(Pf::Store().GetFriendRichPresence(a_u64Friend, qCTString<char>(a_rsKey).m_sz))
                     : qCTString<char>();
}

qCTString<char> qCSteamApi::GetFriendStatusRichPresence(uint64_t a_u64Friend) const
{
    return GetFriendRichPresence(a_u64Friend, "status");
}

int qCSteamApi::GetFriendRichPresenceKeyCount(uint64_t a_u64Friend) const
{
    return m_bLogged ? Pf::Store().GetFriendRichPresenceKeyCount(a_u64Friend) : 0;
}

qCTString<char> qCSteamApi::GetFriendRichPresenceKeyByIndex(uint64_t a_u64Friend, int a_iIndex) const
{
    return m_bLogged ? _Text(Pf::Store().GetFriendRichPresenceKeyByIndex(a_u64Friend, a_iIndex)) : qCTString<char>();
}

// Only asks for the data. Deliver passes on no callback for it, so the caller has to look again
// later with the getters above.
void qCSteamApi::RequestFriendRichPresence(uint64_t a_u64Friend)
{
    if (m_bLogged)
        Pf::Store().RequestFriendRichPresence(a_u64Friend);
}

void qCSteamApi::_Overlay(char const* a_szDialog)
{
    if (m_bLogged)
        Pf::Store().ActivateGameOverlay(a_szDialog);
}

void qCSteamApi::_OverlayToUser(char const* a_szDialog, uint64_t a_u64User)
{
    if (m_bLogged)
        Pf::Store().ActivateGameOverlayToUser(a_szDialog, a_u64User);
}

void qCSteamApi::ActivateGameOverlayToWebPage(qCTStr<char> const& a_rsUrl)
{
    if (m_bLogged)
        Pf::Store().ActivateGameOverlayToWebPage(qCTString<char>(a_rsUrl).m_sz);
}

void qCSteamApi::ActivateGameOverlayToAppStorePage(uint32_t a_uAppId, bool a_bAddToCart, bool a_bShow)
{
    // The flag is 0 without the cart, 1 for adding to the cart, and 1 + 1 = 2 for adding and
    // showing it. a_bShow therefore counts only together with a_bAddToCart.
    if (m_bLogged)
        Pf::Store().ActivateGameOverlayToStore(
            a_uAppId, int(a_bAddToCart ? c_uStoreFlagAddToCart + (a_bShow ? 1u : 0u) : c_uStoreFlagNone));
}

// Unlike the getters that return a string object, this one and GetIpCountryCode hand out a raw
// pointer, which is null without a session; check it before use.
char const* qCSteamApi::GetGameLanguage() const { return m_bLogged ? Pf::Store().GetCurrentGameLanguage() : nullptr; }

char const* qCSteamApi::GetIpCountryCode() const { return m_bLogged ? Pf::Store().GetIpCountry() : nullptr; }

bool qCSteamApi::IsAmericaIpCountryCode() const
{
    // False also covers an unknown country, so it does not prove that the player is outside
    // America.
    char const* szCountry = GetIpCountryCode();
    if (!szCountry)
        return false;
    for (char const* szAmerican : c_aszAmericanCountries)
        if (!std::strcmp(szAmerican, szCountry))
            return true;
    return false;
}

void qCSteamApi::OnUserStatsReceived(uint64_t a_u64GameId, int a_iResult)
{
    // The old list goes before the answer is judged, so a refused answer leaves it empty. Pointers
    // into it become invalid here in either case.
    m_vAchievements.Clear();
    Pf::IStore& rStore = Pf::Store();
    // Answers for another game are ignored, as are failed ones: 1 is Steam's result code for
    // success. The data callback does not run for these.
    if (a_u64GameId != rStore.GetAppId() || a_iResult != 1)
        return;
    const uint32_t uCount = rStore.GetNumAchievements();
    for (uint32_t u = 0; u < uCount; ++u)
    {
        qCSteamAchievement& rAchievement = m_vAchievements.Add();
        char const* szName = rStore.GetAchievementName(u);
        rAchievement.m_sApiName = _Text(szName);
        rAchievement.m_sDisplayName = _Text(rStore.GetAchievementDisplayAttribute(szName, "name"));
        rAchievement.m_sDescription = _Text(rStore.GetAchievementDisplayAttribute(szName, "desc"));
        char const* szHidden = rStore.GetAchievementDisplayAttribute(szName, "hidden");
        // The attribute comes as text: only "1" hides the achievement, while null or any other
        // text leaves it visible.
        rAchievement.m_bHidden = szHidden && !std::strcmp(szHidden, "1");
        rStore.GetAchievement(szName, rAchievement.m_bAchieved);
        _FetchIcon(rStore.GetAchievementIcon(szName), rAchievement.m_pIcon);
    }
    // Called after the loop, so the receiver sees the complete list, icons included.
    if (m_oDataReceivedCallback.IsSet())
        m_oDataReceivedCallback();
}

// Changes a_rpIcon only when every step has worked; after any failure the achievement keeps the
// pointer it had.
void qCSteamApi::_FetchIcon(int a_iImage, qCTResourcePtr<qCTexture>& a_rpIcon)
{
    uint32_t uWidth = 0, uHeight = 0;
    Pf::IStore& rStore = Pf::Store();
    // An image number of 0 means there is no icon. The sides are checked before the texture is
    // requested, and the byte count below relies on that limit: 64 by 64 pixels at 4 bytes each
    // take 16384 bytes.
    if (!a_iImage || !rStore.GetImageSize(a_iImage, uWidth, uHeight) || !uWidth || !uHeight ||
        uWidth > qCTexture::c_uMaxSide || uHeight > qCTexture::c_uMaxSide)
        return;
    qCTResourcePtr<qCTexture> const pIcon = qCTexture::RequestEmpty(qCUInt2(uWidth, uHeight), qCRscRequest::Default);
    if (!pIcon.Get())
        return;
    pIcon->Lock();
    void* const pPixels = pIcon->GetOrAllocPixelsRaw(4, 4);
    // Both sides are at most 16384, so the byte count fits in 32 bits.
    bool const bFetched = pPixels && rStore.GetImageRGBA(a_iImage, static_cast<uint8_t*>(pPixels), uWidth * uHeight * 4u);
    // Unlock runs whether or not the pixels came, to match the Lock above. If they did not, the
    // new texture is not handed on.
    pIcon->Unlock();
    if (bFetched)
        a_rpIcon = pIcon;
}

void qCSteamApi::OnPersonaStateChange(uint64_t a_u64User, uint32_t a_uFlags)
{
    if (m_oPersonaChangedCallback.IsSet())
        m_oPersonaChangedCallback(a_u64User, a_uFlags);
}

void qCSteamApi::OnScreenshotRequested()
{
    if (!m_oScreenshotProvider.IsSet())
        return;
    // The provider fills in all three values and passes ownership of the pixels to this method. A
    // pointer left null means there is no picture, and nothing is written or freed.
    unsigned char* pPixels = nullptr;
    unsigned int uWidth = 0, uHeight = 0;
    m_oScreenshotProvider(pPixels, uWidth, uHeight);
    if (!pPixels)
        return;
    // Three bytes per pixel: 1920 by 1080 gives 6220800. The first factor is widened so that the
    // product is computed in 64 bits; in 32 bits a large picture could wrap round to a small size
    // and pass the test below.
    const uint64_t u64Size = uint64_t(uWidth) * uHeight * 3u;
    if (u64Size <= 0xFFFFFFFFu)
        Pf::Store().WriteScreenshot(pPixels, uint32_t(u64Size), int(uWidth), int(uHeight));
    // Runs even when the picture was too large to write. The provider must therefore allocate its
    // pixels with qCBasicAllocator.
    qCBasicAllocator::Deallocate(pPixels);
}

void qCSteamNotify::Deliver(qCSteamApi& a_roApi)
{
    // The lambda holds a_roApi by reference, so it must not be kept beyond this call. Each
    // callback kind reads only the fields that belong to it.
    Pf::Store().RunCallbacks([&a_roApi](Pf::StoreCallback const& a_roCallback) {
        switch (a_roCallback.m_eKind)
        {
        case Pf::StoreCallbackKind::StatsReceived:
            a_roApi.OnUserStatsReceived(a_roCallback.m_u64GameId, a_roCallback.m_iResult);
            break;
        case Pf::StoreCallbackKind::OverlayActivated:
            a_roApi.OnOverlayActivated(a_roCallback.m_bActive);
            break;
        case Pf::StoreCallbackKind::ServersDisconnected:
            a_roApi.OnServersDisconnected();
            break;
        case Pf::StoreCallbackKind::PersonaChanged:
            a_roApi.OnPersonaStateChange(a_roCallback.m_u64UserId, a_roCallback.m_uChangeFlags);
            break;
        case Pf::StoreCallbackKind::ScreenshotRequested:
            a_roApi.OnScreenshotRequested();
            break;
        }
    });
}

// True says that the reset was passed to the store; false, that there is no session to reset.
bool qCSteamAchievementsManager::ResetProfile()
{
    qCSteamApi* pApi = qCSteamApi::Get();
    if (!pApi || !pApi->IsLogged())
        return false;
    pApi->Debug_ResetAllData();
    return true;
}

// The return value says whether the state is known, and a_rbCompleted what it is. With no session,
// or a name not in the received list, the result is false and a_rbCompleted is left untouched. The
// game's m_sName must equal the store's API name.
bool qCSteamAchievementsManager::_IsAchievementCompleted(qCAchievement const& a_roAchievement, bool& a_rbCompleted)
{
    qCSteamApi* pApi = qCSteamApi::Get();
    if (!pApi || !pApi->IsLogged())
        return false;
    qCSteamAchievement const* pAchievement = pApi->TryFindAchievement(a_roAchievement.m_sName);
    if (!pAchievement)
        return false;
    a_rbCompleted = pAchievement->m_bAchieved;
    return true;
}

// Also true for an achievement completed earlier, but false until the stats have been received,
// since the name is not found before that.
bool qCSteamAchievementsManager::_CompleteAchievement(qCAchievement const& a_roAchievement)
{
    qCSteamApi* pApi = qCSteamApi::Get();
    return pApi && pApi->IsLogged() && pApi->TrySetAchievementComplete(a_roAchievement.m_sName);
}

qCSteamInputPadDriver::qCSteamInputPadDriver() : qIInputPadDriver(c_uDriverId)
{
    m_pfCreator = &CreateSteamPadDriver;
    m_sName = "Steam";
    m_sModelId = "PAD_STEAM";
    m_sModelLabel = "Steam controller";
}

qCTString<char> qCSteamInputPadDriver::GetButtonLabel(uint32_t a_uButton) const
{
    // The index is the button number, so the order must not change. Numbers 12 to 15 show a dash,
    // and the pad directions start at 16.
    static char const* const s_aszLabels[c_uButtonCount] = {
        "A", "B", "X", "Y", "Left bumper", "Right bumper", "Left trigger", "Right trigger", "Menu", "Escape",
        "Left pad click", "Right pad click", "-", "-", "-", "-", "Left pad up", "Left pad down", "Left pad left",
        "Left pad right", "Right pad up", "Right pad down", "Right pad left", "Right pad right",
    };
    // Numbers past the table get the base class's label; without this test they would read beyond
    // the array.
    if (a_uButton >= c_uButtonCount)
        return qIInputPadDriver::GetButtonLabel(a_uButton);
    return qCTString<char>(s_aszLabels[a_uButton]);
}
