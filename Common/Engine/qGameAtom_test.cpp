// Game atoms: the composite's fan-out order, unlinking, the registrations,
// the stored form across the atom's minors and the transformable's signals.
#include "Common/Engine/qGameAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qPhysicalObject.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Checks the atoms through small logging kinds of composite and leaf, a stored kind that files can
// name, and hand-built text files. The loggers append to one shared string, so a test that
// compares it must clear it first. Fan-out order is read from that string, list order from the
// sub-atom list itself. The stored form is checked by loading class rows of different ages into
// fresh atoms, then by a save, load and save round trip.
std::string s_sGameAtomTestLog;

// Logs each step of the cycle as "<name>.<step>".
template <class Base>
class qCTGameAtomTestLogger : public Base
{
public:
    // Keeps the pointer, not a copy: the name must outlive the logger, as string literals do.
    explicit qCTGameAtomTestLogger(char const* a_szName) : m_szName(a_szName) {}
    // The comma runs left to right: the entry is written before the base call, which for a
    // composite makes the sub-atoms write theirs.
    void OnGameRegister() override { _Log("Reg"), Base::OnGameRegister(); }
    void OnPostGameRegister() override { _Log("Post"), Base::OnPostGameRegister(); }
    // Here the base call comes first, so a composite's entry follows those of its sub-atoms.
    void OnGameUnregister() override { Base::OnGameUnregister(), _Log("Unreg"); }
    void GameStart() override { _Log("Start"), Base::GameStart(); }
    void GameStop() override { Base::GameStop(), _Log("Stop"); }
    void GameReinit() override { _Log("Reinit"), Base::GameReinit(); }

    char const* m_szName;

private:
    // Each entry ends in a blank, which is why the expected text ends in one too.
    void _Log(char const* a_szStep) { s_sGameAtomTestLog += std::string(m_szName) + "." + a_szStep + " "; }
};
typedef qCTGameAtomTestLogger<qIGameComposite> qCGameAtomTestComposite;
typedef qCTGameAtomTestLogger<qIGameLeaf> qCGameAtomTestLeaf;

// A registered atom kind, so files can name it.
class qCGameAtomTestStored : public qIGameAtom
{
    qDECLARE_CLASS(qCGameAtomTestStored, qIGameAtom, 920101)
    unsigned int GetClassId() const override { return c_uClassId; }
};

// Copies the list from head to tail, so an expected vector shows the newest atom first.
std::vector<qIGameAtom const*> GameAtomTestSubAtoms(qIGameComposite const& a_ro)
{
    std::vector<qIGameAtom const*> v;
    for (qIGameAtom* p = a_ro.GetSubAtoms().GetFirst(); p; p = qIGameComposite::tSubAtoms::GetNext(*p))
        v.push_back(p);
    return v;
}
} // namespace

qIMPLEMENT_CLASS(qCGameAtomTestStored);

TEST(qIGameComposite, FansTheCycleOutParentFirstOnTheWayInChildrenFirstOnTheWayOut)
{
    qCGameAtomTestComposite oComposite("C");
    qCGameAtomTestLeaf oA("A"), oB("B");
    oComposite.AddSubAtom(oA);
    oComposite.AddSubAtom(oB);
    // B was added last and AddFirst put it at the head, so B precedes A in each step below.
    EXPECT_EQ(GameAtomTestSubAtoms(oComposite), (std::vector<qIGameAtom const*>{&oB, &oA}));

    s_sGameAtomTestLog.clear();
    oComposite.OnGameRegister();
    oComposite.OnPostGameRegister();
    oComposite.GameStart();
    EXPECT_TRUE(oComposite.IsGameRegistered() && oA.IsGameRegistered() && oB.IsGameStarted());
    oComposite.GameStop();
    oComposite.GameReinit();
    oComposite.OnGameUnregister();
    // On the way in C logs and then reaches B and A. For the stop, C's base call stops B and A
    // before C logs. The reinit logs parent first, like the way in.
    EXPECT_EQ(s_sGameAtomTestLog, "C.Reg B.Reg A.Reg C.Post B.Post A.Post C.Start B.Start A.Start "
                                  "B.Stop A.Stop C.Stop C.Reinit B.Reinit A.Reinit B.Unreg A.Unreg C.Unreg ");
    EXPECT_FALSE(oComposite.IsGameRegistered() || oA.IsGameRegistered() || oB.IsGameStarted() || oComposite.IsGameStarted());
}

