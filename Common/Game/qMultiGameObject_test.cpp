// The prefab over a temporary archive of text levels: placing children,
// world box, stored form of every minor, saved states, resource events, a
// level holding a prefab of itself, and registration order in the scene.
#include "Common/Game/qMultiGameObject.h"

#include <cmath>
#include <limits>
#include <memory>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// One object for the whole process: a fixture that changes its default request changes it for any
// test that runs later, unless the old value is put back.
extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace
{
// The registration callbacks of qCPrefabTestGo append here. SetUp empties it, so a test sees no
// entries left by the one before.
std::vector<std::string> g_vsPrefabTestLog;

// Joins the entries and empties the log, so each call reports what happened since the last one.
// Calling it and ignoring the result is a way to reset the log in mid-test.
std::string PrefabTestJoin()
{
    std::string s;
    for (std::string const& r : g_vsPrefabTestLog)
        s += (s.empty() ? "" : ", ") + r;
    g_vsPrefabTestLog.clear();
    return s;
}
} // namespace

// Holds the same single value as class B below, so a record of one class offered to a child of the
// other kind differs in its class alone. The "another class" row depends on that.
class qCPrefabTestStateA : public qIGoState
{
    qDECLARE_CLASS(qCPrefabTestStateA, qIGoState, 920941)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return qIGoState::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value"); }
    int m_iValue = 0;
};

class qCPrefabTestStateB : public qIGoState
{
    qDECLARE_CLASS(qCPrefabTestStateB, qIGoState, 920942)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return qIGoState::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value"); }
    int m_iValue = 0;
};

// A placed object holding one value; kind 0: no state, 1: records of class A, 2: of class B.
class qCPrefabTestGo : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCPrefabTestGo, qCDynPosRotGo, 920943)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Base part, kind, value: the same order serves writing and reading, and && stops at the first
    // part that fails. Text levels made by WriteLevel come back through here when a prefab loads
    // them.
    bool Serialize(qISerializer& a_ro) override
    {
        return qCDynPosRotGo::Serialize(a_ro) && a_ro.Serialize(m_iKind, "Kind") && a_ro.Serialize(m_iValue, "Value");
    }
    void OnGameRegister() override
    {
        // An unnamed object can have a null m_sz, and building a std::string from null is
        // undefined, hence the fallback. The entry is logged before the base class runs.
        g_vsPrefabTestLog.push_back("reg " + std::string(GetGoName().m_sz ? GetGoName().m_sz : ""));
        qCDynPosRotGo::OnGameRegister();
    }
    void OnPostGameRegister() override
    {
        g_vsPrefabTestLog.push_back("post " + std::string(GetGoName().m_sz ? GetGoName().m_sz : ""));
        qCDynPosRotGo::OnPostGameRegister();
    }
    qIMetaClass const* GetGoStateType() const override
    {
        // The class returned here decides which record a child gets, and the two casts below rely
        // on it. Kind 0 falls through to the base class, and the saved-state test expects no entry
        // for such a child.
        if (m_iKind == 1)
            return qCTRegisterClass<qCPrefabTestStateA>::MetaClass();
        if (m_iKind == 2)
            return qCTRegisterClass<qCPrefabTestStateB>::MetaClass();
        return qCDynPosRotGo::GetGoStateType();
    }
    void SaveGoState(qIGoState& a_ro) const override
    {
        // The cast has no check: a_ro must be of the class that GetGoStateType names for the
        // current m_iKind. Kind 0 writes nothing.
        if (m_iKind == 1)
            static_cast<qCPrefabTestStateA&>(a_ro).m_iValue = m_iValue;
        else if (m_iKind == 2)
            static_cast<qCPrefabTestStateB&>(a_ro).m_iValue = m_iValue;
    }
    void LoadGoState(qIGoState const& a_ro) override
    {
        // Any kind other than 1 is read as class B, so a caller has to compare the record's class
        // with GetGoStateType first. A test that changes m_iKind changes which records are
        // accepted.
        m_iValue = m_iKind == 1 ? static_cast<qCPrefabTestStateA const&>(a_ro).m_iValue
                                : static_cast<qCPrefabTestStateB const&>(a_ro).m_iValue;
    }

    int m_iKind = 1;
    int m_iValue = 0;
};

qIMPLEMENT_CLASS(qCPrefabTestStateA);
qIMPLEMENT_CLASS(qCPrefabTestStateB);
qIMPLEMENT_CLASS(qCPrefabTestGo);

