// The game's common functions: conversions, tables and their registration,
// switches, save folder, scene access, the start-up functions and the check
// of localised UI elements.
#include "bridge/qZ4Common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qLocal.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/Ui/qUi_testutil.h"
#include "Platform/System/PfSystem.h"
#include "bridge/qCZ4GameScene.h"

namespace
{
// The program's start-up environment (qCZ4Bridge_test.cpp) runs only the
// reflection phases: the game's own start-up functions (1750 and below) are
// left for these tests to run.

float const c_fNaN = std::numeric_limits<float>::quiet_NaN();
// Stands for a value that compares like a number but is not finite. The safe conversions must turn
// it into 0 as they do a NaN, so a test for NaN alone would not be enough.
float const c_fInf = std::numeric_limits<float>::infinity();
// The largest finite float. The safe conversion must keep it, in either sign, so a range limit
// below it would fail the cases.
float const c_fMax = std::numeric_limits<float>::max();

// Bit for bit, so a NaN copied through compares equal to itself.
bool SameBits(float a_fA, float a_fB) { return std::memcmp(&a_fA, &a_fB, sizeof(float)) == 0; }

// Walks the global list and compares function pointers. It returns the last match and leaves the
// number of matches in a_ruFound, so a caller can tell a function registered twice from one
// registered once. Without a list or a match it returns null and the count is 0.
qCGlobalFunction* FindGlobalFunction(qCGlobalFunction::tFunction a_pf, unsigned int& a_ruFound)
{
    qCGlobalFunction* pFound = nullptr;
    a_ruFound = 0;
    qCGlobalFunction::List* const pList = qCGlobalFunction::GetGlobalList();
    // A null list gives a null p, and testing pList first ends the loop before p is used.
    for (qCGlobalFunction* p = pList ? pList->GetFirst() : nullptr; pList && !pList->IsEnd(p); p = p->GetNext())
        if (p->m_pfFunction == a_pf)
            pFound = p, ++a_ruFound;
    return pFound;
}

// Kinds of game object whose names the category rule looks at.
#define Z4_COMMON_TEST_GO(Name, Id)                                                                                   \
    class Name : public qCGameObject                                                                                  \
    {                                                                                                                 \
        qDECLARE_CLASS(Name, qCGameObject, Id)                                                                        \
        static void StaticConstructor(qCMetaClass&) {}                                                                \
        unsigned int GetClassId() const override { return c_uClassId; }                                              \
    }
// Has both the "qCZ4" start and the "Go" end and chooses no category, so this is the one kind here
// that the start-up function must move.
Z4_COMMON_TEST_GO(qCZ4CrateGo, 929101);
// Has the start but not the end: the rule must leave it in the default category.
Z4_COMMON_TEST_GO(qCZ4CrateThing, 929102);
// Has the end but not the start "qCZ4": it must stay in the default category too.
Z4_COMMON_TEST_GO(qCCrateGo, 929103);
#undef Z4_COMMON_TEST_GO

// A game kind that chose its category itself keeps it.
class qCZ4LampGo : public qCGameObject
{
    qDECLARE_CLASS(qCZ4LampGo, qCGameObject, 929104)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        // Set while the class registers, before the start-up function runs, so that function finds
        // a category other than the default and must leave it.
        qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    }
    unsigned int GetClassId() const override { return c_uClassId; }
};

// Named like the game's objects, but no game object.
class qCZ4LedgerGo : public qISerializable
{
    // Derives from qISerializable, not qCGameObject, so a rule that looked at the name alone would
    // wrongly give this class a category.
    qDECLARE_CLASS(qCZ4LedgerGo, qISerializable, 929105)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
} // namespace
// The category test reaches these classes through qCTRegisterClass, so each test kind needs its
// line here.
qIMPLEMENT_CLASS(qCZ4CrateGo);
qIMPLEMENT_CLASS(qCZ4CrateThing);
qIMPLEMENT_CLASS(qCCrateGo);
qIMPLEMENT_CLASS(qCZ4LampGo);
qIMPLEMENT_CLASS(qCZ4LedgerGo);

