// Node effects: scene-graph nodes that carry a visual effect (particles and
// the like) which the host draws through mirror entities. INodeFx (11, 20) is
// the abstract base with the entity contract the host's update asks; the
// particle node (11, 19) keeps emitters and emission points and makes,
// switches and places their entities through the host. Nothing here draws.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

class qCSpawnable;
struct LpPrtAdvPointList;
struct LpPrtStdEmitter;
struct SKMirrorEntitySettings;

class INodeFx : public CNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 20);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override = 0;

    virtual bool HasEntity() const { return false; }
    virtual bool HasEntity(qCSpawnable const*) const { return false; }
    virtual CVector3 GetEntityPos(qCSpawnable const*) const { return CVector3(); }
    virtual CVector3 GetEntityDir(qCSpawnable const*) const { return CVector3(); }
    virtual void CreateEntity(CVector3 const&, CVector3 const&) {}
    virtual void RemoveEntity(qCSpawnable const*) {}

    // Hidden: nothing. Else the geometries (stamped when one was handed over),
    // then every child in sibling order.
    void NodeFxBasicUpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime);
};

class CParticlesNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 19);
    static constexpr unsigned c_uMaxPoints = 64;
    static constexpr uint32_t c_u32PointListKind = 3;
    static constexpr int32_t c_i32PointListCode = 0x1000006;  // the emitter's point-list property
    static constexpr uint32_t c_u32NoIndex = 0xFFFFFFFFu;

    enum EParticleFlag : uint32_t
    {
        eFlagImpulse = 0x080,
        eFlagEmitting = 0x100,
        eFlagKeepSphere = 0x400,
        eFlagChanged = 0x800,
        eFlagPerFramePoints = 0x2000,
        eFlagRunsInPause = 0x10000,
    };

    CParticlesNodeFx() = default;
    ~CParticlesNodeFx() override;  // the points and the entity list; entities are the host's

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 19; }
    // The node's, then emitter and property forgotten, every entity despawned
    // and the points freed; a failed creation stays failed.
    void Destroy() override;
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the particle part only
    // The node, then the particle part; a point list's arrays are owned from
    // here. A failed load keeps no array.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    // The per-frame reset, then the particle time step; extracts nothing.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;

    bool HasEntity() const override { return !m_Entities.empty(); }
    bool HasEntity(qCSpawnable const* a_pEntity) const override;
    CVector3 GetEntityPos(qCSpawnable const* a_pEntity) const override;  // zero for an entity not listed
    CVector3 GetEntityDir(qCSpawnable const* a_pEntity) const override;  // zero for an entity not listed
    void CreateEntity(CVector3 const& a_vPosition, CVector3 const& a_vDirection) override;
    void RemoveEntity(qCSpawnable const* a_pEntity) override;  // the slot kept, null

    // Null without the bridge's settings object or for a node without model
    // or name.
    virtual SKMirrorEntitySettings const* GetMirrorEntitySettings();
    virtual void AskEntityImpulse();  // missing entities made first

    void ActivateEmitter(bool a_bOn);
    void AddPointToList(CVector3 const* a_pPosition, CVector3 const* a_pDirection);  // local space
    void StopAllEntities();
    void KillParticlesStillAlive() {}
    // The per-frame reset: entities at or above the point count deactivated
    // through the host from the last down, the point count back to the saved
    // count, the node marked changed.
    void PerFrameReset();
    uint8_t GetSavedPointCount() const;  // the saved count within 0..64
    // Copies min(count, max) points of the emitter's point-list block into
    // the arrays present; 0xFFFFFFFF when one was, else 0.
    uint32_t GetPointListLocalPositionAndDirection(CVector3* a_pPositions, unsigned a_uMaxPositions,
                                                   CVector3* a_pDirections, unsigned a_uMaxDirections) const;
    // min(count, max) points in world space, directions only rotated.
    uint32_t GetPointListWorldPositionAndDirection(CVector3* a_pPositions, unsigned a_uMax,
                                                   CVector3* a_pDirections) const;
    uint32_t GetEntityIndex(qCSpawnable const* a_pEntity) const;  // 0xFFFFFFFF when not listed
    bool IsPointList() const { return m_ui32EmitterKind == c_u32PointListKind; }

    float m_fParticleTimeStep = 0.0f;
    uint32_t m_ui32SettingWord1 = 0;
    CVector3 m_avUnused[2];
    uint8_t m_ui8PointCount = 0;
    uint8_t m_ui8SettingByte = 0;
    LpPrtAdvPointList* m_pPointListProperty = nullptr;  // a block of the emitter
    LpPrtStdEmitter* m_pEmitter = nullptr;
    uint32_t m_ui32SettingWord2 = 0;
    std::vector<qCSpawnable*> m_Entities;  // entity i belongs to point i
    SKMirrorEntitySettings const* m_pEntitySettings = nullptr;
    bool m_bCreationFailed = false;
    uint32_t m_ui32EmitterKind = 0;
    uint8_t m_au8PointListHeader[8] = {};
    uint32_t m_ui32UseDirections = 0;
    uint32_t m_ui32PointListWord = 0;
    CVector3* m_pPointPositions = nullptr;   // 64, owned
    CVector3* m_pPointDirections = nullptr;  // 64, owned
    float m_fSavedPointCount = 0.0f;

private:
    void SwitchOn(bool a_bImpulse);
    void FreePoints();
    unsigned PointListRoom(LwV3d const* a_pArray, LwV3d const* a_pOther) const;
};
