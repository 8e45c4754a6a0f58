// The saves manager on a temporary root: paths, the order of the signals,
// delays, loads of missing, empty, corrupt and oversized files, deletes,
// replaced operations, and the save file surviving a killed process, a full
// disk and a failed serialization.
#include "Common/Game/qSavesManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Common/Game/qSaveProfile_fuzz.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFile_testutil.h"

// Drives the global g_oSavesMgr against real files in a temporary folder and checks both what
// lands on disk and what the signals report. SavesFixture starts the manager on that folder and,
// when the test ends, requires it to be idle again before terminating it. The two recorders write
// into the shared g_vSavesLog, so the relative order of slot and manager signals can be compared
// as plain strings. Time moves only through hand-made frames passed to Update, and the failure
// tests swap in replacement write steps or another serialize function, which the fixture puts
// back.
qIMPLEMENT_CLASS(qCSaveTestOptions);
qIMPLEMENT_CLASS(qCSaveTestProfile);

namespace
{
// Shared by both recorder types, so one list holds slot and manager signals in the order they
// arrived. It is global and outlives a test, hence the clear in the fixture's constructor.
std::vector<std::string> g_vSavesLog;

// Records every signal of the manager and of the slots it is given, with
// what the manager shows at that moment.
struct qCSavesRecorder
{
    // The name starts every line of this recorder, which tells two slots apart in the shared log.
    explicit qCSavesRecorder(char const* a_szName = "slot") : m_sName(a_szName) {}
    // The slot keeps the address of this recorder and nothing here removes it. The recorder must
    // therefore outlive the last signal of the slot, or the slot's call lists must be cleared
    // first.
    void Listen(qCSaveHelper& a_roSlot)
    {
        a_roSlot.m_oLoadingStartSignal.Add(this, &qCSavesRecorder::OnSlotLoadingStart);
        a_roSlot.m_oSavingStartSignal.Add(this, &qCSavesRecorder::OnSlotSavingStart);
        a_roSlot.m_oDeletingStartSignal.Add(this, &qCSavesRecorder::OnSlotDeletingStart);
        a_roSlot.m_oLoadingCompletedSignal.Add(this, &qCSavesRecorder::OnSlotLoaded);
        a_roSlot.m_oSavingCompletedSignal.Add(this, &qCSavesRecorder::OnSlotSaved);
        a_roSlot.m_oDeletingCompletedSignal.Add(this, &qCSavesRecorder::OnSlotDeleted);
    }
    // Formats the manager itself and puts the text in brackets, giving for example "[saving
    // pending ]". The blank before the closing bracket belongs to the manager's text, so the
    // expected strings must keep it.
    static std::string State()
    {
        qCTString<char> s;
        qStringBlindFormat(s, "{0}", g_oSavesMgr);
        return std::string("[") + s.m_sz + "]";
    }
    // State() is read while the signal is being handled, so the log line shows the state a
    // listener would see at that moment and not the one after the operation.
    void Log(std::string const& a_s) { g_vSavesLog.push_back(a_s + State()); }
    void OnSlotLoadingStart(qCSaveHelper const&) { Log(m_sName + " load start"); }
    void OnSlotSavingStart(qCSaveHelper const& a_ro)
    {
        // The digit tells whether the slot already holds serialized bytes when its start signal
        // comes: "save start 1" means the object was serialized before the signal.
        Log(m_sName + " save start " + std::to_string(a_ro.m_oContent.m_vContent.GetLength() != 0));
    }
    void OnSlotDeletingStart(qCSaveHelper const&) { Log(m_sName + " delete start"); }
    void OnSlotLoaded(bool a_b) { Log(m_sName + " loaded " + std::to_string(a_b)); }
    void OnSlotSaved(bool a_b) { Log(m_sName + " saved " + std::to_string(a_b)); }
    void OnSlotDeleted(bool a_b) { Log(m_sName + " deleted " + std::to_string(a_b)); }
    std::string m_sName;
};

// Listens to the manager's own signals, which report on a whole operation where the slot signals
// report on one file.
struct qCSavesManagerRecorder
{
    qCSavesManagerRecorder()
    {
        g_oSavesMgr.m_oLoadingStartSignal.Add(this, &qCSavesManagerRecorder::OnLoadingStart);
        g_oSavesMgr.m_oSavingStartSignal.Add(this, &qCSavesManagerRecorder::OnSavingStart);
        g_oSavesMgr.m_oDeletingStartSignal.Add(this, &qCSavesManagerRecorder::OnDeletingStart);
        g_oSavesMgr.m_oLoadingCompletedSignal.Add(this, &qCSavesManagerRecorder::OnLoaded);
        g_oSavesMgr.m_oSavingCompletedSignal.Add(this, &qCSavesManagerRecorder::OnSaved);
        g_oSavesMgr.m_oDeletingCompletedSignal.Add(this, &qCSavesManagerRecorder::OnDeleted);
    }
    // The manager is global and outlives this object, so the calls must come off again. Remove is
    // given a call built from the same object and method as the one that was added.
    ~qCSavesManagerRecorder()
    {
        g_oSavesMgr.m_oLoadingStartSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnLoadingStart));
        g_oSavesMgr.m_oSavingStartSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnSavingStart));
        g_oSavesMgr.m_oDeletingStartSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnDeletingStart));
        g_oSavesMgr.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnLoaded));
        g_oSavesMgr.m_oSavingCompletedSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnSaved));
        g_oSavesMgr.m_oDeletingCompletedSignal.Remove(qCTCall1<bool>(this, &qCSavesManagerRecorder::OnDeleted));
    }
    static void Log(std::string const& a_s) { g_vSavesLog.push_back(a_s + qCSavesRecorder::State()); }
    void OnLoadingStart(bool a_b) { Log("load start " + std::to_string(a_b)); }
    void OnSavingStart(bool a_b) { Log("save start " + std::to_string(a_b)); }
    void OnDeletingStart(bool a_b) { Log("delete start " + std::to_string(a_b)); }
    // The suffix records whether the manager already counts the load as completed while the signal
    // runs. Listeners may act on that, so it is part of the expected text.
    void OnLoaded(bool a_b) { Log("loaded " + std::to_string(a_b) + (g_oSavesMgr.IsLoadingCompleted() ? " completed" : "")); }
    // The suffix shows whether the manager is free again inside the signal. The expected logs have
    // it for a save ("saved 1 available") but not for a delete ("deleted 1"), so the two
    // operations go back to available at different points.
    void OnSaved(bool a_b) { Log("saved " + std::to_string(a_b) + (g_oSavesMgr.IsAvailable() ? " available" : "")); }
    void OnDeleted(bool a_b) { Log("deleted " + std::to_string(a_b) + (g_oSavesMgr.IsAvailable() ? " available" : "")); }
};

