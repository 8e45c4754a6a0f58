// The profile kept in step with the game engine's game structure: the
// stages rebuilt from it after its game data loaded, the profile's states
// written into it, and its states copied back every frame of play with the
// change flags, achievements and notices they bring.
#include <cstring>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qStringFormat.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Challenge.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"

namespace
{
constexpr unsigned int c_uHelmetNoticeTextId = 22;
// A multiplier of 6 or more completes MaxiMulti in CopyFromKR5Structure; 5 does not.
constexpr unsigned int c_uMaxiMultiplier = 6;
constexpr float c_fNewGradeDuration = 3.0f;
// FindFirstIndex gives this value when the text does not occur. It is compared against this and
// not 0, because 0 is a match at the start of the name.
constexpr unsigned int c_uTextNotFound = 0xFFFFFFFFu;

// Walks from the yellow pages to the game manager to its structure and gives null as soon as one
// of them is absent. The three sync methods below return at once on null and leave the profile as
// it was.
IKGameStructure* SyncStructure()
{
    IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager ? pManager->m_pGameStructure : nullptr;
}

// Bounds the loops that pair profile entries with engine entries by position. Either side may be
// longer, and the surplus on the longer side is left untouched.
unsigned int Smaller(unsigned int a_u1, unsigned int a_u2)
{
    return a_u1 < a_u2 ? a_u1 : a_u2;
}

// Takes out of a_rvpHeld the first entry of a_rsShortName; null when none.
template <class T>
T* TakeByShortName(qCTVector<T*>& a_rvpHeld, qCTStr<char> const& a_rsShortName)
{
    // A linear search that takes the entry out, so with duplicate names the first engine object
    // gets the first held entry and the next object the second. Returning right after Remove
    // matters, since the indices behind u have shifted.
    for (unsigned int u = 0; u < a_rvpHeld.GetLength(); ++u)
    {
        T* const p = a_rvpHeld[u];
        if (p->m_sShortName == a_rsShortName)
        {
            a_rvpHeld.Remove(u);
            return p;
        }
    }
    return nullptr;
}

// Moves the pointers over without destroying anything, because the current spawn point or a
// challenge may still refer to them. InitFromKR5Structure clears those references first and
// destroys the objects afterwards. Clearing the source leaves each pointer in one list only.
template <class T>
void DropAll(qCTVector<qCZ4Module*>& a_rvpDropped, qCTVector<T*>& a_rvpFrom)
{
    for (T* p : a_rvpFrom)
        a_rvpDropped.AddParam(p);
    a_rvpFrom.Clear();
}
} // namespace

// ------------------------------------------------------------------ modules

qCTStr<char> qCZ4Module::ShortNameOf(IKGameObject const& a_roObject, unsigned int a_uSkip)
{
    // Never past the fixed buffer, terminated or not.
    char const* const sz = a_roObject.m_szName;
    return qCTStr<char>(sz, static_cast<unsigned int>(strnlen(sz, sizeof a_roObject.m_szName))) + a_uSkip;
}

// A module kept from the profile holds on to its name and state, which is how saved progress
// survives a rebuild. Only a new one adopts the engine's. The progress flag is taken from the
// engine in both cases.
void qCZ4Module::InitFrom(CKGameModule const& a_roModule, bool a_bExisting)
{
    if (!a_bExisting)
        m_sShortName = ShortNameOf(a_roModule, c_uModuleNameSkip);
    // Both conditions must hold: the lowest flag bit set, and a nonzero count from the front end.
    m_bCountForProgress = (a_roModule.m_u32Flags & 1u) != 0 && qZ4FrontEnd::GetCountForProgress(a_roModule) != 0;
    // A new module has no state-changed call yet, as InitializeAfterKR5 hands those out at the end
    // of the rebuild. Adopting the engine's state here therefore validates no challenge.
    if (!a_bExisting)
        CopyFrom(a_roModule);
}

