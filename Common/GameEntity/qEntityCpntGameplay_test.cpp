// The gameplay component kinds as data: every class's registration, and each
// settings kind's stored form at every minor it was ever written with.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include <functional>

#include "Common/GameEntity/qEntityCpntAttackPosComputer.h"
#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntGroupSteering.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntSwipeAttack.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// Checks the gameplay component classes against fixed expectations, first their metadata and then
// their stored form. The registration table pins ids, parents, names, labels, minors and
// priorities. The round-trip helper fills an object, saves it at a chosen minor, loads that back
// as text and as binary, and saves it again. The hand-written records come from no writer, so they
// catch a writer and reader that share the same mistake. The Name and Named helpers set and
// recognise pickers for both kinds of test, and the last test alters an array count in saved text
// to see the load refused.
TEST(qEntityCpntGameplay, RegistrationOfEveryClass)
{
    unsigned int const uSettings = 207651625, uCpnt = 207651628;
    struct
    {
        // A parent id of 0 means that the parent is not checked, as for qCBasicDamage and
        // qCBasicDamageFeedback.
        unsigned int m_uId, m_uParentId;
        char const* m_szName;
        char const* m_szLabel;      // null: unlabelled
        // Compared only for rows with a label, so the 0 in an unlabelled row is a filler and
        // proves nothing about that class.
        unsigned int m_uMinor;
        // The sentinel is -1 because 0 is a real priority here, for example that of the Basic
        // Damage settings.
        int m_iPriority;            // settings only; -1 for the others
    } const aCases[] = {
        {262099000, uSettings, "qCEntityCpntCharacterMoveSettings", "Character Locomotion", 7, 300},
        {262099940, uCpnt, "qCEntityCpntCharacterMove", nullptr, 0, -1},
        {266337261, uSettings, "qCEntityCpntHittableSettings", "Hittable", 0, 700},
        {266337263, uCpnt, "qCEntityCpntHittable", nullptr, 0, -1},
        {266681790, uSettings, "qCEntityCpntBasicDamageSettings", "Basic Damage", 2, 0},
        {266681789, uCpnt, "qCEntityCpntBasicDamage", nullptr, 0, -1},
        {266681793, 0, "qCBasicDamage", nullptr, 0, -1},
        {267981886, 0, "qCBasicDamageFeedback", nullptr, 0, -1},
        {266337267, uSettings, "qCEntityCpntHitPointSettings", "Hit Point", 3, 700},
        {266337273, uCpnt, "qCEntityCpntHitPoint", nullptr, 0, -1},
        {266337270, 223463865, "qCEntityCpntHitPointPersistentData", "HitPoint Persistent Data", 0, -1},
        {266340559, uSettings, "qCEntityCpntSwipeAttackSettings", "Swipe Attack", 3, 0},
        {266340555, uCpnt, "qCEntityCpntSwipeAttack", nullptr, 0, -1},
        {272972125, uSettings, "qCEntityCpntGroupSteeringSettings", "Group Steering", 1, 1000},
        {272972128, uCpnt, "qCEntityCpntGroupSteering", nullptr, 0, -1},
        {262108354, uSettings, "qCEntityCpntPadSteeringSettings", "Pad Steering", 3, 1000},
        {262108351, uCpnt, "qCEntityCpntPadSteering", nullptr, 0, -1},
        {267467142, uSettings, "qCEntityCpntKeyControllerSettings", "Key Controller", 0, 1000},
        {267467139, uCpnt, "qCEntityCpntKeyController", nullptr, 0, -1},
        {268064246, uSettings, "qCEntityCpntBasicPadControllerSettings", "Basic Pad Controller", 0, 1000},
        {268066322, uCpnt, "qCEntityCpntBasicPadController", nullptr, 0, -1},
        {266060904, uSettings, "qCEntityCpntLookAtSettings", "Look At", 0, 0},
        {266060901, uCpnt, "qCEntityCpntLookAt", nullptr, 0, -1},
        {262170475, uSettings, "qCEntityCpntTopDownCameraSettings", "Camera", 0, 0},
        {262170473, uCpnt, "qCEntityCpntTopDownCamera", nullptr, 0, -1},
        {272380811, uSettings, "qCEntityCpntAttackPosComputerSettings", "Attack Pos Computer", 0, 0},
        {272380812, uCpnt, "qCEntityCpntAttackPosComputer", nullptr, 0, -1},
    };
    // Twelve settings classes, their twelve components, two damage classes and the persistent data
    // make 27. A row added or removed has to change this number too.
    EXPECT_EQ(sizeof(aCases) / sizeof(aCases[0]), 27u);
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // The lookup goes by id, not by name, since the id is what ties the row to the class. The
        // cast gives null both for an unknown id and for an entry that is no qCMetaClass, and the
        // assertion below stops the test in either case.
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr);
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        if (r.m_uParentId)
        {
            ASSERT_NE(pClass->GetSuperClass(), nullptr);
            EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId);
        }
        if (r.m_szLabel)
        {
            EXPECT_STREQ(pClass->GetLabel().m_sz, r.m_szLabel);
            // The minor sits above the low 16 bits of the version value. For the character move
            // settings the shift must leave 7, the same number that the round trips below take as
            // their last minor.
            EXPECT_EQ(pClass->GetVersion().m_uValue >> 16, r.m_uMinor);
        }
        if (r.m_iPriority >= 0)
        {
            // Priority and default activation are virtual answers of an object, not metadata, so
            // an instance is created for the settings rows and destroyed again before the next
            // row.
            qIEntityCpntSettings* const p = pClass->CreateObjectPtrT<qIEntityCpntSettings>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetPriority(), r.m_iPriority);
            EXPECT_FALSE(p->GetDefaultAutoActivate());
            qISerializer::_DestroyObject(p);
        }
    }
    qCMetaClass const* const pData = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntHitPointPersistentData>::ms_pMetaClass);
    // The method is looked up by its id and its name compared afterwards, so a changed id and a
    // changed name fail at different lines.
    qIMetaMethod const* const pReset = pData->FindMethod(266334795, true);
    ASSERT_NE(pReset, nullptr);
    EXPECT_STREQ(pReset->GetName().m_sz, "Sc_ResetHitPoint");
}

