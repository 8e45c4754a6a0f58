// Light sets: 64 scene lights each feeding 16 sets, one frame being every
// set's PreUpdate, every light accumulated into its sets, every set's
// Update; beside a hand loop doing the same arithmetic over flat arrays. A
// frame in steady state grows no list ("grown" counts list growth).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"

namespace
{
// Times the same light blending twice, on scene objects and on flat arrays. Both sides take their
// input from LightBox, SetBox and LightColor, so a change there reaches both. SLightWorld wires
// each light to all the sets and runs the passes in the order accumulation needs.
// SFlatLights::Frame lists the lights touching each set with an overlap ratio, lets Compute blend
// from the highest listed level downwards, then normalises the directions. Nothing here compares
// the two results, so the level, type and component-count rules written out in both constructors
// must be kept alike by hand.
constexpr int c_iLights = 64;
constexpr int c_iSets = 16;
constexpr int c_iLevels = 2;

// Light i: a box of half-size 4 at x = i, level i % 2, type i % 4 == 3 ? 1 : 0.
CBBox LightBox(int a_i)
{
    float const fX = float(a_i);
    return CBBox{{fX + 4.0f, 4.0f, 4.0f}, {fX - 4.0f, -4.0f, -4.0f}};
}
// Set s: a box of half-size 3 at x = 4 s.
CBBox SetBox(int a_s)
{
    float const fX = 4.0f * float(a_s);
    // The larger corner comes first, as in LightBox. With these sizes light i touches set s when
    // |i - 4s| <= 7 and covers it completely when |i - 4s| <= 1.
    return CBBox{{fX + 3.0f, 3.0f, 3.0f}, {fX - 3.0f, -3.0f, -3.0f}};
}
CColor LightColor(int a_i)
{
    // No channel wraps: a_i peaks at 63 + 2 = 65, which gives 105, 135, 195 and 193. The tripled
    // channel would pass 255 from a_i = 86, so more lights need another formula.
    return CColor{uint8_t(40 + a_i), uint8_t(200 - a_i), uint8_t(3 * a_i), uint8_t(128 + a_i)};
}

struct SLightWorld
{
    CKTestWorld m_World;
    CKParams m_Params;
    CKGraphic m_Graphic;
    // Owns the components of sets and lights alike. Each is a separate heap object, so the raw
    // pointers handed out stay valid while this vector grows, and being declared before the sets
    // and lights it is destroyed after them.
    std::vector<std::unique_ptr<CLightComponent>> m_Components;
    std::vector<std::unique_ptr<CLightSet>> m_Sets;
    std::vector<std::unique_ptr<CSGLight>> m_Lights;
    std::vector<std::vector<CLightComponent*>> m_LightComponents;

