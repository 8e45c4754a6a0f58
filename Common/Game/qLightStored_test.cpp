// Stored forms of the flare and light classes: every older minor read from
// synthetic data (one table, each row the exact values a file of that minor
// holds), truncated data refused, the old component class name, the
// reflection rows, and text and binary round trips of every stored class.
#include "Common/Game/qDirectionnalLightGo.h"
#include "Common/Game/qGoCptLensFlareRuntime.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Game/qSpotLightGo.h"
#include "Common/Game/qSpotLightShadowMaskGo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Kernel/qStream.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// One stored value: 'f' float, 'u' unsigned, 'i' int, 'b' bool, 's' string.
struct qSLightDatum
{
    // A read has to ask for the same kind as noted here. An int field read as unsigned fails even
    // when the number itself would fit, so a changed field type shows up as well as a changed
    // order.
    char m_cKind;
    // The numeric kinds and bool share one double. A 32-bit integer is exact in it, and 0.3 comes
    // back as 0.3f after the cast in _Take, which lets the checks compare floats with EXPECT_EQ.
    double m_dValue = 0.0;
    std::string m_sValue;
};
qSLightDatum LdF(double a_d) { return {'f', a_d, {}}; }
qSLightDatum LdU(unsigned int a_u) { return {'u', double(a_u), {}}; }
qSLightDatum LdI(int a_i) { return {'i', double(a_i), {}}; }
qSLightDatum LdB(bool a_b) { return {'b', a_b ? 1.0 : 0.0, {}}; }
qSLightDatum LdS(char const* a_sz) { return {'s', 0.0, a_sz}; }

typedef std::vector<qSLightDatum> tLightData;
// The left side is taken by value and extended, so shared pieces such as vBase stay unchanged and
// can start many rows.
tLightData operator+(tLightData a_v, tLightData const& a_vMore)
{
    a_v.insert(a_v.end(), a_vMore.begin(), a_vMore.end());
    return a_v;
}

// Serves the values in order to a load, each read of the kind it was
// written as; classes not listed read as minor 0 (the bases then read
// nothing). A read past the end or of another kind fails.
class qCLightDataLoader : public qISerializer
{
public:
    // The object under test pulls its fields from this loader in its own order, so the vector has
    // to match that order value by value, embedded objects included.
    qCLightDataLoader(std::vector<std::pair<unsigned int, unsigned int>> const& a_vMinors, tLightData const& a_vData)
        : m_vData(a_vData)
    {
        // The stack is switched on and a level pushed before the loop, so the class infos added
        // there have a level to go to.
        m_bUseLoadInfoStack = true;
        PushLoadInfo();
        // The major is 1 for each pair and the minor comes from the row: {uRuntime, 3} makes the
        // runtime read as version 1.3. A class embedded in the loaded object needs a pair of its
        // own, or it falls back to minor 0.
        for (auto const& r : a_vMinors)
            AddLoadedClassInfo(r.first, ""_qs, qSClassInfo(1, r.second));
    }
    bool IsSaving() const override { return false; }
    using qISerializer::Serialize;
    // The data has no kind for an owned object pointer, so such a read is refused.
    bool Serialize(qISerializable*&, char const*) override { return false; }
    // An embedded object reads from this same loader, so its values stand inline in the vector at
    // the point where its owner serializes it.
    bool Serialize(qISerializable& a_ro, char const*) override { return a_ro.Serialize(*this); }
    bool Serialize(int& a_r, char const*) override { return _Take('i', a_r); }
    bool Serialize(unsigned int& a_r, char const*) override { return _Take('u', a_r); }
    // Types without a kind letter go straight to _Fail. If a stored class starts to read one of
    // them, its rows fail instead of shifting the values that follow.
    bool Serialize(long long&, char const*) override { return _Fail(); }
    bool Serialize(unsigned long long&, char const*) override { return _Fail(); }
    bool Serialize(float& a_r, char const*) override { return _Take('f', a_r); }
    bool Serialize(bool& a_r, char const*) override { return _Take('b', a_r); }
    bool Serialize(unsigned char&, char const*) override { return _Fail(); }
    bool Serialize(qCTString<char>& a_rs, char const*) override
    {
        // The end test comes before the kind test, since m_vData[m_uNext] does not exist once all
        // values are taken.
        if (m_uNext >= m_vData.size() || m_vData[m_uNext].m_cKind != 's')
            return _Fail();
        a_rs = qCTStr<char>(m_vData[m_uNext++].m_sValue.c_str());
        return true;
    }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return _Fail(); }
    bool Serialize(char*, unsigned int, char const*) override { return _Fail(); }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return _Fail(); }
    bool Serialize(void*, unsigned int, char const*) override { return _Fail(); }

    // Two conditions are needed: a leftover value means the class read too little, while
    // m_bWrongRead also catches a refused read whose false answer the class ignored. Empty data
    // with no read at all counts as fully read.
    bool AllRead() const { return m_uNext == m_vData.size() && !m_bWrongRead; }

    // Held as a copy, because the truncation loop passes a temporary vector that is gone once the
    // constructor returns.
    tLightData m_vData;
    // Advances on a successful read and stays put on a refused one, so the count in the failure
    // message shows how many values were taken.
    size_t m_uNext = 0;
    // Set by _Fail and not cleared again, so one refused read marks the whole load even if later
    // reads succeed.
    bool m_bWrongRead = false;

private:
    bool _Fail()
    {
        m_bWrongRead = true;
        return false;
    }
    // Converts the stored double to the field's own type. On a refused read the target keeps its
    // value and nothing is consumed. Example: with {'f', 0.5} next, an unsigned read asks for 'u',
    // fails, and leaves m_uNext where it was.
    template <class T>
    bool _Take(char a_cKind, T& a_rt)
    {
        if (m_uNext >= m_vData.size() || m_vData[m_uNext].m_cKind != a_cKind)
            return _Fail();
        a_rt = static_cast<T>(m_vData[m_uNext++].m_dValue);
        return true;
    }
};

// The light component base at a minor: its values in the order written.
tLightData LightBaseData(unsigned int a_uMinor)
{
    // Colour in four floats, visible on start, ambient and diffuse intensity. The visible flag
    // sits at index 4, and the engine light rows further down overwrite it by that index, so a
    // value added in front of it would break them.
    tLightData v = {LdF(0.5), LdF(0.25), LdF(0.125), LdF(1.0), LdB(false), LdF(0.3), LdF(0.7)};
    if (a_uMinor >= 2)
        v.push_back(LdB(true));                       // casts shadow
    if (a_uMinor >= 3)
        v = v + tLightData{LdF(4.0), LdF(0.6)};       // specular exponent, intensity
    if (a_uMinor >= 4)
        v.push_back(LdU(2));                          // shadow-map factor
    // Read and thrown away at minors 5 and 6. It must still be in the data, or the fields behind
    // it would be read one place too early.
    if (a_uMinor >= 5 && a_uMinor <= 6)
        v.push_back(LdI(-5));                         // dropped
    // Overlaps the dropped int at minor 6, where both are present in this order; at 5 there is
    // just the int, from 7 to 11 just this bool.
    if (a_uMinor >= 6 && a_uMinor <= 11)
        v.push_back(LdB(true));                       // dropped
    if (a_uMinor >= 8)
        v.push_back(LdB(false));                      // light out of shadow
    if (a_uMinor >= 9)
        v.push_back(LdS("Glow"));
    // Present from minor 10 but kept by the loader from 13: CheckBase expects 0.0 for 10 to 12
    // although 0.9 is in the data.
    if (a_uMinor >= 10)
        v.push_back(LdF(0.9));                        // bias boost ratio
    // Stored as an unsigned, not as a bool, because the field has three states; 1 has to come back
    // as qCTriBool(true).
    if (a_uMinor >= 11)
        v.push_back(LdU(1));                          // face cull: true
    if (a_uMinor >= 14)
        v.push_back(LdU(50));
    if (a_uMinor >= 15)
        v.push_back(LdB(true));
    // Length by minor: 7 at 0, 8 at 2, 10 at 3, 11 at 4, 12 at 5, 13 at 6, 12 at 7, 13 at 8, 15 at
    // 10, 16 at 11, 15 at 12 and 13, 16 at 14, 17 at 15. The length shrinks where a dropped value
    // ends, so a newer minor does not always mean more data.
    return v;
}

// A reference is stored as an int followed by the target's name. The 2 is the same int that the
// text form of a saved shadow mask shows in front of its names.
tLightData LightPtrData(char const* a_szName) { return {LdI(2), LdS(a_szName)}; }

