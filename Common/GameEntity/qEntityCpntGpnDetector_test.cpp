// The positioning-node detector and its older line-of-sight form: each
// detection type on one field of targets, ignoring the own entity, the
// height band, the line-of-sight test through occluder segments, missing
// contexts and roots, stored settings at old minors, and its debug shape.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include <algorithm>

#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntGpnDetectorTest
{
// An occluder segment laid straight into a context's tree.
struct DetectorWall
{
    // The two points are X and Z, so a wall has no height. Declare the wall after the field:
    // locals die in reverse order, so the occluder then goes before the context whose tree it was
    // added to.
    DetectorWall(qCLosSceneContext& a_roContext, qCVec2 const& a_vA, qCVec2 const& a_vB)
    {
        m_oMesh.m_vVertices.AddParam(qC2dVertex(a_vA));
        m_oMesh.m_vVertices.AddParam(qC2dVertex(a_vB));
        m_oMesh.m_vEdges.AddParam(qC2dEdge(0, 1));
        m_oOccluder.Set2dEdgeMesh(m_oMesh);
        m_oOccluder.AddToOccluderNodeTree(a_roContext.m_oOccluderNodeTree);
        m_oOccluder.UpdateOccluder();
    }
    // Declared before the occluder, so the mesh is built first and destroyed last.
    qC2dEdgeMesh m_oMesh;
    qCLineOfSightOccluder m_oOccluder;
};

// An observer at the origin facing +Z with a node of its own ("Gpn", radius
// 0.5) and a detector "Det"; targets of radius 0.5 anywhere.
struct DetectorField
{
    // Builds the kinds only. A test edits m_pSettings between this and Start, and may call Target
    // and Found only afterwards, since m_pDetector is null until then.
    explicit DetectorField(bool a_bGpn = true, bool a_bLos = false, bool a_bInLos = false) : m_oWorld(a_bGpn, a_bLos)
    {
        m_pEye = &m_oWorld.AddGpnKind("Eye", 0.5f);
        // Both settings types fit one pointer because the older form derives from the detector's
        // settings; the choice decides which component the observer gets.
        m_pSettings = a_bInLos ? qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorInLosSettings>(*m_pEye, "Det")
                               : qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorSettings>(*m_pEye, "Det");
        m_pTarget = &m_oWorld.AddGpnKind("Target", 0.5f);
    }
    // The world starts before the observer is spawned, and the detector is fetched through its
    // base type, which serves both forms.
    void Start()
    {
        m_oWorld.Start();
        m_pEyeEntity = m_oWorld.Spawn(*m_pEye, qCVec3());
        m_pDetector = qCGpnTestWorld::Cpnt<qCEntityCpntGpnDetector>(*m_pEyeEntity, "Det");
    }
    qCEntity* Target(float a_fX, float a_fZ)
    {
        qCEntity* const p = m_oWorld.Spawn(*m_pTarget, qCVec3(a_fX, 0.0f, a_fZ));
        // The spawn order is the target's name: the first one spawned is '0' in the strings of
        // Found, the second '1'.
        m_vpTargets.push_back(p);
        return p;
    }
    // Indices of the targets found ('E' for the observer itself, '?' for others), in order.
    std::string Found(qCGpnTest* a_pTest = nullptr)
    {
        // A fresh vector for each call, because ComputeDetecteds appends; the string therefore
        // shows one search alone.
        qCTVector<qCGlobalPositioningNode const*> v;
        m_pDetector->ComputeDetecteds(v, a_pTest);
        return Names(v);
    }
    // Dereferences every entry, so a null must be taken out of the vector first.
    std::string Names(qCTVector<qCGlobalPositioningNode const*> const& a_rv) const
    {
        std::string s;
        for (qCGlobalPositioningNode const* p : a_rv)
        {
            qCEntityCpntGpn const* const pOwner = qCEntityCpntGpn::FromGpn(*p);
            qCEntity* const pEntity = pOwner ? pOwner->GetEntity() : nullptr;
            auto const it = std::find(m_vpTargets.begin(), m_vpTargets.end(), pEntity);
            // A node without an owning component gives a null entity, which is neither the
            // observer nor a target, and so ends as '?'. The index is added to '0' as one
            // character, so the names stay digits for up to ten targets.
            s += pEntity == m_pEyeEntity ? 'E' : it != m_vpTargets.end() ? static_cast<char>('0' + (it - m_vpTargets.begin())) : '?';
        }
        return s;
    }

    qCGpnTestWorld m_oWorld;
    qCEntitySettings* m_pEye;
    qCEntitySettings* m_pTarget;
    qCEntityCpntGpnDetectorSettings* m_pSettings;
    qCEntity* m_pEyeEntity = nullptr;
    qCEntityCpntGpnDetector* m_pDetector = nullptr;
    std::vector<qCEntity*> m_vpTargets;
};

struct DetectorRejectOdd
{
    // Keeps a node whose Z, cut to an integer, is even: Z = 2 passes and Z = 3 is rejected.
    bool Test(qCGlobalPositioningNode const& a_ro) { return static_cast<int>(a_ro.m_v3Position.m_fZ) % 2 == 0; }
};
} // namespace qEntityCpntGpnDetectorTest

