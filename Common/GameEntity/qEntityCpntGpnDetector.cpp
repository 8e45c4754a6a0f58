// The positioning-node detector and its settings.
#include "Common/GameEntity/qEntityCpntGpnDetector.h"

#include <cmath>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Searches one positioning-node root of the scene around a centre, with one of five search shapes
// chosen by the settings. Init equips all five traversers with the shared test and flags, Link
// connects the locators and value listeners, and activation binds the chosen traverser to the
// root. ComputeDetecteds then loads the current values into the bound traverser and runs it, while
// DetectorTestGpn filters the candidates. m_pBoundSearch ties these steps together: while it is
// null, a query adds nothing.
qIMPLEMENT_CLASS(qCEntityCpntGpnDetectorSettings);
qIMPLEMENT_CLASS(qCEntityCpntGpnDetector);

qCTStr<char> qSGpnDetectionType::GetLabel(int a_iValue)
{
    // Indexed by the enum value, so the texts must stay in the order of the enum. A value outside
    // 0 to Count - 1 gives an empty text.
    static qCTStr<char> const s_asLabels[Count] = {"Around position"_qs, "In Cone"_qs, "In Line"_qs, "Closest"_qs,
                                                   "Best Facing"_qs};
    return a_iValue >= 0 && a_iValue < Count ? s_asLabels[a_iValue] : qCTStr<char>();
}

// ----------------------------------------------------------------- settings

void qCEntityCpntGpnDetectorSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    a_roMetaClass.SetLabel("Gpn Detector"_qs);
    a_roMetaClass.SetIcon(qIcons::EntityCpntGpnDetector);
}

qCEntityCpntGpnDetectorSettings::qCEntityCpntGpnDetectorSettings()
{
    m_oMinRadiusPicker.SetOwnerAndDefaultValue(this, 0.0f);
    m_oMaxRadiusPicker.SetOwnerAndDefaultValue(this, 1.0f);
    m_oAnglePicker.SetOwnerAndDefaultValue(this, 1.5707964f);
    m_oLengthPicker.SetOwnerAndDefaultValue(this, 1.0f);
    m_oCenterPicker.SetOwnerAndDefaultValue(this, qCVec3::Null);
    m_oForwardPicker.SetOwnerAndDefaultValue(this, qCVec3::UnitZ);
    m_oCenterLocator.SetOwner(this);
    m_oForwardLocator.SetOwner(this);
}

