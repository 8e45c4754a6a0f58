// Light nodes: the graph's lists of each kind, layer names, reflection ids and
// the angle clamp, and the spot's bounding sphere.
#include "Common/Render/q3dLight.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
// Copies a list front to back into a vector, so that one comparison checks both membership and
// order. The walk stops on IsEnd instead of testing the pointer for null.
template <class L>
std::vector<L*> _q3dLightList(qCTNodeList<L, 0> const& a_roList)
{
    std::vector<L*> v;
    for (L* p = a_roList.GetFirst(); !qCTNodeList<L, 0>::IsEnd(p); p = p->qCTNodeListNode<L, 0>::GetNext())
        v.push_back(p);
    return v;
}
} // namespace

// Follows lights through attach, subtree attach, hide, subtree detach and delete. The lights and
// their parent live on the heap because nodes are deleted while the graph still exists.
TEST(qC3dLight, EachKindIsListedNewestFirstWhileItsSubtreeIsAttached)
{
    qCSceneGraph oGraph;
    qCSceneGraphRenderCache const& roCache = oGraph.GetRenderCache();
    qCBasic3dGraphNode* const pParent = new qCBasic3dGraphNode;
    qC3dOmniLight* const pFirst = new qC3dOmniLight;
    qC3dOmniLight* const pSecond = new qC3dOmniLight;
    qC3dSpotLight* const pSpot = new qC3dSpotLight;
    qC3dDirectionalLight* const pSun = new qC3dDirectionalLight;
    // The parent is outside the graph at this point, so attaching children to it must not list
    // them. The omni lights go straight under the root and are listed at once.
    ASSERT_TRUE(pParent->AttachChild(*pSpot));
    ASSERT_TRUE(pParent->AttachChild(*pSun));
    ASSERT_TRUE(oGraph.GrabRootNode().AttachChild(*pFirst));
    ASSERT_TRUE(oGraph.GrabRootNode().AttachChild(*pSecond));
    EXPECT_EQ(_q3dLightList(roCache.m_oOmniLights), (std::vector<qC3dOmniLight*>{pSecond, pFirst}));
    EXPECT_TRUE(roCache.m_oSpotLights.IsEmpty()) << "not in a graph yet";

    // Attaching the parent has to reach its children: both lights get listed although neither was
    // attached to the graph directly.
    ASSERT_TRUE(oGraph.GrabRootNode().AttachChild(*pParent));
    EXPECT_EQ(_q3dLightList(roCache.m_oSpotLights), (std::vector<qC3dSpotLight*>{pSpot}));
    EXPECT_EQ(_q3dLightList(roCache.m_oDirectionalLights), (std::vector<qC3dDirectionalLight*>{pSun}));

    // Hidden lights stay listed; view layers skip them.
    pSpot->SetVisible(false);
    EXPECT_EQ(roCache.m_oSpotLights.GetFirst(), pSpot);

    // Detaching the parent must unlink both children, while the omni lights, which hang elsewhere
    // under the root, keep their places and order.
    ASSERT_TRUE(pParent->DetachFromParent());
    EXPECT_TRUE(roCache.m_oSpotLights.IsEmpty());
    EXPECT_TRUE(roCache.m_oDirectionalLights.IsEmpty());
    EXPECT_EQ(_q3dLightList(roCache.m_oOmniLights), (std::vector<qC3dOmniLight*>{pSecond, pFirst}));

    delete pSecond;   // detaches itself first
    EXPECT_EQ(_q3dLightList(roCache.m_oOmniLights), (std::vector<qC3dOmniLight*>{pFirst}));
    // The parent was detached above and no longer belongs to the graph's tree, so the test deletes
    // it itself.
    delete pParent;
}

// Asks the same light about the same two layers before and after it gets a name. The light is
// never attached, since the answer depends on the names alone.
TEST(qC3dLight, ALayerNameLimitsTheLightToLayersOfThatName)
{
    std::string sLog;
    qCLogRenderLayer oOpaque(sLog, "Opaque"), oOther(sLog, "Base Layer");
    qC3dOmniLight oLight;
    EXPECT_TRUE(oLight.IsActiveOnLayer(oOpaque));
    EXPECT_TRUE(oLight.IsActiveOnLayer(oOther));
    // From here the empty-name shortcut no longer applies and the comparison decides, so the layer
    // called "Base Layer" drops out.
    oLight.m_sRenderLayerName = "Opaque";
    EXPECT_TRUE(oLight.IsActiveOnLayer(oOpaque));
    EXPECT_FALSE(oLight.IsActiveOnLayer(oOther));
}

