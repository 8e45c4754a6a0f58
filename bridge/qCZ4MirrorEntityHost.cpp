// The bridge's host: a thin forwarder, so that the game engine reaches the
// bridge only through its own interface.
#include "bridge/qCZ4MirrorEntityHost.h"

#include "Common/Engine/qEngine.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qStr.h"
#include "Common/Render/qRenderWindow.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4BridgeSettingsGo.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qZ4Common.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

#include <cstring>

// Receives the calls the game engine makes on IKMirrorEntityHost and passes them to qCZ4Bridge,
// the player's profile, the play state, the bridge settings object or the entity spawner. The
// object holds no game state: it looks up the scene, profile, play state and settings anew at each
// call that needs them, so a missing one leads to a default, a null or no action. On the way, C
// strings become engine strings and opaque settings pointers are cast to and from the engine's
// type. Nothing arrives here until the global function at the end has installed the single
// instance; at term the same function takes it out again.
qCZ4MirrorEntityHost& qCZ4MirrorEntityHost::Grab()
{
    // Built at the first call and kept until the program's static objects are destroyed, so the
    // pointer handed to Install stays valid between init and term.
    static qCZ4MirrorEntityHost s_oHost;
    return s_oHost;
}

namespace
{
// The game scene's entity context; null outside a game.
qCZ4EntitySceneContext* _qZ4GrabEntityContext()
{
    // Read again at each call and not cached, because the scene and its context come and go with a
    // game and a kept pointer could outlive them.
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    return pScene ? pScene->m_pEntitySceneContext : nullptr;
}
} // namespace

// Works in two steps: the context creates the entity from its settings, then the spawner receives
// it with its place, direction and K object. Returns null when there is no game scene context, no
// settings, or the creation fails. The caller can keep the result and later give it to
// DespawnMirrorEntity, which checks it against the spawner's list before use.
qCSpawnable* qCZ4MirrorEntityHost::SpawnMirrorEntity(SKMirrorEntitySettings const* a_pSettings,
                                                     SKMirrorEntitySpawnData const& a_Data)
{
    qCZ4EntitySceneContext* const pContext = _qZ4GrabEntityContext();
    if (!pContext || !a_pSettings)
        return nullptr;

    qCZ4EntitySpawnData oData;
    // The hook decides which half of a_Data counts. With a hook, the position comes from the scene
    // leaf, and m_afPosition, m_afDirection and m_pNodeFx are not read; without one, those three
    // are used and the leaf is not.
    if (a_Data.m_pHook)
    {
        // At the hook's node, looking along the world's depth axis.
        CSGMovable const* const pNode = dynamic_cast<CSGMovable const*>(a_Data.m_pSceneLeaf);
        // The cast gives null for a null leaf and for a leaf that is not a CSGMovable, which has
        // no world matrix to read here. The position then stays as oData's constructor left it,
        // and the entity is still spawned.
        if (pNode)
        {
            LwV3d const& roPos = pNode->WorldMatrix().pos;
            oData.m_v3Position = V2V(CVector3(roPos.x, roPos.y, roPos.z));
        }
        oData.m_v3Direction = qCVec3(0.0f, 0.0f, 1.0f);
        // Ties the entity to the K object it stands for: the hook here, the node effect in the
        // other branch. In that other branch it can be null when the caller gave neither.
        oData.m_pKObject = a_Data.m_pHook;
    }
    else
    {
        // Goes through the same V2V conversion as the hook's position, so both branches hand the
        // spawner vectors in the engine's own form. The direction is passed on as given, without
        // being normalized here.
        oData.m_v3Position = V2V(CVector3(a_Data.m_afPosition[0], a_Data.m_afPosition[1], a_Data.m_afPosition[2]));
        oData.m_v3Direction = V2V(CVector3(a_Data.m_afDirection[0], a_Data.m_afDirection[1], a_Data.m_afDirection[2]));
        oData.m_pKObject = a_Data.m_pNodeFx;
    }

    // Undoes the cast made by _qZ4AsMirrorSettings. The type is not checked at run time, so
    // a_pSettings must be a pointer that began as a qCEntitySettings, such as one returned by this
    // host's settings getters.
    qCEntity* const pEntity = pContext->CreateNewEntity(*reinterpret_cast<qCEntitySettings const*>(a_pSettings));
    if (!pEntity)
        return nullptr;
    // Done only once the entity exists, since the spawner takes it by reference. This is the same
    // spawner whose m_oSpawned list DespawnMirrorEntity searches.
    pContext->GrabSpawner().AddSpawnableObject(*pEntity, oData);
    return pEntity;
}

