// The positioning-node detector: answers on demand which nodes of one root
// its entity perceives, through the one search of its detection type, with a
// height band, flag filters, an optional line-of-sight test and the rule that
// an entity does not detect itself. It keeps no result and has no update of
// its own; a call allocates nothing but the growth of the caller's vector.
// Main thread only.
#pragma once

#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Math/qLineOfSight.h"
#include "Common/Math/qTriBool.h"

class qCColor;

struct qSGpnDetectionType
{
    enum EType : int
    {
        AroundPosition = 0,
        InCone = 1,
        InLine = 2,
        Closest = 3,
        BestFacing = 4,
        Count = 5
    };
    static qCTStr<char> GetLabel(int a_iValue);         // empty outside the five
};

class qCEntityCpntGpnDetectorSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntGpnDetectorSettings, qIEntityCpntSettings, 232213736)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 14;

    qCEntityCpntGpnDetectorSettings();

    // Root id; min radius (>= 8); max radius; centre locator; forward locator
    // (>= 12); [two dropped pickers < 5]; use height (>= 2); height max, min
    // (>= 1); ignore own (>= 3); test line of sight (>= 14); centre distance
    // (>= 13); type (>= 4); angle (>= 6); length (>= 7); weights (>= 9);
    // centre and forward pickers (>= 10); or, and flags (>= 11). A failed load
    // keeps no flag filter.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;

    int m_iGpnRootId = 0;
    int m_eDetectionType = qSGpnDetectionType::AroundPosition;   // stored as read: others bind nothing
    qCTVector<qCTriBool> m_vOrFlags;
    qCTVector<qCTriBool> m_vAndFlags;
    qCEntityCpntValuePicker m_oMinRadiusPicker;
    qCEntityCpntValuePicker m_oMaxRadiusPicker;
    qCEntityCpntValuePicker m_oAnglePicker;
    qCEntityCpntValuePicker m_oLengthPicker;
    float m_fDistanceWeight = 1.0f;
    float m_fAngleWeight = 1.0f;
    bool m_bUseHeight = false;
    float m_fHeightMax = 1.5f;
    float m_fHeightMin = -0.5f;
    bool m_bIgnoreOwnEntity = true;
    bool m_bTestLineOfSight = false;
    bool m_bCenterDistance = false;
    qC3dGraphicObjectCpntLocator m_oCenterLocator;
    qC3dGraphicObjectCpntLocator m_oForwardLocator;
    qCEntityCpntValuePicker m_oCenterPicker;
    qCEntityCpntValuePicker m_oForwardPicker;
};

class qCEntityCpntGpnDetector : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGpnDetector, qIEntityCpnt, 232213733)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntGpnDetector(qCEntityCpntGpnDetectorSettings const& a_roSettings);
    ~qCEntityCpntGpnDetector() override;

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void InternActivate() override;
    void InternDeactivate() override;
    // Own entity, then the ray from the node to the centre, then the caller's test.
    virtual bool DetectorTestGpn(qCGlobalPositioningNode const& a_roNode);

    // Appends (never clears); nothing unless active with a bound search. The test may be null.
    void ComputeDetecteds(qCTVector<qCGlobalPositioningNode const*>& a_rvOut, qCGpnTest* a_pTest);
    qCVec3 GetDetectionCenter() const;
    qCVec3 GetForwardDirection() const;                 // unit length
    // The detection shape at the centre, or at both band heights joined by a vertical line.
    void DebugDrawCommon(qCImRenderer const& a_roRenderer, qCColor const& a_rcColor) const;

    qCEntityCpntGpnDetectorSettings const& GetDetectorSettings() const { return m_roDetectorSettings; }
    qIGpnTraverser* GetBoundSearch() const { return m_pBoundSearch; }

    qCGpnTest m_oTestCall;
    qCGpnTest* m_pUserTest = nullptr;
    qCGpnInConeTraverser m_oInCone;
    qCGpnInLineTraverser m_oInLine;
    qCGpnAroundPosTraverser m_oAroundPos;
    qCClosestGpnTraverser m_oClosest;
    qCBestFacingGpnTraverser m_oBestFacing;
    qCLosRayCastTraverser m_oLosRayCast;
    qCWorldLocator m_oCenterWorldLocator;
    qCWorldLocator m_oForwardWorldLocator;
    qCEntityCpntValueListener m_oCenterListener;
    qCEntityCpntValueListener m_oForwardListener;
    qCEntityCpntValueListener m_oMinRadiusListener;
    qCEntityCpntValueListener m_oMaxRadiusListener;
    qCEntityCpntValueListener m_oAngleListener;
    qCEntityCpntValueListener m_oLengthListener;

protected:
    // The line-of-sight context of the entity's scene (by kind), or null.
    static qCLineOfSightOccluderNodeTree* _FindLosTree(qCEntity& a_roEntity);
    bool _IsBlocked(qCLosRayCastTraverser& a_roCast, qCVec3 const& a_vFrom, qCVec3 const& a_vTo);

private:
    qIGpnTraverser* _SearchOfType(int a_iType);
    void _Prepare();

    qCEntityCpntGpnDetectorSettings const& m_roDetectorSettings;
    qIGpnTraverser* m_pBoundSearch = nullptr;
};
