// Filters, flag sets and the flags manager: constants, presets, stored forms
// (text and binary, the format-0 data), the colour mix and shut-down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Physics/qPhysicFilter.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializable.h"
#include "Common/Serialization/qSerializer.h"

namespace
{
// A root object holding one filter and one flag set, stored as they store.
class qCPhysicsFilterHolder : public qISerializable
{
    qDECLARE_CLASS(qCPhysicsFilterHolder, qISerializable, 921701)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        // The order of the calls is the order in the file, and the layout test below relies on the
        // flag set following the filter directly. The first failure stops the chain and fails the
        // load.
        return qISerializable::Serialize(s) && m_oFilter.Serialize(s, "") && m_oFlags.Serialize(s, "");
    }
    qCPhysicFilter m_oFilter;
    qCPhysicFlagSet m_oFlags;
};

} // namespace
qIMPLEMENT_CLASS(qCPhysicsFilterHolder);
namespace
{
// Restores the manager's presets around a test.
class PhysicsFilter : public testing::Test
{
protected:
    // Only the presets are cleared. A test that changes labels, colours or visibility of the
    // global manager has to put them back itself, as the termination test does with the labels.
    void TearDown() override { g_oDefaultPhysicFlagsMgr.m_vPresets.Clear(); }
};
} // namespace

TEST_F(PhysicsFilter, ConstantsAndDefaults)
{
    struct Row
    {
        // A reference, so the checks read the constants themselves and not copies of them.
        qCPhysicFilter const& ro;
        uint16_t uFlags, uMask;
    };
    Row const aRows[] = {{qCPhysicFilter::None, 0x0000, 0x0000},
                         {qCPhysicFilter::DefaultStatic, 0x0001, 0xFFFE},
                         {qCPhysicFilter::DefaultDynamic, 0x0002, 0xFFFF},
                         {qCPhysicFilter::All, 0xFFFF, 0xFFFF}};
    for (Row const& r : aRows)
    {
        EXPECT_EQ(r.ro.m_uFlags, r.uFlags);
        EXPECT_EQ(r.ro.m_uMask, r.uMask);
        // Written as a number and not as c_uNoPreset, because the value goes into stored data and
        // a change of the constant should fail here.
        EXPECT_EQ(r.ro.m_uPresetId, 0xFFFFFFFFu);
    }
    qCPhysicFilter const o;
    EXPECT_EQ(o.m_uPresetId, 0xFFFFFFFFu);
    // The OR of both words is 0 only when each of them is 0.
    EXPECT_EQ(o.m_uFlags | o.m_uMask, 0);
    EXPECT_EQ(&qCPhysicFilter::GetMgr(), &g_oDefaultPhysicFlagsMgr);
}

TEST_F(PhysicsFilter, PresetsSetAndEqualityIgnoresTheirIds)
{
    g_oDefaultPhysicFlagsMgr.AddFilterPreset("Water"_qs, "Water"_qs, 5, 0x0010, 0x00F0);
    g_oDefaultPhysicFlagsMgr.AddFilterPreset("Second"_qs, "Second"_qs, 5, 0x0020, 0x0F00);  // lookups take the first
    qCPhysicFilter o(0x0003, 0x0004);
    o.SetPreset(5);
    EXPECT_EQ(o.m_uPresetId, 5u);
    EXPECT_EQ(o.m_uFlags, 0x0010);
    EXPECT_EQ(o.m_uMask, 0x00F0);
    // The filter holds preset 5 at this point, so this shows that dropping the id leaves the
    // preset's words behind.
    o.SetPreset(0xFFFFFFFF);
    EXPECT_EQ(o.m_uPresetId, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_uFlags, 0x0010) << "the words stay";
    EXPECT_EQ(o.m_uMask, 0x00F0);
    o.SetPreset(99);                            // unknown: nothing changes
    EXPECT_EQ(o.m_uPresetId, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_uFlags, 0x0010);
    qCPhysicFilter oOther(0x0010, 0x00F0);
    // Set directly, since no preset 12 exists and SetPreset would change nothing. Only the ids now
    // differ, 0xFFFFFFFF against 12.
    oOther.m_uPresetId = 12;
    EXPECT_TRUE(o == oOther);
    EXPECT_FALSE(o != oOther);
    // One bit of the mask, 0x00F0 against 0x00F1, is enough to make the filters unequal.
    oOther.m_uMask = 0x00F1;
    EXPECT_TRUE(o != oOther);
    // Takes the preset again so that Set has an id to drop; without this the id would already be
    // 0xFFFFFFFF and the check would prove nothing.
    o.SetPreset(5);
    o.Set(0x0001, 0x0002);
    EXPECT_EQ(o.m_uPresetId, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_uMask, 0x0002);
    EXPECT_TRUE(qCPhysicRaycastFilter(1, 2, 3) == qCPhysicRaycastFilter(1, 2, 3));
    EXPECT_TRUE(qCPhysicRaycastFilter(1, 2, 3) != qCPhysicRaycastFilter(1, 2, 4));
}