void qCZ4Module::InitFromDiamondHelmet(IKGameObject const& a_roHelmet, bool a_bExisting)
{
    m_bCountForProgress = false;
    if (a_bExisting)
        return;
    m_sShortName = ShortNameOf(a_roHelmet, c_uDiamondHelmetNameSkip);
    m_bState = a_roHelmet.GetStateBit();
}

// A new spawn point starts with its state off, whatever the engine object holds. A kept one
// retains its stored state.
void qCZ4Module::InitFrom(CKGameSpawnPoint const& a_roSpawnPoint, bool a_bExisting)
{
    m_bCountForProgress = false;
    if (a_bExisting)
        return;
    m_sShortName = ShortNameOf(a_roSpawnPoint, c_uOtherNameSkip);
    m_bState = false;
}

// Returns true only when the state differs, which lets the caller do its flag and achievement work
// once per change and not once per frame.
bool qCZ4Module::CopyFrom(CKGameModule const& a_roModule)
{
    bool const bState = a_roModule.GetStateBit();
    if (bState == m_bState)
        return false;
    m_bState = bState;
    // Called after m_bState is stored, because _OnChallengeValidate counts gold modules by their
    // m_bState and has to see the new value.
    m_oStateChangedCall(*this);
    return true;
}

// Copies a changed helmet state and, if the settings of the zone being played describe this
// helmet, shows the notice for it. The zone is the player's and not that of the helmet's stage, so
// a helmet changing elsewhere is copied silently.
bool qCZ4Module::CopyFromDiamondHelmet(IKGameObject const& a_roHelmet, unsigned int a_uCurrentZone)
{
    bool const bState = a_roHelmet.GetStateBit();
    if (bState == m_bState)
        return false;
    qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(a_uCurrentZone);
    if (pSettings)
    {
        // The loop goes on after a match, so a helmet described twice gives two notices.
        for (qCZ4DiamondHelmetDesc const* pDesc : pSettings->m_vpDiamondHelmets)
        {
            if (!pDesc || pDesc->m_sDiamondHelmetShortName != m_sShortName)
                continue;
            qCTString<char> sText;
            // The text comes first and the title follows in quotes; a title that is not set leaves
            // an empty pair of quotes.
            qStringBlindFormat(sText, "{} \"{}\"", qCZ4Bridge::GetStringFromTextId(c_uHelmetNoticeTextId),
                               pDesc->m_lsTitle.GetSentenceIfSet());
            // There may be no message box HUD, in which case only the notice is left out. The text
            // is set before the box is shown.
            if (qCZ4MessageBoxHud* const pHud = qZ4FrontEnd::GetPlayMessageBoxHud())
            {
                pHud->ChangeCasque(sText);
                pHud->ShowCasque();
            }
        }
    }
    // Stored whether or not settings, a description or a HUD were found; otherwise the same change
    // would be seen again next frame.
    m_bState = bState;
    return true;
}

void qCZ4Module::ApplyTo(IKGameObject& a_roObject) const
{
    a_roObject.SetStateBit(m_bState);
}

// ------------------------------------------------------------------ stages

