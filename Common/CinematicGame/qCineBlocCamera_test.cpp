// The camera blocs' classes and stored forms: registration rows, member-wise
// copies, text and binary round trips inside a cinematic, writer-made older
// layouts (camera animation minors 0 and 5, point bloc minor 0, the point
// bloc's former name) and cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/CinematicGame/qCineBlocCamera_testutil.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
// Checks the four camera blocs as registered classes, as stored data and as guests in a camera
// modifier tree. The fill helpers put recognisable values into the fields, and the tests save,
// reload and compare them, so a swapped or lost field shows. Older data comes from writer classes
// whose class row is then rewritten to the wanted version. The last tests play blocs in a small
// world and check that unloading leaves no modifier behind. The loader below reads straight from a
// string's bytes and returns false when the data is refused.
bool CamBlocLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}

// Gives null both for a wrong number of blocs and for a bloc of another class, so one null check
// in the caller covers both. The pointer is borrowed from the cinematic and is valid only while
// that lives.
template <class T>
T const* CamBlocOnly(qCCinematic const& a_ro)
{
    return a_ro.m_vpBlocs.GetLength() == 1 ? dynamic_cast<T const*>(a_ro.m_vpBlocs[0]) : nullptr;
}

// Takes the bloc by its base type, so the old-layout writer can be filled with the same values as
// the current class and the two outputs compared.
void CamBlocFillAnim(qCCineBlocCamAnim& a_ro)
{
    a_ro.m_sBlocName = "Fly"_qs;
    a_ro.m_fStartTime = 0.5f;
    a_ro.m_rrAnim.Set("anims"_qs, "cams/fly.anm"_qs);
    a_ro.m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(1.0f, 2.0f, 3.0f)}, false);
    // The two non-zero components square to 0.5 each, so the quaternion has unit length. The
    // second key also differs in translation, which lets a test tell the keys apart.
    a_ro.m_oTrack.AddEndKey(2.0f, qCAnimKeyTr{qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f), qCVec3(4.0f, 5.0f, 6.0f)}, false);
    a_ro.m_fStartTrim = 0.25f;
    a_ro.m_fEndTrim = 0.125f;
    a_ro.m_pCamera.SetTargetName("level:Cam"_qs);
    a_ro.m_fIntensity = 0.75f;
    a_ro.m_fFov = 55.0f;
    a_ro.m_fSpeed = 2.0f;
    a_ro.m_fRoll = 0.3f;
    a_ro.m_pReference.SetTargetName("level:Ship"_qs);
    a_ro.m_bUseReferenceRotation = false;
    a_ro.m_fLookAtDistance = 7.0f;
    a_ro.m_fNear = 0.5f;
    a_ro.m_fFar = 900.0f;
    // Two different values, so that swapping the spares or copying one over the other is noticed.
    a_ro.m_afSpare[0] = 11.0f;
    a_ro.m_afSpare[1] = 12.0f;
}

// The four vectors run from 1 to 12 without a repeat, so any mix-up between start, end, position
// and target changes a compared value. The three flags are set to the opposite of their defaults
// for the same reason. The old-layout writer is filled through this function too.
void CamBlocFillPoints(qCCamAnimPointsCineBloc& a_ro)
{
    a_ro.m_sBlocName = "Pan"_qs;
    a_ro.m_fStartTime = 1.5f;
    a_ro.m_fDuration = 3.0f;
    a_ro.m_v3StartPos = qCVec3(1.0f, 2.0f, 3.0f);
    a_ro.m_v3StartTarget = qCVec3(4.0f, 5.0f, 6.0f);
    a_ro.m_v3EndPos = qCVec3(7.0f, 8.0f, 9.0f);
    a_ro.m_v3EndTarget = qCVec3(10.0f, 11.0f, 12.0f);
    a_ro.m_pReference.SetTargetName("level:Ship"_qs);
    a_ro.m_fStartRoll = 0.1f;
    a_ro.m_fEndRoll = 0.2f;
    a_ro.m_fFov = 40.0f;
    a_ro.m_fFadeIn = 0.5f;
    a_ro.m_fFadeOut = 0.75f;
    a_ro.m_bUseContextTransform = true;
    a_ro.m_bEaseInOut = false;
    a_ro.m_bOverrideNearFar = true;
    a_ro.m_oNearFar = qCFloatInterval(2.0f, 300.0f);
    a_ro.m_oFogMode = qCTriBool(true);
    a_ro.m_oFogRange = qCFloatInterval(10.0f, 20.0f);
    a_ro.m_cFogColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
}

// Leaves the modifier's weight alone, because it is not stored. The four vectors all differ, so
// exchanging an amplitude with a frequency, or a move with a roll, cannot go unnoticed.
void CamBlocFillNoise(qCCineBlocCamNoise& a_ro)
{
    a_ro.m_sBlocName = "Shake"_qs;
    a_ro.m_fStartTime = 2.0f;
    a_ro.m_fDuration = 4.0f;
    a_ro.m_fMaxIntensity = 0.5f;
    a_ro.m_fEaseInOut = 1.0f;
    a_ro.m_oCamModifier.m_vPosAmplitude = qCVec3(0.1f, 0.2f, 0.3f);
    a_ro.m_oCamModifier.m_vPosFrequency = qCVec3(1.0f, 2.0f, 3.0f);
    a_ro.m_oCamModifier.m_vRotAmplitude = qCVec3(0.01f, 0.02f, 0.03f);
    a_ro.m_oCamModifier.m_vRotFrequency = qCVec3(4.0f, 5.0f, 6.0f);
}