// The steps of a replacement that the crash and full-disk tests put in.
long SavesKillHalfway(int a_iFd, void const* a_pData, unsigned long a_uSize)
{
    if (write(a_iFd, a_pData, a_uSize / 2) < 0)
        _exit(3);
    raise(SIGKILL);
    return -1;
}
// Fails the way write does on a full disk: -1 with errno set, and no byte written.
long SavesFullDisk(int, void const*, unsigned long)
{
    errno = ENOSPC;
    return -1;
}
// Reports success without touching the stream, which gives a save with no content.
bool SavesSerializeNothing(qISerializable&, qIWriteBinaryStream&) { return true; }

// Keeps the result a completed signal gives.
struct qCSavesResult
{
    bool* m_pb;
    void On(bool a_b) { *m_pb = a_b; }
};

// Base of the tests. The folder member is built before the constructor body and destroyed after
// the destructor body, so the manager has its root for as long as it runs.
struct SavesFixture : ::testing::Test
{
    SavesFixture()
    {
        g_vSavesLog.clear();
        g_oSavesMgr.Initialize(qCTStr<char>(m_oRoot.Path().c_str()));
    }
    ~SavesFixture() override
    {
        // The write steps and the serialize function are global. Without this reset, a test that
        // replaced them, or stopped early at an ASSERT, would pass its failure on to the next
        // test.
        _qSetFileReplaceSteps(qSFileReplaceSteps());
        qCSaveHelper::_SetSerializeFunction(nullptr);
        // Every test must end with no operation running or waiting. This also holds for a test
        // that has already terminated the manager, which then gets a second Terminate below.
        EXPECT_TRUE(g_oSavesMgr.IsAvailable());
        EXPECT_FALSE(g_oSavesMgr.IsDelayPending());
        g_oSavesMgr.Terminate();
    }
    std::string Path(char const* a_szName) const { return m_oRoot / a_szName; }
    // Builds a time from the default value plus one step, so Update is fed a delta while the
    // absolute time starts afresh for each frame.
    static qSTime Frame(float a_fDelta)
    {
        qSTime t;
        t.Increment(a_fDelta);
        return t;
    }
    // The profile file as written now, then loaded back into a fresh profile.
    bool LoadInto(qCSaveTestProfile& a_roProfile, char const* a_szFile = "Profile", char const* a_szFolder = "")
    {
        // The slot is local and gone on return, which works because the load has finished when
        // StartLoading comes back. The result starts as false, so a missing signal counts as a
        // failed load.
        qCSaveHelper oSlot;
        oSlot.Initialize(&a_roProfile, qCTStr<char>(a_szFile), qCTStr<char>(a_szFolder));
        bool bResult = false;
        qCSavesResult oResult{&bResult};
        oSlot.m_oLoadingCompletedSignal.Add(&oResult, &qCSavesResult::On);
        g_oSavesMgr.StartLoading(oSlot);
        return bResult;
    }

    qCTestFolder m_oRoot;
};
} // namespace

