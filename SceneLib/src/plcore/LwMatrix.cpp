// Matrix arithmetic and the matrix module's open and close. The flags are a
// cache of what is known about a matrix; every operation keeps them honest
// so the identity and orthonormal shortcuts stay exact.
#include "SceneLib/src/plcore/LwMatrix.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>

// Keeps the matrix module's globals in the engine record and does 4x3 row-vector arithmetic on
// them. matrixModule is the offset of those globals, so _lwMatrixOpen must run before the calls
// that allocate, multiply or consult tolerances. Constructors such as rotate and transform build a
// second matrix and pass it through Combine, which multiplies into a temporary; translate and
// scale edit the rows in place. The multiply and invert paths choose a shortcut from the flags
// alone, without looking at the numbers, so code that writes rows directly must also correct the
// flags.
LwInt32 matrixModule = 0;
static LwInt32 s_matrixInstances = 0;
static LwInt32 _lwMatrixFreeListBlockSize = 256;
static LwFreeList _lwMatrixFreeList;

static LwMatrixGlobals* MatrixGlobals()
{
    return static_cast<LwMatrixGlobals*>(_lwEngineGlobals(matrixModule));
}

// The matrix's flag and the module's optimization word must both hold the identity bit, so
// clearing it in the module forces full arithmetic even for flagged matrices.
static bool IsIdentity(const LwMatrix* m)
{
    return (m->flags & MatrixGlobals()->m_uOptimizations & lwMATRIXINTERNALIDENTITY) != 0;
}

// Returns true for a bad mode, after recording the error. Callers test this before their first
// write, which is what leaves the matrix untouched on failure; 3 or -1 is refused, 0 to 2 pass.
static bool InvalidCombine(LwInt32 combine)
{
    if (combine >= lwCOMBINEREPLACE && combine <= lwCOMBINEPOSTCONCAT)
        return false;
    _lwErrorRecord(E_LW_BADPARAM, "Invalid combination type");
    return true;
}

static void ResetGlobals(LwMatrixGlobals* g)
{
    g->m_uOptimizations = lwMATRIXINTERNALIDENTITY;
    g->m_pMultiply = _lwMatrixDefaultMultiply;
    // These limits are compared with sums of squares, not with lengths or angles.
    g->m_tolerance = {0.01f, 0.01f, 0.01f};
}

void* _lwMatrixOpen(void* instance, LwInt32 offset, LwInt32 /*size*/)
{
    // The offset has to be stored first, since MatrixGlobals() finds the record through it.
    matrixModule = offset;
    LwMatrixGlobals* g = MatrixGlobals();
    // The block size is read here, so a later LwMatrixSetFreeListCreateParams has no effect on a
    // list already created.
    g->m_pFreeList = LwFreeListCreateAndPreallocateSpace(sizeof(LwMatrix), _lwMatrixFreeListBlockSize, 4, 0,
                                                         &_lwMatrixFreeList, 0x4000D);
    // A null return reports failure before the remaining globals are set or the instance is
    // counted.
    if (!g->m_pFreeList)
        return nullptr;
    ResetGlobals(g);
    ++s_matrixInstances;
    return instance;
}

void* _lwMatrixClose(void* instance, LwInt32 /*offset*/, LwInt32 /*size*/)
{
    LwMatrixGlobals* g = MatrixGlobals();
    if (g->m_pFreeList)
    {
        LwFreeListDestroy(g->m_pFreeList);
        // Cleared so that a second close finds no list to destroy.
        g->m_pFreeList = nullptr;
    }
    --s_matrixInstances;
    return instance;
}

// Static object giving the engine the module id, the number of bytes its globals need and the open
// and close pair.
static LwEngineModuleProvider s_matrixModule(
    {lwID_MATRIXMODULE, static_cast<LwInt32>(sizeof(LwMatrixGlobals)), _lwMatrixOpen, _lwMatrixClose});

LwInt32 LwMatrixSetFreeListCreateParams(LwInt32 entriesPerBlock)
{
    _lwMatrixFreeListBlockSize = entriesPerBlock;
    return 1;
}

// A replacement need write just the four rows: _lwMatrixMultiplyWith sets flags and pads after it
// returns. It is not called when either operand takes the identity shortcut.
LwInt32 _lwMatrixSetMultFn(LwMatrixMultFn function)
{
    MatrixGlobals()->m_pMultiply = function ? function : _lwMatrixDefaultMultiply;
    return 1;
}

