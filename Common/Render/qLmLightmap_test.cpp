// Lighting, packing and baking of the lightmap baker, and its settings record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qLmLightmap.h"
#include "Common/Render/qLm_testutil.h"
#include "Common/Serialization/qSerializable.h"

namespace
{
// Answers every query with a fixed result and keeps the segments it saw.
class qCLmFixedRayCaster : public qILmRayCaster
{
public:
    // One fixed answer for all queries: true makes everything blocked, false makes everything
    // visible, so a test needs no geometry to see both outcomes.
    explicit qCLmFixedRayCaster(bool a_bHit) : m_bHit(a_bHit) {}
    bool RayCast(qLmIntersectData& a_ro) const override
    {
        // Stores a copy of the query as it arrived, so the tests can check origin, target and
        // ignored triangle after the call under test has returned.
        m_vSegments.push_back(a_ro);
        return m_bHit;
    }
    bool m_bHit;
    // Mutable because RayCast is const in the interface and still has to record.
    mutable std::vector<qLmIntersectData> m_vSegments;
};

// The triangle index 3 differs from the patch's default 0, so a ray that carries it must have
// taken it from this patch. The colour is left alone; a test that adds light to it sets it first.
qCLmPatch qLmLightmapTest_Patch(qCVec3 const& a_vPosition, qCVec3 const& a_vNormal)
{
    qCLmPatch o;
    o.m_v3Position = a_vPosition;
    o.m_v3Normal = a_vNormal;
    o.m_uTriangle = 3;
    return o;
}

// Ambient 0.2 and diffuse 0.8 add up to 1, so a patch that faces the light inside the inner radius
// gains exactly the light's colour. Red, green and blue differ, which makes swapped channels show.
// Shadows stay off, so no ray is cast unless a test turns them on.
qCLmOmniLight qLmLightmapTest_Omni(qCVec3 const& a_vPosition, float a_fInner, float a_fOuter)
{
    qCLmOmniLight o;
    o.m_oColor = qCColor(0.5f, 0.25f, 1.0f, 1.0f);
    o.m_fAmbient = 0.2f;
    o.m_fDiffuse = 0.8f;
    o.m_v3Position = a_vPosition;
    o.m_fInnerRadius = a_fInner;
    o.m_fOuterRadius = a_fOuter;
    return o;
}

// Lumel i lies at x = i and carries triangle i, so a patch can be traced back to its lumel. Every
// a_uValidEvery-th lumel is valid, starting at 0: a value of 2 gives 0, 2, 4. It must not be 0, as
// it is a divisor. The caller deletes the map.
qCLmLumelMap* qLmLightmapTest_Map(int a_iWidth, int a_iHeight, unsigned int a_uValidEvery)
{
    qCLmLumelMap* p = new qCLmLumelMap;
    p->m_iWidth = a_iWidth;
    p->m_iHeight = a_iHeight;
    p->m_vLumels.SetLength(unsigned(a_iWidth * a_iHeight), true);
    for (unsigned int i = 0; i < p->m_vLumels.GetLength(); ++i)
    {
        p->m_vLumels[i] = qCLmLumel();
        p->m_vLumels[i].m_bValid = i % a_uValidEvery == 0;
        p->m_vLumels[i].m_v3Position = qCVec3(float(i), 0, 0);
        p->m_vLumels[i].m_v3Normal = qCVec3(0, 1, 0);
        p->m_vLumels[i].m_uTriangle = i;
    }
    return p;
}
} // namespace

