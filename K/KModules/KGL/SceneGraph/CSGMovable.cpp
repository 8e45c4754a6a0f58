// The movable's frame, its file form, its registration and the detaching of
// its child frames.
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "SceneLib/src/LwFrame.h"

K_REGISTER_CLASS(CSGMovable, 11, 5, 1);

namespace
{
// What the matrix accessors answer without a frame: an identity, made again
// at every call, so writes through it reach nothing.
LwMatrix& CSGMovableNoFrameMatrix()
{
    thread_local LwMatrix s_m;
    LwMatrixSetIdentity(&s_m);
    return s_m;
}
}  // namespace

CSGMovable::CSGMovable() : m_pFrame(LwFrameCreate()) {}

CSGMovable::~CSGMovable()
{
    if (m_pFrame)
    {
        LwFrameDestroy(m_pFrame);
    }
}

int CSGMovable::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CSGMovable::Save(IKFile* a_pFile, ESerializationType)
{
    if (!m_pFrame)
    {
        return 0;
    }
    LwMatrixOptimize(&m_pFrame->localMatrix, nullptr);
    return a_pFile->Write(&m_pFrame->localMatrix, sizeof(LwMatrix)) == sizeof(LwMatrix) ? 1 : 0;
}

int CSGMovable::Load(IKFile* a_pFile, ESerializationType)
{
    // The matrix as stored, flags and pads included; non-finite rows are
    // carried along like any others.
    if (!m_pFrame || !KFileReadExact(a_pFile, &m_pFrame->localMatrix, sizeof(LwMatrix)))
    {
        return 0;
    }
    m_pFrame->object.internalFlags |= frameSubtreeWorldDirty;
    return 1;
}

void CSGMovable::DestroyMovable()
{
    while (LwFrame* pChild = m_pFrame ? m_pFrame->firstChild : nullptr)
    {
        LwFrameRemoveChild(pChild);
    }
}

LwMatrix& CSGMovable::LocalMatrix()
{
    return m_pFrame ? m_pFrame->localMatrix : CSGMovableNoFrameMatrix();
}

LwMatrix& CSGMovable::WorldMatrix()
{
    return m_pFrame ? m_pFrame->worldMatrix : CSGMovableNoFrameMatrix();
}

LwMatrix const& CSGMovable::LocalMatrix() const
{
    return m_pFrame ? m_pFrame->localMatrix : CSGMovableNoFrameMatrix();
}

LwMatrix const& CSGMovable::WorldMatrix() const
{
    return m_pFrame ? m_pFrame->worldMatrix : CSGMovableNoFrameMatrix();
}