TEST(qIGameComposite, RemovedAtomsAreUnlinkedAndFreeToJoinAnotherComposite)
{
    qCGameAtomTestComposite oFirst("F"), oSecond("S");
    qCGameAtomTestLeaf oA("A"), oB("B"), oC("C");
    for (qIGameAtom* p : {static_cast<qIGameAtom*>(&oA), static_cast<qIGameAtom*>(&oB), static_cast<qIGameAtom*>(&oC)})
        oFirst.AddSubAtom(*p);
    // Takes the middle one of C, B, A, so the links on both sides have to be joined again.
    oFirst.RemoveSubAtom(oB);
    EXPECT_EQ(GameAtomTestSubAtoms(oFirst), (std::vector<qIGameAtom const*>{&oC, &oA}));
    oSecond.RemoveSubAtom(oA);                         // not one of its own: nothing moves
    oSecond.AddSubAtom(oA);                            // still linked in the first: refused
    EXPECT_EQ(GameAtomTestSubAtoms(oFirst), (std::vector<qIGameAtom const*>{&oC, &oA}));
    EXPECT_TRUE(GameAtomTestSubAtoms(oSecond).empty());

    oFirst.RemoveAllSubAtoms();
    EXPECT_TRUE(GameAtomTestSubAtoms(oFirst).empty());
    for (qIGameAtom* p : {static_cast<qIGameAtom*>(&oA), static_cast<qIGameAtom*>(&oB), static_cast<qIGameAtom*>(&oC)})
    {
        // An atom left marked as linked would be silently refused by the AddSubAtom that follows,
        // and the order C, B, A below would not come out.
        EXPECT_FALSE(qIGameComposite::tSubAtoms::_Node(*p).IsLinked());
        oSecond.AddSubAtom(*p);
    }
    EXPECT_EQ(GameAtomTestSubAtoms(oSecond), (std::vector<qIGameAtom const*>{&oC, &oB, &oA}));

    qCGameAtomTestLeaf oLeaf("L");
    EXPECT_EQ(oLeaf.GetAtomParent(), nullptr);
    // The hooks are called by hand because adding to a composite does not call them. oA was in
    // oFirst above without this affecting its parent.
    oLeaf.OnAtomAttachedToParent(oFirst);
    EXPECT_EQ(oLeaf.GetAtomParent(), &oFirst);
    oLeaf.OnAtomDetachedFromParent(oFirst);
    EXPECT_EQ(oLeaf.GetAtomParent(), nullptr);
}

TEST(qIGameAtom, RegistrationsAreAbstractAndRefuseReflectedConstruction)
{
    struct
    {
        // Parent ids tie the rows together: 6065 lies under 5901, and 45427 and 45438 both lie
        // under 45428.
        unsigned int m_uId, m_uParentId, m_uMinor;
        char const* m_szName;
        bool m_bAbstract;
    } const aCases[] = {
        {45428, 836570, 1, "qIGameAtom", true},         {45427, 45428, 0, "qIGameComposite", true},
        {45438, 45428, 0, "qIGameLeaf", true},          {5901, 1941868, 2, "qIPhysicalObject", false},
        {6065, 5901, 2, "qIStaticObject", true},        {2635714, 1856083, 0, "qIUniqueNameAccess", true},
        {57096, 1856083, 0, "qIValuesDisplayAccess", true},
    };
    for (auto const& r : aCases)
    {
        // The cast gives null both for an unknown id and for an item that is not a class; the
        // assertion then ends the test before the pointer is used.
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr) << r.m_szName;
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        ASSERT_NE(pClass->GetSuperClass(), nullptr) << r.m_szName;
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId) << r.m_szName;
        // The major is 1 in each row, so the table holds just the minor.
        EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, r.m_uMinor)) << r.m_szName;
        EXPECT_EQ(pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract) << r.m_szName;
        // qIPhysicalObject is the one row that is not abstract, and its construction pointers are
        // left unchecked.
        if (r.m_bAbstract)
        {
            EXPECT_EQ(pClass->m_pfDefaultConstruct, nullptr) << r.m_szName;   // none is built from data
            EXPECT_EQ(pClass->m_pfCopyConstruct, nullptr) << r.m_szName;
        }
    }
}

namespace
{
// Builds a text file with a single object of the stored kind. Each class row names its parent id
// after "<", and a_szAtomClass supplies the atom's row, version and parent included.
std::string GameAtomFile(char const* a_szAtomClass, std::string const& a_sBody)
{
    // Data from before the synchronizable was inserted has no row for it.
    bool const bOldParent = std::string(a_szAtomClass).ends_with("<[1941868]");
    // The count has to match the rows written below: an atom row ending in "<[1941868]" gives 3
    // classes, one ending in "<[836570]" gives 4.
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=") + (bOldParent ? "3" : "4")
        + "\n*Class0=qCGameAtomTestStored[920101](1.0)<[45428]\n*Class1=" + a_szAtomClass
        + (bOldParent ? "\n*Class2=qISerializable[1941868](1.0)\n"
                      : "\n*Class2=qISynchronizable[836570](1.1)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n")
        + "*Objects=0\nObject=C0\n{\n" + a_sBody + "}\n";
}
} // namespace