TEST(qCLmSettings, DefaultsMemberIdsAndCopies)
{
    qCMetaClass const& roClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCLmSettings>::MetaClass());
    EXPECT_EQ(roClass.GetId(), 13633201u);
    EXPECT_EQ(roClass.GetVersion(), qMakeClassVersion(1, 1));
    qCLmSettings const o;
    EXPECT_EQ(o.GetClassId(), 13633201u);
    EXPECT_EQ(o.GetMetaClass(), &roClass);
    EXPECT_EQ(o.m_uLightmapWidth, 1024u);
    EXPECT_EQ(o.m_uLightmapHeight, 1024u);
    // Each row pairs a reflected id and name with the member's address in o. One float column
    // holds the default of all three member types: a bool becomes 0 or 1, and 30 and 1000 are
    // exact as floats.
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        void const* m_pMember;
        float m_fDefault;
    } const a[] = {
        {51039507, "m_bAmbientOc", &o.m_bAmbientOc, 0.0f},
        {9373201, "m_bGlobalIllum", &o.m_bGlobalIllum, 0.0f},
        {9373202, "m_fGiEmissiveFactor", &o.m_fGiEmissiveFactor, 0.1f},
        {9373203, "m_fGiDistanceMax", &o.m_fGiDistanceMax, 15.0f},
        {9373204, "m_fLumelRatio", &o.m_fLumelRatio, 1.0f},
        {9373205, "m_uGiPassCount", &o.m_uGiPassCount, 30.0f},
        {51039486, "m_fAoDistanceMax", &o.m_fAoDistanceMax, 3.0f},
        {51042378, "m_fAoContrast", &o.m_fAoContrast, 10.0f},
        {51042379, "m_uAoRaysCount", &o.m_uAoRaysCount, 1000.0f},
    };
    for (auto const& r : a)
    {
        qIMetaAttribute const* const p = roClass.FindAttribute(r.m_uId, false);
        // Has to stop the test on failure, since p is dereferenced right after.
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_EQ(p->GetName(), qCTStr<char>(r.m_szName)) << r.m_szName;
        // Adding the registered offset to the object's address must land on the member itself;
        // this catches an id bound to the wrong member even where two defaults are equal, as with
        // the two bools.
        EXPECT_EQ(reinterpret_cast<char const*>(&o) + p->m_uOffset, r.m_pMember) << r.m_szName;
        qCVariant oValue;
        // _GetValue takes a mutable pointer while o is a const object, so this holds only as long
        // as reading a value does not write to the object.
        p->_GetValue(const_cast<qCLmSettings*>(&o), oValue, 0xFFFFFFFFu, 0);
        float fValue = 0.0f;
        // The third character of the name is the type letter: b in m_bAmbientOc, u in
        // m_uGiPassCount, otherwise f. A row whose member type has another letter would be read as
        // a float.
        if (r.m_szName[2] == 'b')
            fValue = oValue.GetValue<bool>() ? 1.0f : 0.0f;
        else if (r.m_szName[2] == 'u')
            fValue = float(oValue.GetValue<uint32_t>());
        else
            fValue = oValue.GetValue<float>();
        EXPECT_EQ(fValue, r.m_fDefault) << r.m_szName;
    }

    // Every number is different from its default and from the others, so a member that the copy
    // misses or mixes up is noticed. Width and height are covered here because they are not
    // reflected and so have no row in the table above.
    qCLmSettings oChanged;
    oChanged.m_bAmbientOc = oChanged.m_bGlobalIllum = true;
    oChanged.m_uLightmapWidth = 64;
    oChanged.m_uLightmapHeight = 32;
    oChanged.m_fGiEmissiveFactor = 2;
    oChanged.m_fGiDistanceMax = 3;
    oChanged.m_fLumelRatio = 4;
    oChanged.m_uGiPassCount = 5;
    oChanged.m_fAoDistanceMax = 6;
    oChanged.m_fAoContrast = 7;
    oChanged.m_uAoRaysCount = 8;
    qCLmSettings const oCopy(oChanged);
    EXPECT_TRUE(oCopy.m_bAmbientOc && oCopy.m_bGlobalIllum);
    EXPECT_EQ(oCopy.m_uLightmapWidth, 64u);
    EXPECT_EQ(oCopy.m_uLightmapHeight, 32u);
    EXPECT_EQ(oCopy.m_fGiEmissiveFactor, 2.0f);
    EXPECT_EQ(oCopy.m_fGiDistanceMax, 3.0f);
    EXPECT_EQ(oCopy.m_fLumelRatio, 4.0f);
    EXPECT_EQ(oCopy.m_uGiPassCount, 5u);
    EXPECT_EQ(oCopy.m_fAoDistanceMax, 6.0f);
    EXPECT_EQ(oCopy.m_fAoContrast, 7.0f);
    EXPECT_EQ(oCopy.m_uAoRaysCount, 8u);
}

