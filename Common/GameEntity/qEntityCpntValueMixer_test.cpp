// The value mixer component: weighted sums of vector values, published on
// activation and on changes while active only.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"
#include "Common/GameEntity/qEntityCpntValueMixer.h"

namespace qEntityCpntValueMixerTest
{
using tWorld = qCEntityLogicWorld;

struct Input
{
    char const* m_szSource;                                     // a publisher's value 1
    float m_fWeight;
    qCVec3 m_vDefault;
};

// Publishers P1, P2, then mixer M with the inputs; M's sum is probed.
void BuildMixer(tWorld& a_ro, std::vector<Input> const& a_vInputs)
{
    // Both publishers are added in every case, even when no input names them.
    a_ro.Add<qCEntityTestPublisherSettings>("P1");
    a_ro.Add<qCEntityTestPublisherSettings>("P2");
    qCEntityCpntValueMixerSettings* const p = a_ro.Add<qCEntityCpntValueMixerSettings>("M");
    for (Input const& ro : a_vInputs)
    {
        qCMixerValue& roValue = p->m_vValues.Add();
        roValue.m_fWeight = ro.m_fWeight;
        qEntityLogicPick(roValue.m_oValue, ro.m_szSource, qCEntityTestPublisher::c_iValueId);
        // Counts when the source is not found: weight 0.5 on the default (2, 4, 8) gives (1, 2, 4)
        // for "Nobody".
        roValue.m_oValue.m_oDefaultValue.SetValue(ro.m_vDefault);
    }
    // The same number as qCEntityCpntValueMixer::c_iMixedValueId, written out here.
    a_ro.Listen("M", 265455237);
}

// The source must be one of the publishers BuildMixer added, as the result of the lookup is used
// without a check.
void Publish(tWorld& a_ro, char const* a_szSource, qCVec3 const& a_v)
{
    a_ro.CpntT<qCEntityTestPublisher>(a_szSource)->Publish(qCEntityValueUnion(a_v));
}
} // namespace qEntityCpntValueMixerTest

using namespace qEntityCpntValueMixerTest;

// Each case gives a name, a function that builds the world, the steps to run and the log expected
// from them.
TEST(qCEntityCpntValueMixer, PublishesTheWeightedSum)
{
    qCVec3 const vZero(0.0f, 0.0f, 0.0f);
    qSEntityLogicCase const aCases[] = {
        {"no input: (0, 0, 0)", [](tWorld& a) { BuildMixer(a, {}); }, [](tWorld& a) { a.On("M"); },
         {"|", "M.mixed=(0, 0, 0)"}},
        {"weights need not add up to 1; a negative one subtracts; every change while active publishes",
         [vZero](tWorld& a) { BuildMixer(a, {{"P1", 2.0f, vZero}, {"P2", -1.0f, vZero}}); },
         [](tWorld& a) {
             // Sent before activation, so it logs nothing itself, yet it counts in the first sum:
             // 2 * (1, 2, 3) = (2, 4, 6), with P2 still at zero.
             Publish(a, "P1", qCVec3(1.0f, 2.0f, 3.0f));
             a.On("M");
             // Subtracts through the weight -1: (2 - 0.5, 4 - 0, 6 + 1) = (1.5, 4, 7).
             Publish(a, "P2", qCVec3(0.5f, 0.0f, -1.0f));
             // The same vector again: the mixer does not compare with its last sum, so an equal
             // line is expected a second time.
             Publish(a, "P2", qCVec3(0.5f, 0.0f, -1.0f));
         },
         {"|", "M.mixed=(2, 4, 6)", "M.mixed=(1.5, 4, 7)", "M.mixed=(1.5, 4, 7)"}},
        {"changes while inactive publish nothing; the next activation sums the current values",
         [vZero](tWorld& a) { BuildMixer(a, {{"P1", 1.0f, vZero}}); },
         [](tWorld& a) {
             a.On("M");
             a.Off("M");
             // Neither of these two reaches the log while M is off. The second replaces the first,
             // so the next activation gives (3, 2, 1) and not a total of both.
             Publish(a, "P1", qCVec3(1.0f, 1.0f, 1.0f));
             Publish(a, "P1", qCVec3(3.0f, 2.0f, 1.0f));
             a.On("M");
         },
         {"|", "M.mixed=(0, 0, 0)", "M.mixed=(3, 2, 1)"}},
        {"a source not found gives its default times its weight",
         [](tWorld& a) { BuildMixer(a, {{"Nobody", 0.5f, qCVec3(2.0f, 4.0f, 8.0f)}}); },
         [](tWorld& a) { a.On("M"); }, {"|", "M.mixed=(1, 2, 4)"}},
        {"one input of weight 1 passes its vector unchanged",
         [vZero](tWorld& a) { BuildMixer(a, {{"P2", 1.0f, vZero}}); },
         [](tWorld& a) {
             // Activation publishes before P2 has sent anything, hence the zero line ahead of the
             // passed vector.
             a.On("M");
             Publish(a, "P2", qCVec3(-0.25f, 7.0f, 1e6f));
         },
         {"|", "M.mixed=(0, 0, 0)", "M.mixed=(-0.25, 7, 1e+06)"}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}
