// Registers the test classes of qSerialization_testutil.h: included by exactly
// one source file of each program that uses them.
#pragma once

#include "Common/Serialization/qSerialization_testutil.h"

qIMPLEMENT_CLASS(qCSerTestPartBase);
qIMPLEMENT_CLASS(qCSerTestPart);
qIMPLEMENT_CLASS(qCSerTestRoot);
qIMPLEMENT_CLASS(qCSerTestMiddle);
qIMPLEMENT_CLASS(qCSerTestLeaf);
qIMPLEMENT_CLASS(qCSerTestNest);
qIMPLEMENT_CLASS(qCSerTestQueuer);
qIMPLEMENT_CLASS(qCSerTestRenamed);
qIMPLEMENT_CLASS(qISerTestAbstract);
qIMPLEMENT_CLASS(qCSerTestPlain);
qIMPLEMENT_CLASS(qCSerTestValues);
qIMPLEMENT_CLASS(qCSerTestRecordA);
qIMPLEMENT_CLASS(qCSerTestRecordBase);
qIMPLEMENT_CLASS(qCSerTestRecordB);
qIMPLEMENT_CLASS(qCSerTestRecordC);
qIMPLEMENT_CLASS(qCSerTestFieldsHolder);
