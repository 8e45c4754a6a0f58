// The static shape-list component: its stored form at every minor, which
// object each shape type makes (and lets go), activation, the mesh's events,
// the scale split and the platform it carries riders on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qGameReport.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/PhysicsGame/qGoCptStaticShapeList.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Writes the layout a given minor held, under the component's own class row.
class qCShapeListOldWriter : public qCGoCptStaticShapeList
{
public:
    // Mirrors the component's stored field order, but gates each field on m_uWriteMinor, so one
    // object can be written as any minor from 0 to 9. A failed write stops the chain at once with
    // false.
    bool Serialize(qISerializer& s) override
    {
        unsigned int const m = m_uWriteMinor;
        // The base part itself depends on the minor: below 5 the component derived straight from
        // the plain one, so the transformed part's own data must be left out.
        if (m >= 5 ? !qITransformedGoCpt::Serialize(s) : !qCGoComponent::Serialize(s))
            return false;
        if (!m_rrCollisionMesh.Serialize(s, "") || (m >= 1 && !s.Serialize(m_bInitiallyActive, "")))
            return false;
        // Copies of the two words alone, because minors 2 to 5 stored no preset id; from minor 6
        // the filter writes itself whole instead. The two forms exclude each other, so no minor
        // holds both.
        unsigned short uFlags = m_oFilter.m_uFlags, uMask = m_oFilter.m_uMask;
        if (m >= 2 && m <= 5 && (!s.Serialize(uFlags, "") || !s.Serialize(uMask, "")))
            return false;
        if (m >= 6 && !m_oFilter.Serialize(s, ""))
            return false;
        // Only minor 3 holds this bool. It is written as true whatever m_eShapeType says, which is
        // why the test expects an auto box there although the writer is set to a manual box.
        bool bAutoBox = true;
        if (m == 3 && !s.Serialize(bAutoBox, ""))
            return false;
        // Goes through a plain unsigned so that the stored value is the bare 32-bit number,
        // whatever the enumeration holds.
        unsigned int uType = m_eShapeType;
        if (m >= 4 && !s.Serialize(uType, ""))
            return false;
        // The newer fields follow in the order their minors added them: cylinder at 7, box at 8,
        // offset at 9. A reader has nothing but position to go by, since the names are empty.
        if (m >= 7 && (!s.Serialize(m_fCylinderRadius, "") || !s.Serialize(m_fCylinderHalfHeight, "")))
            return false;
        if (m >= 8 && !m_vManualBoxHalfExtent.Serialize(s, ""))
            return false;
        // Below minor 9 this is true without writing anything; at 9 the offset's own result
        // decides.
        return m < 9 || m_vManualBoxOffset.Serialize(s, "");
    }
    // Starts at the current minor, so an untouched writer stores the current layout.
    unsigned int m_uWriteMinor = 9;
};

// A rider that records the moves it is handed.
class qCShapeListTestRider : public qIPlatformAttachable
{
public:
    // Writes into the same log as the test physics objects, so a test can check a ride against the
    // transforms around it.
    void MoveWithPlatform(qCVec3 const& a_v) override { g_vsPhysicsTestLog.push_back("ride " + PhysicsTestVec(a_v)); }
};

// An owner in a scene, holding the component under test.
class ShapeList : public testing::Test
{
protected:
    // Registration is where the component makes its object, so a test sets the shape type, mesh
    // and initial switch before calling this. Pass false for a scene without a physics world.
    void Register(bool a_bWorld = true)
    {
        m_pScene = std::make_unique<qCPhysicsGameScene>(a_bWorld);
        m_oOwner.SetScene(&m_pScene->m_oScene);
        m_oOwner.AddExistingComponent(m_oCpt, "Shapes"_qs);
        // Comes last: the owner needs its scene and its component by then, as registering the
        // owner is what registers the component.
        m_oOwner.OnGameRegister();
    }
    void TearDown() override
    {
        // A test that never called Register has no scene, and then there is nothing to unregister.
        if (m_pScene)
            m_oOwner.OnGameUnregister();
        // The component is a member of the fixture and is destroyed before the owner, so it has to
        // be taken out of the owner first.
        m_oOwner.RemoveComponent(m_oCpt);
        if (m_pScene)
        {
            // Counted after the owner is unregistered, so an object the component kept, or a body
            // a test made and forgot, fails here.
            EXPECT_EQ(m_pScene->World().CountObjects(), 0u) << "everything made is let go";
        }
        m_oOwner.SetScene(nullptr);
    }
    qCPhysicsTestWorld& World() { return m_pScene->World(); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // component goes before its owner, the owner before the scene, and the tree last.
    qCPhysicsGameTree m_oTree;
    std::unique_ptr<qCPhysicsGameScene> m_pScene;
    qCPosRotGo m_oOwner;
    qCGoCptStaticShapeList m_oCpt;
};
} // namespace