namespace
{
// A quaternion holds the sine and cosine of half the angle. For a quarter turn that is 45 degrees,
// where both are sqrt(0.5), about 0.7071. This constant must stay above the two quaternions,
// because globals in one source file are initialised from top to bottom.
float const c_fHalf = std::sqrt(0.5f);
qCQuaternion const c_qQuarterX(c_fHalf, 0.0f, 0.0f, c_fHalf);
qCQuaternion const c_qQuarterY(0.0f, c_fHalf, 0.0f, c_fHalf);

// Filled by brace lists in member order. The rotation comes last and has a default, so a child
// that is not turned can leave it out.
struct SPrefabTestChild
{
    char const* m_szName;
    int m_iKind;
    int m_iValue;
    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};

// Each child's init-transform signal, as a list of bits.
struct SPrefabTestBits
{
    void On(unsigned int a_u) { m_vu.push_back(a_u); }
    std::vector<unsigned int> m_vu;
};

// The tolerance absorbs rounding from the rotation products. It is absolute: near 10.5, the
// largest value compared here, neighbouring floats are about 9.5e-7 apart, so one step still
// passes. From 16 upwards the step is wider than the tolerance and the check would become an exact
// compare.
void PrefabTestExpectVec(qCVec3 const& a_v, qCVec3 const& a_vWanted)
{
    EXPECT_NEAR(a_v.m_fX, a_vWanted.m_fX, 1e-6f);
    EXPECT_NEAR(a_v.m_fY, a_vWanted.m_fY, 1e-6f);
    EXPECT_NEAR(a_v.m_fZ, a_vWanted.m_fZ, 1e-6f);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Wanted values need the sign that the product really gives.
void PrefabTestExpectRot(qCQuaternion const& a_q, qCQuaternion const& a_qWanted)
{
    EXPECT_NEAR(a_q.m_fX, a_qWanted.m_fX, 1e-6f);
    EXPECT_NEAR(a_q.m_fY, a_qWanted.m_fY, 1e-6f);
    EXPECT_NEAR(a_q.m_fZ, a_qWanted.m_fZ, 1e-6f);
    EXPECT_NEAR(a_q.m_fW, a_qWanted.m_fW, 1e-6f);
}
} // namespace

class Prefab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_vsPrefabTestLog.clear();
        // The archive lists its files when made: every level a test writes exists by then.
        std::vector<qSSceneTestLevel> vLevels;
        // A test that writes a level under a new name has to add the name here too, since writing
        // the file later does not add it to the archive's list.
        for (char const* sz : {"Crate", "Loop", "Ping", "Pong"})
            vLevels.push_back({sz, sz, {}, {}, {}});
        m_pArchive = std::make_unique<qCSceneTestArchive>(vLevels);
        // The test archive has no cooked data.
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        // The previous request was copied to m_oDefaultRequest just before, and TearDown restores
        // it. This has to be set before a test adds its first prefab, because registering a prefab
        // loads its level.
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(qCRscRequest::c_uInstall | qCRscRequest::c_uNoCooking);
        // Crate: three children; A is turned a quarter about X.
        WriteLevel("Crate", {{"A", 1, 10, qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterX},
                             {"B", 2, 20, qCVec3(0.0f, 2.0f, 0.0f)},
                             {"C", 0, 30, qCVec3(0.0f, 0.0f, 3.0f)}});
    }
    void TearDown() override
    {
        // The level leaves the scene while its objects still exist, then the objects go, and the
        // archive they were loaded from goes last. Tests that removed or cleared the holder
        // themselves still pass through here, so both calls also run on a level that is already
        // out or empty.
        m_oScene.RemoveLevel(m_oHolder);
        m_oHolder.Clear();
        m_pArchive.reset();
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
    }

    // Builds the level in memory and saves it as text, children first and prefabs after them.
    // WriteLevel("Ping", {P}, {"Pong"}) gives the objects P and OfPong, which is why the tests
    // look for the inner prefab at index 1.
    void WriteLevel(std::string const& a_sName, std::vector<SPrefabTestChild> const& a_vChildren,
                    std::vector<std::string> const& a_vsPrefabs = {})
    {
        qCGameLevel oLevel;
        for (SPrefabTestChild const& r : a_vChildren)
        {
            qCPrefabTestGo* const p = qCTRegisterClass<qCPrefabTestGo>::ms_pMetaClass->CreateObjectPtrT<qCPrefabTestGo>();
            p->SetGoName(qCTStr<char>(r.m_szName));
            p->m_iKind = r.m_iKind;
            p->m_iValue = r.m_iValue;
            p->SetInitialPos(r.m_vPos);
            p->SetInitialRot(r.m_qRot);
            oLevel.AddGameObject(*p);
        }
        for (std::string const& s : a_vsPrefabs)
        {
            // This prefab is given a name and a reference but is not registered here. A level can
            // therefore refer to itself, or to one that is written later.
            qCMultiGameObject* const p = qCTRegisterClass<qCMultiGameObject>::ms_pMetaClass->CreateObjectPtrT<qCMultiGameObject>();
            p->SetGoName(qCTStr<char>(("Of" + s).c_str()));
            p->GrabLevelRef() = SceneTestRef(s);
            oLevel.AddGameObject(*p);
        }
        // A level resource is read with its identifier and links.
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = SceneTestRef(a_sName);
        oId.m_sLevelShortId = qCTStr<char>(a_sName.c_str());
        std::string const sPath = m_pArchive->m_oTree / ("Levels/" + a_sName + ".level.ot");
        // A failed ASSERT returns from this helper alone, and the calling test goes on. The macro
        // also requires the function to return void.
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }

    // A prefab of the level in a level of its own, added to the scene.
    qCMultiGameObject& AddPrefab(std::string const& a_sLevel)
    {
        // Adding the holder to the scene registers the prefab, which by its default flags loads
        // its level and adds it too, so the children exist on return. An empty name leaves the
        // reference unset. Objects already in the holder come before the prefab, and a second call
        // in one test needs the holder removed and cleared first.
        qCMultiGameObject* const p = qCTRegisterClass<qCMultiGameObject>::ms_pMetaClass->CreateObjectPtrT<qCMultiGameObject>();
        p->SetGoName("Prefab"_qs);
        if (!a_sLevel.empty())
            p->GrabLevelRef() = SceneTestRef(a_sLevel);
        m_oHolder.AddGameObject(*p);
        m_oScene.AddLevel(m_oHolder, true);
        return *p;
    }

    static qCPrefabTestGo& Child(qCMultiGameObject& a_ro, unsigned int a_u)
    {
        // Neither the index nor the type is checked. An index that holds an inner prefab, such as
        // 1 in Loop, must not be passed here; those tests cast the object themselves.
        return *static_cast<qCPrefabTestGo*>(a_ro.GrabLevel().GetGameObjects()[a_u]);
    }

    std::unique_ptr<qCSceneTestArchive> m_pArchive;
    // Members are destroyed in reverse order, so the holder level goes before the scene it was
    // added to.
    qCGameScene m_oScene;
    qCGameLevel m_oHolder;
    qCRscRequest m_oDefaultRequest;
};