// One load to try: make the object, read m_vData at m_vMinors, then check the fields. The test
// runs the row once with all its data and once more for each shorter prefix.
struct qSLightOldRow
{
    char const* m_szWhat;
    // Returns a new object that the caller has to release with LightDestroy. It is called again
    // for each cut, so it must build a fresh object each time.
    std::function<qISerializable*()> m_pfMake;
    // Pairs of class id and minor. The list must not be empty, and the class the row is about
    // comes first, since the test prints the first pair's minor to tell apart rows that share a
    // name.
    std::vector<std::pair<unsigned int, unsigned int>> m_vMinors;
    tLightData m_vData;
    // Casts to the concrete class with static_cast, unchecked at run time, so it has to fit what
    // m_pfMake creates.
    std::function<void(qISerializable&)> m_pfCheck;
};

// Creates the object through its registered class, as a loader would, so the registration is
// exercised too and an abstract class cannot be used here.
template <class T>
qISerializable* LightMake()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Expected base fields after loading LightBaseData(a_uMinor). From the minor that brings a field
// the stored value is expected, below it the constructor's default. The two differ for each field
// chosen by minor, so a skipped read cannot pass as a successful one.
void CheckBase(qCGoCptLightBase const& a_ro, unsigned int a_uMinor)
{
    EXPECT_EQ(a_ro.m_cColor.m_fR, 0.5f);
    EXPECT_EQ(a_ro.m_cColor.m_fA, 1.0f);
    EXPECT_FALSE(a_ro.m_bVisibleOnStart);
    EXPECT_EQ(a_ro.m_fAmbientIntensity, 0.3f);
    EXPECT_EQ(a_ro.m_fDiffuseIntensity, 0.7f);
    EXPECT_EQ(a_ro.m_bCastsShadow, a_uMinor >= 2);
    EXPECT_EQ(a_ro.m_fSpecExponent, a_uMinor >= 3 ? 4.0f : 10.0f);
    EXPECT_EQ(a_ro.m_fSpecIntensity, a_uMinor >= 3 ? 0.6f : 0.0f);
    EXPECT_EQ(a_ro.m_uShadowMapFactor, a_uMinor >= 4 ? 2u : 1u);
    // The default is true and the stored value false, so the comparison is turned round: true is
    // expected while the field is missing.
    EXPECT_EQ(a_ro.m_bLightOutOfShadow, a_uMinor < 8);
    EXPECT_STREQ(a_ro.m_sForceRenderLayerName.m_sz ? a_ro.m_sForceRenderLayerName.m_sz : "", a_uMinor >= 9 ? "Glow" : "");
    // The limit is 13, not 10 where the value first appears. At minors 10 to 12 the 0.9 is read to
    // keep the position right, and the field still ends at 0.0.
    EXPECT_EQ(a_ro.m_fShadowBiasBoostRatio, a_uMinor >= 13 ? 0.9f : 0.0f);
    EXPECT_EQ(a_ro.m_oShadowFaceCull, a_uMinor >= 11 ? qCTriBool(true) : qCTriBool());
    EXPECT_EQ(a_ro.m_uQualityLevelToEnableShadow, a_uMinor >= 14 ? 50u : 100u);
    EXPECT_EQ(a_ro.m_bIsDeferred, a_uMinor >= 15);
    EXPECT_EQ(a_ro.m_fShadowBiasBase, 0.00001f) << "never stored";
}

