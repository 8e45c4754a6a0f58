// The container: its two scenes, navigation between buttons, box and file part.
#include "K/KModules/KGL/2d/CContainer2d.h"

#include <cstdlib>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKButton2d.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"

// Groups 2D nodes in two scenes, buttons in m_pButtons and the rest in m_pOthers, and sends each
// call to the right one; either may be absent, and the calls then answer null, zero, false or
// c_uNone. Walks over all children go through the buttons first and then the others, while drawing
// goes the other way round. The selected button is not remembered here but found by its node flag,
// and moving the selection starts from that button.
K_REGISTER_CLASS(CContainer2d, 13, CContainer2d::c_uClassID, 1);

CContainer2d::~CContainer2d()
{
    std::free(m_szName);
}

void* CContainer2d::FreeMemory()
{
    IKNode2d::FreeMemory();
    std::free(m_szName);
    // The destructor frees the name again, so the pointer must not keep its old value.
    m_szName = nullptr;
    m_u8ButtonLoop = 0;
    return nullptr;
}

void CContainer2d::SetName(char const* a_szName)
{
    // Null keeps the present name; it does not clear it.
    if (!a_szName)
    {
        return;
    }
    // Copied before the old name is freed, so passing the container's own name works and a refused
    // allocation keeps the old one.
    char* szCopy = strdup(a_szName);
    if (szCopy)
    {
        std::free(m_szName);
        m_szName = szCopy;
    }
}

int CContainer2d::RecursiveRegistration(ESerializationType a_eType)
{
    // For these three types nothing is registered, neither the container nor its scenes, and the
    // call still counts as a success.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    // Without the yellow pages or a saving interface the container itself is skipped, but its
    // scenes are still visited.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    if (m_pButtons)
    {
        m_pButtons->RecursiveRegistration(a_eType);
    }
    if (m_pOthers)
    {
        m_pOthers->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CContainer2d::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int16_t i16Length = 0;
    // The length is checked against the bytes left before anything is allocated for it.
    if (IKNode2d::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &i16Length, 2) ||
        (i16Length > 0 && KFileBytesLeft(a_pFile) < i16Length))
    {
        return 0;
    }
    std::free(m_szName);
    m_szName = nullptr;
    // A negative length means no name and leaves the pointer null; zero gives an empty string. A
    // length of 5 allocates 6 bytes, reads 5 and puts the terminator at index 5.
    if (i16Length >= 0)
    {
        m_szName = static_cast<char*>(std::malloc(static_cast<size_t>(i16Length) + 1));
        if (!m_szName || !KFileReadExact(a_pFile, m_szName, static_cast<unsigned>(i16Length)))
        {
            return 0;
        }
        m_szName[i16Length] = 0;
    }
    // Same order as in Save: buttons, others, loop byte. The first failed read stops the rest.
    return KReadTypedReference(a_pFile, m_pButtons, CScene2d::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pOthers, CScene2d::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_u8ButtonLoop, 1)
               ? 1
               : 0;
}

int CContainer2d::Save(IKFile* a_pFile, ESerializationType)
{
    // A missing name is stored with length 0, so it comes back from Load as an empty string and
    // not as null.
    size_t const uLength = m_szName ? std::strlen(m_szName) : 0;
    // 0x7FFF is the largest value the signed 16-bit length can hold; a longer name would be stored
    // with a wrong length. Refused before the first byte is written.
    if (uLength > 0x7FFF)
    {
        return 0;
    }
    int16_t const i16Length = static_cast<int16_t>(uLength);
    return a_pFile->Write(&i16Length, 2) == 2 &&
                   a_pFile->Write(m_szName, static_cast<unsigned>(uLength)) == static_cast<unsigned>(uLength) &&
                   KWriteReference(a_pFile, m_pButtons) && KWriteReference(a_pFile, m_pOthers) &&
                   a_pFile->Write(&m_u8ButtonLoop, 1) == 1
               ? 1
               : 0;
}

