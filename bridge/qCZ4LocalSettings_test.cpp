// The local settings: defaults and the keyboard table, saves and loads
// through the saves manager under a temporary "_Save/" (files of every minor
// version written by hand, damaged files, values out of range), the key
// conflict rule, the resets and what the apply calls set.
#include "bridge/qCZ4LocalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Common/Game/qPlatformProfileSelector.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KIL/CKInput.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"
#include "bridge/qZ4SaveFile_fuzz.h"

namespace
{
using qSKey = qSInputKey;
using qSCtl = qSZ4KeyboardControl;

// Each notification adds one entry, so a test can check how many came as well as what they
// carried. The pointers are kept and compared but not read through. In the tests below a null
// entry is the announcement for the whole table, as a load or a reset sends it.
struct qSHeardBindings
{
    std::vector<qSInputKey::EType*> m_vpKeys;
    void On(qSInputKey::EType* a_pe) { m_vpKeys.push_back(a_pe); }
};

// A copy of the key array as plain numbers. Two whole tables can then be compared in one check,
// and a test can keep an expected table and edit it while the object changes.
std::vector<unsigned int> Keys(qCZ4LocalSettings const& a_ro)
{
    return std::vector<unsigned int>(std::begin(a_ro.m_aeKeyboardControls), std::end(a_ro.m_aeKeyboardControls));
}

// The expected table comes from the control type's own functions. Tests using it check which table
// was chosen, while the literal rows in the first test pin the keys themselves.
std::vector<unsigned int> DefaultKeys(bool a_bAzerty)
{
    std::vector<unsigned int> v;
    for (unsigned int u = 0; u < qSCtl::Count; ++u)
        v.push_back(a_bAzerty ? qSCtl::GetDefaultKeyFr(u) : qSCtl::GetDefaultKey(u));
    return v;
}

// The options every reset gives (the difficulty and the extra value aside).
void ExpectResetOptions(qCZ4LocalSettings const& a_ro, bool a_bAzerty)
{
    EXPECT_FALSE(a_ro.m_bWindowed);
    // The string's pointer may be null when no name is set. EXPECT_STREQ treats null and "" as
    // different, so null is turned into "" first.
    EXPECT_STREQ(a_ro.m_sScreenName.m_sz ? a_ro.m_sScreenName.m_sz : "", "");
    EXPECT_EQ(a_ro.m_oResolution, qCUInt2(0u, 0u));
    EXPECT_TRUE(a_ro.m_bVSync);
    EXPECT_FALSE(a_ro.m_bDisplayOption2);
    EXPECT_EQ(a_ro.m_uQualityPreset, 1u);
    EXPECT_EQ(a_ro.m_fSfxVolume, 0.8f);
    EXPECT_EQ(a_ro.m_fMusicVolume, 0.6f);
    EXPECT_EQ(a_ro.m_fSpeechVolume, 1.0f);
    EXPECT_TRUE(a_ro.m_bSubtitles);
    EXPECT_TRUE(a_ro.m_bVibration);
    // The one expectation here that depends on the keyboard layout.
    EXPECT_EQ(Keys(a_ro), DefaultKeys(a_bAzerty));
    EXPECT_EQ(a_ro.m_uVideoPromptIndex, 0u);
}

// The saves manager on "_Save/" in a fresh folder; every key-binding
// notification heard.
class qCZ4LocalSettingsTest : public testing::Test
{
protected:
    // The folder is made before the manager is given its path. The listener is registered last, so
    // what it hears comes from the test body.
    void SetUp() override
    {
        std::filesystem::create_directories(m_oFolder / "_Save");
        g_oSavesMgr.Initialize(qCTStr<char>((m_oFolder / "_Save/").c_str()));
        g_oInputsModule.RegisterKeyBindingModifiedNotification(qCInputModule::tKeyBindingCb(&m_oHeard, &qSHeardBindings::On));
    }
    void TearDown() override
    {
        // The callback is built again from the same object and method, which is how the module
        // finds the one registered in SetUp. The listener is a member of the fixture, so it has to
        // be off the global module before the fixture goes away.
        g_oInputsModule.UnregisterKeyBindingModifiedNotification(qCInputModule::tKeyBindingCb(&m_oHeard, &qSHeardBindings::On));
        // The layout flag lives in the global input module. Left on, it would change the default
        // keys of the next test that constructs settings.
        g_oInputsModule._SetAzertyKeyboard(false);
        g_oSavesMgr.Terminate();
    }