namespace qEntityCpntGameplayTest
{
// Saves a filled settings object at each minor up to the last, loads it back
// in text and binary, lets the check look at the loaded fields and saves it
// again at that minor: the same text.
template <class T>
void StoredAtEveryMinor(unsigned int a_uLast, std::function<void(T&)> const& a_fFill,
                        std::function<void(T const&, unsigned int)> const& a_fCheck)
{
    // The bound is inclusive, so a kind whose last minor is 0 still gets one pass.
    for (unsigned int uMinor = 0; uMinor <= a_uLast; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        // Each minor starts from a newly filled object, so nothing carries over from the pass
        // before.
        T* const pSource = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        a_fFill(*pSource);
        // Must live to the end of the loop body: the two saves here and the save after loading all
        // have to write the same minor. If it ended earlier, the second text would be written at
        // the current minor and could not match the first for an older one.
        qSGpnTestOlderMinor<T> oOlder(uMinor);
        std::string const sText = qTestSaveText(*pSource);
        std::vector<unsigned char> const vBinary = qTestSaveBinary(*pSource);
        // The source can go now, because the loads below work from the saved text and bytes alone.
        qISerializer::_DestroyObject(pSource);
        // Pass 0 loads the text and pass 1 the binary form, each into a new object, so a field
        // that the stored form lacks shows its default and not a value left by the other load.
        for (int iBinary = 0; iBinary < 2; ++iBinary)
        {
            T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
            // A failed assertion returns from this helper only. The calling test then goes on with
            // its next settings kind, and the remaining minors of this one are not tried.
            ASSERT_TRUE(iBinary ? qTestLoadBinary(vBinary, *p) : qTestLoadText(sText, *p));
            a_fCheck(*p, uMinor);
            // The binary pass is compared with the text as well, so both forms must bring back the
            // same stored fields. This also covers fields that the check function does not look
            // at.
            EXPECT_EQ(qTestSaveText(*p), sText);
            qISerializer::_DestroyObject(p);
        }
    }
}

void Name(qCEntityCpntPicker& a_ro, char const* a_sz) { a_ro.m_oCpntName.SetName(qCTStr<char>(a_sz)); }
// A value picker names a component and a value in it, so both parts are set. The fixed 7 is what
// the matching Named overload expects; change the two together.
void Name(qCEntityCpntValuePicker& a_ro, char const* a_sz)
{
    a_ro.m_oCpntId.SetName(qCTStr<char>(a_sz));
    a_ro.m_iValueId = 7;
}
// Compares hashed ids rather than strings, built with the same second argument of 0 in both
// overloads. A picker left at its default has another id, which is how the tests see that a minor
// did not store it.
bool Named(qCEntityCpntPicker const& a_ro, char const* a_sz) { return a_ro.m_oCpntName.m_uId == qCHashId(qCTStr<char>(a_sz), 0).m_uId; }
bool Named(qCEntityCpntValuePicker const& a_ro, char const* a_sz)
{
    return a_ro.m_oCpntId.m_uId == qCHashId(qCTStr<char>(a_sz), 0).m_uId && a_ro.m_iValueId == 7;
}
} // namespace qEntityCpntGameplayTest