void CContainer2d::RecursiveNodeReach(unsigned char a_u8Code, void* a_pData)
{
    if (m_pButtons)
    {
        m_pButtons->RecursiveNodeReach(a_u8Code, a_pData);
    }
    if (m_pOthers)
    {
        m_pOthers->RecursiveNodeReach(a_u8Code, a_pData);
    }
}

unsigned CContainer2d::AddNode(IKNode2d* a_pNode)
{
    // The node's kind picks the scene. A null node is no button, so it is passed on to the other
    // scene.
    if (a_pNode && a_pNode->m_u8Kind == c_u8KindButton)
    {
        if (!m_pButtons)
        {
            return CScene2d::c_uNone;
        }
        // The index counts within the button scene only, not over all children.
        unsigned const uIndex = m_pButtons->AddNode(a_pNode);
        // Select is called on each button as it is added, so adding several moves the selection
        // along.
        if (auto* pButton = dynamic_cast<IKButton2d*>(a_pNode))
        {
            pButton->Select();
        }
        return uIndex;
    }
    return m_pOthers ? m_pOthers->AddNode(a_pNode) : CScene2d::c_uNone;
}

IKNode2d* CContainer2d::RemoveNode(IKNode2d* a_pNode)
{
    // Chooses by kind just as AddNode does, so a node's kind must not change while it is in the
    // container.
    CScene2d* pScene = a_pNode && a_pNode->m_u8Kind == c_u8KindButton ? m_pButtons : m_pOthers;
    return pScene ? pScene->RemoveNode(a_pNode) : nullptr;
}

IKNode2d* CContainer2d::RemoveButton(unsigned a_uIndex)
{
    return m_pButtons ? m_pButtons->RemoveNode(a_uIndex) : nullptr;
}

IKNode2d* CContainer2d::RemoveNonButton(unsigned a_uIndex)
{
    return m_pOthers ? m_pOthers->RemoveNode(a_uIndex) : nullptr;
}

bool CContainer2d::ButtonGoDown(IKButton2d* a_pButton)
{
    return m_pButtons && m_pButtons->NodeGoDown(a_pButton);
}

bool CContainer2d::ButtonGoUp(IKButton2d* a_pButton)
{
    return m_pButtons && m_pButtons->NodeGoUp(a_pButton);
}

bool CContainer2d::NonButtonGoDown(IKNode2d* a_pNode)
{
    return m_pOthers && m_pOthers->NodeGoDown(a_pNode);
}

bool CContainer2d::NonButtonGoUp(IKNode2d* a_pNode)
{
    return m_pOthers && m_pOthers->NodeGoUp(a_pNode);
}

IKNode2d* CContainer2d::GetButton(unsigned a_uIndex) const
{
    return m_pButtons ? m_pButtons->GetNode(a_uIndex) : nullptr;
}

IKNode2d* CContainer2d::GetNonButton(unsigned a_uIndex) const
{
    return m_pOthers ? m_pOthers->GetNode(a_uIndex) : nullptr;
}

IKNode2d* CContainer2d::GetNonButton(unsigned a_uIndex, unsigned char a_u8Kind) const
{
    return m_pOthers ? m_pOthers->GetNode(a_uIndex, a_u8Kind) : nullptr;
}

unsigned CContainer2d::ButtonsCount() const
{
    return m_pButtons ? m_pButtons->Count() : 0;
}

unsigned CContainer2d::NonButtonCount() const
{
    return m_pOthers ? m_pOthers->Count() : 0;
}

unsigned CContainer2d::NonButtonCount(unsigned char a_u8Kind) const
{
    return m_pOthers ? m_pOthers->Count(a_u8Kind) : 0;
}

IKNode2d* CContainer2d::GetFirstObject() const
{
    // Starts with the others when the button scene is absent or empty.
    IKNode2d* p = m_pButtons ? m_pButtons->GetRoot() : nullptr;
    return p ? p : m_pOthers ? m_pOthers->GetRoot() : nullptr;
}