// Runs each vector through the plain copy, the safe copy and the way back. The plain forms must
// keep even a NaN, while the safe form replaces only the bad component: {NaN, infinity, 2} becomes
// {0, 0, 2}.
TEST(qZ4Common, VectorsCopyAndTheSafeFormDropsWhatIsNotAFiniteNumber)
{
    struct
    {
        CVector3 m_vIn;
        qCVec3 m_vSafe;
    } const aCases[] = {
        {{c_fNaN, c_fInf, 2.0f}, {0.0f, 0.0f, 2.0f}},
        {{-c_fInf, c_fMax, -c_fMax}, {0.0f, c_fMax, -c_fMax}},
        {{1.0f, -2.0f, 3.5f}, {1.0f, -2.0f, 3.5f}},
    };
    for (auto const& r : aCases)
    {
        qCVec3 const v = V2V(r.m_vIn);
        // Compared by bits because == is false for a NaN, even against itself.
        EXPECT_TRUE(SameBits(v.m_fX, r.m_vIn.x) && SameBits(v.m_fY, r.m_vIn.y) && SameBits(v.m_fZ, r.m_vIn.z));
        // An ordinary comparison is enough here, since no expected safe vector holds a NaN.
        EXPECT_EQ(SafeV2V(r.m_vIn), r.m_vSafe) << r.m_vIn.x << " " << r.m_vIn.y << " " << r.m_vIn.z;
        CVector3 const vBack = IV2V(v);
        EXPECT_TRUE(SameBits(vBack.x, r.m_vIn.x) && SameBits(vBack.y, r.m_vIn.y) && SameBits(vBack.z, r.m_vIn.z));
    }
}

// Fills the twelve transform floats with 1 to 12 in order, so that a swapped row or column shows
// up as a wrong number.
TEST(qZ4Common, MatricesTakeTheAxesAndPositionAndDropTheFourthWords)
{
    CMatrix34 m;
    m.right = {1, 2, 3};
    m.up = {4, 5, 6};
    m.at = {7, 8, 9};
    m.pos = {10, 11, 12};
    m.flags = 0x20003u;   // the game engine's type bits: no part of the transform
    // Not zero, so the cleared words expected further down differ from those of the source matrix.
    m.pad1 = m.pad2 = m.pad3 = 0x3F800000u;

    qCMatrix4 const o = M2M(m);
    // Element [r][c] of the first three columns must be r * 3 + c + 1: row 2, column 1 gives 8,
    // which is at.y. The fourth column is 0 but for the 1 in the position row.
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(o.m_af[r][c], c == 3 ? (r == 3 ? 1.0f : 0.0f) : float(r * 3 + c + 1)) << r << "," << c;

    // The position row of o has 1 as its fourth float, so an IM2M that copied whole rows would
    // leave a non-zero word beside the position.
    CMatrix34 const back = IM2M(o);
    CMatrix34 expected = m;
    expected.flags = expected.pad1 = expected.pad2 = expected.pad3 = 0u;
    // Compares the whole structure byte by byte, the four cleared words included.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(CMatrix34)), 0);

    // One bad float in an axis and one in the position, to show that the safe form tests both
    // parts.
    m.up.y = c_fNaN;
    m.pos.x = -c_fInf;
    qCMatrix4 const safe = SafeM2M(m);
    EXPECT_EQ(safe.m_af[1][1], 0.0f);
    EXPECT_EQ(safe.m_af[3][0], 0.0f);
    // The neighbour of a replaced float keeps its value: only the component that fails the test is
    // dropped, not its row.
    EXPECT_EQ(safe.m_af[3][1], 11.0f);
    EXPECT_EQ(safe.m_af[3][3], 1.0f);
    // The plain form lets the same NaN through, so a caller with doubtful input has to choose
    // SafeM2M.
    EXPECT_TRUE(std::isnan(M2M(m).m_af[1][1]));
}

// Four different bytes show both the scale and the order: 128 / 255 is about 0.50196 and 51 / 255
// is 0.2. A swap of two channels would put a value in the wrong place.
TEST(qZ4Common, ColoursAreTheBytesOver255InStoredOrder)
{
    CColor const c{255, 128, 0, 51};
    qCColor const o = C2C(c);
    qCVec4 const v = C2V(c);
    float const afExpected[4] = {1.0f, 0.50196f, 0.0f, 0.2f};
    float const afColor[4] = {o.m_fR, o.m_fG, o.m_fB, o.m_fA};
    float const afVector[4] = {v.m_fX, v.m_fY, v.m_fZ, v.m_fW};
    for (unsigned int u = 0; u < 4; ++u)
    {
        // The tolerance covers the expected 0.50196, which is written rounded.
        EXPECT_NEAR(afColor[u], afExpected[u], 1e-5f) << u;
        // Exact, since C2V and C2C must give the same four floats for the same colour.
        EXPECT_EQ(afVector[u], afColor[u]) << u;
    }
}

