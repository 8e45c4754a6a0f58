// Particle and trail tanks as the render module reads them: the particle
// record, the tank's living count, slots and rebuild bookkeeping, and the
// render data a particle primitive carries. Emission, ageing and the stored
// form come with the particle system; the device buffers hang on the
// resource's API slot and belong to the render module.
#pragma once

#include <algorithm>

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource.h"

struct qSTime;

class qISerializer;

// One particle: 28 four-byte words, copied as plain memory.
struct qCParticleTankSprite
{
    bool Serialize(qISerializer& a_roSerializer);   // every word but the random key

    unsigned int m_uOrientMode = 0;         // 0 faces the camera, 1 along m_v3SideAxis, 2 given by both axes
    qCVec3 m_v3Pos;
    qCVec3 m_v3Speed;
    qCVec3 m_v3UpAxis;                      // mode 2: centre to the middle of the top edge
    qCVec3 m_v3SideAxis;                    // mode 1: the direction; mode 2: centre to the middle of a side
    qCColor m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    qCVec2 m_v2HalfSize = qCVec2(1.0f, 1.0f);
    qCVec2 m_v2PivotOffset;
    float m_fSizeScale = 1.0f;
    float m_fLife = 0.0f;                   // above 0: living
    float m_fLifeTime = 3.402823466e+38f;
    float m_fAngle = 0.0f;                  // radians in the quad's plane; 0 is not applied
    float m_fAngleSpeed = 0.0f;
    float m_fSubImage = 0.0f;               // its whole part picks the sprite-sheet cell when above 0
    unsigned int m_uRandKey = 0;
};
static_assert(sizeof(qCParticleTankSprite) == 28 * 4);

class qCParticleTank : public qIResource
{
    qDECLARE_CLASS(qCParticleTank, qIResource, 5826)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCParticleTank() = default;
    qCParticleTank(qCParticleTank const&) = delete;
    ~qCParticleTank() override = default;

    // A new tank of the tank library; owners pass the dynamic reference.
    static qCTResourcePtr<qCParticleTank> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCResourceRef DynamicRef();

    bool Serialize(qISerializer& a_roSerializer) override;
    void Lock() override;
    void InvalidateAllLockFlags() override { m_uLockInvalid = 1; }
    void Unlock() override;                 // an installed tank is installed again
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    void DumpInfo(qCTString<char>& a_rsOut) const override;   // "{0} parts": the slot count
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;                // the render module's buffers
    bool Uninstall() override;
    // A tank has no default form. The library falls back to it only when an
    // install fails; the tank then stays empty rather than stopping the program.
    void LoadDefault() override {}
    virtual void UpdateParticlePositionAndLife(qSTime const& a_roTime);   // ages, moves, kills, bounds