IKNode2d* CContainer2d::GetLastObject() const
{
    IKNode2d* p = m_pOthers ? m_pOthers->GetLast() : nullptr;
    return p ? p : m_pButtons ? m_pButtons->GetLast() : nullptr;
}

IKNode2d* CContainer2d::GetNextObject(IKNode2d* a_pNode) const
{
    if (!a_pNode)
    {
        return nullptr;
    }
    // Goes by membership, not kind. With buttons A and B and another node C, the walk gives A, B,
    // C, then null.
    if (m_pButtons && m_pButtons->IsInScene(a_pNode))
    {
        IKNode2d* p = a_pNode->GetNext();
        return p ? p : m_pOthers ? m_pOthers->GetRoot() : nullptr;
    }
    // A node of neither scene ends the walk.
    return m_pOthers && m_pOthers->IsInScene(a_pNode) ? a_pNode->GetNext() : nullptr;
}

IKNode2d* CContainer2d::GetPreviousObject(IKNode2d* a_pNode) const
{
    if (!a_pNode)
    {
        return nullptr;
    }
    // The mirror of GetNextObject: from C back to the last button B, then A, then null.
    if (m_pOthers && m_pOthers->IsInScene(a_pNode))
    {
        IKNode2d* p = a_pNode->GetPrevious();
        return p ? p : m_pButtons ? m_pButtons->GetLast() : nullptr;
    }
    return m_pButtons && m_pButtons->IsInScene(a_pNode) ? a_pNode->GetPrevious() : nullptr;
}

IKButton2d* CContainer2d::GetSelectedButton(int* a_pIndex) const
{
    int i = 0;
    // The first node with the flag wins; the index is its place in the button scene.
    for (IKNode2d* p = m_pButtons ? m_pButtons->GetRoot() : nullptr; p; p = p->GetNext(), ++i)
    {
        if (p->m_u8Flags & c_u8Selected)
        {
            if (a_pIndex)
            {
                *a_pIndex = i;
            }
            return dynamic_cast<IKButton2d*>(p);
        }
    }
    // Written on failure too, so the caller never reads a stale index.
    if (a_pIndex)
    {
        *a_pIndex = -1;
    }
    return nullptr;
}

bool CContainer2d::SelectButton(unsigned a_uIndex)
{
    // The cast passes null through, so a missing button and a node that is no IKButton2d both end
    // in false. Being enabled is not asked here, unlike in MoveSelection.
    auto* pButton = dynamic_cast<IKButton2d*>(GetButton(a_uIndex));
    if (!pButton)
    {
        return false;
    }
    pButton->Select();
    return true;
}

bool CContainer2d::MoveSelection(bool a_bForward)
{
    // Without a selected button there is no place to start from, so nothing is chosen.
    IKButton2d* pSelected = GetSelectedButton();
    if (!pSelected || !m_pButtons)
    {
        return false;
    }
    auto const step = [a_bForward](IKNode2d* a_p) { return a_bForward ? a_p->GetNext() : a_p->GetPrevious(); };
    IKNode2d* const pWrap = a_bForward ? m_pButtons->GetRoot() : m_pButtons->GetLast();
    IKNode2d* pCandidate = step(pSelected);
    // Counts jumps to the other end. With a single button the first jump lands on that button
    // itself: if enabled it is selected again and the result is true; if disabled, a second jump
    // would follow, and the count stops it.
    int iWraps = 0;
    if (!pCandidate)
    {
        if (!IsButtonLoop())
        {
            return false;
        }
        pCandidate = pWrap;
        ++iWraps;
    }
    for (;;)
    {
        if (pCandidate->IsEnabled())
        {
            if (auto* pButton = dynamic_cast<IKButton2d*>(pCandidate))
            {
                pButton->Select();
                return true;
            }
        }
        IKNode2d* pNext = step(pCandidate);
        // Back at the start with no other button to take. With buttons 0, 1, 2 and 2 selected,
        // going forward wraps to 0; if 0 and 1 are disabled, the next step is 2 and the selection
        // stays.
        if (pNext == pSelected)
        {
            return false;
        }
        if (!pNext)
        {
            // A second wrap: the selected button itself cannot be chosen (loaded
            // selected but disabled), so the walk would never end.
            if (!IsButtonLoop() || ++iWraps > 1)
            {
                return false;
            }
            pNext = pWrap;
        }
        pCandidate = pNext;
    }
}

