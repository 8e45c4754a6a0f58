// The Flash hot spot: its attachment records, its place on the screen and
// the per-frame showing, moving and hiding of what is attached.
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "SceneLib/src/LwFrame.h"

// Each attachment is a borrowed node with an offset and flags, kept in one growable array for 2D
// nodes and one for 3D nodes. UpdateAttachedObjectPosition collects the scene objects of m_pPlace,
// asks m_pInterface which of them is visible and stores the outcome in m_bOnScreen and
// m_vPosition. Update2dAttachedObject and Update3dAttachedObject only read those two fields, so
// they have to run after it in a frame. Load fills both arrays from the file, and PostLoad then
// puts every node in the hidden state from which the first update starts.
K_REGISTER_CLASS(CFlashHotSpot, 13, 48, 1);

namespace flashhotspot
{
// Allocates the larger array before it touches the old one, so a failed allocation returns false
// with the records and the capacity unchanged. The new capacity must be at least a_u32Count, since
// that many records are copied. A null old array with a count of 0 is accepted, which is how the
// arrays come back after Destroy.
template <class TRecord>
bool Grow(TRecord*& a_rp, uint32_t& a_ru32Capacity, uint32_t a_u32Count, uint32_t a_u32Capacity)
{
    TRecord* pGrown = new (std::nothrow) TRecord[a_u32Capacity];
    if (!pGrown)
    {
        return false;
    }
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        pGrown[i] = a_rp[i];
    }
    delete[] a_rp;
    a_rp = pGrown;
    a_ru32Capacity = a_u32Capacity;
    return true;
}

// Searches backwards, so when a node was attached twice the newest record is the one found. With a
// count of 0 the array is not read and may be null.
template <class TRecord, class TNode>
uint32_t Find(TRecord const* a_p, uint32_t a_u32Count, TNode* a_pNode)
{
    for (uint32_t i = a_u32Count; i-- > 0;)
    {
        if (a_p[i].m_pNode == a_pNode)
        {
            return i;
        }
    }
    return CFlashHotSpot::c_u32NotFound;
}

