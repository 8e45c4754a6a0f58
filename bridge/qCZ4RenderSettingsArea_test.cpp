// Render settings areas under a test camera service: the coverage of the
// soft box, the users they push in order of entry and pop at coverage 0,
// what moves the tested box, the stop, unresolved references and the stored
// form.
#include "bridge/qCZ4RenderSettingsArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4AmbientLightingSettings.h"

namespace
{
// Takes areas through registration, start, frames and stop, and reads the outcome from the
// settings stack of a pipeline the fixture holds. The fixture links engine, window, view and
// pipeline so that the area's search for the main pipeline ends at m_oPipeline, and it installs a
// camera service whose detected point a test chooses. Test areas look up their references in
// g_mAreaTestObjects, which the fixture fills before each test and clears after it. The tests of
// plain coverage, storage and drawing need none of this and work on areas directly.
std::map<std::string, qCGameObject*> g_mAreaTestObjects;

class qCAreaTestCamera : public TKTestClass<1, 3, CKSrvCamera>
{
public:
    // The area reads only the camera's position and direction, so the target and input calls can
    // stay empty.
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    // Looking along +z, so the detected point is 3 m ahead of the position.
    void LookAtPoint(qCVec3 const& a_v)
    {
        m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
        // For (0, 0, 6) the camera stands at z = 3, and the area's 3 m step along +z leads back to
        // 6.
        m_vCurrentPosition = CVector3(a_v.m_fX, a_v.m_fY, a_v.m_fZ - 3.0f);
    }
};

// Keeps the blended ambient ratio the stack hands over.
class qCRatioPipeline : public qCRenderPipeline
{
public:
    // Other kinds of settings record fail the cast and leave m_fRatio alone, so it holds the last
    // ambient ratio handed over.
    void ApplySettings(qIRenderPipelineSettings const& a_ro) override
    {
        if (auto const* p = dynamic_cast<qCZ4AmbientLightingSettings const*>(&a_ro))
            m_fRatio = p->m_fRatio;
    }
    float m_fRatio = 0.0f;
};
} // namespace

// Resolves its references from the test's table.
class qCZ4RenderSettingsTestArea : public qCZ4RenderSettingsArea
{
    qDECLARE_CLASS(qCZ4RenderSettingsTestArea, qCZ4RenderSettingsArea, 921701)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        // The string is built from pointer and length, so the name need not end in a null. A name
        // not in the table gives null, which is how a test gets an unresolved reference.
        auto const it = g_mAreaTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mAreaTestObjects.end() ? nullptr : it->second;
    }
};
qIMPLEMENT_CLASS(qCZ4RenderSettingsTestArea);

