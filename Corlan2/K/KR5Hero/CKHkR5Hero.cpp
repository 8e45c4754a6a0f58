/*
 * Runs the game's hero on top of the hero base: its level record, its run state, its frame, and
 * its answers to messages and queries. Loading and saving share one walk, SerializeRecord, which
 * is given a reader or a writer with the same calls, so the field order stands in one place. Start
 * goes through Restart, and Restart and the last Unlock both reach InitializeDatas. Update runs
 * the hero's own managers between two rounds of clearing flags, with the base's update after them.
 * Many queries are decided by the fight step alone.
 */
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"

#include <cstring>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
// The shock waves as the record stores them: 2, 1, 4, 5, 3.
constexpr unsigned c_auR5ShockWaveFileOrder[CKHkR5Hero::c_uShockWaveCount] = {1, 0, 3, 4, 2};

// Reading side of the record walk: every field on its own, so the first
// short read ends the load.
class CR5HeroReader
{
public:
    explicit CR5HeroReader(IKFile* a_pFile) : m_pFile(a_pFile) {}
    // Known at compile time, so the parts of the walk that derive values from the file drop out of
    // the saving version.
    static constexpr bool c_bLoading = true;
    bool Bytes(void* a_pData, unsigned a_uSize) { return KFileReadExact(m_pFile, a_pData, a_uSize); }
    bool Object(IKSerializable& a_rObject) { return a_rObject.Load(m_pFile, eSerializationLevel) == 1; }
    template <class T>
    bool Reference(T*& a_rpOut, unsigned a_uIdent)
    {
        return KReadReferenceOfKind(m_pFile, a_rpOut, a_uIdent, false);
    }

private:
    IKFile* m_pFile;
};

// Writing side of the same walk. It must offer the same calls as the reader, or SerializeRecord no
// longer compiles for both.
class CR5HeroWriter
{
public:
    explicit CR5HeroWriter(IKFile* a_pFile) : m_pFile(a_pFile) {}
    static constexpr bool c_bLoading = false;
    // A short write counts as a failure, just as a short read does.
    bool Bytes(void const* a_pData, unsigned a_uSize) { return m_pFile->Write(a_pData, a_uSize) == a_uSize; }
    bool Object(IKSerializable& a_rObject) { return a_rObject.Save(m_pFile, eSerializationLevel) == 1; }
    template <class T>
    bool Reference(T*& a_rpObject, unsigned)
    {
        // The ident is left unnamed because only reading has a kind to check.
        return KWriteReference(m_pFile, a_rpObject);
    }

private:
    IKFile* m_pFile;
};

