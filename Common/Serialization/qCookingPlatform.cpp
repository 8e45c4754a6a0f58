// Cooking platform labels and their stored form.
#include "Common/Serialization/qCookingPlatform.h"

#include "Common/Serialization/qValueSerialization.h"

namespace
{
// The labels follow the order of EType, because GetLabel uses the enum number as the index: Ps4 is
// 4 and picks the fifth entry.
char const* const c_asSkuTargetLabel[qSCookingPlatform::c_iCount] = {"Win", "Mac",    "Linux", "XOne",
                                                                     "Ps4", "Switch", "Ios",   "Android"};
} // namespace

char const* qSCookingPlatform::GetLabel(EType a_eType)
{
    return c_asSkuTargetLabel[a_eType];
}

bool qSTSerialize<qSCookingPlatform::EType>::Serialize(qISerializer& s, qSCookingPlatform::EType& e, char const* a_szName)
{
    // The number is loaded into a separate int, so e is assigned only once the range check has
    // passed.
    int iValue = e;
    if (s.IsSaving())
        return _qSaveEnumValue(s, iValue, a_szName, 0, qSCookingPlatform::c_iCount);
    if (!_qLoadEnumValue(s, iValue, a_szName, 0, qSCookingPlatform::c_iCount))
        return false;
    e = static_cast<qSCookingPlatform::EType>(iValue);
    return true;
}