// Looks for the address among the entities the spawner still holds and despawns it only when
// found. A null pointer, a missing context or an entity already gone makes the call do nothing, so
// a hook may call it late, after its level was unloaded. The search is linear in the number of
// spawned entities.
void qCZ4MirrorEntityHost::DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bImmediate)
{
    qCZ4EntitySceneContext* const pContext = _qZ4GrabEntityContext();
    if (!a_pEntity || !pContext)
        return;
    // A level's unload despawns every entity before its hooks stop: an entity
    // the spawner no longer holds was freed, and is only compared, never used.
    qCTNodeList<qCSpawnable, 0> const& roSpawned = pContext->GrabSpawner().m_oSpawned;
    // The loop ends on the list's own IsEnd test, not on a null pointer, and reads GetNext only
    // from nodes that are in the list, never from a_pEntity.
    for (qCSpawnable* p = roSpawned.GetFirst(); !roSpawned.IsEnd(p); p = p->GetNext())
        if (p == a_pEntity)
        {
            // Called through the list's pointer, which is known to be live. The return must follow
            // at once: despawning may unlink the node, and the loop could then no longer rely on
            // its GetNext.
            p->Despawn(a_bImmediate);
            return;
        }
}
void qCZ4MirrorEntityHost::OnLocVarValueModified() { qCZ4Bridge::OnLocVarValueModified(); }

// ---- The game's flow, text boxes and videos ----

void qCZ4MirrorEntityHost::OnRestart() { qCZ4Bridge::OnRestart(); }

void qCZ4MirrorEntityHost::OnPlayerDeath() { qCZ4Bridge::OnPlayerDeath(); }

void qCZ4MirrorEntityHost::FadeOutPlayerDeath() { qCZ4Bridge::FadeOutPlayerDeath(); }

void qCZ4MirrorEntityHost::PlaySpamInputForPotionCombo() { qCZ4Bridge::PlaySpamInputForPotionCombo(); }

void qCZ4MirrorEntityHost::StopSpamInputForPotionCombo() { qCZ4Bridge::StopSpamInputForPotionCombo(); }

// Connects the listener unless an equal call is already there, so a hook may register on every
// activation without being called several times per pause request. A null listener is ignored.
void qCZ4MirrorEntityHost::AddPauseMenuAskCall(IKPauseMenuAskListener* a_pListener)
{
    if (!a_pListener)
        return;
    // Has to be a reference: with a plain auto, the call would be added to a copy and the bridge's
    // signal would never reach the listener.
    auto& roSignal = qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall();
    // A call is identified by its listener and its method together. RemovePauseMenuAskCall builds
    // the same pair, so changing the method in one place means changing it in the other.
    qCTCall1<bool> const oCall(a_pListener, &IKPauseMenuAskListener::OnPauseMenuAskFromPlay);
    // Compares by value, not by address, as oCall is a fresh object each time. With three calls
    // connected and this listener's at index 1, the loop returns at u = 1 and the count stays 3.
    for (unsigned int u = 0; u < roSignal.GetCount(); ++u)
        if (roSignal.m_vCalls[u] == oCall)
            return;
    // Reached only when no equal call was found. The call is built on a plain listener pointer, so
    // the listener has to unregister before it is destroyed.
    roSignal.Add(oCall);
}

void qCZ4MirrorEntityHost::RemovePauseMenuAskCall(IKPauseMenuAskListener* a_pListener)
{
    // One removal is enough, because AddPauseMenuAskCall never leaves two equal calls in the
    // signal.
    if (a_pListener)
        qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall().Remove(
            qCTCall1<bool>(a_pListener, &IKPauseMenuAskListener::OnPauseMenuAskFromPlay));
}