// The light sits straight above the patch, so its height is the distance and the cosine is 1 or
// -1. Between the radii the light fades linearly: at distance 3 with radii 2 and 4 the factor is
// (4 - 3) / (4 - 2) = 0.5. Facing away leaves the ambient 0.2. With equal radii there is no ramp
// to divide by: full light inside, none at the radius.
TEST(qCLmLightmapManager, OmniLightCases)
{
    struct
    {
        char const* m_szName;
        qCVec3 m_vNormal;
        float m_fDistance, m_fInner, m_fOuter;
        float m_fExpected;                // times the light colour
    } const a[] = {
        {"facing away inside the inner radius", {0, -1, 0}, 1.0f, 2.0f, 4.0f, 0.2f},
        {"facing inside the inner radius", {0, 1, 0}, 1.0f, 2.0f, 4.0f, 1.0f},
        {"facing halfway", {0, 1, 0}, 3.0f, 2.0f, 4.0f, 0.5f},
        {"at the outer radius", {0, 1, 0}, 4.0f, 2.0f, 4.0f, 0.0f},
        {"beyond the outer radius", {0, 1, 0}, 5.0f, 2.0f, 4.0f, 0.0f},
        {"no ramp, inside", {0, 1, 0}, 3.0f, 4.0f, 4.0f, 1.0f},
        {"no ramp, at the radius", {0, 1, 0}, 4.0f, 4.0f, 4.0f, 0.0f},
    };
    for (auto const& r : a)
    {
        qCLmLightmapManager o;
        qCLmPatch oPatch = qLmLightmapTest_Patch({0, 0, 0}, r.m_vNormal);
        // Illumin adds to the colour, so starting from black leaves just the light's share in red,
        // green and blue.
        oPatch.m_oColor = qCColor(0, 0, 0, 1);
        qCLmOmniLight const oLight = qLmLightmapTest_Omni({0, r.m_fDistance, 0}, r.m_fInner, r.m_fOuter);
        o.Illumin(oPatch, oLight);
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fR, 0.5f * r.m_fExpected) << r.m_szName;
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fG, 0.25f * r.m_fExpected) << r.m_szName;
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fB, 1.0f * r.m_fExpected) << r.m_szName;
        // Alpha is summed like the other channels: it starts at 1 and gains the light's alpha of 1
        // times the factor.
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fA, 1.0f + r.m_fExpected) << r.m_szName;
        EXPECT_EQ(o.m_uRayCount, 0u) << r.m_szName;
    }
}

TEST(qCLmLightmapManager, ShadowedOmniShootsAThousandRaysAtTheLight)
{
    for (bool bHit : {false, true})
    {
        // Seeding again for each pass gives both the same sequence of light samples, so the
        // caster's answer is the one difference between them.
        std::srand(1);
        qCLmLightmapManager o;
        qCLmFixedRayCaster const oCaster(bHit);
        o.m_pRayCaster = &oCaster;
        qCLmPatch oPatch = qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0});
        oPatch.m_oColor = qCColor(0, 0, 0, 1);
        qCLmOmniLight oLight = qLmLightmapTest_Omni({0, 1, 0}, 2.0f, 4.0f);
        oLight.m_bCastShadows = true;
        o.Illumin(oPatch, oLight);
        EXPECT_EQ(o.m_uRayCount, 1000u);
        ASSERT_EQ(oCaster.m_vSegments.size(), 1000u);
        for (qLmIntersectData const& r : oCaster.m_vSegments)
        {
            // The ray must skip the patch's own triangle, or the surface it starts on could block
            // it.
            EXPECT_EQ(r.m_uIgnoredTriangle, 3u);
            EXPECT_EQ(r.m_v3Origin, qCVec3(0, 0, 0));
            // Within the cube of side 10 around the light.
            EXPECT_LE(std::fabs(r.m_v3Target.m_fX), 5.0f);
            EXPECT_LE(std::fabs(r.m_v3Target.m_fY - 1.0f), 5.0f);
            EXPECT_LE(std::fabs(r.m_v3Target.m_fZ), 5.0f);
        }
        // Blue is read because the light's blue is 1, which makes the value the lit fraction. With
        // all rays blocked the result is 0, not the ambient 0.2: the shadow scales the whole
        // sample, ambient included.
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fB, bHit ? 0.0f : 1.0f);
    }
}