void qCZ4GameStage::InitFrom(CKGameStage const& a_roStage, bool a_bExisting, qCTVector<qCZ4Module*>& a_rvpDropped)
{
    m_sName = qCZ4Module::ShortNameOf(a_roStage, qCZ4Module::c_uStageNameSkip);

    // The old entries are set aside and the list is refilled in the engine's order, since linking,
    // applying and copying all pair by index. Matching by name carries each state to its new
    // position.
    qCTVector<qCZ4Module*> vpHeld;
    vpHeld = m_vpGameModules;
    m_vpGameModules.Clear();
    for (uint32_t u = 0; u < a_roStage.m_aModules.m_u32Count; ++u)
    {
        CKGameModule const* const pK = a_roStage.m_aModules[u];
        if (!pK)
            continue;
        // A name already held keeps its object and with it the saved state. If the profile holds
        // Gone and A while the engine has A and B, then A is kept, B is created and Gone stays in
        // vpHeld.
        qCZ4Module* p = TakeByShortName(vpHeld, qCZ4Module::ShortNameOf(*pK, qCZ4Module::c_uModuleNameSkip));
        bool const bExisting = p != nullptr;
        if (!p)
            p = qZ4NewProfileObject<qCZ4Module>();
        p->InitFrom(*pK, bExisting);
        m_vpGameModules.AddParam(p);
    }
    // What is still held has no counterpart in the engine's stage any more. DropAll also empties
    // vpHeld, which is used again for the helmets.
    DropAll(a_rvpDropped, vpHeld);

    vpHeld = m_vpDiamondHelmets;
    m_vpDiamondHelmets.Clear();
    unsigned int const uHelmets = qZ4FrontEnd::GetDiamondHelmetCount(a_roStage);
    for (unsigned int u = 0; u < uHelmets; ++u)
    {
        IKGameObject const* const pK = qZ4FrontEnd::GetDiamondHelmet(a_roStage, u);
        if (!pK)
            continue;
        qCZ4Module* p = TakeByShortName(vpHeld, qCZ4Module::ShortNameOf(*pK, qCZ4Module::c_uDiamondHelmetNameSkip));
        bool const bExisting = p != nullptr;
        if (!p)
            p = qZ4NewProfileObject<qCZ4Module>();
        p->InitFromDiamondHelmet(*pK, bExisting);
        m_vpDiamondHelmets.AddParam(p);
    }
    DropAll(a_rvpDropped, vpHeld);

    // Spawn points have their own type, so they need a separate list; DropAll still gathers them
    // with the modules through the base pointer.
    qCTVector<qCZ4ModuleSpawnpoint*> vpHeldSpawnPoints;
    vpHeldSpawnPoints = m_vpSpawnPoints;
    m_vpSpawnPoints.Clear();
    for (uint32_t u = 0; u < a_roStage.m_aSpawnPoints.m_u32Count; ++u)
    {
        CKGameSpawnPoint const* const pK = a_roStage.m_aSpawnPoints[u];
        if (!pK)
            continue;
        qCZ4ModuleSpawnpoint* p =
            TakeByShortName(vpHeldSpawnPoints, qCZ4Module::ShortNameOf(*pK, qCZ4Module::c_uOtherNameSkip));
        bool const bExisting = p != nullptr;
        if (!p)
            p = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();   // unlocked
        p->InitFrom(*pK, bExisting);
        m_vpSpawnPoints.AddParam(p);
    }
    DropAll(a_rvpDropped, vpHeldSpawnPoints);

    // As with modules, the engine's state counts only for a stage the profile did not hold.
    if (!a_bExisting)
        m_bState = a_roStage.GetStateBit();
}

bool qCZ4GameStage::IsEqualByName(CKGameStage const& a_roStage) const
{
    return qCZ4Module::ShortNameOf(a_roStage, qCZ4Module::c_uStageNameSkip) == m_sName;
}

// Pairs by position and so relies on InitFrom having just rebuilt the lists in the order of this
// same stage.
void qCZ4GameStage::LinkKObjectsToOObjects(CKGameStage const& a_roStage)
{
    // Objects left out of the lists (null entries) leave their entries unlinked.
    unsigned int const uModules = Smaller(m_vpGameModules.GetLength(), a_roStage.m_aModules.m_u32Count);
    for (unsigned int u = 0; u < uModules; ++u)
        if (CKGameModule const* const pK = a_roStage.m_aModules[u])
            m_vpGameModules[u]->LinkToKGObject(*pK);
    unsigned int const uHelmets = Smaller(m_vpDiamondHelmets.GetLength(), qZ4FrontEnd::GetDiamondHelmetCount(a_roStage));
    for (unsigned int u = 0; u < uHelmets; ++u)
        if (IKGameObject const* const pK = qZ4FrontEnd::GetDiamondHelmet(a_roStage, u))
            m_vpDiamondHelmets[u]->LinkToKGObject(*pK);
    unsigned int const uSpawnPoints = Smaller(m_vpSpawnPoints.GetLength(), a_roStage.m_aSpawnPoints.m_u32Count);
    for (unsigned int u = 0; u < uSpawnPoints; ++u)
        if (CKGameSpawnPoint const* const pK = a_roStage.m_aSpawnPoints[u])
            m_vpSpawnPoints[u]->LinkToKGObject(*pK);
}