template <class TIO>
bool SerializeR5Impulse(TIO& a_IO, SHeroImpulse& a_r)
{
    return a_IO.Bytes(&a_r.m_fHorizontalSpeed, 4) && a_IO.Bytes(&a_r.m_fVerticalSpeed, 4) &&
           a_IO.Bytes(&a_r.m_fDeceleration, 4);
}
template <class TIO>
bool SerializeR5Hit(TIO& a_IO, SR5HeroEnemyHitProperties& a_r)
{
    // Nine bytes in the file. The struct is written field by field because padding would make it
    // longer in memory.
    return a_IO.Bytes(&a_r.m_fKnockBack1, 4) && a_IO.Bytes(&a_r.m_fKnockBack2, 4) && a_IO.Bytes(&a_r.m_u8Damage, 1);
}
template <class TIO>
bool SerializeR5Floats(TIO& a_IO, float* a_pFirst, unsigned a_uCount)
{
    // The floats must lie side by side in memory from a_pFirst on. After a failure those already
    // read keep their new values.
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        if (!a_IO.Bytes(a_pFirst + i, 4))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

CKHkR5Hero::CKHkR5Hero() : m_pOutlet(CKR5ComboOutlet::Services()) {}
CKHkR5Hero::~CKHkR5Hero() = default;

// Derives the extra damage of fury levels 2 and 3 from the punch damage, a quarter and a half,
// rounded down. Level 2 gives at least 1 and level 3 always more than level 2. Damage 8 gives 2
// and 4; damage 3 gives 1 and 2; damage 0 also gives 1 and 2.
void CKHkR5Hero::ComputeFuryBonuses(uint8_t a_u8Damage, uint8_t& a_ru8Level2, uint8_t& a_ru8Level3)
{
    unsigned const uQuarter = unsigned(a_u8Damage) / 4;
    a_ru8Level2 = uint8_t(uQuarter < 1 ? 1 : uQuarter);
    unsigned const uHalf = unsigned(a_u8Damage) / 2;
    // For damage 2 or 3 the half is 1, the same as level 2, and for 0 or 1 it is 0; in both cases
    // level 3 becomes level 2 plus one. The largest damage, 255, gives 63 and 127, so the casts
    // lose nothing.
    a_ru8Level3 = uHalf == 0 || uHalf == a_ru8Level2 ? uint8_t(a_ru8Level2 + 1) : uint8_t(uHalf);
}

template <class TIO>
bool CKHkR5Hero::SerializeRecord(TIO& a_IO)
{
    // The statements below are the file format: moving one shifts all fields after it, for loading
    // and saving alike. The walk stops at the first failure and does not undo what it has already
    // read.
    SR5HeroRecord& r = m_Record;
    // Fields 1 to 10.
    for (uint8_t* pu8 : {&r.bPunchAllowed, &r.bPunchRecovery, &r.bCatchAllowed, &r.bFrontShootAllowed,
                         &r.bSmashAllowed, &r.bDiveShootAllowed, &r.bPowerHammerAllowed, &r.bBiteAllowed,
                         &r.au8Unused[0], &r.au8Unused[1]})
    {
        // The two unused bytes are walked like the others: they hold their place in the file, and
        // a save gives back what was loaded.
        if (!a_IO.Bytes(pu8, 1))
        {
            return false;
        }
    }
    // 11 to 15.
    for (SHeroImpulse* p : {&r.sPunchImpulse, &r.sFrontShootImpulse, &r.sUnusedImpulse, &r.sDiveShootImpulse,
                            &r.sDiveShootBounceImpulse})
    {
        if (!SerializeR5Impulse(a_IO, *p))
        {
            return false;
        }
    }
    // 16, with the fury bonuses derived from its damage.
    if (!SerializeR5Hit(a_IO, r.sPunchHit))
    {
        return false;
    }
    // The bonuses are not in the file, so they are worked out again at each load, once the damage
    // they depend on has been read.
    if constexpr (TIO::c_bLoading)
    {
        ComputeFuryBonuses(r.sPunchHit.m_u8Damage, ui8FuryLevel2Bonus, ui8FuryLevel3Bonus);
    }
    // 17 to 23.
    for (SR5HeroEnemyHitProperties* p : {&r.sFrontShootHit, &r.sFrontShootShieldHit, &r.sDiveShootHit,
                                         &r.sDiveShootShieldHit, &r.sFlamingRoundBashHit, &r.sShockWaveHit,
                                         &r.sSecondShockWaveHit})
    {
        if (!SerializeR5Hit(a_IO, *p))
        {
            return false;
        }
    }
    // 24, 25.
    for (SR5HeroPunchProperties& punch : r.asPunchLevel)
    {
        if (!a_IO.Bytes(&punch.m_fAnimSpeedBonus, 4) || !a_IO.Bytes(&punch.m_fSoundPitch, 4))
        {
            return false;
        }
        if constexpr (TIO::c_bLoading)
        {
            // Neither value is stored in the file: a bonus of 0.5 is kept as 0.5 and 0.25.
            punch.m_fBonusCopy = punch.m_fAnimSpeedBonus;
            punch.m_fHalfBonus = punch.m_fAnimSpeedBonus * 0.5f;
        }
    }
    for (SR5HeroVibrationProperties& vibration : r.asVibration)
    {
        // Seven bytes for each entry, three single bytes and then the float, with no padding
        // between them.
        if (!a_IO.Bytes(&vibration.m_u8On, 1) || !a_IO.Bytes(&vibration.m_u8Motor1, 1) ||
            !a_IO.Bytes(&vibration.m_u8Motor2, 1) || !a_IO.Bytes(&vibration.m_fDuration, 4))
        {
            return false;
        }
    }
    // 26 to 57, the dive-shoot copies, 58 to 75.
    float* const pfTuning = &r.t.fPunchChainWindow;
    // Both ends count, so this is 32 floats. The walk runs by pointer from fPunchChainWindow, so
    // the tuning members must stay floats, side by side and in file order.
    constexpr unsigned c_uToField57 = 57 - 26 + 1;
    if (!SerializeR5Floats(a_IO, pfTuning, c_uToField57))
    {
        return false;
    }
    if constexpr (TIO::c_bLoading)
    {
        // These are copies made at load time; a later change to the tuning does not reach them.
        fDiveShootRadius = r.t.fDiveShootValue;
        fDiveShootHeight = r.t.fDiveShootAttackRadius;
    }
    // The remaining 18 of the 50 floats, fields 58 to 75, starting right behind the first 32.
    if (!SerializeR5Floats(a_IO, pfTuning + c_uToField57, 50 - c_uToField57))
    {
        return false;
    }
    // 76 to 89.
    uint8_t* const pu8Bytes = &r.b.ui8PunchAngle;
    // The loop covers the whole struct, so each of its members must be a single byte, and adding
    // one changes the file format.
    for (unsigned i = 0; i < sizeof r.b; ++i)
    {
        if (!a_IO.Bytes(pu8Bytes + i, 1))
        {
            return false;
        }
    }
    // 90 to 100.
    if (!a_IO.Object(FireBallFx))
    {
        return false;
    }
    // The first wave in the file belongs to aShockWaveFx[1] and the last to aShockWaveFx[2]. The
    // same table serves the save, so a loaded file is written back in its own order.
    for (unsigned uIndex : c_auR5ShockWaveFileOrder)
    {
        if (!a_IO.Object(aShockWaveFx[uIndex]))
        {
            return false;
        }
    }
    for (CKCameraQuakeDatas& quake : aCameraQuake)
    {
        if (!a_IO.Object(quake))
        {
            return false;
        }
    }
    for (CKExplosionFxData& explosion : aExplosionFx)
    {
        if (!a_IO.Object(explosion))
        {
            return false;
        }
    }
    // The last field of the record, so a load gets here only when all the others were read.
    return a_IO.Reference(pSoundDictionary, CKSoundDictionaryID::c_uIdent);
}

int CKHkR5Hero::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHkHero::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Only the level type carries the game's own record; for the others the base's part is
    // everything.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return LoadR5Record(a_pFile);
}