// Builds the whole table. Later rows reuse earlier pieces at their newest minor: the omni, spot
// and directional rows put their own fields behind the base at 15, and the light objects put a
// whole omni component behind theirs.
std::vector<qSLightOldRow> LightOldRows()
{
    unsigned int const uRuntime = qCGoCptLensFlareRuntime::c_uClassId;
    unsigned int const uBase = qCGoCptLightBase::c_uClassId;
    unsigned int const uOmni = qCGoCptOmniLight::c_uClassId;
    unsigned int const uSpot = qCGoCptSpotLight::c_uClassId;
    unsigned int const uDir = qCGoCptDirectionnalLight::c_uClassId;
    unsigned int const uLight = qCBaseLightGo::c_uClassId;
    // Captures by value in the returned lambda, since the check runs long after this call's
    // arguments are gone. The same holds for the Omni, Spot, Dir and Light makers below.
    auto const Runtime = [](bool a_bFlag, bool a_bTest, float a_fRadius) {
        return [=](qISerializable& a_ro) {
            auto& ro = static_cast<qCGoCptLensFlareRuntime&>(a_ro);
            EXPECT_STREQ(ro.m_oSettingsPtr.GetTargetName().m_sz, "level:F");
            EXPECT_EQ(ro.m_bStoredFlag, a_bFlag);
            EXPECT_EQ(ro.m_oHelper.IsOccluded(), a_bTest);
            EXPECT_EQ(ro.m_oHelper.GetOcclusionRadius(), a_fRadius);
        };
    };
    // After the reference come the flag (from 1), a bool without effect on the checked fields (2
    // to 4), the occlusion test (from 3) and the radius (from 4). Minor 3 shows it: true, true,
    // false gives flag true and test false, so the middle value is dropped. Minor 5 no longer
    // holds it, and true, false, 0.5 gives the same result as the four values of minor 4.
    std::vector<qSLightOldRow> v = {
        {"runtime 0", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 0}}, LightPtrData("level:F"),
         Runtime(true, true, 0.1f)},
        {"runtime 1", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 1}}, LightPtrData("level:F") + tLightData{LdB(false)},
         Runtime(false, true, 0.1f)},
        {"runtime 2", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 2}},
         LightPtrData("level:F") + tLightData{LdB(false), LdB(false)}, Runtime(false, true, 0.1f)},
        {"runtime 3", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 3}},
         LightPtrData("level:F") + tLightData{LdB(true), LdB(true), LdB(false)}, Runtime(true, false, 0.1f)},
        {"runtime 4", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 4}},
         LightPtrData("level:F") + tLightData{LdB(true), LdB(true), LdB(false), LdF(0.5)}, Runtime(true, false, 0.5f)},
        {"runtime 5", &LightMake<qCGoCptLensFlareRuntime>, {{uRuntime, 5}},
         LightPtrData("level:F") + tLightData{LdB(true), LdB(false), LdF(0.5)}, Runtime(true, false, 0.5f)},
    };
    // The base is abstract, so a directional light carries it. At minor 0 that class adds no
    // stored fields of its own, and the data is exactly the base's.
    for (unsigned int uMinor : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u, 14u, 15u})
        v.push_back({"light component", &LightMake<qCGoCptDirectionnalLight>, {{uBase, uMinor}, {uDir, 0}},
                     LightBaseData(uMinor), [uMinor](qISerializable& a_ro) {
                         SCOPED_TRACE(uMinor);
                         CheckBase(static_cast<qCGoCptLightBase&>(a_ro), uMinor);
                     }});
    // Checks the stored pair and the range handed to the inner light, which has to be radius minus
    // falloff up to radius plus falloff. A load that sets the fields without updating m_oLight
    // fails here.
    auto const Omni = [](float a_fRadius, float a_fFalloff, qCVec3 a_vOffset) {
        return [=](qISerializable& a_ro) {
            auto& ro = static_cast<qCGoCptOmniLight&>(a_ro);
            EXPECT_EQ(ro.m_fRadius, a_fRadius);
            EXPECT_EQ(ro.m_fFalloff, a_fFalloff);
            EXPECT_EQ(ro.m_oLight.m_fDistMin, a_fRadius - a_fFalloff);
            EXPECT_EQ(ro.m_oLight.m_fDistMax, a_fRadius + a_fFalloff);
            EXPECT_EQ(ro.m_v3PosOffset, a_vOffset);
            CheckBase(ro, 15);
        };
    };
    tLightData const vBase = LightBaseData(15);
    // Before minor 2 the two floats are the near and far limits and have to be converted: 2 and 6
    // give radius (2 + 6) / 2 = 4 and falloff (6 - 2) / 2 = 2.
    v.push_back({"omni 0", &LightMake<qCGoCptOmniLight>, {{uBase, 15}, {uOmni, 0}}, vBase + tLightData{LdF(2), LdF(6)},
                 Omni(4.0f, 2.0f, qCVec3(0, 0, 0))});
    // Minor 1 adds the three floats of the position offset; the distances are still limits and are
    // converted as at 0.
    v.push_back({"omni 1", &LightMake<qCGoCptOmniLight>, {{uBase, 15}, {uOmni, 1}},
                 vBase + tLightData{LdF(2), LdF(6), LdF(0), LdF(1), LdF(0)}, Omni(4.0f, 2.0f, qCVec3(0, 1, 0))});
    // The same numbers now mean radius and falloff directly: 2 and 6 stay 2 and 6, and the inner
    // light's range becomes -4 to 8, with no clamp at zero expected.
    v.push_back({"omni 2", &LightMake<qCGoCptOmniLight>, {{uBase, 15}, {uOmni, 2}},
                 vBase + tLightData{LdF(2), LdF(6), LdF(0), LdF(1), LdF(0)}, Omni(2.0f, 6.0f, qCVec3(0, 1, 0))});
    auto const Spot = [](float a_fDistance, float a_fFalloff, bool a_bOnly, bool a_bAfter) {
        return [=](qISerializable& a_ro) {
            auto& ro = static_cast<qCGoCptSpotLight&>(a_ro);
            EXPECT_EQ(ro.m_fAngleMin, 0.1f);
            EXPECT_EQ(ro.m_fAngleMax, 0.2f);
            EXPECT_EQ(ro.m_oLight.m_fAngleMax, 0.2f);
            EXPECT_EQ(ro.m_fDistance, a_fDistance);
            EXPECT_EQ(ro.m_fDistanceFalloff, a_fFalloff);
            EXPECT_EQ(ro.m_oLight.m_fDistMin, a_fDistance - a_fFalloff);
            EXPECT_EQ(ro.m_bShadowOnly, a_bOnly);
            EXPECT_EQ(ro.m_bShadowAfterAllLights, a_bAfter);
            // One mode is worked out from two flags, and "after all lights" wins: both set gives
            // 2, shadow only gives 1, neither gives 0. The row for minor 2 sets both to pin that
            // order.
            EXPECT_EQ(ro.m_oLight.m_iSpotShadowMode, a_bAfter ? 2 : (a_bOnly ? 1 : 0));
            // vBase stores visible on start as false, and the inner light has to be hidden after
            // the load.
            EXPECT_FALSE(ro.m_oLight.IsVisible());
        };
    };
    tLightData const vAngles = {LdF(0.1), LdF(0.2)};
    // Three floats that minors 0 to 2 hold after the distances and that no check looks for. The
    // flags come behind them, so they have to be read even though they are not kept.
    tLightData const vDropped = {LdF(9), LdF(9), LdF(9)};
    // As with the omni, the distances are limits before the newest minor: 2 and 6 become distance
    // 4 and falloff 2.
    v.push_back({"spot 0", &LightMake<qCGoCptSpotLight>, {{uBase, 15}, {uSpot, 0}},
                 vBase + vAngles + tLightData{LdF(2), LdF(6)} + vDropped, Spot(4.0f, 2.0f, false, false)});
    v.push_back({"spot 1", &LightMake<qCGoCptSpotLight>, {{uBase, 15}, {uSpot, 1}},
                 vBase + vAngles + tLightData{LdF(2), LdF(6)} + vDropped + tLightData{LdB(true)}, Spot(4.0f, 2.0f, true, false)});
    v.push_back({"spot 2", &LightMake<qCGoCptSpotLight>, {{uBase, 15}, {uSpot, 2}},
                 vBase + vAngles + tLightData{LdF(2), LdF(6)} + vDropped + tLightData{LdB(true), LdB(true)},
                 Spot(4.0f, 2.0f, true, true)});
    // Distance and falloff are stored directly here, the three dropped floats are gone, and the
    // flags follow at once. The flags are false then true, so swapping them would give mode 1
    // instead of 2.
    v.push_back({"spot 3", &LightMake<qCGoCptSpotLight>, {{uBase, 15}, {uSpot, 3}},
                 vBase + vAngles + tLightData{LdF(6), LdF(2), LdB(false), LdB(true)}, Spot(6.0f, 2.0f, false, true)});
    auto const Dir = [](float a_fExtent, float a_fNear, float a_fFar) {
        return [=](qISerializable& a_ro) {
            auto& ro = static_cast<qCGoCptDirectionnalLight&>(a_ro);
            EXPECT_EQ(ro.m_fShadowExtent, a_fExtent);
            EXPECT_EQ(ro.m_fShadowNear, a_fNear);
            EXPECT_EQ(ro.m_fShadowFar, a_fFar);
            EXPECT_EQ(ro.m_oLight.m_fShadowFar, a_fFar);
        };
    };
    // Minor 0 stores nothing beyond the base, so this row pins the defaults 100, 1 and 250. Minor
    // 1 adds the extent, minor 2 the near and far distances.
    v.push_back({"directional 0", &LightMake<qCGoCptDirectionnalLight>, {{uBase, 15}, {uDir, 0}}, vBase,
                 Dir(100.0f, 1.0f, 250.0f)});
    v.push_back({"directional 1", &LightMake<qCGoCptDirectionnalLight>, {{uBase, 15}, {uDir, 1}}, vBase + tLightData{LdF(30)},
                 Dir(30.0f, 1.0f, 250.0f)});
    v.push_back({"directional 2", &LightMake<qCGoCptDirectionnalLight>, {{uBase, 15}, {uDir, 2}},
                 vBase + tLightData{LdF(30), LdF(2), LdF(60)}, Dir(30.0f, 2.0f, 60.0f)});

    // Light objects: transform, then the fields by minor, then the component.
    tLightData const vTransform = {LdF(1), LdF(2), LdF(3), LdF(0), LdF(0), LdF(0), LdF(1)};
    // A complete omni component at base 15 and omni 2: radius 4, falloff 2, no offset. It closes
    // each light object's data, so a wrong number of reads before it makes the component fail.
    tLightData const vOmni = vBase + tLightData{LdF(4), LdF(2), LdF(0), LdF(0), LdF(0)};
    auto const MakeMarkedOmni = []() -> qISerializable* {
        auto* const p = static_cast<qCOmniLightGo*>(LightMake<qCOmniLightGo>());
        // The mark 0.9 is neither the default 0.1 nor the stored 0.5. At minor 0 the flare is not
        // in the data, and finding 0.9 afterwards proves that the load left it alone instead of
        // resetting it.
        p->m_oLensFlare.m_oHelper.SetOcclusionRadius(0.9f);   // as constructed by this program
        return p;
    };
    // One field group per minor: flare (1), flare offset (2), its use flag (3), the position
    // object (4), the controller (5), ignore camera (6). Below its minor a field has to keep the
    // constructed value.
    auto const Light = [](unsigned int a_uMinor) {
        return [=](qISerializable& a_ro) {
            auto& ro = static_cast<qCOmniLightGo&>(a_ro);
            EXPECT_EQ(ro.GetInitialPos(), qCVec3(1, 2, 3));
            EXPECT_EQ(ro.m_oLensFlare.m_oHelper.GetOcclusionRadius(), a_uMinor >= 1 ? 0.5f : 0.9f);
            EXPECT_STREQ(ro.m_oLensFlare.m_oSettingsPtr.GetTargetName().m_sz, a_uMinor >= 1 ? "level:F" : "");
            EXPECT_EQ(ro.m_v3LensFlareOffset, a_uMinor >= 2 ? qCVec3(0, 0, 1) : qCVec3(0, 0, 0));
            EXPECT_EQ(ro.m_bUseLensFlareOffset, a_uMinor >= 3);
            EXPECT_STREQ(ro.m_oLensFlarePosGo.GetTargetName().m_sz, a_uMinor >= 4 ? "level:P" : "");
            EXPECT_STREQ(ro.m_oController.GetTargetName().m_sz, a_uMinor >= 5 ? "level:C" : "");
            EXPECT_EQ(ro.m_bIgnoreCamera, a_uMinor >= 6);
            EXPECT_EQ(ro.m_oLightCpt.m_fRadius, 4.0f);
            EXPECT_TRUE(ro.IsCameraEnabled()) << "never stored";
        };
    };
    // The flare in its minor 5 layout: reference, flag, occlusion test, radius. The rows list the
    // runtime class at 5 to match; leaving that pair out would make it read as minor 0, which
    // takes just the reference.
    tLightData const vFlare = LightPtrData("level:F") + tLightData{LdB(true), LdB(true), LdF(0.5)};
    // The index is the minor of the light base class, so the order of the entries matters and a
    // new minor goes at the end. Each entry repeats the one before and adds the fields of its own
    // minor.
    std::vector<tLightData> const avLight = {
        {},
        vFlare,
        vFlare + tLightData{LdF(0), LdF(0), LdF(1)},
        vFlare + tLightData{LdF(0), LdF(0), LdF(1), LdB(true)},
        vFlare + tLightData{LdF(0), LdF(0), LdF(1), LdB(true)} + LightPtrData("level:P"),
        vFlare + tLightData{LdF(0), LdF(0), LdF(1), LdB(true)} + LightPtrData("level:P") + LightPtrData("level:C"),
        vFlare + tLightData{LdF(0), LdF(0), LdF(1), LdB(true)} + LightPtrData("level:P") + LightPtrData("level:C") +
            tLightData{LdB(true)},
    };
    // Values run in the order transform, the light's own fields, component. The listed minors of
    // the embedded component and flare stay fixed, so what changes from row to row is the light
    // object alone.
    for (unsigned int u = 0; u < avLight.size(); ++u)
        v.push_back({"light object", MakeMarkedOmni, {{uLight, u}, {uBase, 15}, {uOmni, 2}, {uRuntime, 5}},
                     vTransform + avLight[u] + vOmni, Light(u)});
    // Minor 0 holds just the visible flag, and the camera flag has to stay at its default, true.
    // Minor 1 stores it as false, which differs from that default.
    v.push_back({"state 0", &LightMake<qCGoStateBaseLight>, {{qCGoStateBaseLight::c_uClassId, 0}}, {LdB(true)},
                 [](qISerializable& a_ro) {
                     EXPECT_TRUE(static_cast<qCGoStateBaseLight&>(a_ro).m_bVisible);
                     EXPECT_TRUE(static_cast<qCGoStateBaseLight&>(a_ro).m_bCameraEnabled);
                 }});
    v.push_back({"state 1", &LightMake<qCGoStateBaseLight>, {{qCGoStateBaseLight::c_uClassId, 1}}, {LdB(true), LdB(false)},
                 [](qISerializable& a_ro) { EXPECT_FALSE(static_cast<qCGoStateBaseLight&>(a_ro).m_bCameraEnabled); }});

    // The engine light: position and omni always, then the spot (1), the
    // rotation (2), the directional light (3). Its lights are stored shown,
    // and made shown before loading: only data too old to hold one hides it.
    tLightData vShown = vBase;
    // Index 4 is visible on start in LightBaseData. Just this copy is changed; vBase keeps false
    // for the rows above.
    vShown[4] = LdB(true);
    tLightData const vEngineOmni = vShown + tLightData{LdF(4), LdF(2), LdF(0), LdF(0), LdF(0)};
    tLightData const vEngineSpot = vShown + vAngles + tLightData{LdF(6), LdF(2), LdB(false), LdB(true)};
    // A unit quaternion (0.36 + 0.64 = 1). Its Y of 0.6 is what the check looks at, against 0 when
    // the rotation is missing.
    tLightData const vEngineRot = {LdF(0), LdF(0.6), LdF(0), LdF(0.8)};
    tLightData const vEngineDir = vShown + tLightData{LdF(30), LdF(2), LdF(60)};
    // Just the three position floats. Unlike the other light objects, the engine light stores its
    // rotation apart from the position, behind the spot light.
    tLightData const vEnginePos(vTransform.begin(), vTransform.begin() + 3);
    // Indexed by minor like avLight, each entry growing by one part. The parts stay in the order
    // in which they were added, so the rotation stands between the spot and the directional light.
    std::vector<tLightData> const avEngineMinor = {
        vEnginePos + vEngineOmni,
        vEnginePos + vEngineOmni + vEngineSpot,
        vEnginePos + vEngineOmni + vEngineSpot + vEngineRot,
        vEnginePos + vEngineOmni + vEngineSpot + vEngineRot + vEngineDir,
    };
    // Both lights start shown, so an expected false can come just from the load itself: at minor 0
    // the spot and the directional light are hidden, at 1 and 2 just the directional.
    auto const MakeShownEngineLight = []() -> qISerializable* {
        auto* const p = static_cast<qCLightGo*>(LightMake<qCLightGo>());
        p->m_oSpotLight.m_bVisibleOnStart = true;
        p->m_oDirectionalLight.m_bVisibleOnStart = true;
        return p;
    };
    for (unsigned int u = 0; u < avEngineMinor.size(); ++u)
        v.push_back({"engine light", MakeShownEngineLight,
                     {{qCLightGo::c_uClassId, u}, {uBase, 15}, {uOmni, 2}, {uSpot, 3}, {uDir, 2}}, avEngineMinor[u],
                     [u](qISerializable& a_ro) {
                         // A part that is missing keeps its defaults, spot distance 10 and shadow
                         // extent 100, and just its visible flag is cleared. At minor 1, for
                         // example, the spot is shown at distance 6 while the rotation is still 0
                         // and the directional light is hidden.
                         auto& ro = static_cast<qCLightGo&>(a_ro);
                         EXPECT_EQ(ro.GetInitialPos(), qCVec3(1, 2, 3));
                         EXPECT_EQ(ro.m_oOmniLight.m_fRadius, 4.0f);
                         EXPECT_TRUE(ro.m_oOmniLight.m_bVisibleOnStart);
                         EXPECT_EQ(ro.m_oSpotLight.m_bVisibleOnStart, u >= 1);
                         EXPECT_EQ(ro.m_oSpotLight.m_fDistance, u >= 1 ? 6.0f : 10.0f);
                         EXPECT_EQ(ro.GetInitialRot().m_fY, u >= 2 ? 0.6f : 0.0f);
                         EXPECT_EQ(ro.m_oDirectionalLight.m_bVisibleOnStart, u >= 3);
                         EXPECT_EQ(ro.m_oDirectionalLight.m_fShadowExtent, u >= 3 ? 30.0f : 100.0f);
                     }});
    return v;
}