// ------------------------------------------------------------------ profile

bool qZ4IgnoreModuleForAutoSave(qCTStr<char> const& a_rsShortName)
{
    // The postcard text may stand anywhere in the name, as in my_postcard_1, while the boss name
    // must match whole. Such a module still takes its new state in CopyFromKR5Structure, but sets
    // no change flag, completes no achievement and recomputes no progression.
    return a_rsShortName == "Louxor_Boss_telepherique"_qs || a_rsShortName.FindFirstIndex("postcard"_qs) != c_uTextNotFound;
}

// Rebuilds the stage list in the engine's order, reusing stages and entries by name. Objects
// without a counterpart are gathered first, references to them are cleared next, and only then are
// they destroyed.
void qCZ4Profile::InitFromKR5Structure()
{
    IKGameStructure* const pStructure = SyncStructure();
    if (!pStructure)
        return;
    // The old objects may be gone with the old game data: nothing may reach
    // them through a link while the lists are rebuilt.
    for (qCZ4GameStage* pStage : m_vpGameStages)
    {
        for (qCZ4Module* p : pStage->m_vpGameModules)
            p->m_pKObject = nullptr;
        for (qCZ4Module* p : pStage->m_vpDiamondHelmets)
            p->m_pKObject = nullptr;
        for (qCZ4Module* p : pStage->m_vpSpawnPoints)
            p->m_pKObject = nullptr;
    }

    qCTVector<qCZ4GameStage*> vpHeld;
    vpHeld = m_vpGameStages;
    m_vpGameStages.Clear();
    qCTVector<qCZ4Module*> vpDropped;
    for (uint32_t s = 0; s < pStructure->m_aStages.m_u32Count; ++s)
    {
        CKGameStage const* const pK = pStructure->m_aStages[s];
        if (!pK)
            continue;
        qCZ4GameStage* pStage = nullptr;
        // Stages are matched by name, so a profile that stores them in another order still fits.
        // The loop ends once pStage is set, so u is not used again after Remove has shifted the
        // list.
        for (unsigned int u = 0; u < vpHeld.GetLength() && !pStage; ++u)
        {
            if (vpHeld[u]->IsEqualByName(*pK))
            {
                pStage = vpHeld[u];
                vpHeld.Remove(u);
            }
        }
        bool const bExisting = pStage != nullptr;
        if (!pStage)
            pStage = qZ4NewProfileObject<qCZ4GameStage>();
        // InitFrom comes first, because linking needs the new lists and the challenge and postcard
        // lists are computed from the modules it leaves.
        pStage->InitFrom(*pK, bExisting, vpDropped);
        pStage->LinkKObjectsToOObjects(*pK);
        pStage->ComputeChalengeListFromModules();
        pStage->ComputePostCardListFromModules();
        m_vpGameStages.AddParam(pStage);
    }
    for (qCZ4GameStage* pStage : vpHeld)
    {
        // The entries of a vanished stage join the dropped ones and its lists are emptied, so the
        // references to them are cleared below like the others and _DestroyStages gets stages
        // without entries.
        DropAll(vpDropped, pStage->m_vpGameModules);
        DropAll(vpDropped, pStage->m_vpDiamondHelmets);
        DropAll(vpDropped, pStage->m_vpSpawnPoints);
    }

    // Nothing may keep pointing at what goes: the current spawn point is
    // forgotten, and a running challenge whose grade modules go stops.
    for (qCZ4Module* p : vpDropped)
    {
        if (p == m_pCurrentSpawnPoint)
            m_pCurrentSpawnPoint = nullptr;
        if (m_pChallenge)
            for (qCZ4Module* pGrade : m_pChallenge->m_apGradeModules)
                if (pGrade == p)
                {
                    // The grade array belongs to the challenge that has just been stopped, so the
                    // loop over it must be left at once. The test of m_pChallenge above then skips
                    // the remaining dropped modules.
                    StopChallenge();
                    break;
                }
    }
    for (qCZ4Module* p : vpDropped)
        qISerializer::_DestroyObject(p);
    _DestroyStages(vpHeld);

    // A debug spawn point replaces even the one the profile held. If its name is unknown,
    // FindSpawnPoint gives null and the engine's current spawn point is tried next.
    qCTString<char> const sDebugSpawnPoint = qZ4GetDebugSpawnPoint();
    if (sDebugSpawnPoint.GetLength() != 0)
        m_pCurrentSpawnPoint = FindSpawnPoint(sDebugSpawnPoint);
    // Reached with null when the profile had no spawn point, when its own was dropped, or when the
    // debug name was unknown. A kept one takes precedence over the engine's.
    if (!m_pCurrentSpawnPoint)
        if (CKGameSpawnPoint const* const pK = pStructure->GetCurrentSpawnPoint())
            m_pCurrentSpawnPoint = FindSpawnPoint(qCZ4Module::ShortNameOf(*pK, qCZ4Module::c_uOtherNameSkip));

    // Has to come last, as it walks the finished challenge rows and counts the postcards.
    InitializeAfterKR5();
}

