// The saves manager and its slots: the operations' steps and signal order,
// the delayed save and delete, the crash-safe write and the all-or-nothing load.
#include "Common/Game/qSavesManager.h"

#include "Common/Engine/qEngine.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Serialization/qSerializer.h"

// Built before main, the lock first.
qCMutex g_oSavesAccessMutex(false, "savesAccess");
// Slots call into this object from their destructor, so a slot with static storage must be
// destroyed before it.
qCSavesManager g_oSavesMgr;

namespace
{
// Shared by every slot and used for saving only; loading does not go through it.
qCSaveHelper::tSerializePf g_pfSavesSerialize = nullptr;
}

// ------------------------------------------------------------------- slot

void qCSaveHelper::_SetSerializeFunction(tSerializePf a_pf) { g_pfSavesSerialize = a_pf; }

qCSaveHelper::~qCSaveHelper() { g_oSavesMgr._ForgetSlot(*this); }

// Needs the manager's root folder already set, since the path checked here is built from it. The
// object is only pointed to and must outlive the slot's use of it, or Terminate must be called
// first.
void qCSaveHelper::Initialize(qISerializable* a_pObject, qCTStr<char> const& a_rsFileName,
                              qCTStr<char> const& a_rsFolderName)
{
    m_pSerializable = a_pObject;
    m_sFileName = a_rsFileName;
    m_sFolderName = a_rsFolderName;
    qCTString<char> sPath;
    g_oSavesMgr.GetFullPath(*this, sPath);
    qCreateDirectory(qFilePath::GetDirectory(sPath), qSDirectoryCreate::ExistingIsSuccess, false);
    m_bExists = qFile::GetFileExists(sPath);
}

// Folder "Ann" and file "Profile" give "Ann/Profile.ob". Folder "Ann/" gives the same path, and an
// empty folder gives "Profile.ob" with no leading slash.
void qCSaveHelper::GetRelativeFilePath(qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_sFolderName);
    unsigned int const uLength = m_sFolderName.GetLength();
    // The length test comes first: with an empty folder, uLength - 1 would wrap to a huge index.
    if (uLength && m_sFolderName.m_sz[uLength - 1] != '/')
        a_rsOut += "/";
    a_rsOut._AddStr(m_sFileName);
    a_rsOut._AddStr(c_sGameSaveBinaryFileExt);
}

bool qCSaveHelper::SaveToBinaryStream()
{
    // Emptied before the object check, so a slot without an object cannot keep the bytes of an
    // earlier save.
    m_oContent.SetEmptyBuffer(0);
    if (!m_pSerializable)
        return false;
    bool const bOk = g_pfSavesSerialize ? g_pfSavesSerialize(*m_pSerializable, m_oContent)
                                        : qISerializable::SaveContentToBinaryStream(*m_pSerializable, m_oContent);
    // The saver writes its header first: what a failed save left is not a save.
    if (!bOk)
        m_oContent.SetEmptyBuffer(0);
    return bOk;
}

bool qCSaveHelper::LoadFromBinaryStream()
{
    if (!m_pSerializable)
        return false;
    // An existing file of zero bytes that was read ends here as a successful load with the object
    // unchanged.
    if (m_oContent.m_vContent.GetLength() == 0)
        return true;
    m_oContent.SeekToBeginning();
    qISerializable* pCopy = nullptr;
    if (!qISerializable::CloneObject(*m_pSerializable, pCopy) || !pCopy)
        return false;
    // The && matters: the values reach the real object only after the copy has loaded completely.
    // A file cut in the middle spoils the copy alone.
    bool const bOk = qISerializable::LoadContentFromBinaryStream(*pCopy, m_oContent)
                     && qISerializable::CopyValues(*m_pSerializable, *pCopy);
    // The copy belongs to this method and is destroyed whether the load succeeded or not.
    qISerializer::_DestroyObject(pCopy);
    return bOk;
}

void qCSaveHelper::_NotifyLoadingStart()
{
    m_oContent.SetEmptyBuffer(0);
    m_oLoadingStartSignal.Call(*this);
}

void qCSaveHelper::_NotifyLoadingCompleted(bool a_bRead, bool a_bResult)
{
    // A file that was read but did not deserialize still counts as existing.
    m_bExists = a_bRead;
    m_oLoadingCompletedSignal.Call(a_bResult);
}