// Releases an object returned by a row's make function, through the serializer's own destroy call
// and not with a plain delete.
void LightDestroy(qISerializable* a_p) { qISerializer::_DestroyObject(a_p); }

// Counts the values a save writes; embedded objects are followed.
class qCLightCountingSaver : public qISerializer
{
public:
    bool IsSaving() const override { return true; }
    using qISerializer::Serialize;
    // A pointer counts as one value and is not followed, in contrast to an embedded object, which
    // adds the count of its fields and nothing for itself.
    bool Serialize(qISerializable*&, char const*) override { return _Count(); }
    bool Serialize(qISerializable& a_ro, char const*) override { return a_ro.Serialize(*this); }
    bool Serialize(int&, char const*) override { return _Count(); }
    bool Serialize(unsigned int&, char const*) override { return _Count(); }
    bool Serialize(long long&, char const*) override { return _Count(); }
    bool Serialize(unsigned long long&, char const*) override { return _Count(); }
    bool Serialize(float&, char const*) override { return _Count(); }
    bool Serialize(bool&, char const*) override { return _Count(); }
    bool Serialize(unsigned char&, char const*) override { return _Count(); }
    bool Serialize(qCTString<char>&, char const*) override { return _Count(); }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return _Count(); }
    bool Serialize(char*, unsigned int, char const*) override { return _Count(); }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return _Count(); }
    bool Serialize(void*, unsigned int, char const*) override { return _Count(); }
    // Running total over all Serialize calls on this saver. The tests use a fresh saver for each
    // count and compare the totals.
    unsigned int m_uValues = 0;

private:
    bool _Count()
    {
        ++m_uValues;
        return true;
    }
};
} // namespace

// Runs each row of the table in full and then at each shorter length. The first part proves that a
// minor's fields are read in order and completely, the second that a missing tail is reported.
TEST(qCLightStoredForms, OlderMinorsReadExactlyTheirFieldsAndTruncatedDataFails)
{
    for (qSLightOldRow const& r : LightOldRows())
    {
        // The minor in the trace is that of the row's first pair, which tells the rows named
        // "light object" or "engine light" apart.
        SCOPED_TRACE(std::string(r.m_szWhat) + " at minors " + std::to_string(r.m_vMinors[0].second));
        {
            qISerializable* const p = r.m_pfMake();
            qCLightDataLoader oLoader(r.m_vMinors, r.m_vData);
            // EXPECT and not ASSERT from here to the end of the block: a fatal failure would
            // return from the test and skip LightDestroy.
            EXPECT_TRUE(p->Serialize(oLoader));
            // A true answer alone is not enough. A class that stops too early also returns true,
            // and the leftover values show it here.
            EXPECT_TRUE(oLoader.AllRead()) << oLoader.m_uNext << " of " << oLoader.m_vData.size() << " read";
            r.m_pfCheck(*p);
            LightDestroy(p);
        }
        // Every cut is refused through the serializer's answer.
        for (size_t uCut = 0; uCut < r.m_vData.size(); ++uCut)
        {
            // A new object for each cut, because a refused load may leave the one before partly
            // filled.
            qISerializable* const p = r.m_pfMake();
            qCLightDataLoader oLoader(r.m_vMinors, tLightData(r.m_vData.begin(), r.m_vData.begin() + uCut));
            EXPECT_FALSE(p->Serialize(oLoader)) << "cut at " << uCut;
            LightDestroy(p);
        }
    }
}

namespace
{
// Saves one object as text and returns a copy, since the stream dies with this call. The save is
// checked with EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::string LightText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

// Returns the load's answer unchecked, because some callers expect a refusal.
bool LightTextLoad(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}
} // namespace