void qCZ4Profile::InitializeAfterKR5()
{
    m_uHealth = m_uRestartHealth;
    m_uShield = m_uRestartShield;
    // A restart health of 0 leaves the player's health and shield in the engine alone, so the
    // shield is not sent either, even if it is nonzero.
    if (m_uRestartHealth != 0)
    {
        qZ4FrontEnd::ExtSetPlayerHealth(m_uHealth);
        qZ4FrontEnd::ExtSetPlayerShield(m_uShield);
    }
    m_vbPostCards.SetLength(GetPostCardCount(), false);
    // Only modules in a challenge row get the call. It is set again after each rebuild, because
    // the rows may then hold newly created modules.
    qCTCall1<qCZ4Module&> const oValidate(this, &qCZ4Profile::_OnChallengeValidate);
    for (qCZ4GameStage* pStage : m_vpGameStages)
        for (qCZ4GameStage::SChallengeRow const& roRow : pStage->m_vChallengeRows)
            for (qCZ4Module* p : roRow.m_apModules)
                if (p)
                    p->m_oStateChangedCall = oValidate;
}

// Writes states by position over the smaller count, so stages and modules the engine added after
// the rebuild keep their own state. The front end applies the result to the level at the end.
void qCZ4Profile::ApplyToKR5Structure()
{
    IKGameStructure* const pStructure = SyncStructure();
    if (!pStructure)
        return;
    CKGameSpawnPoint* pFound = nullptr;
    unsigned int const uStages = Smaller(m_vpGameStages.GetLength(), pStructure->m_aStages.m_u32Count);
    for (unsigned int s = 0; s < uStages; ++s)
    {
        CKGameStage* const pK = pStructure->m_aStages[s];
        if (!pK)
            continue;
        qCZ4GameStage const& roStage = *m_vpGameStages[s];
        pK->SetStateBit(roStage.m_bState);
        unsigned int const uModules = Smaller(roStage.m_vpGameModules.GetLength(), pK->m_aModules.m_u32Count);
        for (unsigned int u = 0; u < uModules; ++u)
            if (CKGameModule* const pKModule = pK->m_aModules[u])
                roStage.m_vpGameModules[u]->ApplyTo(*pKModule);
        unsigned int const uHelmets =
            Smaller(roStage.m_vpDiamondHelmets.GetLength(), qZ4FrontEnd::GetDiamondHelmetCount(*pK));
        for (unsigned int u = 0; u < uHelmets; ++u)
            if (IKGameObject* const pKHelmet = qZ4FrontEnd::GetDiamondHelmet(*pK, u))
                roStage.m_vpDiamondHelmets[u]->ApplyTo(*pKHelmet);
        if (!m_pCurrentSpawnPoint)
            continue;
        for (uint32_t u = 0; u < pK->m_aSpawnPoints.m_u32Count; ++u)
        {
            CKGameSpawnPoint* const pKSpawnPoint = pK->m_aSpawnPoints[u];
            // Found by name and not by position, since the profile's spawn point is known without
            // its stage. The break ends the search in this stage only.
            if (pKSpawnPoint && m_pCurrentSpawnPoint->IsEqualByName(*pKSpawnPoint, qCZ4Module::c_uOtherNameSkip))
            {
                pFound = pKSpawnPoint;
                break;
            }
        }
    }
    // Without a match the structure keeps the spawn point it had.
    if (pFound)
        pStructure->SetCurrentSpawnPoint(pFound);
    qZ4FrontEnd::SetHelmetCount(m_uHelmets);
    // Must follow the state bits, the spawn point and the helmet count, since it carries what was
    // written above into the level.
    qZ4FrontEnd::ApplyGameStateToLevel();
}