TEST(ShapeListStoredForm, EveryMinorReadsItsOwnFieldsOnly)
{
    qCShapeListOldWriter oWriter;
    // Every value from here on differs from the component's default, so a field that was skipped
    // or read from the wrong place shows up. The radius, for example, is 0.75 where the default is
    // 1.
    oWriter.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
    oWriter.m_bInitiallyActive = false;
    oWriter.m_oFilter.Set(0x0005, 0xFFF0);
    oWriter.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    oWriter.m_fCylinderRadius = 0.75f;
    oWriter.m_fCylinderHalfHeight = 2.0f;
    oWriter.m_vManualBoxHalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
    oWriter.m_vManualBoxOffset = qCVec3(0.0f, 1.0f, 0.0f);
    for (unsigned int m = 0; m <= 9; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        std::string s = SaveText(oWriter);
        // The writer has no class row of its own, so the saved text names the real component at
        // 1.9 with the transformed base. The row is patched to match the layout just written: for
        // m = 3 it becomes (1.3) with base 3845428, for m = 5 it becomes (1.5) and keeps
        // 194963452.
        s = Replace(s, "qCGoCptStaticShapeList[6057353](1.9)<[194963452]",
                    "qCGoCptStaticShapeList[6057353](1." + std::to_string(m) + ")<[" + (m >= 5 ? "194963452" : "3845428") + "]");
        qCGoCptStaticShapeList o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_EQ(o.m_rrCollisionMesh.m_sStreamId, "rock.col"_qs);
        // At minor 0 the switch is not in the file, so the default true stays; from minor 1 the
        // written false is read.
        EXPECT_EQ(o.m_bInitiallyActive, m < 1);
        qCPhysicFilter const oFilter = m >= 2 ? qCPhysicFilter(0x0005, 0xFFF0) : qCPhysicFilter::DefaultStatic;
        EXPECT_EQ(o.m_oFilter, oFilter);
        // Holds for every minor, whether the filter was left at its default, read as two bare
        // words or read whole.
        EXPECT_EQ(o.m_oFilter.m_uPresetId, 0xFFFFFFFFu);
        // Three sources for the type: below minor 3 the member's default, at 3 the bool, from 4
        // the stored number.
        EXPECT_EQ(o.m_eShapeType, m == 3   ? qSPhysCpntShapeType::AutoBox
                                  : m >= 4 ? qSPhysCpntShapeType::ManualBox
                                           : qSPhysCpntShapeType::AutoSharedShapeList)
            << "minor 3's bool makes an auto box";
        EXPECT_EQ(o.m_fCylinderRadius, m >= 7 ? 0.75f : 1.0f);
        EXPECT_EQ(o.m_fCylinderHalfHeight, m >= 7 ? 2.0f : 1.0f);
        EXPECT_EQ(o.m_vManualBoxHalfExtent, m >= 8 ? qCVec3(1.0f, 2.0f, 3.0f) : qCVec3(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(o.m_vManualBoxOffset, m >= 9 ? qCVec3(0.0f, 1.0f, 0.0f) : qCVec3(0.0f, 0.0f, 0.0f));
    }
    // The current form: written at minor 9, round trip in both forms.
    for (bool bBinary : {false, true})
    {
        std::string s;
        // The loop above left the writer at minor 9, so its layout agrees with the class row and
        // no patching is needed here.
        ASSERT_TRUE(SaveObjectFileBytes(oWriter, bBinary, s));
        qCGoCptStaticShapeList o;
        ASSERT_TRUE(PhysicsGameLoad(s, o));
        EXPECT_EQ(o.m_vManualBoxOffset, qCVec3(0.0f, 1.0f, 0.0f));
        std::string sAgain;
        // Saving the loaded component must give the same bytes as the writer did, which also
        // checks the writer's layout against the component's real Serialize.
        ASSERT_TRUE(SaveObjectFileBytes(o, bBinary, sAgain));
        EXPECT_EQ(sAgain, s);
    }
}

// A file this code did not write, one value per field: each lands in its own
// member, every shape type reads as its bare 32-bit value (one past the last
// too), and the text written back is the file itself.
TEST(ShapeListStoredForm, AHandWrittenFileLoadsFieldByFieldAndWritesBackTheSame)
{
    struct Row
    {
        char const* szStored;
        qSPhysCpntShapeType::EType eType;
    };
    // The value 6 has no enumerator. Loading has to keep it as it is; treating it as an auto box
    // is left to GetEffectiveType, so the file can be written back unchanged.
    Row const aRows[] = {
        {"0", qSPhysCpntShapeType::AutoBox},
        {"1", qSPhysCpntShapeType::AutoSphere},
        {"2", qSPhysCpntShapeType::AutoCylinder},
        {"3", qSPhysCpntShapeType::AutoSharedShapeList},
        {"4", qSPhysCpntShapeType::ManualBox},
        {"5", qSPhysCpntShapeType::ManualCylinder},
        {"6", static_cast<qSPhysCpntShapeType::EType>(6)},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szStored);
        // The class rows list the component and then its bases, each naming the next by id. In the
        // object the numbers are decimal, so 48 and 3072 are the filter words 0x0030 and 0x0C00,
        // and the row's type value follows them. The eight floats are radius, half height, three
        // box half extents and three offsets.
        std::string const s = std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n"
                                          "*Class0=qCGoCptStaticShapeList[6057353](1.9)<[194963452]\n"
                                          "*Class1=qITransformedGoCpt[194963452](1.1)<[3845428]\n"
                                          "*Class2=qCGoComponent[3845428](1.3)<[45428]\n"
                                          "*Class3=qIGameAtom[45428](1.1)<[836570]\n"
                                          "*Class4=qISynchronizable[836570](1.1)<[1941868]\n"
                                          "*Class5=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n"
                                          "b|SyncAllowed=0\nb|=1\ns|=Col\ns|=big.col\nb|=0\n"
                                          "u|=1\nu|=4294967295\nu|=48\nu|=3072\nu|=") +
                              r.szStored + "\nf|=0.75\nf|=2.5\nf|=1.5\nf|=3.5\nf|=4.5\nf|=-1\nf|=0.25\nf|=6\n}\n";
        qCGoCptStaticShapeList o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_TRUE(o.GetFollowGoTransform());
        EXPECT_EQ(o.m_rrCollisionMesh.m_sArchiveId, "Col"_qs);
        EXPECT_EQ(o.m_rrCollisionMesh.m_sStreamId, "big.col"_qs);
        EXPECT_FALSE(o.m_bInitiallyActive);
        EXPECT_EQ(o.m_oFilter.m_uFlags, 0x0030);
        EXPECT_EQ(o.m_oFilter.m_uMask, 0x0C00);
        EXPECT_EQ(o.m_eShapeType, r.eType);
        EXPECT_EQ(o.m_fCylinderRadius, 0.75f);
        EXPECT_EQ(o.m_fCylinderHalfHeight, 2.5f);
        // All eight floats differ, so two swapped fields or axes could not pass unnoticed.
        EXPECT_EQ(o.m_vManualBoxHalfExtent, qCVec3(1.5f, 3.5f, 4.5f));
        EXPECT_EQ(o.m_vManualBoxOffset, qCVec3(-1.0f, 0.25f, 6.0f));
        EXPECT_EQ(SaveText(o), s);
    }
}

