// What the cinematic library's editors share: the filter of methods offered
// to the float delegates of the ramp and noise blocs.
#pragma once

class qIMetaMethod;

// A script method (flag 4) of exactly one native float parameter.
bool qFloatSetterMethodSelector(qIMetaMethod const& a_roMethod);
