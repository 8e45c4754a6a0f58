// The game-object graph and the game-object state buffer.
#include <gtest/gtest.h>

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Serialization/qObjectFile_testutil.h"

// The tests run a state buffer against changing sets of game objects and a graph against the
// objects its nodes show. A stateful kind whose state class can be switched, a plain kind without
// state and a second, unrelated state class supply the cases. A count of living A states shows
// what the buffer creates and destroys, and the kind's save and load counters show whether it was
// handed a state. Synchronize comes before Save and Load with the same set, since entry u of the
// buffer belongs to object u.
class qCGoTestStateA : public qIGoState
{
    qDECLARE_CLASS(qCGoTestStateA, qIGoState, 920621)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoTestStateA() { ++ms_iAlive; }
    // The copy has to count itself as well, because the destructor counts down for copies too.
    qCGoTestStateA(qCGoTestStateA const& a_ro) : qIGoState(a_ro), m_iValue(a_ro.m_iValue) { ++ms_iAlive; }
    ~qCGoTestStateA() override { --ms_iAlive; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iValue, "");
    }
    int m_iValue = 0;
    // Shared by all A states in the program, so a test compares it with the value it had at the
    // start.
    static inline int ms_iAlive = 0;
};
qIMPLEMENT_CLASS(qCGoTestStateA);

// Serves as the wrong class: its float is not the int that the stateful kind expects in a state.
class qCGoTestStateB : public qIGoState
{
    qDECLARE_CLASS(qCGoTestStateB, qIGoState, 920622)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    float m_fOther = 0.0f;
};
qIMPLEMENT_CLASS(qCGoTestStateB);

// A kind whose state class is chosen by the test; it saves and loads an A state.
class qCGoTestStateful : public qCGameObject
{
    qDECLARE_CLASS(qCGoTestStateful, qCGameObject, 920623)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Read from a member, so a test can change the wanted class while a buffer still holds a state
    // of the old one.
    qIMetaClass const* GetGoStateType() const override { return m_pStateType; }
    void SaveGoState(qIGoState& a_roState) const override
    {
        // The unchecked cast relies on the buffer passing nothing but states of the class named by
        // GetGoStateType; with a B state it would write to a member that is not there.
        static_cast<qCGoTestStateA&>(a_roState).m_iValue = m_iValue;
        ++m_uSaves;
    }
    void LoadGoState(qIGoState const& a_roState) override
    {
        m_iValue = static_cast<qCGoTestStateA const&>(a_roState).m_iValue;
        ++m_uLoads;
    }
    qIMetaClass const* m_pStateType = qCTRegisterClass<qCGoTestStateA>::MetaClass();
    int m_iValue = 0;
    unsigned int m_uLoads = 0;
    // Mutable, because SaveGoState is const and still has to count.
    mutable unsigned int m_uSaves = 0;
};
qIMPLEMENT_CLASS(qCGoTestStateful);