// Checks one label of each table, then the first index past its end, and after that the way back
// from a stage's short name to its number.
TEST(qZ4Common, TablesAnswerTheirLabelsAndNothingPastTheirEnd)
{
    struct
    {
        qCTStr<char> (*m_pfLabel)(unsigned int);
        unsigned int m_uCount;
        unsigned int m_uIndex;
        char const* m_szLabel;
    } const aCases[] = {
        {&qSZ4ObjectItems::GetLabel, qSZ4ObjectItems::Count, 5, "LuckyCharm"},
        {&qSZ4TechniqueItems::GetLabel, qSZ4TechniqueItems::Count, 12, "Technique_10 Marteau Pilon"},
        {&qSZ4UpgradeItems::GetLabel, qSZ4UpgradeItems::Count, 7, "Upgrade_08 Etourdissement+"},
        {&qSZ4FigurineItems::GetLabel, qSZ4FigurineItems::Count, 8, "Figurine_09"},
        {&qSZ4Grades::GetLabel, qSZ4Grades::Count, 1, "Siver"},
        {&qSZ4Challenge::GetLabel, qSZ4Challenge::Count, 1, "Second"},
        {&qSZ4CategoryItems::GetLabel, qSZ4CategoryItems::Count, 4, "Postcard"},
        {&qSZ4GameStages::GetGameStageShortName, qSZ4GameStages::Count, 4, "Niv_Pirates Island"},
        {&qSZ4GameStages::GetGameStageShortName, qSZ4GameStages::Count, 7, "Niv_Boss Louxor"},
    };
    for (auto const& r : aCases)
    {
        EXPECT_STREQ(r.m_pfLabel(r.m_uIndex).m_sz, r.m_szLabel);
        // The count itself is the first invalid index. It must give an empty text, so callers may
        // pass it without reading beyond the table.
        EXPECT_EQ(r.m_pfLabel(r.m_uCount).GetLength(), 0u) << r.m_szLabel;
    }

    struct
    {
        char const* m_szName;
        // 10 is qSZ4GameStages::Count, the answer for no match. "niv_venice" gets it because the
        // comparison is case-sensitive, and the empty name gets it because no stage has that name.
        unsigned int m_uStage;
    } const aStages[] = {
        {"Niv_Capitale", 0}, {"Niv_Venice", 1}, {"niv_venice", 10}, {"Niv_Boss Malvus Palace", 9}, {"", 10},
    };
    for (auto const& r : aStages)
        EXPECT_EQ(qSZ4GameStages::GetGameStageId(qCTStr<char>(r.m_szName)), r.m_uStage) << r.m_szName;
    // Stages 0 to 5 must answer false and 6 to 9 true, so the limit is tested on both sides.
    for (unsigned int u = 0; u < qSZ4GameStages::Count; ++u)
        EXPECT_EQ(qSZ4GameStages::IsZoneDebug(u), u >= 6) << u;
}

