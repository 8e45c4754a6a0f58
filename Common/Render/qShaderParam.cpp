// Parameter storage from the general allocator, and the colour forms of the
// vec4 array.
#include "Common/Render/qShaderParam.h"

void* qIShaderParam::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void* qIShaderParam::operator new(size_t a_sSize, std::align_val_t a_eAlign)
{
    return qCBasicAllocator::Allocate(a_sSize, static_cast<size_t>(a_eAlign));
}

void qIShaderParam::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qIShaderParam::operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t a_eAlign)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, static_cast<size_t>(a_eAlign));
}

void qCVec4ArrayShaderParam::SetValueColor(unsigned int a_uIndex, qCColor const& a_roColor)
{
    if (a_uIndex >= GetCapacity())
        return;                             // past the uniform's array: nothing to write to
    m_vtValues[a_uIndex] = qCVec4(a_roColor);
    if (m_uUsed < a_uIndex + 1)
        m_uUsed = a_uIndex + 1;
    m_bModified = true;
}

void qCVec4ArrayShaderParam::SetValueColor(qCTBuffer<qCColor const> const& a_roColors)
{
    const unsigned int uCount = a_roColors.GetLength() < GetCapacity() ? a_roColors.GetLength() : GetCapacity();
    for (unsigned int i = 0; i < uCount; ++i)
        m_vtValues[i] = qCVec4(a_roColors[i]);
    m_uUsed = uCount;
    m_bModified = true;
}

qCColor qCVec4ArrayShaderParam::GetValueColor(unsigned int a_uIndex) const
{
    qCVec4 const& rv = m_vtValues[a_uIndex];
    return qCColor(rv.m_fX, rv.m_fY, rv.m_fZ, rv.m_fW);
}