// Does not override GetGoStateType, and therefore gets a null entry in the buffer.
class qCGoTestPlain : public qCGameObject
{
    qDECLARE_CLASS(qCGoTestPlain, qCGameObject, 920624)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
qIMPLEMENT_CLASS(qCGoTestPlain);

TEST(qCGoStateBuffer, SynchronizingFollowsTheSetAndKeepsFittingStates)
{
    int const iAliveBefore = qCGoTestStateA::ms_iAlive;
    qCGoTestStateful oA, oB, oC;
    oA.m_iValue = 11;
    oB.m_iValue = 22;
    qCGoStateBuffer oBuffer;
    qCTVector<qCGameObject*> vpThree;
    for (qCGameObject* p : {static_cast<qCGameObject*>(&oA), static_cast<qCGameObject*>(&oB), static_cast<qCGameObject*>(&oC)})
        vpThree.AddParam(p);
    oBuffer.Synchronize(vpThree);
    EXPECT_EQ(qCGoTestStateA::ms_iAlive - iAliveBefore, 3);
    // Puts 11 and 22 into the first two states. The Load further down depends on them surviving
    // the change of the set.
    oBuffer.Save(vpThree);

    qCTVector<qCGameObject*> vpTwo;
    vpTwo.AddParam(&oA);
    vpTwo.AddParam(&oB);
    // Remembered to prove that shrinking the set keeps the same state object at index 0 and does
    // not make a new one.
    qIGoState* const pFirst = oBuffer.m_vpGoStates[0];
    oBuffer.Synchronize(vpTwo);
    EXPECT_EQ(oBuffer.m_vpGoStates.GetLength(), 2u);
    EXPECT_EQ(qCGoTestStateA::ms_iAlive - iAliveBefore, 2) << "the third state is destroyed";
    oBuffer.Synchronize(vpTwo);
    EXPECT_EQ(oBuffer.m_vpGoStates[0], pFirst) << "a state of the wanted class stays";
    // Cleared so that 11 and 22 can come back from the states alone.
    oA.m_iValue = 0;
    oB.m_iValue = 0;
    oBuffer.Load(vpTwo);
    EXPECT_EQ(oA.m_iValue, 11);
    EXPECT_EQ(oB.m_iValue, 22);

    // A kind without state and a null object get null entries, skipped by Save and Load.
    qCGoTestPlain oPlain;
    qCTVector<qCGameObject*> vpMixed;
    vpMixed.AddParam(&oPlain);
    vpMixed.AddParam(nullptr);
    vpMixed.AddParam(&oB);
    oBuffer.Synchronize(vpMixed);
    EXPECT_EQ(oBuffer.m_vpGoStates[0], nullptr);
    EXPECT_EQ(oBuffer.m_vpGoStates[1], nullptr);
    EXPECT_NE(oBuffer.m_vpGoStates[2], nullptr);
    // Of the A states one is left, the one for oB; the objects at index 0 and 1 have none.
    EXPECT_EQ(qCGoTestStateA::ms_iAlive - iAliveBefore, 1);
    oBuffer.Save(vpMixed);
    oBuffer.Load(vpMixed);
    // One load came from the set of two and one from the mixed set, which makes 2.
    EXPECT_EQ(oB.m_uLoads, 2u);

    // A kind whose state class changed: recreated by reflection.
    oB.m_pStateType = qCTRegisterClass<qCGoTestStateB>::MetaClass();
    // Entry 2 is replaced by a B state, so the last A state goes and the count is back where it
    // started.
    oBuffer.Synchronize(vpMixed);
    EXPECT_EQ(oBuffer.m_vpGoStates[2]->GetMetaClass(), qCTRegisterClass<qCGoTestStateB>::MetaClass());
    EXPECT_EQ(qCGoTestStateA::ms_iAlive - iAliveBefore, 0);
}

TEST(qCGoStateBuffer, AStateOfAnotherClassIsNeverHandedToTheObject)
{
    qCGoTestStateful oObject;
    qCTVector<qCGameObject*> vpSet;
    vpSet.AddParam(&oObject);
    qCGoStateBuffer oBuffer;
    oBuffer.Synchronize(vpSet);
    // The object's kind changes its state class without a new synchronization.
    oObject.m_pStateType = qCTRegisterClass<qCGoTestStateB>::MetaClass();
    // The buffer still holds the A state made for the old class while the object now wants B, so
    // both calls must pass the object by.
    oBuffer.Save(vpSet);
    oBuffer.Load(vpSet);
    EXPECT_EQ(oObject.m_uSaves, 0u);
    EXPECT_EQ(oObject.m_uLoads, 0u);
    // A buffer read from a file holds whatever classes the file named.
    oObject.m_pStateType = qCTRegisterClass<qCGoTestStateA>::MetaClass();
    qCGoStateBuffer oSaved;
    // Put in by hand at index 0, where it meets oObject, which wants an A state again.
    oSaved.m_vpGoStates.AddParam(qCTRegisterClass<qCGoTestStateB>::MetaClass()->CreateObjectPtrT<qCGoTestStateB>());
    qCGoStateBuffer oLoaded;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oSaved), oLoaded));
    oLoaded.Load(vpSet);
    oLoaded.Save(vpSet);
    EXPECT_EQ(oObject.m_uSaves, 0u);
    EXPECT_EQ(oObject.m_uLoads, 0u);
    // The state of its own class is saved and loaded.
    oBuffer.Synchronize(vpSet);
    oBuffer.Save(vpSet);
    oBuffer.Load(vpSet);
    EXPECT_EQ(oObject.m_uSaves, 1u);
    EXPECT_EQ(oObject.m_uLoads, 1u);
}