using namespace qEntityCpntGpnDetectorTest;

TEST(qEntityCpntGpnDetector, EachTypeOnOneField)
{
    // Targets: 0 (0, 3) ahead, 1 (4, 4) ahead right and far, 2 (0, -4) behind,
    // 3 (3, 0.5) to the right, 4 (0, 1.2) just ahead.
    struct
    {
        // The max radius serves as the full width for InLine: 8 wide reaches 4 to each side, so 3
        // at x = 3 is inside, while 2 long leaves out 0 at z = 3. For the cone the angle is the
        // full opening: 90 degrees is 45 to each side, and 3 lies about 80 degrees off. Target 1
        // is about 5.66 away, beyond the radius of 5 even with its own 0.5 taken off. In the
        // best-facing rows 0 and 4 are both dead ahead, and the nearer 4 wins.
        char const* m_szWhat;
        int m_iType;
        float m_fMin, m_fMax, m_fAngle, m_fLength;
        char const* m_szFound;
    } const aCases[] = {
        {"around, within 5", qSGpnDetectionType::AroundPosition, 0.0f, 5.0f, 1.5707964f, 1.0f, "0234"},
        {"around, ring 2 to 5", qSGpnDetectionType::AroundPosition, 2.0f, 5.0f, 1.5707964f, 1.0f, "023"},
        {"cone of 90 degrees to 5", qSGpnDetectionType::InCone, 0.0f, 5.0f, 1.5707964f, 1.0f, "04"},
        {"cone from 2 to 5", qSGpnDetectionType::InCone, 2.0f, 5.0f, 1.5707964f, 1.0f, "0"},
        {"line 1 wide, 6 long", qSGpnDetectionType::InLine, 0.0f, 1.0f, 1.5707964f, 6.0f, "04"},
        {"line 8 wide, 2 long", qSGpnDetectionType::InLine, 0.0f, 8.0f, 1.5707964f, 2.0f, "34"},
        {"closest within 10", qSGpnDetectionType::Closest, 0.0f, 10.0f, 1.5707964f, 1.0f, "4"},
        {"closest within 0.5", qSGpnDetectionType::Closest, 0.0f, 0.5f, 1.5707964f, 1.0f, ""},
        {"best facing within 10", qSGpnDetectionType::BestFacing, 0.0f, 10.0f, 1.5707964f, 1.0f, "4"},
        {"best facing with half-angle 5 degrees", qSGpnDetectionType::BestFacing, 0.0f, 10.0f, 0.1745f, 1.0f, "4"},
        {"type 5 binds nothing", 5, 0.0f, 10.0f, 1.5707964f, 1.0f, ""},
        {"type 2^31 binds nothing", static_cast<int>(0x80000000u), 0.0f, 10.0f, 1.5707964f, 1.0f, ""},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        DetectorField f;
        f.m_pSettings->m_eDetectionType = r.m_iType;
        f.m_pSettings->m_oMinRadiusPicker.m_oDefaultValue.SetValue(r.m_fMin);
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(r.m_fMax);
        f.m_pSettings->m_oAnglePicker.m_oDefaultValue.SetValue(r.m_fAngle);
        f.m_pSettings->m_oLengthPicker.m_oDefaultValue.SetValue(r.m_fLength);
        f.Start();
        for (auto const& [x, z] : {std::pair{0.0f, 3.0f}, {4.0f, 4.0f}, {0.0f, -4.0f}, {3.0f, 0.5f}, {0.0f, 1.2f}})
            f.Target(x, z);
        std::string s = f.Found();
        // Sorted because the order of the hits is not under test here. In ASCII the digits come
        // before '?' and '?' before 'E', which fixes how mixed expectations are written.
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, r.m_szFound);
        // Checks both bounds: 5 is just past the last type, and 2^31 cast to int is negative.
        EXPECT_EQ(f.m_pDetector->GetBoundSearch() != nullptr, r.m_iType >= 0 && r.m_iType < 5);
        // An unknown type does not stop activation; the detector is active and simply finds
        // nothing. A missing root behaves differently, see MissingContextOrRoot.
        EXPECT_TRUE(f.m_pDetector->IsActivated());
    }
}