    // Saving under c_sFileName produces this file. The tests read it back, and overwrite it with
    // bytes of their own, to control what the next load sees.
    std::string SavePath() const { return m_oFolder / "_Save/Local Settings.ob"; }

    // Loads the file through the settings' own slot: the slot's answer.
    bool Load(qCZ4LocalSettings& a_ro)
    {
        qSZ4SaveFileResult oResult;
        // The result is a local that the signal points to, so it is removed again below before the
        // function returns. The object itself stays usable for another load.
        a_ro.GrabSaveHelper().m_oLoadingCompletedSignal.Add(&oResult, &qSZ4SaveFileResult::On);
        g_oSavesMgr.StartLoading(a_ro.GrabSaveHelper());
        a_ro.GrabSaveHelper().m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oResult, &qSZ4SaveFileResult::On));
        // The answer is read straight after StartLoading, so the load has to finish within that
        // call. EXPECT is used because ASSERT cannot be placed in a function that returns a value.
        EXPECT_TRUE(oResult.m_bCalled);
        return oResult.m_bResult;
    }

    qCTestFolder m_oFolder;
    qSHeardBindings m_oHeard;
};

TEST_F(qCZ4LocalSettingsTest, DefaultsAndTheKeyboardTable)
{
    // No Initialize here: the constructor alone has to give the defaults.
    qCZ4LocalSettings o;
    ExpectResetOptions(o, false);
    EXPECT_EQ(o.m_uDifficulty, 0u);
    EXPECT_EQ(o.m_uExtraValue, 0u);
    EXPECT_TRUE(m_oHeard.m_vpKeys.empty()) << "a constructed object tells nobody: it may be a loading copy";
    qIMetaClass const* const pClass = qCTRegisterClass<qCZ4LocalSettings>::MetaClass();
    // The pointer is used on the next lines, so the test stops here if the class is not
    // registered.
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Z4 Local Settings");
    // Minor 6 is the current layout, the same number the other tests pass to Bytes() for a full
    // content.
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 6));
    EXPECT_EQ(qCZ4LocalSettings::c_uClassId, 264259661u);

    using T = qSZ4LocalTextCommon;
    // The row's position is the control's number. There are 14 controls, so the fifteenth row,
    // index 14, asks one past the end and expects an empty label, T::Count as the text and no key.
    struct
    {
        char const* m_szLabel;
        unsigned int m_uText;
        // The text's number written out beside its enumerator. If an entry is inserted into the
        // text enum, the enumerator moves and the comparison of the two fails. The numbers are not
        // consecutive: the tenth row is 44, and 38 is skipped.
        unsigned int m_uTextIndex;
        qSKey::EType m_eKey;
        // The AZERTY default. It differs from the other column in four rows, where A and Q, and W
        // and Z, change places: grab moves from A to Q, and camera up from W to Z.
        qSKey::EType m_eKeyFr;
    } const aRows[] = {
        {"Hero Move Up", T::Option_MoveUP, 29, qSKey::KEY_Up, qSKey::KEY_Up},
        {"Hero Move Down", T::Option_MoveDown, 30, qSKey::KEY_Down, qSKey::KEY_Down},
        {"Hero Move Left", T::Option_MoveLeft, 31, qSKey::KEY_Left, qSKey::KEY_Left},
        {"Hero Move Right", T::Option_MoveRight, 32, qSKey::KEY_Right, qSKey::KEY_Right},
        {"Hero Punch", T::Option_Punch, 33, qSKey::KEY_D, qSKey::KEY_D},
        {"Hero Kick", T::Option_Kick, 34, qSKey::KEY_S, qSKey::KEY_S},
        {"Hero Grab", T::Option_Grab, 35, qSKey::KEY_A, qSKey::KEY_Q},
        {"Hero Jump", T::Option_Jump, 36, qSKey::KEY_Space, qSKey::KEY_Space},
        {"Hero Switch", T::Option_Switch, 37, qSKey::KEY_Shift, qSKey::KEY_Shift},
        {"Attack Snibbet", T::Option_Snibbet, 44, qSKey::KEY_V, qSKey::KEY_V},
        {"Camera Up", T::Option_CameraUp, 39, qSKey::KEY_W, qSKey::KEY_Z},
        {"Camera Down", T::Option_CameraDown, 40, qSKey::KEY_Z, qSKey::KEY_W},
        {"Camera Left", T::Option_CameraLeft, 41, qSKey::KEY_Q, qSKey::KEY_A},
        {"Camera Right", T::Option_CameraRight, 42, qSKey::KEY_E, qSKey::KEY_E},
        {"", T::Count, T::Count, qSKey::KEY_None, qSKey::KEY_None},
    };
    for (unsigned int u = 0; u < std::size(aRows); ++u)
    {
        SCOPED_TRACE(u);
        auto const& r = aRows[u];
        EXPECT_STREQ(qSCtl::GetLabel(u).m_sz ? qSCtl::GetLabel(u).m_sz : "", r.m_szLabel);
        EXPECT_EQ(qSCtl::GetLocalTextValue(u), r.m_uText);
        EXPECT_EQ(r.m_uText, r.m_uTextIndex);
        EXPECT_EQ(qSCtl::GetDefaultKey(u), r.m_eKey);
        EXPECT_EQ(qSCtl::GetDefaultKeyFr(u), r.m_eKeyFr);
    }
    // The largest index, far past the table, has to be caught by the range check as well as the
    // index just past the end.
    EXPECT_EQ(qSCtl::GetDefaultKey(0xFFFFFFFF), qSKey::KEY_None);
}

