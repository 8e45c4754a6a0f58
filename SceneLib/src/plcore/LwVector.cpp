// Vector arithmetic, the vector module's open and close, and the square-root
// tables. Lengths come from the tables so no root or division runs per call.
#include "SceneLib/src/plcore/LwVector.h"

#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"

#include <cmath>
#include <cstring>

// Provides 2D and 3D vector arithmetic, with lengths and normalising built on table-driven roots
// and transforms sent through replaceable function pointers. Tables and pointers live in a globals
// block in the engine record, found through the offset in vectorModule. _lwVectorOpen sets that
// offset, builds the tables and installs the default transforms, so it has to run before any root,
// length, normalise or transform call. The plain componentwise functions use no shared state.
LwInt32 vectorModule = 0;
static LwInt32 s_vectorInstances = 0;

static LwVectorGlobals* VectorGlobals()
{
    return static_cast<LwVectorGlobals*>(_lwEngineGlobals(vectorModule));
}

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules.
static LwUInt32 FloatBits(float value)
{
    LwUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

static float BitsFloat(LwUInt32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The index has 12 bits: the lowest exponent bit, then the top 11 mantissa bits. Each value of
// that exponent bit thus owns 2048 entries.
static constexpr LwUInt32 kTableEntries = 4096;

// x runs over [1, 4) in steps of 0x1000 in its bit pattern; the exponent part of
// the result is put back at lookup, so each entry keeps only what the
// mantissa decides.
// In the library's own arithmetic, single precision throughout: the inverse
// is 1 divided by the single-precision root, each step rounded to float (in
// about a quarter of the entries one unit in the last place off the exactly
// rounded inverse root).
static void BuildTables(LwUInt32* sqrtTable, LwUInt32* invTable)
{
    // 1.0f has an odd biased exponent, so the lowest exponent bit is set and [1, 2) fills the
    // upper half of each table.
    LwUInt32 bits = FloatBits(1.0f);
    for (LwUInt32 i = 0; i < 2048; ++i, bits += 0x1000)
    {
        float x = BitsFloat(bits);
        // The constants taken off are what the lookups add back for an x in this range. For x = 1
        // the entry is 0x3F800000 - 0x1FC00000 = 0x1FC00000. They must change together with the
        // masks in _lwSqrt and _lwInvSqrt.
        sqrtTable[2048 + i] = FloatBits(std::sqrt(x)) - 0x1FC00000u;
        invTable[2048 + i] = FloatBits(1.0f / std::sqrt(x)) - 0x20000000u;
    }
    // bits carries on from the first loop and starts at 2.0f. The exponent is even here, so the
    // entries go to the lower half and the two constants swap places.
    for (LwUInt32 i = 0; i < 2048; ++i, bits += 0x1000)
    {
        float x = BitsFloat(bits);
        sqrtTable[i] = FloatBits(std::sqrt(x)) - 0x20000000u;
        invTable[i] = FloatBits(1.0f / std::sqrt(x)) - 0x1FC00000u;
    }
}

float _lwSqrt(float value)
{
    LwUInt32 b = FloatBits(value);
    // The tables have no entry for zero: a lookup would use entry 0 and return a tiny nonzero
    // number.
    if ((b & 0x7FFFFFFFu) == 0)   // negative zero is zero too
        return 0.0f;
    // Adds half a table step, so the index rounds to the nearest entry. A carry out of the
    // mantissa is harmless, since index and exponent are both taken from c.
    LwUInt32 c = b + 0x800;
    LwUInt32 index = (c >> 12) & 0xFFF;
    // The shift halves the exponent. For 4.0f the index is 2048 and the sum 0x1FC00000 +
    // 0x20400000 = 0x40000000, which is 2.0f. The sign bit falls outside both masks, so a negative
    // value yields the root of its magnitude.
    return BitsFloat(VectorGlobals()->m_pSqrtTable[index] + ((c >> 1) & 0x3FC00000u));
}

float _lwInvSqrt(float value)
{
    LwUInt32 b = FloatBits(value);
    // Here a lookup of zero would give a huge number. Returning 0 makes the normalisers scale a
    // zero vector to zero.
    if ((b & 0x7FFFFFFFu) == 0)
        return 0.0f;
    LwUInt32 c = b + 0x800;
    LwUInt32 index = (c >> 12) & 0xFFF;
    // Inverting the halved exponent negates it. For 4.0f the sum is 0x1F800000 + 0x1F800000 =
    // 0x3F000000, which is 0.5f.
    return BitsFloat(VectorGlobals()->m_pInvSqrtTable[index] + ((~(c >> 1)) & 0x3FC00000u));
}

// Default transforms: the matrix maps row vectors.
static LwV3d* MultPoint(LwV3d* out, const LwV3d* in, const LwMatrixTag* m)
{
    // A copy, so that out may be the same vector as in.
    LwV3d v = *in;
    out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x + m->pos.x;
    out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y + m->pos.y;
    out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z + m->pos.z;
    return out;
}

// Leaves out pos: directions turn and scale with the matrix but do not move.
static LwV3d* MultVector(LwV3d* out, const LwV3d* in, const LwMatrixTag* m)
{
    LwV3d v = *in;
    out->x = v.x * m->right.x + v.y * m->up.x + v.z * m->at.x;
    out->y = v.x * m->right.y + v.y * m->up.y + v.z * m->at.y;
    out->z = v.x * m->right.z + v.y * m->up.z + v.z * m->at.z;
    return out;
}

static LwV3d* MultPoints(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* m)
{
    // The rows are copied once, so writes through out cannot change the matrix halfway through the
    // loop.
    const LwV3d r = m->right, u = m->up, a = m->at, p = m->pos;
    // out may equal in, but an out that starts at a later element of in would overwrite points not
    // yet read. A count of 0 or less writes nothing.
    for (LwInt32 i = 0; i < count; ++i)
    {
        const LwV3d v = in[i];   // read before writing: out may be in
        out[i] = {v.x * r.x + v.y * u.x + v.z * a.x + p.x, v.x * r.y + v.y * u.y + v.z * a.y + p.y,
                  v.x * r.z + v.y * u.z + v.z * a.z + p.z};
    }
    return out;
}

static LwV3d* MultVectors(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* m)
{
    const LwV3d r = m->right, u = m->up, a = m->at;
    for (LwInt32 i = 0; i < count; ++i)
    {
        const LwV3d v = in[i];
        out[i] = {v.x * r.x + v.y * u.x + v.z * a.x, v.x * r.y + v.y * u.y + v.z * a.y, v.x * r.z + v.y * u.z + v.z * a.z};
    }
    return out;
}

// Sets all four slots on each call: replacing one function and passing null for the others puts
// those others back to their defaults.
LwInt32 _lwVectorSetMultFn(LwVectorMultFn point, LwVectorMultsFn points,
                           LwVectorMultFn direction, LwVectorMultsFn directions)
{
    LwVectorGlobals* g = VectorGlobals();
    g->m_pMultPoint = point ? point : MultPoint;
    g->m_pMultPoints = points ? points : MultPoints;
    g->m_pMultVector = direction ? direction : MultVector;
    g->m_pMultVectors = directions ? directions : MultVectors;
    return 1;
}

void* _lwVectorOpen(void* instance, LwInt32 offset, LwInt32 /*size*/)
{
    // Must be stored first, because VectorGlobals finds the block through it.
    vectorModule = offset;
    LwVectorGlobals* g = VectorGlobals();
    g->m_pSqrtTable = static_cast<LwUInt32*>(LwMalloc(kTableEntries * sizeof(LwUInt32), 0x40401));
    if (!g->m_pSqrtTable)
    {
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(kTableEntries * sizeof(LwUInt32)));
        return nullptr;
    }
    g->m_pInvSqrtTable = static_cast<LwUInt32*>(LwMalloc(kTableEntries * sizeof(LwUInt32), 0x40401));
    if (!g->m_pInvSqrtTable)
    {
        // A failed open gives back the first table, so no half-built pair stays behind; the null
        // result reports the failure.
        LwFree(g->m_pSqrtTable);
        g->m_pSqrtTable = nullptr;
        _lwErrorRecord(E_LW_NOMEM, static_cast<LwInt32>(kTableEntries * sizeof(LwUInt32)));
        return nullptr;
    }
    BuildTables(g->m_pSqrtTable, g->m_pInvSqrtTable);
    // Fills the transform pointers, which the LwV3dTransform functions call without a null check.
    _lwVectorSetMultFn(nullptr, nullptr, nullptr, nullptr);
    ++s_vectorInstances;
    return instance;
}

void* _lwVectorClose(void* instance, LwInt32 /*offset*/, LwInt32 /*size*/)
{
    LwVectorGlobals* g = VectorGlobals();
    LwFree(g->m_pInvSqrtTable);
    LwFree(g->m_pSqrtTable);
    g->m_pInvSqrtTable = nullptr;
    g->m_pSqrtTable = nullptr;
    --s_vectorInstances;
    return instance;
}

// A static object, so the module's id, globals size and open and close functions are handed over
// when it is constructed, with no explicit call here.
static LwEngineModuleProvider s_vectorModule(
    {lwID_VECTORMODULE, static_cast<LwInt32>(sizeof(LwVectorGlobals)), _lwVectorOpen, _lwVectorClose});

LwV3d* LwV3dAssign(LwV3d* out, const LwV3d* a)
{
    *out = *a;
    return out;
}

LwV3d* LwV3dAdd(LwV3d* out, const LwV3d* a, const LwV3d* b)
{
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
    return out;
}

LwV3d* LwV3dSub(LwV3d* out, const LwV3d* a, const LwV3d* b)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
    return out;
}