TEST(qEntityCpntGpnDetector, SingleResultTypesAppendAndNeverClear)
{
    for (int iType : {qSGpnDetectionType::Closest, qSGpnDetectionType::BestFacing, qSGpnDetectionType::AroundPosition})
    {
        SCOPED_TRACE(iType);
        DetectorField f;
        f.m_pSettings->m_eDetectionType = iType;
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(10.0f);
        f.Start();
        // Target 0 is straight ahead at distance 5; target 1 is nearer, about 3.16, but some 18
        // degrees off the forward direction. Closest and BestFacing must therefore disagree.
        f.Target(0.0f, 5.0f);
        f.Target(1.0f, 3.0f);
        qCTVector<qCGlobalPositioningNode const*> v;
        v.AddParam(nullptr);   // what the caller had stays
        f.m_pDetector->ComputeDetecteds(v, nullptr);
        // The second call must add its hits behind those of the first, so each single-result type
        // yields its one winner twice.
        f.m_pDetector->ComputeDetecteds(v, nullptr);
        // Stops the test on an empty vector, as v[0] is read next.
        ASSERT_GE(v.GetLength(), 1u);
        EXPECT_EQ(v[0], nullptr);
        v.Remove(0);
        std::string const s = f.Names(v);
        // Not sorted, so the order counts: each around pass gives 1 before 0, and two passes give
        // "1010".
        EXPECT_EQ(s, iType == qSGpnDetectionType::Closest ? "11" : iType == qSGpnDetectionType::BestFacing ? "00" : "1010");
    }
}