// The ray runs 10,000 units against the light's direction: from (1, 2, 3) with direction (0, -0.6,
// 0.8) it ends at (1, 6002, -7997). One ray decides the matter, so a hit removes the ambient part
// too.
TEST(qCLmLightmapManager, DirectionalLightIsBlockedByAnyHitAlongItsWay)
{
    for (bool bHit : {false, true})
    {
        qCLmLightmapManager o;
        qCLmFixedRayCaster const oCaster(bHit);
        o.m_pRayCaster = &oCaster;
        qCLmPatch oPatch = qLmLightmapTest_Patch({1, 2, 3}, {0, 1, 0});
        oPatch.m_oColor = qCColor(0, 0, 0, 1);
        qCLmDirectLight oLight;
        oLight.m_oColor = qCColor(1, 0.5f, 0.25f, 1);
        oLight.m_fAmbient = 0.1f;
        oLight.m_fDiffuse = 0.5f;
        oLight.m_bCastShadows = true;
        oLight.m_v3Direction = qCVec3(0, -0.6f, 0.8f);
        o.Illumin(oPatch, oLight);
        EXPECT_EQ(o.m_uRayCount, 1u);
        ASSERT_EQ(oCaster.m_vSegments.size(), 1u);
        EXPECT_EQ(oCaster.m_vSegments[0].m_v3Target, qCVec3(1, 2 + 6000.0f, 3 - 8000.0f));
        // The cosine between the normal and the reversed direction is 0.6, so the unblocked factor
        // is 0.6 x 0.5 + 0.1 = 0.4; green then halves it to 0.2.
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fR, bHit ? 0.0f : 0.6f * 0.5f + 0.1f);
        EXPECT_FLOAT_EQ(oPatch.m_oColor.m_fG, bHit ? 0.0f : (0.6f * 0.5f + 0.1f) * 0.5f);
    }
}

TEST(qCLmLightmapManager, NoLightsGiveWhite)
{
    qCLmLightmapManager o;
    qCLmPatch oPatch = qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0});
    // A colour that has to vanish: IlluminPatch starts over instead of adding to what the patch
    // held.
    oPatch.m_oColor = qCColor(0.1f, 0.2f, 0.3f, 0.4f);
    o.IlluminPatch(oPatch);
    EXPECT_EQ(oPatch.m_oColor, qCColor(1, 1, 1, 1));
    // One light is enough to end the all-white case, even if it does not reach the patch. Its
    // direction equals the normal, so it comes from behind, and with the default ambient of 0 the
    // result is black.
    o.m_vDirectLights.Add().m_v3Direction = qCVec3(0, 1, 0);   // lights the back only
    o.IlluminPatch(oPatch);
    EXPECT_EQ(oPatch.m_oColor, qCColor(0, 0, 0, 1));
}

// The steps are callable one by one: outside a bake they read the default
// settings, and a bake does not keep the caller's settings once it returns.
TEST(qCLmLightmapManager, StepsOutsideABakeUseTheDefaultSettings)
{
    qCLmLightmapManager o;
    o.m_vOmniLights.AddParam(qLmLightmapTest_Omni({0, 2, 0}, 5, 10));
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0}));
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 4, 0}, {0, -1, 0}));
    // Both optional stages are off in the default settings, so only direct light is left. The
    // patch is 2 from the light and inside its inner radius of 5, so it gains the full colour, and
    // alpha goes from 1 to 2.
    o.IlluminsPatchs();
    EXPECT_EQ(o.m_vPatches[0].m_oColor, qCColor(0.5f, 0.25f, 1, 2));
    // No ray caster is set here: RayCast then answers false, which counts as a free view, but
    // still counts the ray.
    o.BuildPatchsEmitters();
    EXPECT_EQ(o.m_vPatches[0].m_vuEmitters.GetLength(), 1u) << "4 apart, within the default 15";
    o.ComputeGlobalIllum(o.m_vPatches[0], 0);
    o.ComputeAmbientOcclusion(o.m_vPatches[0]);
    // The pair of patches costs a single ray although both get an emitter from it, and
    // ComputeGlobalIllum casts none.
    EXPECT_EQ(o.m_uRayCount, 1001u) << "one emitter ray and the default 1000 occlusion rays";
    qCTVector<qCLmLightmap*> vpMaps;
    qCLmLumelMap* const pMap = qLmLightmapTest_Map(2, 2, 1);
    o.AddInstance(*pMap, qCMatrix4::Identity);
    o.PlaceClustersToLightMaps(o.m_vpClusters, vpMaps);
    ASSERT_EQ(vpMaps.GetLength(), 1u);
    EXPECT_EQ(vpMaps[0]->m_uWidth, 1024u);
    for (qCLmLightmap* p : vpMaps)
        delete p;
    {
        // The inner block ends the settings' life before the check below. Had the manager kept the
        // pointer, it would now refer to a destroyed object.
        qCLmSettings const oSettings;
        o.ComputeLightmaps(oSettings);
    }
    EXPECT_EQ(o.m_pSettings, nullptr);
    for (qCLmPicture* p : o.m_vpPictures)
        delete p;
    // The manager's destructor runs after this line while its cluster still holds the pointer.
    // That works because it frees the cluster without touching the lumel map.
    delete pMap;
}