bool CContainer2d::NextButton()
{
    return MoveSelection(true);
}

bool CContainer2d::PreviousButton()
{
    return MoveSelection(false);
}

bool CContainer2d::HideButtons()
{
    return m_pButtons && m_pButtons->HideAll();
}

bool CContainer2d::HideNonButtons()
{
    return m_pOthers && m_pOthers->HideAll();
}

bool CContainer2d::HideAll()
{
    // Kept in a variable so that the others are hidden even when this fails; a plain && of the two
    // calls could skip them. The result is false if either scene is absent.
    bool const bButtons = HideButtons();
    return HideNonButtons() && bButtons;
}

bool CContainer2d::ShowButtons()
{
    return m_pButtons && m_pButtons->ShowAll();
}

bool CContainer2d::ShowNonButtons()
{
    return m_pOthers && m_pOthers->ShowAll();
}

bool CContainer2d::ShowAll()
{
    // Both scenes are shown whatever the first one answers, as in HideAll.
    bool const bButtons = ShowButtons();
    return ShowNonButtons() && bButtons;
}

void CContainer2d::GetBoundingBox(CBox2D& a_rBox) const
{
    // Starts inside out, so a child's box within 0 to 1 replaces every side: one from 0.2 to 0.4
    // gives exactly 0.2 and 0.4. Without children the caller gets this inverted box back.
    a_rBox = CBox2D{1.0f, 1.0f, 0.0f, 0.0f};
    for (IKNode2d* p = GetFirstObject(); p; p = GetNextObject(p))
    {
        CBox2D box;
        p->GetBoundingBox(box);
        a_rBox.m_fMinX = box.m_fMinX < a_rBox.m_fMinX ? box.m_fMinX : a_rBox.m_fMinX;
        a_rBox.m_fMinY = box.m_fMinY < a_rBox.m_fMinY ? box.m_fMinY : a_rBox.m_fMinY;
        a_rBox.m_fMaxX = box.m_fMaxX > a_rBox.m_fMaxX ? box.m_fMaxX : a_rBox.m_fMaxX;
        a_rBox.m_fMaxY = box.m_fMaxY > a_rBox.m_fMaxY ? box.m_fMaxY : a_rBox.m_fMaxY;
    }
}

void CContainer2d::Scale(CVector2 const& a_rFactor)
{
    // Only the children are scaled; the container's own fields stay as they are.
    for (IKNode2d* p = GetFirstObject(); p; p = GetNextObject(p))
    {
        p->Scale(a_rFactor);
    }
}

void CContainer2d::Render(IKTime* a_pTime)
{
    RenderContainer(a_pTime);
}

bool CContainer2d::RenderContainer(IKTime* a_pTime)
{
    // Tested before the push, so this early return leaves nothing to pop.
    if (!IsEnabled())
    {
        return false;
    }
    Lt2dCTMPush();
    // Other nodes first: buttons cover the texts and pictures of their container.
    bool const bOthers = m_pOthers && m_pOthers->Render(a_pTime);
    // Held apart from the first result, so the buttons are drawn even when the other scene is
    // absent or answers false.
    bool const bButtons = m_pButtons && m_pButtons->Render(a_pTime);
    Lt2dCTMPop();
    // True only if both scenes exist and both report drawing; a container with buttons alone
    // answers false although they were drawn.
    return bOthers && bButtons;
}