TEST(PrefabRegistration, ClassesLabelsVersionsAndIds)
{
    qCMetaClass const* const pPrefab = dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(5720));
    ASSERT_NE(pPrefab, nullptr);
    EXPECT_STREQ(pPrefab->GetName().m_sz, "qCMultiGameObject");
    EXPECT_STREQ(pPrefab->GetLabel().m_sz, "Prefab");
    EXPECT_EQ(pPrefab->GetSuperClass()->GetId(), qCGameObject::c_uClassId);
    // Major 1, minor 7, the same pair as the "(1.7)" in the header text that the stored form test
    // replaces. Raising the minor means changing both places and adding a row for the old minor
    // there.
    EXPECT_EQ(qGetClassInfo(*pPrefab), qSClassInfo(1, 7));
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*pPrefab).m_sLabel.m_sz, "Level building");
    for (unsigned int uId : {244648643u, 42546643u, 104008509u, 104008518u})
        EXPECT_NE(pPrefab->FindMember(uId, false), nullptr) << uId;
    EXPECT_FALSE(qCMultiGameObject().IsGameUpdatable());

    qCMetaClass const* const pState =
        dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(137627945));
    ASSERT_NE(pState, nullptr);
    EXPECT_STREQ(pState->GetName().m_sz, "qCMultiGameObjectState");
    EXPECT_STREQ(pState->GetLabel().m_sz, "Prefab state");
    EXPECT_EQ(pState->GetSuperClass()->GetId(), qIGoState::c_uClassId);
    EXPECT_EQ(qGetClassInfo(*pState), qSClassInfo(1, 1));
    for (unsigned int uId : {137628521u, 137628045u})
        EXPECT_NE(pState->FindMember(uId, false), nullptr) << uId;
    // Compares addresses: the prefab must return the very class object that the lookup by id
    // finds, not an equal one.
    EXPECT_EQ(qCMultiGameObject().GetGoStateType(), pState);
}

// Every row starts from a prefab of Crate at the origin, registered; A is at
// (1, 0, 0) turned a quarter about X, C at (0, 0, 3).
TEST_F(Prefab, MovingPlacesChildrenByThePrefabsTransform)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SRow
    {
        char const* m_szCase;
        // Only a lambda without captures converts to a plain function pointer, so the NaN is
        // handed in as an argument instead of being captured.
        void (*m_pAct)(qCMultiGameObject&, float);
        bool m_bCheckA;
        qCVec3 m_vA;
        qCQuaternion m_qA;
        std::vector<unsigned int> m_vuBitsA;
        qCVec3 m_vC;
        std::vector<unsigned int> m_vuBitsC;
    };
    // The bits are the signals raised by the row's action: 7 when the position changes, 56 when
    // the rotation does, and both when forced. For the quarter turn about Y, A goes from (1, 0, 0)
    // to (0, 0, -1) and C from (0, 0, 3) to (3, 0, 0). A's rotation is the prefab's times its own,
    // (0, h, 0, h) * (h, 0, 0, h) with h * h = 0.5, which gives (0.5, 0.5, -0.5, 0.5). The other
    // order would flip the sign of z.
    SRow const aRows[] = {
        {"registered at the origin", [](qCMultiGameObject&, float) {}, true, qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterX, {},
         qCVec3(0.0f, 0.0f, 3.0f), {}},
        {"same position", [](qCMultiGameObject& p, float) { p.SetInitialPos(qCVec3::Null); }, true,
         qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterX, {}, qCVec3(0.0f, 0.0f, 3.0f), {}},
        {"forced same position", [](qCMultiGameObject& p, float) { p.ForceInitialPos(qCVec3::Null); }, true,
         qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterX, {7, 56}, qCVec3(0.0f, 0.0f, 3.0f), {7, 56}},
        {"quarter turn about Y", [](qCMultiGameObject& p, float) { p.SetInitialRot(c_qQuarterY); }, true,
         qCVec3(0.0f, 0.0f, -1.0f), qCQuaternion(0.5f, 0.5f, -0.5f, 0.5f), {7, 56}, qCVec3(3.0f, 0.0f, 0.0f), {7, 56}},
        {"position only", [](qCMultiGameObject& p, float) { p.SetInitialPos(qCVec3(5.0f, 0.0f, 0.0f)); }, true,
         qCVec3(6.0f, 0.0f, 0.0f), c_qQuarterX, {7}, qCVec3(5.0f, 0.0f, 3.0f), {7}},
        {"C stays in place",
         [](qCMultiGameObject& p, float)
         {
             // Set before the move, so that C is skipped: it keeps (0, 0, 3) and raises no signal,
             // while A moves by 5.
             Child(p, 2).SetStayInPlace(true);
             p.SetInitialPos(qCVec3(5.0f, 0.0f, 0.0f));
         },
         true, qCVec3(6.0f, 0.0f, 0.0f), c_qQuarterX, {7}, qCVec3(0.0f, 0.0f, 3.0f), {}},
        {"a NaN is always a change",
         [](qCMultiGameObject& p, float f)
         {
             // NaN compares unequal even to itself, so the second call with the same value moves
             // the children again and each gets two signals. With an ordinary number the second
             // call would find nothing changed.
             p.SetInitialPos(qCVec3(f, 0.0f, 0.0f));
             p.SetInitialPos(qCVec3(f, 0.0f, 0.0f));
         },
         false, qCVec3(), c_qQuarterX, {7, 7}, qCVec3(), {7, 7}},
    };
    for (SRow const& r : aRows)
    {
        SCOPED_TRACE(r.m_szCase);
        qCMultiGameObject& roPrefab = AddPrefab("Crate");
        ASSERT_EQ(roPrefab.GrabLevel().GetGameObjects().GetLength(), 3u);
        SPrefabTestBits oBitsA, oBitsC;
        // Attached after AddPrefab has returned, so the placing done during registration is not in
        // the lists. The first row therefore expects no bits.
        Child(roPrefab, 0).m_oInitialTransformChanged.Add(qCTCall1<unsigned int>(&oBitsA, &SPrefabTestBits::On));
        Child(roPrefab, 2).m_oInitialTransformChanged.Add(qCTCall1<unsigned int>(&oBitsC, &SPrefabTestBits::On));
        r.m_pAct(roPrefab, fNaN);
        // A NaN position is not near anything, so that row skips the position checks. Its rotation
        // and signals are still compared.
        if (r.m_bCheckA)
        {
            PrefabTestExpectVec(Child(roPrefab, 0).GetInitialPos(), r.m_vA);
            PrefabTestExpectVec(Child(roPrefab, 2).GetInitialPos(), r.m_vC);
        }
        PrefabTestExpectRot(Child(roPrefab, 0).GetInitialRot(), r.m_qA);
        EXPECT_EQ(oBitsA.m_vu, r.m_vuBitsA);
        EXPECT_EQ(oBitsC.m_vu, r.m_vuBitsC);
        // The parameters keep the level's transforms.
        PrefabTestExpectVec(roPrefab.GetGoParams()[0].m_vPos, qCVec3(1.0f, 0.0f, 0.0f));
        // The handlers point at the two bit lists of this pass, so the children are cleared before
        // those lists go out of scope. The next row then adds its prefab to an empty holder.
        m_oScene.RemoveLevel(m_oHolder);
        m_oHolder.Clear();
    }
}

