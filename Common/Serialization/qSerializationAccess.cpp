// Registration of the binary and tree serialization access interfaces.
#include "Common/Serialization/qSerializationAccess.h"

qIMPLEMENT_CLASS(qIBinarySerializationAccess);
qIMPLEMENT_CLASS(qITreeSerializationAccess);

qIBinarySerializationAccess::~qIBinarySerializationAccess() = default;
qITreeSerializationAccess::~qITreeSerializationAccess() = default;