TEST_F(SavesFixture, PathsUnderTheRoot)
{
    // The third case has a trailing slash in the folder and a blank in the file name: "Saves/" and
    // "Local Settings" must give "Saves/Local Settings.ob", with no doubled slash and the blank
    // kept.
    struct
    {
        char const* m_szFolder;
        char const* m_szFile;
        char const* m_szRelative;
    } const aCases[] = {
        {"", "Profile", "Profile.ob"},
        {"Saves", "Profile", "Saves/Profile.ob"},
        {"Saves/", "Local Settings", "Saves/Local Settings.ob"},
    };
    qCSaveTestProfile oProfile;
    for (auto const& r : aCases)
    {
        qCSaveHelper oSlot;
        oSlot.Initialize(&oProfile, qCTStr<char>(r.m_szFile), qCTStr<char>(r.m_szFolder));
        qCTString<char> s;
        oSlot.GetRelativeFilePath(s);
        EXPECT_STREQ(s.m_sz, r.m_szRelative);
        s.Clear();
        g_oSavesMgr.GetFullPath(oSlot, s);
        EXPECT_EQ(std::string(s.m_sz), m_oRoot.Path() + r.m_szRelative);
        s.Clear();
        oSlot.GetShortFileName(s);
        EXPECT_STREQ(s.m_sz, r.m_szFile);
        // The three cases use three different paths, so no earlier round has made this file and
        // the slot must report it as absent.
        EXPECT_FALSE(oSlot.m_bExists);
        // With a delay of zero the save is done before the call returns, so the file can be
        // checked on the next line without an Update.
        g_oSavesMgr.StartSaving(oSlot, 0.0f);
        EXPECT_TRUE(qCTestFolder::Exists(m_oRoot.Path() + r.m_szRelative)) << r.m_szRelative;
    }
    // The slot creates one folder level, no more; an existing file is noted.
    qCSaveHelper oDeep;
    // Neither "a" nor "a/b" exists. Two levels would be needed, and the check below shows that not
    // even the first of them is made.
    oDeep.Initialize(&oProfile, "Profile"_qs, "a/b"_qs);
    EXPECT_FALSE(qCTestFolder::Exists(Path("a")));
    // The first case of the loop wrote Profile.ob in the root, so a new slot on the same path
    // finds it in Initialize, before any load.
    qCSaveHelper oAgain;
    oAgain.Initialize(&oProfile, "Profile"_qs, ""_qs);
    EXPECT_TRUE(oAgain.m_bExists);
}

// With no slots there is nothing that can fail, so the results are 1. A caller waiting for the
// completed signal gets it even for an empty list.
TEST_F(SavesFixture, EmptyListsStillSignalAndSucceed)
{
    qCSavesManagerRecorder oRecorder;
    qCSavesManager::tSlots const vNone;
    g_oSavesMgr.StartLoading(vNone);
    g_oSavesMgr.StartSaving(vNone, 0.0f);
    g_oSavesMgr.StartDeleting(vNone, 0.0f);
    // The states differ by operation: the delete start still shows "[available]", where load and
    // save starts already show pending. The saved signal comes once the manager is available
    // again, and the deleted signal comes before that.
    EXPECT_EQ(g_vSavesLog, (std::vector<std::string>{
                               "load start 1[loading pending ]", "loaded 1 completed[loading successed ]",
                               "save start 1[saving pending ]", "saved 1 available[available]",
                               "delete start 1[available]", "deleted 1[deleting successed ]"}));
}

// Runs save, load and delete on the same slots and compares the full log after each one. The
// pattern is slot starts, manager start, slot results, manager result.
TEST_F(SavesFixture, SignalOrderOfEachOperation)
{
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    qCSaveTestProfile oOther;
    qCSaveHelper oSlot;
    qCSaveHelper oMissing;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    // This slot is initialized but not saved, so it has no file. It supplies the failing half of
    // the mixed load and delete below.
    oMissing.Initialize(&oOther, "Other"_qs, ""_qs);
    qCSavesRecorder oSlotRecorder("profile");
    qCSavesRecorder oMissingRecorder("other");
    oSlotRecorder.Listen(oSlot);
    oMissingRecorder.Listen(oMissing);
    qCSavesManagerRecorder oRecorder;
    qCSavesManager::tSlots vSlots;
    vSlots.AddParam(&oSlot);
    qCSavesManager::tSlots vBoth;
    vBoth.AddParam(&oSlot);
    vBoth.AddParam(&oMissing);

    g_oSavesMgr.StartSaving(vSlots, 0.0f);
    EXPECT_EQ(g_vSavesLog, (std::vector<std::string>{"profile save start 1[saving pending ]", "save start 1[saving pending ]",
                                                     "profile saved 1[saving successed ]", "saved 1 available[available]"}));
    EXPECT_TRUE(oSlot.m_bExists);
    g_vSavesLog.clear();
    // One missing file makes the whole load fail, yet the other slot is still loaded and told so.
    // The state text follows the slot being reported: "loading successed" for the profile, then
    // "loading failed" for the missing one.
    g_oSavesMgr.StartLoading(vBoth);
    EXPECT_EQ(g_vSavesLog, (std::vector<std::string>{"profile load start[loading pending ]", "other load start[loading pending ]",
                                                     "load start 1[loading pending ]", "profile loaded 1[loading successed ]",
                                                     "other loaded 0[loading failed ]", "loaded 0 completed[loading failed ]"}));
    g_vSavesLog.clear();
    g_oSavesMgr.StartDeleting(vBoth, 0.0f);
    // The deleting-start signals come before the saving state leaves 0; a
    // missing file fails its slot but not the operation.
    EXPECT_EQ(g_vSavesLog, (std::vector<std::string>{"profile delete start[available]", "other delete start[available]",
                                                     "delete start 1[available]", "profile deleted 1[deleting successed ]",
                                                     "other deleted 0[deleting successed ]", "deleted 1[deleting successed ]"}));
    EXPECT_FALSE(qCTestFolder::Exists(Path("Profile.ob")));
    EXPECT_FALSE(oSlot.m_bExists);
    EXPECT_FALSE(oMissing.m_bExists);
}

