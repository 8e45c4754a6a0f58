// The lightmap baker's last stage: lumel-map instances become patches in the
// world, lit by omni and directional lights, darkened by ambient occlusion,
// brightened by global illumination, then packed into lightmaps and written
// into 8-bit RGBA pictures. Visibility is the caller's ray caster. Tool-side:
// nothing in the running game calls the bake; rand() drives its sampling.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qInt2.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qLmLumelMap.h"
#include "Common/Render/qLmRayCast.h"

#include <cstdint>

class qCMetaClass;

// Bake settings, carried by scene objects in level data.
class qCLmSettings
{
public:
    qDECLARE_VIRTUAL_CLASS(qCLmSettings, qCNullClass, 13633201)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual ~qCLmSettings() = default;

    bool m_bAmbientOc = false;
    bool m_bGlobalIllum = false;
    uint32_t m_uLightmapWidth = 1024;      // not reflected
    uint32_t m_uLightmapHeight = 1024;     // not reflected
    float m_fGiEmissiveFactor = 0.1f;
    float m_fGiDistanceMax = 15.0f;
    float m_fLumelRatio = 1.0f;            // the caller's; the bake reads the mesh's lumel size
    uint32_t m_uGiPassCount = 30;
    float m_fAoDistanceMax = 3.0f;
    float m_fAoContrast = 10.0f;           // read only by ComputeAmbientOcclusion2
    uint32_t m_uAoRaysCount = 1000;
};

class qCLmPatch
{
public:
    qCVec3 m_v3Position;
    qCVec3 m_v3Normal;
    float m_fPlaneOffset = 0.0f;
    qCColor m_oColor;                      // current radiance
    qCColor m_oNextColor;                  // built by a global-illumination pass
    unsigned int m_uTriangle = 0;          // skipped by rays leaving the patch
    qCTVector<unsigned int> m_vuEmitters;  // patches that see this one
    float m_fOcclusion = 0.0f;             // read only by ComputeAmbientOcclusion2
};

class qCLmLight
{
public:
    uint64_t m_uUser = 0;                  // the caller's; not read by the bake
    qCColor m_oColor;
    float m_fAmbient = 0.0f;               // added to every lit sample
    float m_fDiffuse = 1.0f;               // scales the cosine term
    bool m_bCastShadows = false;
};

class qCLmOmniLight : public qCLmLight
{
public:
    qCVec3 m_v3Position;
    float m_fInnerRadius = 0.0f, m_fOuterRadius = 0.0f;
};

class qCLmDirectLight : public qCLmLight
{
public:
    qCVec3 m_v3Direction;                  // the way the light travels
};

class qCLmLightmapCluster
{
public:
    qCInt2 m_i2Origin;                     // in its lightmap
    qCLmLumelMap* m_pLumelMap = nullptr;   // not owned
    qCTVector<int> m_viPatches;            // one per valid lumel, in lumel order
    qCMatrix4 m_oTransform;
    int m_iPicture = -1;
    float m_fUOffset = 0.0f, m_fVOffset = 0.0f;
};

class qCLmLightmap
{
public:
    qCLmLightmap(unsigned int a_uWidth, unsigned int a_uHeight);
    bool AddCluster(qCLmLightmapCluster& a_roCluster);   // false when the map has no room

    unsigned int m_uWidth = 0, m_uHeight = 0;
    qCLmRegion2i m_oRegion;
    qCTVector<qCLmLightmapCluster*> m_vpClusters;        // not owned
};

class qCLmPicture
{
public:
    qCLmPicture(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uChannels);
    ~qCLmPicture();
    qCLmPicture(qCLmPicture const&) = delete;
    qCLmPicture& operator=(qCLmPicture const&) = delete;

    unsigned int m_uWidth = 0, m_uHeight = 0, m_uChannels = 0;
    uint8_t* m_pPixels = nullptr;          // row-major, channels interleaved, zeroed at creation
};

class qCLmLightmapManager
{
public:
    qCLmLightmapManager() = default;
    ~qCLmLightmapManager();               // frees clusters, not lumel maps or pictures
    qCLmLightmapManager(qCLmLightmapManager const&) = delete;
    qCLmLightmapManager& operator=(qCLmLightmapManager const&) = delete;

    qCLmLightmapCluster* AddInstance(qCLmLumelMap& a_roMap, qCMatrix4 const& a_roTransform);
    void ComputeLightmaps(qCLmSettings const& a_roSettings);

    // The steps of ComputeLightmaps.
    void IlluminsPatchs();
    void IlluminPatch(qCLmPatch& a_roPatch);
    void Illumin(qCLmPatch& a_roPatch, qCLmOmniLight const& a_roLight);
    void Illumin(qCLmPatch& a_roPatch, qCLmDirectLight const& a_roLight);
    void ComputeAmbientOcclusion(qCLmPatch& a_roPatch);
    void ComputeAmbientOcclusion2(qCLmPatch& a_roPatch) const;   // not part of the bake
    void BuildPatchsEmitters();
    void ComputeGlobalIllum(qCLmPatch& a_roPatch, unsigned int a_uPass);
    void PlaceClustersToLightMaps(qCTVector<qCLmLightmapCluster*> const& a_rvpClusters,
                                  qCTVector<qCLmLightmap*>& a_rvpLightmaps) const;
    void BakeLightmapsToPictures(qCTVector<qCLmLightmap*> const& a_rvpLightmaps, qCTVector<qCLmPicture*>& a_rvpPictures);
    void BakeLightmapCluster(qCLmLightmapCluster const& a_roCluster, qCLmPicture& a_roPicture) const;

    // Counts the ray; false without a ray caster.
    bool RayCast(qLmIntersectData& a_roData) const;

    bool m_bFlag = false;                              // not read by the bake
    qCTVector<qCLmLightmapCluster*> m_vpClusters;      // owned
    qCTVector<qCLmPicture*> m_vpPictures;              // the caller takes and deletes them
    qCTVector<qCLmTriangleObject> m_vTriangleObjects;  // filled by the caller
    qCTVector<qCLmOmniLight> m_vOmniLights;
    qCTVector<qCLmDirectLight> m_vDirectLights;
    qCTVector<qCLmPatch> m_vPatches;
    qILmRayCaster const* m_pRayCaster = nullptr;       // not owned
    qCLmSettings const* m_pSettings = nullptr;         // of the running bake; cleared when it ends
    qCLmOctree m_oOctree;                              // the caller builds and reads it
    mutable unsigned int m_uRayCount = 0;              // rays asked for since the bake began

private:
    qCLmSettings const& _Settings() const;            // the running bake's, else the defaults
};

// A direction in the hemisphere of the normal. After 1,000 rejected draws
// (a zero normal rejects them all) it is the normal itself, or +Y for a zero normal.
qCVec3 qGetHemiSphereSample(qCVec3 const& a_vNormal);
qCVec3 qGetSphereSample(qCVec3 const& a_vCentre, float a_fSize);   // uniform in the cube of side size
float qComputeFormFactor(qCLmPatch const& a_roFrom, qCLmPatch const& a_roTo, float a_fScale, float a_fEmissive,
                         float a_fIgnored, float a_fMaxDistanceSquare);
void qSelfAdd(qCColor& a_roColor, qCColor const& a_roAdd);
float qGetMaxIntensity(qCColor const& a_roColor);   // the SMALLEST of red, green and blue
