// The game bloc library: its classes' registrations, the blocs' defaults,
// their stored forms (text and binary round trips, the sound bloc's older
// layouts) and the library's link anchor.
#include <gtest/gtest.h>

#include <string>

#include "Common/CinematicGame/qCineBlocParticle.h"
#include "Common/CinematicGame/qCineBlocSound.h"
#include "Common/CinematicGame/qCineBlocSound_testutil.h"
#include "Common/CinematicGame/qCinematicGame.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// GoogleTest takes ownership of the environment and runs its set-up before the first test;
// registering it from a namespace-scope initialiser does this without a main function of its own.
testing::Environment* const s_pCineGameStartUp = testing::AddGlobalTestEnvironment(new qCCineReflectionStartUp);

// The length travels with the pointer, so a binary save holding zero bytes reaches the loader
// whole instead of ending at the first zero.
bool CineGameTestLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// The stored fields written one by one in the order the blocs must keep.
class qCCineBlocSoundPlainFields : public qCCineBlocSound
{
public:
    bool Serialize(qISerializer& s) override
    {
        // The order is base fields, duration, description. The && chain stops at the first
        // failure, so nothing after a failed field is touched.
        return qICineBloc::Serialize(s) && s.Serialize(m_fDuration, "") &&
               s.Serialize(static_cast<qISerializable&>(m_oDesc), "");
    }
};

class qCCineBlocParticlePlainFields : public qCCineBlocParticle
{
public:
    bool Serialize(qISerializer& s) override
    {
        // Here the particle setting comes before the duration, the reverse of the sound bloc.
        // Swapping the two would change the stored bytes and make the comparison with the real
        // bloc meaningless.
        return qICineBloc::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oParticleSetting), "") &&
               s.Serialize(m_fDuration, "");
    }
};

// A template so that the real bloc and its plain-field twin get identical contents. The values
// differ from the constructor's (duration 2.5 against 5, gasp 0.25 against 0.5 here), so a field
// lost on loading shows up. The fractions are exact in binary, which lets the tests compare floats
// with EXPECT_EQ.
template <class T>
void CineGameTestFillSound(T& a_ro)
{
    a_ro.m_sBlocName = "Hum"_qs;
    a_ro.m_fStartTime = 0.75f;
    a_ro.m_fDuration = 2.5f;
    a_ro.m_oDesc.m_rrSound.Set("snd"_qs, "ui/a.wav"_qs);
    a_ro.m_oDesc.m_fGaspDuration = 0.5f;
    a_ro.m_oDesc.m_fPitchRandom = 0.125f;
    a_ro.m_oDesc.m_oFade.m_fFadeIn = 0.25f;
    a_ro.m_oDesc.m_b2d = true;
    a_ro.m_oDesc.m_bCanLoop = true;
}

template <class T>
void CineGameTestFillParticle(T& a_ro)
{
    a_ro.m_sBlocName = "Sparks"_qs;
    a_ro.m_fStartTime = 1.25f;
    a_ro.m_fDuration = 0.5f;
    // The list holds settings by pointer, so a reload has to recreate this concrete class; the
    // round-trip test checks that with a dynamic_cast and the burst of 7.
    qC3dParticleEmitterPointSettings* const p = qCineTestNew<qC3dParticleEmitterPointSettings>();
    p->m_uEmissionBurst = 7;
    a_ro.m_oParticleSetting.m_oEmitSettings.AddSetting(*p);
    a_ro.m_oParticleSetting.m_uSeed = 9;
}
} // namespace

TEST(CinematicGameRegistration, EveryClassWithItsMembers)
{
    // One expected registration per bloc class. Ids, names and minors are written out as literals,
    // so a changed registration fails the test instead of being followed silently.
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szName;
        char const* szLabel;
        unsigned short uMinor;
        std::vector<unsigned int> vAttributes;
    };
    Row const aRows[] = {
        {qCTRegisterClass<qCCineBlocSound>::MetaClass(), 20520690, "qCCineBlocSound", "Sound cinematic bloc", 2,
         {115140315, 115140316}},
        {qCTRegisterClass<qCCineBlocParticle>::MetaClass(), 73763137, "qCCineBlocParticle", "Particle cinematic bloc", 0,
         {96730643, 96732296}},
    };
    qCTVector<qIMetaClass const*> vpBlocClasses;
    // Fetched once for both rows. The loop below only looks for each class in the list, so other
    // bloc classes in it do no harm.
    qCCinematic::GetAllBlocClasses(vpBlocClasses);
    for (Row const& r : aRows)
    {
        // An ASSERT, because every check after it dereferences the pointer.
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetName().m_sz, r.szName);
        // Compares addresses: the lookup by id must give back the very object the registration
        // returned, not merely one with equal contents.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), qCTRegisterClass<qICineBloc>::MetaClass());
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        // The construct pointers are read through qCMetaClass. The cast is unchecked, so it relies
        // on both classes being registered with that meta class type.
        qCMetaClass const* const pClass = static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_NE(pClass->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(pClass->m_pfCopyConstruct, nullptr) << "copies trap";
        for (unsigned int u : r.vAttributes)
            EXPECT_NE(r.pClass->FindAttribute(u, false), nullptr) << u;
        bool bListed = false;
        // The |= keeps an earlier hit while the loop runs on to the end.
        for (unsigned int u = 0; u < vpBlocClasses.GetLength(); ++u)
            bListed |= vpBlocClasses[u] == r.pClass;
        EXPECT_TRUE(bListed) << "offered as a bloc kind";
    }
    // The null result carries no information; calling the function makes the linker pull in the
    // object file that defines it.
    EXPECT_EQ(_qForceLoadCinematicGame(), nullptr);
}