// Sets stored fields only. The parent modifier is a link to a live object, and the copy test sets
// it by hand.
void CamBlocFillRoot(qCCamRootCineBloc& a_ro)
{
    a_ro.m_sBlocName = "Root"_qs;
    a_ro.m_fStartTime = 0.25f;
    a_ro.m_fDuration = 8.0f;
    a_ro.m_iTransition = qECameraTransitionMode::EaseInOut;
    a_ro.m_fTransitionTime = 1.5f;
}

// Compares exactly, without a tolerance, since copying or storing a float must not change it. A
// component that is not a number makes the result false.
bool SameVec(qCVec3 const& a_v, qCVec3 const& a_w)
{
    return a_v.m_fX == a_w.m_fX && a_v.m_fY == a_w.m_fY && a_v.m_fZ == a_w.m_fZ;
}

// The four camera blocs, filled, in one cinematic.
void CamBlocFillCinematic(qCCinematic& a_ro)
{
    // The blocs are handed to the cinematic and not deleted here. Callers therefore need only keep
    // the cinematic itself alive.
    qCCineBlocCamAnim* const pAnim = qCineTestNew<qCCineBlocCamAnim>();
    CamBlocFillAnim(*pAnim);
    qCCamAnimPointsCineBloc* const pPoints = qCineTestNew<qCCamAnimPointsCineBloc>();
    CamBlocFillPoints(*pPoints);
    qCCineBlocCamNoise* const pNoise = qCineTestNew<qCCineBlocCamNoise>();
    CamBlocFillNoise(*pNoise);
    qCCamRootCineBloc* const pRoot = qCineTestNew<qCCamRootCineBloc>();
    CamBlocFillRoot(*pRoot);
    // Lines and the order of adding agree. The round trip test relies on this order when it
    // expects animation, points, noise and root at indices 0 to 3.
    pAnim->m_uLine = 0;
    pPoints->m_uLine = 1;
    pNoise->m_uLine = 2;
    pRoot->m_uLine = 3;
    a_ro.AddBloc(*pAnim);
    a_ro.AddBloc(*pPoints);
    a_ro.AddBloc(*pNoise);
    a_ro.AddBloc(*pRoot);
}
} // namespace

// Class names, ids and versions appear in the class rows of stored data, so changing one of them
// here means that existing data no longer matches. The test also goes from id back to class
// through the lister.
TEST(CameraBlocRegistration, EveryClassWithItsMembers)
{
    // One expected registration. uMinor is the second half of the version, the first being 1 for
    // all four classes, and bCopies says whether the class registers a copy constructor.
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szName;
        qIMetaClass const* pSuper;
        char const* szLabel;
        unsigned int uMinor;
        bool bCopies;
    };
    qIMetaClass const* const pBloc = qCTRegisterClass<qICineBloc>::MetaClass();
    qIMetaClass const* const pDuration = qCTRegisterClass<qIDurationCineBloc>::MetaClass();
    // Root and noise derive from different bases although both have a settable duration: noise
    // sits directly on qICineBloc and keeps its own m_fDuration.
    Row const aRows[] = {
        {qCTRegisterClass<qCCineBlocCamAnim>::MetaClass(), 20908179, "qCCineBlocCamAnim", pBloc, "Camera animation", 12, false},
        {qCTRegisterClass<qCCamRootCineBloc>::MetaClass(), 182098394, "qCCamRootCineBloc", pDuration, "Camera Root", 0, true},
        {qCTRegisterClass<qCCamAnimPointsCineBloc>::MetaClass(), 133883579, "qCCamAnimPointsCineBloc", pDuration,
         "Camera point animation", 7, false},
        {qCTRegisterClass<qCCineBlocCamNoise>::MetaClass(), 110888494, "qCCineBlocCamNoise", pBloc, "Camera noise", 0, true},
    };
    qCTVector<qIMetaClass const*> vpBlocClasses;
    qCCinematic::GetAllBlocClasses(vpBlocClasses);
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetName().m_sz, r.szName);
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        // The construct and copy function pointers are read from the concrete class, not the
        // interface, hence the cast. It is unchecked and relies on these classes being registered
        // as qCMetaClass.
        qCMetaClass const* const pClass = static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_NE(pClass->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(pClass->m_pfCopyConstruct != nullptr, r.bCopies);
        // The list is searched to the end instead of indexed, so the test does not depend on the
        // order in which classes were registered.
        bool bListed = false;
        for (unsigned int u = 0; u < vpBlocClasses.GetLength(); ++u)
            bListed |= vpBlocClasses[u] == r.pClass;
        EXPECT_TRUE(bListed) << "offered as a bloc kind";
    }

    // The noise bloc publishes the modifier's settings under its own names.
    struct Member
    {
        // A null szLabel or pDisplay leaves that property unchecked. A null pCompute is still
        // compared, so it demands that the attribute has no unit.
        unsigned int uId;
        char const* szName;
        char const* szLabel;
        qCUnit const* pCompute;
        qCUnit const* pDisplay;
        void const* pField;
    };
    // Supplies real field addresses to compare with. The attributes were measured on another
    // instance, so a match shows that the offsets hold for any bloc of this class.
    qCCineBlocCamNoise oNoise;
    qCNoiseCameraModifier const& rModifier = oNoise.m_oCamModifier;
    Member const aMembers[] = {
        {110895920, "m_fMaxIntensity", nullptr, &qCUnit::Ratio, &qCUnit::Percent, &oNoise.m_fMaxIntensity},
        {110888545, "m_fEaseInOut", "Ease time", &qCUnit::S, nullptr, &oNoise.m_fEaseInOut},
        {110888546, "m_oCamModifier.m_v3MoveAmount", "Move magnitude", &qCUnit::M, &qCUnit::CM, &rModifier.m_vPosAmplitude},
        {110888547, "m_oCamModifier.m_v3MoveFrequency", "Move frequency", nullptr, nullptr, &rModifier.m_vPosFrequency},
        {110888548, "m_oCamModifier.m_v3RollAmount", "Roll magnitude", &qCUnit::Rad, nullptr, &rModifier.m_vRotAmplitude},
        {110888549, "m_oCamModifier.m_v3RollFrequency", "Roll frequency", nullptr, nullptr, &rModifier.m_vRotFrequency},
    };
    qIMetaClass const& roNoiseClass = *qCTRegisterClass<qCCineBlocCamNoise>::MetaClass();
    for (Member const& r : aMembers)
    {
        SCOPED_TRACE(r.szName);
        qIMetaAttribute const* const p = roNoiseClass.FindAttribute(r.uId, false);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName().m_sz, r.szName);
        if (r.szLabel)
        {
            EXPECT_STREQ(p->GetLabel().m_sz, r.szLabel);
        }
        // Adding the offset to the bloc's address must land exactly on the field. An offset
        // measured from the modifier instead of the bloc would fall short by the modifier's own
        // position in the bloc.
        EXPECT_EQ(reinterpret_cast<char const*>(&oNoise) + p->m_uOffset, r.pField);
        EXPECT_EQ(p->m_oUnit.m_pCompute, r.pCompute);
        if (r.pDisplay)
        {
            EXPECT_EQ(p->m_oUnit.m_pDisplay, r.pDisplay);
        }
    }
    // The id of the noise bloc's move amount must not be found on the other three classes, which
    // guards against registering it on the wrong class.
    for (qIMetaClass const* pOther : {qCTRegisterClass<qCCineBlocCamAnim>::MetaClass(), qCTRegisterClass<qCCamRootCineBloc>::MetaClass(),
                                      qCTRegisterClass<qCCamAnimPointsCineBloc>::MetaClass()})
        EXPECT_EQ(pOther->FindAttribute(110888546, true), nullptr) << pOther->GetName().m_sz;
}

