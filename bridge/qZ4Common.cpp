// The game's free functions, tables and constants, and the start-up functions
// that set the menu colours and the editor category of the game's objects.
#include "bridge/qZ4Common.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Common/CinematicGame/qCinematicGame.h"
#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameState.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/SoundLibGame/qSoundLibGameCommon.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"

// ---- Conversions ----

namespace
{
// A float is kept only when it is a number within the float range.
float _qZ4Finite(float a_f)
{
    // A NaN fails both comparisons and an infinity fails one of them, so each becomes 0. The
    // bounds are the largest finite float, which itself is kept.
    return a_f >= -3.4028235e38f && a_f <= 3.4028235e38f ? a_f : 0.0f;
}

// M2M and SafeM2M share this body and differ only in the filter, which is a template argument and
// so is fixed at compile time.
template <float (*Filter)(float)>
qCMatrix4 _qZ4M2M(CMatrix34 const& a_m)
{
    // The order of this list decides the layout: right, up and at become rows 0 to 2, and pos
    // becomes row 3.
    LwV3d const* const apRows[4] = {&a_m.right, &a_m.up, &a_m.at, &a_m.pos};
    qCMatrix4 m;
    for (unsigned int r = 0; r < 4; ++r)
    {
        m.m_af[r][0] = Filter(apRows[r]->x);
        m.m_af[r][1] = Filter(apRows[r]->y);
        m.m_af[r][2] = Filter(apRows[r]->z);
        // The source's fourth words are not read. The last column is always 0, 0, 0, 1, which
        // makes the result a plain affine matrix whatever they hold.
        m.m_af[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

float _qZ4Same(float a_f) { return a_f; }
} // namespace

qCVec3 V2V(CVector3 const& a_v) { return {a_v.x, a_v.y, a_v.z}; }

// Each component is judged alone: (NaN, 2, 3) becomes (0, 2, 3).
qCVec3 SafeV2V(CVector3 const& a_v) { return {_qZ4Finite(a_v.x), _qZ4Finite(a_v.y), _qZ4Finite(a_v.z)}; }

CVector3 IV2V(qCVec3 const& a_v) { return {a_v.m_fX, a_v.m_fY, a_v.m_fZ}; }

qCMatrix4 M2M(CMatrix34 const& a_m) { return _qZ4M2M<&_qZ4Same>(a_m); }

qCMatrix4 SafeM2M(CMatrix34 const& a_m) { return _qZ4M2M<&_qZ4Finite>(a_m); }

// Undoes M2M for affine matrices only. The fourth column is not read, so a projection put through
// here loses that part.
CMatrix34 IM2M(qCMatrix4 const& a_m)
{
    CMatrix34 m;   // all 64 bytes zero: the rows' fourth words stay 0
    LwV3d* const apRows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (unsigned int r = 0; r < 4; ++r)
        *apRows[r] = LwV3d{a_m.m_af[r][0], a_m.m_af[r][1], a_m.m_af[r][2]};
    return m;
}

qCColor C2C(CColor const& a_c)
{
    // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. The float divisor matters: an integer division
    // would give 0 for everything below 255.
    return {a_c.r / 255.0f, a_c.g / 255.0f, a_c.b / 255.0f, a_c.a / 255.0f};
}

qCVec4 C2V(CColor const& a_c) { return qCVec4(C2C(a_c)); }

// ---- Libraries kept in the program ----

// Nothing in the game calls into the game bloc library: this reference keeps
// it, with its bloc kinds, in the program.
void* g_pForceLoadCinematicGame = _qForceLoadCinematicGame();
// Levels place physical objects only through data: this keeps their kinds,
// and the physics interfaces below them, in the program.
void* g_pForceLoadPhysicsGame = _qForceLoadPhysicsGame();
// Likewise the sound-event level objects, calls and blocs.
void* g_pForceLoadSoundLibGame = _qForceLoadSoundLibGame();

// ---- Menu colours and category ----

qCColor c_cZ4Menu_Disabled = qColors::White;
// Like the colours beside it, white only until _qZ4InitColorsForPs4 runs; code that copies the
// value during static initialisation would keep the white.
qCColor c_cZ4Menu_Unafordable = qColors::White;
qCColor c_cZ4Menu_PostCard_NotOwned = qColors::White;
qCColor c_cZ4Menu_Figurine_NotOwned = qColors::White;

qCGameObjectMetaClassCategory const c_oZ4GoMetaClassCategory(c_sZ4GameName, qIcons::Z4Game);

void _qZ4InitColorsForPs4(bool a_bInit)
{
    // Only a call with true sets the colours. A call with false leaves them as they are and does
    // not bring back the white.
    if (!a_bInit)
        return;
    c_cZ4Menu_Disabled = qColors::Disable;
    c_cZ4Menu_Unafordable = qColors::Red;
    c_cZ4Menu_PostCard_NotOwned = qColors::Black;
    c_cZ4Menu_Figurine_NotOwned = qColors::Black;
}

void _qZ4SetGoMetaClassCategory(bool a_bInit)
{
    // Nothing is undone on a call with false: the classes keep the category they were given.
    if (!a_bInit)
        return;
    qIMetaClass const& roGameObject = *qCTRegisterClass<qIGameObject>::MetaClass();
    qCTStr<char> const sPrefix = "qCZ4"_qs;
    for (qIMetaClass* pClass : qCMetaClassLister::GrabInstance().GetMetaClasses())
    {
        qCTStr<char> const& rsName = pClass->GetName();
        // Picks game object classes named "qCZ4...Go"; qCZ4GameScene, for one, fails on the
        // ending. The length test has to come first, because the comparison takes the first four
        // characters of the name and a shorter name does not have them. The kind test then drops
        // classes that merely follow the naming.
        if (rsName.GetLength() < sPrefix.GetLength() || !qCTStr<char>(rsName.m_sz, sPrefix.GetLength()).Equals(sPrefix)
            || !rsName.EndsWith("Go"_qs) || !pClass->IsKindOf(roGameObject))
            continue;
        // The lister hands out the interface, but the setter needs a qCMetaClass; entries of
        // another sort give null and are passed over.
        qCMetaClass* const pMetaClass = dynamic_cast<qCMetaClass*>(pClass);
        // Only classes still in the default category are moved, so one that has chosen its own
        // keeps it.
        if (pMetaClass && qIGameObject::GetMetaClassCategory(*pClass) == qGameObjectMetaClassCategory::Default())
            qIGameObject::SetMetaClassCategory(*pMetaClass, c_oZ4GoMetaClassCategory);
    }
}

// Places kept in the start-up order for the build information, the crash
// reporter and the console's save and achievement settings; nothing to do on
// this platform.
void _qZorbBuildInfos(bool) {}
void _qZ4SetCrashReportautoInstall(bool) {}
void _qZ4Ps4SaveMounterConfigGlobals(bool) {}
void _qZ4Ps4AchievementConfigGlobals(bool) {}

static qCGlobalFunction _qZ4InitColorsForPs4_GlobFunc(&_qZ4InitColorsForPs4, qSGlobalFunctionPriority::Game);
// The pass sees only the classes listed, and the categories chosen, by the time it runs. Moving it
// ahead of either would leave classes out or override nothing that is set later.
static qCGlobalFunction _qZ4SetGoMetaClassCategory_GlobFunc(&_qZ4SetGoMetaClassCategory,
                                                            qSGlobalFunctionPriority::Lowest);
static qCGlobalFunction _qZorbBuildInfos_GlobFunc(&_qZorbBuildInfos, qSGlobalFunctionPriority::Utilities);
static qCGlobalFunction _qZ4SetCrashReportautoInstall_GlobFunc(&_qZ4SetCrashReportautoInstall, 20001);
static qCGlobalFunction _qZ4Ps4SaveMounterConfigGlobals_GlobFunc(&_qZ4Ps4SaveMounterConfigGlobals, 3001);
static qCGlobalFunction _qZ4Ps4AchievementConfigGlobals_GlobFunc(&_qZ4Ps4AchievementConfigGlobals, 3001);

// ---- Shared constants ----

qCTString<char> const c_sEntityCpntNoneString(c_sNone);
qCHashId const c_oFirstFoundId("(First found)");
qCHashId const c_oManualNameId("(Manual Name)");
qCGfxId const c_oObjectColorParamId("u_objectColor");
qCGfxId const c_oGfxIdFakeDirectionnalId("u_FakeDirectionnal");

// ---- Tables ----

qCTStr<char> const c_asZ4ObjectLabels[qSZ4ObjectItems::Count] = {
    "RoastMeat"_qs, "FullRoastedHam"_qs, "ShieldHeart"_qs, "Consumable_1"_qs, "Consumable_2"_qs, "LuckyCharm"_qs,
};
// An entry's position is its value: GetLabel indexes the table with it and _qZ4FillEnum registers
// entry u as value u. Entries may therefore only be reordered together with the enumeration. The
// Count bound makes the compiler reject surplus labels, but missing ones silently become empty
// strings at the end.
qCTStr<char> const c_asZ4TechnicsLabels[qSZ4TechniqueItems::Count] = {
    "TechniquePotion_01 Combo potion 1 - Twister"_qs,
    "TechniquePotion_02 Combo potion 2 - Lightning"_qs,
    "TechniquePotion_03 Combo potion 3 - MonolithRain"_qs,
    "Technique_01 Punch"_qs,
    "Technique_02 Smash"_qs,
    "Technique_03 SCP"_qs,
    "Technique_04 Snibbet"_qs,
    "Technique_05 Tournoiement"_qs,
    "Technique_06 Lance"_qs,
    "Technique_07 Fouet"_qs,
    "Technique_08 Glissade"_qs,
    "Technique_09 Pique"_qs,
    "Technique_10 Marteau Pilon"_qs,
};
qCTStr<char> const c_asZ4UpgradesLabels[qSZ4UpgradeItems::Count] = {
    "Upgrade_01 Vie 1"_qs,   "Upgrade_02 Vie 2"_qs,   "Upgrade_03 Vie 3"_qs,         "Upgrade_04 Furie 1"_qs,
    "Upgrade_05 Furie 2"_qs, "Upgrade_06 Furie 3"_qs, "Upgrade_07 Drop de vie"_qs, "Upgrade_08 Etourdissement+"_qs,
};
qCTStr<char> const c_asZ4FigurinesLabels[qSZ4FigurineItems::Count] = {
    "Figurine_01"_qs, "Figurine_02"_qs, "Figurine_03"_qs, "Figurine_04"_qs, "Figurine_05"_qs, "Figurine_06"_qs,
    "Figurine_07"_qs, "Figurine_08"_qs, "Figurine_09"_qs, "Figurine_10"_qs, "Figurine_11"_qs, "Figurine_12"_qs,
    "Figurine_13"_qs, "Figurine_14"_qs, "Figurine_15"_qs, "Figurine_16"_qs, "Figurine_17"_qs, "Figurine_18"_qs,
    "Figurine_19"_qs, "Figurine_20"_qs, "Figurine_21"_qs, "Figurine_22"_qs, "Figurine_23"_qs,
};
qCTStr<char> const c_asZ4GradeLabels[qSZ4Grades::Count] = {"Bronze"_qs, "Siver"_qs, "Gold"_qs};
qCTStr<char> const c_asZ4ChallengeLabels[qSZ4Challenge::Count] = {"First"_qs, "Second"_qs};
qCTStr<char> const c_asZ4CategoryLabels[qSZ4CategoryItems::Count] = {
    "Object"_qs, "Technic"_qs, "Upgrade"_qs, "Figurine"_qs, "Postcard"_qs,
};
// Searched in both directions, so these texts are lookup keys as well as labels. The mix of spaces
// and underscores is part of the key: "Niv_Pirates Island" is stage 4 and "Niv_Boss Louxor" stage
// 7.
qCTStr<char> const c_asZ4GameStageShortName[qSZ4GameStages::Count] = {
    "Niv_Capitale"_qs,    "Niv_Venice"_qs,      "Niv_Louxor"_qs,           "Niv_Kravel"_qs,
    "Niv_Pirates Island"_qs, "Niv_Malvus_palace"_qs, "Niv_Boss_Venise"_qs, "Niv_Boss Louxor"_qs,
    "Niv_Boss_Ile_Pirates"_qs, "Niv_Boss Malvus Palace"_qs,
};

namespace
{
// N is deduced from the table passed in, so the range check follows the table's length without a
// separate constant.
template <unsigned int N>
qCTStr<char> _qZ4Label(qCTStr<char> const (&a_asTable)[N], unsigned int a_uIndex)
{
    // An index past the end gives an empty string, so callers may pass Count or a failed lookup's
    // result.
    return a_uIndex < N ? a_asTable[a_uIndex] : qCTStr<char>();
}

// The one form of the game's enumeration registrations: value ids follow the
// first, each value named "i" with the table's label.
template <unsigned int N>
void _qZ4FillEnum(qCEnumMetaClass& a_roMetaClass, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsLabel,
                  unsigned int a_uFirstValueId, qCTStr<char> const (&a_asLabels)[N])
{
    // The labels are shared with GetLabel, so the registered names and those shown at run time
    // cannot drift apart.
    a_roMetaClass.SetName(a_rsName);
    a_roMetaClass.SetLabel(a_rsLabel);
    // The eight upgrades starting at 261416002 use ids up to 261416009. A table that grows must
    // not run into the next enumeration's ids, and inserting an entry in the middle shifts the id
    // and value of every later one.
    for (unsigned int u = 0; u < N; ++u)
        a_roMetaClass.AddEnumValue(a_uFirstValueId + u, static_cast<int>(u), "i"_qs, a_asLabels[u]);
}
} // namespace

qCTStr<char> qSZ4ObjectItems::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4ObjectLabels, a_uIndex); }
qCTStr<char> qSZ4TechniqueItems::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4TechnicsLabels, a_uIndex); }
qCTStr<char> qSZ4UpgradeItems::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4UpgradesLabels, a_uIndex); }
qCTStr<char> qSZ4FigurineItems::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4FigurinesLabels, a_uIndex); }
qCTStr<char> qSZ4Grades::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4GradeLabels, a_uIndex); }
qCTStr<char> qSZ4Challenge::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4ChallengeLabels, a_uIndex); }
qCTStr<char> qSZ4CategoryItems::GetLabel(unsigned int a_uIndex) { return _qZ4Label(c_asZ4CategoryLabels, a_uIndex); }

