// The disable-all-lights bloc: hides every visible light of the scene for its
// span and shows those same lights again at its end. Copies member-wise.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Containers/qVector.h"

class qCBaseLightGo;

class qCLightOverrideCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCLightOverrideCineBloc, qIDurationCineBloc, 127232432)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Disable all lights", 1.0

public:
    qCLightOverrideCineBloc() : qIDurationCineBloc(1.0f) {}
    // The bloc's values and the list; the copy belongs to no cinematic yet.
    qCLightOverrideCineBloc(qCLightOverrideCineBloc const& a_roOther);
    unsigned int GetClassId() const override { return c_uClassId; }

    // Lights already hidden are neither listed nor touched; none without a scene.
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;      // the listed ones shown, in list order

    qCTVector<qCBaseLightGo*> m_vpHiddenLights;         // not owned
};