// Polls the engine and works out what changed by comparing with the profile's own copy, so the
// copy must be updated together with each flag. Health, shield, multiplier and stage states are
// taken over without a flag.
void qCZ4Profile::CopyFromKR5Structure()
{
    IKGameStructure* const pStructure = SyncStructure();
    if (!pStructure)
        return;
    m_uHealth = qZ4FrontEnd::GetPlayerHealth();
    m_uShield = qZ4FrontEnd::GetPlayerShield();
    m_uComboMultiplier = qZ4FrontEnd::GetComboMultiplier();
    if (m_uComboMultiplier >= c_uMaxiMultiplier)
        m_oAchievementProgress.SetAchievementComplete(qSZ4Achievement::MaxiMulti);

    unsigned int const uHelmets = qZ4FrontEnd::GetHelmetCount();
    if (uHelmets != m_uHelmets)
    {
        m_uHelmets = uHelmets;
        m_oAchievementProgress.CheckHelmets(m_uHelmets);
        _RecomputeProgression();
        m_bHelmetsDirty = true;
    }

    if (CKGameSpawnPoint const* const pK = pStructure->GetCurrentSpawnPoint())
    {
        // Compared by short name, because the profile's spawn point is a separate object from the
        // engine's.
        if (!m_pCurrentSpawnPoint || !m_pCurrentSpawnPoint->IsEqualByName(*pK, qCZ4Module::c_uOtherNameSkip))
        {
            m_pCurrentSpawnPoint = FindSpawnPoint(qCZ4Module::ShortNameOf(*pK, qCZ4Module::c_uOtherNameSkip));
            m_bSpawnPointDirty = true;
        }
    }

    // Read once, after the spawn point has been brought up to date, and used for the helmet
    // notices of all stages.
    unsigned int const uZone = GetCurrentGameZoneId();
    bool bHelmetFound = false;
    unsigned int const uStages = Smaller(m_vpGameStages.GetLength(), pStructure->m_aStages.m_u32Count);
    for (unsigned int s = 0; s < uStages; ++s)
    {
        CKGameStage const* const pK = pStructure->m_aStages[s];
        if (!pK)
            continue;
        qCZ4GameStage& roStage = *m_vpGameStages[s];
        roStage.m_bState = pK->GetStateBit();
        unsigned int const uModules = Smaller(roStage.m_vpGameModules.GetLength(), pK->m_aModules.m_u32Count);
        for (unsigned int u = 0; u < uModules; ++u)
        {
            CKGameModule const* const pKModule = pK->m_aModules[u];
            qCZ4Module* const p = roStage.m_vpGameModules[u];
            // The order matters: CopyFrom runs before the name is tested, so an ignored module
            // still follows the engine and makes its state-changed call.
            if (!pKModule || !p->CopyFrom(*pKModule) || qZ4IgnoreModuleForAutoSave(p->m_sShortName))
                continue;
            m_bModulesDirty = true;
            // A module that was cleared sets the change flag but goes no further; achievements and
            // progression follow only from one that was set.
            if (!p->m_bState)
                continue;
            qCTStr<char> const sName = p->m_sShortName;
            // The prefix must stand at the start. ACH_MAMA_MIA is looked up as MAMA_MIA, while an
            // id that is not known gives c_uNone and completes nothing.
            if (sName.FindFirstIndex("ACH_"_qs) == 0)
            {
                unsigned int const uType = qSZ4Achievement::GetEnumTypeFromSteamId(sName + 4u);
                if (uType != qSZ4Achievement::c_uNone)
                    m_oAchievementProgress.SetAchievementComplete(uType);
            }
            _RecomputeProgression();
        }
        unsigned int const uStageHelmets =
            Smaller(roStage.m_vpDiamondHelmets.GetLength(), qZ4FrontEnd::GetDiamondHelmetCount(*pK));
        // The |= evaluates its right side each time, so the remaining helmets are still copied
        // after one has changed. A short-circuiting or would skip them.
        for (unsigned int u = 0; u < uStageHelmets; ++u)
            if (IKGameObject const* const pKHelmet = qZ4FrontEnd::GetDiamondHelmet(*pK, u))
                bHelmetFound |= roStage.m_vpDiamondHelmets[u]->CopyFromDiamondHelmet(*pKHelmet, uZone);
    }
    // Called once after the loop, so the totals include all helmets that changed in this frame.
    if (bHelmetFound)
        _OnDiamondHelmetsChanged();
}

void qCZ4Profile::_OnDiamondHelmetsChanged()
{
    m_bDiamondHelmetsDirty = true;
    unsigned int uFound = 0;
    for (qCZ4GameStage const* pStage : m_vpGameStages)
    {
        unsigned int uStageFound = 0;
        for (qCZ4Module const* p : pStage->m_vpDiamondHelmets)
            uStageFound += p->m_bState;
        // The test against 0 keeps a stage without helmets from counting as complete, since 0
        // found would equal a length of 0.
        if (uStageFound != 0 && uStageFound == pStage->m_vpDiamondHelmets.GetLength())
            m_oAchievementProgress.SetAchievementComplete(qSZ4Achievement::AllHelmetsOneLevel);
        uFound += uStageFound;
    }
    // The statistic is the total over all stages, counted afresh, and not an increment.
    m_oAchievementProgress.SetProgressiveAchievement(qSZ4Achievement::AllHelmets, static_cast<int>(uFound));
    _RecomputeProgression();
}

// Reached through the state-changed call that InitializeAfterKR5 gives to challenge modules. It
// finds the module's grade by its place in a row and recounts the finished gold modules over all
// stages.
void qCZ4Profile::_OnChallengeValidate(qCZ4Module& a_roModule)
{
    int iGrade = qCZ4Challenge::c_iNoGrade;
    unsigned int uGoldDone = 0;
    for (qCZ4GameStage const* pStage : m_vpGameStages)
    {
        for (qCZ4GameStage::SChallengeRow const& roRow : pStage->m_vChallengeRows)
        {
            for (unsigned int g = 0; g < qSZ4Grades::Count; ++g)
            {
                qCZ4Module const* const p = roRow.m_apModules[g];
                // Compared by name without stopping at the first match, so a module listed in
                // several rows is found in each; the last match decides the grade.
                if (!p || p->m_sShortName != a_roModule.m_sShortName)
                    continue;
                iGrade = static_cast<int>(g);
                if (g == qSZ4Grades::Gold)
                    m_oAchievementProgress.SetAchievementComplete(qSZ4Achievement::OneGoldChallenge);
            }
            qCZ4Module const* const pGold = roRow.m_apModules[qSZ4Grades::Gold];
            // Counted for each row, whichever module changed; a row without a gold module adds 0.
            uGoldDone += pGold && pGold->m_bState;
        }
    }
    m_oAchievementProgress.SetProgressiveAchievement(qSZ4Achievement::AllGoldChallenge, static_cast<int>(uGoldDone));
    // The grade is shown only while a challenge is active, but the achievements above are updated
    // either way.
    if (iGrade != qCZ4Challenge::c_iNoGrade && qZ4FrontEnd::IsAnActiveChallenge())
        qZ4FrontEnd::DisplayChallengeNewGrade(static_cast<unsigned int>(iGrade), c_fNewGradeDuration);
}