TEST(qEntityCpntGpnDetector, OwnEntityHeightBandFlagsAndTheCallersTest)
{
    // Ignore-own hides only the observer: a second entity on the same spot is found.
    for (bool bIgnore : {true, false})
    {
        DetectorField f;
        f.m_pSettings->m_bIgnoreOwnEntity = bIgnore;
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(2.0f);
        f.Start();
        // Distance zero from the observer, so a rule that went by position instead of by entity
        // would hide this target as well.
        f.Target(0.0f, 0.0f);
        std::string s = f.Found();
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, bIgnore ? "0" : "0E");
    }
    // The height band rejects a node whose position is not set.
    for (bool bBand : {false, true})
    {
        DetectorField f;
        f.m_pSettings->m_bUseHeight = bBand;
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        f.Start();
        qCGlobalPositioningNode oLoose;
        // At height 0 this node lies inside the default band of -0.5 to 1.5, so only its unset
        // position can get it rejected. m_bPositionValid is left alone here, unlike for oHigh.
        oLoose.m_v3Position = qCVec3(0.0f, 0.0f, 1.0f);
        f.m_oWorld.m_pGpn->AddGpn(0, oLoose);
        qCGlobalPositioningNode oHigh;
        // The position is valid, but 1.6 is just above the band's default top of 1.5.
        oHigh.m_v3Position = qCVec3(0.0f, 1.6f, 2.0f);
        oHigh.m_bPositionValid = true;
        f.m_oWorld.m_pGpn->AddGpn(0, oHigh);
        f.Target(0.0f, 3.0f);
        std::string s = f.Found();
        std::sort(s.begin(), s.end());
        // Neither bare node has an owning component, so both show as '?' while the band is off.
        EXPECT_EQ(s, bBand ? "0" : "0??");
        // The nodes are locals that die before the field does, so they leave the root while both
        // still exist.
        oLoose.RemoveFromGpnRoot();
        oHigh.RemoveFromGpnRoot();
    }
    // Flags: an Or filter alone (an empty And vector must not switch it off), then the caller's test.
    {
        DetectorField f;
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        // The Default entry fills index 0 so that the demand for true falls on index 1, where the
        // target's second picker holds true.
        f.m_pSettings->m_vOrFlags.AddParam(qCTriBool(qCTriBool::Default));
        f.m_pSettings->m_vOrFlags.AddParam(qCTriBool(true));
        // Relies on the positioning-node component being the first one of the target kind. The
        // static_cast checks nothing, so a component placed before it would break this setup.
        qCEntityCpntGpnSettings* const pFlagged = static_cast<qCEntityCpntGpnSettings*>(f.m_pTarget->m_vpCpntSettings[0]);
        pFlagged->m_vFlagPickers.Add().SetOwnerAndDefaultValue(pFlagged, false);
        pFlagged->m_vFlagPickers.Add().SetOwnerAndDefaultValue(pFlagged, true);
        f.Start();
        f.Target(0.0f, 2.0f);
        f.Target(0.0f, 3.0f);
        std::string sFound = f.Found();
        std::sort(sFound.begin(), sFound.end());
        EXPECT_EQ(sFound, "01");   // the observer's own node has flag 0: hidden by the Or filter too
        DetectorRejectOdd oOdd;
        qCGpnTest oTest(&oOdd, &DetectorRejectOdd::Test);
        // Both targets pass the Or filter; the caller's test then drops 1 because its Z is 3.
        EXPECT_EQ(f.Found(&oTest), "0");
        // oTest and oOdd die at the end of this block, so a pointer kept by the detector would
        // dangle.
        EXPECT_EQ(f.m_pDetector->m_pUserTest, nullptr);   // forgotten after the call
    }
}

TEST(qEntityCpntGpnDetector, LineOfSightThroughOccluderSegments)
{
    // The observer is at the origin and the target at z = 4, so the ray runs along x = 0 and meets
    // the line of the wall at z = 2. Touching the wall's end at x = 0 already blocks it; a wall
    // starting at x = 0.5 does not.
    struct
    {
        char const* m_szWhat;
        bool m_bTest;
        qCVec2 m_vA, m_vB;
        char const* m_szFound;
    } const aCases[] = {
        {"a wall between", true, qCVec2(-1.0f, 2.0f), qCVec2(1.0f, 2.0f), ""},
        {"a wall's end exactly on the line", true, qCVec2(0.0f, 2.0f), qCVec2(3.0f, 2.0f), ""},
        {"a wall beside the line", true, qCVec2(0.5f, 2.0f), qCVec2(3.0f, 2.0f), "0"},
        {"the test off", false, qCVec2(-1.0f, 2.0f), qCVec2(1.0f, 2.0f), "0"},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        DetectorField f(true, true);
        // The wall below dereferences this context, so the test must stop here if it is null.
        ASSERT_NE(f.m_oWorld.m_pLos, nullptr);
        f.m_pSettings->m_bTestLineOfSight = r.m_bTest;
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        DetectorWall oWall(*f.m_oWorld.m_pLos, r.m_vA, r.m_vB);
        f.Start();
        f.Target(0.0f, 4.0f);
        EXPECT_EQ(f.Found(), r.m_szFound);
    }
    // Without a line-of-sight context the test passes every node.
    DetectorField f;
    f.m_pSettings->m_bTestLineOfSight = true;
    f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
    f.Start();
    f.Target(0.0f, 4.0f);
    EXPECT_EQ(f.Found(), "0");
}