TEST_F(PhysicsFilter, StoredFormRoundTripsAndPresetsOverrideOnLoad)
{
    // Must be in place before the loads below, since the override happens while the filter is
    // read.
    g_oDefaultPhysicFlagsMgr.AddFilterPreset("Known"_qs, "Known"_qs, 40, 0x0100, 0x0200);
    struct Row
    {
        char const* szCase;
        uint32_t uPreset;
        uint16_t uFlags, uMask;
        uint32_t uLoadedPreset;
        uint16_t uLoadedFlags, uLoadedMask;
    };
    Row const aRows[] = {
        {"no preset", 0xFFFFFFFF, 0x0005, 0x0006, 0xFFFFFFFF, 0x0005, 0x0006},
        {"known preset overrides", 40, 0x0005, 0x0006, 40, 0x0100, 0x0200},
        {"unknown preset keeps words and id", 77, 0x0005, 0x0006, 77, 0x0005, 0x0006},
    };
    for (Row const& r : aRows)
        for (bool bBinary : {false, true})
        {
            SCOPED_TRACE(std::string(r.szCase) + (bBinary ? " binary" : " text"));
            qCPhysicsFilterHolder oSaved;
            // The members are written directly because SetPreset(40) would replace the words at
            // once. This way the file holds 0x0005 and 0x0006 beside id 40, and the loaded 0x0100
            // and 0x0200 can only come from the preset.
            oSaved.m_oFilter.m_uPresetId = r.uPreset;
            oSaved.m_oFilter.m_uFlags = r.uFlags;
            oSaved.m_oFilter.m_uMask = r.uMask;
            // The flag set is read after the filter, so its value also shows that the filter
            // consumed exactly what it had stored.
            oSaved.m_oFlags.SetFlags(0xA5A5);
            std::string s;
            ASSERT_TRUE(SaveObjectFileBytes(oSaved, bBinary, s));
            // A new holder for each load starts with no preset and zero words, so nothing carries
            // over from the previous row.
            qCPhysicsFilterHolder oLoaded;
            ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
            EXPECT_EQ(oLoaded.m_oFilter.m_uPresetId, r.uLoadedPreset);
            EXPECT_EQ(oLoaded.m_oFilter.m_uFlags, r.uLoadedFlags);
            EXPECT_EQ(oLoaded.m_oFilter.m_uMask, r.uLoadedMask);
            EXPECT_EQ(oLoaded.m_oFlags.m_uFlags, 0xA5A5);
        }
}

TEST_F(PhysicsFilter, BinaryLayoutOfFormatOneAndFormatZero)
{
    qCPhysicsFilterHolder oSaved;
    // The id and the three words all differ, so fields stored in the wrong order would not match
    // the expected bytes. No preset has this id, so the stored words would stand on a load.
    oSaved.m_oFilter.m_uPresetId = 0x01020304;
    oSaved.m_oFilter.m_uFlags = 0x1111;
    oSaved.m_oFilter.m_uMask = 0x2222;
    oSaved.m_oFlags.SetFlags(0x3333);
    std::string s;
    ASSERT_TRUE(SaveObjectFileBytes(oSaved, true, s));
    // Format 1, the preset id, the two words; then the flag set's 0, word, 0.
    // 16-bit values travel as 32-bit words in binary files.
    std::string const sFilter = Word(1) + Word(0x01020304) + Word(0x1111) + Word(0x2222);
    // The length is given because a string built from the bare literal would stop at the zero byte
    // and be empty.
    std::string const sFlags = Word(0) + Word(0x3333) + std::string("\x00", 1);
    size_t const uAt = s.find(sFilter + sFlags);
    ASSERT_NE(uAt, std::string::npos);
    // Format 0: no preset id follows; the filter keeps no preset.
    std::string sOld = s;
    // Four 32-bit words give way to three, so the data gets 4 bytes shorter and the flag set moves
    // up. The check of 0x3333 below shows that reading stays aligned without the id.
    sOld.replace(uAt, sFilter.size(), Word(0) + Word(0x1111) + Word(0x2222));
    qCPhysicsFilterHolder oLoaded;
    // A value other than the default, so the expected 0xFFFFFFFF must have been written by the
    // load.
    oLoaded.m_oFilter.m_uPresetId = 3;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_oFilter.m_uPresetId, 0xFFFFFFFFu);
    EXPECT_EQ(oLoaded.m_oFilter.m_uFlags, 0x1111);
    EXPECT_EQ(oLoaded.m_oFilter.m_uMask, 0x2222);
    EXPECT_EQ(oLoaded.m_oFlags.m_uFlags, 0x3333);
    // Cut inside the filter: the load fails.
    std::string const sCut = s.substr(0, uAt + 5);
    // The 5 bytes kept from the start of the filter are the whole format word and one byte of the
    // preset id, so it is the read of the id that runs out of data.
    qCPhysicsFilterHolder oCut;
    EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sCut.data()), sCut.size(), oCut));
}