TEST_F(Prefab, TheWorldBoxCountsVisibleChildrenThatMoveWithThePrefab)
{
    qCMultiGameObject& roEmpty = AddPrefab("");
    qCOBox3 oBox;
    oBox.m_m4Transform.SetRow(3, qCVec3(7.0f, 7.0f, 7.0f));
    roEmpty.GetWorldOBox(oBox);
    // With no child to count, the box is inside out: the minimum is the largest float and the
    // maximum its negative. Merging any real box into it gives just that box.
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(7.0f, 7.0f, 7.0f));   // left as it was
    m_oScene.RemoveLevel(m_oHolder);
    m_oHolder.Clear();

    qCMultiGameObject& roPrefab = AddPrefab("Crate");
    // Relative to the prefab, A is at (1, 0, 0) and B at (0, 2, 0), each reaching 0.5 to every
    // side. Together they span -0.5 to 1.5 in x, -0.5 to 2.5 in y and -0.5 to 0.5 in z. If C
    // counted, the maximum in z would be 3.5.
    roPrefab.SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
    // Two counting children: bounds in the prefab's frame; C, staying in place, does not count.
    Child(roPrefab, 2).SetStayInPlace(true);
    roPrefab.GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(10.0f, 0.0f, 0.0f));
    PrefabTestExpectVec(oBox.m_b3Box.m_v3Min, qCVec3(-0.5f, -0.5f, -0.5f));
    PrefabTestExpectVec(oBox.m_b3Box.m_v3Max, qCVec3(1.5f, 2.5f, 0.5f));
    // One visible child: its own box.
    Child(roPrefab, 1).SetVisibleInEdition(false);
    qCOBox3 oOne, oChild;
    roPrefab.GetWorldOBox(oOne);
    Child(roPrefab, 0).GetWorldOBox(oChild);
    // With a single child left the numbers are no longer in the prefab's frame. A's centre is at x
    // = 10 + 1, so its own box starts at 10.5, where the prefab's frame would give 0.5.
    EXPECT_EQ(oOne.m_b3Box, oChild.m_b3Box);
    PrefabTestExpectVec(oOne.m_b3Box.m_v3Min, qCVec3(10.5f, -0.5f, -0.5f));
}