// Saves an omni component, swaps the class name in the text and loads it again. The number in
// brackets stays the same in all three cases, so the name alone decides whether the load is
// accepted.
TEST(qCLightStoredForms, TheOldLightComponentNameLoadsAsAnOmniOnly)
{
    qCGoCptOmniLight o;
    o.SetRadius(7.0f);
    std::string const s = LightText(o);
    std::string const sClass = "qCGoCptOmniLight[4277193]";
    // Has to be fatal: if the name were not in the text, find would give npos and the replace
    // below would throw.
    ASSERT_NE(s.find(sClass), std::string::npos) << s;
    struct
    {
        // The old name must load, an unknown name with the same id must be refused, and the
        // current name is the control that shows the replacement itself does no harm.
        char const* m_szClass;
        bool m_bLoads;
    } const aCases[] = {{"qCGoCptLight[4277193]", true}, {"qCGoCptLamp[4277193]", false}, {"qCGoCptOmniLight[4277193]", true}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szClass);
        std::string sOld = s;
        sOld.replace(sOld.find(sClass), sClass.size(), r.m_szClass);
        qCGoCptOmniLight oLoaded;
        EXPECT_EQ(LightTextLoad(oLoaded, sOld), r.m_bLoads);
        if (r.m_bLoads)
        {
            // Shows that the fields were read under the old name as well, not just that the class
            // was accepted.
            EXPECT_EQ(oLoaded.m_fRadius, 7.0f);
        }
    }
}

// Pins the registered ids, names, labels, versions and parents to literal values. Stored data
// refers to classes by id and name, so a change here would mean that existing files no longer
// match.
TEST(qCLightStoredForms, ReflectionRows)
{
    // The checks below pick classes by position in this table: 4 is the light base, 6 the state, 7
    // and 8 the omni and spot components, 10 to 12 the three light objects. Insert new rows at the
    // end, or adjust those indexes.
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        // Null means that the class must have no label, which is checked too, not skipped.
        char const* m_szLabel;
        unsigned int m_uMinor;
        bool m_bAbstract;
        // 0 leaves out the parent and version checks; among these rows that is the flare runtime
        // helper.
        unsigned int m_uSuperId;
    } const aClasses[] = {
        {qCTRegisterClass<qCGoCptLensFlareRuntime>::MetaClass(), 876549, "Lens flare runtime", 5, false, qCGoComponent::c_uClassId},
        {qCTRegisterClass<qCLensFlareRuntimeHelper>::MetaClass(), 195928890, nullptr, 0, false, 0},
        {qCTRegisterClass<qCLensFlareSettingsGo>::MetaClass(), 876547, "Lens flare settings", 0, false, qIImmaterialGo::c_uClassId},
        {qCTRegisterClass<qCGoCptLightBase>::MetaClass(), 22074866, "Base light component", 15, true, qCGoComponent::c_uClassId},
        {qCTRegisterClass<qCBaseLightGo>::MetaClass(), 27108610, "Light base", 6, true, qCGameObject::c_uClassId},
        {qCTRegisterClass<qCLightControllerGo>::MetaClass(), 142081560, nullptr, 0, true, qIImmaterialGo::c_uClassId},
        {qCTRegisterClass<qCGoStateBaseLight>::MetaClass(), 112034394, "Base Light State", 1, false, qIGoState::c_uClassId},
        {qCTRegisterClass<qCGoCptOmniLight>::MetaClass(), 4277193, "Omni light component", 2, false, 22074866},
        {qCTRegisterClass<qCGoCptSpotLight>::MetaClass(), 22083622, "Spot light component", 3, false, 22074866},
        {qCTRegisterClass<qCGoCptDirectionnalLight>::MetaClass(), 23906462, "Directionnal light component", 2, false, 22074866},
        {qCTRegisterClass<qCOmniLightGo>::MetaClass(), 27108298, "Omni light", 0, false, 27108610},
        {qCTRegisterClass<qCSpotLightGo>::MetaClass(), 27108416, "Spot light", 0, false, 27108610},
        {qCTRegisterClass<qCDirectionnalLightGo>::MetaClass(), 27108432, "Directional light", 0, false, 27108610},
    };
    for (auto const& r : aClasses)
    {
        // Fatal, because the trace on the next line already goes through the pointer.
        ASSERT_NE(r.m_pClass, nullptr) << r.m_uId;
        SCOPED_TRACE(r.m_pClass->GetName().m_sz);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_EQ(r.m_pClass->HasLabel(), r.m_szLabel != nullptr);
        if (r.m_szLabel)
        {
            EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        }
        if (r.m_uSuperId)
        {
            ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr);
            EXPECT_EQ(r.m_pClass->GetSuperClass()->GetId(), r.m_uSuperId);
            EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor));
        }
        EXPECT_EQ(r.m_pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract);
        // The construct hook has to be there exactly when the class is not abstract; an abstract
        // class offering one could be created by a loader.
        EXPECT_EQ(static_cast<qCMetaClass const*>(r.m_pClass)->m_pfDefaultConstruct != nullptr, !r.m_bAbstract);
    }
    // The category is set on the light base. The spot light object, row 11, has to report the same
    // one by way of its parent.
    EXPECT_EQ(qIGameObject::GetMetaClassCategory(*aClasses[4].m_pClass), qGameObjectMetaClassCategory::Render());
    EXPECT_EQ(qIGameObject::GetMetaClassCategory(*aClasses[11].m_pClass), qGameObjectMetaClassCategory::Render())
        << "the kinds have none of their own";

    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szArgument;   // null: none
    } const aMethods[] = {
        {aClasses[4].m_pClass, 107621295, "Sc_IsLightVisible", nullptr},
        {aClasses[4].m_pClass, 107621296, "Sc_SetLightVisible", "Visible"},
        {aClasses[4].m_pClass, 107621297, "Sc_HideLight", nullptr},
        {aClasses[4].m_pClass, 107621298, "Sc_ShowLight", nullptr},
        {aClasses[4].m_pClass, 107621299, "Sc_ToggleLightVisibility", nullptr},
        {aClasses[4].m_pClass, 119979730, "Sc_SetDiffuseIntensity", "Intensity"},
        {aClasses[4].m_pClass, 119979731, "Sc_SetAmbientIntensity", "Intensity"},
        {aClasses[4].m_pClass, 119979732, "Sc_SetSpecularIntensity", "Intensity"},
        {aClasses[4].m_pClass, 119979733, "Sc_SetSpecularPower", "Power"},
        {aClasses[10].m_pClass, 119979735, "Sc_SetFalloff", "Distance"},
        {aClasses[10].m_pClass, 127733961, "Sc_SetRadius", "Distance"},
        {aClasses[11].m_pClass, 134399046, "Sc_SetDistanceFalloff", "Distance"},
        {aClasses[11].m_pClass, 119974736, "Sc_SetDistance", "Distance"},
        {aClasses[11].m_pClass, 119979740, "Sc_SetAngleMin", "Angle"},
        {aClasses[11].m_pClass, 119979741, "Sc_SetAngleMax", "Angle"},
        {aClasses[12].m_pClass, 119979736, "Sc_SetShadowNear", "Distance"},
        {aClasses[12].m_pClass, 119979737, "Sc_SetShadowFar", "Distance"},
    };
    for (auto const& r : aMethods)
    {
        qIMetaMethod* const p = r.m_pClass->FindMethod(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->m_sName.m_sz, r.m_szName);
        EXPECT_EQ(p->GetArgumentsCount(), r.m_szArgument ? 1u : 0u) << r.m_szName;
        // The count check above is not fatal, so it is repeated here to keep GrabArgument(0) from
        // running on a method without arguments.
        if (r.m_szArgument && p->GetArgumentsCount() == 1)
        {
            EXPECT_STREQ(p->GrabArgument(0).m_sName.m_sz, r.m_szArgument) << r.m_szName;
        }
    }

    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;      // null: not checked
        char const* m_szCategory;   // null: the default one
    } const aFields[] = {
        {aClasses[6].m_pClass, 112034428, nullptr, nullptr},
        {aClasses[6].m_pClass, 112034429, nullptr, nullptr},
        {aClasses[7].m_pClass, 4233283, "Position", nullptr},
        {aClasses[7].m_pClass, 4233212, "Radius", nullptr},
        {aClasses[7].m_pClass, 4233214, "Falloff", nullptr},
        {aClasses[7].m_pClass, 20174675, "Position offset", nullptr},
        {aClasses[8].m_pClass, 22083940, "Position", nullptr},
        {aClasses[8].m_pClass, 22083941, "Distance", nullptr},
        {aClasses[8].m_pClass, 22083942, "Distance falloff", nullptr},
        {aClasses[8].m_pClass, 22084022, "Angle max", nullptr},
        {aClasses[8].m_pClass, 110213903, nullptr, "Shadow"},   // registered unlabelled; reflection names it
        {aClasses[8].m_pClass, 239197257, nullptr, "Shadow"},
    };
    for (auto const& r : aFields)
    {
        qIMetaField const* const p = r.m_pClass->FindField(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_uId;
        if (r.m_szLabel)
        {
            EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel) << r.m_uId;
        }
        if (r.m_szCategory)
        {
            EXPECT_STREQ(p->GetCategory().m_sz, r.m_szCategory) << r.m_uId;
        }
        else
        {
            // A null category is checked loosely: any name except "Shadow" passes. This catches a
            // field that slips into the group meant for the two shadow flags.
            EXPECT_STRNE(p->GetCategory().m_sz ? p->GetCategory().m_sz : "", "Shadow") << r.m_uId;
        }
    }
    // The spot's angle property stops at π/2 − 0.1 when set through reflection.
    qCGoCptSpotLight oSpot;
    qIMetaField const& roAngle = *aClasses[8].m_pClass->FindField(22084022, false);
    qCVariant oValue;
    float const fWide = 3.0f;
    oValue.Construct(qTGetMetaType<float>()->CopyCreateObject(&fWide), *qTGetMetaType<float>(), true);
    // Asks for 3.0, well above the limit of about 1.4708. The call still has to answer true: a
    // value out of range is cut to the limit, not refused.
    EXPECT_TRUE(roAngle.SetValue(&oSpot, oValue, 0, 0));
    EXPECT_EQ(oSpot.GetAngleMax(), 1.4707963f);
    // The id is that of Sc_SetFalloff on the omni light object, found in the method table above.
    // The omni component must not offer it, since scripts go through the object.
    EXPECT_EQ(aClasses[7].m_pClass->FindMethod(119979735, true), nullptr) << "the components have no script methods";
}

