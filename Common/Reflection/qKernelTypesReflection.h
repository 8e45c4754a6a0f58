// The kernel's value types as reflection knows them: hash ids, colours,
// unique ids and the two string types, registered under fixed class ids
// (the kernel knows nothing of reflection, so their registrations live here).
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qHash.h"
#include "Common/Kernel/qUniqueId.h"
#include "Common/Reflection/qStringMetaClass.h"

template <> inline constexpr unsigned int qTClassId<qCHashId> = 272726144;
template <> inline constexpr unsigned int qTClassId<qCColor> = 17615398;
template <> inline constexpr unsigned int qTClassId<qCUniqueId> = 17615402;
template <> inline constexpr unsigned int qTClassId<qCTString<char>> = qCStringMetaClass::c_uStringAId;
template <> inline constexpr unsigned int qTClassId<qCTString<wchar_t>> = qCStringMetaClass::c_uStringWId;

template <> void qCTRegisterClass<qCHashId>::InitializeMetaClass();
template <> void qCTRegisterClass<qCColor>::InitializeMetaClass();
template <> void qCTRegisterClass<qCUniqueId>::InitializeMetaClass();
template <> void qCTRegisterClass<qCTString<char>>::InitializeMetaClass();
template <> void qCTRegisterClass<qCTString<wchar_t>>::InitializeMetaClass();

// The four read-only words of a unique id.
extern qIMetaAttribute* g_pUniqueIdVal1MetaField;
extern qIMetaAttribute* g_pUniqueIdVal2MetaField;
extern qIMetaAttribute* g_pUniqueIdVal3MetaField;
extern qIMetaAttribute* g_pUniqueIdVal4MetaField;