// Looks the upgrades up by the id that qTEnumClassId gives them, then checks that the lister knows
// none of the other enumerations by name.
TEST(qZ4Common, OnlyTheUpgradesAreRegistered)
{
    qCMetaClassLister const& roLister = qCMetaClassLister::GrabInstance();
    qIMetaClass const* const pClass = roLister.TryFindMetaClass(261416001);
    ASSERT_NE(pClass, nullptr);
    // The lister returns the base type. The cast relies on this id belonging to an enumeration, so
    // the id must not be reused for another sort of class.
    qCEnumMetaClass const& r = *static_cast<qCEnumMetaClass const*>(pClass);
    EXPECT_STREQ(r.GetName().m_sz, "qSZ4UpgradeItems");
    EXPECT_STREQ(r.GetLabel().m_sz, "Upgrade Items");
    ASSERT_EQ(r.GetEnumValuesCount(), 8u);
    for (unsigned int u = 0; u < 8; ++u)
    {
        // Value ids run on directly from the class id 261416001: value 0 has 261416002 and value 7
        // has 261416009.
        EXPECT_EQ(r.GetEnumValue(u).GetId(), 261416002u + u);
        EXPECT_EQ(r.GetEnumValue(u).GetValue(), static_cast<int>(u));
        // The values share the name "i", so code that must tell them apart has to use the id, the
        // number or the label.
        EXPECT_STREQ(r.GetEnumValue(u).GetName().m_sz, "i");
        EXPECT_TRUE(r.GetEnumValue(u).GetLabel().Equals(c_asZ4UpgradesLabels[u])) << u;
    }
    for (char const* szName : {"qSZ4Challenge", "qSZ4CategoryItems", "qSZ4ObjectItems", "qSZ4TechniqueItems",
                               "qSZ4FigurineItems", "qSZ4GameStages", "qSZ4Grades"})
        EXPECT_EQ(roLister.TryFindMetaClassByName(szName, true), nullptr) << szName;
}

// The forms nothing calls, filled into a meta-class of the test's own.
TEST(qZ4Common, TheUnregisteredEnumerationsKeepTheirForms)
{
    struct
    {
        // qEnumStaticConstructor is overloaded on its second parameter, a pointer that is null
        // here and serves to pick the overload. Each lambda captures nothing, so it converts to
        // this plain function pointer.
        void (*m_pfFill)(qCEnumMetaClass&);
        char const* m_szName;
        char const* m_szLabel;
        // The id of value 0; the later ones follow without gaps. For the techniques the last of 13
        // values must have 261415919 + 12 = 261415931.
        unsigned int m_uFirstValueId;
        qCTStr<char> const* m_asLabels;
        unsigned int m_uCount;
    } const aCases[] = {
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4Challenge::EType*>(nullptr)); },
         "qSZ4Challenge", "Challenges", 265652794, c_asZ4ChallengeLabels, 2},
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4CategoryItems::EType*>(nullptr)); },
         "qSZ4CategoryItems", "Category Items", 261829115, c_asZ4CategoryLabels, 5},
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4ObjectItems::EType*>(nullptr)); },
         "qSZ4ObjectItems", "Object Items", 261415857, c_asZ4ObjectLabels, 6},
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4TechniqueItems::EType*>(nullptr)); },
         "qSZ4TechniqueItems", "Technique Items", 261415919, c_asZ4TechnicsLabels, 13},
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4FigurineItems::EType*>(nullptr)); },
         "qSZ4FigurineItems", "Figurine Items", 261416048, c_asZ4FigurinesLabels, 23},
        {[](qCEnumMetaClass& a_ro) { qEnumStaticConstructor(a_ro, static_cast<qSZ4GameStages::EType*>(nullptr)); },
         "qSZ4GameStages", "Game Stage", 258298412, c_asZ4GameStageShortName, 10},
    };
    for (auto const& r : aCases)
    {
        // A new meta-class for each case, so the count holds only the values that one form added.
        qCEnumMetaClass oClass(929110);
        r.m_pfFill(oClass);
        EXPECT_STREQ(oClass.GetName().m_sz, r.m_szName);
        EXPECT_STREQ(oClass.GetLabel().m_sz, r.m_szLabel);
        // Stops the test on a wrong count, because the lines below index the last value.
        ASSERT_EQ(oClass.GetEnumValuesCount(), r.m_uCount) << r.m_szName;
        // Looking at the last value is enough to catch a shifted id, number or label, since an
        // extra or missing value before it would move all three.
        unsigned int const uLast = r.m_uCount - 1;
        EXPECT_EQ(oClass.GetEnumValue(uLast).GetId(), r.m_uFirstValueId + uLast) << r.m_szName;
        EXPECT_EQ(oClass.GetEnumValue(uLast).GetValue(), static_cast<int>(uLast)) << r.m_szName;
        EXPECT_TRUE(oClass.GetEnumValue(uLast).GetLabel().Equals(r.m_asLabels[uLast])) << r.m_szName;
    }
}

