// Stored forms of the locomotion, camera, controller and perception settings,
// read from files written by hand with a different value in each field, so
// that two fields read in each other's place fail a check.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntControllers.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"
#include "Common/GameEntity/qEntityCpntGroupSteering.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qEntityCpntLosOccluder.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntMotionStoredTest
{
// The classes every file below lists first; a test adds its own after them.
// C0 is the settings class.
constexpr char c_szCommonClasses[] = "*Class1=qIEntityCpntSettings[207651625](1.3)<[1941868]\n"
                                     "*Class2=qISerializable[1941868](1.0)\n"
                                     "*Class3=qCEntityCpntPicker[228062177](1.0)<[1941868]\n"
                                     "*Class4=qCEntityCpntValuePicker[228062178](1.1)<[1941868]\n"
                                     "*Class5=qCEntityValueUnion[228062179](1.2)<[1941868]\n"
                                     "*Class6=qCSteeringAngleSettings[205236916](1.2)<[1941868]\n"
                                     "*Class7=qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]\n";
constexpr int c_iCommonClasses = 8;

// A whole file: C0 declared as given, the common classes, then the extra ones.
std::string File(std::string const& a_sClass0, std::string const& a_sBody, std::string const& a_sExtraClasses = "",
                 int a_iExtra = 0)
{
    return "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(c_iCommonClasses + a_iExtra) + "\n*Class0="
           + a_sClass0 + "\n" + c_szCommonClasses + a_sExtraClasses + "*Objects=0\nObject=C0\n{\n" + a_sBody + "}\n";
}

std::string Picker(char const* a_szName) { return std::string("=C3\n{\ns|=") + a_szName + "\ns|=\n}\n"; }

// The base settings part under the name given, with its three empty activation links.
std::string Base(char const* a_szName)
{
    return std::string("s|=") + a_szName + "\nb|=1\nb|=1\nb|=0\nb|=1\ns|=\n" + Picker("") + Picker("") + Picker("");
}

// A value picker on (component, id) whose default is the Vec3 (x, 0, 0).
std::string Vec3Picker(char const* a_szCpnt, int a_iId, float a_fX)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%g", a_fX);
    return std::string("=C4\n{\ns|=") + a_szCpnt + "\ni|=" + std::to_string(a_iId) + "\n=C5\n{\ni|=3\nf|=0\ni|=0\nb|=0\nf|=" + sz
           + "\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\nf|a=1\ns|=\ns|=\ns|=\n}\n}\n";
}

std::string Float(char const* a_sz) { return std::string("f|=") + a_sz + "\n"; }
std::string Bool(bool a_b) { return a_b ? "b|=1\n" : "b|=0\n"; }

template <class T>
T* New()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

struct qSDestroy
{
    qISerializable* m_p;
    ~qSDestroy() { qISerializer::_DestroyObject(m_p); }
};

// Character move written by hand at a minor: min 2, max 6, turning 3,
// acceleration 4, steering ("Steer", 11, default x 0.5), look-at ("Look", 12,
// x 0.25), strafe, orient with speed off, thresholds 0.125 and -0.75, turn
// settings 1, 2, 0.5, 8, no clamp, slow 1.5, fast 7.5, [six old pickers], the
// graphic object "Gfx", idle "Idle", move "Walk", slice on. A float given
// replaces the minimum speed.
std::string MoveFile(unsigned int a_uMinor, char const* a_szMin = "2")
{
    std::string s = Base("Move") + Float(a_szMin) + Float("6") + Float("3") + Float("4");
    if (a_uMinor >= 1)
        s += Vec3Picker("Steer", 11, 0.5f);
    if (a_uMinor >= 2)
        s += Vec3Picker("Look", 12, 0.25f);
    if (a_uMinor >= 3)
        s += Bool(true);
    if (a_uMinor >= 7)
        s += Bool(false);
    s += Float("0.125") + Float("-0.75") + "=C6\n{\nf|=1\nf|=2\nf|=0.5\nf|=8\nb|=0\n}\n";
    if (a_uMinor >= 6)
        s += Float("1.5");
    s += Float("7.5");
    if (a_uMinor <= 3)
    {
        s += "u|Array.Length=6\n";
        for (int i = 0; i < 6; ++i)
            s += "[" + std::to_string(i) + "]" + Picker("Old").substr(0);
    }
    if (a_uMinor >= 5)
        s += Picker("Gfx") + Picker("Idle") + Picker("Walk");
    s += Bool(true);
    return File("qCEntityCpntCharacterMoveSettings[262099000](1." + std::to_string(a_uMinor) + ")<[207651625]", s);
}
} // namespace qEntityCpntMotionStoredTest

namespace qMS = qEntityCpntMotionStoredTest;

