// The player profile: stored form, saving, purchases, postcards, spawn
// points and the hero numbers derived from the purchases.
#include "bridge/qCZ4Profile.h"

#include <algorithm>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qIZ4FrontEndHost.h"

// Keeps a player's progress in memory and moves it to and from the save file, the shop, the front
// end and the engine's game structure. Initialize must come first: it ties the profile to the game
// and hooks the save helper, whose signals bracket each load. Serialize reads or writes the
// members, and once loading completes the hero numbers are rebuilt from the purchase flags.
// Purchases go through _Buy, which takes the helmets and marks the profile changed before the item
// is granted. The stages own the spawn points, so the current spawn point is cleared before the
// stages are freed. The loading profile and the written minor are shared by all profiles.
qIMPLEMENT_CLASS(qCZ4Profile);

namespace
{
// The profile the saves manager is loading, between its loading start and
// completion. The save helper reads the file into a copy of it and copies
// the copy back over it; the restart values are not stored, so only the
// final copy onto this profile applies the restart rule, and the copy made
// of it does not count as a save.
qCZ4Profile const* s_pLoadingProfile = nullptr;
// Shared by all profiles and kept until the next _SetWriteMinor, so a test that lowers it has to
// put it back.
unsigned int s_uWriteMinor = qCZ4Profile::c_uCurrentMinor;

// Step 7, 9 and 13's arrays of bools that later versions dropped.
template <unsigned int N>
bool SkipBools(qISerializer& a_roSerializer, char const* a_szName)
{
    // On loading, the values land in this local and are lost. On saving with an old minor, N false
    // values are written in their place, so the order of the fields stays that of the old version.
    bool abIgnored[N] = {};
    return qSTSerialize<bool[N]>::Serialize(a_roSerializer, abIgnored, a_szName);
}

// A stored array keeps its first N elements; missing ones are false.
template <unsigned int N>
bool SerializeBools(qISerializer& a_roSerializer, bool (&a_ab)[N], char const* a_szName)
{
    // Cleared before reading, so a stored array shorter than N cannot leave flags from before the
    // load in the tail.
    if (!a_roSerializer.IsSaving())
        for (bool& b : a_ab)
            b = false;
    return qSTSerialize<bool[N]>::Serialize(a_roSerializer, a_ab, a_szName);
}

// Adds each bool as 0 or 1, so the achievements get a total worked out afresh from the flags.
template <unsigned int N>
unsigned int CountOwned(bool const (&a_ab)[N])
{
    unsigned int uCount = 0;
    for (bool b : a_ab)
        uCount += b;
    return uCount;
}

// Null while either the yellow pages or the game manager is missing; the caller has to test the
// result.
IKGameStructure* GetKGameStructure()
{
    IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager ? pManager->m_pGameStructure : nullptr;
}
} // namespace

void qCZ4Profile::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Profile"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

// Terminate comes first so that no save signal can reach a half-destroyed profile. It returns at
// once for a profile that was never initialised, such as a copy used for loading, so the challenge
// and stages are freed here in any case.
qCZ4Profile::~qCZ4Profile()
{
    Terminate();
    StopChallenge();
    m_pCurrentSpawnPoint = nullptr;
    _DestroyStages(m_vpGameStages);
}

// Frees the stages and empties the list, so no freed pointer stays in it. Spawn points belong to
// their stages: m_pCurrentSpawnPoint must no longer point into a_rvpStages when this is called.
void qCZ4Profile::_DestroyStages(qCTVector<qCZ4GameStage*>& a_rvpStages)
{
    for (unsigned int u = 0; u < a_rvpStages.GetLength(); ++u)
        qISerializer::_DestroyObject(a_rvpStages[u]);
    a_rvpStages.Clear();
}

// ------------------------------------------------------------- stored form

void qCZ4Profile::_SetWriteMinor(unsigned int a_uMinor)
{
    // Clamped to the newest minor Serialize knows: 3 stays 3, while 12 becomes 8.
    s_uWriteMinor = a_uMinor < c_uCurrentMinor ? a_uMinor : c_uCurrentMinor;
}