void SetHidden(CNode* a_pNode, bool a_bHidden)
{
    if (a_bHidden)
    {
        a_pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    else
    {
        a_pNode->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

// A node without a frame is left alone. FrameUpdateObjects comes after the matrix write so that it
// works from the new position.
void PlaceFrame(CNode* a_pNode, float a_fX, float a_fY, float a_fZ)
{
    if (a_pNode->m_pFrame)
    {
        a_pNode->LocalMatrix().pos = LwV3d{a_fX, a_fY, a_fZ};
        FrameUpdateObjects(a_pNode->m_pFrame);
    }
}

// A node that is not a CParticlesNodeFx gives a null reference and is ignored, so the emitter flag
// has no effect on other kinds of node.
void ActivateEmitter(CNode* a_pNode, bool a_bOn)
{
    if (CParticlesNodeFx* pEmitter = KReferenceOfKind<CParticlesNodeFx>(a_pNode, CParticlesNodeFx::c_uIdent))
    {
        pEmitter->ActivateEmitter(a_bOn);
    }
}
}  // namespace flashhotspot

CFlashHotSpot::CFlashHotSpot()
{
    m_p3d = new (std::nothrow) S3dRecord[m_u323dCapacity];
    m_p2d = new (std::nothrow) S2dRecord[m_u322dCapacity];
    m_Objects.reserve(1);
}

CFlashHotSpot::~CFlashHotSpot()
{
    Destroy();
}

// Frees the records but not the nodes, which the hot spot does not own. The capacities keep their
// values while the arrays are null, so code that adds a record must test the pointer as well as
// the count. A second call is harmless, because the pointers are null by then.
void CFlashHotSpot::Destroy()
{
    delete[] m_p3d;
    delete[] m_p2d;
    m_p3d = nullptr;
    m_p2d = nullptr;
    m_u323dCount = m_u322dCount = 0;
    m_Objects.clear();
}

// Registers the hot spot itself first, then the attached nodes and the place. The interface is not
// passed on from here.
int CFlashHotSpot::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    kflash::RegisterForSaving(this, a_eType);
    for (uint32_t i = 0; i < m_u323dCount; ++i)
    {
        m_p3d[i].m_pNode->RecursiveRegistration(a_eType);
    }
    for (uint32_t i = 0; i < m_u322dCount; ++i)
    {
        m_p2d[i].m_pNode->RecursiveRegistration(a_eType);
    }
    if (m_pPlace)
    {
        m_pPlace->RecursiveRegistration(a_eType);
    }
    return 1;
}

// Reads the 2D list, the 3D list, then the references to the place and the interface. Old records
// are dropped first, and a failure at any step leaves both lists empty. Each count is checked
// against the bytes left before it sizes an allocation, in 64 bits because a count of 0x10000001
// times 16 would wrap to 16 in 32 bits.
int CFlashHotSpot::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    // A 2D record takes at least 16 bytes, a 3D one 20.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || uint64_t(u32Count) * 16 > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    // An empty list still gets room for one record, so the first attachment after loading needs no
    // growth.
    m_u322dCapacity = u32Count ? u32Count : 1;
    m_p2d = new (std::nothrow) S2dRecord[m_u322dCapacity];
    if (!m_p2d)
    {
        return 0;
    }
    // The file holds the records from the last index down to 0, so the first one read goes to
    // index u32Count - 1.
    for (uint32_t i = u32Count; i-- > 0;)
    {
        S2dRecord& r = m_p2d[i];
        if (!KReadReferenceOfKind(a_pFile, r.m_pNode, IKNode2d::c_uIdent, true) ||
            !KFileReadExact(a_pFile, &r.m_vOffset, 8) || !KFileReadExact(a_pFile, &r.m_u32Flags, 4))
        {
            Destroy();
            return 0;
        }
    }
    // Set only when every record is filled, so the count does not cover a record without its node.
    m_u322dCount = u32Count;
    // The 20 bytes are 12 of offset, 4 of flags and at least 4 for the node reference.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || uint64_t(u32Count) * 20 > uint64_t(KFileBytesLeft(a_pFile)))
    {
        Destroy();
        return 0;
    }
    m_u323dCapacity = u32Count ? u32Count : 1;
    m_p3d = new (std::nothrow) S3dRecord[m_u323dCapacity];
    if (!m_p3d)
    {
        Destroy();
        return 0;
    }
    for (uint32_t i = u32Count; i-- > 0;)
    {
        S3dRecord& r = m_p3d[i];
        if (!KReadReferenceOfKind(a_pFile, r.m_pNode, CNode::c_uIdent, true) ||
            !KFileReadExact(a_pFile, &r.m_vOffset, 12) || !KFileReadExact(a_pFile, &r.m_u32Flags, 4))
        {
            Destroy();
            return 0;
        }
    }
    m_u323dCount = u32Count;
    if (!KReadTypedReference(a_pFile, m_pPlace, IKFlashObject::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pInterface, CKFlashUI::c_uIdent))
    {
        Destroy();
        return 0;
    }
    m_Objects.clear();
    m_Objects.reserve(1);
    return 1;
}

// Hides every node whatever its flags, so a node with eAttachNoShow also starts out hidden.
// m_bOnScreen starts false to match, until the first position update.
int CFlashHotSpot::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    for (uint32_t i = 0; i < m_u322dCount; ++i)
    {
        m_p2d[i].m_pNode->Disable();
    }
    for (uint32_t i = 0; i < m_u323dCount; ++i)
    {
        flashhotspot::SetHidden(m_p3d[i].m_pNode, true);
    }
    m_bOnScreen = false;
    m_vPosition = CVector2{};
    return 1;
}

// Rebuilds the list from nothing on each call. Without a place it stays empty, which the callers
// then see as no visible object.
void CFlashHotSpot::RefreshObjects()
{
    m_Objects.clear();
    if (m_pPlace)
    {
        m_pPlace->GetRt2dObject(m_Objects);
    }
}