TEST(qEntityCpntMotionStored, CharacterMoveFieldsLandInTheirOwnPlaceAtEveryMinor)
{
    for (unsigned int u = 0; u <= 7; ++u)
    {
        std::string const sFile = qMS::MoveFile(u);
        SCOPED_TRACE(sFile);
        qCEntityCpntCharacterMoveSettings* const p = qMS::New<qCEntityCpntCharacterMoveSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Move");
        EXPECT_EQ(p->m_fMinMoveSpeed, 2.0f);
        EXPECT_EQ(p->m_fMaxMoveSpeed, 6.0f);
        EXPECT_EQ(p->m_fMoveTurningSpeed, 3.0f);
        EXPECT_EQ(p->m_fMoveAcceleration, 4.0f);
        EXPECT_STREQ(p->m_oSteeringValuePicker.m_oCpntId.m_sName.m_sz, u >= 1 ? "Steer" : "");
        EXPECT_EQ(p->m_oSteeringValuePicker.m_iValueId, u >= 1 ? 11 : -1);
        EXPECT_EQ(p->m_oSteeringValuePicker.m_oDefaultValue.m_v3Value.m_fX, u >= 1 ? 0.5f : 0.0f);
        EXPECT_STREQ(p->m_oLookAtValuePicker.m_oCpntId.m_sName.m_sz, u >= 2 ? "Look" : "");
        EXPECT_EQ(p->m_oLookAtValuePicker.m_oDefaultValue.m_v3Value.m_fX, u >= 2 ? 0.25f : 0.0f);
        EXPECT_EQ(p->m_bStrafe, u >= 3);
        EXPECT_EQ(p->m_bOrientWithSpeed, u < 7);
        EXPECT_EQ(p->m_fStaticToMoveSteering, 0.125f);
        EXPECT_EQ(p->m_fMoveToStaticSteering, -0.75f);
        EXPECT_EQ(p->m_oTurnSettings.m_fMaxSpeed, 1.0f);
        EXPECT_EQ(p->m_oTurnSettings.m_fMaxAcc, 2.0f);
        EXPECT_EQ(p->m_oTurnSettings.m_fBrakeDist, 0.5f);
        EXPECT_EQ(p->m_oTurnSettings.m_fSteeringRatio, 8.0f);
        EXPECT_FALSE(p->m_oTurnSettings.m_bClampToTarget);
        EXPECT_EQ(p->m_fSlowMoveAnimSpeed, u >= 6 ? 1.5f : 5.0f);
        EXPECT_EQ(p->m_fFastMoveAnimSpeed, 7.5f);
        EXPECT_STREQ(p->m_oGraphicObject.m_oCpntName.m_sName.m_sz, u >= 5 ? "Gfx" : "");
        EXPECT_STREQ(p->m_oLinkToIdleState.m_oCpntName.m_sName.m_sz, u >= 5 ? "Idle" : "");
        EXPECT_STREQ(p->m_oLinkToMoveState.m_oCpntName.m_sName.m_sz, u >= 5 ? "Walk" : "");
        EXPECT_TRUE(p->m_bSliceVerticalRaycast);
    }
}

namespace qEntityCpntMotionStoredTest
{
// Saved in the binary form (which carries NaN and infinity) with one float
// replaced, then loaded: whether the load takes it.
template <class T>
bool LoadsWith(float T::*a_pf, float a_f)
{
    T* const pSource = New<T>();
    qSDestroy const oSource{pSource};
    pSource->*a_pf = a_f;
    T* const p = New<T>();
    qSDestroy const oLoaded{p};
    return qTestLoadBinary(qTestSaveBinary(*pSource), *p);
}
} // namespace qEntityCpntMotionStoredTest

// A speed, rate, threshold, distance or angle that is not a number would stay
// in the position or the camera it drives for good: such settings do not load.
TEST(qEntityCpntMotionStored, SettingsWithAValueThatIsNotANumberDoNotLoad)
{
    using tMove = qCEntityCpntCharacterMoveSettings;
    using tCamera = qCEntityCpntTopDownCameraSettings;
    float tMove::*const apfMove[] = {&tMove::m_fMinMoveSpeed,         &tMove::m_fMaxMoveSpeed,         &tMove::m_fMoveAcceleration,
                                     &tMove::m_fMoveTurningSpeed,     &tMove::m_fStaticToMoveSteering, &tMove::m_fMoveToStaticSteering,
                                     &tMove::m_fSlowMoveAnimSpeed,    &tMove::m_fFastMoveAnimSpeed};
    float tCamera::*const apfCamera[] = {&tCamera::m_fBlendTime, &tCamera::m_fPitch, &tCamera::m_fDistance, &tCamera::m_fFov,
                                         &tCamera::m_fYaw,       &tCamera::m_fLookAtOffset, &tCamera::m_fNear, &tCamera::m_fFar};
    for (float const f : {std::nanf(""), INFINITY, -INFINITY})
    {
        for (unsigned int u = 0; u < 8; ++u)
        {
            EXPECT_FALSE(qMS::LoadsWith(apfMove[u], f)) << "move field " << u << " " << f;
            EXPECT_FALSE(qMS::LoadsWith(apfCamera[u], f)) << "camera field " << u << " " << f;
        }
    }
    EXPECT_TRUE(qMS::LoadsWith(&tMove::m_fMinMoveSpeed, 2.0f));
    EXPECT_TRUE(qMS::LoadsWith(&tCamera::m_fBlendTime, 0.0f));       // 0 is a number: the component's own guard takes it
}