// The order of the calls is the stored format, so a new field needs a new minor and its own test.
// A minor 4 save, for example, holds health and shield, Unused1, the three purchase arrays and the
// postcards, but neither Unused0, Unused2 nor the achievement progress. The first failure returns
// false and leaves the fields already read in place.
bool qCZ4Profile::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // A save follows the chosen write minor; a load follows the minor recorded in the data for
    // this class.
    unsigned int const uMinor = bSaving ? s_uWriteMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // Done before anything else is read, so a load that fails later leaves no pointer into stages
    // that were replaced.
    if (!bSaving)
        m_pCurrentSpawnPoint = nullptr;
    // Minor 0 has no health or shield, so on loading such a save both members keep the values they
    // had.
    if (uMinor >= 1)
        if (!a_roSerializer.Serialize(m_uHealth, "Health") || !a_roSerializer.Serialize(m_uShield, "Shield"))
            return false;
    if (!a_roSerializer.Serialize(m_uHelmets, "Helmets"))
        return false;

    // The stages read replace the current ones only whole; the spawn point
    // that pointed into the old ones was cleared above.
    if (bSaving)
    {
        if (!qSTSerialize<qCTVector<qCZ4GameStage*>>::Serialize(a_roSerializer, m_vpGameStages, "GameStages"))
            return false;
    }
    else
    {
        qCTVector<qCZ4GameStage*> vpRead;
        if (!qTLoadOwnedVector(a_roSerializer, vpRead))
        {
            // A failed read may have made some stages already. They are freed here, and
            // m_vpGameStages stays as it was.
            _DestroyStages(vpRead);
            return false;
        }
        // The old stages go first, then the list takes over the pointers read; from there on
        // m_vpGameStages owns them.
        _DestroyStages(m_vpGameStages);
        m_vpGameStages = vpRead;
    }
    if (uMinor <= 1 && !SkipBools<6>(a_roSerializer, "Unused0"))
        return false;

    // Goes through a base class pointer because the data may name any serializable object. On
    // loading it starts as null, since the member was cleared above.
    qISerializable* pSpawnPoint = m_pCurrentSpawnPoint;
    if (!a_roSerializer.Serialize(pSpawnPoint, "CurrentSpawnPoint"))
        return false;
    if (!bSaving && pSpawnPoint)
    {
        // Only a spawn point of a stage read: anything else is dropped, and
        // freed when no owner took it.
        for (unsigned int s = 0; s < m_vpGameStages.GetLength() && !m_pCurrentSpawnPoint; ++s)
            for (qCZ4ModuleSpawnpoint* p : m_vpGameStages[s]->m_vpSpawnPoints)
                if (static_cast<qISerializable*>(p) == pSpawnPoint)
                {
                    // The break leaves the inner loop only; the outer one ends because its
                    // condition sees the pointer set.
                    m_pCurrentSpawnPoint = p;
                    break;
                }
        if (!m_pCurrentSpawnPoint && a_roSerializer.AdoptTableObject(pSpawnPoint))
            a_roSerializer.AddObjectToDeleteAfterPostLoad(*pSpawnPoint);
    }
    if (uMinor >= 1 && uMinor <= 4 && !SkipBools<6>(a_roSerializer, "Unused1"))
        return false;
    if (uMinor >= 1)
        if (!SerializeBools(a_roSerializer, m_abTechnicItems, "TechnicItems")
            || !SerializeBools(a_roSerializer, m_abUpgradeItems, "UpgradeItems")
            || !SerializeBools(a_roSerializer, m_abFigurineItems, "FigurineItems"))
            return false;
    if (uMinor == 2 && !SkipBools<23>(a_roSerializer, "Unused2"))
        return false;
    if (uMinor >= 3 && !qSTSerialize<qCTVector<bool>>::Serialize(a_roSerializer, m_vbPostCards, "PostCards"))
        return false;

    // The values a restart returns to: those of the last load or save. The
    // copies a load makes through memory neither apply nor take them.
    bool const bLoadCopy = s_pLoadingProfile && (bSaving ? s_pLoadingProfile == this : s_pLoadingProfile != this);
    // A restart health of 0 means that no restart values are held yet. With restart health 12, a
    // load that reads 5 ends at 12, and helmets and shield are replaced with it. With restart
    // health 0, the 5 is kept and the branch below makes it the restart value.
    if (!bLoadCopy && !bSaving && m_uRestartHealth != 0)
    {
        m_uHelmets = m_uRestartHelmets;
        m_uHealth = m_uRestartHealth;
        m_uShield = m_uRestartShield;
    }
    else if (!bLoadCopy)
    {
        // Reached by a real save and by a load that had no restart values: what the profile holds
        // now becomes what a later restart returns to.
        m_uRestartHelmets = m_uHelmets;
        m_uRestartHealth = m_uHealth;
        m_uRestartShield = m_uShield;
    }

    if (uMinor >= 6 && !a_roSerializer.Serialize(m_oAchievementProgress, "AchievementProgress"))
        return false;
    if (uMinor >= 7 && !a_roSerializer.Serialize(m_bHeroesUseNewModel, "HeroesUseNewModel"))
        return false;
    if (uMinor >= 8 && !a_roSerializer.Serialize(m_bAllSpawnPointsUnlocked, "AllSpawnPointsUnlocked"))
        return false;
    return true;
}

