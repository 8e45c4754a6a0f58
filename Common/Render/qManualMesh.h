// Manual meshes: one graph node, one graphic object and one dynamic geometry
// holding one mesh whose vertices code rewrites in place (rings, arcs, arrows,
// lines, ribbons, fans), and the settings records data gives three of them.
// Builders check their arguments: a shape they cannot make is an empty mesh.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Serialization/qSerializable.h"

// Keeps a single mesh in the scene graph that code can reshape at will. Init must come first, as
// the builders return without effect while there is no buffer; after that, builds, Show and Hide
// may come in any order. The builders share one buffer, so each build replaces the previous shape.
// The settings records are plain data: the overloads that take one unpack it into the arguments of
// the full builder.
class qCBasic3dGraphNode;
class qCGraphic3dObject;
class qCMaterialOverride;
class qI3dGraphNode;

// Settings for an arc band with a straight border at each end, read by the BuildArcMeshWithBorder
// overload that takes the record.
class qCArcMeshWithBorderSettings : public qISerializable
{
    qDECLARE_CLASS(qCArcMeshWithBorderSettings, qISerializable, 207734536)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    // Also reads the record under its old misspelt name ("...Setttings").
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    // Radial thickness, half on each side of the radius: radius 5 and width 1 give edges at 4.5
    // and 5.5.
    float m_fArcWidth = 1.0f;
    // Share of the texture's V given to the arc band. With 0.25 the inner edge has v = 0.75 and
    // the outer edge v = 1; the borders use the range from 0 upwards.
    float m_fArcVLength = 0.25f;
    // Must lie between 0 and twice the arc's radius, or the mesh is built empty.
    float m_fBorderWidth = 1.0f;
    // Share of U given to each border. With 0.25 the first border spans 0 to 0.25, the arc 0.25 to
    // 0.75 and the last border 0.75 to 1.
    float m_fBorderULength = 0.25f;
    // Divisions of a whole turn; an arc takes its part of them plus one. An arc of 100 degrees
    // gets 64 x 100 / 360 = 17.8, cut to 17, so 18 segments.
    unsigned int m_uCircleDivCount = 64;
    qCColor m_Color = qColors::White;
};

// Settings for a closed flat ring, read by the BuildFlatCircleMesh overload that takes the record.
class qCFlatCircleMeshSettings : public qISerializable
{
    qDECLARE_CLASS(qCFlatCircleMeshSettings, qISerializable, 207734539)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    float m_fWidth = 1.0f;
    // Segments around the whole ring; zero builds an empty mesh.
    unsigned int m_uCircleDivCount = 64;
    // How often the texture repeats around the ring. With 2, u changes by 1 each half turn; with
    // 0, u stays 0 everywhere.
    unsigned int m_uMatCycleCount = 1;
    // Colour of the inner edge; the ring blends from it to m_ColorExt at the outer edge.
    qCColor m_ColorInt = qColors::White;
    qCColor m_ColorExt = qColors::White;
};

// Width and colour shared by the flat arrow, flat square and flat quad line builders.
class qCWidthColorMeshSettings : public qISerializable
{
    qDECLARE_CLASS(qCWidthColorMeshSettings, qISerializable, 207734544)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    float m_fWidth = 1.0f;
    qCColor m_Color = qColors::White;
};

// Owns its node and object as raw pointers and holds the buffer, mesh and geometry through
// resource pointers.
class qCManualMesh
{
    qDECLARE_VIRTUAL_CLASS(qCManualMesh, qCNullClass, 207734547)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

    // Past this many segments a shape is refused: its arrays would not be sane.
    static constexpr unsigned int c_uMaxSegments = 1u << 20;

    qCManualMesh() = default;
    // A copy would hold the same node and object, and both destructors would delete them.
    qCManualMesh(qCManualMesh const&) = delete;
    qCManualMesh& operator=(qCManualMesh const&) = delete;
    virtual ~qCManualMesh() { Destroy(); }

    // The node goes under the parent, hidden; the name is not used.
    void Init(qI3dGraphNode& a_roParent, qCTResourceRef<qCMaterial> const& a_rrMaterial, qCTStr<char> const& a_rsName,
              qCMaterialOverride const* a_pOverride);
    void Show();                            // boxes recomputed, then visible
    void Hide();
    void GeometryChange();                  // boxes, only while shown
    void Destroy();                         // a second call does nothing
    void ChangeMaterial(qCTResourceRef<qCMaterial> const& a_rrMaterial);
    void ChangeColor(qCColor const& a_cColor);   // positions, UVs and boxes stay