unsigned int qSZ4GameStages::GetGameStageId(qCTStr<char> const& a_rsShortName)
{
    // Count is one past the last stage and means not found. GetGameStageShortName turns that same
    // value into an empty string, so the two calls can be chained without a check in between.
    for (unsigned int u = 0; u < Count; ++u)
        if (c_asZ4GameStageShortName[u].Equals(a_rsShortName))
            return u;
    return Count;
}

qCTStr<char> qSZ4GameStages::GetGameStageShortName(unsigned int a_uStage)
{
    return _qZ4Label(c_asZ4GameStageShortName, a_uStage);
}

qIMPLEMENT_ENUM(qSZ4UpgradeItems::EType, 261416001);

// The unnamed pointer is never read; its type alone selects the overload for this enumeration.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4UpgradeItems::EType*)
{
    _qZ4FillEnum(a_roMetaClass, "qSZ4UpgradeItems"_qs, "Upgrade Items"_qs, 261416002, c_asZ4UpgradesLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4Challenge::EType*)
{
    _qZ4FillEnum(a_roMetaClass, "qSZ4Challenge"_qs, "Challenges"_qs, 265652794, c_asZ4ChallengeLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4CategoryItems::EType*)
{
    _qZ4FillEnum(a_roMetaClass, "qSZ4CategoryItems"_qs, "Category Items"_qs, 261829115, c_asZ4CategoryLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4ObjectItems::EType*)
{
    // Six labels, so the value ids run from 261415857 to 261415862.
    _qZ4FillEnum(a_roMetaClass, "qSZ4ObjectItems"_qs, "Object Items"_qs, 261415857, c_asZ4ObjectLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4TechniqueItems::EType*)
{
    _qZ4FillEnum(a_roMetaClass, "qSZ4TechniqueItems"_qs, "Technique Items"_qs, 261415919, c_asZ4TechnicsLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4FigurineItems::EType*)
{
    _qZ4FillEnum(a_roMetaClass, "qSZ4FigurineItems"_qs, "Figurine Items"_qs, 261416048, c_asZ4FigurinesLabels);
}
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSZ4GameStages::EType*)
{
    // The stages have no separate display names: the registered labels are the short names that
    // GetGameStageId looks up.
    _qZ4FillEnum(a_roMetaClass, "qSZ4GameStages"_qs, "Game Stage"_qs, 258298412, c_asZ4GameStageShortName);
}

// ---- Access, saves, switches ----

qCZ4GameScene& qZ4GetScene(qCGameObject const& a_roGo) { return static_cast<qCZ4GameScene&>(*a_roGo.GetScene()); }

// These casts are not checked at run time. The caller's object must already belong to a game,
// since the pointer is dereferenced at once, and that game must be a qCZ4Game.
qCZ4Game& qZ4GetGame(qCGameObject const& a_roGo) { return static_cast<qCZ4Game&>(*a_roGo.GetGame()); }
qCZ4Game& qZ4GetGame(qCGoComponent const& a_roComponent) { return static_cast<qCZ4Game&>(*a_roComponent.GetGame()); }
qCZ4Game& qZ4GetGame(qIGameState const& a_roState) { return static_cast<qCZ4Game&>(*a_roState.GetGame()); }

namespace
{
bool _qZ4Struck(qCZ4Game& a_roGame, unsigned int a_uAction)
{
    qCInputKeyAction& roAction = a_roGame.GrabMenuKeyAction(a_uAction);
    // Asking also eats the stroke, so that one key press is not acted on twice. Callers must
    // therefore ask only once they know they can use the answer.
    return roAction._GetAndEat(roAction.GetJustStroke());
}

void _qZ4Validate(qCZ4Game& a_roGame, qCUINavigableZone& a_roZone)
{
    // A zone that presses on selection needs no Validate; testing that first leaves the stroke
    // uneaten.
    if (a_roZone.m_bPressOnSelect || !_qZ4Struck(a_roGame, qSZ4MenuKeyAction::Validate))
        return;
    // The current element may be missing or something other than a button. The cast then gives
    // null and nothing is pressed, although the stroke is already used.
    if (qCUIGameButton* const pButton = dynamic_cast<qCUIGameButton*>(a_roZone.GetCurrent()))
        pButton->ManualPress();
}
} // namespace

void qZ4UpdateMenuNavigation(qCZ4Game& a_roGame, qCUINavigableZone& a_roZone)
{
    // An empty zone leaves before any action is asked, so the strokes stay available to others.
    if (a_roZone.m_vpNavigables.GetLength() == 0)
        return;
    // Whether the zone can move is tested before the stroke is asked for, so a key that would do
    // nothing here is not eaten. The four directions are independent: Up and Left struck together
    // move twice, with the second test made from the new position.
    if (a_roZone.CanNavigateUp() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::Up))
        a_roZone.NavigateUp();
    if (a_roZone.CanNavigateDown() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::Down))
        a_roZone.NavigateDown();
    if (a_roZone.CanNavigateLeft() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::Left))
        a_roZone.NavigateLeft();
    if (a_roZone.CanNavigateRight() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::Right))
        a_roZone.NavigateRight();
    // Comes after the moves, so a Validate struck in the same update presses the element just
    // reached.
    _qZ4Validate(a_roGame, a_roZone);
}