// The manager's save holds the fields in their stored order, byte for byte,
// and loads back equal; the load tells the input module the bindings changed.
TEST_F(qCZ4LocalSettingsTest, SavesAndLoadsBackThroughTheSavesManager)
{
    qCZ4LocalSettings oSaved;
    oSaved.Initialize();
    // The second argument picks the set of values. It shows in the extra value: 5 gives 0xC0FFEE05
    // and 9 gives 0xC0FFEE09, so a check can tell which fill a field came from.
    qZ4SaveFileFillLocalSettings(oSaved, 5);
    ASSERT_TRUE(qZ4SaveFileSave(oSaved, qCZ4LocalSettings::c_sFileName));
    std::string const sFile = qCTestFolder::Read(SavePath());
    std::string const sContent = qSZ4LocalSettingsContent::Of(oSaved).Bytes(6);
    // Guards the subtraction below: with a shorter file the unsigned start position would wrap to
    // a huge number.
    ASSERT_GT(sFile.size(), sContent.size() + 4);
    // The content ends four bytes before the end of the file. With a file of 200 bytes and a
    // content of 120, the compared part would start at 76.
    EXPECT_EQ(sFile.substr(sFile.size() - 4 - sContent.size(), sContent.size()), sContent);

    qCZ4LocalSettings oLoaded;
    oLoaded.Initialize();
    // Cleared right before the load, so that the single entry expected below can come from nothing
    // else.
    m_oHeard.m_vpKeys.clear();
    ASSERT_TRUE(Load(oLoaded));
    // The byte comparison covers the object as a whole. The checks after it name single fields, so
    // that two objects wrongly left at their defaults would not pass.
    EXPECT_EQ(qZ4SaveFileBytesOf(oLoaded), qZ4SaveFileBytesOf(oSaved));
    EXPECT_EQ(oLoaded.m_uExtraValue, 0xC0FFEE05u);
    EXPECT_EQ(oLoaded.m_uDifficulty, 2u);
    EXPECT_EQ(Keys(oLoaded), Keys(oSaved));
    // Exactly one announcement, carrying null because no single binding was changed.
    EXPECT_EQ(m_oHeard.m_vpKeys, std::vector<qSInputKey::EType*>{nullptr});
    oLoaded.Terminate();
    oSaved.Terminate();
}