// These defaults matter beyond new blocs: older data is read with them wherever it lacks a field,
// so changing one also changes how such data loads.
TEST(CameraBlocRegistration, Defaults)
{
    qCCineBlocCamAnim oAnim;
    EXPECT_TRUE(oAnim.m_rrAnim.IsEmpty());
    EXPECT_EQ(oAnim.m_pAnim.Get(), nullptr);
    EXPECT_EQ(oAnim.m_oTrack.GetKeyCount(), 0u);
    EXPECT_TRUE(oAnim.m_pCamera.IsEmpty() && oAnim.m_pReference.IsEmpty());
    EXPECT_EQ(oAnim.m_fIntensity, 1.0f);
    EXPECT_EQ(oAnim.m_fFov, 70.0f);
    EXPECT_EQ(oAnim.m_fSpeed, 1.0f);
    EXPECT_EQ(oAnim.m_fRoll, 0.0f);
    EXPECT_TRUE(oAnim.m_bUseReferenceRotation);
    EXPECT_EQ(oAnim.m_fLookAtDistance, 1.0f);
    EXPECT_EQ(oAnim.m_fNear, 0.1f);
    EXPECT_EQ(oAnim.m_fFar, 5000.0f);
    EXPECT_EQ(oAnim.m_m4Reference, qCMatrix4::Identity);
    EXPECT_EQ(oAnim.GetDuration(), 0.0f);
    EXPECT_TRUE(oAnim.CanSetDuration());
    qCTString<char> sName;
    // Without an animation the short name falls back to the class label. Once one is set, it is
    // the file name without its folder.
    oAnim.BuildShortName(sName);
    EXPECT_STREQ(sName.m_sz, "Camera animation");
    oAnim.m_rrAnim.Set("anims"_qs, "cams/fly.anm"_qs);
    oAnim.BuildShortName(sName);
    EXPECT_STREQ(sName.m_sz, "fly.anm");

    qCCamRootCineBloc oRoot;
    EXPECT_EQ(oRoot.GetDuration(), 1.0f);
    EXPECT_EQ(oRoot.m_iTransition, 0);
    EXPECT_EQ(oRoot.m_fTransitionTime, 1.0f);
    EXPECT_EQ(oRoot.m_pParentModifier, nullptr);

    qCCamAnimPointsCineBloc oPoints;
    EXPECT_EQ(oPoints.GetDuration(), 1.0f);
    // Start and end lie 5 units from the origin on different axes, and both targets are the
    // origin, so an untouched bloc already describes a move with something to look at.
    EXPECT_TRUE(SameVec(oPoints.m_v3StartPos, qCVec3(5.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(SameVec(oPoints.m_v3EndPos, qCVec3(0.0f, 0.0f, 5.0f)));
    EXPECT_TRUE(SameVec(oPoints.m_v3StartTarget, qCVec3::Null) && SameVec(oPoints.m_v3EndTarget, qCVec3::Null));
    EXPECT_EQ(oPoints.m_fFov, 70.0f);
    EXPECT_TRUE(oPoints.m_bEaseInOut);
    EXPECT_FALSE(oPoints.m_bUseContextTransform || oPoints.m_bOverrideNearFar);
    EXPECT_EQ(oPoints.m_oNearFar, qCFloatInterval(1.0f, 5000.0f));
    // The third state, neither on nor off. A plain true or false here would already be a choice
    // made for the fog.
    EXPECT_EQ(oPoints.m_oFogMode.m_eState, qCTriBool::Default);
    EXPECT_EQ(oPoints.m_cFogColor, qColors::White);

    qCCineBlocCamNoise oNoise;
    EXPECT_EQ(oNoise.GetDuration(), 5.0f);
    EXPECT_TRUE(oNoise.CanSetDuration());
    // With a maximum of 1 and no ease time, GetIntensityAt returns 1 over the whole span, so a new
    // noise bloc has no ramps.
    EXPECT_EQ(oNoise.m_fMaxIntensity, 1.0f);
    EXPECT_EQ(oNoise.m_fEaseInOut, 0.0f);
    EXPECT_TRUE(SameVec(oNoise.m_oCamModifier.m_vPosAmplitude, qCVec3::Null));
}

// Root and noise copy member by member: the copy shares the parent or the
// context and carries the modifier's children.
TEST(CameraBlocRegistration, RootAndNoiseCopyMemberWise)
{
    // Declared before the bloc that points at them, so they are destroyed after it and neither
    // pointer dangles during clean-up.
    qCCameraModifier oParent;
    qCCameraModifier oChild;
    qCCamRootCineBloc oRoot;
    CamBlocFillRoot(oRoot);
    oRoot.m_pParentModifier = &oParent;
    oRoot.m_oModifier.AddModifier(oChild);
    qCMetaClass const& roRootClass = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCCamRootCineBloc>::MetaClass());
    // Raw, suitably aligned storage, because the registered function builds the copy in place the
    // way generic code would. No destructor runs for it on its own.
    alignas(qCCamRootCineBloc) unsigned char acRoot[sizeof(qCCamRootCineBloc)];
    roRootClass.m_pfCopyConstruct(acRoot, &oRoot);
    qCCamRootCineBloc& roRootCopy = *reinterpret_cast<qCCamRootCineBloc*>(acRoot);
    EXPECT_STREQ(roRootCopy.m_sBlocName.m_sz, "Root");
    EXPECT_EQ(roRootCopy.m_fStartTime, 0.25f);
    EXPECT_EQ(roRootCopy.GetDuration(), 8.0f);
    EXPECT_EQ(roRootCopy.m_iTransition, qECameraTransitionMode::EaseInOut);
    EXPECT_EQ(roRootCopy.m_fTransitionTime, 1.5f);
    // The pointer is shared, not cloned: both blocs now name the same parent, which neither of
    // them owns.
    EXPECT_EQ(roRootCopy.m_pParentModifier, &oParent);
    EXPECT_TRUE(roRootCopy.m_oModifier.HasModifier(oChild));
    // Comparing the saved text covers the stored fields in one step. The parent and the child are
    // checked on their own because they are links between live objects.
    EXPECT_EQ(SaveText(roRootCopy), SaveText(oRoot));
    // Ends the copy by hand, since the byte array will not. roRootCopy must not be used after
    // this.
    roRootClass.m_pfDestruct(acRoot);

    qCCineBlocCamNoise oNoise;
    CamBlocFillNoise(oNoise);
    qCCamBlocWorld oWorld(true);
    // Set directly instead of through LoadData, so the test depends on the copy constructor alone.
    oNoise.m_pCameraContext = oWorld.m_pContext;
    qCCineBlocCamNoise const oNoiseCopy(oNoise);
    EXPECT_EQ(oNoiseCopy.m_pCameraContext, oWorld.m_pContext);
    EXPECT_EQ(oNoiseCopy.GetDuration(), 4.0f);
    EXPECT_TRUE(SameVec(oNoiseCopy.m_oCamModifier.m_vRotFrequency, qCVec3(4.0f, 5.0f, 6.0f)));
    // Saving goes through the same non-const Serialize as loading, so the const copy has to be
    // cast.
    EXPECT_EQ(SaveBinary(const_cast<qCCineBlocCamNoise&>(oNoiseCopy)), SaveBinary(oNoise));
}

// Saved, loaded and saved again, text and binary, the four blocs come back
// field for field; the current writers agree with the layout writers.
TEST(CameraBlocStoredForm, RoundTripsInACinematic)
{
    {
        // Ties the layout writers to the real classes: with their version left untouched they must
        // produce the same output. Without this, the tests of older layouts could pass on data
        // that the real classes never wrote.
        qCCineBlocCamAnim oAnim;
        qCCineBlocCamAnimOldWriter oLayout;
        CamBlocFillAnim(oAnim);
        CamBlocFillAnim(oLayout);
        EXPECT_EQ(SaveText(oAnim), SaveText(oLayout));
        qCCamAnimPointsCineBloc oPoints;
        qCCamAnimPointsOldWriter oPointsLayout;
        CamBlocFillPoints(oPoints);
        CamBlocFillPoints(oPointsLayout);
        EXPECT_EQ(SaveBinary(oPoints), SaveBinary(oPointsLayout));
    }
    qCCinematic oCinematic;
    CamBlocFillCinematic(oCinematic);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        std::string const s = bBinary ? SaveBinary(oCinematic) : SaveText(oCinematic);
        qCCinematic oBack;
        ASSERT_TRUE(CamBlocLoad(s, oBack));
        // Equal output after a second save shows that nothing stored was changed by loading. It
        // cannot reveal a field missing from both saves, which is why single fields are checked
        // below.
        EXPECT_EQ(bBinary ? SaveBinary(oBack) : SaveText(oBack), s);
        ASSERT_EQ(oBack.m_vpBlocs.GetLength(), 4u);
        // A cast gives null if the class at that index is wrong, and the common assert then stops
        // before any pointer is used.
        auto const* const pAnim = dynamic_cast<qCCineBlocCamAnim const*>(oBack.m_vpBlocs[0]);
        auto const* const pPoints = dynamic_cast<qCCamAnimPointsCineBloc const*>(oBack.m_vpBlocs[1]);
        auto const* const pNoise = dynamic_cast<qCCineBlocCamNoise const*>(oBack.m_vpBlocs[2]);
        auto const* const pRoot = dynamic_cast<qCCamRootCineBloc const*>(oBack.m_vpBlocs[3]);
        ASSERT_TRUE(pAnim && pPoints && pNoise && pRoot);
        EXPECT_STREQ(pAnim->m_rrAnim.GetFileName().m_sz, "fly.anm");
        ASSERT_EQ(pAnim->m_oTrack.GetKeyCount(), 2u);
        EXPECT_TRUE(SameVec(pAnim->m_oTrack.m_vKeys[1].m_v3Translation, qCVec3(4.0f, 5.0f, 6.0f)));
        EXPECT_EQ(pAnim->m_fStartTrim, 0.25f);
        EXPECT_EQ(pAnim->m_fEndTrim, 0.125f);
        EXPECT_STREQ(pAnim->m_pCamera.GetTargetName().m_sz, "level:Cam");
        EXPECT_STREQ(pAnim->m_pReference.GetTargetName().m_sz, "level:Ship");
        EXPECT_EQ(pAnim->m_fIntensity, 0.75f);
        EXPECT_EQ(pAnim->m_fFov, 55.0f);
        EXPECT_EQ(pAnim->m_fSpeed, 2.0f);
        // 0.3 has no exact float form, so this exact comparison also requires the text form to
        // keep enough digits to restore the same float.
        EXPECT_EQ(pAnim->m_fRoll, 0.3f);
        EXPECT_FALSE(pAnim->m_bUseReferenceRotation);
        EXPECT_EQ(pAnim->m_fNear, 0.5f);
        EXPECT_EQ(pAnim->m_fFar, 900.0f);
        EXPECT_EQ(pAnim->m_afSpare[0], 11.0f);
        EXPECT_EQ(pAnim->m_afSpare[1], 12.0f);
        EXPECT_EQ(pAnim->m_fLookAtDistance, 7.0f);

        EXPECT_EQ(pPoints->GetDuration(), 3.0f);
        EXPECT_TRUE(SameVec(pPoints->m_v3StartTarget, qCVec3(4.0f, 5.0f, 6.0f)));
        EXPECT_TRUE(SameVec(pPoints->m_v3EndTarget, qCVec3(10.0f, 11.0f, 12.0f)));
        EXPECT_STREQ(pPoints->m_pReference.GetTargetName().m_sz, "level:Ship");
        EXPECT_EQ(pPoints->m_fEndRoll, 0.2f);
        EXPECT_EQ(pPoints->m_fFadeIn, 0.5f);
        EXPECT_EQ(pPoints->m_fFadeOut, 0.75f);
        EXPECT_TRUE(pPoints->m_bUseContextTransform && pPoints->m_bOverrideNearFar);
        EXPECT_FALSE(pPoints->m_bEaseInOut);
        EXPECT_EQ(pPoints->m_oNearFar, qCFloatInterval(2.0f, 300.0f));
        EXPECT_EQ(pPoints->m_oFogMode.m_eState, qCTriBool::True);
        EXPECT_EQ(pPoints->m_oFogRange, qCFloatInterval(10.0f, 20.0f));
        EXPECT_EQ(pPoints->m_cFogColor, qCColor(0.25f, 0.5f, 0.75f, 1.0f));

        EXPECT_EQ(pNoise->GetDuration(), 4.0f);
        EXPECT_EQ(pNoise->m_fMaxIntensity, 0.5f);
        EXPECT_EQ(pNoise->m_fEaseInOut, 1.0f);
        EXPECT_TRUE(SameVec(pNoise->m_oCamModifier.m_vPosAmplitude, qCVec3(0.1f, 0.2f, 0.3f)));
        EXPECT_TRUE(SameVec(pNoise->m_oCamModifier.m_vRotFrequency, qCVec3(4.0f, 5.0f, 6.0f)));

        EXPECT_EQ(pRoot->GetDuration(), 8.0f);
        EXPECT_EQ(pRoot->m_iTransition, qECameraTransitionMode::EaseInOut);
        EXPECT_EQ(pRoot->m_fTransitionTime, 1.5f);

        // A cut anywhere refuses the whole cinematic and keeps no bloc.
        for (size_t uCut : {s.size() / 3, s.size() / 2, s.size() - 5})
        {
            // A fresh cinematic for each cut, so an empty list comes from this refusal. The last
            // cut removes five characters and not one, because text missing just its closing
            // characters may still load, as EveryCutIsRefused allows.
            qCCinematic oCut;
            EXPECT_FALSE(CamBlocLoad(s.substr(0, uCut), oCut)) << uCut;
            EXPECT_EQ(oCut.m_vpBlocs.GetLength(), 0u);
        }
    }
}

// Writer-made camera animation blocs of minors 0 and 5 read with the
// defaults of the fields they lack; minor 5's one float fills both spares.
TEST(CameraBlocStoredForm, OlderCameraAnimationLayouts)
{
    // What the bloc must hold after loading. The values written are the same for both rows apart
    // from the version, so a difference between the rows comes from the layout.
    struct Case
    {
        unsigned int uMinor;
        unsigned int uKeys;
        float fTrim;
        float fSpare;
        float fIntensity;
        float fFov;
    };
    // Minor 0 has no keys, trims, spare, intensity or field of view, so these come back as 0, 0,
    // 0, 1 and 70. Minor 5 has them and returns the filled values, such as 2 keys and a start trim
    // of 0.25.
    Case const aCases[] = {
        {0, 0, 0.0f, 0.0f, 1.0f, 70.0f},
        {5, 2, 0.25f, 3.5f, 0.75f, 55.0f},
    };
    for (Case const& c : aCases)
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "minor " << c.uMinor << (bBinary ? " binary" : " text"));
            qCCineBlocCamAnimOldWriter* const pOld = new qCCineBlocCamAnimOldWriter();
            CamBlocFillAnim(*pOld);
            pOld->m_uMinor = c.uMinor;
            // 42 is no expected value of any field checked below, so it would be noticed if it
            // slipped into one of them.
            pOld->m_fDropped = 42.0f;
            // Replaces the filled 11 while the second spare stays 12. Minor 5 must then give 3.5
            // in both, and a 12 would mean that the second was read from somewhere it is not
            // stored.
            pOld->m_afSpare[0] = 3.5f;
            // The writer's body has the old layout, but its class row still names minor 12. The
            // row is rewritten to the older minor, so that the reader picks the matching layout.
            std::string const s = qCamBlocClassRow(qCamBlocSaveAlone(*pOld, bBinary), bBinary, "qCCineBlocCamAnim",
                                                   20908179, 12, "qCCineBlocCamAnim", c.uMinor);
            // Saving does not take the bloc over, so it is deleted here. The string holds all that
            // the loads below need.
            delete pOld;
            qCCinematic oBack;
            ASSERT_TRUE(CamBlocLoad(s, oBack));
            qCCineBlocCamAnim const* const p = CamBlocOnly<qCCineBlocCamAnim>(oBack);
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(p->m_sBlocName.m_sz, "Fly");
            EXPECT_STREQ(p->m_rrAnim.GetFileName().m_sz, "fly.anm");
            EXPECT_STREQ(p->m_pCamera.GetTargetName().m_sz, "level:Cam");
            EXPECT_EQ(p->m_oTrack.GetKeyCount(), c.uKeys);
            EXPECT_EQ(p->m_fStartTrim, c.fTrim);
            EXPECT_EQ(p->m_afSpare[0], c.fSpare);
            EXPECT_EQ(p->m_afSpare[1], c.fSpare);
            EXPECT_EQ(p->m_fIntensity, c.fIntensity);
            EXPECT_EQ(p->m_fFov, c.fFov);
            // Introduced after both: the defaults.
            EXPECT_EQ(p->m_fSpeed, 1.0f);
            EXPECT_EQ(p->m_fRoll, 0.0f);
            EXPECT_TRUE(p->m_pReference.IsEmpty());
            EXPECT_TRUE(p->m_bUseReferenceRotation);
            EXPECT_EQ(p->m_fNear, 0.1f);
            EXPECT_EQ(p->m_fFar, 5000.0f);
            EXPECT_EQ(p->m_fLookAtDistance, 1.0f);
            // Saved again, it takes the current layout.
            qCCinematic oAgain;
            // Loading the upgraded form must give the same text again: the defaults filled in for
            // missing fields are now ordinary stored values.
            ASSERT_TRUE(CamBlocLoad(SaveText(oBack), oAgain));
            EXPECT_EQ(SaveText(oAgain), SaveText(oBack));
        }
}

