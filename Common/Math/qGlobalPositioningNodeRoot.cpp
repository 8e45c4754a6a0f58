// The positioning-node root, its query functions and the traversers.
#include "Common/Math/qGlobalPositioningNodeRoot.h"

#include "Common/Math/qBox3.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pi to float precision. It sets the wrap range of the heading helpers and caps the widest angle
// the facing traverser accepts.
constexpr float c_fGpnRootPi = 3.14159265358979f;

// World X and Z become the box's X and Y. The square encloses the circle of radius a_fHalf but
// also its own corners, so the shape test in each GpnFound is still needed. Centre (10, _, -20)
// with half 40 gives (-30, -60) to (50, 20).
qCBox2 _qGpnRootSquare(qCVec3 const& a_vCentre, float a_fHalf)
{
    return qCBox2(qCVec2(a_vCentre.m_fX - a_fHalf, a_vCentre.m_fZ - a_fHalf),
                  qCVec2(a_vCentre.m_fX + a_fHalf, a_vCentre.m_fZ + a_fHalf));
}

// atan2(x, z), with the quarter turns when z is about 0.
float _qGpnRootHeading(float a_fX, float a_fZ)
{
    // A zero offset also lands here and reads as a quarter turn to +X, so callers must rule out a
    // vector without length first.
    if (std::fabs(a_fZ) < 1e-6f)
        return a_fX >= 0.0f ? c_fGpnRootPi * 0.5f : -c_fGpnRootPi * 0.5f;
    // With x as the first argument the heading is 0 along +Z and grows towards +X.
    return std::atan2(a_fX, a_fZ);
}

// Into [-pi, pi).
float _qGpnRootWrap(float a_f)
{
    // A non-finite angle passes through. A NaN then fails the score comparison in the facing
    // traverser, so its node is not kept.
    if (!std::isfinite(a_f))
        return a_f;
    // fmod keeps the sign of its dividend, hence the correction below for negative sums. 3.5
    // becomes 6.642, leaves 0.358 and ends at -2.783; -3.5 becomes -0.358, is lifted to 5.925 and
    // ends at 2.783.
    a_f = std::fmod(a_f + c_fGpnRootPi, 2.0f * c_fGpnRootPi);
    if (a_f < 0.0f)
        a_f += 2.0f * c_fGpnRootPi;
    return a_f - c_fGpnRootPi;
}

// Packs a three-state list into two words: the mask says which bits matter, the values say what
// they must be. {True, False, Default} gives count 3, values 1 and mask 3.
void _qGpnRootSetFlags(qCTVector<qCTriBool> const& a_vFlags, uint32_t& a_ruCount, uint32_t& a_ruValues, uint32_t& a_ruMask)
{
    // The count is the full list length, Default elements included, so a list of Defaults switches
    // the flag test on while leaving nothing in the mask to fail.
    a_ruCount = a_vFlags.GetLength();
    a_ruValues = 0;
    a_ruMask = 0;
    // Elements past the 32nd have no bit in the words, and shifting by 32 would be undefined.
    for (unsigned int u = 0; u < a_vFlags.GetLength() && u < 32; ++u)
    {
        if (a_vFlags[u].m_eState == qCTriBool::True)
        {
            a_ruValues |= 1u << u;
            a_ruMask |= 1u << u;
        }
        else if (a_vFlags[u].m_eState == qCTriBool::False)
            a_ruMask |= 1u << u;
    }
}

// One query of a traverser built for it: filed, walked, unfiled.
void _qGpnRootRun(qCGlobalPositioningNodeRoot& a_roRoot, qCGpnTraverser& a_roTraverser, qCGpnConstPtrVector& a_rvOut,
                  qCGpnTest const* a_pTest)
{
    // Without a test m_oUserTest stays unset, which TestUserCall takes as a pass.
    if (a_pTest)
        a_roTraverser.m_oUserTest = *a_pTest;
    // The caller must have written the query fields by now, because Init forms the region from
    // them through the virtual UpdateAgent.
    a_roTraverser.Init(a_roRoot);
    a_roTraverser.GetAllGpn(a_rvOut);
    a_roTraverser.Destroy();
}
} // namespace

// ------------------------------------------------------------------ root