void qCSaveHelper::_NotifySavingStart()
{
    // Serialized before the signal, so what a callable changes in the object is not part of this
    // save. The result is only kept here; _Write looks at it later, perhaps many frames on,
    // through _IsSaveContentValid.
    m_bSaveContentValid = SaveToBinaryStream();
    m_oSavingStartSignal.Call(*this);
}

void qCSaveHelper::_NotifySavingCompleted(bool a_bResult)
{
    m_bExists = a_bResult;
    m_oSavingCompletedSignal.Call(a_bResult);
}

void qCSaveHelper::_NotifyDeletingStart()
{
    m_oContent.SetEmptyBuffer(0);
    m_oDeletingStartSignal.Call(*this);
}

void qCSaveHelper::_NotifyDeletingCompleted(bool a_bResult)
{
    m_bExists = false;
    m_oDeletingCompletedSignal.Call(a_bResult);
}

// ---------------------------------------------------------------- manager

void qCSavesManager::Initialize(qCTStr<char> const& a_rsRootFolder)
{
    m_sRootFolder = a_rsRootFolder;
    m_bInitialized = true;
}

void qCSavesManager::Terminate()
{
    // An option changed just before quitting is still written.
    if (m_bDelayPending)
        _RunPending();
    m_bInitialized = false;
}

// Appends without clearing, so a caller that reuses one string for several slots must clear it
// before each call.
void qCSavesManager::GetFullPath(qCSaveHelper const& a_roSlot, qCTString<char>& a_rsOut) const
{
    a_rsOut._AddStr(m_sRootFolder);
    a_roSlot.GetRelativeFilePath(a_rsOut);
}

// Writes a null instead of removing the entry, so the indexes of a loop running over the list stay
// valid. This is why the loops over the slots test for null.
void qCSavesManager::_ForgetSlot(qCSaveHelper const& a_roSlot)
{
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
        if (m_vpSlots[u] == &a_roSlot)
            m_vpSlots[u] = nullptr;
}

void qCSavesManager::_DropWaiting()
{
    // A stale delayed operation must not run later on another list.
    if (m_bDelayPending)
    {
        m_vpSlots.Clear();
        m_eOperation = None;
    }
    m_bDelayPending = false;
    m_eSavingState = Idle;
    // Every start passes through here, so a changed count tells a running load or delete that a
    // callable began another operation. Only inequality is tested, so wrapping to zero does no
    // harm.
    ++m_uStarts;
}

bool qCSavesManager::_ReadFile(qCTStr<char> const& a_rsPath, qCMemoryBinaryStream& a_roContent)
{
    if (!qFile::GetFileExists(a_rsPath))
        return false;
    qCFileBinaryStream oFile;
    if (!oFile.OpenAsRead(a_rsPath))
        return false;
    uint64_t const uSize = oFile.GetFileSize();
    // A file of exactly 67108864 bytes is still accepted. The test comes before the read, so the
    // size limit also bounds the memory a file can claim.
    if (uSize > c_uMaxFileSize)
        return false;                                   // the unknown size included
    return oFile.ReadFileContentToMemoryStream(a_roContent, true);
}

void qCSavesManager::StartLoading(qCSaveHelper& a_roSlot)
{
    tSlots vpOne;
    vpOne.AddParam(&a_roSlot);
    StartLoading(vpOne);
}

// Runs to its end before returning. All slots get their start signal, then the manager's goes out,
// then each slot is read and completed in list order, and the manager's completion comes last.
void qCSavesManager::StartLoading(tSlots const& a_rvpSlots)
{
    _DropWaiting();
    m_vpSlots = a_rvpSlots;
    m_eLoadingState = Pending;
    m_eOperation = Loading;
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
        if (qCSaveHelper* const p = m_vpSlots[u])
            p->_NotifyLoadingStart();
    m_oLoadingStartSignal.Call(true);
    // Starts as success and is only lowered by a failing slot, so one bad slot fails the whole
    // load while the others are still loaded. An empty list succeeds.
    m_eLoadingState = Succeeded;
    qCTString<char> sPath;
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
    {
        qCSaveHelper* const p = m_vpSlots[u];
        if (!p)
            continue;
        sPath.Clear();
        GetFullPath(*p, sPath);
        // A terminated slot is reported as not read, even if its file is there.
        bool const bRead = p->m_pSerializable && _ReadFile(sPath, p->m_oContent);
        // Read whole and deserialized whole, or the object keeps its values.
        bool const bResult = bRead && p->LoadFromBinaryStream();
        if (!bResult)
            m_eLoadingState = Failed;
        p->_NotifyLoadingCompleted(bRead, bResult);
    }
    // Taken before the signal: a callable may start a delayed save, whose slots and operation the
    // clean-up below would otherwise wipe out.
    uint32_t const uStarts = m_uStarts;
    m_oLoadingCompletedSignal.Call(m_eLoadingState == Succeeded);
    m_eLoadingState = Idle;
    if (uStarts != m_uStarts)
        return;                                         // a callable started the next operation
    m_vpSlots.Clear();
    m_eOperation = None;
}

