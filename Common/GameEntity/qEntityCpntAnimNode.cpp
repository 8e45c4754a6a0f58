// The anim-node bases.
#include "Common/GameEntity/qEntityCpntAnimNode.h"

#include "Common/Engine/qGameAtom.h"

// Registers the anim-node settings and component bases for reflection and bars both from being
// built through it, so instances come only from derived classes that allow construction.
qIMPLEMENT_CLASS(qIEntityCpntAnimNodeSettings);
qIMPLEMENT_CLASS(qIEntityCpntAnimNode);

void qIEntityCpntAnimNodeSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Anim Node"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/animset-16.png"_qs);
    qRefuseReflectedConstruction(a_roMetaClass);
}

void qIEntityCpntAnimNode::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }
