// The achievement table and the profile's achievement progress: its stored
// form, and game events turned into completions through the achievements
// manager and into progress and statistics through the store wrapper.
#include "bridge/qCZ4AchievementProgress.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Steam/qSteamApi.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"

// Keeps the achievement table and turns game events into completions and counters. Two paths lead
// out: SetAchievementComplete goes through the registered achievement objects and remembers each
// type for the run, while the progressive types count in the profile and go straight to the store
// wrapper. Counters change before the login is looked at, so play without a login still counts.
// Initialize must run before completions can reach an achievement object, and Terminate undoes it.
// The counters, the fury count and the beaten enemy kinds are saved; the completion flags are not.
qIMPLEMENT_CLASS(qCZ4AchievementProgress);

namespace
{
struct qSAchievementRow
{
    qCTStr<char> m_sLabel;
    qCTStr<char> m_sSteamId;
};

// The row order must follow EType, since the lookups index by type. A row inserted in one place
// and not the other would pair types with the wrong store ids.
qSAchievementRow const c_aoAchievements[qSZ4Achievement::Count] = {
    {"Get into Dunmarch"_qs, "ENTER_DUNMARCH"_qs},
    {"Unlock access to Venice"_qs, "ENTER_VENICE"_qs},
    {"Unlock access to Louxor"_qs, "ENTER_LOUXOR"_qs},
    {"Discover the fake Tribal town"_qs, "ENTER_FAKE_VILLAGE"_qs},
    {"Discover who is Varnal"_qs, "WHO_IS_QUILM"_qs},
    {"Open the door in the pirate island"_qs, "ENTER_PIRATE"_qs},
    {"Release Brossimar"_qs, "RELEASE_BROSSIMAR"_qs},
    {"Release Tallowen"_qs, "RELEASE_TALLOWEN"_qs},
    {"Release Vellidorf"_qs, "RELEASE_VELLIDORF"_qs},
    {"Beat the Malvuses"_qs, "BEAT_MALVUSES"_qs},
    {"Beat malvus's invasion plan"_qs, "FINISH_GAME"_qs},
    {"Gain x6 multiplier"_qs, "MAXI_MULTI"_qs},
    {"Buy one upgrade"_qs, "BUY_UPGRADE"_qs},
    {"Get a golden rank in one Tribal Challenge"_qs, "ONE_GOLD_CHALLENGE"_qs},
    {"Find all the diamand helmet from one levels"_qs, "ALL_HELMETS_ONE_LEVEL"_qs},
    {"Buy your first figurine"_qs, "ONE_FIGURINE"_qs},
    {"Stun 10 soldiers simultaneity"_qs, "STUN_MASTER"_qs},
    {"Activate the level in the bonus level (Hoppek level)"_qs, "MAMA_MIA"_qs},
    {"Earn 9999 soldier helmets"_qs, "RICH"_qs},
    {"Beat 30 soldiers in fury mode"_qs, "UNSTOPPABLE_FURY"_qs},
    {"100% Completion"_qs, "TOTAL_COMPLETION"_qs},
    {"Get a golden rank in all Tribal Challenge"_qs, "ALL_GOLD_CHALLENGE"_qs},
    {"Find all the poscards"_qs, "ALL_POSTCARDS"_qs},
    {"Find all the diamand helmets"_qs, "ALL_HELMETS"_qs},
    {"Buy all the figurines"_qs, "ALL_FIGURINES"_qs},
    {"Beat 2500 soldiers"_qs, "BEAT_SOLDIERS"_qs},
    {"Throw 100 soldiers into soldier target"_qs, "THROW_SOLDIERS"_qs},
    {"Beat 100 soldier under the influence of a strength potion"_qs, "BEAT_SOLDIERS_POTION"_qs},
    {"Beat every type of soldiers"_qs, "BEAT_EACH_SOLDIER"_qs},
    {"Buy all upgrades and fighting skill"_qs, "BUY_ALL_UPGRADE"_qs},
};

struct qSProgressiveRow
{
    qCTStr<char> m_sStatId;
    unsigned int m_uThreshold;
};

// Row n belongs to type 21 + n: BeatSoldiers is type 25, so row 4 holds its statistic and its
// threshold of 2500.
qSProgressiveRow const c_aoProgressives[qSZ4Achievement::c_uProgressiveCount] = {
    {"ALL_GOLD_CHALLENGE_STAT"_qs, 12}, {"ALL_POSTCARDS_STAT"_qs, 24},     {"ALL_HELMETS_STAT"_qs, 30},
    {"ALL_FIGURINES_STAT"_qs, 23},      {"BEAT_SOLDIERS_STAT"_qs, 2500},   {"THROW_SOLDIERS_STAT"_qs, 100},
    {"BEAT_SOLDIERS_POTION_STAT"_qs, 100}, {"BEAT_EACH_SOLDIER_STAT"_qs, 17}, {"BUY_ALL_UPGRADE_STAT"_qs, 18},
};

// Counters that move one by one in large numbers: only every fifth of the
// way is shown to the player, the rest only updates the statistic.
bool _ReportsStatisticOnly(unsigned int a_uType)
{
    // IncreaseProgressiveAchievement divides these types' thresholds by 5 and takes a remainder,
    // so a type added here needs a threshold of at least 5.
    return a_uType == qSZ4Achievement::AllHelmets || a_uType == qSZ4Achievement::BeatSoldiers ||
           a_uType == qSZ4Achievement::ThrowSoldiers || a_uType == qSZ4Achievement::BeatSoldiersPotion;
}

// Null both without the wrapper and without a login, so callers need a single test before they
// report.
qCSteamApi* _LoggedStore()
{
    qCSteamApi* const pApi = qCSteamApi::Get();
    return pApi && pApi->IsLogged() ? pApi : nullptr;
}

// Reads a value that older data holds and nothing uses any more, to move the serializer on to the
// next field.
bool _DropU32(qISerializer& a_roSerializer)
{
    unsigned int uDropped = 0;
    return a_roSerializer.Serialize(uDropped, "");
}
} // namespace