void qCZ4MirrorEntityHost::OnGameManagerMessage(char const* a_szName)
{
    // A null name becomes an empty string and the message is still sent, unlike PlayVideo, which
    // stops on null.
    qCZ4Bridge::OnGameManagerMessage(a_szName ? qCTStr<char>(a_szName) : qCTStr<char>());
}

unsigned qCZ4MirrorEntityHost::GetCurrentDifficultyLvl() { return qCZ4Bridge::GetCurrentDifficultyLvl(); }

void qCZ4MirrorEntityHost::UnlockEverySpawnPoints() { qCZ4Bridge::UnlockEverySpawnPoints(); }
void qCZ4MirrorEntityHost::LaunchEndGameGs() { qCZ4Bridge::LaunchEndGameGs(); }

unsigned qCZ4MirrorEntityHost::GetHeartCount()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    // The base class is named explicitly so that its default is used without virtual dispatch; an
    // unqualified call would enter this override again and recurse without end. The other profile
    // getters that fall back to IKMirrorEntityHost rely on the same form.
    return pProfile ? pProfile->m_uLifeContainers : IKMirrorEntityHost::GetHeartCount();
}

unsigned qCZ4MirrorEntityHost::GetStoredHealth()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_uHealth : IKMirrorEntityHost::GetStoredHealth();
}

unsigned qCZ4MirrorEntityHost::GetStoredShield()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_uShield : IKMirrorEntityHost::GetStoredShield();
}

unsigned qCZ4MirrorEntityHost::GetHighestFuryLevel()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    // The fury level asked for by the game is stored in the profile as the maximum punch level;
    // the time multiplier below is likewise its fight factor.
    return pProfile ? pProfile->m_uMaxPunchLevel : IKMirrorEntityHost::GetHighestFuryLevel();
}

unsigned qCZ4MirrorEntityHost::GetFuryTimeMultiplier()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_uFightFactor : IKMirrorEntityHost::GetFuryTimeMultiplier();
}

bool qCZ4MirrorEntityHost::HasHeroSkill(unsigned a_uSkill)
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    // The order matters: the profile is tested first, then the index, and only then is the array
    // read. With 13 technique items, index 12 is the last one read and 13 gives false.
    return pProfile && a_uSkill < unsigned(qSZ4TechniqueItems::Count) && pProfile->m_abTechnicItems[a_uSkill];
}

void qCZ4MirrorEntityHost::SetAchievementStun10Soldiers() { qCZ4Bridge::SetAchievementStun10Soldiers(); }

unsigned qCZ4MirrorEntityHost::GetProfileUpgrade(unsigned a_uEntry)
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    // The && chain binds tighter than the ?:, so the whole condition chooses between 1 and 0. It
    // reads the same array as HasHeroSkill, answering with a number instead of a bool.
    return pProfile && a_uEntry < unsigned(qSZ4TechniqueItems::Count) && pProfile->m_abTechnicItems[a_uEntry] ? 1u : 0u;
}

unsigned qCZ4MirrorEntityHost::GetProfileSkill(unsigned a_uEntry)
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    // Uses the other array with its own count. With 8 upgrade items, index 8 gives 0 here although
    // GetProfileUpgrade would still read its array at 8, so the two bounds must not be exchanged.
    return pProfile && a_uEntry < unsigned(qSZ4UpgradeItems::Count) && pProfile->m_abUpgradeItems[a_uEntry] ? 1u : 0u;
}

float qCZ4MirrorEntityHost::GetProfileDiveShootBoost()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_fDiveShockScale : IKMirrorEntityHost::GetProfileDiveShootBoost();
}

unsigned qCZ4MirrorEntityHost::GetProfileThrownHitBonusLimit()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_uHitLimit : IKMirrorEntityHost::GetProfileThrownHitBonusLimit();
}

