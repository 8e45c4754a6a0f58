// The game's free functions, tables and constants, shared by every source of
// the game's engine side: conversions between the two engines' vectors,
// matrices and colours, the scene of a game object, the save folder, the test
// switches of the command line, the localised UI element check, the shop and
// progression tables, the menu colours and the game-object category.
// One definition of each constant for the whole program; nothing here holds
// state beyond the menu colours set once at start-up.
#pragma once

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHash.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec3.h"
#include "Common/Math/qVec4.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Render/qGfxId.h"
#include "K/KBasic/CColor.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CVector3.h"

class qCGameObject;
class qCGoComponent;
class qCUINavigableZone;
class qCUIWindow;
class qCZ4Game;
class qCZ4GameScene;
class qIGameState;

// ---- Conversions: by value, never failing ----
qCVec3 V2V(CVector3 const& a_v);
qCVec3 SafeV2V(CVector3 const& a_v);             // a component that is not a finite number becomes 0
CVector3 IV2V(qCVec3 const& a_v);
qCMatrix4 M2M(CMatrix34 const& a_m);             // the three axes and the position; w column (0, 0, 0, 1)
qCMatrix4 SafeM2M(CMatrix34 const& a_m);         // the same, each copied float through SafeV2V's test
CMatrix34 IM2M(qCMatrix4 const& a_m);            // each row's fourth float 0 (the type flags cleared)
qCColor C2C(CColor const& a_c);                  // each byte / 255, in stored order
qCVec4 C2V(CColor const& a_c);

// ---- Names ----
inline constexpr qCTStr<char> c_sZ4GameName = "Zorb"_qs;
inline constexpr qCTStr<char> c_sZ4DefaultGameKind = "GAM"_qs;   // the kind of the game's languages and texts
inline constexpr qCTStr<char> c_sZ4VideoArchive = "Videos"_qs;

// ---- Menu colours: white until _qZ4InitColorsForPs4 sets them ----
extern qCColor c_cZ4Menu_Disabled;
extern qCColor c_cZ4Menu_Unafordable;
extern qCColor c_cZ4Menu_PostCard_NotOwned;
extern qCColor c_cZ4Menu_Figurine_NotOwned;

// ---- The editor category of the game's own game objects ----
extern qCGameObjectMetaClassCategory const c_oZ4GoMetaClassCategory;   // "Zorb", qIcons::Z4Game

// ---- Libraries kept in the program for their class registrations ----
extern void* g_pForceLoadCinematicGame;             // _qForceLoadCinematicGame's null, stored at static initialisation
extern void* g_pForceLoadPhysicsGame;               // _qForceLoadPhysicsGame's null, likewise
extern void* g_pForceLoadSoundLibGame;              // _qForceLoadSoundLibGame's null, likewise

// ---- Start-up (prioritised init/term functions) ----
void _qZ4InitColorsForPs4(bool a_bInit);            // 1750: the menu colours
void _qZ4SetGoMetaClassCategory(bool a_bInit);      // 0, after every other: "qCZ4...Go" classes still in the default category
void _qZorbBuildInfos(bool a_bInit);                // 3000; these four hold their places and do nothing
void _qZ4SetCrashReportautoInstall(bool a_bInit);   // 20001
void _qZ4Ps4SaveMounterConfigGlobals(bool a_bInit); // 3001
void _qZ4Ps4AchievementConfigGlobals(bool a_bInit); // 3001

// ---- Constants shared by the game, entity, bridge and front-end sources ----
inline constexpr qCTStr<char> c_sNone = "(None)"_qs;
extern qCTString<char> const c_sEntityCpntNoneString;     // an owning copy of c_sNone
inline constexpr qCTStr<char> c_sEventAttack = "ATTACK"_qs;
inline constexpr qCTStr<char> c_sEventAttackHit = "ATTACK_HIT"_qs;
extern qCHashId const c_oFirstFoundId;                    // "(First found)": pickers' special choices
extern qCHashId const c_oManualNameId;                    // "(Manual Name)"
extern qCGfxId const c_oObjectColorParamId;               // "u_objectColor"
extern qCGfxId const c_oGfxIdFakeDirectionnalId;          // "u_FakeDirectionnal"
namespace qZ4dAnims
{
inline constexpr qCTStr<char> JustBoughtItem = "JustBoughtItem"_qs;
inline constexpr qCTStr<char> LifeGaugeDown = "LifeGaugeDown"_qs;
inline constexpr qCTStr<char> LifeGaugeUp = "LifeGaugeUp"_qs;
} // namespace qZ4dAnims