// ---------------------------------------------------------------- lifecycle

void qCZ4Profile::Initialize(qCZ4Game& a_roGame)
{
    // A second call changes nothing until Terminate has cleared m_pGame, so the callbacks are not
    // added twice.
    if (m_pGame)
        return;
    m_pGame = &a_roGame;
    m_oSaveHelper.Initialize(this, c_sProfileFileName, ""_qs);
    m_oSaveHelper.m_oLoadingStartSignal.Add(this, &qCZ4Profile::_OnLoadingStart);
    m_oSaveHelper.m_oLoadingCompletedSignal.Add(this, &qCZ4Profile::_OnLoadingComplete);
    m_oSaveHelper.m_oSavingCompletedSignal.Add(this, &qCZ4Profile::_OnSavingComplete);
    // The purchases are cleared here, so a load has to come after Initialize or its flags would be
    // lost.
    for (bool& b : m_abTechnicItems)
        b = false;
    for (bool& b : m_abUpgradeItems)
        b = false;
    for (bool& b : m_abFigurineItems)
        b = false;
    StopChallenge();
    m_oAchievementProgress.Initialize(a_roGame);
}

void qCZ4Profile::Terminate()
{
    if (!m_pGame)
        return;
    // Each call object names the same profile and method as the matching Add in Initialize; a
    // callback added there needs its removal here.
    m_oSaveHelper.m_oLoadingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(this, &qCZ4Profile::_OnLoadingStart));
    m_oSaveHelper.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4Profile::_OnLoadingComplete));
    m_oSaveHelper.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(this, &qCZ4Profile::_OnSavingComplete));
    m_oSaveHelper.Terminate();
    m_oAchievementProgress.Terminate();
    // If the profile goes away in the middle of a load, the marker must go too, or Serialize would
    // take the next profile's loads for memory copies.
    if (s_pLoadingProfile == this)
        s_pLoadingProfile = nullptr;
    m_pGame = nullptr;
}

void qCZ4Profile::_OnLoadingStart(qCSaveHelper const&)
{
    s_pLoadingProfile = this;
}

void qCZ4Profile::_OnLoadingComplete(bool a_bSuccess)
{
    // Cleared on failure as well, so that later saves and loads of this profile follow the restart
    // rule again.
    if (s_pLoadingProfile == this)
        s_pLoadingProfile = nullptr;
    // The challenge and postcard lists of a stage are worked out from its modules, so they are
    // rebuilt once the stages have been read.
    if (a_bSuccess)
        for (qCZ4GameStage* pStage : m_vpGameStages)
        {
            pStage->ComputeChalengeListFromModules();
            pStage->ComputePostCardListFromModules();
        }
    // Runs whether or not the load succeeded, so the hero numbers match the purchase flags the
    // profile now holds.
    UpgradeSkillsFromProgression();
    qCZ4Bridge::SetCorlanAndGrummetUseNewModel(m_bHeroesUseNewModel);
}

void qCZ4Profile::CleanDirty()
{
    m_bModulesDirty = m_bSpawnPointDirty = m_bHelmetsDirty = m_bDiamondHelmetsDirty = m_bForcedDirty = false;
}

void qCZ4Profile::ForceSetDirty()
{
    m_bModulesDirty = m_bSpawnPointDirty = m_bHelmetsDirty = m_bDiamondHelmetsDirty = m_bForcedDirty = true;
}