// Files of each minor version as their writer laid them out: what the
// version holds is read, the rest keeps the values the object had. Files
// before minor 4 hold ten bindings and keep the camera's; a file with more
// than 14 bindings has the others read and dropped.
TEST_F(qCZ4LocalSettingsTest, FilesOfEveryMinorVersion)
{
    qCZ4LocalSettings oWriter;
    qZ4SaveFileFillLocalSettings(oWriter, 5);
    ASSERT_TRUE(qZ4SaveFileSave(oWriter, qCZ4LocalSettings::c_sFileName));
    std::string const sSave = qCTestFolder::Read(SavePath());
    qSZ4LocalSettingsContent const oFile = qSZ4LocalSettingsContent::Of(oWriter);
    // The length of the content inside the saved file. The helper needs it to find the part to
    // replace when it builds a file of another minor.
    size_t const uSavedContent = oFile.Bytes(6).size();

    // Reading {3, 20, 10}: a minor 3 file stores 20 bindings, the first 10 are taken and the other
    // 10 must still be stepped over, or the fields stored after them would be read from the wrong
    // place. In {6, 3, 3} the file has fewer than the table, and the bindings from index 3 on keep
    // the object's own keys.
    struct
    {
        unsigned int m_uMinor;
        unsigned int m_uStoredKeys;
        unsigned int m_uKeptKeys;
    } const aCases[] = {{0, 10, 10}, {0, 14, 10}, {1, 14, 10}, {2, 14, 10}, {3, 10, 10}, {3, 14, 10}, {3, 20, 10},
                        {4, 14, 14}, {5, 14, 14}, {6, 14, 14}, {6, 20, 14}, {6, 3, 3},   {6, 0, 0}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE("minor " + std::to_string(c.m_uMinor) + ", " + std::to_string(c.m_uStoredKeys) + " bindings");
        qSZ4LocalSettingsContent oContent = oFile;
        // Cuts the list short or pads it with Space. The padding entries must not turn up in the
        // loaded table.
        oContent.m_vuKeys.resize(c.m_uStoredKeys, qSKey::KEY_Space);
        qCTestFolder::Write(SavePath(), qZ4SaveFileAtMinor(sSave, uSavedContent, qCZ4LocalSettings::c_uClassId, c.m_uMinor,
                                                           oContent.Bytes(c.m_uMinor)));
        qCZ4LocalSettings o;
        o.Initialize();
        // A different fill from the file's, then fixed values for the fields that depend on the
        // version. Each of these is the opposite of, or differs from, what the file holds:
        // difficulty 1 against 2, subtitles on against off, extra value 7 against 0xC0FFEE05.
        // Either outcome is then visible.
        qZ4SaveFileFillLocalSettings(o, 9);
        o.m_uDifficulty = 1;
        o.m_uVideoPromptIndex = 0;
        o.m_bSubtitles = true;
        o.m_bVibration = true;
        o.m_bDisplayOption2 = false;
        o.m_uQualityPreset = 0;
        o.m_uExtraValue = 7;
        // The expected table starts as the object's own keys and takes only the kept ones from the
        // file. With 10 kept, indices 10 to 13, the camera controls, stay as they were.
        std::vector<unsigned int> vKeys = Keys(o);
        for (unsigned int u = 0; u < c.m_uKeptKeys; ++u)
            vKeys[u] = oFile.m_vuKeys[u];
        m_oHeard.m_vpKeys.clear();
        ASSERT_TRUE(Load(o));
        EXPECT_EQ(m_oHeard.m_vpKeys, std::vector<qSInputKey::EType*>{nullptr});
        // Display and volumes: every version.
        EXPECT_TRUE(o.m_bWindowed);
        EXPECT_EQ(o.m_oResolution, qCUInt2(1285u, 720u));
        EXPECT_STREQ(o.m_sScreenName.m_sz, "Screen B");
        EXPECT_FALSE(o.m_bVSync);
        EXPECT_EQ(o.m_fSfxVolume, 0.25f);
        EXPECT_EQ(o.m_fMusicVolume, 0.5f);
        EXPECT_EQ(o.m_fSpeechVolume, 0.75f);
        EXPECT_EQ(Keys(o), vKeys);
        // From here each check names the first minor that holds the field. A minor 3 file gives
        // difficulty, prompt index, subtitles and vibration, while the second display option, the
        // preset and the extra value stay as set above.
        EXPECT_EQ(o.m_uDifficulty, c.m_uMinor >= 1 ? 2u : 1u);
        EXPECT_EQ(o.m_uVideoPromptIndex, c.m_uMinor >= 1 ? 1u : 0u);
        EXPECT_EQ(o.m_bSubtitles, c.m_uMinor < 2);
        EXPECT_EQ(o.m_bVibration, c.m_uMinor < 3);
        EXPECT_EQ(o.m_bDisplayOption2, c.m_uMinor >= 5);
        EXPECT_EQ(o.m_uQualityPreset, c.m_uMinor >= 5 ? 2u : 0u);
        EXPECT_EQ(o.m_uExtraValue, c.m_uMinor >= 6 ? 0xC0FFEE05u : 7u);
        o.Terminate();
    }
}