TEST_F(Prefab, TheStoredFormOfEveryMinor)
{
    qCMultiGameObject oPrefab;
    oPrefab.GrabLevelRef() = SceneTestRef("Crate");
    oPrefab.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    oPrefab.SetInitialRot(c_qQuarterY);
    // This flag and the next two get the opposite of their defaults (true, true, false), so a
    // field that is not stored or not read shows up as a wrong value.
    oPrefab.SetLoadOnRegister(false);
    oPrefab.SetAddToLevelOnStart(false);
    oPrefab.m_bIgnoreMerge = true;
    std::string const sText = qTestSaveText(oPrefab);
    for (bool bBinary : {false, true})
    {
        qCMultiGameObject oRead;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oPrefab), oRead) : qTestLoadText(sText, oRead));
        EXPECT_EQ(oRead.GetLevelRef(), oPrefab.GetLevelRef());
        EXPECT_EQ(oRead.GetInitialPos(), oPrefab.GetInitialPos());
        EXPECT_EQ(oRead.GetInitialRot(), oPrefab.GetInitialRot());
        EXPECT_FALSE(oRead.GetLoadOnRegister());
        EXPECT_FALSE(oRead.GetAddToLevelOnStart());
        EXPECT_TRUE(oRead.m_bIgnoreMerge);
    }

    // Older data, cut from that text: the game-object part from minor 4, an
    // old level name to minor 2, a dropped vector at minor 1 exactly, the
    // reference from minor 3, then one more bool per minor from 5 to 7.
    size_t const uBody = sText.find("Object=C0\n{\n") + 12;
    // The position (1, 2, 3) makes this piece of text easy to find. Each offset marks the start of
    // one part of the body, and the 12 added above is the length of the text searched for, so
    // uBody points just past the opening brace.
    size_t const uFloats = sText.find("f|=1\nf|=2\nf|=3\n");
    size_t const uRef = sText.find("s|=Levels\n");
    size_t const uBools = sText.find("b|=0\nb|=0\nb|=1\n}");
    // The parts must lie in this order, because each length below is the difference between two
    // neighbouring offsets.
    ASSERT_TRUE(uBody < uFloats && uFloats < uRef && uRef < uBools && uBools != std::string::npos);
    // This slice and the two after it are reused as they are for each minor. sFloats runs from the
    // position up to the reference, so it carries the rotation as well.
    std::string const sGo = sText.substr(uBody, uFloats - uBody);
    std::string const sFloats = sText.substr(uFloats, uRef - uFloats);
    std::string const sRef = sText.substr(uRef, uBools - uRef);
    struct SMinor
    {
        int m_iMinor;
        std::string m_sBody;
        bool m_bLoads;
        char const* m_szArchive;
        char const* m_szName;
        bool m_bLoadOnRegister, m_bAddToLevel, m_bIgnoreMerge;
    };
    // Going down the table, the body loses one part at a time and the lost field must keep its
    // default. Minor 5 stores one bool, so load-on-register is false while add-to-level stays
    // true. Up to minor 2 a plain name stands in for the reference: "crate" must become archive
    // "dungeon_prefab" and stream "crate.level.ot". The last row claims minor 1 without its three
    // extra floats, so reading runs into the closing brace and has to fail.
    SMinor const aMinors[] = {
        {6, sGo + sFloats + sRef + "b|=0\nb|=0\n", true, "Levels", "Crate.level.ot", false, false, false},
        {5, sGo + sFloats + sRef + "b|=0\n", true, "Levels", "Crate.level.ot", false, true, false},
        {4, sGo + sFloats + sRef, true, "Levels", "Crate.level.ot", true, true, false},
        {3, sFloats + sRef, true, "Levels", "Crate.level.ot", true, true, false},
        {2, "s|=crate\n" + sFloats, true, "dungeon_prefab", "crate.level.ot", true, true, false},
        {1, "s|=crate\n" + sFloats + "f|=9\nf|=9\nf|=9\n", true, "dungeon_prefab", "crate.level.ot", true, true, false},
        {1, "s|=crate\n" + sFloats, false, "", "", true, true, false},     // the dropped vector is missing
    };
    for (SMinor const& r : aMinors)
    {
        SCOPED_TRACE(r.m_iMinor);
        // Keeps everything up to the opening brace, changes the version in the class entry, for
        // example to "[5720](1.4)", and closes the object again, since the slices stop before the
        // closing brace. The loader then picks its old path by that number.
        std::string const sOld = qTestReplace(sText.substr(0, uBody), "[5720](1.7)", "[5720](1." + std::to_string(r.m_iMinor) + ")")
                               + r.m_sBody + "}\n";
        qCMultiGameObject oRead;
        ASSERT_EQ(qTestLoadText(sOld, oRead), r.m_bLoads);
        if (!r.m_bLoads)
            continue;
        EXPECT_STREQ(oRead.GetLevelRef().m_sArchiveId.m_sz, r.m_szArchive);
        EXPECT_STREQ(oRead.GetLevelRef().m_sStreamId.m_sz, r.m_szName);
        EXPECT_EQ(oRead.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(oRead.GetInitialRot(), c_qQuarterY);
        EXPECT_EQ(oRead.GetLoadOnRegister(), r.m_bLoadOnRegister);
        EXPECT_EQ(oRead.GetAddToLevelOnStart(), r.m_bAddToLevel);
        EXPECT_EQ(oRead.m_bIgnoreMerge, r.m_bIgnoreMerge);
    }
}

// The scene registers objects of class 5720 first: the prefab's own children
// (registered as its level joins the scene) come before its level mates.
TEST_F(Prefab, RegistersBeforeTheOtherObjectsOfItsLevel)
{
    // Box enters the holder before the prefab does, so plain insertion order would register it
    // first. The log below shows that the class order wins.
    qCPrefabTestGo* const pBox = qCTRegisterClass<qCPrefabTestGo>::ms_pMetaClass->CreateObjectPtrT<qCPrefabTestGo>();
    pBox->SetGoName("Box"_qs);
    m_oHolder.AddGameObject(*pBox);
    qCMultiGameObject& roPrefab = AddPrefab("Crate");
    // The prefab itself does not log. No "post" entry comes before the last "reg", so an object's
    // post step may count on all the others being registered, the prefab's children included.
    EXPECT_EQ(PrefabTestJoin(), "reg A, reg B, reg C, reg Box, post A, post B, post C, post Box");
    EXPECT_TRUE(roPrefab.IsInScene());
    roPrefab.CallPostGameRegisterOnAllChildren();
    EXPECT_EQ(PrefabTestJoin(), "post A, post B, post C");
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 5u);
    // Removing the holder unregisters the prefab, which in turn unloads its own level, so the
    // scene ends with no objects and no levels. The reference stays valid because the holder is
    // not cleared until TearDown.
    m_oScene.RemoveLevel(m_oHolder);
    EXPECT_FALSE(roPrefab.IsLevelLoaded());
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 0u);
    EXPECT_EQ(m_oScene.GetFirstLevel(), nullptr);
}