void qCGlobalPositioningNodeRoot::AddGpn(qCGlobalPositioningNode& a_roNode)
{
    // The node gets its box before it is filed, so the tree places it by its current position.
    a_roNode.UpdatePosition();
    a_roNode.Activate();
    AddAgent(a_roNode);
}

// Undoes AddGpn in reverse order. The node itself stays alive with its owner and can be filed
// again, in this root or another.
void qCGlobalPositioningNodeRoot::RemoveGpn(qCGlobalPositioningNode& a_roNode)
{
    RemoveAgent(a_roNode);
    a_roNode.Deactivate();
}

// The base region is the whole root box and no shape, flag or height test is set, so a_pTest is
// the only filter.
void qCGlobalPositioningNodeRoot::GetAllGpn(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest)
{
    qCGpnTraverser o;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos,
                                                     float a_fRadius, bool a_bIgnoreRadius)
{
    // A minimum of 0 selects the plain radius test, not the ring test, so nodes without a valid
    // position can be reported as well.
    GetAllGpnAroundPos(a_rvOut, a_pTest, a_vPos, 0.0f, a_fRadius, a_bIgnoreRadius);
}

void qCGlobalPositioningNodeRoot::GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos,
                                                     float a_fRadiusMin, float a_fRadiusMax, bool a_bIgnoreRadius)
{
    qCGpnAroundPosTraverser o;
    o.m_v3Position = a_vPos;
    o.m_fRadiusMin = a_fRadiusMin;
    o.m_fRadiusMax = a_fRadiusMax;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnAroundPos(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vPos,
                                                     float a_fRadiusMin, float a_fRadiusMax, float a_fHeightMin,
                                                     float a_fHeightMax, bool a_bIgnoreRadius)
{
    qCGpnAroundPosTraverser o;
    o.m_v3Position = a_vPos;
    o.m_fRadiusMin = a_fRadiusMin;
    o.m_fRadiusMax = a_fRadiusMax;
    // The switch is needed besides the range: TestHeight ignores the two limits while it is off.
    o.m_bHeightTest = true;
    o.m_fHeightMin = a_fHeightMin;
    o.m_fHeightMax = a_fHeightMax;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnInCone(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vApex,
                                                  qCVec3 const& a_vDirection, float a_fDistanceMin, float a_fDistanceMax,
                                                  float a_fHalfAngle, bool a_bIgnoreRadius)
{
    qCGpnInConeTraverser o;
    o.m_v3Position = a_vApex;
    o.m_v3Direction = a_vDirection;
    o.m_fDistanceMin = a_fDistanceMin;
    o.m_fDistanceMax = a_fDistanceMax;
    // The half angle is in radians, measured from the direction to either side.
    o.m_fHalfAngle = a_fHalfAngle;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnInCone(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vApex,
                                                  qCVec3 const& a_vDirection, float a_fDistanceMin, float a_fDistanceMax,
                                                  float a_fHalfAngle, float a_fHeightMin, float a_fHeightMax,
                                                  bool a_bIgnoreRadius)
{
    qCGpnInConeTraverser o;
    o.m_v3Position = a_vApex;
    o.m_v3Direction = a_vDirection;
    o.m_fDistanceMin = a_fDistanceMin;
    o.m_fDistanceMax = a_fDistanceMax;
    o.m_fHalfAngle = a_fHalfAngle;
    o.m_bHeightTest = true;
    o.m_fHeightMin = a_fHeightMin;
    o.m_fHeightMax = a_fHeightMax;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnInLine(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest, qCVec3 const& a_vStart,
                                                  qCVec3 const& a_vEnd, float a_fWidth, bool a_bIgnoreRadius)
{
    qCGpnInLineTraverser o;
    o.m_v3Position = a_vStart;
    o.m_v3End = a_vEnd;
    o.m_fWidth = a_fWidth;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

void qCGlobalPositioningNodeRoot::GetAllGpnInExtent(qCGpnConstPtrVector& a_rvOut, qCGpnTest const* a_pTest,
                                                    qCExtentUnion const& a_oExtent, qCMatrix4 const& a_m, bool a_bIgnoreRadius)
{
    qCGpnInExtentTraverser o;
    o.m_oExtent = a_oExtent;
    o.m_m4Matrix = a_m;
    o.m_bIgnoreRadius = a_bIgnoreRadius;
    _qGpnRootRun(*this, o, a_rvOut, a_pTest);
}

// a_rfDistance is both limit and result, so a caller that repeats the query must reset it, or the
// last result becomes the new limit.
void qCGlobalPositioningNodeRoot::GetClosestGpnFromPos(qCGlobalPositioningNode const*& a_rpOut, float& a_rfDistance,
                                                       qCGpnTest const* a_pTest, qCVec3 const& a_vPos)
{
    qCClosestGpnTraverser o;
    o.m_v3Position = a_vPos;
    if (a_pTest)
        o.m_oUserTest = *a_pTest;
    // The region is formed while the limit is unset: the whole root box.
    o.m_fDistanceMax = -1.0f;
    o.Init(*this);
    // Set after Init so that it does not shape the region; InitTraverse copies it into the running
    // best when the walk starts.
    o.m_fDistanceMax = a_rfDistance;
    // The result goes through a local first, so that a_rpOut keeps its old value when no node
    // qualifies.
    if (qCGlobalPositioningNode const* const p = o.GetBestGpn())
    {
        a_rpOut = p;
        a_rfDistance = o.m_fBestDistance;
    }
    o.Destroy();
}

void qCGlobalPositioningNodeRoot::GetClosestGpnFromPos(qCGlobalPositioningNode const*& a_rpOut, float& a_rfDistance,
                                                       qCGpnTest const* a_pTest, qCVec3 const& a_vPos, float a_fHeightMin,
                                                       float a_fHeightMax)
{
    qCClosestGpnTraverser o;
    o.m_v3Position = a_vPos;
    o.m_bHeightTest = true;
    o.m_fHeightMin = a_fHeightMin;
    o.m_fHeightMax = a_fHeightMax;
    if (a_pTest)
        o.m_oUserTest = *a_pTest;
    o.m_fDistanceMax = -1.0f;
    o.Init(*this);
    o.m_fDistanceMax = a_rfDistance;
    // Written directly, so a miss replaces the caller's pointer with null while a_rfDistance keeps
    // the limit.
    a_rpOut = o.GetBestGpn();
    if (a_rpOut)
        a_rfDistance = o.m_fBestDistance;
    o.Destroy();
}

// ------------------------------------------------------------ traversers

qIGpnTraverser::qIGpnTraverser() : m_oAgentFoundCall(this, &qIGpnTraverser::_AgentFound)
{
}

// Inside a destructor the call reaches this class's own Destroy, which is enough here since no
// derived traverser overrides it.
qIGpnTraverser::~qIGpnTraverser()
{
    Destroy();
}

// Can be called again, with the same root or another, without a Destroy in between.
void qIGpnTraverser::Init(qCGlobalPositioningNodeRoot& a_roRoot)
{
    // m_pRoot may name a root that has since been freed. Destroy goes by the agent's own m_pTree
    // and does not look into m_pRoot.
    if (m_pRoot)
        Destroy();
    m_pRoot = &a_roRoot;
    m_oTraverser.m_pTree = &a_roRoot;
    // The query agent is not in the tree yet, so this flag is what allows SetDefaultAgentBounding
    // to read the root's box during Init.
    m_bForming = true;
    // The region must exist before AddAgent, which files the agent by its box.
    UpdateAgent();
    m_bForming = false;
    a_roRoot.AddAgent(m_oQueryAgent);
}

void qIGpnTraverser::Destroy()
{
    // Null before Init, after an earlier Destroy and once the root has been destroyed, so repeated
    // calls do nothing here.
    if (m_oQueryAgent.m_pTree)
        m_oQueryAgent.RemoveFromTree();
    m_pRoot = nullptr;
    m_oTraverser.m_pTree = nullptr;
}

void qIGpnTraverser::UpdateAgent()
{
    SetDefaultAgentBounding();
}

// When neither condition holds, the agent keeps the box it had. m_pRoot alone is no proof of a
// living root, because nothing clears it when the root goes.
void qIGpnTraverser::SetDefaultAgentBounding()
{
    // Once filed, the root is alive while it holds the query agent: a root
    // destroyed first lets go of it.
    if (m_pRoot && (m_bForming || m_oQueryAgent.m_pTree == m_pRoot))
        m_oQueryAgent.SetBounding(m_pRoot->m_oRoot.m_oBox);
}

void qIGpnTraverser::Traverse()
{
    // Runs even without a root, so a traverser that keeps a best node forgets the previous answer
    // instead of returning it again.
    InitTraverse();
    if (m_pRoot)
        m_oTraverser.TraverseAgentNearbies(m_oAgentFoundCall, m_oQueryAgent);
}

// The downcast holds only as long as positioning nodes are the only active agents in a root;
// activating another kind of agent there would break it.
void qIGpnTraverser::_AgentFound(qCBasicQuadTree2Traverser&, qCBasicQuadTree2Agent& a_roAgent)
{
    // Only nodes are active in a root: query agents never are.
    GpnFound(static_cast<qCGlobalPositioningNode&>(a_roAgent));
}

// A node must satisfy both lists. Each mask is checked for 0 first, which matters most for the
// any-of list: with no masked bit it could never match and would reject every node. Any-of values
// 3 and mask 3 accept flags 0x2, where bit 1 agrees, and reject 0x4, where neither bit does.
bool qIGpnTraverser::TestFlag(qCGlobalPositioningNode const& a_roNode) const
{
    if (m_uFlagCount == 0)
        return true;
    uint32_t const f = a_roNode.m_uFlags;
    // The XOR marks the bits that differ from the wanted values, and one masked difference fails
    // the node. Values 1 and mask 1 against flags 0x2 leave 3 & 1 = 1, so it fails.
    if (m_uAndMask != 0 && ((f ^ m_uAndValues) & m_uAndMask) != 0)
        return false;
    // Any-of: one masked bit of the node equal to its wanted value.
    if (m_uOrMask != 0 && (~(f ^ m_uOrValues) & m_uOrMask) == 0)
        return false;
    return true;
}

bool qIGpnTraverser::TestHeight(qCGlobalPositioningNode const& a_roNode) const
{
    return !m_bHeightTest || a_roNode.IsInHeight(m_v3Position, m_fHeightMin, m_fHeightMax);
}

// The GpnFound methods call this last, so the caller's function sees only nodes that passed the
// other filters.
bool qIGpnTraverser::TestUserCall(qCGlobalPositioningNode const& a_roNode) const
{
    return !m_oUserTest.IsSet() || m_oUserTest.Call(a_roNode);
}

// Replaces the any-of list as a whole, since values and mask are rebuilt from 0; the required list
// is left alone.
void qIGpnTraverser::SetOrFlags(qCTVector<qCTriBool> const& a_vFlags)
{
    _qGpnRootSetFlags(a_vFlags, m_uOrFlagCount, m_uOrValues, m_uOrMask);
    m_uFlagCount = m_uOrFlagCount > m_uAndFlagCount ? m_uOrFlagCount : m_uAndFlagCount;
}

void qIGpnTraverser::SetAndFlags(qCTVector<qCTriBool> const& a_vFlags)
{
    _qGpnRootSetFlags(a_vFlags, m_uAndFlagCount, m_uAndValues, m_uAndMask);
    m_uFlagCount = m_uOrFlagCount > m_uAndFlagCount ? m_uOrFlagCount : m_uAndFlagCount;
}

void qCGpnTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (TestFlag(a_roNode) && TestHeight(a_roNode) && TestUserCall(a_roNode))
        AddToResult(a_roNode);
}

void qCGpnTraverser::GetAllGpn(qCGpnConstPtrVector& a_rvOut)
{
    // AddToResult writes through this pointer, so it has to be set for the walk. It is cleared
    // afterwards so that a kept traverser does not hold on to the caller's vector.
    m_pvResult = &a_rvOut;
    Traverse();
    m_pvResult = nullptr;
}

void qCBestGpnTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (TestHeight(a_roNode) && TestUserCall(a_roNode))
        m_pBest = &a_roNode;
}

qCGlobalPositioningNode const* qCBestGpnTraverser::GetBestGpn()
{
    // The pointer returned refers to a node the root's users own, and it stays usable only as long
    // as that node lives.
    m_pBest = nullptr;
    Traverse();
    return m_pBest;
}

void qCGpnAroundPosTraverser::UpdateAgent()
{
    // Only the outer radius shapes the region. Nodes inside a ring's hole are still offered, and
    // IsInRange turns them away.
    m_oQueryAgent.SetBounding(_qGpnRootSquare(m_v3Position, m_fRadiusMax));
}

void qCGpnAroundPosTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (!TestFlag(a_roNode) || !TestHeight(a_roNode))
        return;
    // Above 0 the ring test applies and needs a valid position. With a ring from 1 to 6, a node
    // without radius passes at distance 5 and fails at the centre.
    bool const bIn = m_fRadiusMin > 0.0f ? a_roNode.IsInRange(m_v3Position, m_fRadiusMin, m_fRadiusMax, m_bIgnoreRadius)
                                         : a_roNode.GetProximityX0Z(m_v3Position, m_fRadiusMax, m_bIgnoreRadius);
    if (bIn && TestUserCall(a_roNode))
        AddToResult(a_roNode);
}

void qCGpnInConeTraverser::UpdateAgent()
{
    // The direction is not used, so the square also covers the ground behind the apex; IsInCone
    // drops the nodes there.
    m_oQueryAgent.SetBounding(_qGpnRootSquare(m_v3Position, m_fDistanceMax));
}

void qCGpnInConeTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (TestFlag(a_roNode) && TestHeight(a_roNode)
        && a_roNode.IsInCone(m_v3Position, m_v3Direction, m_fDistanceMin, m_fDistanceMax, m_fHalfAngle, m_bIgnoreRadius)
        && TestUserCall(a_roNode))
        AddToResult(a_roNode);
}

void qCGpnInLineTraverser::UpdateAgent()
{
    float const ex = m_v3End.m_fX - m_v3Position.m_fX, ez = m_v3End.m_fZ - m_v3Position.m_fZ;
    float ux = 0.0f, uz = 1.0f;
    float const fSq = ex * ex + ez * ez;
    // A start and end closer than about 0.0017 count as one point. The line then keeps the
    // direction (0, 1), which avoids a division by 0.
    if (fSq > 3e-6f)
    {
        float const f = 1.0f / std::sqrt(fSq);
        ux = ex * f;
        uz = ez * f;
    }
    // Half the width along the perpendicular. A line from (0, 0) to (0, 5) of width 2 gives (1,
    // 0), corners at X -1 and 1, and the box (-1, 0) to (1, 5).
    float const nx = uz * m_fWidth * 0.5f, nz = -ux * m_fWidth * 0.5f;
    // Starts as a single corner and grows over the other three. For a slanted line the box is
    // larger than the strip, which IsInLine then sorts out.
    qCBox2 o(qCVec2(m_v3Position.m_fX + nx, m_v3Position.m_fZ + nz), qCVec2(m_v3Position.m_fX + nx, m_v3Position.m_fZ + nz));
    qCVec2 const aCorners[3] = {qCVec2(m_v3Position.m_fX - nx, m_v3Position.m_fZ - nz), qCVec2(m_v3End.m_fX + nx, m_v3End.m_fZ + nz),
                                qCVec2(m_v3End.m_fX - nx, m_v3End.m_fZ - nz)};
    for (qCVec2 const& v : aCorners)
    {
        o.m_v2Min = qCVec2(std::min(o.m_v2Min.m_fX, v.m_fX), std::min(o.m_v2Min.m_fY, v.m_fY));
        o.m_v2Max = qCVec2(std::max(o.m_v2Max.m_fX, v.m_fX), std::max(o.m_v2Max.m_fY, v.m_fY));
    }
    m_oQueryAgent.SetBounding(o);
}

void qCGpnInLineTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (TestFlag(a_roNode) && TestHeight(a_roNode) && a_roNode.IsInLine(m_v3Position, m_v3End, m_fWidth, m_bIgnoreRadius)
        && TestUserCall(a_roNode))
        AddToResult(a_roNode);
}