void qCSavesManager::StartSaving(qCSaveHelper& a_roSlot, float a_fDelay)
{
    tSlots vpOne;
    vpOne.AddParam(&a_roSlot);
    StartSaving(vpOne, a_fDelay);
}

void qCSavesManager::StartSaving(tSlots const& a_rvpSlots, tSlots const&, float a_fDelay)
{
    StartSaving(a_rvpSlots, a_fDelay);
}

// A delay that is zero, negative or not a number writes before this call returns. With a positive
// delay the slots must stay alive to be written, as a destroyed one is skipped.
void qCSavesManager::StartSaving(tSlots const& a_rvpSlots, float a_fDelay)
{
    _DropWaiting();
    m_vpSlots = a_rvpSlots;
    m_eSavingState = Pending;
    m_eOperation = Saving;
    // The content is fixed now: the game may change the objects during the delay.
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
        if (qCSaveHelper* const p = m_vpSlots[u])
            p->_NotifySavingStart();
    m_oSavingStartSignal.Call(true);
    m_fDelay = a_fDelay;
    if (a_fDelay > 0.0f)
    {
        m_bDelayPending = true;
        return;
    }
    _Write();
}

void qCSavesManager::_Write()
{
    m_eSavingState = Succeeded;
    qCTString<char> sPath;
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
    {
        qCSaveHelper* const p = m_vpSlots[u];
        if (!p)
            continue;
        // A valid but empty content keeps this true: the slot reports success and no file is
        // touched.
        bool bResult = true;
        if (!p->m_pSerializable || !p->_IsSaveContentValid())
            bResult = false;                            // nothing written: the old file stays
        else if (p->m_oContent.m_vContent.GetLength() != 0)
        {
            sPath.Clear();
            GetFullPath(*p, sPath);
            bResult = qReplaceFileContent(sPath, p->m_oContent.m_vContent.GetData(), p->m_oContent.m_vContent.GetLength());
        }
        if (!bResult)
            m_eSavingState = Failed;
        p->_NotifySavingCompleted(bResult);
    }
    // The result is copied and the manager reset before the signal, so a callable finds it
    // available and can start the next operation without it being cleared afterwards. A load or a
    // delete instead resets after its signal and needs the m_uStarts check.
    bool const bResult = m_eSavingState == Succeeded;
    m_vpSlots.Clear();
    m_eSavingState = Idle;
    m_eOperation = None;
    m_oSavingCompletedSignal.Call(bResult);
}

void qCSavesManager::StartDeleting(qCSaveHelper& a_roSlot, float a_fDelay)
{
    tSlots vpOne;
    vpOne.AddParam(&a_roSlot);
    StartDeleting(vpOne, a_fDelay);
}

// The start signals go out before the state becomes Pending, so their callables still see the
// saving state as Idle. In a save, Pending is set first.
void qCSavesManager::StartDeleting(tSlots const& a_rvpSlots, float a_fDelay)
{
    _DropWaiting();
    m_vpSlots = a_rvpSlots;
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
        if (qCSaveHelper* const p = m_vpSlots[u])
            p->_NotifyDeletingStart();
    m_oDeletingStartSignal.Call(true);
    m_eSavingState = Pending;
    m_eOperation = Deleting;
    m_fDelay = a_fDelay;
    if (a_fDelay > 0.0f)
    {
        m_bDelayPending = true;
        return;
    }
    _Delete();
}