// Minor 0 of the point bloc held rotations where the targets are now: they
// are dropped and the targets stay at the origin. The former class name
// reads at 1.1 only.
TEST(CameraBlocStoredForm, OlderPointLayoutsAndTheFormerName)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCCamAnimPointsOldWriter* const pOld = new qCCamAnimPointsOldWriter();
        CamBlocFillPoints(*pOld);
        // Must be set before saving, because the writer chooses its layout by it. The filled
        // targets (4,5,6) and (10,11,12) are therefore not expected back.
        pOld->m_uMinor = 0;
        std::string const s = qCamBlocClassRow(qCamBlocSaveAlone(*pOld, bBinary), bBinary, "qCCamAnimPointsCineBloc",
                                               133883579, 7, "qCCamAnimPointsCineBloc", 0);
        qCCinematic oBack;
        ASSERT_TRUE(CamBlocLoad(s, oBack));
        qCCamAnimPointsCineBloc const* const p = CamBlocOnly<qCCamAnimPointsCineBloc>(oBack);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(SameVec(p->m_v3StartPos, qCVec3(1.0f, 2.0f, 3.0f)));
        EXPECT_TRUE(SameVec(p->m_v3EndPos, qCVec3(7.0f, 8.0f, 9.0f)));
        EXPECT_TRUE(SameVec(p->m_v3StartTarget, qCVec3::Null));
        EXPECT_TRUE(SameVec(p->m_v3EndTarget, qCVec3::Null));
        // The default is true, so this false matches the filled value and not a field left alone.
        EXPECT_FALSE(p->m_bEaseInOut);
        EXPECT_EQ(p->m_fFov, 40.0f);
        EXPECT_EQ(p->m_fEndRoll, 0.2f);
        // From here on the defaults are expected in place of the filled values. The near and far
        // override was filled with true and the fade-in with 0.5, so finding either would mean
        // that minor 0 data was read with a later layout.
        EXPECT_FALSE(p->m_bOverrideNearFar);
        EXPECT_EQ(p->m_fFadeIn, 0.0f);
        EXPECT_EQ(p->m_oFogMode.m_eState, qCTriBool::Default);
        EXPECT_FALSE(p->m_bUseContextTransform);
        EXPECT_TRUE(p->m_pReference.IsEmpty());

        // The former name: data of 1.1 read as this class; other versions refused.
        pOld->m_uMinor = 1;
        // One body in layout 1 serves all three cases below. Only the version in the class row
        // differs, so a refusal can come from nothing but that number.
        std::string const sOne = qCamBlocSaveAlone(*pOld, bBinary);
        delete pOld;
        struct Named
        {
            unsigned int uMinor;
            bool bLoads;
        };
        // Minor 1 is the one version accepted under the former name. Its neighbours 0 and 2 are
        // tried to show that the match is exact and not a range.
        for (Named const& n : {Named{1, true}, Named{0, false}, Named{2, false}})
        {
            SCOPED_TRACE(testing::Message() << "qCCineBlocCamAnimPoints 1." << n.uMinor);
            std::string const sRenamed = qCamBlocClassRow(sOne, bBinary, "qCCamAnimPointsCineBloc", 133883579, 7,
                                                          "qCCineBlocCamAnimPoints", n.uMinor);
            qCCinematic oRenamed;
            ASSERT_EQ(CamBlocLoad(sRenamed, oRenamed), n.bLoads);
            if (!n.bLoads)
            {
                // A refused class must refuse the cinematic as a whole, without leaving a partly
                // read bloc in the list.
                EXPECT_EQ(oRenamed.m_vpBlocs.GetLength(), 0u);
                continue;
            }
            qCCamAnimPointsCineBloc const* const pRenamed = CamBlocOnly<qCCamAnimPointsCineBloc>(oRenamed);
            ASSERT_NE(pRenamed, nullptr);
            // Unlike minor 0, minor 1 already stores the targets, so the filled values return. The
            // near and far override is still absent, so the filled true comes back as false.
            EXPECT_TRUE(SameVec(pRenamed->m_v3StartTarget, qCVec3(4.0f, 5.0f, 6.0f)));
            EXPECT_TRUE(SameVec(pRenamed->m_v3EndTarget, qCVec3(10.0f, 11.0f, 12.0f)));
            EXPECT_EQ(pRenamed->m_fStartRoll, 0.1f);
            EXPECT_FALSE(pRenamed->m_bOverrideNearFar);
        }
    }
}

