// World locators: binding by locator name (any case), by bone name on an
// animated object, and to a bare node; the transform chain offset, locator,
// bone, node; the unbound and stale-bone cases; the debug draw.
#include "Common/Render/qWorldLocator.h"

#include <gtest/gtest.h>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Render/qLocator.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
qCMatrix4 _qWorldLocatorAt(qCVec3 const& a_v)
{
    qCMatrix4 m;
    m.SetRow(3, a_v);
    return m;
}

// A one-mesh geometry with the given locators and skeleton.
qCTResourcePtr<qCGeometry> _qWorldLocatorGeometry(std::initializer_list<qCLocator> a_lLocators,
                                                  qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    p->m_pSkeleton = a_pSkeleton;
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    pMesh->m_pMeshBuffer->LoadDefault();
    p->_AddMesh(pMesh);
    for (qCLocator const& r : a_lLocators)
        p->m_vLocators.AddParam(r);
    return p;
}

qCLocator _qWorldLocatorMake(char const* a_szName, char const* a_szBone, qCVec3 const& a_v)
{
    qCLocator o;
    o.m_sName = qCTString<char>(a_szName);
    o.m_sBoneName = qCTString<char>(a_szBone);
    o.m_oTransform = _qWorldLocatorAt(a_v);
    return o;
}

// A node at (5, 0, 0) carrying a plain object and an animated one, each
// with "Hand" (no bone, at z 2) and "Grip" (on "Mid", at x 1); the animated
// object draws a lent pose with Root at the origin and Mid at y 3.
struct qSWorldLocatorScene
{
    qCSceneGraph oGraph;
    qCBasic3dGraphNode oNode;
    qCGraphic3dObject* pPlain = new qCGraphic3dObject;
    qCAnimGraphic3dObject* pAnim = new qCAnimGraphic3dObject;
    qCWorldAnimPose oPose;

    qSWorldLocatorScene()
    {
        oGraph.SetEditorMode();
        auto const lLocators = {_qWorldLocatorMake("Hand", "", qCVec3(0, 0, 2)),
                                _qWorldLocatorMake("Grip", "Mid", qCVec3(1, 0, 0))};
        pPlain->SetGeometry(_qWorldLocatorGeometry(lLocators, qCTResourcePtr<qCSkeleton>()));
        pAnim->SetGeometry(_qWorldLocatorGeometry(
            lLocators, qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}, {"Mid", 0, qCVec3(0, 1, 0)}})));
        oPose.m_vMatrices.AddParam(qCMatrix4());
        oPose.m_vMatrices.AddParam(_qWorldLocatorAt(qCVec3(0, 3, 0)));
        pAnim->UpdateManualWorldPose(oPose);
        oNode.SetTranslation(qCVec3(5, 0, 0));
        oGraph.GrabRootNode().AttachChild(oNode);
        oNode.AttachObject(*pPlain);
        oNode.AttachObject(*pAnim);
    }
    ~qSWorldLocatorScene()
    {
        pAnim->ClearManualPose();
        oGraph.GrabRootNode().DetachChild(oNode);
    }
};

qCVec3 _qWorldLocatorPosition(qCWorldLocator const& a_ro)
{
    qCMatrix4 m;
    a_ro.ComputeWorldMatrix(m);
    return m.GetTranslation();
}
} // namespace

TEST(qCWorldLocator, BindingAndTransformChain)
{
    qSWorldLocatorScene o;
    struct qSCase
    {
        char const* szWhat;
        bool bAnim;
        char const* szName;
        qCVec3 vOffset;
        bool bFound;
        int32_t iBone;
        qCVec3 vWorld;
    };
    qSCase const aCases[] = {
        {"locator found in any case", false, "hand", qCVec3(0, 0, 0), true, -1, qCVec3(5, 0, 2)},
        {"offset applied before the locator", false, "HAND", qCVec3(0, 1, 0), true, -1, qCVec3(5, 1, 2)},
        {"no match: offset then node", false, "Nothing", qCVec3(0, 1, 0), false, -1, qCVec3(5, 1, 0)},
        {"a bone on a plain object is no match", false, "Mid", qCVec3(0, 0, 0), false, -1, qCVec3(5, 0, 0)},
        {"a bone name binds to the bone", true, "Mid", qCVec3(0, 0, 0), true, 1, qCVec3(5, 3, 0)},
        {"locator, then its bone, then node", true, "grip", qCVec3(0, 0, 1), true, 1, qCVec3(6, 3, 1)},
        {"no match on an animated object", true, "Nothing", qCVec3(0, 0, 0), false, -1, qCVec3(5, 0, 0)},
    };
    for (qSCase const& c : aCases)
    {
        qCWorldLocator oLocator;
        oLocator.SetOffset(_qWorldLocatorAt(c.vOffset));
        qCGraphic3dObject const& roObject = c.bAnim ? *o.pAnim : *o.pPlain;
        EXPECT_EQ(oLocator.Init(roObject, qCTStr<char>(c.szName)), c.bFound) << c.szWhat;
        EXPECT_EQ(oLocator.m_iBoneIndex, c.iBone) << c.szWhat;
        EXPECT_EQ(oLocator.m_pNode, &o.oNode) << c.szWhat;
        EXPECT_EQ(_qWorldLocatorPosition(oLocator), c.vWorld) << c.szWhat;
    }

    // The local chain leaves the node out.
    qCWorldLocator oGrip;
    ASSERT_TRUE(oGrip.Init(*o.pAnim, "Grip"_qs));
    qCMatrix4 mLocal;
    oGrip.ComputeLocalMatrix(mLocal);
    EXPECT_EQ(mLocal.GetTranslation(), qCVec3(1, 3, 0));

    // A bare node, then unbound: the offset alone, never the node.
    qCWorldLocator oBare;
    oBare.SetOffset(_qWorldLocatorAt(qCVec3(0, 1, 0)));
    EXPECT_TRUE(oBare.InitEmpty(o.oNode));
    EXPECT_EQ(_qWorldLocatorPosition(oBare), qCVec3(5, 1, 0));
    oBare.Destroy();
    EXPECT_EQ(oBare.m_pNode, nullptr);
    EXPECT_EQ(_qWorldLocatorPosition(oBare), qCVec3(0, 1, 0));
    qCWorldLocator const oNeverBound;
    EXPECT_EQ(_qWorldLocatorPosition(oNeverBound), qCVec3(0, 0, 0));
}