void qCZ4MirrorEntityHost::Achievement_BeatOneSoldier(char const* a_szEnemyName)
{
    // Without a profile the beaten enemy is not counted, and nothing is kept to be added later.
    if (qCZ4Profile* pProfile = qCZ4Bridge::GetZ4Profile())
        pProfile->Achievement_BeatOneSoldier(a_szEnemyName ? qCTStr<char>(a_szEnemyName) : qCTStr<char>());
}

unsigned qCZ4MirrorEntityHost::GetProfileWhipLimit()
{
    qCZ4Profile const* pProfile = qCZ4Bridge::GetZ4Profile();
    return pProfile ? pProfile->m_uWhipLimit : IKMirrorEntityHost::GetProfileWhipLimit();
}

void qCZ4MirrorEntityHost::IncSoldierLaunched()
{
    if (qCZ4Profile* pProfile = qCZ4Bridge::GetZ4Profile())
    {
        pProfile->m_oAchievementProgress.IncSoldierLaunched();
    }
}
void qCZ4MirrorEntityHost::OnPlateformPostLoad() { qCZ4Bridge::OnPlateformPostLoad(); }

void qCZ4MirrorEntityHost::OnFastTravelEvent(IKSerializable* a_pSpawnPoint, int a_iKind)
{
    // This class test is what makes the static_cast further down valid, since that cast checks
    // nothing itself. The null test has to come first because the class is asked of the object.
    if (!a_pSpawnPoint || !a_pSpawnPoint->IsKindOfClass(CKGameSpawnPoint::c_uIdent))
        return;
    // Any other number shows the point, as the hook's own table does.
    qEZ4FastTravelEvent::EType const eEvent =
        a_iKind >= 0 && a_iKind <= static_cast<int>(qEZ4FastTravelEvent::Unlock)
            ? static_cast<qEZ4FastTravelEvent::EType>(a_iKind)
            : qEZ4FastTravelEvent::Show;
    // Numbers from 0 to Unlock pass through as they are. A kind of -1, or one past Unlock, arrives
    // as Show, so the spawn point still gets an event.
    qCZ4Bridge::OnFastTravelEvent(*static_cast<CKGameSpawnPoint const*>(a_pSpawnPoint), eEvent);
}

void qCZ4MirrorEntityHost::OnText2dEnable(CText2d& a_roText) { qCZ4Bridge::OnText2dEnable(a_roText); }
void qCZ4MirrorEntityHost::OnText2dDisable(CText2d& a_roText) { qCZ4Bridge::OnText2dDisable(a_roText); }

void qCZ4MirrorEntityHost::OnText2dSetTextId(IKText2d& a_roText, unsigned a_uTextId)
{
    qCZ4Bridge::OnText2dSetTextId(a_roText, a_uTextId);
}

bool qCZ4MirrorEntityHost::IsTheCurrentVideoFinished() { return qCZ4Bridge::IsTheCurrentVideoFinished(); }

void qCZ4MirrorEntityHost::OnShowSkipButton() { qCZ4Bridge::OnShowSkipButton(); }

void qCZ4MirrorEntityHost::OnHideSkipButton() { qCZ4Bridge::OnHideSkipButton(); }

float qCZ4MirrorEntityHost::PlayVideo(char const* a_szName, CKSekens* a_pSekens)
{
    // Must precede the string's construction, as strlen may not be given a null pointer.
    if (!a_szName)
        return 0.0f;
    return qCZ4Bridge::PlayVideo(qCTStr<char>(a_szName, static_cast<unsigned int>(std::strlen(a_szName))), a_pSekens);
}

void qCZ4MirrorEntityHost::SetReadyForSave(bool a_bReady)
{
    // A request made while there is no play state is dropped, not remembered: a play state created
    // later does not learn of it. The same holds for the video background and message box calls
    // below.
    if (qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState())
        pPlay->SetReadyForSave(a_bReady);
}

void qCZ4MirrorEntityHost::ActiveVideoBackgrnd()
{
    if (qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState())
        pPlay->ActiveVideoBackgrnd();
}