// Cut at every byte, text and binary, the cinematic of camera blocs is
// refused and keeps no bloc.
TEST(CameraBlocStoredForm, EveryCutIsRefused)
{
    qCCinematic oCinematic;
    CamBlocFillCinematic(oCinematic);
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oCinematic) : SaveText(oCinematic);
        // Starts with the empty string and stops one character before the whole, so each proper
        // prefix is tried once.
        for (size_t u = 0; u < s.size(); ++u)
        {
            qCCinematic oCut;
            if (CamBlocLoad(s.substr(0, u), oCut))
            {
                // Only the text's closing characters may go: everything read.
                EXPECT_FALSE(bBinary) << u;
                // An accepted cut must have lost no data. Saving it again has to give the complete
                // text, including the closing characters that were cut off.
                EXPECT_EQ(SaveText(oCut), s) << "accepted a cut at " << u << " of " << s.size() << ": "
                                             << s.substr(u);
            }
            else if (oCut.m_vpBlocs.GetLength() != 0)
                ADD_FAILURE() << "blocs kept after a refused cut at " << u;
        }
    }
}

// Times, trims, speeds, durations, weights and fades that are not finite, or
// 0, play without a crash, leave every modifier down, and never make a
// duration or a root weight that is not a number.
TEST(CameraBlocStoredForm, NonFiniteValuesPlayAndLeaveNothing)
{
    float const fInf = std::numeric_limits<float>::infinity();
    // Zero and -2 join the values that are not finite: they are ordinary numbers, but can upset a
    // division or a range just as badly.
    for (float fOdd : {std::numeric_limits<float>::quiet_NaN(), fInf, -fInf, 0.0f, -2.0f})
    {
        SCOPED_TRACE(fOdd);
        qCCamBlocWorld oWorld(true);
        qCCamRootCineBloc& roRoot = oWorld.AddBloc<qCCamRootCineBloc>("Root", 0.0f);
        // The root's own duration stays valid, so it is inside while the frames run and its weight
        // is computed from the odd transition time.
        roRoot.m_fDuration = 3.0f;
        roRoot.m_iTransition = qECameraTransitionMode::EaseIn;
        roRoot.m_fTransitionTime = fOdd;
        qCCineBlocCamAnim& roAnim = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 0.0f);
        roAnim.m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3::Null}, false);
        roAnim.m_oTrack.AddEndKey(2.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(2.0f, 0.0f, 0.0f)}, false);
        roAnim.m_fSpeed = fOdd;
        roAnim.m_fIntensity = fOdd;
        roAnim.m_fRoll = fOdd;
        // A second animation bloc with its speed left at the default. The odd end trim is thus
        // tested apart from the odd speed of the first one.
        qCCineBlocCamAnim& roTrimmed = oWorld.AddBloc<qCCineBlocCamAnim>("Trimmed", 0.5f);
        roTrimmed.m_fEndTrim = fOdd;
        roTrimmed.m_fLookAtDistance = fOdd;
        qCCamAnimPointsCineBloc& roPoints = oWorld.AddBloc<qCCamAnimPointsCineBloc>("Points", 0.0f);
        roPoints.m_fDuration = fOdd;
        roPoints.m_fFadeIn = fOdd;
        roPoints.m_fFadeOut = fOdd;
        roPoints.m_fEndRoll = fOdd;
        qCCineBlocCamNoise& roNoise = oWorld.AddBloc<qCCineBlocCamNoise>("Noise", 0.25f);
        roNoise.m_fDuration = 2.0f;
        // None of the five ease times reaches a ramp. Zero and the values that are not finite
        // return early, and -2 on a duration of 2 would need a time below -2 or above 4. The
        // weight is then the odd maximum itself, which the modifier tree has to survive.
        roNoise.m_fEaseInOut = fOdd;
        roNoise.m_fMaxIntensity = fOdd;
        roNoise.m_oCamModifier.m_vPosAmplitude = qCVec3(0.1f, 0.1f, 0.1f);
        oWorld.Start();
        // These are steps, not times: the frames fall at 0.1, 0.6, 1.6 and 3.6 s. The noise bloc,
        // from 0.25 to 2.25 s, is therefore seen before, during and after its span, and the last
        // frame lies past the root's 3 s.
        for (float f : {0.1f, 0.5f, 1.0f, 2.0f})
        {
            oWorld.Frame(f);
            EXPECT_FALSE(std::isnan(roRoot.m_oModifier.m_fWeight));
        }
        float const fDuration = roAnim.GetDuration();
        // A duration that is not a number would make each comparison with the bloc's end false,
        // and an infinite one would put that end out of reach.
        EXPECT_FALSE(std::isnan(fDuration) || std::isinf(fDuration)) << fDuration;
        // Blocs with an odd duration may still be inside now. Stopping and then unloading has to
        // clear them as well, and both the scene's root and the root bloc's own modifier are
        // checked for leftovers.
        oWorld.m_oCinematic.m_oPlayer.Stop();
        oWorld.m_oCinematic.UnloadBlocsData();
        EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u);
        EXPECT_EQ(roRoot.m_oModifier.m_vChildren.GetLength(), 0u);
    }
}