bool qCEntityCpntGpnDetectorSettings::Serialize(qISerializer& a_roSerializer)
{
    // The lambda lets any field fail with a plain return while the clean-up after it still runs.
    bool const bOk = [&] {
        qISerializer& s = a_roSerializer;
        // Fields follow their place in the stored data, not the minor that brought them, so a new
        // field needs its own minor check at its place. Example: with minor 7 the length picker is
        // read, but the minimum radius picker (>= 8) is skipped and keeps its default of 0.
        unsigned int const u =
            qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntGpnDetectorSettings>::ms_pMetaClass);
        if (!qIEntityCpntSettings::Serialize(s) || !s.Serialize(m_iGpnRootId, ""))
            return false;
        if (u >= 8 && !s.Serialize(m_oMinRadiusPicker, ""))
            return false;
        if (!s.Serialize(m_oMaxRadiusPicker, "") || !s.Serialize(m_oCenterLocator, ""))
            return false;
        if (u >= 12 && !s.Serialize(m_oForwardLocator, ""))
            return false;
        // Below minor 5 two more pickers lie at this place. They have no member, but must still be
        // read, or every later field would be read from the wrong position. When saving at such a
        // minor, two default pickers are written to fill the place.
        if (u < 5)
        {
            qCEntityCpntPicker oDropped;
            if (!s.Serialize(oDropped, "") || !s.Serialize(oDropped, ""))
                return false;
        }
        if (u >= 2 && !s.Serialize(m_bUseHeight, ""))
            return false;
        if (u >= 1 && (!s.Serialize(m_fHeightMax, "") || !s.Serialize(m_fHeightMin, "")))
            return false;
        if (u >= 3 && !s.Serialize(m_bIgnoreOwnEntity, ""))
            return false;
        if (u >= 14 && !s.Serialize(m_bTestLineOfSight, ""))
            return false;
        if (u >= 13 && !s.Serialize(m_bCenterDistance, ""))
            return false;
        if (u >= 4 && !s.Serialize(m_eDetectionType, ""))
            return false;
        if (u >= 6 && !s.Serialize(m_oAnglePicker, ""))
            return false;
        if (u >= 7 && !s.Serialize(m_oLengthPicker, ""))
            return false;
        if (u >= 9 && (!s.Serialize(m_fDistanceWeight, "") || !s.Serialize(m_fAngleWeight, "")))
            return false;
        if (u >= 10 && (!s.Serialize(m_oCenterPicker, "") || !s.Serialize(m_oForwardPicker, "")))
            return false;
        return u < 11
               || (qSTSerialize<qCTVector<qCTriBool>>::Serialize(s, m_vOrFlags, "")
                   && qSTSerialize<qCTVector<qCTriBool>>::Serialize(s, m_vAndFlags, ""));
    }();
    // A failed load may leave the flag lists half filled, and Init would hand them to the
    // traversers as filters, so both are emptied. The other fields keep what was read. A failed
    // save changes nothing, as the object is then the source.
    if (!bOk && !a_roSerializer.IsSaving())
    {
        m_vOrFlags.Clear();
        m_vAndFlags.Clear();
    }
    return bOk;
}

qIEntityCpnt* qCEntityCpntGpnDetectorSettings::NewCpnt() const { return new qCEntityCpntGpnDetector(*this); }

// ---------------------------------------------------------------- component

void qCEntityCpntGpnDetector::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// The test call is bound to this object's address, and Init hands it to the traversers, so they
// call back into this very instance.
qCEntityCpntGpnDetector::qCEntityCpntGpnDetector(qCEntityCpntGpnDetectorSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_oTestCall(this, &qCEntityCpntGpnDetector::DetectorTestGpn),
      m_roDetectorSettings(a_roSettings)
{
}

qCEntityCpntGpnDetector::~qCEntityCpntGpnDetector()
{
    // The casts give the braced list a single element type, which the loop needs because the five
    // traversers are of different classes.
    for (qIGpnTraverser* p : {static_cast<qIGpnTraverser*>(&m_oInCone), static_cast<qIGpnTraverser*>(&m_oInLine),
                              static_cast<qIGpnTraverser*>(&m_oAroundPos), static_cast<qIGpnTraverser*>(&m_oClosest),
                              static_cast<qIGpnTraverser*>(&m_oBestFacing)})
        p->Destroy();
    m_oLosRayCast.Destroy();
}

// The tree belongs to the scene context and is not owned here. Null means the scene has no such
// context.
qCLineOfSightOccluderNodeTree* qCEntityCpntGpnDetector::_FindLosTree(qCEntity& a_roEntity)
{
    qCLosSceneContext* const p = qCLosSceneContext::FindInScene(a_roEntity.m_pScene);
    return p ? &p->m_oOccluderNodeTree : nullptr;
}

bool qCEntityCpntGpnDetector::_IsBlocked(qCLosRayCastTraverser& a_roCast, qCVec3 const& a_vFrom, qCVec3 const& a_vTo)
{
    // The ray runs in the XZ plane and heights are dropped. The direction is the plain difference,
    // not normalised: from (1, 5, 2) to (4, 0, 6) gives origin (1, 2) and direction (3, 4).
    a_roCast.m_v2Origin = qCVec2(a_vFrom.m_fX, a_vFrom.m_fZ);
    a_roCast.m_v2Dir = qCVec2(a_vTo.m_fX - a_vFrom.m_fX, a_vTo.m_fZ - a_vFrom.m_fZ);
    // Has to follow the two assignments above, so that the cast works with this ray. The stop
    // point is not used, only whether the ray was stopped.
    a_roCast.UpdateAgent();
    qCVec2 vStop;
    return a_roCast.RayCast(vStop);
}

void qCEntityCpntGpnDetector::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    qCEntityCpntGpnDetectorSettings const& ro = m_roDetectorSettings;
    // All five are prepared, not just the chosen one, because the detection type is looked at only
    // on activation.
    for (qIGpnTraverser* p : {static_cast<qIGpnTraverser*>(&m_oInCone), static_cast<qIGpnTraverser*>(&m_oInLine),
                              static_cast<qIGpnTraverser*>(&m_oAroundPos), static_cast<qIGpnTraverser*>(&m_oClosest),
                              static_cast<qIGpnTraverser*>(&m_oBestFacing)})
    {
        p->m_oUserTest = m_oTestCall;
        p->SetOrFlags(ro.m_vOrFlags);
        p->SetAndFlags(ro.m_vAndFlags);
        p->m_bIgnoreRadius = ro.m_bCenterDistance;
    }
    // Without a tree the ray cast is left uninitialised, and DetectorTestGpn checks for its tree
    // before casting.
    if (qCLineOfSightOccluderNodeTree* const pTree = _FindLosTree(a_roEntity))
    {
        m_oLosRayCast.m_fSpreadAngle = 0.0f;
        m_oLosRayCast.Init(*pTree);
    }
}

