// Elements, doors and the bloc base: how control passes along a scene's
// links and how each node kind joins and leaves the current list.
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

K_REGISTER_CLASS(CKStartDoor, IKCinematicElement::c_uClassType, CKStartDoor::c_uClassID, 1);
K_REGISTER_CLASS(CKEndDoor, IKCinematicElement::c_uClassType, CKEndDoor::c_uClassID, 1);
K_REGISTER_CLASS(CKLogicalAnd, IKCinematicElement::c_uClassType, CKLogicalAnd::c_uClassID, 1);
K_REGISTER_CLASS(CKLogicalOr, IKCinematicElement::c_uClassType, CKLogicalOr::c_uClassID, 1);

namespace
{
void RegisterForSaving(IKSerializable* a_pObject, ESerializationType a_eType)
{
    // Types from eSerializationActivePlayer to eSerializationOptions, both included, register
    // nothing. The test relies on the order of the enum values.
    if (a_eType >= eSerializationActivePlayer && a_eType <= eSerializationOptions)
    {
        return;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}

// One start along a link, within the scene's budget of nested starts.
void StartLinked(CKCinematicScene* a_pScene, IKCinematicElement* a_pTarget, bool a_bPreStart)
{
    // The null test comes first, so an empty link takes nothing from the budget. Once the budget
    // is used up the link is dropped without a word, and each successful EnterNestedStart must be
    // matched by a LeaveNestedStart.
    if (!a_pTarget || !a_pScene->EnterNestedStart())
    {
        return;
    }
    if (a_bPreStart)
    {
        a_pTarget->PreStart();
    }
    a_pTarget->StartElement();
    a_pScene->LeaveNestedStart();
}
}  // namespace

// ---- Element base ---------------------------------------------------------------------

unsigned IKCinematicElement::MessageProc(unsigned short a_usMessage, void*)
{
    // A start for an active element, or an interrupt for an inactive one, changes nothing but
    // still returns 0, as handled. Other messages return 1.
    if (a_usMessage == c_usStart)
    {
        if (!IsActive())
        {
            PreStart();
            StartElement();
        }
        return 0;
    }
    if (a_usMessage == c_usInterrupt)
    {
        if (IsActive())
        {
            InterruptElement();
        }
        return 0;
    }
    return 1;
}

// Searches the scenes for the one whose table holds this element. Without a service the count
// stays 0, so the null list is never read.
CKCinematicScene* IKCinematicElement::LookForScene() const
{
    CKSrvCinematic* pService = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** ppScenes = pService ? pService->GetSceneList(uCount) : nullptr;
    for (unsigned i = 0; i < uCount; ++i)
    {
        if (ppScenes[i] && ppScenes[i]->HasInTable(this))
        {
            return ppScenes[i];
        }
    }
    return nullptr;
}

// Starts the successors first, then interrupts the elements on the interrupt links. Needs both
// eFollowsLinks and a scene; otherwise the element ends with no effect on others.
void IKCinematicElement::FollowLinks(bool a_bPreStart)
{
    if (!(m_u32Flags & eFollowsLinks) || !m_pScene)
    {
        return;
    }
    unsigned uCount = 0;
    IKCinematicElement** ppLinks = m_pScene->GetFirstLinkPointer(uCount, CKCinematicScene::eLinkSuccessor, this);
    for (unsigned i = 0; i < uCount; ++i)
    {
        StartLinked(m_pScene, ppLinks[i], a_bPreStart);
    }
    // The count is written again by this call, so the two loops do not share a length.
    ppLinks = m_pScene->GetFirstLinkPointer(uCount, CKCinematicScene::eLinkInterrupt, this);
    for (unsigned i = 0; i < uCount; ++i)
    {
        // An element stays active until its links have run: interrupts
        // along a cycle share the budget of nested starts.
        if (ppLinks[i] && m_pScene->EnterNestedStart())
        {
            ppLinks[i]->InterruptElement();
            m_pScene->LeaveNestedStart();
        }
    }
}

// Leaves the current list and swaps eActive for ePlayed, so an element is not both at once.
// Callers follow the links before this, while the element still counts as active.
void IKCinematicElement::LeaveAsPlayed()
{
    if (m_pScene)
    {
        m_pScene->RemoveElementFromCurrentList(this);
    }
    m_u32Flags = (m_u32Flags & ~uint32_t(eActive | ePlayed)) | ePlayed;
}

// ---- Doors ----------------------------------------------------------------------------

int IKLogicalDoor::BasicRecursiveRegistration(ESerializationType a_eType)
{
    RegisterForSaving(this, a_eType);
    return 1;
}

int IKLogicalDoor::BasicLoadCinematicElement(IKFile* a_pFile, ESerializationType a_eType)
{
    // Doors keep no actor, and this holds for each type of load.
    m_pActor = nullptr;
    m_u32Flags &= ~uint32_t(eActive);
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Inputs counted before the load must not count towards the newly loaded door.
    m_u32InputCount = 0;
    bool const bOk = KFileReadExact(a_pFile, &m_u32RequiredCount, 4) && KFileReadExact(a_pFile, &m_u16SuccessorStart, 2) &&
                     KFileReadExact(a_pFile, &m_u16InterruptStart, 2) && KFileReadExact(a_pFile, &m_u16LinkCount, 2) &&
                     KFileReadExact(a_pFile, &m_u32Flags, 4) && KReadReference(a_pFile, m_pSpare) &&
                     KReadTypedReference(a_pFile, m_pScene, CKCinematicScene::c_uIdent);
    // Reading the flags overwrote the clearing done above, so eActive is dropped again, also after
    // a failed read. Unlike a bloc, a door keeps the ePlayed bit from the file.
    m_u32Flags &= ~uint32_t(eActive);
    return bOk ? 1 : 0;
}

void CKStartDoor::StartElement()
{
    // Only the successors: the start door never joins the list nor interrupts.
    if (!m_pScene)
    {
        return;
    }
    unsigned uCount = 0;
    IKCinematicElement** ppLinks = m_pScene->GetFirstLinkPointer(uCount, CKCinematicScene::eLinkSuccessor, this);
    for (unsigned i = 0; i < uCount; ++i)
    {
        // Links from the start door run PreStart before StartElement; FollowLinks(false), used at
        // the end of doors and blocs, skips it.
        StartLinked(m_pScene, ppLinks[i], true);
    }
    EndElement();
}

// Each start counts as one input, and only the first joins the list. Three starts leave the count
// at 3 and the door listed once.
void IKCountingDoor::StartElement()
{
    if (m_u32InputCount == 0)
    {
        if (m_pScene)
        {
            m_pScene->AddElementToCurrentList(this);
        }
        m_u32Flags = (m_u32Flags & ~uint32_t(eActive | ePlayed)) | eActive;
    }
    ++m_u32InputCount;
}

void IKCountingDoor::EndElement()
{
    // The count is cleared after the links have run. If it were cleared first, a start coming back
    // along a cycle would leave it at 1 on a door that then goes inactive, and the next start
    // would not rejoin the list.
    FollowLinks(false);
    m_u32InputCount = 0;
    LeaveAsPlayed();
}

// Clears the inputs as well, so the next start counts as the first again; no link is followed.
void IKCountingDoor::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    m_u32InputCount = 0;
}