TEST_F(SavesFixture, DelayedSaveRunsOneFrameAfterTheCountdown)
{
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    // The object is serialized inside this call and the bytes wait with the slot. The file
    // therefore shows the object as it was at the start, which the comparison with "Ann" at the
    // end confirms.
    g_oSavesMgr.StartSaving(oSlot, qCSavesManager::c_fWaitBeforeSaving);
    oProfile.Fill("Bob", 9);                            // after the start: not in this save
    for (int iFrame = 1; iFrame <= 5; ++iFrame)
    {
        // Checked before the Update, so the manager is busy from the start call up to the fifth
        // frame. The sixth frame, after the loop, does the write.
        EXPECT_FALSE(g_oSavesMgr.IsAvailable()) << iFrame;
        g_oSavesMgr.Update(Frame(0.25f));
        EXPECT_FALSE(qCTestFolder::Exists(Path("Profile.ob"))) << iFrame;
    }
    g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_TRUE(qCTestFolder::Exists(Path("Profile.ob")));
    EXPECT_TRUE(g_oSavesMgr.IsAvailable());
    qCSaveTestProfile oLoaded;
    ASSERT_TRUE(LoadInto(oLoaded));
    qCSaveTestProfile oAnn;
    oAnn.Fill("Ann", 7);
    EXPECT_TRUE(oLoaded.Equals(oAnn));

    // A delayed delete likewise; with no delay it is done on return.
    g_oSavesMgr.StartDeleting(oSlot, 0.5f);
    // The delay is 0.5 s and a frame is 0.25 s. Two frames add up to the delay, the third still
    // leaves the file in place, and the fourth deletes it.
    for (int iFrame = 1; iFrame <= 3; ++iFrame)
        g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_TRUE(qCTestFolder::Exists(Path("Profile.ob")));
    g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_FALSE(qCTestFolder::Exists(Path("Profile.ob")));
}

// Each case starts from a known object and a prepared file, then checks the slot result, the
// overall result, the exists flag and the object's content. A failed load must not leave a
// half-filled object behind.
TEST_F(SavesFixture, LoadsThatCannotReadTheWholeFileLeaveTheObjectAsItWas)
{
    qCSaveTestProfile oSaved;
    oSaved.Fill("Ann", 7);
    qCSaveHelper oWriter;
    oWriter.Initialize(&oSaved, "Good"_qs, ""_qs);
    g_oSavesMgr.StartSaving(oWriter, 0.0f);
    std::string const sGood = qCTestFolder::Read(Path("Good.ob"));
    ASSERT_FALSE(sGood.empty());
    qCTestFolder::Write(Path("Empty.ob"), "");
    // The first half is genuine data, so the load gets some way before it runs out. This is the
    // case that would show a partly overwritten object.
    qCTestFolder::Write(Path("Half.ob"), sGood.substr(0, sGood.size() / 2));
    // Same length as the good file, so the size gives nothing away and the content itself has to
    // be rejected.
    qCTestFolder::Write(Path("Noise.ob"), std::string(sGood.size(), '\x5A'));
    // A directory with the name of a save file: the path exists, but there is no file to read, and
    // the slot must report it as not existing.
    std::filesystem::create_directory(Path("Folder.ob"));
    qCTestFolder::Write(Path("Huge.ob"), "");
    // One byte above the limit, the smallest size that must be refused. Setting the size avoids
    // writing that much data. The table expects the exists flag to be false here although the path
    // is present.
    std::filesystem::resize_file(Path("Huge.ob"), qCSavesManager::c_uMaxFileSize + 1);

    struct
    {
        char const* m_szFile;
        bool m_bResult;
        bool m_bExists;
        bool m_bLoaded;                                 // the object took the saved values
    } const aCases[] = {
        {"Good", true, true, true},
        {"Missing", false, false, false},
        {"Empty", true, true, false},                   // nothing to read: untouched, and a success
        {"Half", false, true, false},
        {"Noise", false, true, false},
        {"Folder", false, false, false},
        {"Huge", false, false, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szFile);
        qCSaveTestProfile oProfile;
        oProfile.Fill("Untouched", 3);
        qCSaveTestProfile oBefore;
        oBefore.Fill("Untouched", 3);
        qCSaveHelper oSlot;
        oSlot.Initialize(&oProfile, qCTStr<char>(r.m_szFile), ""_qs);
        // Both results start as the opposite of what is expected. For "Good" they start as false
        // and for "Half" as true, so a signal that does not arrive fails the check in either
        // direction.
        bool bSlot = !r.m_bResult;
        bool bOverall = !r.m_bResult;
        struct qCResult
        {
            bool* m_pb;
            void On(bool a_b) { *m_pb = a_b; }
        } oSlotResult{&bSlot}, oOverall{&bOverall};
        oSlot.m_oLoadingCompletedSignal.Add(&oSlotResult, &qCResult::On);
        g_oSavesMgr.m_oLoadingCompletedSignal.Add(&oOverall, &qCResult::On);
        std::string const sBefore = qCTestFolder::Exists(Path(r.m_szFile)) ? qCTestFolder::Read(Path(r.m_szFile)) : "";
        g_oSavesMgr.StartLoading(oSlot);
        // oOverall lives for one round while the manager's signal is global, so the call has to
        // come off before the round ends.
        g_oSavesMgr.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oOverall, &qCResult::On));
        EXPECT_EQ(bSlot, r.m_bResult);
        EXPECT_EQ(bOverall, r.m_bResult);
        EXPECT_EQ(oSlot.m_bExists, r.m_bExists);
        // Equality with one of two complete objects leaves no room for a mixture of old and loaded
        // values.
        EXPECT_TRUE(oProfile.Equals(r.m_bLoaded ? oSaved : oBefore));
        EXPECT_EQ(g_oSavesMgr.GetLoadingState(), qCSavesManager::Idle);
        if (std::string(r.m_szFile) != "Huge" && std::string(r.m_szFile) != "Folder" && qCTestFolder::Exists(Path(r.m_szFile)))
        {
            EXPECT_EQ(qCTestFolder::Read(Path(r.m_szFile)), sBefore);     // a load never writes
        }
    }
}