LwV3d* LwV3dScale(LwV3d* out, const LwV3d* a, float scale)
{
    out->x = a->x * scale;
    out->y = a->y * scale;
    out->z = a->z * scale;
    return out;
}

// Reads out as well as writing it, so out must already hold a value.
LwV3d* LwV3dIncrementScaled(LwV3d* out, const LwV3d* a, float scale)
{
    out->x += a->x * scale;
    out->y += a->y * scale;
    out->z += a->z * scale;
    return out;
}

LwV3d* LwV3dNegate(LwV3d* out, const LwV3d* a)
{
    out->x = -a->x;
    out->y = -a->y;
    out->z = -a->z;
    return out;
}

LwV3d* LwV3dCrossProduct(LwV3d* out, const LwV3d* a, const LwV3d* b)
{
    // x is stored before the next two lines read a->x and b->x, which is why out may be neither
    // operand.
    out->x = a->y * b->z - a->z * b->y;
    out->y = a->z * b->x - a->x * b->z;
    out->z = a->x * b->y - a->y * b->x;
    return out;
}

float LwV3dDotProduct(const LwV3d* a, const LwV3d* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float LwV3dLength(const LwV3d* a)
{
    return _lwSqrt(LwV3dDotProduct(a, a));
}

float LwV3dNormalize(LwV3d* out, const LwV3d* a)
{
    float squared = LwV3dDotProduct(a, a);
    float length = _lwSqrt(squared);
    // Only records the error and carries on: the inverse root is 0 too, so out becomes the zero
    // vector. Components so small that their squares underflow to 0 end up here as well.
    if (!(length > 0.0f))
        _lwErrorRecord(E_LW_ZEROLENGTH);
    LwV3dScale(out, a, _lwInvSqrt(squared));
    return length;
}

LwV3d* _lwV3dNormalize(LwV3d* out, const LwV3d* a)
{
    // A zero vector comes out as zero, with no error recorded.
    return LwV3dScale(out, a, _lwInvSqrt(LwV3dDotProduct(a, a)));
}

LwV3d* LwV3dTransformPoint(LwV3d* out, const LwV3d* in, const LwMatrixTag* matrix)
{
    return VectorGlobals()->m_pMultPoint(out, in, matrix);
}

LwV3d* LwV3dTransformVector(LwV3d* out, const LwV3d* in, const LwMatrixTag* matrix)
{
    return VectorGlobals()->m_pMultVector(out, in, matrix);
}

LwV3d* LwV3dTransformPoints(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* matrix)
{
    return VectorGlobals()->m_pMultPoints(out, in, count, matrix);
}

LwV3d* LwV3dTransformVectors(LwV3d* out, const LwV3d* in, LwInt32 count, const LwMatrixTag* matrix)
{
    return VectorGlobals()->m_pMultVectors(out, in, count, matrix);
}

LwV2d* LwV2dAssign(LwV2d* out, const LwV2d* a)
{
    *out = *a;
    return out;
}

LwV2d* LwV2dAdd(LwV2d* out, const LwV2d* a, const LwV2d* b)
{
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    return out;
}

LwV2d* LwV2dSub(LwV2d* out, const LwV2d* a, const LwV2d* b)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    return out;
}