// A cinematic whose owner leaves the game while its camera blocs are inside
// (unregistered before any game start, so nothing exits them) unloads them:
// their modifiers must leave the scene's tree then, since the blocs may be
// deleted while the scene's camera goes on updating that tree.
TEST(CameraBlocLifetime, UnloadedWhileInsideTheyLeaveTheSceneTree)
{
    // Each kind gets a world of its own, so the child counts below speak for that one bloc.
    enum EKind { Anim, Points, Noise, Root };
    for (EKind eKind : {Anim, Points, Noise, Root})
    {
        SCOPED_TRACE(eKind);
        qCCamBlocWorld oWorld(true);
        oWorld.Start();
        {
            // The inner scope is the point of the test: the cinematic is destroyed at its end,
            // while the world declared outside lives on and updates its tree once more.
            qCCinematic oCinematic;
            // This cinematic is not part of the world, so it is told the scene by hand. That has
            // to happen before LoadBlocsData, since the noise bloc's LoadData looks up the camera
            // context through this pointer.
            oCinematic.m_oContext.m_pScene = &oWorld.m_oScene;
            oCinematic.m_fDuration = 100.0f;
            qICineBloc* pBloc = nullptr;
            switch (eKind)
            {
            case Anim:
            {
                qCCineBlocCamAnim* const p = qCineTestNew<qCCineBlocCamAnim>();
                p->m_oTrack.AddEndKey(0.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(0.0f, 0.0f, 0.0f)}, false);
                // The second key makes the track 4 s long, so that the bloc is still inside at 0.5
                // s.
                p->m_oTrack.AddEndKey(4.0f, qCAnimKeyTr{qCQuaternion::Identity, qCVec3(4.0f, 0.0f, 0.0f)}, false);
                pBloc = p;
                break;
            }
            case Points:
            {
                qCCamAnimPointsCineBloc* const p = qCineTestNew<qCCamAnimPointsCineBloc>();
                p->m_fDuration = 4.0f;
                // The optional overrides are switched on, so that anything they add to the tree
                // has to leave it too.
                p->m_bOverrideNearFar = true;
                p->m_oFogMode = qCTriBool::True;
                pBloc = p;
                break;
            }
            // Needs no setup, as its default duration of 5 s already reaches past 0.5 s.
            case Noise: pBloc = qCineTestNew<qCCineBlocCamNoise>(); break;
            case Root: pBloc = qCineTestNew<qCCamRootCineBloc>(); static_cast<qCCamRootCineBloc*>(pBloc)->m_fDuration = 4.0f; break;
            }
            oCinematic.AddBloc(*pBloc);
            oCinematic.LoadBlocsData();
            oCinematic.m_oPlayer.Restart(false, 0.5f, true);
            // Makes sure that the bloc is really inside, and the next check that something hangs
            // in the tree. Otherwise the count of 0 after unloading would prove nothing.
            ASSERT_TRUE(pBloc->m_bActive);
            EXPECT_NE(oWorld.Root().m_vChildren.GetLength(), 0u);
            // The player is deliberately not stopped first, unlike in the test before. The bloc is
            // still active, so its UnloadData alone must take the modifier out.
            oCinematic.UnloadBlocsData();
            EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u);
        }
        oWorld.Frame(0.1f);                     // the tree's update reaches no deleted modifier
    }
}
