// Lighting, packing and baking of the lightmap baker.
#include "Common/Render/qLmLightmap.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qLmLightmapLocal
{
// A shadowed omni light costs this many rays for each patch, and its shadow fraction moves in
// steps of 1/1000.
constexpr unsigned int c_uOmniShadowRays = 1000;
constexpr float c_fOmniSampleSize = 10.0f;
constexpr float c_fDirectShadowLength = 10000.0f;
constexpr unsigned int c_uHemisphereTries = 1000;
constexpr float c_fEmitterThreshold = 1e-5f;

float RandomOffset()
{
    // Yields steps of 0.001 from -0.5 to about 0.499. The numbers come from the shared std::rand
    // sequence, so a repeatable bake needs the same seed and the same order of draws.
    return static_cast<float>(std::rand() % 1000) * 0.001f - 0.5f;
}

void AddScaled(qCColor& a_ro, qCColor const& a_roAdd, float a_f)
{
    a_ro.m_fR += a_roAdd.m_fR * a_f;
    a_ro.m_fG += a_roAdd.m_fG * a_f;
    a_ro.m_fB += a_roAdd.m_fB * a_f;
    a_ro.m_fA += a_roAdd.m_fA * a_f;
}

void Scale(qCColor& a_ro, float a_f)
{
    a_ro.m_fR *= a_f;
    a_ro.m_fG *= a_f;
    a_ro.m_fB *= a_f;
    a_ro.m_fA *= a_f;
}

float Clamp(float a_f, float a_fLow, float a_fHigh)
{
    return a_f < a_fLow ? a_fLow : (a_f > a_fHigh ? a_fHigh : a_f);
}

// Negative channels would wrap when cast to a byte.
uint8_t ToByte(float a_f)
{
    // Cutting off the fraction turns 0.5 into 127. The negated comparison below also sends NaN to
    // 0, and values of 1 or more stop at 255 before the cast could overflow.
    float const f = a_f * 255.0f;
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<uint8_t>(static_cast<int>(f));
}
} // namespace qLmLightmapLocal

// ---------------------------------------------------------------- settings

qIMPLEMENT_CLASS(qCLmSettings);

void qCLmSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // Offsets taken on an object: the class is not standard-layout.
    qCLmSettings const o;
    // Gives the byte distance of a member from the start of the sample object, which holds for
    // other objects of the class too.
    auto const fnOffset = [&o](void const* a_p)
    { return static_cast<unsigned long>(static_cast<char const*>(a_p) - reinterpret_cast<char const*>(&o)); };
    // The offset is taken through a void pointer, so the compiler cannot catch a type argument
    // that differs from the member's own type. Keep the two in step when a setting changes type.
    qTRegisterAttribute<bool>(a_roMetaClass, 51039507, "m_bAmbientOc"_qs, fnOffset(&o.m_bAmbientOc));
    qTRegisterAttribute<bool>(a_roMetaClass, 9373201, "m_bGlobalIllum"_qs, fnOffset(&o.m_bGlobalIllum));
    qTRegisterAttribute<float>(a_roMetaClass, 9373202, "m_fGiEmissiveFactor"_qs, fnOffset(&o.m_fGiEmissiveFactor));
    qTRegisterAttribute<float>(a_roMetaClass, 9373203, "m_fGiDistanceMax"_qs, fnOffset(&o.m_fGiDistanceMax));
    qTRegisterAttribute<float>(a_roMetaClass, 9373204, "m_fLumelRatio"_qs, fnOffset(&o.m_fLumelRatio));
    qTRegisterAttribute<uint32_t>(a_roMetaClass, 9373205, "m_uGiPassCount"_qs, fnOffset(&o.m_uGiPassCount));
    qTRegisterAttribute<float>(a_roMetaClass, 51039486, "m_fAoDistanceMax"_qs, fnOffset(&o.m_fAoDistanceMax));
    qTRegisterAttribute<float>(a_roMetaClass, 51042378, "m_fAoContrast"_qs, fnOffset(&o.m_fAoContrast));
    qTRegisterAttribute<uint32_t>(a_roMetaClass, 51042379, "m_uAoRaysCount"_qs, fnOffset(&o.m_uAoRaysCount));
}