LwV2d* LwV2dScale(LwV2d* out, const LwV2d* a, float scale)
{
    out->x = a->x * scale;
    out->y = a->y * scale;
    return out;
}

float LwV2dDotProduct(const LwV2d* a, const LwV2d* b)
{
    return a->x * b->x + a->y * b->y;
}

float LwV2dLength(const LwV2d* a)
{
    return _lwSqrt(LwV2dDotProduct(a, a));
}

float LwV2dNormalize(LwV2d* out, const LwV2d* a)
{
    // Taken before out is written, so out may be a.
    float squared = LwV2dDotProduct(a, a);
    float length = _lwSqrt(squared);
    if (!(length > 0.0f))
        _lwErrorRecord(E_LW_ZEROLENGTH);
    LwV2dScale(out, a, _lwInvSqrt(squared));
    return length;
}

LwV2d* LwV2dPerp(LwV2d* out, const LwV2d* a)
{
    // Overwrites x before the next line reads a->x, so out cannot be a.
    out->x = -a->y;
    out->y = a->x;
    return out;
}

LwV2d* LwV2dLineNormal(LwV2d* out, const LwV2d* a, const LwV2d* b)
{
    // Built in a local, so out may be a or b. Two equal points give the zero vector.
    LwV2d n = {a->y - b->y, b->x - a->x};
    return LwV2dScale(out, &n, _lwInvSqrt(LwV2dDotProduct(&n, &n)));
}
