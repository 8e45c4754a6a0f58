// The effector classes as reflection knows them: ids, names, labels,
// versions, runtime pairs, which may be copied, the abstract bases, the
// alpha-mode labels, and every setting's stored form through both formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Common/Engine/qEngineParticleEffectors.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Checks the particle effector classes through the reflection registry and the object file loader.
// One table of class ids, names, labels and minor versions drives both the registration test and
// the round trip, and a lookup helper turns each id into its meta class. The remaining tests work
// on stored data: some edit freshly saved text until it looks like minor 0, others put a
// hand-written body behind a genuine header, and one places a foreign setting in an effector list.
// Objects made from a meta class here go back through the same meta class.
struct qSEffectorKindRow
{
    unsigned int m_uSettingsId;             // 0: a legacy kind, no settings
    char const* m_szSettings;
    unsigned int m_uRuntimeId;
    char const* m_szRuntime;
    char const* m_szLabel;
    // The minor expected of the settings class. The runtime class has no column for it, because
    // the test wants 0 for each of them.
    unsigned int m_uMinor;
};

// The 26 kinds, in the order of their labels.
qSEffectorKindRow const s_aEffectorKinds[] = {
    {156240222, "qC3dParticleEffectorAlphaRampSettings", 156240221, "qC3dParticleEffectorAlphaRamp", "Alpha ramp", 0},
    {114445297, "qC3dParticleEffectorApplyParentColorSettings", 114445293, "qC3dParticleEffectorApplyParentColor", "Apply parent color", 0},
    {114445298, "qC3dParticleEffectorApplyParentSpeedSettings", 114445393, "qC3dParticleEffectorApplyParentSpeed", "Apply parent speed (on spawn)", 1},
    {136130734, "qC3dParticleEffectorCollisionPlaneSettings", 136130730, "qC3dParticleEffectorCollisionPlane", "Stop plane", 0},
    {136144772, "qC3dParticleEffectorColorConstantSettings", 136144771, "qC3dParticleEffectorColorConstant", "Color constant", 0},
    {79641405, "qC3dParticleEffectorColorRampSettings", 79641358, "qC3dParticleEffectorColorRamp", "Color ramp", 0},
    {114622440, "qC3dParticleEffectorConstraintZoneSettings", 114622424, "qC3dParticleEffectorConstraintZone", "Constraint Zone", 0},
    {116200116, "qC3dParticleEffectorDampingSettings", 116200107, "qC3dParticleEffectorDamping", "Damping", 1},
    {202770253, "qC3dParticleEffectorFadeNearCamSettings", 202770252, "qC3dParticleEffectorFadeNearCam", "Fade Near Cam", 0},
    {79482407, "qC3dParticleEffectorFadeWithLifeSettings", 5808, "qC3dParticleEffectorFadeWithLife", "Fade with life", 0},
    {79442187, "qC3dParticleEffectorForceFieldSettings", 5806, "qC3dParticleEffectorForceField", "Force field", 1},
    {136803776, "qC3dParticleEffectorForceOrientSettings", 136803775, "qC3dParticleEffectorForceOrient", "Force orientation", 1},
    {216731616, "qC3dParticleEffectorForcePositionSettings", 216731617, "qC3dParticleEffectorForcePosition", "Force Particles Position", 1},
    {114425299, "qC3dParticleEffectorForceSpeedNormSettings", 124445311, "qC3dParticleEffectorForceSpeedNorm", "Force Speed Norm", 0},
    {116198126, "qC3dParticleEffectorGravityPointSettings", 116197422, "qC3dParticleEffectorGravityPoint", "Gravity point", 0},
    {198106936, "qC3dParticleEffectorMoveToOriginSettings", 198106935, "qC3dParticleEffectorMoveToOrigin", "Move to origin", 0},
    {101923403, "qC3dParticleEffectorOrientWithSpeedSettings", 101923401, "qC3dParticleEffectorOrientWithSpeed", "Orient with speed", 0},
    {143407326, "qC3dParticleEffectorRandomForceSettings", 143407324, "qC3dParticleEffectorRandomForce", "Random force", 1},
    {198072455, "qC3dParticleEffectorRandomOrientSettings", 198072454, "qC3dParticleEffectorRandomOrient", "Random orientation", 0},
    {79640394, "qC3dParticleEffectorSelfRotateSettings", 79640254, "qC3dParticleEffectorSelfRotate", "Self rotation", 0},
    {136144770, "qC3dParticleEffectorSizeConstantSettings", 136144769, "qC3dParticleEffectorSizeConstant", "Size constant", 0},
    {79641475, "qC3dParticleEffectorSizeRampSettings", 79641469, "qC3dParticleEffectorSizeRamp", "Size ramp", 1},
    {156241222, "qC3dParticleEffectorSubImageIndexSettings", 156241221, "qC3dParticleEffectorSubImageIndex", "SubImage index", 0},
    {0, nullptr, 34614276, "qC3dParticleEffectorColorRampOld", nullptr, 0},
    {0, nullptr, 36436845, "qC3dParticleEffectorSizeRampOld", nullptr, 0},
    {0, nullptr, 5811, "qC3dParticleModSizeWithLifeOld", nullptr, 0},
};