    // Angles here and in the arc builders are in radians, from +Z towards +X. The ring covers
    // radius - width / 2 to radius + width / 2.
    void BuildFlatCircleMesh(qCVec3 const& a_vCentre, float a_fRadius, float a_fWidth, unsigned int a_uDivisions,
                             float a_fStartAngle, float a_fUAngleLength, bool a_bClampU, float a_fVOffset,
                             qCColor const& a_cInner, qCColor const& a_cOuter);
    void BuildFlatCircleMesh(qCVec3 const& a_vCentre, float a_fRadius, qCFlatCircleMeshSettings const& a_roSettings);
    void BuildFlatCircleRadiusMinMaxMesh(qCVec3 const& a_vCentre, float a_fRadiusMin, float a_fRadiusMax,
                                         unsigned int a_uDivisions, float a_fStartAngle, float a_fUAngleLength,
                                         bool a_bClampU, float a_fVOffset, qCColor const& a_cInner,
                                         qCColor const& a_cOuter);
    void BuildFlatArcMesh(qCVec3 const& a_vCentre, float a_fRadius, float a_fStart, float a_fEnd, float a_fWidth,
                          unsigned int a_uDivisions, float a_fDirectionHint, float a_fUAngleLength, float a_fEndLength,
                          float a_fEndU, qCColor const& a_cColor);
    void BuildFlatArcRadiusMinMaxMesh(qCVec3 const& a_vCentre, float a_fRadiusMin, float a_fRadiusMax, float a_fStart,
                                      float a_fEnd, unsigned int a_uDivisions, float a_fDirectionHint,
                                      float a_fUAngleLength, float a_fEndLength, float a_fEndU, qCColor const& a_cColor);
    void BuildArcMeshWithBorder(qCVec3 const& a_vCentre, float a_fBorderStartRadius, float a_fRadius, float a_fStart,
                                float a_fEnd, float a_fArcWidth, float a_fArcVLength, float a_fBorderWidth,
                                float a_fBorderULength, unsigned int a_uDivisions, qCColor const& a_cColor);
    void BuildArcMeshWithBorder(qCVec3 const& a_vCentre, float a_fBorderStartRadius, float a_fRadius, float a_fStart,
                                float a_fEnd, qCArcMeshWithBorderSettings const& a_roSettings);
    // The shape reaches half a width beyond both points when the line is at least as long as it is
    // wide.
    void BuildFlatArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_cColor);
    void BuildFlatArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCWidthColorMeshSettings const& a_roSettings);
    void BuildFlatSimpleArrowMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth);
    void BuildFlatFadingLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, float a_fFadeLength,
                                 qCColor const& a_cColor, float a_fStartV, float a_fEndV);
    // Zone start and end are distances from the first point, not fractions of the line.
    void BuildFlatZoneLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, float a_fRamp,
                               float a_fZoneStart, float a_fZoneEnd, qCColor const& a_cColor, float a_fOutsideAlpha,
                               float a_fStartV, float a_fEndV);
    void BuildFlatQuadSquareMesh(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection, float a_fWidth,
                                 qCColor const& a_cColor);
    void BuildFlatQuadSquareMesh(qCVec3 const& a_vCentre, qCVec3 const& a_vDirection,
                                 qCWidthColorMeshSettings const& a_roSettings);
    void BuildFlatQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, qCColor const& a_cColor,
                               float a_fStartU, float a_fEndU);
    void BuildFlatQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, qCWidthColorMeshSettings const& a_roSettings,
                               float a_fStartU, float a_fEndU);
    void BuildQuadLineMesh(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fWidth, float a_fStartV, float a_fEndV);
    void BuildFlatSplineMesh(qCVec3 a_vFrom, qCVec3 a_vTo, float a_fWidth, float a_fHeight, float a_fTangent,
                             float a_fProgress, float a_fULength, float a_fStep, qCColor const& a_cColor);
    void BuildFlatLineRubanMesh(qCTVector<qCVec3> const& a_rvPoints, float a_fWidth, float a_fULength,
                                qCColor const& a_cColor, bool a_bSwapUv);
    // Points are X and Z offsets around the local origin, in order around the rim.
    void BuildLosMesh(qCTVector<qCVec2> const& a_rvPoints, float a_fRange, qCColor const& a_cColor);

    qSTriangleMesh* GrabTriangleMesh() const;   // null before Init

    // Created by Init and deleted by Destroy; null outside that span.
    qCBasic3dGraphNode* m_pNode = nullptr;
    qCGraphic3dObject* m_pObject = nullptr;
    qCTResourcePtr<qCMeshBuffer> m_pMeshBuffer;
    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTResourcePtr<qCMesh> m_pMesh;

private:
    // A non-null result must be matched by one _End.
    qSTriangleMesh* _Begin();               // locks; null before Init
    void _End();                            // unlocks, then GeometryChange
};