namespace
{
struct RenderSettingsAreaFixture : ::testing::Test
{
    RenderSettingsAreaFixture()
    {
        // Read before the test engine is made, so that the destructor can put back whatever engine
        // was there.
        m_pOldEngine = *qIEngine::_GrabPointer();
        m_pEngine = new qCTestEngine(m_oLog);
        // The area reaches the pipeline through the engine's main window and that window's view,
        // so each link has to be set.
        m_oView.SetPipeline(&m_oPipeline);
        m_oWindow.m_pView = &m_oView;
        m_pEngine->m_pMainRenderWindow = &m_oWindow;
        m_oPages.SetServiceCamera(&m_oCamera);
        // The ratios differ so that a blended result tells which records took part. "Off" is
        // disabled and has a ratio of 100, so it would stand out at once if it were blended in.
        for (auto& [sName, fRatio] : {std::pair<char const*, float>{"Bright", 3.0f}, {"Dark", 5.0f}, {"Off", 100.0f}})
        {
            qCRenderSettingsGo& ro = m_amSettings[sName];
            ro.SetGoName(qCTStr<char>(sName));
            auto* const p = qCTRegisterClass<qCZ4AmbientLightingSettings>::ms_pMetaClass->CreateObjectPtrT<qCZ4AmbientLightingSettings>();
            p->m_fRatio = fRatio;
            p->m_bEnable = std::string(sName) != "Off";
            ro.m_vpSettings.AddParam(p);
            // The address stays valid while the map grows, because std::map does not move its
            // elements on insertion.
            g_mAreaTestObjects[sName] = &ro;
        }
    }
    ~RenderSettingsAreaFixture() override
    {
        // The table points into m_amSettings, which is destroyed with the fixture, so no entry may
        // outlive it.
        g_mAreaTestObjects.clear();
        // The window is a member of the fixture, so the engine lets go of it before being deleted.
        m_pEngine->m_pMainRenderWindow = nullptr;
        delete m_pEngine;
        *qIEngine::_GrabPointer() = m_pOldEngine;
        m_oView.m_pPipeline = nullptr;   // the fixture owns it, not the view
    }
    // An area at the origin, 10 x 3 x 10, soft radius 2, started.
    static void Place(qCZ4RenderSettingsTestArea& a_ro, char const* a_szFirst, char const* a_szSecond = nullptr,
                      char const* a_szThird = nullptr)
    {
        // A null name leaves the reference empty, so its user never gets an owner.
        if (a_szFirst)
            a_ro.m_pRenderSettings1.SetTargetName(qCTStr<char>(a_szFirst));
        if (a_szSecond)
            a_ro.m_pRenderSettings2.SetTargetName(qCTStr<char>(a_szSecond));
        if (a_szThird)
            a_ro.m_pRenderSettings3.SetTargetName(qCTStr<char>(a_szThird));
        // Names must be set by now: registration resolves them, and GameStart takes the owners
        // from the resolved references.
        a_ro.OnGameRegister();
        a_ro.OnPostGameRegister();
        a_ro.GameStart();
    }
    // The order of the list matters when several areas are entered in the same frame, since each
    // pushes its users during its own update.
    void Frame(std::initializer_list<qCZ4RenderSettingsArea*> a_lp)
    {
        for (qCZ4RenderSettingsArea* p : a_lp)
            p->GameUpdate(qSTime());
    }
    std::vector<qCRenderPipelineSettingsUser*> Users() const
    {
        // The cast is needed because GrabSettingsStack is not const. The users are copied out in
        // stack order, so comparing vectors checks the order as well as the members.
        auto const& rv = const_cast<qCRatioPipeline&>(m_oPipeline).GrabSettingsStack().m_vpUsers;
        return std::vector<qCRenderPipelineSettingsUser*>(rv.GetData(), rv.GetData() + rv.GetLength());
    }
    float Applied()
    {
        // Blends the stack on demand, so a test can look at the users and at the blended ratio
        // separately. With an empty stack the tests expect 1.
        m_oPipeline.GrabSettingsStack().ApplyToPipeline(m_oPipeline);
        return m_oPipeline.m_fRatio;
    }

    qIEngine* m_pOldEngine = nullptr;
    qSEngineCallLog m_oLog;
    qCTestEngine* m_pEngine = nullptr;
    qSRenderCallLog m_oRenderLog;
    // Built with m_oRenderLog, so the log has to be declared before it.
    qCRecordingRenderWindow m_oWindow{m_oRenderLog};
    qCGfxView m_oView;
    // Declared after m_oView and therefore destroyed before it, which is why the destructor clears
    // the view's pointer first.
    qCRatioPipeline m_oPipeline;
    CKTestYellowPages m_oPages;
    qCAreaTestCamera m_oCamera;
    std::map<std::string, qCRenderSettingsGo> m_amSettings;
};
} // namespace

