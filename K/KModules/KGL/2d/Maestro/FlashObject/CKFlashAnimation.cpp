// The Flash animation: its instances' file part and the operations on the
// Maestro animations the interface bound them to.
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"

#include <cstdio>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "SceneLib/tool/2d/Lt2dObject.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

// An animation is a list of instances, each with an id and a label that Load reads, and with
// animation pointers and a label index that stay at their defaults until they are bound. Scene
// objects are reached through the interface's Maestro, from label index to label to node to scene,
// and ShowAnimation works on that result. Frame and interpolation calls use the bound pointers
// directly and skip instances without one. The two frame queries look at the first instance only,
// while the setters go through all of them.
K_REGISTER_CLASS(CKFlashAnimation, 13, 30, 1);

CKFlashAnimation::CKFlashAnimation()
{
    m_pInstances = new (std::nothrow) SFlashAnimInstanceProp[m_u32Capacity];
}

CKFlashAnimation::~CKFlashAnimation()
{
    Destroy();
}

// m_u32Capacity keeps its value although the array is gone, which is why AddInstance also tests
// the pointer.
void CKFlashAnimation::Destroy()
{
    delete[] m_pInstances;
    m_pInstances = nullptr;
    m_u32Count = 0;
}

int CKFlashAnimation::Save(IKFile* a_pFile, ESerializationType)
{
    return a_pFile->Write(&m_u32Count, 4) == 4 ? 1 : 0;
}

// For types other than eSerializationLevel only the four-byte count is read and dropped, and the
// existing instances stay. Otherwise the base part comes first, then the count, then an id and a
// label for each instance. The count is checked against the bytes left before it sizes the array.
int CKFlashAnimation::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel && IKFlashObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    uint32_t u32Count = 0;
    // Each instance takes at least a byte and a length in type 0.
    if (!KFileReadExact(a_pFile, &u32Count, 4) ||
        (a_eType == eSerializationLevel && uint64_t(u32Count) * 3 > uint64_t(KFileBytesLeft(a_pFile))))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // With a count of 0 the array stays null and the capacity becomes 0; AddInstance copes with
    // both.
    Destroy();
    m_u32Capacity = u32Count;
    if (u32Count)
    {
        m_pInstances = new (std::nothrow) SFlashAnimInstanceProp[u32Count];
        if (!m_pInstances)
        {
            return 0;
        }
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        SFlashAnimInstanceProp& r = m_pInstances[i];
        char szLabel[kflash::c_iNameSize];
        if (!KFileReadExact(a_pFile, &r.m_u8InstanceId, 1) || a_pFile->ReadString(szLabel, sizeof szLabel) == 0)
        {
            Destroy();
            return 0;
        }
        r.m_sLabel = szLabel;
        // The count follows the loop, so it covers just the instances read so far.
        m_u32Count = i + 1;
    }
    return 1;
}

// Grows by a single slot when full, for example from 2 to 3, and moves the whole array. Pointers
// returned by earlier calls are therefore invalid after a growth. When memory runs out the old
// instances remain.
CKFlashAnimation::SFlashAnimInstanceProp* CKFlashAnimation::AddInstance()
{
    if (!m_pInstances || m_u32Count == m_u32Capacity)
    {
        uint32_t const u32Capacity = m_u32Count + 1;
        SFlashAnimInstanceProp* pGrown = new (std::nothrow) SFlashAnimInstanceProp[u32Capacity];
        if (!pGrown)
        {
            return nullptr;
        }
        for (uint32_t i = 0; i < m_u32Count; ++i)
        {
            pGrown[i] = m_pInstances[i];
        }
        delete[] m_pInstances;
        m_pInstances = pGrown;
        m_u32Capacity = u32Capacity;
    }
    // A slot left from spare capacity could hold old values, so it is reset before it is handed
    // out.
    m_pInstances[m_u32Count] = SFlashAnimInstanceProp{};
    return &m_pInstances[m_u32Count++];
}

// Base "Gauge" and id 3 give "Gauge#3". The id is widened to int so that it prints as a number. A
// text too long for a_iSize is cut and still terminated.
void CKFlashAnimation::GetInstanceLabelId(char const* a_szBase, uint8_t a_u8Id, char* a_szOut, int a_iSize)
{
    std::snprintf(a_szOut, static_cast<size_t>(a_iSize), "%s#%i", a_szBase, int(a_u8Id));
}