namespace qEntityCpntMotionStoredTest
{
// A value picker on (component, id) whose default is the float given.
std::string FloatPicker(char const* a_szCpnt, int a_iId, char const* a_szValue)
{
    return std::string("=C4\n{\ns|=") + a_szCpnt + "\ni|=" + std::to_string(a_iId) + "\n=C5\n{\ni|=0\nf|=" + a_szValue
           + "\ni|=0\nb|=0\nf|=0\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\nf|a=1\ns|=\ns|=\ns|=\n}\n}\n";
}
} // namespace qEntityCpntMotionStoredTest

// Group steering: detector "Det", node "Node", type 6, the definition (cone,
// 1.5, 7, 0.25, 3); at minor 0 the dropped speed 9 and velocity (7, 8, 9), at
// minor 1 the pickers ("Speed", 21, 2.5) and ("Arrive", 22, x 0.75).
TEST(qEntityCpntMotionStored, GroupSteeringFieldsLandInTheirOwnPlace)
{
    for (unsigned int u = 0; u <= 1; ++u)
    {
        std::string s = qMS::Base("Group") + qMS::Picker("Det") + qMS::Picker("Node") + "i|=6\n"
                        + "=C8\n{\nb|=0\nf|=1.5\nf|=7\nf|=0.25\nf|=3\n}\n";
        s += u == 0 ? std::string("f|=9\nf|=7\nf|=8\nf|=9\n")
                    : qMS::FloatPicker("Speed", 21, "2.5") + qMS::Vec3Picker("Arrive", 22, 0.75f);
        std::string const sFile = qMS::File("qCEntityCpntGroupSteeringSettings[272972125](1." + std::to_string(u) + ")<[207651625]",
                                            s, "*Class8=qCSteeringDef[205164457](1.0)<[1941868]\n", 1);
        SCOPED_TRACE(sFile);
        qCEntityCpntGroupSteeringSettings* const p = qMS::New<qCEntityCpntGroupSteeringSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Group");
        EXPECT_STREQ(p->m_oDetectorPicker.m_oCpntName.m_sName.m_sz, "Det");
        EXPECT_STREQ(p->m_oGpnPicker.m_oCpntName.m_sName.m_sz, "Node");
        EXPECT_EQ(p->m_eSteeringType, 6);
        EXPECT_FALSE(p->m_oSteeringDef.m_bFullCircle);
        EXPECT_EQ(p->m_oSteeringDef.m_fAngle, 1.5f);
        EXPECT_EQ(p->m_oSteeringDef.m_fRadius, 7.0f);
        EXPECT_EQ(p->m_oSteeringDef.m_fWeight, 0.25f);
        EXPECT_EQ(p->m_oSteeringDef.m_fSecurity, 3.0f);
        EXPECT_STREQ(p->m_oMaxSpeedValuePicker.m_oCpntId.m_sName.m_sz, u == 1 ? "Speed" : "");
        EXPECT_EQ(p->m_oMaxSpeedValuePicker.m_iValueId, u == 1 ? 21 : -1);
        EXPECT_EQ(p->m_oMaxSpeedValuePicker.m_oDefaultValue.m_fValue, u == 1 ? 2.5f : 0.0f);
        EXPECT_STREQ(p->m_oArrivalSpeedValuePicker.m_oCpntId.m_sName.m_sz, u == 1 ? "Arrive" : "");
        EXPECT_EQ(p->m_oArrivalSpeedValuePicker.m_oDefaultValue.m_v3Value.m_fX, u == 1 ? 0.75f : 0.0f);
    }
}

