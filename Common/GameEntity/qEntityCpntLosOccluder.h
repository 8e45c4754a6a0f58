// The line-of-sight occluder component: places a 2D outline (a rectangle, or
// a circle that blocks nothing) at its entity's position and heading in the
// ground plane and keeps its segments in the scene's line-of-sight tree, set
// once at activation or moved every fixed step. Main thread only.
#pragma once

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Math/qEdgeMesh2d.h"
#include "Common/Math/qLineOfSight.h"
#include "Common/Math/qMatrix2.h"

struct qSLosOccluderShape
{
    enum EType : int
    {
        Circle = 0,
        Rectangle = 1,
        Count = 2
    };
    static qCTStr<char> GetLabel(unsigned int a_uValue);    // empty outside the two
};

class qCEntityCpntLosOccluderSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntLosOccluderSettings, qIEntityCpntSettings, 263639467)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntLosOccluderSettings();
    qCEntityCpntLosOccluderSettings(qCEntityCpntLosOccluderSettings const&) = delete;
    qCEntityCpntLosOccluderSettings& operator=(qCEntityCpntLosOccluderSettings const&) = delete;

    // Dynamic (>= 1), shape, circle radius, circle segments, rectangle size, locator.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 500; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;     // the outline rebuilt

    // Empties the outline, then the rectangle, or the circle (no edge); other shapes leave it empty.
    void UpdateMesh();

    qC3dGraphicObjectCpntLocator m_oLocator;
    bool m_bDynamic = false;
    int m_eShape = qSLosOccluderShape::Circle;                  // stored as read
    float m_fCircleRadius = 1.0f;
    unsigned int m_uCircleSegments = 8;
    qCVec2 m_v2RectangleSize = qCVec2(1.0f, 1.0f);
    qC2dEdgeMesh m_oEdgeMesh;                                   // shared by the components
};

class qCEntityCpntLosOccluder : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntLosOccluder, qIEntityCpnt, 263639471)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iStepPriority = 100;

    explicit qCEntityCpntLosOccluder(qCEntityCpntLosOccluderSettings const& a_roSettings);
    ~qCEntityCpntLosOccluder() override = default;

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    void StepUpdate(qSTime const&) override;
    void InternActivate() override;
    void InternDeactivate() override;

    // Local X to the side, local Y along the entity's facing in X and Z; pitch and roll ignored.
    void _ComputeMatrix2(qCMatrix2& a_roOut) const;

    qCWorldLocator m_oWorldLocator;
    qCLineOfSightOccluder m_oOccluder;

private:
    qCEntityCpntLosOccluderSettings const& m_roOccluderSettings;
    bool m_bStepJoined = false;
};