TEST(CinematicGameRegistration, BlocDefaults)
{
    qCCineBlocSound oSound;
    EXPECT_EQ(oSound.GetDuration(), 5.0f);
    EXPECT_FALSE(oSound.CanSetDuration());
    EXPECT_EQ(oSound.m_oDesc.m_fGaspDuration, 0.25f);
    EXPECT_FALSE(oSound.m_oDesc.m_b2d || oSound.m_oDesc.m_bCanLoop);
    EXPECT_TRUE(oSound.m_oDesc.m_rrSound.IsEmpty());
    // Constructing a bloc must not start playback: both sound instances have no channel yet, and
    // the particle bloc below has no emitter.
    EXPECT_EQ(oSound.m_o2dInstance.m_pChannel, nullptr);
    EXPECT_EQ(oSound.m_o3dInstance.m_pChannel, nullptr);
    qCCineBlocParticle oParticle;
    EXPECT_EQ(oParticle.GetDuration(), 5.0f);
    EXPECT_FALSE(oParticle.CanSetDuration());
    EXPECT_EQ(oParticle.m_pEmitter, nullptr);
    EXPECT_EQ(oParticle.m_oParticleSetting.m_oEmitSettings.m_vpSettings.GetLength(), 0u);
}

TEST(CinematicGameStoredForm, FieldsInOrderAndBackInACinematic)
{
    qCCineBlocSound oSound;
    qCCineBlocSoundPlainFields oSoundPlain;
    CineGameTestFillSound(oSound);
    CineGameTestFillSound(oSoundPlain);
    // Equal output from the bloc and its twin pins the field order when writing; reading is
    // covered by the cinematic further down.
    EXPECT_EQ(SaveText(oSound), SaveText(oSoundPlain));
    EXPECT_EQ(SaveBinary(oSound), SaveBinary(oSoundPlain));
    qCCineBlocParticle oParticle;
    qCCineBlocParticlePlainFields oParticlePlain;
    CineGameTestFillParticle(oParticle);
    CineGameTestFillParticle(oParticlePlain);
    EXPECT_EQ(SaveText(oParticle), SaveText(oParticlePlain));
    EXPECT_EQ(SaveBinary(oParticle), SaveBinary(oParticlePlain));

    qCCinematic oCinematic;
    qCCineBlocSound* const pSound = qCineTestNew<qCCineBlocSound>();
    CineGameTestFillSound(*pSound);
    qCCineBlocParticle* const pParticle = qCineTestNew<qCCineBlocParticle>();
    CineGameTestFillParticle(*pParticle);
    // The order of adding matters: the checks below expect the sound at index 0 and the particle
    // at index 1.
    oCinematic.AddBloc(*pSound);
    oCinematic.AddBloc(*pParticle);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        std::string const s = bBinary ? SaveBinary(oCinematic) : SaveText(oCinematic);
        qCCinematic oBack;
        ASSERT_TRUE(CineGameTestLoad(s, oBack));
        // Saving the reloaded cinematic must reproduce the input exactly, which also covers fields
        // not checked singly below.
        EXPECT_EQ(bBinary ? SaveBinary(oBack) : SaveText(oBack), s);
        ASSERT_EQ(oBack.m_vpBlocs.GetLength(), 2u);
        qCCineBlocSound const* const pSoundBack = dynamic_cast<qCCineBlocSound const*>(oBack.m_vpBlocs[0]);
        qCCineBlocParticle const* const pParticleBack = dynamic_cast<qCCineBlocParticle const*>(oBack.m_vpBlocs[1]);
        ASSERT_NE(pSoundBack, nullptr);
        ASSERT_NE(pParticleBack, nullptr);
        EXPECT_STREQ(pSoundBack->m_sBlocName.m_sz, "Hum");
        EXPECT_EQ(pSoundBack->m_fDuration, 2.5f);
        // The reference was set with "ui/a.wav"; GetFileName gives only the part after the folder.
        EXPECT_STREQ(pSoundBack->m_oDesc.m_rrSound.GetFileName().m_sz, "a.wav");
        EXPECT_EQ(pSoundBack->m_oDesc.m_fPitchRandom, 0.125f);
        EXPECT_EQ(pSoundBack->m_oDesc.m_oFade.m_fFadeIn, 0.25f);
        EXPECT_TRUE(pSoundBack->m_oDesc.m_b2d && pSoundBack->m_oDesc.m_bCanLoop);
        EXPECT_EQ(pParticleBack->m_fStartTime, 1.25f);
        EXPECT_EQ(pParticleBack->m_fDuration, 0.5f);
        EXPECT_EQ(pParticleBack->m_oParticleSetting.m_uSeed, 9u);
        ASSERT_EQ(pParticleBack->m_oParticleSetting.m_oEmitSettings.m_vpSettings.GetLength(), 1u);
        auto const* const pEmitter = dynamic_cast<qC3dParticleEmitterPointSettings const*>(
            pParticleBack->m_oParticleSetting.m_oEmitSettings.m_vpSettings[0]);
        ASSERT_NE(pEmitter, nullptr);
        EXPECT_EQ(pEmitter->m_uEmissionBurst, 7u);
        // A cut anywhere in the last bloc refuses the whole cinematic.
        qCCinematic oCut;
        // Binary loses its last 6 bytes; text ends just before the last "f|=". If that marker were
        // absent, rfind would return npos, substr would keep the whole text, and the refusal
        // expected below would fail.
        std::string const sCut = bBinary ? s.substr(0, s.size() - 6) : s.substr(0, s.rfind("f|="));
        EXPECT_FALSE(CineGameTestLoad(sCut, oCut));
        // The sound bloc lies complete before the cut, yet it must not remain: a failed load
        // leaves no partial list.
        EXPECT_EQ(oCut.m_vpBlocs.GetLength(), 0u);
    }
}