// ---------------------------------------------------------------- samples and colours

qCVec3 qGetSphereSample(qCVec3 const& a_vCentre, float a_fSize)
{
    for (;;)
    {
        // Drawn in order x, y, z.
        float const x = qLmLightmapLocal::RandomOffset() * a_fSize;
        float const y = qLmLightmapLocal::RandomOffset() * a_fSize;
        float const z = qLmLightmapLocal::RandomOffset() * a_fSize;
        if (x * x + y * y + z * z <= a_fSize * a_fSize)
            return qCVec3(a_vCentre.m_fX + x, a_vCentre.m_fY + y, a_vCentre.m_fZ + z);
    }
}

// Picks a random unit direction on the normal's side by rejection: points are drawn in a cube of
// side 2, and those outside the unit ball or not clearly above the plane are thrown away. Scaling
// what is left to length 1 spreads the directions evenly, which normalising points of the whole
// cube would not.
qCVec3 qGetHemiSphereSample(qCVec3 const& a_vNormal)
{
    for (unsigned int i = 0; i < qLmLightmapLocal::c_uHemisphereTries; ++i)
    {
        // Three statements fix the order of the draws. As arguments of one call they could be
        // evaluated in another order, and the same seed would then give another picture.
        float const x = qLmLightmapLocal::RandomOffset() * 2.0f;
        float const y = qLmLightmapLocal::RandomOffset() * 2.0f;
        float const z = qLmLightmapLocal::RandomOffset() * 2.0f;
        qCVec3 const v(x, y, z);
        // The dot test also throws out the zero vector, which could not be divided by its norm
        // below.
        if (v.GetSquareNorm() > 1.0f || v.Dot(a_vNormal) < 1e-4f)
            continue;
        return v / v.GetNorm();
    }
    // Reached when no try succeeded, as with a zero normal, where each dot product is 0. The
    // result is then the normal itself at length 1, or straight up if it has no usable length.
    float const fNorm = a_vNormal.GetNorm();
    return fNorm > 0.0f && std::isfinite(fNorm) ? a_vNormal / fNorm : qCVec3(0.0f, 1.0f, 0.0f);
}

// The share of light passed between two patches that face each other. With unit normals the
// squared distance cancels out, leaving the two cosines, a linear fade over squared distance and
// the constant. Two patches squarely facing at distance 2, with scale 1, emissive 1 and a squared
// limit of 100, give 0.96 * 2 * -2 / 4 * -0.0005 = 0.00048.
float qComputeFormFactor(qCLmPatch const& a_roFrom, qCLmPatch const& a_roTo, float a_fScale, float a_fEmissive, float,
                         float a_fMaxDistanceSquare)
{
    qCVec3 const d = a_roTo.m_v3Position - a_roFrom.m_v3Position;
    float const r2 = d.GetSquareNorm();
    // Written as a negation so that NaN ends here too. Patches at the same point also stop here,
    // before the division by r2.
    if (!(r2 > 0.0f && r2 <= a_fMaxDistanceSquare))
        return 0.0f;
    // d runs from the first patch to the second, so facing patches have a positive and a negative
    // dot product. The negative constant in the result turns their product positive again.
    float const fFrom = a_roFrom.m_v3Normal.Dot(d), fTo = a_roTo.m_v3Normal.Dot(d);
    if (!(fFrom > 0.0f && fTo < 0.0f))
        return 0.0f;
    // A larger scale slows the fade but does not extend the reach, since the distance test above
    // ignores it. In the example, scale 4 lowers q from 0.04 to 0.01.
    float const q = r2 / (a_fScale * a_fMaxDistanceSquare);
    float const g = q <= 0.0f ? 1.0f : 1.0f - (q < 1.0f ? q : 1.0f);
    return g * fFrom * fTo * a_fEmissive / r2 * -0.0005f;
}