// Pad steering: from minor 3 the slow picker ("Slow", 31, 1.5) and the pad
// picker ("Stick", 32, x 0.5); the fast picker ("Fast", 33, 6.5) always; at
// minor 2 a dropped bool; from minor 3 the ratios 0.625, 0.125, 0.875.
TEST(qEntityCpntMotionStored, PadSteeringFieldsLandInTheirOwnPlaceAtEveryMinor)
{
    for (unsigned int u = 0; u <= 3; ++u)
    {
        std::string s = qMS::Base("Pad");
        if (u >= 3)
            s += qMS::FloatPicker("Slow", 31, "1.5") + qMS::Vec3Picker("Stick", 32, 0.5f);
        s += qMS::FloatPicker("Fast", 33, "6.5");
        if (u == 2)
            s += qMS::Bool(true);
        if (u >= 3)
            s += qMS::Float("0.625") + qMS::Float("0.125") + qMS::Float("0.875");
        std::string const sFile = qMS::File("qCEntityCpntPadSteeringSettings[262108354](1." + std::to_string(u) + ")<[207651625]", s);
        SCOPED_TRACE(sFile);
        qCEntityCpntPadSteeringSettings* const p = qMS::New<qCEntityCpntPadSteeringSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Pad");
        EXPECT_STREQ(p->m_oSlowSpeedValuePicker.m_oCpntId.m_sName.m_sz, u >= 3 ? "Slow" : "");
        EXPECT_EQ(p->m_oSlowSpeedValuePicker.m_iValueId, u >= 3 ? 31 : -1);
        EXPECT_EQ(p->m_oSlowSpeedValuePicker.m_oDefaultValue.m_fValue, u >= 3 ? 1.5f : 2.0f);
        EXPECT_STREQ(p->m_oPadValuePicker.m_oCpntId.m_sName.m_sz, u >= 3 ? "Stick" : "");
        EXPECT_EQ(p->m_oPadValuePicker.m_oDefaultValue.m_v3Value.m_fX, u >= 3 ? 0.5f : 0.0f);
        EXPECT_STREQ(p->m_oFastSpeedValuePicker.m_oCpntId.m_sName.m_sz, "Fast");
        EXPECT_EQ(p->m_oFastSpeedValuePicker.m_iValueId, 33);
        EXPECT_EQ(p->m_oFastSpeedValuePicker.m_oDefaultValue.m_fValue, 6.5f);
        EXPECT_EQ(p->m_fPadRatio, u >= 3 ? 0.625f : 0.5f);
        EXPECT_EQ(p->m_fSlowPadRatio, u >= 3 ? 0.125f : 0.3f);
        EXPECT_EQ(p->m_fFastPadRatio, u >= 3 ? 0.875f : 0.9f);
    }
}

namespace qEntityCpntMotionStoredTest
{
// A value picker on (component, id) whose default is the Bool given.
std::string BoolPicker(char const* a_szCpnt, int a_iId, bool a_b)
{
    return std::string("=C4\n{\ns|=") + a_szCpnt + "\ni|=" + std::to_string(a_iId) + "\n=C5\n{\ni|=2\nf|=0\ni|=0\n" + Bool(a_b)
           + "f|=0\nf|=0\nf|=0\nf|r=1\nf|g=1\nf|b=1\nf|a=1\ns|=\ns|=\ns|=\n}\n}\n";
}
} // namespace qEntityCpntMotionStoredTest

// Look-at: the target point ("Pos", 41, x 1.5), has-target ("Has", 42,
// true), the direction ("Dir", 43, x -2), the turn settings 1, 2, 0.5, 8, no clamp.
TEST(qEntityCpntMotionStored, LookAtFieldsLandInTheirOwnPlace)
{
    std::string const sFile = qMS::File("qCEntityCpntLookAtSettings[266060904](1.0)<[207651625]",
                                        qMS::Base("Look") + qMS::Vec3Picker("Pos", 41, 1.5f) + qMS::BoolPicker("Has", 42, true)
                                            + qMS::Vec3Picker("Dir", 43, -2.0f) + "=C6\n{\nf|=1\nf|=2\nf|=0.5\nf|=8\nb|=0\n}\n");
    qCEntityCpntLookAtSettings* const p = qMS::New<qCEntityCpntLookAtSettings>();
    qMS::qSDestroy const oDestroy{p};
    ASSERT_TRUE(qTestLoadText(sFile, *p)) << sFile;
    EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Look");
    EXPECT_STREQ(p->m_oTargetPosValuePicker.m_oCpntId.m_sName.m_sz, "Pos");
    EXPECT_EQ(p->m_oTargetPosValuePicker.m_iValueId, 41);
    EXPECT_EQ(p->m_oTargetPosValuePicker.m_oDefaultValue.m_v3Value.m_fX, 1.5f);
    EXPECT_STREQ(p->m_oHasTargetPosValuePicker.m_oCpntId.m_sName.m_sz, "Has");
    EXPECT_EQ(p->m_oHasTargetPosValuePicker.m_iValueId, 42);
    EXPECT_TRUE(p->m_oHasTargetPosValuePicker.m_oDefaultValue.m_bValue);
    EXPECT_STREQ(p->m_oLookDirValuePicker.m_oCpntId.m_sName.m_sz, "Dir");
    EXPECT_EQ(p->m_oLookDirValuePicker.m_iValueId, 43);
    EXPECT_EQ(p->m_oLookDirValuePicker.m_oDefaultValue.m_v3Value.m_fX, -2.0f);
    EXPECT_EQ(p->m_oTurnSettings.m_fMaxSpeed, 1.0f);
    EXPECT_EQ(p->m_oTurnSettings.m_fMaxAcc, 2.0f);
    EXPECT_EQ(p->m_oTurnSettings.m_fBrakeDist, 0.5f);
    EXPECT_EQ(p->m_oTurnSettings.m_fSteeringRatio, 8.0f);
    EXPECT_FALSE(p->m_oTurnSettings.m_bClampToTarget);
}