// Compares texts that data and shaders refer to by name. Changing one of these constants breaks
// whatever still uses the old text, so a failure here asks for a look at the users too.
TEST(qZ4Common, SharedConstantsAndNames)
{
    struct
    {
        qCTStr<char> m_sText;
        char const* m_szExpected;
    } const aCases[] = {
        {c_sNone, "(None)"},
        {c_sEntityCpntNoneString, "(None)"},
        {c_sEventAttack, "ATTACK"},
        {c_sEventAttackHit, "ATTACK_HIT"},
        {c_oFirstFoundId.GetNameString(), "(First found)"},
        {c_oManualNameId.GetNameString(), "(Manual Name)"},
        {c_oObjectColorParamId.GetNameString(), "u_objectColor"},
        {c_oGfxIdFakeDirectionnalId.GetNameString(), "u_FakeDirectionnal"},
        {qZ4dAnims::JustBoughtItem, "JustBoughtItem"},
        {qZ4dAnims::LifeGaugeDown, "LifeGaugeDown"},
        {qZ4dAnims::LifeGaugeUp, "LifeGaugeUp"},
        {c_sZ4GameName, "Zorb"},
        {c_sZ4DefaultGameKind, "GAM"},
        {c_sZ4VideoArchive, "Videos"},
        {c_oZ4GoMetaClassCategory.m_sLabel, "Zorb"},
        {c_oZ4GoMetaClassCategory.m_sIcon, "Editor/Icon/icon_Z4_game.png"},
        {qIcons::Z4Game, "Editor/Icon/icon_Z4_game.png"},
    };
    for (auto const& r : aCases)
        EXPECT_STREQ(r.m_sText.m_sz, r.m_szExpected);
    // Ids follow their names: a constant built before its text would carry id 0.
    EXPECT_EQ(c_oObjectColorParamId.GetId(), qCGfxId::BuildId("u_objectColor"_qs));
    // Built again from the text, so the stored id must be the hash of that very name.
    EXPECT_EQ(c_oFirstFoundId.m_uId, qCHashId::BuildId("(First found)"_qs, 0));
    EXPECT_NE(c_oManualNameId.m_uId, 0u);
}

// The game bloc library is in the program, its bloc kinds offered to timelines.
TEST(qZ4Common, TheGameBlocLibraryIsKeptInTheProgram)
{
    // The pointer's value carries no information. What matters is that its initialisation calls
    // into the library, which keeps the library's class registrations in the program.
    EXPECT_EQ(g_pForceLoadCinematicGame, nullptr);
    for (unsigned int uId : {20520690u, 73763137u})
    {
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(uId);
        ASSERT_NE(pClass, nullptr) << uId;
        // Being registered is not enough: each class must also derive from qICineBloc to count as
        // a bloc.
        EXPECT_TRUE(pClass->IsKindOf(*qCTRegisterClass<qICineBloc>::MetaClass())) << uId;
    }
}

// Levels place physical and sound-event objects only through data: their kinds are in the program all the same.
TEST(qZ4Common, TheDataOnlyLibrariesAreKeptInTheProgram)
{
    EXPECT_EQ(g_pForceLoadPhysicsGame, nullptr);
    EXPECT_EQ(g_pForceLoadSoundLibGame, nullptr);
    // One class from each of the two libraries, looked up by id as data would name it.
    for (unsigned int uId : {qCPhysicStaticBoxGo::c_uClassId, qCBasicSoundLibEventGo::c_uClassId})
    {
        qIMetaClass const* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(uId);
        ASSERT_NE(pClass, nullptr) << uId;
        EXPECT_TRUE(pClass->IsKindOf(*qCTRegisterClass<qCGameObject>::MetaClass())) << uId;
    }
}

