// Stored forms of the math value types inside object files. Values go one
// after another through the serializer's own value operations, unnamed unless
// the form names them; each form answers false at the first value that fails
// and touches none after it. The name argument is unused where a form says so.
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qRect.h"
#include "Common/Math/qShapes.h"
#include "Common/Math/qSpherical.h"
#include "Common/Math/qTransform.h"
#include "Common/Math/qTriBool.h"
#include "Common/Math/qFloatInterval.h"
#include "Common/Math/qVec3f.h"
#include "Common/Math/qVec4.h"

#include "Common/Serialization/qSerializer.h"

namespace
{
// Floats in order, unnamed.
bool _qSerializeFloats(qISerializer& a_roSerializer, std::initializer_list<float*> a_lpValues)
{
    // The list holds pointers because the same call both saves and loads: the serializer gets each
    // float by reference and, on a load, writes into the object itself. The order of the list is
    // the order in the file, so reordering it makes existing files read into the wrong members.
    for (float* const pf : a_lpValues)
        if (!a_roSerializer.Serialize(*pf, nullptr))
            return false;
    return true;
}
} // namespace

bool qCVec2::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fX, &m_fY});
}

bool qCVec3::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fX, &m_fY, &m_fZ});
}

bool qCVec3f::Serialize(qISerializer& a_roSerializer, char const*)
{
    // The && chain stops at the first value that fails. The names appear in text files, as in
    // "f|m_fX=1". The fourth float, m_fW, is left out, so a load leaves it as it was.
    return a_roSerializer.Serialize(m_fX, "m_fX") && a_roSerializer.Serialize(m_fY, "m_fY")
        && a_roSerializer.Serialize(m_fZ, "m_fZ");
}

bool qCVec4::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fX, &m_fY, &m_fZ, &m_fW});
}

bool qCMatrix4::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Goes row by row, so the element in row r and column c is value number r * 4 + c. The name
    // "value[]" carries no index; position alone tells the elements apart.
    for (auto& raf : m_af)
        for (float& rf : raf)
            if (!a_roSerializer.Serialize(rf, "value[]"))
                return false;
    return true;
}

bool qCQuaternion::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fX, &m_fY, &m_fZ, &m_fW});
}

bool qCTransform::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // Saved as 0. On a load the number read lands in this local and is not looked at, but it must
    // still be read to keep the following values in step. With it the form has 1 + 16 + 4 + 3 = 24
    // values.
    unsigned int uVersion = 0;
    return a_roSerializer.Serialize(uVersion, nullptr) && m_mMatrix.Serialize(a_roSerializer, a_szName)
        && m_qRotation.Serialize(a_roSerializer, a_szName) && m_vVector.Serialize(a_roSerializer, a_szName);
}

bool qCSpherical::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fLongitude, &m_fLatitude, &m_fRadius});
}

bool qCCylindrical::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fLongitude, &m_fHeight, &m_fRadius});
}

bool qCInt2::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_iX, nullptr) && a_roSerializer.Serialize(m_iY, nullptr);
}

bool qCUInt2::Serialize(qISerializer& a_roSerializer, char const*)
{
    return a_roSerializer.Serialize(m_uX, nullptr) && a_roSerializer.Serialize(m_uY, nullptr);
}

bool qCIntRect::Serialize(qISerializer& a_roSerializer, char const*)
{
    // Text files show this as a comment line ahead of the values; in binary files it adds nothing.
    a_roSerializer.AddDebug("typeof(qCIntRect)");
    return m_i2TopLeft.Serialize(a_roSerializer, "TopLeft") && m_i2Size.Serialize(a_roSerializer, "Size");
}

// Stored as signed pairs like qCIntRect (its members are registered with the
// signed pair type): the same four words in binary files, "i" lines in text.
bool qCUIntRect::Serialize(qISerializer& a_roSerializer, char const*)
{
    a_roSerializer.AddDebug("typeof(qCUIntRect)");
    // Works on a signed copy for both directions. A coordinate of 4294967295 is written as -1 and
    // turns back into 4294967295 when converted again. On a save the assignment below just puts
    // back the same value.
    qCInt2 i2TopLeft(m_u2TopLeft);
    if (!i2TopLeft.Serialize(a_roSerializer, "TopLeft"))
        return false;
    // Reached only when both numbers of the pair were read, so a failure inside the pair leaves
    // the member unchanged. If the size fails later, the top left has already been replaced.
    m_u2TopLeft = qCUInt2(i2TopLeft);
    qCInt2 i2Size(m_u2Size);
    if (!i2Size.Serialize(a_roSerializer, "Size"))
        return false;
    m_u2Size = qCUInt2(i2Size);
    return true;
}

bool qCFloatRect::Serialize(qISerializer& a_roSerializer, char const*)
{
    a_roSerializer.AddDebug("typeof(qCFloatRect)");
    return m_v2TopLeft.Serialize(a_roSerializer, "TopLeft") && m_v2Size.Serialize(a_roSerializer, "Size");
}

bool qCTriBool::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // The serializer needs a 32-bit unsigned variable it can write to, so the enum goes through a
    // local and is assigned only after success.
    uint32_t uState = m_eState;
    if (!a_roSerializer.Serialize(uState, a_szName))
        return false;
    m_eState = static_cast<EType>(uState);          // kept as read; IsValidValue tells
    return true;
}

bool qCFloatInterval::Serialize(qISerializer& a_roSerializer, char const*)
{
    return _qSerializeFloats(a_roSerializer, {&m_fMin, &m_fMax});
}

bool qCBox3::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // The name is handed on, but the vectors ignore theirs, so all six floats are stored unnamed.
    return m_v3Min.Serialize(a_roSerializer, a_szName) && m_v3Max.Serialize(a_roSerializer, a_szName);
}

bool qCBox2::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    return m_v2Min.Serialize(a_roSerializer, a_szName) && m_v2Max.Serialize(a_roSerializer, a_szName);
}

bool qCOBox3::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    return m_m4Transform.Serialize(a_roSerializer, a_szName) && m_b3Box.Serialize(a_roSerializer, a_szName);
}

// The squared radius is read as stored, not recomputed from the radius.
bool qCSphere::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    return m_v3Center.Serialize(a_roSerializer, a_szName)
        && _qSerializeFloats(a_roSerializer, {&m_fRadius, &m_fSquareRadius});
}

bool qCCone::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // The floats are read straight into the fields. The limits that reflection applies when height
    // or half angle are set through their attributes play no part here.
    return m_v3Apex.Serialize(a_roSerializer, a_szName) && m_v3At.Serialize(a_roSerializer, a_szName)
        && _qSerializeFloats(a_roSerializer, {&m_fHeight, &m_fHalfAngle});
}

bool qCCylinder::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    return m_v3Center.Serialize(a_roSerializer, a_szName)
        && _qSerializeFloats(a_roSerializer, {&m_fRadius, &m_fTop, &m_fBottom});
}