void qSelfAdd(qCColor& a_roColor, qCColor const& a_roAdd)
{
    qLmLightmapLocal::AddScaled(a_roColor, a_roAdd, 1.0f);
}

float qGetMaxIntensity(qCColor const& a_roColor)
{
    float f = a_roColor.m_fR;
    f = a_roColor.m_fG < f ? a_roColor.m_fG : f;
    return a_roColor.m_fB < f ? a_roColor.m_fB : f;
}

// ---------------------------------------------------------------- lightmaps and pictures

qCLmLightmap::qCLmLightmap(unsigned int a_uWidth, unsigned int a_uHeight) : m_uWidth(a_uWidth), m_uHeight(a_uHeight)
{
    m_oRegion.SetBounds(qCIntRect(0, 0, static_cast<int32_t>(a_uWidth), static_cast<int32_t>(a_uHeight)));
}

// Reserves a free rectangle for the cluster's lumel map and records where it lies, in texels and
// as a fraction of the lightmap: x 64 in a width of 256 gives a U offset of 0.25. On failure the
// cluster is left as it was.
bool qCLmLightmap::AddCluster(qCLmLightmapCluster& a_roCluster)
{
    qCLmLumelMap const& roMap = *a_roCluster.m_pLumelMap;
    qCInt2 oOrigin;
    if (!m_oRegion.FindPlace(roMap.m_iWidth, roMap.m_iHeight, oOrigin))
        return false;
    a_roCluster.m_i2Origin = oOrigin;
    // The rectangle must leave the free region before the next cluster is tried, or two clusters
    // could share texels.
    m_oRegion.ExcludeRect(qCIntRect(oOrigin.m_iX, oOrigin.m_iY, roMap.m_iWidth, roMap.m_iHeight));
    a_roCluster.m_fUOffset = static_cast<float>(oOrigin.m_iX) / static_cast<float>(m_uWidth);
    a_roCluster.m_fVOffset = static_cast<float>(oOrigin.m_iY) / static_cast<float>(m_uHeight);
    m_vpClusters.AddParam(&a_roCluster);
    return true;
}

qCLmPicture::qCLmPicture(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uChannels)
    : m_uWidth(a_uWidth), m_uHeight(a_uHeight), m_uChannels(a_uChannels)
{
    // The first factor is widened before multiplying, so the product is computed in size_t rather
    // than in unsigned int.
    size_t const sBytes = size_t(a_uWidth) * a_uHeight * a_uChannels;
    m_pPixels = new uint8_t[sBytes ? sBytes : 1];
    // Texels that the bake does not write keep this zero, in alpha as well as in colour.
    std::memset(m_pPixels, 0, sBytes);
}

qCLmPicture::~qCLmPicture()
{
    delete[] m_pPixels;
}

// ---------------------------------------------------------------- manager

qCLmLightmapManager::~qCLmLightmapManager()
{
    // The clusters were allocated by AddInstance and are owned here. The finished pictures are not
    // deleted, so whoever runs the bake has to delete them.
    for (qCLmLightmapCluster* p : m_vpClusters)
        delete p;
    m_vpClusters.Clear();
    m_oOctree.Destroy();
    m_vpPictures.Clear();
    m_vTriangleObjects.Clear();
    m_vOmniLights.Clear();
    m_vDirectLights.Clear();
    m_vPatches.Clear();
}