TEST(qCLmLightmapManager, EmittersAndFormFactors)
{
    qCLmSettings oSettings;
    oSettings.m_bGlobalIllum = true;
    oSettings.m_fGiDistanceMax = 4.0f;
    oSettings.m_fGiEmissiveFactor = 0.5f;
    qCLmLightmapManager o;
    // Sets by hand what ComputeLightmaps sets for a bake. The settings are declared before the
    // manager, so they outlive it.
    o.m_pSettings = &oSettings;
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0}));    // 0 up
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 3, 0}, {0, -1, 0}));   // 1 down, facing 0
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({1, 0, 0}, {0, 1, 0}));    // 2 up like 0
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 5, 0}, {0, -1, 0}));   // 3 down, beyond D from 0
    // With D = 4 the pair 0 and 1 is 3 apart and the pair 1 and 2 is sqrt(10), about 3.16, apart;
    // both face each other and pass. The pairs 0 and 2, and 1 and 3, look the same way and do not
    // see each other.
    o.BuildPatchsEmitters();
    auto const fnEmitters = [&o](unsigned int i) { return std::vector<unsigned int>(o.m_vPatches[i].m_vuEmitters.begin(), o.m_vPatches[i].m_vuEmitters.end()); };
    EXPECT_EQ(fnEmitters(0), (std::vector<unsigned int>{1}));
    EXPECT_EQ(fnEmitters(1), (std::vector<unsigned int>{0, 2}));
    EXPECT_EQ(fnEmitters(2), (std::vector<unsigned int>{1}));
    EXPECT_EQ(fnEmitters(3), (std::vector<unsigned int>{}));   // facing 2, but sqrt(26) away
    EXPECT_EQ(o.m_uRayCount, 2u);                                  // the pairs that passed the form factor

    // Without the cosines or distance: 0.0005 e times the fall-off.
    qCLmPatch const a = qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0});
    qCLmPatch const bAtD = qLmLightmapTest_Patch({0, 4, 0}, {0, -1, 0});
    qCLmPatch const bHalf = qLmLightmapTest_Patch({0, 2, 0}, {0, -1, 0});
    // The fall-off is 1 - d² / (scale x D²). At distance 4 with D² = 16 it is 0 for scale 1 and 1
    // - 16 / 64 = 0.75 for scale 4, the same as distance 2 gives for scale 1. The 123 goes into
    // the ignored parameter and must change nothing.
    EXPECT_FLOAT_EQ(qComputeFormFactor(a, bAtD, 1.0f, 0.5f, 123.0f, 16.0f), 0.0f);
    EXPECT_FLOAT_EQ(qComputeFormFactor(a, bAtD, 4.0f, 0.5f, 0.0f, 16.0f), 0.75f * 0.0005f * 0.5f);
    EXPECT_FLOAT_EQ(qComputeFormFactor(a, bHalf, 1.0f, 0.5f, 0.0f, 16.0f), 0.75f * 0.0005f * 0.5f);
    // A patch against itself has distance 0; the result must be a plain 0, not something undefined
    // from normalising a zero vector.
    EXPECT_EQ(qComputeFormFactor(a, a, 1.0f, 0.5f, 0.0f, 16.0f), 0.0f);
    // The factor is the same both ways, which is what lets one test and one ray serve both
    // patches' emitter lists.
    EXPECT_EQ(qComputeFormFactor(bHalf, a, 1.0f, 0.5f, 0.0f, 16.0f), qComputeFormFactor(a, bHalf, 1.0f, 0.5f, 0.0f, 16.0f));

    // Pass 1 takes the emitter's current colour at the flattened fall-off.
    o.m_vPatches[0].m_oColor = qCColor(0.5f, 0, 0, 1);
    // Patch 0 holds only red and patch 1 only green, so in the sum the patch's own colour and the
    // received light stay apart.
    o.m_vPatches[1].m_oColor = qCColor(0, 2, 0, 1);
    o.ComputeGlobalIllum(o.m_vPatches[0], 1);
    // Distance 3 gives d² = 9, and pass 1 uses scale 4, so the divisor is 4 x 16 = 64.
    float const f = (1.0f - 9.0f / 64.0f) * 0.0005f * 0.5f;
    EXPECT_FLOAT_EQ(o.m_vPatches[0].m_oNextColor.m_fR, 0.5f);
    EXPECT_FLOAT_EQ(o.m_vPatches[0].m_oNextColor.m_fG, 2.0f * f);
    EXPECT_FLOAT_EQ(o.m_vPatches[0].m_oNextColor.m_fA, 1.0f + f);
    // The current colour must not change yet. Other patches still read it in the same pass, and
    // otherwise the result would depend on the order in which patches are handled.
    EXPECT_EQ(o.m_vPatches[0].m_oColor, qCColor(0.5f, 0, 0, 1));
}

