// The positioning-node finder test and the steering test.
#include "Common/Game/qGpnSteeringTestGo.h"

#include <cmath>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Holds two game objects for trying out engine helpers in a scene. One scatters positioning nodes
// at random around its start position, runs the search chosen by m_iGpnTestId on each update, and
// draws the search shape with the nodes found. The other feeds its own heading to a steering angle
// as the target and draws that angle. The first one's m_vpNodes owns the nodes, while m_oRoot and
// m_vpResults only refer to them, so both must let go before the nodes are freed.
qIMPLEMENT_CLASS(qCGpnTestGo);
qIMPLEMENT_CLASS(qCSteeringTestGo);

namespace qGpnSteeringTestLocal
{
constexpr float c_fTwoPi = 6.2831855f;

// Gives one of 1000 even steps from 0 up to 0.999 of the scale, never the scale itself: a draw of
// 1250 with scale 8 gives 250 * 0.001 * 8 = 2.
float Draw(float a_fScale) { return static_cast<float>(g_pfGameCallRand() % 1000) * 0.001f * a_fScale; }

// These editor members have no fixed ids: they take dynamic ones (id 0).
template <class T>
qCTMetaAttribute<T>& Member(qCMetaClass& a_roMetaClass, char const* a_szName, unsigned long a_uOffset)
{
    return qTRegisterAttribute<T>(a_roMetaClass, 0, qCTStr<char>(a_szName, true, true), a_uOffset);
}
} // namespace qGpnSteeringTestLocal

char const* qSGpnTestId::GetLabel(int a_iValue)
{
    static char const* const s_aszLabels[] = {"GpnAround", "GpnInCone", "GpnInLine", "GpnInOBox"};
    if (a_iValue == None)
        return "(None)";
    // The value indexes the table directly, so the labels must keep the order of the enum. Values
    // outside it give null, which callers have to expect.
    return a_iValue >= GpnAround && a_iValue <= GpnInOBox ? s_aszLabels[a_iValue] : nullptr;
}

void qCGpnTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Gpn Finder Test"_qs);
    using qGpnSteeringTestLocal::Member;
    // A whole object is built just to measure member offsets on it.
    qCGpnTestGo const o;
    Member<int>(a_roMetaClass, "m_iGpnTestId", qLogicGoOffset(o, o.m_iGpnTestId)).SetLabel("Test Type"_qs);
    Member<float>(a_roMetaClass, "m_fGpnRadius", qLogicGoOffset(o, o.m_fGpnRadius));
    Member<unsigned int>(a_roMetaClass, "m_uGpnCount", qLogicGoOffset(o, o.m_uGpnCount));
    Member<float>(a_roMetaClass, "m_fGpnSpawnRadius", qLogicGoOffset(o, o.m_fGpnSpawnRadius));
    Member<bool>(a_roMetaClass, "m_bIgnoreGpnRadius", qLogicGoOffset(o, o.m_bIgnoreGpnRadius));
    Member<float>(a_roMetaClass, "m_fAroundRadiusMin", qLogicGoOffset(o, o.m_fAroundRadiusMin));
    Member<float>(a_roMetaClass, "m_fAroundRadiusMax", qLogicGoOffset(o, o.m_fAroundRadiusMax));
    Member<float>(a_roMetaClass, "m_fConeAngle", qLogicGoOffset(o, o.m_fConeAngle));
    Member<float>(a_roMetaClass, "m_fLineLength", qLogicGoOffset(o, o.m_fLineLength));
}

qCGpnTestGo::qCGpnTestGo()
{
    m_oRoot.SetRootBounding(qCBox2(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f)));
    SetGameUpdatable(true);
}

qCGpnTestGo::~qCGpnTestGo() { _FreeNodes(); }

