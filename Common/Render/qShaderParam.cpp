// Parameter storage from the general allocator, the registration and stored
// form of the parameter classes, and the colour forms of the vec4 array.
#include "Common/Render/qShaderParam.h"

#include <type_traits>

#include "Common/Math/qMathReflection_local.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Reflection/qMetaClass.h"

// Registers the shader parameter classes and fills their metaclasses with what generic code needs:
// where the value lies in the object and which graph plug stands for it. Loading and saving handle
// the parameter's id, cloning goes through the metaclass, and the new and delete operators share
// one allocator. The colour methods of the vec4 array convert to and from vectors and keep its
// used count and modified flag up to date.
qIMPLEMENT_CLASS(qIShaderParam);
qIMPLEMENT_CLASS(qCFloatShaderParam);
qIMPLEMENT_CLASS(qCIntShaderParam);
qIMPLEMENT_CLASS(qCVec2ShaderParam);
qIMPLEMENT_CLASS(qCVec3ShaderParam);
qIMPLEMENT_CLASS(qCVec4ShaderParam);
qIMPLEMENT_CLASS(qCMatrix4ShaderParam);
qIMPLEMENT_CLASS(qCFloatArrayShaderParam);
qIMPLEMENT_CLASS(qCIntArrayShaderParam);
qIMPLEMENT_CLASS(qCVec2ArrayShaderParam);
qIMPLEMENT_CLASS(qCVec3ArrayShaderParam);
qIMPLEMENT_CLASS(qCVec4ArrayShaderParam);
qIMPLEMENT_CLASS(qCMatrix4ArrayShaderParam);
qIMPLEMENT_CLASS(qCTextureShaderParam);
qIMPLEMENT_CLASS(qCCubeMapTextureShaderParam);
qIMPLEMENT_CLASS(qCTextureArrayShaderParam);

void qIShaderParam::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shaders param"_qs);
    // Serialize tells the older stored form by a minor version of 0, so this number and that test
    // belong together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));   // 1.1: the whole graphics id
}

namespace
{
// The value's byte offset; offsetof is not defined for classes with a base.
template <class P>
unsigned long _qValueOffset()
{
    // Builds a default object just to measure the distance between its start and its value, so P
    // must be default constructible.
    P const o;
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&o.m_tValue) - reinterpret_cast<char const*>(&o));
}

template <class P>
void _qAddValueAttribute(qCMetaClass& a_roMetaClass, unsigned int a_uId)
{
    // The attribute's type is deduced from the member itself, so it follows if the member's type
    // changes.
    _qAddAttribute<std::remove_cvref_t<decltype(P::m_tValue)>>(a_roMetaClass, a_uId, "m_tValue", _qValueOffset<P>(),
                                                                 "Value");
}

// The plug class the pixel-shader graph gives a parameter of that class;
// integers and arrays have none.
template <class Plug>
void _qAttachPlug(qCMetaClass& a_roMetaClass)
{
    qIShaderParam::Set2dGraphPlugType(a_roMetaClass, qCTRegisterClass<Plug>::MetaClass());
}
} // namespace

void qCFloatShaderParam::StaticConstructor(qCMetaClass& a_ro)
{
    _qAddValueAttribute<qCFloatShaderParam>(a_ro, 40152658);
    _qAttachPlug<qC2dGraphPlugFloat>(a_ro);
}
void qCIntShaderParam::StaticConstructor(qCMetaClass& a_ro) { _qAddValueAttribute<qCIntShaderParam>(a_ro, 40152726); }
void qCVec2ShaderParam::StaticConstructor(qCMetaClass& a_ro)
{
    _qAddValueAttribute<qCVec2ShaderParam>(a_ro, 40152724);
    _qAttachPlug<qC2dGraphPlugFloat2>(a_ro);
}
void qCVec3ShaderParam::StaticConstructor(qCMetaClass& a_ro)
{
    _qAddValueAttribute<qCVec3ShaderParam>(a_ro, 40152722);
    _qAttachPlug<qC2dGraphPlugFloat3>(a_ro);
}
// Adds only the plug and, unlike the two- and three-part vectors, no value attribute. In a graph
// the parameter appears as a colour.
void qCVec4ShaderParam::StaticConstructor(qCMetaClass& a_ro) { _qAttachPlug<qC2dGraphPlugColor>(a_ro); }
void qCMatrix4ShaderParam::StaticConstructor(qCMetaClass& a_ro)
{
    _qAddValueAttribute<qCMatrix4ShaderParam>(a_ro, 41876239);
    _qAttachPlug<qC2dGraphPlugMatrix4>(a_ro);
}
void qCTextureShaderParam::StaticConstructor(qCMetaClass& a_ro) { _qAttachPlug<qCShaderGraphPlugTexture>(a_ro); }
void qCCubeMapTextureShaderParam::StaticConstructor(qCMetaClass& a_ro)
{
    _qAttachPlug<qCShaderGraphPlugCubeMapTexture>(a_ro);
}