void qCEntityCpntGpnDetector::Destroy()
{
    m_oLosRayCast.Destroy();
    // An empty test replaces the one set in Init, so no traverser keeps a call into this
    // component.
    for (qIGpnTraverser* p : {static_cast<qIGpnTraverser*>(&m_oInCone), static_cast<qIGpnTraverser*>(&m_oInLine),
                              static_cast<qIGpnTraverser*>(&m_oAroundPos), static_cast<qIGpnTraverser*>(&m_oClosest),
                              static_cast<qIGpnTraverser*>(&m_oBestFacing)})
        p->m_oUserTest = qCGpnTest();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntGpnDetector::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpntGpnDetectorSettings const& ro = m_roDetectorSettings;
    ro.m_oCenterLocator.SetupLocator(*m_pEntity, m_oCenterWorldLocator);
    ro.m_oForwardLocator.SetupLocator(*m_pEntity, m_oForwardWorldLocator);
    m_oCenterListener.Init(*m_pEntity, ro.m_oCenterPicker);
    m_oForwardListener.Init(*m_pEntity, ro.m_oForwardPicker);
    m_oMinRadiusListener.Init(*m_pEntity, ro.m_oMinRadiusPicker);
    m_oMaxRadiusListener.Init(*m_pEntity, ro.m_oMaxRadiusPicker);
    m_oAngleListener.Init(*m_pEntity, ro.m_oAnglePicker);
    m_oLengthListener.Init(*m_pEntity, ro.m_oLengthPicker);
}