// A level holding a prefab of itself, directly or through another level:
// the inner prefab of a level already being loaded stays empty.
TEST_F(Prefab, ALevelHoldingAPrefabOfItselfIsLoadedOnce)
{
    WriteLevel("Loop", {{"A", 1, 1, qCVec3()}}, {"Loop"});
    WriteLevel("Ping", {{"P", 1, 1, qCVec3()}}, {"Pong"});
    WriteLevel("Pong", {{"Q", 1, 1, qCVec3()}}, {"Ping"});
    // Registering this prefab loads Loop, whose second object is a prefab of Loop again. Without
    // the check on references already being loaded, this call would nest without end.
    qCMultiGameObject& roLoop = AddPrefab("Loop");
    ASSERT_EQ(roLoop.GrabLevel().GetGameObjects().GetLength(), 2u);
    qCMultiGameObject& roInner = *static_cast<qCMultiGameObject*>(roLoop.GrabLevel().GetGameObjects()[1]);
    // The inner prefab still counts as loaded and in the scene. Its level is merely empty, so code
    // that needs children has to look at the object count and not at these flags.
    EXPECT_TRUE(roInner.IsLevelLoaded());
    EXPECT_TRUE(roInner.IsInScene());
    EXPECT_EQ(roInner.GrabLevel().GetGameObjects().GetLength(), 0u);
    m_oScene.RemoveLevel(m_oHolder);
    m_oHolder.Clear();

    // The chain is Ping (P, OfPong), then Pong (Q, OfPing), then Ping again, which is still being
    // loaded two calls up and so stays empty.
    qCMultiGameObject& roPing = AddPrefab("Ping");
    ASSERT_EQ(roPing.GrabLevel().GetGameObjects().GetLength(), 2u);
    qCMultiGameObject& roPong = *static_cast<qCMultiGameObject*>(roPing.GrabLevel().GetGameObjects()[1]);
    ASSERT_EQ(roPong.GrabLevel().GetGameObjects().GetLength(), 2u);
    qCMultiGameObject& roPingAgain = *static_cast<qCMultiGameObject*>(roPong.GrabLevel().GetGameObjects()[1]);
    EXPECT_EQ(roPingAgain.GrabLevel().GetGameObjects().GetLength(), 0u);
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 5u);     // Prefab, P, OfPong, Q, OfPing
    // Once loaded, the same level may be placed again by another prefab.
    qCMultiGameObject oSecond;
    // This prefab belongs to no level, so the test does by hand what a level would. The scene must
    // be set before registering, since adding a level does nothing outside a scene, and both steps
    // are undone before the object goes out of scope.
    oSecond.SetScene(&m_oScene);
    oSecond.GrabLevelRef() = SceneTestRef("Loop");
    oSecond.OnGameRegister();
    EXPECT_EQ(oSecond.GrabLevel().GetGameObjects().GetLength(), 2u);
    oSecond.OnGameUnregister();
    oSecond.SetScene(nullptr);
}