// Without an instance the id is 255, the same as a new instance's default, so "Gauge" gives
// "Gauge#255".
void CKFlashAnimation::GetInstanceLabelId(char const* a_szBase, char* a_szOut, int a_iSize) const
{
    GetInstanceLabelId(a_szBase, m_u32Count ? m_pInstances[0].m_u8InstanceId : uint8_t(255), a_szOut, a_iSize);
}

// Appends to the list without clearing it, so a caller that reuses one must empty it first.
// Instances whose label or scene is not found are skipped, so positions in the list need not match
// instance indices.
void CKFlashAnimation::GetRt2dObject(CKFlashObjectList& a_rObjects)
{
    Lt2dMaestro* pMaestro = m_pInterface ? m_pInterface->GetMaestro() : nullptr;
    for (uint32_t i = 0; pMaestro && i < m_u32Count; ++i)
    {
        Lt2dStringLabel* pLabel = Lt2dMaestroGetStringLabelByIndex(pMaestro, m_pInstances[i].m_i32LabelIndex);
        if (!pLabel)
        {
            continue;
        }
        // A negative node index means there is no scene to look up.
        int32_t const i32Node = _lt2dStringLabelNode(pLabel);
        if (Lt2dObject* pScene = i32Node >= 0 ? Lt2dMaestroGetAnimSceneByIndex(pMaestro, i32Node) : nullptr)
        {
            a_rObjects.push_back(pScene);
        }
    }
}

void CKFlashAnimation::ShowAnimation(bool a_bShow)
{
    CKFlashObjectList scenes;
    GetRt2dObject(scenes);
    for (Lt2dObject* pScene : scenes)
    {
        Lt2dObjectSetVisible(pScene, a_bShow ? 1 : 0);
    }
}

uint32_t CKFlashAnimation::GetAnimationCurrentFrameIndex() const
{
    Lt2dAnim const* pAnim = m_u32Count ? m_pInstances[0].m_pAnim : nullptr;
    return pAnim ? static_cast<uint32_t>(Lt2dAnimGetPrevFrameIndex(pAnim)) : 0;
}

uint32_t CKFlashAnimation::GetAnimationFrameNb() const
{
    Lt2dAnim const* pAnim = m_u32Count ? m_pInstances[0].m_pAnim : nullptr;
    return pAnim ? static_cast<uint32_t>(Lt2dAnimGetNumberOfKeyFrames(pAnim)) : 0;
}

// Moves each bound animation directly and, with a_bPost, also posts a stop message for the same
// label and frame. The message goes out even for an instance without an animation, as it needs
// only the label index. The frame is not compared with the number of key frames here.
void CKFlashAnimation::SetAnimationCurrentFrameIndex(uint32_t a_u32Frame, bool a_bPost)
{
    Lt2dMaestro* pMaestro = m_pInterface ? m_pInterface->GetMaestro() : nullptr;
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        SFlashAnimInstanceProp& r = m_pInstances[i];
        if (r.m_pAnim)
        {
            Lt2dAnimGotoKeyFrameListByIndex(r.m_pAnim, r.m_pProps, static_cast<LwInt32>(a_u32Frame));
        }
        if (a_bPost && pMaestro)
        {
            Lt2dMessage const message{lt2dMessageStop, r.m_i32LabelIndex, static_cast<LwInt32>(a_u32Frame), -1};
            Lt2dMaestroPostMessages(pMaestro, &message, 1);
        }
    }
}

void CKFlashAnimation::ActivateAnimationInterpolation(bool a_bOn)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_pInstances[i].m_pAnim)
        {
            Lt2dAnimSetInterpolate(m_pInstances[i].m_pAnim, a_bOn ? 1 : 0);
        }
    }
}

// Searches by the id from the file, which is not the array index. The first match wins.
CKFlashAnimation::SFlashAnimInstanceProp* CKFlashAnimation::GetFlashInstanceByInstanceId(uint8_t a_u8Id)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_pInstances[i].m_u8InstanceId == a_u8Id)
        {
            return &m_pInstances[i];
        }
    }
    return nullptr;
}