// What an editor shows for the shape type: the enumeration class of the
// member's type, found by its id, with a label for each stored value.
TEST(ShapeListTypes, EachStoredValueHasItsEditorLabel)
{
    // The cast gives null if the type's meta type is not an enumeration class, hence the assert
    // before it is used.
    qCEnumMetaClass const* const pEnum =
        dynamic_cast<qCEnumMetaClass const*>(qTGetMetaType<qSPhysCpntShapeType::EType>());
    ASSERT_NE(pEnum, nullptr);
    EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(6057354), pEnum);
    EXPECT_STREQ(pEnum->GetName().m_sz, "qSPhysCpntShapeType::EType");
    EXPECT_EQ(pEnum->GetObjectSizeAndAlign().m_uSize, 4u) << "an unsigned 32-bit value";
    char const* const aszLabels[] = {"Auto box",    "Auto sphere", "Auto cylinder", "Auto shared shape list",
                                     "Manual box", "Manual cylinder"};
    ASSERT_EQ(pEnum->GetEnumValuesCount(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        qCMetaEnumValue const* const pValue = pEnum->FindEnumValue(i);
        ASSERT_NE(pValue, nullptr) << i;
        // FindEnumValue looks up by value and GetEnumValue by index. Getting the same entry from
        // both shows that the values run from 0 to 5 in order without gaps.
        EXPECT_EQ(pValue, &pEnum->GetEnumValue(static_cast<unsigned int>(i))) << "in value order";
        EXPECT_STREQ(pValue->GetLabel().m_sz, aszLabels[i]);
    }
    // A file may hold 6, as the test above loads, but it has no label to show.
    EXPECT_EQ(pEnum->FindEnumValue(6), nullptr);
}