    SLightWorld()
    {
        // Installed before the graphic module is initialised and taken away only after
        // DestroyModule, so the module's whole life falls between the two calls.
        CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        m_Graphic.InitializeModule(&m_Params);
        for (int s = 0; s < c_iSets; ++s)
        {
            CLightSet* pSet = m_Sets.emplace_back(new CLightSet).get();
            pSet->m_ui32Mode = CLightSet::eModeFixedBox;
            pSet->m_oLocalBox = SetBox(s);
            for (CLightComponent*& rp : pSet->m_apComponents)
            {
                rp = m_Components.emplace_back(new CLightComponent).get();
            }
            pSet->InitializeData();
        }
        // Sized once up front; the lights keep pointers into the inner vectors, which must not
        // grow after data() is taken below.
        m_LightComponents.resize(c_iLights);
        for (int i = 0; i < c_iLights; ++i)
        {
            CSGLight* pLight = m_Lights.emplace_back(new CSGLight).get();
            for (int j = 0; j < 3; ++j)
            {
                CLightComponent* p = m_Components.emplace_back(new CLightComponent).get();
                p->m_ui32Flags = CLightComponent::c_u32FlagContributes;
                p->m_Color = LightColor(i + j);
                p->m_vDirection = CVector3(1.0f, float(j), float(i % 5) - 2.0f);
                m_LightComponents[size_t(i)].push_back(p);
            }
            pLight->m_vpComponents = m_LightComponents[size_t(i)].data();
            // Lights of type 1 announce two components although three were made; the flat side
            // repeats this in m_aiCount.
            pLight->m_ui32NbComponents = i % 4 == 3 ? 2 : 3;
            pLight->m_eLightBoxType = i % 4 == 3 ? 1 : 0;
            pLight->m_oWorldBox = LightBox(i);
            pLight->m_i32OcclusionLevel = i % c_iLevels;
            for (int s = 0; s < c_iSets; ++s)
            {
                pLight->m_apLightSets[s] = m_Sets[size_t(s)].get();
            }
        }
    }
    ~SLightWorld()
    {
        // The component arrays belong to m_LightComponents, so each light lets go of its array
        // before it is destroyed.
        for (auto& p : m_Lights)
        {
            p->m_vpComponents = nullptr;  // the vectors' own arrays
            p->m_ui32NbComponents = 0;
        }
        m_Lights.clear();
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        CKGraphic::SetSceneLibMemory(nullptr);
    }
    // Each light feeds several sets, so all sets are prepared before the first light arrives and
    // none is updated until the last one has been accumulated.
    void Frame(CLightManager& a_rManager)
    {
        for (auto& p : m_Sets)
        {
            p->PreUpdate(nullptr);
        }
        for (auto& p : m_Lights)
        {
            a_rManager.AccumulateLight(p.get());
        }
        for (auto& p : m_Sets)
        {
            p->Update(nullptr);
        }
    }
    // Sums the capacity, not the length, of every level list in every set; two readings differ
    // when a list has been reallocated to a larger size between them.
    uint64_t Capacities() const
    {
        uint64_t u = 0;
        for (auto const& p : m_Sets)
        {
            for (uint32_t l = 0; l < p->GetLevelCount(); ++l)
            {
                u += p->GetLevel(l).m_u32Capacity;
            }
        }
        return u;
    }
};

void BM_LightSets(benchmark::State& a_rState)
{
    SLightWorld w;
    CLightManager manager;
    w.Frame(manager);  // the lists take their steady size
    // Read after the warm-up frame, so the first growth of the lists is left out of the counter.
    uint64_t const u64Before = w.Capacities();
    for (auto _ : a_rState)
    {
        w.Frame(manager);
        benchmark::DoNotOptimize(w.m_Sets[0]->m_apComponents[0]->m_Color);
    }
    // A total over the whole run, not a figure per frame.
    a_rState.counters["grown"] = double(w.Capacities() - u64Before);
}
BENCHMARK(BM_LightSets);

// The same sums over flat arrays: per set, per level, the lights that reach
// it and their ratios; then the two box types from their highest levels.
struct SFlatLights
{
    float m_afMax[c_iLights][3], m_afMin[c_iLights][3];
    int m_aiLevel[c_iLights], m_aiType[c_iLights], m_aiCount[c_iLights];
    float m_afColor[c_iLights][3][3], m_afAlpha[c_iLights][3], m_afDir[c_iLights][3][3];
    float m_afSetMax[c_iSets][3], m_afSetMin[c_iSets][3], m_afVolume[c_iSets];
    // Light indices per set and level, in light order; m_afRatio runs parallel to it. Frame visits
    // a light once per set, so c_iLights entries cannot overflow.
    int m_aiListed[c_iSets][c_iLevels][c_iLights];
    float m_afRatio[c_iSets][c_iLevels][c_iLights];
    int m_aiListCount[c_iSets][c_iLevels];
    // Highest level holding a light of each type, or -1 when the set has none of that type and
    // Compute is not called for it.
    int m_aiHighest[c_iSets][2];
    float m_afOutColor[c_iSets][5][4], m_afOutDir[c_iSets][5][3];

    // Fills only the inputs. Volumes, lists and results stay unset until Frame writes them.
    SFlatLights()
    {
        for (int i = 0; i < c_iLights; ++i)
        {
            CBBox const b = LightBox(i);
            for (int a = 0; a < 3; ++a)
            {
                m_afMax[i][a] = (&b.m_vMax.x)[a];
                m_afMin[i][a] = (&b.m_vMin.x)[a];
            }
            m_aiLevel[i] = i % c_iLevels;
            m_aiType[i] = i % 4 == 3 ? 1 : 0;
            m_aiCount[i] = i % 4 == 3 ? 2 : 3;
            for (int j = 0; j < 3; ++j)
            {
                CColor const c = LightColor(i + j);
                m_afColor[i][j][0] = c.r;
                m_afColor[i][j][1] = c.g;
                m_afColor[i][j][2] = c.b;
                m_afAlpha[i][j] = c.a;
                m_afDir[i][j][0] = 1.0f;
                m_afDir[i][j][1] = float(j);
                m_afDir[i][j][2] = float(i % 5) - 2.0f;
            }
        }
        for (int s = 0; s < c_iSets; ++s)
        {
            CBBox const b = SetBox(s);
            for (int a = 0; a < 3; ++a)
            {
                m_afSetMax[s][a] = (&b.m_vMax.x)[a];
                m_afSetMin[s][a] = (&b.m_vMin.x)[a];
            }
        }
    }