bool qCGpnTestGo::Serialize(qISerializer& s)
{
    // This order is the stored layout and differs from the registration order above: the count
    // comes before the radius, and the test type is fourth. Reordering the calls would misread
    // existing data.
    return qCPosRotGo::Serialize(s) && s.Serialize(m_uGpnCount, "") && s.Serialize(m_fGpnRadius, "")
        && s.Serialize(m_fGpnSpawnRadius, "") && s.Serialize(m_iGpnTestId, "") && s.Serialize(m_bIgnoreGpnRadius, "")
        && s.Serialize(m_fAroundRadiusMin, "") && s.Serialize(m_fAroundRadiusMax, "") && s.Serialize(m_fConeAngle, "")
        && s.Serialize(m_fLineLength, "");
}

void qCGpnTestGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Caps the count, whatever was stored or edited, before anything is allocated.
    unsigned int const uCount = m_uGpnCount < c_uMaxGpnCount ? m_uGpnCount : c_uMaxGpnCount;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        float const fAngle = qGpnSteeringTestLocal::Draw(qGpnSteeringTestLocal::c_fTwoPi);
        // Even in distance, not in area, so nodes crowd toward the middle: about half of them land
        // within half the spawn radius, a quarter of the disc.
        float const fDistance = qGpnSteeringTestLocal::Draw(m_fGpnSpawnRadius);
        auto pNode = std::make_unique<qCGlobalPositioningNode>();
        // Angle 0 points along +Z, and the height stays that of the start position.
        pNode->m_v3Position = GetInitialPos() + qCVec3(std::sin(fAngle) * fDistance, 0.0f, std::cos(fAngle) * fDistance);
        pNode->m_bPositionValid = true;
        pNode->m_fRadius = m_fGpnRadius;
        pNode->m_bRadiusValid = true;
        m_oRoot.AddGpn(*pNode);
        // Moving the pointer leaves the node at its address, so the reference given to the root
        // stays good even when the vector grows.
        m_vpNodes.push_back(std::move(pNode));
    }
    m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
}

void qCGpnTestGo::GameUpdate(qSTime const& a_rTime)
{
    qCPosRotGo::GameUpdate(a_rTime);
    // Results last for one update; an unknown test type leaves the list empty.
    m_vpResults.Clear();
    // Brought up to date before the searches below, which run on this tree.
    m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
    qCVec3 const p = GetPos();
    qCVec3 const d = GetRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    switch (m_iGpnTestId)
    {
    case qSGpnTestId::GpnAround:
        m_oRoot.GetAllGpnAroundPos(m_vpResults, nullptr, p, m_fAroundRadiusMin, m_fAroundRadiusMax, m_bIgnoreGpnRadius);
        break;
    case qSGpnTestId::GpnInCone:
        // The member is the full opening and the search gets half of it, so 1.0 is passed as 0.5;
        // DebugDraw hands the full angle to its cone.
        m_oRoot.GetAllGpnInCone(m_vpResults, nullptr, p, d, m_fAroundRadiusMin, m_fAroundRadiusMax, m_fConeAngle * 0.5f,
                                m_bIgnoreGpnRadius);
        break;
    case qSGpnTestId::GpnInLine:
        m_oRoot.GetAllGpnInLine(m_vpResults, nullptr, p, p + d * m_fLineLength, m_fAroundRadiusMax, m_bIgnoreGpnRadius);
        break;
    default:
        break;
    }
}

void qCGpnTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    qCImDrawOpt const oRed(qColors::Red);
    qCVec3 const p = GetPos();
    qCVec3 const d = GetRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    switch (m_iGpnTestId)
    {
    case qSGpnTestId::GpnAround:
        if (m_fAroundRadiusMin > 0.0f)
            a_roRenderer.DrawCircleXZ(p, m_fAroundRadiusMin, oRed);
        a_roRenderer.DrawCircleXZ(p, m_fAroundRadiusMax, oRed);
        break;
    case qSGpnTestId::GpnInCone:
        if (m_fAroundRadiusMin > 0.0f)
            a_roRenderer.DrawFlatYCone(p, d, qColors::Red, m_fAroundRadiusMin, m_fConeAngle);
        a_roRenderer.DrawFlatYCone(p, d, qColors::Red, m_fAroundRadiusMax, m_fConeAngle);
        break;
    case qSGpnTestId::GpnInLine:
    {
        // Across the line in the ground plane; a vertical line takes X as its side.
        qCVec3 vSide(d.m_fZ, 0.0f, -d.m_fX);
        float const fSquare = vSide.GetSquareNorm();
        // The limit is on the squared length, so a side shorter than 1e-6 counts as vertical and
        // avoids a division by almost zero. Looking along +Z gives the side (1, 0, 0).
        vSide = fSquare > 1e-12f ? vSide / std::sqrt(fSquare) : qCVec3(1.0f, 0.0f, 0.0f);
        // Half to each side: a maximum radius of 4 draws a strip 4 wide.
        vSide = vSide * (m_fAroundRadiusMax * 0.5f);
        qCVec3 const vEnd = p + d * m_fLineLength;
        qCVec3 const av[4] = {p - vSide, p + vSide, vEnd + vSide, vEnd - vSide};
        // The corners run around the strip, and the modulo joins the last one back to the first.
        for (unsigned int u = 0; u < 4; ++u)
            a_roRenderer.DrawLine(av[u], av[(u + 1) % 4], oRed);
        break;
    }
    default:
        break;
    }
    // These pointers come from the last GameUpdate and stay good because GameStop empties the list
    // before it frees the nodes.
    for (qCGlobalPositioningNode const* pNode : m_vpResults)
        a_roRenderer.DrawCircleXZ(pNode->m_v3Position, pNode->m_fRadius, oRed);
}

void qCGpnTestGo::GameStop()
{
    m_vpResults.Clear();
    _FreeNodes();
    qCPosRotGo::GameStop();
}

// Each node leaves the root while it still exists, and only then is it destroyed. A second run
// finds the vector empty, so the destructor may follow GameStop.
void qCGpnTestGo::_FreeNodes()
{
    for (auto& pNode : m_vpNodes)
        m_oRoot.RemoveGpn(*pNode);
    m_vpNodes.clear();
}

void qCSteeringTestGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Steering Test"_qs);
    qCSteeringTestGo const o;
    qGpnSteeringTestLocal::Member<qCSteeringAngleSettings>(a_roMetaClass, "m_oSteeringAngleSettings",
                                                           qLogicGoOffset(o, o.m_oSteeringAngleSettings));
}

// Members are built in declaration order, so the settings must be declared before the steering
// angle to exist when they are handed over.
qCSteeringTestGo::qCSteeringTestGo() : m_oSteeringAngle(m_oSteeringAngleSettings) { SetGameUpdatable(true); }

bool qCSteeringTestGo::Serialize(qISerializer& s)
{
    return qCPosRotGo::Serialize(s) && s.Serialize(m_oSteeringAngleSettings, "");
}

// Answers 0 along +Z and about 1.57 along +X, within -pi to pi, so the value jumps between the two
// ends as the object turns past -Z.
float qCSteeringTestGo::ComputeHeading() const
{
    qCVec3 const d = GetRot().TransformVector(qCVec3(0.0f, 0.0f, 1.0f));
    return std::atan2(d.m_fX, d.m_fZ);
}

void qCSteeringTestGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Starting at the present heading keeps the angle from swinging in from some other value on
    // the first update.
    m_oSteeringAngle.InitCurAngle(ComputeHeading());
}

void qCSteeringTestGo::GameUpdate(qSTime const& a_rTime)
{
    qCPosRotGo::GameUpdate(a_rTime);
    // The target is set first, so this update's step already goes toward this frame's heading.
    m_oSteeringAngle.SetTargetAngle(ComputeHeading());
    m_oSteeringAngle.UpdateCurAngle(a_rTime);
}

void qCSteeringTestGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    m_oSteeringAngle.DebugDraw(a_roRenderer, GetPos(), 1.0f);
}