// Gives each object values of its own, copies it through text and through binary, and checks the
// copies. Then it counts saved values to pin what the initial-transform flag leaves out.
TEST(qCLightStoredForms, EveryStoredClassRoundTripsInTextAndBinary)
{
    qCOmniLightGo oOmni;
    oOmni.SetGoName("Omni"_qs);
    oOmni.SetInitialPos(qCVec3(1, 2, 3));
    oOmni.m_oLightCpt.SetRadius(6.0f);
    oOmni.m_oLightCpt.SetFalloff(1.5f);
    oOmni.m_oLightCpt.m_v3PosOffset = qCVec3(0, 1, 0);
    oOmni.m_oLightCpt.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    oOmni.m_oLightCpt.m_bIsDeferred = true;
    oOmni.m_oLightCpt.m_uQualityLevelToEnableShadow = 7;
    // False is a state of its own next to true and unset. Coming back as false, and not as a
    // default qCTriBool, shows that the third state survives storage.
    oOmni.m_oLightCpt.m_oShadowFaceCull = qCTriBool(false);
    oOmni.m_oLightCpt.m_sForceRenderLayerName = "Glow";
    // Targets are set by name and the test creates no objects with those names, so a reference has
    // to keep its name through a save and load without being resolved.
    oOmni.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:F"_qs);
    oOmni.m_oLensFlare.m_oHelper.SetOccluded(false);
    oOmni.m_oLensFlare.m_oHelper.SetOcclusionRadius(0.3f);
    oOmni.m_v3LensFlareOffset = qCVec3(0, 0, 2);
    oOmni.m_bUseLensFlareOffset = true;
    oOmni.m_oLensFlarePosGo.SetTargetName("level:P"_qs);
    oOmni.m_oController.SetTargetName("level:C"_qs);
    oOmni.m_bIgnoreCamera = true;
    auto const CheckOmni = [](qCOmniLightGo const& a_ro) {
        EXPECT_STREQ(a_ro.GetGoName().m_sz, "Omni");
        EXPECT_EQ(a_ro.GetInitialPos(), qCVec3(1, 2, 3));
        EXPECT_EQ(a_ro.m_oLightCpt.m_fRadius, 6.0f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fFalloff, 1.5f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_v3PosOffset, qCVec3(0, 1, 0));
        EXPECT_EQ(a_ro.m_oLightCpt.m_cColor.m_fB, 0.75f);
        EXPECT_TRUE(a_ro.m_oLightCpt.m_bIsDeferred);
        EXPECT_EQ(a_ro.m_oLightCpt.m_uQualityLevelToEnableShadow, 7u);
        EXPECT_EQ(a_ro.m_oLightCpt.m_oShadowFaceCull, qCTriBool(false));
        EXPECT_STREQ(a_ro.m_oLightCpt.m_sForceRenderLayerName.m_sz, "Glow");
        EXPECT_STREQ(a_ro.m_oLensFlare.m_oSettingsPtr.GetTargetName().m_sz, "level:F");
        EXPECT_FALSE(a_ro.m_oLensFlare.m_oHelper.IsOccluded());
        EXPECT_EQ(a_ro.m_oLensFlare.m_oHelper.GetOcclusionRadius(), 0.3f);
        EXPECT_EQ(a_ro.m_v3LensFlareOffset, qCVec3(0, 0, 2));
        EXPECT_TRUE(a_ro.m_bUseLensFlareOffset);
        EXPECT_STREQ(a_ro.m_oLensFlarePosGo.GetTargetName().m_sz, "level:P");
        EXPECT_STREQ(a_ro.m_oController.GetTargetName().m_sz, "level:C");
        EXPECT_TRUE(a_ro.m_bIgnoreCamera);
    };

    qCSpotLightGo oSpot;
    oSpot.SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    oSpot.m_oLightCpt.m_fAngleMin = 0.05f;
    oSpot.m_oLightCpt.SetAngleMax(0.7f);
    oSpot.m_oLightCpt.SetDistance(12.0f);
    oSpot.m_oLightCpt.SetDistanceFalloff(3.0f);
    // The flag beside it, m_bShadowAfterAllLights, is left alone and CheckSpot expects it false,
    // so swapping the two in storage would be noticed.
    oSpot.m_oLightCpt.SetShadowOnly(true);
    oSpot.m_oLightCpt.m_bCastsShadow = true;
    auto const CheckSpot = [](qCSpotLightGo const& a_ro) {
        EXPECT_EQ(a_ro.GetInitialRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_EQ(a_ro.m_oLightCpt.m_fAngleMin, 0.05f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fAngleMax, 0.7f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fDistance, 12.0f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fDistanceFalloff, 3.0f);
        EXPECT_TRUE(a_ro.m_oLightCpt.m_bShadowOnly);
        EXPECT_FALSE(a_ro.m_oLightCpt.m_bShadowAfterAllLights);
        EXPECT_TRUE(a_ro.m_oLightCpt.m_bCastsShadow);
    };

    qCDirectionnalLightGo oDir;
    oDir.m_oLightCpt.SetShadowExtent(40.0f);
    oDir.m_oLightCpt.SetShadowNear(0.5f);
    oDir.m_oLightCpt.SetShadowFar(90.0f);
    oDir.m_oLightCpt.m_fSpecExponent = 12.0f;
    auto const CheckDir = [](qCDirectionnalLightGo const& a_ro) {
        EXPECT_EQ(a_ro.m_oLightCpt.m_fShadowExtent, 40.0f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fShadowNear, 0.5f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fShadowFar, 90.0f);
        EXPECT_EQ(a_ro.m_oLightCpt.m_fSpecExponent, 12.0f);
    };

    qCGoStateBaseLight oState;
    oState.m_bVisible = true;
    oState.m_bCameraEnabled = false;

    qCLensFlareSettingsGo oSettings;
    // The setting is made through its registered class and handed to the group; nothing in the
    // test destroys it afterwards. On load the group has to create a new one of the right class by
    // itself.
    oSettings.SetGoName("Flare"_qs);
    oSettings.m_oSettingsGroup.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>());

    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        // Saves and loads through one stream per call. In the binary case the && keeps the load
        // from running on a stream whose save has failed.
        auto const Copy = [bBinary](qISerializable& a_roFrom, qISerializable& a_roTo) {
            if (!bBinary)
                return LightTextLoad(a_roTo, LightText(a_roFrom));
            qCMemoryBinaryStream oStream;
            return qISerializable::SaveContentToBinaryStream(a_roFrom, oStream) &&
                   qISerializable::LoadContentFromBinaryStream(a_roTo, oStream);
        };
        // The copies are declared inside the loop, so the binary pass starts from defaults and
        // cannot pass on values left over from the text pass.
        qCOmniLightGo oOmniCopy;
        ASSERT_TRUE(Copy(oOmni, oOmniCopy));
        CheckOmni(oOmniCopy);
        qCSpotLightGo oSpotCopy;
        ASSERT_TRUE(Copy(oSpot, oSpotCopy));
        CheckSpot(oSpotCopy);
        qCDirectionnalLightGo oDirCopy;
        ASSERT_TRUE(Copy(oDir, oDirCopy));
        CheckDir(oDirCopy);
        qCGoStateBaseLight oStateCopy;
        ASSERT_TRUE(Copy(oState, oStateCopy));
        EXPECT_TRUE(oStateCopy.m_bVisible);
        EXPECT_FALSE(oStateCopy.m_bCameraEnabled);
        qCLensFlareSettingsGo oSettingsCopy;
        ASSERT_TRUE(Copy(oSettings, oSettingsCopy));
        EXPECT_STREQ(oSettingsCopy.GetGoName().m_sz, "Flare");
        // Fatal, since the next check takes element 0 of the group.
        ASSERT_EQ(oSettingsCopy.m_oSettingsGroup.m_vpSettings.GetLength(), 1u);
        // The group holds settings through a base pointer, so the cast proves that the stored
        // class was rebuilt and not just some setting.
        EXPECT_NE(dynamic_cast<qCHaloLensFlareSettings*>(oSettingsCopy.m_oSettingsGroup.m_vpSettings[0]), nullptr);
    }

    // Without the initial-transform flag neither the transform nor the component is written.
    qCLightCountingSaver oOn, oOff, oComponent;
    oOff.m_bSaveGroup1 = false;
    ASSERT_TRUE(oOmni.Serialize(oOn));
    ASSERT_TRUE(oOmni.Serialize(oOff));
    ASSERT_TRUE(oOmni.m_oLightCpt.Serialize(oComponent));
    // Guards the sum below against a component that writes next to nothing. By the tables above it
    // holds 17 base values and 5 of its own, 22 in all.
    EXPECT_GT(oComponent.m_uValues, 10u);
    EXPECT_EQ(oOff.m_uValues + 7 + oComponent.m_uValues, oOn.m_uValues);
}