void qCZ4Profile::Reset()
{
    // The stored progress is cleared only when there is something to clear; the hero numbers below
    // go back to their base values in any case.
    if (IsDirty() || m_vpGameStages.GetLength())
    {
        // Must come before m_uHelmets is set to 0, since the front end is told how many helmets to
        // take off.
        qZ4FrontEnd::ExtPlayerDeacreaseHelmet(m_uHelmets);
        for (bool& b : m_abTechnicItems)
            b = false;
        for (bool& b : m_abUpgradeItems)
            b = false;
        for (bool& b : m_abFigurineItems)
            b = false;
        m_vbPostCards.Clear();
        // Re-pointed first: the spawn point lives in a stage about to go.
        m_pCurrentSpawnPoint = nullptr;
        _DestroyStages(m_vpGameStages);
        m_uHealth = m_uShield = m_uHelmets = 0;
        // With the restart health at 0, the next load keeps the values it reads instead of putting
        // back those of the former game.
        m_uRestartHealth = m_uRestartShield = m_uRestartHelmets = 0;
        m_uPunchLevel = 0;
        m_fDiveShockScale = 1.3f;
        ForceSetDirty();
    }
    m_uLifeContainers = c_uBaseLifeContainers;
    m_uMaxPunchLevel = 1;
    m_uFightFactor = 1;
    m_uWhipLimit = 3;
    m_uHitLimit = 3;
    StopChallenge();
}

void qCZ4Profile::OnRestart()
{
    StopChallenge();
    // Set before the structure is updated, so that the engine receives the restored helmet count.
    m_uHelmets = m_uRestartHelmets;
    ApplyToKR5Structure();
}

// ------------------------------------------------------------------ queries

qCZ4GameStage* qCZ4Profile::GetGameStage(unsigned int a_uZone) const
{
    // c_uZoneCount, the value for no zone, ends here too, so the result of GetCurrentGameZoneId
    // can be passed in directly.
    if (a_uZone >= c_uZoneCount)
        return nullptr;
    // Stages are matched by name, so a zone id need not equal a position in m_vpGameStages.
    qCTStr<char> const sName = qSZ4GameStages::GetGameStageShortName(a_uZone);
    for (qCZ4GameStage* pStage : m_vpGameStages)
        if (pStage->m_sName == sName)
            return pStage;
    return nullptr;
}

unsigned int qCZ4Profile::GetCurrentGameZoneId() const
{
    // The zone comes from the engine object linked to the current spawn point. Its class is
    // checked before the cast below, and a missing link or stage gives c_uZoneCount.
    IKGameObject const* const pObject = m_pCurrentSpawnPoint ? m_pCurrentSpawnPoint->GetLinkedKObject() : nullptr;
    if (!pObject || !pObject->IsKindOfClass(CKGameSpawnPoint::c_uIdent))
        return c_uZoneCount;
    CKGameStage const* const pStage = static_cast<CKGameSpawnPoint const*>(pObject)->m_pStage;
    if (!pStage)
        return c_uZoneCount;
    // The + on the string drops that many leading characters, leaving the short stage name the
    // lookup expects.
    return qSZ4GameStages::GetGameStageId(qCTStr<char>(pStage->GetName()) + qCZ4Module::c_uStageNameSkip);
}

qCZ4ModuleSpawnpoint* qCZ4Profile::FindSpawnPoint(qCTStr<char> const& a_rsShortName) const
{
    for (qCZ4GameStage* pStage : m_vpGameStages)
        if (qCZ4ModuleSpawnpoint* const p = pStage->FindSpawnPoint(a_rsShortName))
            return p;
    return nullptr;
}

qCZ4Module* qCZ4Profile::FindPostCard(qCTStr<char> const& a_rsShortName) const
{
    for (qCZ4GameStage* pStage : m_vpGameStages)
        if (qCZ4Module* const p = pStage->FindPostCard(a_rsShortName))
            return p;
    return nullptr;
}

qCZ4Module* qCZ4Profile::FindChallengeModule(qCTStr<char> const& a_rsShortName, unsigned int a_uGrade) const
{
    if (a_uGrade >= qSZ4Grades::Count)
        return nullptr;
    // A row has one slot per grade and a slot may be empty, hence the null test before the name is
    // compared.
    for (qCZ4GameStage* pStage : m_vpGameStages)
        for (qCZ4GameStage::SChallengeRow const& roRow : pStage->m_vChallengeRows)
            if (qCZ4Module* const p = roRow.m_apModules[a_uGrade]; p && p->m_sShortName == a_rsShortName)
                return p;
    return nullptr;
}