TEST(qEntityCpntGpnDetector, MissingContextOrRoot)
{
    {
        // No positioning-node context at all: the detector still activates, but no search is
        // bound.
        DetectorField f(false);
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        f.Start();
        f.Target(0.0f, 1.0f);
        EXPECT_TRUE(f.m_pDetector->IsActivated());
        EXPECT_EQ(f.m_pDetector->GetBoundSearch(), nullptr);
        EXPECT_EQ(f.Found(), "");
    }
    DetectorField f;
    // The context exists, but no root 77 is set up here; in this case activation itself fails.
    f.m_pSettings->m_iGpnRootId = 77;
    f.Start();
    EXPECT_FALSE(f.m_pDetector->IsActivated());
    EXPECT_EQ(f.m_pDetector->GetBoundSearch(), nullptr);
    EXPECT_EQ(f.Found(), "");
}

TEST(qEntityCpntGpnDetector, CentreAndForwardFromValuesOrLocators)
{
    DetectorField f;
    qCEntityTestPublisherSettings* const pPub = qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(*f.m_pEye, "Pub");
    (void)pPub;
    // Row 3 of the offset matrix is the translation, so the centre moves 10 ahead while the
    // observer stays at the origin.
    f.m_pSettings->m_oCenterLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 0.0f, 10.0f));
    // The picker finds its source by component name and value id, so this name must match the one
    // given to AddCpnt above.
    f.m_pSettings->m_oForwardPicker.m_oCpntId.SetName("Pub"_qs);
    f.m_pSettings->m_oForwardPicker.m_iValueId = qCEntityTestPublisher::c_iValueId;
    f.m_pSettings->m_eDetectionType = qSGpnDetectionType::InLine;
    f.m_pSettings->m_oLengthPicker.m_oDefaultValue.SetValue(4.0f);
    f.Start();
    EXPECT_EQ(f.m_pDetector->GetDetectionCenter(), qCVec3(0.0f, 0.0f, 10.0f));
    // Seen from the centre at z = 10, target 0 is 2 ahead and target 1 is 3 to the right. With a
    // length of 4, a line along +Z reaches only 0 and a line along +X only 1.
    f.Target(0.0f, 12.0f);
    f.Target(3.0f, 10.0f);
    EXPECT_EQ(f.Found(), "0");
    // A published forward turns the line; a near-zero one falls back to the locator.
    qCEntityTestPublisher* const p = qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*f.m_pEyeEntity, "Pub");
    // Length 2 on purpose: the direction must come back normalised to length 1.
    p->Publish(qCEntityValueUnion(qCVec3(2.0f, 0.0f, 0.0f)));
    EXPECT_EQ(f.m_pDetector->GetForwardDirection(), qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(f.Found(), "1");
    p->Publish(qCEntityValueUnion(qCVec3(0.001f, 0.0f, 0.0f)));
    EXPECT_EQ(f.Found(), "0");
}