TEST_F(SavesFixture, DeletingAMissingFileFailsTheSlotOnly)
{
    qCSaveTestProfile oProfile;
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    qCSavesRecorder oSlotRecorder("profile");
    oSlotRecorder.Listen(oSlot);
    qCSavesManagerRecorder oRecorder;
    // The whole log is compared without a single Update, so the test relies on a delete with this
    // delay being finished when the call returns.
    g_oSavesMgr.StartDeleting(oSlot, qCSavesManager::c_fWaitBeforeDeleting);
    // The slot hears 0 because it had no file to delete, while the operation reports 1: the file
    // is absent afterwards, which is what was asked for.
    EXPECT_EQ(g_vSavesLog, (std::vector<std::string>{"profile delete start[available]", "delete start 1[available]",
                                                     "profile deleted 0[deleting successed ]", "deleted 1[deleting successed ]"}));
}

// The manager keeps one waiting operation. A new start takes its place, whether it is a save over
// a save or a load over a delete.
TEST_F(SavesFixture, AStartDropsTheOperationStillWaiting)
{
    qCSaveTestProfile oFirst;
    oFirst.Fill("First", 1);
    qCSaveTestProfile oSecond;
    oSecond.Fill("Second", 2);
    qCSaveHelper oFirstSlot;
    qCSaveHelper oSecondSlot;
    oFirstSlot.Initialize(&oFirst, "First"_qs, ""_qs);
    oSecondSlot.Initialize(&oSecond, "Second"_qs, ""_qs);
    qCSavesRecorder oFirstRecorder("first");
    qCSavesRecorder oSecondRecorder("second");
    oFirstRecorder.Listen(oFirstSlot);
    oSecondRecorder.Listen(oSecondSlot);
    g_oSavesMgr.StartSaving(oFirstSlot, 1.0f);
    g_oSavesMgr.StartSaving(oSecondSlot, 1.0f);
    // Six frames of 0.25 s make 1.5 s, past the 1.0 s delay, so both saves would have run by now
    // if both were still waiting.
    for (int i = 0; i < 6; ++i)
        g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_FALSE(qCTestFolder::Exists(Path("First.ob")));
    EXPECT_TRUE(qCTestFolder::Exists(Path("Second.ob")));
    // The dropped slot gets no completed signal, not even a failure. Code that waits for that
    // signal must allow for being replaced.
    for (std::string const& s : g_vSavesLog)
        EXPECT_EQ(s.find("first saved"), std::string::npos) << s;

    // The form with a second list writes the first list only.
    qCSavesManager::tSlots vFirst;
    vFirst.AddParam(&oFirstSlot);
    qCSavesManager::tSlots vSecond;
    vSecond.AddParam(&oSecondSlot);
    // Second.ob is left from the delayed save above. With it removed, its absence after the next
    // call proves that the second list was not written.
    std::filesystem::remove(Path("Second.ob"));
    g_oSavesMgr.StartSaving(vFirst, vSecond, 0.0f);
    EXPECT_TRUE(qCTestFolder::Exists(Path("First.ob")));
    EXPECT_FALSE(qCTestFolder::Exists(Path("Second.ob")));
    // Puts Second.ob back, so the delete below has a file it could remove.
    g_oSavesMgr.StartSaving(oSecondSlot, 0.0f);

    // A load while a delete waits: the delete never runs afterwards.
    g_oSavesMgr.StartDeleting(oSecondSlot, 1.0f);
    qCSaveTestProfile oLoaded;
    ASSERT_TRUE(LoadInto(oLoaded, "Second"));
    EXPECT_TRUE(g_oSavesMgr.IsAvailable());
    // Eight frames make 2.0 s, twice the delay of the dropped delete.
    for (int i = 0; i < 8; ++i)
        g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_TRUE(qCTestFolder::Exists(Path("Second.ob")));
}