qCZ4ModuleSpawnpoint* qCZ4Profile::_FindZoneSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName) const
{
    // An engine name loses its prefix here; a short name is used as it is.
    qCTStr<char> const sShortName = a_bFromEngineName ? a_rsName + qCZ4Module::c_uOtherNameSkip : a_rsName;
    // Goes by zone id rather than list order, so a stage whose name belongs to no zone is passed
    // over, unlike in FindSpawnPoint.
    for (unsigned int z = 0; z < c_uZoneCount; ++z)
        if (qCZ4GameStage const* const pStage = GetGameStage(z))
            if (qCZ4ModuleSpawnpoint* const p = pStage->FindSpawnPoint(sShortName))
                return p;
    return nullptr;
}

bool qCZ4Profile::IsSpawnPointDiscovered(qCTStr<char> const& a_rsShortName) const
{
    qCZ4ModuleSpawnpoint const* const p = _FindZoneSpawnPoint(a_rsShortName, false);
    return p && p->m_bState;
}

bool qCZ4Profile::IsSpawnPointUnlock(qCTStr<char> const& a_rsShortName) const
{
    // Once everything is unlocked the answer is true without a lookup, even for a name no stage
    // holds.
    if (m_bAllSpawnPointsUnlocked)
        return true;
    qCZ4ModuleSpawnpoint const* const p = _FindZoneSpawnPoint(a_rsShortName, false);
    return p && p->m_bIsUnlock;
}

// A spawn point counts when it is discovered and also unlocked, either by its own flag or by the
// profile-wide one.
bool qCZ4Profile::IsThereASpawnPointAvailable() const
{
    for (unsigned int z = 0; z < c_uZoneCount; ++z)
        if (qCZ4GameStage const* const pStage = GetGameStage(z))
            for (qCZ4ModuleSpawnpoint const* p : pStage->m_vpSpawnPoints)
                if (p->m_bState && (p->m_bIsUnlock || m_bAllSpawnPointsUnlocked))
                    return true;
    return false;
}

bool qCZ4Profile::IsShopObjectCanBeBought(unsigned int a_uItem) const
{
    switch (a_uItem)
    {
    case qSZ4ObjectItems::RoastMeat:
    // Health is counted in quarters: with 4 containers the limit is 16, so food can be bought at
    // 15 but not at 16. The price is not looked at here.
    case qSZ4ObjectItems::FullRoastedHam: return m_uHealth < c_uHealthPerContainer * m_uLifeContainers;
    case qSZ4ObjectItems::ShieldHeart: return m_uShield < c_uMaxShield;
    default: return true;
    }
}

unsigned int qCZ4Profile::FindPostCardId(unsigned int a_uZone, unsigned int a_uIndex) const
{
    // The zone is taken as a position in the stage list.
    if (a_uZone >= m_vpGameStages.GetLength())
        return c_uNotFound;
    // The index runs through the postcards of all the stages in list order. If the first two
    // stages have 3 and 5 cards, zone 2 with index 1 gives 3 + 5 + 1 = 9. a_uIndex has to lie
    // within the stage's own cards, or the result names a card of a later stage.
    unsigned int uIndex = a_uIndex;
    for (unsigned int s = 0; s < a_uZone; ++s)
        uIndex += m_vpGameStages[s]->m_vpPostCards.GetLength();
    return uIndex;
}

unsigned int qCZ4Profile::FindPostCardId(qCZ4PostCardDesc const* a_pDesc) const
{
    // Counts through the zone settings instead of the stages and compares addresses, so a_pDesc
    // must be the very object the settings hold. A zone without settings adds nothing to the
    // count.
    unsigned int uBefore = 0;
    for (unsigned int z = 0; z < c_uZoneCount; ++z)
    {
        qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(z);
        if (!pSettings)
            continue;
        for (unsigned int u = 0; u < pSettings->m_vpPostCards.GetLength(); ++u)
            if (pSettings->m_vpPostCards[u] == a_pDesc)
                return uBefore + u;
        uBefore += pSettings->m_vpPostCards.GetLength();
    }
    return c_uNotFound;
}

bool qCZ4Profile::IsPostcardItemOwned(unsigned int a_uZone, unsigned int a_uIndex) const
{
    unsigned int const uIndex = FindPostCardId(a_uZone, a_uIndex);
    // c_uNotFound is above any real length, so the range test also covers a zone that was not
    // found.
    return uIndex < m_vbPostCards.GetLength() && m_vbPostCards[uIndex];
}