TEST(qEntityCpntGpnDetector, StoredSettingsAtOldMinors)
{
    qCEntityCpntGpnDetectorSettings* const pSource =
        qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnDetectorSettings>();
    // The values set here, apart from the max radius, are checked against defaults that differ
    // from them, so a field skipped or read at the wrong minor shows up in the table.
    pSource->m_iGpnRootId = 1000;
    pSource->m_eDetectionType = qSGpnDetectionType::BestFacing;
    pSource->m_bUseHeight = true;
    pSource->m_fHeightMin = -3.0f;
    pSource->m_fHeightMax = 3.0f;
    pSource->m_bIgnoreOwnEntity = false;
    pSource->m_bTestLineOfSight = true;
    pSource->m_fAngleWeight = 2.0f;
    pSource->m_vAndFlags.AddParam(qCTriBool(true));
    pSource->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(7.0f);
    struct
    {
        // Each row is one saved minor, and a field newer than that minor must keep its default. At
        // minor 1 the band limits are read as -3 and 3, but the switch came with 2, so
        // m_bUseHeight stays false. At minor 4 the type and ignore-own are there, while the angle
        // weight is still 1 because weights begin at 9.
        unsigned int m_uMinor;
        int m_iType;
        bool m_bBand;
        float m_fMin, m_fMax, m_fAngleWeight;
        bool m_bIgnore, m_bLos;
        unsigned int m_uAnd;
    } const aCases[] = {
        {0, 0, false, -0.5f, 1.5f, 1.0f, true, false, 0},  {1, 0, false, -3.0f, 3.0f, 1.0f, true, false, 0},
        {4, 4, true, -3.0f, 3.0f, 1.0f, false, false, 0},  {9, 4, true, -3.0f, 3.0f, 2.0f, false, false, 0},
        {11, 4, true, -3.0f, 3.0f, 2.0f, false, false, 1}, {14, 4, true, -3.0f, 3.0f, 2.0f, false, true, 1},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uMinor);
        std::string s;
        {
            // The older minor is meant for the save alone: oOlder goes out of scope before the
            // text is loaded into a new object.
            qSGpnTestOlderMinor<qCEntityCpntGpnDetectorSettings> oOlder(r.m_uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntGpnDetectorSettings* const p =
            qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnDetectorSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        // The root id and the max radius are stored at every minor, so they are expected in each
        // row and have no column in the table.
        EXPECT_EQ(p->m_iGpnRootId, 1000);
        EXPECT_EQ(p->m_oMaxRadiusPicker.m_oDefaultValue.m_fValue, 7.0f);
        EXPECT_EQ(p->m_eDetectionType, r.m_iType);
        EXPECT_EQ(p->m_bUseHeight, r.m_bBand);
        EXPECT_EQ(p->m_fHeightMin, r.m_fMin);
        EXPECT_EQ(p->m_fHeightMax, r.m_fMax);
        EXPECT_EQ(p->m_fAngleWeight, r.m_fAngleWeight);
        EXPECT_EQ(p->m_bIgnoreOwnEntity, r.m_bIgnore);
        EXPECT_EQ(p->m_bTestLineOfSight, r.m_bLos);
        EXPECT_EQ(p->m_vAndFlags.GetLength(), r.m_uAnd);
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
}

TEST(qEntityCpntGpnDetectorInLos, ItsRayEndsAtTheEntityNotAtTheCentre)
{
    // The centre is moved 6 ahead by the locator; a wall at z = 3 stands
    // between the target (z = 8) and the entity, not between it and the centre.
    // The older detector's own ray runs whether or not the base test is on.
    for (auto [bInLos, bBaseTest] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}})
    {
        SCOPED_TRACE(std::to_string(bInLos) + " " + std::to_string(bBaseTest));
        DetectorField f(true, true, bInLos);
        f.m_pSettings->m_bTestLineOfSight = bBaseTest;
        f.m_pSettings->m_oCenterLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 0.0f, 6.0f));
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(10.0f);
        DetectorWall oWall(*f.m_oWorld.m_pLos, qCVec2(-1.0f, 3.0f), qCVec2(1.0f, 3.0f));
        f.Start();
        f.Target(0.0f, 8.0f);
        qCGlobalPositioningNode oStranger;   // no component owns it: the extra ray is skipped
        oStranger.m_v3Position = qCVec3(0.0f, 0.0f, 9.0f);
        oStranger.m_bPositionValid = true;
        f.m_oWorld.m_pGpn->AddGpn(0, oStranger);
        std::string s = f.Found();
        std::sort(s.begin(), s.end());
        // The stranger at z = 9 also stands behind the wall as seen from the entity, yet the older
        // form keeps it, because its extra ray is cast only for nodes that a component owns.
        EXPECT_EQ(s, bInLos ? "?" : "0?");
        oStranger.RemoveFromGpnRoot();
    }
    // Its own node in plain sight is still its own.
    DetectorField f(true, true, true);
    f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(10.0f);
    f.Start();
    // There is no wall here, so the own-entity rule of the base test is what hides the observer's
    // node.
    EXPECT_EQ(f.Found(), "");
    // Shows that the older settings created the derived component, which the base-typed pointer
    // does not tell.
    EXPECT_NE(dynamic_cast<qCEntityCpntGpnDetectorInLos*>(f.m_pDetector), nullptr);
}

