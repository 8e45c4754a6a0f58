// The Flash manager: the toolkit's set-up, the per-frame steps of the
// interfaces it runs, and the routing of Maestro messages to their owner.
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"
#include "K/KModules/KIL/CKInput.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

// Keeps the list of Flash interfaces and passes the frame steps, size and language changes on to
// them in list order. The manager puts itself on the yellow pages, because the toolkit's message
// callback is static and has to find it there. A host event then goes from the callback to the
// interface that owns the sending Maestro, which queues it until its next PreUpdate.
// InitializeManager opens the animation toolkit and DestroyManager closes it; the list is loaded
// and released apart from that pair.
K_REGISTER_CLASS(CKFlashManager, 13, 28, 1);

CKFlashManager::CKFlashManager()
{
    if (g_pYellowPages)
    {
        // The latest manager built takes the entry, replacing an earlier one.
        g_pYellowPages->SetFlashManager(this);
    }
}

CKFlashManager::~CKFlashManager()
{
    Destroy();
    // Clears the entry just when it still names this manager, so one registered later stays in
    // place.
    if (g_pYellowPages && g_pYellowPages->GetFlashManager() == this)
    {
        g_pYellowPages->SetFlashManager(nullptr);
    }
}

void CKFlashManager::Destroy()
{
    // Frees the array of pointers alone; the interfaces themselves are not deleted here.
    delete[] m_ppInterfaces;
    m_ppInterfaces = nullptr;
    m_u32InterfaceCount = 0;
}

int CKFlashManager::RecursiveRegistration(ESerializationType a_eType)
{
    return kflash::RegisterForSaving(this, a_eType);
}

int CKFlashManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Drops the previous list first, so a second load neither leaks the array nor keeps old
    // entries.
    Destroy();
    return kflash::ReadList(a_pFile, m_ppInterfaces, m_u32InterfaceCount, CKFlashUI::c_uIdent) ? 1 : 0;
}

void CKFlashManager::InitializeManager()
{
    m_bMessageBoxLock = false;
    Lt2dAnimOpen();
    Lt2dDeviceSetFlat(c_fFlatness);
    Lt2dMessageQueueSetDefaultSize(c_iMaestroQueueSize);
}

void CKFlashManager::DestroyManager()
{
    Lt2dAnimClose();
}

void CKFlashManager::Stop()
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        // Paused interfaces do not count as running and keep their state.
        if (m_ppInterfaces[i]->IsRunning())
        {
            m_ppInterfaces[i]->StopInterface(true);
        }
    }
}

void CKFlashManager::PreUpdate(IKTime* a_pTime)
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        // Interfaces with this flag are stepped by their owner; stepping them here too would run
        // their input and queue twice.
        if (!(m_ppInterfaces[i]->m_u32Flags & CKFlashUI::eFlagNotManaged))
        {
            m_ppInterfaces[i]->PreUpdate(a_pTime);
        }
    }
}

void CKFlashManager::Update(IKTime* a_pTime)
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        if (!(m_ppInterfaces[i]->m_u32Flags & CKFlashUI::eFlagNotManaged))
        {
            m_ppInterfaces[i]->Update(a_pTime);
        }
    }
}

void CKFlashManager::Render(IKTime* a_pTime)
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        if (!(m_ppInterfaces[i]->m_u32Flags & CKFlashUI::eFlagNotManaged))
        {
            m_ppInterfaces[i]->Render(a_pTime);
        }
    }
}

void CKFlashManager::RefreshSize()
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        // No eFlagNotManaged test here: a new screen size concerns the interfaces run by their
        // owners as well.
        m_ppInterfaces[i]->Refresh();
    }
}

void CKFlashManager::RefreshAllTexts()
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        m_ppInterfaces[i]->RefreshTexts();
    }
}

void CKFlashManager::UpdateLocalizedData(bool a_b, CKUErrorReporting* a_pReporting)
{
    for (uint32_t i = 0; i < m_u32InterfaceCount; ++i)
    {
        // This is the path that renews texts on a language change, as the interface's RefreshTexts
        // is empty.
        m_ppInterfaces[i]->UpdateLocalizedData(a_b, a_pReporting);
    }
}

void CKFlashManager::SetInputConfig(uint8_t a_u8Config)
{
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
    int const iSet = pInput ? pInput->GetInputDicoIndex("Flash Manager") : -1;
    // iSet is -1 when there is no input module, so the one test covers both a missing module and
    // an unknown set.
    m_pInputDico = iSet >= 0 ? pInput->GetInputDico(static_cast<uint8_t>(iSet), a_u8Config) : nullptr;
}

CKFlashUI* CKFlashManager::FindInterface(Lt2dMaestro* a_pMaestro) const
{
    // The null test matters: an interface without a Maestro also answers null and would otherwise
    // match.
    for (uint32_t i = 0; a_pMaestro && i < m_u32InterfaceCount; ++i)
    {
        if (m_ppInterfaces[i]->GetMaestro() == a_pMaestro)
        {
            return m_ppInterfaces[i];
        }
    }
    return nullptr;
}

Lt2dMessage* CKFlashManager::HandleMaestroEvent(Lt2dMaestro* a_pMaestro, Lt2dMessage* a_pMessage)
{
    CKFlashManager* pManager = g_pYellowPages ? g_pYellowPages->GetFlashManager() : nullptr;
    if (pManager && a_pMessage && a_pMessage->type == lt2dMessageHostEvent)
    {
        if (CKFlashUI* pInterface = pManager->FindInterface(a_pMaestro))
        {
            // param0 carries the label index. The call just queues the message; its events start
            // later, in ProcessMessageInQueue.
            pInterface->TranslateMessageIn(static_cast<uint32_t>(a_pMessage->param0));
        }
    }
    // The toolkit's default handler gets the message in every case, host events included.
    return Lt2dMessageHandlerDefaultCallBack(a_pMaestro, a_pMessage);
}