// Puts a command line of its own in place of the global one for each case, reads both switches
// from it, and puts the old pointer back at the end.
TEST(qZ4Common, CommandLineSwitches)
{
    // _GrabPointer gives the address of the global pointer, so the test can replace the pointer
    // itself and restore it later.
    qCCommandLine* const pOldLine = *qCCommandLine::_GrabPointer();
    struct
    {
        char const* m_szArgument;
        // -1 means no usable number. 2147483647 still fits an int, while 2147483648 is one too
        // many and gives -1. An explicit -1 cannot be told from a missing switch.
        int m_iAutoLevel;
        char const* m_szSpawnPoint;
    } const aCases[] = {
        {"-other", -1, ""},
        {"-autolevel=", 0, ""},
        {"-autolevel=7", 7, ""},
        {"-autolevel=-3", -3, ""},
        {"-autolevel=2147483647", 2147483647, ""},
        {"-autolevel=2147483648", -1, ""},
        {"-autolevel=99999999999", -1, ""},
        {"-autolevel=-99999999999", -1, ""},
        {"-spawnpoint=Abc", -1, "Abc"},
        {"-spawnpoint=", -1, ""},
    };
    for (auto const& r : aCases)
    {
        // Must live until both switches have been read, as the global pointer refers to it. The
        // next pass, or the null after the loop, replaces that pointer before anything reads it
        // again.
        qCCommandLine oLine;
        // The first entry takes the place of the program's name, so the switch under test is the
        // second.
        char const* const aszArgs[] = {"zorb", r.m_szArgument};
        oLine.Build(2, aszArgs);
        *qCCommandLine::_GrabPointer() = &oLine;
        EXPECT_EQ(qZ4GetAutoLevel(), r.m_iAutoLevel) << r.m_szArgument;
        EXPECT_STREQ(qZ4GetDebugSpawnPoint().m_sz, r.m_szSpawnPoint) << r.m_szArgument;
    }
    *qCCommandLine::_GrabPointer() = nullptr;
    // With no command line object at all, both functions must answer as if their switch were
    // missing.
    EXPECT_EQ(qZ4GetAutoLevel(), -1);
    EXPECT_EQ(qZ4GetDebugSpawnPoint().GetLength(), 0u);
    *qCCommandLine::_GrabPointer() = pOldLine;
}

TEST(qZ4Common, SavesGoBesideTheExecutable)
{
    Pf::SetExecutableDirectoryOverride("/opt/zorb/bin/");
    // Filled beforehand, to show that the function clears its output instead of appending to it.
    qCTString<char> s("left over");
    qZ4GetRootSaveDirectory(s);
    // Taken back before the check, so that later tests do not inherit the made-up folder.
    Pf::SetExecutableDirectoryOverride(nullptr);
    EXPECT_STREQ(s.m_sz, "/opt/zorb/bin/_Save/");
}

// Declares the scene before the object, so the object, which refers to it, is destroyed first. The
// addresses are compared because the same scene must come back, not an equal one.
TEST(qZ4Common, AGameObjectsSceneIsTheGamesScene)
{
    qCZ4GameScene oScene;
    qCGameObject oObject;
    oObject.SetScene(&oScene);
    EXPECT_EQ(&qZ4GetScene(oObject), &oScene);
}

TEST(qZ4Common, StartUpFunctionsHoldTheirPriorities)
{
    struct
    {
        qCGlobalFunction::tFunction m_pf;
        unsigned int m_uPriority;
    } const aCases[] = {
        {&_qZ4InitColorsForPs4, 1750},
        {&_qZ4SetGoMetaClassCategory, 0},
        {&_qZorbBuildInfos, 3000},
        {&_qZ4SetCrashReportautoInstall, 20001},
        {&_qZ4Ps4SaveMounterConfigGlobals, 3001},
        {&_qZ4Ps4AchievementConfigGlobals, 3001},
    };
    for (auto const& r : aCases)
    {
        unsigned int uFound = 0;
        qCGlobalFunction const* const p = FindGlobalFunction(r.m_pf, uFound);
        // Exactly one entry is required: none would mean the function never runs at start-up, two
        // that it runs twice. It also makes p non-null for the next line.
        ASSERT_EQ(uFound, 1u) << r.m_uPriority;
        EXPECT_EQ(p->GetPriority(), r.m_uPriority);
    }
}

TEST(qZ4Common, MenuColoursAreWhiteUntilTheGamesStartUp)
{
    unsigned int uFound = 0;
    qCGlobalFunction* const p = FindGlobalFunction(&_qZ4InitColorsForPs4, uFound);
    ASSERT_NE(p, nullptr);
    // The check for white below means something only before the function has run, so the test
    // stops here if something has already invoked it.
    ASSERT_FALSE(p->IsInvoked()) << "this program starts only the reflection phases";
    // Pointers to the globals themselves, so the same array reads the colours before and after the
    // call.
    qCColor* const apColors[4] = {&c_cZ4Menu_Disabled, &c_cZ4Menu_Unafordable, &c_cZ4Menu_PostCard_NotOwned,
                                  &c_cZ4Menu_Figurine_NotOwned};
    for (qCColor const* pColor : apColors)
        EXPECT_EQ(*pColor, qColors::White);
    // The colours stay changed for the rest of the process, so no later test may expect them
    // white.
    p->Invoke(true);
    // In the order of apColors: disabled, unaffordable, then the postcard and the figurine not
    // owned.
    qCColor const aAfter[4] = {qColors::Disable, qColors::Red, qColors::Black, qColors::Black};
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(*apColors[u], aAfter[u]) << u;
}