// Top-down camera: distance 50, blend 2, pitch 0.25, fov 60, yaw 1.5,
// offset 3, near 0.5, far 400, in that order.
TEST(qEntityCpntMotionStored, TopDownCameraFieldsLandInTheirOwnPlace)
{
    std::string const sFile = qMS::File("qCEntityCpntTopDownCameraSettings[262170475](1.0)<[207651625]",
                                        qMS::Base("Cam") + "f|=50\nf|=2\nf|=0.25\nf|=60\nf|=1.5\nf|=3\nf|=0.5\nf|=400\n");
    qCEntityCpntTopDownCameraSettings* const p = qMS::New<qCEntityCpntTopDownCameraSettings>();
    qMS::qSDestroy const oDestroy{p};
    ASSERT_TRUE(qTestLoadText(sFile, *p)) << sFile;
    EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Cam");
    EXPECT_EQ(p->m_fDistance, 50.0f);
    EXPECT_EQ(p->m_fBlendTime, 2.0f);
    EXPECT_EQ(p->m_fPitch, 0.25f);
    EXPECT_EQ(p->m_fFov, 60.0f);
    EXPECT_EQ(p->m_fYaw, 1.5f);
    EXPECT_EQ(p->m_fLookAtOffset, 3.0f);
    EXPECT_EQ(p->m_fNear, 0.5f);
    EXPECT_EQ(p->m_fFar, 400.0f);
}

// Key controller: key 96, then the target "Tgt". Basic pad controller: the
// four pickers "Down", "Right", "Left", "Up" in that order.
TEST(qEntityCpntMotionStored, ControllersFieldsLandInTheirOwnPlace)
{
    std::string const sKey = qMS::File("qCEntityCpntKeyControllerSettings[267467142](1.0)<[207651625]",
                                       qMS::Base("Key") + "u|=96\n" + qMS::Picker("Tgt"));
    qCEntityCpntKeyControllerSettings* const pKey = qMS::New<qCEntityCpntKeyControllerSettings>();
    qMS::qSDestroy const oDestroyKey{pKey};
    ASSERT_TRUE(qTestLoadText(sKey, *pKey)) << sKey;
    EXPECT_STREQ(pKey->m_oCpntId.m_sName.m_sz, "Key");
    EXPECT_EQ(pKey->m_eKey, 96u);
    EXPECT_STREQ(pKey->m_oTargetCpnt.m_oCpntName.m_sName.m_sz, "Tgt");

    std::string const sPad
        = qMS::File("qCEntityCpntBasicPadControllerSettings[268064246](1.0)<[207651625]",
                    qMS::Base("Pad") + qMS::Picker("Down") + qMS::Picker("Right") + qMS::Picker("Left") + qMS::Picker("Up"));
    qCEntityCpntBasicPadControllerSettings* const pPad = qMS::New<qCEntityCpntBasicPadControllerSettings>();
    qMS::qSDestroy const oDestroyPad{pPad};
    ASSERT_TRUE(qTestLoadText(sPad, *pPad)) << sPad;
    EXPECT_STREQ(pPad->m_oQuadDownCpnt.m_oCpntName.m_sName.m_sz, "Down");
    EXPECT_STREQ(pPad->m_oQuadRightCpnt.m_oCpntName.m_sName.m_sz, "Right");
    EXPECT_STREQ(pPad->m_oQuadLeftCpnt.m_oCpntName.m_sName.m_sz, "Left");
    EXPECT_STREQ(pPad->m_oQuadUpCpnt.m_oCpntName.m_sName.m_sz, "Up");
}

namespace qEntityCpntMotionStoredTest
{
// A locator on the graphic object given, at the locator or bone name given,
// with an offset moved by (a_fX, 0, 0).
std::string Locator(char const* a_szGraphic, char const* a_szName, char const* a_szX)
{
    std::string s = std::string("=C7\n{\n") + Picker(a_szGraphic) + "s|=" + a_szName + "\n";
    for (int i = 0; i < 16; ++i)
        s += std::string("f|value[]=") + (i == 12 ? a_szX : (i % 5 == 0 ? "1" : "0")) + "\n";
    return s + "}\n";
}
} // namespace qEntityCpntMotionStoredTest