// Adds one placed copy of a lumel map and makes a world-space patch for each valid lumel. The map
// is kept by pointer and read again while packing and baking, so it must outlive those steps. The
// returned cluster stays owned by the manager.
qCLmLightmapCluster* qCLmLightmapManager::AddInstance(qCLmLumelMap& a_roMap, qCMatrix4 const& a_roTransform)
{
    qCLmLightmapCluster* const p = new qCLmLightmapCluster;
    p->m_pLumelMap = &a_roMap;
    p->m_oTransform = a_roTransform;
    m_vpClusters.AddParam(p);
    qCMatrix4 oNormals;
    // Normals need the inverse transpose: under a non-uniform scale the plain matrix would tilt
    // them away from the surface.
    oNormals.InvertTranspose3x3(a_roTransform);
    for (qCLmLumel const& ro : a_roMap.m_vLumels)
    {
        if (!ro.m_bValid)
            continue;
        // The length before the Add below is the index of the new patch. Invalid lumels get no
        // entry, so this list counts valid lumels only, and BakeLightmapCluster relies on that
        // order.
        p->m_viPatches.AddParam(static_cast<int>(m_vPatches.GetLength()));
        qCLmPatch& roPatch = m_vPatches.Add();
        roPatch.m_v3Position = a_roTransform.TransformPoint(ro.m_v3Position);
        roPatch.m_v3Normal = oNormals.TransformVector(ro.m_v3Normal);
        roPatch.m_fPlaneOffset = roPatch.m_v3Normal.Dot(roPatch.m_v3Position);
        roPatch.m_uTriangle = ro.m_uTriangle;
    }
    return p;
}

bool qCLmLightmapManager::RayCast(qLmIntersectData& a_roData) const
{
    // Counted even when no caster is set. In that case nothing is ever hit, so shadows and
    // occlusion have no effect.
    ++m_uRayCount;
    return m_pRayCaster && m_pRayCaster->RayCast(a_roData);
}

// Runs the whole bake: light the patches, pack the clusters, then write the pictures. Lighting has
// to come before the pictures, which read the final patch colours, and packing before them too,
// since it sets the cluster origins.
void qCLmLightmapManager::ComputeLightmaps(qCLmSettings const& a_roSettings)
{
    m_uRayCount = 0;
    m_pSettings = &a_roSettings;
    IlluminsPatchs();
    qCTVector<qCLmLightmap*> vpLightmaps;
    PlaceClustersToLightMaps(m_vpClusters, vpLightmaps);
    BakeLightmapsToPictures(vpLightmaps, m_vpPictures);
    // The lightmaps serve packing only. The clusters they point to belong to the manager and by
    // now hold their own origin, offsets and picture index.
    for (qCLmLightmap* p : vpLightmaps)
        delete p;
    m_pSettings = nullptr;                  // the caller's settings may not outlive the call
}

qCLmSettings const& qCLmLightmapManager::_Settings() const
{
    // A step run on its own, outside a bake, uses the defaults.
    static qCLmSettings const s_oDefaults;
    return m_pSettings ? *m_pSettings : s_oDefaults;
}

// Direct light comes first because IlluminPatch overwrites the colour. Occlusion then scales it,
// and bounced light is added last, so it starts from occluded colours but is not darkened itself.
void qCLmLightmapManager::IlluminsPatchs()
{
    for (qCLmPatch& ro : m_vPatches)
        IlluminPatch(ro);
    if (_Settings().m_bAmbientOc)
        for (qCLmPatch& ro : m_vPatches)
            ComputeAmbientOcclusion(ro);
    if (_Settings().m_bGlobalIllum)
    {
        BuildPatchsEmitters();
        for (unsigned int p = 0; p < _Settings().m_uGiPassCount; ++p)
        {
            // Each pass computes all the next colours before any is copied back. Updating in place
            // would let later patches read light from the current pass, and the result would
            // depend on patch order.
            for (qCLmPatch& ro : m_vPatches)
                ComputeGlobalIllum(ro, p);
            for (qCLmPatch& ro : m_vPatches)
                ro.m_oColor = ro.m_oNextColor;
        }
    }
}