void qCEntityCpntGpnDetector::Unlink()
{
    // Undoes Link: listeners first, then the locators, and the base last.
    for (qCEntityCpntValueListener* p : {&m_oCenterListener, &m_oForwardListener, &m_oMinRadiusListener, &m_oMaxRadiusListener,
                                          &m_oAngleListener, &m_oLengthListener})
        p->Destroy();
    m_oCenterWorldLocator.Destroy();
    m_oForwardWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

// The type comes from loaded data and may match no case. The null result then leaves the component
// active with no search bound.
qIGpnTraverser* qCEntityCpntGpnDetector::_SearchOfType(int a_iType)
{
    switch (a_iType)
    {
    case qSGpnDetectionType::AroundPosition: return &m_oAroundPos;
    case qSGpnDetectionType::InCone: return &m_oInCone;
    case qSGpnDetectionType::InLine: return &m_oInLine;
    case qSGpnDetectionType::Closest: return &m_oClosest;
    case qSGpnDetectionType::BestFacing: return &m_oBestFacing;
    default: return nullptr;
    }
}

void qCEntityCpntGpnDetector::InternActivate()
{
    // Without an entity, scene or context the component stays active but unbound, and its queries
    // add nothing.
    if (!m_pEntity || !m_pEntity->m_pScene)
        return;
    qCGpnSceneContext* const pFound = qCGpnSceneContext::FindInScene(m_pEntity->m_pScene);
    if (!pFound)
        return;
    qCGlobalPositioningNodeRoot* const pRoot = pFound->GetGpnRoot(static_cast<unsigned int>(m_roDetectorSettings.m_iGpnRootId));
    // GetGpnRoot never makes a root, so one must exist before the detector is activated, for
    // instance because a node was added under that id. Otherwise the component turns itself off
    // instead of waiting for the root.
    if (!pRoot)
    {
        AutoDeactivate();
        return;
    }
    // The type must not change while a search is bound: _Prepare branches on it again and would
    // fill another traverser than the one that runs.
    m_pBoundSearch = _SearchOfType(m_roDetectorSettings.m_eDetectionType);
    if (m_pBoundSearch)
        m_pBoundSearch->Init(*pRoot);
}

void qCEntityCpntGpnDetector::InternDeactivate()
{
    // The traverser lets go of the root here, and the null pointer makes later queries return at
    // once.
    if (m_pBoundSearch)
        m_pBoundSearch->Destroy();
    m_pBoundSearch = nullptr;
}

qCVec3 qCEntityCpntGpnDetector::GetDetectionCenter() const
{
    // A connected signal gives the centre directly and the locator is then ignored. Without one
    // the locator decides, and the picker's default value is not used.
    if (m_oCenterListener.m_pSignal)
        return m_oCenterListener.m_oValue.m_v3Value;
    qCMatrix4 m;
    qComputeCpntWorldMatrix(m_oCenterWorldLocator, m_bLinked, m_pEntity, m);
    return m.GetTranslation();
}

qCVec3 qCEntityCpntGpnDetector::GetForwardDirection() const
{
    if (m_oForwardListener.m_pSignal)
    {
        qCVec3 const v = m_oForwardListener.m_oValue.m_v3Value;
        float const fSq = v.GetSquareNorm();
        // The limit is on the squared length, so a signal vector shorter than about 0.0017 counts
        // as having no direction and falls through to the locator. Longer ones are normalised: (0,
        // 0, 2) has square 4 and becomes (0, 0, 1).
        if (fSq > 3e-6f)
            return v * (1.0f / std::sqrt(fSq));
    }
    qCMatrix4 m;
    qComputeCpntWorldMatrix(m_oForwardWorldLocator, m_bLinked, m_pEntity, m);
    // Row 2 serves as the facing axis. It is normalised because scaling in the matrix would change
    // its length, and a zero row gives UnitZ, so the result has unit length in either case.
    qCVec3 v = m.GetRow(2);
    float const fSq = v.GetSquareNorm();
    return fSq > 0.0f ? v * (1.0f / std::sqrt(fSq)) : qCVec3::UnitZ;
}

// Needs a bound search, which ComputeDetecteds checks first. Everything is loaded anew for each
// query, so a moved entity or a changed listener value counts from the next query on.
void qCEntityCpntGpnDetector::_Prepare()
{
    qCEntityCpntGpnDetectorSettings const& ro = m_roDetectorSettings;
    qIGpnTraverser& r = *m_pBoundSearch;
    r.m_v3Position = GetDetectionCenter();
    r.m_bHeightTest = ro.m_bUseHeight;
    r.m_fHeightMin = ro.m_fHeightMin;
    r.m_fHeightMax = ro.m_fHeightMax;
    float const fMin = m_oMinRadiusListener.m_oValue.m_fValue, fMax = m_oMaxRadiusListener.m_oValue.m_fValue;
    // The picker holds the full opening angle while the traversers take the angle to either side:
    // the default 1.5707964 (90 degrees) becomes 0.7853982 (45 degrees).
    float const fHalfAngle = m_oAngleListener.m_oValue.m_fValue * 0.5f;
    switch (ro.m_eDetectionType)
    {
    case qSGpnDetectionType::AroundPosition:
        m_oAroundPos.m_fRadiusMin = fMin;
        m_oAroundPos.m_fRadiusMax = fMax;
        break;
    case qSGpnDetectionType::InCone:
        m_oInCone.m_v3Direction = GetForwardDirection();
        m_oInCone.m_fDistanceMin = fMin;
        m_oInCone.m_fDistanceMax = fMax;
        m_oInCone.m_fHalfAngle = fHalfAngle;
        break;
    case qSGpnDetectionType::InLine:
        // The line starts at the centre: centre (1, 0, 2), forward (0, 0, 1) and length 3 end at
        // (1, 0, 5). The maximum radius serves as the width, and the minimum radius has no effect
        // for this type.
        m_oInLine.m_v3End = r.m_v3Position + GetForwardDirection() * m_oLengthListener.m_oValue.m_fValue;
        m_oInLine.m_fWidth = fMax;
        break;
    case qSGpnDetectionType::Closest: m_oClosest.m_fDistanceMax = fMax; break;
    case qSGpnDetectionType::BestFacing:
        m_oBestFacing.m_v3Direction = GetForwardDirection();
        m_oBestFacing.m_fDistanceMax = fMax;
        m_oBestFacing.m_fAngleMax = fHalfAngle;
        m_oBestFacing.m_fDistanceWeight = ro.m_fDistanceWeight;
        m_oBestFacing.m_fAngleWeight = ro.m_fAngleWeight;
        break;
    default: break;
    }
    // Comes last, once the common fields and those of the type are set, so that it sees the values
    // of this query.
    r.UpdateAgent();
}

void qCEntityCpntGpnDetector::ComputeDetecteds(qCTVector<qCGlobalPositioningNode const*>& a_rvOut, qCGpnTest* a_pTest)
{
    // The output list is left as it is here and is not emptied in any case, so a caller that wants
    // only this query's nodes empties it beforehand, as the auto detect does.
    if (!IsActivated() || !m_pBoundSearch)
        return;
    // Held only for the length of this query, since DetectorTestGpn has no other way to reach the
    // caller's test. That test must not query the same detector again: the inner query would reset
    // this pointer and reload the search that is still running.
    m_pUserTest = a_pTest;
    _Prepare();
    // These two types yield a single best node or none, the others a whole list. Comparing
    // addresses tells which base class the bound traverser has, which is what makes the casts
    // valid.
    if (m_pBoundSearch == &m_oClosest || m_pBoundSearch == &m_oBestFacing)
    {
        if (qCGlobalPositioningNode const* const p = static_cast<qCBestGpnTraverser*>(m_pBoundSearch)->GetBestGpn())
            a_rvOut.AddParam(p);
    }
    else
        static_cast<qCGpnTraverser*>(m_pBoundSearch)->GetAllGpn(a_rvOut);
    // Cleared so that a test living only as long as the caller's call is not kept.
    m_pUserTest = nullptr;
}

// Called by the traversers through m_oUserTest, and false rejects the node. The caller's test
// comes last and so sees only nodes that passed the checks of the settings. A missing or unset
// test accepts the node.
bool qCEntityCpntGpnDetector::DetectorTestGpn(qCGlobalPositioningNode const& a_roNode)
{
    qCEntityCpntGpnDetectorSettings const& ro = m_roDetectorSettings;
    if (ro.m_bIgnoreOwnEntity)
        if (qCEntityCpntGpn const* const p = qCEntityCpntGpn::FromGpn(a_roNode))
            if (p->GetEntity() == m_pEntity)
                return false;
    // Cast from the node towards the detection centre. With no occluder tree the check is skipped
    // and the node counts as visible.
    if (ro.m_bTestLineOfSight && m_oLosRayCast.m_pTree && _IsBlocked(m_oLosRayCast, a_roNode.m_v3Position, GetDetectionCenter()))
        return false;
    return !m_pUserTest || !m_pUserTest->IsSet() || m_pUserTest->Call(a_roNode);
}

void qCEntityCpntGpnDetector::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&) const
{
    if (m_roDetectorSettings.m_bDebugDraw)
        DebugDrawCommon(a_roRenderer, qColors::Blue);
}

