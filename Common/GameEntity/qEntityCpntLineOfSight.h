// Line of sight of entities: the scene context that owns the scene's tree of
// occluder segments, and the component that computes the ground an entity
// sees within a radius, walled by those segments, and shows it as a flat fan
// under the entity's node. Its vectors are members kept from update to
// update (emptied, not freed). Main thread only.
#pragma once

#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Math/qBox2.h"
#include "Common/Math/qLineOfSight.h"
#include "Common/Render/qManualMesh.h"

class qCGameScene;

class qCLosSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCLosSceneContext, qIGameSceneContext, 263644522)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iDebugDrawFlag = 263644522;

    qCLosSceneContext();                                // root box (-1000, -1000) to (1000, 1000)
    ~qCLosSceneContext() override = default;

    void AddToScene(qIGameScene& a_roScene) override;   // registers "Line Of Sight" unless registered
    void RemoveFromScene(qIGameScene& a_roScene) override { qIGameSceneContext::RemoveFromScene(a_roScene); }
    void PreGameUpdate(qSTime const& a_roTime) override;
    void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const override {}

    void SetLosOccluderRootBox(qCBox2 const& a_oBox);
    // The scene's context of this class or a derived one, or null.
    static qCLosSceneContext* FindInScene(qIGameScene const* a_pScene);

    qCLineOfSightOccluderNodeTree m_oOccluderNodeTree;
    qCBox2 m_oOccluderRootBox;
};

class qCEntityCpntLineOfSightSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntLineOfSightSettings, qIEntityCpntSettings, 263659645)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntLineOfSightSettings();
    ~qCEntityCpntLineOfSightSettings() override { m_rrMaterial.Unload(); }

    // Use tree (>= 3); [a dropped float < 5]; spread (>= 1); each frame (>= 4);
    // material (>= 2); radius picker (>= 5); locator (>= 6).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 500; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;     // the material loaded
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    qC3dGraphicObjectCpntLocator const& Ui_GetLocatorSettings() const { return m_oLocator; }
    void Ui_SetLocatorSettings(qC3dGraphicObjectCpntLocator const&) {}

    bool m_bUseRayCastTree = false;
    qCEntityCpntValuePicker m_oRadiusPicker;
    bool m_bUpdateEachFrame = false;
    float m_fSpreadAngle = 0.0001f;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qC3dGraphicObjectCpntLocator m_oLocator;
};

class qCEntityCpntLineOfSight : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntLineOfSight, qIEntityCpnt, 263659647)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPostUpdatePriority = 90;

    explicit qCEntityCpntLineOfSight(qCEntityCpntLineOfSightSettings const& a_roSettings);
    ~qCEntityCpntLineOfSight() override;

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void PostUpdate(qSTime const&) override { _UpdateLos(); }
    void InternActivate() override;
    void InternDeactivate() override;

    qCTVector<qCVec2> const& GetLosPolygon() const { return m_vLosPolygon; }

    qCEntityCpntValueListener m_oRadiusListener;
    qCLosSegmentInRangeTraverser m_oSegmentTraverser;
    qCTVector<qCLosSegment> m_vSegments;
    qCTVector<qCVec2> m_vVertices;
    qCLosRayCastTraverser m_oRayCast;
    qCTVector<qCVec2> m_vLosPolygon;                    // relative to the eye, in X and Z
    // Scratch of the update, kept with its blocks: the points with their sort
    // keys (angles, or coordinates for finding repeated ends).
    struct qSLosKeyed
    {
        float m_fKey0, m_fKey1;
        unsigned int m_uIndex;
        qCVec2 m_v2Point;
    };
    qCTVector<qSLosKeyed> m_vKeyed;
    qCTVector<unsigned char> m_vKeep;
    qCBasic3dGraphNode m_oMeshNode;
    qCManualMesh m_oManualMesh;
    qCWorldLocator m_oWorldLocator;

    void _UpdateLos();
    // The casts toward a point relative to the eye: through the tree, or
    // against the segments in range.
    void _ComputeLosToVertexWithTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fRadius);
    void _ComputeLosToVertexWithoutTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fRadius);
    // The same with the length of a_v given: a corner is exactly sqrt(2) R
    // away, which its rounded vector's own length may miss by a unit.
    void _CastWithTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fLength, float a_fRadius);
    void _CastWithoutTraverser(qCVec2 const& a_vEye, qCVec2 const& a_v, float a_fLength, float a_fRadius);

private:
    void _OnLosRadiusChange(qCEntityValueUnion const&) { _UpdateLos(); }
    void _ListDistinctEnds();
    void _SortPolygonByAngle();
    qCVec3 _ComputeEye() const;

    qCEntityCpntLineOfSightSettings const& m_roLosSettings;
    bool m_bPostUpdateJoined = false;
};
