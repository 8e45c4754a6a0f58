// The solid position-rotation object: its component "Main Mesh", its stored
// form (the placed object, then the component embedded), and where the mesh
// is drawn: only SetInitialPos and registration move it, and the rotation
// captured at registration stays.
#include "Common/Game/qPosRotSolidGo.h"

#include <gtest/gtest.h>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Kernel/qStream.h"
#include "Common/Render/q3dGraphNode.h"

namespace
{
// Checks the solid object's registration, its stored form and where its mesh stands. SolidNew
// makes the objects through the meta-class, and qISerializer::_DestroyObject ends them. The first
// test saves one configured object to a text and a binary stream, then loads each into a fresh
// object. The second registers an object in a scene and watches its graph node while the transform
// setters and GameUpdate run in turn.
qCPosRotSolidGO* SolidNew()
{
    return qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass->CreateObjectPtrT<qCPosRotSolidGO>();
}

qCQuaternion SolidTurn(float a_fYaw)
{
    qCQuaternion q;
    q.SetFromEuler(qCVec3(0.0f, a_fYaw, 0.0f));
    return q;
}
}   // namespace

TEST(qCPosRotSolidGO, RegistrationRowComponentAndStoredForm)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCPosRotSolidGO>::ms_pMetaClass;
    EXPECT_EQ(pClass->GetId(), 11393117u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Engine pos+rot+mesh");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qCPosRotGo>::ms_pMetaClass);

    qCPosRotSolidGO* const p = SolidNew();
    // Asserted, as the next line reads element 0.
    ASSERT_EQ(p->GetComponents().GetLength(), 1u);
    EXPECT_EQ(p->GetComponents()[0], &p->GrabMesh());
    EXPECT_STREQ(p->GrabMesh().GetComponentName().m_sz, "Main Mesh");
    EXPECT_EQ(p->GrabMesh().GetOwnerGo(), p);
    EXPECT_TRUE(p->IsGameUpdatable());
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    p->SetInitialRot(SolidTurn(0.5f));
    p->GrabMesh().m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    p->GrabMesh().m_vScale = qCVec3(2.0f, 2.0f, 2.0f);
    p->GrabMesh().m_bReceivesShadow = false;
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(*p, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(*p, oBinary));
    // The two streams already hold the content, so the source can go before the loads and the
    // loaded objects cannot lean on it.
    qISerializer::_DestroyObject(p);

    for (bool const bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCPosRotSolidGO* const pLoaded = SolidNew();
        ASSERT_TRUE(bBinary ? qISerializable::LoadContentFromBinaryStream(*pLoaded, oBinary)
                            : qISerializable::LoadContentFromTextStream(*pLoaded, oText))
            << oText.m_sContent.m_sz;
        EXPECT_EQ(pLoaded->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(pLoaded->GetInitialRot(), SolidTurn(0.5f));
        EXPECT_STREQ(pLoaded->GetMesh().m_rrGeometry.m_sStreamId.m_sz, "Rock.qgeo");
        EXPECT_EQ(pLoaded->GetMesh().m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
        EXPECT_FALSE(pLoaded->GetMesh().m_bReceivesShadow);
        EXPECT_EQ(pLoaded->GetComponents().GetLength(), 1u) << "the embedded component is the object's own";
        qISerializer::_DestroyObject(pLoaded);
    }
    // Cut inside the embedded component: the read fails.
    qCMemoryBinaryStream oCut;
    oCut.m_vContent = oBinary.m_vContent;
    // Serialize puts the component last, so losing the final 6 bytes leaves the base part whole
    // and makes the second half of its && fail.
    oCut.m_vContent.SetLength(oCut.m_vContent.GetLength() - 6, true);
    qCPosRotSolidGO* const pCut = SolidNew();
    EXPECT_FALSE(qISerializable::LoadContentFromBinaryStream(*pCut, oCut));
    qISerializer::_DestroyObject(pCut);
}

// The node follows SetInitialPos and takes the initial transform at
// registration; the current transform and a later initial rotation do not
// move or turn it, frame after frame.
TEST(qCPosRotSolidGO, OnlyInitialPositionAndRegistrationPlaceTheMesh)
{
    qCMeshTestTree oTree;
    ASSERT_TRUE(oTree.WriteSquare("Rock.qgeo", 1.0f));
    qCGameScene oScene;
    qCPosRotSolidGO* const p = SolidNew();
    p->GrabMesh().m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    p->SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));               // no node yet: nothing to move
    // The later call wins: the node must start at (4, 0.5, -2), not at (1, 0, 0).
    p->SetInitialPos(qCVec3(4.0f, 0.5f, -2.0f));
    p->SetInitialRot(SolidTurn(0.75f));
    // The scene is set before registration and taken away only after unregistration, so the object
    // has it for the whole time it is registered.
    p->SetScene(&oScene);
    p->OnGameRegister();
    qCBasic3dGraphNode const* const pNode = p->GetMesh().GetNode();
    ASSERT_NE(pNode, nullptr);
    qSTime t;
    auto const fExpect = [&](char const* a_szWhat, qCVec3 const& a_vAt)
    {
        SCOPED_TRACE(a_szWhat);
        // The first pass looks at the node before any new GameUpdate and the second after one, so
        // a value that an update overwrites shows up. The time t lives outside the lambda and
        // keeps growing from call to call.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(pNode->GetTranslation(), a_vAt);
            EXPECT_EQ(pNode->m_qRotation, SolidTurn(0.75f));
            t.Increment(0.5f);
            p->GameUpdate(t);
        }
        EXPECT_EQ(p->GetMeshPosition(), a_vAt);
    };
    fExpect("registered", qCVec3(4.0f, 0.5f, -2.0f));
    p->SetCurPos(qCVec3(9.0f, 9.0f, 9.0f));
    p->SetCurRot(SolidTurn(-1.0f));
    fExpect("the current transform changed", qCVec3(4.0f, 0.5f, -2.0f));
    // The new value reaches the stored initial rotation, but m_qRotation was captured at
    // registration, so the node must keep the yaw of 0.75.
    p->SetInitRot(SolidTurn(1.5f));
    fExpect("a later initial rotation", qCVec3(4.0f, 0.5f, -2.0f));
    // This ends in the SetInitialPos override, which moves the mesh at once: the first pass
    // already expects the new place, before an update.
    p->SetInitPos(qCVec3(-3.0f, 0.0f, 1.0f));
    fExpect("a later initial position", qCVec3(-3.0f, 0.0f, 1.0f));
    p->OnGameUnregister();
    p->SetScene(nullptr);
    qISerializer::_DestroyObject(p);
}