    unsigned int RequestParticle();                                  // life 1, no other word written
    // Emitters call this per particle: a compact tank with a free slot takes
    // the fast path here; any other request goes through RequestParticle().
    unsigned int RequestParticle(qCVec3 const& a_vPos, float a_fHalfSize)
    {
        unsigned int uIndex = m_uLivingCount;
        if (m_iCompact != 0 && uIndex < m_vSprites.GetLength())
        {
            m_uLivingCount = uIndex + 1;
            m_vSprites[uIndex].m_fLife = 1.0f;
            _StampSerial(uIndex);
        }
        else
            uIndex = RequestParticle();
        qCParticleTankSprite& r = m_vSprites[uIndex];
        r.m_v3Pos = a_vPos;
        r.m_v2HalfSize = qCVec2(a_fHalfSize, a_fHalfSize);
        qCVec3 const vHalf(a_fHalfSize, a_fHalfSize, a_fHalfSize);
        _GrowBox(a_vPos - vHalf);
        _GrowBox(a_vPos + vHalf);
        return uIndex;
    }
    void _GrowBox(qCVec3 const& a_v)
    {
        m_oBox.m_v3Min = qCVec3(std::min(m_oBox.m_v3Min.m_fX, a_v.m_fX), std::min(m_oBox.m_v3Min.m_fY, a_v.m_fY),
                                std::min(m_oBox.m_v3Min.m_fZ, a_v.m_fZ));
        m_oBox.m_v3Max = qCVec3(std::max(m_oBox.m_v3Max.m_fX, a_v.m_fX), std::max(m_oBox.m_v3Max.m_fY, a_v.m_fY),
                                std::max(m_oBox.m_v3Max.m_fZ, a_v.m_fZ));
    }
    // Particle serials, for owners that keep state per particle (sub-effects,
    // trails): the tank's own emission counter, not stored. Every slot taken
    // (a request, an appended or a loaded record) gets the next one; 0 is
    // never given, so past 0xFFFFFFFF the counter goes on at 1. A record's
    // serial moves with it whenever the tank moves the record.
    unsigned int GetParticleSerial(unsigned int a_uIndex) const     // 0: a slot the tank never stamped
    {
        return a_uIndex < m_vSerials.GetLength() ? m_vSerials[a_uIndex] : 0u;
    }
    unsigned int _TakeSerial()
    {
        m_uSerialCounter = m_uSerialCounter == 0xFFFFFFFFu ? 1u : m_uSerialCounter + 1;
        return m_uSerialCounter;
    }
    // Slots hand-filled by a writer of m_vSprites get a serial vector that catches up here.
    void _StampSerial(unsigned int a_uIndex)
    {
        if (m_vSerials.GetLength() <= a_uIndex)
            m_vSerials.SetLength(m_vSprites.GetLength() > a_uIndex ? m_vSprites.GetLength() : a_uIndex + 1, false);
        m_vSerials[a_uIndex] = _TakeSerial();
    }
    void _SetSerialCounterForTest(unsigned int a_uLastGiven) { m_uSerialCounter = a_uLastGiven; }

    bool KillParticle(unsigned int a_uIndex);                        // true: the tank is now empty
    void ClearParticles();
    void AddParticles(qCParticleTank const& a_roOther);
    void AddParticles(qCParticleTank const& a_roOther, qCMatrix4 const& a_roMatrix);
    qCBox3 const& GetBBox() const { return m_oBox; }
    void _ComputeParticlesBounds();
    void SetMaxParticleSize(float a_fSize);
    void DemandReInstantiation();           // never reaches 0xFFFFFFFF
    void SetOnDemandOrCamMoveTolerance(float a_fTolerance) { m_fCamMoveTolerance = a_fTolerance; }
    bool SerializeParticles(qISerializer& a_roSerializer);

    // Rebuilt every frame (mode 0) is not cached: its device buffers stream.
    bool IsCached() const { return m_iRebuildMode != 0; }
    unsigned int GetCapacity() const { return m_vSprites.GetLength(); }

    // Box of the living positions, pushed out by m_fMaxParticleSize when recomputed.
    qCBox3 m_oBox = qCBox3(qCVec3(3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f),
                           qCVec3(-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f));
    unsigned int m_uRebuildCounter = 0;     // grows when the owner wants the vertices again
    float m_fCamMoveTolerance = 0.0f;       // rebuild mode 2: how far the camera axes may move
    unsigned int m_uHeaderWord = 0;         // kept and saved only
    float m_fMaxParticleSize = -1.0f;       // the owners' margin around the positions
    qCTVector<qCParticleTankSprite> m_vSprites;
    unsigned int m_uLockInvalid = 0;
    int m_iRebuildMode = 0;                 // 0 every frame, 1 on a counter change, 2 also on camera motion
    int m_iCompact = 1;                     // 1: the living records are the first m_uLivingCount slots
    unsigned int m_uSlotCountWord = 0;      // kept and saved; Lock copies it
    unsigned int m_uLockedSlotCountWord = 0;
    unsigned int m_uLivingCount = 0;
    qCVec3 m_v3LastCamFront;                // the camera's axes and the counter of the last build
    qCVec3 m_v3LastCamUp;
    unsigned int m_uLastBuiltCounter = 0;
    qCTVector<unsigned int> m_vSerials;     // beside m_vSprites, slot for slot
    unsigned int m_uSerialCounter = 0;      // the last serial given

private:
    void _MoveSerial(unsigned int a_uFrom, unsigned int a_uTo)
    {
        if (a_uFrom < m_vSerials.GetLength() && a_uTo < m_vSerials.GetLength())
            m_vSerials[a_uTo] = m_vSerials[a_uFrom];
    }
    void _StampSerials(unsigned int a_uStart, unsigned int a_uCount);
};