TEST(qCLmLightmapManager, GlobalIlluminationPassesAddTheEmittersLight)
{
    qCLmSettings oSettings;
    oSettings.m_bGlobalIllum = true;
    oSettings.m_fGiDistanceMax = 4.0f;
    // Large on purpose of the arithmetic: light that returns to patch 0 after two passes is about
    // 0.0009 here. With the default 0.1 it would be near 1e-9, lost in float precision beside 0.5.
    oSettings.m_fGiEmissiveFactor = 100.0f;
    oSettings.m_uGiPassCount = 2;
    qCLmLightmapManager o;
    o.m_pSettings = &oSettings;
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0}));
    o.m_vPatches.AddParam(qLmLightmapTest_Patch({0, 2, 0}, {0, -1, 0}));
    o.m_vOmniLights.AddParam(qLmLightmapTest_Omni({0, 0.5f, 0}, 0.0f, 1.0f));   // reaches patch 0 only
    // This one call covers direct light, the emitter lists and both passes, because global
    // illumination is on.
    o.IlluminsPatchs();
    // Direct light: 0.5 of the light's blue on patch 0, none on patch 1. Then
    // each pass adds g x 0.0005 x e of the other's current colour, g being
    // 1 - 4 / 16 in pass 0 and 1 - 4 / 64 in pass 1.
    float const f0 = 0.75f * 0.0005f * 100.0f, f1 = 0.9375f * 0.0005f * 100.0f;
    // Patch 1 has no direct light. It gets 0.5 x 0.0375 in pass 0 and 0.5 x 0.046875 in pass 1,
    // about 0.0422 in all. Patch 0 gets nothing back in pass 0, as patch 1 was still black then.
    EXPECT_FLOAT_EQ(o.m_vPatches[1].m_oColor.m_fB, 0.5f * f0 + 0.5f * f1);
    EXPECT_FLOAT_EQ(o.m_vPatches[0].m_oColor.m_fB, 0.5f + f1 * 0.5f * f0);
}