// Compares each kind's category before and after the start-up function. Only qCZ4CrateGo may
// change: qCZ4LampGo has chosen Render, and the two others each miss one half of the name rule.
TEST(qZ4Common, TheGamesCategoryGoesOnlyToItsObjectsStillInTheDefaultOne)
{
    unsigned int uFound = 0;
    qCGlobalFunction* const p = FindGlobalFunction(&_qZ4SetGoMetaClassCategory, uFound);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->IsInvoked()) << "this program starts only the reflection phases";
    struct
    {
        qIMetaClass const* m_pClass;
        qCGameObjectMetaClassCategory const& m_roBefore;
        qCGameObjectMetaClassCategory const& m_roAfter;
    } const aCases[] = {
        {qCTRegisterClass<qCZ4CrateGo>::MetaClass(), qGameObjectMetaClassCategory::Default(), c_oZ4GoMetaClassCategory},
        {qCTRegisterClass<qCZ4LampGo>::MetaClass(), qGameObjectMetaClassCategory::Render(),
         qGameObjectMetaClassCategory::Render()},
        {qCTRegisterClass<qCZ4CrateThing>::MetaClass(), qGameObjectMetaClassCategory::Default(),
         qGameObjectMetaClassCategory::Default()},
        {qCTRegisterClass<qCCrateGo>::MetaClass(), qGameObjectMetaClassCategory::Default(),
         qGameObjectMetaClassCategory::Default()},
    };
    for (auto const& r : aCases)
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.m_pClass), r.m_roBefore) << r.m_pClass->GetName().m_sz;
    qIMetaClass const& roLedger = *qCTRegisterClass<qCZ4LedgerGo>::MetaClass();
    // A class that is no game object carries no category data, so the test looks for the data
    // itself instead of asking for a category.
    EXPECT_EQ(roLedger.FindUserData(qCGameObjectMetaClassCategory::c_uUserDataId), nullptr);

    p->Invoke(true);
    for (auto const& r : aCases)
        EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.m_pClass), r.m_roAfter) << r.m_pClass->GetName().m_sz;
    // Still nothing attached: the function must pass over this class although its name fits.
    EXPECT_EQ(roLedger.FindUserData(qCGameObjectMetaClassCategory::c_uUserDataId), nullptr);
}

namespace
{
// A localised title: the plain element, its English child beside it and its
// French child one level further down; every window fades over one second.
class qCZ4LocalizedElementTest : public qCUiTest
{
public:
    qCZ4LocalizedElementTest()
    {
        // Kinds and languages are global and outlast the fixture, so they are added only when
        // another test has not done so already.
        if (!qLocal::IsKindExisting(c_sZ4DefaultGameKind))
            qLocal::AddKind(c_sZ4DefaultGameKind, qSLanguage::EN);
        for (qSLanguage::EType e : {qSLanguage::EN, qSLanguage::FR, qSLanguage::DE})
            if (!qLocal::GetKindAvailableLanguage(c_sZ4DefaultGameKind, e))
                qLocal::AddKindAvailableLanguage(c_sZ4DefaultGameKind, e);
        // Remembered before a test changes it; the destructor sets it back for the tests that
        // follow.
        m_eOldLanguage = qLocal::GetKindCurrentLanguage(c_sZ4DefaultGameKind);

        m_pMenu = m_pDesktop->AddWindow();
        m_pTitle = _Add(*m_pMenu, "Title");
        m_pEnglish = _Add(*m_pMenu, "Title.LOC=EN");
        // Placed inside "Box" so that a search through direct children alone would miss it.
        m_pFrench = _Add(*_Add(*m_pMenu, "Box"), "Title.LOC=FR");
    }
    ~qCZ4LocalizedElementTest() override { qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, m_eOldLanguage); }