// ---- Bloc base ------------------------------------------------------------------------

unsigned IKCinematicBloc::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base deals with start and interrupt, and its answer is returned in each case below. The
    // rest only keeps m_i32BlockIndex on the same block while its sequence is edited.
    unsigned const uResult = IKCinematicElement::MessageProc(a_usMessage, a_pData);
    if (a_usMessage < c_usBlockInserted || a_usMessage > c_usBlocksSwapped || !a_pData || m_i32SekensIndex == -1)
    {
        return uResult;
    }
    CKSrvSekensor* pSekensor = g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
    auto const* pEdit = static_cast<SBlockEdit const*>(a_pData);
    // Edits to another sequence do not concern this bloc, and a tie already at -1 has nothing left
    // to follow.
    if (!pSekensor || !pEdit->m_pSekens || pEdit->m_pSekens != pSekensor->GetSekens(m_i32SekensIndex) ||
        m_i32BlockIndex == -1)
    {
        return uResult;
    }
    int32_t const c = pEdit->m_i32C;
    // With the bloc tied to block 5: an insertion at 5 or before gives 6, one at 6 changes
    // nothing. Removing block 2 gives 4, and removing block 5 itself gives -1, which unties the
    // bloc. Swapping 5 and 8 gives 8, whichever of the two is named first.
    switch (a_usMessage)
    {
    case c_usBlockInserted:
        if (c <= m_i32BlockIndex)
        {
            ++m_i32BlockIndex;
        }
        break;
    case c_usBlockRemoved:
        if (c == m_i32BlockIndex)
        {
            m_i32BlockIndex = -1;
        }
        else if (c < m_i32BlockIndex)
        {
            --m_i32BlockIndex;
        }
        break;
    default:
        if (m_i32BlockIndex == c)
        {
            m_i32BlockIndex = pEdit->m_i32D;
        }
        else if (m_i32BlockIndex == pEdit->m_i32D)
        {
            m_i32BlockIndex = c;
        }
        break;
    }
    return uResult;
}