// Terminate does not discard a delayed save. It writes the bytes at once and still raises the
// slot's completed signal, so the slot and its listeners must be alive at that point.
TEST_F(SavesFixture, TerminateWritesTheSaveStillWaiting)
{
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Local Settings"_qs, ""_qs);
    qCSavesRecorder oRecorder;
    oRecorder.Listen(oSlot);
    g_oSavesMgr.StartSaving(oSlot, qCSavesManager::c_fWaitBeforeSaving);
    g_oSavesMgr.Terminate();
    EXPECT_FALSE(g_oSavesMgr.IsInitialized());
    EXPECT_TRUE(qCTestFolder::Exists(Path("Local Settings.ob")));
    EXPECT_EQ(g_vSavesLog.back(), "slot saved 1[saving successed ]");
}

// A delayed save still reaches its file after a frame whose time is not a
// number, and when it was started from the completed signal of a load or a
// delete that is still finishing.
TEST_F(SavesFixture, ADelayedSaveIsWrittenAfterABadFrameOrAStartFromACompletedSignal)
{
    // Each value is one way to disturb the countdown, and the shared checks at the end of the
    // round apply to all three.
    enum EStartFrom
    {
        NanFrame,
        LoadCompleted,
        DeleteCompleted,
    };
    for (EStartFrom const eFrom : {NanFrame, LoadCompleted, DeleteCompleted})
    {
        SCOPED_TRACE(eFrom);
        // Removes the file of the previous round, so finding it at the end proves that this round
        // wrote it.
        std::filesystem::remove(Path("Profile.ob"));
        qCSaveTestProfile oProfile;
        oProfile.Fill("Ann", 7);
        qCSaveHelper oSlot;
        oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
        qCSaveHelper oOther;
        qCSaveTestProfile oOtherProfile;
        oOther.Initialize(&oOtherProfile, "Other"_qs, ""_qs);
        // Starts the delayed save from inside the manager's completed signal, while the load or
        // delete that raised it is still on the call stack.
        struct qCStarter
        {
            qCSaveHelper* m_pSlot;
            void On(bool) { g_oSavesMgr.StartSaving(*m_pSlot, qCSavesManager::c_fWaitBeforeSaving); }
        } oStarter{&oSlot};
        bool bSaved = false;
        qCSavesResult oSaved{&bSaved};
        oSlot.m_oSavingCompletedSignal.Add(&oSaved, &qCSavesResult::On);
        if (eFrom == NanFrame)
        {
            g_oSavesMgr.StartSaving(oSlot, qCSavesManager::c_fWaitBeforeSaving);
            // A NaN stays NaN through subtraction, and comparisons with it are false. A countdown
            // that took it in would not reach its end, and the save would wait for good.
            g_oSavesMgr.Update(Frame(std::numeric_limits<float>::quiet_NaN()));
        }
        else if (eFrom == LoadCompleted)
        {
            g_oSavesMgr.m_oLoadingCompletedSignal.Add(&oStarter, &qCStarter::On);
            // The other slot has no file, so its load fails, but the completed signal comes all
            // the same and sets off the starter.
            g_oSavesMgr.StartLoading(oOther);
            g_oSavesMgr.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oStarter, &qCStarter::On));
        }
        else
        {
            g_oSavesMgr.m_oDeletingCompletedSignal.Add(&oStarter, &qCStarter::On);
            g_oSavesMgr.StartDeleting(oOther, 0.0f);
            g_oSavesMgr.m_oDeletingCompletedSignal.Remove(qCTCall1<bool>(&oStarter, &qCStarter::On));
        }
        // The finishing load or delete must not reset the state that the new save has just set.
        // Otherwise the manager would look free here and the save would be lost.
        EXPECT_FALSE(g_oSavesMgr.IsAvailable());
        EXPECT_EQ(g_oSavesMgr.GetOperation(), qCSavesManager::Saving);
        // The limit of eight frames turns a save that does not finish into a failed check instead
        // of an endless loop.
        for (int iFrame = 0; iFrame < 8 && !g_oSavesMgr.IsAvailable(); ++iFrame)
            g_oSavesMgr.Update(Frame(0.25f));
        EXPECT_TRUE(g_oSavesMgr.IsAvailable());
        EXPECT_TRUE(bSaved);
        EXPECT_TRUE(qCTestFolder::Exists(Path("Profile.ob")));
    }
}