// Minors 0 and 1 held the bare sound: it becomes the description's
// reference, the rest of the description keeps its defaults.
TEST(CinematicGameStoredForm, OldSoundBlocsKeepTheBareSoundReference)
{
    // Expected values come from a fresh description rather than literals, so this test follows a
    // change of defaults.
    qCSoundDesc const oDefault;
    for (unsigned int uMinor : {0u, 1u})
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "minor " << uMinor << (bBinary ? " binary" : " text"));
            std::string const s = qCineBlocSoundOldCinematic("fx/b.wav", bBinary, uMinor);
            qCCinematic oBack;
            ASSERT_TRUE(CineGameTestLoad(s, oBack));
            ASSERT_EQ(oBack.m_vpBlocs.GetLength(), 1u);
            qCCineBlocSound const* const p = dynamic_cast<qCCineBlocSound const*>(oBack.m_vpBlocs[0]);
            ASSERT_NE(p, nullptr);
            // Start 0.5 and duration 1.5 have to match what the helper writes; 1.5 also differs
            // from the default of 5, so it was really read.
            EXPECT_EQ(p->m_fStartTime, 0.5f);
            EXPECT_EQ(p->m_fDuration, 1.5f);
            qCSoundDesc const& r = p->m_oDesc;
            EXPECT_STREQ(r.m_rrSound.GetFileName().m_sz, "b.wav");
            EXPECT_EQ(r.m_fGaspDuration, oDefault.m_fGaspDuration);
            EXPECT_EQ(r.m_fVolume, oDefault.m_fVolume);
            EXPECT_EQ(r.m_fMinDistance, oDefault.m_fMinDistance);
            EXPECT_EQ(r.m_fMaxDistance, oDefault.m_fMaxDistance);
            EXPECT_EQ(r.m_fPitch, oDefault.m_fPitch);
            EXPECT_EQ(r.m_fPitchRandom, oDefault.m_fPitchRandom);
            EXPECT_EQ(r.m_oFade.m_fFadeIn, oDefault.m_oFade.m_fFadeIn);
            EXPECT_EQ(r.m_oFade.m_fFadeOut, oDefault.m_oFade.m_fFadeOut);
            EXPECT_FALSE(r.m_b2d || r.m_bCanLoop);
            // Saved again, it takes the current layout.
            qCCinematic oAgain;
            // Always saved as text, even when the old form was binary, so the second load goes
            // through the current writer.
            ASSERT_TRUE(CineGameTestLoad(SaveText(oBack), oAgain));
            // A dynamic_cast to a reference throws std::bad_cast on a wrong class, so no null
            // check is needed.
            EXPECT_STREQ(dynamic_cast<qCCineBlocSound const&>(*oAgain.m_vpBlocs[0]).m_oDesc.m_rrSound.GetFileName().m_sz,
                         "b.wav");
        }
}