TEST(qCGoStateBuffer, StatesAndNullEntriesRoundTrip)
{
    qCGoStateBuffer oSaved;
    qCGoTestStateA* const pA = qCTRegisterClass<qCGoTestStateA>::MetaClass()->CreateObjectPtrT<qCGoTestStateA>();
    pA->m_iValue = -5;
    // The null comes first, so the test sees whether it keeps its place: were it dropped, the A
    // state would load at index 0 instead of 1.
    oSaved.m_vpGoStates.AddParam(nullptr);
    oSaved.m_vpGoStates.AddParam(pA);
    std::string const sText = qTestSaveText(oSaved);
    qCGoStateBuffer oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    ASSERT_EQ(oText.m_vpGoStates.GetLength(), 2u);
    EXPECT_EQ(oText.m_vpGoStates[0], nullptr);
    EXPECT_EQ(static_cast<qCGoTestStateA*>(oText.m_vpGoStates[1])->m_iValue, -5);
    // Saving what was loaded gives the same text, so nothing was lost or added on the way.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    qCGoStateBuffer oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Cut anywhere, a binary read fails and leaves nothing alive.
    for (size_t u = 0; u < vBinary.size(); ++u)
    {
        qCGoStateBuffer oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + long(u)), oCut)) << u;
    }
    EXPECT_EQ(qCTRegisterClass<qCGoStateBuffer>::MetaClass()->GetLabel(), "GameObject States"_qs);
    EXPECT_TRUE(qCTRegisterClass<qIGoState>::MetaClass()->HasFlag(qIMetaItem::c_uFlagAbstract));
}

TEST(qCGoGraph, NodesShowObjectsAndGoWithThem)
{
    qCGoGraph oGraph;
    EXPECT_STREQ(oGraph.m_sName.m_sz, "GoGraph");
    qCGoTestPlain oShown, oOther;
    EXPECT_EQ(oGraph.FindNodeFromGo(oShown), nullptr);
    // An object that no node shows is accepted and changes nothing.
    oGraph.OnGoDeleting(oShown);
    EXPECT_EQ(oGraph.m_vpNodes.GetLength(), 0u);

    // The plugs are added before SetObject because the height is worked out there: two inputs give
    // 20 + 2 * 20 = 60, and the output does not count.
    qCGoGraphNodeObject* const pNode = q2dGraphCreate<qCGoGraphNodeObject>();
    pNode->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "a"_qs);
    pNode->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugBool>(), "b"_qs);
    qI2dGraphPlug& roOut = pNode->_AddPlugOut(*q2dGraphCreate<qC2dGraphPlugBool>(), "c"_qs);
    pNode->SetObject(oShown);
    EXPECT_EQ(pNode->m_vSize, qCVec2(100.0f, 60.0f));
    EXPECT_STREQ(pNode->m_sName.m_sz, "qCGoTestPlain");
    qCGoGraphNodeObject* const pOtherNode = q2dGraphCreate<qCGoGraphNodeObject>();
    pOtherNode->SetObject(oOther);
    // This node has no input yet, so it stays 20 high; the plug added next does not change the
    // size.
    EXPECT_EQ(pOtherNode->m_vSize, qCVec2(100.0f, 20.0f));
    qI2dGraphPlug& roIn = pOtherNode->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugBool>(), "in"_qs);
    oGraph.AddNode(*pNode, ""_qs);
    oGraph.AddNode(*pOtherNode, ""_qs);
    // Joins the two nodes, so that removing the first one has a connector to take along.
    oGraph.AddConnector(&roOut, &roIn);
    EXPECT_EQ(oGraph.FindNodeFromGo(oShown), pNode);
    qC2dGraphOutput oOutput;
    pNode->GenerateInner(oOutput);
    EXPECT_EQ(oOutput.m_sCode.GetLength(), 0u);

    // The node goes together with its connector, while the other object's node stays.
    oGraph.OnGoDeleting(oShown);
    EXPECT_EQ(oGraph.FindNodeFromGo(oShown), nullptr);
    EXPECT_EQ(oGraph.m_vConnectors.GetLength(), 0u);
    EXPECT_EQ(oGraph.FindNodeFromGo(oOther), pOtherNode);
    EXPECT_EQ(qSClassInfo(qCTRegisterClass<qCGoGraph>::MetaClass()->GetVersion()), qSClassInfo(1, 0));
}