// The same pinning for the engine light, the shadow mask with its cinematic block, and the flare
// objects. The later checks again address aClasses by position, so new rows belong at the end.
TEST(qCLightStoredForms, ReflectionRowsOfTheLightSideObjects)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
        unsigned int m_uMinor;
        unsigned int m_uSuperId;
        bool m_bCreatable;     // default and copy construction offered
        bool m_bRender;        // in the Render category
        bool m_bExposed;
    } const aClasses[] = {
        {qCTRegisterClass<qCLightGo>::MetaClass(), 5485820, "Engine light", 3, qCGameObject::c_uClassId, true, false, false},
        {qCTRegisterClass<qCSpotLightShadowMaskGo>::MetaClass(), 27108611, "Spot shadow mask", 0, qCMatrixGo::c_uClassId, true,
         true, true},
        {qCTRegisterClass<qCSpotLightShadowMaskCineBloc>::MetaClass(), 133890105, "Activate light shadow mask", 0,
         qIDurationCineBloc::c_uClassId, true, false, false},
        {qCTRegisterClass<qCLightLensFlareGo>::MetaClass(), 876545, "Light lens flare", 0, qIImmaterialGo::c_uClassId, true,
         true, false},
        {qCTRegisterClass<qCGoCptLensFlare>::MetaClass(), 87546, "Lens flare component", 4, qCGoComponent::c_uClassId, false,
         false, false},
        {qCTRegisterClass<qCLensFlareSettingsGo>::MetaClass(), 876547, "Lens flare settings", 0, qIImmaterialGo::c_uClassId,
         true, true, false},
        {qCTRegisterClass<qCLensFlareSpawner>::MetaClass(), 424257100, "Lens flare", 0, qCPosRotGo::c_uClassId, true, false,
         false},
    };
    for (auto const& r : aClasses)
    {
        ASSERT_NE(r.m_pClass, nullptr) << r.m_uId;
        SCOPED_TRACE(r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        ASSERT_TRUE(r.m_pClass->HasLabel());
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, r.m_uMinor));
        ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(r.m_pClass->GetSuperClass()->GetId(), r.m_uSuperId);
        qCMetaClass const& ro = *static_cast<qCMetaClass const*>(r.m_pClass);
        EXPECT_EQ(ro.m_pfDefaultConstruct != nullptr, r.m_bCreatable);
        // Where default construction is missing, copy construction has to be missing too; for
        // creatable classes just the default one is checked.
        if (!r.m_bCreatable)
        {
            EXPECT_EQ(ro.m_pfCopyConstruct, nullptr);
        }
        EXPECT_EQ(r.m_pClass->HasFlag(qIMetaItem::c_uFlagOption2), r.m_bExposed);
        // These two are the cinematic block and the flare component. They descend from
        // qIDurationCineBloc and qCGoComponent and are left out of the game object category check,
        // so m_bRender in their rows has no effect.
        if (r.m_uId != 133890105 && r.m_uId != 87546)
        {
            EXPECT_EQ(qIGameObject::GetMetaClassCategory(*r.m_pClass) == qGameObjectMetaClassCategory::Render(), r.m_bRender);
        }
    }
    EXPECT_TRUE(aClasses[0].m_pClass->HasFlag(0x80));

    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
    } const aMethods[] = {
        {aClasses[1].m_pClass, 107641297, "Sc_Activate"},
        {aClasses[1].m_pClass, 107641298, "Sc_Deactivate"},
        {aClasses[6].m_pClass, 207749245, "Sc_Show"},
        {aClasses[6].m_pClass, 207749246, "Sc_Hide"},
    };
    for (auto const& r : aMethods)
    {
        qIMetaMethod* const p = r.m_pClass->FindMethod(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->m_sName.m_sz, r.m_szName);
        EXPECT_EQ(p->GetArgumentsCount(), 0u) << r.m_szName;
    }
    qIMetaField const* const pMask = aClasses[2].m_pClass->FindField(133890202, false);
    ASSERT_NE(pMask, nullptr);
    EXPECT_STREQ(pMask->m_sName.m_sz, "m_pShadowMask");
    qIMetaField const* const pGroup = aClasses[5].m_pClass->FindField(876548, false);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_STREQ(pGroup->GetLabel().m_sz, "Settings");
    // The id is the shadow mask's Sc_Activate, known to exist from the table above, so the null
    // answer says something about the engine light and not about the id.
    EXPECT_EQ(aClasses[0].m_pClass->FindMethod(107641297, true), nullptr) << "the engine light has no script methods";
}