// Stored values outside their ranges: keys past the key table become no
// key, a preset or difficulty past 2 the middle one, volumes are clamped and
// a NaN volume takes its default.
TEST_F(qCZ4LocalSettingsTest, StoredValuesAreBroughtIntoRange)
{
    qCZ4LocalSettings oWriter;
    ASSERT_TRUE(qZ4SaveFileSave(oWriter, qCZ4LocalSettings::c_sFileName));
    std::string const sSave = qCTestFolder::Read(SavePath());
    qSZ4LocalSettingsContent const oDefault = qSZ4LocalSettingsContent::Of(oWriter);
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    // 142 is the highest key number that survives, and 143 is the first that becomes 0. Volumes
    // are clamped to 0 to 1, so -0.5 gives 0, 1.5 gives 1 and an infinity gives the nearer end. A
    // NaN has no nearer end and takes that volume's default, 0.8, 0.6 or 1, whatever its sign.
    struct
    {
        float m_afVolumes[3];
        uint32_t m_uKey;
        uint32_t m_uPreset;
        uint32_t m_uDifficulty;
        float m_afExpected[3];
        unsigned int m_uExpectedKey;
        unsigned int m_uExpectedPreset;
        unsigned int m_uExpectedDifficulty;
    } const aCases[] = {
        {{0.0f, 1.0f, 0.5f}, 142, 2, 2, {0.0f, 1.0f, 0.5f}, 142, 2, 2},
        {{0.0f, 1.0f, 0.5f}, 0, 0, 0, {0.0f, 1.0f, 0.5f}, 0, 0, 0},
        {{-0.5f, 1.5f, -fInf}, 143, 3, 3, {0.0f, 1.0f, 0.0f}, 0, 1, 1},
        {{fNaN, fNaN, fNaN}, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {0.8f, 0.6f, 1.0f}, 0, 1, 1},
        {{fInf, -fNaN, 2.0f}, 500, 16, 9, {1.0f, 0.6f, 1.0f}, 0, 1, 1},
    };
    for (auto const& c : aCases)
    {
        // The key number is different in every row, so it is enough to name the case.
        SCOPED_TRACE(c.m_uKey);
        qSZ4LocalSettingsContent oContent = oDefault;
        std::copy(std::begin(c.m_afVolumes), std::end(c.m_afVolumes), oContent.m_afVolumes);
        // Only this binding is changed. Punch is checked further down to show that its neighbour
        // was not touched.
        oContent.m_vuKeys[qSCtl::Kick] = c.m_uKey;
        oContent.m_uQualityPreset = c.m_uPreset;
        oContent.m_uDifficulty = c.m_uDifficulty;
        qCTestFolder::Write(SavePath(), qZ4SaveFileAtMinor(sSave, oDefault.Bytes(6).size(), qCZ4LocalSettings::c_uClassId, 6,
                                                           oContent.Bytes(6)));
        qCZ4LocalSettings o;
        ASSERT_TRUE(qZ4SaveFileLoad(o, qCZ4LocalSettings::c_sFileName));
        // Equality also catches a NaN that slipped through, since a NaN compares unequal to every
        // expected value.
        EXPECT_EQ(o.m_fSfxVolume, c.m_afExpected[0]);
        EXPECT_EQ(o.m_fMusicVolume, c.m_afExpected[1]);
        EXPECT_EQ(o.m_fSpeechVolume, c.m_afExpected[2]);
        EXPECT_EQ(unsigned(o.m_aeKeyboardControls[qSCtl::Kick]), c.m_uExpectedKey);
        EXPECT_EQ(o.m_aeKeyboardControls[qSCtl::Punch], qSKey::KEY_D);
        EXPECT_EQ(o.m_uQualityPreset, c.m_uExpectedPreset);
        EXPECT_EQ(o.m_uDifficulty, c.m_uExpectedDifficulty);
    }
}