using namespace qEntityCpntGameplayTest;

// In the check functions a condition such as u >= 3 means that the field is stored from minor 3
// on; below that the loaded object keeps its default. The last minor passed for each kind has to
// agree with the registration table, or the newest form goes untested.
TEST(qEntityCpntGameplay, StoredSettingsAtEveryMinor)
{
    StoredAtEveryMinor<qCEntityCpntCharacterMoveSettings>(
        7,
        [](qCEntityCpntCharacterMoveSettings& s) {
            // Neighbouring fields get different numbers, so a value that lands in the wrong field
            // is noticed by the checks.
            s.m_fMinMoveSpeed = 2.0f, s.m_fMaxMoveSpeed = 6.0f, s.m_fMoveTurningSpeed = 3.0f, s.m_fMoveAcceleration = 4.0f;
            Name(s.m_oSteeringValuePicker, "Steer");
            Name(s.m_oLookAtValuePicker, "Look");
            s.m_bStrafe = true, s.m_bOrientWithSpeed = false, s.m_fStaticToMoveSteering = 0.25f, s.m_fMoveToStaticSteering = -0.75f;
            s.m_oTurnSettings.m_fMaxSpeed = 9.0f;
            s.m_fSlowMoveAnimSpeed = 1.5f, s.m_fFastMoveAnimSpeed = 7.5f;
            Name(s.m_oGraphicObject, "Body");
            Name(s.m_oLinkToIdleState, "Idle");
            Name(s.m_oLinkToMoveState, "Walk");
            s.m_bSliceVerticalRaycast = true;
        },
        [](qCEntityCpntCharacterMoveSettings const& s, unsigned int u) {
            // Turning is stored before acceleration.
            EXPECT_EQ(s.m_fMoveTurningSpeed, 3.0f);
            EXPECT_EQ(s.m_fMoveAcceleration, 4.0f);
            // The pickers arrived one minor apart. Data of minor 1 bring back "Steer" but not
            // "Look", and from minor 2 on both are there.
            EXPECT_EQ(Named(s.m_oSteeringValuePicker, "Steer"), u >= 1);
            EXPECT_EQ(Named(s.m_oLookAtValuePicker, "Look"), u >= 2);
            EXPECT_EQ(s.m_bStrafe, u >= 3);
            // The condition runs the other way because the filled value is false and the default
            // is true: minors 0 to 6 do not store the flag and load as true, minor 7 loads the
            // stored false.
            EXPECT_EQ(s.m_bOrientWithSpeed, u < 7);
            EXPECT_EQ(s.m_fMoveToStaticSteering, -0.75f);
            EXPECT_EQ(s.m_oTurnSettings.m_fMaxSpeed, 9.0f);
            // Minors 0 to 5 do not store the slow speed, so the default 5.0 shows instead of the
            // filled 1.5. The fast speed is expected from every minor.
            EXPECT_EQ(s.m_fSlowMoveAnimSpeed, u >= 6 ? 1.5f : 5.0f);
            EXPECT_EQ(s.m_fFastMoveAnimSpeed, 7.5f);
            EXPECT_EQ(Named(s.m_oLinkToMoveState, "Walk"), u >= 5);
            EXPECT_TRUE(s.m_bSliceVerticalRaycast);
        });
    StoredAtEveryMinor<qCEntityCpntHittableSettings>(
        0, [](qCEntityCpntHittableSettings& s) { Name(s.m_oActivateOnHit, "Ouch"); },
        [](qCEntityCpntHittableSettings const& s, unsigned int) { EXPECT_TRUE(Named(s.m_oActivateOnHit, "Ouch")); });
    StoredAtEveryMinor<qCEntityCpntBasicDamageSettings>(
        2,
        [](qCEntityCpntBasicDamageSettings& s) {
            s.m_fDamageValue = 12.0f;
            Name(s.m_oActivateOnDamageDealt, "Dealt");
            Name(s.m_oActivateOnDestroyed, "Killed");
        },
        [](qCEntityCpntBasicDamageSettings const& s, unsigned int u) {
            EXPECT_EQ(s.m_fDamageValue, 12.0f);
            // Both pickers came in together at minor 2, so minors 0 and 1 must give the damage
            // value alone.
            EXPECT_EQ(Named(s.m_oActivateOnDamageDealt, "Dealt"), u >= 2);
            EXPECT_EQ(Named(s.m_oActivateOnDestroyed, "Killed"), u >= 2);
        });
    StoredAtEveryMinor<qCEntityCpntHitPointSettings>(
        3,
        [](qCEntityCpntHitPointSettings& s) {
            Name(s.m_oHittablePicker, "H");
            Name(s.m_oActivateOnDeath, "Die");
            Name(s.m_oActivateOnDamage, "Hurt");
            s.m_fMaxHitPoints = 40.0f;
        },
        [](qCEntityCpntHitPointSettings const& s, unsigned int u) {
            EXPECT_TRUE(Named(s.m_oHittablePicker, "H"));
            EXPECT_TRUE(Named(s.m_oActivateOnDeath, "Die"));
            EXPECT_EQ(Named(s.m_oActivateOnDamage, "Hurt"), u >= 1);
            EXPECT_EQ(s.m_fMaxHitPoints, 40.0f);
        });
    StoredAtEveryMinor<qCEntityCpntSwipeAttackSettings>(
        3,
        [](qCEntityCpntSwipeAttackSettings& s) {
            s.m_bSingleAttack = false;
            Name(s.m_oActivateOnEachHit, "Each");
            Name(s.m_oDamagePicker, "Dmg");
            Name(s.m_oDetectorPicker, "Det");
        },
        [](qCEntityCpntSwipeAttackSettings const& s, unsigned int u) {
            // Filled with false while the default is true, so minors 0 to 2 load as true and only
            // minor 3 brings back the stored false.
            EXPECT_EQ(s.m_bSingleAttack, u < 3);
            EXPECT_TRUE(Named(s.m_oActivateOnEachHit, "Each"));
            EXPECT_TRUE(Named(s.m_oDamagePicker, "Dmg"));
            EXPECT_EQ(Named(s.m_oDetectorPicker, "Det"), u >= 2);
        });
    StoredAtEveryMinor<qCEntityCpntGroupSteeringSettings>(
        1,
        [](qCEntityCpntGroupSteeringSettings& s) {
            Name(s.m_oDetectorPicker, "Det");
            Name(s.m_oGpnPicker, "Gpn");
            s.m_eSteeringType = qSSteeringType::Cohesion;
            s.m_oSteeringDef.m_fRadius = 3.0f;
            Name(s.m_oMaxSpeedValuePicker, "Speed");
            Name(s.m_oArrivalSpeedValuePicker, "Arrive");
        },
        [](qCEntityCpntGroupSteeringSettings const& s, unsigned int u) {
            // The steering type and radius are expected at both minors, which shows that dropping
            // the old speed fields does not disturb the others.
            EXPECT_EQ(s.m_eSteeringType, qSSteeringType::Cohesion);
            EXPECT_EQ(s.m_oSteeringDef.m_fRadius, 3.0f);
            // Minor 0 carried a fixed speed and velocity instead: dropped, default pickers.
            EXPECT_EQ(Named(s.m_oMaxSpeedValuePicker, "Speed"), u >= 1);
            EXPECT_EQ(Named(s.m_oArrivalSpeedValuePicker, "Arrive"), u >= 1);
        });
    StoredAtEveryMinor<qCEntityCpntPadSteeringSettings>(
        3,
        [](qCEntityCpntPadSteeringSettings& s) {
            Name(s.m_oPadValuePicker, "Stick");
            Name(s.m_oSlowSpeedValuePicker, "Slow");
            Name(s.m_oFastSpeedValuePicker, "Fast");
            s.m_fPadRatio = 0.4f, s.m_fSlowPadRatio = 0.2f, s.m_fFastPadRatio = 0.8f;
        },
        [](qCEntityCpntPadSteeringSettings const& s, unsigned int u) {
            EXPECT_EQ(Named(s.m_oPadValuePicker, "Stick"), u >= 3);
            EXPECT_EQ(Named(s.m_oSlowSpeedValuePicker, "Slow"), u >= 3);
            // The fast picker is expected from every minor, whereas the slow one and the pad value
            // picker appear at minor 3.
            EXPECT_TRUE(Named(s.m_oFastSpeedValuePicker, "Fast"));
            // Below minor 3 the slow ratio falls back to its default 0.3 in place of the filled
            // 0.2.
            EXPECT_EQ(s.m_fSlowPadRatio, u >= 3 ? 0.2f : 0.3f);
        });
    StoredAtEveryMinor<qCEntityCpntLookAtSettings>(
        0,
        [](qCEntityCpntLookAtSettings& s) {
            Name(s.m_oTargetPosValuePicker, "Pos");
            Name(s.m_oHasTargetPosValuePicker, "Has");
            Name(s.m_oLookDirValuePicker, "Dir");
            s.m_oTurnSettings.m_bClampToTarget = false;
        },
        [](qCEntityCpntLookAtSettings const& s, unsigned int) {
            EXPECT_TRUE(Named(s.m_oTargetPosValuePicker, "Pos"));
            EXPECT_TRUE(Named(s.m_oHasTargetPosValuePicker, "Has"));
            EXPECT_TRUE(Named(s.m_oLookDirValuePicker, "Dir"));
            EXPECT_FALSE(s.m_oTurnSettings.m_bClampToTarget);
        });
    StoredAtEveryMinor<qCEntityCpntTopDownCameraSettings>(
        0,
        [](qCEntityCpntTopDownCameraSettings& s) {
            s.m_fDistance = 1.0f, s.m_fBlendTime = 2.0f, s.m_fPitch = 3.0f, s.m_fFov = 4.0f;
            s.m_fYaw = 5.0f, s.m_fLookAtOffset = 6.0f, s.m_fNear = 7.0f, s.m_fFar = 8.0f;
        },
        [](qCEntityCpntTopDownCameraSettings const& s, unsigned int) {
            // The array lists the fields in the order in which they were filled, so entry i must
            // hold i + 1: the distance 1 at index 0, the far plane 8 at index 7. Reordering one
            // list means reordering the other.
            float const af[8] = {s.m_fDistance, s.m_fBlendTime, s.m_fPitch, s.m_fFov, s.m_fYaw, s.m_fLookAtOffset, s.m_fNear, s.m_fFar};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(af[i], static_cast<float>(i + 1));
        });
    StoredAtEveryMinor<qCEntityCpntKeyControllerSettings>(
        0,
        [](qCEntityCpntKeyControllerSettings& s) {
            s.m_eKey = 97;
            Name(s.m_oTargetCpnt, "Jump");
        },
        [](qCEntityCpntKeyControllerSettings const& s, unsigned int) {
            EXPECT_EQ(s.m_eKey, 97u);
            EXPECT_TRUE(Named(s.m_oTargetCpnt, "Jump"));
        });
    StoredAtEveryMinor<qCEntityCpntBasicPadControllerSettings>(
        0,
        [](qCEntityCpntBasicPadControllerSettings& s) {
            Name(s.m_oQuadDownCpnt, "A");
            Name(s.m_oQuadUpCpnt, "D");
        },
        [](qCEntityCpntBasicPadControllerSettings const& s, unsigned int) {
            EXPECT_TRUE(Named(s.m_oQuadDownCpnt, "A"));
            EXPECT_TRUE(Named(s.m_oQuadUpCpnt, "D"));
            // The right button was never filled, so finding "A" there would mean that the name of
            // the down button had reached the wrong field.
            EXPECT_FALSE(Named(s.m_oQuadRightCpnt, "A"));
        });
    StoredAtEveryMinor<qCEntityCpntAttackPosComputerSettings>(
        0,
        [](qCEntityCpntAttackPosComputerSettings& s) {
            Name(s.m_oDetectorPicker, "Det");
            s.m_fMinDistance = 0.5f, s.m_fAttackDistance = 1.5f, s.m_fMaxDistance = 2.5f;
        },
        [](qCEntityCpntAttackPosComputerSettings const& s, unsigned int) {
            EXPECT_TRUE(Named(s.m_oDetectorPicker, "Det"));
            EXPECT_EQ(s.m_fAttackDistance, 1.5f);
            EXPECT_EQ(s.m_fMaxDistance, 2.5f);
        });
}

