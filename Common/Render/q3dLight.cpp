/*
 * Registers the light kinds with reflection, keeps attached lights in the scene graph's render
 * cache, and computes the sphere that bounds a spot light's cone. The static constructors describe
 * fields by id, label, unit and range, with byte offsets measured on a temporary light. Joining a
 * graph puts a light at the front of the cache list for its kind; leaving the graph and being
 * destroyed share one unlink step. The spot's sphere comes from a single formula, and
 * ComputeBoundingSphere replaces it with a sphere at the apex for angles the formula cannot
 * handle.
 */
#include "Common/Render/q3dLight.h"

#include <cmath>

#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSceneGraph.h"

qIMPLEMENT_CLASS(qC3dLightBase);
qIMPLEMENT_CLASS(qC3dOmniLight);
qIMPLEMENT_CLASS(qC3dSpotLight);
qIMPLEMENT_CLASS(qC3dDirectionalLight);

namespace q3dLightLocal
{
// Offsets measured on a concrete light: the classes are not standard-layout.
template <class Concrete, class C, class M>
unsigned long MemberOffset(M C::*a_pMember)
{
    // Builds and destroys a whole light just to measure it. The offset counts from the C part of
    // the object, not from the start of Concrete, so C must be the class whose metaclass receives
    // the attribute.
    Concrete const o;
    C const& r = o;
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&(r.*a_pMember)) - reinterpret_cast<char const*>(&r));
}

template <class V>
qIMetaAttribute& AddAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId, char const* a_szName,
                              unsigned long a_uOffset, char const* a_szLabel,
                              qCUnit const* a_pUnit = nullptr)
{
    qIMetaAttribute& roAttribute =
        qTRegisterAttribute<V>(a_roMetaClass, a_uId, qCTStr<char>(a_szName, true, true), a_uOffset);
    // A null label leaves the attribute with the label that registration gave it, as for m_cColor.
    if (a_szLabel)
        roAttribute.SetLabel(qCTStr<char>(a_szLabel, true, true));
    if (a_pUnit)
        roAttribute.SetUnit(*a_pUnit);
    return roAttribute;
}

constexpr float c_fHalfPi = 1.5707964f;
} // namespace q3dLightLocal

void qC3dLightBase::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace q3dLightLocal;
    a_roMetaClass.SetLabel("Light base"_qs);
    // The base has pure virtual methods and cannot be instantiated, so an omni light stands in for
    // the measurement. The offsets still count from the qC3dLightBase part and therefore suit the
    // other kinds too.
    AddAttribute<float>(a_roMetaClass, 2577168, "m_fAmbientIntensity",
                        MemberOffset<qC3dOmniLight>(&qC3dLightBase::m_fAmbientIntensity), "Ambient");
    AddAttribute<float>(a_roMetaClass, 2577169, "m_fDiffuseIntensity",
                        MemberOffset<qC3dOmniLight>(&qC3dLightBase::m_fDiffuseIntensity), "Diffuse");
    AddAttribute<qCColor>(a_roMetaClass, 2577167, "m_cColor", MemberOffset<qC3dOmniLight>(&qC3dLightBase::m_cColor),
                          nullptr);
}

void qC3dOmniLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace q3dLightLocal;
    a_roMetaClass.SetLabel("Omni light"_qs);
    // Position is registered through its accessors, not as an offset, so a reflected write runs
    // SetTranslation instead of overwriting the member directly.
    _qRegisterAccessorProperty<qCBasic3dGraphNode>(a_roMetaClass, 2577589, "GetTranslation/SetTranslation"_qs,
                                                   &qCBasic3dGraphNode::GetTranslation,
                                                   &qCBasic3dGraphNode::SetTranslation)
        .SetLabel("Position"_qs);
    AddAttribute<float>(a_roMetaClass, 2577170, "m_fDistMin", MemberOffset<qC3dOmniLight>(&qC3dOmniLight::m_fDistMin),
                        "Min distance", &qCUnit::M)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    AddAttribute<float>(a_roMetaClass, 2577171, "m_fDistMax", MemberOffset<qC3dOmniLight>(&qC3dOmniLight::m_fDistMax),
                        "Max distance", &qCUnit::M)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
}

