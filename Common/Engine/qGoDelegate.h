// Reflected delegates: a method of another game object (or of one of its
// sub-objects) named by the target's name, the method's member id and an
// optional sub-object id, resolved while the holder is registered and invoked
// through reflection. Nothing is cached but the resolved target; every
// failure is silent at run time and reported by the check. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Reflection/qVariant.h"

class qCGoDelegate;
class qCMetaArgument;
class qIMetaMethod;

// A value prepared for one argument of the delegate's method.
class qCGoDelegateArgument
{
    qDECLARE_VIRTUAL_CLASS(qCGoDelegateArgument, qCNullClass, 8129)

    virtual ~qCGoDelegateArgument() = default;

    // Nothing when it stands for that argument already; else a default value of its type.
    void Setup(qCGoDelegate& a_roDelegate, qCMetaArgument const& a_roArgument);
    // Unsigned char, unsigned short, short, unsigned int, int, bool, float and qCVec3.
    static bool IsValidType(qIMetaType const& a_roType);

    void Ui_SetBool(bool a_b);
    void Ui_SetInt(int a_i);
    void Ui_SetUInt(unsigned int a_u);
    void Ui_SetFloat(float a_f);
    void Ui_SetVec3(qCVec3 const& a_v);
    bool IsBool() const;
    bool IsInt() const;
    bool IsUInt() const;
    bool IsFloat() const;
    bool IsVec3() const;
    bool GetBool() const;                           // false, 0, 0.0 or the zero vector for another type
    int GetInt() const;
    unsigned int GetUInt() const;
    float GetFloat() const;
    qCVec3 GetVec3() const;

    // A format word (written 0, ignored), then the value.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCGoDelegate* m_pDelegate = nullptr;            // not owned
    qCMetaArgument const* m_pArgument = nullptr;
    qCVariant m_oValue;

private:
    template <class T>
    void _Set(T const& a_tValue);
    template <class T>
    T _Get() const;
    bool _Is(unsigned int a_uTypeId) const;
};

class qCGoDelegate : public qIGoPtrOwnerRelay
{
    qDECLARE_VIRTUAL_CLASS(qCGoDelegate, qCNullClass, 8331)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCGoDelegate();
    qCGoDelegate(qCGoDelegate const&) = delete;
    qCGoDelegate& operator=(qCGoDelegate const&) = delete;
    ~qCGoDelegate() override;

    // The holder's life cycle: Initialize from its constructor, Resolve from
    // its registration, Unresolve from its unregistration, Terminate from its destructor.
    void Initialize(qIGoPtrOwner& a_roOwner);       // keeps the target name
    qCGameObject* Resolve();
    void Unresolve();
    void SceneChanged() { m_oTarget.SceneChanged(); }
    void Terminate();

    bool HasValidMethodId() const { return m_uMethodId != 0; }
    static qIMetaMethod* FindMethod(qCTGoPtr<qCGameObject> const& a_roTarget, qISerializable* a_pSubObject,
                                    unsigned int a_uMethodId);
    static qISerializable* FindSubObject(qCTGoPtr<qCGameObject> const& a_roTarget, int a_iId);
    bool CanInvoke() const;
    qIMetaMethod* GetMethod() const;
    // True only when the method ran: reflection refuses arguments that do not
    // match the method, and the result is then untouched.
    bool Invoke(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const;
    bool TryInvoke(qCTBuffer<qCVariant> const& a_aArguments, qCVariant* a_pResult) const;
    void SetupArguments();

    void BuildLabel(qCTString<char>& a_rsOut) const;
    // The target name, '.', then "<None>", the method's clean name or "<not found>".
    void FormatTo(qCTString<char>& a_rsOut) const;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom,
                   qCTStr<char> const& a_rsPrefix) const;

    // Format word 3 (absent in files of format 1.8 and older), method id,
    // sub-object id (format 3 on), target, then an ignored bool (format not 0).
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    // The target resolves through the holder.
    qIGoPtrOwner* GetActualOwner() const override { return m_pOuterOwner; }

    qCGameObject* GetTargetNow() const;             // resolved, else looked up without storing

    unsigned int m_uMethodId = 0;
    qCTGoPtr<qCGameObject> m_oTarget;
    qIGoPtrOwner* m_pOuterOwner = nullptr;          // not owned
    bool m_bResolved = false;
    int m_iSubObjectId = -1;
    qCTVector<qCGoDelegateArgument> m_vArguments;
};

// A delegate's numeric result in the type a test compares: natives of ids 3
// to 9, 15, 16, 22 and 23 convert (bool: not 0); false for any other result.
bool qGoDelegateResultAsDouble(qCVariant const& a_roResult, double& a_rdOut);