TEST_F(Prefab, SavedStatesFollowTheChildrenByName)
{
    qCMultiGameObject& roPrefab = AddPrefab("Crate");
    qCMultiGameObjectState oState;
    roPrefab.SaveGoState(oState);
    EXPECT_TRUE(oState.m_bAddedToScene);
    ASSERT_EQ(oState.m_vNames.GetLength(), 2u);             // C has no state
    EXPECT_EQ(oState.m_vNames[0], "A"_qs);
    EXPECT_EQ(oState.m_vNames[1], "B"_qs);
    ASSERT_EQ(oState.m_vpStates.GetLength(), 2u);
    // Index 1 belongs to B because names and states run in parallel. The cast is valid because B
    // was written with kind 2.
    EXPECT_EQ(static_cast<qCPrefabTestStateB*>(oState.m_vpStates[1])->m_iValue, 20);

    // Through the stored form, text and binary, and a copy that owns its own states.
    qCMultiGameObjectState oText, oBinary;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oState), oText));
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oState), oBinary));
    // The copy is created through its meta class, so it goes back through _DestroyObject and not
    // through the plain delete that unique_ptr uses by default.
    auto const Destroy = [](qCMultiGameObjectState* p) { qISerializer::_DestroyObject(p); };
    std::unique_ptr<qCMultiGameObjectState, decltype(Destroy)> pCopy(
        qCTRegisterClass<qCMultiGameObjectState>::ms_pMetaClass->CreateObjectCopyPtrT<qCMultiGameObjectState>(oState), Destroy);
    ASSERT_NE(pCopy, nullptr);
    ASSERT_EQ(pCopy->m_vpStates.GetLength(), 2u);
    // The two records must not share a pointer: each deletes its states when destroyed, and a
    // shared one would be deleted twice.
    EXPECT_NE(pCopy->m_vpStates[0], oState.m_vpStates[0]);
    for (qCMultiGameObjectState* p : {&oText, &oBinary, pCopy.get()})
    {
        // Zeroed before each load, so the 10 and 20 found afterwards must come from the record at
        // hand and not from the one before it.
        Child(roPrefab, 0).m_iValue = 0;
        Child(roPrefab, 1).m_iValue = 0;
        roPrefab.LoadGoState(*p);
        EXPECT_EQ(Child(roPrefab, 0).m_iValue, 10);
        EXPECT_EQ(Child(roPrefab, 1).m_iValue, 20);
    }

    // Entries from data: a null state, another class, a missing child, a
    // name past the states; two children of one name both take the first entry.
    struct SEntries
    {
        char const* m_szCase;
        std::vector<char const*> m_vszNames;
        std::vector<int> m_viStates;                    // 0: null, 1: class A, 2: class B
        int m_aiWanted[3];
    };
    // State u carries the value 7 + u, and -1 means the child was left alone. With the names A, A,
    // B, child A takes entry 0 and gets 7, not 8, and B takes entry 2 and gets 9. With "Gone" and
    // "B" over one state, that state belongs to "Gone", so B has none and keeps -1.
    SEntries const aEntries[] = {
        {"null state", {"A"}, {0}, {-1, -1, -1}},
        {"another class", {"B"}, {1}, {-1, -1, -1}},
        {"missing child, then a name past the states", {"Gone", "B"}, {2}, {-1, -1, -1}},
        {"first of two entries", {"A", "A", "B"}, {1, 1, 2}, {7, 9, -1}},
        {"two children named A", {"A"}, {1}, {7, -1, 7}},
    };
    for (SEntries const& r : aEntries)
    {
        SCOPED_TRACE(r.m_szCase);
        // A wanted 7 in the third place marks the row with two children named A. C takes that name
        // and kind 1 for it; the other rows set C back to its usual name and to kind 0.
        bool const bTwin = r.m_aiWanted[2] == 7;
        Child(roPrefab, 2).SetGoName(bTwin ? "A"_qs : "C"_qs);
        Child(roPrefab, 2).m_iKind = bTwin ? 1 : 0;
        qCMultiGameObjectState oData;
        oData.m_bAddedToScene = true;
        for (char const* sz : r.m_vszNames)
            oData.m_vNames.AddParam(qCTString<char>(qCTStr<char>(sz)));
        for (unsigned int u = 0; u < r.m_viStates.size(); ++u)
        {
            qIGoState* p = nullptr;
            if (r.m_viStates[u] == 1)
            {
                qCPrefabTestStateA* const pA = qCTRegisterClass<qCPrefabTestStateA>::ms_pMetaClass->CreateObjectPtrT<qCPrefabTestStateA>();
                pA->m_iValue = 7 + static_cast<int>(u);
                p = pA;
            }
            else if (r.m_viStates[u] == 2)
            {
                qCPrefabTestStateB* const pB = qCTRegisterClass<qCPrefabTestStateB>::ms_pMetaClass->CreateObjectPtrT<qCPrefabTestStateB>();
                pB->m_iValue = 7 + static_cast<int>(u);
                p = pB;
            }
            // The record owns the pointer from here on and deletes it when oData goes out of
            // scope. A null entry is added as well, to keep the later indexes in step with the
            // names.
            oData.m_vpStates.AddParam(p);
        }
        for (unsigned int u = 0; u < 3; ++u)
            Child(roPrefab, u).m_iValue = -1;
        roPrefab.LoadGoState(oData);
        for (unsigned int u = 0; u < 3; ++u)
            EXPECT_EQ(Child(roPrefab, u).m_iValue, r.m_aiWanted[u]) << u;
    }
    // The last row left C named A with kind 1. Without this, the saves and loads below would treat
    // it as a second A.
    Child(roPrefab, 2).SetGoName("C"_qs);
    Child(roPrefab, 2).m_iKind = 0;

    // Removed from the scene: no child states; loading that removes the level.
    qCMultiGameObjectState oOut;
    // Only the children leave the scene, so one object remains, the prefab itself. Adding the
    // level again brings the count back to four.
    roPrefab.SetInScene(false);
    roPrefab.SaveGoState(oOut);
    EXPECT_FALSE(oOut.m_bAddedToScene);
    EXPECT_EQ(oOut.m_vNames.GetLength(), 0u);
    roPrefab.SetInScene(true);
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 4u);
    roPrefab.LoadGoState(oOut);
    EXPECT_FALSE(roPrefab.IsInScene());
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 1u);
    // And a state of a prefab in the scene brings the level back with its values.
    roPrefab.LoadGoState(oText);
    EXPECT_TRUE(roPrefab.IsInScene());
    EXPECT_EQ(Child(roPrefab, 1).m_iValue, 20);
}

// The state record's own part written by hand, the flag first, then the
// states by pointer and the names, each pair in its own place: states and
// names read in each other's place, or the flag after them, fail.
TEST(PrefabStoredState, AHandWrittenRecordFillsEachField)
{
    // This record supplies valid text up to its own body: the header and the two states, A with 10
    // stored first and B with 20 second. The name "unused" must not turn up after reading, because
    // the body is replaced.
    qCMultiGameObjectState oWritten;
    for (int i : {1, 2})
    {
        qIMetaClass const* const pClass = i == 1 ? qCTRegisterClass<qCPrefabTestStateA>::MetaClass()
                                                 : qCTRegisterClass<qCPrefabTestStateB>::MetaClass();
        qIGoState* const p = static_cast<qIGoState*>(qISerializer::_CreateTableObject(pClass));
        if (i == 1)
            static_cast<qCPrefabTestStateA*>(p)->m_iValue = 10;
        else
            static_cast<qCPrefabTestStateB*>(p)->m_iValue = 20;
        oWritten.m_vpStates.AddParam(p);
        oWritten.m_vNames.AddParam(qCTString<char>("unused"));
    }
    std::string const sSaved = qTestSaveText(oWritten);
    size_t const uBody = sSaved.find("Object=C0\n{\n");
    ASSERT_NE(uBody, std::string::npos) << sSaved;
    // The references are crossed on purpose: entry 0 points to stored object 1, the B state with
    // 20, and entry 1 to object 0, the A state with 10. A reader that filled the vector in stored
    // order would fail the class checks below.
    std::string const sText = sSaved.substr(0, uBody) +
                              "Object=C0\n{\nb|=1\n// typeof(_qCVector)\nu|Vector.Length=2\nVector[0]=&1\nVector[1]=&0\n"
                              "// typeof(_qCVector)\nu|Vector.Length=2\ns|Vector[0]=Bee\ns|Vector[1]=Ant\n}\n";
    qCMultiGameObjectState oRead;
    ASSERT_TRUE(qTestLoadText(sText, oRead)) << sText;
    EXPECT_TRUE(oRead.m_bAddedToScene);
    ASSERT_EQ(oRead.m_vpStates.GetLength(), 2u);
    ASSERT_EQ(oRead.m_vNames.GetLength(), 2u);
    ASSERT_NE(oRead.m_vpStates[0], nullptr);
    ASSERT_NE(oRead.m_vpStates[1], nullptr);
    // The class is asserted before the cast, so a wrong pointer order ends the test here instead
    // of reading one class as the other.
    ASSERT_EQ(oRead.m_vpStates[0]->GetMetaClass(), qCTRegisterClass<qCPrefabTestStateB>::MetaClass());
    EXPECT_EQ(static_cast<qCPrefabTestStateB*>(oRead.m_vpStates[0])->m_iValue, 20);
    ASSERT_EQ(oRead.m_vpStates[1]->GetMetaClass(), qCTRegisterClass<qCPrefabTestStateA>::MetaClass());
    EXPECT_EQ(static_cast<qCPrefabTestStateA*>(oRead.m_vpStates[1])->m_iValue, 10);
    EXPECT_EQ(oRead.m_vNames[0], "Bee"_qs);
    EXPECT_EQ(oRead.m_vNames[1], "Ant"_qs);
}