TEST_F(PhysicsFilter, FlagSetIgnoresIndicesAboveFifteen)
{
    qCPhysicFlagSet o(0x00F0);
    // 16, 17 and 31 are valid shifts of a 32-bit value but lie past the 16-bit word; 32 and above
    // are not valid shifts at all.
    for (unsigned int u : {16u, 17u, 31u, 32u, 33u, 0xFFFFFFFFu})
    {
        o.SetFlag(u, true);
        o.SetFlag(u, false);
        EXPECT_EQ(o.m_uFlags, 0x00F0) << u;
    }
    // Traced from 0x00F0: setting bit 15 gives 0x80F0, and clearing bit 4 (0x0010) gives 0x80E0.
    // The two indices also cover the highest valid one.
    o.SetFlag(15, true);
    o.SetFlag(4, false);
    EXPECT_EQ(o.m_uFlags, 0x80E0);
    o.SetAllTrue();
    EXPECT_EQ(o.m_uFlags, 0xFFFF);
    o.SetAllFalse();
    EXPECT_EQ(o.m_uFlags, 0);
}

TEST_F(PhysicsFilter, ManagerColourMixAndOutOfRangeFlags)
{
    // A manager of its own, so the colour function and the shut-down below do not touch the global
    // one that other tests use.
    qCPhysicFlagsMgr oMgr;
    EXPECT_EQ(oMgr.ComputeColor(0), qColors::Black);
    EXPECT_EQ(oMgr.ComputeColor(0x0001), qColors::Blue);
    // Blue + green, clamped before the halving: alpha ends at 0.5.
    EXPECT_EQ(oMgr.ComputeColor(0x0003), qCColor(0.0f, 0.5f, 0.5f, 0.5f));
    // Bit 15 is the last flag, so this also checks that the mixing loop reaches the end of the
    // table.
    EXPECT_EQ(oMgr.ComputeColor(0x8000), qColors::Orange);
    EXPECT_EQ(oMgr.GetFlagColor(2), qColors::Red);
    EXPECT_STREQ(oMgr.GetFlagLabel(0).m_sz, "Flag 0");
    EXPECT_STREQ(oMgr.GetFlagLabel(15).m_sz, "Flag 15");
    EXPECT_TRUE(oMgr.GetFlagVisible(3));
    // Past the sixteen flags: ignored, the getters give defaults.
    oMgr.SetFlagColor(16, qColors::White);
    oMgr.SetFlagLabel(40, "x"_qs);
    oMgr.SetFlagVisible(16, false);
    EXPECT_EQ(oMgr.GetFlagColor(16), qColors::Black);
    EXPECT_EQ(oMgr.GetFlagLabel(40).GetLength(), 0u);
    EXPECT_TRUE(oMgr.GetFlagVisible(16));
    // A lambda without captures converts to the plain function pointer the manager stores. It puts
    // the word into red, so the 3.0 below shows both that the whole word arrives and that the
    // result is not clamped.
    oMgr.m_pfColorFunction = [](uint16_t a_u) { return qCColor(float(a_u), 0.0f, 0.0f, 1.0f); };
    EXPECT_EQ(oMgr.ComputeColor(3), qCColor(3.0f, 0.0f, 0.0f, 1.0f));
    oMgr.AddFilterPreset("A"_qs, "A"_qs, 1, 1, 1);
    oMgr.Shutdown();
    EXPECT_EQ(oMgr.m_vPresets.GetLength(), 0u);
    for (unsigned int u = 0; u < qCPhysicFlagsMgr::FlagsCount; ++u)
        EXPECT_EQ(oMgr.GetFlagLabel(u).GetLength(), 0u) << u;
}

TEST_F(PhysicsFilter, TerminationShutsTheGlobalManagerDown)
{
    g_oDefaultPhysicFlagsMgr.AddFilterPreset("Late"_qs, "Late"_qs, 3, 1, 1);
    // The count is exactly 1 only because TearDown clears the presets after each test of this
    // fixture.
    ASSERT_EQ(g_oDefaultPhysicFlagsMgr.m_vPresets.GetLength(), 1u);
    // Only the game-priority functions: the termination of this one empties the manager.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    // Passing false reaches the registered function as its a_bInit argument, and that is the case
    // in which it calls Shutdown.
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    EXPECT_EQ(g_oDefaultPhysicFlagsMgr.m_vPresets.GetLength(), 0u);
    EXPECT_EQ(g_oDefaultPhysicFlagsMgr.GetFlagLabel(0).GetLength(), 0u);
    EXPECT_EQ(g_oDefaultPhysicFlagsMgr.GetFlagColor(1), qColors::Green) << "colours stay";
    // Rebuilds the constructor's labels, which the shut-down emptied and TearDown does not
    // restore, so later tests find the global manager as it started.
    for (unsigned int u = 0; u < qCPhysicFlagsMgr::FlagsCount; ++u)
    {
        char ac[16];
        std::snprintf(ac, sizeof(ac), "Flag %u", u);
        g_oDefaultPhysicFlagsMgr.SetFlagLabel(u, qCTStr<char>(ac));
    }
}