// Reads the game's part alone, from where the base's load left the file. When it fails, the plain
// values read so far stay in m_Record, so the hero must not be used.
int CKHkR5Hero::LoadR5Record(IKFile* a_pFile)
{
    CR5HeroReader reader(a_pFile);
    if (!SerializeRecord(reader))
    {
        // Clears the reference, so that a hero whose load failed points to no dictionary.
        pSoundDictionary = nullptr;
        return 0;  // the loader reports the file as corrupted
    }
    return 1;
}

int CKHkR5Hero::SaveR5Record(IKFile* a_pFile)
{
    CR5HeroWriter writer(a_pFile);
    return SerializeRecord(writer) ? 1 : 0;
}

int CKHkR5Hero::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHkHero::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return SaveR5Record(a_pFile);
}

// The base's answer is not passed on: this always reports success.
int CKHkR5Hero::RecursiveRegistration(ESerializationType a_eType)
{
    IKHkHero::RecursiveRegistration(a_eType);
    return 1;
}

int CKHkR5Hero::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkHero::GetInfo(a_pInfo, a_eType);
    // Narrows the base's answer to three values: 2 stays 2, 0 stays 0 and anything else becomes 1.
    return iBase == 2 ? 2 : iBase != 0 ? 1 : 0;
}

void CKHkR5Hero::Destroy()
{
    // The effect data below are members and not allocations, so they are emptied here and not
    // deleted.
    IKHkHero::Destroy();
    FireBallFx.Destroy();
    for (CKShockWaveFxData& wave : aShockWaveFx)
    {
        wave.Destroy();
    }
    for (CKCameraQuakeDatas& quake : aCameraQuake)
    {
        quake.Destroy();
    }
    for (CKExplosionFxData& explosion : aExplosionFx)
    {
        explosion.Destroy();
    }
}