// Records written by hand, a different value in each field, so a reader
// that takes two fields in each other's place fails; older minors carry the
// fields they dropped, of other kinds than their neighbours.
TEST(qEntityCpntGameplay, HandWrittenRecordsLoadFieldByField)
{
    // Text of one locator record: a picker, a name and sixteen floats numbered 0 to 15. Only the
    // swipe attack records of minors 0 and 1 use it, twice each, as data the reader has to get
    // past.
    std::string const sLocator = "=C7\n{\n" + qEntityHandPicker("Body") + "s|=Hand\n" + [] {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += "f|value[]=" + std::to_string(i) + "\n";
        return s;
    }() + "}\n";
    // The classes that the old swipe records mention in addition. The markers =C6 and =C7 in the
    // hand-written text refer to them in this order, so the list and the text must change
    // together.
    std::vector<std::string> const vGameplayClasses = {"qCGpnIdPicker[266401134](1.0)<[1941868]",
                                                       "qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]"};
    for (unsigned int uMinor : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uMinor);
        // The order of these pieces is the stored order. Minor 0 goes straight from "Die" to the
        // 40, and from minor 1 on "Hurt" stands between them.
        std::string sOwn = qEntityHandPicker("H") + qEntityHandPicker("Die") + (uMinor >= 1 ? qEntityHandPicker("Hurt") : "") + "f|=40\n";
        // Minor 2 alone carries a flag and a value picker after the hit points. They have no field
        // to go to, so the load must succeed and leave the other fields as in minor 3.
        if (uMinor == 2)
            sOwn += "b|=1\n" + qEntityHandValuePicker("Old", 9, 0);
        qCEntityCpntHitPointSettings* const p = qCTRegisterClass<qCEntityCpntHitPointSettings>::MetaClass()
                                                   ->CreateObjectPtrT<qCEntityCpntHitPointSettings>();
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntHitPointSettings", 266337267, uMinor, sOwn), *p));
        EXPECT_TRUE(Named(p->m_oHittablePicker, "H"));
        EXPECT_TRUE(Named(p->m_oActivateOnDeath, "Die"));
        EXPECT_EQ(Named(p->m_oActivateOnDamage, "Hurt"), uMinor >= 1);
        EXPECT_EQ(p->m_fMaxHitPoints, 40.0f);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntHitPointPersistentData* const p = qCTRegisterClass<qCEntityCpntHitPointPersistentData>::MetaClass()
                                                         ->CreateObjectPtrT<qCEntityCpntHitPointPersistentData>();
        // A string, a flag and a float in a row, each of another kind. The value 42.5 is exact in
        // binary, so the comparison below can ask for equality.
        ASSERT_TRUE(qTestLoadText(qEntityHandRecord("qCEntityCpntHitPointPersistentData[266337270](1.0)<[223463865]",
                                                    "s|=Cpnt\nb|=1\nf|=42.5\n", {"qCEntityCpntPersistentData[223463865](1.0)<[1941868]"}),
                                  *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Cpnt");
        EXPECT_TRUE(p->m_bActivated);
        EXPECT_EQ(p->m_fHitPoints, 42.5f);
        qISerializer::_DestroyObject(p);
    }
    // Minor 0 has no hand-written record here; the round trips above cover it.
    for (unsigned int uMinor : {1u, 2u})
    {
        SCOPED_TRACE(uMinor);
        qCEntityCpntBasicDamageSettings* const p = qCTRegisterClass<qCEntityCpntBasicDamageSettings>::MetaClass()
                                                      ->CreateObjectPtrT<qCEntityCpntBasicDamageSettings>();
        std::string const sOwn = "f|=12\n" + (uMinor >= 2 ? qEntityHandPicker("Dealt") + qEntityHandPicker("Killed") : std::string());
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntBasicDamageSettings", 266681790, uMinor, sOwn), *p));
        EXPECT_EQ(p->m_fDamageValue, 12.0f);
        EXPECT_EQ(Named(p->m_oActivateOnDamageDealt, "Dealt"), uMinor >= 2);
        EXPECT_EQ(Named(p->m_oActivateOnDestroyed, "Killed"), uMinor >= 2);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntAttackPosComputerSettings* const p = qCTRegisterClass<qCEntityCpntAttackPosComputerSettings>::MetaClass()
                                                            ->CreateObjectPtrT<qCEntityCpntAttackPosComputerSettings>();
        // Three floats in a row are easy to swap without a load error, hence three different
        // values, with the minimum distance checked here as well.
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntAttackPosComputerSettings", 272380811, 0,
                                                      qEntityHandPicker("Det") + "f|=0.5\nf|=1.5\nf|=2.5\n"),
                                  *p));
        EXPECT_TRUE(Named(p->m_oDetectorPicker, "Det"));
        EXPECT_EQ(p->m_fMinDistance, 0.5f);
        EXPECT_EQ(p->m_fAttackDistance, 1.5f);
        EXPECT_EQ(p->m_fMaxDistance, 2.5f);
        qISerializer::_DestroyObject(p);
    }
    for (unsigned int uMinor : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uMinor);
        // The single-attack flag leads the record from minor 3 on. Older records begin with the
        // "Each" picker, so reading the flag too early would put the whole record out of step.
        std::string sOwn = (uMinor >= 3 ? "b|=0\n" : "") + qEntityHandPicker("Each");
        // Minors 0 and 1 keep a list of two ids between the "Each" and "Dmg" pickers. Finding
        // "Dmg" afterwards shows that the list was consumed in full.
        if (uMinor <= 1)
            sOwn += qEntityHandVector({"=C6\n{\ni|=1000\n}\n", "=C6\n{\ni|=2000\n}\n"});
        sOwn += qEntityHandPicker("Dmg");
        // Minor 0 alone has this float after the damage picker. Its record thus runs "Each", list,
        // "Dmg", 6.5 and then the old tail, while that of minor 2 is just "Each", "Dmg", "Det".
        if (uMinor == 0)
            sOwn += "f|=6.5\n";
        if (uMinor >= 2)
            sOwn += qEntityHandPicker("Det");
        // The tail of the two oldest minors: a flag, a value picker, four floats and two locators,
        // none of which the checks below expect to find in the loaded settings.
        if (uMinor <= 1)
            sOwn += "b|=1\n" + qEntityHandValuePicker("Old", 9, 0) + "f|=1\nf|=2\nf|=3\nf|=4\n" + sLocator + sLocator;
        qCEntityCpntSwipeAttackSettings* const p = qCTRegisterClass<qCEntityCpntSwipeAttackSettings>::MetaClass()
                                                      ->CreateObjectPtrT<qCEntityCpntSwipeAttackSettings>();
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntSwipeAttackSettings", 266340559, uMinor, sOwn, vGameplayClasses), *p));
        EXPECT_EQ(p->m_bSingleAttack, uMinor < 3);
        EXPECT_TRUE(Named(p->m_oActivateOnEachHit, "Each"));
        EXPECT_TRUE(Named(p->m_oDamagePicker, "Dmg"));
        EXPECT_EQ(Named(p->m_oDetectorPicker, "Det"), uMinor >= 2);
        qISerializer::_DestroyObject(p);
    }
}