TEST(qCZ4RenderSettingsArea, CoverageOfTheSoftBox)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    // The rows cover positive, negative, zero, NaN and infinite radii. With an infinite radius,
    // 995 m over infinity is 0 and the coverage is 1; with minus infinity the inner box turns
    // inside out and covers nothing.
    struct
    {
        float m_fRadius;
        qCVec3 m_vSize;
        qCVec3 m_vPoint;
        float m_fCoverage;
    } const aRows[] = {
        {2.0f, qCVec3(10, 3, 10), qCVec3(0, 0, 0), 1.0f},
        {2.0f, qCVec3(10, 3, 10), qCVec3(5, 0, 0), 1.0f},
        {2.0f, qCVec3(10, 3, 10), qCVec3(6, 0, 0), 0.5f},       // 1 m outside a face
        {2.0f, qCVec3(10, 3, 10), qCVec3(0, 2.5f, 0), 0.5f},
        {2.0f, qCVec3(10, 3, 10), qCVec3(7, 0, 0), 0.0f},       // 2 m
        {2.0f, qCVec3(10, 3, 10), qCVec3(0, 0, -40), 0.0f},
        {-1.0f, qCVec3(10, 3, 10), qCVec3(0, 0, 0), 1.0f},
        {-1.0f, qCVec3(10, 3, 10), qCVec3(4.5f, 0, 0), 0.5f},   // half-way into the inner border
        {-1.0f, qCVec3(10, 3, 10), qCVec3(5, 0, 0), 0.0f},
        {-1.0f, qCVec3(10, 2, 10), qCVec3(0, 0, 0), 0.0f},      // shrunk to nothing along y
        {-1.0f, qCVec3(10, 2, 10), qCVec3(0, 0.5f, 0), 0.0f},
        {fNaN, qCVec3(10, 3, 10), qCVec3(5, 1.5f, -5), 1.0f},   // a NaN radius: a hard box
        {fNaN, qCVec3(10, 3, 10), qCVec3(5.01f, 0, 0), 0.0f},
        {fInf, qCVec3(10, 3, 10), qCVec3(1000, 0, 0), 1.0f},
        {-fInf, qCVec3(10, 3, 10), qCVec3(0, 0, 0), 0.0f},
        {2.0f, qCVec3(10, 3, 10), qCVec3(fNaN, 0, 0), 0.0f},     // a NaN point is in nothing
        {0.0f, qCVec3(10, 3, 10), qCVec3(fNaN, 0, 0), 0.0f},
        {-1.0f, qCVec3(10, 3, 10), qCVec3(0, fNaN, 0), 0.0f},
    };
    for (auto const& r : aRows)
    {
        qCZ4RenderSettingsArea o;
        o.m_fSoftRadius = r.m_fRadius;
        // The setter is used because it rebuilds the local box. The radius can be written
        // directly, as Contains reads it on each call.
        o.UiSetSize(r.m_vSize);
        float const f = o.Contains(r.m_vPoint);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_FLOAT_EQ(f, r.m_fCoverage) << r.m_fRadius << " at " << r.m_vPoint.m_fX << "," << r.m_vPoint.m_fY << ","
                                          << r.m_vPoint.m_fZ;
    }

    // A hard box turned a quarter about y and moved: exactly 0 or 1, bounds included.
    qCZ4RenderSettingsArea o;
    o.m_fSoftRadius = 0.0f;
    o.UiSetSize(qCVec3(4, 2, 8));
    // Pointing the at axis along +x swaps the horizontal extents: the box reaches 4 m from its
    // centre along x and 2 m along z.
    o.SetInitialRot(qCQuaternion::FromAtAndUp(qCVec3(1, 0, 0), qCVec3(0, 1, 0)));
    o.SetInitialPos(qCVec3(100, 10, -50));
    // Turned, the 8 m edge lies along x.
    EXPECT_EQ(o.Contains(qCVec3(103.9f, 10.9f, -50)), 1.0f);
    // Just inside on two axes: 0.9 of 1 m down in y and 1.9 of 2 m along z.
    EXPECT_EQ(o.Contains(qCVec3(100, 9.1f, -48.1f)), 1.0f);
    EXPECT_EQ(o.Contains(qCVec3(104.1f, 10, -50)), 0.0f);
    // 2.5 m along z would lie inside the unturned box, which reaches 4 m that way, so this point
    // shows that the rotation is applied.
    EXPECT_EQ(o.Contains(qCVec3(100, 10, -47.5f)), 0.0f);
    EXPECT_EQ(o.Contains(qCVec3(0, 0, 0)), 0.0f);
    // Moved only: the bounds themselves are inside.
    o.SetInitialRot(qCQuaternion::Identity);
    // The box now spans x 98 to 102, y 9 to 11 and z -54 to -46. Whole numbers of this size
    // subtract exactly in float, so points on the bounds can be tested without tolerance.
    for (qCVec3 const& v : {qCVec3(102, 11, -46), qCVec3(98, 9, -54), qCVec3(102, 9, -54)})
        EXPECT_EQ(o.Contains(v), 1.0f) << v.m_fX << "," << v.m_fY << "," << v.m_fZ;
    // Each point is a millimetre outside on a single axis, so one failed bound must be enough to
    // reject it.
    for (qCVec3 const& v : {qCVec3(102.001f, 11, -46), qCVec3(98, 8.999f, -54), qCVec3(102, 9, -54.001f)})
        EXPECT_EQ(o.Contains(v), 0.0f) << v.m_fX << "," << v.m_fY << "," << v.m_fZ;
}