void qCZ4MirrorEntityHost::DeactiveVideoBckgrnd()
{
    if (qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState())
        pPlay->DeactiveVideoBckgrnd();
}

void qCZ4MirrorEntityHost::AllowToShow(bool a_bAllow)
{
    if (qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState())
        pPlay->GetMessageBoxHud().AllowToShow(a_bAllow);
}

void qCZ4MirrorEntityHost::HideAll()
{
    if (qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState())
        pPlay->GetMessageBoxHud().HideAll();
}

// ---- The bridge settings object's answers ----

namespace
{
// The host's opaque settings are the engine's entity settings.
SKMirrorEntitySettings const* _qZ4AsMirrorSettings(qCEntitySettings const* a_pSettings)
{
    // Only the pointer's type changes, so null stays null and the getters can pass a missing
    // answer straight through.
    return reinterpret_cast<SKMirrorEntitySettings const*>(a_pSettings);
}
} // namespace

// Lets a caller tell a missing settings object from one that has no answer, as the getters return
// null in both cases.
bool qCZ4MirrorEntityHost::HasBridgeSettingsGo() { return qCZ4Bridge::GetBridgeSettingsGo() != nullptr; }

SKMirrorEntitySettings const* qCZ4MirrorEntityHost::GetVfxSettingsFromModelName(char const* a_szName)
{
    qCZ4BridgeSettingsGo const* const pSettings = qCZ4Bridge::GetBridgeSettingsGo();
    if (!pSettings)
        return nullptr;
    // A null name is looked up as an empty one. The null test is made twice because the text and
    // its length are separate arguments, and strlen must not see the null.
    qCTStr<char> const sName(a_szName ? a_szName : "", a_szName ? static_cast<unsigned int>(std::strlen(a_szName)) : 0u);
    return _qZ4AsMirrorSettings(pSettings->GetVfxSettingsFromModelName(sName));
}

unsigned qCZ4MirrorEntityHost::GetCurrentNumLevel() { return qCZ4Bridge::GetCurrentNumLevel(); }

SKMirrorEntitySettings const* qCZ4MirrorEntityHost::GetHeroEntitySettings(unsigned a_uHero)
{
    qCZ4BridgeSettingsGo const* const p = qCZ4Bridge::GetBridgeSettingsGo();
    // The null from a missing settings object and the null from the lookup take the same path
    // through the cast. The three getters below follow this pattern.
    return _qZ4AsMirrorSettings(p ? p->GetHeroEntitySettings(a_uHero) : nullptr);
}

SKMirrorEntitySettings const* qCZ4MirrorEntityHost::GetEnemyEntitySettings()
{
    qCZ4BridgeSettingsGo const* const p = qCZ4Bridge::GetBridgeSettingsGo();
    return _qZ4AsMirrorSettings(p ? p->GetEnemyEntitySettings() : nullptr);
}

SKMirrorEntitySettings const* qCZ4MirrorEntityHost::GetBonusEntitySettings(unsigned a_uType)
{
    qCZ4BridgeSettingsGo const* const p = qCZ4Bridge::GetBridgeSettingsGo();
    return _qZ4AsMirrorSettings(p ? p->GetBonusEntitySettings(a_uType) : nullptr);
}

SKMirrorEntitySettings const* qCZ4MirrorEntityHost::GetLockableEntitySettings()
{
    qCZ4BridgeSettingsGo const* const p = qCZ4Bridge::GetBridgeSettingsGo();
    return _qZ4AsMirrorSettings(p ? p->GetLockableEntitySettings() : nullptr);
}

void qCZ4MirrorEntityHost::OnBranchAttachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBone)
{
    qCZ4Bridge::OnBranchAttachChild(a_roBranch, a_roLeaf, a_iBone);
}

void qCZ4MirrorEntityHost::OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf)
{
    qCZ4Bridge::OnBranchDetachChild(a_roBranch, a_roLeaf);
}

void qCZ4MirrorEntityHost::OnGraphicNodeDestroy(CSGLeaf& a_roLeaf) { qCZ4Bridge::OnGraphicNodeDestroy(a_roLeaf); }

