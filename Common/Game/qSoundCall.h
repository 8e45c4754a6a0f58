// Game calls that make sounds and pass messages through space: the sound call
// plays a description at the position its signal carries; the spatialized
// event call sends a message with a radius to every spatialized event
// receiver of the scene, which fires its own signal when the message reaches
// it and passes its filter.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Game/qSoundDesc.h"

class qCSoundCall : public qIGameCall
{
    qDECLARE_CLASS(qCSoundCall, qIGameCall, 206885100)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSoundCall() = default;
    qCSoundCall(qCSoundCall const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;    // the call part, the description nested
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // 2D, or 3D at the signal's position; endless when the description can loop.
    void Call() override;
    void OnGameRegister() override;
    void OnGameUnregister() override;                         // stops both instances, clears the throttle

    qCSoundDesc m_oSound;
    qC3dSoundInstance m_o3dInstance;
    qCSoundInstance m_o2dInstance;
};

class qCSpatiatializedEventReceiverGo : public qCGameObject
{
    qDECLARE_CLASS(qCSpatiatializedEventReceiverGo, qCGameObject, 202310629)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSpatiatializedEventReceiverGo();
    qCSpatiatializedEventReceiverGo(qCSpatiatializedEventReceiverGo const&) = delete;

    // The object, filter, signal, position, radius.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qCVec3 GetInitialPos() const override { return m_v3Pos; }
    void SetInitialPos(qCVec3 const& a_v) override { m_v3Pos = a_v; }

    // Within the sender's range (a point at exactly the range is inside) and
    // through the filter: the signal fires at the sender's position.
    void OnMessage(qCVec3 const& a_vPosition, float a_fRange, qCTStr<char> const& a_rsMessage);

    qCVec3 m_v3Pos = qCVec3::Null;
    float m_fRadius = 1.0f;                                   // drawn only
    qCGameCallSignal m_oSignal;
    qCTString<char> m_sMessageFilter;
};

class qCSpatiatializedEventGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCSpatiatializedEventGameCall, qIGameCall, 202310188)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCSpatiatializedEventGameCall();
    qCSpatiatializedEventGameCall(qCSpatiatializedEventGameCall const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;    // call part, message, radius, force position
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // appends the message
    void Call() override;

    qCTString<char> m_sMessage;
    float m_fRadius = 1.0f;
    qCTGoPtr<qCGameObject> m_pForcePosition;
};