TEST_F(RenderSettingsAreaFixture, UsersJoinInOrderOfEntryBlendByCoverageAndLeaveAtZero)
{
    qCZ4RenderSettingsTestArea oFirst, oSecond;
    // "Missing" is not in the table and stays unresolved, while "Off" resolves to a disabled
    // record. The two must behave differently on the stack.
    Place(oFirst, "Bright", "Missing", "Off");
    // The second box spans x 7 to 17 and the first -5 to 5, so both 2 m borders lie over x = 5 to
    // 7. At x = 6 the point is 1 m from each box.
    oSecond.SetInitialPos(qCVec3(12, 0, 0));
    Place(oSecond, "Dark");
    EXPECT_EQ(oFirst.GrabUser(1).m_pOwner, nullptr) << "an unresolved reference has no owner";

    m_oCamera.LookAtPoint(qCVec3(0, 0, 6));    // 1 m outside the first area
    Frame({&oFirst, &oSecond});
    EXPECT_TRUE(oFirst.IsInside());
    // User 1 has no owner and is skipped. User 2 is pushed although its record is disabled,
    // because the area looks only at the owner.
    EXPECT_EQ(Users(), (std::vector<qCRenderPipelineSettingsUser*>{&oFirst.GrabUser(0), &oFirst.GrabUser(2)}));
    EXPECT_EQ(oFirst.GrabUser(0).GetIntensity(), 0.5f);
    // The ratio starts from 1, so half of "Bright" gives 1 * 0.5 + 3 * 0.5 = 2.
    EXPECT_FLOAT_EQ(Applied(), 1.0f * 0.5f + 3.0f * 0.5f) << "the disabled record changes nothing";

    m_oCamera.LookAtPoint(qCVec3(0, 0, 0));    // inside the first...
    // The centre of the first box is 7 m from the second, so only the first area holds users when
    // the next step enters both borders.
    Frame({&oFirst, &oSecond});
    m_oCamera.LookAtPoint(qCVec3(6, 0, 0));    // ...then 1 m outside both: 0.5 each
    Frame({&oFirst, &oSecond});
    // The first area kept its place from the earlier frames, and the second area's user comes
    // after it.
    EXPECT_EQ(Users(), (std::vector<qCRenderPipelineSettingsUser*>{&oFirst.GrabUser(0), &oFirst.GrabUser(2),
                                                                   &oSecond.GrabUser(0)}));
    float const s = oFirst.GrabUser(0).GetIntensity(), t = oSecond.GrabUser(0).GetIntensity();
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Later users blend over earlier ones: the first gives 2, then 2 * 0.5 + 5 * 0.5 = 3.5. The
    // opposite order would give 3, so the value also checks the order.
    EXPECT_FLOAT_EQ(Applied(), (1.0f * (1 - s) + 3.0f * s) * (1 - t) + 5.0f * t);

    m_oCamera.LookAtPoint(qCVec3(12, 0, 0));   // 7 m from the first, inside the second
    // The first area's users lie below the second's on the stack, so this also checks that leaving
    // removes an area's own users and not whatever is on top.
    Frame({&oFirst, &oSecond});
    EXPECT_FALSE(oFirst.IsInside());
    EXPECT_EQ(Users(), (std::vector<qCRenderPipelineSettingsUser*>{&oSecond.GrabUser(0)}));
    EXPECT_FLOAT_EQ(Applied(), 5.0f);
    m_oCamera.LookAtPoint(qCVec3(0, 0, 40));
    // The point is 35 m beyond both boxes along z, so both areas let go in the same frame.
    Frame({&oFirst, &oSecond});
    EXPECT_TRUE(Users().empty());
    EXPECT_FLOAT_EQ(Applied(), 1.0f);

    // Without a camera service nothing is covered.
    m_oCamera.LookAtPoint(qCVec3(0, 0, 0));
    // The camera still points at the centre of the first area, so only the lack of a service can
    // keep the stack empty.
    m_oPages.SetServiceCamera(nullptr);
    Frame({&oFirst});
    EXPECT_TRUE(Users().empty());
    m_oPages.SetServiceCamera(&m_oCamera);
    for (qCZ4RenderSettingsArea* p : {&oFirst, &oSecond})
    {
        // Stopping comes before unregistering, as GameStop detaches the owners and unregistering
        // then drops the resolved references.
        p->GameStop();
        p->OnGameUnregister();
    }
}