// The cast gives null both for a null lookup result and for an entry that is not a qCMetaClass, so
// callers assert on the result before they use it.
qCMetaClass const* _qEffectorRegClass(unsigned int a_uId)
{
    return dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uId));
}
} // namespace

TEST(qParticleEffectorRegistration, EveryKindWithItsPairLabelAndVersion)
{
    // Both bases are fetched once by id, and the rows below compare superclass pointers with them.
    // That makes the check one of direct parentage: a class slipped in between a kind and its base
    // would fail it.
    qIMetaClass const* const pSettingsBase = _qEffectorRegClass(79442090);
    qIMetaClass const* const pRuntimeBase = _qEffectorRegClass(1941972);
    ASSERT_NE(pSettingsBase, nullptr);
    ASSERT_NE(pRuntimeBase, nullptr);
    // Adding or removing a row means changing this number as well, so the table cannot shrink or
    // grow unnoticed.
    EXPECT_EQ(sizeof(s_aEffectorKinds) / sizeof(s_aEffectorKinds[0]), 26u);
    for (qSEffectorKindRow const& r : s_aEffectorKinds)
    {
        SCOPED_TRACE(r.m_szRuntime);
        qCMetaClass const* const pRuntime = _qEffectorRegClass(r.m_uRuntimeId);
        // An ASSERT leaves the whole test function, so a missing class also ends the checks of the
        // rows after it, whereas a failed EXPECT lets the loop go on.
        ASSERT_NE(pRuntime, nullptr);
        EXPECT_STREQ(pRuntime->GetName().m_sz, r.m_szRuntime);
        EXPECT_EQ(pRuntime->GetSuperClass(), pRuntimeBase);
        EXPECT_FALSE(pRuntime->HasFlag(qIMetaItem::c_uFlagAbstract));
        EXPECT_NE(pRuntime->m_pfDefaultConstruct, nullptr);
        EXPECT_NE(pRuntime->m_pfCopyConstruct, nullptr);   // runtimes copy member by member
        EXPECT_EQ(qSClassInfo(pRuntime->GetVersion()).m_uMinor, 0u);
        // The three legacy rows at the end of the table stop here. They have no settings id to
        // look up, and their name and label are null.
        if (r.m_uSettingsId == 0)
            continue;
        qCMetaClass const* const pSettings = _qEffectorRegClass(r.m_uSettingsId);
        ASSERT_NE(pSettings, nullptr);
        EXPECT_STREQ(pSettings->GetName().m_sz, r.m_szSettings);
        EXPECT_EQ(pSettings->GetSuperClass(), pSettingsBase);
        EXPECT_STREQ(pSettings->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(qSClassInfo(pSettings->GetVersion()).m_uMajor, 1u);
        EXPECT_EQ(qSClassInfo(pSettings->GetVersion()).m_uMinor, r.m_uMinor);
        EXPECT_NE(pSettings->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(pSettings->m_pfCopyConstruct, nullptr);   // settings are cloned by serialization
        // CreateObject's result is cast to the settings base without a runtime check, which relies
        // on the class deriving from that base, as compared a few lines above.
        qI3dParticleEffectorSetting* const p = static_cast<qI3dParticleEffectorSetting*>(pSettings->CreateObject());
        ASSERT_NE(p, nullptr);
        // This ties the two halves of a row together: the object built from the settings id must
        // name the very meta class found under the runtime id, not merely one with an equal name.
        EXPECT_EQ(p->GetRuntimeClass(), pRuntime);
        EXPECT_EQ(p->GetClassId(), r.m_uSettingsId);
        // A new setting starts active. The round trip test depends on this when it saves the
        // opposite value.
        EXPECT_TRUE(p->GetActive());
        pSettings->DestroyObject(p);
    }
    // The group takes exactly the effector settings.
    EXPECT_EQ(qCParticleModifiersSettings::GetSettingsBaseClass(), pSettingsBase);
}

TEST(qParticleEffectorRegistration, TheTwoBasesAreAbstractAndNeverBuiltFromData)
{
    for (unsigned int uId : {79442090u, 1941972u})
    {
        qCMetaClass const* const p = _qEffectorRegClass(uId);
        ASSERT_NE(p, nullptr) << uId;
        EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagAbstract)) << uId;
        // With neither a default nor a copy constructor registered, the meta class holds no
        // function with which an instance of a base could be built.
        EXPECT_EQ(p->m_pfDefaultConstruct, nullptr) << uId;
        EXPECT_EQ(p->m_pfCopyConstruct, nullptr) << uId;
    }
    // The loop has already asserted that both ids resolve, so the lookups can be dereferenced here
    // without another null check.
    EXPECT_EQ(_qEffectorRegClass(79442090)->GetSuperClass()->GetId(), 79609644u);   // settings
    EXPECT_EQ(_qEffectorRegClass(1941972)->GetSuperClass()->GetId(), 79610352u);    // runtime
}