TEST_F(Prefab, ResourceEventsReloadOnlyWhileStopped)
{
    qCMultiGameObject& roPrefab = AddPrefab("Crate");
    ASSERT_TRUE(roPrefab.IsSubscribed());
    qCGameStream* const pLevelStream = roPrefab.GetLevelStream();
    ASSERT_NE(pLevelStream, nullptr);
    // While the game runs, neither event may touch the level: all three children are still there
    // after the pair of them.
    m_oScene.GameStart();
    pLevelStream->_Notify(qCRscEvent::Reloading);
    pLevelStream->_Notify(qCRscEvent::Reloaded);
    EXPECT_EQ(roPrefab.GrabLevel().GetGameObjects().GetLength(), 3u);
    m_oScene.GameStop();
    // Drops the entries from the first registration, so the check after the reload sees only what
    // the reload caused.
    PrefabTestJoin();
    // Stopped, the same event empties the prefab and leaves one object in the scene. The
    // subscription must survive it, or the Reloaded event that follows would not reach the prefab.
    pLevelStream->_Notify(qCRscEvent::Reloading);
    EXPECT_FALSE(roPrefab.IsLevelLoaded());
    EXPECT_TRUE(roPrefab.IsSubscribed());
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 1u);
    pLevelStream->_Notify(qCRscEvent::Reloaded);
    EXPECT_TRUE(roPrefab.IsInScene());
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 4u);
    // The scene does not register the holder again here, so the reload itself has to take the new
    // children through both steps, registration and post-registration.
    EXPECT_EQ(PrefabTestJoin(), "reg A, reg B, reg C, post A, post B, post C");
    // Unlike Reloading, this event ends the subscription along with the level, as no Reloaded is
    // expected to follow.
    pLevelStream->_Notify(qCRscEvent::Unloading);
    EXPECT_FALSE(roPrefab.IsSubscribed());
    EXPECT_FALSE(roPrefab.IsLevelLoaded());
}

TEST_F(Prefab, ScriptsVisibilityAndTheShortName)
{
    qCMultiGameObject& roPrefab = AddPrefab("Crate");
    EXPECT_EQ(roPrefab.Sc_FindGo("B"_qs).m_pObject, &Child(roPrefab, 1));
    EXPECT_EQ(roPrefab.Sc_FindGo(""_qs).m_pObject, nullptr);
    qCTString<char> sName;
    roPrefab.BuildShortName(sName);
    // For a prefab with a reference, the short name is the stream part of it. The archive name
    // "Levels" is left out.
    EXPECT_EQ(sName, "Crate.level.ot"_qs);
    roPrefab.Sc_RemoveFromScene();
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 1u);
    roPrefab.SetVisible(false);
    EXPECT_TRUE(Child(roPrefab, 0).IsVisible());            // not in the scene: children untouched
    roPrefab.Sc_AddToScene();                               // a hidden prefab adds its children hidden
    EXPECT_EQ(m_oScene.GetGameObjects().GetLength(), 4u);
    EXPECT_FALSE(Child(roPrefab, 0).IsVisible());
    roPrefab.SetVisible(true);
    EXPECT_TRUE(Child(roPrefab, 2).IsVisible());
    // The offset moves the children's current positions, B from (0, 2, 0) to (1, 2, 0), while the
    // prefab's initial position stays at zero. Code that compares initial positions sees no
    // change.
    roPrefab.OffsetEnginePos(qCVec3(1.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(Child(roPrefab, 1).GetPos(), qCVec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(roPrefab.GetInitialPos(), qCVec3::Null);
    // Takes effect at once on a prefab that is in the scene, despite the name: clearing the flag
    // takes the level out.
    roPrefab.SetAddToLevelOnStart(false);
    EXPECT_FALSE(roPrefab.IsInScene());
    qCMultiGameObject oUnnamed;
    qCTString<char> sLabel;
    // Without a reference there is no stream name to show, so the result is the label of the
    // class.
    oUnnamed.BuildShortName(sLabel);
    EXPECT_EQ(sLabel, "Prefab"_qs);
}