unsigned int qCZ4Profile::GetPostCardCount() const
{
    unsigned int uCount = 0;
    for (qCZ4GameStage const* pStage : m_vpGameStages)
        uCount += pStage->m_vpPostCards.GetLength();
    return uCount;
}

unsigned int qCZ4Profile::GetOwnedPostCardCount() const
{
    unsigned int uCount = 0;
    for (bool b : m_vbPostCards)
        uCount += b;
    return uCount;
}

// ------------------------------------------------------------------ changes

void qCZ4Profile::_RecomputeProgression()
{
    m_oAchievementProgress.ComputeTotalProgression(*this);
}

bool qCZ4Profile::ShowSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName)
{
    qCZ4ModuleSpawnpoint* const p = _FindZoneSpawnPoint(a_rsName, a_bFromEngineName);
    if (!p)
        return false;
    p->m_bState = true;
    _RecomputeProgression();
    return true;
}

bool qCZ4Profile::HideSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName)
{
    qCZ4ModuleSpawnpoint* const p = _FindZoneSpawnPoint(a_rsName, a_bFromEngineName);
    if (!p)
        return false;
    p->m_bState = false;
    _RecomputeProgression();
    return true;
}

bool qCZ4Profile::UnlockSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName)
{
    qCZ4ModuleSpawnpoint* const p = _FindZoneSpawnPoint(a_rsName, a_bFromEngineName);
    if (!p)
        return false;
    p->m_bIsUnlock = true;
    _RecomputeProgression();
    return true;
}

bool qCZ4Profile::LockSpawnPoint(qCTStr<char> const& a_rsName, bool a_bFromEngineName)
{
    // With the profile-wide flag set, clearing one spawn point's own flag would have no effect on
    // IsSpawnPointUnlock, so the call is refused.
    if (m_bAllSpawnPointsUnlocked)
        return false;
    qCZ4ModuleSpawnpoint* const p = _FindZoneSpawnPoint(a_rsName, a_bFromEngineName);
    if (!p)
        return false;
    p->m_bIsUnlock = false;
    _RecomputeProgression();
    return true;
}

void qCZ4Profile::UnlockEverySpawnPoints()
{
    for (unsigned int z = 0; z < c_uZoneCount; ++z)
        if (qCZ4GameStage* const pStage = GetGameStage(z))
            for (qCZ4ModuleSpawnpoint* p : pStage->m_vpSpawnPoints)
                p->m_bState = p->m_bIsUnlock = true;
    // The flag is stored apart from the spawn points' own states, so it also covers those a stage
    // gains later.
    m_bAllSpawnPointsUnlocked = true;
}

void qCZ4Profile::ForceCurSpawnPoint(qCTStr<char> const& a_rsShortName)
{
    IKGameStructure* const pStructure = GetKGameStructure();
    if (!pStructure)
        return;
    for (uint32_t s = 0; s < pStructure->m_aStages.m_u32Count; ++s)
    {
        CKGameStage* const pStage = pStructure->m_aStages[s];
        if (!pStage)
            continue;
        for (uint32_t u = 0; u < pStage->m_aSpawnPoints.m_u32Count; ++u)
        {
            CKGameSpawnPoint* const pSpawnPoint = pStage->m_aSpawnPoints[u];
            // Engine names carry a prefix, which is dropped before comparing with the short name.
            if (!pSpawnPoint || qCTStr<char>(pSpawnPoint->GetName()) + qCZ4Module::c_uOtherNameSkip != a_rsShortName)
                continue;
            // Becomes null when the profile has no spawn point of that name, even though the
            // engine goes on to load its own.
            m_pCurrentSpawnPoint = FindSpawnPoint(a_rsShortName);
            pSpawnPoint->SetCurrentAndStartLoading();
            // A profile that is not initialised has no game to take the local settings from, so
            // nothing is saved then.
            if (m_pGame)
            {
                qCSavesManager::tSlots vpSlots;
                vpSlots.AddParam(&m_pGame->GrabLocalSettings().GrabSaveHelper());
                vpSlots.AddParam(&m_oSaveHelper);
                g_oSavesMgr.StartSaving(vpSlots, qCSavesManager::c_fWaitBeforeSaving);
            }
            return;
        }
    }
}