void qZ4UpdateTabNavigation(qCZ4Game& a_roGame, qCUINavigableZone& a_roZone)
{
    if (a_roZone.m_vpNavigables.GetLength() == 0)
        return;
    // Only the tab keys and Validate are used; the direction keys stay free for a menu updated
    // alongside the tabs.
    if (a_roZone.CanNavigateLeft() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::PreviousTab))
        a_roZone.NavigateLeft();
    if (a_roZone.CanNavigateRight() && _qZ4Struck(a_roGame, qSZ4MenuKeyAction::NextTab))
        a_roZone.NavigateRight();
    _qZ4Validate(a_roGame, a_roZone);
}

void qZ4GetRootSaveDirectory(qCTString<char>& a_rsOut)
{
    // Whatever the caller's string held is dropped first. The result ends in a slash, so a file
    // name can be appended directly, and the directory is only named here, not created.
    a_rsOut.Clear();
    qPlatform::GetExecutableDirectory(a_rsOut);
    a_rsOut._AddStr("_Save/"_qs);
}

namespace
{
char const* _qZ4FindSwitch(qCTStr<char> const& a_rsKey)
{
    // The command line object may not exist yet, hence the pointer test. Null then means the same
    // to callers as a switch that was not given.
    qCCommandLine const* const pLine = *qCCommandLine::_GrabPointer();
    return pLine ? pLine->FindValue(a_rsKey) : nullptr;
}
} // namespace