void qCZ4MirrorEntityHost::OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    qCZ4Bridge::OnGeometryAddedToNode(a_roNode, a_roGeometry);
}

void qCZ4MirrorEntityHost::OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    qCZ4Bridge::OnGeometryRemovedFromNode(a_roNode, a_roGeometry);
}

bool qCZ4MirrorEntityHost::FindGeomEntryFromName(char const* a_szName, unsigned a_uId, qCResourceRef& a_rOut)
{
    // A null name does not end the search: it goes on as an empty name together with a_uId, and
    // the bridge alone decides the result and what a_rOut holds.
    qCTStr<char> const sName(a_szName ? a_szName : "", a_szName ? static_cast<unsigned int>(std::strlen(a_szName)) : 0u);
    return qCZ4Bridge::FindGeomEntryFromName(sName, a_uId, a_rOut);
}

void qCZ4MirrorEntityHost::OnGeometryLoaded(CGeometry& a_roGeometry) { qCZ4Bridge::OnGeometryLoaded(a_roGeometry); }
void qCZ4MirrorEntityHost::OnGeometryUnloaded(CGeometry& a_roGeometry) { qCZ4Bridge::OnGeometryUnloaded(a_roGeometry); }
void qCZ4MirrorEntityHost::OnCloneLoaded(CClone& a_roClone) { qCZ4Bridge::OnCloneLoaded(a_roClone); }
void qCZ4MirrorEntityHost::OnCloneUnloaded(CClone& a_roClone) { qCZ4Bridge::OnCloneUnloaded(a_roClone); }

void qCZ4MirrorEntityHost::OnAnimatedCloneLoaded(CAnimatedClone& a_roClone)
{
    qCZ4Bridge::OnAnimatedCloneLoaded(a_roClone);
}

void qCZ4MirrorEntityHost::OnAnimatedCloneUnloaded(CAnimatedClone& a_roClone)
{
    qCZ4Bridge::OnAnimatedCloneUnloaded(a_roClone);
}

// Writes both outputs on every path. Without an engine or a main window they are 0 and 0, so a
// caller that computes an aspect ratio has to test the height before dividing.
void qCZ4MirrorEntityHost::GetMainRenderWindowSize(uint32_t& a_rWidth, uint32_t& a_rHeight)
{
    // _GrabPointer gives the address of the engine pointer, so it is the dereferenced value that
    // is tested for null on the next line.
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow const* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    a_rWidth = pWindow ? pWindow->GetPixelSize().m_uX : 0;
    a_rHeight = pWindow ? pWindow->GetPixelSize().m_uY : 0;
}

void qCZ4MirrorEntityHost::SetFirstPadVibration(unsigned a_uState, float a_fValue)
{
    // Taken by reference so that the motor values land in the input module's own pad state. State
    // 0 drives the left motor and 1 the right; with any other state nothing is written. The value
    // is passed on without clamping.
    qCInputPadState& roPad = qCInputModule::GrabFirstPadState();
    if (a_uState == 0)
        roPad.m_oLeftMotor.SetValue(a_fValue);
    else if (a_uState == 1)
        roPad.m_oRightMotor.SetValue(a_fValue);
}

// ---- Sounds, music streams and voices ----

void qCZ4MirrorEntityHost::OnWavLoaded(CKWave& a_roWave) { qCZ4Bridge::OnWavLoaded(a_roWave); }
void qCZ4MirrorEntityHost::OnWavDestroyed(CKWave& a_roWave) { qCZ4Bridge::OnWavDestroyed(a_roWave); }
void qCZ4MirrorEntityHost::OnSoundPlay(CKSound& a_roSound) { qCZ4Bridge::OnSoundPlay(a_roSound); }
void qCZ4MirrorEntityHost::SoundUpdate(CKSound& a_roSound) { qCZ4Bridge::SoundUpdate(a_roSound); }
void qCZ4MirrorEntityHost::OnSoundStop(CKSound& a_roSound) { qCZ4Bridge::OnSoundStop(a_roSound); }
void qCZ4MirrorEntityHost::OnSoundDestroy(CKSound& a_roSound) { qCZ4Bridge::OnSoundDestroy(a_roSound); }
void qCZ4MirrorEntityHost::PauseAllSound() { qCZ4Bridge::PauseAllSound(); }
void qCZ4MirrorEntityHost::ResumeAllSound() { qCZ4Bridge::ResumeAllSound(); }