    // Blends one type's lights at one level over the result of the levels below. The largest ratio
    // fA is the level's opacity: lower levels are computed first, faded by 1 - fA, and this
    // level's weighted average is added times fA. At fA == 1 the lower levels are skipped, and the
    // outputs still hold the values Frame reset them to.
    void Compute(int s, int a_iLevel, int a_iType)
    {
        // Type 0 owns outputs 0 to 2 and type 1 owns outputs 3 and 4, so the two calls for a set
        // never touch each other's results.
        int const iFirst = a_iType ? 3 : 0, iFed = a_iType ? 2 : 3;
        float fA = 0.0f;
        for (int k = 0; k < m_aiListCount[s][a_iLevel]; ++k)
        {
            int const i = m_aiListed[s][a_iLevel][k];
            if (m_aiType[i] == a_iType && m_afRatio[s][a_iLevel][k] > fA)
            {
                fA = m_afRatio[s][a_iLevel][k];
            }
        }
        // With this scene only set 0 gets here, for type 1: its best light is i = 3 with ratio
        // 2/3. Level 0 has no type 1 lights, so there fA is 0 and the outputs pass through
        // unchanged.
        if (a_iLevel > 0 && fA != 1.0f)
        {
            Compute(s, a_iLevel - 1, a_iType);
        }
        if (fA != 1.0f)
        {
            for (int c = iFirst; c < iFirst + iFed; ++c)
            {
                for (int x = 0; x < 4; ++x)
                {
                    m_afOutColor[s][c][x] = std::floor(m_afOutColor[s][c][x] * (1.0f - fA));
                }
                for (int x = 0; x < 3; ++x)
                {
                    m_afOutDir[s][c][x] *= 1.0f - fA;
                }
            }
        }
        float afW[3] = {}, afC[3][3] = {}, afD[3][3] = {};
        for (int k = 0; k < m_aiListCount[s][a_iLevel]; ++k)
        {
            int const i = m_aiListed[s][a_iLevel][k];
            if (m_aiType[i] != a_iType)
            {
                continue;
            }
            float const fR = m_afRatio[s][a_iLevel][k];
            for (int j = 0; j < m_aiCount[i] && j < iFed; ++j)
            {
                afW[j] += fR;
                // Alpha scales the colour but not the weight afW, so a low alpha darkens the
                // average instead of giving the light a smaller share. Directions ignore alpha.
                float const fScale = m_afAlpha[i][j] * fR / 255.0f;
                for (int x = 0; x < 3; ++x)
                {
                    afC[j][x] += m_afColor[i][j][x] * fScale;
                    afD[j][x] += m_afDir[i][j][x] * fR;
                }
            }
        }
        for (int j = 0; j < iFed; ++j)
        {
            // Guards the division when no light of this type is listed or all of them have ratio
            // 0. For set 0, type 0, level 1 the ratios are 1 (i = 1) and 1/3 (i = 5), so the
            // shares become 3/4 and 1/4.
            float const fInv = afW[j] != 0.0f ? 1.0f / afW[j] : 0.0f;
            for (int x = 0; x < 3; ++x)
            {
                // The average is floored before fA is applied and the sum floored again, which
                // keeps colours whole numbers no greater than 255.
                m_afOutColor[s][iFirst + j][x] =
                    std::fmin(255.0f, std::floor(m_afOutColor[s][iFirst + j][x] + std::floor(afC[j][x] * fInv) * fA));
                m_afOutDir[s][iFirst + j][x] += afD[j][x] * fInv * fA;
            }
            m_afOutColor[s][iFirst + j][3] = std::fmin(255.0f, std::floor(m_afOutColor[s][iFirst + j][3] + 255.0f * fA));
        }
    }

