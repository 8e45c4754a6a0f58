// The float setter filter.
#include "Common/Cinematic/qCinematicCommon.h"

#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qMetaType.h"

namespace qCinematicCommonLocal
{
constexpr unsigned int c_uNativeFloatId = 15;
} // namespace qCinematicCommonLocal

bool qFloatSetterMethodSelector(qIMetaMethod const& a_roMethod)
{
    if (!a_roMethod.HasFlag(qIMetaItem::c_uFlagOption2) || a_roMethod.GetArgumentsCount() != 1)
        return false;
    // The count test above has to come first, since index 0 exists only when there is an argument.
    // A null type is refused here, not dereferenced.
    qIMetaType const* const pType = a_roMethod.m_vpArguments[0]->m_pType;
    return pType && pType->GetId() == qCinematicCommonLocal::c_uNativeFloatId;
}