SKMirrorEntitySettings const* CKHkR5Hero::GetMirrorEntitySettings() const
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // Null when no host is installed, so callers must check the result.
    return pHost ? pHost->GetHeroEntitySettings(m_u8HeroIndex) : nullptr;
}

// ---- Life cycle ----

void CKHkR5Hero::Start()
{
    IKHkHero::Start();
    // Forgotten, not released: Restart below releases whatever these pointers hold, and at a start
    // they may not hold anything of this run.
    pFireBallFx = nullptr;
    for (IKFx*& pFx : apShockWaveFx)
    {
        pFx = nullptr;
    }
    Restart();
}

// Puts the hero back to its starting state in the middle of a run, when effects may still be held.
void CKHkR5Hero::Restart()
{
    IKHkHero::Restart();
    // Must come before InitializeDatas, which sets the same pointers to null: the other way round
    // the effects would never be given back.
    ReleaseHeldEffects();
    InitializeDatas(true);
    CameraModeManager(nullptr);
}

// Resets the run state, both for a restart and after the last unlock. It calls InitializeBoundings
// and tells the game manager only at the end, when the hero's own fields are settled.
void CKHkR5Hero::InitializeDatas(bool a_bRestart)
{
    IKHkHero::InitializeDatas(a_bRestart);
    pFightTarget = nullptr;
    pPreviousFightTarget = nullptr;
    pThrownEnemy = nullptr;
    pPunchContactEnemy = nullptr;
    pSentEnemy = nullptr;
    pSendTarget = nullptr;
    pStonedEnemy = nullptr;
    // Only drops the pointers. A caller that still holds effects has to release them first, as
    // Restart does.
    pFireBallFx = nullptr;
    for (IKFx*& pFx : apShockWaveFx)
    {
        pFx = nullptr;
    }
    // A time far in the past, so that nothing seems to have just happened: at clock 0 the last
    // punch is already 1000 units old.
    fLastPunchTime = -1000.0f;
    fFuryTime = -1000.0f;
    fHoldStartTime = -1000.0f;
    fHoldAnimSpeed = 1.0f;
    fHoldHitTime = -1000.0f;
    // Comes from the loaded record, so the record must have been read before the first reset.
    fHoldDuration = m_Record.t.fHoldDurationStart;
    fDiveStartHeight = 0.0f;
    fLeaderFightTime = -1000.0f;
    fPreviousYaw = 0.0f;
    fBiteTime = -1000.0f;
    ui8PunchIndex = 0;
    ui8FuryLevel = 0;
    ui8PreviousFuryLevel = 0;
    ui8FuryHits = 0;
    ui8WhipCount = 0;
    ui8ActiveTrail = c_u8NoTrail;
    pShowBeacon = nullptr;
    ui32ActionFlags = 0;
    ui32FightFlags = 0;
    InitializeBoundings();
    // Passes the reset on, so that the game manager does not keep a punch level the hero no longer
    // has.
    NotifyPunchLevel(0, 0.0f);
}

// The level's potion group, through the game's game manager; null without one.
IKR5LevelPotion* CKHkR5Hero::LevelPotion()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The cast is unchecked, so the ident test before it is what makes it valid; a null manager
    // ends the && first.
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent)
               ? static_cast<CKR5GameManager*>(pManager)->GetLevelPotion()
               : nullptr;
}

void CKHkR5Hero::Lock()
{
    int32_t const i32Before = m_i32LockCount;
    // With a negative count the lock only climbs back towards zero: from -1 to 0 nothing is
    // locked, so neither the base, the effects nor the potion hear of it.
    if (i32Before < 0)
    {
        ++m_i32LockCount;
        return;
    }
    // The base counts the lock itself.
    IKHkHero::Lock();
    LockFX();
    if (IKR5LevelPotion* pPotion = LevelPotion())
    {
        pPotion->PausePotion();
    }
}