TEST_F(ShapeList, InitiallyInactiveMakesNothingEvenWhenSwitchedOn)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    m_oCpt.m_bInitiallyActive = false;
    Register();
    EXPECT_FALSE(m_oCpt.IsActive());
    EXPECT_EQ(World().CountObjects(), 0u);
    // SetActive changes the flag and passes it to an object that exists; it does not make one.
    // Registering with the initial switch off therefore leaves the component without an object.
    m_oCpt.SetActive(true);
    EXPECT_TRUE(m_oCpt.IsActive());
    EXPECT_EQ(World().CountObjects(), 0u);
    EXPECT_EQ(m_oCpt.GetCurrentObject(), nullptr);
}

TEST_F(ShapeList, WithoutAWorldNothingIsMadeAndNothingBreaks)
{
    // The shared list is the type that would ask for a mesh, so it shows best that the missing
    // world stops the request too.
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::AutoSharedShapeList;
    m_oCpt.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
    m_oCpt.SetContactFollowMovement(true);
    Register(false);
    m_oCpt.SetTransform(qCMatrix4::Identity);
    m_oCpt.SetActive(false);
    m_oCpt.SetTranslation(qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_oCpt.GetCurrentObject(), nullptr);
    EXPECT_EQ(m_oCpt.GetMesh(), nullptr) << "no mesh is asked for";
    EXPECT_TRUE(g_vsPhysicsTestLog.empty());
}

TEST(ShapeListTypes, EachTypeMakesItsObjectForTheOwnerAndLetsItGo)
{
    struct Row
    {
        unsigned int uType;
        char const* szCreate;
        char const* szName;
    };
    // The auto box rows expect half extents of 0.5 because the mesh is missing and its default box
    // runs from -0.5 to 0.5. The rows 1, 2, 6 and 77 must give just what row 0 gives. The manual
    // rows show the sizes set below, with the mesh reference ignored.
    Row const aRows[] = {
        {0, "box#1 create 0001/fffe (0.5 0.5 0.5)", "box#1"},
        {1, "box#1 create 0001/fffe (0.5 0.5 0.5)", "box#1"},
        {2, "box#1 create 0001/fffe (0.5 0.5 0.5)", "box#1"},
        {3, "list#1 create 0001/fffe", "list#1"},
        {4, "box#1 create 0001/fffe (1 2 3)", "box#1"},
        {5, "cylinder#1 create 0001/fffe 0.750000 2.000000", "cylinder#1"},
        {6, "box#1 create 0001/fffe (0.5 0.5 0.5)", "box#1"},
        {77, "box#1 create 0001/fffe (0.5 0.5 0.5)", "box#1"},
    };
    qCPhysicsGameTree oTree;
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.uType);
        // Made anew for each row: every expected name counts from #1, and the log is expected to
        // hold a single create.
        qCPhysicsTestModule oModule;
        qCPhysicsGameScene oScene;
        qCPosRotGo oOwner;
        qCGoCptStaticShapeList oCpt;
        oCpt.m_eShapeType = static_cast<qSPhysCpntShapeType::EType>(r.uType);
        oCpt.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
        oCpt.m_vManualBoxHalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
        oCpt.m_fCylinderRadius = 0.75f;
        oCpt.m_fCylinderHalfHeight = 2.0f;
        oOwner.SetScene(&oScene.m_oScene);
        oOwner.AddExistingComponent(oCpt, "Shapes"_qs);
        oOwner.OnGameRegister();
        std::vector<std::string> vCreates;
        // Registration may log other steps too, such as placing the object, so only the creates
        // are compared.
        for (std::string const& s : g_vsPhysicsTestLog)
            if (s.find(" create ") != std::string::npos)
                vCreates.push_back(s);
        EXPECT_EQ(vCreates, std::vector<std::string>{r.szCreate});
        qIRigidObject* const pObject = oCpt.GetCurrentObject();
        ASSERT_NE(pObject, nullptr);
        // The object points back to the owner, not to the component, and is typed as the base game
        // object although the owner is a qCPosRotGo. Whoever reads the pointer must cast by that
        // class.
        EXPECT_EQ(pObject->m_oUserPtr.m_pObject, &oOwner);
        EXPECT_EQ(pObject->m_oUserPtr.m_pMetaClass, qCTRegisterClass<qCGameObject>::MetaClass());
        if (r.uType == 3)
        {
            ASSERT_NE(oCpt.GetMesh(), nullptr);
            EXPECT_NE(oCpt.GetMesh()->GetInstalledHandle(), nullptr);
            // The list is built on the handle the mesh has installed, so it shares the mesh's
            // shape data and depends on it staying alive.
            EXPECT_EQ(static_cast<qCPhysicsTestSharedList*>(pObject)->m_hMesh, oCpt.GetMesh()->GetInstalledHandle());
        }
        // Activation reaches the object of every type, auto spheres and cylinders included.
        oCpt.SetActive(false);
        EXPECT_EQ(g_vsPhysicsTestLog.back(), std::string(r.szName) + " activate 0");
        oOwner.OnGameUnregister();
        // The destroy is the last entry, so nothing touches the object after it is gone.
        EXPECT_EQ(g_vsPhysicsTestLog.back(), std::string(r.szName) + " destroy");
        EXPECT_EQ(oScene.World().CountObjects(), 0u);
        EXPECT_EQ(oCpt.GetCurrentObject(), nullptr);
        oOwner.RemoveComponent(oCpt);
        oOwner.SetScene(nullptr);
    }
}