// Positioning node: the radius picker ("Rad", 51, 2.5), root 2000, the
// locator ("Body", "Head", x 0.5), and from minor 1 the flag pickers (false,
// true, true) as "F0", "F1", "F2".
TEST(qEntityCpntMotionStored, GpnFieldsLandInTheirOwnPlace)
{
    for (unsigned int u = 0; u <= 1; ++u)
    {
        std::string s = qMS::Base("Gpn") + qMS::FloatPicker("Rad", 51, "2.5") + "i|=2000\n" + qMS::Locator("Body", "Head", "0.5");
        if (u >= 1)
        {
            s += "u|Vector.Length=3\n";
            for (int i = 0; i < 3; ++i)
                s += "Vector[" + std::to_string(i) + "]"
                     + qMS::BoolPicker(("F" + std::to_string(i)).c_str(), 60 + i, i != 0);
        }
        std::string const sFile = qMS::File("qCEntityCpntGpnSettings[261823389](1." + std::to_string(u) + ")<[207651625]", s);
        SCOPED_TRACE(sFile);
        qCEntityCpntGpnSettings* const p = qMS::New<qCEntityCpntGpnSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Gpn");
        EXPECT_STREQ(p->m_oRadiusPicker.m_oCpntId.m_sName.m_sz, "Rad");
        EXPECT_EQ(p->m_oRadiusPicker.m_iValueId, 51);
        EXPECT_EQ(p->m_oRadiusPicker.m_oDefaultValue.m_fValue, 2.5f);
        EXPECT_EQ(p->m_iGpnRootId, 2000);
        EXPECT_STREQ(p->m_oLocator.m_oGraphicObject.m_oCpntName.m_sName.m_sz, "Body");
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Head");
        EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[3][0], 0.5f);
        EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[0][0], 1.0f);
        ASSERT_EQ(p->m_vFlagPickers.GetLength(), u >= 1 ? 3u : 0u);
        for (unsigned int i = 0; i < p->m_vFlagPickers.GetLength(); ++i)
        {
            EXPECT_EQ(p->m_vFlagPickers[i].m_iValueId, 60 + static_cast<int>(i));
            EXPECT_EQ(p->m_vFlagPickers[i].m_oDefaultValue.m_bValue, i != 0);
        }
    }
}