TEST(qParticleEffectorRegistration, AlphaModeLabels)
{
    // The value 3 is the first one past the last label, and 0xFFFFFFFF is the largest a 32-bit
    // unsigned int can hold. Both must give null, so callers of GetLabel have to expect null for a
    // mode outside 0 to 2.
    struct
    {
        unsigned int m_u;
        char const* m_sz;
    } const aCases[] = {{0, "Opaque"}, {1, "Fade with life"}, {2, "Color ramp"}, {3, nullptr}, {0xFFFFFFFF, nullptr}};
    for (auto const& r : aCases)
    {
        if (r.m_sz)
        {
            EXPECT_STREQ(qSParticleColorAlphaMode::GetLabel(r.m_u), r.m_sz);
        }
        else
        {
            EXPECT_EQ(qSParticleColorAlphaMode::GetLabel(r.m_u), nullptr) << r.m_u;
        }
    }
}

// Every setting, created and saved, loads back into the same bytes in both
// formats, and the active switch travels with it.
TEST(qParticleEffectorRegistration, EverySettingRoundTripsTextAndBinary)
{
    // Apart from the active switch, the fields keep the values they were created with. Two swapped
    // fields with equal defaults would therefore pass here, which is why the hand-written bodies
    // further down give the fields different values.
    for (qSEffectorKindRow const& r : s_aEffectorKinds)
    {
        if (r.m_uSettingsId == 0)
            continue;
        SCOPED_TRACE(r.m_szSettings);
        qCMetaClass const* const pClass = _qEffectorRegClass(r.m_uSettingsId);
        ASSERT_NE(pClass, nullptr);
        for (bool bBinary : {false, true})
        {
            qI3dParticleEffectorSetting* const pSaved = static_cast<qI3dParticleEffectorSetting*>(pClass->CreateObject());
            // False is the opposite of the created value, so a load that skipped the switch would
            // leave true in pLoaded and be noticed.
            pSaved->m_bActive = false;
            std::string sSaved;
            ASSERT_TRUE(SaveObjectFileBytes(*pSaved, bBinary, sSaved));
            qI3dParticleEffectorSetting* const pLoaded = static_cast<qI3dParticleEffectorSetting*>(pClass->CreateObject());
            // Data and size are passed separately because the binary form may hold zero bytes, at
            // which a plain C string would end.
            ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sSaved.data()), sSaved.size(), *pLoaded))
                << bBinary;
            EXPECT_FALSE(pLoaded->m_bActive) << bBinary;
            std::string sAgain;
            ASSERT_TRUE(SaveObjectFileBytes(*pLoaded, bBinary, sAgain));
            // Comparing the second save with the first covers the stored fields without naming
            // them, so a setting that gains a field is checked here with no change to the test.
            EXPECT_EQ(sAgain, sSaved) << bBinary;
            // Cut short, the same data fails cleanly.
            qI3dParticleEffectorSetting* const pCut = static_cast<qI3dParticleEffectorSetting*>(pClass->CreateObject());
            // Half the size, rounded down, ends the input before the object is complete. The load
            // must report that by returning false, and it gets an object of its own so that
            // pLoaded is not disturbed.
            EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sSaved.data()), sSaved.size() / 2, *pCut))
                << bBinary;
            pClass->DestroyObject(pCut);
            pClass->DestroyObject(pLoaded);
            pClass->DestroyObject(pSaved);
        }
    }
}