bool qIShaderParam::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // The loaded version is asked for only when loading. Minor version 0 stored just a name, from
    // which the id is set; saving always takes the last line and writes the whole id.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        qCTString<char> sName;
        if (!a_roSerializer.Serialize(sName, "Name"))
            return false;
        m_oId.SetName(sName);
        return true;
    }
    return m_oId.Serialize(a_roSerializer, "Id");
}

// Copies by the object's own class, not the static type. Returns null when the metaclass is of
// another kind or has no copy constructor, so callers must check.
qIShaderParam* qIShaderParam::CloneParam() const
{
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(GetMetaClass());
    if (!pClass || !pClass->m_pfCopyConstruct)
        return nullptr;
    return static_cast<qIShaderParam*>(pClass->CopyCreateObject(this));
}

void* qIShaderParam::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

// The compiler picks this form for classes aligned more strictly than plain new guarantees.
void* qIShaderParam::operator new(size_t a_sSize, std::align_val_t a_eAlign)
{
    return qCBasicAllocator::Allocate(a_sSize, static_cast<size_t>(a_eAlign));
}

// Size and alignment must equal those given to Allocate, which is why each form of new has its
// matching delete.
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
    // The used count only grows here. With 2 in use, writing index 4 makes it 5, and entries 2 and
    // 3 then count as used with whatever they held.
    if (m_uUsed < a_uIndex + 1)
        m_uUsed = a_uIndex + 1;
    m_bModified = true;
}

void qCVec4ArrayShaderParam::SetValueColor(qCTBuffer<qCColor const> const& a_roColors)
{
    // Colours beyond the capacity are dropped: 10 colours for 8 places fill 8.
    const unsigned int uCount = a_roColors.GetLength() < GetCapacity() ? a_roColors.GetLength() : GetCapacity();
    for (unsigned int i = 0; i < uCount; ++i)
        m_vtValues[i] = qCVec4(a_roColors[i]);
    // Replaces the count, so a shorter list shrinks it and an empty one sets it to 0.
    m_uUsed = uCount;
    m_bModified = true;
}

qCColor qCVec4ArrayShaderParam::GetValueColor(unsigned int a_uIndex) const
{
    // The index is not checked, so it must lie within the array.
    qCVec4 const& rv = m_vtValues[a_uIndex];
    return qCColor(rv.m_fX, rv.m_fY, rv.m_fZ, rv.m_fW);
}

// 2D-graph plug classes -------------------------------------------------------

void qIShaderParam::Set2dGraphPlugType(qIMetaClass& a_roParamClass, qIMetaClass const* a_pPlugClass)
{
    // Removes an earlier entry first, so a second call replaces the plug class and does not leave
    // two under one key.
    a_roParamClass.RemoveUserDataValue(c_u2dGraphPlugUserData);
    a_roParamClass.AddUserData(*new qCTMetaItemUserData<qIMetaClass const*>(c_u2dGraphPlugUserData, a_pPlugClass));
}

qIMetaClass const* qIShaderParam::Get2dGraphPlugType(qIMetaClass const& a_roParamClass)
{
    qIMetaItemUserData const* const pData = a_roParamClass.FindUserData(c_u2dGraphPlugUserData);
    // The cast is unchecked and relies on Set2dGraphPlugType storing exactly this type under the
    // key. Null means the class has no plug.
    return pData ? static_cast<qCTMetaItemUserData<qIMetaClass const*> const*>(pData)->m_tValue : nullptr;
}