// Copies the engine light and the objects around the lights through both forms. The last part pins
// that the engine light, unlike the omni object, leaves out all its own fields when the
// initial-transform flag is off.
TEST(qCLightStoredForms, TheLightSideObjectsRoundTripInTextAndBinary)
{
    qCLightGo oEngine;
    oEngine.SetGoName("Engine"_qs);
    oEngine.SetInitialPos(qCVec3(1, 2, 3));
    oEngine.SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    oEngine.m_oOmniLight.SetRadius(7.0f);
    oEngine.m_oSpotLight.SetDistance(9.0f);
    // Just the spot is shown. The directional light is left alone and expected hidden in the copy,
    // so mixing up the two start flags would fail.
    oEngine.m_oSpotLight.m_bVisibleOnStart = true;
    oEngine.m_oDirectionalLight.SetShadowExtent(33.0f);

    qCSpotLightShadowMaskGo oMask;
    oMask.SetGoName("Mask"_qs);
    oMask.SetInitialPos(qCVec3(0, 1, 10));
    oMask.SetInitialRot(qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
    oMask.m_v3HalfExtent = qCVec3(1, 2, 3);
    oMask.m_oLightPtr.SetTargetName("level:Spot"_qs);
    oMask.m_oCamPtr.SetTargetName("level:Cam"_qs);
    oMask.m_bActiveOnStart = true;

    qCSpotLightShadowMaskCineBloc oBloc;
    oBloc.m_fStartTime = 0.5f;
    oBloc.m_fDuration = 2.5f;
    oBloc.m_pShadowMask.SetTargetName("level:Mask"_qs);

    qCLightLensFlareGo oFlare;
    oFlare.SetGoName("Flare"_qs);
    oFlare.m_oLightPtr.SetTargetName("level:Omni"_qs);
    oFlare.m_oLensFlare.m_oSettingsGroup.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>());
    // All three differ from the defaults true, false and 0.1 that the test by minor shows further
    // down, so a field lost in storage cannot go unnoticed.
    oFlare.m_oLensFlare.m_bStoredFlag = false;
    oFlare.m_oLensFlare.m_bDepthTest = true;
    oFlare.m_oLensFlare.m_fStoredRadius = 0.4f;

    qCLensFlareSpawner oSpawner;
    oSpawner.SetGoName("Spawner"_qs);
    oSpawner.SetInitialPos(qCVec3(4, 5, 6));
    oSpawner.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Settings"_qs);
    oSpawner.m_oLensFlare.m_oHelper.SetOcclusionRadius(0.7f);

    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        auto const Copy = [bBinary](qISerializable& a_roFrom, qISerializable& a_roTo) {
            if (!bBinary)
                return LightTextLoad(a_roTo, LightText(a_roFrom));
            qCMemoryBinaryStream oStream;
            return qISerializable::SaveContentToBinaryStream(a_roFrom, oStream) &&
                   qISerializable::LoadContentFromBinaryStream(a_roTo, oStream);
        };
        qCLightGo oEngineCopy;
        ASSERT_TRUE(Copy(oEngine, oEngineCopy));
        EXPECT_STREQ(oEngineCopy.GetGoName().m_sz, "Engine");
        EXPECT_EQ(oEngineCopy.GetInitialPos(), qCVec3(1, 2, 3));
        EXPECT_EQ(oEngineCopy.GetInitialRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_EQ(oEngineCopy.m_oOmniLight.m_fRadius, 7.0f);
        EXPECT_EQ(oEngineCopy.m_oSpotLight.GetDistance(), 9.0f);
        EXPECT_TRUE(oEngineCopy.m_oSpotLight.m_bVisibleOnStart);
        EXPECT_FALSE(oEngineCopy.m_oDirectionalLight.m_bVisibleOnStart);
        EXPECT_EQ(oEngineCopy.m_oDirectionalLight.m_fShadowExtent, 33.0f);

        qCSpotLightShadowMaskGo oMaskCopy;
        ASSERT_TRUE(Copy(oMask, oMaskCopy));
        EXPECT_EQ(oMaskCopy.GetInitialPos(), qCVec3(0, 1, 10));
        EXPECT_EQ(oMaskCopy.GetInitialRot(), qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
        EXPECT_EQ(oMaskCopy.m_v3HalfExtent, qCVec3(1, 2, 3));
        EXPECT_STREQ(oMaskCopy.m_oLightPtr.GetTargetName().m_sz, "level:Spot");
        EXPECT_STREQ(oMaskCopy.m_oCamPtr.GetTargetName().m_sz, "level:Cam");
        EXPECT_TRUE(oMaskCopy.m_bActiveOnStart);

        qCSpotLightShadowMaskCineBloc oBlocCopy;
        ASSERT_TRUE(Copy(oBloc, oBlocCopy));
        EXPECT_EQ(oBlocCopy.m_fStartTime, 0.5f);
        EXPECT_EQ(oBlocCopy.GetDuration(), 2.5f);
        EXPECT_STREQ(oBlocCopy.m_pShadowMask.GetTargetName().m_sz, "level:Mask");
        qCTString<char> sShort;
        oBlocCopy.BuildShortName(sShort);
        // The short name is built from the reference that was just loaded: it is the target's
        // name, here without any mask object existing.
        EXPECT_STREQ(sShort.m_sz, "level:Mask");

        qCLightLensFlareGo oFlareCopy;
        ASSERT_TRUE(Copy(oFlare, oFlareCopy));
        EXPECT_STREQ(oFlareCopy.m_oLightPtr.GetTargetName().m_sz, "level:Omni");
        ASSERT_EQ(oFlareCopy.m_oLensFlare.m_oSettingsGroup.m_vpSettings.GetLength(), 1u);
        // One setting read gives one runtime in the pool. The target's pool was not filled by
        // hand, so the load itself has to bring it in line with the group.
        EXPECT_EQ(oFlareCopy.m_oLensFlare.m_oPool.m_vpRuntimes.GetLength(), 1u) << "the pool follows the group read";
        EXPECT_FALSE(oFlareCopy.m_oLensFlare.m_bStoredFlag);
        EXPECT_TRUE(oFlareCopy.m_oLensFlare.m_bDepthTest);
        EXPECT_EQ(oFlareCopy.m_oLensFlare.m_fStoredRadius, 0.4f);

        qCLensFlareSpawner oSpawnerCopy;
        ASSERT_TRUE(Copy(oSpawner, oSpawnerCopy));
        EXPECT_EQ(oSpawnerCopy.GetInitialPos(), qCVec3(4, 5, 6));
        EXPECT_STREQ(oSpawnerCopy.m_oLensFlare.m_oSettingsPtr.GetTargetName().m_sz, "level:Settings");
        EXPECT_EQ(oSpawnerCopy.m_oLensFlare.m_oHelper.GetOcclusionRadius(), 0.7f);
    }

    // Without the initial-transform flag the engine light stops after the game object.
    qCLightCountingSaver oOn, oOff, oBase;
    oOff.m_bSaveGroup1 = false;
    ASSERT_TRUE(oEngine.Serialize(oOn));
    ASSERT_TRUE(oEngine.Serialize(oOff));
    // The qualified call runs just the base class part and gives the number that the save with the
    // flag off must match exactly.
    ASSERT_TRUE(oEngine.qCGameObject::Serialize(oBase));
    EXPECT_EQ(oOff.m_uValues, oBase.m_uValues);
    // A loose lower bound. The tables above give 72 values at minor 3: position 3, omni 22, spot
    // 23, rotation 4, directional 20.
    EXPECT_GT(oOn.m_uValues, oOff.m_uValues + 30);
    qCLightGo oUnmoved;
    // No data at all, with the engine light at minor 3. With the flag off the load has to succeed
    // without taking a value; a single attempted read would fail and set m_bWrongRead.
    qCLightDataLoader oLoader({{qCLightGo::c_uClassId, 3}}, {});
    oLoader.m_bSaveGroup1 = false;
    EXPECT_TRUE(oUnmoved.Serialize(oLoader));
    EXPECT_TRUE(oLoader.AllRead());
}

// The flare component read at each minor from one saved text: what a minor
// lacks keeps its default, and a group read leaves the pool in step with it.
TEST(qCLightStoredForms, TheLensFlareComponentReadsItsFieldsByMinor)
{
    qCGoCptLensFlare oSaved;
    oSaved.m_oSettingsGroup.AddSetting(
        *qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>());
    oSaved.m_bStoredFlag = false;
    oSaved.m_bDepthTest = true;
    oSaved.m_fStoredRadius = 0.4f;
    std::string const s = LightText(oSaved);
    // Class name, id, then major and minor. Rewriting the minor here makes the loader treat the
    // same body as older data.
    std::string const sClass = "qCGoCptLensFlare[87546](1.4)";
    ASSERT_NE(s.find(sClass), std::string::npos) << s;
    for (unsigned int uMinor = 0; uMinor <= 4; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        std::string sOld = s;
        // The body still holds the fields of minor 4 under an older number. At 1.2, for example,
        // the group and the flag are read, and the depth test and radius behind them must be left
        // unread without failing the load.
        sOld.replace(sOld.find(sClass), sClass.size(), "qCGoCptLensFlare[87546](1." + std::to_string(uMinor) + ")");
        qCGoCptLensFlare o;
        ASSERT_TRUE(LightTextLoad(o, sOld));
        EXPECT_EQ(o.m_oSettingsGroup.m_vpSettings.GetLength(), uMinor >= 1 ? 1u : 0u);
        EXPECT_EQ(o.m_oPool.m_vpRuntimes.GetLength(), uMinor >= 1 ? 1u : 0u);
        // The default is true and the saved value false, so true is expected as long as the minor
        // is too old to read it. The depth test is the other way round: false by default, true
        // from minor 3.
        EXPECT_EQ(o.m_bStoredFlag, uMinor < 2);
        EXPECT_EQ(o.m_bDepthTest, uMinor >= 3);
        EXPECT_EQ(o.m_fStoredRadius, uMinor >= 4 ? 0.4f : 0.1f);
    }
}
// The mask's own fields written by hand after the matrix object's part: the
// light, the start flag, the camera, the half extents, so a swap of the two
// references or of any two fields fails here.
TEST(qCLightStoredForms, AHandWrittenShadowMaskLoadsFieldByField)
{
    // A default mask is saved just to get everything that comes before its own fields, so this
    // test does not have to spell out the base part.
    qCSpotLightShadowMaskGo oDefault;
    std::string const sSaved = LightText(oDefault);
    // These three lines are the start of the mask's own part in a default mask: the light
    // reference and the start flag. The cut goes in front of them.
    size_t const uTail = sSaved.find("i|=2\ns|=\nb|=0\n");
    // Fatal, because uTail is used as a length next, and npos would keep the whole text and put a
    // second set of fields behind it.
    ASSERT_NE(uTail, std::string::npos) << sSaved;
    // Each value is different (Lamp and Eye, 4, 5 and 6), so any exchange is visible. The cut also
    // took off the end of the object, which is why the closing brace is written again here.
    std::string const sText = sSaved.substr(0, uTail) + "i|=2\ns|=level:Lamp\nb|=1\ni|=2\ns|=level:Eye\nf|=4\nf|=5\nf|=6\n}\n";
    qCSpotLightShadowMaskGo o;
    ASSERT_TRUE(LightTextLoad(o, sText)) << sText;
    EXPECT_STREQ(o.m_oLightPtr.GetTargetName().m_sz, "level:Lamp");
    EXPECT_TRUE(o.m_bActiveOnStart);
    EXPECT_STREQ(o.m_oCamPtr.GetTargetName().m_sz, "level:Eye");
    EXPECT_EQ(o.m_v3HalfExtent, qCVec3(4, 5, 6));
}
