// The general engine's side of one game-engine scene leaf: the graph node that
// mirrors the leaf, and for nodes that carry geometry one graphic object per
// converted model with its overrides, colour and light configuration. Made and
// destroyed by the bridge on the main thread only; the leaf keeps a pointer.
//
// Kinds: plain leaves (lights, hot spots, branches) get the leaf data, every
// game-engine node the node data, spawn nodes a node data that takes no model,
// animated nodes and animated clones the animated data with its bones map.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Kernel/qColor.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

class CAnimatedNode;
class CNode;
class qCGraphic3dObject;
class qCMaterial;
class qCMaterialOverride;
class qCRenderLightConfig;
class qCVec4ShaderParam;

extern unsigned int g_uDebugNum;  // every leaf data made takes the next number

class qCZ4BridgeLeafAdditionnalData : public qCZ4LeafAdditionnalData
{
public:
    static constexpr unsigned int c_uNoBone = 255;

    qCZ4BridgeLeafAdditionnalData();
    // The graph node's children belong to other leaves' data: they are let
    // go, never destroyed; the node leaves its parent.
    ~qCZ4BridgeLeafAdditionnalData() override;
    void Clean() override;  // children detached, the node's objects destroyed

    qCBasic3dGraphNode m_oNode;        // identity, unit scale, at the origin
    unsigned int m_uBoneIndex = c_uNoBone;
    bool m_bVisible = true;            // the last visibility applied
    unsigned int m_uDebugNum = 0;
};

class qCZ4NodeAdditionnalData : public qCZ4BridgeLeafAdditionnalData
{
public:
    static constexpr unsigned int c_uLightCount = 3;
    static constexpr unsigned int c_uNotFound = 0xFFFFFFFF;

    qCZ4NodeAdditionnalData() = default;
    ~qCZ4NodeAdditionnalData() override;
    void Clean() override;  // and every model's entries, and the background answer

    // Null or known models are ignored. A new graphic object hung on the node,
    // visible, and per sub-mesh one override.
    virtual void AddGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel);
    virtual void RemoveGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel);  // all its entries
    virtual void SetVisibleGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel, bool a_bVisible);

    unsigned int FindModel(qCGeometry const* a_pModel) const;  // its index, or c_uNotFound

    // Each model's colour from the owner's geometry of the same index (its
    // bytes / 255), and each sub-mesh's object colour: that colour times the
    // mesh material's own "u_objectColor" when it has one. Clones keep theirs.
    void UpdateColors();
    // The same for an owner and class id the caller already holds (the play
    // state's copy has both in hand for every node it visits).
    void _UpdateColors(CNode const& a_roOwner, unsigned int a_uClassId);

    // Seven lists, one entry per model in the order added. The overrides and
    // the light configurations are held by address: the graphic object's
    // override set borrows them, so they must never move.
    qCTVector<qCGraphic3dObject*> m_vpGraphicObjects;           // owned
    qCTVector<qCTResourcePtr<qCGeometry>> m_vpModels;
    qCTVector<qCTVector<qCMaterialOverride*>> m_vvpOverrides;   // owned; one per sub-mesh
    qCTVector<qCRenderLightConfig*> m_vpLightConfigs;           // owned
    qCTVector<qCColor> m_vColors;
    qCTVector<qCTVector<qCVec4ShaderParam*>> m_vvpColorParams;  // each override's object colour
    qCTVector<bool> m_vbVisible;
    // Per model and sub-mesh, beside its colour parameter: the mesh
    // material's own object colour as last found. The colours are refreshed
    // every frame; the lookup is made again only when the mesh's material or
    // the layout of that material's parameters changed.
    struct SColorSource
    {
        qCVec4ShaderParam* m_pParam = nullptr;   // the override's, as in the colour parameters
        qCMaterial const* m_pMaterial = nullptr;
        uint64_t m_uLayout = 0;
        qCVec4ShaderParam const* m_pOwn = nullptr;
    };
    qCTVector<qCTVector<SColorSource>> m_vvColorSources;
    unsigned int m_uShownModels = 0;   // models whose object hangs on the node
    bool m_bBackgroundKnown = false;
    bool m_bBackground = false;

protected:
    // The model's entries appended around the object made for it, which the
    // node takes; with colour parameters or not, and room for that many lights.
    void _AddModel(qCTResourcePtr<qCGeometry> const& a_rpModel, qCGraphic3dObject* a_pObject, bool a_bColorParams,
                   unsigned int a_uLights);
    void _DestroyModel(unsigned int a_uIndex);  // the object, overrides and light configuration
    // The material's own "u_objectColor" (null without one), with what it was found in.
    static void _FindOwnColor(qCMaterial const* a_pMaterial, SColorSource& a_roSource);
};

// Characters: skinned models are posed from the game engine's bones, which
// the bones map ties to the model's skeleton by name. They take no object
// colour and are lit by many lights.
class qCZ4AnimNodeAdditionnalData : public qCZ4NodeAdditionnalData
{
public:
    static constexpr unsigned int c_uAnimLightCount = 128;
    static constexpr unsigned int c_uNoBoneMatch = 0xFFFFFFFF;  // a bone no skeleton bone matches

    void AddGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel) override;

    // The pose sized to the first model's skeleton, one map entry per bone of
    // the game-engine node in its order; nothing without such a skeleton.
    void UpdateBonesMap(CAnimatedNode const& a_roNode);
    // The first skeleton bone that starts with the name: its whole name when
    // the name holds a colon, else the text after its last colon.
    static unsigned int FindBoneIndex(qCTStr<char> const& a_rsName, qCSkeleton const& a_roSkeleton);
    // The name in a game-engine bone record (null: none, an empty name); a
    // record holds 33 characters at most, whatever follows them.
    static qCTStr<char> GetBoneRecordName(char const* a_pRecord);

    qCWorldAnimPose m_oWorldPose;
    qCTVector<unsigned int> m_vuBonesMap;
    bool m_bBonesMapOutOfDate = true;
};

// Spawn nodes are drawn by their pool, never through models of their own.
class qCZ4SpawnNodeAdditionnalData : public qCZ4NodeAdditionnalData
{
public:
    void AddGraphicObject(qCTResourcePtr<qCGeometry> const&) override {}
};