unsigned int qCZ4Profile::UnlockPostCard(unsigned int a_uZone, unsigned int a_uIndex)
{
    unsigned int const uIndex = FindPostCardId(a_uZone, a_uIndex);
    unsigned int uAnswer = c_uNotFound;
    // The return value tells whether the card was owned before. The first unlock of card 7 sets
    // its flag and returns c_uNotFound; a second call finds the flag set and returns 7.
    if (uIndex < m_vbPostCards.GetLength() && m_vbPostCards[uIndex])
        uAnswer = uIndex;
    else
    {
        if (uIndex < m_vbPostCards.GetLength())
            m_vbPostCards[uIndex] = true;
        m_bForcedDirty = true;
    }
    // Passes the total owned rather than one more, so unlocking the same card again reports the
    // same number.
    m_oAchievementProgress.SetProgressiveAchievement(qSZ4Achievement::AllPostcards,
                                                     static_cast<int>(GetOwnedPostCardCount()));
    _RecomputeProgression();
    return uAnswer;
}

bool qCZ4Profile::_Buy(unsigned int a_uPrice)
{
    // The helmets are unsigned: paying 12 out of 10 would wrap round to a huge number, so the
    // price is tested first.
    if (a_uPrice > m_uHelmets)
        return false;
    m_uHelmets -= a_uPrice;
    ForceSetDirty();
    qZ4FrontEnd::ExtPlayerDeacreaseHelmet(a_uPrice);
    return true;
}

void qCZ4Profile::_OnItemBought()
{
    m_oAchievementProgress.SetAchievementComplete(qSZ4Achievement::BuyUpgrade);
    // Upgrades and techniques count together towards this achievement; figurines have their own.
    m_oAchievementProgress.SetProgressiveAchievement(
        qSZ4Achievement::BuyAllUpgrade, static_cast<int>(CountOwned(m_abUpgradeItems) + CountOwned(m_abTechnicItems)));
}

bool qCZ4Profile::BuyShopObjectItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem)
{
    // _Buy stands last because it takes the helmets at once; an item refused for full health or
    // shield therefore costs nothing.
    if (a_roDesc.GetPrice() > m_uHelmets || !IsShopObjectCanBeBought(a_uItem) || !_Buy(a_roDesc.GetPrice()))
        return false;
    unsigned int const uMaxHealth = c_uHealthPerContainer * m_uLifeContainers;
    switch (a_uItem)
    {
    case qSZ4ObjectItems::RoastMeat:
        qZ4FrontEnd::ExtPlayerTakeHealth();
        // Capped at the maximum: with 4 containers, health 14 becomes 16 and not 18.
        m_uHealth = std::min(m_uHealth + c_uHealthPerContainer, uMaxHealth);
        break;
    case qSZ4ObjectItems::FullRoastedHam:
        // The front end is told once per container, while the profile's health is simply set to
        // the maximum below.
        for (unsigned int u = 0; u < m_uLifeContainers; ++u)
            qZ4FrontEnd::ExtPlayerTakeHealth();
        m_uHealth = uMaxHealth;
        break;
    case qSZ4ObjectItems::ShieldHeart:
        qZ4FrontEnd::ExtPlayerTakeShield();
        // Capped like health: a shield of 10 becomes 12 and not 14.
        m_uShield = std::min(m_uShield + c_uHealthPerContainer, c_uMaxShield);
        break;
    default: break;
    }
    return true;
}

bool qCZ4Profile::BuyShopTechnicItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem)
{
    // The range test guards the array access, and an owned technique is refused before _Buy can
    // take any helmets.
    if (a_uItem >= qSZ4TechniqueItems::Count || m_abTechnicItems[a_uItem] || !_Buy(a_roDesc.GetPrice()))
        return false;
    m_abTechnicItems[a_uItem] = true;
    // This limit and the one for Lance are also set in UpgradeSkillsFromProgression after a load;
    // the two places must agree.
    if (a_uItem == qSZ4TechniqueItems::Fouet)
        m_uWhipLimit = 5;
    if (a_uItem == qSZ4TechniqueItems::Lance)
        m_uHitLimit = 6;
    _OnItemBought();
    return true;
}