void qCGpnInExtentTraverser::UpdateAgent()
{
    // The extent is bounded in its own space first; the matrix then carries that box into the
    // world.
    qCBox3 oLocal;
    m_oExtent.ComputeBounding(oLocal);
    m_oQueryAgent.SetBoundingBox(oLocal, m_m4Matrix);
}

void qCGpnInExtentTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    // A height test here would measure from m_v3Position, not from the matrix, so both must be set
    // when it is switched on.
    if (TestFlag(a_roNode) && TestHeight(a_roNode) && a_roNode.IsInExtent(m_oExtent, m_m4Matrix, m_bIgnoreRadius)
        && TestUserCall(a_roNode))
        AddToResult(a_roNode);
}

void qCClosestGpnTraverser::UpdateAgent()
{
    // Without a positive limit there is no square to form, so the search covers the whole root.
    if (m_fDistanceMax > 1e-7f)
        m_oQueryAgent.SetBounding(_qGpnRootSquare(m_v3Position, m_fDistanceMax));
    else
        SetDefaultAgentBounding();
}

void qCClosestGpnTraverser::InitTraverse()
{
    m_pBest = nullptr;
    // Starting at the limit lets one comparison in GpnFound enforce both the limit and the order.
    m_fBestDistance = m_fDistanceMax;
}

void qCClosestGpnTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (!TestFlag(a_roNode) || !TestHeight(a_roNode))
        return;
    float const d = a_roNode.GetDistanceX0Z(m_v3Position);
    // Strictly less, so among equal distances the first node offered is kept. The user test is
    // asked only about nodes that would become the best, and a refusal leaves the current best in
    // place.
    if (d < m_fBestDistance && TestUserCall(a_roNode))
    {
        m_fBestDistance = d;
        m_pBest = &a_roNode;
    }
}

void qCBestFacingGpnTraverser::UpdateAgent()
{
    if (m_fDistanceMax > 1e-7f)
        m_oQueryAgent.SetBounding(_qGpnRootSquare(m_v3Position, m_fDistanceMax));
    else
        SetDefaultAgentBounding();
}

void qCBestFacingGpnTraverser::InitTraverse()
{
    m_pBest = nullptr;
    // Only a score above 0 can win, so a node at both the distance limit and the angle limit is
    // not reported.
    m_fBestScore = 0.0f;
}

void qCBestFacingGpnTraverser::GpnFound(qCGlobalPositioningNode& a_roNode)
{
    if (!TestFlag(a_roNode) || !TestHeight(a_roNode))
        return;
    float const dx = a_roNode.m_v3Position.m_fX - m_v3Position.m_fX, dz = a_roNode.m_v3Position.m_fZ - m_v3Position.m_fZ;
    float const fSq = dx * dx + dz * dz;
    // A node on the query point, or a direction without length, has no heading to compare.
    if (fSq <= 3e-6f || m_v3Direction.GetSquareNorm() <= 3e-6f)
        return;
    float const fLen = std::sqrt(fSq);
    float d = fLen;
    // Measures to the edge of the node's circle. Inside the circle d is negative and the distance
    // term exceeds its weight: -1 with a limit of 10 gives 1.1.
    if (a_roNode.m_bRadiusValid && !m_bIgnoreRadius)
        d -= a_roNode.m_fRadius;
    if (d > m_fDistanceMax)
        return;
    // Wrapping takes the short way round: headings 3 and -3 differ by 6, which becomes about
    // -0.28, so the node counts as nearly straight ahead.
    float const fDelta = std::fabs(_qGpnRootWrap(_qGpnRootHeading(dx / fLen, dz / fLen)
                                                 - _qGpnRootHeading(m_v3Direction.m_fX, m_v3Direction.m_fZ)));
    // The wrapped difference cannot exceed pi, so a larger limit would only flatten the angle
    // term.
    float const A = std::min(m_fAngleMax, c_fGpnRootPi);
    if (fDelta > A)
        return;
    // Each term falls from its weight to 0 at its limit. With weights 1, limits 10 and 2, distance
    // 5 and 0.785 off the direction, the score is 0.5 + 0.607 = 1.107.
    float const fScore = m_fDistanceWeight * (m_fDistanceMax - d) / m_fDistanceMax + m_fAngleWeight * (A - fDelta) / A;
    if (fScore > m_fBestScore && TestUserCall(a_roNode))
    {
        m_fBestScore = fScore;
        m_pBest = &a_roNode;
    }
}