// The null array test covers the state after Destroy: count 0 and capacity 2 differ, yet there is
// no memory, so Grow makes room for 0 + 2 records. A full array of 2 grows to 4. The same node can
// be attached more than once, as no search is made.
bool CFlashHotSpot::AttachObject(IKNode2d* a_pNode, uint32_t a_u32Flags)
{
    if (!a_pNode || ((m_u322dCount == m_u322dCapacity || !m_p2d) &&
                     !flashhotspot::Grow(m_p2d, m_u322dCapacity, m_u322dCount, m_u322dCount + 2)))
    {
        return false;
    }
    m_p2d[m_u322dCount++] = S2dRecord{a_pNode, CVector2{}, a_u32Flags};
    RefreshObjects();
    CVector2 vPosition;
    GetHotSpotPosition(m_Objects, vPosition);
    a_pNode->SetPos(vPosition);
    // While the interface is missing or not running, the node must not show.
    if (!m_pInterface || !m_pInterface->IsRunning())
    {
        a_pNode->Disable();
    }
    return true;
}

// Works like the 2D overload but leaves the node's hidden flag as it is. The offset starts at its
// default, and depth 0 is used until an update places the node.
bool CFlashHotSpot::AttachObject(CNode* a_pNode, uint32_t a_u32Flags)
{
    if (!a_pNode || ((m_u323dCount == m_u323dCapacity || !m_p3d) &&
                     !flashhotspot::Grow(m_p3d, m_u323dCapacity, m_u323dCount, m_u323dCount + 2)))
    {
        return false;
    }
    m_p3d[m_u323dCount++] = S3dRecord{a_pNode, CVector3{}, a_u32Flags};
    RefreshObjects();
    CVector2 vPosition;
    GetHotSpotPosition(m_Objects, vPosition);
    flashhotspot::PlaceFrame(a_pNode, vPosition.x, vPosition.y, 0.0f);
    return true;
}

void CFlashHotSpot::SetObjectFlags(IKNode2d* a_pNode, uint32_t a_u32Flags)
{
    uint32_t const i = GetObjectIndexInList(a_pNode);
    if (i != c_u32NotFound)
    {
        m_p2d[i].m_u32Flags = a_u32Flags;
    }
}

void CFlashHotSpot::SetObjectFlags(CNode* a_pNode, uint32_t a_u32Flags)
{
    uint32_t const i = GetObjectIndexInList(a_pNode);
    if (i != c_u32NotFound)
    {
        m_p3d[i].m_u32Flags = a_u32Flags;
    }
}

// The last record moves into the gap, so order is not kept and an index obtained earlier may now
// mean another node. With three records, detaching index 0 puts record 2 there. The node keeps its
// current visibility and position, and an unknown node changes nothing.
void CFlashHotSpot::DetachObject(IKNode2d* a_pNode)
{
    uint32_t const i = GetObjectIndexInList(a_pNode);
    if (i != c_u32NotFound)
    {
        m_p2d[i] = m_p2d[--m_u322dCount];
    }
}

void CFlashHotSpot::DetachObject(CNode* a_pNode)
{
    uint32_t const i = GetObjectIndexInList(a_pNode);
    if (i != c_u32NotFound)
    {
        m_p3d[i] = m_p3d[--m_u323dCount];
    }
}

uint32_t CFlashHotSpot::GetObjectIndexInList(IKNode2d* a_pNode) const
{
    return flashhotspot::Find(m_p2d, m_u322dCount, a_pNode);
}

uint32_t CFlashHotSpot::GetObjectIndexInList(CNode* a_pNode) const
{
    return flashhotspot::Find(m_p3d, m_u323dCount, a_pNode);
}

// Goes from the back of the list, so the last visible object wins. Visibility is what the
// interface has recorded, and without an interface the loop ends at once with null.
Lt2dObject* CFlashHotSpot::GetFlashHotSpot(CKFlashObjectList& a_rObjects) const
{
    for (size_t i = a_rObjects.size(); m_pInterface && i-- > 0;)
    {
        if (m_pInterface->IsRt2dObjectVisible(a_rObjects[i]))
        {
            return a_rObjects[i];
        }
    }
    return nullptr;
}