void qCLmLightmapManager::IlluminPatch(qCLmPatch& a_roPatch)
{
    a_roPatch.m_oColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (!m_vOmniLights.GetLength() && !m_vDirectLights.GetLength())
    {
        // Without lights the patch is plain white, so that ambient occlusion can still be seen on
        // its own.
        a_roPatch.m_oColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    for (qCLmOmniLight const& ro : m_vOmniLights)
        Illumin(a_roPatch, ro);
    for (qCLmDirectLight const& ro : m_vDirectLights)
        Illumin(a_roPatch, ro);
}

// Adds one omni light with a soft shadow: the light is scaled by the fraction of rays to random
// points around its centre that hit nothing. If 250 of 1000 are clear, f is 0.25.
void qCLmLightmapManager::Illumin(qCLmPatch& a_roPatch, qCLmOmniLight const& a_roLight)
{
    float f = 1.0f;
    if (a_roLight.m_bCastShadows)
    {
        unsigned int uClear = 0;
        for (unsigned int i = 0; i < qLmLightmapLocal::c_uOmniShadowRays; ++i)
        {
            qLmIntersectData oRay(a_roPatch.m_v3Position,
                                  qGetSphereSample(a_roLight.m_v3Position, qLmLightmapLocal::c_fOmniSampleSize),
                                  a_roPatch.m_uTriangle);
            if (!RayCast(oRay))
                ++uClear;
        }
        f = static_cast<float>(uClear) / static_cast<float>(qLmLightmapLocal::c_uOmniShadowRays);
        // The shadow scales the ambient part too, so a fully shadowed patch gets nothing from this
        // light.
        if (f <= 0.0f)
            return;
    }
    qCVec3 const vToLight = a_roLight.m_v3Position - a_roPatch.m_v3Position;
    float const d = vToLight.GetNorm();
    float const fInner = a_roLight.m_fInnerRadius, fOuter = a_roLight.m_fOuterRadius;
    float a;
    // A linear ramp from full light at the inner radius to none at the outer. With radii 1 and 8,
    // a distance of 4.5 gives 3.5 / 7 = 0.5.
    if (fOuter > fInner)
        a = (fOuter - qLmLightmapLocal::Clamp(d, fInner, fOuter)) / (fOuter - fInner);
    else
        a = d < fOuter ? 1.0f : 0.0f;   // no ramp: full light inside, none at or beyond
    // A patch at the light's centre has no direction to it: no cosine term.
    float const fDot = d > 0.0f ? a_roPatch.m_v3Normal.Dot(vToLight) / d : 0.0f;
    float const c = fDot > 0.0f ? fDot : 0.0f;
    qLmLightmapLocal::AddScaled(a_roPatch.m_oColor, a_roLight.m_oColor, (c * a_roLight.m_fDiffuse + a_roLight.m_fAmbient) * a * f);
}

// A single ray decides the shadow, so it is all or nothing, and a blocked patch loses the ambient
// part as well.
void qCLmLightmapManager::Illumin(qCLmPatch& a_roPatch, qCLmDirectLight const& a_roLight)
{
    if (a_roLight.m_bCastShadows)
    {
        qLmIntersectData oRay(a_roPatch.m_v3Position,
                              a_roPatch.m_v3Position - a_roLight.m_v3Direction * qLmLightmapLocal::c_fDirectShadowLength,
                              a_roPatch.m_uTriangle);
        if (RayCast(oRay))
            return;
    }
    // The direction points away from the light, hence the minus sign here and in the ray's end
    // point. Direction (0.48, -0.8, 0.36) on ground facing up gives 0.8.
    float const fDot = -a_roLight.m_v3Direction.Dot(a_roPatch.m_v3Normal);
    float const c = fDot > 0.0f ? fDot : 0.0f;
    qLmLightmapLocal::AddScaled(a_roPatch.m_oColor, a_roLight.m_oColor, c * a_roLight.m_fDiffuse + a_roLight.m_fAmbient);
}

// Sends k random rays over the patch's hemisphere and darkens the colour by the average of what
// the hits add. A miss adds nothing.
void qCLmLightmapManager::ComputeAmbientOcclusion(qCLmPatch& a_roPatch)
{
    unsigned int const k = _Settings().m_uAoRaysCount;
    if (!k)
        return;   // no rays, no occlusion: dividing by the count would give NaN
    float const R = _Settings().m_fAoDistanceMax;
    float o = 0.0f;
    for (unsigned int i = 0; i < k; ++i)
    {
        qCVec3 const dir = qGetHemiSphereSample(a_roPatch.m_v3Normal);
        qLmIntersectData oRay(a_roPatch.m_v3Position, a_roPatch.m_v3Position + dir * (2.0f * R), a_roPatch.m_uTriangle);
        if (!RayCast(oRay))
            continue;
        float const w2 = (oRay.m_v3HitPoint - a_roPatch.m_v3Position).GetSquareNorm();
        qCVec3 nh;
        oRay.ComputeNormal(nh);
        float const fFacing = dir.Dot(nh);
        // Becomes 0 when the ray meets the hit surface from behind, and such a hit then counts as
        // full occlusion.
        float const h = fFacing >= 0.0f ? 0.0f : (-fFacing < 1.0f ? -fFacing : 1.0f);
        o += 1.0f - qLmLightmapLocal::Clamp(dir.Dot(a_roPatch.m_v3Normal), 0.0f, 1.0f) * ((w2 < R ? w2 : R) / R) * h;
    }
    // With a positive R each ray adds between 0 and 1, so the factor stays in that range too. A
    // sum of 4 over 16 rays leaves 0.75 of the colour.
    qLmLightmapLocal::Scale(a_roPatch.m_oColor, 1.0f - o / static_cast<float>(k));
}

void qCLmLightmapManager::ComputeAmbientOcclusion2(qCLmPatch& a_roPatch) const
{
    // A larger contrast setting weakens the effect: occlusion 0.5 with contrast 2 gives x = 0.25
    // and keeps 0.75 of the colour.
    float const x = a_roPatch.m_fOcclusion / _Settings().m_fAoContrast;
    qLmLightmapLocal::Scale(a_roPatch.m_oColor, x <= 0.0f ? 1.0f : 1.0f - (x < 1.0f ? x : 1.0f));
}

// Finds the pairs of patches that can light each other and stores each one's index in the other's
// list. The work grows with the square of the patch count, so the cheap form factor test comes
// before the ray.
void qCLmLightmapManager::BuildPatchsEmitters()
{
    float const e = _Settings().m_fGiEmissiveFactor;
    float const D2 = _Settings().m_fGiDistanceMax * _Settings().m_fGiDistanceMax;
    unsigned int const n = m_vPatches.GetLength();
    for (unsigned int i = 0; i < n; ++i)
        for (unsigned int j = i + 1; j < n; ++j)
        {
            qCLmPatch& a = m_vPatches[i];
            qCLmPatch& b = m_vPatches[j];
            // One test serves both directions: swapping the patches flips the sign of both dot
            // products and leaves their product unchanged.
            if (!(qComputeFormFactor(a, b, 1.0f, e, 0.0f, D2) > qLmLightmapLocal::c_fEmitterThreshold))
                continue;
            qLmIntersectData oRay(a.m_v3Position, b.m_v3Position, a.m_uTriangle);
            if (RayCast(oRay))
                continue;
            a.m_vuEmitters.AddParam(j);
            b.m_vuEmitters.AddParam(i);
        }
}

// Gathers one bounce from the emitters found by BuildPatchsEmitters, which must have run first.
// The result goes to m_oNextColor, while the emitters' current colours are only read.
void qCLmLightmapManager::ComputeGlobalIllum(qCLmPatch& a_roPatch, unsigned int a_uPass)
{
    float const e = _Settings().m_fGiEmissiveFactor;
    float const D2 = _Settings().m_fGiDistanceMax * _Settings().m_fGiDistanceMax;
    // Passes 0, 1 and 2 use scales 1, 4 and 9, so light fades less with distance in each later
    // pass.
    float const fScale = static_cast<float>(a_uPass + 1) * static_cast<float>(a_uPass + 1);
    // Starts from the patch's own colour, so the bounces add to the light it already has.
    a_roPatch.m_oNextColor = a_roPatch.m_oColor;
    for (unsigned int k : a_roPatch.m_vuEmitters)
    {
        qCLmPatch const& roEmitter = m_vPatches[k];
        float const f = qComputeFormFactor(a_roPatch, roEmitter, fScale, e, 0.0f, D2);
        if (f > 0.0f)
            qLmLightmapLocal::AddScaled(a_roPatch.m_oNextColor, roEmitter.m_oColor, f);
    }
}

// First fit: each cluster goes into the earliest lightmap with room, and a new lightmap is opened
// when none has any. The new lightmaps are handed to the caller, who deletes them.
void qCLmLightmapManager::PlaceClustersToLightMaps(qCTVector<qCLmLightmapCluster*> const& a_rvpClusters,
                                                   qCTVector<qCLmLightmap*>& a_rvpLightmaps) const
{
    for (qCLmLightmapCluster* pCluster : a_rvpClusters)
    {
        bool bPlaced = false;
        for (qCLmLightmap* p : a_rvpLightmaps)
            if ((bPlaced = p->AddCluster(*pCluster)))
                break;
        if (bPlaced)
            continue;
        // A cluster too large even for a new lightmap stays unplaced; its map stays black.
        qCLmLightmap* const pNew = new qCLmLightmap(_Settings().m_uLightmapWidth, _Settings().m_uLightmapHeight);
        a_rvpLightmaps.AddParam(pNew);
        pNew->AddCluster(*pCluster);
    }
}

void qCLmLightmapManager::BakeLightmapsToPictures(qCTVector<qCLmLightmap*> const& a_rvpLightmaps,
                                                  qCTVector<qCLmPicture*>& a_rvpPictures)
{
    for (qCLmLightmap const* pMap : a_rvpLightmaps)
    {
        qCLmPicture* const pPicture = new qCLmPicture(pMap->m_uWidth, pMap->m_uHeight, 4);
        // Read before the append, so it is the new picture's position even when the list already
        // holds pictures.
        int const iIndex = static_cast<int>(a_rvpPictures.GetLength());
        a_rvpPictures.AddParam(pPicture);
        for (qCLmLightmapCluster* pCluster : pMap->m_vpClusters)
        {
            BakeLightmapCluster(*pCluster, *pPicture);
            pCluster->m_iPicture = iIndex;
        }
    }
}

// Walks the lumels in the order AddInstance used and copies the colour of each valid one's patch
// to its texel. The two loops must skip the same lumels, or colours would land on the wrong
// texels.
void qCLmLightmapManager::BakeLightmapCluster(qCLmLightmapCluster const& a_roCluster, qCLmPicture& a_roPicture) const
{
    qCLmLumelMap const& roMap = *a_roCluster.m_pLumelMap;
    unsigned int i = 0;
    for (int r = 0; r < roMap.m_iHeight; ++r)
        for (int c = 0; c < roMap.m_iWidth; ++c)
        {
            if (!roMap.m_vLumels[static_cast<unsigned int>(r * roMap.m_iWidth + c)].m_bValid)
                continue;
            // Advanced before the bounds check below, so a texel that is left out does not shift
            // the patches after it.
            unsigned int const uPatch = i++;
            if (uPatch >= a_roCluster.m_viPatches.GetLength())
                return;
            int const x = c + a_roCluster.m_i2Origin.m_iX, y = r + a_roCluster.m_i2Origin.m_iY;
            if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= a_roPicture.m_uWidth ||
                static_cast<unsigned int>(y) >= a_roPicture.m_uHeight || a_roPicture.m_uChannels < 4)
                continue;
            qCColor const& ro = m_vPatches[static_cast<unsigned int>(a_roCluster.m_viPatches[uPatch])].m_oColor;
            // For x 3, y 2 in a picture 256 wide with 4 channels, the offset is (2 * 256 + 3) * 4
            // = 2060 bytes.
            uint8_t* const p =
                a_roPicture.m_pPixels + (size_t(y) * a_roPicture.m_uWidth + size_t(x)) * a_roPicture.m_uChannels;
            p[0] = qLmLightmapLocal::ToByte(ro.m_fR);
            p[1] = qLmLightmapLocal::ToByte(ro.m_fG);
            p[2] = qLmLightmapLocal::ToByte(ro.m_fB);
            // The alpha gathered in the patch colour is not used; a written texel is opaque.
            p[3] = 255;
        }
}