// Covers two ways a slot can drop out: destroyed while its save waits, and terminated but still
// handed to the manager.
TEST_F(SavesFixture, DestroyedAndTerminatedSlots)
{
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    qCSaveHelper oKept;
    oKept.Initialize(&oProfile, "Kept"_qs, ""_qs);
    qCSavesManager::tSlots vSlots;
    {
        // Made on the heap so that the test decides when it dies. After the delete, vSlots still
        // holds the old pointer, so that list must not be passed to the manager again.
        qCSaveHelper* const pGone = new qCSaveHelper;
        pGone->Initialize(&oProfile, "Gone"_qs, ""_qs);
        vSlots.AddParam(pGone);
        vSlots.AddParam(&oKept);
        g_oSavesMgr.StartSaving(vSlots, 1.0f);
        delete pGone;                                   // leaves the waiting list
    }
    for (int i = 0; i < 6; ++i)
        g_oSavesMgr.Update(Frame(0.25f));
    EXPECT_TRUE(qCTestFolder::Exists(Path("Kept.ob")));
    EXPECT_FALSE(qCTestFolder::Exists(Path("Gone.ob")));

    // A terminated slot fails every operation and touches no file.
    std::string const sKept = qCTestFolder::Read(Path("Kept.ob"));
    // After this the slot belongs to no file. The three calls below must each report failure, and
    // the bytes read before must still be there.
    oKept.Terminate();
    qCSavesRecorder oRecorder;
    oRecorder.Listen(oKept);
    g_oSavesMgr.StartSaving(oKept, 0.0f);
    g_oSavesMgr.StartLoading(oKept);
    g_oSavesMgr.StartDeleting(oKept, 0.0f);
    EXPECT_EQ(qCTestFolder::Read(Path("Kept.ob")), sKept);
    std::vector<std::string> vResults;
    // Keeps the completed lines: "d 0" and "d 1" occur in "saved 0", "loaded 0" and "deleted 0",
    // while the start lines have "start" in that place.
    for (std::string const& s : g_vSavesLog)
        if (s.find("d 0") != std::string::npos || s.find("d 1") != std::string::npos)
            vResults.push_back(s);
    // Here the delete itself ends as "deleting failed", unlike a delete of a missing file, where
    // only the slot fails and the operation succeeds.
    EXPECT_EQ(vResults, (std::vector<std::string>{"slot saved 0[saving failed ]", "slot loaded 0[loading failed ]",
                                                  "slot deleted 0[deleting failed ]"}));
}

TEST_F(SavesFixture, StateTexts)
{
    EXPECT_EQ(qCSavesRecorder::State(), "[available]");
    // The same formatting must work for wide strings, which go through a different character type.
    qCTString<wchar_t> sWide;
    qStringBlindFormat(sWide, L"{0}", g_oSavesMgr);
    EXPECT_EQ(std::wstring(sWide.m_sz), L"available");
    qCSaveTestProfile oProfile;
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    g_oSavesMgr.StartSaving(oSlot, 1.0f);
    EXPECT_EQ(qCSavesRecorder::State(), "[saving pending ]");
    // Replaces the waiting save, so the text changes from saving to deleting although no frame has
    // passed.
    g_oSavesMgr.StartDeleting(oSlot, 1.0f);
    EXPECT_EQ(qCSavesRecorder::State(), "[deleting pending ]");
    // Gets rid of the waiting delete and starts again on the same folder, so the part below begins
    // with a free manager.
    g_oSavesMgr.Terminate();
    g_oSavesMgr.Initialize(qCTStr<char>(m_oRoot.Path().c_str()));

    // After a failed write, read from the slot's own completion.
    qCSavesRecorder oRecorder;
    oRecorder.Listen(oSlot);
    // A directory with a file inside takes the place of the save file. A file cannot be renamed
    // over it, so the write fails without any replaced step.
    std::filesystem::create_directory(Path("Profile.ob"));
    qCTestFolder::Write(Path("Profile.ob/inside"), "x");
    g_oSavesMgr.StartSaving(oSlot, 0.0f);
    EXPECT_EQ(g_vSavesLog.back(), "slot saved 0[saving failed ]");
}