// A file the settings cannot read whole: the load fails, every field keeps
// its value (through the save helper's copy and copy back), the file stays,
// and the input module still hears that the bindings changed.
TEST_F(qCZ4LocalSettingsTest, AFailedLoadLeavesEveryField)
{
    qCZ4LocalSettings oWriter;
    qZ4SaveFileFillLocalSettings(oWriter, 5);
    ASSERT_TRUE(qZ4SaveFileSave(oWriter, qCZ4LocalSettings::c_sFileName));
    std::string const sSave = qCTestFolder::Read(SavePath());
    qSZ4LocalSettingsContent const oContent = qSZ4LocalSettingsContent::Of(oWriter);
    size_t const uSavedContent = oContent.Bytes(6).size();
    // Builds a file whose binding count promises more entries than follow it. The list is emptied
    // first, then the count alone is overwritten.
    auto const WithKeyCount = [&](uint32_t a_uCount) {
        qSZ4LocalSettingsContent o = oContent;
        o.m_vuKeys.clear();
        std::string s = o.Bytes(6);
        // Where the count starts: the sizes of the fields stored before it, including the name's
        // 4-byte length, the name itself and 12 bytes for the three volumes. For "Screen B", 8
        // characters, this gives 1 + 8 + 4 + 8 + 1 + 12 = 34. A field added before the bindings
        // has to be added here too.
        size_t const uAt = 1 + 8 + 4 + o.m_sScreenName.size() + 1 + 12;
        // The length is passed because the count's bytes may hold zeros: 20 is 14 00 00 00 on a
        // little-endian machine.
        s.replace(uAt, 4, reinterpret_cast<char const*>(&a_uCount), 4);
        return qZ4SaveFileAtMinor(sSave, uSavedContent, qCZ4LocalSettings::c_uClassId, 6, s);
    };
    std::string sHugeName = sSave;
    // The four bytes before the name are its length. They become 0xFFFFFFF0, so close to the
    // 32-bit limit that adding 16 wraps to 0; a bounds check that adds before it compares could be
    // fooled. No byte is zero, so the literal is used at its full four bytes.
    sHugeName.replace(sHugeName.find("Screen B") - 4, 4, "\xF0\xFF\xFF\xFF");
    // A file of minor 6 with a minor-5 content ends early.
    std::string const sShort = qZ4SaveFileAtMinor(sSave, uSavedContent, qCZ4LocalSettings::c_uClassId, 6, oContent.Bytes(5));
    struct
    {
        char const* m_szWhat;
        std::string m_sBytes;
    } const aCases[] = {
        {"cut in the bindings", sSave.substr(0, sSave.size() - 40)},
        {"cut before the last word", sSave.substr(0, sSave.size() - 1)},
        {"one byte", sSave.substr(0, 1)},
        {"a binding count past the end", WithKeyCount(20)},
        {"a binding count past any file", WithKeyCount(0xFFFFFFFF)},
        {"a name length past the end", sHugeName},
        {"fields missing", sShort},
        {"not a save", std::string(64, '\x5A')},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCTestFolder::Write(SavePath(), c.m_sBytes);
        qCZ4LocalSettings o;
        o.Initialize();
        qZ4SaveFileFillLocalSettings(o, 9);
        // Taken after the fill and before the load, so it holds the values that a failed load has
        // to leave in place.
        std::vector<unsigned char> const vBefore = qZ4SaveFileBytesOf(o);
        m_oHeard.m_vpKeys.clear();
        EXPECT_FALSE(Load(o));
        EXPECT_EQ(qZ4SaveFileBytesOf(o), vBefore);
        // The 09 shows that the object's own fill is still there; the files were made from fill 5.
        EXPECT_EQ(o.m_uExtraValue, 0xC0FFEE09u);
        EXPECT_EQ(m_oHeard.m_vpKeys, std::vector<qSInputKey::EType*>{nullptr});
        // The damaged file is neither deleted nor rewritten by the failed load.
        EXPECT_EQ(qCTestFolder::Read(SavePath()), c.m_sBytes);
        o.Terminate();
    }
    // No file at all: a failed load too, still heard.
    std::filesystem::remove(SavePath());
    qCZ4LocalSettings o;
    o.Initialize();
    m_oHeard.m_vpKeys.clear();
    EXPECT_FALSE(Load(o));
    // With nothing to read, the object stays at the defaults it had from its construction and
    // Initialize.
    ExpectResetOptions(o, false);
    EXPECT_EQ(m_oHeard.m_vpKeys, std::vector<qSInputKey::EType*>{nullptr});
    o.Terminate();
}

