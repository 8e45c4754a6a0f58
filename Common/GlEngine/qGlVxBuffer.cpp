// The GL buffer record's uploads and attribute bindings.
#include "Common/GlEngine/qGlVxBuffer.h"

// Overwrites m_uName without deleting the buffer it named, so a caller frees the old one first or
// checks HasName(), as FillVRamStatic does both ways.
void qCGlVxBuffer::Init()
{
    GLuint uName = 0;
    g_oGl.GenBuffers(1, &uName);
    m_uName = uName;
}

void qCGlVxBuffer::Bind()
{
    g_oGl.BindBuffer(m_eTarget, m_uName);
    m_bBound = true;
}

void qCGlVxBuffer::FreeVRam()
{
    if (HasName())
    {
        GLuint const uName = m_uName;
        g_oGl.DeleteBuffers(1, &uName);
    }
    // Zeroing the allocated size along with the name makes the next fill of any non-zero size
    // create a new store.
    HardwareContextLost();
}

void qCGlVxBuffer::HardwareContextLost()
{
    m_uName = c_uNoName;
    m_uAllocatedSize = 0;
}

void qCGlVxBuffer::SetDataType(GLenum a_eType)
{
    m_eType = a_eType;
    switch (a_eType)
    {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: m_uComponentSize = 1; break;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: m_uComponentSize = 2; break;
    case GL_FLOAT: m_uComponentSize = 4; break;
    default: break;
    }
}

// The usage hint reaches GL only through BufferData, so the old store has to go before a new hint
// can take effect.
void qCGlVxBuffer::SetTemporary(bool a_bDynamic)
{
    if (a_bDynamic == m_bDynamic)
        return;
    m_bDynamic = a_bDynamic;
    FreeVRam();
}

void qCGlVxBuffer::FillVRamStatic(void const* a_pData, unsigned int a_uBytes)
{
    // With 100 bytes allocated and the flag off, 60 or 100 bytes go to the sub-upload and 140
    // reallocate; with the flag on, 60 reallocates too and only 100 reuses the store.
    if ((m_bReallocOnAnySizeChange || a_uBytes >= m_uAllocatedSize) && a_uBytes != m_uAllocatedSize)
    {
        FreeVRam();
        Init();
        Bind();
        g_oGl.BufferData(m_eTarget, a_uBytes, a_pData, m_bDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        m_uAllocatedSize = a_uBytes;
    }
    else
    {
        // A record without a name has an allocated size of 0, so a fill of 0 bytes lands here and
        // still needs a buffer to bind.
        if (!HasName())
            Init();
        Bind();
        g_oGl.BufferSubData(m_eTarget, 0, a_uBytes, a_pData);
    }
    g_oGl.BindBuffer(m_eTarget, 0);
    m_bBound = false;
    m_uFilledSize = a_uBytes;
}

void qCGlVxBuffer::FillVRamRaw(void const* a_pData, unsigned int a_uBytes)
{
    if (m_bInstanced)
        FillVRamInstanced(a_pData, a_uBytes);
    else
        FillVRamStatic(a_pData, a_uBytes);
}

// Binds nothing itself: both calls act on whatever buffer GL_ARRAY_BUFFER holds, so Bind() comes
// first. The buffer stays bound afterwards and m_uAllocatedSize is not updated, unlike in
// FillVRamStatic.
void qCGlVxBuffer::FillVRamInstanced(void const* a_pData, unsigned int a_uBytes)
{
    OrphanBuffer(a_uBytes);
    g_oGl.BufferSubData(GL_ARRAY_BUFFER, 0, a_uBytes, a_pData);
    m_uFilledSize = a_uBytes;
}

void qCGlVxBuffer::OrphanBuffer(unsigned int a_uBytes)
{
    // A fresh store each time: the GPU may still read the previous one.
    g_oGl.BufferData(GL_ARRAY_BUFFER, a_uBytes, nullptr, GL_STREAM_DRAW);
}

// VertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
// Bind() and SetParamId() with a location of 0 or more come before.
void qCGlVxBuffer::BindAndAttribFloatPointer(int a_iComponents, unsigned int a_uOffset)
{
    GLuint const uLocation = static_cast<GLuint>(m_iLocation);
    g_oGl.VertexAttribPointer(uLocation, a_iComponents, m_eType, m_bNormalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(m_uStride),
                              reinterpret_cast<void const*>(static_cast<uintptr_t>(a_uOffset)));
    g_oGl.EnableVertexAttribArray(uLocation);
}

void qCGlVxBuffer::BindAndAttribPointer()
{
    // Rounded up to whole components. A float matrix held as 4 attributes of 16 bytes gives (16 +
    // 3) / 4 = 4 components, a stride of 64 and offsets 0, 16, 32 and 48.
    GLint const iComponents = static_cast<GLint>((m_uElementSize + m_uComponentSize - 1) / m_uComponentSize);
    for (unsigned int u = 0; u < m_uAttribCount; ++u)
    {
        GLuint const uLocation = static_cast<GLuint>(m_iLocation) + u;
        g_oGl.VertexAttribPointer(uLocation, iComponents, m_eType, m_bNormalized ? GL_TRUE : GL_FALSE,
                                  static_cast<GLsizei>(m_uAttribCount * m_uElementSize),
                                  reinterpret_cast<void const*>(static_cast<uintptr_t>(u * m_uElementSize)));
        if (m_bInstanced)
            g_oGl.VertexAttribDivisor(uLocation, 1);
        g_oGl.EnableVertexAttribArray(uLocation);
    }
}

void qCGlVxBuffer::UnbindBuffer()
{
    m_bBound = false;
    if (m_iLocation >= 0)
        for (unsigned int u = 0; u < m_uAttribCount; ++u)
        {
            GLuint const uLocation = static_cast<GLuint>(m_iLocation) + u;
            g_oGl.DisableVertexAttribArray(uLocation);
            // The divisor belongs to the location, not to the buffer; left at 1, it would make a
            // later per-vertex buffer there advance once per instance.
            if (m_bInstanced)
                g_oGl.VertexAttribDivisor(uLocation, 0);
        }
    g_oGl.BindBuffer(m_eTarget, 0);
    // Forgets the location, so SetParamId() is needed before the next attribute binding.
    m_iLocation = -1;
}

// Undoes a single location and, unlike UnbindBuffer, keeps both m_iLocation and the target's
// binding.
void qCGlVxBuffer::UnbindFloatBuffer()
{
    m_bBound = false;
    if (m_iLocation < 0)
        return;
    GLuint const uLocation = static_cast<GLuint>(m_iLocation);
    g_oGl.DisableVertexAttribArray(uLocation);
    if (m_bInstanced)
        g_oGl.VertexAttribDivisor(uLocation, 0);
}