// ---------------------------------------------------------------------- table

qCTStr<char> qSZ4Achievement::GetLabel(unsigned int a_uType)
{
    return a_uType < Count ? c_aoAchievements[a_uType].m_sLabel : qCTStr<char>();
}

qCTStr<char> qSZ4Achievement::GetSteamId(unsigned int a_uType)
{
    return a_uType < Count ? c_aoAchievements[a_uType].m_sSteamId : qCTStr<char>();
}

qCTStr<char> qSZ4Achievement::GetSteamStatId(unsigned int a_uProgressive)
{
    return a_uProgressive < c_uProgressiveCount ? c_aoProgressives[a_uProgressive].m_sStatId : qCTStr<char>();
}

unsigned int qSZ4Achievement::GetCompletionThreshold(unsigned int a_uProgressive)
{
    return a_uProgressive < c_uProgressiveCount ? c_aoProgressives[a_uProgressive].m_uThreshold : 0;
}

unsigned int qSZ4Achievement::GetEnumTypeFromSteamId(qCTStr<char> const& a_rsSteamId)
{
    // The result for an unknown id, c_uNone, lies past Count, so SetAchievementComplete and the
    // progressive methods ignore it.
    for (unsigned int u = 0; u < Count; ++u)
        if (c_aoAchievements[u].m_sSteamId.Equals(a_rsSteamId))
            return u;
    return c_uNone;
}

// ------------------------------------------------------------------- progress

