// The anim-node base: components that contribute a node of an entity's
// animation tree answer it through GrabAnimNode and can be made dormant by
// the component above them. The settings base adds nothing to the stored form.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qIAnimNode;

class qIEntityCpntAnimNodeSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qIEntityCpntAnimNodeSettings, qIEntityCpntSettings, 262770537)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    int GetPriority() const override { return 1050; }
};

class qIEntityCpntAnimNode : public qIEntityCpnt
{
    qDECLARE_CLASS(qIEntityCpntAnimNode, qIEntityCpnt, 262770535)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qIEntityCpntAnimNode(qIEntityCpntAnimNodeSettings const& a_roSettings) : qIEntityCpnt(a_roSettings) {}

    virtual qIAnimNode& GrabAnimNode() = 0;         // owned by the component, lives as long
    virtual void GoDormant(bool a_bDormant) { m_bDormant = a_bDormant; }

    bool m_bDormant = false;
};