// Replaces the whole word rather than adding bits; 0 switches the identity shortcuts off.
LwInt32 _lwMatrixSetOptimizations(LwUInt32 flags)
{
    MatrixGlobals()->m_uOptimizations = flags;
    return 1;
}

LwInt32 LwEngineGetMatrixTolerances(LwMatrixTolerance* tolerance)
{
    *tolerance = MatrixGlobals()->m_tolerance;
    return 1;
}

// Copied into the globals, and used by LwMatrixOptimize when its caller passes null.
LwInt32 LwEngineSetMatrixTolerances(const LwMatrixTolerance* tolerance)
{
    MatrixGlobals()->m_tolerance = *tolerance;
    return 1;
}

// Leaves the flags alone, because callers need different ones: LwMatrixTranslate, for instance,
// goes on to set a position and must not be marked identity.
static void WriteIdentity(LwMatrix* m)
{
    m->right = {1.0f, 0.0f, 0.0f};
    m->up = {0.0f, 1.0f, 0.0f};
    m->at = {0.0f, 0.0f, 1.0f};
    m->pos = {0.0f, 0.0f, 0.0f};
}

LwMatrix* LwMatrixCreate()
{
    auto* m = static_cast<LwMatrix*>(LwFreeListAlloc(MatrixGlobals()->m_pFreeList, 0x3000D));
    if (!m)
        return nullptr;
    WriteIdentity(m);
    // Assigned, not or-ed, as the free list's memory may hold anything in this word.
    m->flags = lwMATRIXTYPEMASK;
    m->pad1 = m->pad2 = m->pad3 = 0;
    return m;
}

// The matrix must have come from LwMatrixCreate, since it goes back to that free list; one on the
// stack must not be passed.
LwInt32 LwMatrixDestroy(LwMatrix* matrix)
{
    LwFreeListFree(MatrixGlobals()->m_pFreeList, matrix);
    return 1;
}

LwMatrix* LwMatrixSetIdentity(LwMatrix* matrix)
{
    WriteIdentity(matrix);
    // Flag bits outside the type mask survive.
    matrix->flags |= lwMATRIXTYPEMASK;
    return matrix;
}

LwMatrix* LwMatrixUpdate(LwMatrix* matrix)
{
    matrix->flags &= ~lwMATRIXTYPEMASK;
    return matrix;
}

// These four return pointers into the record itself. After writing through one, call
// LwMatrixUpdate: a matrix still flagged identity would be skipped by the next multiply, and its
// new position lost.
LwV3d* LwMatrixGetRight(LwMatrix* matrix) { return &matrix->right; }
LwV3d* LwMatrixGetUp(LwMatrix* matrix) { return &matrix->up; }
LwV3d* LwMatrixGetAt(LwMatrix* matrix) { return &matrix->at; }
LwV3d* LwMatrixGetPos(LwMatrix* matrix) { return &matrix->pos; }

LwMatrix* LwMatrixMultiply(LwMatrix* out, const LwMatrix* a, const LwMatrix* b)
{
    return _lwMatrixMultiplyWith(MatrixGlobals(), out, a, b);
}