TEST(qEntityCpntGpnDetector, DebugDrawCommonAtBothBandHeights)
{
    struct
    {
        // With the entity at (1, 1, 1) the default band of -0.5 to 1.5 gives the heights 0.5 and
        // 2.5. The line shape is as wide as the max radius, 2, so x runs from 0 to 2, and its
        // length of 3 takes z from 1 to 4; the min radius plays no part in it.
        int m_iType;
        bool m_bBand;
        char const* m_szLog;
    } const aCases[] = {
        {qSGpnDetectionType::AroundPosition, false,
         "Circle (1|1|1) r2 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
         "Circle (1|1|1) r1 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"},
        {qSGpnDetectionType::AroundPosition, true,
         "Circle (1|0.5|1) r2 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
         "Circle (1|0.5|1) r1 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
         "Circle (1|2.5|1) r2 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
         "Circle (1|2.5|1) r1 axes (1|0|0)(0|0|1) c(0 0 1 1) [WDT s1]\n"
         "Line (1|0.5|1) (1|2.5|1) c(0 0 1 1) [WDT s1]\n"},
        {qSGpnDetectionType::InLine, false,
         "Line (2|1|1) (2|1|4) c(0 0 1 1) [WDT s1]\n"
         "Line (2|1|4) (0|1|4) c(0 0 1 1) [WDT s1]\n"
         "Line (0|1|4) (0|1|1) c(0 0 1 1) [WDT s1]\n"
         "Line (0|1|1) (2|1|1) c(0 0 1 1) [WDT s1]\n"},
        // The flat cone: 18 lines of its outline at each height, then the band's line.
        {qSGpnDetectionType::InCone, true, nullptr},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_iType);
        DetectorField f;
        f.m_pSettings->m_eDetectionType = r.m_iType;
        f.m_pSettings->m_bUseHeight = r.m_bBand;
        f.m_pSettings->m_oMinRadiusPicker.m_oDefaultValue.SetValue(1.0f);
        f.m_pSettings->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(2.0f);
        f.m_pSettings->m_oLengthPicker.m_oDefaultValue.SetValue(3.0f);
        f.m_pSettings->m_bDebugDraw = true;
        f.Start();
        // Moved only after Start, so the expected shapes also show that drawing uses the entity's
        // current position.
        f.m_pEyeEntity->SetPosition(qCVec3(1.0f, 1.0f, 1.0f));
        qCRecordingImRenderer oRenderer;
        f.m_pDetector->DebugDraw(oRenderer, qCDebugDrawInfo());
        // A null log marks the cone, which is checked by line count and height instead of by its
        // full text.
        if (r.m_szLog)
        {
            EXPECT_EQ(oRenderer.Log(), r.m_szLog);
            continue;
        }
        // 18 lines at each of two heights and one joining line make 37. It must be an ASSERT,
        // because the loop indexes up to 36.
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 37u);
        for (size_t u = 0; u < 37; ++u)
        {
            EXPECT_NE(oRenderer.m_vDrawn[u].m_sLine.find(" c(0 0 1 1) "), std::string::npos) << u;
            float const fY = u < 18 ? 0.5f : u < 36 ? 2.5f : -1.0f;
            for (qCVec3 const& v : oRenderer.m_vDrawn[u].m_vPoints)
                if (fY >= 0.0f)
                {
                    EXPECT_FLOAT_EQ(v.m_fY, fY) << u;
                }
        }
        EXPECT_EQ(oRenderer.m_vDrawn[36].m_sLine, "Line (1|0.5|1) (1|2.5|1) c(0 0 1 1) [WDT s1]");
    }
}