void qCEntityCpntGpnDetector::DebugDrawCommon(qCImRenderer const& a_roRenderer, qCColor const& a_rcColor) const
{
    qCEntityCpntGpnDetectorSettings const& ro = m_roDetectorSettings;
    qCVec3 const vCentre = GetDetectionCenter();
    qCImDrawOpt const oOptions(a_rcColor);
    float const fMin = m_oMinRadiusListener.m_oValue.m_fValue, fMax = m_oMaxRadiusListener.m_oValue.m_fValue;
    float const fAngle = m_oAngleListener.m_oValue.m_fValue;
    // Draws the outline of the search at one height, so that the height range below can reuse it
    // for its two ends.
    auto const fDraw = [&](qCVec3 const& a_vAt) {
        switch (ro.m_eDetectionType)
        {
        case qSGpnDetectionType::AroundPosition:
        case qSGpnDetectionType::Closest:
            a_roRenderer.DrawCircleXZ(a_vAt, fMax, oOptions);
            // Only this type has its minimum radius drawn, and a radius of 0 would be just a
            // point.
            if (ro.m_eDetectionType == qSGpnDetectionType::AroundPosition && fMin > 0.0f)
                a_roRenderer.DrawCircleXZ(a_vAt, fMin, oOptions);
            break;
        case qSGpnDetectionType::InCone:
        case qSGpnDetectionType::BestFacing:
            // 2 pi less a hair: the stored full turn.
            if (fAngle >= 6.2821856f)
                a_roRenderer.DrawCircleXZ(a_vAt, fMax, oOptions);
            else
                a_roRenderer.DrawFlatYCone(a_vAt, GetForwardDirection(), a_rcColor, fMax, fAngle);
            break;
        case qSGpnDetectionType::InLine:
        {
            qCVec3 const vForward = GetForwardDirection();
            qCVec3 const vEnd = a_vAt + vForward * m_oLengthListener.m_oValue.m_fValue;
            // The forward vector turned by 90 degrees in the XZ plane and scaled to half the
            // width: forward (0, 0, 1) with width 2 gives (1, 0, 0), so the rectangle reaches 1 to
            // either side of the line.
            qCVec3 const vSide = qCVec3(vForward.m_fZ, 0.0f, -vForward.m_fX) * (fMax * 0.5f);
            a_roRenderer.DrawLine(a_vAt + vSide, vEnd + vSide, oOptions);
            a_roRenderer.DrawLine(vEnd + vSide, vEnd - vSide, oOptions);
            a_roRenderer.DrawLine(vEnd - vSide, a_vAt - vSide, oOptions);
            a_roRenderer.DrawLine(a_vAt - vSide, a_vAt + vSide, oOptions);
            break;
        }
        default: break;
        }
    };
    if (!ro.m_bUseHeight)
    {
        fDraw(vCentre);
        return;
    }
    // The height limits are relative to the centre: a centre at height 1 with limits -1 and 2 is
    // drawn at heights 0 and 3, joined by a vertical line.
    qCVec3 const vLow = vCentre + qCVec3(0.0f, ro.m_fHeightMin, 0.0f);
    qCVec3 const vHigh = vCentre + qCVec3(0.0f, ro.m_fHeightMax, 0.0f);
    fDraw(vLow);
    fDraw(vHigh);
    a_roRenderer.DrawLine(vLow, vHigh, oOptions);
}