// Old character-move data carry six animation pickers in a counted array:
// at most six kept in a scratch array, the rest read and dropped, and a count
// the input cannot hold refused before any element is read.
TEST(qEntityCpntGameplay, OldCharacterMovePickerArrayCounts)
{
    qCEntityCpntCharacterMoveSettings* const pSource =
        qCTRegisterClass<qCEntityCpntCharacterMoveSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntCharacterMoveSettings>();
    // Marker values that a successful load must bring back, showing that the fields around the
    // picker array are still read correctly.
    pSource->m_fFastMoveAnimSpeed = 8.0f;
    pSource->m_bSliceVerticalRaycast = true;
    std::string sText;
    {
        // The older minor is needed for this one save only, since nothing is saved again after the
        // loads below.
        qSGpnTestOlderMinor<qCEntityCpntCharacterMoveSettings> oOlder(3);
        sText = qTestSaveText(*pSource);
    }
    qISerializer::_DestroyObject(pSource);
    std::string const sSix = "u|Array.Length=6";
    // The text must really contain the array, because the replacement below needs this exact line
    // to put another count in.
    ASSERT_NE(sText.find(sSix), std::string::npos) << sText;
    // The first count is 2^32 - 1, far more pickers than the text holds, and must fail. The second
    // replaces the line by itself, which proves that the same text loads when the count is right.
    for (auto const& [sCount, bLoads] : {std::pair{std::string("u|Array.Length=4294967295"), false}, {sSix, true}})
    {
        qCEntityCpntCharacterMoveSettings* const p =
            qCTRegisterClass<qCEntityCpntCharacterMoveSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntCharacterMoveSettings>();
        std::string const s = qTestReplace(sText, sSix, sCount);
        EXPECT_EQ(qTestLoadText(s, *p), bLoads) << sCount;
        // The fields are looked at only after a load that should succeed; for the refused count
        // the return value is the whole expectation.
        if (bLoads && sCount == sSix)
        {
            EXPECT_EQ(p->m_fFastMoveAnimSpeed, 8.0f);
            EXPECT_TRUE(p->m_bSliceVerticalRaycast);
        }
        qISerializer::_DestroyObject(p);
    }
}