bool qCZ4Profile::BuyShopUpgradeItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem)
{
    if (a_uItem >= qSZ4UpgradeItems::Count || m_abUpgradeItems[a_uItem] || !_Buy(a_roDesc.GetPrice()))
        return false;
    m_abUpgradeItems[a_uItem] = true;
    // Relies on the order of the enumerators: the life upgrades up to Vie3 come first, then the
    // Furie ones. An item added among them would fall into the wrong branch.
    if (a_uItem <= qSZ4UpgradeItems::Vie3)
    {
        // The new container comes filled: 4 containers with health 10 become 5 with health 14.
        ++m_uLifeContainers;
        m_uHealth += c_uHealthPerContainer;
        qZ4FrontEnd::ExtPlayerTakeHealth();
    }
    else if (a_uItem <= qSZ4UpgradeItems::Furie3)
    {
        // The level is the position counted from Furie1, which itself gives 1.
        m_uMaxPunchLevel = a_uItem - qSZ4UpgradeItems::Furie1 + 1;
        m_uFightFactor = 1;
    }
    _OnItemBought();
    return true;
}

bool qCZ4Profile::BuyShopFigurineItem(qIZ4ShopItemDesc const& a_roDesc, unsigned int a_uItem)
{
    if (a_uItem >= qSZ4FigurineItems::Count || m_abFigurineItems[a_uItem] || !_Buy(a_roDesc.GetPrice()))
        return false;
    m_abFigurineItems[a_uItem] = true;
    UpdateFigurineAchievements();
    return true;
}

// OneFigurine is completed without looking at the flags, so call this only when at least one
// figurine is owned.
void qCZ4Profile::UpdateFigurineAchievements()
{
    m_oAchievementProgress.SetAchievementComplete(qSZ4Achievement::OneFigurine);
    m_oAchievementProgress.SetProgressiveAchievement(qSZ4Achievement::AllFigurines,
                                                     static_cast<int>(CountOwned(m_abFigurineItems)));
}

void qCZ4Profile::UpgradeSkillsFromProgression()
{
    // Starts from the base count, so running this again does not add containers twice. Two life
    // upgrades owned give 4 + 2 = 6 containers, a maximum health of 24.
    m_uLifeContainers = c_uBaseLifeContainers;
    for (unsigned int u = qSZ4UpgradeItems::Vie1; u <= qSZ4UpgradeItems::Vie3; ++u)
        m_uLifeContainers += m_abUpgradeItems[u];
    // Goes upwards, so the highest Furie upgrade owned sets the punch level. With none owned, the
    // level stays as it was.
    for (unsigned int u = qSZ4UpgradeItems::Furie1; u <= qSZ4UpgradeItems::Furie3; ++u)
        if (m_abUpgradeItems[u])
        {
            m_uMaxPunchLevel = u - qSZ4UpgradeItems::Furie1 + 1;
            m_uFightFactor = 1;
        }
    // These limits are raised but not lowered here; Reset is what puts them back to 3.
    if (m_abTechnicItems[qSZ4TechniqueItems::Lance])
        m_uHitLimit = 6;
    if (m_abTechnicItems[qSZ4TechniqueItems::Fouet])
        m_uWhipLimit = 5;
}

void qCZ4Profile::Achievement_BeatOneSoldier(qCTStr<char> const& a_rsEnemyName)
{
    // The punch level is passed along as it stands at the moment of the call.
    m_oAchievementProgress.IncSoldierBeated(a_rsEnemyName, m_uPunchLevel);
}

void qCZ4Profile::SetHeroesUseNewModel(bool a_bNew)
{
    // Kept for the next save and passed to the heroes at once; _OnLoadingComplete passes it on
    // again after a load.
    m_bHeroesUseNewModel = a_bNew;
    qCZ4Bridge::SetCorlanAndGrummetUseNewModel(a_bNew);
}

void qCZ4Profile::StartChallenge()
{
    m_pChallenge = new qCZ4Challenge();
}

void qCZ4Profile::StopChallenge()
{
    // Deleting null does nothing and the pointer is cleared afterwards, so this can be called with
    // no challenge running, as Initialize and Reset may do.
    delete m_pChallenge;
    m_pChallenge = nullptr;
}

void qCZ4Profile::SetCurrentChallengeDesc(qCZ4ChalengeDesc const* a_pDesc)
{
    // Without a running challenge the description is dropped, so StartChallenge has to come first.
    if (m_pChallenge)
        m_pChallenge->SetChallengeDesc(*this, a_pDesc);
}