// In each failure the file must keep its old bytes exactly: the process dies during the write, the
// write reports an error, or the object cannot be serialized.
TEST_F(SavesFixture, TheSaveFileSurvivesAKilledProcessAFullDiskAndAFailedSerialization)
{
    qCSaveTestProfile oProfile;
    oProfile.Fill("Ann", 7);
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    g_oSavesMgr.StartSaving(oSlot, 0.0f);
    std::string const sOld = qCTestFolder::Read(Path("Profile.ob"));
    ASSERT_FALSE(sOld.empty());
    qCSaveTestProfile oAnn;
    oAnn.Fill("Ann", 7);
    // The new content differs from the saved one in name and number, so old and new bytes cannot
    // be mistaken for each other.
    oProfile.Fill("Bob, with a longer name than Ann's", 123456);

    // A child killed in the middle of writing the new profile.
    pid_t const iChild = fork();
    ASSERT_GE(iChild, 0);
    if (iChild == 0)
    {
        // After the fork this changes the child's copy of the globals, so the parent keeps the
        // normal steps. The child dies inside StartSaving, halfway through the write.
        qSFileReplaceSteps oSteps;
        oSteps.m_pfWrite = &SavesKillHalfway;
        _qSetFileReplaceSteps(oSteps);
        g_oSavesMgr.StartSaving(oSlot, 0.0f);
        // Leaves without running destructors or the rest of the tests in the child. If it were
        // reached, the parent's WIFSIGNALED check would fail.
        _exit(0);                                       // not reached
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    // Makes sure the child died by the signal. A normal exit would mean that the write had not
    // been interrupted and that the checks below prove nothing.
    ASSERT_TRUE(WIFSIGNALED(iStatus));
    EXPECT_EQ(WTERMSIG(iStatus), SIGKILL);
    EXPECT_EQ(qCTestFolder::Read(Path("Profile.ob")), sOld);
    qCSaveTestProfile oLoaded;
    EXPECT_TRUE(LoadInto(oLoaded));                     // the half-written temporary is never read
    EXPECT_TRUE(oLoaded.Equals(oAnn));

    // A full disk, then a serialization that fails after writing part of itself.
    struct
    {
        char const* m_szCase;
        bool m_bFullDisk;
        bool m_bFailSerialization;
    } const aCases[] = {{"full disk", true, false}, {"failed serialization", false, true}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        // Default steps do the normal write, so in the serialization case the failure comes from
        // the object alone.
        qSFileReplaceSteps oSteps;
        if (r.m_bFullDisk)
            oSteps.m_pfWrite = &SavesFullDisk;
        _qSetFileReplaceSteps(oSteps);
        oProfile.m_bFailSaving = r.m_bFailSerialization;
        qCSavesRecorder oRecorder;
        oRecorder.Listen(oSlot);
        g_vSavesLog.clear();
        g_oSavesMgr.StartSaving(oSlot, 0.0f);
        // Put back before the checks, together with the serialization flag, so the next round
        // starts from working steps.
        _qSetFileReplaceSteps(qSFileReplaceSteps());
        oProfile.m_bFailSaving = false;
        EXPECT_EQ(g_vSavesLog.back(), "slot saved 0[saving failed ]");
        EXPECT_EQ(qCTestFolder::Read(Path("Profile.ob")), sOld);
        // The recorder dies at the end of this round while the slot lives on. Without clearing the
        // six lists, the next save would call a destroyed object.
        oSlot.m_oSavingCompletedSignal.m_vCalls.Clear();
        oSlot.m_oSavingStartSignal.m_vCalls.Clear();
        oSlot.m_oLoadingStartSignal.m_vCalls.Clear();
        oSlot.m_oLoadingCompletedSignal.m_vCalls.Clear();
        oSlot.m_oDeletingStartSignal.m_vCalls.Clear();
        oSlot.m_oDeletingCompletedSignal.m_vCalls.Clear();
    }
    unsigned int uEntries = 0;
    // rfind with position 0 tests for a prefix. "Profile.ob" has no dot after it and counts as 1,
    // while a longer name such as "Profile.ob.x" counts as 0.
    for (auto const& rEntry : std::filesystem::directory_iterator(m_oRoot.Path()))
        uEntries += rEntry.path().filename().string().rfind("Profile.ob.", 0) == 0 ? 0 : 1;
    EXPECT_EQ(uEntries, 1u);                            // nothing but the profile (and the killed child's temporary)

    // An object that serializes to nothing: nothing touched, a success.
    qCSaveHelper::_SetSerializeFunction(&SavesSerializeNothing);
    // Starts as false, so the check proves that the signal came and carried a success.
    bool bResult = false;
    struct qCResult
    {
        bool* m_pb;
        void On(bool a_b) { *m_pb = a_b; }
    } oResult{&bResult};
    oSlot.m_oSavingCompletedSignal.Add(&oResult, &qCResult::On);
    g_oSavesMgr.StartSaving(oSlot, 0.0f);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(qCTestFolder::Read(Path("Profile.ob")), sOld);
}

TEST_F(SavesFixture, UpdateEnteredAgainFromItsOwnSignalStopsTheProgram)
{
    struct qCReenter
    {
        // Calls Update from a completed signal that Update itself raised, so the second call
        // begins before the first has returned.
        void On(bool) { g_oSavesMgr.Update(qSTime()); }
    } oReenter;
    qCSaveTestProfile oProfile;
    qCSaveHelper oSlot;
    oSlot.Initialize(&oProfile, "Profile"_qs, ""_qs);
    oSlot.m_oSavingCompletedSignal.Add(&oReenter, &qCReenter::On);
    // The delay is shorter than one frame. The first Update uses it up and the second does the
    // write, so the nested call happens inside the EXPECT_DEATH.
    g_oSavesMgr.StartSaving(oSlot, 0.01f);
    g_oSavesMgr.Update(Frame(0.25f));
    // The statement runs in a child process and its error output must contain "fatal error". In
    // this process the save is still waiting afterwards.
    EXPECT_DEATH(g_oSavesMgr.Update(Frame(0.25f)), "fatal error");
    // This process never ran the write: let it go.
    g_oSavesMgr.StartLoading(qCSavesManager::tSlots());
}

// Cuts the file at each length from 0 to one byte short of the whole and loads it into a fresh
// object. However far the reader gets, the object must come out unchanged.
TEST_F(SavesFixture, EveryTruncationOfASaveFailsAndLeavesTheProfile)
{
    qCSaveTestProfile oSaved;
    oSaved.Fill("Ann", 7);
    qCSaveHelper oWriter;
    oWriter.Initialize(&oSaved, "Profile"_qs, ""_qs);
    g_oSavesMgr.StartSaving(oWriter, 0.0f);
    std::string const sGood = qCTestFolder::Read(Path("Profile.ob"));
    qCSaveTestProfile oBefore;
    oBefore.Fill("Before", 5);
    // Length 0 is the empty file: a success that leaves the object.
    for (size_t uLength = 0; uLength < sGood.size(); ++uLength)
    {
        qCTestFolder::Write(Path("Profile.ob"), sGood.substr(0, uLength));
        qCSaveTestProfile oProfile;
        oProfile.Fill("Before", 5);
        // Success is expected for length 0 and failure for the rest, so even a file that lacks
        // just its last byte must be noticed.
        EXPECT_EQ(LoadInto(oProfile), uLength == 0) << uLength;
        EXPECT_TRUE(oProfile.Equals(oBefore)) << uLength;
    }
}