void qCZ4AchievementProgress::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Achievement progress"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    // A default object serves to measure the members' offsets. It was never initialised, so its
    // destructor has nothing to unregister.
    qCZ4AchievementProgress const o;
    auto const fnOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    // Ids are handed out in order: the fury count gets the class id + 1, the nine counters + 2 to
    // + 10. Reordering the registrations would change the ids.
    unsigned int uId = c_uClassId + 1;
    qTRegisterAttribute<uint32_t>(a_roMetaClass, uId++, "m_uNumberOfSoldierBeatWithFury"_qs,
                                  fnOffset(&o.m_uNumberOfSoldierBeatWithFury));
    static char const* const c_aszCounters[qSZ4Achievement::c_uProgressiveCount] = {
        "m_auCurrentProgression[0]", "m_auCurrentProgression[1]", "m_auCurrentProgression[2]",
        "m_auCurrentProgression[3]", "m_auCurrentProgression[4]", "m_auCurrentProgression[5]",
        "m_auCurrentProgression[6]", "m_auCurrentProgression[7]", "m_auCurrentProgression[8]",
    };
    for (unsigned int u = 0; u < qSZ4Achievement::c_uProgressiveCount; ++u)
        qTRegisterAttribute<uint32_t>(a_roMetaClass, uId++, qCTStr<char>(c_aszCounters[u]),
                                      fnOffset(&o.m_auCurrentProgression[u]));
}

qCZ4AchievementProgress::~qCZ4AchievementProgress()
{
    Terminate();
}

bool qCZ4AchievementProgress::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Saving takes the current minor, so the branches for old data run on loading only.
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The order of the reads is the stored layout. Minor 0 skips 1 + 4 values before the fury
    // count, minor 1 skips four, and later minors skip none.
    if (uMinor == 0 && !_DropU32(a_roSerializer))
        return false;
    if (uMinor <= 1)
        for (unsigned int u = 0; u < 4; ++u)
            if (!_DropU32(a_roSerializer))
                return false;
    if (!a_roSerializer.Serialize(m_uNumberOfSoldierBeatWithFury, ""))
        return false;
    if (uMinor >= 2)
        for (uint32_t& ru : m_auCurrentProgression)
            if (!a_roSerializer.Serialize(ru, ""))
                return false;
    // Data older than minor 3 ends before the kinds; the list then keeps what it held before the
    // load.
    return uMinor < 3 || qSTSerialize<qCTVector<qCTString<char>>>::Serialize(a_roSerializer, m_vsBeatenEnemyKinds, "");
}

void qCZ4AchievementProgress::Initialize(qCZ4Game& a_roGame)
{
    // A set m_pGame marks the object as initialised; a second call would otherwise overwrite the
    // owned pointers and leak the first 30 objects.
    if (m_pGame)
        return;
    m_pGame = &a_roGame;
    for (unsigned int u = 0; u < qSZ4Achievement::Count; ++u)
    {
        m_apAchievements[u] = new qCAchievement(qSZ4Achievement::GetSteamId(u));
        m_apAchievements[u]->Register();
    }
}

void qCZ4AchievementProgress::Terminate()
{
    if (!m_pGame)
        return;
    for (qCAchievement*& rp : m_apAchievements)
    {
        // No null test is needed: m_pGame is set only by Initialize, which fills every slot. Each
        // object leaves the manager before it is deleted, so the manager is not left with a
        // dangling pointer.
        rp->Unregister();
        delete rp;
        rp = nullptr;
    }
    m_pGame = nullptr;
}

void qCZ4AchievementProgress::SetAchievementComplete(unsigned int a_uType)
{
    // The range test comes first because it guards the index into the flags.
    if (a_uType >= qSZ4Achievement::Count || m_abCompleted[a_uType])
        return;
    // The slot is null while the object is not initialised; the flag below is set all the same.
    if (qCAchievement* const pAchievement = m_apAchievements[a_uType])
        pAchievement->TryComplete();
    m_abCompleted[a_uType] = true;
}