// ---- Tables: the labels by enumeration value; GetLabel answers the empty
// text for an index past the table ----
struct qSZ4ObjectItems
{
    enum EType : int { RoastMeat, FullRoastedHam, ShieldHeart, Consumable_1, Consumable_2, LuckyCharm, Count };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4TechniqueItems
{
    enum EType : int
    {
        PotionTwister, PotionLightning, PotionMonolithRain, Punch, Smash, SCP, Snibbet, Tournoiement, Lance, Fouet,
        Glissade, Pique, MarteauPilon, Count
    };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4UpgradeItems
{
    enum EType : int { Vie1, Vie2, Vie3, Furie1, Furie2, Furie3, DropDeVie, Etourdissement, Count };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4FigurineItems
{
    enum EType : int { First = 0, Count = 23 };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4Grades
{
    enum EType : int { Bronze, Silver, Gold, Count };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4Challenge
{
    enum EType : int { First, Second, Count };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
struct qSZ4CategoryItems
{
    enum EType : int { Object, Technic, Upgrade, Figurine, Postcard, Count };
    static qCTStr<char> GetLabel(unsigned int a_uIndex);
};
// Stages 0 to 5 are the six zones, 6 to 9 the boss stages.
struct qSZ4GameStages
{
    enum EType : int
    {
        Capitale, Venice, Louxor, Kravel, PiratesIsland, MalvusPalace, BossVenice, BossLouxor, BossPiratesIsland,
        BossMalvusPalace, Count
    };
    static unsigned int GetGameStageId(qCTStr<char> const& a_rsShortName);   // case-sensitive; Count when none
    static qCTStr<char> GetGameStageShortName(unsigned int a_uStage);
    static bool IsZoneDebug(unsigned int a_uStage) { return a_uStage > 5; }
};

extern qCTStr<char> const c_asZ4ObjectLabels[qSZ4ObjectItems::Count];
extern qCTStr<char> const c_asZ4TechnicsLabels[qSZ4TechniqueItems::Count];
extern qCTStr<char> const c_asZ4UpgradesLabels[qSZ4UpgradeItems::Count];
extern qCTStr<char> const c_asZ4FigurinesLabels[qSZ4FigurineItems::Count];
extern qCTStr<char> const c_asZ4GradeLabels[qSZ4Grades::Count];
extern qCTStr<char> const c_asZ4ChallengeLabels[qSZ4Challenge::Count];
extern qCTStr<char> const c_asZ4CategoryLabels[qSZ4CategoryItems::Count];
extern qCTStr<char> const c_asZ4GameStageShortName[qSZ4GameStages::Count];

// Only the upgrades are registered with reflection; the others keep their
// registration forms, which nothing calls.
template <> inline constexpr unsigned int qTEnumClassId<qSZ4UpgradeItems::EType> = 261416001;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4UpgradeItems::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4Challenge::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4CategoryItems::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4ObjectItems::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4TechniqueItems::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4FigurineItems::EType*);
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4GameStages::EType*);

// ---- Access ----
qCZ4GameScene& qZ4GetScene(qCGameObject const& a_roGo);   // the object must be in the game's scene

// The game the object, component or state belongs to; it must belong to the game's own.
qCZ4Game& qZ4GetGame(qCGameObject const& a_roGo);
qCZ4Game& qZ4GetGame(qCGoComponent const& a_roComponent);
qCZ4Game& qZ4GetGame(qIGameState const& a_roState);

// A menu's frame with the game's menu keys, on a zone with registered
// elements (nothing otherwise): each direction (up, down, left, right; tabs:
// previous and next move left and right) whose action was just struck moves
// the focus when the zone can go that way, the stroke taken; then, unless
// the zone presses on selection, a just struck validate presses the focused
// game button.
void qZ4UpdateMenuNavigation(qCZ4Game& a_roGame, qCUINavigableZone& a_roZone);
void qZ4UpdateTabNavigation(qCZ4Game& a_roGame, qCUINavigableZone& a_roZone);

// Cleared, then the executable's folder followed by "_Save/".
void qZ4GetRootSaveDirectory(qCTString<char>& a_rsOut);

// ---- Test switches of the command line ----
// The decimal number after "-autolevel=" (text that is no number reads 0);
// -1 without the switch or when the number does not fit an int.
int qZ4GetAutoLevel();
qCTString<char> qZ4GetDebugSpawnPoint();   // the text after "-spawnpoint=", empty without it

// Among the window's descendants, for each language of the game kind: the
// child "<id>.LOC=<symbol>" of the current language is shown, the others are
// hidden at once; the element <id> itself is shown when the current language
// has no such child and hidden at once otherwise.
void qZ4CheckLocalizedUiElement(qCUIWindow& a_roWindow, qCTStr<char> const& a_rsId);

// The boolean "SCEE" of the engine settings' section "PS4"; true when absent.
bool IsVersionPs4SCEE();