void qCZ4MirrorEntityHost::OnStreamPlay(CKSoundStream& a_roStream, char const* a_szName)
{
    qCTStr<char> const sName(a_szName ? a_szName : "", a_szName ? static_cast<unsigned int>(std::strlen(a_szName)) : 0u);
    qCZ4Bridge::OnStreamPlay(a_roStream, sName);
}

void qCZ4MirrorEntityHost::StreamUpdate(CKSoundStream& a_roStream) { qCZ4Bridge::StreamUpdate(a_roStream); }
void qCZ4MirrorEntityHost::OnStreamStop(CKSoundStream& a_roStream) { qCZ4Bridge::OnStreamStop(a_roStream); }
void qCZ4MirrorEntityHost::OnStreamPause(CKSoundStream& a_roStream) { qCZ4Bridge::OnStreamPause(a_roStream); }
void qCZ4MirrorEntityHost::OnStreamResume(CKSoundStream& a_roStream) { qCZ4Bridge::OnStreamResume(a_roStream); }
void qCZ4MirrorEntityHost::OnStreamUnload(CKSoundStream& a_roStream) { qCZ4Bridge::OnStreamUnload(a_roStream); }
bool qCZ4MirrorEntityHost::IsStreamFinished(CKSoundStream& a_roStream) { return qCZ4Bridge::IsStreamFinished(a_roStream); }
float qCZ4MirrorEntityHost::GetStreamPosition(CKSoundStream& a_roStream) { return qCZ4Bridge::GetStreamPosition(a_roStream); }
void qCZ4MirrorEntityHost::OnStartVoice(unsigned a_uVoice) { qCZ4Bridge::OnStartVoice(a_uVoice); }
void qCZ4MirrorEntityHost::OnStopVoice(unsigned a_uVoice) { qCZ4Bridge::OnStopVoice(a_uVoice); }
void qCZ4MirrorEntityHost::OnPauseVoice(unsigned a_uVoice) { qCZ4Bridge::OnPauseVoice(a_uVoice); }
void qCZ4MirrorEntityHost::OnResumeVoice(unsigned a_uVoice) { qCZ4Bridge::OnResumeVoice(a_uVoice); }
bool qCZ4MirrorEntityHost::IsVoicePlaying(unsigned a_uVoice) { return qCZ4Bridge::IsVoicePlaying(a_uVoice); }
qC3dSoundInstance* qCZ4MirrorEntityHost::CreateSoundInstance() { return qCZ4Bridge::CreateSoundInstance(); }

void qCZ4MirrorEntityHost::DestroySoundInstance(qC3dSoundInstance* a_pInstance)
{
    qCZ4Bridge::DestroySoundInstance(a_pInstance);
}

bool qCZ4MirrorEntityHost::IsSoundInstancePlaying(qC3dSoundInstance const* a_pInstance)
{
    return qCZ4Bridge::IsSoundInstancePlaying(a_pInstance);
}

// ---- The HUD ----

void qCZ4MirrorEntityHost::UpdateScreenColorization(CColor a_oColor)
{
    qCZ4HudBridge::GetHudCallback()->UpdateScreenColorization(a_oColor);
}

// ---- Levels and sectors ----

void qCZ4MirrorEntityHost::OnLevelStartLoading(int a_iLevel)
{
    // The interface uses a signed level and the bridge an unsigned one. A negative number wraps:
    // with a 32-bit int, -1 arrives as 4294967295.
    qCZ4Bridge::OnLevelStartLoading(static_cast<unsigned int>(a_iLevel));
}

void qCZ4MirrorEntityHost::OnLevelLoaded(unsigned char a_ucLevel) { qCZ4Bridge::OnLevelLoaded(a_ucLevel); }
void qCZ4MirrorEntityHost::OnLevelUnloaded() { qCZ4Bridge::OnLevelUnloaded(); }