    qCUIWindow* m_pMenu = nullptr;
    qCUIWindow* m_pTitle = nullptr;
    qCUIWindow* m_pEnglish = nullptr;
    qCUIWindow* m_pFrench = nullptr;
    qSLanguage::EType m_eOldLanguage = qSLanguage::None;

private:
    static qCUIWindow* _Add(qCUIWindow& a_roParent, char const* a_szId)
    {
        qCUIWindow* const p = a_roParent.AddWindow();
        p->SetIdentifier(qCTStr<char>(a_szId));
        // Without a fade, a hide that forgot to be immediate would look the same as a correct one.
        p->m_fFadeDuration = 1.0f;
        return p;
    }
};
} // namespace

// Starts each window in the state opposite to the expected one, so the function has to act on all
// three. In French, for example, the title and the English child must go and the child inside the
// box must appear.
TEST_F(qCZ4LocalizedElementTest, TheCurrentLanguagesChildReplacesTheElementAtOnce)
{
    struct
    {
        qSLanguage::EType m_eLanguage;
        bool m_bTitle, m_bEnglish, m_bFrench;
    } const aCases[] = {
        {qSLanguage::EN, false, true, false},
        {qSLanguage::FR, false, false, true},
        {qSLanguage::DE, true, false, false},   // no German child: the plain element stays
    };
    // The same order as abShown, since one index serves both arrays.
    qCUIWindow* const apWindows[3] = {m_pTitle, m_pEnglish, m_pFrench};
    for (auto const& r : aCases)
    {
        bool const abShown[3] = {r.m_bTitle, r.m_bEnglish, r.m_bFrench};
        for (unsigned int u = 0; u < 3; ++u)   // each window starts the other way
            apWindows[u]->_SetVisible(!abShown[u], true);
        // Set before the call, as the function goes by the language current at that moment.
        qLocal::ChangeKindCurrentLanguage(c_sZ4DefaultGameKind, r.m_eLanguage);
        qZ4CheckLocalizedUiElement(*m_pMenu, "Title"_qs);
        for (unsigned int u = 0; u < 3; ++u)
        {
            EXPECT_EQ(apWindows[u]->IsVisible(), abShown[u]) << r.m_eLanguage << " window " << u;
            // Hidden means gone now, not fading out under the fade of one second.
            if (!abShown[u])
            {
                // Visibility alone could already be false while the fade still runs; an alpha of 0
                // proves that the window is gone.
                EXPECT_EQ(apWindows[u]->m_fAlpha, 0.0f) << r.m_eLanguage << " window " << u;
            }
        }
    }
}

namespace
{
// The least an engine needs to be created: it opens no render window and has none to remove.
class qCZ4SettingsEngine : public qIEngine
{
public:
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool, bool) override
    {
        return nullptr;
    }
    void _RemoveRenderWindow(qIRenderWindow&) override {}
};
} // namespace

TEST(qZ4Common, TheConsoleRegionIsReadFromTheEngineSettings)
{
    // Asked before any engine is created here: without settings to read, the answer must be the
    // default, true.
    EXPECT_TRUE(IsVersionPs4SCEE()) << "no engine";
    struct
    {
        char const* m_szSettings;   // null: no settings file
        // Of these files only SCEE=0 under [PS4] gives false. The same key under [Render] does not
        // count, and the text "no" leaves the answer true.
        bool m_bScee;
    } const aCases[] = {
        {nullptr, true},
        {"[PS4]\nSCEE=0\n", false},
        {"[PS4]\nSCEE=1\n", true},
        {"[PS4]\nOther=0\n[Render]\nSCEE=0\n", true},
        {"[PS4]\nSCEE=no\n", true},
    };
    for (auto const& r : aCases)
    {
        // Declared before the engine, so the settings file is written before the engine exists,
        // and the engine is destroyed before the folder.
        qCEngineSettingsFolder oFolder;
        if (r.m_szSettings)
            oFolder.WriteSettings(r.m_szSettings);
        qCZ4SettingsEngine oEngine;
        EXPECT_EQ(IsVersionPs4SCEE(), r.m_bScee) << (r.m_szSettings ? r.m_szSettings : "(none)");
    }
}