void qCZ4AchievementProgress::IncreaseProgressiveAchievement(unsigned int a_uType)
{
    if (!qSZ4Achievement::IsProgressive(a_uType))
        return;
    unsigned int const uIndex = a_uType - qSZ4Achievement::c_uFirstProgressive;
    // Counted before the store is asked for, so a beat without a login is kept and goes out as
    // part of a later report.
    unsigned int const uValue = ++m_auCurrentProgression[uIndex];
    qCSteamApi* const pApi = _LoggedStore();
    if (!pApi)
        return;
    unsigned int const uThreshold = qSZ4Achievement::GetCompletionThreshold(uIndex);
    qCTStr<char> const sSteamId = qSZ4Achievement::GetSteamId(a_uType);
    // From the threshold on, each further call asks for completion again; this path does not use
    // m_abCompleted.
    if (uValue >= uThreshold)
        pApi->TrySetAchievementComplete(sSteamId);
    else if (_ReportsStatisticOnly(a_uType) && uValue % (uThreshold / 5) != 0)
        pApi->TrySetAchievementProgressUnnotify(sSteamId, qSZ4Achievement::GetSteamStatId(uIndex), uValue, uThreshold);
    else
        pApi->TrySetAchievementProgress(sSteamId, uValue, uThreshold);
}

void qCZ4AchievementProgress::SetProgressiveAchievement(unsigned int a_uType, int a_iValue)
{
    // Values of 0 and below are dropped before the cast, which would turn a negative one into a
    // huge count.
    if (!qSZ4Achievement::IsProgressive(a_uType) || a_iValue <= 0)
        return;
    unsigned int const uIndex = a_uType - qSZ4Achievement::c_uFirstProgressive;
    unsigned int const uValue = static_cast<unsigned int>(a_iValue);
    // Replaces the counter instead of adding to it, so a lower value than before also takes
    // effect.
    m_auCurrentProgression[uIndex] = uValue;
    qCSteamApi* const pApi = _LoggedStore();
    if (!pApi)
        return;
    unsigned int const uThreshold = qSZ4Achievement::GetCompletionThreshold(uIndex);
    qCTStr<char> const sSteamId = qSZ4Achievement::GetSteamId(a_uType);
    pApi->TrySetAchievementProgress(sSteamId, uValue, uThreshold);
    // Unlike the increase by one, a value that reaches the threshold is sent as progress first and
    // then as completion.
    if (uValue >= uThreshold)
        pApi->TrySetAchievementComplete(sSteamId);
}

void qCZ4AchievementProgress::IncSoldierBeated(qCTStr<char> const& a_rsEnemyName, unsigned int a_uPunchLevel)
{
    IncreaseProgressiveAchievement(qSZ4Achievement::BeatSoldiers);
    if (qZ4FrontEnd::IsPlayerUnderPotionEffect())
        IncreaseProgressiveAchievement(qSZ4Achievement::BeatSoldiersPotion);
    // The punch level is tested first, so the fury count rises only for beats at level 2 or
    // higher. The thirtieth completes the achievement, and later ones stop at the flag in
    // SetAchievementComplete.
    if (a_uPunchLevel >= c_uFuryPunchLevel && ++m_uNumberOfSoldierBeatWithFury >= c_uFuryBeatsToComplete)
        SetAchievementComplete(qSZ4Achievement::UnstoppableFury);
    // An enemy without a name has already counted as beaten, but it cannot add a kind.
    if (a_rsEnemyName.GetLength() == 0)
        return;
    // The kind is the last part of the name's path.
    qCTStr<char> const sFromSlash = a_rsEnemyName.FindLast('/');
    // The found tail includes its slash, hence the + 1. "Enemy/Sub/Guard" has 15 characters and
    // the tail "/Guard" 6, so the kind starts at 10. Without a slash the tail is empty and the
    // whole name is the kind.
    unsigned int const uStart = sFromSlash.GetLength() ? a_rsEnemyName.GetLength() - sFromSlash.GetLength() + 1 : 0;
    qCTString<char> sKind;
    qCTString<char>(a_rsEnemyName).SubStr(uStart, a_rsEnemyName.GetLength() - uStart, sKind);
    sKind.ToLower();
    // Compared in lower case, so "Guard" and "guard" are one kind. The list is saved with the
    // profile, so a kind beaten in an earlier session does not count twice.
    for (unsigned int u = 0; u < m_vsBeatenEnemyKinds.GetLength(); ++u)
        if (m_vsBeatenEnemyKinds[u].Equals(sKind))
            return;
    m_vsBeatenEnemyKinds.AddParam(sKind);
    IncreaseProgressiveAchievement(qSZ4Achievement::BeatEachSoldier);
}