namespace
{
// Minor 0 of the float ramp's text form, as the force field once carried it.
char const* const s_szEffectorRegRampText = "u|=0\nf|=0\nf|=1\n// typeof(_qCVector)\nu|Vector.Length=2\nf|=0\nf|=1\nf|=1\nf|=1\n}";

// No format flag is passed on: the loader has to tell text from binary by the bytes themselves.
// The result says whether the load succeeded, and the fields of a_ro are then compared by the
// caller.
template <class T>
bool _qEffectorRegLoadText(std::string const& a_s, T& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}
} // namespace

// Data of minor 0 carries none of the later fields: the constructors' values
// stay (every damping axis), and the force field's dropped ramp is read past.
TEST(qParticleEffectorRegistration, MinorZeroDataKeepsTheConstructorsValues)
{
    {
        qC3dParticleEffectorForceFieldSettings o;
        o.m_v3Force = qCVec3(1, 2, 3);
        o.m_bLocal = true;
        // The saved header carries the class version next to the base id 79442090. Turning 1.1
        // into 1.0 there makes the loader report minor 0, but the body still holds the minor 1
        // fields until the second Replace takes them out.
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorForceFieldSettings oLoaded;
        // The closing brace in the pattern pins it to the last field. The active switch is also
        // written as b|=1, but a float line follows it, so it does not match. The ramp text brings
        // its own closing brace.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "b|=1\n}", s_szEffectorRegRampText), oLoaded));
        EXPECT_EQ(oLoaded.m_v3Force, qCVec3(1, 2, 3));
        // The source object had true here, so false shows that the value comes from the
        // constructor and not from the data.
        EXPECT_FALSE(oLoaded.m_bLocal);
        qC3dParticleEffectorForceFieldSettings oShort;   // minor 0 without its ramp
        // Minor 0 implies that a ramp follows the force. A body that closes right after the three
        // floats must therefore fail instead of being taken as complete.
        EXPECT_FALSE(_qEffectorRegLoadText(Replace(s, "b|=1\n}", "}"), oShort));
    }
    {
        qC3dParticleEffectorDampingSettings o;
        o.m_fForce = 2.0f;
        // X and Z are switched off because the constructor turns all three axes on. If the stored
        // switches reached oLoaded after all, the last check of this block would fail.
        o.m_bApplyX = o.m_bApplyZ = false;
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorDampingSettings oLoaded;
        // The pattern holds the three axis switches in the order X, Y, Z, which are 0, 1, 0.
        // Removing them leaves the force as the last line of the body.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "b|=0\nb|=1\nb|=0\n}", "}"), oLoaded));
        EXPECT_EQ(oLoaded.m_fForce, 2.0f);
        EXPECT_TRUE(oLoaded.m_bApplyX && oLoaded.m_bApplyY && oLoaded.m_bApplyZ);
    }
    {
        qC3dParticleEffectorRandomForceSettings o;
        o.m_fAverageTime = 0.5f;
        o.m_fRotationSpeed = 2.0f;
        o.m_fRotationSpeedBias = 3.0f;
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorRandomForceSettings oLoaded;
        // Both rotation fields go, as they are the two that minor 1 added at the end. The average
        // time comes earlier in the body, so its 0.5 must still arrive.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "f|=2\nf|=3\n}", "}"), oLoaded));
        EXPECT_EQ(oLoaded.m_fAverageTime, 0.5f);
        EXPECT_EQ(oLoaded.m_fRotationSpeed, 0.0f);
        EXPECT_EQ(oLoaded.m_fRotationSpeedBias, 0.0f);
    }
    {
        qC3dParticleEffectorForcePositionSettings o;
        o.m_bHealWhileUpdated = false;
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorForcePositionSettings oLoaded;
        // The pattern matches only because m_bHealWhileUpdated was set to false above, which makes
        // b|=0 the last line before the brace.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "b|=0\n}", "}"), oLoaded));
        EXPECT_TRUE(oLoaded.m_bHealWhileUpdated);
    }
    {
        qC3dParticleEffectorApplyParentSpeedSettings o;
        o.m_bAdd = true;
        o.m_fFactor = 3.0f;
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorApplyParentSpeedSettings oLoaded;
        // Values unlike the defaults are saved, 1 and 3, so the later checks for false and 1.0 can
        // be met only if neither is read.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "b|=1\nf|=3\n}", "}"), oLoaded));
        EXPECT_FALSE(oLoaded.m_bAdd);
        EXPECT_EQ(oLoaded.m_fFactor, 1.0f);
    }
    {
        qC3dParticleEffectorSizeRampSettings o;
        o.m_fAspectRatio = 0.5f;
        o.m_oSizeOverTime.SetValidRange(-4.0f, 9.0f);   // saved so; read back as 0..1
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorSizeRampSettings oLoaded;
        // The aspect ratio is stored after the size ramp, so removing the last float leaves the
        // whole ramp in place for the loader.
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "f|=0.5\n}", "}"), oLoaded));
        EXPECT_EQ(oLoaded.m_fAspectRatio, 1.0f);
        EXPECT_EQ(oLoaded.m_oSizeOverTime.GetValidRangeMin(), 0.0f);
        EXPECT_EQ(oLoaded.m_oSizeOverTime.GetValidRangeMax(), 1.0f);
        EXPECT_EQ(o.m_oSizeOverTime.GetValidRangeMax(), 1.0f);   // saving resets it too
    }
    {
        qC3dParticleEffectorForceOrientSettings o;
        o.m_bLocalOnInit = true;
        // The squares of 0.6 and 0.8 add up to 1, so this is a unit quaternion and stands for a
        // pure rotation.
        o.m_qOrientation = qCQuaternion(0, 0, 0.6f, 0.8f);
        std::string const s = Replace(SaveText(o), "(1.1)<[79442090]", "(1.0)<[79442090]");
        qC3dParticleEffectorForceOrientSettings oLoaded;
        ASSERT_TRUE(_qEffectorRegLoadText(Replace(s, "b|=1\n}", "}"), oLoaded));
        EXPECT_FALSE(oLoaded.m_bLocalOnInit);
        EXPECT_EQ(oLoaded.m_qOrientation, qCQuaternion(0, 0, 0.6f, 0.8f));
    }
    {
        qC3dParticleEffectorRandomOrientSettings o;   // the switch is not stored: loaded ones start only
        o.m_bOnStartOnly = false;
        qC3dParticleEffectorRandomOrientSettings oLoaded;
        // The target also starts at false. A true afterwards can only have been set by the load,
        // not left over from the constructor.
        oLoaded.m_bOnStartOnly = false;
        ASSERT_TRUE(_qEffectorRegLoadText(SaveText(o), oLoaded));
        EXPECT_TRUE(oLoaded.m_bOnStartOnly);
    }
}