void CKHkR5Hero::Unlock()
{
    // Read before the unlock changes the count, because the test at the end asks what it was.
    int32_t const i32Before = m_i32LockCount;
    IKHook::Unlock();
    if (IKR5LevelPotion* pPotion = LevelPotion())
    {
        pPotion->ResumePotion();
    }
    // True for the last lock only: going from 1 to 0 resets the hero, while from 2 to 1 it stays
    // locked and keeps its state.
    if (i32Before <= 1)
    {
        InitializeDatas(false);
    }
}

void CKHkR5Hero::NotifyPunchLevel(unsigned a_uLevel, float a_fRatio)
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // With no game manager, or one of another kind, the notice is simply dropped.
    if (CKR5GameManager* pGame = KReferenceOfKind<CKR5GameManager>(pManager, CKR5GameManager::c_uIdent))
    {
        pGame->ExtNotifyPunchLevel(a_uLevel, a_fRatio);
    }
}

void CKHkR5Hero::ReportStun10Soldiers()
{
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->SetAchievementStun10Soldiers();
    }
}

// ---- Frame ----

IKHkEnemy* const* CKHkR5Hero::GetEnemiesList()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The enemy group is looked for in the first level object slot, and its ident is checked
    // before the cast.
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[0] : nullptr;
    // Asked by every hero every frame: the class ident is the kind test, no
    // run-time type search.
    return pObject && pObject->IsKindOfClass(CKGrpR5Enemy::c_uIdent)
               ? static_cast<CKGrpR5Enemy*>(pObject)->GetEnemiesList()
               : nullptr;
}

IKHkMeca* const* CKHkR5Hero::GetLockableMecasList()
{
    CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup();
    return pGroup ? pGroup->m_ppLockableMecas : nullptr;
}

// Counts the game's enemies that are in the stone state and reports once there are enough. The
// list ends with a null entry; a null list means there is no enemy group.
void CKHkR5Hero::CheckStunnedAchievement()
{
    IKHkEnemy* const* ppEnemy = GetEnemiesList();
    if (!ppEnemy)
    {
        return;
    }
    unsigned uStunned = 0;
    // Stops one above the threshold, since the test below only asks for at least that many.
    for (; *ppEnemy && uStunned <= c_uStunnedForAchievement; ++ppEnemy)
    {
        // The class ident is the kind test: no run-time type search per enemy.
        IKHkEnemy const* pEnemy = *ppEnemy;
        if (pEnemy->IsKindOfClass(CKHkR5Enemy::c_uIdent) &&
            static_cast<CKHkR5Enemy const*>(pEnemy)->ExtIsInStoneState())
        {
            ++uStunned;
        }
    }
    if (uStunned >= c_uStunnedForAchievement)
    {
        // Nothing here remembers the report, so it is repeated each frame while enough enemies
        // stay in stone.
        ReportStun10Soldiers();
    }
}

void CKHkR5Hero::Update(IKTime* a_pTime)
{
    // 1.
    ui32FightFlags &= ~c_u32FightClearedAtStart;
    ui32ActionFlags &= ~c_u32ActionClearedAtStart;
    // Taken before anything in this frame can turn the hero, so it is the heading the last frame
    // ended with.
    fPreviousYaw = GetHeading();
    // 2 to 4.
    UpdateDynamic(a_pTime);
    UpdateFight(a_pTime);
    VibrationManager(a_pTime);
    CameraModeManager(a_pTime);
    TimeScaleManager(a_pTime);
    KGLObjectVisibilityManager(a_pTime);
    // 5.
    IKHkHero::Update(a_pTime);
    // 6.
    ui32ActionFlags &= ~c_u32ActionClearedAtEnd;
    // Tested after the base's update, so it goes by the in-air bit that update left. The bounce
    // mark outlasts the frame while the hero is airborne and is cleared on the ground.
    if (!(m_u32DynamicFlags & eDynInAir))
    {
        ui32ActionFlags &= ~c_u32ActionDiveBounced;
    }
    // Cleared last, so these bits can be seen by all the managers and by the base's update.
    ui32FightFlags &= ~c_u32FightClearedAtEnd;
    // 7.
    CheckStunnedAchievement();
}

// ---- Messages ----