void qCZ4AchievementProgress::CheckHelmets(unsigned int a_uHelmets)
{
    // May be called on every change of the helmet count, as repeated completions are ignored.
    if (a_uHelmets > 9998)
        SetAchievementComplete(qSZ4Achievement::Rich);
}

float qCZ4AchievementProgress::ComputeTotalProgression(qCZ4Profile const& a_roProfile)
{
    unsigned int uPostcardsOwned = 0, uPostcards = 0, uModulesDone = 0, uModules = 0, uHelmetsFound = 0, uHelmets = 0;
    for (qCZ4GameStage const* pStage : a_roProfile.m_vpGameStages)
    {
        uPostcards += pStage->m_vpPostCards.GetLength();
        uPostcardsOwned += pStage->GetPostCardAccomplishedCount(a_roProfile);
        // Modules not marked for progress stay out of both the done count and the total, so they
        // cannot hold back the 100 percent.
        for (qCZ4Module const* pModule : pStage->m_vpGameModules)
            if (pModule->m_bCountForProgress)
            {
                ++uModules;
                uModulesDone += pModule->m_bState;
            }
        for (qCZ4Module const* pHelmet : pStage->m_vpDiamondHelmets)
        {
            ++uHelmets;
            uHelmetsFound += pHelmet->m_bState;
        }
    }
    return ComputeTotalProgression(uPostcardsOwned, uPostcards, uModulesDone, uModules, uHelmetsFound, uHelmets);
}

float qCZ4AchievementProgress::ComputeTotalProgression(unsigned int a_uPostcardsOwned, unsigned int a_uPostcards,
                                                       unsigned int a_uModulesDone, unsigned int a_uModules,
                                                       unsigned int a_uHelmetsFound, unsigned int a_uHelmets)
{
    // Multiplying before dividing lets a full category give its exact share: 25 * 24 / 24 is 25,
    // so three full ones reach exactly 100. Half of each gives 12.5 + 25 + 12.5 = 50.
    float const fPercent = 25.0f * float(a_uPostcardsOwned) / float(a_uPostcards) +
                           50.0f * float(a_uModulesDone) / float(a_uModules) +
                           25.0f * float(a_uHelmetsFound) / float(a_uHelmets);
    // An empty category divides by zero: it completes nothing.
    if (a_uPostcards != 0 && a_uModules != 0 && a_uHelmets != 0 && fPercent >= 100.0f)
        SetAchievementComplete(qSZ4Achievement::TotalCompletion);
    // With an empty category the sum is not a number, and the caller gets it that way.
    return fPercent;
}

void qCZ4AchievementProgress::SetAllAchievementUncompleteLocal()
{
    // Once the flags are down, SetAchievementComplete passes completions on again. Nothing is sent
    // to the store here.
    for (bool& rb : m_abCompleted)
        rb = false;
    for (uint32_t& ru : m_auCurrentProgression)
        ru = 0;
}

void qCZ4AchievementProgress::ResetAchievementData()
{
    // The local flags and counters stay as they are; SetAllAchievementUncompleteLocal clears
    // those.
    if (qIAchievementsManager* const pManager = qIAchievementsManager::Get())
        pManager->ResetProfile();
    // The slots are null before Initialize and after Terminate, when only the manager's profile is
    // reset.
    for (qCAchievement* p : m_apAchievements)
        if (p)
            p->Clear();
}