// Pins ids and labels as literals instead of reading the class constants, so that an accidental
// change to either one in the light code fails here. The second half writes values through
// reflection and reads the plain members back, which checks the measured offsets and the
// constraints.
TEST(qC3dLight, ReflectionIdsLabelsAndTheAngleClamp)
{
    struct
    {
        unsigned int m_uClassId;
        qIMetaClass const* m_pClass;
        char const* m_szLabel;
        unsigned int m_uSuperId;
    } const aClasses[] = {
        {22075330, qCTRegisterClass<qC3dLightBase>::MetaClass(), "Light base", qCBasic3dGraphNode::c_uClassId},
        {5804, qCTRegisterClass<qC3dOmniLight>::MetaClass(), "Omni light", 22075330},
        {22084100, qCTRegisterClass<qC3dSpotLight>::MetaClass(), "Spot light", 22075330},
        {23906768, qCTRegisterClass<qC3dDirectionalLight>::MetaClass(), "Directional light", 22075330},
    };
    for (auto const& r : aClasses)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_szLabel;
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uClassId) << r.m_szLabel;
        EXPECT_EQ(r.m_pClass->GetLabel(), qCTStr<char>(r.m_szLabel)) << r.m_szLabel;
        ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr) << r.m_szLabel;
        EXPECT_EQ(r.m_pClass->GetSuperClass()->GetId(), r.m_uSuperId) << r.m_szLabel;
        // One comparison covers both directions: the abstract flag must be set on the light base
        // and clear on the three concrete kinds.
        EXPECT_EQ(r.m_pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_uClassId == 22075330) << r.m_szLabel;
    }

    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
    } const aMembers[] = {
        {aClasses[0].m_pClass, 2577168, "Ambient"},       {aClasses[0].m_pClass, 2577169, "Diffuse"},
        {aClasses[0].m_pClass, 2577167, nullptr},      {aClasses[1].m_pClass, 2577589, "Position"},
        {aClasses[1].m_pClass, 2577170, "Min distance"},  {aClasses[1].m_pClass, 2577171, "Max distance"},
        {aClasses[2].m_pClass, 12546, "Distance min"},    {aClasses[2].m_pClass, 12547, "Distance max"},
        {aClasses[2].m_pClass, 12549, "Angle max"},
    };
    for (auto const& r : aMembers)
    {
        // Fields are looked up on the class that registers them, so the shared intensities and
        // colour are sought on the light base and not on a concrete kind.
        qIMetaField const* const p = r.m_pClass->FindField(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_uId;
        if (r.m_szLabel)   // the colour's comes from its name
        {
            EXPECT_EQ(p->GetLabel(), qCTStr<char>(r.m_szLabel)) << r.m_uId;
        }
    }

    // Written through reflection on objects reflection made.
    qC3dSpotLight* const pSpot = static_cast<qC3dSpotLight*>(aClasses[2].m_pClass->CreateObject());
    ASSERT_NE(pSpot, nullptr);
    qIMetaField const& roAngle = *aClasses[2].m_pClass->FindField(12549, false);
    // 4.0 lies above the upper bound of 3.1415927. The write still reports success, and the member
    // holds the bound, not the value passed in.
    EXPECT_TRUE(roAngle.SetValue(pSpot, qTOwnedVariant(4.0f), 0, 0));
    EXPECT_EQ(pSpot->m_fAngleMax, 3.1415927f);
    // A value inside the range must arrive unchanged.
    EXPECT_TRUE(roAngle.SetValue(pSpot, qTOwnedVariant(0.5f), 0, 0));
    EXPECT_EQ(pSpot->m_fAngleMax, 0.5f);
    // The minimum constraint raises -3 to 0, again with a successful result.
    EXPECT_TRUE(aClasses[2].m_pClass->FindField(12547, false)->SetValue(pSpot, qTOwnedVariant(-3.0f), 0, 0));
    EXPECT_EQ(pSpot->m_fDistMax, 0.0f) << "distances are not negative";
    // Objects made by CreateObject go back through the same metaclass instead of a plain delete.
    aClasses[2].m_pClass->DestroyObject(pSpot);

    qC3dOmniLight* const pOmni = static_cast<qC3dOmniLight*>(aClasses[1].m_pClass->CreateObject());
    ASSERT_NE(pOmni, nullptr);
    // The field comes from the light base's metaclass but the object is an omni light. This checks
    // that an offset measured from the base part reaches the right member in a derived object.
    EXPECT_TRUE(aClasses[0].m_pClass->FindField(2577169, false)->SetValue(pOmni, qTOwnedVariant(0.25f), 0, 0));
    EXPECT_EQ(pOmni->m_fDiffuseIntensity, 0.25f);
    EXPECT_TRUE(aClasses[1].m_pClass->FindField(2577589, false)->SetValue(pOmni, qTOwnedVariant(qCVec3(1.0f, 2.0f, 3.0f)), 0, 0));
    EXPECT_EQ(pOmni->GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    // The position was written through SetTranslation, after which the world transform is expected
    // to be out of date.
    EXPECT_TRUE(pOmni->IsWorldDirty());
    aClasses[1].m_pClass->DestroyObject(pOmni);
}

// Checks the sphere against the closed form distance / (2 cos²), which is written differently from
// the tangent formula under test. With distance 10, angle 0.5 gives about 6.49 and the default
// angle about 16.2, so the centre can lie beyond the end of the cone. The value 1.5707964 is
// exactly the limit and must already take the apex fallback, as must 3.0 and NaN.
TEST(qC3dSpotLight, TheBoundingSphereHoldsTheConeAndFallsBackAtTheApexForWideAngles)
{
    struct
    {
        float m_fAngle;
        float m_fCenter;
        float m_fRadius;
    } const aCases[] = {
        {0.5f, 10.0f * 0.5f / (std::cos(0.5f) * std::cos(0.5f)), 10.0f * 0.5f / (std::cos(0.5f) * std::cos(0.5f))},
        {0.98174775f, 10.0f * 0.5f / (std::cos(0.98174775f) * std::cos(0.98174775f)),
         10.0f * 0.5f / (std::cos(0.98174775f) * std::cos(0.98174775f))},
        {1.5707964f, 0.0f, 10.0f},
        {3.0f, 0.0f, 10.0f},
        {NAN, 0.0f, 10.0f},
    };
    for (auto const& r : aCases)
    {
        qC3dSpotLight oSpot;
        oSpot.m_fDistMax = 10.0f;
        oSpot.m_fAngleMax = r.m_fAngle;
        // Starts from values no case expects, so an output left unwritten shows up as a failure.
        float fCenter = -1.0f, fRadius = -1.0f;
        oSpot.ComputeBoundingSphere(fCenter, fRadius);
        EXPECT_NEAR(fCenter, r.m_fCenter, 1e-3f * r.m_fRadius) << r.m_fAngle;
        EXPECT_NEAR(fRadius, r.m_fRadius, 1e-3f * r.m_fRadius) << r.m_fAngle;
        ASSERT_TRUE(std::isfinite(fRadius)) << r.m_fAngle;
        // Lets only the two real cones through; NaN fails the comparison as well.
        // ComputeCenterDist has no fallback, so it is not asked about the wide angles.
        if (r.m_fAngle < 1.5f)
        {
            // The rim of the cone's end lies on the sphere, the apex too.
            float const fRimAxial = 10.0f, fRimSide = 10.0f * std::tan(r.m_fAngle);
            // For angle 0.5 the rim is 10 along the axis and about 5.46 to the side; from a centre
            // at 6.49 that is hypot(3.51, 5.46), again 6.49.
            EXPECT_NEAR(std::hypot(fRimAxial - fCenter, fRimSide), fRadius, 1e-3f * fRadius) << r.m_fAngle;
            EXPECT_NEAR(oSpot.ComputeCenterDist(), fCenter, 1e-3f * fRadius) << r.m_fAngle;
        }
    }
}

TEST(qC3dLight, AShadowOverrideRecordWritesTheFourFieldsAsGiven)
{
    struct
    {
        bool m_bEnabled;
        qCVec3 m_vDirection;
        qCVec3 m_vPosition;
        float m_fHalfAngle;
    } const aCases[] = {
        {true, qCVec3(0.0f, -1.0f, 0.0f), qCVec3(1.0f, 2.0f, 3.0f), 3.0f},   // beyond the layer's clamp: kept
        {false, qCVec3(1.0f, 0.0f, 0.0f), qCVec3(-4.0f, 0.5f, 7.0f), 0.01f},
    };
    // One light serves both cases, so the second record must fully replace the first. It also
    // shows that a disabled record clears the flag yet still stores its direction, position and
    // angle.
    qC3dSpotLight oLight;
    for (auto const& r : aCases)
    {
        qC3dLightBaseShadow oShadow;
        oShadow.m_bEnabled = r.m_bEnabled;
        oShadow.m_vDirection = r.m_vDirection;
        oShadow.m_vPosition = r.m_vPosition;
        oShadow.m_fHalfAngle = r.m_fHalfAngle;
        oLight.SetShadowOverride(oShadow);
        EXPECT_EQ(oLight.m_bShadowOverrideActive, r.m_bEnabled);
        EXPECT_EQ(oLight.m_vShadowOverrideDirection, r.m_vDirection);
        EXPECT_EQ(oLight.m_vShadowOverridePosition, r.m_vPosition);
        EXPECT_EQ(oLight.m_fShadowOverrideHalfAngle, r.m_fHalfAngle);
    }
}