// Writes a_rvOut even when it returns false for a place beyond the margin; only a missing visible
// object leaves it untouched. With a margin of 0.3 both coordinates must lie from -0.3 to 1.3, so
// 1.25 is accepted and 1.35 is not.
bool CFlashHotSpot::GetHotSpotPosition(CKFlashObjectList& a_rObjects, CVector2& a_rvOut) const
{
    Lt2dObject* pObject = GetFlashHotSpot(a_rObjects);
    if (!pObject)
    {
        return false;
    }
    IKFlashObject::GetNormalizedPosition(pObject, a_rvOut);
    return -c_fMargin <= a_rvOut.x && a_rvOut.x <= 1.0f + c_fMargin && -c_fMargin <= a_rvOut.y &&
           a_rvOut.y <= 1.0f + c_fMargin;
}

// Tests visibility alone: a visible object far off the screen does not count as hidden here.
bool CFlashHotSpot::IsHotSpotHidden()
{
    RefreshObjects();
    return GetFlashHotSpot(m_Objects) == nullptr;
}

// Acts on the nodes at once and leaves m_bOnScreen alone, so a later update with the place on the
// screen can show them again.
void CFlashHotSpot::HideHotSpotHierarchy(bool a_bHide)
{
    m_bHidden = a_bHide;
    for (uint32_t i = 0; i < m_u322dCount; ++i)
    {
        if (a_bHide)
        {
            m_p2d[i].m_pNode->Disable();
        }
        else
        {
            m_p2d[i].m_pNode->Enable();
        }
    }
    for (uint32_t i = 0; i < m_u323dCount; ++i)
    {
        flashhotspot::SetHidden(m_p3d[i].m_pNode, a_bHide);
    }
}

void CFlashHotSpot::UpdateAttachedObjectPosition()
{
    RefreshObjects();
    m_bOnScreen = GetHotSpotPosition(m_Objects, m_vPosition);
}

void CFlashHotSpot::Update2dAttachedObject()
{
    for (uint32_t i = 0; i < m_u322dCount; ++i)
    {
        S2dRecord& r = m_p2d[i];
        if (!m_bOnScreen)
        {
            // Without eAttachHideOff the node stays as it was, at its last position.
            if (r.m_u32Flags & eAttachHideOff)
            {
                r.m_pNode->Disable();
            }
            continue;
        }
        if (!(r.m_u32Flags & eAttachNoShow))
        {
            r.m_pNode->Enable();
        }
        // Nodes with eAttachNoShow are moved too, so they are in the right place if other code
        // enables them.
        r.m_pNode->m_vPos = CVector2{m_vPosition.x + r.m_vOffset.x, m_vPosition.y + r.m_vOffset.y};
    }
}

// Besides the position, the flags of the interface passed in can hide the nodes; a null interface
// counts as having no flags set.
void CFlashHotSpot::Update3dAttachedObject(CKFlashUI* a_pInterface)
{
    uint32_t const u32Flags = a_pInterface ? a_pInterface->m_u32Flags : 0;
    bool const bHide = !m_bOnScreen || (u32Flags & (CKFlashUI::eFlagNotDrawn | CKFlashUI::eFlagHotSpotsHidden));
    for (uint32_t i = 0; i < m_u323dCount; ++i)
    {
        S3dRecord& r = m_p3d[i];
        if (bHide)
        {
            if (r.m_u32Flags & eAttachHideOff)
            {
                flashhotspot::SetHidden(r.m_pNode, true);
            }
            // The emitter is switched off even when eAttachHideOff is not set and the node itself
            // stays unhidden.
            if (r.m_u32Flags & eAttachEmitter)
            {
                flashhotspot::ActivateEmitter(r.m_pNode, false);
            }
            continue;
        }
        if (!(r.m_u32Flags & eAttachNoShow))
        {
            flashhotspot::SetHidden(r.m_pNode, false);
        }
        if (r.m_u32Flags & eAttachEmitter)
        {
            flashhotspot::ActivateEmitter(r.m_pNode, true);
        }
        // The place has no depth of its own, so z comes from the offset alone.
        flashhotspot::PlaceFrame(r.m_pNode, m_vPosition.x + r.m_vOffset.x, m_vPosition.y + r.m_vOffset.y,
                                 r.m_vOffset.z);
    }
}