TEST_F(ShapeList, SharedListFollowsTheMeshBeingUnloadedAndLoaded)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::AutoSharedShapeList;
    m_oCpt.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
    Register();
    qCCollisionMesh* const pMesh = m_oCpt.GetMesh();
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(m_oCpt.m_pSharedList, nullptr);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(4.0f, 5.0f, 6.0f));
    // Moves the list away from the origin, so that the log can show whether its replacement is put
    // back in the same place.
    m_oCpt.SetTransform(m);
    size_t const uAt = g_vsPhysicsTestLog.size();
    qCRscEvent oEvent;
    oEvent.m_pResource = pMesh;
    oEvent.m_uKind = qCRscEvent::Unloading;
    // The event is raised by hand on the mesh's own signal, which the component listens to while
    // registered. Unloading must drop the list at once, because the list uses the mesh's handle.
    pMesh->m_oEventSignal.Call(oEvent);
    EXPECT_EQ(m_oCpt.m_pSharedList, nullptr);
    oEvent.m_uKind = qCRscEvent::Reloaded;
    pMesh->m_oEventSignal.Call(oEvent);
    ASSERT_NE(m_oCpt.m_pSharedList, nullptr);
    EXPECT_EQ(m_oCpt.m_pSharedList->m_oUserPtr.m_pObject, &m_oOwner);
    // The reload makes a second object rather than reviving the first, and gives it the last
    // applied transform, (4 5 6), without a new call from the owner.
    EXPECT_EQ(PhysicsGameLog(uAt), "list#1 destroy, list#2 create 0001/fffe, list#2 transform (4 5 6)");
    // Switched off, a reload makes nothing.
    m_oCpt.SetActive(false);
    oEvent.m_uKind = qCRscEvent::Unloading;
    pMesh->m_oEventSignal.Call(oEvent);
    oEvent.m_uKind = qCRscEvent::Reloaded;
    pMesh->m_oEventSignal.Call(oEvent);
    EXPECT_EQ(m_oCpt.m_pSharedList, nullptr);
}

