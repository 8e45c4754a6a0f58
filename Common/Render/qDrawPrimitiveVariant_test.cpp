/*
 * Checks which shader variant key a primitive gets, how primitives compare for batching, and in
 * what order a batch sorts and applies them. KeyOf runs the selection and then searches the
 * shader's cache for the variant it answered; Field cuts the bits under test out of that key. The
 * fixture holds one lit, shadowed primitive that tests change or copy. Render settings are global,
 * so they are saved before a test and put back after it. The sorting tests store a number in the
 * instance count, which lets them read the order back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"

namespace
{
// Variants of a dynamic shader for a lit context; each chosen key is read
// back from the shader's cache.
class qCVariantChoiceTest : public ::testing::Test
{
public:
    // The baseline that the tests vary: a lighted context and a shadow-casting omni light at the
    // centre of the primitive's box. Changes to the material, context or light configuration reach
    // the primitive through its pointers or the next KeyOf call.
    void SetUp() override
    {
        m_oSaved = qCRenderSettings::Get();
        m_oMaterial.m_pShader = m_oShader.m_pShader;
        m_oContext.m_bLighting = true;
        m_oBox = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        // Takes light 0 and raises the count to 1 in one step; the key's light count is checked
        // against this.
        qCRenderLight& r = m_oConfig.m_pOmniLights[m_oConfig.m_uOmniCount++];
        r.m_vPosition = qCVec3(0.0f, 0.0f, 0.0f);
        r.m_bHasShadow = true;
        m_oPrimitive.m_pMaterial = &m_oMaterial;
        m_oPrimitive.m_pWorldBox = &m_oBox;
        m_oPrimitive.m_pLightConfig = &m_oConfig;
        m_oPrimitive.m_bReceiveShadows = true;
    }
    // Runs after a failed test as well, so switching shadows off in one test does not reach the
    // next.
    void TearDown() override { qCRenderSettings::Grab() = m_oSaved; }

    // Selects a variant for the primitive, which also fills its light choice, and answers the key
    // it is cached under. The comparison tests call it for that side effect alone.
    unsigned long long KeyOf(qCDrawPrimitiveEx& a_ro)
    {
        qCShaderVariant* const pVariant = a_ro.SelectShaderVariant(m_oContext);
        EXPECT_EQ(a_ro.m_pShaderVariant, pVariant);
        EXPECT_EQ(a_ro.m_oLightsParams.m_pKey, nullptr);   // the key is not kept
        // The selection answers a variant and not its key, so the key is found by comparing cached
        // pointers.
        for (auto const& rPair : m_oShader.m_pShader->m_vVariants)
            if (rPair.m_Value.Get() == pVariant)
                return rPair.m_Key;
        // Also reached when the selection answered null and no cache entry is null. The failure is
        // recorded and 0 lets the caller run on.
        ADD_FAILURE() << "no variant";
        return 0;
    }
    // Shifts the field down and masks it: width 3 gives the mask 7, so a key with bit 21 set and
    // bits 22 and 23 clear answers 1 for bit 21. The width must stay below 64, as a shift by 64 is
    // undefined.
    static unsigned int Field(unsigned long long a_uKey, unsigned int a_uBit, unsigned int a_uWidth)
    {
        return static_cast<unsigned int>((a_uKey >> a_uBit) & ((1ull << a_uWidth) - 1));
    }

    // Declared before the module, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCMaterial m_oMaterial;
    qCRenderContext m_oContext;
    qCBox3 m_oBox;
    qCRenderLightConfig m_oConfig{4};
    qCDrawPrimitiveEx m_oPrimitive;
    qCRenderSettings m_oSaved;
};
} // namespace

TEST_F(qCVariantChoiceTest, TheKeyFollowsThePrimitiveItsMaterialTheContextAndTheSettings)
{
    // The unchanged baseline comes first, so that the rows below differ from a key already known
    // to be lit and shadowed.
    unsigned long long const uLit = KeyOf(m_oPrimitive);
    EXPECT_EQ(Field(uLit, 21, 3), 1u);      // LightCount: the one light
    EXPECT_EQ(Field(uLit, 0, 1), 1u);       // Shadow0
    EXPECT_EQ(Field(uLit, 4, 3), qCRenderSettings::Get().m_uDefaultShadowQualityKey & 7u);

    // A particle primitive is never lit: no lights mode, whatever its configuration.
    qCDrawPrimitiveEx oParticle = m_oPrimitive;
    int iParticles = 0;
    // The integer just supplies an address that is not null. The copy keeps its light
    // configuration and still receives shadows, yet the light count must read 6 and all four
    // shadow bits 0.
    oParticle.m_pParticleData = &iParticles;
    unsigned long long const uParticle = KeyOf(oParticle);
    EXPECT_EQ(Field(uParticle, 19, 1), 1u);
    EXPECT_EQ(Field(uParticle, 21, 3), 6u);
    EXPECT_EQ(Field(uParticle, 0, 4), 0u);

    // Each row makes one change to the baseline and names the bit, width and value it must show.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct
    {
        char const* m_szCase;
        void (*m_pfChange)(qCDrawPrimitiveEx&, qCMaterial&, qCRenderContext&);
        unsigned int m_uBit, m_uWidth, m_uValue;
    } const aCases[] = {
        {"binary discard", [](qCDrawPrimitiveEx&, qCMaterial& m, qCRenderContext&) { m.m_uAlphaMode = qCMaterial::AlphaMode::Binary; }, 43, 1, 1},
        {"skinning", [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) { p.m_pBoneMatrices = &qCMatrix4::Identity; }, 7, 1, 1},
        {"instanced", [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) { p.m_uInstanceCount = 3; }, 42, 1, 1},
        {"user flags", [](qCDrawPrimitiveEx&, qCMaterial&, qCRenderContext& c) { c.m_uUserFlags = 2; }, 15, 1, 1},
        {"user flags of the override",
         [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) {
             // Static because the primitive keeps the pointer after the lambda has returned, and
             // KeyOf reads the override then. Reading four bits for the value 1 also requires the
             // three bits above bit 15 to be clear.
             static qCMaterialOverride s_oOverride;
             s_oOverride.m_uUserFlags = 4;
             p.m_pMaterialOverride = &s_oOverride;
         },
         15, 4, 1},
        {"unlit", [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) { p.m_bUnlit = true; }, 21, 3, 6},
        {"no lighting in the context", [](qCDrawPrimitiveEx&, qCMaterial&, qCRenderContext& c) { c.m_bLighting = false; }, 21, 3, 6},
        {"no configuration", [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) { p.m_pLightConfig = nullptr; }, 21, 3, 6},
        {"no shadows received", [](qCDrawPrimitiveEx& p, qCMaterial&, qCRenderContext&) { p.m_bReceiveShadows = false; }, 0, 4, 0},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        // Primitive and material are fresh for each row, so a change to them ends with it. The
        // context is the fixture's own, because KeyOf reads that one, and has to be put back by
        // hand.
        qCDrawPrimitiveEx oChanged = m_oPrimitive;
        qCMaterial oMaterial;
        oMaterial.m_pShader = m_oShader.m_pShader;
        oChanged.m_pMaterial = &oMaterial;
        qCRenderContext const oKept = m_oContext;
        c.m_pfChange(oChanged, oMaterial, m_oContext);
        EXPECT_EQ(Field(KeyOf(oChanged), c.m_uBit, c.m_uWidth), c.m_uValue);
        m_oContext = oKept;
    }
}

TEST_F(qCVariantChoiceTest, FogAndShadowSwitchesChangeOnlyTheirFields)
{
    qCFogSettings oFog;
    oFog.m_bEnabled = true;
    m_oContext.m_pFogSettings = &oFog;
    // The primitive points at this material, so changing it is enough to change the next key.
    m_oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Additive;
    unsigned long long const uFog = KeyOf(m_oPrimitive);
    // Two neighbouring bits read together: 3 is both set, while the 1 expected for Blend is the
    // linear fog bit alone.
    EXPECT_EQ(Field(uFog, 11, 2), 3u);      // LinearFog and AdditiveFog
    m_oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
    EXPECT_EQ(Field(KeyOf(m_oPrimitive), 11, 2), 1u);
    // Fog drops out in two separate ways: a switched-off setting behind a pointer that is still
    // set, and below it a material that does not allow fog.
    oFog.m_bEnabled = false;
    EXPECT_EQ(Field(KeyOf(m_oPrimitive), 11, 2), 0u);
    oFog.m_bEnabled = true;
    m_oMaterial.m_bFogAllowed = false;
    EXPECT_EQ(Field(KeyOf(m_oPrimitive), 11, 2), 0u);
    m_oMaterial.m_bFogAllowed = true;

    unsigned long long const uOn = KeyOf(m_oPrimitive);
    qCRenderSettings::Grab().m_bShadows = false;
    unsigned long long const uOff = KeyOf(m_oPrimitive);
    // The keys must differ first; equal keys would satisfy the next check without showing
    // anything. The exclusive or leaves the changed bits, and masking off the low four must leave
    // none.
    EXPECT_NE(uOn, uOff);
    EXPECT_EQ((uOn ^ uOff) & ~0xFull, 0u);  // only the Shadow fields
}

TEST_F(qCVariantChoiceTest, BatchOrderGoesByMaterialThenLights)
{
    qCMaterial oOther;
    qCDrawPrimitiveEx oA = m_oPrimitive, oB = m_oPrimitive;
    oB.m_pMaterial = &oOther;
    // Which material has the lower address is not known, so the test asks for a nonzero answer and
    // the opposite sign with the arguments swapped.
    int const iMaterials = qCDrawPrimitiveEx::CompareForBatchSort(oA, oB);
    EXPECT_NE(iMaterials, 0);
    EXPECT_EQ(qCDrawPrimitiveEx::CompareForBatchSort(oB, oA), -iMaterials);
    oB.m_pMaterial = oA.m_pMaterial;
    // The light choices are filled in by the selection. Both primitives have the same light, so
    // with equal materials the comparison ends in 0.
    KeyOf(oA);
    KeyOf(oB);
    EXPECT_EQ(qCDrawPrimitiveEx::CompareForBatchSort(oA, oB), 0);
    // The materials are still equal here, so a nonzero answer can come from the light choice
    // alone.
    oB.m_pLightConfig = nullptr;
    KeyOf(oB);
    EXPECT_NE(qCDrawPrimitiveEx::CompareForBatchSort(oA, oB), 0);
}

// Primitives 2 and 3 are both at distance 3, so 3 must come before 2 in either direction. The
// unknown sort type 7 sorts nearest first like FrontToBack.
TEST(qCDrawPrimitiveBatch, SortsByDistanceFarthestFirstOrNearestFirstWithTiesReversed)
{
    qCBox3 aoBoxes[4];
    float const afDistances[4] = {5.0f, 1.0f, 3.0f, 3.0f};
    struct
    {
        unsigned int m_uSortType;
        char const* m_szOrder;
    } const aCases[] = {{qERenderSortType::BackToFront, "0 3 2 1 "}, {qERenderSortType::FrontToBack, "1 3 2 0 "}, {7, "1 3 2 0 "}};
    for (auto const& c : aCases)
    {
        qCDrawPrimitiveBatch oBatch;
        for (int i = 0; i < 4; ++i)
        {
            // The box reaches 1 to either side of its distance along z, so its centre is exactly
            // that far from the eye at the origin.
            aoBoxes[i] = qCBox3(qCVec3(-1.0f, -1.0f, afDistances[i] - 1.0f), qCVec3(1.0f, 1.0f, afDistances[i] + 1.0f));
            qCDrawPrimitiveEx o;
            o.m_pWorldBox = &aoBoxes[i];
            // Nothing is drawn here, so the instance count is free to carry the number.
            o.m_uInstanceCount = unsigned(i);   // the primitive's number
            oBatch.Add(o);
        }
        oBatch.SortByDistance(qCVec3(0.0f, 0.0f, 0.0f), c.m_uSortType);
        std::string s;
        for (unsigned int uAt = 0; uAt < oBatch.GetLength(); ++uAt)
            s += std::to_string(oBatch.Get(uAt).m_uInstanceCount) + " ";
        EXPECT_EQ(s, c.m_szOrder) << c.m_uSortType;
        EXPECT_EQ(oBatch.GetLength(), 4u);
    }
}

// Longer lists with many equal distances keep an insertion sort's order.
TEST(qCDrawPrimitiveBatch, LongListsSortAsAnInsertionSortWould)
{
    // The counts take 2, 5, 6 and 7 merge passes, so the result ends in either half of the
    // scratch. All but 64 also leave a shorter last run to clip.
    for (unsigned int uCount : {3u, 17u, 64u, 101u})
        for (unsigned int uSortType : {0u, 2u})
        {
            // Sized up front, as the primitives keep pointers to the elements and a growing vector
            // would move them.
            std::vector<qCBox3> vBoxes(uCount);
            std::vector<unsigned int> vExpected;
            std::vector<float> vDistances(uCount);
            qCDrawPrimitiveBatch oBatch;
            for (unsigned int i = 0; i < uCount; ++i)
            {
                // The first five values are 0, 2, 4, 1, 3 and then repeat, so primitives 0 and 5
                // tie.
                vDistances[i] = float((i * 7u) % 5u);   // five distances, many ties
                vBoxes[i] = qCBox3(qCVec3(vDistances[i]), qCVec3(vDistances[i]));
                qCDrawPrimitiveEx o;
                o.m_pWorldBox = &vBoxes[i];
                o.m_uInstanceCount = i;
                oBatch.Add(o);
                // Before the first placed one that does not come strictly before it.
                auto it = vExpected.begin();
                // The walk stops at an equal distance, which puts the newcomer in front: 5 ends up
                // before 0. This is the reference for the reversed ties.
                while (it != vExpected.end() &&
                       (uSortType == 2 ? vDistances[*it] > vDistances[i] : vDistances[*it] < vDistances[i]))
                    ++it;
                vExpected.insert(it, i);
            }
            oBatch.SortByDistance(qCVec3(0.0f, 0.0f, 0.0f), uSortType);
            std::vector<unsigned int> vActual;
            for (unsigned int uAt = 0; uAt < oBatch.GetLength(); ++uAt)
                vActual.push_back(oBatch.Get(uAt).m_uInstanceCount);
            EXPECT_EQ(vActual, vExpected) << uCount << " " << uSortType;
        }
}

namespace
{
// Counts occurrences, overlapping ones too, since the search resumes one character after the start
// of each hit.
size_t qDrawPrimitiveTestCount(std::string const& a_s, std::string const& a_sWhat)
{
    size_t uCount = 0;
    for (size_t u = a_s.find(a_sWhat); u != std::string::npos; u = a_s.find(a_sWhat, u + 1))
        ++uCount;
    return uCount;
}
} // namespace

// The draw primitives' edge cases in one table: each row answers a number
// that the row's change must give.
TEST_F(qCVariantChoiceTest, EdgeCasesOfTheDrawPrimitives)
{
    // This and the particle integer are captured by reference in the rows, so they are declared
    // ahead of the table and outlive its calls.
    qCFogSettings oFog;
    oFog.m_bEnabled = true;
    int iParticles = 0;
    struct Row
    {
        char const* m_szCase;
        std::function<unsigned long long(qCVariantChoiceTest&)> m_pfValue;
        unsigned long long m_uExpected;
    };
    // Answers the sorted distances as decimal digits, so that an order fits the table's number: 5,
    // 3, 1 becomes 531.
    auto const Sorted = [](unsigned int a_uSortType) {
        qCBox3 aoBoxes[3];
        float const afDistances[3] = {5.0f, 1.0f, 3.0f};
        qCDrawPrimitiveBatch oBatch;
        for (int i = 0; i < 3; ++i)
        {
            aoBoxes[i] = qCBox3(qCVec3(-1.0f, -1.0f, afDistances[i] - 1.0f), qCVec3(1.0f, 1.0f, afDistances[i] + 1.0f));
            qCDrawPrimitiveEx o;
            o.m_pWorldBox = &aoBoxes[i];
            o.m_uInstanceCount = unsigned(afDistances[i]);
            oBatch.Add(o);
        }
        oBatch.SortByDistance(qCVec3(0.0f, 0.0f, 0.0f), a_uSortType);
        unsigned long long uOrder = 0;
        for (unsigned int uAt = 0; uAt < oBatch.GetLength(); ++uAt)
            uOrder = uOrder * 10 + oBatch.Get(uAt).m_uInstanceCount;
        return uOrder;
    };
    // ApplyMaterial calls for two primitives of one material, the first with a pixel override or not.
    auto const Applied = [](qCVariantChoiceTest& t, bool a_bOverride) {
        qCMaterialOverride oOverride;
        // One pixel parameter is enough to make the batch apply the material again. It also takes
        // the context's flag set below.
        oOverride.m_oPxParams.AddParamVec4("tint");
        qCRenderContext oContext(qCMatrix4::Identity, qCMatrix4::Identity);
        oContext.m_bApplyPrimitiveParams = true;
        qCDrawPrimitiveBatch oBatch;
        for (int i = 0; i < 2; ++i)
        {
            qCDrawPrimitiveEx o;
            o.m_pMaterial = &t.m_oMaterial;
            o.m_pMaterialOverride = a_bOverride && i == 0 ? &oOverride : nullptr;
            // The batch binds its first primitive's variant and draws nothing if that fails, so
            // the recording shader's own variant is set without a selection.
            o.m_pShaderVariant = t.m_oShader.m_oEffect.m_pVariant;
            oBatch.Add(o);
        }
        // Leaves just this batch's calls in the log to be counted.
        t.m_oLog.m_s.clear();
        oBatch.Render(oContext);
        // The space before the name keeps UnApplyMaterial from matching. The one put before the
        // log lets a call at its very start count.
        return (unsigned long long)qDrawPrimitiveTestCount(" " + t.m_oLog.m_s, " ApplyMaterial(");
    };
    Row const aRows[] = {
        {"particles: LightCount 6", [&](qCVariantChoiceTest& t) {
             qCDrawPrimitiveEx o = t.m_oPrimitive;
             o.m_pParticleData = &iParticles;
             return (unsigned long long)Field(t.KeyOf(o), 21, 3);
         }, 6},
        {"particles: UseForParticles", [&](qCVariantChoiceTest& t) {
             qCDrawPrimitiveEx o = t.m_oPrimitive;
             o.m_pParticleData = &iParticles;
             return (unsigned long long)Field(t.KeyOf(o), 19, 1);
         }, 1},
        {"Binary: BinaryDiscard", [](qCVariantChoiceTest& t) {
             t.m_oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Binary;
             return (unsigned long long)Field(t.KeyOf(t.m_oPrimitive), 43, 1);
         }, 1},
        {"Additive under linear fog: LinearFog and AdditiveFog", [&](qCVariantChoiceTest& t) {
             t.m_oContext.m_pFogSettings = &oFog;
             t.m_oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Additive;
             return (unsigned long long)Field(t.KeyOf(t.m_oPrimitive), 11, 2);
         }, 3},
        {"shadows off: bits changed outside the Shadow fields", [](qCVariantChoiceTest& t) {
             unsigned long long const uOn = t.KeyOf(t.m_oPrimitive);
             qCRenderSettings::Grab().m_bShadows = false;
             unsigned long long const uOff = t.KeyOf(t.m_oPrimitive);
             // Equal keys answer 1 and so miss the expected 0: the switch has to change something,
             // and within the low four bits.
             return uOn == uOff ? 1ull : (uOn ^ uOff) & ~0xFull;
         }, 0},
        {"distances 5, 1, 3 with sort type 2", [&](qCVariantChoiceTest&) { return Sorted(2); }, 531},
        {"distances 5, 1, 3 with sort type 1", [&](qCVariantChoiceTest&) { return Sorted(1); }, 135},
        {"distances 5, 1, 3 with sort type 0", [&](qCVariantChoiceTest&) { return Sorted(0); }, 135},
        {"equal materials: applied once", [&](qCVariantChoiceTest& t) { return Applied(t, false); }, 1},
        {"equal materials after an override that asks: applied again", [&](qCVariantChoiceTest& t) { return Applied(t, true); }, 2},
    };
    qCRenderSettings const oSettings = qCRenderSettings::Get();
    for (Row const& r : aRows)
    {
        // The rows share the fixture, so what they alter is reset before each one. Without this,
        // the row that turns shadows off would leave them off for the rows after it.
        m_oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
        m_oContext.m_pFogSettings = nullptr;
        qCRenderSettings::Grab() = oSettings;
        EXPECT_EQ(r.m_pfValue(*this), r.m_uExpected) << r.m_szCase;
    }
}