// Deleting a file that is not there is no failure of the operation: the slot's signal gets false,
// yet the manager's gets true if nothing else failed.
void qCSavesManager::_Delete()
{
    m_eSavingState = Succeeded;
    qCTString<char> sPath;
    for (unsigned int u = 0; u < m_vpSlots.GetLength(); ++u)
    {
        qCSaveHelper* const p = m_vpSlots[u];
        if (!p)
            continue;
        sPath.Clear();
        GetFullPath(*p, sPath);
        bool bResult = false;
        if (!p->m_pSerializable)
            m_eSavingState = Failed;                    // a terminated slot touches no file
        else if (qFile::GetFileExists(sPath))
        {
            bResult = qDeleteFile(sPath);
            if (!bResult)
                m_eSavingState = Failed;
        }
        p->_NotifyDeletingCompleted(bResult);
    }
    uint32_t const uStarts = m_uStarts;
    m_oDeletingCompletedSignal.Call(m_eSavingState == Succeeded);
    // Leaving here also keeps the saving state, which a delayed operation begun by the callable
    // has set to Pending.
    if (uStarts != m_uStarts)
        return;                                         // a callable started the next operation
    m_vpSlots.Clear();
    m_eSavingState = Idle;
    m_eOperation = None;
}

void qCSavesManager::_RunPending()
{
    // Cleared before the run, so a delayed operation started by a completion signal can set it
    // again and keep it.
    m_bDelayPending = false;
    if (m_eOperation == Saving)
        _Write();
    else
        _Delete();
}

void qCSavesManager::Update(qSTime const& a_rTime)
{
#ifndef NDEBUG
    // The lock is not recursive: a signal of the run calling Update again
    // would wait for itself for ever.
    if (!g_oSavesAccessMutex.TryLock())
        qAssertion::_Fatal("qCSavesManager::Update", "entered again while running (savesAccess is held)", __LINE__);
#else
    g_oSavesAccessMutex.Lock();
#endif
    if (m_bDelayPending)
    {
        // With a delay of 1 and frames of 0.25, the fourth frame brings the delay to 0, the fifth
        // to -0.25, and the sixth runs the operation.
        if (!(m_fDelay >= 0.0f))                        // a frame without a time runs it too
            _RunPending();
        else
            m_fDelay -= a_rTime.m_fDelta;
    }
    g_oSavesAccessMutex.Unlock();
}

// A failed save picks row 0, column 1, "saving failed ", with its trailing space. A callable of
// the manager's saving completion gets "available" when no load is running, because _Write has
// already reset the state.
template <class TChar>
void qCSavesManager::AppendStateText(qCTString<TChar>& a_rsOut) const
{
    char const* sz = nullptr;
    if (m_eSavingState == Idle && m_eLoadingState == Idle)
        sz = "available";
    else
    {
        // Saves and deletes share m_eSavingState, so the operation decides which state is read and
        // which row names it.
        bool const bSaveState = m_eOperation == Saving || m_eOperation == Deleting;
        EState const eState = bSaveState ? m_eSavingState : m_eLoadingState;
        static char const* const c_aaszTexts[3][3] = {
            {"saving successed ", "saving failed ", "saving pending "},
            {"deleting successed ", "deleting failed ", "deleting pending "},
            {"loading successed ", "loading failed ", "loading pending "},
        };
        unsigned int const uKind = m_eOperation == Saving ? 0 : m_eOperation == Deleting ? 1 : 2;
        unsigned int const uState = eState == Succeeded ? 0 : eState == Failed ? 1 : 2;
        sz = c_aaszTexts[uKind][uState];
    }
    // The texts are plain ASCII, so casting each character is enough for the wide string too.
    for (; *sz; ++sz)
        a_rsOut._AddChar(static_cast<TChar>(*sz));
}

// The template's body is in this file, so other files can link only to the character types
// instantiated here.
template void qCSavesManager::AppendStateText<char>(qCTString<char>&) const;
template void qCSavesManager::AppendStateText<wchar_t>(qCTString<wchar_t>&) const;

template <>
void _qSTStringFormatDecl<qCSavesManager>::Format(qCSavesManager const& a_roManager, qCTString<char>& a_rsOut,
                                                   qITypeFormatParam&)
{
    a_roManager.AppendStateText(a_rsOut);
}

template <>
void _qSTStringFormatDecl<qCSavesManager>::Format(qCSavesManager const& a_roManager, qCTString<wchar_t>& a_rsOut,
                                                   qITypeFormatParam&)
{
    a_roManager.AppendStateText(a_rsOut);
}