TEST_F(ShapeList, RowLengthsArePlacedUnscaledThenScaledOnce)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    Register();
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 0 has length 2 and the others length 1, so the scale is (2 1 1). The translation row
    // takes no part in it.
    m.SetRow(0, qCVec3(2.0f, 0.0f, 0.0f));
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    size_t const uAt = g_vsPhysicsTestLog.size();
    m_oCpt.SetTransform(m);
    m_oCpt.SetTransform(m);
    // Both calls place the object, but the scale is sent only when it changes, so the second call
    // logs a transform alone.
    EXPECT_EQ(PhysicsGameLog(uAt), "box#1 transform (1 2 3), box#1 scale (2 1 1), box#1 transform (1 2 3)");
    qCMatrix4 mPlaced;
    m_oCpt.GetCurrentObject()->GetTransform(mPlaced);
    EXPECT_EQ(mPlaced.GetRow(0), qCVec3(1.0f, 0.0f, 0.0f)) << "placed without the scale";
    EXPECT_EQ(m_oCpt.m_mCurrent, m);
    // A tiny row counts as 1e-7, never a division by zero.
    qCMatrix4 mFlat = qCMatrix4::Identity;
    mFlat.SetRow(1, qCVec3(0.0f, 0.0f, 0.0f));
    m_oCpt.SetTransform(mFlat);
    m_oCpt.GetCurrentObject()->GetTransform(mPlaced);
    // The zero row is divided by 1e-7, not by its length of 0, so it stays zero and does not turn
    // into NaN.
    EXPECT_EQ(mPlaced.GetRow(1), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_oCpt.m_vScale, qCVec3(1.0f, 0.0f, 1.0f));
    m_oOwner.OnGameUnregister();
    // An unchanged scale is not sent again, so a leftover value here could keep the next object
    // from being given its scale.
    EXPECT_EQ(m_oCpt.m_vScale, qCVec3(1.0f, 1.0f, 1.0f)) << "unregistration resets the scale";
    // Registered again because TearDown unregisters the owner once more.
    m_oOwner.OnGameRegister();
}

TEST_F(ShapeList, ManualBoxOffsetJoinsTheCurrentMatrixNotTheAppliedOne)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    m_oCpt.m_vManualBoxOffset = qCVec3(0.0f, 1.0f, 0.0f);
    Register();
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(5.0f, 0.0f, 0.0f));
    m_oCpt.SetTransform(m);
    // The translation (5 0 0) plus the offset (0 1 0).
    EXPECT_EQ(m_oCpt.m_mCurrent.GetTranslation(), qCVec3(5.0f, 1.0f, 0.0f));
    qCMatrix4 mPlaced;
    m_oCpt.GetCurrentObject()->GetTransform(mPlaced);
    EXPECT_EQ(mPlaced.GetTranslation(), qCVec3(5.0f, 0.0f, 0.0f));
    // Following the owner: the offset is applied.
    m_oOwner.SetInitialPos(qCVec3(0.0f, 0.0f, 2.0f));
    // Called by hand with the initial flag, so the component reads the owner's initial position,
    // (0 0 2), and adds the offset (0 1 0) to get (0 1 2).
    m_oCpt.GoTransformChanged(0, true);
    m_oCpt.GetCurrentObject()->GetTransform(mPlaced);
    EXPECT_EQ(mPlaced.GetTranslation(), qCVec3(0.0f, 1.0f, 2.0f));
}

TEST_F(ShapeList, ContactFollowMovesRidersByTheDeltaOverTheFrameTime)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    Register();
    qCPlatformingSceneContext oPlatforms;
    // The context must be in the scene before the follow switch is turned on, since the attach
    // point takes its context at that moment.
    m_pScene->m_oScene.AddSceneContext(oPlatforms);
    qCShapeListTestRider oRider;
    qIStaticBox* const pBody = World().CreateStaticBox(qCPhysicFilter::All, qCVec3(0.5f, 0.5f, 0.5f), nullptr);
    oRider.m_pPhysicObject = pBody;
    oPlatforms.RegisterAttachable(oRider);
    // Stands in for a collision step: it pairs the rider's body with the component's object, which
    // is how the platform finds who is standing on it.
    World().m_vContacts = {{pBody, m_oCpt.GetCurrentObject(), qCVec3(), qCVec3(0.0f, 1.0f, 0.0f)}};
    m_oCpt.SetContactFollowMovement(true);
    EXPECT_EQ(m_oCpt.m_oAttachPoint.m_pContext, &oPlatforms);
    EXPECT_EQ(m_oCpt.m_oAttachPoint.m_pPhysicObject, m_oCpt.GetCurrentObject());
    m_pScene->m_oScene.m_tTime.m_fDelta = 0.5f;
    // A move of 1 in a frame of 0.5 seconds gives the rider a velocity of 2. The ride is the last
    // entry, so the platform has already been placed when the rider is told.
    m_oCpt.SetTranslation(qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(oRider.m_pAttachPoint, &m_oCpt.m_oAttachPoint);
    EXPECT_EQ(g_vsPhysicsTestLog.back(), "ride (2 0 0)");
    // A frame of no time carries nothing (and divides by nothing).
    for (float f : {0.0f, -0.25f})
    {
        m_pScene->m_oScene.m_tTime.m_fDelta = f;
        size_t const uAt = g_vsPhysicsTestLog.size();
        m_oCpt.SetTranslation(qCVec3(3.0f, 0.0f, 0.0f));
        // The platform still moves, from 1 to 3, but no ride is logged.
        EXPECT_EQ(PhysicsGameLog(uAt), "box#1 transform (3 0 0)");
    }
    // The context and rider are locals that the scene outlives, so they are undone here: the rider
    // first, the context last. The body must go as well, or TearDown counts it as left over.
    oRider.Detach();
    oPlatforms.UnregisterAttachable(oRider);
    World().DestroyStaticBox(pBody);
    m_pScene->m_oScene.RemoveSceneContext(oPlatforms);
}

