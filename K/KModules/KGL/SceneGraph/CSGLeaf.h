// The leaf (11, 8): a movable that sits in the scene tree (parent, next
// sibling, flags, bone, render stamp, the host's mirror data). It reports
// its attachment and its destruction to the host, and brings its world
// matrix up to date when its frame or a forced parent asks.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

class CSGBranch;
class IAccumulator;

// The host's mirror data of a leaf opens with the pointer back to the leaf;
// the host's record derives from it. The leaf never frees it: the host
// cleans and destroys it when told the leaf is destroyed.
struct qCZ4LeafAdditionnalData
{
    qCZ4LeafAdditionnalData() = default;
    qCZ4LeafAdditionnalData(qCZ4LeafAdditionnalData const&) = delete;
    qCZ4LeafAdditionnalData& operator=(qCZ4LeafAdditionnalData const&) = delete;
    virtual ~qCZ4LeafAdditionnalData() = default;
    virtual void Clean() {}  // lets go of what the host hung on the data

    CSGLeaf* m_pLeaf = nullptr;
};

class CSGLeaf : public CSGMovable, public CSBaseNode<CSGLeaf*>
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 8);
    static constexpr uint8_t c_u8NoBone = 255;  // hangs from the parent itself
    // Deeper parent chains are refused at load: the tree's walks recurse.
    static constexpr uint32_t c_u32MaxDepth = 256;

    enum ENodeFlag : uint32_t
    {
        eFlagAutoUpdatable = 0x001,
        eFlagClockHeld = 0x002,
        eFlagHidden = 0x004,
        eFlagHotSpot = 0x008,
        eFlagExtractionMode = 0x030,  // a CNode's, 0 to 3
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGMovable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // bone 255, no parent, reported; child frames detached
    unsigned GetClassID() const override { return 8; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    // The movable, then parent, flags, bone, next sibling (references of
    // their kinds, else the load fails); the stamp becomes 0.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // frame linked, attachment reported
    unsigned GetSerializationFlags() const override { return 2; }
    void ForceWorldMatrixUpdate() override;
    void ChildWorldMatrixUpdate(CSGLeaf* a_pChild) override;

    virtual void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime);  // stamps unless hidden
    virtual CSGLeaf* GetKlusterListHead() { return nullptr; }
    virtual void SetAutoUpdatable(bool a_bOn);
    virtual unsigned GetHotSpots(CSGLeaf**, unsigned) { return 0; }
    virtual bool UpdateSceneGraph(bool a_bForce);  // whether the world matrix was recomputed
    virtual int GetSectorNumber() const;  // the parent's; -2 without one
    virtual bool IsBranch() const { return false; }
    virtual bool IsCNode() const { return false; }

    // Recomputes the world matrix when forced or when the frame is marked
    // (subtree flag 0x04); clears the frame's 0x01 and 0x04. Answers whether
    // it did.
    bool InternalUpdateWorldMatrix(bool a_bForce);
    void SetAdditionnalData(qCZ4LeafAdditionnalData* a_pData);  // the data points back to the leaf
    bool IsHidden() const { return (m_ui32Flags & eFlagHidden) != 0; }

    CSGBranch* m_pParent = nullptr;
    uint32_t m_ui32Flags = 0;
    uint8_t m_ui8BoneIndex = c_u8NoBone;
    uint16_t m_ui16LastRenderFrame = 0;  // 0: never extracted
    qCZ4LeafAdditionnalData* m_pAdditionnalData = nullptr;
    uint8_t m_bSyncNeeded = 1;

protected:
    // The world matrix from the local one and the parent's (through the
    // parent's bone when it has one posed).
    void ComposeWorldMatrix();
};