    void Frame()
    {
        for (int s = 0; s < c_iSets; ++s)
        {
            m_afVolume[s] = (m_afSetMax[s][0] - m_afSetMin[s][0]) * (m_afSetMax[s][1] - m_afSetMin[s][1]) *
                            (m_afSetMax[s][2] - m_afSetMin[s][2]);
            // Clears levels 0 and 1 by index; raising c_iLevels means clearing the added levels
            // here too.
            m_aiListCount[s][0] = m_aiListCount[s][1] = 0;
            m_aiHighest[s][0] = m_aiHighest[s][1] = -1;
        }
        for (int i = 0; i < c_iLights; ++i)
        {
            for (int s = 0; s < c_iSets; ++s)
            {
                bool bTouch = true, bInside = true;
                for (int a = 0; a < 3; ++a)
                {
                    // Inclusive, so boxes that share only a face are listed as well, with ratio 0:
                    // light 7 starts at x = 3, where set 0 ends.
                    bTouch = bTouch && m_afMax[i][a] >= m_afSetMin[s][a] && m_afSetMax[s][a] >= m_afMin[i][a];
                }
                if (!bTouch)
                {
                    continue;
                }
                float fProduct = 1.0f;
                for (int a = 0; a < 3; ++a)
                {
                    bInside = bInside && m_afSetMax[s][a] <= m_afMax[i][a] && m_afSetMin[s][a] >= m_afMin[i][a];
                    // Union length less the gaps at both ends is the overlap on this axis. Light 5
                    // against set 0: x gives 12 - 4 - 6 = 2, y and z give 6 each, so the ratio is
                    // 72 / 216 = 1/3.
                    fProduct *= (std::fmax(m_afSetMax[s][a], m_afMax[i][a]) - std::fmin(m_afSetMin[s][a], m_afMin[i][a])) -
                                std::fabs(m_afSetMin[s][a] - m_afMin[i][a]) - std::fabs(m_afSetMax[s][a] - m_afMax[i][a]);
                }
                int const l = m_aiLevel[i];
                int& rCount = m_aiListCount[s][l];
                m_aiListed[s][l][rCount] = i;
                // A covered set gets exactly 1.0f instead of a rounded quotient, because Compute
                // tests fA against 1.0f for equality.
                m_afRatio[s][l][rCount] = bInside ? 1.0f : fProduct / m_afVolume[s];
                ++rCount;
                m_aiHighest[s][m_aiType[i]] = std::max(m_aiHighest[s][m_aiType[i]], l);
            }
        }
        for (int s = 0; s < c_iSets; ++s)
        {
            for (int c = 0; c < 5; ++c)
            {
                // Black with full alpha is the base that Compute blends onto, so this has to come
                // before the calls below.
                m_afOutColor[s][c][0] = m_afOutColor[s][c][1] = m_afOutColor[s][c][2] = 0.0f;
                m_afOutColor[s][c][3] = 255.0f;
                m_afOutDir[s][c][0] = m_afOutDir[s][c][1] = m_afOutDir[s][c][2] = 0.0f;
            }
            for (int t = 0; t < 2; ++t)
            {
                if (m_aiHighest[s][t] != -1)
                {
                    Compute(s, m_aiHighest[s][t], t);
                }
            }
            for (int c = 0; c < 5; ++c)
            {
                float* v = m_afOutDir[s][c];
                float const fLength = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // An output that received no direction has length 0; it becomes straight up (0, 1,
                // 0) instead of being divided by zero.
                if (fLength == 0.0f)
                {
                    v[0] = v[2] = 0.0f;
                    v[1] = 1.0f;
                }
                else
                {
                    v[0] /= fLength;
                    v[1] /= fLength;
                    v[2] /= fLength;
                }
            }
        }
    }
};

void BM_LightSetsFlatPeer(benchmark::State& a_rState)
{
    std::unique_ptr<SFlatLights> pFlat(new SFlatLights);
    for (auto _ : a_rState)
    {
        pFlat->Frame();
        benchmark::DoNotOptimize(pFlat->m_afOutColor[0][0][0]);
    }
}
BENCHMARK(BM_LightSetsFlatPeer);
}  // namespace
