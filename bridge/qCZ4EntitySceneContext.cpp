#include "bridge/qCZ4EntitySceneContext.h"

qIMPLEMENT_CLASS(qCZ4EntitySceneContext);

void qCZ4EntitySceneContext::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.m_pfCopyConstruct = nullptr; }