TEST_F(RenderSettingsAreaFixture, OnlyARebuildMovesTheBoxAndTheStopLeavesTheStack)
{
    qCZ4RenderSettingsTestArea o;
    Place(o, "Bright", "Dark");
    // SetPos is not overridden by the area, so m_m4World keeps the old position until something
    // rebuilds it.
    o.SetPos(qCVec3(50, 0, 0));
    EXPECT_EQ(o.Contains(qCVec3(0, 0, 0)), 1.0f) << "SetPos leaves the tested box";
    EXPECT_EQ(o.Contains(qCVec3(50, 0, 0)), 0.0f);
    // SetInitialPos sets the same position but rebuilds the boxes, so the two expectations swap.
    o.SetInitialPos(qCVec3(50, 0, 0));
    EXPECT_EQ(o.Contains(qCVec3(50, 0, 0)), 1.0f);
    EXPECT_EQ(o.Contains(qCVec3(0, 0, 0)), 0.0f);

    m_oCamera.LookAtPoint(qCVec3(50, 0, 0));
    Frame({&o});
    // Both references resolve, so entering pushes two users; the empty third reference adds none.
    EXPECT_EQ(Users().size(), 2u);
    o.GameStop();
    EXPECT_TRUE(Users().empty());
    EXPECT_FALSE(o.IsInside());
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_EQ(o.GrabUser(u).m_pOwner, nullptr);
        EXPECT_EQ(o.GrabUser(u).GetIntensity(), 0.0f);
    }
    // The camera has not moved, so this update finds the area inside again. Only the missing
    // owners keep the users off the stack.
    Frame({&o});
    EXPECT_TRUE(Users().empty()) << "users without owners are never pushed";
    o.OnGameUnregister();
}