// The actor is registered along with the bloc, since the bloc refers to it in its saved data.
int IKCinematicBloc::BasicRecursiveRegistration(ESerializationType a_eType)
{
    RegisterForSaving(this, a_eType);
    if (m_pActor)
    {
        m_pActor->RecursiveRegistration(a_eType);
    }
    return 1;
}

// Reads the fields in the order BasicSaveCinematicElement writes them, and stops at the first
// failure. Types other than the level one read nothing and succeed.
int IKCinematicBloc::BasicLoadCinematicElement(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = 1;
    if (a_eType == eSerializationLevel)
    {
        bool const bOk =
            KFileReadExact(a_pFile, &m_u16SuccessorStart, 2) && KFileReadExact(a_pFile, &m_u16InterruptStart, 2) &&
            KFileReadExact(a_pFile, &m_u16LinkCount, 2) &&
            KReadTypedReference(a_pFile, m_pActor, CKCinematicSceneData::c_uIdent) && KReadReference(a_pFile, m_pSpare) &&
            KFileReadExact(a_pFile, &m_u32Flags, 4) && KFileReadExact(a_pFile, &m_i32SekensIndex, 4) &&
            KFileReadExact(a_pFile, &m_i32BlockIndex, 4) && KFileReadExact(a_pFile, &m_fBlendDuration, 4) &&
            KReadTypedReference(a_pFile, m_pScene, CKCinematicScene::c_uIdent);
        iResult = bOk ? 1 : 0;
    }
    // Save writes the flags as they stand, so a bloc saved while running would load as running.
    // Both bits are cleared for each type, even after a failed read.
    m_u32Flags &= ~uint32_t(eActive | ePlayed);
    return iResult;
}

// Returns 1 without writing for other types, so a derived Save cannot take 1 to mean that a level
// is being saved.
int IKCinematicBloc::BasicSaveCinematicElement(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool const bOk = a_pFile->Write(&m_u16SuccessorStart, 2) == 2 && a_pFile->Write(&m_u16InterruptStart, 2) == 2 &&
                     a_pFile->Write(&m_u16LinkCount, 2) == 2 &&
                     KWriteReference(a_pFile, m_pActor) &&
                     KWriteReference(a_pFile, m_pSpare) && a_pFile->Write(&m_u32Flags, 4) == 4 &&
                     a_pFile->Write(&m_i32SekensIndex, 4) == 4 && a_pFile->Write(&m_i32BlockIndex, 4) == 4 &&
                     a_pFile->Write(&m_fBlendDuration, 4) == 4 &&
                     KWriteReference(a_pFile, m_pScene);
    return bOk ? 1 : 0;
}

// Interrupts the bloc once the current sequence has reached the block it is tied to. True means
// carry on; after false the bloc has already ended, and the derived UpdateElement must return at
// once. An untied bloc, with -1 in either index, gets true.
bool IKCinematicBloc::BasicUpdateElement()
{
    if (m_i32SekensIndex == -1 || m_i32BlockIndex == -1)
    {
        return true;
    }
    CKSrvSekensor* pSekensor = g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr;
    if (!pSekensor || pSekensor->GetCurrentSekens() != m_i32SekensIndex)
    {
        return true;
    }
    CKSekens const* pSekens = pSekensor->GetSekens(m_i32SekensIndex);
    if (!pSekens || pSekens->GetCurrentBlock() != uint32_t(m_i32BlockIndex))
    {
        return true;
    }
    // A virtual call, so the derived class also shuts down its own effect, sound or sequence.
    InterruptElement();
    return false;
}

void IKCinematicBloc::BasicEndElement()
{
    // Makes a second call harmless: InterruptElement can call this and then EndElement without the
    // links being followed twice.
    if (!IsActive())
    {
        return;
    }
    // The links run while the bloc is still active and listed; only then is it marked played.
    FollowLinks(false);
    LeaveAsPlayed();
}

bool IKCinematicBloc::BasicStartElement()
{
    // Both bits are needed, so ePlayOnce alone lets the first start through.
    if ((m_u32Flags & (ePlayed | ePlayOnce)) == (ePlayed | ePlayOnce))
    {
        EndElement();
        return false;
    }
    if (m_pScene)
    {
        m_pScene->AddElementToCurrentList(this);
    }
    // Clearing ePlayed along with setting eActive makes a replayed bloc count as not yet played
    // until it ends again.
    m_u32Flags = (m_u32Flags & ~uint32_t(eActive | ePlayed)) | eActive;
    return true;
}
