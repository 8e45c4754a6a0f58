// The typed parameters of a material definition and the list that owns them:
// one kind per shader parameter class they feed, tied to a uniform by name,
// and the three conversions between a list and a shader parameter set. An
// editor's change of a value tells the list, which tells its owner (the
// definition); the plain setters tell nobody. Main thread only.
#pragma once

#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

// Told when a parameter of a definition's list changed through the editor.
class qIMaterialDefNotifiable
{
public:
    virtual ~qIMaterialDefNotifiable() = default;
    virtual void NotifyParamListChange() = 0;
};

class qCMaterialDefParam : public qISerializable
{
    qDECLARE_CLASS(qCMaterialDefParam, qISerializable, 68684762)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCMaterialDefParam() = default;
    qCMaterialDefParam(qCMaterialDefParam const&) = default;   // the owner too
    ~qCMaterialDefParam() override = default;
    unsigned int GetClassId() const override { return c_uClassId; }
    // Name, comment, override flag; the kinds add their value.
    bool Serialize(qISerializer& a_roSerializer) override;

    void Ui_SetName(qCTString<char> const& a_rsName);   // then the owner is told
    void Ui_SetOverride(bool a_b) { m_bOverride = a_b; }
    void _NotifyParamValueChange();

    qCTString<char> m_sName;
    qCTString<char> m_sComment;
    bool m_bOverride = false;
    qIMaterialDefNotifiable* m_pOwner = nullptr;   // the list; not owned
};

// A kind holding a plain value V; G is what UiGetValue answers.
template <class V, class G>
class qCTMaterialDefParam : public qCMaterialDefParam
{
public:
    G UiGetValue() const { return m_tValue; }
    void UiSetValue(V const& a_rtValue)
    {
        m_tValue = a_rtValue;
        _NotifyParamValueChange();
    }
    V const& GetValue() const { return m_tValue; }
    void SetValue(V const& a_rtValue) { m_tValue = a_rtValue; }

    V m_tValue{};

protected:
    bool _SerializeValue(qISerializer& a_roSerializer);
};

class qCMaterialDefParamFloat : public qCTMaterialDefParam<float, float>
{
    qDECLARE_CLASS(qCMaterialDefParamFloat, qCMaterialDefParam, 68723264)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamFloat2 : public qCTMaterialDefParam<qCVec2, qCVec2 const&>
{
    qDECLARE_CLASS(qCMaterialDefParamFloat2, qCMaterialDefParam, 68724022)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamFloat3 : public qCTMaterialDefParam<qCVec3, qCVec3 const&>
{
    qDECLARE_CLASS(qCMaterialDefParamFloat3, qCMaterialDefParam, 68714723)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamMatrix4 : public qCTMaterialDefParam<qCMatrix4, qCMatrix4 const&>
{
    qDECLARE_CLASS(qCMaterialDefParamMatrix4, qCMaterialDefParam, 210687445)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamColor : public qCTMaterialDefParam<qCColor, qCColor const&>
{
    qDECLARE_CLASS(qCMaterialDefParamColor, qCMaterialDefParam, 85509664)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    qCVec4 GetValue() const { return qCVec4(m_tValue); }
    void SetValue(qCVec4 const& a_v) { m_tValue = qCColor(a_v.m_fX, a_v.m_fY, a_v.m_fZ, a_v.m_fW); }
};

// A kind naming a resource R: the reference is the value, the resource is
// loaded on demand into the reference's own pointer.
template <class R>
class qCTMaterialDefParamResource : public qCMaterialDefParam
{
public:
    qCResourceRef const& UiGetValue() const { return m_rrValue; }
    void UiSetValue(qCResourceRef const& a_roRef)
    {
        m_rrValue = a_roRef;
        _NotifyParamValueChange();
    }
    // Loaded first (default request) when the reference is not empty.
    qCTResourcePtr<R> const& GetValue()
    {
        if (!m_rrValue.IsEmpty())
            m_rrValue.Load(&qCRscRequest::Default);
        return m_rrValue.m_ptrResource;
    }
    // The resource's own reference, or the empty one for null; nobody told.
    void SetValue(qCTResourcePtr<R> const& a_rp)
    {
        if (a_rp.Get())
            m_rrValue = a_rp->ComputeResourceRef();
        else
            m_rrValue = qCTResourceRef<R>();
    }

    qCTResourceRef<R> m_rrValue;

protected:
    bool _SerializeValue(qISerializer& a_roSerializer);
};

class qCMaterialDefParamTexture : public qCTMaterialDefParamResource<qCTexture>
{
    qDECLARE_CLASS(qCMaterialDefParamTexture, qCMaterialDefParam, 75730179)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamCubeMapTexture : public qCTMaterialDefParamResource<qCCubeMapTexture>
{
    qDECLARE_CLASS(qCMaterialDefParamCubeMapTexture, qCMaterialDefParam, 213450311)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
};

class qCMaterialDefParamList : public qISerializable, public qIMaterialDefNotifiable
{
    qDECLARE_CLASS(qCMaterialDefParamList, qISerializable, 210615467)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCMaterialDefParamList() = default;
    qCMaterialDefParamList(qCMaterialDefParamList const&) = delete;
    qCMaterialDefParamList& operator=(qCMaterialDefParamList const&) = delete;
    ~qCMaterialDefParamList() override { CleanAllParams(); }
    unsigned int GetClassId() const override { return c_uClassId; }
    // The owned vector; a load empties the list first, and every loaded
    // parameter is the list's. A failed load leaves the list empty.
    bool Serialize(qISerializer& a_roSerializer) override;

    void CleanAllParams();
    void NotifyParamListChange() override;
    qCMaterialDefParam* _FindParamDef(qCTStr<char> const& a_rsName) const;   // exact name, the first
    // The list appends and owns the parameter.
    void _AddParam(qCMaterialDefParam* a_pParam);
    // The set emptied, then one shader parameter per name, changed mark raised.
    void UpdateToParamSet(qCShaderParamSet& a_roSet) const;
    // The list made afresh from the set's parameters of a known class.
    void UpdateFromParamSet(qCShaderParamSet const& a_roSet, bool a_bShowAll);
    // Values of the set copied into same-named parameters of the same kind.
    void UpdateValuesFromParamSet(qCShaderParamSet const& a_roSet);

    // The kind feeding a shader parameter class (exact class), or null.
    static qIMetaClass const* FindKindOfShaderParam(qIMetaClass const* a_pShaderParamClass);

    qCTVector<qCMaterialDefParam*> m_vpParams;   // owned
    qIMaterialDefNotifiable* m_pOwner = nullptr;  // the definition; not owned
};