TEST(qCZ4RenderSettingsArea, StoredFormAtEveryMinor)
{
    qCZ4RenderSettingsArea oSaved;
    // Every stored value is different, so two fields read in the wrong order would show.
    oSaved.UiSetSize(qCVec3(4, 5, 6));
    oSaved.m_fSoftRadius = -1.5f;
    oSaved.SetInitialPos(qCVec3(1, 2, 3));
    oSaved.m_pRenderSettings1.SetTargetName("level:One"_qs);
    oSaved.m_pRenderSettings2.SetTargetName("level:Two"_qs);
    oSaved.m_pRenderSettings3.SetTargetName("level:Three"_qs);
    std::string const sText = qTestSaveText(oSaved);
    // Both stored forms go through the same Serialize and must give the same object.
    for (bool bBinary : {false, true})
    {
        qCZ4RenderSettingsArea o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sText, o)) << sText;
        EXPECT_EQ(o.UiGetSize(), qCVec3(4, 5, 6));
        EXPECT_EQ(o.m_fSoftRadius, -1.5f);
        EXPECT_STREQ(o.m_pRenderSettings1.GetTargetName().m_sz, "level:One");
        EXPECT_STREQ(o.m_pRenderSettings3.GetTargetName().m_sz, "level:Three");
        o.OnGameRegister();
        // This is the centre of the box, where the negative radius leaves a core of ±0.5, ±1,
        // ±1.5. The world origin below is 1.87 m from that core, more than the 1.5 m border, so it
        // gets 0.
        EXPECT_EQ(o.Contains(qCVec3(1, 2, 3)), 1.0f) << "the box is rebuilt where the object is";
        EXPECT_EQ(o.Contains(qCVec3(0, 0, 0)), 0.0f);
        o.OnGameUnregister();
    }
    // Minor 1 has the first reference only, minor 0 none.
    std::string const sMinor1 = qTestReplace(qTestReplace(sText, "[258876906](1.2)", "[258876906](1.1)"),
                                             "i|=2\ns|=level:Two\ni|=2\ns|=level:Three\n", "");
    // Cut from the minor 1 text, so both removals add up. Version and reference lines must change
    // together, because Serialize decides from the version which references to read.
    std::string const sMinor0 = qTestReplace(qTestReplace(sMinor1, "[258876906](1.1)", "[258876906](1.0)"),
                                             "i|=2\ns|=level:One\n", "");
    qCZ4RenderSettingsArea o1, o0;
    ASSERT_TRUE(qTestLoadText(sMinor1, o1)) << sMinor1;
    ASSERT_TRUE(qTestLoadText(sMinor0, o0)) << sMinor0;
    EXPECT_STREQ(o1.m_pRenderSettings1.GetTargetName().m_sz, "level:One");
    // A reference that the record does not hold keeps the empty state the constructor gave it.
    EXPECT_TRUE(o1.m_pRenderSettings2.IsEmpty());
    EXPECT_TRUE(o0.m_pRenderSettings1.IsEmpty());
    // Size and radius are stored in front of the references, so even minor 0 carries them.
    EXPECT_EQ(o0.m_fSoftRadius, -1.5f);
    // Without the radius line the next value in the text is of another kind, and Serialize must
    // report the failure instead of going on.
    qCZ4RenderSettingsArea oShort;
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "f|=-1.5\n", ""), oShort)) << "a short record fails";

    qIMetaClass const& roClass = *qCTRegisterClass<qCZ4RenderSettingsArea>::ms_pMetaClass;
    EXPECT_STREQ(roClass.GetLabel().m_sz, "Zorb render area");
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 2));
    qIMetaProperty const* const pSize = roClass.FindPropertyByName("UiGetSize/UiSetSize", false);
    ASSERT_NE(pSize, nullptr);
    EXPECT_STREQ(pSize->GetLabel().m_sz, "Internal size");
    // Shown in metres; the editor raises each edge below half a metre to it.
    EXPECT_EQ(pSize->m_oUnit.m_pCompute, &qCUnit::M);
    // An assertion, since the lines below index the first constraint.
    ASSERT_EQ(pSize->m_vpConstraints.GetLength(), 1u);
    qCTString<char> sConstraint;
    pSize->m_vpConstraints[0]->AppendText(sConstraint);
    // Only the prefix and the presence of 0.5 are checked, which leaves the exact vector format
    // free to change.
    EXPECT_EQ(std::string(sConstraint.m_sz).rfind("minimum ", 0), 0u) << sConstraint.m_sz;
    EXPECT_NE(std::string(sConstraint.m_sz).find("0.5"), std::string::npos) << sConstraint.m_sz;
    qCZ4RenderSettingsArea oEdited;
    // One edge below the minimum, one above it and one exactly on it: only 0.2 may change.
    qCVec3 vEdited(0.2f, 4.0f, 0.5f);
    qCVariant oEdit;
    oEdit.Construct(&vEdited, *qCTRegisterClass<qCVec3>::MetaClass(), false);
    // Goes through the property as the editor does, so the constraint runs before UiSetSize stores
    // the value.
    EXPECT_TRUE(pSize->SetValue(&oEdited, oEdit, 0, 0));
    EXPECT_EQ(oEdited.UiGetSize(), qCVec3(0.5f, 4.0f, 0.5f));
    EXPECT_EQ(vEdited, qCVec3(0.2f, 4.0f, 0.5f)) << "the edit is clamped on a copy";

    // Unnamed, the area goes by its first reference's object.
    qCTString<char> sName;
    // The area was never registered, so the name comes from the unresolved target name
    // "level:One".
    oSaved.BuildShortName(sName);
    EXPECT_STREQ(sName.m_sz, "One");
    oSaved.SetGoName("Cave"_qs);
    oSaved.BuildShortName(sName);
    // A name of its own sends the call to the base class, whose exact wording is left open here.
    EXPECT_NE(std::string(sName.m_sz).find("Cave"), std::string::npos) << sName.m_sz;
}