TEST_F(ShapeList, MissingMeshIsReportedToTheFirstCheckOnly)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::AutoSharedShapeList;
    m_oCpt.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
    Register();
    ASSERT_NE(m_oCpt.m_pSharedList, nullptr) << "a missing mesh still gives the unit box";
    qCGameReport oReport;
    m_oCpt.GameCheck(qSGameCheck::PostStart, oReport);
    // The check after the start stays silent although the mesh is already known to be missing.
    EXPECT_EQ(oReport.GetEntryCount(), 0u);
    m_oCpt.GameCheck(qSGameCheck::PreStart, oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Collision rock.col not found");
    // The entry names the owner, so the report leads to the game object and not to its component.
    EXPECT_EQ(oReport.GetEntry(0).m_pAtom, &m_oOwner);
    // Starts as a point far outside the expected result. If the bounds were merged in instead of
    // replacing it, the maximum would stay at 9.
    qCBox3 oBox(qCVec3(9.0f, 9.0f, 9.0f), qCVec3(9.0f, 9.0f, 9.0f));
    m_oCpt.ComputeBounding(oBox);
    EXPECT_EQ(oBox, qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f)));
}

TEST_F(ShapeList, DrawsOnlyUnderThePhysicFlagInTheFilterOrDisabledColour)
{
    m_oCpt.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    m_oCpt.m_vManualBoxHalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
    m_oCpt.m_oFilter.Set(0x0002, 0xFFFF);
    Register();
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    // Registered switched off, so the first draw has to give nothing.
    g_oDebugDrawFlagMgr.RegisterFlag(qIPhysicSceneContext::c_iDebugDrawFlag, "Physic"_qs, ""_qs).m_bActive = false;
    m_oCpt.DebugDraw(oRenderer, oInfo);
    EXPECT_TRUE(oRenderer.m_vDrawn.empty()) << "the flag is off";
    g_oDebugDrawFlagMgr._FindFlag(qIPhysicSceneContext::c_iDebugDrawFlag)->m_bActive = true;
    struct Row
    {
        bool bActive, bThird;
        qCColor c;
    };
    // The disabled colour needs both conditions: the component switched off and the alternate mode
    // on. Switched off without that mode, it still draws in the filter's colour, green for flag
    // 0x0002.
    for (Row const& r : {Row{true, true, qColors::Green}, Row{false, true, qColors::Disable}, Row{false, false, qColors::Green}})
    {
        m_oCpt.SetActive(r.bActive);
        oInfo.m_bAlternateMode = r.bThird;
        oRenderer.Clear();
        m_oCpt.DebugDraw(oRenderer, oInfo);
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
        // A search from the end limited to position 0 is a test for the start of the line, so
        // whatever the renderer adds after the colour does not matter.
        EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.rfind("OBox (-1|-2|-3) (1|2|3) at (0|0|0) " + qCRecordingImRenderer::C(r.c), 0),
                  0u)
            << oRenderer.m_vDrawn[0].m_sLine;
    }
    // The flag manager is global, so a flag left behind would carry over into other tests.
    g_oDebugDrawFlagMgr.UnregisterFlag(qIPhysicSceneContext::c_iDebugDrawFlag);
}
