// The input module's frame: 255 actions over every filter kind and 64
// three-step combos, beside a flat loop doing the same arithmetic on plain
// arrays (values by index, a switch on the filter kind, the same combo rules).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "K/KModules/KIL/KTestInput.h"

namespace
{
// Times one input frame two ways on the same workload. BenchRecord describes the actions, filters
// and combos, BM_CKInput_PreUpdate loads that record into an input world and steps it, and
// BM_FlatInputLoop fills equal tables by hand and runs them through FlatFilter and two plain
// loops. Both take their control values from BenchValue and advance the clock by 0.016 per
// iteration, so the two times compare only while tables, input and clock stay equal on both sides.
constexpr int c_iActions = 255;
constexpr int c_iCombos = 64;

// Action i gets filter kind i % 4 and reads control i % 24 of pad i / 24 % 2, so action 30 reads
// control 6 of pad 1. BM_FlatInputLoop repeats these formulas, so a change here needs the same
// change there.
kil::SRecordSpec BenchRecord()
{
    kil::SRecordSpec spec;
    spec.m_u8Pads = 2;
    spec.m_DicoIds = {GetIdFromString("Bench")};
    spec.m_u8Configs = 1;
    spec.m_u32Mappings = c_iActions;
    std::vector<uint8_t> all;
    for (int i = 0; i < c_iActions; ++i)
    {
        uint8_t const u8Kind = uint8_t(i % 4);  // 3: no filter
        kil::E entry{0, uint8_t(i % 24), uint8_t(i / 24 % 2)};
        // Kind 0 carries its threshold, its two outputs and the release flag; kind 1 a count of
        // four outputs with the thresholds 80, 130 and 200 between them; kind 2 a single
        // threshold.
        std::vector<uint8_t> data = u8Kind == 0 ? std::vector<uint8_t>{127, 0, 255, uint8_t(i % 8 == 0)}
                                    : u8Kind == 1 ? std::vector<uint8_t>{4, 80, 0, 130, 100, 200, 200, 255}
                                    : u8Kind == 2 ? std::vector<uint8_t>{80}
                                                  : std::vector<uint8_t>{};
        spec.m_Actions.push_back(kil::Action(u8Kind, {entry}, uint8_t(i % 3 != 0), data));
        if (u8Kind < 3)
        {
            // Kind 3 has no counter: the 255 actions make 64 filters of each of the three kinds
            // and leave 63 actions unfiltered.
            ++spec.m_au8Filters[u8Kind];
        }
        all.push_back(uint8_t(i));
    }
    std::vector<uint8_t> combos;
    for (int j = 0; j < c_iCombos; ++j)
    {
        kil::SComboSpec combo;
        for (int s = 0; s < 3; ++s)
        {
            kil::SStepSpec step;
            step.m_Needed.push_back({uint8_t((j * 3 + s) % c_iActions), 1, s == 1 ? 0.2f : 0.0f});
            // BenchValue stops at 240, so only an action whose filter puts out 255 can exceed this
            // limit of 250.
            step.m_Forbidden.push_back({uint8_t((j * 7 + 5) % c_iActions), 250, 0.0f});
            combo.m_Steps.push_back(step);
        }
        spec.m_Combos.push_back(combo);
        combos.push_back(uint8_t(j));
    }
    spec.m_ConfigActions = {all};
    spec.m_ConfigCombos = {combos};
    // Both counts are stored as bytes, so 255 is the most that c_iActions can be.
    spec.m_Dicos = {{{uint8_t(c_iActions), uint8_t(c_iCombos)}}};
    return spec;
}

// The controls move every frame: a pattern that presses, holds and releases.
uint8_t BenchValue(int a_iFrame, int a_iControl)
{
    // A value lasts three frames and the cycle 0, 60, 120, 180, 240 takes fifteen. Control 3 in
    // frame 7 gives (2 + 3) % 5 * 60 = 0.
    return uint8_t((a_iFrame / 3 + a_iControl) % 5 * 60);
}

void BM_CKInput_PreUpdate(benchmark::State& a_State)
{
    kil::CInputWorld w;
    // The configuration is set only once the record has loaded, because a failed Load ends the
    // test early.
    if (w.Load(BenchRecord()) != 1 || w.m_Input.SetActiveInputConfig(0, true) != 1)
    {
        a_State.SkipWithError("the record does not load");
        return;
    }
    int iFrame = 0;
    for (auto _ : a_State)
    {
        for (int p = 0; p < 2; ++p)
        {
            for (int c = 0; c < 24; ++c)
            {
                w.m_Input.m_ppPads[p]->m_au8Values[c] = BenchValue(iFrame, c + p * 24);
            }
        }
        ++iFrame;
        w.Frame(iFrame * 0.016f, iFrame * 0.016f);
        benchmark::DoNotOptimize(w.m_Input.m_pStates);
    }
}
BENCHMARK(BM_CKInput_PreUpdate);

// ---- The peer: the same work on plain arrays ----------------------------------------

struct SFlatAction
{
    // Latched, waiting and armed carry over from frame to frame. Waiting starts at 1, which keeps
    // an action at 0 until its filtered value first leaves the reference.
    uint8_t m_u8Kind, m_u8Control, m_u8Continuous, m_u8Latched = 0, m_u8Waiting = 1, m_u8Armed = 0, m_u8Release;
    uint8_t m_au8Thresholds[3], m_au8Values[4], m_u8Count;
    float m_fPressStart = 0, m_fPressed = 0;
};
struct SFlatCommand
{
    uint8_t m_u8Action, m_u8Value;
    float m_fHold;
    uint8_t m_u8Done = 0;
};
struct SFlatCombo
{
    SFlatCommand m_aNeeded[3], m_aForbidden[3];
    uint8_t m_u8Step = 0;
    float m_fDeadline = 0;
};

// Call this once per action and frame, since kind 0 with the release flag keeps state in
// m_u8Armed: raw values 180, 180, 0, 0 give 0, 0, 255, 0.
uint8_t FlatFilter(SFlatAction& a, uint8_t raw)
{
    switch (a.m_u8Kind)
    {
    case 0:
        if (!a.m_u8Release)
        {
            return raw > a.m_au8Thresholds[0] ? a.m_au8Values[1] : a.m_au8Values[0];
        }
        if (raw > a.m_au8Thresholds[0])
        {
            a.m_u8Armed = 1;
            return a.m_au8Values[0];
        }
        if (a.m_u8Armed)
        {
            a.m_u8Armed = 0;
            return a.m_au8Values[1];
        }
        return a.m_au8Values[0];
    case 1:
        for (int k = 0; k + 1 < a.m_u8Count; ++k)
        {
            // The first threshold not below raw wins, so the thresholds must ascend: 120 passes
            // 80, stops at 130 and gives 100, while 240 passes all three and gets the last value.
            if (a.m_au8Thresholds[k] >= raw)
            {
                return a.m_au8Values[k];
            }
        }
        return a.m_au8Values[a.m_u8Count - 1];
    case 2: return raw > a.m_au8Thresholds[0] ? raw : 0;
    default: return raw;
    }
}

void BM_FlatInputLoop(benchmark::State& a_State)
{
    std::vector<SFlatAction> actions(c_iActions);
    for (int i = 0; i < c_iActions; ++i)
    {
        SFlatAction& a = actions[i];
        a.m_u8Kind = uint8_t(i % 4);
        a.m_u8Control = uint8_t(i % 24 + i / 24 % 2 * 24);
        a.m_u8Continuous = uint8_t(i % 3 != 0);
        a.m_u8Release = uint8_t(i % 8 == 0);
        a.m_u8Count = 4;
        uint8_t const t[3] = {uint8_t(a.m_u8Kind == 0 ? 127 : 80), 130, 200};
        uint8_t const v[4] = {0, uint8_t(a.m_u8Kind == 0 ? 255 : 100), 200, 255};
        for (int k = 0; k < 3; ++k) a.m_au8Thresholds[k] = t[k];
        for (int k = 0; k < 4; ++k) a.m_au8Values[k] = v[k];
    }
    std::vector<SFlatCombo> combos(c_iCombos);
    for (int j = 0; j < c_iCombos; ++j)
    {
        for (int s = 0; s < 3; ++s)
        {
            combos[j].m_aNeeded[s] = {uint8_t((j * 3 + s) % c_iActions), 1, s == 1 ? 0.2f : 0.0f};
            combos[j].m_aForbidden[s] = {uint8_t((j * 7 + 5) % c_iActions), 250, 0.0f};
        }
    }
    uint8_t au8Values[48] = {}, au8References[48] = {};
    // Actions come first and combo j follows at c_iActions + j.
    uint8_t au8States[c_iActions + c_iCombos] = {};
    int iFrame = 0;
    for (auto _ : a_State)
    {
        for (int c = 0; c < 48; ++c)
        {
            au8Values[c] = BenchValue(iFrame, c);
        }
        ++iFrame;
        float const fNow = iFrame * 0.016f;
        for (int i = 0; i < c_iActions; ++i)
        {
            SFlatAction& a = actions[i];
            uint8_t const previous = au8States[i];
            uint8_t const raw = au8Values[a.m_u8Control];
            uint8_t const v = FlatFilter(a, raw);
            if (a.m_u8Waiting)
            {
                if (v == au8References[a.m_u8Control])
                {
                    au8States[i] = 0;
                    continue;
                }
                a.m_u8Waiting = 0;
            }
            // A continuous action reports its value every frame. The others report a press once
            // and stay at 0 until the value has returned to 0: 0, 180, 240, 0 comes out as 0, 180,
            // 0, 0.
            if (a.m_u8Continuous) au8States[i] = v;
            else if (a.m_u8Latched) { au8States[i] = 0; if (v == 0) a.m_u8Latched = 0; }
            else if (v == previous) au8States[i] = 0;
            else { au8States[i] = v; a.m_u8Latched = 1; }
            // The hold time follows the raw control, not the filtered value, and counts from the
            // last frame in which raw was 0.
            if (raw) a.m_fPressed = fNow - a.m_fPressStart;
            else { a.m_fPressStart = fNow; a.m_fPressed = 0; }
        }
        for (int j = 0; j < c_iCombos; ++j)
        {
            SFlatCombo& c = combos[j];
            uint8_t& s = au8States[c_iActions + j];
            // 255 means that all three steps were done last frame. The step must go back to 0
            // before it is used as an index, because 3 lies past both arrays.
            if (s == 255) { c.m_u8Step = 0; c.m_fDeadline = 0; for (auto& n : c.m_aNeeded) n.m_u8Done = 0; }
            if (c.m_u8Step > 0 && !(c.m_fDeadline > fNow)) { c.m_u8Step = 0; c.m_fDeadline = 0; continue; }
            uint8_t const step = c.m_u8Step;
            if (au8States[c.m_aForbidden[step].m_u8Action] > c.m_aForbidden[step].m_u8Value)
            {
                c.m_u8Step = 0; c.m_fDeadline = 0;
                for (auto& n : c.m_aNeeded) n.m_u8Done = 0;
            }
            SFlatCommand& n = c.m_aNeeded[step];
            bool bPass = n.m_u8Done;
            if (!bPass && n.m_fHold != 0)
            {
                float const held = actions[n.m_u8Action].m_fPressed;
                if (held == 0 && step > 0) { c.m_u8Step = 0; c.m_fDeadline = 0; continue; }
                bPass = held != 0 && held >= n.m_fHold;
                n.m_u8Done = bPass;
            }
            else if (!bPass)
            {
                bPass = au8States[n.m_u8Action] >= n.m_u8Value;
            }
            if (bPass)
            {
                n.m_u8Done = 0;
                if (c.m_u8Step == 0) c.m_fDeadline = fNow + 1.0f;
                ++c.m_u8Step;
                // The state shows progress as 85, 170 and 255, and keeps its value while a later
                // step is pending.
                s = uint8_t(c.m_u8Step * 255 / 3);
            }
            else if (step == 0) s = 0;
        }
        benchmark::DoNotOptimize(au8States);
    }
}
BENCHMARK(BM_FlatInputLoop);
}  // namespace