TEST(qParticleEffectorRegistration, ASettingOfAnotherKindInTheEffectorListFailsTheLoad)
{
    // A point emitter's setting is put into the list reserved for effectors. Building and saving
    // such an effect goes through, and it is the load that has to refuse it.
    qC3dParticleEffectSetting oForeign;
    oForeign.m_oEffectorSettings.AddSetting(
        *qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEmitterPointSettings>());
    // The counterpart takes the same path with a damping setting. Its success shows that the
    // refusal is caused by the kind of the setting and not by how these effects are built or
    // saved.
    qC3dParticleEffectSetting oGood;
    oGood.m_oEffectorSettings.AddSetting(
        *qCTRegisterClass<qC3dParticleEffectorDampingSettings>::MetaClass()->CreateObjectPtrT<qC3dParticleEffectorDampingSettings>());
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oForeign) : SaveText(oForeign);
        qC3dParticleEffectSetting oLoaded;
        EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded)) << bBinary;
        // A refused load must also leave the list empty, so the foreign setting cannot be found
        // there afterwards.
        EXPECT_EQ(oLoaded.m_oEffectorSettings.GetCount(), 0u);
        std::string const sGood = bBinary ? SaveBinary(oGood) : SaveText(oGood);
        qC3dParticleEffectSetting oLoadedGood;
        EXPECT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sGood.data()), sGood.size(), oLoadedGood));
        EXPECT_EQ(oLoadedGood.m_oEffectorSettings.GetCount(), 1u);
    }
}

