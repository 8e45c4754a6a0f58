// The one place where save files are read, written and deleted. A save slot
// names an object and a file under the manager's root; the manager runs one
// operation at a time on a list of slots: a load at once, a save or a delete
// at once or after a delay counted down by Update. A save file is written
// whole beside its target and renamed over it, so a crash or a full disk
// keeps the previous file; a load that cannot read or deserialize the whole
// file leaves the object as it was. Main thread only; Update holds the
// non-recursive "savesAccess" lock for its whole run, signals included.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Kernel/qTime.h"
#include "Common/Serialization/qSerializable.h"

class qCSaveHelper
{
public:
    // The serialization of a save; a test replaces it to fail or to write nothing.
    typedef bool (*tSerializePf)(qISerializable& a_roObject, qIWriteBinaryStream& a_roStream);
    static void _SetSerializeFunction(tSerializePf a_pf);      // null restores the object file's

    qCSaveHelper() = default;
    qCSaveHelper(qCSaveHelper const&) = delete;
    qCSaveHelper& operator=(qCSaveHelper const&) = delete;
    ~qCSaveHelper();                                    // leaves the manager's current list

    // After the manager's Initialize: creates the file's folder (one level)
    // and notes whether the file exists.
    void Initialize(qISerializable* a_pObject, qCTStr<char> const& a_rsFileName, qCTStr<char> const& a_rsFolderName);
    void Terminate() { m_pSerializable = nullptr; }    // every later operation fails the slot
    void GetRelativeFilePath(qCTString<char>& a_rsOut) const;   // appended: folder, "/", file, ".ob"
    void GetShortFileName(qCTString<char>& a_rsOut) const { a_rsOut._AddStr(m_sFileName); }
    bool SaveToBinaryStream();                          // false: the stream is left empty
    // An empty stream leaves the object untouched (true). Otherwise the file
    // is read into a copy of the object, which is copied onto it only when
    // the whole file was read.
    bool LoadFromBinaryStream();

    // The manager's notifications.
    void _NotifyLoadingStart();
    // Whether the file was read, and the slot's result: read and deserialized (LoadFromBinaryStream).
    void _NotifyLoadingCompleted(bool a_bRead, bool a_bResult);
    void _NotifySavingStart();
    void _NotifySavingCompleted(bool a_bResult);
    void _NotifyDeletingStart();
    void _NotifyDeletingCompleted(bool a_bResult);
    bool _IsSaveContentValid() const { return m_bSaveContentValid; }

    qCTString<char> m_sFolderName;
    qCTString<char> m_sFileName;
    qCMemoryBinaryStream m_oContent;
    qISerializable* m_pSerializable = nullptr;          // not owned
    bool m_bExists = false;
    qCTCallSignal1<qCSaveHelper const&> m_oLoadingStartSignal;
    qCTCallSignal1<qCSaveHelper const&> m_oSavingStartSignal;
    qCTCallSignal1<qCSaveHelper const&> m_oDeletingStartSignal;
    qCTCallSignal1<bool> m_oLoadingCompletedSignal;
    qCTCallSignal1<bool> m_oSavingCompletedSignal;
    qCTCallSignal1<bool> m_oDeletingCompletedSignal;

private:
    bool m_bSaveContentValid = false;                   // the last save's serialization succeeded
};

class qCSavesManager
{
public:
    static constexpr float c_fWaitBeforeSaving = 1.0f;
    static constexpr float c_fWaitBeforeDeleting = 0.0f;
    static constexpr uint64_t c_uMaxFileSize = 64u << 20;   // a bigger file is not a save of ours

    enum EState : int32_t
    {
        Idle = 0,
        Pending = 1,
        Succeeded = 2,                                  // also: running
        Failed = 3,
    };
    enum EOperation : int32_t
    {
        Loading = 0,
        Saving = 1,
        Deleting = 2,
        None = 3,
    };
    typedef qCTVector<qCSaveHelper*> tSlots;

    qCSavesManager() = default;
    qCSavesManager(qCSavesManager const&) = delete;
    qCSavesManager& operator=(qCSavesManager const&) = delete;

    void Initialize(qCTStr<char> const& a_rsRootFolder);    // the root ends with "/"
    // A save or delete still waiting for its delay runs first, signals included.
    void Terminate();

    // Each start first drops an operation still waiting for its delay: its
    // slots get no completion.
    void StartLoading(qCSaveHelper& a_roSlot);
    void StartLoading(tSlots const& a_rvpSlots);
    void StartSaving(qCSaveHelper& a_roSlot, float a_fDelay);
    void StartSaving(tSlots const& a_rvpSlots, float a_fDelay);
    void StartSaving(tSlots const& a_rvpSlots, tSlots const& a_rvpUnused, float a_fDelay);   // the second list is not used
    void StartDeleting(qCSaveHelper& a_roSlot, float a_fDelay);
    void StartDeleting(tSlots const& a_rvpSlots, float a_fDelay);
    // Once per frame. The delay is tested before the frame's time is taken
    // off, so a delayed write runs one frame after the countdown crosses zero.
    void Update(qSTime const& a_rTime);

    bool IsInitialized() const { return m_bInitialized; }
    bool IsAvailable() const { return m_eSavingState == Idle && m_eLoadingState == Idle; }
    bool IsLoadingCompleted() const { return m_eLoadingState == Succeeded || m_eLoadingState == Failed; }
    EState GetLoadingState() const { return m_eLoadingState; }
    EState GetSavingState() const { return m_eSavingState; }
    EOperation GetOperation() const { return m_eOperation; }
    bool IsDelayPending() const { return m_bDelayPending; }
    qCTString<char> const& GetRootFolder() const { return m_sRootFolder; }
    void GetFullPath(qCSaveHelper const& a_roSlot, qCTString<char>& a_rsOut) const;   // appended
    template <class TChar>
    void AppendStateText(qCTString<TChar>& a_rsOut) const;  // "available", "saving failed "...

    void _ForgetSlot(qCSaveHelper const& a_roSlot);     // a slot going away

    qCTCallSafeSignal1<bool, void> m_oLoadingStartSignal;
    qCTCallSafeSignal1<bool, void> m_oSavingStartSignal;
    qCTCallSafeSignal1<bool, void> m_oDeletingStartSignal;
    qCTCallSafeSignal1<bool, void> m_oLoadingCompletedSignal;
    qCTCallSafeSignal1<bool, void> m_oSavingCompletedSignal;
    qCTCallSafeSignal1<bool, void> m_oDeletingCompletedSignal;

private:
    void _DropWaiting();
    void _Write();
    void _Delete();
    void _RunPending();
    static bool _ReadFile(qCTStr<char> const& a_rsPath, qCMemoryBinaryStream& a_roContent);

    bool m_bInitialized = false;
    qCTString<char> m_sRootFolder;
    tSlots m_vpSlots;                                   // not owned; a destroyed slot leaves a null
    EState m_eSavingState = Idle;
    EState m_eLoadingState = Idle;
    EOperation m_eOperation = None;
    float m_fDelay = 0.0f;
    bool m_bDelayPending = false;
    uint32_t m_uStarts = 0;                             // operations started so far
};

extern qCMutex g_oSavesAccessMutex;
extern qCSavesManager g_oSavesMgr;

template <> struct qSTStringFormat<qCSavesManager> : _qSTStringFormatDecl<qCSavesManager> {};