namespace qEntityCpntMotionStoredTest
{
// Detector settings written by hand at a minor, each field with its own
// value: root 3000, min radius ("Min", 71, 0.25), max radius ("Max", 72, 7),
// centre locator ("Body", "Chest", x 0.5), forward locator ("Body", "Nose",
// x 0.75), [two dropped pickers], band on, max 2.5, min -1.25, own entity
// found, line of sight, centre distance, type 2, angle ("Ang", 73, 0.5),
// length ("Len", 74, 9), weights 3 and 4, centre ("Ctr", 75, x 1.5), forward
// ("Fwd", 76, x -1), or flags (True, False), and flags (Default, True, False).
std::string DetectorBody(unsigned int u)
{
    std::string s = Base("Det") + "i|=3000\n";
    if (u >= 8)
        s += FloatPicker("Min", 71, "0.25");
    s += FloatPicker("Max", 72, "7") + Locator("Body", "Chest", "0.5");
    if (u >= 12)
        s += Locator("Body", "Nose", "0.75");
    if (u < 5)
        s += Picker("OldA") + Picker("OldB");
    if (u >= 2)
        s += Bool(true);
    if (u >= 1)
        s += Float("2.5") + Float("-1.25");
    if (u >= 3)
        s += Bool(false);
    if (u >= 14)
        s += Bool(true);
    if (u >= 13)
        s += Bool(true);
    if (u >= 4)
        s += "i|=2\n";
    if (u >= 6)
        s += FloatPicker("Ang", 73, "0.5");
    if (u >= 7)
        s += FloatPicker("Len", 74, "9");
    if (u >= 9)
        s += Float("3") + Float("4");
    if (u >= 10)
        s += Vec3Picker("Ctr", 75, 1.5f) + Vec3Picker("Fwd", 76, -1.0f);
    if (u >= 11)
        s += "u|Vector.Length=2\nu|Vector[0]=1\nu|Vector[1]=0\nu|Vector.Length=3\nu|Vector[0]=2\nu|Vector[1]=1\nu|Vector[2]=0\n";
    return s;
}

// The detector fields read from DetectorBody at minor u (the defaults where that minor has none).
void ExpectDetector(qCEntityCpntGpnDetectorSettings const& p, unsigned int u)
{
    EXPECT_STREQ(p.m_oCpntId.m_sName.m_sz, "Det");
    EXPECT_EQ(p.m_iGpnRootId, 3000);
    EXPECT_STREQ(p.m_oMinRadiusPicker.m_oCpntId.m_sName.m_sz, u >= 8 ? "Min" : "");
    EXPECT_EQ(p.m_oMinRadiusPicker.m_oDefaultValue.m_fValue, u >= 8 ? 0.25f : 0.0f);
    EXPECT_STREQ(p.m_oMaxRadiusPicker.m_oCpntId.m_sName.m_sz, "Max");
    EXPECT_EQ(p.m_oMaxRadiusPicker.m_iValueId, 72);
    EXPECT_EQ(p.m_oMaxRadiusPicker.m_oDefaultValue.m_fValue, 7.0f);
    EXPECT_STREQ(p.m_oCenterLocator.m_sLocatorName.m_sz, "Chest");
    EXPECT_EQ(p.m_oCenterLocator.m_m4Offset.m_af[3][0], 0.5f);
    EXPECT_STREQ(p.m_oForwardLocator.m_sLocatorName.m_sz, u >= 12 ? "Nose" : "");
    EXPECT_EQ(p.m_oForwardLocator.m_m4Offset.m_af[3][0], u >= 12 ? 0.75f : 0.0f);
    EXPECT_EQ(p.m_bUseHeight, u >= 2);
    EXPECT_EQ(p.m_fHeightMax, u >= 1 ? 2.5f : 1.5f);
    EXPECT_EQ(p.m_fHeightMin, u >= 1 ? -1.25f : -0.5f);
    EXPECT_EQ(p.m_bIgnoreOwnEntity, u < 3);
    EXPECT_EQ(p.m_bTestLineOfSight, u >= 14);
    EXPECT_EQ(p.m_bCenterDistance, u >= 13);
    EXPECT_EQ(p.m_eDetectionType, u >= 4 ? 2 : 0);
    EXPECT_STREQ(p.m_oAnglePicker.m_oCpntId.m_sName.m_sz, u >= 6 ? "Ang" : "");
    EXPECT_EQ(p.m_oAnglePicker.m_oDefaultValue.m_fValue, u >= 6 ? 0.5f : 1.5707964f);
    EXPECT_STREQ(p.m_oLengthPicker.m_oCpntId.m_sName.m_sz, u >= 7 ? "Len" : "");
    EXPECT_EQ(p.m_oLengthPicker.m_oDefaultValue.m_fValue, u >= 7 ? 9.0f : 1.0f);
    EXPECT_EQ(p.m_fDistanceWeight, u >= 9 ? 3.0f : 1.0f);
    EXPECT_EQ(p.m_fAngleWeight, u >= 9 ? 4.0f : 1.0f);
    EXPECT_STREQ(p.m_oCenterPicker.m_oCpntId.m_sName.m_sz, u >= 10 ? "Ctr" : "");
    EXPECT_EQ(p.m_oCenterPicker.m_oDefaultValue.m_v3Value.m_fX, u >= 10 ? 1.5f : 0.0f);
    EXPECT_STREQ(p.m_oForwardPicker.m_oCpntId.m_sName.m_sz, u >= 10 ? "Fwd" : "");
    EXPECT_EQ(p.m_oForwardPicker.m_oDefaultValue.m_v3Value.m_fX, u >= 10 ? -1.0f : 0.0f);
    ASSERT_EQ(p.m_vOrFlags.GetLength(), u >= 11 ? 2u : 0u);
    ASSERT_EQ(p.m_vAndFlags.GetLength(), u >= 11 ? 3u : 0u);
    if (u >= 11)
    {
        EXPECT_EQ(p.m_vOrFlags[0].m_eState, qCTriBool::True);
        EXPECT_EQ(p.m_vOrFlags[1].m_eState, qCTriBool::False);
        EXPECT_EQ(p.m_vAndFlags[0].m_eState, qCTriBool::Default);
        EXPECT_EQ(p.m_vAndFlags[1].m_eState, qCTriBool::True);
        EXPECT_EQ(p.m_vAndFlags[2].m_eState, qCTriBool::False);
    }
}
} // namespace qEntityCpntMotionStoredTest

TEST(qEntityCpntMotionStored, DetectorFieldsLandInTheirOwnPlaceAtEveryMinor)
{
    for (unsigned int u = 0; u <= 14; ++u)
    {
        std::string const sFile = qMS::File("qCEntityCpntGpnDetectorSettings[232213736](1." + std::to_string(u) + ")<[207651625]",
                                            qMS::DetectorBody(u));
        SCOPED_TRACE(sFile);
        qCEntityCpntGpnDetectorSettings* const p = qMS::New<qCEntityCpntGpnDetectorSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        qMS::ExpectDetector(*p, u);
    }
}

// The detector in line of sight is stored as the detector, with the
// detector's minors: the same hand-written body loads field by field.
TEST(qEntityCpntMotionStored, DetectorInLosFieldsAreTheDetectors)
{
    for (unsigned int u : {3u, 10u, 14u})
    {
        std::string const sFile = qMS::File(
            "qCEntityCpntGpnDetectorInLosSettings[263984147](1.0)<[232213736]", qMS::DetectorBody(u),
            "*Class8=qCEntityCpntGpnDetectorSettings[232213736](1." + std::to_string(u) + ")<[207651625]\n", 1);
        SCOPED_TRACE(sFile);
        qCEntityCpntGpnDetectorInLosSettings* const p = qMS::New<qCEntityCpntGpnDetectorInLosSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        qMS::ExpectDetector(*p, u);
    }
}