TEST(qCLmLightmapManager, AmbientOcclusion)
{
    qCLmSettings oSettings;
    oSettings.m_bAmbientOc = true;
    oSettings.m_fAoDistanceMax = 1.0f;
    qCLmLightmapManager o;
    o.m_pSettings = &oSettings;
    // A roof at height 0.25 over a patch facing up: every ray within 2R of a
    // hemisphere sample may hit it; back faces (h = 0) count fully.
    qCTVector<qCLmTriangleObject> vRoof;
    // Two triangles share a diagonal and form a 100 by 100 square, far wider than the occlusion
    // distance of 1, so no ray can pass around its edge.
    vRoof.Add().Set({-50, 0.25f, -50}, {50, 0.25f, -50}, {-50, 0.25f, 50}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0});
    vRoof.Add().Set({50, 0.25f, -50}, {50, 0.25f, 50}, {-50, 0.25f, 50}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0});
    qCLmTestRayCaster const oCaster(vRoof);
    o.m_pRayCaster = &oCaster;
    struct
    {
        char const* m_szName;
        unsigned int m_uRays;
        bool m_bCaster;
        bool m_bDarker;
    } const a[] = {
        {"roof", 64, true, true},
        {"no ray caster", 64, false, false},
        {"no rays", 0, true, false},
    };
    for (auto const& r : a)
    {
        std::srand(1);
        // The manager holds a pointer to these settings, so the new ray count takes effect without
        // setting it again.
        oSettings.m_uAoRaysCount = r.m_uRays;
        o.m_pRayCaster = r.m_bCaster ? &oCaster : nullptr;
        o.m_uRayCount = 0;
        qCLmPatch oPatch = qLmLightmapTest_Patch({0, 0, 0}, {0, 1, 0});
        // Starting from white makes the result equal to the occlusion factor itself.
        oPatch.m_oColor = qCColor(1, 1, 1, 1);
        o.ComputeAmbientOcclusion(oPatch);
        // Rays are counted even when no caster is there to answer them.
        EXPECT_EQ(o.m_uRayCount, r.m_uRays) << r.m_szName;
        // With 0 rays an average over the ray count would be 0 / 0; the colour must come out
        // finite and, as checked below, unchanged.
        EXPECT_TRUE(std::isfinite(oPatch.m_oColor.m_fR)) << r.m_szName;
        if (r.m_bDarker)
        {
            EXPECT_LT(oPatch.m_oColor.m_fR, 1.0f) << r.m_szName;
            EXPECT_GE(oPatch.m_oColor.m_fR, 0.0f) << r.m_szName;
        }
        else
            EXPECT_EQ(oPatch.m_oColor, qCColor(1, 1, 1, 1)) << r.m_szName;
    }
}

TEST(qGetHemiSphereSample, SamplesFaceTheNormalAndAZeroNormalEnds)
{
    std::srand(1);
    // Pointing along -Z, away from +Y, so a sampler that ignored the normal and favoured the
    // fallback direction would fail.
    qCVec3 const n(0, 0, -1);
    for (int i = 0; i < 200; ++i)
    {
        qCVec3 const v = qGetHemiSphereSample(n);
        EXPECT_GE(v.Dot(n), 1e-4f);
        EXPECT_NEAR(v.GetNorm(), 1.0f, 1e-5f);
    }
    // No draw can have a positive dot product with a zero normal, so this proves the loop gives up
    // and falls back to +Y.
    EXPECT_EQ(qGetHemiSphereSample(qCVec3(0, 0, 0)), qCVec3(0, 1, 0));
}