unsigned CKHkR5Hero::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    // The base always gets the message first, even when the hero handles it too; its answer is
    // merged with the hero's at the end.
    unsigned const uBase = IKHkHero::MessageProc(a_u16Id, a_pData);
    bool bTaken = false;
    bool bHitWithoutData = false;
    switch (a_u16Id)
    {
    case c_u16MsgHitQuery:
    case c_u16MsgHitDescription:
        if (!a_pData)
        {
            // Kept apart from "not taken", because CombineMessageAnswers is told about both.
            bHitWithoutData = true;
            break;
        }
        SetEnemyHitProperties(static_cast<SHitProperties*>(a_pData));
        bTaken = true;
        break;
    case c_u16MsgR5HitDescription:
        if (!a_pData)
        {
            bHitWithoutData = true;
            break;
        }
        SetR5EnemyHitProperties(static_cast<SR5EnemyHitProperties*>(a_pData));
        bTaken = true;
        break;
    case c_u16MsgMonolithCrash1:
    case c_u16MsgMonolithCrash2:
        // Without a position there is nothing to crash: answered like a hit
        // without data.
        bHitWithoutData = !a_pData;
        // Without data the combo is not even asked for. With data but no such combo the message is
        // neither taken nor marked as lacking data.
        if (CKR5ComboMonolithRainData* pRain = a_pData ? GetComboMonolithRain() : nullptr)
        {
            CVector3 vAt;
            // The sender must supply at least a whole CVector3; the bytes are copied, so the data
            // need not be an object of that type.
            std::memcpy(static_cast<void*>(&vAt), a_pData, sizeof vAt);
            pRain->MonolithCrash(vAt, m_pHeroGroup);
            bTaken = true;
        }
        break;
    default:
        break;
    }
    return CombineMessageAnswers(uBase, bTaken, bHitWithoutData);
}

// ---- Queries ----

bool CKHkR5Hero::ChildIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const
{
    // A held hero refuses all priorities, even those that the default case would grant.
    if (m_u32ControlFlags & eCtrlHeld)
    {
        return false;
    }
    bool const bImpact = m_u32DynamicFlags & eDynImpact;
    switch (uint32_t(a_ePriority))
    {
    case c_u32PriorityIdle:
        return m_u8FightStep == 0 && !bImpact;
    case c_u32PriorityNoHold:
        // Steps 5 to 7 are the ones in which an enemy is in hand, so this priority refuses those
        // on top of what the next one refuses.
        return !bImpact && !ExtIsUnderCombo() && !(m_u8FightStep >= 5 && m_u8FightStep <= 7);
    case c_u32PriorityNoCombo:
        return !bImpact && !ExtIsUnderCombo();
    default:
        // Any other priority takes control even during an impact or a combo.
        return true;
    }
}

bool CKHkR5Hero::ChildTestImpactFlag()
{
    // Both bits are needed: a hero that is only in the air, or only hit, does not pass. State bit
    // 9 then rules it out again.
    return (m_u32DynamicFlags & (eDynInAir | eDynImpact)) == (eDynInAir | eDynImpact) &&
           !(m_u32StateFlags & (1u << 9));
}

uint8_t CKHkR5Hero::ChildTestTrackLeadMode()
{
    // The base's version is called on purpose: the fight step is a base field, so the leader's
    // kind does not matter.
    IKHkHero const* pLeader = IKHkHero::GetLeaderHook();
    return pLeader && pLeader->m_u8FightStep != 0 ? 1 : 0;
}

uint16_t CKHkR5Hero::GroundDontLandMask() const
{
    // Each mask contains the one before: bit 16 always, step 9 adds 32 for 48, and step 10 adds 64
    // for 112.
    return m_u8FightStep == 10 ? 112 : m_u8FightStep == 9 ? 48 : 16;
}

void CKHkR5Hero::GetChildTargetPosition(STargetPosition* a_pTarget) const
{
    if (a_pTarget)
    {
        CVector3 const vPosition = ExtGetPos();
        // Only the position at the front of the struct is written; the rest of it stays as the
        // caller left it.
        std::memcpy(static_cast<void*>(a_pTarget), &vPosition, sizeof vPosition);
    }
}