void qC3dSpotLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace q3dLightLocal;
    a_roMetaClass.SetLabel("Spot light"_qs);
    AddAttribute<float>(a_roMetaClass, 12546, "m_fDistMin", MemberOffset<qC3dSpotLight>(&qC3dSpotLight::m_fDistMin),
                        "Distance min", &qCUnit::M)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    AddAttribute<float>(a_roMetaClass, 12547, "m_fDistMax", MemberOffset<qC3dSpotLight>(&qC3dSpotLight::m_fDistMax),
                        "Distance max", &qCUnit::M)
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
    // A reflected write of 4.0 is stored as 3.1415927. Code that assigns m_fAngleMax directly
    // bypasses this range, so the sphere code must cope with other values.
    AddAttribute<float>(a_roMetaClass, 12549, "m_fAngleMax", MemberOffset<qC3dSpotLight>(&qC3dSpotLight::m_fAngleMax),
                        "Angle max", &qCUnit::Rad)
        .AddConstraint(*new qCTClampMetaConstraint<float>(0.0f, 3.1415927f));
}

void qC3dDirectionalLight::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Directional light"_qs);
}

bool qC3dLightBase::IsActiveOnLayer(qIRenderLayer const& a_roLayer) const
{
    return m_sRenderLayerName.GetLength() == 0 || m_sRenderLayerName == a_roLayer.GetName();
}

void qC3dOmniLight::AddedToGraph()
{
    // Needs the scene graph pointer to be set already. AddFirst makes the list run from newest to
    // oldest.
    GetSceneGraph()->GrabRenderCache().m_oOmniLights.AddFirst(*this);
}

void qC3dOmniLight::RemovingFromGraph()
{
    // The link check lets the destructor call this again after a normal detach, or for a light
    // that was never listed. Going through m_pOwner avoids needing the scene graph pointer.
    if (qCTNodeListNode<qC3dOmniLight, 0>::IsLinked())
        qCTNodeListNode<qC3dOmniLight, 0>::m_pOwner->Remove(*this);
}

qC3dOmniLight::~qC3dOmniLight()
{
    RemovingFromGraph();
}

void qC3dSpotLight::AddedToGraph()
{
    GetSceneGraph()->GrabRenderCache().m_oSpotLights.AddFirst(*this);
}

void qC3dSpotLight::RemovingFromGraph()
{
    if (qCTNodeListNode<qC3dSpotLight, 0>::IsLinked())
        qCTNodeListNode<qC3dSpotLight, 0>::m_pOwner->Remove(*this);
}

qC3dSpotLight::~qC3dSpotLight()
{
    RemovingFromGraph();
}

void qC3dDirectionalLight::AddedToGraph()
{
    GetSceneGraph()->GrabRenderCache().m_oDirectionalLights.AddFirst(*this);
}

void qC3dDirectionalLight::RemovingFromGraph()
{
    if (qCTNodeListNode<qC3dDirectionalLight, 0>::IsLinked())
        qCTNodeListNode<qC3dDirectionalLight, 0>::m_pOwner->Remove(*this);
}

qC3dDirectionalLight::~qC3dDirectionalLight()
{
    RemovingFromGraph();
}

namespace q3dLightLocal
{
float CenterDist(float a_fAngleMax, float a_fDistMax)
{
    // With t = tan(angle), the second tangent equals (1 - t²) / 2t, so the result is distance * (1
    // + t²) / 2, the point on the axis equally far from the apex and the rim. Angle 0.5 and
    // distance 10 give about 6.49.
    return a_fDistMax * (1.0f - std::tan(a_fAngleMax) * std::tan(c_fHalfPi - 2.0f * a_fAngleMax));
}
} // namespace q3dLightLocal

float qC3dSpotLight::ComputeCenterDist() const
{
    return q3dLightLocal::CenterDist(m_fAngleMax, m_fDistMax);
}

void qC3dSpotLight::ComputeBoundingSphere(float& a_rfCenterDist, float& a_rfRadius) const
{
    ComputeBoundingSphere(m_fAngleMax, m_fDistMax, a_rfCenterDist, a_rfRadius);
}

void qC3dSpotLight::ComputeBoundingSphere(float a_fAngleMax, float a_fDistMax, float& a_rfCenterDist,
                                          float& a_rfRadius)
{
    // Near π/2 the rim runs off to infinity, and beyond it the formula no longer describes the
    // cone. The negated comparison matters: a NaN angle makes any comparison false and so lands
    // here, where a plain >= would let it through.
    if (!(a_fAngleMax < q3dLightLocal::c_fHalfPi))   // NaN included
    {
        a_rfCenterDist = 0.0f;
        a_rfRadius = a_fDistMax;
        return;
    }
    a_rfCenterDist = a_rfRadius = q3dLightLocal::CenterDist(a_fAngleMax, a_fDistMax);
}