// Auto detect: on change "Bell", while detected "Alarm", from minor 1 the detector "Det".
TEST(qEntityCpntMotionStored, AutoDetectFieldsLandInTheirOwnPlace)
{
    for (unsigned int u = 0; u <= 1; ++u)
    {
        std::string const sFile =
            qMS::File("qCEntityCpntGpnAutoDetectSettings[271608801](1." + std::to_string(u) + ")<[207651625]",
                      qMS::Base("Auto") + qMS::Picker("Bell") + qMS::Picker("Alarm") + (u >= 1 ? qMS::Picker("Det") : ""));
        SCOPED_TRACE(sFile);
        qCEntityCpntGpnAutoDetectSettings* const p = qMS::New<qCEntityCpntGpnAutoDetectSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oOnChangePicker.m_oCpntName.m_sName.m_sz, "Bell");
        EXPECT_STREQ(p->m_oWhileDetectedPicker.m_oCpntName.m_sName.m_sz, "Alarm");
        EXPECT_STREQ(p->m_oDetectorPicker.m_oCpntName.m_sName.m_sz, u >= 1 ? "Det" : "");
    }
}

// Line of sight at a minor: the tree on (>= 3), [a dropped float 7 < 5],
// spread 0.25 (>= 1), each frame (>= 4), the material "Materials" /
// "Sight.qmat" (>= 2), the radius picker ("Rad", 81, 12) (>= 5), the locator
// ("Body", "Eyes", x 0.5) (>= 6).
TEST(qEntityCpntMotionStored, LineOfSightFieldsLandInTheirOwnPlaceAtEveryMinor)
{
    for (unsigned int u = 0; u <= 6; ++u)
    {
        std::string s = qMS::Base("Los");
        if (u >= 3)
            s += qMS::Bool(true);
        if (u < 5)
            s += qMS::Float("7");
        if (u >= 1)
            s += qMS::Float("0.25");
        if (u >= 4)
            s += qMS::Bool(true);
        if (u >= 2)
            s += "s|=Materials\ns|=Sight.qmat\n";
        if (u >= 5)
            s += qMS::FloatPicker("Rad", 81, "12");
        if (u >= 6)
            s += qMS::Locator("Body", "Eyes", "0.5");
        std::string const sFile = qMS::File("qCEntityCpntLineOfSightSettings[263659645](1." + std::to_string(u) + ")<[207651625]", s);
        SCOPED_TRACE(sFile);
        qCEntityCpntLineOfSightSettings* const p = qMS::New<qCEntityCpntLineOfSightSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Los");
        EXPECT_EQ(p->m_bUseRayCastTree, u >= 3);
        EXPECT_EQ(p->m_fSpreadAngle, u >= 1 ? 0.25f : 0.0001f);
        EXPECT_EQ(p->m_bUpdateEachFrame, u >= 4);
        EXPECT_STREQ(p->m_rrMaterial.m_sArchiveId.m_sz, u >= 2 ? "Materials" : "");
        EXPECT_STREQ(p->m_rrMaterial.m_sStreamId.m_sz, u >= 2 ? "Sight.qmat" : "");
        EXPECT_STREQ(p->m_oRadiusPicker.m_oCpntId.m_sName.m_sz, u >= 5 ? "Rad" : "");
        EXPECT_EQ(p->m_oRadiusPicker.m_oDefaultValue.m_fValue, u >= 5 ? 12.0f : 10.0f);
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, u >= 6 ? "Eyes" : "");
        EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[3][0], u >= 6 ? 0.5f : 0.0f);
    }
}

// Occluder at a minor: dynamic (>= 1), shape 1, radius 2.5, 12 segments,
// size (3, 5), the locator ("Body", "Hip", x 0.75).
TEST(qEntityCpntMotionStored, OccluderFieldsLandInTheirOwnPlace)
{
    for (unsigned int u = 0; u <= 1; ++u)
    {
        std::string const sFile = qMS::File(
            "qCEntityCpntLosOccluderSettings[263639467](1." + std::to_string(u) + ")<[207651625]",
            qMS::Base("Occ") + (u >= 1 ? qMS::Bool(true) : "") + "i|=1\nf|=2.5\nu|=12\nf|=3\nf|=5\n" + qMS::Locator("Body", "Hip", "0.75"));
        SCOPED_TRACE(sFile);
        qCEntityCpntLosOccluderSettings* const p = qMS::New<qCEntityCpntLosOccluderSettings>();
        qMS::qSDestroy const oDestroy{p};
        ASSERT_TRUE(qTestLoadText(sFile, *p));
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Occ");
        EXPECT_EQ(p->m_bDynamic, u >= 1);
        EXPECT_EQ(static_cast<int>(p->m_eShape), 1);
        EXPECT_EQ(p->m_fCircleRadius, 2.5f);
        EXPECT_EQ(p->m_uCircleSegments, 12u);
        EXPECT_EQ(p->m_v2RectangleSize.m_fX, 3.0f);
        EXPECT_EQ(p->m_v2RectangleSize.m_fY, 5.0f);
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Hip");
        EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[3][0], 0.75f);
    }
}