// Steps 18 to 24 cover the three combos below without a gap: 18 and 19, 20 to 22, 23 and 24. A new
// combo step has to be added in both places.
bool CKHkR5Hero::ExtIsUnderCombo() const { return m_u8FightStep >= 18 && m_u8FightStep <= 24; }

bool CKHkR5Hero::ExtIsUnderSpecificCombo(uint8_t a_u8Combo) const
{
    switch (a_u8Combo)
    {
    case 0:
        return m_u8FightStep == 18 || m_u8FightStep == 19;
    case 1:
        return m_u8FightStep >= 20 && m_u8FightStep <= 22;
    case 2:
        return m_u8FightStep == 23 || m_u8FightStep == 24;
    default:
        return false;
    }
}

bool CKHkR5Hero::ExtHasEnemyInHand() const
{
    // Step 13 also counts as having an enemy in hand, although it lies outside the hold steps 5 to
    // 7.
    return (m_u8FightStep >= 5 && m_u8FightStep <= 7) || m_u8FightStep == 13;
}

bool CKHkR5Hero::ExtIsTrackerLost() const
{
    // The base keeps a lost follower's state in its teleport-behind-camera mark.
    return !IsLeader() && (m_u32StateFlags & eStateTeleportBehindCamera);
}

CKHkR5Hero* CKHkR5Hero::GetLeaderHook() const
{
    // Gives null both when there is no leader and when the leader is not this game's hero.
    return KReferenceOfKind<CKHkR5Hero>(IKHkHero::GetLeaderHook(), c_uIdent);
}

void CKHkR5Hero::ExtActivateTrailFx(uint8_t a_u8Index, bool a_bOn)
{
    // The count comes from the group, so an index it does not list is ignored and never reaches
    // the trail array.
    if (a_u8Index >= GroupCount(&IKGrpHero::GetChildNumberOfTrails) || !m_ppTrails)
    {
        return;
    }
    SwitchTrail(a_u8Index, a_bOn);
    ui8ActiveTrail = a_bOn ? a_u8Index : c_u8NoTrail;
}

// Asks the path finding whether this hero can walk to a point, and also back again if a_bBothWays
// is set. Without the service, or for a point in no node, the answer is no.
bool CKHkR5Hero::ExtIsPointReachable(CVector3 const& a_vPoint, bool a_bBothWays, int16_t a_i16NodeHint)
{
    CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!pService)
    {
        return false;
    }
    CPFPoint point;
    point.m_vPosition = a_vPoint;
    CKPFGraphNode const* pOwn = pService->GetNode(m_PFPoint.m_i16NodeIndex);
    // A point inside the hero's own node takes over that node's index, which saves the search. Any
    // hint other than -1 skips this short cut.
    if (a_i16NodeHint == -1 && pOwn && pOwn->m_Area.IsInside(a_vPoint))
    {
        point.m_i16NodeIndex = m_PFPoint.m_i16NodeIndex;
    }
    else if (!pService->UpdateGraphNodeIndex(point))
    {
        return false;
    }
    if (!pService->IsPathWalkableInGraph(m_PFPoint, point, m_PFCharacter))
    {
        return false;
    }
    // The way back is a question of its own, with start and end exchanged; it is asked only once
    // the way there is known to be walkable.
    return !a_bBothWays || pService->IsPathWalkableInGraph(point, m_PFPoint, m_PFCharacter);
}

void CKHkR5Hero::ReleaseHeldEffects()
{
    // The waves of the fourth and fifth fields first, then the first three.
    for (unsigned uIndex : {3u, 4u, 0u, 1u, 2u})
    {
        if (apShockWaveFx[uIndex])
        {
            m_pOutlet->ReleaseEffect(apShockWaveFx[uIndex], this);
            // Set to null at once, so a second call finds nothing left to release.
            apShockWaveFx[uIndex] = nullptr;
        }
    }
    if (pFireBallFx)
    {
        m_pOutlet->ReleaseEffect(pFireBallFx, this);
        pFireBallFx = nullptr;
    }
}

float CKHkR5Hero::ProfileDiveShootBoost()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    // 1.0 leaves a value multiplied by it unchanged, so without a host there is no boost.
    return pHost ? pHost->GetProfileDiveShootBoost() : 1.0f;
}