TEST(qCZ4RenderSettingsArea, DebugDrawTheBoxAndItsSoftBorder)
{
    using R = qCRecordingImRenderer;
    qCZ4RenderSettingsArea o;
    o.UiSetSize(qCVec3(4, 2, 8));
    o.SetInitialRot(qCQuaternion::FromAtAndUp(qCVec3(1, 0, 0), qCVec3(0, 1, 0)));
    o.SetInitialPos(qCVec3(100, 10, -50));
    // Taken after both setters, because each of them rebuilds the matrix.
    qCMatrix4 const m = o.m_m4World;
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qCColor(1, 1, 0, 1);
    // The corners are in local space: half of 4 x 2 x 8, unaffected by the turn, which is carried
    // by the matrix alone.
    std::string const sHard = "OBox " + R::V(qCVec3(-2, -1, -4)) + " " + R::V(qCVec3(2, 1, 4)) + " " + R::M(m) + " " +
                              R::C(qCColor(1, 1, 0, 1));
    // Radius 2 grows each half edge by 2 and -0.5 shrinks it by 0.5. Zero, NaN and infinity must
    // leave the hard box alone.
    struct
    {
        float m_fRadius;
        std::string m_sSoft;   // empty: no second box
    } const aRows[] = {
        {2.0f, "OBox " + R::V(qCVec3(-4, -3, -6)) + " " + R::V(qCVec3(4, 3, 6))},
        {-0.5f, "OBox " + R::V(qCVec3(-1.5f, -0.5f, -3.5f)) + " " + R::V(qCVec3(1.5f, 0.5f, 3.5f))},
        {0.0f, ""},
        {std::numeric_limits<float>::quiet_NaN(), ""},
        {std::numeric_limits<float>::infinity(), ""},
    };
    for (auto const& r : aRows)
    {
        // No rebuild is needed between rows, since DebugDraw reads the radius when it draws.
        o.m_fSoftRadius = r.m_fRadius;
        R oRec;
        o.DebugDraw(oRec, oInfo);
        std::vector<std::string> vBoxes;
        // Other primitives, such as those the base class may draw, are left out of the comparison.
        for (R::qSPrimitive const& p : oRec.m_vDrawn)
            if (p.m_sLine.rfind("OBox ", 0) == 0)
                vBoxes.push_back(p.m_sLine);
        std::vector<std::string> vExpected = {sHard};
        if (!r.m_sSoft.empty())
            vExpected.push_back(r.m_sSoft + " " + R::M(m) + " " + R::C(qCColor(0.5f, 0.5f, 0.5f, 1)));
        // The counts must match before the loop below, which indexes both vectors with the same
        // position.
        ASSERT_EQ(vBoxes.size(), vExpected.size()) << r.m_fRadius << "\n" << oRec.Log();
        for (size_t u = 0; u < vBoxes.size(); ++u)
            EXPECT_EQ(vBoxes[u].substr(0, vExpected[u].size()), vExpected[u]) << r.m_fRadius;
    }
}