namespace
{
// The cast is unchecked. T has to be the settings class that belongs to the id in the same row,
// otherwise the fields are read from an object of another type.
template <class T>
T const& _qEffectorRegAs(qI3dParticleEffectorSetting const& a_ro)
{
    return static_cast<T const&>(a_ro);
}
} // namespace

// Bodies written by hand after the active switch, each field a value of its
// own (two damping rows so that every pair of its axes differs once), so that
// two fields read in each other's place fail here.
TEST(qParticleEffectorRegistration, HandWrittenSettingsLoadFieldByField)
{
    typedef qC3dParticleEffectorGravityPointSettings tGravity;
    typedef qC3dParticleEffectorForceFieldSettings tField;
    typedef qC3dParticleEffectorRandomForceSettings tRandom;
    typedef qC3dParticleEffectorForcePositionSettings tPosition;
    typedef qC3dParticleEffectorForceSpeedNormSettings tNorm;
    typedef qC3dParticleEffectorDampingSettings tDamping;
    typedef qC3dParticleEffectorApplyParentSpeedSettings tParent;
    typedef qC3dParticleEffectorCollisionPlaneSettings tPlane;
    typedef qC3dParticleEffectorColorConstantSettings tColor;
    typedef qC3dParticleEffectorSizeConstantSettings tSize;
    typedef qC3dParticleEffectorFadeNearCamSettings tFade;
    typedef qC3dParticleEffectorOrientWithSpeedSettings tOrientSpeed;
    typedef qC3dParticleEffectorForceOrientSettings tForceOrient;
    typedef qC3dParticleEffectorRandomOrientSettings tRandomOrient;
    typedef qC3dParticleEffectorSelfRotateSettings tSelf;
    // One case: a class id, the stored fields that follow the active switch, and a check run on
    // the loaded object. The body leaves out the switch and the closing brace, which the loop
    // adds. The generic lambdas are instantiated with the settings base, since that is the
    // parameter type of m_fnCheck.
    struct qSCase
    {
        unsigned int m_uId;
        char const* m_szBody;
        std::function<void(qI3dParticleEffectorSetting const&)> m_fnCheck;
    };
    qSCase const aCases[] = {
        {116198126, "f|=2\nf|=3\nf|=4\nf|=5\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tGravity>(r).m_fForce, 2.0f);
             EXPECT_EQ(_qEffectorRegAs<tGravity>(r).m_v3PointPosition, qCVec3(3, 4, 5));
         }},
        {79442187, "f|=1\nf|=2\nf|=3\nb|=1\n",
         [](auto const& r) {
             // The header comes from a current save, so this is minor 1 data: the local switch
             // follows the force directly and no ramp is expected.
             EXPECT_EQ(_qEffectorRegAs<tField>(r).m_v3Force, qCVec3(1, 2, 3));
             EXPECT_TRUE(_qEffectorRegAs<tField>(r).m_bLocal);
         }},
        {143407326, "f|=0.5\nf|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\n",
         [](auto const& r) {
             tRandom const& o = _qEffectorRegAs<tRandom>(r);
             // The nine floats are used up in order: 0.5 for the time, 1 to 3 for the force, 4 to
             // 6 for its bias, then 7 and 8 for the rotation pair.
             EXPECT_EQ(o.m_fAverageTime, 0.5f);
             EXPECT_EQ(o.m_v3Force, qCVec3(1, 2, 3));
             EXPECT_EQ(o.m_v3ForceBias, qCVec3(4, 5, 6));
             EXPECT_EQ(o.m_fRotationSpeed, 7.0f);
             EXPECT_EQ(o.m_fRotationSpeedBias, 8.0f);
         }},
        {216731616, "f|=1\nf|=2\nf|=3\nb|=0\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tPosition>(r).m_v3PointPosition, qCVec3(1, 2, 3));
             EXPECT_FALSE(_qEffectorRegAs<tPosition>(r).m_bHealWhileUpdated);
         }},
        {114425299, "f|=2.5\n", [](auto const& r) { EXPECT_EQ(_qEffectorRegAs<tNorm>(r).m_fNorm, 2.5f); }},
        {116200116, "f|=0.5\nb|=1\nb|=0\nb|=0\n",
         [](auto const& r) {
             tDamping const& o = _qEffectorRegAs<tDamping>(r);
             EXPECT_EQ(o.m_fForce, 0.5f);
             // Three switches share two values, so one row cannot tell all of them apart. This row
             // exposes a swap of X with Y or Z, and the next one a swap of Y with Z.
             EXPECT_TRUE(o.m_bApplyX && !o.m_bApplyY && !o.m_bApplyZ);
         }},
        {116200116, "f|=0.75\nb|=0\nb|=1\nb|=0\n",
         [](auto const& r) {
             tDamping const& o = _qEffectorRegAs<tDamping>(r);
             EXPECT_EQ(o.m_fForce, 0.75f);
             EXPECT_TRUE(!o.m_bApplyX && o.m_bApplyY && !o.m_bApplyZ);
         }},
        {114445298, "b|=1\nf|=0.25\n",
         [](auto const& r) {
             EXPECT_TRUE(_qEffectorRegAs<tParent>(r).m_bAdd);
             EXPECT_EQ(_qEffectorRegAs<tParent>(r).m_fFactor, 0.25f);
         }},
        {136130734, "f|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0.6\nf|=0.8\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tPlane>(r).m_v3Position, qCVec3(1, 2, 3));
             EXPECT_EQ(_qEffectorRegAs<tPlane>(r).m_qOrientation, qCQuaternion(0, 0, 0.6f, 0.8f));
         }},
        {136144772, "f|=0.125\nf|=0.25\nf|=0.375\nf|=0.625\n",
         [](auto const& r) {
             qCColor const& c = _qEffectorRegAs<tColor>(r).m_oColor;
             // The four values are sums of powers of two and so exact in a float, which makes the
             // plain comparisons with == reliable.
             EXPECT_TRUE(c.m_fR == 0.125f && c.m_fG == 0.25f && c.m_fB == 0.375f && c.m_fA == 0.625f);
         }},
        {136144770, "f|=3\n", [](auto const& r) { EXPECT_EQ(_qEffectorRegAs<tSize>(r).m_fSize, 3.0f); }},
        {202770253, "f|=2\nf|=5\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tFade>(r).m_oFadeInterval.m_fMin, 2.0f);
             EXPECT_EQ(_qEffectorRegAs<tFade>(r).m_oFadeInterval.m_fMax, 5.0f);
         }},
        {101923403, "f|=2\nf|=0.25\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tOrientSpeed>(r).m_fSpeedRatio, 2.0f);
             EXPECT_EQ(_qEffectorRegAs<tOrientSpeed>(r).m_fAspectRatio, 0.25f);
         }},
        {136803776, "f|=0\nf|=0.6\nf|=0\nf|=0.8\nb|=1\n",
         [](auto const& r) {
             // Here 0.6 stands in the second place, while the collision plane case has it in the
             // third, so between them the two cases tell these components apart.
             EXPECT_EQ(_qEffectorRegAs<tForceOrient>(r).m_qOrientation, qCQuaternion(0, 0.6f, 0, 0.8f));
             EXPECT_TRUE(_qEffectorRegAs<tForceOrient>(r).m_bLocalOnInit);
         }},
        {198072455, "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tRandomOrient>(r).m_v3AngleMin, qCVec3(1, 2, 3));
             EXPECT_EQ(_qEffectorRegAs<tRandomOrient>(r).m_v3AngleMax, qCVec3(4, 5, 6));
         }},
        {79640394, "f|=1.5\nf|=2.5\n",
         [](auto const& r) {
             EXPECT_EQ(_qEffectorRegAs<tSelf>(r).m_fSpeed, 1.5f);
             EXPECT_EQ(_qEffectorRegAs<tSelf>(r).m_fAcceleration, 2.5f);
         }},
    };
    for (qSCase const& r : aCases)
    {
        qCMetaClass const* const pClass = _qEffectorRegClass(r.m_uId);
        ASSERT_NE(pClass, nullptr) << r.m_uId;
        SCOPED_TRACE(pClass->GetName().m_sz);
        qI3dParticleEffectorSetting* const pDefault = static_cast<qI3dParticleEffectorSetting*>(pClass->CreateObject());
        // A default object is saved just to get a valid header for the class, with its current
        // version. Its body is thrown away below.
        std::string const sText = SaveText(*pDefault);
        pClass->DestroyObject(pDefault);
        // The text is kept up to the object marker and a new body is attached. For the size
        // constant that gives Object=C0, an opening brace, b|=0, f|=3 and the closing brace. The
        // marker has to occur in the saved text, because substr would otherwise keep all of it.
        std::string const s = sText.substr(0, sText.find("Object=C0")) + "Object=C0\n{\nb|=0\n" + r.m_szBody + "}\n";
        qI3dParticleEffectorSetting* const pLoaded = static_cast<qI3dParticleEffectorSetting*>(pClass->CreateObject());
        EXPECT_TRUE(_qEffectorRegLoadText(s, *pLoaded)) << s;
        // The added b|=0 is the opposite of the created value, so this proves that the switch was
        // read before the fields of the body.
        EXPECT_FALSE(pLoaded->m_bActive);
        r.m_fnCheck(*pLoaded);
        pClass->DestroyObject(pLoaded);
    }
}