TEST(qIGameAtom, ReadsTheSynchronizablePartFromMinorOneOnAndStoresNoFlag)
{
    // The values the synchronizable stores, with SyncAllowed at 1 so that reading them leaves a
    // visible trace.
    std::string const sSync = "b|SyncAllowed=1\nu|SyncDefaultMode=0\nu|SyncFieldsCount=0\n";
    struct
    {
        char const* m_szAtomClass;
        std::string m_sBody;
        bool m_bLoads, m_bSyncAllowed;
    } const aCases[] = {
        {"qIGameAtom[45428](1.1)<[836570]", sSync, true, true},
        {"qIGameAtom[45428](1.0)<[836570]", "", true, false},
        {"qIGameAtom[45428](1.0)<[836570]", sSync, true, false},        // minor 0 reads no such values
        // Before the synchronizable was inserted: read as its 1.0, which stores nothing.
        {"qIGameAtom[45428](1.1)<[1941868]", "", true, false},
        {"qIGameAtom[45428](1.1)<[1941868]", sSync, true, false},
    };
    for (auto const& r : aCases)
    {
        qCGameAtomTestStored oAtom;
        // Values that the version does not ask for must not make the load fail: the 1.0 row with
        // the sync body still loads.
        EXPECT_EQ(qTestLoadText(GameAtomFile(r.m_szAtomClass, r.m_sBody), oAtom), r.m_bLoads) << r.m_szAtomClass << r.m_sBody;
        // True can come only from the body's SyncAllowed=1, so it shows whether the part was read.
        EXPECT_EQ(oAtom.IsSyncAllowed(), r.m_bSyncAllowed) << r.m_szAtomClass << r.m_sBody;
        if (r.m_bSyncAllowed)
        {
            EXPECT_EQ(oAtom.GetSyncDefaultMode(), 0u);
        }
    }

    qCGameAtomTestStored oSaved;
    // Both flags are raised before saving; had they been stored, the loaded atom would come back
    // registered or started.
    oSaved.OnGameRegister();
    oSaved.GameStart();
    std::string const sText = qTestSaveText(oSaved);
    // A save writes the current form: minor 1, with the synchronizable as parent.
    EXPECT_NE(sText.find("*Class1=qIGameAtom[45428](1.1)<[836570]"), std::string::npos);
    qCGameAtomTestStored oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    EXPECT_FALSE(oLoaded.IsGameRegistered() || oLoaded.IsGameStarted());
    // The second save equals the first although oLoaded was neither registered nor started, so the
    // flags leave no trace in the text.
    EXPECT_EQ(qTestSaveText(oLoaded), sText);
}

TEST(qIGameTransformable, SignalsTheBitsEvenWhenTheSetterKeepsNothing)
{
    struct qSRecorder
    {
        std::vector<unsigned int> m_vuInitial, m_vuCurrent;
        void OnInitial(unsigned int a_u) { m_vuInitial.push_back(a_u); }
        void OnCurrent(unsigned int a_u) { m_vuCurrent.push_back(a_u); }
    } oRecorder;
    qIGameTransformable oTransformable;
    // The recorder is declared before the transformable and so outlives the signals that point to
    // it.
    oTransformable.m_oInitialTransformChanged.Add(&oRecorder, &qSRecorder::OnInitial);
    oTransformable.m_oCurrentTransformChanged.Add(&oRecorder, &qSRecorder::OnCurrent);
    oTransformable.SetInitialPosition(qCVec3(1.0f, 2.0f, 3.0f));
    oTransformable.SetInitialRotation(qCQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
    // The base's SetPos and SetRot signal nothing, so the current transform's hook is called
    // directly.
    oTransformable.OnCurrentTransformChanged(0x3F);
    EXPECT_EQ(oRecorder.m_vuInitial, (std::vector<unsigned int>{0x07, 0x38}));
    EXPECT_EQ(oRecorder.m_vuCurrent, (std::vector<unsigned int>{0x3F}));
    // GetPos falls back on GetInitialPos, which in the base is the null vector whatever was set.
    EXPECT_TRUE(oTransformable.GetPos() == qCVec3::Null);
    EXPECT_TRUE(oTransformable.GetRot() == qCQuaternion::Identity);
    EXPECT_TRUE(oTransformable.GetPosFreedom().IsFree(qAxis3d::NegZ) && oTransformable.GetRotFreedom().IsFree(qAxis3d::PosX));
}
