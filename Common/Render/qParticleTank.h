// Particle and trail tanks as the render module reads them: the particle
// record, the tank's living count, slots and rebuild bookkeeping, and the
// render data a particle primitive carries. Emission, ageing and the stored
// form come with the particle system; the device buffers hang on the
// resource's API slot and belong to the render module.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Resource/qResource.h"

// One particle: 28 four-byte words, copied as plain memory.
struct qCParticleTankSprite
{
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

    bool Install() override;                // the render module's buffers
    bool Uninstall() override;
    void LoadDefault() override {}          // a tank has no default form; nothing loads one

    // Rebuilt every frame (mode 0) is not cached: its device buffers stream.
    bool IsCached() const { return m_iRebuildMode != 0; }
    unsigned int GetCapacity() const { return m_vSprites.GetLength(); }

    unsigned int m_uRebuildCounter = 0;     // grows when the owner wants the vertices again
    float m_fCamMoveTolerance = 0.0f;       // rebuild mode 2: how far the camera axes may move
    qCTVector<qCParticleTankSprite> m_vSprites;
    int m_iRebuildMode = 0;                 // 0 every frame, 1 on a counter change, 2 also on camera motion
    int m_iCompact = 1;                     // 1: the living records are the first m_uLivingCount slots
    unsigned int m_uLivingCount = 0;
    qCVec3 m_v3LastCamFront;                // the camera's axes and the counter of the last build
    qCVec3 m_v3LastCamUp;
    unsigned int m_uLastBuiltCounter = 0;
};

// The trail tank as a device resource; its trails come with the trail system.
class qCTrailTank : public qIResource
{
    qDECLARE_CLASS(qCTrailTank, qIResource, 5715)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTrailTank() = default;
    qCTrailTank(qCTrailTank const&) = delete;
    ~qCTrailTank() override = default;

    bool Install() override;
    bool Uninstall() override;
    void LoadDefault() override {}          // a tank has no default form; nothing loads one
};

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