// The input module announces a binding: every other control holding its key
// loses it. Announcements of no binding or of another object's change
// nothing. Each announcement rebuilds the game's keyboard input from these
// settings.
TEST_F(qCZ4LocalSettingsTest, BindingAKeyClearsItElsewhere)
{
    // Declared before the settings, so it is there when they initialize and is destroyed after
    // them. It records each call by name.
    qCZ4RecordingFrontEndHost oHost;
    qCZ4LocalSettings o;
    o.Initialize();
    EXPECT_TRUE(oHost.m_vCalls.empty()) << "its reset comes before it listens";
    std::vector<unsigned int> vKeys = Keys(o);
    // The binding is written first and announced afterwards. The address passed says which control
    // won the key, and the value is read from there.
    o.m_aeKeyboardControls[qSCtl::Punch] = qSKey::KEY_Space;
    g_oInputsModule.NotifyKeyBindingModified(&o.m_aeKeyboardControls[qSCtl::Punch]);
    vKeys[qSCtl::Punch] = qSKey::KEY_Space;
    // Jump has Space by default, so it is the control that loses it.
    vKeys[qSCtl::Jump] = qSKey::KEY_None;
    EXPECT_EQ(Keys(o), vKeys);

    // Two duplicates of Up are written without an announcement. Move up holds the key by default,
    // so three controls now share it.
    o.m_aeKeyboardControls[qSCtl::Kick] = qSKey::KEY_Up;
    o.m_aeKeyboardControls[qSCtl::CameraUp] = qSKey::KEY_Up;
    vKeys[qSCtl::Kick] = qSKey::KEY_Up;
    vKeys[qSCtl::CameraUp] = qSKey::KEY_Up;
    // The same key, but at an address outside the table. The rule goes by address, so this must
    // not clear any of the three.
    qSInputKey::EType eOther = qSKey::KEY_Up;
    g_oInputsModule.NotifyKeyBindingModified(&eOther);
    g_oInputsModule.NotifyKeyBindingModified(nullptr);
    EXPECT_EQ(Keys(o), vKeys);
    // Move up's own value did not change, yet announcing it makes it the owner, and both other
    // holders are cleared in one go.
    g_oInputsModule.NotifyKeyBindingModified(&o.m_aeKeyboardControls[qSCtl::MoveUp]);
    vKeys[qSCtl::Kick] = qSKey::KEY_None;
    vKeys[qSCtl::CameraUp] = qSKey::KEY_None;
    EXPECT_EQ(Keys(o), vKeys);
    // Four announcements were made: punch, the foreign key, null and move up. The two that changed
    // no binding count as well.
    EXPECT_EQ(oHost.m_vCalls, std::vector<std::string>(4, "RefreshInputDefs"));
    EXPECT_EQ(oHost.m_pLastSettings, &o);
    // A load, read or not, rebuilds it too.
    oHost.m_vCalls.clear();
    // Nothing was saved in this test's fresh folder, so the load fails and still gives one
    // rebuild.
    EXPECT_FALSE(Load(o));
    EXPECT_EQ(oHost.m_vCalls, std::vector<std::string>{"RefreshInputDefs"});
    o.Terminate();
    oHost.m_vCalls.clear();
    // Terminated: no longer listening.
    o.m_aeKeyboardControls[qSCtl::Grab] = qSKey::KEY_Down;
    // Move down holds Down by default, so this announcement would have cleared grab if the object
    // were still listening.
    g_oInputsModule.NotifyKeyBindingModified(&o.m_aeKeyboardControls[qSCtl::MoveDown]);
    EXPECT_EQ(o.m_aeKeyboardControls[qSCtl::Grab], qSKey::KEY_Down);
    EXPECT_TRUE(oHost.m_vCalls.empty());
}

