// The clone manager: its clone list and player group from the level, the
// links between clones and their players' frames, the players' switching
// each frame and the group's release.
#include "K/KModules/KGL/Clone/CCloneManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/plcore/LwStream.h"

// Keeps an array of clone pointers and the scene library's player group, pairing clone i with
// player i. Load reads the list, LoadTeam then reads the group and one sphere per pair, and
// LinkClone hangs the player's frames under the clone's frame. Each frame UpdateAndExtract
// switches players by the stamps their clones left and, if at least one is current, queues the
// manager so that Render draws the group. ReleaseTeam undoes the links and has to run while the
// clone array and its count still stand.
K_REGISTER_CLASS(CCloneManager, 13, 3, 1);

// Destroy clears a linked skeleton player's frame field itself: the
// library's setter would destroy the frame's tree from its root, which by
// then is the scene's.
static_assert(sizeof(void*) != 8 || offsetof(LpTeamPlayerRecord, hierarchyFrame) == 232,
              "the player's hierarchy frame field");
static_assert(offsetof(LpTeamShadows, userData) == offsetof(LpTeamShadows, casterCount) + 4,
              "the two words of the game follow the fields the group reads");

// The allocation may fail: GetClone tests the array for null, and Load makes a new one when there
// is none.
CCloneManager::CCloneManager()
    : m_vpClones(static_cast<CNode**>(std::calloc(c_u32InitialCapacity, sizeof(CNode*))))
{
}

CCloneManager::~CCloneManager()
{
    // Destroy leaves the pointer null, which free accepts, so running both is fine.
    std::free(m_vpClones);
}

void CCloneManager::Destroy()
{
    IRendableObject::Destroy();
    // Comes before the array is freed, because ReleaseTeam reaches the clones through GetClone,
    // which needs both array and count.
    ReleaseTeam();
    std::free(m_vpClones);
    m_vpClones = nullptr;
    m_ui32NbClones = 0;
    // With the capacity back at 0, a later Load with clones allocates afresh.
    m_ui32ClonesCapacity = 0;
}