TEST(qCWorldLocator, AKeptBoneIndexOutsideThePoseCountsAsNoBone)
{
    qSWorldLocatorScene o;
    qCWorldLocator oLocator;
    ASSERT_TRUE(oLocator.Init(*o.pAnim, "Mid"_qs));
    // "Hand" names no bone: the bone index of the earlier binding stays.
    ASSERT_TRUE(oLocator.Init(*o.pAnim, "Hand"_qs));
    EXPECT_EQ(oLocator.m_iBoneIndex, 1);
    EXPECT_EQ(_qWorldLocatorPosition(oLocator), qCVec3(5, 3, 2));

    // The pose shrinks to one bone: index 1 now lies past it.
    qCWorldAnimPose oSmall;
    oSmall.m_vMatrices.AddParam(_qWorldLocatorAt(qCVec3(0, 7, 0)));
    o.pAnim->UpdateManualWorldPose(oSmall);
    EXPECT_EQ(oLocator._GetBoneMatrix(), nullptr);
    EXPECT_EQ(_qWorldLocatorPosition(oLocator), qCVec3(5, 0, 2));
    o.pAnim->UpdateManualWorldPose(o.oPose);

    oLocator.Destroy();
    EXPECT_EQ(oLocator.m_iBoneIndex, -1);
    EXPECT_TRUE(oLocator.Init(*o.pAnim, "Hand"_qs));
    EXPECT_EQ(oLocator.m_iBoneIndex, -1);
}

TEST(qCWorldLocator, DebugDrawArrowsThenLines)
{
    qSWorldLocatorScene o;
    qCWorldLocator oLocator;
    qCMatrix4 mOffset;
    mOffset.SetRow(0, qCVec3(2, 0, 0));                 // a scaled x axis: the line is normalised
    mOffset.SetRow(2, qCVec3(0, 0, 0.001f));            // too short to normalise: drawn as it is
    oLocator.SetOffset(mOffset);
    ASSERT_TRUE(oLocator.Init(*o.pPlain, "Hand"_qs));
    qCRecordingImRenderer oRenderer;
    oRenderer.m_v3ViewPos = qCVec3(5, 0, -10);
    oLocator.DebugDraw(oRenderer);
    // One row per run of lines of one colour and width: the arrows are
    // polylines whose first segment is the shaft.
    std::string sLog, sRunKey;
    unsigned int uRun = 0;
    for (auto const& r : oRenderer.m_vDrawn)
    {
        std::string const& s = r.m_sLine;
        std::string const sKey = s.substr(s.find(" w"));
        if (uRun != 0 && sKey == sRunKey)
        {
            ++uRun;
            continue;
        }
        if (uRun != 0)
            sLog += " x" + std::to_string(uRun) + "\n";
        sLog += s.substr(0, s.find(" [")), sRunKey = sKey, uRun = 1;
    }
    sLog += " x" + std::to_string(uRun) + "\n";
    EXPECT_EQ(sLog, "LineWC (5|0|2) (5|0|2.001) w1 c(0 0 0.5 1) x21\n"
                    "LineWC (5|0|2) (7|0|2) w1 c(0.5 0 0 1) x21\n"
                    "LineWC (5|0|2) (5|1|2) w1 c(0 0.5 0 1) x21\n"
                    "LineWC (5|0|2) (5|0|2.001) w2 c(0.5 0.5 1 1) x1\n"
                    "LineWC (5|0|2) (6|0|2) w2 c(1 0.5 0.5 1) x1\n"
                    "LineWC (5|0|2) (5|1|2) w2 c(0.5 1 0.5 1) x1\n");
}

TEST(qCLocator, ClassIdAndVersion)
{
    EXPECT_EQ(qCTRegisterClass<qCLocator>::MetaClass()->GetId(), 5815u);
    EXPECT_EQ(qCTRegisterClass<qCLocator>::MetaClass()->GetVersion(), qMakeClassVersion(1, 1));
}
