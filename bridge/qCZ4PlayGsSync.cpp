#include "bridge/qCZ4PlayGsSync.h"

#include "Common/Math/qMatrix4.h"
#include "K/KBasic/CMatrix34.h"

void ConvertCMatrix34TooCMatrix4(CMatrix34 const&, qCMatrix4&)
{
}

void qCZ4PlayGsSync::_SynchronizeCamera()
{
}

void qCZ4PlayGsSync::_SynchronizeSceneGraph()
{
}

void qCZ4PlayGsSync::_SynchronizeSceneGraphRec(qI3dGraphNode&, CSGLeaf*, qI3dGraphNode&)
{
}

void qCZ4PlayGsSync::ApplyLightOnNode(CNode&, qCMatrix4 const&)
{
}

void qCZ4PlayGsSync::ApplyLightToGeometry(qCZ4NodeAdditionnalData&, unsigned int, qCMatrix4 const&)
{
}