// Every reset, on both keyboards: the options to their defaults, the
// difficulty and the extra value kept, one announcement of the bindings.
TEST_F(qCZ4LocalSettingsTest, ResetsKeepTheDifficulty)
{
    for (bool const bAzerty : {false, true})
    {
        SCOPED_TRACE(bAzerty ? "AZERTY" : "other keyboard");
        // Set before the object is constructed, because the constructor already picks its keys by
        // layout.
        g_oInputsModule._SetAzertyKeyboard(bAzerty);
        qCZ4LocalSettings o;
        EXPECT_EQ(Keys(o), DefaultKeys(bAzerty));
        // This fill moves the options away from their defaults, so the reset has something to
        // undo. It sets the difficulty to 2, which has to survive.
        qZ4SaveFileFillLocalSettings(o, 5);
        m_oHeard.m_vpKeys.clear();
        o.ResetAllOptions();
        ExpectResetOptions(o, bAzerty);
        EXPECT_EQ(o.m_uDifficulty, 2u);
        EXPECT_EQ(o.m_uExtraValue, 0xC0FFEE05u);
        EXPECT_EQ(m_oHeard.m_vpKeys, std::vector<qSInputKey::EType*>{nullptr});

        // Each part alone touches only its own options.
        qZ4SaveFileFillLocalSettings(o, 5);
        o.ResetGraphicOptions();
        EXPECT_EQ(o.m_uQualityPreset, 1u);
        EXPECT_TRUE(o.m_bVSync);
        EXPECT_FALSE(o.m_bDisplayOption2);
        // Still the filled value: the graphics reset must leave the volumes alone until the audio
        // reset on the next line.
        EXPECT_EQ(o.m_fSfxVolume, 0.25f);
        o.ResetAudioOptions();
        EXPECT_EQ(o.m_fSfxVolume, 0.8f);
        EXPECT_TRUE(o.m_bVibration);
        // The filled key, not the default for either layout, so the bindings have not been touched
        // before the control reset.
        EXPECT_EQ(o.m_aeKeyboardControls[0], qSKey::KEY_F);
        o.ResetControlOptions();
        EXPECT_EQ(Keys(o), DefaultKeys(bAzerty));
        // The three partial resets together leave the prompt index at its filled value, while
        // ResetAllOptions sets it to 0.
        EXPECT_EQ(o.m_uVideoPromptIndex, 1u);
    }
}

// The vertical sync, the quality preset and the pad vibration of the game
// engine's input, when there is one.
TEST_F(qCZ4LocalSettingsTest, ApplyAllOptionsSetsTheDisplayAndThePad)
{
    // The render settings, the PC profile and the yellow pages pointer are global. They are
    // remembered here and put back at the end, so later tests see what they saw before.
    bool const bVSync = qCRenderSettings::Grab().m_bVSync;
    qSPlatformProfile::EType const eProfile = qCPlatformProfileSelector::GetCurrentPCProfile();
    CKYellowPages* const pPreviousPages = g_pYellowPages;
    {
        // The inner block makes the temporary pages and input go away before the global pointer is
        // put back below.
        CKYellowPages oPages;
        CKInput oInput;
        oPages.SetInputModule(&oInput);
        qCZ4LocalSettings o;
        for (unsigned int u = 0; u < 3; ++u)
        {
            SCOPED_TRACE(u);
            // Sync is on only for 1 and vibration off only for 1, so both change from pass to
            // pass: off/on, on/off, off/on. An apply call that did nothing would fail by the
            // second pass.
            o.m_bVSync = u == 1;
            o.m_uQualityPreset = u;
            o.m_bVibration = u != 1;
            o.ApplyAllOptions();
            EXPECT_EQ(qCRenderSettings::Grab().m_bVSync, u == 1);
            // The preset's number is used directly as the profile's enum value, 0 to 2.
            EXPECT_EQ(qCPlatformProfileSelector::GetCurrentPCProfile(), qSPlatformProfile::EType(u));
            EXPECT_EQ(oInput.m_u8VibrationEnabled, u != 1 ? 1 : 0);
        }
        // Detached while oInput still exists. Locals are destroyed in reverse order, so the input
        // goes before the pages that pointed to it.
        oPages.SetInputModule(nullptr);
        // No game-engine input: the rest is still applied.
        o.m_bVSync = true;
        o.ApplyAllOptions();
        EXPECT_TRUE(qCRenderSettings::Grab().m_bVSync);
    }
    g_pYellowPages = pPreviousPages;
    qCRenderSettings::Grab().m_bVSync = bVSync;
    qCPlatformProfileSelector::SetCurrentPCProfile(eProfile);
}
} // namespace