// Every tank is a dynamic resource of this library; released ones wait for its flush.
extern qCTLibrary<qCParticleTank> g_oParticleTankLibrary;

// One point of a trail: the ribbon's edges pass through position +/- side.
struct qCTrailPoint
{
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // velocity is not stored

    qCVec3 m_v3Pos;
    qCVec3 m_v3Side = qCVec3(0.0f, 1.0f, 0.0f);   // the ribbon's half-width vector
    qCVec3 m_v3Speed;                             // units per second
    qCColor m_cColor;
    float m_fLife = 1.0f;                         // seconds left; life / lifetime is the texture's u
};

// A polyline of points, oldest first, with the box of its ribbon kept as
// points come and go: recomputed only when a point on the box's border leaves.
class qCTrail : public qCTNodeListNode<qCTrail>
{
public:
    void InsertLastPoint(qCTrailPoint const& a_roPoint);
    void SetLastPoint(qCTrailPoint const& a_roPoint);           // all fields; the trail holds a point
    void RecycleFirstPointToLast(qCTrailPoint const& a_roPoint);   // the count kept
    void RemoveFirstPoint();
    void ComputeBounds();
    void RemoveAllPoints();                                     // the bounds empty
    qCTVector<qCTrailPoint>& GrabPoints() { return m_vPoints; }
    qCTVector<qCTrailPoint> const& GetPoints() const { return m_vPoints; }

    qCTVector<qCTrailPoint> m_vPoints;
    qCBox3 m_oBounds = qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));
    float m_fLifeTime = 1.0f;
    float m_fDrag = 1.0f;                   // per second

private:
    bool _IsOnBorder(qCTrailPoint const& a_roPoint) const;   // a ribbon corner on a face of the bounds
    void _Extend(qCTrailPoint const& a_roPoint);
};

class qSTriangleMesh;

// Every trail of one owner, built into one ribbon mesh per frame. Released
// trails wait in the recycle list, still drawn, until they are empty and
// taken again. Main thread only; the owner locks the tank while it edits
// point lists directly.
class qCTrailTank : public qIResource
{
    qDECLARE_CLASS(qCTrailTank, qIResource, 5715)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTrailTank() = default;
    qCTrailTank(qCTrailTank const&) = delete;
    ~qCTrailTank() override { ClearAllTrails(); }

    // Bounds, the trail count, then each trail's points. Loaded trails are
    // fresh (lifetime and drag 1) and outside the recycle list.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;
    bool Uninstall() override;
    void LoadDefault() override {}          // a tank has no default form; nothing loads one

    qCTrail* AddTrail();
    qCTrail* AddOrRecycleTrail();           // the first empty released trail, else a new one
    void RecycleTrail(qCTrail& a_roTrail);  // to the front of the recycle list; its points stay
    void RemoveTrail(qCTrail& a_roTrail);
    void ClearAllTrails();
    // One strip per trail of two points or more, the tail clipped where life
    // crosses 0; the box is the union of the trails' bounds.
    void BuildTriangleMesh(qSTriangleMesh& a_roMesh, qCBox3& a_roBox) const;
    unsigned int GetTrailCount() const { return m_vpTrails.GetLength(); }
    qCTrail& GrabTrail(unsigned int a_u) const { return *m_vpTrails[a_u]; }

    qCTNodeList<qCTrail> m_lRecycled;
    qCTVector<qCTrail*> m_vpTrails;         // owned, in creation order
    qCBox3 m_oBounds = qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f));
};

extern qCTLibrary<qCTrailTank> g_oTrailTankLibrary;

// What a particle primitive's m_pParticleData points at: the tank and the
// renderer's settings for it.
struct qCParticleRenderData
{
    static constexpr unsigned int c_uSortByDistance = 2;

    qCParticleTank* m_pTank = nullptr;
    unsigned int m_uSheetColumns = 1;       // the material's sprite sheet
    unsigned int m_uSheetRows = 1;
    unsigned int m_uSortMode = 0;           // c_uSortByDistance: farthest first
};