int qZ4GetAutoLevel()
{
    char const* const szValue = _qZ4FindSwitch("-autolevel="_qs);
    if (!szValue)
        return -1;
    // A number past the int range would wrap (or be undefined) through a
    // plain conversion: such a level does not exist.
    errno = 0;
    // Reads leading decimal digits and stops at the first other character: "12abc" gives 12, and
    // text without digits gives 0. A value of -1 looks the same as no switch.
    long const lValue = std::strtol(szValue, nullptr, 10);
    // Both kinds of test are needed. For 3000000000, a 32-bit long reports ERANGE, while a 64-bit
    // long holds the number and only the INT_MAX comparison rejects it. errno is cleared
    // beforehand because strtol does not reset it on success.
    if (errno == ERANGE || lValue < INT_MIN || lValue > INT_MAX)
        return -1;
    return static_cast<int>(lValue);
}

qCTString<char> qZ4GetDebugSpawnPoint()
{
    char const* const szValue = _qZ4FindSwitch("-spawnpoint="_qs);
    // An empty string means that no spawn point was asked for.
    return szValue ? qCTString<char>(szValue) : qCTString<char>();
}

// ---- Localised UI elements ----

void qZ4CheckLocalizedUiElement(qCUIWindow& a_roWindow, qCTStr<char> const& a_rsId)
{
    // Without the kind no language child is looked for and the element is shown.
    bool bCurrentFound = false;
    qSLanguage::EType const eCurrent = qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind);
    for (qSLanguage::EType eLanguage : qLocal::GetKindAvailableLanguages(c_sZ4DefaultGameKind))
    {
        // A kind made with "the system's language" lists that placeholder, which has no symbol.
        if (eLanguage >= qSLanguage::GetValuesCount())
            continue;
        // Built afresh for each language: for the id "Title" the child looked for is "Title.LOC="
        // followed by the language's symbol.
        qCTString<char> sName(a_rsId);
        sName._AddStr(".LOC="_qs);
        sName._AddStr(qSLanguage::GetSymbol(eLanguage));
        qCUIWindow* const pChild = a_roWindow.FindChildByIdentifierRec(sName);
        // A language without its own child is normal. If it is the current one, bCurrentFound
        // stays false and the plain element is shown below.
        if (!pChild)
            continue;
        if (eLanguage == eCurrent)
        {
            pChild->Show();
            bCurrentFound = true;
        }
        else
            pChild->HideRightNow();
    }
    // Hidden at once like the other languages' children, so the plain element
    // never fades out over its localised replacement.
    if (qCUIWindow* const pElement = a_roWindow.FindChildByIdentifierRec(a_rsId))
    {
        // Decided only after the loop, because the current language can come anywhere in the list.
        if (bCurrentFound)
            pElement->HideRightNow();
        else
            pElement->Show();
    }
}

bool IsVersionPs4SCEE()
{
    // A failed read may have written its output: only a whole read counts.
    bool bScee = true;
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    // False needs an engine, a successful read and a stored false. With no engine the config file
    // is not touched, and that case, like a failed read, answers true.
    return pEngine && pEngine->GrabEngineConfigFile().ReadBool("PS4", "SCEE", bScee) ? bScee : true;
}
