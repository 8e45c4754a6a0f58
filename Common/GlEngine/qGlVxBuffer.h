// The GL buffer record used throughout the back end: one vertex or index
// buffer with its attribute layout, filled statically or streamed per draw,
// and its typed form with a memory copy. Main thread, current context.
#pragma once

#include <new>

#include "Common/Kernel/qString.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/Kernel/qMemory.h"

class qCGlVxBuffer
{
public:
    explicit qCGlVxBuffer(bool a_bDynamic = false, GLenum a_eTarget = GL_ARRAY_BUFFER)
        : m_eTarget(a_eTarget), m_bDynamic(a_bDynamic)
    {
    }
    qCGlVxBuffer(qCGlVxBuffer const&) = delete;
    qCGlVxBuffer& operator=(qCGlVxBuffer const&) = delete;

    bool HasName() const { return m_uName != c_uNoName; }
    void Init();
    void Bind();
    void FreeVRam();                        // deletes the GL buffer
    void HardwareContextLost();             // forgets it: the context took it
    void SetParamId(int a_iLocation) { m_iLocation = a_iLocation; }
    void SetDataType(GLenum a_eType);       // with the component size of the type
    void SetTemporary(bool a_bDynamic);     // a change of usage drops the GL buffer

    // A new store when the size grew (or changed, with the reallocate flag),
    // else a sub-upload of the whole size; the target is unbound after.
    void FillVRamStatic(void const* a_pData, unsigned int a_uBytes);
    // Instanced buffers are orphaned and streamed; the others filled statically.
    void FillVRamRaw(void const* a_pData, unsigned int a_uBytes);
    void FillVRamInstanced(void const* a_pData, unsigned int a_uBytes);
    void OrphanBuffer(unsigned int a_uBytes);

    void BindAndAttribFloatPointer(int a_iComponents, unsigned int a_uOffset);
    void BindAndAttribPointer();            // each consecutive attribute, divisor 1 when instanced
    void UnbindBuffer();
    void UnbindFloatBuffer();

    static constexpr unsigned int c_uNoName = 0xFFFFFFFFu;

    bool m_bBound = false;
    GLenum m_eTarget;
    unsigned int m_uName = c_uNoName;
    unsigned int m_uStride = 0;
    unsigned int m_uAllocatedSize = 0;
    unsigned int m_uFilledSize = 0;
    bool m_bDynamic;
    bool m_bReallocOnAnySizeChange = true;
    qCTString<char> m_sName;
    bool m_bInstanced = false;
    int m_iLocation = -1;
    unsigned int m_uAttribCount = 1;
    unsigned int m_uElementSize = 4;
    GLenum m_eType = GL_FLOAT;
    bool m_bNormalized = false;
    unsigned int m_uComponentSize = 4;
};

template <class T>
class qCTGlVxBuffer : public qCGlVxBuffer
{
public:
    using qCGlVxBuffer::qCGlVxBuffer;
    ~qCTGlVxBuffer() { FreeRam(); }

    // A fresh array of exactly a_uCount default elements (identity matrices,
    // white colours) when the count grew, or changed with the reallocate
    // flag; the count becomes a_uCount either way.
    T* AllocRam(unsigned int a_uCount)
    {
        if ((m_bReallocOnAnySizeChange || a_uCount >= m_uCapacity) && a_uCount != m_uCapacity)
        {
            FreeRam();
            if (a_uCount)
            {
                m_pData = static_cast<T*>(qCBasicAllocator::Allocate(sizeof(T) * a_uCount, alignof(T)));
                for (unsigned int u = 0; u < a_uCount; ++u)
                    new (m_pData + u) T();
            }
            m_uCapacity = a_uCount;
        }
        m_uCount = a_uCount;
        return m_pData;
    }
    void FreeRam()
    {
        if (m_pData)
            qCBasicAllocator::Deallocate(m_pData, sizeof(T) * m_uCapacity, alignof(T));
        m_pData = nullptr;
        m_uCapacity = m_uCount = 0;
    }

    unsigned int m_uCapacity = 0;
    unsigned int m_uCount = 0;
    T* m_pData = nullptr;
};
