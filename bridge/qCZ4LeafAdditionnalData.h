// The general engine's side of one game-engine scene leaf: the graph node that
// mirrors the leaf, and for nodes that carry geometry one graphic object per
// converted model with its overrides, colour and light configuration. Made and
// destroyed by the bridge on the main thread only; the leaf keeps a pointer.
//
// Kinds: plain leaves (lights, hot spots, branches) get the leaf data, every
// game-engine node the node data, spawn nodes a node data that takes no model,
// animated nodes and animated clones the animated data with its bones map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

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

// Laid out for the play state's per-frame copy, which reads of an unchanged
// leaf the node's world matrix, its flags and what follows them: the data is
// aligned on a cache line and the node placed so that its world matrix fills
// the third line and its flags open the fourth, where the per-frame fields of
// this data and of the node data sit (the node data's colour run follows).
class alignas(64) qCZ4BridgeLeafAdditionnalData : public qCZ4LeafAdditionnalData
{
public:
    static constexpr unsigned int c_uNoBone = 255;

    qCZ4BridgeLeafAdditionnalData();
    // The graph node's children belong to other leaves' data: they are let
    // go, never destroyed; the node leaves its parent.
    ~qCZ4BridgeLeafAdditionnalData() override;
    void Clean() override;  // children detached, the node's objects destroyed

    // Every kind's data is cut from shared slabs one after another in the
    // order made, which is the order the copy walks them; a freed block goes
    // back to the blocks of its size. Main thread only, as the data is.
    static void* operator new(size_t a_sSize);
    static void* operator new(size_t a_sSize, std::align_val_t);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t);

    unsigned int m_uDebugNum = 0;
    alignas(32) qCBasic3dGraphNode m_oNode;   // identity, unit scale, at the origin
    unsigned int m_uBoneIndex = c_uNoBone;
    bool m_bVisible = true;            // the last visibility applied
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
    // Every object colour is written.
    void UpdateColors();
    // The same for an owner and class id the caller already holds (the play
    // state's copy has both in hand for every node it visits). With
    // a_bChangedOnly, an object colour equal to the one this data last wrote
    // is left alone: only this data writes its overrides' colours, and the
    // parameters lie apart from the data, a cache miss each.
    void _UpdateColors(CNode const& a_roOwner, unsigned int a_uClassId, bool a_bChangedOnly = false);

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
        qCColor m_oWritten;                      // what the parameter was last given
    };
    // What the colour refresh reads, in one run of 48-byte cells in model
    // order: each model's head (its colour, the model, how many of its meshes
    // have a colour source) followed by one cell per such mesh. A node of one
    // model with one mesh holds its run in the data, in the two lines after
    // the per-frame fields.
    struct SModelHead
    {
        qCColor m_oColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        qCGeometry const* m_pModel = nullptr;   // held by the model list
        unsigned int m_uSources = 0;
    };
    union SColorCell
    {
        SColorCell() : m_oSource() {}
        SModelHead m_oHead;
        SColorSource m_oSource;
    };
    static_assert(sizeof(SColorCell) == 48, "a head and a source in two cache lines");

    // Each model's colour, kept in its head cell: a list's operations over it.
    class CModelColors
    {
    public:
        explicit CModelColors(qCZ4NodeAdditionnalData& a_roOwner) : m_roOwner(a_roOwner) {}
        CModelColors(CModelColors const&) = delete;
        CModelColors& operator=(CModelColors const&) = delete;
        unsigned int GetLength() const { return m_roOwner.m_vpModels.GetLength(); }
        qCColor& operator[](unsigned int a_uModel) { return m_roOwner._Head(a_uModel).m_oColor; }
        qCColor const& operator[](unsigned int a_uModel) const { return m_roOwner._Head(a_uModel).m_oColor; }

    private:
        qCZ4NodeAdditionnalData& m_roOwner;
    };

    // The per-frame fields first: they share the line that the node's flags open.
    bool m_bBackgroundKnown = false;
    bool m_bBackground = false;
    unsigned int m_uShownModels = 0;   // models whose object hangs on the node
    unsigned int m_uCells = 0;         // in the colour run; none without models

protected:
    static constexpr unsigned int c_uInlineCells = 2;
    // The colour run when it fits here: the line after the per-frame fields.
    alignas(64) SColorCell m_aCells[c_uInlineCells];

public:
    bool HasModels() const { return m_uCells != 0; }
    SColorCell* _Cells() { return m_uCells <= c_uInlineCells ? m_aCells : m_vMoreCells.GetData(); }

    // Six lists, one entry per model in the order added, and the colours. The
    // overrides and the light configurations are held by address: the
    // graphic object's override set borrows them, so they must never move.
    qCTVector<qCGraphic3dObject*> m_vpGraphicObjects;           // owned
    qCTVector<qCTResourcePtr<qCGeometry>> m_vpModels;
    qCTVector<qCTVector<qCMaterialOverride*>> m_vvpOverrides;   // owned; one per sub-mesh
    qCTVector<qCRenderLightConfig*> m_vpLightConfigs;           // owned
    CModelColors m_vColors{*this};
    qCTVector<qCTVector<qCVec4ShaderParam*>> m_vvpColorParams;  // each override's object colour
    qCTVector<bool> m_vbVisible;

protected:
    SModelHead& _Head(unsigned int a_uModel);   // the model's head cell
    // The run after a change, in the data when it fits, else in its own block.
    void _StoreCells(qCTVector<SColorCell> const& a_rvCells);

    qCTVector<SColorCell> m_vMoreCells;   // the run when longer than the data holds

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
