// Plugs of graph nodes: the typed connection points a node owns in its input
// and output lists, with their shader type names, default-value texts, editor
// colours and panel geometry. A plug never owns its node; the node owns it.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializable.h"

class qI2dGraphNode;

// Editor colours of the plug kinds that the kernel's list lacks.
namespace q2dGraphColors
{
inline constexpr qCColor DarkBlue{0.0f, 0.0f, 0.5f, 1.0f};
inline constexpr qCColor DarkRed{0.5f, 0.0f, 0.0f, 1.0f};
inline constexpr qCColor Orange{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr qCColor Brown{0.5f, 0.25f, 0.0f, 1.0f};
} // namespace q2dGraphColors

class qI2dGraphPlug : public qISerializable
{
    qDECLARE_CLASS(qI2dGraphPlug, qISerializable, 6045)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uIn = 0;
    static constexpr unsigned int c_uOut = 1;

    ~qI2dGraphPlug() override = default;

    // Direction, name, owner, then the comment (minor 1 and later).
    bool Serialize(qISerializer& a_roSerializer) override;

    virtual char const* GetTypeName() const = 0;
    virtual qCTString<char> GetDefaultValueAsString() const = 0;
    virtual qCColor GetColor() const { return qColors::Black; }
    virtual qCVec2 GetBestTangent(qCVec2 const& a_vPoint) const;
    virtual qCVec2 GetBestBorderPosition(qCVec2 const& a_vTarget) const;
    virtual qCVec2 GetPosition() const;
    virtual qCVec2 GetSize() const { return {8.0f, 8.0f}; }

    qCTString<char> const& UiGetName() const { return m_sName; }
    // Letters, digits and '_' only (empty allowed); any other text is ignored.
    void UiSetName(qCTString<char> const& a_rsName);
    qCTString<char> const& UiGetComment() const { return m_sComment; }
    void UiSetComment(qCTString<char> const& a_rsComment) { m_sComment = a_rsComment; }
    // Only shader user parameters ("u_...") are renamed in the editor.
    bool UiIsNameEnabled(void const* a_pSubject) const;

    bool IsInput() const { return m_uDirection == c_uIn; }
    qI2dGraphNode* GetOwner() const { return m_pOwner; }

    unsigned int m_uDirection = c_uIn;
    qCTString<char> m_sName;
    qCTString<char> m_sComment;
    qI2dGraphNode* m_pOwner = nullptr;      // not owned
    bool m_bFlag = true;                    // not stored

protected:
    qI2dGraphPlug() = default;
    qI2dGraphPlug(qI2dGraphPlug const&) = default;
};

// A plug that carries a value of type T for when it is not connected.
template <class T>
class qCT2dGraphPlug : public qI2dGraphPlug
{
public:
    bool Serialize(qISerializer& a_roSerializer) override;

    T m_tDefaultValue{};

protected:
    qCT2dGraphPlug() = default;
    explicit qCT2dGraphPlug(T const& a_tValue) : m_tDefaultValue(a_tValue) {}
    qCT2dGraphPlug(qCT2dGraphPlug const&) = default;
};

#define _q2dDECLARE_PLUG(Class, Id)                                                                              \
    qDECLARE_CLASS(Class, qI2dGraphPlug, Id)                                                                     \
    static void StaticConstructor(qCMetaClass& a_roMetaClass);                                                   \
    unsigned int GetClassId() const override { return c_uClassId; }                                              \
    char const* GetTypeName() const override;                                                                    \
    qCTString<char> GetDefaultValueAsString() const override;                                                    \
    qCColor GetColor() const override;

class qC2dGraphPlugFloat : public qCT2dGraphPlug<float>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugFloat, 5795)
    qC2dGraphPlugFloat() : qCT2dGraphPlug<float>(0.0f) {}
};

class qC2dGraphPlugFloat2 : public qCT2dGraphPlug<qCVec2>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugFloat2, 5796)
};

class qC2dGraphPlugFloat3 : public qCT2dGraphPlug<qCVec3>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugFloat3, 5797)
};

class qC2dGraphPlugColor : public qCT2dGraphPlug<qCColor>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugColor, 5792)
    qC2dGraphPlugColor() : qCT2dGraphPlug<qCColor>(qColors::White) {}
};

class qC2dGraphPlugBool : public qCT2dGraphPlug<bool>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugBool, 5791)
    qC2dGraphPlugBool() : qCT2dGraphPlug<bool>(false) {}
};

class qC2dGraphPlugMatrix4 : public qCT2dGraphPlug<qCMatrix4>
{
    _q2dDECLARE_PLUG(qC2dGraphPlugMatrix4, 210687928)
};

class qCShaderGraphPlugTexture : public qI2dGraphPlug
{
    _q2dDECLARE_PLUG(qCShaderGraphPlugTexture, 5794)
};

class qCShaderGraphPlugCubeMapTexture : public qI2dGraphPlug
{
    _q2dDECLARE_PLUG(qCShaderGraphPlugCubeMapTexture, 213449939)
};

#undef _q2dDECLARE_PLUG

// Nodes and plugs are made through their meta-class, as a loader makes them,
// so that whoever destroys them (qISerializer::_DestroyObject) frees them alike.
template <class T>
T* q2dGraphCreate()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}