TEST(qLmColours, IntensityAndAdding)
{
    // Alpha is the smallest of all four values here, 0.1, yet the result is 0.25: only red, green
    // and blue count.
    EXPECT_EQ(qGetMaxIntensity(qCColor(0.5f, 0.25f, 0.75f, 0.1f)), 0.25f);   // the smallest
    qCColor o(0.1f, 0.2f, 0.3f, 0.4f);
    qSelfAdd(o, qCColor(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(o.m_fR, 1.1f);
    EXPECT_FLOAT_EQ(o.m_fA, 4.4f);
}

TEST(qCLmLightmapManager, PlacingClustersAndBakingBytes)
{
    qCLmSettings oSettings;
    oSettings.m_uLightmapWidth = 8;
    oSettings.m_uLightmapHeight = 4;
    qCLmLightmapManager o;
    o.m_pSettings = &oSettings;
    qCLmLumelMap* const pFull = qLmLightmapTest_Map(8, 4, 1);
    qCLmLumelMap* const pSmall = qLmLightmapTest_Map(2, 2, 1);
    qCLmLumelMap* const pHuge = qLmLightmapTest_Map(9, 1, 1);
    qCMatrix4 oMove;
    // Row 3 of the matrix holds the translation, so lumel 5 at (5, 0, 0) becomes a patch at (5, 0,
    // 10).
    oMove.SetRow(3, qCVec3(0, 0, 10));
    qCLmLightmapCluster* const pA = o.AddInstance(*pFull, oMove);
    qCLmLightmapCluster* const pB = o.AddInstance(*pSmall, qCMatrix4::Identity);
    qCLmLightmapCluster* const pC = o.AddInstance(*pSmall, qCMatrix4::Identity);
    qCLmLightmapCluster* const pD = o.AddInstance(*pHuge, qCMatrix4::Identity);
    ASSERT_EQ(o.m_vPatches.GetLength(), 32u + 4u + 4u + 9u);
    EXPECT_EQ(o.m_vPatches[5].m_v3Position, qCVec3(5, 0, 10));
    EXPECT_EQ(o.m_vPatches[5].m_uTriangle, 5u);
    // Patch indices run on across instances: the first cluster took 0 to 31, so the second starts
    // at 32.
    EXPECT_EQ(pB->m_viPatches[0], 32);

    qCTVector<qCLmLightmap*> vpMaps;
    o.PlaceClustersToLightMaps(o.m_vpClusters, vpMaps);
    // The full one fills the first map; the next opens a second, the third
    // shares it; the huge one gets a map of its own but no place in it.
    ASSERT_EQ(vpMaps.GetLength(), 3u);
    ASSERT_EQ(vpMaps[0]->m_vpClusters.GetLength(), 1u);
    ASSERT_EQ(vpMaps[1]->m_vpClusters.GetLength(), 2u);
    EXPECT_EQ(vpMaps[2]->m_vpClusters.GetLength(), 0u);
    // Column 2 stays free between the two small clusters: the first covers columns 0 and 1, and
    // the packer keeps a gap of one lumel. The offset is the origin over the map's width, 3 / 8 =
    // 0.375.
    EXPECT_EQ(pC->m_i2Origin, qCInt2(3, 0));
    EXPECT_FLOAT_EQ(pC->m_fUOffset, 3.0f / 8.0f);
    EXPECT_EQ(pD->m_i2Origin, qCInt2(0, 0));

    // Colours: a clamp at both ends, truncation, alpha 255.
    float const afChannels[] = {1.2f, 0.5f, -0.25f, 0.0f};
    // Rotates the four values through the channels so that the clamp and the truncation are seen
    // in red, green and blue alike. For example 0.5 x 255 = 127.5 is stored as 127.
    for (unsigned int i = 0; i < 4; ++i)
        o.m_vPatches[unsigned(pC->m_viPatches[i])].m_oColor = qCColor(afChannels[i], afChannels[(i + 1) % 4], afChannels[(i + 2) % 4], 0.0f);
    o.BakeLightmapsToPictures(vpMaps, o.m_vpPictures);
    ASSERT_EQ(o.m_vpPictures.GetLength(), 3u);
    EXPECT_EQ(pA->m_iPicture, 0);
    EXPECT_EQ(pC->m_iPicture, 1);
    // A cluster without a place keeps -1, although a picture is still made for its empty map.
    EXPECT_EQ(pD->m_iPicture, -1);
    qCLmPicture const& roPicture = *o.m_vpPictures[1];
    EXPECT_EQ(roPicture.m_uChannels, 4u);
    auto const fnPixel = [&roPicture](unsigned int x, unsigned int y) { return roPicture.m_pPixels + (y * 8 + x) * 4; };
    uint8_t const auExpected[4] = {255, 127, 0, 0};
    for (unsigned int i = 0; i < 4; ++i)
    {
        // Patch i belongs to lumel i of a map 2 wide, so lumel 3 lands at column 3 + 1 and row 1.
        uint8_t const* p = fnPixel(3 + i % 2, i / 2);
        EXPECT_EQ(p[0], auExpected[i]) << i;
        EXPECT_EQ(p[1], auExpected[(i + 1) % 4]) << i;
        EXPECT_EQ(p[2], auExpected[(i + 2) % 4]) << i;
        EXPECT_EQ(p[3], 255) << i;
    }
    // Outside the clusters the picture stays zero, and the huge cluster's map stays black.
    EXPECT_EQ(fnPixel(2, 0)[3], 0);
    EXPECT_EQ(fnPixel(5, 0)[3], 0);
    for (unsigned int i = 0; i < 8 * 4 * 4; ++i)
        ASSERT_EQ(o.m_vpPictures[2]->m_pPixels[i], 0);
    for (qCLmLightmap* p : vpMaps)
        delete p;
    for (qCLmPicture* p : o.m_vpPictures)
        delete p;
    delete pFull;
    delete pSmall;
    delete pHuge;
}