void qCZ4MirrorEntityHost::OnSectorChange(unsigned a_uSector)
{
    // Here the conversion runs the other way, unsigned to signed, so a sector of 4294967295
    // reaches the bridge as -1. GetCurrentSector returns a signed number too.
    qCZ4Bridge::OnSectorChange(static_cast<int>(a_uSector));
}

int qCZ4MirrorEntityHost::GetCurrentSector() { return static_cast<int>(qCZ4Bridge::GetCurrentSector()); }

// ---- Node effects' entities ----

namespace
{
// The entity's first effect entity update, an inactive one included.
qCZ4EntityCpntFxEntityUpdate* _qZ4FindFxEntityUpdate(qCSpawnable* a_pEntity)
{
    // The spawnable may be null or of a class other than qCEntity; the cast gives null for both,
    // and the callers need no test of their own before the search.
    qCEntity* const pEntity = dynamic_cast<qCEntity*>(a_pEntity);
    // The false keeps inactive components in the search. Without it, ActivateFxEntity could switch
    // an update off but never find it again to switch it on.
    return pEntity ? pEntity->FindFirstEntityCpntT<qCZ4EntityCpntFxEntityUpdate>(qCHashId(), false) : nullptr;
}
} // namespace

// Tells from the settings alone, before anything is spawned, whether an entity made from them
// would have both an effect component and an effect entity update. One without the other gives
// false, and so do null settings.
bool qCZ4MirrorEntityHost::HasFxEntityComponents(SKMirrorEntitySettings const* a_pSettings)
{
    if (!a_pSettings)
        return false;
    qCEntitySettings const& roSettings = *reinterpret_cast<qCEntitySettings const*>(a_pSettings);
    bool bFx = false, bUpdate = false;
    // Empty slots in the list are skipped. With an effect, a null and an update in that order, bFx
    // is set at u = 0, nothing happens at 1, bUpdate is set at 2, and the answer is true.
    for (unsigned int u = 0; u < roSettings.m_vpCpntSettings.GetLength(); ++u)
        if (qIEntityCpntSettings const* const p = roSettings.m_vpCpntSettings[u])
        {
            // IsKindOf accepts derived settings classes as well as the exact one. The "bFx ||"
            // keeps an earlier match, which a later component of another kind would otherwise
            // overwrite with false.
            bFx = bFx || p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCEntityCpntFxSettings>::ms_pMetaClass);
            bUpdate = bUpdate ||
                      p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCZ4EntityCpntFxEntityUpdateSettings>::ms_pMetaClass);
        }
    return bFx && bUpdate;
}

void qCZ4MirrorEntityHost::ActivateFxEntity(qCSpawnable* a_pEntity, bool a_bOn)
{
    qIEntityCpnt::SafeSetActivateCpnt(_qZ4FindFxEntityUpdate(a_pEntity), a_bOn);
}

void qCZ4MirrorEntityHost::FxEntityImpulse(qCSpawnable* a_pEntity)
{
    // An entity without an effect entity update is left alone. Since the search includes inactive
    // components, the impulse is also sent to an update that is switched off.
    if (qCZ4EntityCpntFxEntityUpdate* const pUpdate = _qZ4FindFxEntityUpdate(a_pEntity))
        pUpdate->MakeFxImpulse();
}

namespace
{
void _qZ4InstallMirrorEntityHost(bool a_bInit)
{
    // One function serves both ends: true installs the host, false installs null. After that,
    // callers must expect IKMirrorEntityHost::Get to return null.
    IKMirrorEntityHost::Install(a_bInit ? &qCZ4MirrorEntityHost::Grab() : nullptr);
}
// Registration happens in this object's constructor during static initialization, so no other code
// has to call the function by name. The Game priority sets its place among the other global
// functions.
qCGlobalFunction _qZ4InstallMirrorEntityHost_GlobFunc(&_qZ4InstallMirrorEntityHost, qSGlobalFunctionPriority::Game);
} // namespace