// Compares by bits because == treats -0.0 and +0.0 as equal, while their patterns differ.
static LwUInt32 RealBits(float value)
{
    LwUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The triple product right . (up x at). Scaling by 2, 3, 4 gives 24; a mirrored set of axes gives
// a negative value.
float _lwMatrixDeterminant(const LwMatrix* m)
{
    return m->right.x * (m->up.y * m->at.z - m->up.z * m->at.y)
         + m->right.y * (m->up.z * m->at.x - m->up.x * m->at.z)
         + m->right.z * (m->up.x * m->at.y - m->up.y * m->at.x);
}

// Cofactor inverse of the rotation part; a determinant of exactly +0.0 uses
// the factor 1 so a degenerate matrix still gives finite numbers.
static void GeneralInverse(LwMatrix* out, const LwMatrix* in)
{
    // out must not be in: r, u, a and p refer to the source and are still read after the first
    // rows of out are written. For a scale of (2, 4, 5) the determinant is 40 and right.x becomes
    // 4 * 5 / 40 = 0.5.
    float det = _lwMatrixDeterminant(in);
    float f = RealBits(det) == 0 ? 1.0f : 1.0f / det;
    const LwV3d& r = in->right;
    const LwV3d& u = in->up;
    const LwV3d& a = in->at;
    out->right.x = (u.y * a.z - u.z * a.y) * f;
    out->right.y = (r.z * a.y - r.y * a.z) * f;
    out->right.z = (r.y * u.z - r.z * u.y) * f;
    out->up.x = (u.z * a.x - u.x * a.z) * f;
    out->up.y = (r.x * a.z - r.z * a.x) * f;
    out->up.z = (r.z * u.x - r.x * u.z) * f;
    out->at.x = (u.x * a.y - u.y * a.x) * f;
    out->at.y = (r.y * a.x - r.x * a.y) * f;
    out->at.z = (r.x * u.y - r.y * u.x) * f;
    const LwV3d& p = in->pos;
    // The inverse must send the old position to the origin, so the new position is minus the old
    // one times the inverted rows just computed.
    out->pos.x = -(p.x * out->right.x + p.y * out->up.x + p.z * out->at.x);
    out->pos.y = -(p.x * out->right.y + p.y * out->up.y + p.z * out->at.y);
    out->pos.z = -(p.x * out->right.z + p.y * out->up.z + p.z * out->at.z);
    // Nothing has been tested about the result's axes, so no type is claimed.
    out->flags = 0;
    _lwMatrixClearPads(out);
}

LwMatrix* LwMatrixInvert(LwMatrix* out, const LwMatrix* in)
{
    if (IsIdentity(in))
        return LwMatrixCopy(out, in);
    // Both bits are needed: unit, perpendicular axes make the transpose the inverse, and either
    // property alone does not. A stale flag here gives a wrong result without any error.
    if ((in->flags & lwMATRIXTYPEORTHONORMAL) == lwMATRIXTYPEORTHONORMAL)
    {
        out->right = {in->right.x, in->up.x, in->at.x};
        out->up = {in->right.y, in->up.y, in->at.y};
        out->at = {in->right.z, in->up.z, in->at.z};
        // With right (0, 1, 0), up (-1, 0, 0) and pos (5, 0, 0) this gives (0, 5, 0), and the
        // inverse then carries (5, 0, 0) back to the origin.
        out->pos.x = -LwV3dDotProduct(&in->pos, &in->right);
        out->pos.y = -LwV3dDotProduct(&in->pos, &in->up);
        out->pos.z = -LwV3dDotProduct(&in->pos, &in->at);
        out->flags = lwMATRIXTYPEORTHONORMAL;
        _lwMatrixClearPads(out);
        return out;
    }
    GeneralInverse(out, in);
    return out;
}

// Sums the squared errors of the squared lengths. One axis of length 1.04 gives 0.0816 squared,
// about 0.0067, inside the default 0.01; length 1.05 gives about 0.0105 and fails.
float _lwMatrixNormalError(const LwMatrix* m)
{
    float r = LwV3dDotProduct(&m->right, &m->right) - 1.0f;
    float u = LwV3dDotProduct(&m->up, &m->up) - 1.0f;
    float a = LwV3dDotProduct(&m->at, &m->at) - 1.0f;
    return r * r + u * u + a * a;
}

// Sums the squared dot products of the three axis pairs, so it depends on axis length as well as
// angle.
float _lwMatrixOrthogonalError(const LwMatrix* m)
{
    float ru = LwV3dDotProduct(&m->right, &m->up);
    float ra = LwV3dDotProduct(&m->right, &m->at);
    float ua = LwV3dDotProduct(&m->up, &m->at);
    return ru * ru + ra * ra + ua * ua;
}

// Position counts too: an offset of 0.2 alone gives 0.04, beyond the default tolerance.
float _lwMatrixIdentityError(const LwMatrix* m)
{
    auto sq = [](float v) { return v * v; };
    return sq(m->right.x - 1.0f) + sq(m->right.y) + sq(m->right.z)
         + sq(m->up.x) + sq(m->up.y - 1.0f) + sq(m->up.z)
         + sq(m->at.x) + sq(m->at.y) + sq(m->at.z - 1.0f)
         + sq(m->pos.x) + sq(m->pos.y) + sq(m->pos.z);
}

// Rebuilds the type flags from the numbers, which can restore shortcuts that LwMatrixUpdate or
// LwMatrixScale dropped. A null tolerance selects the module's.
LwMatrix* LwMatrixOptimize(LwMatrix* matrix, const LwMatrixTolerance* tolerance)
{
    const LwMatrixTolerance& t = tolerance ? *tolerance : MatrixGlobals()->m_tolerance;
    // Written as "error <= tolerance" so a NaN error falls outside.
    bool normal = _lwMatrixNormalError(matrix) <= t.normal;
    bool orthogonal = _lwMatrixOrthogonalError(matrix) <= t.orthogonal;
    // Identity also requires the other two tests, so the identity bit is not set without the
    // orthonormal pair.
    bool identity = normal && orthogonal && _lwMatrixIdentityError(matrix) <= t.identity;
    LwUInt32 flags = matrix->flags & ~lwMATRIXTYPEMASK;
    if (normal)
        flags |= lwMATRIXTYPENORMAL;
    if (orthogonal)
        flags |= lwMATRIXTYPEORTHOGONAL;
    if (identity)
        flags |= lwMATRIXINTERNALIDENTITY;
    matrix->flags = flags;
    return matrix;
}

static void NormalizeOrZero(LwV3d* v)
{
    float squared = LwV3dDotProduct(v, v);
    // Components of 1e20 are finite but their squares exceed the float range. The finite test
    // keeps infinite components out, since scaling infinity by 1 / infinity would give NaN.
    if (squared > FLT_MAX && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z))
    {
        // The squared length overflowed: bring the largest component to 1
        // first, or the "unit" axis would come out far from unit length.
        float largest = std::fmax(std::fabs(v->x), std::fmax(std::fabs(v->y), std::fabs(v->z)));
        LwV3dScale(v, v, 1.0f / largest);
        squared = LwV3dDotProduct(v, v);
    }
    LwV3dScale(v, v, _lwInvSqrt(squared));
}