int CCloneManager::RecursiveRegistration(ESerializationType a_eType)
{
    // Only a level registration is passed on to the clones; other types report success and touch
    // nothing.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IRendableObject::RecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_ui32NbClones; ++i)
    {
        if (m_vpClones[i])
        {
            m_vpClones[i]->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CCloneManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    ReleaseTeam();  // a manager loaded again keeps nothing of its last group
    if (IRendableObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // The count stays 0 until the whole list has been read and checked. After a failure GetClone
    // therefore gives null for every index, even if some slots were already written.
    m_ui32NbClones = 0;
    // An empty list ends the manager's data here: neither the extra bytes nor a group is read.
    if (u32Count == 0)
    {
        return 1;
    }
    if (!KFileReadExact(a_pFile, m_aui8Extra, 16) ||
        !KReadTypedReference(a_pFile, m_pLightSet, CLightSet::c_uIdent) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count > m_ui32ClonesCapacity || !m_vpClones)
    {
        // The new array is made before the old one is freed, so a failed allocation leaves array
        // and capacity in step. A count of 40 with a capacity of 64 skips this and reuses the
        // array.
        CNode** ppClones = static_cast<CNode**>(std::calloc(u32Count, sizeof(CNode*)));
        if (!ppClones)
        {
            return 0;
        }
        std::free(m_vpClones);
        m_vpClones = ppClones;
        m_ui32ClonesCapacity = u32Count;
    }
    // References arrive as IKSerializable and have to be converted one by one to CNode, so they go
    // through a scratch array, freed on success and failure alike.
    IKSerializable** ppRead = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
    bool bRead = ppRead && KReadReferences(a_pFile, ppRead, u32Count);
    for (uint32_t i = 0; bRead && i < u32Count; ++i)
    {
        IKSerializable* p = ppRead[i];
        CNode* pClone = KReferenceOfKind<CClone>(p, CClone::c_uIdent);
        if (!pClone)
        {
            pClone = KReferenceOfKind<CAnimatedClone>(p, CAnimatedClone::c_uIdent);
        }
        // Only clones stand for players; any other object is bad data.
        bRead = pClone || !p;
        // A null reference keeps its slot so that later clones still match their player's index:
        // in the list A, null, B, clone B belongs to player 2.
        m_vpClones[i] = pClone;
    }
    std::free(ppRead);
    if (!bRead)
    {
        return 0;
    }
    m_ui32NbClones = u32Count;
    return LoadTeam(a_pFile) ? 1 : 0;
}

bool CCloneManager::LoadTeam(IKFile* a_pFile)
{
    // A file without chunk stream, or missing chunks: a level without player group.
    LwStream* pStream = a_pFile->m_pLwStream;
    if (!pStream || !LwStreamFindChunk(pStream, lwID_TEAMDICTIONARYCHUNK, nullptr, nullptr))
    {
        return true;
    }
    // The group is read against this dictionary, so it comes first. Until m_pTeam is set, each
    // early exit has to destroy it here; from then on ReleaseTeam does.
    LpTeamDictionary* pDictionary = LpTeamDictionaryStreamRead(pStream);
    if (!pDictionary)
    {
        return false;
    }
    if (!LwStreamFindChunk(pStream, lwID_TEAMCHUNK, nullptr, nullptr))
    {
        LpTeamDictionaryDestroy(pDictionary);
        return true;
    }
    LpTeam* pTeam = LpTeamStreamRead(pStream, pDictionary);
    if (!pTeam)
    {
        LpTeamDictionaryDestroy(pDictionary);
        return false;
    }
    m_pTeam = pTeam;
    // The shorter side sets the number of pairs: 10 clones and 12 players give 10 spheres to read,
    // and players 10 and 11 get no clone.
    uint32_t const u32Players = std::min(m_ui32NbClones, LpTeamGetNumberOfPlayers(pTeam));
    for (uint32_t i = 0; i < u32Players; ++i)
    {
        LpTeamPlayer* pPlayer = LpTeamGetPlayer(pTeam, i);
        // Paired players start switched off; UpdateAndExtract turns them on at their first current
        // stamp.
        LpTeamPlayerSetActivity(pPlayer, 0);
        pPlayer->hostWord = 0;
        LwSphere* pSphere = LpTeamPlayerGetBoundingSphere(pPlayer);
        // The sphere is read straight into the player, and LinkClone lends that address to the
        // clone. It is read even for a null slot, or the spheres after it would be misread.
        if (!KFileReadExact(a_pFile, pSphere, sizeof(LwSphere)))
        {
            ReleaseTeam();
            return false;
        }
        LinkClone(i, LpTeamPlayerGetHierarchyFrame(pPlayer), pSphere, pPlayer);
    }
    // A renderer without a light manager lends no lights.
    void* pLights = nullptr;
    void* pAux = nullptr;
    if (g_pLightManager)
    {
        g_pLightManager->GetPersistentLights(&pLights, &pAux);
    }
    LpTeamSetPersistentLights(pTeam, pLights, pAux);
    m_oShadows.userData[0] = 0;
    m_oShadows.userData[1] = 5;
    LpTeamSetShadows(pTeam, &m_oShadows);
    LpTeamUnlock(pTeam);
    return true;
}

void CCloneManager::ReleaseTeam()
{
    if (!m_pTeam)
    {
        return;
    }
    LpTeamLock(m_pTeam, 255);
    uint32_t const u32Players = std::min(m_ui32NbClones, LpTeamGetNumberOfPlayers(m_pTeam));
    for (uint32_t i = 0; i < u32Players; ++i)
    {
        LpTeamPlayer* pPlayer = LpTeamGetPlayer(m_pTeam, i);
        LwFrame* pFrame = LpTeamPlayerGetHierarchyFrame(pPlayer);
        LpHAnimHierarchy* pHierarchy = pFrame ? LpHAnimFrameGetHierarchy(pFrame) : nullptr;
        // For a bare frame this removes the extra frame LinkClone made. For a skeleton it only
        // clears the animation, and the tree is dealt with below.
        UnlinkClone(i, pFrame);
        if (!pHierarchy)
        {
            continue;  // the group destroys the bare frame's tree
        }
        pPlayer->hierarchyFrame = nullptr;
        // The skeleton's tree hangs in the clone's frames: it leaves them and
        // goes, and the clone no longer poses it.
        if (auto* pClone = dynamic_cast<CAnimatedClone*>(GetClone(i)); pClone && pClone->m_pHierarchy == pHierarchy)
        {
            // A clone named in two slots may hold the other slot's skeleton, so it forgets this
            // one only on a match.
            pClone->m_pHierarchy = nullptr;
        }
        LwFrame* pTree = LwFrameGetParent(pFrame) ? LwFrameGetParent(pFrame) : pFrame;
        if (LwFrameGetParent(pTree))
        {
            LwFrameRemoveChild(pTree);
        }
        LwFrameDestroyHierarchy(pTree);
    }
    // The players go with the group: no clone keeps a sphere or a player to
    // test or stamp (every clone slot, a clone may be named twice).
    for (uint32_t i = 0; i < m_ui32NbClones; ++i)
    {
        // CCloneLink is a second base beside the node, so the dynamic cast crosses over to it for
        // both clone kinds and gives null for an empty slot.
        if (auto* pLink = dynamic_cast<CCloneLink*>(GetClone(i)))
        {
            pLink->m_pPlayerSphere = nullptr;
            pLink->m_pPlayer = nullptr;
        }
    }
    LpTeamDictionaryDestroy(LpTeamGetDictionary(m_pTeam));
    // The group must not keep a pointer to the dictionary just destroyed when it is torn down
    // itself.
    LpTeamSetDictionary(m_pTeam, nullptr);
    LpTeamDestroy(m_pTeam);
    m_pTeam = nullptr;
}

CNode* CCloneManager::GetClone(uint32_t a_u32Index) const
{
    // An index past the count, a freed array and an empty slot all give null, so callers need a
    // single test.
    return a_u32Index < m_ui32NbClones && m_vpClones ? m_vpClones[a_u32Index] : nullptr;
}

// The clone's sphere and player are set only after the checks that can return false, so a refused
// link leaves them as they were. LoadTeam ignores the result: a mismatched pair stays unlinked and
// the load goes on.
bool CCloneManager::LinkClone(uint32_t a_u32Index, LwFrame* a_pFrame, LwSphere* a_pSphere, LpTeamPlayer* a_pPlayer)
{
    CNode* pNode = GetClone(a_u32Index);
    if (!pNode || !a_pFrame)
    {
        return false;
    }
    LwFrame* pAttach = nullptr;
    // Whether the player's frame carries a skeleton decides which clone kind the slot must hold:
    // animated with one, static without.
    if (LpHAnimHierarchy* pHierarchy = LpHAnimFrameGetHierarchy(a_pFrame))
    {
        auto* pClone = dynamic_cast<CAnimatedClone*>(pNode);
        // A skeleton at the root of its player's tree hangs under the clone itself.
        pAttach = LwFrameGetParent(a_pFrame) ? LwFrameGetParent(a_pFrame) : a_pFrame;
        if (!pClone)
        {
            return false;
        }
        pClone->m_pPlayerSphere = a_pSphere;
        pClone->m_pPlayer = a_pPlayer;
        pClone->AttachHierarchyToNode(pHierarchy, false, false);
    }
    else
    {
        auto* pClone = dynamic_cast<CClone*>(pNode);
        if (!pClone || !(pAttach = LwFrameCreate()))
        {
            return false;
        }
        // The frame in between gives UnlinkClone something to destroy without touching the
        // player's own. It is in no other tree yet, so a failure has to destroy it here.
        if (!LwFrameAddChild(pAttach, a_pFrame))
        {
            LwFrameDestroy(pAttach);
            return false;
        }
        pClone->m_pPlayerSphere = a_pSphere;
        pClone->m_pPlayer = a_pPlayer;
    }
    // From here on the player's frames follow the clone's, which is how a copy takes its place in
    // the scene.
    LwFrameAddChild(pNode->m_pFrame, pAttach);
    return true;
}

void CCloneManager::UnlinkClone(uint32_t, LwFrame* a_pFrame)
{
    if (!a_pFrame)
    {
        return;
    }
    if (LpHAnimHierarchy* pHierarchy = LpHAnimFrameGetHierarchy(a_pFrame))
    {
        KClearInterpolatorAnimation(pHierarchy->interpolator);
        return;
    }
    // The frame made at the link: the player's own frame is left a root.
    if (LwFrame* pParent = LwFrameGetParent(a_pFrame))
    {
        LwFrameDestroy(pParent);
    }
}

void CCloneManager::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime*)
{
    if (!m_pTeam)
    {
        return;
    }
    LpTeamLock(m_pTeam, 2);
    bool bVisible = false;
    LwUInt32 const u32Players = LpTeamGetNumberOfPlayers(m_pTeam);
    for (LwUInt32 i = 0; i < u32Players; ++i)
    {
        LpTeamPlayer* pPlayer = LpTeamGetPlayer(m_pTeam, i);
        // Only this frame's stamp counts: a player stamped in frame 41 and not again fails the
        // test in frame 42 and is switched off below.
        if (pPlayer->hostWord == g_ui16ThisRenderFrame)
        {
            // Activity is set only when it changes, so a player in view for many frames is
            // switched on once.
            if (!(pPlayer->flags & lpTEAMPLAYERACTIVE))
            {
                LpTeamPlayerSetActivity(pPlayer, 1);
            }
            bVisible = true;
        }
        else if (pPlayer->flags & lpTEAMPLAYERACTIVE)
        {
            LpTeamPlayerSetActivity(pPlayer, 0);
            pPlayer->hostWord = 0;
        }
    }
    LpTeamUnlock(m_pTeam);
    // One entry stands for the whole group, however many players are in view; with none in view
    // nothing is queued.
    if (bVisible && a_ppAccumulators && a_ppAccumulators[6])
    {
        a_ppAccumulators[6]->AddRendableObject(this);
    }
}

void CCloneManager::Render(IKTime*)
{
    if (!g_pRenderer)
    {
        return;
    }
    // Saves the states so that the one set next does not carry over to later draws. The pop runs
    // only after a successful push, which keeps the two balanced.
    bool const bPushed = g_pRenderer->PushRenderStates();
    LwRenderStateSet(static_cast<LwRenderState>(20), reinterpret_cast<void*>(uintptr_t(1)));
    if (m_pTeam)
    {
        LpTeamRender(m_pTeam, 14);
    }
    if (bPushed)
    {
        g_pRenderer->PopRenderStates();
    }
}

bool CCloneManager::CanBeUpdated()
{
    // Without a renderer the answer is true; only the renderer's suspended flag makes it false.
    return !(g_pRenderer && (g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended));
}

// The answer is fixed for the group as a whole and does not look at the players' materials:
// opaque, full alpha, alpha test on.
void CCloneManager::GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                           CMaterial::EBlendMode& a_reBlendMode)
{
    a_rbTranslucent = false;
    a_rucAlpha = 255;
    a_rbAlphaTest = true;
    a_reBlendMode = CMaterial::EBlendMode(1);
}