static bool IsZero(const LwV3d& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Normalises the axes, keeps one of them exactly and rebuilds the other two by cross products. The
// choices follow the cycle right, up, at, so the rebuilt axes are right-handed even if the input
// was mirrored.
LwMatrix* LwMatrixOrthoNormalize(LwMatrix* out, const LwMatrix* in)
{
    // Everything is read into locals before out is written, which is what lets out be in.
    LwV3d r = in->right;
    LwV3d u = in->up;
    LwV3d a = in->at;
    LwV3d pos = in->pos;
    NormalizeOrZero(&r);
    NormalizeOrZero(&u);
    NormalizeOrZero(&a);

    LwV3d* keep;
    LwV3d* first;
    LwV3d* second;
    auto choose = [&](LwV3d* k, LwV3d* f, LwV3d* s) { keep = k; first = f; second = s; };
    // A zero axis has no direction to keep, so it becomes the one rebuilt first from the other
    // two.
    if (IsZero(r))
        choose(&u, &r, &a);
    else if (IsZero(u))
        choose(&a, &u, &r);
    else if (IsZero(a))
        choose(&r, &a, &u);
    else
    {
        // Finds the pair closest to perpendicular; keep and second are that pair, and the
        // remaining axis is recomputed. With x = 0.5, y = 0.1, z = 0.3 the smallest is y, so at is
        // kept, up is rebuilt from at x right, then right from up x at.
        float x = std::fabs(LwV3dDotProduct(&r, &u));
        float y = std::fabs(LwV3dDotProduct(&r, &a));
        float z = std::fabs(LwV3dDotProduct(&a, &u));
        if (y > z)
        {
            if (x > z)
                choose(&u, &r, &a);
            else
                choose(&r, &a, &u);
        }
        else if (x > y)
            choose(&a, &u, &r);
        else
            choose(&r, &a, &u);
    }

    LwV3d t;
    LwV3dCrossProduct(&t, keep, second);
    NormalizeOrZero(&t);
    *first = t;
    LwV3dCrossProduct(&t, first, keep);
    NormalizeOrZero(&t);
    *second = t;

    // The bits outside the type mask come from out, not from in. Identity is dropped even if the
    // axes happen to be the identity's.
    LwUInt32 flags = out->flags;
    out->right = r;
    out->up = u;
    out->at = a;
    out->pos = pos;
    out->flags = (flags & ~lwMATRIXTYPEMASK) | lwMATRIXTYPEORTHONORMAL;
    return out;
}

// Applies `m` to `matrix` by the combine mode; the product goes through a
// temporary and is copied in whole, flags included.
static LwMatrix* Combine(LwMatrix* matrix, const LwMatrix* m, LwInt32 combine)
{
    // Needed because the multiply's output must differ from its inputs, and here matrix is both.
    LwMatrix result;
    switch (combine)
    {
    case lwCOMBINEREPLACE:
        return LwMatrixCopy(matrix, m);
    case lwCOMBINEPRECONCAT:
        LwMatrixMultiply(&result, m, matrix);
        return LwMatrixCopy(matrix, &result);
    // Post-concatenation; callers have already refused other modes, so no further check is made
    // here.
    default:
        LwMatrixMultiply(&result, matrix, m);
        return LwMatrixCopy(matrix, &result);
    }
}

// Builds the axis-angle rotation for row vectors. A quarter turn about z (oneMinusCosine 1, sine
// 1) gives right (0, 1, 0), up (-1, 0, 0), at (0, 0, 1). The axis must be of unit length: the
// result is flagged orthonormal without a test.
LwMatrix* LwMatrixRotateOneMinusCosineSine(LwMatrix* matrix, const LwV3d* unitAxis, LwInt32 combine,
                                           float oneMinusCosine, float sine)
{
    if (InvalidCombine(combine))
        return nullptr;
    const float x = unitAxis->x, y = unitAxis->y, z = unitAxis->z;
    const float a = oneMinusCosine, s = sine;
    // Zeroed whole so the pads are defined when a replace copies the full record.
    LwMatrix rot = {};
    rot.right = {1.0f - (1.0f - x * x) * a, x * y * a + z * s, x * z * a - y * s};
    rot.up = {x * y * a - z * s, 1.0f - (1.0f - y * y) * a, y * z * a + x * s};
    rot.at = {y * s + x * z * a, y * z * a - x * s, 1.0f - (1.0f - z * z) * a};
    rot.pos = {0.0f, 0.0f, 0.0f};
    rot.flags = lwMATRIXTYPEORTHONORMAL;
    return Combine(matrix, &rot, combine);
}

LwMatrix* LwMatrixRotate(LwMatrix* matrix, const LwV3d* axis, float degrees, LwInt32 combine)
{
    if (InvalidCombine(combine))
        return nullptr;
    LwV3d unit;
    // The axis may be any nonzero length; it is brought to unit length in a local, leaving the
    // caller's vector unchanged.
    LwV3dScale(&unit, axis, _lwInvSqrt(LwV3dDotProduct(axis, axis)));
    float radians = degrees * 0.017453292f;
    return LwMatrixRotateOneMinusCosineSine(matrix, &unit, combine, 1.0f - std::cos(radians), std::sin(radians));
}

LwMatrix* LwMatrixTranslate(LwMatrix* matrix, const LwV3d* t, LwInt32 combine)
{
    if (InvalidCombine(combine))
        return nullptr;
    switch (combine)
    {
    case lwCOMBINEREPLACE:
        WriteIdentity(matrix);
        matrix->pos = *t;
        matrix->flags |= lwMATRIXTYPEORTHONORMAL;
        break;
    case lwCOMBINEPRECONCAT:
        // Translating first means moving along the matrix's own axes: with axes scaled by 2, t.x =
        // 3 moves pos by 6, where post-concatenation moves it by 3.
        LwV3dIncrementScaled(&matrix->pos, &matrix->right, t->x);
        LwV3dIncrementScaled(&matrix->pos, &matrix->up, t->y);
        LwV3dIncrementScaled(&matrix->pos, &matrix->at, t->z);
        break;
    default:
        LwV3dAdd(&matrix->pos, &matrix->pos, t);
        break;
    }
    // Translation leaves the axes alone, so the normal and orthogonal bits stay true. Identity is
    // dropped even for a zero translation.
    matrix->flags &= ~static_cast<LwUInt32>(lwMATRIXINTERNALIDENTITY);
    return matrix;
}

LwMatrix* LwMatrixScale(LwMatrix* matrix, const LwV3d* s, LwInt32 combine)
{
    if (InvalidCombine(combine))
        return nullptr;
    switch (combine)
    {
    case lwCOMBINEREPLACE:
        matrix->right = {s->x, 0.0f, 0.0f};
        matrix->up = {0.0f, s->y, 0.0f};
        matrix->at = {0.0f, 0.0f, s->z};
        matrix->pos = {0.0f, 0.0f, 0.0f};
        break;
    case lwCOMBINEPRECONCAT:
        // Scaling first stretches each axis by its own factor and leaves pos as it was.
        LwV3dScale(&matrix->right, &matrix->right, s->x);
        LwV3dScale(&matrix->up, &matrix->up, s->y);
        LwV3dScale(&matrix->at, &matrix->at, s->z);
        break;
    default:
        // Scaling last acts on world components, so each row is scaled per column and pos is
        // included: pos (1, 2, 3) scaled by 2 becomes (2, 4, 6).
        for (LwV3d* row : {&matrix->right, &matrix->up, &matrix->at, &matrix->pos})
        {
            row->x *= s->x;
            row->y *= s->y;
            row->z *= s->z;
        }
        break;
    }
    // Cleared for any factors, even 1.
    matrix->flags &= ~lwMATRIXTYPEMASK;
    return matrix;
}

LwMatrix* LwMatrixTransform(LwMatrix* matrix, const LwMatrix* other, LwInt32 combine)
{
    if (InvalidCombine(combine))
        return nullptr;
    return Combine(matrix, other, combine);
}

// Recovers axis and angle from the rotation part, which must be orthonormal. The differences hold
// 2 sin times the axis and the trace less one is 2 cos; atan2 cancels the shared 2. As s is not
// negative, the angle lies in 0 to 180, so 270 degrees about z reads as 90 about -z.
const LwMatrix* LwMatrixQueryRotate(const LwMatrix* m, LwV3d* axis, float* degrees, LwV3d* centre)
{
    float d1 = m->right.y - m->up.x;
    float d2 = m->at.x - m->right.z;
    float d3 = m->up.z - m->at.y;
    float s = _lwSqrt(d1 * d1 + d2 * d2 + d3 * d3);
    if (s > 0.0f)
        *axis = {d3 / s, d2 / s, d1 / s};
    else
        *axis = {0.0f, 0.0f, 0.0f};

    float c = m->right.x + m->up.y + m->at.z - 1.0f;
    *degrees = std::atan2(s, c) * 57.295776f;

    // Near 180 degrees the skew part vanishes; the axis comes from the diagonal.
    if (c <= 0.0f && s <= 0.01f)
    {
        // Close to 180 degrees, rotation plus identity is about twice the axis times itself, so
        // each row is a multiple of the axis. The largest diagonal picks the longest such row,
        // which avoids normalising a tiny vector. For a half turn about z the diagonal is (-1, -1,
        // 1), and the last branch gives (0, 0, 4), normalised to (0, 0, 1).
        if (m->right.x > m->up.y && m->right.x > m->at.z)
            *axis = {(m->right.x + 1.0f) * 2.0f, m->up.x + m->right.y, m->at.x + m->right.z};
        else if (m->right.x > m->up.y)
            *axis = {m->at.x + m->right.z, m->up.z + m->at.y, (m->at.z + 1.0f) * 2.0f};
        else if (m->up.y > m->at.z)
            *axis = {m->up.x + m->right.y, (m->up.y + 1.0f) * 2.0f, m->up.z + m->at.y};
        else
            *axis = {m->at.x + m->right.z, m->up.z + m->at.y, (m->at.z + 1.0f) * 2.0f};
        NormalizeOrZero(axis);
    }

    // Identity minus the rotation rows, with pos left zero. These rows need not be unit or
    // perpendicular, so the cofactor inverse is called directly.
    LwMatrix fixedPart = {};
    fixedPart.right = {1.0f - m->right.x, -m->right.y, -m->right.z};
    fixedPart.up = {-m->up.x, 1.0f - m->up.y, -m->up.z};
    fixedPart.at = {-m->at.x, -m->at.y, 1.0f - m->at.z};
    LwMatrix inverse;
    GeneralInverse(&inverse, &fixedPart);
    const LwV3d& p = m->pos;
    centre->x = p.x * inverse.right.x + p.y * inverse.up.x + p.z * inverse.at.x + inverse.pos.x;
    centre->y = p.x * inverse.right.y + p.y * inverse.up.y + p.z * inverse.at.y + inverse.pos.y;
    centre->z = p.x * inverse.right.z + p.y * inverse.up.z + p.z * inverse.at.z + inverse.pos.z;
    return m;
}
